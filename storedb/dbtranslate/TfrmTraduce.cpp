/*
 * Builds the migration dialog by hand and runs the whole migration on the GUI thread, inside the
 * click of "Iniciar". The window passes itself to its TraduccionDatos member as the receiver of
 * notices, so log lines, status texts and percentages come back through the private overrides
 * while Inicia() is still running. Repainting during that time depends on Procesa(), called
 * between batches of rows. Success is kept in the migration object, which both the closing
 * question and the result of MuestraVentanaTraduccion read.
 */
#include "dbtranslate/TfrmTraduce.h"

#include "messages/MessageService.h"
#include "ui/WidgetMessages.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace sa::dbtranslate {

// m_traduccion receives *this before any widget exists. That works because its constructor only
// stores the reference; a notice sent from there would reach null widget pointers.
TfrmTraduce::TfrmTraduce(const QString& carpetaPrograma, QWidget* parent)
    : QDialog(parent), m_traduccion(carpetaPrograma, *this) {
    setWindowTitle(QStringLiteral("Traducción de datos"));
    setObjectName(QStringLiteral("frmTraduce"));
    auto* capa = new QVBoxLayout(this);

    auto* explicacion = new QLabel(
        QStringLiteral("Para poder usar Tolvane Mercalo Comercio electrónico es necesario traducir "
                       "tu información a la nueva base de datos. Este proceso puede tomar varios "
                       "minutos dependiendo del número de tiendas que tengas."),
        this);
    explicacion->setWordWrap(true);
    capa->addWidget(explicacion);
    auto* inicio = new QLabel(
        QStringLiteral("Para comezar con la traducción presiona el botón \"Iniciar\"."), this);
    capa->addWidget(inicio);

    auto* grupo = new QGroupBox(QStringLiteral("Detalles de la traducción"), this);
    auto* capaGrupo = new QVBoxLayout(grupo);
    m_detalles = new QPlainTextEdit(grupo);
    m_detalles->setObjectName(QStringLiteral("memDetalles"));
    m_detalles->setReadOnly(true);
    m_detalles->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The log indents with tabs: four blanks each keep the lines readable.
    m_detalles->setTabStopDistance(m_detalles->fontMetrics().horizontalAdvance(u' ') * 4);
    capaGrupo->addWidget(m_detalles);
    capa->addWidget(grupo, 1);

    auto* panel = new QHBoxLayout;
    m_estado = new QLabel(this);
    m_estado->setObjectName(QStringLiteral("lblEstado"));
    m_estado->setFrameShape(QFrame::StyledPanel);
    m_avance = new QProgressBar(this);
    m_avance->setObjectName(QStringLiteral("pbAvance"));
    m_avance->setRange(0, 100);
    m_avance->setVisible(false);
    panel->addWidget(m_estado, 1);
    panel->addWidget(m_avance);
    capa->addLayout(panel);

    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    m_iniciar = new QPushButton(QStringLiteral("Iniciar"), this);
    m_iniciar->setObjectName(QStringLiteral("btnIniciar"));
    m_iniciar->setDefault(true);
    m_salir = new QPushButton(QStringLiteral("Salir"), this);
    m_salir->setObjectName(QStringLiteral("btnSalir"));
    botones->addWidget(m_iniciar);
    botones->addWidget(m_salir);
    capa->addLayout(botones);

    connect(m_iniciar, &QPushButton::clicked, this, [this] { Iniciar(); });
    connect(m_salir, &QPushButton::clicked, this, [this] { reject(); });
    resize(640, 460);
}

void TfrmTraduce::Iniciar() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setEnabled(false);
    m_detalles->clear();
    const bool exito = m_traduccion.Inicia();
    // A child disabled explicitly stays disabled when its parent is enabled again, so the
    // setEnabled(true) below does not revive the button. After a failure it remains usable for
    // another attempt, since Inicia() turns standard exceptions into false.
    if (exito)
        m_iniciar->setEnabled(false);
    setEnabled(true);
    QApplication::restoreOverrideCursor();
}

void TfrmTraduce::reject() {
    // The order matters: after success the question is skipped. Any answer but Yes keeps the
    // window open.
    if (!Exito() && sa::ui::ask(QStringLiteral(
                        "Para poder usar el sistema es necesario realizar la "
                        "traducción.\r\n¿Estas seguro que deseas salir?")) != sa::ui::Answer::Yes)
        return;
    QDialog::reject();
}

void TfrmTraduce::Registra(const QString& linea) {
    m_detalles->appendPlainText(linea);
}

void TfrmTraduce::Estado(const QString& texto) {
    m_estado->setText(texto);
}

// With 450 rows copied 200 at a time, the values arriving are 44, 89 and 100.
void TfrmTraduce::Avance(int porciento, bool visible) {
    m_avance->setValue(porciento);
    m_avance->setVisible(visible);
}

// User input is held back, not discarded, so a click or key cannot re-enter the dialog in the
// middle of a table.
void TfrmTraduce::Procesa() {
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool MuestraVentanaTraduccion(const QString& carpetaPrograma) {
    // The window needs the program's QApplication; without one nothing can be asked
    // and the migration stays pending.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        qWarning("TraduceDatos: the migration window needs a QApplication");
        return false;
    }
    // This library keeps its own message service: its boxes take the widget front too.
    sa::ui::installWidgetMessages();
    TfrmTraduce ventana(carpetaPrograma);
    ventana.exec();
    // The value returned by exec() is no use here: the window closes through reject() even after a
    // successful migration.
    return ventana.Exito();
}

}  // namespace sa::dbtranslate
