#pragma once
// Tienda.ini in a store folder (also spelt "TIENDA.INI" or "Tienda.Ini": the one file
// that exists is used): ErpSync's schedule, the transmission flags, the product
// import's price choice and filters, the categorization matrix, the freight formulas,
// shipment types and the informative texts to send. See StoreAdminSettings.h for
// what holds for every settings file.

#include "winqt/QtIniFile.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

namespace sa::storeadmin {

// ErpSync's schedule of the store ([TRAY_Mercalo_Varo]).
struct HorarioSincronizador {
    bool manual = true;
    bool automatico = false;
    QString patronTiempo = "Minutos";  // "Minutos", "Horas" or "Segundos"
    int intervalo = 30;
    bool operator==(const HorarioSincronizador&) const = default;
};

// Which ERP price becomes the store price ([IMPORTARPRODUCTOS] PrecioStoreAdmin).
enum class PrecioStoreAdmin {
    PrecioPublico = 0,
    Lista2 = 1,
    Lista3 = 2,
    Lista4 = 3,
    PrecioMinimo = 4,
};

// The product import's filters ([IMPORTARPRODUCTOS]); defaults as the import writes
// them when the section is missing.
struct FiltrosProductos {
    bool filtrado = true;
    bool productos = true;
    bool servicios = true;
    bool kits = true;
    bool numerosDeSerie = false;
    QString cveArticuloInicial, cveArticuloFinal;  // kept between single quotes
    QString existenciaCantidad, ventaAnualCantidad;
    int existenciaIncluye = 0;
    int ventaAnualIncluye = 0;
    int tipoRangoUltimaCompra = 3;  // 0 from-date, 1 to-date, 2 both, 3 no date filter
    int tipoRangoUltimaVenta = 3;
    std::optional<QDate> ultimaCompraFechaInicial, ultimaCompraFechaFinal;
    std::optional<QDate> ultimaVentaFechaInicial, ultimaVentaFechaFinal;
    bool operator==(const FiltrosProductos&) const = default;
};

// The kind and size of the automatic categorization.
struct Categorizacion {
    bool producto = false;
    bool linea = false;
    bool personalizada = false;
    int columnas = 0;
    int filas = 0;
    QStringList renglones;  // [CATEGORIZACION_FILAS] "1" .. "n"
    bool operator==(const Categorizacion&) const = default;
};

class TiendaIni {
public:
    static constexpr const char* kNombre = "Tienda.ini";

    // The store's file in `storeFolder` (the store row's DIR_LOCAL).
    explicit TiendaIni(const QString& storeFolder);
    QString path() const { return m_ini.path(); }
    sa::win::QtIniFile& ini() { return m_ini; }

    // [TRAY_Mercalo_Varo]
    HorarioSincronizador LeeHorario() const;
    void GrabaHorario(const HorarioSincronizador& horario);
    bool Prioridad() const;  // default false
    void SetPrioridad(bool value);
    void SetCambiar(bool value);
    // Reads CAMBIAR (default false); when true, switches ErpSync back to automatic
    // (Manual false, Auto true) and deletes the key. Answers what was read.
    bool AplicaCambiar();
    // ErpSync's own per-user masks ("Usuario_" + Windows user) and dates ("Fecha_" +
    // data set).
    QString UsuarioErpSync(const QString& usuario) const;
    void SetUsuarioErpSync(const QString& usuario, const QString& mascara);
    QString FechaErpSync(const QString& conjunto) const;
    void SetFechaErpSync(const QString& conjunto, const QString& fecha);

    // [TRANSMISION]
    bool TransmiteTodo() const;  // TODO, default false
    void SetTransmiteTodo(bool value);
    bool GrabaClientesAutomatico() const;  // default false
    void SetGrabaClientesAutomatico(bool value);

