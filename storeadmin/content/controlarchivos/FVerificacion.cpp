/*
 * Runs one verification over a list of tables and shows its progress while it lasts. The window
 * owns the run and is also its view: showing the window queues Ejecuta, which hands the tables to
 * m_corrida, and the run reports back through MuestraTabla, Barra, Mensaje and Detalle. The work
 * is done on the GUI thread, so the window repaints and hears its buttons only when ProcesaEventos
 * is called. One window serves for one run; m_ejecutada blocks a second.
 */
#include "controlarchivos/FVerificacion.h"

#include "ui/Help.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace sa::storeadmin {

namespace {

// The hourglass for the length of the run.
struct RelojDeArena {
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. The destructor
    // gives it even when an exception leaves the run, and copying is deleted because a copy would
    // restore twice.
    RelojDeArena() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~RelojDeArena() { QApplication::restoreOverrideCursor(); }
    RelojDeArena(const RelojDeArena&) = delete;
    RelojDeArena& operator=(const RelojDeArena&) = delete;
};

}  // namespace

// m_corrida is built first and receives *this as its view while the bars, labels and memo do not
// exist yet, so no view method may be called before the constructor's body has created them.
TfrmVerificacion::TfrmVerificacion(TVerificacionTablas::Tipo tipo, tabledb::Session& sesion,
                                   tabledb::Database& registro, const QString& carpeta,
                                   bool& reparaAutomatico, const QStringList& tablas,
                                   std::function<void(const QString&)> muestraTabla,
                                   QWidget* parent)
    : QDialog(parent),
      m_corrida(tipo, sesion, registro, carpeta, reparaAutomatico, *this),
      m_tablas(tablas),
      m_muestraTabla(std::move(muestraTabla)) {
    const bool fisica = tipo == TVerificacionTablas::Tipo::Fisica;
    setObjectName(fisica ? QStringLiteral("frmVerificacionFisica")
                         : QStringLiteral("frmVerificacionLogica"));
    setWindowTitle(fisica ? QStringLiteral("Verificación física de los datos")
                          : QStringLiteral("Verificación lógica de los datos"));

    auto* estado = new QGroupBox(QStringLiteral(" Estado: "), this);
    auto* rejilla = new QGridLayout(estado);
    const QString titulos[] = {fisica ? QStringLiteral("Cabecera:") : QStringLiteral("Campos:"),
                               QStringLiteral("Indíces:"), QStringLiteral("Reconstruir:")};
    for (int i = 0; i < 3; ++i) {
        rejilla->addWidget(new QLabel(titulos[i], estado), i, 0);
        m_barras[i] = new QProgressBar(estado);
        m_barras[i]->setRange(0, 100);
        m_barras[i]->setValue(0);
        rejilla->addWidget(m_barras[i], i, 1);
    }
    rejilla->addWidget(new QLabel(QStringLiteral("Mensaje:"), estado), 3, 0);
    m_mensaje = new QLabel(estado);
    m_mensaje->setWordWrap(true);
    m_mensaje->setMinimumWidth(380);
    m_mensaje->setMinimumHeight(2 * m_mensaje->fontMetrics().lineSpacing());
    rejilla->addWidget(m_mensaje, 3, 1);
    rejilla->setColumnStretch(1, 1);

    m_grupoDetalles =
        new QGroupBox(QStringLiteral(" Detalles de la verificación de tablas "), this);
    auto* detalles = new QVBoxLayout(m_grupoDetalles);
    m_detalles = new QPlainTextEdit(m_grupoDetalles);
    m_detalles->setReadOnly(true);
    detalles->addWidget(m_detalles);
    m_grupoDetalles->setFixedHeight(180);
    m_grupoDetalles->hide();

    m_cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    m_cerrar = new QPushButton(QStringLiteral("Cerrar"), this);
    auto* ayuda = new QPushButton(QStringLiteral("Ayuda"), this);
    m_cancelar->hide();
    // Enter closes the window at the end rather than opening the help.
    m_cerrar->setDefault(true);
    ayuda->setAutoDefault(false);
    m_cancelar->setAutoDefault(false);
    connect(m_cancelar, &QPushButton::clicked, this, [this] { m_corrida.Cancela(); });
    // The cancel request is cleared and the details hidden before the dialog closes with the
    // accepted result.
    connect(m_cerrar, &QPushButton::clicked, this, [this] {
        m_corrida.LimpiaCancelacion();
        m_grupoDetalles->hide();
        accept();
    });
    const int tema = fisica ? 120 : 128;
    connect(ayuda, &QPushButton::clicked, this, [tema] { ui::MuestraAyuda(tema); });
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(m_cancelar);
    botones->addWidget(m_cerrar);
    botones->addWidget(ayuda);

    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(estado);
    raiz->addLayout(botones);
    raiz->addWidget(m_grupoDetalles);
    // The window is as tall as what it shows: the state group and the buttons (221
    // pixels) during the run, the details group below them once it ends.
    raiz->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(480);
}

// The zero timer lets the show event finish and control return to the event loop before the long
// run starts. A window shown again after its run queues nothing.
void TfrmVerificacion::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_ejecutada)
        QTimer::singleShot(0, this, [this] { Ejecuta(); });
}

void TfrmVerificacion::Ejecuta() {
    if (m_ejecutada)
        return;
    // Set before the work, not after it: events are processed during the run, and a second call
    // arriving then must return at once.
    m_ejecutada = true;
    {
        RelojDeArena reloj;
        // Cancelling takes effect between tables, so it is offered from two up: with three tables
        // "Cancelar" shows and "Cerrar" is hidden, with one it is the reverse. The inner block
        // ends before the buttons are swapped back, which restores the cursor first.
        const bool varias = m_tablas.size() >= 2;
        m_cancelar->setVisible(varias);
        m_cerrar->setVisible(!varias);
        m_corrida.Ejecuta(m_tablas);
    }
    m_cancelar->hide();
    m_cerrar->show();
    m_grupoDetalles->show();
}

QString TfrmVerificacion::Mensaje() const {
    return m_mensaje->text();
}

QStringList TfrmVerificacion::Detalles() const {
    const QString texto = m_detalles->toPlainText();
    // Splitting an empty text would give a list with one empty line, so an empty memo is answered
    // with an empty list; "a" and "b" on two lines give two entries.
    return texto.isEmpty() ? QStringList() : texto.split(u'\n');
}

int TfrmVerificacion::Valor(int barra) const {
    // The index goes straight into the array, so barra must be 0, 1 or 2.
    return m_barras[barra]->value();
}

void TfrmVerificacion::MuestraTabla(const QString& tabla) {
    if (m_muestraTabla)
        m_muestraTabla(tabla);
}

void TfrmVerificacion::Barra(int barra, int porciento) {
    // An index outside 0 to 2 is ignored. QProgressBar in turn ignores a value outside its range
    // of 0 to 100 and keeps the last one.
    if (barra >= 0 && barra < 3)
        m_barras[barra]->setValue(porciento);
}

void TfrmVerificacion::Mensaje(const QString& texto) {
    m_mensaje->setText(texto);
}

void TfrmVerificacion::Detalle(const QString& linea) {
    m_detalles->appendPlainText(linea);
}

void TfrmVerificacion::ProcesaEventos() {
    // A click on "Cancelar" reaches m_corrida from here, nested inside the run, so the handlers
    // must leave alive what the run is using.
    QCoreApplication::processEvents();
}

}  // namespace sa::storeadmin
