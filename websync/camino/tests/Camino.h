#pragma once
// The road of one web order on a test installation (mkinstall's installation with the
// demo's store 1, linked to the fixture ERP company 1 and to the simulated web store):
// the order is placed in the web store, received into the store by a transmission,
// posted into the ERP by StoreAdmin's order posting, invoiced in the ERP, brought back
// by ErpSync's worker and published by the next transmission. These are the steps
// that do not need WebSync's window, shared by the tests and by the step program that
// a test kills half-way (PasoCamino.cpp).
//
// Orders are placed with the web store's own tool, as a buyer would; the ERP document
// of an order is invoiced as a user of the ERP would, with its charge and a payment.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <filesystem>
#include <functional>

namespace camino {

struct Instalacion {
    std::filesystem::path raiz;
    std::filesystem::path bin() const { return raiz / "bin"; }
    std::filesystem::path tiendas() const { return bin() / "Tiendas"; }
    std::filesystem::path tienda() const { return tiendas() / "Tienda1"; }
    std::filesystem::path web() const { return raiz / "web"; }
    std::filesystem::path erp() const { return raiz / "erp"; }
    std::filesystem::path datos() const { return erp() / "datos01"; }
    std::filesystem::path ini() const { return bin() / "STOREADMIN.Ini"; }
    static QString q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }
};

inline constexpr int kTienda = 1;
inline constexpr const char* kAfiliado = "demo";
inline constexpr const char* kContrasena = "demo1234";
// The status StoreAdmin's order window gives an order it has posted.
inline constexpr int kEnProceso = 3;

// Builds the installation with the demo's store under `raiz`.
void creaInstalacion(const Instalacion& i);
// Places a web order in the web store with the web store's own tool (`webstore
// pedido` with these arguments after the folder and the affiliate): its key.
QString colocaPedido(const Instalacion& i, const QStringList& argumentos);
// The road's order: one of fixture product A001 at 45.00 by ERP customer 1.
QString colocaPedido(const Instalacion& i);

// Posts the order into the ERP as StoreAdmin's "Grabar en Varo" does (the posting
// records the document and the status "in process" together); `trasEscritura` runs
// right after the ERP write and `despues` once the posting has ended. Answers the
// posting's result (0 written).
int postea(const Instalacion& i, const QString& pedido,
           const std::function<void()>& trasEscritura = {},
           const std::function<void()>& despues = {});
// Invoices the order's ERP document in the ERP, whole, with a payment of `pagado` on
// the invoice: the invoice's number.
int factura(const Instalacion& i, const QString& documento, double pagado);
// Runs ErpSync's worker over the orders set once; the number of failures it reported.
int sincroniza(const Instalacion& i);

// The ERP order documents whose header carries this order key.
int documentosErp(const Instalacion& i, const QString& pedido);
// A field of the order in the store; an invalid value when the order is missing.
QVariant campoPedido(const Instalacion& i, const QString& pedido, const char* campo);
// Counts the rows of the store that `sql` (one bound value :p, the order) counts.
long long cuenta(const Instalacion& i, const char* sql, const QString& pedido);

}  // namespace camino
