#pragma once
// TCreacionTienda: the creation of a new store behind the new-store wizard, in the
// twelve steps the progress dialog shows.
//
//   1 the stores registry's TIENDAS row; 2 the store's databases (DbCreate) and the
//   model package; 3 the store opened under CreandoTienda, its Tienda.ini and the
//   categories "Catálogo" and "Ofertas"; 4 the payment types and their texts; 5 the
//   "see also" group and the synchronizer's per-file rows; 6 the ERP's sellers and tax
//   schemes, the root zone and the configuration row; 7-9 the ERP's lines, currencies
//   and receivable concepts; 10 the design template; 11 the informative texts edited
//   in the wizard over the template's; 12 the tables the tasks page uses.
//
// Invariant: a creation either ends with the whole store or leaves nothing of it. Any
// failure closes the store, deletes its TIENDAS row, and deletes every file and folder
// the creation added under the store folder (what the wizard put there before, such as
// the informative texts, stays), then throws the failure on; a second creation with
// the same number then starts from the same state as the first. A process that dies
// during a creation leaves the creation's mark (MarcaCreacion.h); the next creation of
// that store, or RecuperaInterrumpidas, undoes it the same way. The wizard's working
// texts folder is removed only once the store is complete. Unreadable or empty
// ERP catalogues are not failures: they only warn.
//
// The change-log entries go through the module's own change-log writer, bound to the
// new store from its opening to the end of the creation. The categories are added through the
// catalogue's own routine (it forms the stored names and orders and logs them), handed in by the
// caller because it lives with the catalogue's windows; the ERP is read through the connected
// interface object (none: every ERP catalogue warns as empty).
//
// Translation of a version-1.0 store (PonTraduccion): the store's row is already in
// TIENDAS (registered from 1.0, TRADUCIDO "0"). Step 1 edits that row, writing only
// what the wizard's pages decide (folders, ERP, address, search flags, logo,
// description, ERP version, ENVIO_PLANTILLAS) and keeping the rest; steps 3, 4 and 6
// leave out the defaults the 1.0 store brings instead (CVE_OFERTAS, the payment
// texts, the root zone and the configuration row) and step 6 runs the translation's
// copies after the sellers and tax schemes, with the creation's change-log writer.
// Undoing a translation puts the row back as it was instead of deleting it; the
// recovery after a dead process never deletes a row registered from 1.0.

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace sa::changelog {
class TdtmBitacora;
}

namespace sa::storeadmin {

class MarcaCreacion;
class TdtmPrincipal;
class TInterfaz;

// What the wizard's pages gathered for the new store.
struct DatosNuevaTienda {
    int numero = -1;
    QString nombre;
    QString carpeta;  // <program folder>/Tiendas/Tienda<n>
    QString dirExeVaro, dirBdVaro;
    int empresa = 0;
    QString correo, responsable, rfc, direccion, poblacion, codigoPostal, telefonos, fax;
    bool busqXProd = false, busqXGiro = false;
    QString logotipo;
    int ancho = 0, alto = 0;
    std::optional<int> cvePais;  // none chosen: the field stays null
    QString otroPais;
    std::optional<int> cveEstado;
    QString otroEstado;
    QString cveGiro;  // empty: none chosen
    QString otroGiro;
    QString descripcion;
    QString moneda;  // the currency's item text, "<number>. <name>"
    QString contrasena;
    QString afiliado;
    QString versionVaro;
    int plantilla = -1;  // index in the template list, -1 none
    QString nombrePlantilla;
    // Translation: ENVIO_PLANTILLAS (the informative texts were changed).
    bool textosCambiados = false;
};

inline constexpr int kPasosCreacion = 12;
inline constexpr const char* kErrorCatalogo = "Error al inicializar el catálogo";

class TCreacionTienda {
public:
    // Adds a category under `padre` shown on the web, answering its key.
    using AgregaCategoria = std::function<int(const QString& nombre, int padre)>;

    TCreacionTienda(TdtmPrincipal& principal, AgregaCategoria agregaCategoria);
    ~TCreacionTienda();
    TCreacionTienda(TCreacionTienda&&) noexcept;

