/*
 * Shows one visitor at a time in a three-page dialog and carries the user's work to the row behind
 * it, held by m_edicion. Data reaches the boxes through muestra() and comes back through datos(),
 * which Acepta and Navega hand to m_edicion for its check. Graba saves first, has VisitantesData
 * post the visitor to the ERP and then replaces m_edicion, since that posting works outside it.
 * m_llenando tells the program's own filling from the user's editing, and m_tocado remembers
 * whether a move needs the check.
 */
#include "visitantes/FVisitantesDetalle.h"

#include "ipc/Messages.h"
#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "pedidos/DatosCambiados.h"
#include "posteo/GrabaVisitantes.h"
#include "ui/Help.h"
#include "visitantes/AccessWindowParts.h"
#include "visitantes/EdicionVisitante.h"
#include "visitantes/VisitantesData.h"
#include "zonas/FDialogoZonas.h"

#include <QComboBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace sa::storeadmin {

namespace ui = sa::ui;

namespace {

// Read-only instead of disabled, so the text can still be selected and copied.
QLineEdit* soloLectura(QWidget* padre) {
    auto* e = new QLineEdit(padre);
    e->setReadOnly(true);
    return e;
}

}  // namespace

// The edition is built in the initializer list, so a row held elsewhere raises its error before
// the pages are made. Pages, buttons, connections and the first filling follow in that order,
// because each step uses pointers set by the ones before.
TfrmVisitantesDetalle::TfrmVisitantesDetalle(VisitantesData& datos, const QString& visitante,
                                             TfmePedidos::FuenteDatos pedidos,
                                             const QList<bool>& derechosPedidos, bool derechoGrabar,
                                             QWidget* parent)
    : QDialog(parent),
      m_datos(datos),
      m_edicion(std::make_unique<EdicionVisitante>(datos, visitante)),
      m_fuentePedidos(std::move(pedidos)),
      m_derechosPedidos(derechosPedidos),
      m_derechoGrabar(derechoGrabar) {
    setObjectName(QStringLiteral("frmVisitantesDetalle"));
    setWindowTitle(QStringLiteral("Detalle de visitantes."));
    setProperty("HelpContext", kAyuda);
    auto* capa = new QVBoxLayout(this);
    m_paginas = new QTabWidget(this);
    capa->addWidget(m_paginas, 1);

    // Other methods know the pages by number: enfocaFalla opens page 1, muestraPedidos uses page 2
    // and keyPressEvent stops at 2. Adding or moving a page means changing those too.
    auto* generales = new QWidget(m_paginas);
    auto* fg = new QFormLayout(generales);
    m_clave = soloLectura(generales);
    fg->addRow(QStringLiteral("Visitante:"), m_clave);
    auto* clasificacion = soloLectura(generales);
    clasificacion->setText(QString::fromLatin1(posteo::kClasificacionWeb));
    fg->addRow(QStringLiteral("Clasificación:"), clasificacion);
    m_nombre = soloLectura(generales);
    fg->addRow(QStringLiteral("Nombre:"), m_nombre);
    m_rfc = soloLectura(generales);
    fg->addRow(QStringLiteral("RFC:"), m_rfc);
    m_direccion = soloLectura(generales);
    fg->addRow(QStringLiteral("Dirección:"), m_direccion);
    m_cp = soloLectura(generales);
    fg->addRow(QStringLiteral("Código postal:"), m_cp);
    m_telefono = soloLectura(generales);
    fg->addRow(QStringLiteral("Teléfono:"), m_telefono);
    m_fax = soloLectura(generales);
    fg->addRow(QStringLiteral("Fax:"), m_fax);
    m_cliente = soloLectura(generales);
    fg->addRow(QStringLiteral("Clave del visitante en clientes:"), m_cliente);
    m_vendedor = new QComboBox(generales);
    m_vendedor->addItems(m_edicion->Vendedores());
    fg->addRow(QStringLiteral("Vendedor:"), m_vendedor);
    m_ciudad = soloLectura(generales);
    m_region = new QLabel(generales);
    m_zonas = new QPushButton(QStringLiteral("&Zonas de envío"), generales);
    // A QPushButton inside a QDialog is auto-default unless told otherwise; Enter in another box
    // could then press it.
    m_zonas->setAutoDefault(false);
    fg->addRow(QStringLiteral("Zona de entrega:"), m_ciudad);
    fg->addRow(m_region, m_zonas);
    m_grabar = new QPushButton(QStringLiteral("Grabar en Varo"), generales);
    m_grabar->setAutoDefault(false);
    fg->addRow(QString(), m_grabar);
    m_paginas->addTab(generales, QStringLiteral("Generales"));

    auto* web = new QWidget(m_paginas);
    auto* fw = new QFormLayout(web);
    m_correo = new QLineEdit(web);
    m_correo->setMaxLength(255);
    fw->addRow(QStringLiteral("Correo electrónico:"), m_correo);
    m_acceso = CajaWeb(web, false);
    fw->addRow(QStringLiteral("Clave de acceso:"), m_acceso);
    m_contrasena = CajaWeb(web, true);
    fw->addRow(QStringLiteral("C&ontraseña:"), m_contrasena);
    m_repetir = CajaWeb(web, true);
    fw->addRow(QStringLiteral("R&epetir contraseña:"), m_repetir);
    m_paginas->addTab(web, QStringLiteral("Tienda virtual"));

    auto* pedidosPagina = new QWidget(m_paginas);
    new QVBoxLayout(pedidosPagina);
    m_paginas->addTab(pedidosPagina, QStringLiteral("Pedidos"));

    const BotonesDetalle botones = HazBotonesDetalle(*this, kAyuda);
    m_navegador = botones.navegador;
    m_aceptar = botones.aceptar;
    m_cancelar = botones.cancelar;
    m_aplicar = botones.aplicar;
    capa->addLayout(botones.capa);

    // The button's place in the list is the number Navega casts to Movimiento, so the list must
    // follow the order of that enumeration.
    for (int i = 0; i < m_navegador.size(); ++i)
        connect(m_navegador[i], &QPushButton::clicked, this, [this, i] { Navega(i); });
    connect(m_aceptar, &QPushButton::clicked, this, [this] { Acepta(false); });
    connect(m_aplicar, &QPushButton::clicked, this, [this] { Acepta(true); });
    connect(m_grabar, &QPushButton::clicked, this, [this] { Graba(); });
    connect(m_zonas, &QPushButton::clicked, this, [this] {
        TfrmDialogoZonas dialogo(m_datos.Tienda(), TfrmDialogoZonas::Origen::Visitante, this);
        if (dialogo.exec() == QDialog::Accepted)
            AsignaZonas(dialogo.Nivel1(), dialogo.Nivel2(), dialogo.Nivel3());
    });
    // textEdited comes from typing and not from setText, so filling these boxes from the row does
    // not mark them as touched.
    for (QLineEdit* e : {m_correo, m_acceso, m_contrasena, m_repetir})
        connect(e, &QLineEdit::textEdited, this, [this] { toca(); });
    // This signal also comes when the program changes the selection, hence the test. A new seller
    // enables Aplicar but leaves m_tocado alone, so by itself it does not make Navega check the
    // web data.
    connect(m_vendedor, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_llenando)
            m_aplicar->setEnabled(true);
    });
    connect(m_paginas, &QTabWidget::currentChanged, this, [this](int i) {
        if (i == 2)
            muestraPedidos();
    });
    muestra();
}

