/*
 * Evaluates a formula text with typed values and writes the result out as text. The constructor
 * fills the alias library, mapping names to parameter markers, and hands it to the compiler
 * object; Evalua then sets the source, turns the value texts into long doubles in order and
 * evaluates. A C locale of its own keeps the parsing and printing of extended-precision numbers
 * independent of the regional settings.
 */
#include "formulas/EvaluadorFormula.h"

#include "error/Error.h"
#include "utils/DefinesMerc.h"

#include <locale.h>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace sa::storeadmin {

using namespace sa::formulas;

namespace {

const char* const kAliasesFijos[][2] = {
    {"PRECIO_ENVIOVARO", "%0"},
    {"PEDIDO_MONTO", "%1"},
    {"PEDIDO_PESO", "%2"},
    {"PEDIDO_VOLUMEN", "%3"},
};

// Created on the first call and kept for the life of the program, so callers must not free it.
locale_t localeC() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// The value of a grid text that the locale-independent conversion accepted, in full
// extended precision when it reads as a plain "." number.
long double valorDe(const QString& texto, double comoDouble) {
    const QByteArray bytes = texto.trimmed().toLatin1();
    char* fin = nullptr;
    const long double valor = strtold_l(bytes.constData(), &fin, localeC());
    // The whole trimmed text must be consumed, so a partly read number or an infinity falls back
    // to the double the caller already has.
    if (!bytes.isEmpty() && fin == bytes.constData() + bytes.size() && std::isfinite(valor))
        return valor;
    return comoDouble;
}

}  // namespace

EvaluadorFormula::EvaluadorFormula(const QStringList& variables) {
    for (const auto& [nombre, definicion] : kAliasesFijos)
        m_lib.Aliases().Add(nombre, definicion);
    // A name that is no identifier or is taken (a built-in such as PI) is left out.
    for (qsizetype i = 0; i < variables.size(); ++i)
        m_lib.Aliases().Add(variables[i].toStdString(), "%" + std::to_string(i));
    m_formula.SetLib(&m_lib);
}

long double EvaluadorFormula::Evalua(const QString& expresion, const QStringList& valores) {
    m_formula.SetSource(expresion.toStdString());
    std::vector<long double> argumentos;
    argumentos.reserve(static_cast<std::size_t>(valores.size()));
    for (const QString& texto : valores) {
        double valor = 0;
        try {
            // This conversion decides whether a text counts as a number; valorDe only recovers
            // digits that a double loses.
            valor = ConvierteTextoAFlotante(texto);
        } catch (const ConversionError&) {
            throw sa::UserError(
                (QStringLiteral("El valor de ") + texto + QStringLiteral(" es incorrecto."))
                    .toStdString());
        }
        argumentos.push_back(valorDe(texto, valor));
    }
    return m_formula.Evaluate(argumentos);
}

QString EvaluadorFormula::TextoResultado(long double resultado) {
    return QStringLiteral("El resultado de la fórmula es : ") + FormatoGeneral(resultado);
}

QString FormatoGeneral(long double valor) {
    if (std::isnan(valor))
        return QStringLiteral("NAN");
    if (std::isinf(valor))
        return valor > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    char texto[64];
    // uselocale changes the calling thread alone and is put back right after, so no other thread
    // sees the switch.
    const locale_t anterior = uselocale(localeC());
    std::snprintf(texto, sizeof texto, "%.15Lg", valor);
    uselocale(anterior);
    QString s = QString::fromLatin1(texto);
    const qsizetype e = s.indexOf(u'e');
    if (e >= 0) {
        // "1.5e+20" is written "1.5E20", "1e-07" "1E-7".
        QString exponente = s.mid(e + 1);
        const bool negativo = exponente.startsWith(u'-');
        // printf writes a sign after the "e" in any case, so one character goes; the loop then
        // drops padding zeros but keeps the last digit.
        exponente.remove(0, 1);
        while (exponente.size() > 1 && exponente.startsWith(u'0'))
            exponente.remove(0, 1);
        s = s.left(e) + QStringLiteral("E") + (negativo ? QStringLiteral("-") : QString()) +
            exponente;
    }
    return s;
}

}  // namespace sa::storeadmin
