/*
 * Wraps Qt's print preview dialog around one report run and gives it its own zoom steps, keys,
 * mouse scrolling and status bar. Qt asks for the pages through paintRequested, which dibuja
 * answers by drawing the run; a changed preview then leads to actualizaEstado, which sets the
 * starting zoom once and rewrites the status texts. Input to the child widgets passes through
 * eventFilter, which hands it to flecha, tecla and raton. These scroll through Desplaza or change
 * the page or the zoom, and what they do not take goes on to Qt.
 */
#include "reportes/Preview.h"

#include "messages/MessageService.h"
#include "reportes/ReportPainter.h"
#include "ui/Help.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStatusBar>
#include <QToolBar>
#include <QWheelEvent>
#include <QWidgetAction>

#include <cmath>

namespace sa::storeadmin {

// The window keeps the run as its own, since the pages are drawn again whenever Qt asks for them.
TVistaPrevia::TVistaPrevia(ReportRun run, QWidget* padre)
    : QPrintPreviewDialog(padre), m_run(std::move(run)) {
    setObjectName(QString::fromLatin1(kNombre));
    setWindowTitle(QStringLiteral("Vista previa"));
    // The window deletes itself when closed, so it must be created with new, and a pointer to it
    // must not be used after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    // Set before ConfiguraImpresora, so that what this function sets from the definition comes
    // last.
    printer()->setPageSize(QPageSize(QPageSize::Letter));
    printer()->setDocName(m_run.definicion().titulo);
    ConfiguraImpresora(m_run.definicion(), *printer());

    // Qt's dialog has no accessor for its inner widgets, so they are searched among its children.
    // A search may find nothing, which is why the methods check these pointers before using them.
    m_vista = findChild<QPrintPreviewWidget*>();
    if (auto* ventana = findChild<QMainWindow*>()) {
        m_zoom = new QLabel(ventana);
        m_pagina = new QLabel(ventana);
        m_avance = new QLabel(ventana);
        ventana->statusBar()->addWidget(m_zoom, 1);
        ventana->statusBar()->addWidget(m_pagina, 1);
        ventana->statusBar()->addWidget(m_avance, 1);
        if (auto* barra = ventana->findChild<QToolBar*>()) {
            // Must run before the two actions below are added: it recognises Qt's bar by its exact
            // number of buttons and would otherwise leave it unchanged.
            botones(*barra);
            QAction* pdf = barra->addAction(QStringLiteral("Guardar como PDF"));
            pdf->setObjectName(QStringLiteral("actGuardarPdf"));
            pdf->setToolTip(QStringLiteral("Guardar como PDF"));
            connect(pdf, &QAction::triggered, this, [this] {
                const QString archivo =
                    QFileDialog::getSaveFileName(this, QStringLiteral("Guardar como PDF"),
                                                 ArchivoPdfPropuesto(),
                                                 QStringLiteral("Archivos PDF (*.pdf)"));
                if (!archivo.isEmpty())
                    GuardaComoPdf(archivo);
            });
            QAction* cerrar = barra->addAction(QStringLiteral("Cerrar"));
            cerrar->setObjectName(QStringLiteral("actCerrar"));
            connect(cerrar, &QAction::triggered, this, &QWidget::close);
        }
    }
    connect(this, &QPrintPreviewDialog::paintRequested, this, &TVistaPrevia::dibuja);
    if (m_vista) {
        // Page count, page and zoom are settled only once the preview has been generated, so the
        // status texts are written from this signal.
        connect(m_vista, &QPrintPreviewWidget::previewChanged, this,
                &TVistaPrevia::actualizaEstado);
        m_lienzo = m_vista->findChild<QGraphicsView*>();
        // The view says nothing when its zoom buttons or its scrolling change the zoom
        // or the page in view: the status bar follows them too.
        if (m_lienzo)
            connect(m_lienzo->verticalScrollBar(), &QScrollBar::valueChanged, this,
                    &TVistaPrevia::actualizaEstado, Qt::QueuedConnection);
    }
    if (auto* ventana = findChild<QMainWindow*>())
        for (QToolBar* barra : ventana->findChildren<QToolBar*>())
            connect(barra, &QToolBar::actionTriggered, this, &TVistaPrevia::actualizaEstado,
                    Qt::QueuedConnection);

    // Every control of the window hands its keys here first: the arrows scroll
    // wherever the focus is instead of moving it, and the page view would take the
    // window's other keys for itself. The wheel and the middle button over the page
    // arrive the same way, before the view scrolls by its own steps.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);

    resize(900, 700);
    if (const QScreen* pantalla = QGuiApplication::primaryScreen()) {
        // Done after the resize, because the centring uses the window's size. The available area
        // leaves out taskbars and docks.
        QRect r = frameGeometry();
        r.moveCenter(pantalla->availableGeometry().center());
        move(r.topLeft());
    }
}

TVistaPrevia::~TVistaPrevia() = default;

void TVistaPrevia::botones(QToolBar& barra) {
    // Qt's buttons, in the order Qt 6 puts them (separators and the zoom and page
    // fields aside): fit width, fit page, zoom out, zoom in, portrait, landscape, first,
    // previous, next and last page, single, facing and all pages, page setup, print.
    // They take this window's hints, the zoom buttons its steps of 5 %, print and page
    // setup the keys Alt+I and Alt+C. Another order leaves Qt's buttons as they are.
    QList<QAction*> a;
    for (QAction* accion : barra.actions())
        if (!accion->isSeparator() && !qobject_cast<QWidgetAction*>(accion))
            a << accion;
    // The count is tested first, so that the indices are valid. The names at positions 0 and 12
    // then confirm the order on which the fixed indices below rely.
    if (a.size() != 15 || a[0]->objectName() != QLatin1String("fitWidthAction") ||
        a[12]->objectName() != QLatin1String("overviewModeAction"))
        return;
    const struct {
        int indice;
        const char* nombre;
        const char* ayuda;
    } nombres[] = {{2, "actAlejamiento", "Alejamiento (5%)"},
                   {3, "actAcercamiento", "Acercamiento (5%)"},
                   {6, "actPrimera", "Primer página"},
                   {7, "actAnterior", "Página anterior"},
                   {8, "actSiguiente", "Página siguiente "},
                   {9, "actUltima", "Última página"},
                   {13, "actConfiguracion", "Configuración de la impresión (Alt+C)"},
                   {14, "actImprimir", "Imprimir (Alt+I)"}};
    for (const auto& n : nombres) {
        a[n.indice]->setObjectName(QString::fromLatin1(n.nombre));
        // The hints hold accented letters and are read as UTF-8; the object names are plain ASCII.
        a[n.indice]->setToolTip(QString::fromUtf8(n.ayuda));
    }
    // The window's own zoom steps instead of Qt's.
    disconnect(a[2], &QAction::triggered, this, nullptr);
    disconnect(a[3], &QAction::triggered, this, nullptr);
    // Connected after the disconnects, which drop every link from these signals to this window and
    // would remove these two as well.
    connect(a[2], &QAction::triggered, this, &TVistaPrevia::Aleja);
    connect(a[3], &QAction::triggered, this, &TVistaPrevia::Acerca);
    a[13]->setShortcut(QKeySequence(Qt::ALT | Qt::Key_C));
    a[14]->setShortcut(QKeySequence(Qt::ALT | Qt::Key_I));
}

// A closed preview can stay among the top-level widgets until Qt deletes it, so only a visible one
// counts as open.
TVistaPrevia* TVistaPrevia::Abierta() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* v = qobject_cast<TVistaPrevia*>(w);
            v && v->objectName() == QLatin1String(kNombre) && v->isVisible())
            return v;
    return nullptr;
}

