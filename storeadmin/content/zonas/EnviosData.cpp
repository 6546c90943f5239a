/*
 * Keeps the ENVIOS rows of one store: reading them into an Envio, checking their formulas, writing
 * and deleting them, and answering whether a name is taken. The two saving methods pass through
 * checa before they touch a table, then share escribe and graba to fill and post the row. Each
 * writing method posts or deletes first, registers the movement next and commits last, so an
 * exception on the way leaves neither the row nor its log entry. The formula library is filled
 * once, in the constructor, and shared by each later compilation.
 */
#include "zonas/EnviosData.h"

#include "changelog/MBitacora.h"
#include "error/Error.h"
#include "formulas/FC.h"
#include "formulas/FCLib.h"
#include "principal/Consecutivos.h"
#include "tabledb/TableDb.h"

#include <algorithm>

namespace sa::storeadmin {

using namespace sa::tabledb;
namespace Mov = changelog::Movimiento;

namespace {

// The aliases every store's formulas have, before the store's own variables (the same
// four the formula window gives).
const char* const kAliasesFijos[][2] = {
    {"PRECIO_ENVIOVARO", "%0"},
    {"PEDIDO_MONTO", "%1"},
    {"PEDIDO_PESO", "%2"},
    {"PEDIDO_VOLUMEN", "%3"},
};

QString texto(Table& t, const char* campo) {
    return t.field(QString::fromLatin1(campo)).asString().trimmed();
}

// A failed post would leave the table in its append or edit state, so the record is cancelled
// before the error goes on to the caller, whose commit is then not reached.
void graba(Table& t) {
    try {
        t.post();
    } catch (...) {
        t.cancel();
        throw;
    }
}

// The table must already be in append or edit. The key columns are left to the caller, and the "0"
// written without an exception is the mark by which Carga recognises that case.
void escribe(Table& t, const Envio& e) {
    t.setValue(QStringLiteral("TEXTO"), e.nombre.left(40));
    t.setValue(QStringLiteral("FORMULA"), e.formula);
    t.setValue(QStringLiteral("TXTFORMULA"), e.txtFormula);
    t.setValue(QStringLiteral("TEXTO_ENTREGA"), e.textoEntrega);
    t.setValue(QStringLiteral("FORMULAE"), e.excepcion ? e.formulaE : QStringLiteral("0"));
    t.setValue(QStringLiteral("TXTFORMULAE"), e.excepcion ? e.txtFormulaE : QStringLiteral("0"));
    t.setValue(QStringLiteral("CANT_MAX"), e.excepcion ? e.cantMax : 0.0);
}

}  // namespace

struct EnviosData::Formula {
    sa::formulas::TFormulaLib lib;
};

EnviosData::EnviosData(Database& tienda, QStringList variables)
    : m_tienda(tienda),
      m_formula(std::make_unique<Formula>()),
      m_bitacora(std::make_unique<changelog::TdtmBitacora>(tienda)) {
    // The fixed names go in first, so a store variable cannot take one of them. Both sets point at
    // the same parameters: the store's second variable (i = 1) becomes "%1", as PEDIDO_MONTO is.
    for (const auto& [nombre, definicion] : kAliasesFijos)
        m_formula->lib.Aliases().Add(nombre, definicion);
    // A name that is no identifier or is taken (a built-in) is left out.
    for (qsizetype i = 0; i < variables.size(); ++i)
        m_formula->lib.Aliases().Add(variables[i].toStdString(), "%" + std::to_string(i));
}

EnviosData::~EnviosData() = default;

bool EnviosData::EsFijo(const QString& clave) {
    return clave.trimmed().compare(QLatin1String(kEnvioFijo), Qt::CaseInsensitive) == 0;
}

std::optional<QString> EnviosData::ErrorFormula(const QString& formula, int* posicion) const {
    sa::formulas::TFormulaCompilerE compilador;
    compilador.SetLib(&m_formula->lib);
    compilador.SetUnknownNames(false);
    const QString texto = formula.trimmed();
    const int codigo = compilador.Compile(texto.toStdString());
    if (posicion) {
        // The parser counts the code points of the trimmed text from 1.
        *posicion = -1;
        // A positive code is the place where the parser stopped. For "  1+*2" a code of 3 means
        // the "*" of the trimmed text: two blanks are skipped, two characters stepped over, and
        // the index is 4 in the text as the user typed it.
        if (codigo > 0) {
            qsizetype i = 0;
            while (i < formula.size() && formula[i].isSpace())
                ++i;
            // A character outside the basic plane is one code point but two QString units, so it
            // moves the index by 2. The limit below keeps a half pair at the end from giving an
            // index past the text.
            for (int punto = 1; punto < codigo && i < formula.size(); ++punto)
                i += formula[i].isHighSurrogate() ? 2 : 1;
            *posicion = static_cast<int>(std::min(i, formula.size()));
        }
    }
    if (codigo == 0)
        return std::nullopt;
    return QString::fromStdString(sa::formulas::FormulaErrorText(codigo));
}

QString EnviosData::SimboloMoneda(Database& registro, Database& tienda, int numTienda) {
    Table tiendas(registro, QStringLiteral("TIENDAS"));
    tiendas.open();
    if (!tiendas.findKey({numTienda}))
        return {};
    const QString moneda = tiendas.field(QStringLiteral("CVE_MONEDA")).asString().trimmed();
    Query q(tienda, QStringLiteral("SELECT SIMBOLO FROM MONEDAS WHERE NUM_MONED=?"));
    q.bind(1, moneda);
    q.open();
    return q.first() ? q.field(0).asString().trimmed() : QString();
}

// Throws at the first formula that fails. Without an exception formulaE is not compiled, because
// escribe stores "0" in its place.
void EnviosData::checa(const Envio& envio) const {
    if (auto error = ErrorFormula(envio.formula))
        throw sa::UserError(error->toStdString());
    if (envio.excepcion)
        if (auto error = ErrorFormula(envio.formulaE))
            throw sa::UserError(error->toStdString());
}

std::optional<Envio> EnviosData::Carga(const QString& clave) {
    Table t(m_tienda, QStringLiteral("ENVIOS"));
    t.open();
    if (!t.locate(QStringLiteral("CVE_TFLETE"), {clave}, LocateOptions{true, false}))
        return std::nullopt;
    Envio e;
    e.nombre = texto(t, "TEXTO");
    e.formula = texto(t, "FORMULA");
    if (e.formula.isEmpty())
        e.formula = QStringLiteral("0.00");
    e.txtFormula = texto(t, "TXTFORMULA");
    e.textoEntrega = t.field(QStringLiteral("TEXTO_ENTREGA")).asString();
    // Only "0" means no exception. A blank column counts as an exception, and its formula is then
    // shown as "0.00".
    e.excepcion = texto(t, "FORMULAE") != u"0";
    if (e.excepcion) {
        e.cantMax = t.field(QStringLiteral("CANT_MAX")).asFloat();
        e.formulaE = texto(t, "FORMULAE");
        e.txtFormulaE = texto(t, "TXTFORMULAE");
        if (e.formulaE.isEmpty())
            e.formulaE = QStringLiteral("0.00");
    } else {
        e.formulaE = QStringLiteral("0.00");
    }
    return e;
}

QString EnviosData::GuardaNuevo(const QString& zona, const Envio& envio) {
    checa(envio);
    Table t(m_tienda, QStringLiteral("ENVIOS"));
    t.open();
    m_bitacora->tblEnvio().open();
    Transaction transaccion(m_tienda);
    const int numero = ObtenConsecutivo(QStringLiteral("CVE_TFLETE"), t);
    if (numero <= 0)
        throw sa::UserError("Error en:Clave de envío duplicada.");
    const QString clave = QString::number(numero);
    // The drawn number is tested against the table before the append, so a counter that lags
    // behind existing rows gives this message and not a failed post.
    if (t.findKey({zona, clave}))
        throw sa::UserError("Error en:Clave de envío duplicada.");
    t.append();
    t.setValue(QStringLiteral("CVE_ZONA"), zona);
    t.setValue(QStringLiteral("CVE_TFLETE"), clave);
    escribe(t, envio);
    graba(t);
    m_bitacora->RegistraEnvio(zona, clave, Mov::Alta);
    transaccion.commit();
    return clave;
}

// The order of the checks decides the answer: the fixed shipment gives false even with a bad
// formula, while a missing key with a bad formula throws.
bool EnviosData::GuardaCambios(const QString& clave, const Envio& envio) {
    if (EsFijo(clave))
        return false;
    checa(envio);
    Table t(m_tienda, QStringLiteral("ENVIOS"));
    t.open();
    if (!t.locate(QStringLiteral("CVE_TFLETE"), {clave}, LocateOptions{true, false}))
        return false;
    // The caller gives only the key, so the zone the log entry needs is taken from the row found.
    const QString zona = texto(t, "CVE_ZONA");
    m_bitacora->tblEnvio().open();
    Transaction transaccion(m_tienda);
    t.edit();
    escribe(t, envio);
    graba(t);
    m_bitacora->RegistraEnvio(zona, clave, Mov::Cambio);
    transaccion.commit();
    return true;
}

bool EnviosData::Elimina(const QString& zona, const QString& clave) {
    if (EsFijo(clave))
        return false;
    Table t(m_tienda, QStringLiteral("ENVIOS"));
    t.open();
    // The zone is part of the key: a shipment type that exists under another zone is not found and
    // gives false.
    if (!t.findKey({zona, clave}))
        return false;
    m_bitacora->tblEnvio().open();
    Transaction transaccion(m_tienda);
    t.deleteRecord();
    m_bitacora->RegistraEnvio(zona, clave, Mov::Baja);
    transaccion.commit();
    return true;
}

bool EnviosData::ExisteEnZona(const QString& zona, const QString& nombre) {
    Query q(m_tienda, QStringLiteral("SELECT TEXTO FROM ENVIOS WHERE CVE_ZONA=?"));
    q.bind(1, zona);
    q.open();
    // Names are compared here and not in the query, so blanks at the ends and letter case do not
    // count: " express" matches "EXPRESS".
    for (bool hay = q.first(); hay; hay = q.next())
        if (q.field(0).asString().trimmed().compare(nombre.trimmed(), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Climbs from the zone to its parent before each test, so the zone's own rows are left to
// ExisteEnZona. For zone 12 under 5 under the root, it looks in 5, then in the root, and ends with
// false when the root's parent is empty.
bool EnviosData::ExisteArriba(const QString& zona, const QString& nombre) {
    QString actual = zona;
    // A broken parent chain (a loop) stops after a few steps.
    for (int paso = 0; paso < 8; ++paso) {
        Query q(m_tienda, QStringLiteral("SELECT CVE_PADRE FROM ZONAS WHERE CVE_ZONA=?"));
        q.bind(1, actual);
        q.open();
        if (!q.first())
            return false;
        actual = q.field(0).asString().trimmed();
        if (actual.isEmpty())
            return false;
        if (ExisteEnZona(actual, nombre))
            return true;
    }
    return false;
}

}  // namespace sa::storeadmin