TfrmVisitantesDetalle::~TfrmVisitantesDetalle() = default;

QString TfrmVisitantesDetalle::ClaveActual() const {
    return m_edicion->Clave();
}

void TfrmVisitantesDetalle::toca() {
    if (m_llenando)
        return;
    m_tocado = true;
    m_aplicar->setEnabled(true);
}

void TfrmVisitantesDetalle::muestra() {
    m_llenando = true;
    EdicionVisitante& e = *m_edicion;
    m_clave->setText(e.Campo("CVE_VISITANTE"));
    m_nombre->setText(e.Campo("NOMBRE"));
    m_rfc->setText(e.Campo("RFC"));
    m_direccion->setText(e.Campo("DIRECCION"));
    m_cp->setText(e.Campo("CP"));
    m_telefono->setText(e.Campo("TELEFONO"));
    m_fax->setText(e.Campo("FAX"));
    m_cliente->setText(e.Campo("CVE_CLIENTE"));
    // A seller the list lacks (gone from VENDEDORES) stays shown, so that Accept does
    // not clear it unasked.
    const QString vendedor = e.Campo("CVE_VEND");
    if (!vendedor.isEmpty() && m_vendedor->findText(vendedor) < 0)
        m_vendedor->addItem(vendedor);
    // With no seller in the row and no blank entry in the list, findText answers -1 and the first
    // entry is shown.
    const int i = m_vendedor->findText(vendedor);
    m_vendedor->setCurrentIndex(i < 0 ? 0 : i);
    m_ciudad->setText(e.Zona());
    m_ciudad->setVisible(!e.Campo("CVE_NIVEL1_E").isEmpty());
    m_region->setText(e.Region());
    m_correo->setText(e.Campo("EMAIL"));
    m_acceso->setText(e.Campo("CVE_ACCESO"));
    // Never the stored password: the placeholder stands for it.
    PonMarcador(m_contrasena, m_repetir);
    // The boxes now match the row. Aplicar must be disabled before editabilidad(), which can keep
    // its state or disable it but does not enable it.
    m_tocado = false;
    m_aplicar->setEnabled(false);
    editabilidad();
    // Until the orders page is first opened there is nothing to update, as AbrePedidos takes the
    // key current at that time. Afterwards the frame needs the new key before it reads again.
    if (m_pedidos) {
        m_pedidos->AsignaClave(e.Clave());
        m_pedidos->Refresca();
    }
    m_llenando = false;
}