// Called at each rendering, for the screen or for the printer. The exception is caught here
// because it must not travel through Qt's signal delivery. After a failure m_paginas, m_producida
// and the labels stay as they were, so a later successful drawing still counts as the first.
void TVistaPrevia::dibuja(QPrinter* impresora) {
    try {
        m_paginas = DibujaReporte(m_run, *impresora);
    } catch (const std::exception&) {
        ui::showError(QStringLiteral("No es posible visualizar el reporte."));
        return;
    }
    if (!m_producida) {
        // The preview has been produced: what comes later (a print from this window)
        // goes without the marked labels.
        m_producida = true;
        m_run.RemoveMarkedLabels();
    }
}

void TVistaPrevia::actualizaEstado() {
    if (m_vista && !m_zoomInicial) {
        // Raised before the zoom is touched, so that a call arriving through the view's own
        // signals does not start this again. Later previews keep the zoom the user has chosen.
        m_zoomInicial = true;
        m_vista->setZoomMode(QPrintPreviewWidget::CustomZoom);
        m_vista->setZoomFactor(0.75);
        // The zoom keeps the view's centre; the report is read from its top.
        if (m_lienzo)
            m_lienzo->verticalScrollBar()->setValue(m_lienzo->verticalScrollBar()->minimum());
    }
    if (m_zoom)
        m_zoom->setText(TextoZoom());
    if (m_pagina)
        m_pagina->setText(TextoPagina());
    if (m_avance)
        m_avance->setText(TextoAvance());
}

