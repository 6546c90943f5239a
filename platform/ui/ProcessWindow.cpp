/*
 * Builds the progress dialog and serves as the view that ProcessRun drives. The constructor
 * creates all widgets, and arrange then shows those that suit the mode. The first show queues
 * startRun, which runs the whole job inside one timer callback; the window stays alive to input
 * only through the processEvents call made at each step. The button and Escape both lead to
 * ProcessRun::cancel, and closeWindow ends the exec loop, which can return only after the run has
 * unwound.
 */
#include "ui/ProcessWindow.h"

#include "messages/ErrorText.h"
#include "messages/MessageService.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace sa::ui {
namespace {

QProgressBar* makeBar(QWidget* parent, int maximum) {
    auto* bar = new QProgressBar(parent);
    // A QProgressBar with range 0 to 0 shows a busy indicator, so an empty or negative range
    // becomes 0 to 1.
    bar->setRange(0, qMax(1, maximum));
    bar->setValue(0);
    bar->setTextVisible(true);
    return bar;
}

}  // namespace

// m_run receives this object as its view before any widget exists; that works because its
// constructor only stores the references.
TfrmVentanaProcesos::TfrmVentanaProcesos(TDialogoProcesos& dialog, QWidget* parent)
    : QDialog(parent), m_dialog(dialog), m_run(dialog, *this) {
    setObjectName(QStringLiteral("TfrmVentanaProcesos"));
    setWindowTitle(dialog.Caption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::CustomizeWindowHint);
    setModal(true);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("lblTitulo"));
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_title->setWordWrap(true);

    m_pages = new QStackedWidget(this);
    m_animation = new QProgressBar(m_pages);
    m_animation->setObjectName(QStringLiteral("AVI"));
    m_animation->setRange(0, 0);  // a running bar
    m_animation->setTextVisible(false);
    m_picture = new QLabel(m_pages);
    m_picture->setObjectName(QStringLiteral("Imagen"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_pages->addWidget(m_animation);
    m_pages->addWidget(m_picture);
    // Both pages share the animation's height, so switching to the end picture does not resize the
    // window.
    m_pages->setFixedHeight(m_animation->sizeHint().height());

    m_processLabel = new QLabel(this);
    m_processLabel->setObjectName(QStringLiteral("lblProceso"));
    m_processBar = makeBar(this, dialog.MaximoProceso - dialog.MinimoProceso);
    m_processBar->setObjectName(QStringLiteral("BarraProceso"));
    m_subprocessLabel = new QLabel(this);
    m_subprocessLabel->setObjectName(QStringLiteral("lblSubProceso"));
    m_subprocessBar = makeBar(this, dialog.MaximoSubproceso - dialog.MinimoSubproceso);
    m_subprocessBar->setObjectName(QStringLiteral("BarraSubproceso"));

    m_button = new QPushButton(dialog.BotonCancelar.Caption, this);
    m_button->setObjectName(QStringLiteral("BotonCancelar"));
    m_button->setIcon(dialog.BotonCancelar.Glyph);
    // Keeps QDialog from making this the default button, which the Enter key would press and so
    // cancel the job.
    m_button->setAutoDefault(false);
    connect(m_button, &QPushButton::clicked, this, [this] { m_run.cancel(); });

    // Each label sits right above its bar; a hidden group leaves no gap.
    auto group = [this](QLabel* label, QProgressBar* bar) {
        auto* box = new QWidget(this);
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(3);
        column->addWidget(label);
        column->addWidget(bar);
        return box;
    };
    m_processGroup = group(m_processLabel, m_processBar);
    m_subprocessGroup = group(m_subprocessLabel, m_subprocessBar);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(10);
    layout->addWidget(m_title);
    layout->addWidget(m_pages);
    layout->addWidget(m_processGroup);
    layout->addWidget(m_subprocessGroup);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_button);
    layout->addLayout(buttons);
    // Ties the window to the layout's size hint, so it shrinks or grows as groups are hidden or
    // texts change, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    arrange();
    showTexts(dialog.TextoTitulo, dialog.TextoProceso, dialog.TextoSubProceso);
}

