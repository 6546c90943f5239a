#pragma once
// TdtmEliminar: the data module of cascaded deletes (one global instance). It removes
// catalogue rows with everything that depends on them and logs a removal ('-') for
// each row it deletes, so that the web store receives the same cascade. The callers
// set its parameters (Producto, Categoria, EliminarProducto, Flete) and call an
// operation; its tables open when the store database connects (AbreTablas, from the
// central data module) and close before it disconnects.
//
// What goes with what:
//   a membership (CATRIAPROD)   the cross-sells of other products pointing at it
//                               (PCRUZADOS.CVE_PCATEGORIA/CVE_PCRUZADO); when the
//                               product is then in no category, its own cross-sells
//                               (PCRUZADOS, CCRUZADAS) and, with EliminarProducto,
//                               its phonetic keys (INVFON, not logged) and the product
//   a category                  the cross-sells of that category (CCRUZADAS), each of
//                               its memberships but the freight product's, then its
//                               whole subtree, each category before its children
//
// The module holds no table open between operations: its cursors and log tables
// open when an operation starts and close when it ends.
//
// Invariants. Each removed membership, with its dependants and their log entries, is
// one transaction; a category's own row, its cross-sells, its memberships and their
// entries are one transaction (nested savepoints inside), so a failure leaves the
// store and its log agreeing. Missing rows end an operation quietly. A category row
// that another station keeps locked is tried IntentosBorrado times and then left in
// place with its memberships; the walk of its subtree still runs, and takes up each
// category at most once, so a locked sub-category (or a loop of parents) cannot keep
// it going for ever.

#include "changelog/MBitacora.h"

#include <QString>
#include <QVariantList>

#include <memory>
#include <set>

namespace sa::tabledb {
class Database;
class Table;
}  // namespace sa::tabledb

namespace sa::storeadmin {

class TdtmEliminar {
public:
    TdtmEliminar();
    virtual ~TdtmEliminar();
    TdtmEliminar(const TdtmEliminar&) = delete;
    TdtmEliminar& operator=(const TdtmEliminar&) = delete;

    // Parameters of the next operation.
    QString Producto;  // product key, single quotes doubled (DuplicaApostrofes)
    int Categoria = 0;
    bool EliminarProducto = false;  // also delete a product left in no category
    // The open store's freight product (TIENDAS.CVE_FLETE), whose membership survives
    // the emptying of its category; empty when the store has none.
    QString Flete;
    // Attempts at deleting one category row locked by another station.
    int IntentosBorrado = 100;

    // Binds the module to the store database that has just connected / lets it go
    // before the database disconnects.
    virtual void AbreTablas(tabledb::Database& tienda);
    virtual void CierraTablas();
    tabledb::Database* Tienda() const { return m_tienda; }

    // Removes the membership (Producto, Categoria) with its dependants.
    virtual void QuitaProductoDeCategoria();
    // Removes every product of Categoria (but the store's freight product) from it.
    virtual void QuitaProductosDeCategoria();
    // Deletes category Categoria with its dependants and its whole subtree.
    virtual void EliminaCategoria();
    // Deletes every category whose parent is `padre`, each with its subtree.
    virtual void EliminaSubcategorias(int padre);
    // Deletes the cross-sells (CCRUZADAS) that offer category Categoria.
    void EliminaCCruzadasDeCategoria();

    // The text with every single quote doubled.
    static QString DuplicaApostrofes(const QString& texto);

private:
    struct Tablas;
    class Uso;
    void eliminaCategoria(int categoria);
    void quitaProducto(int categoria, const QString& clave);
    void eliminaPCruzados(const QString& condicion, const QVariantList& valores);
    void eliminaCCruzadas(const QString& condicion, const QVariantList& valores);
    bool borraCategoria(tabledb::Table& categorias);
    tabledb::Database& tienda();
    Tablas& tablas();

    tabledb::Database* m_tienda = nullptr;
    std::unique_ptr<Tablas> m_tablas;
    changelog::TdtmBitacora m_bitacora;
    std::set<int> m_tomadas;  // categories taken up by the walk under way
    int m_nivel = 0;          // depth of EliminaCategoria calls
    int m_uso = 0;            // depth of the operations under way
};

}  // namespace sa::storeadmin