QString TVistaPrevia::TextoZoom() const {
    // Only %1 is replaced and the last % stays as text: the starting factor 0.75 gives "Zoom:
    // 75%".
    return QStringLiteral("Zoom: %1%").arg(Zoom());
}

QString TVistaPrevia::TextoPagina() const {
    // Never shows a page below 1, even while the view has none. The count drawn by dibuja serves
    // only when there is no view.
    const int actual = m_vista ? std::max(1, m_vista->currentPage()) : 1;
    return QStringLiteral("%1 de %2").arg(actual).arg(m_vista ? m_vista->pageCount() : m_paginas);
}

QString TVistaPrevia::ArchivoPdfPropuesto() const {
    QString carpeta = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The system may name no documents folder, or one that does not exist; the home folder is used
    // then.
    if (carpeta.isEmpty() || !QFileInfo(carpeta).isDir())
        carpeta = QDir::homePath();
    // A title never makes the name leave that folder.
    QString nombre = m_run.definicion().titulo;
    nombre.replace(u'/', u'_');
    // A title "Ventas 1/2" gives "Ventas 1_2.pdf", and a blank one gives "Reporte.pdf".
    if (nombre.trimmed().isEmpty())
        nombre = QStringLiteral("Reporte");
    return QDir(carpeta).filePath(nombre + QStringLiteral(".pdf"));
}

QString TVistaPrevia::TextoAvance() const {
    // There are only two states: nothing drawn yet, and drawn at least once.
    return m_producida ? QStringLiteral("100 % ") : QStringLiteral("0 % ");
}

// Draws the run again into the file and does not use the window's printer. Once dibuja has
// succeeded the run has lost its marked labels, so the PDF is made without them.
bool TVistaPrevia::GuardaComoPdf(const QString& archivo) {
    try {
        GuardaPdf(m_run, archivo);
        return true;
    } catch (const std::exception&) {
        ui::showError(QStringLiteral("No es posible visualizar el reporte."));
        return false;
    }
}

int TVistaPrevia::Zoom() const {
    // Rounded, not cut: 0.29 * 100 is slightly below 29 in floating point and would become 28,
    // which would upset the limits and the steps of 5.
    return m_vista ? static_cast<int>(std::lround(m_vista->zoomFactor() * 100)) : 100;
}

void TVistaPrevia::Aleja() {
    // From the starting 75 the steps go down to 30 and then 25, where the limit stops them. A zoom
    // of 30 still passes, so 25 is the lowest value a step can reach.
    if (!m_vista || Zoom() <= 29)
        return;
    // Leaves the fit-width or fit-page mode, in which the view works out the factor by itself.
    m_vista->setZoomMode(QPrintPreviewWidget::CustomZoom);
    m_vista->setZoomFactor((Zoom() - 5) / 100.0);
    actualizaEstado();
}

