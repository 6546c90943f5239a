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

#include "reportes/ReportRun.h"

#include <QPrintPreviewDialog>

class QLabel;
class QToolBar;
class QPrintPreviewWidget;

namespace sa::storeadmin {

class TVistaPrevia : public QPrintPreviewDialog {
    Q_OBJECT
public:
    static constexpr const char* kNombre = "VistaPrevia";
    static constexpr int kAyuda = 660;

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

    // "Alejamiento (5%)" and "Acercamiento (5%)" (also "-" and "+" of the numeric
    // keypad): the zoom goes down by 5 unless it is 29 % or less, up by 5 unless it is
    // 146 % or more. Page Up, Page Down, Home and End go to the previous, next, first
    // and last page.
    void Aleja();
    void Acerca();
    int Zoom() const;

    // Writes what the window shows as a PDF file; false (and the box) when it fails.
    bool GuardaComoPdf(const QString& archivo);

protected:
    void keyPressEvent(QKeyEvent* evento) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void botones(QToolBar& barra);
    // The window's keys; true when the key was one of them.
    bool tecla(QKeyEvent* evento);
    void dibuja(QPrinter* impresora);
    void actualizaEstado();

    ReportRun m_run;
    QPrintPreviewWidget* m_vista = nullptr;
    QLabel* m_zoom = nullptr;
    QLabel* m_pagina = nullptr;
    QLabel* m_avance = nullptr;
    int m_paginas = 0;
    bool m_producida = false;
    bool m_zoomInicial = false;
};

}  // namespace sa::storeadmin
