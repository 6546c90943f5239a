#pragma once
// EnviosData: the shipment types of the zones (ENVIOS) as the shipment-type editor
// loads and saves them, without widgets.
//
// A row's CVE_TFLETE is the next consecutive "CVE_TFLETE" number; the key "EFIJO" (any
// letter case) is the fixed shipment, which is never changed nor deleted here. Without
// an exception FORMULAE and TXTFORMULAE hold "0" and CANT_MAX 0. Before a formula (and
// the exception formula, when there is one) is written it is compiled with the freight
// formula parser, the store's variables standing as aliases of their parameters; a
// formula that does not compile is refused with the parser's text and position and
// nothing is written. Every write is one transaction with its BENVIOS row.

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace sa::tabledb {
class Database;
}

namespace sa::changelog {
class TdtmBitacora;
}

namespace sa::storeadmin {

inline constexpr const char* kEnvioFijo = "EFIJO";
inline constexpr const char* kTextoEntrega =
    "El pedido será entregado durante las próximas 24 horas ";

struct Envio {
    QString nombre;
    QString formula;
    QString txtFormula;
    QString textoEntrega;
    bool excepcion = false;
    QString formulaE;
    QString txtFormulaE;
    double cantMax = 0;
};

class EnviosData {
public:
    // `variables`: the store's formula variables (Tienda.ini), variable i standing for
    // parameter i.
    EnviosData(tabledb::Database& tienda, QStringList variables);
    ~EnviosData();
    EnviosData(const EnviosData&) = delete;
    EnviosData& operator=(const EnviosData&) = delete;

    static bool EsFijo(const QString& clave);
    // The parser's text for a formula that does not compile ("Error de sintaxis en la
    // posición n"), nothing when it compiles. `posicion`, when given, receives the
    // 0-based index in `formula` where the parser stopped (-1 when it names none).
    std::optional<QString> ErrorFormula(const QString& formula, int* posicion = nullptr) const;
    // The symbol of the store's currency: TIENDAS.CVE_MONEDA of the registry looked up
    // in the store's MONEDAS; empty when either is missing.
    static QString SimboloMoneda(tabledb::Database& registro, tabledb::Database& tienda,
                                 int numTienda);

    // The row as the editor shows it: an empty formula as "0.00"; without exception
    // the limit 0, the exception formula "0.00" and no description.
    std::optional<Envio> Carga(const QString& clave);
    // Appends a new shipment type of the zone; answers its key. Throws sa::UserError
    // with the parser's text for a formula that does not compile.
    QString GuardaNuevo(const QString& zona, const Envio& envio);
    // Writes the row's columns (not the key nor the zone); false for the fixed
    // shipment or a missing key, nothing written. Throws as GuardaNuevo.
    bool GuardaCambios(const QString& clave, const Envio& envio);
    // Deletes one shipment type of the zone (never the fixed one), logged '-'.
    bool Elimina(const QString& zona, const QString& clave);

    // A row of the zone with that name (letter case ignored).
    bool ExisteEnZona(const QString& zona, const QString& nombre);
    // A row of any zone above it with that name; false for the root.
    bool ExisteArriba(const QString& zona, const QString& nombre);

private:
    void checa(const Envio& envio) const;
    struct Formula;

    tabledb::Database& m_tienda;
    std::unique_ptr<Formula> m_formula;
    std::unique_ptr<changelog::TdtmBitacora> m_bitacora;
};

namespace envios {
inline constexpr const char* kEnvioFijoProtegido =
    "El envío fijo no puede modificarse ni eliminarse.";
}

}  // namespace sa::storeadmin
