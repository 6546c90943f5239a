/*
 * Fits header captions to a grid by measuring text in the header's font. AjustaColumnas tries
 * one-line captions first and, if the columns overflow the viewport, has TituloEnDosLineas break
 * them.
 */
#include "pedidos/TitulosRejilla.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QTableWidget>

#include <algorithm>

namespace sa::storeadmin {

QString TituloEnDosLineas(const QString& titulo, const QFontMetrics& medidas) {
    QString mejor = titulo;
    int ancho = medidas.horizontalAdvance(titulo);
    // Tries the breaks in turn. At 7 pixels a character, "Fecha de Vencimiento" takes 140 whole,
    // 98 broken after "Fecha" and 77 after "de", so the last wins.
    for (qsizetype i = titulo.indexOf(u' '); i > 0; i = titulo.indexOf(u' ', i + 1)) {
        const int w = std::max(medidas.horizontalAdvance(titulo.left(i)),
                               medidas.horizontalAdvance(titulo.mid(i + 1)));
        if (w < ancho) {
            ancho = w;
            mejor = titulo.left(i) + u'\n' + titulo.mid(i + 1);
        }
    }
    return mejor;
}

int AnchoTitulo(const QString& titulo, const QFontMetrics& medidas) {
    int ancho = 0;
    for (const QString& linea : titulo.split(u'\n'))
        ancho = std::max(ancho, medidas.horizontalAdvance(linea));
    return ancho;
}

void AjustaColumnas(QTableWidget& rejilla) {
    QHeaderView* cabecera = rejilla.horizontalHeader();
    for (int c = 0; c < rejilla.columnCount(); ++c)
        if (QTableWidgetItem* titulo = rejilla.horizontalHeaderItem(c)) {
            // The tool tip keeps the unbroken caption, so repeated calls start from it and not
            // from a text already broken.
            if (titulo->toolTip().isEmpty())
                titulo->setToolTip(titulo->text());
            titulo->setText(titulo->toolTip());
        }
    rejilla.resizeColumnsToContents();
    if (cabecera->length() <= rejilla.viewport()->width())
        return;
    const QFontMetrics medidas(cabecera->font());
    for (int c = 0; c < rejilla.columnCount(); ++c)
        if (QTableWidgetItem* titulo = rejilla.horizontalHeaderItem(c))
            titulo->setText(TituloEnDosLineas(titulo->toolTip(), medidas));
    rejilla.resizeColumnsToContents();
}

}  // namespace sa::storeadmin
