/*
 * Holds an editing session over one seller at a time: the boxes are filled from the edition
 * object, and what is typed goes back to it through Acepta or, before moving to another seller,
 * through Navega. A mark set by the user's edits tells those two whether there is anything to
 * check. A second mark is up while the window itself writes to the boxes, so that its own writes
 * do not count as edits. The orders page is built when first shown and then follows the seller at
 * each refill.
 */
#include "vendedores/FVendedoresDetalle.h"

#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "ui/Help.h"
#include "vendedores/EdicionVendedor.h"
#include "vendedores/VendedoresData.h"
#include "visitantes/AccessWindowParts.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace sa::storeadmin {

namespace ui = sa::ui;

// The data object is kept by reference and must outlive the window. The first fill comes last
// because it writes to boxes and to the Apply button, which must exist by then.
TfrmVendedoresDetalle::TfrmVendedoresDetalle(VendedoresData& datos, const QString& vendedor,
                                             TfmePedidos::FuenteDatos pedidos,
                                             const QList<bool>& derechosPedidos, QWidget* parent)
    : QDialog(parent),
      m_datos(datos),
      m_edicion(std::make_unique<EdicionVendedor>(datos, vendedor)),
      m_fuentePedidos(std::move(pedidos)),
      m_derechosPedidos(derechosPedidos) {
    setObjectName(QStringLiteral("frmVendedoresDetalle"));
    setWindowTitle(QStringLiteral("Detalle de vendedor"));
    setProperty("HelpContext", kAyuda);
    auto* capa = new QVBoxLayout(this);
    m_paginas = new QTabWidget(this);
    capa->addWidget(m_paginas, 1);

    auto* generales = new QWidget(m_paginas);
    auto* fg = new QFormLayout(generales);
    m_clave = new QLineEdit(generales);
    m_clave->setReadOnly(true);
    fg->addRow(QStringLiteral("Vendedor:"), m_clave);
    m_nombre = new QLineEdit(generales);
    m_nombre->setReadOnly(true);
    fg->addRow(QStringLiteral("Nombre:"), m_nombre);
    m_correo = new QLineEdit(generales);
    m_correo->setMaxLength(60);
    fg->addRow(QStringLiteral("Correo electrónico:"), m_correo);
    auto* grupo = new QGroupBox(QStringLiteral("Tienda Virtual "), generales);
    auto* fw = new QFormLayout(grupo);
    m_acceso = CajaWeb(grupo, false);
    fw->addRow(QStringLiteral("Clave de acceso:"), m_acceso);
    m_contrasena = CajaWeb(grupo, true);
    fw->addRow(QStringLiteral("C&ontraseña:"), m_contrasena);
    m_confirmar = CajaWeb(grupo, true);
    fw->addRow(QStringLiteral("Co&nfirmar contraseña:"), m_confirmar);
    m_suspendido = new QCheckBox(QStringLiteral("&Suspendido en tienda virtual"), grupo);
    fw->addRow(m_suspendido);
    fg->addRow(grupo);
    m_paginas->addTab(generales, QStringLiteral("Generales"));
    auto* pedidosPagina = new QWidget(m_paginas);
    new QVBoxLayout(pedidosPagina);
    m_paginas->addTab(pedidosPagina, QStringLiteral("Pedidos"));

    const BotonesDetalle botones = HazBotonesDetalle(*this, kAyuda);
    m_aceptar = botones.aceptar;
    m_cancelar = botones.cancelar;
    m_aplicar = botones.aplicar;
    capa->addLayout(botones.capa);

    // The button's position becomes the Movimiento value in Navega, so the buttons must keep the
    // order of that enum.
    for (int i = 0; i < botones.navegador.size(); ++i)
        connect(botones.navegador[i], &QPushButton::clicked, this, [this, i] { Navega(i); });
    connect(m_aceptar, &QPushButton::clicked, this, [this] { Acepta(false); });
    connect(m_aplicar, &QPushButton::clicked, this, [this] { Acepta(true); });
    // textEdited and clicked come from the user, not from setText or setChecked, so filling the
    // boxes leaves the window untouched.
    for (QLineEdit* e : {m_correo, m_acceso, m_contrasena, m_confirmar})
        connect(e, &QLineEdit::textEdited, this, [this] { toca(); });
    connect(m_suspendido, &QCheckBox::clicked, this, [this] { toca(); });
    connect(m_paginas, &QTabWidget::currentChanged, this, [this](int i) {
        if (i == 1)
            muestraPedidos();
    });
    muestra();
}

// Defined here because the header only declares EdicionVendedor, and unique_ptr needs the whole
// type to delete it.
TfrmVendedoresDetalle::~TfrmVendedoresDetalle() = default;

