#pragma once
// TfrmVendedoresDetalle: the modal detail window of one seller ("Detalle de
// vendedor"): key and name, e-mail, web access and suspension, and the seller's
// orders, with a navigator over the sellers.
//
// The row work is EdicionVendedor's (cached until Accept or Apply). The window keeps
// the touched mark: typing in the e-mail, access key or password boxes or clicking
// the suspended box touches it, reaching another seller clears it; an untouched
// window writes nothing.

#include <QDialog>
#include <QList>

#include <memory>

#include "accesoweb/AccesoWeb.h"
#include "pedidos/FePedidos.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace sa::storeadmin {

class EdicionVendedor;
class VendedoresData;

class TfrmVendedoresDetalle : public QDialog {
public:
    static constexpr int kAyuda = 162;

    TfrmVendedoresDetalle(VendedoresData& datos, const QString& vendedor,
                          TfmePedidos::FuenteDatos pedidos, const QList<bool>& derechosPedidos,
                          QWidget* parent = nullptr);
    ~TfrmVendedoresDetalle() override;

    QLineEdit* Correo() const { return m_correo; }
    QLineEdit* Acceso() const { return m_acceso; }
    QLineEdit* Contrasena() const { return m_contrasena; }
    QLineEdit* Confirmar() const { return m_confirmar; }
    QCheckBox* Suspendido() const { return m_suspendido; }
    QPushButton* Aplicar() const { return m_aplicar; }
    bool Tocado() const { return m_tocado; }
    QString ClaveActual() const;

    bool Acepta(bool aplicar);
    bool Navega(int movimiento);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void muestra();
    void toca();
    DatosAcceso datos() const;
    void enfocaFalla(FallaAcceso falla);
    void muestraPedidos();

    VendedoresData& m_datos;
    std::unique_ptr<EdicionVendedor> m_edicion;
    TfmePedidos::FuenteDatos m_fuentePedidos;
    QList<bool> m_derechosPedidos;
    bool m_tocado = false;
    bool m_llenando = false;
    TfmePedidos* m_pedidos = nullptr;
    QTabWidget* m_paginas = nullptr;
    QLineEdit* m_clave = nullptr;
    QLineEdit* m_nombre = nullptr;
    QLineEdit* m_correo = nullptr;
    QLineEdit* m_acceso = nullptr;
    QLineEdit* m_contrasena = nullptr;
    QLineEdit* m_confirmar = nullptr;
    QCheckBox* m_suspendido = nullptr;
    QPushButton* m_aceptar = nullptr;
    QPushButton* m_cancelar = nullptr;
    QPushButton* m_aplicar = nullptr;
};

}  // namespace sa::storeadmin
