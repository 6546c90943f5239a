#pragma once
// TfmeCategorizacion: the categorization frame. Page one chooses the method (by the
// product key, by the product line, or custom); page two is the level editor: the
// number of levels and, per level, the character positions of the example text (the
// first product's key or line) that form it, each position's bar painted in the
// colour of its level. "Muestra..." previews the tree of the first 16 products;
// "&Siguiente >>" applies (CategorizacionData::Aplica, one transaction) behind a
// progress box whose cancel rolls everything back.
//
// The matrix is the frame's (MatrizNiveles); marking a cell clears that position in
// every other level. The host is told through two callbacks: cancel (the dialog
// closes) and done (the categorization was applied).

#include "categoriza/CategorizacionData.h"
#include "categoriza/MatrizNiveles.h"

#include <QWidget>

#include <array>
#include <functional>

class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTableWidget;

namespace sa::tabledb {
class Database;
}

namespace sa::storeadmin {

class TfmeCategorizacion : public QWidget {
public:
    // `flete`: the store's freight product; `carpetaTienda`: its folder (Tienda.ini).
    TfmeCategorizacion(tabledb::Database& tienda, const QString& flete,
                       const QString& carpetaTienda, QWidget* parent = nullptr);
    ~TfmeCategorizacion() override;

    // Re-categorization: the catalogue is emptied first (after a question).
    bool Recategorizar = false;
    std::function<void()> AlCancelar;
    std::function<void(const CategorizacionData::Resultado&)> AlTerminar;

    // The method page with "Automática por clave del producto" chosen.
    void IniciarCategorizacion();
    // The method and matrix saved in Tienda.ini / saves them.
    void LeeCategorizacion();
    void GuardaCategorizacion();

    MetodoCategorizacion Metodo() const { return m_metodo; }
    // Choosing a method; an automatic one resets the level editor.
    void PonMetodo(MetodoCategorizacion metodo);
    void PonNiveles(int niveles);
    // WM_MARCAR_POSICION: (level, position) 0-based.
    void MarcaPosicion(int nivel, int posicion, bool marcada);
    const MatrizNiveles& Matriz() const { return m_matriz; }
    QString Ejemplo() const { return m_ejemplo; }

    void Siguiente();
    void Anterior();
    void Muestra();
    void Ayuda();
    int Pagina() const;
    // The help topic of the page in view.
    int TemaDeAyuda() const;

    QPushButton* BotonSiguiente() const { return m_siguiente; }
    QPushButton* BotonAnterior() const { return m_anterior; }
    QPushButton* BotonMuestra() const { return m_muestra; }
    QTableWidget* Rejilla() const { return m_rejilla; }
    QSpinBox* Niveles() const { return m_niveles; }
    // The caption of level row `nivel` (0-based).
    QString TituloNivel(int nivel) const;
    // The colour of a position's bar.
    QColor ColorPosicion(int posicion) const;

    // How the preview is shown (modal by default); tests look at it instead.
    std::function<void(QDialog&)> MuestraEjemplo;

private:
    void reiniciaEditor();
    void construyeFilas();
    void repinta();
    bool aplica();

    tabledb::Database& m_tienda;
    QString m_flete;
    QString m_carpeta;
    CategorizacionData m_datos;
    MatrizNiveles m_matriz;
    MetodoCategorizacion m_metodo = MetodoCategorizacion::PorClave;
    QString m_ejemplo;
    bool m_llenando = false;

    QStackedWidget* m_paginas = nullptr;
    std::array<QRadioButton*, 3> m_metodos{};
    QLabel* m_explicacion = nullptr;
    QSpinBox* m_niveles = nullptr;
    QTableWidget* m_rejilla = nullptr;
    std::array<QLabel*, MatrizNiveles::kMaximo> m_barras{};
    QPushButton* m_muestra = nullptr;
    QPushButton* m_anterior = nullptr;
    QPushButton* m_siguiente = nullptr;
};

}  // namespace sa::storeadmin