QString TfrmVendedoresDetalle::ClaveActual() const {
    return m_edicion->Clave();
}

void TfrmVendedoresDetalle::toca() {
    if (m_llenando)
        return;
    m_tocado = true;
    m_aplicar->setEnabled(true);
}

void TfrmVendedoresDetalle::muestra() {
    m_llenando = true;
    m_clave->setText(m_edicion->Campo("CVE_VEND"));
    m_nombre->setText(m_edicion->Campo("NOMBRE"));
    m_correo->setText(m_edicion->Campo("CORREO"));
    m_acceso->setText(m_edicion->Campo("CVE_ACCESO"));
    // Never the stored password: the placeholder stands for it.
    PonMarcador(m_contrasena, m_confirmar);
    m_suspendido->setChecked(m_edicion->Suspendido());
    m_tocado = false;
    m_aplicar->setEnabled(false);
    if (m_pedidos) {
        // The key goes in first, so that the refresh works for the seller now shown.
        m_pedidos->AsignaClave(m_edicion->Clave());
        m_pedidos->Refresca();
    }
    m_llenando = false;
}

// Does nothing once the page is built or when the orders source is empty; in the second case the
// page stays blank.
void TfrmVendedoresDetalle::muestraPedidos() {
    if (m_pedidos || !m_fuentePedidos)
        return;
    AbrePedidos(m_pedidos, m_paginas->widget(1), m_fuentePedidos, ModoPedidos::Vendedor,
                m_edicion->Clave(), m_derechosPedidos, m_datos.NumTienda());
}

DatosAcceso TfrmVendedoresDetalle::datos() const {
    return LeeCajasWeb(m_acceso, m_contrasena, m_confirmar, m_correo);
}

void TfrmVendedoresDetalle::enfocaFalla(FallaAcceso falla) {
    // The page is brought forward first, because a box on a hidden page cannot take the visible
    // focus.
    m_paginas->setCurrentIndex(0);
    EnfocaFalla(falla, m_acceso, m_contrasena, m_correo);
}

bool TfrmVendedoresDetalle::Acepta(bool aplicar) {
    const DatosAcceso d = datos();
    // Asked before accepting, since Acepta answers only yes or no and the focus needs to know
    // which box failed.
    const FallaAcceso previa = m_tocado ? m_edicion->Falla(d) : FallaAcceso::Ninguna;
    if (!m_edicion->Acepta(d, m_suspendido->isChecked(), m_tocado)) {
        // A refusal leaves the typed text and the touched mark as they are, so the user can
        // correct and try again.
        enfocaFalla(previa);
        return false;
    }
    m_llenando = true;
    // The typed password gives way to the placeholder, so a later Apply does not send it again as
    // a new one.
    PonMarcador(m_contrasena, m_confirmar);
    m_llenando = false;
    m_tocado = false;
    m_aplicar->setEnabled(false);
    if (!aplicar)
        accept();
    return true;
}

// A touched seller must pass the check before the move; a failed check or an exception keeps the
// window on the same seller with its edits. The boxes are refilled even when the move answers
// false.
bool TfrmVendedoresDetalle::Navega(int movimiento) {
    if (m_tocado) {
        FallaAcceso falla = FallaAcceso::Ninguna;
        try {
            falla = m_edicion->Checa(datos(), m_suspendido->isChecked(), true);
        } catch (const std::exception& e) {
            ui::showError(ui::boxText(e));
            return false;
        }
        if (falla != FallaAcceso::Ninguna) {
            enfocaFalla(falla);
            return false;
        }
    }
    const bool movio = m_edicion->Mueve(static_cast<EdicionVendedor::Movimiento>(movimiento));
    muestra();
    return movio;
}

// The paging keys act only from the page that has a neighbour on that side; the rest go to
// QDialog, which handles Escape and Enter.
void TfrmVendedoresDetalle::keyPressEvent(QKeyEvent* e) {
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    if (ctrl && e->key() == Qt::Key_PageDown && m_paginas->currentIndex() == 0) {
        m_paginas->setCurrentIndex(1);
        return;
    }
    if (ctrl && e->key() == Qt::Key_PageUp && m_paginas->currentIndex() == 1) {
        m_paginas->setCurrentIndex(0);
        return;
    }
    if (e->key() == Qt::Key_F1) {
        ui::showWindowHelp(kAyuda, QStringLiteral("Zonas_de_entrega"));
        return;
    }
    QDialog::keyPressEvent(e);
}

// Escape and closing the window also arrive here, so the pending edit is dropped and the orders'
// tables are closed before the dialog hides.
void TfrmVendedoresDetalle::reject() {
    m_edicion->Cancela();
    if (m_pedidos)
        m_pedidos->CierraTablas();
    QDialog::reject();
}

}  // namespace sa::storeadmin
