#pragma once
// The command-line tool of the simulated web store (program `webstore`): creates a web
// store folder, adds affiliates, places web orders as buyers would, sets the change
// markers made on the web, and shows what waits and what is published. For the tests
// and the demo.
//
//   webstore crea CARPETA
//   webstore afiliado CARPETA CLAVE CONTRASENA [--conectado]
//   webstore pedido CARPETA CLAVE --partida PRODUCTO:CANTIDAD:PRECIO[:T1:T2:T3:T4] ...
//            [--pago TIPO]
//            [--visitante CLAVE --nombre NOMBRE --correo CORREO] [--cliente CLAVE]
//            [--observaciones TEXTO] [--moneda NUMERO] [--tcambio TIPO]
//   webstore espera CARPETA CLAVE
//   webstore marca CARPETA CLAVE MARCA VALOR
//   webstore catalogo CARPETA CLAVE
//
// A password given as "-" is read from the first line of standard input, so that it
// need not show in the process list. Amounts are decimal texts ("150.00"). A line may
// carry the rates of its four taxes in percent after its price (T1 to T4, as the web
// store prices a product from its tax scheme; none when left out). An order's subtotal
// is the sum of its lines, its four tax totals (IEPS, IVA, IMP_TOT3, IMP_TOT4) the sums
// of its lines' taxes, its total the subtotal and the taxes, and its one payment that
// total; nothing of it is collected in the ERP yet (COBRADO 3, "NO COBRADO"). An
// order carries its currency and exchange rate (the store's own, 1, unless given; an
// empty one is left out, as older web stores sent their orders), and a visitor's
// order without a customer is a counter sale of the customer "MOSTR".

#include "webstore/WebStore.h"

#include <QStringList>
#include <QTextStream>

namespace sa::webstoretool {

// Runs one command; returns the exit code (0 done, 1 refused, 2 wrong use) after
// writing its answer to `out` and any failure to `err`.
int ejecuta(const QStringList& argumentos, QTextStream& out, QTextStream& err,
            QTextStream* in = nullptr);

// The store's own currency and its rate, which an order carries unless told otherwise.
inline constexpr const char* kMonedaTienda = "1";
inline constexpr const char* kTipoCambioTienda = "1";

// A web order of `lineas` ("PRODUCTO:CANTIDAD:PRECIO", optionally followed by
// ":T1:T2:T3:T4", the four tax rates in percent) in currency `moneda` at rate
// `tipoCambio`, with its total as its one payment of type `tipoPago`; throws
// webstore::WebStoreError on a malformed line or rate; an empty currency or rate is
// left out of the order.
webstore::PedidoWeb armaPedido(const QStringList& lineas, const QString& tipoPago,
                               const QString& moneda = QString::fromLatin1(kMonedaTienda),
                               const QString& tipoCambio = QString::fromLatin1(kTipoCambioTienda));

}  // namespace sa::webstoretool
