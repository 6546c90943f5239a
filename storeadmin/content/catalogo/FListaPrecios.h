#pragma once
// TListaPrecios: the modal "Lista de precios" dialog of one product: the five ERP
// prices in the product's currency, and beside them, when the product is priced in
// another currency, the same prices in the store's currency with the date of the
// product currency's exchange rate; under them the price the store uses. The boxes
// only show values (five decimals while one has the focus, two otherwise).

#include "catalogo/ListaPrecios.h"

#include <QDate>
#include <QDialog>

#include <vector>

class QLabel;
class QLineEdit;

namespace sa::storeadmin {

struct DatosListaPrecios {
    bool conversion = false;
    double tasaProducto = 0;
    QString simboloProducto;
    double tasaTienda = 0;
    QString simboloTienda;
    QString producto;
    QString tiendaIni;      // the store's Tienda.ini
    QDate fechaTipoCambio;  // MONEDAS.FULTCAMB of the product's currency
};

class TListaPrecios : public QDialog {
public:
    TListaPrecios(tabledb::Database& tienda, const DatosListaPrecios& datos,
                  QWidget* parent = nullptr);

    QLineEdit* Caja(int fila, bool convertida) const;
    QString PrecioEnTienda() const;
    QString FechaTipoCambio() const;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    struct CajaPrecio {
        QLineEdit* caja;
        QString simbolo;
        std::optional<tabledb::Currency> valor;
    };
    std::vector<CajaPrecio> m_cajas;
    QLabel* m_precioTienda = nullptr;
    QLabel* m_fecha = nullptr;
};

}  // namespace sa::storeadmin
