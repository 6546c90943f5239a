#pragma once
// What the order window shows of one order: buyer, delivery, ERP keys, lines and
// totals, every amount already divided by the order's exchange rate when it has one
// (the rate turns the store's amounts into the order's currency).

#include <QDate>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace sa::tabledb {
class Database;
}

namespace sa::storeadmin {

struct PartidaPedido {
    double cantidad = 0;
    QString producto;
    QString descripcion;
    std::array<double, 4> impuestos{};
    double descuento1 = 0;
    double descuento2 = 0;
    QString observaciones;
    double precio = 0;
    double total = 0;
};

struct DetallePedido {
    QString cvePedido;
    QDate fechaElab;
    int estatus = 0;
    QString descripcionEstatus;
    QString cveVend;
    QString cveCliente;
    QString nombre, direccion, colonia, zona1, zona2;
    QString nombreE, direccionE, coloniaE, zona1E, zona2E;
    QString cveFactura, cveRemision, cveDoc;
    std::vector<PartidaPedido> partidas;
    double subtotal = 0, descuento = 0, total = 0;
    std::array<double, 4> impuestos{};
    double totalImpuestos = 0;
};

std::optional<DetallePedido> LeeDetallePedido(sa::tabledb::Database& registro,
                                              sa::tabledb::Database& tienda, const QString& pedido);

}  // namespace sa::storeadmin