    // [IMPORTARPRODUCTOS]
    // 0 to 4; a value outside that range, or no number, reads as 0 (public price).
    PrecioStoreAdmin Precio() const;
    void SetPrecio(PrecioStoreAdmin precio);
    bool ActualizaPrecio() const;  // default false
    void SetActualizaPrecio(bool value);
    // The configuration reads it with default false, the import dialog with true.
    bool AsignarObservaciones(bool defaultValue = false) const;
    void SetAsignarObservaciones(bool value);
    FiltrosProductos LeeFiltrosProductos() const;
    void GrabaFiltrosProductos(const FiltrosProductos& filtros);

    // [IMPORTARPRODUCTOS_LINEAS] "1", "2", ...: the product lines of the import.
    QStringList LineasImportacion() const;
    bool HayLineasImportacion() const;  // the section exists
    void GrabaLineasImportacion(const QStringList& lineas);
    // [LINEASADICIONALES] "1" .. "5": five line masks ('?' matches any character).
    QStringList LineasAdicionales() const;  // always five, empty when missing
    void GrabaLineasAdicionales(const QStringList& mascaras);

    // [TEMP] SOLO_INV: the next ErpSync round synchronizes inventory only.
    void SetSoloInventario(bool value);
    // Reads SOLO_INV (default false) and erases the section [TEMP].
    bool TomaSoloInventario();

    // [IMAGENES] Ruta: the folder an image was last chosen from.
    QString RutaImagenes(const QString& defaultValue) const;
    void SetRutaImagenes(const QString& folder);

    // [CATEGORIZACION_TIPO], [CATEGORIZACION_AUTOMATICA], [CATEGORIZACION_FILAS]
    Categorizacion LeeCategorizacion() const;
    void GrabaCategorizacion(const Categorizacion& categorizacion);

    // Numbered lists "1" .. "n" (read up to the first missing number): the sections
    // Formulas_Variables, Formulas_exp, Formulas_Texto and Envios_Desc.
    static constexpr const char* kFormulasVariables = "Formulas_Variables";
    static constexpr const char* kFormulasExp = "Formulas_exp";
    static constexpr const char* kFormulasTexto = "Formulas_Texto";
    static constexpr const char* kEnviosDesc = "Envios_Desc";
    QStringList LeeLista(const QString& seccion) const;
    // Rewrites the section with the entries renumbered from 1.
    void GrabaLista(const QString& seccion, const QStringList& valores);

    // The freight formulas' variables: value i of [Formulas_Variables] is the variable of
    // parameter i ("%0" first), one per key of the section (key "1" .. "n"). When the
    // file exists and the section does not, the six defaults are written and used; a
    // missing file gives no variables.
    QStringList LeeVariablesFormulas();
    // The catalogue of formulas: (formula, description) for each key of [Formulas_exp]
    // in file order, the description being the same key of [Formulas_Texto]. When the
    // file is missing or either section is missing or empty, both are first written
    // with the five default formulas.
    QList<QPair<QString, QString>> LeeCatalogoFormulas();
    // Replaces both sections by the entries as keys "1" .. "n", in one write.
    void GrabaCatalogoFormulas(const QList<QPair<QString, QString>>& formulas);

    // The suggested shipment-type names: the values of [Envios_Desc] in the order their
    // keys stand in the file. When the file is missing or the section is missing or
    // empty, it is first written with the four defaults.
    QStringList LeeNombresEnvio();
    // Keeps a shipment-type name among the suggestions: keys with an empty value are
    // deleted; unless a value already equals the name (letter case ignored) or the
    // section is empty, the name is written under the key one above the highest
    // numeric key. All in one write.
    void AgregaNombreEnvio(const QString& nombre);

    // [ENVIA_QUIENESSOMOS]: informative texts changed since the last cancel.
    QStringList QuienesSomos() const;
    void AgregaQuienesSomos(const QString& archivo);  // appended as the next number
    void BorraQuienesSomos();                         // the section is erased

private:
    sa::win::QtIniFile m_ini;
};

}  // namespace sa::storeadmin
