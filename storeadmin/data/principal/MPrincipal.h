#pragma once
// TdtmPrincipal: StoreAdmin's central data module (one instance, created first at
// start-up). It owns the two database sessions and the two databases of the program:
// the stores registry (the folder "Tiendas" beside the program: TIENDAS, CONTROL,
// GIROS, Usuarios, RepUsr and the data dictionary) and the database of the one open
// store; it opens and closes stores, seeds the registry on first use (the example
// store's row, the first administrator), creates the folders and databases of a new
// store for the wizard, and offers the catalogue's small operations and the
// consecutive keys.
//
// Sessions and folders. "Sesion15" (registry) and "Sesion15Tiendas" (open store) have
// their private folders <temp>/StoreAdmin/PrivDir/Tiendas and .../TiendaN. The registry
// stays connected for the whole run; when it cannot be opened, start-up reports it and
// goes on with the registry missing (every later use fails with the table database's
// error). Nothing here ever creates a database by opening it.
//
// The open store. TiendaActual is the number of the open store, -1 when none. While
// a store is open its database is connected on its folder (TIENDAS.DIR_LOCAL), a
// shared lock on the folder's in-use marker says so to every station, the change
// log and the cascaded deletes are bound to it, and the tables of this module on the
// store (tblProducto, Consecutivos, ...) exist, closed until used. Opening the store
// that is open again does not reconnect: it refreshes the caption and announces the
// store again. A store whose database cannot be connected is left closed
// (TiendaActual -1) and the failure is thrown to the caller.
//
// The module never shows a widget: its boxes go through the message service, and
// what it tells the main window goes through MainWindowLink (window messages of
// Messages.h and the caption).

#include "principal/Consecutivos.h"
#include "principal/MEliminacion.h"

#include <QString>

#include <cstdint>
#include <memory>
#include "error/Error.h"

#include <stdexcept>

namespace sa::tabledb {
class Database;
class InUseMarker;
class Session;
class Table;
}  // namespace sa::tabledb

namespace sa::changelog {
class TdtmBitacora;
}

namespace sa::storeadmin {

class TRecursosDLL;

// What the data module tells StoreAdmin's main window.
class MainWindowLink {
public:
    virtual ~MainWindowLink() = default;
    // Sent: the window handles it before the call returns.
    virtual std::int64_t EnviaMensaje(std::uint32_t mensaje, std::uint64_t wParam,
                                      std::int64_t lParam) = 0;
    // Posted: the window handles it later, from its event loop.
    virtual void PublicaMensaje(std::uint32_t mensaje, std::uint64_t wParam,
                                std::int64_t lParam) = 0;
    // The main window's caption, which is also the application's title.
    virtual void PonTitulo(const QString& titulo) = 0;
};

class TInterfaz;

// The ERP's multi-warehouse switch, as the ERP interface object answers it.
class MultiWarehouseQuery {
public:
    virtual ~MultiWarehouseQuery() = default;
    virtual bool EsMultialmacen() = 0;
};

// A failure of the data module; the text is what the user sees, the detail what a
// lower layer reported (DbCreate's reason).
class PrincipalError : public sa::UserError {
public:
    explicit PrincipalError(const QString& mensaje, const QString& detalle = QString())
        : sa::UserError(mensaje.toStdString(), std::nullopt, detalle.toStdString()) {}
    QString Mensaje() const { return QString::fromStdString(what()); }
};

inline constexpr const char* kCarpetaTiendas = "Tiendas";
inline constexpr const char* kCarpetaTiendaEjemplo = "TiendaEjemplo";
inline constexpr const char* kBitacoraVisitantes = "BVISITANTES";
inline constexpr const char* kSufijoTitulo = " -TOLVANE Mercalo Comercio Electrónico";
inline constexpr int kDerechos = 180;
// The mark a store's creation (or translation) keeps in the store folder while it runs
// and leaves behind when its process dies (creacion/MarcaCreacion.h).
inline constexpr const char* kMarcaCreacion = ".creacion";
inline constexpr const char* kCreacionSinTerminar =
    "La tienda %1 se está creando o su creación no terminó; no puede abrirse.";

// Whether `carpeta` holds the mark of a creation that has not ended.
bool CreacionSinTerminar(const QString& carpeta);

class TdtmPrincipal {
public:
    // Runs the module's start-up (DataModuleCreate) for the program in
    // `carpetaPrograma`. Throws PrincipalError "No se pudo crear el directorio
    // temporal." when a private folder cannot be made; the other failures of start-up
    // are reported and start-up goes on.
    explicit TdtmPrincipal(const QString& carpetaPrograma);
    TdtmPrincipal();  // the folder of the running program
    // DataModuleDestroy.
    ~TdtmPrincipal();
    TdtmPrincipal(const TdtmPrincipal&) = delete;
    TdtmPrincipal& operator=(const TdtmPrincipal&) = delete;

