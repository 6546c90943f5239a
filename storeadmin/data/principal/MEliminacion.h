#pragma once
// TdtmEliminar: the data module of cascaded deletes (one global instance). It removes
// catalogue rows with everything that depends on them and logs a removal for each
// dependant. The callers set its parameters (Producto, Categoria, EliminarProducto)
// and call an operation; its tables open when the store database connects
// (AbreTablas, from the central data module) and close before it disconnects.
//
// This is the module's interface and its binding to the open store; the cursors and
// the walks of the cascade are the catalogue's.

#include <QString>

namespace sa::tabledb {
class Database;
}

namespace sa::storeadmin {

class TdtmEliminar {
public:
    TdtmEliminar() = default;
    virtual ~TdtmEliminar() = default;
    TdtmEliminar(const TdtmEliminar&) = delete;
    TdtmEliminar& operator=(const TdtmEliminar&) = delete;

    // Parameters of the next operation.
    QString Producto;  // product key, single quotes doubled
    int Categoria = 0;
    bool EliminarProducto = false;  // also delete a product left in no category

    // Binds the module to the store database that has just connected / lets it go
    // before the database disconnects.
    virtual void AbreTablas(tabledb::Database& tienda);
    virtual void CierraTablas();
    tabledb::Database* Tienda() const { return m_tienda; }

    // Removes every product of Categoria (but the store's freight product) from it.
    virtual void QuitaProductosDeCategoria();
    // Deletes category Categoria with its dependants and its whole subtree.
    virtual void EliminaCategoria();

private:
    tabledb::Database* m_tienda = nullptr;
};

}  // namespace sa::storeadmin