    // Told after each step with its number (WM_AVANCE_CREACION).
    void PonAvance(std::function<void(int paso)> avance) { m_avance = std::move(avance); }
    // The connected ERP interface object; null reads no ERP catalogue.
    void PonInterfaz(TInterfaz* interfaz) { m_interfaz = interfaz; }
    // STOREADMIN.Ini [TOLVANE_VARO] BUFFERVARO25 as read when the wizard was made.
    void PonBufferVaro25(bool valor) { m_bufferVaro25 = valor; }
    // Called before each step with its number; what it throws stops the creation
    // there as a failure of that step would.
    void PonAntesDePaso(std::function<void(int paso)> antes) { m_antes = std::move(antes); }
    // Translation mode (see above): `copia` brings the 1.0 store's zones,
    // configuration, shipments and payments during step 6.
    using CopiaTraduccion = std::function<void(changelog::TdtmBitacora& bitacora)>;
    void PonTraduccion(CopiaTraduccion copia) {
        m_traduccion = true;
        m_copiaTraduccion = std::move(copia);
    }

    // CreaTiendaLocal. Throws what stopped it, after undoing everything (see above);
    // the store stays open under CreandoTienda when it succeeds.
    void CreaTiendaLocal(const DatosNuevaTienda& datos);
    // Undoes every creation under <program folder>/Tiendas whose process died before it
    // ended (MarcaCreacion) and deletes its folder, as the closing of its wizard would
    // have: no half store stays in the registry. Creations still running are left alone.
    // Runs before the stores are listed (the open-store dialog), so a half-made store
    // is gone before anyone can open it; answers the stores it undid.
    struct Recuperada {
        int numero = -1;          // -1: a folder whose name gives no store number
        bool traduccion = false;  // a translation: the store is back as in version 1.0
        bool deshecha = true;     // false: it could not be undone now (tried again later)
    };
    static std::vector<Recuperada> RecuperaInterrumpidas(TdtmPrincipal& principal);
    // The box that tells the user of a store undone by RecuperaInterrumpidas.
    static QString AvisoRecuperada(const Recuperada& r);
    // Page 3's Next after the store exists: rewrites the address data and the
    // creation date. False when the registry has no such store.
    bool ActualizaTienda(const DatosNuevaTienda& datos);
    // NUMALMACEN of the open store's configuration row.
    void GuardaAlmacen(int almacen);

private:
    void pasos(const DatosNuevaTienda& datos);
    void sueltaBitacora();
    void paso(int n, const std::function<void()>& accion);
    void grabaRegistroTienda(const DatosNuevaTienda& datos);
    void editaRegistroTraduccion(const DatosNuevaTienda& datos);
    void restauraRegistro(int numero);
    void escribeTiendaIni(const QString& carpeta);
    void agregaCategorias(int numero);
    void agregaTiposPago();
    void agregaSubcategoriaYSincronizador();
    void leeVendedoresEImpuestos();
    void agregaZonaYConfiguracion();
    void leeLineas();
    void leeMonedas();
    void leeConceptos();
    void aplicaPlantilla(const DatosNuevaTienda& datos);
    void copiaTextos(const QString& carpeta);
    // Reads every record of an ERP entity; false (and a warning) when it has none or
    // cannot be read.
    bool leeCatalogo(short entidad, const std::function<void(const char*)>& cadaRegistro,
                     const char* aviso);
    void deshace(int numero, const QString& carpeta, const QStringList& previos, bool filaEscrita,
                 MarcaCreacion* marca);

    TdtmPrincipal& m_principal;
    // The change log of the new store, bound while the creation runs.
    std::unique_ptr<changelog::TdtmBitacora> m_bitacora;
    AgregaCategoria m_agregaCategoria;
    std::function<void(int)> m_avance;
    std::function<void(int)> m_antes;
    TInterfaz* m_interfaz = nullptr;
    bool m_bufferVaro25 = false;
    bool m_traduccion = false;
    CopiaTraduccion m_copiaTraduccion;
    // Translation: the row as it was before step 1 (field name, value).
    std::vector<std::pair<QString, QVariant>> m_filaPrevia;
};

}  // namespace sa::storeadmin