    // The modules the store's connection binds (created after this one). Not owned.
    void PonVentanaPrincipal(MainWindowLink* ventana) { m_ventana = ventana; }
    void PonBitacora(changelog::TdtmBitacora* bitacora) { m_bitacora = bitacora; }
    void PonEliminar(TdtmEliminar* eliminar) { m_eliminar = eliminar; }

    // Fields.
    int TiendaActual() const { return m_tiendaActual; }
    bool CreandoTienda = false;
    QString DireccionWeb;
    const QString& DirRegistro() const { return m_dirRegistro; }
    const QString& DirTienda() const { return m_dirTienda; }
    const QString& DirPrivado() const { return m_dirPrivado; }
    const QString& DirUltimaTienda() const { return m_dirUltimaTienda; }
    const QString& CarpetaPrograma() const { return m_carpetaPrograma; }
    // <program folder>/Tiendas
    QString CarpetaRegistro() const;

    // Sessions and databases; a database is null while it is not connected.
    tabledb::Session& SessionDeDirTiendas() { return *m_sesionRegistro; }
    tabledb::Session& MySession() { return *m_sesionTienda; }
    tabledb::Database* BDStoreAdmin() { return m_bdRegistro.get(); }
    tabledb::Database* BDStoreAdminTiendas() { return m_bdTienda.get(); }

    // Tables of the registry (PrincipalError when it is not connected) and of the open
    // store (PrincipalError when no store is open). They start closed unless said.
    tabledb::Table& tblControl();
    tabledb::Table& tblTienda();  // opened at start-up
    // Puts tblTienda() on store `n`, read afresh on its primary index; false when the
    // registry has no such store.
    bool BuscaTienda(int n);
    tabledb::Table& tblGiros();  // opened at start-up, index CVE_GIRO
    tabledb::Table& tblUsuarios();
    tabledb::Table& tblRepUsr();
    tabledb::Table& tblMonedas();
    tabledb::Table& tblCategorias();
    tabledb::Table& tblCatriaProd();
    tabledb::Table& tblProducto();
    tabledb::Table& tblClientes();
    tabledb::Table& tblConfiguracion();
    tabledb::Table& Consecutivos();

    // Posts the TIENDAS row in edit or insert with MOV "*" (what the registry's data
    // source does for every edit), then refreshes it.
    void GrabaTienda();

    // Opens Usuarios; an empty table first gets the administrator "000" with every
    // right, the installation's access key and the hash of its first password, and an
    // information box names the key.
    void AbreUsuarios();

    // n < 0 closes the open store; n >= 0 opens store n (its TIENDAS row must exist).
    // Outside a creation (CreandoTienda clear), a store whose folder holds the mark of
    // a creation that has not ended is refused (kCreacionSinTerminar): nobody works in
    // a half-made store.
    void AbreTienda(int n);
    // False, and WM_CERRAR_TIENDA posted to the main window, when the open store has
    // no BVISITANTES.
    bool ExisteBitacoraVisitantes();

    // The example store's TIENDAS row (number 0) over `carpeta`, and CONTROL.
    void CreaTiendaEjemplo(const QString& carpeta);

