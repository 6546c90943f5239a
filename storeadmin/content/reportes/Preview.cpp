#include "reportes/Preview.h"

#include "messages/MessageService.h"
#include "reportes/ReportPainter.h"
#include "ui/Help.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QWidgetAction>

#include <cmath>

namespace sa::storeadmin {

TVistaPrevia::TVistaPrevia(ReportRun run, QWidget* padre)
    : QPrintPreviewDialog(padre), m_run(std::move(run)) {
    setObjectName(QString::fromLatin1(kNombre));
    setWindowTitle(QStringLiteral("Vista previa"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    printer()->setPageSize(QPageSize(QPageSize::Letter));
    printer()->setDocName(m_run.definicion().titulo);
    ConfiguraImpresora(m_run.definicion(), *printer());

    m_vista = findChild<QPrintPreviewWidget*>();
    if (auto* ventana = findChild<QMainWindow*>()) {
        m_zoom = new QLabel(ventana);
        m_pagina = new QLabel(ventana);
        m_avance = new QLabel(ventana);
        ventana->statusBar()->addWidget(m_zoom, 1);
        ventana->statusBar()->addWidget(m_pagina, 1);
        ventana->statusBar()->addWidget(m_avance, 1);
        if (auto* barra = ventana->findChild<QToolBar*>()) {
            botones(*barra);
            QAction* pdf = barra->addAction(QStringLiteral("Guardar como PDF"));
            pdf->setObjectName(QStringLiteral("actGuardarPdf"));
            pdf->setToolTip(QStringLiteral("Guardar como PDF"));
            connect(pdf, &QAction::triggered, this, [this] {
                const QString archivo =
                    QFileDialog::getSaveFileName(this, QStringLiteral("Guardar como PDF"),
                                                 m_run.definicion().titulo + QStringLiteral(".pdf"),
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
        connect(m_vista, &QPrintPreviewWidget::previewChanged, this,
                &TVistaPrevia::actualizaEstado);
        // The page view takes the window's keys for itself otherwise.
        m_vista->installEventFilter(this);
        for (QWidget* w : m_vista->findChildren<QWidget*>())
            w->installEventFilter(this);
        // The view says nothing when its zoom buttons or its scrolling change the zoom
        // or the page in view: the status bar follows them too.
        if (auto* vista = m_vista->findChild<QGraphicsView*>())
            connect(vista->verticalScrollBar(), &QScrollBar::valueChanged, this,
                    &TVistaPrevia::actualizaEstado, Qt::QueuedConnection);
    }
    if (auto* ventana = findChild<QMainWindow*>())
        for (QToolBar* barra : ventana->findChildren<QToolBar*>())
            connect(barra, &QToolBar::actionTriggered, this, &TVistaPrevia::actualizaEstado,
                    Qt::QueuedConnection);

    resize(900, 700);
    if (const QScreen* pantalla = QGuiApplication::primaryScreen()) {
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
        a[n.indice]->setToolTip(QString::fromUtf8(n.ayuda));
    }
    // The window's own zoom steps instead of Qt's.
    disconnect(a[2], &QAction::triggered, this, nullptr);
    disconnect(a[3], &QAction::triggered, this, nullptr);
    connect(a[2], &QAction::triggered, this, &TVistaPrevia::Aleja);
    connect(a[3], &QAction::triggered, this, &TVistaPrevia::Acerca);
    a[13]->setShortcut(QKeySequence(Qt::ALT | Qt::Key_C));
    a[14]->setShortcut(QKeySequence(Qt::ALT | Qt::Key_I));
}

TVistaPrevia* TVistaPrevia::Abierta() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* v = qobject_cast<TVistaPrevia*>(w);
            v && v->objectName() == QLatin1String(kNombre) && v->isVisible())
            return v;
    return nullptr;
}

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
        m_zoomInicial = true;
        m_vista->setZoomMode(QPrintPreviewWidget::CustomZoom);
        m_vista->setZoomFactor(0.75);
        // The zoom keeps the view's centre; the report is read from its top.
        if (auto* vista = m_vista->findChild<QGraphicsView*>())
            vista->verticalScrollBar()->setValue(vista->verticalScrollBar()->minimum());
    }
    if (m_zoom)
        m_zoom->setText(TextoZoom());
    if (m_pagina)
        m_pagina->setText(TextoPagina());
    if (m_avance)
        m_avance->setText(TextoAvance());
}

QString TVistaPrevia::TextoZoom() const {
    return QStringLiteral("Zoom: %1%").arg(Zoom());
}

QString TVistaPrevia::TextoPagina() const {
    const int actual = m_vista ? std::max(1, m_vista->currentPage()) : 1;
    return QStringLiteral("%1 de %2").arg(actual).arg(m_vista ? m_vista->pageCount() : m_paginas);
}

QString TVistaPrevia::TextoAvance() const {
    return m_producida ? QStringLiteral("100 % ") : QStringLiteral("0 % ");
}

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
    return m_vista ? static_cast<int>(std::lround(m_vista->zoomFactor() * 100)) : 100;
}

void TVistaPrevia::Aleja() {
    if (!m_vista || Zoom() <= 29)
        return;
    m_vista->setZoomMode(QPrintPreviewWidget::CustomZoom);
    m_vista->setZoomFactor((Zoom() - 5) / 100.0);
    actualizaEstado();
}

void TVistaPrevia::Acerca() {
    if (!m_vista || Zoom() >= 146)
        return;
    m_vista->setZoomMode(QPrintPreviewWidget::CustomZoom);
    m_vista->setZoomFactor((Zoom() + 5) / 100.0);
    actualizaEstado();
}

void TVistaPrevia::keyPressEvent(QKeyEvent* evento) {
    if (!tecla(evento))
        QPrintPreviewDialog::keyPressEvent(evento);
}

bool TVistaPrevia::eventFilter(QObject* objeto, QEvent* evento) {
    // The page view takes these keys for itself otherwise.
    if (evento->type() == QEvent::KeyPress && tecla(static_cast<QKeyEvent*>(evento)))
        return true;
    return QPrintPreviewDialog::eventFilter(objeto, evento);
}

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
                if (pagina >= 1 && pagina <= ultima)
                    m_vista->setCurrentPage(pagina);
                actualizaEstado();
                return true;
            }
            break;
        default:
            break;
    }
    return false;
}

}  // namespace sa::storeadmin
