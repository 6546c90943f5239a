#pragma once
// TfrmVisitantesDetalle: the modal detail window of one web visitor ("Detalle de
// visitantes."): its general data, seller and delivery zone, its web access and its
// orders, with a navigator over the visitors.
//
// The row work is EdicionVisitante's (cached until Accept or Apply, logged then).
// The window adds the touched mark (typing in the web boxes, choosing a zone or
// "Grabar en Varo" touch it; reaching another visitor clears it): the navigator skips
// the check while untouched, Accept always checks. A visitor already written into the
// ERP shows every control disabled and Accept only closes.

#include <QDialog>
#include <QList>

#include <memory>

#include "accesoweb/AccesoWeb.h"
#include "pedidos/FePedidos.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace sa::storeadmin {

class EdicionVisitante;
class VisitantesData;

class TfrmVisitantesDetalle : public QDialog {
public:
    static constexpr int kAyuda = 43;

    // `pedidos` makes the orders page's data; `derechosPedidos` are the orders frame's
    // nine rights; `derechoGrabar` is right 142. Raises the lock text (sa::UserError)
    // when the visitor's row is held elsewhere.
    TfrmVisitantesDetalle(VisitantesData& datos, const QString& visitante,
                          TfmePedidos::FuenteDatos pedidos, const QList<bool>& derechosPedidos,
                          bool derechoGrabar, QWidget* parent = nullptr);
    ~TfrmVisitantesDetalle() override;

    // Buttons and boxes, for the tests.
    QLineEdit* Clave() const { return m_clave; }
    QLineEdit* Correo() const { return m_correo; }
    QLineEdit* Acceso() const { return m_acceso; }
    QLineEdit* Contrasena() const { return m_contrasena; }
    QLineEdit* Repetir() const { return m_repetir; }
    QComboBox* Vendedor() const { return m_vendedor; }
    QPushButton* GrabarEnVaro() const { return m_grabar; }
    QPushButton* Aceptar() const { return m_aceptar; }
    QPushButton* Aplicar() const { return m_aplicar; }
    QTabWidget* Paginas() const { return m_paginas; }
    bool Tocado() const { return m_tocado; }
    QString ClaveActual() const;

    // The zone picker's answer, as "Zonas de envío" hands it over.
    void AsignaZonas(const QString& n1, const QString& n2, const QString& n3);
    // Accept (closes) and Apply (stays): true when the check passed and the row was
    // written.
    bool Acepta(bool aplicar);
    void Graba();
    // The navigator: false when the move did not happen.
    bool Navega(int movimiento);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void muestra();
    void editabilidad();
    void toca();
    void enfocaFalla(FallaAcceso falla);
    DatosAcceso datos() const;
    void muestraPedidos();
    void avisaCambio();

    VisitantesData& m_datos;
    std::unique_ptr<EdicionVisitante> m_edicion;
    TfmePedidos::FuenteDatos m_fuentePedidos;
    QList<bool> m_derechosPedidos;
    bool m_derechoGrabar;
    bool m_tocado = false;
    bool m_llenando = false;
    TfmePedidos* m_pedidos = nullptr;
    QTabWidget* m_paginas = nullptr;
    QLineEdit* m_clave = nullptr;
    QLineEdit* m_nombre = nullptr;
    QLineEdit* m_rfc = nullptr;
    QLineEdit* m_direccion = nullptr;
    QLineEdit* m_cp = nullptr;
    QLineEdit* m_telefono = nullptr;
    QLineEdit* m_fax = nullptr;
    QLineEdit* m_cliente = nullptr;
    QComboBox* m_vendedor = nullptr;
    QLineEdit* m_ciudad = nullptr;
    QLabel* m_region = nullptr;
    QPushButton* m_zonas = nullptr;
    QPushButton* m_grabar = nullptr;
    QLineEdit* m_correo = nullptr;
    QLineEdit* m_acceso = nullptr;
    QLineEdit* m_contrasena = nullptr;
    QLineEdit* m_repetir = nullptr;
    QPushButton* m_aceptar = nullptr;
    QPushButton* m_cancelar = nullptr;
    QPushButton* m_aplicar = nullptr;
    QList<QPushButton*> m_navegador;
};

}  // namespace sa::storeadmin
