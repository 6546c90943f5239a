#pragma once
// TfrmMostradorProdCruz: the modal "Elegir el producto a cruzar" of the product
// detail's cross-selling: the catalogue frame in picker mode (no tool bar, no pop-up
// menus, every action off), opened on the detail's category and product. The owner
// picks one or more products of a category; "&Aceptar" and "&Cancelar" stay available
// whatever is selected, and the detail checks the choice after OK.

#include "catalogo/CatalogueData.h"

#include <QDialog>
#include <QList>

#include <optional>

namespace sa::storeadmin {

class TdtmPrincipal;
class TfmeMostrador;

class TfrmMostradorProdCruz : public QDialog {
public:
    static constexpr int kAyuda = 131;

    TfrmMostradorProdCruz(TdtmPrincipal& dtm, int tienda, int categoria, const QString& producto,
                          QWidget* parent = nullptr);

    // The focused row (its category and key); nothing without rows.
    std::optional<PendingProduct> Enfocado() const;
    // The selected rows, in the grid's order.
    QList<PendingProduct> Seleccionados() const;
    TfmeMostrador* Mostrador() const { return m_mostrador; }

protected:
    void keyPressEvent(QKeyEvent* evento) override;

private:
    TfmeMostrador* m_mostrador = nullptr;
};

}  // namespace sa::storeadmin