// Runs on each muestra(), so moving from a visitor already written to one that is not opens the
// controls again.
void TfrmVisitantesDetalle::editabilidad() {
    const bool libre = !m_edicion->Grabado();
    for (QWidget* w : std::initializer_list<QWidget*>{m_vendedor, m_zonas, m_correo, m_acceso,
                                                      m_contrasena, m_repetir})
        w->setEnabled(libre);
    m_grabar->setEnabled(libre && m_derechoGrabar);
    m_aplicar->setEnabled(libre && m_aplicar->isEnabled());
}

// Opens the orders frame on the first visit to its page. Later visits find m_pedidos set and
// return; without a data source the page stays empty.
void TfrmVisitantesDetalle::muestraPedidos() {
    if (m_pedidos || !m_fuentePedidos)
        return;
    AbrePedidos(m_pedidos, m_paginas->widget(2), m_fuentePedidos, ModoPedidos::Visitante,
                m_edicion->Clave(), m_derechosPedidos, m_datos.NumTienda());
}

DatosAcceso TfrmVisitantesDetalle::datos() const {
    return LeeCajasWeb(m_acceso, m_contrasena, m_repetir, m_correo);
}

void TfrmVisitantesDetalle::enfocaFalla(FallaAcceso falla) {
    // The web boxes are on the second page.
    if (falla != FallaAcceso::Ninguna)
        m_paginas->setCurrentIndex(1);
    EnfocaFalla(falla, m_acceso, m_contrasena, m_correo);
}

bool TfrmVisitantesDetalle::Acepta(bool aplicar) {
    if (m_edicion->Grabado()) {
        if (!aplicar)
            accept();
        return true;
    }
    // Keeps the window from being closed with these buttons while the row is being checked and
    // written.
    m_aceptar->setEnabled(false);
    m_cancelar->setEnabled(false);
    const DatosAcceso d = datos();
    // Acepta shows the check's box; the window then points at the box to mend.
    const FallaAcceso previa = m_edicion->Falla(d);
    const bool bien = m_edicion->Acepta(d, m_vendedor->currentText());
    m_aceptar->setEnabled(true);
    m_cancelar->setEnabled(true);
    // When the check passed but the writing failed, previa is Ninguna and enfocaFalla stays on the
    // current page.
    if (!bien) {
        enfocaFalla(previa);
        return false;
    }
    m_llenando = true;
    // Once saved, the typed password leaves the boxes and the placeholder returns, as after
    // muestra().
    PonMarcador(m_contrasena, m_repetir);
    m_llenando = false;
    m_tocado = false;
    m_aplicar->setEnabled(false);
    if (!aplicar)
        accept();
    return true;
}