void TVistaPrevia::Acerca() {
    // The upper end works the same way: 145 still passes and becomes 150, and 150 goes no further.
    if (!m_vista || Zoom() >= 146)
        return;
    m_vista->setZoomMode(QPrintPreviewWidget::CustomZoom);
    m_vista->setZoomFactor((Zoom() + 5) / 100.0);
    actualizaEstado();
}

// Receives the keys that no child widget has used. Arrows are tried first, then the window's own
// keys, and the rest, such as Escape, keep Qt's behaviour.
void TVistaPrevia::keyPressEvent(QKeyEvent* evento) {
    if (!flecha(evento) && !tecla(evento))
        QPrintPreviewDialog::keyPressEvent(evento);
}

// Only the arrows act on release; the keys of tecla act on the press alone.
void TVistaPrevia::keyReleaseEvent(QKeyEvent* evento) {
    if (!flecha(evento))
        QPrintPreviewDialog::keyReleaseEvent(evento);
}

bool TVistaPrevia::eventFilter(QObject* objeto, QEvent* evento) {
    auto* control = qobject_cast<QWidget*>(objeto);
    switch (evento->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* k = static_cast<QKeyEvent*>(evento);
            if (flecha(k))
                return true;
            // Outside the page view these keys are not taken here, so Home and End still move the
            // cursor in the page number field. If the focused control ignores them, they reach
            // keyPressEvent by the usual way.
            if (evento->type() == QEvent::KeyPress && m_vista && control &&
                (control == m_vista || m_vista->isAncestorOf(control)) && tecla(k))
                return true;
            break;
        }
        case QEvent::Wheel:
            // Over the page or its scroll bars.
            if (m_lienzo && control && m_lienzo->isAncestorOf(control) && raton(evento))
                return true;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            // Only the viewport counts, so the scroll bars keep their own clicks and drags.
            if (m_lienzo && control == m_lienzo->viewport() && raton(evento))
                return true;
            break;
        default:
            break;
    }
    return QPrintPreviewDialog::eventFilter(objeto, evento);
}

// Moves the view by scroll bar units, positive to the right and down. QScrollBar::setValue limits
// the result to the bar's range, so scrolling past an edge stops there.
void TVistaPrevia::Desplaza(int horizontal, int vertical) {
    if (!m_lienzo)
        return;
    if (horizontal != 0)
        m_lienzo->horizontalScrollBar()->setValue(m_lienzo->horizontalScrollBar()->value() +
                                                  horizontal);
    if (vertical != 0)
        m_lienzo->verticalScrollBar()->setValue(m_lienzo->verticalScrollBar()->value() + vertical);
}

bool TVistaPrevia::campoConFoco() const {
    // Climbs from the focused widget towards the window, because the focus may lie in a part
    // inside a spin box or a combo box.
    for (const QWidget* w = focusWidget(); w && w != this; w = w->parentWidget())
        if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
            qobject_cast<const QComboBox*>(w))
            return true;
    return false;
}

// Returns true when the key was an arrow and has been used up. A key held for two repeats scrolls
// four steps: three presses and the final release. The releases between repeats scroll nothing but
// are used up too.
bool TVistaPrevia::flecha(QKeyEvent* evento) {
    int horizontal = 0;
    int vertical = 0;
    switch (evento->key()) {
        case Qt::Key_Left:
            horizontal = -kPasoTecla;
            break;
        case Qt::Key_Right:
            horizontal = kPasoTecla;
            break;
        case Qt::Key_Up:
            vertical = -kPasoTecla;
            break;
        case Qt::Key_Down:
            vertical = kPasoTecla;
            break;
        default:
            return false;
    }
    // The page number moves its cursor or its value with them.
    if (campoConFoco())
        return false;
    // A held key repeats its press (on some platforms with a release before each
    // repeat): the page scrolls at every press and once more when the key comes up.
    if (!(evento->type() == QEvent::KeyRelease && evento->isAutoRepeat()))
        Desplaza(horizontal, vertical);
    evento->accept();
    return true;
}

