#pragma once
// TfrmFormula, the formula window: a description, a formula, and a grid of test
// values for the store's formula variables (Tienda.ini [Formulas_Variables]) with
// which "&Evaluar fórmula" evaluates the formula (EvaluadorFormula). The formula's
// context menu inserts a variable, a function or a catalogue formula at the caret.
// The caller sets the caption, whether the texts may be edited and the help context
// before showing it. Neither text holds a typed line break, and the formula holds at
// most 255 characters.

#include "formulas/EvaluadorFormula.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace sa::storeadmin {

class TfrmFormula : public QDialog {
public:
    static constexpr int kLongitudMaxima = 255;
    static constexpr int kAyudaEvaluar = 118;

    explicit TfrmFormula(const QString& storeFolder, QWidget* parent = nullptr);
    ~TfrmFormula() override;

    void SetEditable(bool editable);
    void SetHelpContext(int context) { m_helpContext = context; }
    int HelpContext() const { return m_helpContext; }
    QString Descripcion() const;
    void SetDescripcion(const QString& texto);
    QString Formula() const;
    void SetFormula(const QString& texto);

    // "&Evaluar fórmula": shows the result, or the failure in an error box.
    void Evaluar();
    // Inserts at the formula's caret.
    void Inserta(const QString& texto);

    // The formula context menu ("Variables", the function groups, "Fórmulas"), also
    // used by the shipment-type editor: each item hands its text to `inserta`.
    static QMenu* CreaMenuFormula(QWidget* parent, const QStringList& variables,
                                  const QStringList& formulas,
                                  const std::function<void(const QString&)>& inserta);

    // The parts the tests and the screenshots reach.
    QPlainTextEdit* MemoDescripcion() const { return m_descripcion; }
    QPlainTextEdit* MemoFormula() const { return m_formula; }
    QTableWidget* Rejilla() const { return m_rejilla; }
    QLabel* EtiquetaResultado() const { return m_resultado; }
    QPushButton* BotonEvaluar() const { return m_evaluar; }
    QMenu* MenuFormula() const { return m_menu; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void construyeMenu(const QStringList& variables, const QStringList& formulas);
    void formulaCambiada();

    std::unique_ptr<EvaluadorFormula> m_evaluador;
    QPlainTextEdit* m_descripcion;
    QPlainTextEdit* m_formula;
    QTableWidget* m_rejilla;
    QLabel* m_resultado;
    QPushButton* m_evaluar;
    QMenu* m_menu;
    int m_helpContext = 0;
};

}  // namespace sa::storeadmin