// Zone and region are read back from m_edicion after it took the keys. If it raises an error, the
// boxes, m_tocado and Aplicar stay as they were.
void TfrmVisitantesDetalle::AsignaZonas(const QString& n1, const QString& n2, const QString& n3) {
    try {
        m_edicion->AsignaZonas(n1, n2, n3);
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
        return;
    }
    m_ciudad->setText(m_edicion->Zona());
    m_ciudad->setVisible(!n1.isEmpty());
    m_region->setText(m_edicion->Region());
    m_tocado = true;
    m_aplicar->setEnabled(true);
}

// The main window refreshes whatever shows visitors (WM_DATOS_CAMBIADOS).
void TfrmVisitantesDetalle::avisaCambio() {
    AvisaDatosCambiados(kCambioVisitantes);
}

// The boxes must be saved first, because GrabaEnVaro receives just the visitor's key and knows
// nothing of unsaved text.
void TfrmVisitantesDetalle::Graba() {
    m_grabar->setEnabled(false);
    // If the save below fails, the mark stays and the next Navega runs the check; a successful
    // Acepta clears it.
    m_tocado = true;
    const QString clave = m_edicion->Clave();
    if (!m_edicion->Grabado() && !Acepta(true)) {
        m_grabar->setEnabled(m_derechoGrabar);
        return;
    }
    if (m_datos.GrabaEnVaro(clave, true))
        avisaCambio();
    // The row changed outside the window's cursor: it reads it afresh.
    try {
        // The new edition is complete before the old one is released: if building it raises an
        // error, m_edicion keeps the old one and muestra() still has something to show.
        m_edicion = std::make_unique<EdicionVisitante>(m_datos, clave);
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
    }
    // Also settles the button disabled above, through editabilidad(): it comes back if the visitor
    // is still unwritten and the user has the right.
    muestra();
}

bool TfrmVisitantesDetalle::Navega(int movimiento) {
    if (m_tocado && !m_edicion->Grabado()) {
        DatosAcceso d = datos();
        FallaAcceso falla = FallaAcceso::Ninguna;
        try {
            // Checa can raise an error as well as answer a fault; both stop the move and leave the
            // typed text in the boxes.
            falla = m_edicion->Checa(d);
        } catch (const std::exception& e) {
            ui::showError(ui::boxText(e));
            return false;
        }
        if (falla != FallaAcceso::Ninguna) {
            // The window stays on the visitor whose data must be mended.
            enfocaFalla(falla);
            return false;
        }
    }
    // The number is not tested against the enumeration, so callers must pass one of its values.
    const bool movio = m_edicion->Mueve(static_cast<EdicionVisitante::Movimiento>(movimiento));
    muestra();
    return movio;
}

void TfrmVisitantesDetalle::keyPressEvent(QKeyEvent* e) {
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const int p = m_paginas->currentIndex();
    // Ctrl+PageDown goes from page 0 to 1 to 2; at the last page the key falls through to QDialog.
    // Reaching page 2 this way also raises currentChanged, so the orders open as with a click on
    // the tab.
    if (ctrl && e->key() == Qt::Key_PageDown && p < 2) {
        m_paginas->setCurrentIndex(p + 1);
        return;
    }
    if (ctrl && e->key() == Qt::Key_PageUp && p > 0) {
        m_paginas->setCurrentIndex(p - 1);
        return;
    }
    if (e->key() == Qt::Key_F1) {
        ui::showWindowHelp(kAyuda);
        return;
    }
    QDialog::keyPressEvent(e);
}

// Escape and the window's close button arrive here too, as QDialog sends both to reject(). What
// Aplicar wrote earlier is already in the row.
void TfrmVisitantesDetalle::reject() {
    m_edicion->Cancela();
    if (m_pedidos)
        m_pedidos->CierraTablas();
    QDialog::reject();
}

}  // namespace sa::storeadmin
