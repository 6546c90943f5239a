#pragma once
// TfrmMostradorBuscarProductos: the modal search dialog of the open store. A key page
// (line box for products, key box with "?" wildcards, "&Buscar") and a phonetic page
// (the name's words, "&Buscar"), one result grid under both and "&Aceptar",
// "&Cancelar", "A&yuda". The searches are BusquedaTienda's; the dialog shows their
// rows, enables "&Aceptar" only while the grid holds rows and, on OK, hands over the
// chosen row's key (and category, for products) or, for several products, the keys of
// the selected rows.

#include "busqueda/BusquedaTienda.h"

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTabWidget;
class QTableView;

namespace sa::storeadmin {

// What the search answers after OK.
struct ClaveEncontrada {
    QString clave;       // the chosen row's key
    int categoria = 0;   // products: the chosen row's category
    QStringList claves;  // several products: the selected keys
};

class TfrmMostradorBuscarProductos : public QDialog {
public:
    TfrmMostradorBuscarProductos(tabledb::Database& tienda, QWidget* parent = nullptr);
    ~TfrmMostradorBuscarProductos() override;

    void ConfiguraBusqueda(int tipo);
    TipoBusqueda Tipo() const { return m_tipo; }

    void btnBuscarClick();
    void btnBuscarFoneClick();
    void btnAceptarClick();
    // The answer; valid after the dialog was accepted.
    ClaveEncontrada Resultado() const;

    QLineEdit* Clave() const { return m_edtClave; }
    QLineEdit* Linea() const { return m_edtLinea; }
    QLineEdit* Fonetica() const { return m_edtFone; }
    QTabWidget* Paginas() const { return m_paginas; }
    QTableView* Rejilla() const { return m_rejilla; }
    QPushButton* Aceptar() const { return m_btnAceptar; }
    QPushButton* BuscarFone() const { return m_btnBuscarFone; }

protected:
    void showEvent(QShowEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;

private:
    void muestra(const ResultadoBusqueda& r);
    void encabezados();
    void ocupado(bool si);

    tabledb::Database& m_tienda;
    TipoBusqueda m_tipo = TipoBusqueda::Productos;
    std::unique_ptr<BusquedaTienda> m_busqueda;
    ResultadoBusqueda m_resultado;

    QTabWidget* m_paginas = nullptr;
    QLabel* m_lblLinea = nullptr;
    QLineEdit* m_edtLinea = nullptr;
    QLabel* m_lblClave = nullptr;
    QLineEdit* m_edtClave = nullptr;
    QPushButton* m_btnBuscar = nullptr;
    QLabel* m_lblFone = nullptr;
    QLineEdit* m_edtFone = nullptr;
    QPushButton* m_btnBuscarFone = nullptr;
    QTableView* m_rejilla = nullptr;
    QStandardItemModel* m_modelo = nullptr;
    QPushButton* m_btnAceptar = nullptr;
};

// Shows the search of kind `tipo` over `tienda`, modal; the answer after OK.
std::optional<ClaveEncontrada> Busca(tabledb::Database& tienda, int tipo, QWidget* parent);

}  // namespace sa::storeadmin
