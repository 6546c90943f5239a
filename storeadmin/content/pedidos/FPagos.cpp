/*
 * Shows the web payment of one order and, for an invoiced order, the ERP movements that belong to
 * it, and lets the user record the credit there. The constructor builds the widgets and fills the
 * payment labels; Prepara has to follow, because it decides on the card page, loads the movements
 * and enables the record button. PagosData does the reading and recording, while the window
 * supplies the question to the user through the confirma callable. A recorded credit is announced
 * to the main window before this one closes.
 */
#include "pedidos/FPagos.h"

#include "interfaz/Interfaz.h"
#include "ipc/Messages.h"
#include "messages/MessageService.h"
#include "pedidos/AccionesPedidos.h"
#include "pedidos/DatosCambiados.h"
#include "pedidos/FMensajePagos.h"
#include "pedidos/FePedidos.h"
#include "pedidos/TitulosRejilla.h"
#include "settings/StoreAdminIni.h"
#include "tabledb/TableDb.h"
#include "ui/Help.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace sa::storeadmin {

namespace ui = sa::ui;

namespace {
constexpr int kAyudaPagos = 170;
}

TFrmPagos::TFrmPagos(sa::tabledb::Database& registro, sa::tabledb::Database& tienda, int numTienda,
                     const QString& pedido, QWidget* parent)
    : QDialog(parent),
      m_datos(std::make_unique<PagosData>(registro, tienda, numTienda, pedido)),
      m_tienda(tienda) {
    setObjectName(QStringLiteral("FrmPagos"));
    setWindowTitle(QStringLiteral("Autorización de Pagos "));
    setProperty("HelpContext", kAyudaPagos);
    resize(1000, 460);
    setMinimumWidth(560);
    // The symbol only dresses the amounts, so a failed read or a missing store or currency leaves
    // m_simbolo at its initial value and the window opens all the same.
    try {
        sa::tabledb::Table tiendas(registro, QStringLiteral("TIENDAS"));
        tiendas.open();
        sa::tabledb::Table monedas(tienda, QStringLiteral("MONEDAS"));
        monedas.open();
        if (tiendas.findKey({numTienda}) &&
            monedas.findKey({tiendas.field(QStringLiteral("CVE_MONEDA")).asString()}))
            m_simbolo = monedas.field(QStringLiteral("SIMBOLO")).asString().trimmed();
    } catch (const std::exception&) {
    }

    auto* capa = new QVBoxLayout(this);
    m_paginas = new QTabWidget(this);
    auto* pago = new QWidget;
    auto* fp = new QFormLayout(pago);
    fp->addRow(QStringLiteral("&Tipo de pago:"), valor("TIPO_PAGO"));
    fp->addRow(QStringLiteral("&Fecha:"), valor("FECHA"));
    fp->addRow(QStringLiteral("&Monto:"), valor("MontoCalculado"));
    fp->addRow(QStringLiteral("F&echa proceso:"), valor("FECHA_PROCESO"));
    m_paginas->addTab(pago, QStringLiteral("Datos del pago"));
    m_tarjeta = new QWidget;
    auto* ft = new QFormLayout(m_tarjeta);
    ft->addRow(QStringLiteral("Número:"), valor("TRJ_NUMERO"));
    ft->addRow(QStringLiteral("Banco emisor:"), valor("TRJ_EMISOR"));
    ft->addRow(QStringLiteral("Tipo de tarjeta:"), valor("TRJ_TIPO"));
    ft->addRow(QStringLiteral("Nombre en la tarjeta:"), valor("TRJ_NOMBRE"));
    ft->addRow(QStringLiteral("Fecha de vencimiento"), valor("TRJ_VENCIMIENTO"));
    ft->addRow(QStringLiteral("Código de seguridad"), valor("DIGITOVER"));
    m_paginas->addTab(m_tarjeta, QStringLiteral("Datos de la tarjeta de crédito"));
    capa->addWidget(m_paginas);

    m_tituloMovimientos =
        new QLabel(QStringLiteral("Pago(s) en Varo de la factura para este pedido"), this);
    capa->addWidget(m_tituloMovimientos);
    m_movimientos = new QTableWidget(0, 12, this);
    m_movimientos->setHorizontalHeaderLabels(
        {QStringLiteral("Cliente"), QStringLiteral("Factura en Varo"), QStringLiteral("Documento"),
         QStringLiteral("Referencia"), QStringLiteral("Importe"),
         QStringLiteral("Fecha Aplicación"), QStringLiteral("Fecha Vencimiento"),
         QStringLiteral("Vendedor"), QStringLiteral("Concepto de CxC"), QStringLiteral("Moneda"),
         QStringLiteral("Tipo de Cambio"), QStringLiteral("Importe pagado")});
    m_movimientos->verticalHeader()->setVisible(false);
    m_movimientos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    capa->addWidget(m_movimientos, 1);

    auto* botones = new QHBoxLayout;
    m_grabar = new QPushButton(QStringLiteral("&Grabar el abono en Varo"), this);
    m_grabar->setEnabled(false);
    auto* cerrar = new QPushButton(QStringLiteral("C&errar"), this);
    auto* ayuda = new QPushButton(QStringLiteral("A&yuda"), this);
    botones->addWidget(m_grabar);
    botones->addStretch(1);
    botones->addWidget(cerrar);
    botones->addWidget(ayuda);
    capa->addLayout(botones);
    connect(m_grabar, &QPushButton::clicked, this, &TFrmPagos::GrabarAbono);
    // Closing accepts the dialog, as GrabarAbono does, so the dialog's result does not tell
    // whether a credit was recorded.
    connect(cerrar, &QPushButton::clicked, this, &QDialog::accept);
    connect(ayuda, &QPushButton::clicked, this, [] { ui::MuestraAyuda(kAyudaPagos); });

    // The concept goes in through cveCxc as the suggestion and comes back as the user's choice;
    // after a No it is left unchanged.
    confirma = [this](const QStringList& lineas, int& cveCxc) {
        TfrmMensajesPagos dialogo(m_tienda, lineas, cveCxc, this);
        if (dialogo.exec() != QDialog::Accepted)
            return false;
        cveCxc = dialogo.Concepto();
        return true;
    };
    // Runs last, once valor has created every label that it looks up by name.
    muestraPago();
}

