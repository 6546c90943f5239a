#pragma once
// CatalogueData: what the catalogue frame reads and changes in the open store's
// database: the category tree (CATEGORIAS), the products placed in a category
// (CATRIAPROD with PRODUCTOS and LINEAS), and the catalogue's changes: adding a
// category, cut/copy/paste of categories and products, moving up and down, deletes
// (through the cascaded-delete module TdtmEliminar).
//
// Layout it keeps. A category has a parent (PADRE, 0 for a root) and an ORDEN among
// its siblings; a placement (CVE_CATEGORIA, CVE_PRODUCTO) has an ORDEN within its
// category. ORDEN is the order the web store shows, so moving up or down swaps ORDEN
// with the neighbour in ORDEN order (ties by key; equal values are first renumbered
// 100, 200, ... so that a swap always changes the order). The store's freight product
// (TIENDAS.CVE_FLETE) is never listed, never taken as a neighbour and never moved.
//
// Invariants. Every change is written with its change-log entries in one transaction:
// one per category, per swap, per pasted product (pastes of many products commit in
// batches of about 100 ms, each product whole inside a batch, so that other stations'
// writers are not kept waiting). A product moved into a category that already holds
// it leaves that category's row as it was and loses the source row, so rows and log
// agree ('-' for the source placement, no '+'). Pasting a category into itself, into
// its own subtree or onto its current parent does nothing.
//
// The object holds tables on the database it is given and must go before the
// database does; the frame makes one for each piece of work.

#include "changelog/MBitacora.h"
#include "principal/MEliminacion.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace sa::tabledb {
class Database;
class Table;
}  // namespace sa::tabledb

namespace sa::storeadmin {

struct CategoryRow {
    int clave = 0;
    int padre = 0;
    QString nombre;
    double orden = 0;
    QString imagen;
};

struct ProductRow {
    QString clave;
    double orden = 0;
    QString descripcion;
    QString linea;
    QString descripcionLinea;
    QString imagen;
};

// A product waiting to be pasted: its key and the category it was taken from.
struct PendingProduct {
    QString clave;
    int categoria = 0;
    bool operator==(const PendingProduct&) const = default;
};

enum class CategoryOrder { PorNombre, PorOrden };

// The refusal of a category (or cross-sell group) without a name.
inline constexpr const char* kSinNombreCategoria =
    "Favor de proporcionar el nombre de la categoría.";
inline constexpr const char* kSinNombreAgrupacion =
    "Favor de proporcionar el nombre de la agrupación.";

// What the category dialog reads and writes of one category.
struct CategoryDetail {
    QString nombre;
    bool mostrar = true;  // LISTADO 0 (shown in the web store) or 1
    QString descripcion;
    bool aplica = false;  // APLICA_PRODUCTOS: the listing mode is forced on its products
    int modo = -1;        // LISTADO_PRODUCTOS: 0 to 2, -1 when not applied
    bool omitirImagen = false;
    QString imagen;  // IMAGEN_C
    // ALTOIMG_C and ANCHOIMG_C, written with IMAGEN_C (which also sets PREDETERMINADO_C).
    int altoImagen = 0;
    int anchoImagen = 0;
};

class CatalogueData {
public:
    // `flete`: the store's freight product key (empty: none).
    CatalogueData(tabledb::Database& tienda, const QString& flete);
    ~CatalogueData();
    CatalogueData(const CatalogueData&) = delete;
    CatalogueData& operator=(const CatalogueData&) = delete;

    // Every category, parents' order first then siblings in the order asked.
    std::vector<CategoryRow> Categorias(CategoryOrder orden);
    // The products placed in `categoria`, in ORDEN order, without the freight product.
    std::vector<ProductRow> Productos(int categoria);
    // True when the store holds a product other than the freight product.
    bool ExisteProdEnInv();

    // Appends a category with the catalogue's defaults and logs it; returns its key.
    int AgregaCategoria(const QString& nombre, int padre, bool mostrado);

    // The category dialog. LeeCategoria: nothing when the key does not exist.
    std::optional<CategoryDetail> LeeCategoria(int clave);
    // True when the category holds a placement (CATRIAPROD row).
    bool TieneProductos(int clave);
    // A new child of `padre` (ORDEN: highest sibling + 100), logged '+'; its key. A
    // blank name is refused (sa::UserError kSinNombreCategoria), here and in
    // GrabaCategoria.
    int AltaCategoria(int padre, const CategoryDetail& datos);
    // Saves the category (nothing when it does not exist) and, when the mode is
    // applied, sets it on the category's products except the freight product; every
    // row and its log entries in one transaction. The category's row is posted as
    // every write of the store is: an engine failure is tried again, and the 99th
    // failed attempt gives up with "No se pudo grabar, el registro se encuentra
    // bloqueado por otro usuario en la red." (AltaCategoria too). `imagenAlMostrar`: the image name
    // when the dialog showed, which decides the log's image flag.
    void GrabaCategoria(int clave, const CategoryDetail& datos, const QString& imagenAlMostrar);

    // Product clipboard.
    void MueveProducto(const QString& clave, int origen, int destino);
    void CopiaProducto(const QString& clave, int destino);
    void PegaProductos(const QList<PendingProduct>& productos, int destino, bool mover);

    // Category clipboard: false when the paste is refused.
    bool PegaCategoria(int origen, int destino, bool mover);
    // Copies category `origen` with its products and subtree under `padre`; returns
    // the key of the copy.
    int CopiaCategoria(int padre, int origen);
    void MueveCategoria(int destino, int origen);

    // Up (arriba) or down among siblings / within the category; false when there is
    // no neighbour that way (nothing is written then).
    bool MueveOrdenCategoria(int categoria, bool arriba);
    bool MueveOrdenProducto(int categoria, const QString& clave, bool arriba);

    // Deletes (with every dependant) through the cascaded-delete module.
    void EliminaCategoria(int categoria);
    // The products that deleting `categoria` deletes from the store: those placed in it
    // or its subtree and in no category outside it, but the freight product; keys and
    // short descriptions, by key.
    std::vector<std::pair<QString, QString>> ProductosSoloEn(int categoria);
    void QuitaProducto(int categoria, const QString& clave);

    // The parent of a category; -1 when it does not exist.
    int Padre(int categoria);

private:
    struct Tablas;
    double maxOrdenProductos(int categoria);
    double maxOrdenCategorias(int padre);
    void registraCruzados(const QString& clave, int grupoNegado, char movimiento);
    void mueveProducto(const QString& clave, int origen, int destino);
    void copiaProducto(const QString& clave, int destino);
    int copiaCategoria(int padre, int origen, const QString& nombre);
    bool esFlete(const QString& clave) const;

    tabledb::Database& m_tienda;
    QString m_flete;
    std::unique_ptr<Tablas> m_t;
    changelog::TdtmBitacora m_bitacora;
    TdtmEliminar m_eliminar;
};

}  // namespace sa::storeadmin
