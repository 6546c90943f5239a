#pragma once
// Captions of the orders module's grids laid on two lines when their columns are too
// narrow for them on one: a caption breaks at the blank that makes its wider line the
// narrowest ("Fecha Vencimiento" -> "Fecha" / "Vencimiento"), and keeps its text whole
// (the grids put the one-line caption in each header's tool tip).

#include <QString>

class QFontMetrics;
class QTableWidget;

namespace sa::storeadmin {

// The caption on two lines; the caption itself when it has no blank to break at.
QString TituloEnDosLineas(const QString& titulo, const QFontMetrics& medidas);
// The width a caption's text takes: its widest line.
int AnchoTitulo(const QString& titulo, const QFontMetrics& medidas);

// Sizes the grid's columns to their contents; when they do not fit its width that way,
// every caption of more than one word goes on two lines and the columns are sized again.
// Each header's tool tip holds its one-line caption.
void AjustaColumnas(QTableWidget& rejilla);

}  // namespace sa::storeadmin
