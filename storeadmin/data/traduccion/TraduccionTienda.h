#pragma once
// TraduccionTienda: the copies that turn a version-1.0 store into the new store the
// new-store wizard creates in translation mode. Rows are read from the 1.0 store
// (TMTraduccion) and written into the open new store; files are never copied over a
// live database.
//
//   CopiaDatosCreacion   during the creation, after the sellers and tax schemes: the
//                        zones (own taxes matched to a tax scheme), zone definitions,
//                        their key counters, the configuration row, the shipments,
//                        the payment types and their texts
//   TraduceInventario    the tasks page: products (prices from the ERP when it is
//                        reachable), categories, cross-sell groups, products by
//                        category, cross-sold categories and products, product
//                        phonetic keys, key counters and the import settings of
//                        Tienda.ini
//   TraduceClientes      customers with their phonetic keys, visitors with theirs
//   TraducePedidos       orders with their lines and payments
//
// Copy rule: every field of a 1.0 row except BUFFER1 and BUFFER2 (and the exceptions
// of each table) goes into the field of the same name of the new table; a field the
// new table lacks is left out. Each table is replaced in one transaction with its
// change-log entries: it is emptied and filled together or left as it was, and a
// failure is thrown after rolling back. What the 1.0 store lacks is told through the
// message service with the system's texts and answers false. Before replacing an
// inventory table the copy asks for it exclusively (PonLiberaTienda), so that ErpSync
// lets the store go first.

#include <QString>

#include <functional>
#include <optional>

namespace sa::tabledb {
class Database;
}
namespace sa::changelog {
class TdtmBitacora;
}

namespace sa::storeadmin {

class TInterfaz;
class TMTraduccion;

// A product's prices as the ERP keeps them.
struct PreciosErp {
    double precio = 0, precio2 = 0, precio3 = 0, precio4 = 0, precioMinimo = 0;
    QString cveEsqImp;
};
// The ERP's prices of a product key; nothing when the ERP has no such product.
using BuscaPreciosErp = std::function<std::optional<PreciosErp>(const QString& producto)>;
// The ERP's products through the connected interface object (entity 4); an empty
// function when the ERP's products cannot be opened.
BuscaPreciosErp PreciosDesdeInterfaz(TInterfaz& interfaz);

// Status text and percentage of the progress window.
using AvanceTraduccion = std::function<void(const QString& estado, int porciento)>;

class TraduccionTienda {
public:
    TraduccionTienda(TMTraduccion& origen, tabledb::Database& nueva,
                     changelog::TdtmBitacora& bitacora);

    void PonAvance(AvanceTraduccion avance) { m_avance = std::move(avance); }
    // How to ask ErpSync to let the store go (WM_TIENDA_CERRADA to its window): the
    // inventory copies try up to 100 times to have a table to themselves, asking
    // after each failed try, and then go on with the table shared.
    void PonLiberaTienda(std::function<void()> libera) { m_liberaTienda = std::move(libera); }

    void CopiaDatosCreacion();
    // False when the 1.0 store has no products; `clasificada` tells whether the
    // classification was copied too (false: the user must classify anew).
    bool TraduceInventario(const BuscaPreciosErp& precios, bool* clasificada = nullptr);
    // False when the 1.0 store has no customers; `visitantes` tells whether the
    // visitors were copied too.
    bool TraduceClientes(bool* visitantes = nullptr);
    // False when the orders, lines or payments are missing. `vendedor`: the store's
    // default seller (TIENDAS.CVE_VENDEDOR).
    bool TraducePedidos(const QString& vendedor);

private:
    void avance(const QString& estado, int porciento);
    void copiaConsecutivos(const QStringList& tablas, const std::function<void(int)>& tras = {});
    void copiaTiendaIni();
    void pideTabla(const QString& tabla);

    TMTraduccion& m_origen;
    tabledb::Database& m_nueva;
    changelog::TdtmBitacora& m_bitacora;
    AvanceTraduccion m_avance;
    std::function<void()> m_liberaTienda;
};

}  // namespace sa::storeadmin
