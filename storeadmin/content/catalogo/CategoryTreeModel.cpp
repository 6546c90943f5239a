/*
 * Turns a flat list of categories into the tree that a Qt view walks. Carga works out parent rows,
 * child lists, sibling positions and a key-to-row map, and the other methods only read these until
 * the next Carga. An index carries in its internalId the row number within m_filas, so index,
 * parent and data reach their row without searching. Callers work with category keys, which
 * IndiceDe and Clave translate to and from indexes.
 */
#include "catalogo/CatalogueModels.h"

#include <QBrush>

namespace sa::storeadmin {

CategoryTreeModel::CategoryTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

// The cache is kept as a bare pointer and not owned, so it must outlive the model's use of it;
// with null the image column stays empty. The reset invalidates earlier indexes, so a selection
// has to be remembered by key and found again with IndiceDe.
void CategoryTreeModel::Carga(std::vector<CategoryRow> filas, int ofertas, PictureCache* imagenes) {
    beginResetModel();
    m_filas = std::move(filas);
    m_ofertas = ofertas;
    m_imagenes = imagenes;
    const std::size_t n = m_filas.size();
    m_padreDe.assign(n, -1);
    m_posicion.assign(n, 0);
    m_hijosDe.assign(n, {});
    m_raices.clear();
    m_filaDe.clear();
    m_filaDe.reserve(static_cast<qsizetype>(n));
    // The key map must be complete before the linking pass, because a child may come earlier in
    // the list than its parent.
    for (std::size_t i = 0; i < n; ++i)
        m_filaDe.insert(m_filas[i].clave, static_cast<int>(i));
    // The rows come in their siblings' order; a parent that is missing, or a loop of
    // parents, makes a root, so that every category shows exactly once.
    for (std::size_t i = 0; i < n; ++i) {
        const int padre = m_filaDe.value(m_filas[i].padre, -1);
        bool ciclo = padre < 0 || padre == static_cast<int>(i);
        if (!ciclo) {
            int pasos = 0;
            // Climbs from the grandparent, looking for row i itself. With A under B and B under A,
            // the climb for A meets A at once, so A becomes a root, and B likewise. A category C
            // under A never meets itself and stays A's child; the pasos limit is what ends its
            // climb around the loop.
            for (int p = m_filaDe.value(m_filas[static_cast<std::size_t>(padre)].padre, -1);
                 p >= 0 && pasos <= static_cast<int>(n);
                 p = m_filaDe.value(m_filas[static_cast<std::size_t>(p)].padre, -1), ++pasos)
                if (p == static_cast<int>(i)) {
                    ciclo = true;
                    break;
                }
        }
        if (ciclo || m_filas[i].padre == 0) {
            // The size before the push is the row's position in its sibling list; parent() and
            // IndiceDe need the two to agree.
            m_posicion[i] = static_cast<int>(m_raices.size());
            m_raices.push_back(static_cast<int>(i));
        } else {
            auto& hermanos = m_hijosDe[static_cast<std::size_t>(padre)];
            m_padreDe[i] = padre;
            m_posicion[i] = static_cast<int>(hermanos.size());
            hermanos.push_back(static_cast<int>(i));
        }
    }
    endResetModel();
}

QModelIndex CategoryTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const std::vector<int>& lista =
        parent.isValid() ? m_hijosDe[static_cast<std::size_t>(parent.internalId())] : m_raices;
    if (row < 0 || row >= static_cast<int>(lista.size()) || column < 0 || column >= kColumnas)
        return {};
    return createIndex(row, column, static_cast<quintptr>(lista[static_cast<std::size_t>(row)]));
}

QModelIndex CategoryTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid())
        return {};
    const int padre = m_padreDe[static_cast<std::size_t>(child.internalId())];
    if (padre < 0)
        return {};
    // The row given to Qt is the parent's position among its own siblings, not its place in
    // m_filas; column 0 is the one that carries children.
    return createIndex(m_posicion[static_cast<std::size_t>(padre)], 0,
                       static_cast<quintptr>(padre));
}

int CategoryTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return static_cast<int>(m_raices.size());
    // Cells of the image and order columns report no children, so a subtree hangs from the name
    // column alone.
    if (parent.column() != 0)
        return 0;
    return static_cast<int>(m_hijosDe[static_cast<std::size_t>(parent.internalId())].size());
}

int CategoryTreeModel::columnCount(const QModelIndex&) const {
    return kColumnas;
}

QVariant CategoryTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const CategoryRow& f = m_filas[static_cast<std::size_t>(index.internalId())];
    switch (index.column()) {
        case ColNombre:
            if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
                return f.nombre;
            if (role == Qt::ForegroundRole && f.clave == m_ofertas)
                return QBrush(Qt::red);
            break;
        case ColImagen:
            if (role == Qt::DecorationRole && m_imagenes)
                return m_imagenes->Imagen(f.imagen, kLadoImagen);
            break;
        case ColOrden:
            if (role == Qt::DisplayRole)
                return QString::number(f.orden, 'f', 0);
            if (role == Qt::TextAlignmentRole)
                return int(Qt::AlignRight | Qt::AlignVCenter);
            break;
        default:
            break;
    }
    return {};
}

QVariant CategoryTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
        case ColNombre:
            return QStringLiteral("Clasificación de productos");
        case ColImagen:
            return QStringLiteral("Imagen");
        case ColOrden:
            return QStringLiteral("Orden");
        default:
            return {};
    }
}

Qt::ItemFlags CategoryTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
}

QModelIndex CategoryTreeModel::IndiceDe(int clave) const {
    const int fila = m_filaDe.value(clave, -1);
    if (fila < 0)
        return {};
    return createIndex(m_posicion[static_cast<std::size_t>(fila)], 0, static_cast<quintptr>(fila));
}

// An invalid index gives 0, the same value that marks a root's parent.
int CategoryTreeModel::Clave(const QModelIndex& indice) const {
    return indice.isValid() ? m_filas[static_cast<std::size_t>(indice.internalId())].clave : 0;
}

// Returns the stored parent key, so a category drawn as a root because its parent is missing or
// loops still gives a value other than 0.
int CategoryTreeModel::Padre(const QModelIndex& indice) const {
    return indice.isValid() ? m_filas[static_cast<std::size_t>(indice.internalId())].padre : 0;
}

QString CategoryTreeModel::Nombre(const QModelIndex& indice) const {
    return indice.isValid() ? m_filas[static_cast<std::size_t>(indice.internalId())].nombre
                            : QString();
}

int CategoryTreeModel::Primera() const {
    return m_raices.empty() ? 0 : m_filas[static_cast<std::size_t>(m_raices.front())].clave;
}

}  // namespace sa::storeadmin
