#pragma once
// TfrmDetalleServFlete: "Detalle del servicio de flete": the freight product's key,
// description, line and tax scheme (read-only), its store price in its own currency
// (editable unless store prices are computed automatically) and that price in the
// store's currency (price × product currency's rate ÷ store currency's rate).

#include "fletes/FletesData.h"

#include <QDialog>

class QLabel;
class QLineEdit;

namespace sa::storeadmin {

class TfrmDetalleServFlete : public QDialog {
public:
    explicit TfrmDetalleServFlete(const DetalleFlete& detalle, QWidget* parent = nullptr);

    double Precio() const;
    QLineEdit* CajaPrecio() const { return m_precio; }
    QLabel* PrecioCalculado() const { return m_calculado; }
    // An amount as the window shows it: symbol + " #,##0.00;(#,##0.00)".
    static QString Importe(const QString& simbolo, double valor);

protected:
    void keyPressEvent(QKeyEvent* evento) override;

private:
    void recalcula();

    DetalleFlete m_detalle;
    QLineEdit* m_precio = nullptr;
    QLabel* m_calculado = nullptr;
};

}  // namespace sa::storeadmin