// The ERP connection ends with the window: the next ERP action of any window connects
// again to the store open then.
TFrmPagos::~TFrmPagos() {
    LiberaInterfaz();
}

// The object name is the key by which Etiqueta finds the label again, so it must match the one
// muestraPago uses. The form layout later moves the label from the window to its page, which the
// recursive search of findChild still reaches.
QLabel* TFrmPagos::valor(const char* nombre) {
    auto* l = new QLabel(this);
    l->setObjectName(QString::fromLatin1(nombre));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

QLabel* TFrmPagos::Etiqueta(const QString& nombre) const {
    return findChild<QLabel*>(nombre);
}

bool TFrmPagos::PaginaTarjetaVisible() const {
    return m_paginas->indexOf(m_tarjeta) >= 0;
}

void TFrmPagos::muestraPago() {
    PagoWeb p;
    // If the payment cannot be read, the labels stay empty and the window is still usable.
    try {
        p = m_datos->Pago();
    } catch (const std::exception&) {
        return;
    }
    auto pon = [this](const char* n, const QString& t) {
        Etiqueta(QString::fromLatin1(n))->setText(t);
    };
    const QString formato = QStringLiteral("dd/MM/yyyy");
    pon("TIPO_PAGO", p.tipoPago);
    pon("FECHA", QLocale().toString(p.fecha, formato));
    // Without a payment the amount is left blank, so it is not mistaken for a payment of zero.
    pon("MontoCalculado", p.existe ? FormatoImporte(m_simbolo, p.monto) : QString());
    pon("FECHA_PROCESO", QLocale().toString(p.fechaProceso, formato));
    pon("TRJ_NUMERO", p.trjNumero);
    pon("TRJ_EMISOR", p.trjEmisor);
    pon("TRJ_TIPO", p.trjTipo);
    pon("TRJ_NOMBRE", p.trjNombre);
    pon("TRJ_VENCIMIENTO", p.trjVencimiento);
    pon("DIGITOVER", p.codigoSeguridad);
}

void TFrmPagos::Prepara(bool /*derechoPagos*/) {
    // Disabled before anything else, so that each early return below, for a state without
    // movements or a failed load, leaves the button off.
    m_grabar->setEnabled(false);
    bool tarjeta = false;
    int estado = 0;
    // A read that fails keeps its default: no card page, or state 0, which takes the branch
    // without movements.
    try {
        tarjeta = m_datos->ConTarjeta();
        estado = m_datos->Estatus();
    } catch (const std::exception&) {
    }
    // removeTab does not delete the page, which stays a child inside the tab widget. Etiqueta
    // therefore still finds the card labels, while PaginaTarjetaVisible answers false because
    // indexOf gives -1.
    if (!tarjeta)
        m_paginas->removeTab(m_paginas->indexOf(m_tarjeta));
    // Only states 5 and 7 go on to the ERP. An order in state 4, for example, has its list hidden
    // and the window shrunk to what remains.
    if (estado != estatus::kFacturado && estado != estatus::kRemiFact) {
        m_tituloMovimientos->setVisible(false);
        m_movimientos->setVisible(false);
        adjustSize();
        return;
    }
    // An unreadable ini file counts as false and does not stop the load.
    bool varo25 = false;
    try {
        varo25 = StoreAdminIni(QApplication::applicationDirPath()).BufferVaro25();
    } catch (const std::exception&) {
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // The load's answer decides whether a credit can be recorded, and the load must precede
        // Cobrado and muestraMovimientos, which read from the same object.
        m_grabar->setEnabled(m_datos->CargaMovimientosVaro(varo25));
    } catch (const std::exception& e) {
        // Override cursors stack, so each set needs exactly one restore on either path; here it
        // comes before the message so that the user does not answer it under a wait cursor.
        QApplication::restoreOverrideCursor();
        ui::showError(QString::fromUtf8(pagos::kNoSeGrabo));
        return;
    }
    QApplication::restoreOverrideCursor();
    // A split payment is recorded in the ERP itself: no movement list.
    const bool fraccionado = m_datos->Cobrado() == 2;
    m_tituloMovimientos->setVisible(!fraccionado);
    m_movimientos->setVisible(!fraccionado);
    muestraMovimientos();
}

void TFrmPagos::muestraMovimientos() {
    const auto& lista = m_datos->Movimientos();
    // Row r of the grid is entry r of the list. Setting the count first gives setItem valid rows,
    // and the table owns the items it receives.
    m_movimientos->setRowCount(static_cast<int>(lista.size()));
    const QString formato = QStringLiteral("dd/MM/yyyy");
    for (int r = 0; r < static_cast<int>(lista.size()); ++r) {
        // The texts below must keep the order of the twelve header labels. The amount carries the
        // store's symbol and the paid amount the movement's own; the rate is written in English
        // format with four decimals, so 18.5 shows as 18.5000 in any user locale.
        const MovimientoMostrado& s = lista[static_cast<std::size_t>(r)];
        const MovimientoCxc& m = s.mov;
        // The ERP's keys are right-aligned in their fields; the grid shows them bare.
        const QStringList c{m.cveClprv.trimmed(),
                            m.cveFactura.trimmed(),
                            m.cveDocto.trimmed(),
                            m.cveRefer.trimmed(),
                            FormatoImporte(m_simbolo, m.importe),
                            QLocale().toString(m.feApli, formato),
                            QLocale().toString(m.feVenc, formato),
                            m.cveVendedor.trimmed(),
                            s.tipoPago,
                            m.moneda,
                            QLocale(QLocale::English).toString(m.tipCambio, 'f', 4),
                            FormatoImporte(s.simbolo, m.impMonExt)};
        for (int k = 0; k < c.size(); ++k)
            m_movimientos->setItem(r, k, new QTableWidgetItem(c[k]));
    }
    // Every column in sight: captions on two lines when one line does not leave room.
    AjustaColumnas(*m_movimientos);
}

void TFrmPagos::GrabarAbono() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Wraps confirma so that the wait cursor is lifted while the user is asked and put back
    // afterwards, which keeps the restore at the end of the method balanced.
    ConfirmaAbono pregunta = [this](const QStringList& l, int& c) {
        QApplication::restoreOverrideCursor();
        const bool si = confirma(l, c);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        return si;
    };
    // Only a true answer is announced to the main window; the dialog closes after either one.
    if (m_datos->GrabaAbono(pregunta))
        AvisaDatosCambiados(kCambioPedidos);
    QApplication::restoreOverrideCursor();
    accept();
}

// F1 opens the same help topic as the button. Other keys must reach QDialog, or Escape and Enter
// would stop working.
void TFrmPagos::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1) {
        ui::showWindowHelp(kAyudaPagos);
        return;
    }
    QDialog::keyPressEvent(e);
}

}  // namespace sa::storeadmin