TfrmVentanaProcesos::~TfrmVentanaProcesos() = default;

// Asincrono has no bars, so the title and animation are shown whatever the options say; the other
// two modes show them only on request. The sub-process group belongs to Sincrono2 alone.
void TfrmVentanaProcesos::arrange() {
    const TipoProceso mode = m_dialog.ElegirProceso;
    const bool bars = mode != TipoProceso::Asincrono;
    m_title->setVisible(m_dialog.VerTextoTitulo || mode == TipoProceso::Asincrono);
    m_pages->setVisible(!bars || m_dialog.VerAnimacion);
    m_processGroup->setVisible(bars);
    m_subprocessGroup->setVisible(mode == TipoProceso::Sincrono2);
    m_button->setVisible(m_dialog.BotonCancelar.Visible);
    if (!m_dialog.ImagenAlFinalizar.isNull())
        m_picture->setPixmap(QPixmap::fromImage(m_dialog.ImagenAlFinalizar));
    // The window takes its size from its content, so these minimums keep it from collapsing to the
    // width of short texts.
    m_title->setMinimumWidth(360);
    m_processBar->setMinimumWidth(360);
    m_subprocessBar->setMinimumWidth(360);
}

void TfrmVentanaProcesos::showTexts(const QString& title, const QString& process,
                                    const QString& subprocess) {
    m_title->setText(title);
    m_processLabel->setText(process);
    m_subprocessLabel->setText(subprocess);
}

// QProgressBar ignores a value above its maximum, so a counter that overshoots is clamped: 105 on
// a bar of 99 shows 99 instead of leaving the bar where it was.
void TfrmVentanaProcesos::setProcessBar(int value) {
    m_processBar->setValue(qMin(value, m_processBar->maximum()));
}

void TfrmVentanaProcesos::setSubprocessBar(int value) {
    m_subprocessBar->setValue(qMin(value, m_subprocessBar->maximum()));
}

void TfrmVentanaProcesos::setButtonVisible(bool visible) {
    m_button->setVisible(visible);
}

void TfrmVentanaProcesos::processEvents() {
    // Clicks, key presses and repaints are handled here, so m_run.cancel may be called before this
    // returns.
    QCoreApplication::processEvents();
}

void TfrmVentanaProcesos::stopAnimation() {
    // A real range replaces the busy range of 0 to 0, which stops the movement and leaves the bar
    // full.
    m_animation->setRange(0, 1);
    m_animation->setValue(1);
}

void TfrmVentanaProcesos::showEndPicture() {
    if (!m_dialog.ImagenAlFinalizar.isNull())
        m_pages->setCurrentWidget(m_picture);
}

void TfrmVentanaProcesos::showAnimationPage() {
    m_pages->setCurrentWidget(m_animation);
}

void TfrmVentanaProcesos::closeWindow() {
    // After a cancel this is called twice, once by cancel and once by finish when the loop has
    // ended.
    done(QDialog::Accepted);
}

// QDialog routes Escape here. During a run the base reject is not called: the request becomes a
// cancel, or is ignored when the button is hidden, so a job without a visible button cannot be
// interrupted this way.
void TfrmVentanaProcesos::reject() {
    if (!m_run.running()) {
        QDialog::reject();
        return;
    }
    if (m_button->isVisible())
        m_run.cancel();
}

void TfrmVentanaProcesos::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // A dialog can be shown more than once, but the job must start only once. The zero timer
    // defers it until control is back in the event loop, after the show has been handled.
    if (!m_started) {
        m_started = true;
        QTimer::singleShot(0, this, &TfrmVentanaProcesos::startRun);
    }
}

// Exceptions from the job callbacks are caught inside run; those that arrive here skipped the rest
// of finish, including closeWindow, so the dialog has to be closed here or exec would not return.
void TfrmVentanaProcesos::startRun() {
    try {
        m_run.run();
    } catch (const std::exception& e) {
        // OnException or OnCancelarButton itself failed: say so rather than let the
        // exception cross the event loop.
        showError(boxText(e));
        done(QDialog::Rejected);
    } catch (...) {
        done(QDialog::Rejected);
    }
}

}  // namespace sa::ui
