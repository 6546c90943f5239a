#pragma once
// TfrmClientesDetalle: the modal detail window of one customer ("Detalle de cliente"):
// pages "Generales" (the ERP's data, read-only, and the observations), "Tienda
// Virtual" (access key, password, confirmation, e-mail, the two web flags and the
// delivery zone) and "Pedidos" (the customer's orders, an orders frame made when the
// page is first shown). Its work is DetalleCliente's; the window shows the data,
// keeps the untouched mark and focuses the box a failed check names.
//
// The password boxes never hold the stored password: they start with the placeholder
// when one is stored, refuse the characters the web store refuses as typed, and a
// typed character replaces the placeholder. Password echo keeps them from being
// copied.

#include "clientes/DetalleCliente.h"
#include "pedidos/AccionesPedidos.h"
#include "pedidos/FePedidos.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace sa::storeadmin {

class TfrmClientesDetalle : public QDialog {
public:
    static constexpr int kAyuda = 38;
    // Mode 0: the frame's list, with the navigator; mode 1: one customer, without it.
    static constexpr int kModoLista = 0;
    static constexpr int kModoUnico = 1;

    TfrmClientesDetalle(ClientesData& datos, const QStringList& claves, int actual, int modo,
                        const DerechosPedidos& derechos, TfmePedidos::FuenteDatos pedidos,
                        QWidget* parent = nullptr);
    ~TfrmClientesDetalle() override;

    DetalleCliente& Detalle() { return *m_detalle; }
    bool Intacto() const { return m_intacto; }
    EdicionCliente Edicion() const;

    // The buttons and the navigator.
    void Aceptar();
    void Aplicar();
    void Cancelar();
    void Navega(DetalleCliente::Movimiento movimiento);
    // "&Zonas de envío": sets the zone keys as the zone dialog would.
    void PonZona(const QString& nivel1, const QString& nivel2, const QString& nivel3);

    QTabWidget* Paginas() const { return m_paginas; }
    QLineEdit* CajaClave() const { return m_clave; }
    QLineEdit* CajaContrasena() const { return m_contrasena; }
    QLineEdit* CajaConfirmacion() const { return m_confirmacion; }
    QLineEdit* CajaCorreo() const { return m_correo; }
    QPlainTextEdit* CajaObservaciones() const { return m_observaciones; }
    QCheckBox* CasillaSuspendido() const { return m_suspendido; }
    QCheckBox* CasillaCredito() const { return m_credito; }
    QPushButton* BotonAplicar() const { return m_aplicar; }
    QLineEdit* CajaCiudad() const { return m_ciudad; }
    QLabel* EtiquetaRegion() const { return m_region; }
    QWidget* Navegador() const { return m_navegador; }
    TfmePedidos* Pedidos() const { return m_pedidos; }
    // The text of a read-only box of the "Generales" page by its caption.
    QString Dato(const QString& titulo) const;

    // The zone dialog; tests replace it.
    std::function<bool(TfrmClientesDetalle&)> eligeZona;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void muestra();
    void muestraZona();
    void tocado();
    void cambiado();
    void paginaMostrada(int pagina);
    void enfoca(const ResultadoCheca& r);
    bool acepta(bool cerrar);

    std::unique_ptr<DetalleCliente> m_detalle;
    int m_modo;
    DerechosPedidos m_derechos;
    TfmePedidos::FuenteDatos m_fuentePedidos;
    bool m_intacto = true;
    bool m_cargando = false;
    bool m_cerrando = false;
    QString m_niveles[3];
    QTabWidget* m_paginas = nullptr;
    QList<QPair<QString, QLineEdit*>> m_datos;
    QPlainTextEdit* m_observaciones = nullptr;
    QLineEdit* m_clave = nullptr;
    QLineEdit* m_contrasena = nullptr;
    QLineEdit* m_confirmacion = nullptr;
    QLineEdit* m_correo = nullptr;
    QCheckBox* m_suspendido = nullptr;
    QCheckBox* m_credito = nullptr;
    QLineEdit* m_ciudad = nullptr;
    QLabel* m_region = nullptr;
    QPushButton* m_aplicar = nullptr;
    QWidget* m_navegador = nullptr;
    QWidget* m_paginaPedidos = nullptr;
    TfmePedidos* m_pedidos = nullptr;
};

}  // namespace sa::storeadmin
