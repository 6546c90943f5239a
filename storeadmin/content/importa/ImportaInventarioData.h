#pragma once
// ImportaInventarioData: the product import from the ERP without its window: the
// filters kept in the store's Tienda.ini, the test of one ERP product against them,
// and the per-record step that the process dialog drives.
//
// The run. Prepara opens the ERP's products (entity 4) on the ERP cursor and the
// store's PRODUCTOS with its phonetic key table (INVFON); each Paso takes the current
// record, and when it passes the filters (and, with a warehouse, has stock there,
// which then replaces the record's stock) maps it with AgregaProducto at the chosen
// price list. A product added comes with its phonetic keys, its '+' entry in the
// change log and, when asked, its ERP observation as DESCRIP_LAR1; added or already
// there, it is put into the target category (the central data module's
// ClasificaProducto, which logs the placement). Everything one product writes is one
// level of a transaction (a savepoint) inside a batch of kLote products, committed
// when full, at the end, on cancel and by Termina (also after a failure, which took
// its own product back): every product in the store is whole, a cancel or a failure
// between two records keeps the products before it, and a later run adds only what
// is missing (the mapper and the placement both skip what the store holds), so no
// product and no placement is ever doubled. A crash loses at most the open batch,
// whole.
//
// The filters (when FILTRADO is on): the key range ("%-16.16s", byte comparison, an
// empty end open), the kind ('I', 'S', 'K' by their boxes; other kinds pass), the
// serial-number flag (byte 57, anything but 'N'), stock and annual sales compared with
// their thresholds (0 all, 1 equal, 2 greater, 3 greater or equal, 4 less, 5 less or
// equal, any other value excludes), the line (among the chosen lines, or matching one
// of the additional masks padded with '?' to 5; a product without a line only with
// "Sin línea" chosen) and the dates of the last purchase and sale (a product without
// the date fails every range but "no range").

#include "settings/TiendaIni.h"

#include <QString>
#include <QStringList>

#include "tabledb/Database.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace sa::tabledb {
class Table;
}  // namespace sa::tabledb

namespace sa::changelog {
class TdtmBitacora;
}

namespace sa::storeadmin {

class CursorVaro;

namespace importainventario {
inline constexpr const char* kImportando = "Importando inventario";
inline constexpr const char* kSinRegistros = "No hay registros para importar";
inline constexpr const char* kImportado = "Inventario importado a Mercalo Comercio Electrónico";
// The line key that stands for "Sin línea" in the chosen lines (saved quoted).
inline constexpr const char* kSinLinea = "     ";
}  // namespace importainventario

// Everything a run filters and copies by.
struct OpcionesInventario {
    FiltrosProductos filtros;
    bool asignarObservaciones = true;
    QStringList lineas;    // chosen ERP line keys, "%-5.5s"; kSinLinea for "Sin línea"
    QStringList mascaras;  // the additional line masks
    int listaPrecio = 0;   // PrecioStoreAdmin: ERP price list to PRECIO_VENTAS
    bool operator==(const OpcionesInventario&) const = default;
};

// Asks ErpSync to rewrite every product's prices on its next run: [IMPORTARPRODUCTOS]
// ActualizaPrecio = true in the Tienda.ini of the store folder `dirTienda`.
void MarcaActualizaPrecio(const QString& dirTienda);

// Whether an ERP product record (361 bytes) passes the filters.
bool PasaFiltro(const char* registro, const OpcionesInventario& opciones);
// Whether a line key (5 bytes) matches a mask ('?' any character, padded with '?').
bool CoincideMascara(const QString& mascara, const QString& linea);

// One ERP product record (361 bytes) mapped into the store's PRODUCTOS at the price list
// `listaPrecio` (AgregaProducto). A product added comes with its description's
// phonetic keys (in the key table the caller bound), its '+' entry in the change log
// with the image flag and, when `observacion` gives a text, that text as DESCRIP_LAR1;
// `observacion` is asked only for a product added. True when the product was added.
// The import and the single-product "Alta..." both add products this way.
bool AgregaProductoDeVaro(sa::tabledb::Table& productos, const char* registro, int listaPrecio,
                          sa::changelog::TdtmBitacora& bitacora,
                          const std::function<QString()>& observacion);
// The ERP observation of a product record (its number at the record's observation
// offset), cut to 255 characters; empty when it has none.
QString ObservacionProducto(CursorVaro& cursor, const char* registro);

// Stock of a product (16-byte key) in a warehouse; false when it has none there.
using LectorExistencia =
    std::function<bool(const std::string& clave, short almacen, double& existencia)>;
// Puts a product into a category; false when it was there already.
using Clasificador = std::function<bool(const QString& producto, int categoria)>;

struct PreparacionInventario {
    int primero = 1;
    int ultimo = 1;
    QString texto;
};

class ImportaInventarioData {
public:
    // `dirTienda`: the store folder (Tienda.ini); `clasifica`: the placement in a
    // category (the central data module's ClasificaProducto); `existencia`: a
    // product's stock in a warehouse (the ERP interface object's).
    ImportaInventarioData(sa::tabledb::Database& tienda, CursorVaro& cursor, QString dirTienda,
                          Clasificador clasifica, LectorExistencia existencia);
    ~ImportaInventarioData();
    ImportaInventarioData(const ImportaInventarioData&) = delete;
    ImportaInventarioData& operator=(const ImportaInventarioData&) = delete;

    // The saved filters, the section written with its defaults when missing; the
    // lines section written with `lineasErp` (every ERP line) when missing.
    OpcionesInventario CargaOpciones(const QStringList& lineasErp);
    // Saves the filters (FILTRADO on) and the chosen lines, renumbered from 1.
    void GuardaOpciones(const OpcionesInventario& opciones);
    // The ERP's line keys ("%-5.5s"), read from entity 8. Errors are thrown.
    QStringList LineasErp();

    // Starts a run into category `categoria`, stock from warehouse `almacen` (0 none).
    PreparacionInventario Prepara(const OpcionesInventario& opciones, int categoria, short almacen);
    // One ERP product (the process callback).
    void Paso(int& contador, bool& cancelar);
    void Cancela() { m_cancelado = true; }
    const QString& Texto() const { return m_texto; }
    // Products put into the category by this run.
    int Importados() const { return m_importados; }
    // Rows of the store's PRODUCTOS.
    long long ProductosEnTienda();
    void Termina();

    // Products per committed batch.
    static constexpr int kLote = 500;

private:
    void importa(std::string registro);
    void confirmaLote();

    sa::tabledb::Database& m_tienda;
    CursorVaro& m_cursor;
    QString m_dirTienda;
    Clasificador m_clasifica;
    LectorExistencia m_existencia;
    std::unique_ptr<sa::tabledb::Table> m_productos;
    std::unique_ptr<sa::changelog::TdtmBitacora> m_bitacora;
    std::optional<sa::tabledb::Transaction> m_lote;  // the batch being written
    int m_enLote = 0;
    OpcionesInventario m_opciones;
    int m_categoria = 0;
    short m_almacen = 0;
    bool m_cancelado = false;
    int m_ultimo = 0;
    int m_importados = 0;
    QString m_texto;
};

}  // namespace sa::storeadmin