// Needs m_lienzo, which eventFilter checks before calling. True means the event is finished and
// the view must not see it.
bool TVistaPrevia::raton(QEvent* evento) {
    QWidget* pagina = m_lienzo->viewport();
    switch (evento->type()) {
        case QEvent::Wheel: {
            const int giro = static_cast<QWheelEvent*>(evento)->angleDelta().y();
            // A purely horizontal turn is left to Qt.
            if (giro == 0)
                return false;
            // Fine wheels report parts of a notch: they scroll once a whole one adds up.
            m_rueda += giro;
            // A notch is 120 units. Three turns of 50 add up to 150: one notch is scrolled and 30
            // stays for the next turn. Division cuts towards zero, so -150 likewise gives -1 and
            // leaves -30.
            const int muescas = m_rueda / QWheelEvent::DefaultDeltasPerStep;
            m_rueda -= muescas * QWheelEvent::DefaultDeltasPerStep;
            // A positive turn, away from the user, moves towards the top, hence the minus sign.
            Desplaza(0, -muescas * kPasoRueda);
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto* m = static_cast<QMouseEvent*>(evento);
            if (m->button() != Qt::MiddleButton)
                return false;
            // A further press during a drag must not record the drag cursor as the one to restore.
            if (!m_arrastre) {
                m_arrastre = true;
                // Tells a cursor set on the page itself from one inherited from its parent, so
                // that the release either puts it back or removes the drag cursor.
                m_cursorPropio = pagina->testAttribute(Qt::WA_SetCursor);
                m_cursorPrevio = pagina->cursor();
                pagina->setCursor(Qt::SizeAllCursor);
            }
            m_ultimo = m->globalPosition();
            return true;
        }
        case QEvent::MouseMove: {
            if (!m_arrastre)
                return false;
            const QPointF donde = static_cast<QMouseEvent*>(evento)->globalPosition();
            const QPointF paso = donde - m_ultimo;
            m_ultimo = donde;
            // Only the direction of the movement counts, not its length: a move of 12 right and 3
            // up scrolls one horizontal step forward and one vertical step back, as would a move
            // of 1 and 1.
            auto signo = [](qreal x) { return (x > 0) - (x < 0); };
            Desplaza(signo(paso.x()) * kPasoArrastreHorizontal,
                     signo(paso.y()) * kPasoArrastreVertical);
            return true;
        }
        case QEvent::MouseButtonRelease: {
            // Releasing another button in the middle of a drag does not end it.
            if (static_cast<QMouseEvent*>(evento)->button() != Qt::MiddleButton || !m_arrastre)
                return false;
            m_arrastre = false;
            if (m_cursorPropio)
                pagina->setCursor(m_cursorPrevio);
            else
                pagina->unsetCursor();
            return true;
        }
        default:
            return false;
    }
}

// Returns true when the key has been used. Plus and minus work only from the numeric keypad; those
// of the main keyboard fall through to Qt.
bool TVistaPrevia::tecla(QKeyEvent* evento) {
    const bool teclado = evento->modifiers().testFlag(Qt::KeypadModifier);
    switch (evento->key()) {
        case Qt::Key_F1:
            ui::showWindowHelp(kAyuda, {}, QStringLiteral("Editor.chm"));
            return true;
        case Qt::Key_Plus:
            if (teclado) {
                Acerca();
                return true;
            }
            break;
        case Qt::Key_Minus:
            if (teclado) {
                Aleja();
                return true;
            }
            break;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            if (m_vista) {
                const int actual = m_vista->currentPage();
                const int ultima = m_vista->pageCount();
                const int pagina = evento->key() == Qt::Key_PageUp     ? actual - 1
                                   : evento->key() == Qt::Key_PageDown ? actual + 1
                                   : evento->key() == Qt::Key_Home     ? 1
                                                                       : ultima;
                // Pages count from 1. On page 1 of 3, Page Up gives 0 and Page Down gives 2: the
                // first is dropped and the second is shown. With no pages at all, no target passes
                // the test.
                if (pagina >= 1 && pagina <= ultima)
                    m_vista->setCurrentPage(pagina);
                actualizaEstado();
                // The key is used up even when the page did not change, so the view does not
                // scroll by itself at the first or last page.
                return true;
            }
            break;
        default:
            break;
    }
    return false;
}

}  // namespace sa::storeadmin
