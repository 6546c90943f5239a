/*
 * Gives StoreAdmin's windows small helpers around Qt: opening a document, placing a dialog,
 * reading a line edit's state and styling a title band. They are independent functions that keep
 * no state between calls and work on the widgets passed to them. The one with an order to respect
 * is the placement, which settles the dialog's size before it computes the position.
 */
#include "windowutils/WindowUtils.h"

#include "ui/DesktopOpener.h"
#include "ui/NetGradient.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QWidget>

namespace sa::storeadmin {

bool AbreDocumento(const QString& destino) {
    // An exception becomes false, so callers have a single kind of failure to handle.
    try {
        return ui::showDocument(destino);
    } catch (...) {
        return false;
    }
}

void CentraSobreVentana(QWidget& dialogo, const QWidget* ventana) {
    const QWidget* sobreVentana = ventana ? ventana->window() : nullptr;
    QScreen* pantalla = sobreVentana ? sobreVentana->screen() : dialogo.screen();
    if (!pantalla)
        pantalla = QGuiApplication::primaryScreen();
    if (!pantalla)
        return;
    const QRect disponible = pantalla->availableGeometry();
    const bool propia =
        sobreVentana && sobreVentana->isVisible() &&
        !(sobreVentana->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    const QRect sobre = propia ? sobreVentana->frameGeometry() : disponible;

    dialogo.ensurePolished();
    // A size set explicitly is kept; otherwise the dialog takes the size of its contents, which
    // needs the polished style from the line above.
    if (!dialogo.testAttribute(Qt::WA_Resized))
        dialogo.adjustSize();
    // On an available area of 1920 by 1080 the limit is 1728 by 972; only a side beyond it is
    // shortened.
    const QSize maximo = disponible.size() * 9 / 10;
    if (dialogo.width() > maximo.width() || dialogo.height() > maximo.height())
        dialogo.resize(dialogo.size().boundedTo(maximo));
    QRect marco(QPoint(), dialogo.size());
    marco.moveCenter(sobre.center());
    if (marco.right() > disponible.right())
        marco.moveRight(disponible.right());
    if (marco.bottom() > disponible.bottom())
        marco.moveBottom(disponible.bottom());
    // Left and top are corrected last, so they win if a minimum size keeps the dialog larger than
    // the screen.
    if (marco.left() < disponible.left())
        marco.moveLeft(disponible.left());
    if (marco.top() < disponible.top())
        marco.moveTop(disponible.top());
    dialogo.move(marco.topLeft());
}

EditState editStateOf(const QLineEdit& edit) {
    EditState e;
    e.text = edit.text();
    // With a selection the caret may stand at either end, so the start is taken from the selection
    // itself.
    if (edit.hasSelectedText()) {
        e.start = edit.selectionStart();
        e.selection = static_cast<int>(edit.selectedText().size());
    } else {
        e.start = edit.cursorPosition();
    }
    return e;
}

void PreparaBandaTitulo(ui::TNetGradient& banda, int alto) {
    banda.setBeginColor(QColor(0, 51, 102));
    banda.setEndColor(QColor(153, 187, 221));
    banda.setNumberOfColors(64);
    QFont letra = banda.font();
    letra.setBold(true);
    banda.setFont(letra);
    QPalette paleta = banda.palette();
    paleta.setColor(QPalette::WindowText, Qt::white);
    banda.setPalette(paleta);
    banda.setFixedHeight(alto);
}

}  // namespace sa::storeadmin