    // Creation of a new store's folder and databases (for the wizard). A database
    // that DbCreate cannot create, or libDbCreate.so missing, not loading or without
    // its export, throws PrincipalError ("No se pudo crear la base de datos en ..."),
    // the reason in its detail, and nothing after it runs.
    void CreaDirectoriosTienda(const QString& carpeta);
    void CreaBaseDatosTienda(const QString& carpeta);
    void CreaBaseDatosEnvio(const QString& carpeta);
    void ExtraeModelo(const QString& carpeta);

    // Catalogue operations on the open store.
    int ObtenMaxOrdenProductos(int categoria);
    int ObtenMaxOrdenCategorias(int padre);
    bool ExisteProdEnInv();
    bool VerificaMultialmacen(MultiWarehouseQuery& interfaz);
    // The same, asking the connected ERP interface object.
    bool VerificaMultialmacen(TInterfaz& interfaz);
    bool ClasificaProducto(const QString& producto, int categoria);
    void ClasificaProductosSinCategoria(int categoria);
    void QuitaProductosDeRaiz();
    void EliminaCatalogo();

    // Folders.
    void CopiaDirectorio(const QString& origen, const QString& destino);
    void BorraDirectorio(const QString& carpeta);

    // Consecutive keys and the inventory lock (Consecutivos.h) of the open store.
    int ObtenConsecutivo(const QString& campo, tabledb::Table& tabla);
    bool TomaBloqueoInventario();
    void LiberaBloqueoInventario();
    bool BloqueoInventarioTomado() const;

private:
    void creaModulo();
    void conectaRegistro();
    void conectaTienda(const QString& carpeta);
    void desconectaTienda();
    void verificaTablas(const QString& carpeta);
    void copiaBitacoraVisitantes(const QString& carpeta);
    void llamaDbCreate(const QString& alias, const QString& destino);
    changelog::TdtmBitacora& bitacora();
    tabledb::Database& tienda();
    tabledb::Database& registro();
    QString claveFlete();

    QString m_carpetaPrograma;
    int m_tiendaActual = -1;
    QString m_dirRegistro, m_dirTienda, m_dirPrivado, m_dirUltimaTienda;
    MainWindowLink* m_ventana = nullptr;
    changelog::TdtmBitacora* m_bitacora = nullptr;
    TdtmEliminar* m_eliminar = nullptr;

    std::unique_ptr<tabledb::Session> m_sesionRegistro;
    std::unique_ptr<tabledb::Session> m_sesionTienda;
    std::unique_ptr<tabledb::Database> m_bdRegistro;
    std::unique_ptr<tabledb::Database> m_bdTienda;
    std::unique_ptr<tabledb::InUseMarker> m_enUso;
    struct TablasRegistro;
    struct TablasTienda;
    std::unique_ptr<TablasRegistro> m_registro;
    std::unique_ptr<TablasTienda> m_tienda;
    std::unique_ptr<TBloqueoInventario> m_bloqueoInventario;
    std::unique_ptr<TRecursosDLL> m_recursos;
};

// The open store's inventory lock held for a scope: the product import, the
// categorization and the catalogue's import run inside one. Taking it throws
// excpProducto "El Administrador de Inventarios esta siendo usado por otro usuario"
// while another station holds it; a store without the row "PRODUCTOS" in
// CONSECUTIVOS has no lock (Tomado() false) and the work does not start. A scope
// opened while this station already holds the lock (the catalogue's import holds it
// around the import window, which takes it too) leaves it to the outer scope.
class InventoryLockScope {
public:
    explicit InventoryLockScope(TdtmPrincipal& dtm);
    ~InventoryLockScope();
    InventoryLockScope(const InventoryLockScope&) = delete;
    InventoryLockScope& operator=(const InventoryLockScope&) = delete;

    bool Tomado() const { return m_tomado; }

private:
    TdtmPrincipal& m_dtm;
    bool m_tomado = false;
    bool m_propio = false;  // this scope took it and gives it back
};

}  // namespace sa::storeadmin
