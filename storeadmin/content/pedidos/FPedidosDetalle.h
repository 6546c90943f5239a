#pragma once
// TfrmPedidosDetalle: the order window, opened modally by the orders frame on its
// focused order. It shows the order's buyer, delivery data, ERP keys, lines and
// totals, records it in the ERP or cancels it through the frame's data object, and
// opens its payments. Its navigator moves the frame's grid with it.
//
// The lines' grid keeps the unit price and the total of each line in sight: when its
// columns do not fit the window, the observations, then the tax and discount rates
// (their full captions in their tool tips), then the description give up width first.

#include <QDialog>

#include "pedidos/DetallePedido.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace sa::storeadmin {

class TfmePedidos;

class TfrmPedidosDetalle : public QDialog {
public:
    TfrmPedidosDetalle(TfmePedidos& marco, const QString& pedido, QWidget* parent = nullptr);

    const QString& Pedido() const { return m_pedido; }
    QPushButton* BotonGrabar() const { return m_grabar; }
    QPushButton* BotonCancelar() const { return m_cancelar; }
    QPushButton* BotonPagos() const { return m_pagos; }
    QLabel* Etiqueta(const QString& nombre) const;
    QTableWidget* Partidas() const { return m_partidas; }

    void GrabarPedido();
    void CancelarPedido();
    void Pagos();
    // The navigator: moves the frame's grid by `paso` rows (first/last with ±1000000).
    void Mueve(int paso);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void muestra();
    void ajustaPartidas();
    QLabel* valor(const char* nombre);

    TfmePedidos& m_marco;
    QString m_pedido;
    QString m_simbolo;
    QStringList m_impuestos;
    QPushButton* m_grabar = nullptr;
    QPushButton* m_cancelar = nullptr;
    QPushButton* m_pagos = nullptr;
    QTableWidget* m_partidas = nullptr;
};

}  // namespace sa::storeadmin
