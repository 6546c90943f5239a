/*
 * Fills and restyles the icon lists of the file control window. AgregaRenglon stores a row's name
 * and description under the item's user roles, and AplicaVista rebuilds the visible text from
 * those roles, so a change of style does not depend on what is on screen. A row added after
 * AplicaVista shows its bare name, without a tool tip, until AplicaVista runs again.
 */
#include "controlarchivos/VistasLista.h"

#include <QApplication>
#include <QIcon>
#include <QListWidget>
#include <QStyle>

namespace sa::storeadmin {

namespace {

// The index of a name is its EstiloVista value, so the order must follow the enum: "vsReport" at 2
// is kDetalles.
const char* const kEstilos[] = {"vsIcon", "vsSmallIcon", "vsReport"};

}  // namespace

int EstiloDeNombre(const std::optional<QString>& nombre, int predeterminado) {
    for (int i = 0; i < 3; ++i)
        if (nombre && *nombre == QLatin1String(kEstilos[i]))
            return i;
    return predeterminado;
}

QString NombreDeEstilo(int estilo) {
    // A number outside 0 to 2 gives "vsSmallIcon" instead of reading past the table.
    return QString::fromLatin1(kEstilos[estilo >= 0 && estilo < 3 ? estilo : kIconosPequenos]);
}

QIcon ImagenDeLista(int imagen) {
    QStyle* s = QApplication::style();
    switch (imagen) {
        case kImagenTabla:
            return s->standardIcon(QStyle::SP_FileIcon);
        case kImagenTiendaControlada:
            return s->standardIcon(QStyle::SP_DirOpenIcon);
        case kImagenTienda:
            return s->standardIcon(QStyle::SP_DirIcon);
        default:
            return s->standardIcon(QStyle::SP_DriveHDIcon);
    }
}

QListWidgetItem* AgregaRenglon(QListWidget* lista, const QString& nombre,
                               const QString& descripcion, int imagen) {
    auto* item = new QListWidgetItem(ImagenDeLista(imagen), nombre, lista);
    item->setData(Qt::UserRole, nombre);
    item->setData(Qt::UserRole + 1, descripcion);
    return item;
}

void AplicaVista(QListWidget* lista, int estilo) {
    switch (estilo) {
        case kIconosGrandes:
            lista->setViewMode(QListView::IconMode);
            lista->setIconSize(QSize(32, 32));
            lista->setWordWrap(true);
            lista->setGridSize(QSize(110, 70));
            break;
        case kIconosPequenos:
            lista->setViewMode(QListView::ListMode);
            lista->setFlow(QListView::TopToBottom);
            lista->setWrapping(true);
            lista->setIconSize(QSize(16, 16));
            // An invalid size removes the 110 by 70 grid that the large icons set, which would
            // otherwise stay after the switch.
            lista->setGridSize(QSize());
            break;
        default:
            lista->setViewMode(QListView::ListMode);
            lista->setFlow(QListView::TopToBottom);
            lista->setWrapping(false);
            lista->setIconSize(QSize(16, 16));
            lista->setGridSize(QSize());
            break;
    }
    lista->setResizeMode(QListView::Adjust);
    // Icon mode lets the user drag items about by default; Static keeps them in place.
    lista->setMovement(QListView::Static);
    for (int i = 0; i < lista->count(); ++i) {
        QListWidgetItem* item = lista->item(i);
        const QString nombre = item->data(Qt::UserRole).toString();
        const QString desc = item->data(Qt::UserRole + 1).toString();
        item->setText(estilo == kDetalles && !desc.isEmpty()
                          ? nombre + QStringLiteral("  —  ") + desc
                          : nombre);
        item->setToolTip(desc);
    }
}

}  // namespace sa::storeadmin
