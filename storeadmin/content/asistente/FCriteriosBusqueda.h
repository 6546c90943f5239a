#pragma once
// TfrmCriteriosBusqueda: whether the web store is listed in the directory's searches
// by product and by business kind (the wizard's two search flags).

#include <QDialog>

class QCheckBox;

namespace sa::storeadmin {

// The help page of the wizard page that opens the dialog.
inline constexpr int kAyudaCriterios = 104;

class TfrmCriteriosBusqueda : public QDialog {
public:
    explicit TfrmCriteriosBusqueda(QWidget* parent = nullptr);

    bool BuscaXProducto() const;
    bool BuscaXGiro() const;
    void PonCriterios(bool producto, bool giro);

private:
    QCheckBox* m_producto = nullptr;
    QCheckBox* m_giro = nullptr;
};

}  // namespace sa::storeadmin
