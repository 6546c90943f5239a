#pragma once
// TfrmMostradorCCruzadas: the modal "Elegir la categoría a cruzar" of the product
// detail's cross-selling: the store's category tree, only for choosing (no detail,
// delete, pop-up menu or drag and drop). "&Aceptar" is enabled only while the focused
// category is not a root and is not the detail's own category.

#include "catalogo/CatalogueModels.h"

#include <QDialog>

class QPushButton;
class QTreeView;

namespace sa::tabledb {
class Database;
}

namespace sa::storeadmin {

class TfrmMostradorCCruzadas : public QDialog {
public:
    static constexpr int kAyuda = 131;

    // `categoria`: the detail's category, which cannot be chosen.
    TfrmMostradorCCruzadas(tabledb::Database& tienda, int categoria, int ofertas,
                           QWidget* parent = nullptr);

    // The focused category (0 when none) and its node's text.
    int Categoria() const;
    QString Texto() const;
    bool Enfoca(int categoria);
    QTreeView* Arbol() const { return m_arbol; }
    QPushButton* Aceptar() const { return m_aceptar; }

protected:
    void keyPressEvent(QKeyEvent* evento) override;

private:
    void cambioDeNodo();

    int m_categoria;
    CategoryTreeModel* m_modelo = nullptr;
    QTreeView* m_arbol = nullptr;
    QPushButton* m_aceptar = nullptr;
};

}  // namespace sa::storeadmin
