#pragma once
// TVistaPrevia: the preview window of user reports ("Vista previa"), Qt's print
// preview over a report run, with a status bar ("Zoom: 75%", "1 de 3", "100 % ") and
// "Guardar como PDF" and "Cerrar" buttons beside Qt's own zoom, page, page setup and
// print buttons, which take the window's hints ("Alejamiento (5%)", "Imprimir
// (Alt+I)", ...), its zoom steps and its keys.
//
// It is created on the application, non-modal, centred on the screen, named
// "VistaPrevia" (callers look for an open one first: Abierta) and deletes itself when
// closed. Once the first preview has been produced the zoom is set to 75 % and the
// labels marked "tolvane" are removed from the report it holds, so that a later
// print or save from the window leaves them out. F1 opens page 660 of the designer's
// help "Editor.chm".
//
// Scrolling, in units of the page view's scroll bars: an arrow key scrolls 10 units
// when it goes down and 10 more when it comes up (a held key scrolls at each repeat
// of its press), whichever control of the window has the focus, so that the arrows
// scroll instead of moving the focus; none of this while a field that takes the
// arrows itself (the page number or the zoom) has the focus. The mouse wheel scrolls
// 10 units a notch. While the middle button is held over the page the cursor is the
// size-all cursor and each movement of the mouse scrolls in its direction, 10 units
// vertically and 5 horizontally; releasing the button gives the view its cursor back.

#include "reportes/ReportRun.h"

#include <QPrintPreviewDialog>

#include <QCursor>
#include <QPointF>

class QGraphicsView;
class QLabel;
class QToolBar;
class QPrintPreviewWidget;

namespace sa::storeadmin {

class TVistaPrevia : public QPrintPreviewDialog {
    Q_OBJECT
public:
    static constexpr const char* kNombre = "VistaPrevia";
    static constexpr int kAyuda = 660;
    // Scrolling steps, in units of the page view's scroll bars.
    static constexpr int kPasoTecla = 10;
    static constexpr int kPasoRueda = 10;
    static constexpr int kPasoArrastreVertical = 10;
    static constexpr int kPasoArrastreHorizontal = 5;

    explicit TVistaPrevia(ReportRun run, QWidget* padre = nullptr);
    ~TVistaPrevia() override;

    // The open (shown) preview window, if any.
    static TVistaPrevia* Abierta();

    const ReportRun& run() const { return m_run; }
    QPrintPreviewWidget* Vista() const { return m_vista; }
    int Paginas() const { return m_paginas; }
    QString TextoZoom() const;
    QString TextoPagina() const;
    QString TextoAvance() const;
    // Where "Guardar como PDF" proposes to save: the report's title in the user's
    // documents folder (the home folder when there is none), never the folder the
    // program was started from.
    QString ArchivoPdfPropuesto() const;

    // "Alejamiento (5%)" and "Acercamiento (5%)" (also "-" and "+" of the numeric
    // keypad): the zoom goes down by 5 unless it is 29 % or less, up by 5 unless it is
    // 146 % or more. Page Up, Page Down, Home and End go to the previous, next, first
    // and last page.
    void Aleja();
    void Acerca();
    int Zoom() const;

    // Writes what the window shows as a PDF file; false (and the box) when it fails.
    bool GuardaComoPdf(const QString& archivo);

    // Scrolls the page view by these units (positive: right and down), within its
    // scroll bars' range.
    void Desplaza(int horizontal, int vertical);
    // The view that shows the pages and scrolls.
    QGraphicsView* Lienzo() const { return m_lienzo; }

protected:
    void keyPressEvent(QKeyEvent* evento) override;
    void keyReleaseEvent(QKeyEvent* evento) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void botones(QToolBar& barra);
    // The window's keys; true when the key was one of them.
    bool tecla(QKeyEvent* evento);
    // An arrow key going down or up; true when it was one (and scrolled, unless it was
    // the release of a repeat).
    bool flecha(QKeyEvent* evento);
    // Whether the focus is in a field of the window that takes the arrows itself.
    bool campoConFoco() const;
    // The wheel and the middle button over the page; true when the event was theirs.
    bool raton(QEvent* evento);
    void dibuja(QPrinter* impresora);
    void actualizaEstado();

    ReportRun m_run;
    QPrintPreviewWidget* m_vista = nullptr;
    QGraphicsView* m_lienzo = nullptr;
    QLabel* m_zoom = nullptr;
    QLabel* m_pagina = nullptr;
    QLabel* m_avance = nullptr;
    int m_paginas = 0;
    bool m_producida = false;
    bool m_zoomInicial = false;
    // The middle button's drag: whether it is held, where the mouse was last and the
    // page's cursor before it (whether it had one of its own, and which).
    bool m_arrastre = false;
    QPointF m_ultimo;
    bool m_cursorPropio = false;
    QCursor m_cursorPrevio;
    // What the wheel turned short of a notch (high-resolution wheels).
    int m_rueda = 0;
};

}  // namespace sa::storeadmin
