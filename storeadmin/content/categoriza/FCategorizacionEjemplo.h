#pragma once
// TfrmCategorizacionEjemplo: the preview of an automatic categorization: the tree
// the level matrix gives the first products (fully expanded, its top node selected)
// beside those products, the column of the chosen method first.

#include "categoriza/CategorizacionData.h"

#include <QDialog>

#include <vector>

class QTableWidget;
class QTreeWidget;

namespace sa::storeadmin {

class TfrmCategorizacionEjemplo : public QDialog {
public:
    TfrmCategorizacionEjemplo(const ArbolCategorias& arbol,
                              const std::vector<ProductoMuestra>& productos,
                              MetodoCategorizacion metodo, QWidget* parent = nullptr);

    QTreeWidget* Arbol() const { return m_arbol; }
    QTableWidget* Productos() const { return m_productos; }

private:
    QTreeWidget* m_arbol = nullptr;
    QTableWidget* m_productos = nullptr;
};

}  // namespace sa::storeadmin
