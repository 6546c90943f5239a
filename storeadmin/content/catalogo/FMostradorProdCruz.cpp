/*
 * Shows the catalogue frame as a picker and turns its grid's rows into PendingProduct values, each
 * pairing a product key with the category listed. The constructor loads the store and sets picker
 * mode before it selects the category and then the product. Enfocado and Seleccionados read the
 * live grid and its model, so the caller asks them after exec() while the dialog still exists.
 */
#include "catalogo/FMostradorProdCruz.h"

#include "catalogo/FMostrador.h"
#include "ui/Help.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace sa::storeadmin {

TfrmMostradorProdCruz::TfrmMostradorProdCruz(TdtmPrincipal& dtm, int tienda, int categoria,
                                             const QString& producto, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmMostradorProdCruz"));
    setWindowTitle(QStringLiteral("Elegir el producto a cruzar"));
    m_mostrador = new TfmeMostrador(dtm, this);
    m_mostrador->IniciarMostrador(tienda);
    // Picker mode is set before anything is selected. The product is looked for only if its
    // category was found, as products are listed by category.
    m_mostrador->ModoSeleccion(true);
    // Opened where the detail stands: its category, its product.
    if (m_mostrador->SeleccionaCategoria(categoria))
        m_mostrador->SeleccionaProductos({producto.trimmed()});

    auto* botones = new QDialogButtonBox(this);
    QPushButton* aceptar =
        botones->addButton(QStringLiteral("&Aceptar"), QDialogButtonBox::AcceptRole);
    aceptar->setDefault(true);
    botones->addButton(QStringLiteral("&Cancelar"), QDialogButtonBox::RejectRole);
    QPushButton* ayuda = botones->addButton(QStringLiteral("A&yuda"), QDialogButtonBox::HelpRole);
    connect(botones, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ayuda, &QPushButton::clicked, this, [] { ui::showWindowHelp(kAyuda); });

    auto* capa = new QVBoxLayout(this);
    capa->addWidget(m_mostrador, 1);
    capa->addWidget(botones);
    resize(900, 520);
}

std::optional<PendingProduct> TfrmMostradorProdCruz::Enfocado() const {
    const ProductListModel& modelo = m_mostrador->ModeloProductos();
    const QModelIndex actual = m_mostrador->Rejilla()->currentIndex();
    // The row is checked against the model's present count, so an index with no row behind it
    // gives no product.
    if (!actual.isValid() || actual.row() >= modelo.rowCount())
        return std::nullopt;
    return PendingProduct{modelo.Fila(actual.row()).clave, modelo.Categoria()};
}

QList<PendingProduct> TfrmMostradorProdCruz::Seleccionados() const {
    const ProductListModel& modelo = m_mostrador->ModeloProductos();
    QList<int> filas;
    for (const QModelIndex& i : m_mostrador->Rejilla()->selectionModel()->selectedRows())
        filas << i.row();
    // The selection model gives rows in no promised order; sorting restores the grid's: rows
    // picked as 5, 2, 3 come back as 2, 3, 5.
    std::sort(filas.begin(), filas.end());
    QList<PendingProduct> r;
    for (int fila : filas)
        r << PendingProduct{modelo.Fila(fila).clave, modelo.Categoria()};
    return r;
}

void TfrmMostradorProdCruz::keyPressEvent(QKeyEvent* evento) {
    if (evento->key() == Qt::Key_F1) {
        ui::showWindowHelp(kAyuda);
        return;
    }
    QDialog::keyPressEvent(evento);
}

}  // namespace sa::storeadmin
