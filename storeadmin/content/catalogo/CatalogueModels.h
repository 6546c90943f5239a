#pragma once
// The two models of the catalogue frame, both plain data read by CatalogueData (the
// sorting is the query's): the category tree (CategoryTreeModel; columns
// "Clasificación de productos", "Imagen", "Orden"; the offers category drawn in red)
// and the products of one category (ProductListModel; columns "Imagen", "Clave de
// producto", "Descripción corta", "Línea", "Descripción de línea", in ORDEN order).
// Pictures are the files of the store's "Imagenes" folder named by the part of the
// stored name after its last "/"; whether a file exists is asked once per name.

#include "catalogo/CatalogueData.h"

#include <QAbstractItemModel>
#include <QAbstractTableModel>
#include <QHash>
#include <QPixmap>

#include <vector>

namespace sa::storeadmin {

// The side of the thumbnails drawn in the tree and the grid.
inline constexpr int kLadoImagen = 20;

// Thumbnails of the store's pictures, read once each.
class PictureCache {
public:
    void PonCarpeta(const QString& carpetaImagenes);
    // The stored name's picture scaled to `lado`; a null pixmap when the file is missing.
    QPixmap Imagen(const QString& guardado, int lado);
    bool Existe(const QString& guardado);

private:
    QString ruta(const QString& guardado) const;
    QString m_carpeta;
    QHash<QString, QPixmap> m_imagenes;
    QHash<QString, bool> m_existe;
};

class CategoryTreeModel : public QAbstractItemModel {
public:
    enum Column { ColNombre, ColImagen, ColOrden, kColumnas };
    explicit CategoryTreeModel(QObject* parent = nullptr);

    void Carga(std::vector<CategoryRow> filas, int ofertas, PictureCache* imagenes);
    QModelIndex IndiceDe(int clave) const;
    int Clave(const QModelIndex& indice) const;
    int Padre(const QModelIndex& indice) const;
    QString Nombre(const QModelIndex& indice) const;
    // The first node shown (the first root).
    int Primera() const;
    int Cuantas() const { return static_cast<int>(m_filas.size()); }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<CategoryRow> m_filas;
    std::vector<int> m_padreDe;               // row -> parent row, -1 for roots
    std::vector<int> m_posicion;              // row -> position among its siblings
    std::vector<std::vector<int>> m_hijosDe;  // row -> children rows
    std::vector<int> m_raices;
    QHash<int, int> m_filaDe;  // key -> row
    int m_ofertas = 0;
    PictureCache* m_imagenes = nullptr;
};

class ProductListModel : public QAbstractTableModel {
public:
    enum Column { ColImagen, ColClave, ColDescripcion, ColLinea, ColDescLinea, kColumnas };
    explicit ProductListModel(QObject* parent = nullptr);

    void Carga(int categoria, std::vector<ProductRow> filas, PictureCache* imagenes);
    int Categoria() const { return m_categoria; }
    const ProductRow& Fila(int fila) const { return m_filas[static_cast<std::size_t>(fila)]; }
    int FilaDe(const QString& clave) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    int m_categoria = 0;
    std::vector<ProductRow> m_filas;
    PictureCache* m_imagenes = nullptr;
};

}  // namespace sa::storeadmin
