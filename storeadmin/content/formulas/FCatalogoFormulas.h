#pragma once
// TfrmCatalogoFormulas, the catalogue of ready-made freight formulas of a store
// (Tienda.ini [Formulas_exp] and [Formulas_Texto], seeded with the five defaults).
// The list is edited in memory; "&Aceptar" (or a double click on a row) writes the
// whole list back in one write of the file and hands the focused row's formula and
// description to the caller's two controls (their user property: a line edit's
// text, a combo box's current text, a memo's plain text); "&Cancelar" writes
// nothing.

#include <QDialog>
#include <QPointer>
#include <QString>
#include <functional>

class QTreeWidget;

namespace sa::storeadmin {

class TfrmFormula;

class TfrmCatalogoFormulas : public QDialog {
public:
    static constexpr int kAyuda = 118;
    static constexpr int kAyudaAgregar = 122;
    static constexpr int kAyudaEditar = 123;
    static constexpr int kAyudaEvaluar = 124;
    static constexpr int kAyudaEliminar = 126;

    TfrmCatalogoFormulas(const QString& storeFolder, QObject* formulaTarget,
                         QObject* descripcionTarget, QWidget* parent = nullptr);

    // Loads the list (also done when the window is first shown).
    void Carga();
    void Agregar();
    void Editar();
    void Evaluar();
    void Eliminar();
    void Aceptar();

    QTreeWidget* Lista() const { return m_lista; }
    // How the formula window is run (modal by default); tests fill it in and answer.
    using Ejecutor = std::function<int(TfrmFormula&)>;
    void SetEjecutor(Ejecutor ejecutor) { m_ejecutor = std::move(ejecutor); }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int ejecuta(TfrmFormula& ventana);

    QString m_storeFolder;
    QPointer<QObject> m_formulaTarget;
    QPointer<QObject> m_descripcionTarget;
    QTreeWidget* m_lista;
    Ejecutor m_ejecutor;
    bool m_cargado = false;
};

}  // namespace sa::storeadmin
