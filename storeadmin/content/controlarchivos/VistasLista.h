#pragma once
// The lists of the file control window (stores, tables, backups, transmission
// tables): their three view styles and their rows.
//
// A row keeps its name (Qt::UserRole) and its description (Qt::UserRole + 1); in the
// details style its text is the name with the description, in the icon styles the
// name alone, and the description is always its tool tip. The styles are kept in the
// user's settings under the names "vsIcon", "vsSmallIcon" and "vsReport".

#include <QString>

#include <optional>

class QIcon;
class QListWidget;
class QListWidgetItem;

namespace sa::storeadmin {

enum EstiloVista { kIconosGrandes = 0, kIconosPequenos = 1, kDetalles = 2 };
enum ImagenLista {
    kImagenTabla = 0,
    kImagenTiendaControlada = 1,
    kImagenTienda = 2,
    kImagenRespaldo = 3
};

// The style of a stored name, `predeterminado` for none or an unknown one.
int EstiloDeNombre(const std::optional<QString>& nombre, int predeterminado);
QString NombreDeEstilo(int estilo);

QIcon ImagenDeLista(int imagen);
// Appends a row to `lista`.
QListWidgetItem* AgregaRenglon(QListWidget* lista, const QString& nombre,
                               const QString& descripcion, int imagen);
// Shows `lista` and its rows in `estilo`.
void AplicaVista(QListWidget* lista, int estilo);

}  // namespace sa::storeadmin
