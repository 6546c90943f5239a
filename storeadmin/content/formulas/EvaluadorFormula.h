#pragma once
// EvaluadorFormula: what the formula window does with a formula, without widgets. It
// holds the window's formula library (four fixed aliases, then one alias per store
// variable standing for its parameter) and an extended-precision formula without
// unknown names, and tests a formula with the values typed for the variables.
//
// Failures are raised as errors with the system's texts: a syntax error (EFCError,
// its position counted in the text after the variables were replaced), a value that
// is no number (sa::UserError "El valor de <text> es incorrecto."), the errors of the
// evaluation (EFCError, FloatError).

#include "formulas/FC.h"
#include "formulas/FCLib.h"

#include <QString>
#include <QStringList>

namespace sa::storeadmin {

class EvaluadorFormula {
public:
    // The variables of the store: variable i stands for parameter i ("%0" first).
    explicit EvaluadorFormula(const QStringList& variables);
    EvaluadorFormula(const EvaluadorFormula&) = delete;
    EvaluadorFormula& operator=(const EvaluadorFormula&) = delete;

    const sa::formulas::TFormulaLib& Biblioteca() const { return m_lib; }

    // The result of the formula with values[i] for parameter i.
    long double Evalua(const QString& expresion, const QStringList& valores);
    // The text the window shows for a result.
    static QString TextoResultado(long double resultado);

private:
    sa::formulas::TFormulaLib m_lib;
    sa::formulas::TFormulaCompilerE m_formula;
};

// A number in the general format (at most 15 significant digits, "." as the decimal
// point, an exponent as "E" followed by its value when it is needed).
QString FormatoGeneral(long double valor);

}  // namespace sa::storeadmin
