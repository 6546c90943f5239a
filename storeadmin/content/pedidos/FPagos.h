#pragma once
// TFrmPagos ("Autorización de Pagos "): the web payment of one order, the credit-card
// page for card payments (security code masked), and for an invoiced order the
// receivable movements the ERP already holds for its invoice; "&Grabar el abono en
// Varo" records the payment as a credit on the invoice (PagosData). Closing the window
// frees the program's ERP interface object (the ERP connection ends with it).

#include <QDialog>

#include <functional>
#include <memory>

#include "pedidos/PagosData.h"

class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace sa::storeadmin {

class TFrmPagos : public QDialog {
public:
    TFrmPagos(sa::tabledb::Database& registro, sa::tabledb::Database& tienda, int numTienda,
              const QString& pedido, QWidget* parent = nullptr);
    ~TFrmPagos() override;

    // What the opener does before showing it: the record button off, the card page
    // for payment types 1 and 2, and for orders in states 5 and 7 the ERP's movements.
    void Prepara(bool derechoPagos);

    PagosData& Datos() { return *m_datos; }
    QPushButton* BotonGrabar() const { return m_grabar; }
    QTableWidget* Movimientos() const { return m_movimientos; }
    QLabel* Etiqueta(const QString& nombre) const;
    bool PaginaTarjetaVisible() const;

    // The confirmation dialog; tests replace it.
    ConfirmaAbono confirma;

    void GrabarAbono();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void muestraPago();
    void muestraMovimientos();
    QLabel* valor(const char* nombre);

    std::unique_ptr<PagosData> m_datos;
    sa::tabledb::Database& m_tienda;
    QString m_simbolo;
    QTabWidget* m_paginas = nullptr;
    QWidget* m_tarjeta = nullptr;
    QLabel* m_tituloMovimientos = nullptr;
    QTableWidget* m_movimientos = nullptr;
    QPushButton* m_grabar = nullptr;
};

}  // namespace sa::storeadmin
