/*
 * Shows the products of one category as a read-only table with a thumbnail column and four text
 * columns. Carga replaces all the rows at once, and data then answers the view from them, asking
 * the PictureCache for a thumbnail only when a cell of the picture column is requested. The column
 * constants tie data and headerData together, so a new column needs a case in both.
 */
#include "catalogo/CatalogueModels.h"

namespace sa::storeadmin {

ProductListModel::ProductListModel(QObject* parent) : QAbstractTableModel(parent) {}

// The rows are swapped between beginResetModel and endResetModel so that views drop their old
// indexes. The cache is kept as a bare pointer and used on later calls to data, so it must outlive
// its use here; null simply leaves the picture column blank.
void ProductListModel::Carga(int categoria, std::vector<ProductRow> filas, PictureCache* imagenes) {
    beginResetModel();
    m_categoria = categoria;
    m_filas = std::move(filas);
    m_imagenes = imagenes;
    endResetModel();
}

// Both keys are compared without surrounding blanks, so "P1 " finds "P1". The first match wins,
// and -1 means the product is not in the list.
int ProductListModel::FilaDe(const QString& clave) const {
    const QString buscada = clave.trimmed();
    for (std::size_t i = 0; i < m_filas.size(); ++i)
        if (m_filas[i].clave.trimmed() == buscada)
            return static_cast<int>(i);
    return -1;
}

int ProductListModel::rowCount(const QModelIndex& parent) const {
    // A table has no children: a valid parent must report no rows.
    return parent.isValid() ? 0 : static_cast<int>(m_filas.size());
}

int ProductListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnas;
}

QVariant ProductListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const ProductRow& f = m_filas[static_cast<std::size_t>(index.row())];
    if (index.column() == ColImagen) {
        // A product without a picture name stays blank; the "No existe" text is for a name whose
        // file is missing.
        if (f.imagen.isEmpty() || !m_imagenes)
            return {};
        if (role == Qt::DecorationRole)
            return m_imagenes->Imagen(f.imagen, kLadoImagen);
        // The narrow column cuts the text; its tip gives it whole.
        if ((role == Qt::DisplayRole || role == Qt::ToolTipRole) && !m_imagenes->Existe(f.imagen))
            return QStringLiteral("No existe ") + f.imagen;
        return {};
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
        case ColClave:
            return f.clave;
        case ColDescripcion:
            return f.descripcion;
        case ColLinea:
            return f.linea;
        case ColDescLinea:
            return f.descripcionLinea;
        default:
            return {};
    }
}

QVariant ProductListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return {};
    switch (section) {
        case ColImagen:
            return QStringLiteral("Imagen");
        case ColClave:
            return QStringLiteral("Clave de producto");
        case ColDescripcion:
            return QStringLiteral("Descripción corta");
        case ColLinea:
            return QStringLiteral("Línea");
        case ColDescLinea:
            return QStringLiteral("Descripción de línea");
        default:
            return {};
    }
}

Qt::ItemFlags ProductListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Rows can be dragged out, but nothing can be dropped on them.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

}  // namespace sa::storeadmin
