/*
 * Fills the preview dialog from a category tree and a product list that the caller has already
 * computed, so nothing here reads the database. The constructor does all the work: the tree on the
 * left, the table on the right and a button below that accepts the dialog. The texts are copied
 * into the widgets' items, so neither argument has to outlive the constructor.
 */
#include "categoriza/FCategorizacionEjemplo.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace sa::storeadmin {

TfrmCategorizacionEjemplo::TfrmCategorizacionEjemplo(const ArbolCategorias& arbol,
                                                     const std::vector<ProductoMuestra>& productos,
                                                     MetodoCategorizacion metodo, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmCategorizacionEjemplo"));
    setWindowTitle(
        QStringLiteral("Ejemplo de la clasificación automática con una muestra de artículos"));
    auto* capa = new QVBoxLayout(this);
    auto* partes = new QHBoxLayout;
    m_arbol = new QTreeWidget(this);
    m_arbol->setHeaderHidden(true);
    // items runs parallel to nodos, so a node finds its parent's item by index. A parent must
    // therefore come before its children: padre values -1, 0, 1 give a top item, its child and its
    // grandchild, while a parent further on would still be nullptr here.
    std::vector<QTreeWidgetItem*> items(arbol.nodos.size(), nullptr);
    for (std::size_t i = 0; i < arbol.nodos.size(); ++i) {
        const NodoCategoria& n = arbol.nodos[i];
        QTreeWidgetItem* item = n.padre < 0
                                    ? new QTreeWidgetItem(m_arbol)
                                    : new QTreeWidgetItem(items[static_cast<std::size_t>(n.padre)]);
        item->setText(0, n.titulo);
        item->setData(0, Qt::UserRole, n.clave);
        items[i] = item;
    }
    m_arbol->expandAll();
    if (m_arbol->topLevelItemCount() > 0)
        m_arbol->setCurrentItem(m_arbol->topLevelItem(0));
    partes->addWidget(m_arbol, 1);

    // The method decides which column holds what: by line, the line goes to column 0 and the key
    // to column 1. Headers, widths and cells each repeat this choice and must agree.
    const bool porLinea = metodo == MetodoCategorizacion::PorLinea;
    m_productos = new QTableWidget(
        static_cast<int>(std::min<std::size_t>(productos.size(), CategorizacionData::kMuestra)), 2,
        this);
    m_productos->verticalHeader()->hide();
    m_productos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const QString clave = QStringLiteral("Clave de Producto"), linea = QStringLiteral("Línea");
    m_productos->setHorizontalHeaderLabels(porLinea ? QStringList{linea, clave}
                                                    : QStringList{clave, linea});
    m_productos->setColumnWidth(porLinea ? 1 : 0, 130);
    m_productos->setColumnWidth(porLinea ? 0 : 1, 50);
    // Runs on the row count, which is capped above: 40 products give 16 rows and 5 give 5.
    for (int i = 0; i < m_productos->rowCount(); ++i) {
        const ProductoMuestra& p = productos[static_cast<std::size_t>(i)];
        m_productos->setItem(i, porLinea ? 1 : 0, new QTableWidgetItem(p.clave));
        m_productos->setItem(i, porLinea ? 0 : 1, new QTableWidgetItem(p.linea));
    }
    partes->addWidget(m_productos, 1);
    capa->addLayout(partes, 1);
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    auto* cerrar = new QPushButton(QStringLiteral("&Cerrar"), this);
    botones->addWidget(cerrar);
    capa->addLayout(botones);
    connect(cerrar, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace sa::storeadmin
