/*
 * Builds a modal picker over the store's category tree. The constructor reads the categories once
 * into the model, wires the tree and buttons, and focuses the model's first category. From then on
 * each change of the current node passes through cambioDeNodo(), which decides whether "&Aceptar"
 * is enabled. Categoria() and Texto() read the tree's current index on each call, so the caller
 * must take the answer while the dialog still exists.
 */
#include "catalogo/FMostradorCCruzadas.h"

#include "ui/Help.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace sa::storeadmin {

TfrmMostradorCCruzadas::TfrmMostradorCCruzadas(tabledb::Database& tienda, int categoria,
                                               int ofertas, QWidget* parent)
    : QDialog(parent), m_categoria(categoria) {
    setObjectName(QStringLiteral("frmMostradorCCruzadas"));
    setWindowTitle(QString::fromUtf8("Elegir la categoría a cruzar"));
    m_modelo = new CategoryTreeModel(this);
    {
        // The reader lives only for this block; afterwards the tree works on the rows held by the
        // model and does not follow later changes in the store.
        CatalogueData datos(tienda, QString());
        m_modelo->Carga(datos.Categorias(CategoryOrder::PorNombre), ofertas, nullptr);
    }
    // Only for choosing: no pop-up menu, no drag and drop, no editing.
    m_arbol = new QTreeView(this);
    m_arbol->setObjectName(QStringLiteral("fmeMostradorArbol1"));
    m_arbol->setModel(m_modelo);
    m_arbol->setSelectionMode(QAbstractItemView::SingleSelection);
    m_arbol->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_arbol->setDragDropMode(QAbstractItemView::NoDragDrop);
    m_arbol->setContextMenuPolicy(Qt::NoContextMenu);
    m_arbol->setColumnHidden(CategoryTreeModel::ColImagen, true);
    m_arbol->header()->setSectionResizeMode(CategoryTreeModel::ColNombre, QHeaderView::Stretch);
    m_arbol->header()->setStretchLastSection(false);
    if (m_modelo->rowCount() > 0)
        m_arbol->expand(m_modelo->index(0, 0));

    auto* botones = new QDialogButtonBox(this);
    m_aceptar = botones->addButton(QStringLiteral("&Aceptar"), QDialogButtonBox::AcceptRole);
    m_aceptar->setDefault(true);
    botones->addButton(QStringLiteral("&Cancelar"), QDialogButtonBox::RejectRole);
    QPushButton* ayuda = botones->addButton(QStringLiteral("A&yuda"), QDialogButtonBox::HelpRole);
    // The button's enabled state is where the choice rule is kept, so accepting consults it again
    // instead of repeating the conditions.
    connect(botones, &QDialogButtonBox::accepted, this, [this] {
        if (m_aceptar->isEnabled())
            accept();
    });
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ayuda, &QPushButton::clicked, this, [] { ui::showWindowHelp(kAyuda); });
    // Must come after setModel(), which gives the view a new selection model; a connection made
    // earlier would listen to the old one.
    connect(m_arbol->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { cambioDeNodo(); });

    auto* capa = new QVBoxLayout(this);
    capa->addWidget(m_arbol, 1);
    capa->addWidget(botones);
    resize(360, 420);
    // Last on purpose: this reaches cambioDeNodo(), which uses m_aceptar, and it sets the button's
    // first state even when no category is found.
    Enfoca(m_modelo->Primera());
}

bool TfrmMostradorCCruzadas::Enfoca(int categoria) {
    const QModelIndex i = m_modelo->IndiceDe(categoria);
    if (!i.isValid()) {
        // An unknown key leaves the current node as it was, but the button is still worked out for
        // it.
        cambioDeNodo();
        return false;
    }
    for (QModelIndex p = i.parent(); p.isValid(); p = p.parent())
        m_arbol->expand(p);
    m_arbol->selectionModel()->setCurrentIndex(
        i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // currentChanged is not emitted when the node was already current, so the button is updated
    // here as well.
    cambioDeNodo();
    return true;
}

int TfrmMostradorCCruzadas::Categoria() const {
    return m_modelo->Clave(m_arbol->currentIndex());
}

QString TfrmMostradorCCruzadas::Texto() const {
    return m_modelo->Nombre(m_arbol->currentIndex());
}

void TfrmMostradorCCruzadas::cambioDeNodo() {
    const QModelIndex i = m_arbol->currentIndex();
    const int clave = m_modelo->Clave(i);
    // A root holds the whole catalogue, and the detail's own category cannot be
    // offered beside its product.
    m_aceptar->setEnabled(i.isValid() && clave != 0 && m_modelo->Padre(i) != 0 &&
                          clave != m_categoria);
}

void TfrmMostradorCCruzadas::keyPressEvent(QKeyEvent* evento) {
    if (evento->key() == Qt::Key_F1) {
        ui::showWindowHelp(kAyuda);
        return;
    }
    QDialog::keyPressEvent(evento);
}

}  // namespace sa::storeadmin
