/*
 * Builds the editor of one payment type and saves it. The constructor reads the type by its key
 * into the working copy m_tipo, creates the controls of both pages and fills them from that copy.
 * Acepta() goes the other way: it copies the controls into m_tipo and hands it to TiposPago, and
 * the dialog closes as accepted only when that succeeds. The bank edits are matched to the fields
 * of TipoPago by position alone, so their creation, loading and saving must keep one order.
 */
#include "configuracion/FDialogoPagos.h"

#include "configuracion/ControlesConfiguracion.h"
#include "empresaerp/UrlLabel.h"
#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "tabledb/TableDb.h"
#include "ui/Help.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

namespace sa::storeadmin {

namespace {

// Applied twice to the text: by limitaMemo() while the memo is edited and by left() when Acepta()
// reads it back.
constexpr int kLargoLeyenda = 255;

}  // namespace

TfrmDialogoPagos::TfrmDialogoPagos(TiposPago& tipos, tabledb::Database& tienda, int clave,
                                   bool cobraMural, const QString& contrato, QWidget* parent)
    : QDialog(parent), m_tipos(tipos) {
    setObjectName(QStringLiteral("frmDialogoPagos"));
    // A key for which Lee() finds nothing gives a default TipoPago, so the dialog opens blank
    // instead of failing. The key is then set separately, because that default does not carry it
    // and Graba() needs it.
    m_tipo = m_tipos.Lee(clave).value_or(TipoPago{});
    m_tipo.clave = clave;
    setWindowTitle(m_tipo.tipoPago.isEmpty() ? QStringLiteral("Editando tipo de pago")
                                             : m_tipo.tipoPago);

    auto* capa = new QVBoxLayout(this);
    m_pestanas = new QTabWidget(this);
    auto* general = new QWidget;
    auto* forma = new QVBoxLayout(general);
    m_habilitado = new QCheckBox(QStringLiteral("&Habilitado"), general);
    m_habilitado->setObjectName(QStringLiteral("chkHabilitado"));
    forma->addWidget(m_habilitado);
    auto* lblNombre = new QLabel(QStringLiteral("&Tipo de pago"), general);
    m_nombre = new QLineEdit(general);
    m_nombre->setObjectName(QStringLiteral("edtTipoPago"));
    m_nombre->setMaxLength(255);
    lblNombre->setBuddy(m_nombre);
    forma->addWidget(lblNombre);
    forma->addWidget(m_nombre);
    auto* lblLeyenda =
        new QLabel(QStringLiteral("&Información adicional para el tipo de pago"), general);
    m_leyenda = new QPlainTextEdit(general);
    m_leyenda->setObjectName(QStringLiteral("memLeyenda"));
    lblLeyenda->setBuddy(m_leyenda);
    forma->addWidget(lblLeyenda);
    forma->addWidget(m_leyenda);
    auto* lblConcepto =
        new QLabel(QStringLiteral("C&lave de concepto de CxC usado para afectar Varo"), general);
    m_concepto = new QComboBox(general);
    m_concepto->setObjectName(QStringLiteral("cmbConcepto"));
    lblConcepto->setBuddy(m_concepto);
    forma->addWidget(lblConcepto);
    forma->addWidget(m_concepto);
    auto* nota = new QLabel(QStringLiteral("Nota:"), general);
    auto* textoNota = new QLabel(
        QStringLiteral("Para poder activar esta forma de pago, por favor, lea los acuerdos del "
                       "contrato provistos en la siguiente dirección: "),
        general);
    textoNota->setWordWrap(true);
    auto* liga = new TUrlLabel(contrato, general);
    forma->addWidget(nota);
    forma->addWidget(textoNota);
    forma->addWidget(liga);
    m_pestanas->addTab(general, QStringLiteral("General"));

    auto* bancos = new QWidget;
    auto* capaBancos = new QVBoxLayout(bancos);
    // One validator serves all the bank edits, so its parent is the dialog and not one of the
    // group boxes. The pattern also matches an empty text, so a bank field may be left blank.
    auto* soloDigitos =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    // Appends its edits to m_bancos as it goes, so the order of the calls below fixes the indices:
    // Banamex takes 0 and 1, Bital/HSBC 2, Banorte 3, Bancomer 4 and Santander 5. Moving a call
    // changes which field of TipoPago its edit loads and saves.
    auto grupo = [&](const QString& titulo, const QList<QPair<QString, int>>& campos) {
        auto* g = new QGroupBox(titulo, bancos);
        auto* f = new QFormLayout(g);
        for (const auto& [texto, largo] : campos) {
            auto* e = new QLineEdit(g);
            e->setMaxLength(largo);
            e->setValidator(soloDigitos);
            f->addRow(texto, e);
            m_bancos.append(e);
        }
        capaBancos->addWidget(g);
        return g;
    };
    grupo(QStringLiteral("Banamex"), {{QStringLiteral("&Número de establecimiento"), 30},
                                      {QStringLiteral("&Tipo de pago"), 60}});
    grupo(QStringLiteral("Bital/HSBC"), {{QStringLiteral("C&lave"), 90}});
    grupo(QStringLiteral("Banorte"), {{QStringLiteral("&Número de empresa"), 30}});
    grupo(QStringLiteral("Bancomer"), {{QStringLiteral("C&lave"), 30}});
    // The Santander entry is kept but not offered.
    grupo(QStringLiteral("Santander"), {{QStringLiteral("C&lave"), 30}})->hide();
    capaBancos->addStretch();
    if (clave == 6)
        m_pestanas->addTab(bancos, QStringLiteral("Bancos"));
    else {
        // Kept, hidden, so that the bank fields always exist.
        bancos->setParent(this);
        // Acepta() writes the six fields for any type, so these hidden edits carry the stored bank
        // data of the other types through a save.
        bancos->hide();
    }
    capa->addWidget(m_pestanas);

    const controles::BotonesDialogo botones =
        controles::AgregaBotones(capa, this, [] { ui::showWindowHelp(kAyuda); });
    // accept() runs only after a successful save; on a failure the dialog stays open with what the
    // user entered.
    connect(botones.aceptar, &QPushButton::clicked, this, [this] {
        if (Acepta())
            accept();
    });
    connect(botones.cancelar, &QPushButton::clicked, this, &QDialog::reject);
    controles::limitaMemo(m_leyenda, kLargoLeyenda);

    // The receivables concepts, the row of no concept first adjusted to type "A".
    m_tipos.AjustaConceptoNulo();
    // Opened after the adjustment, so that the list is read as it left the table. Each item shows
    // DESCR and carries NUM_CPTO as its data, which is what the search below and Acepta() use.
    tabledb::Table conceptos(tienda, QStringLiteral("CONCCXC"));
    conceptos.open();
    for (bool hay = conceptos.first(); hay; hay = conceptos.next())
        m_concepto->addItem(
            conceptos.field(QStringLiteral("DESCR")).asString().trimmed(),
            static_cast<int>(conceptos.field(QStringLiteral("NUM_CPTO")).asInteger()));
    // findData() answers -1 for a concept that is not in the list; the combo then shows no choice
    // and Acepta() stores -1.
    m_concepto->setCurrentIndex(m_concepto->findData(m_tipo.cveCxc));

    m_habilitado->setChecked(m_tipo.habilitado);
    m_nombre->setText(m_tipo.tipoPago);
    m_leyenda->setPlainText(m_tipo.leyenda);
    // Must keep the order of the grupo() calls and of campos in Acepta(). The loop runs to the
    // number of edits, so a seventh edit needs a seventh entry in both arrays.
    const QString bancosValor[] = {m_tipo.numContrato, m_tipo.nombreResp, m_tipo.dirResp,
                                   m_tipo.telResp,     m_tipo.puestoResp, m_tipo.nomBanco};
    for (int i = 0; i < m_bancos.size(); ++i)
        m_bancos[i]->setText(bancosValor[i]);

    const bool tradevo = clave == 1;
    nota->setVisible(tradevo);
    textoNota->setVisible(tradevo);
    liga->setVisible(tradevo);
    if (tradevo) {
        // Only the user's access changes here: the check keeps the stored state set above, and
        // Acepta() writes it back even while the control is disabled.
        m_habilitado->setEnabled(cobraMural);
        m_nombre->setReadOnly(true);
        m_nombre->setEnabled(false);
    }
    // The sizes are meant for 96 dpi. At 120 dpi the scale is 1.25, and type 1, taller because of
    // its note, opens at 525 by 402 (402.5 cut to an int).
    const double escala = logicalDpiY() / 96.0;
    resize(static_cast<int>(420 * escala), static_cast<int>((tradevo ? 322 : 229) * escala));
    m_pestanas->setCurrentIndex(0);
}

// m_tipo is overwritten before the save and not restored if it fails; the next attempt copies the
// controls again, so nothing stale is saved.
bool TfrmDialogoPagos::Acepta() {
    m_tipo.habilitado = m_habilitado->isChecked();
    m_tipo.tipoPago = m_nombre->text();
    m_tipo.leyenda = m_leyenda->toPlainText().left(kLargoLeyenda);
    m_tipo.cveCxc = m_concepto->currentIndex() >= 0 ? m_concepto->currentData().toInt() : -1;
    QString* campos[] = {&m_tipo.numContrato, &m_tipo.nombreResp, &m_tipo.dirResp,
                         &m_tipo.telResp,     &m_tipo.puestoResp, &m_tipo.nomBanco};
    for (int i = 0; i < m_bancos.size(); ++i)
        *campos[i] = m_bancos[i]->text();
    try {
        // Graba() receives the warning as a callback: it decides whether the box is needed, and
        // this dialog shows it.
        m_tipos.Graba(m_tipo, [] { ui::showWarning(QString::fromUtf8(kTiposTarjetaExclusivos)); });
        return true;
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
        return false;
    }
}

}  // namespace sa::storeadmin
