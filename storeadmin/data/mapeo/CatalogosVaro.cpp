// The reference tables' record mappers, comparers and assigners (see CatalogosVaro.h).
#include "mapeo/CatalogosVaro.h"

#include "mapeo/RegistroErp.h"
#include "redondeo/Matematicas.h"
#include "tabledb/TableDb.h"

#include <QDate>

#include <cstdint>
#include <span>

namespace sa::mapeo::catalogo {

using sa::tabledb::Table;
namespace r = registro;

namespace {

// Moves fixed-layout ERP records into store rows and tells whether a row still matches its record,
// working from column tables that pair a store column with a byte offset and a kind. For
// currencies, policies and concepts the same table drives asigna, which writes the columns, and
// compara, which lays the row's values over a copy of the record. The Agrega routines append
// through agrega, after a key lookup where they have one; the Asigna routines go through reescribe
// on the row the caller has already positioned. What a plain column copy can't express, such as
// keys and the concept's kind, is set by the lambdas they pass.
enum class Tipo {
    Texto,     // blank-padded text of `largo` bytes
    Caracter,  // one character
    Real,      // 8-byte double
    Sencillo,  // 4-byte single
    Byte,      // one byte taken as a number 0..255
    Fecha,     // day, month, year - 1900
};

// One column of a store table and where the record holds it.
struct Campo {
    const char* columna;
    // Byte offset from the start of the record, counted from 0.
    int at;
    Tipo tipo;
    // Must be given for Texto, or only one byte is copied. Caracter relies on the default of 1,
    // and the other kinds carry their own width: 8, 4, 1 and 3 bytes.
    int largo = 1;
};

QString col(const char* c) {
    return QString::fromLatin1(c);
}

// The cast keeps bytes above 127 positive where char is signed: 0xC8 reads as 200, not -56.
unsigned char byte(const std::string& registro, int at) {
    return static_cast<unsigned char>(registro[static_cast<std::size_t>(at)]);
}

// The columns from the record (the row in edit or insert state).
void asigna(Table& fila, const std::string& registro, std::span<const Campo> campos) {
    // The record must reach the end of the last field listed, since the readers in RegistroErp.h
    // take bytes at the offset without checking the length.
    for (const Campo& c : campos) {
        const QString columna = col(c.columna);
        switch (c.tipo) {
            case Tipo::Texto:
            case Tipo::Caracter:
                fila.setValue(columna, r::texto(registro, c.at, c.largo));
                break;
            case Tipo::Real:
                fila.setValue(columna, r::numero<double>(registro, c.at));
                break;
            case Tipo::Sencillo:
                fila.setValue(columna, static_cast<double>(r::numero<float>(registro, c.at)));
                break;
            case Tipo::Byte:
                fila.setValue(columna, static_cast<int>(byte(registro, c.at)));
                break;
            case Tipo::Fecha: {
                const QDate fecha = r::fecha(registro, c.at);
                // Bytes that make no calendar date, such as day 31 of month 2, empty the column
                // just as a zero year byte does.
                if (fecha.isValid())
                    fila.field(columna).setDate(fecha);
                else
                    fila.field(columna).clear();
                break;
            }
        }
    }
}

// The record comparison rule over the columns.
bool compara(Table& fila, const std::string& registro, std::span<const Campo> campos) {
    // Both sides start as the same record and only the listed fields are laid in, so bytes no
    // column covers can't cause a difference.
    r::Comparacion comparacion(registro);
    for (const Campo& c : campos) {
        const auto campo = fila.field(col(c.columna));
        switch (c.tipo) {
            case Tipo::Texto:
                comparacion.texto(c.at, c.largo, campo.asString());
                break;
            case Tipo::Caracter:
                comparacion.caracter(c.at, campo.asString());
                break;
            case Tipo::Real:
                comparacion.numero(c.at, campo.asFloat());
                break;
            case Tipo::Sencillo:
                // The store holds the single widened to a double. Narrowing it back gives the same
                // 4 bytes, and the float type makes numero lay 4 bytes rather than 8.
                comparacion.numero(c.at, static_cast<float>(campo.asFloat()));
                break;
            case Tipo::Byte:
                // The type sets how many bytes are laid: a plain int would overwrite the three
                // bytes after this one.
                comparacion.numero(c.at, static_cast<std::uint8_t>(campo.asInteger()));
                break;
            case Tipo::Fecha:
                // An empty column becomes a null date, laid as three zero bytes, which is also
                // what the record's side is turned into when it holds no date.
                comparacion.fecha(c.at, campo.isNull() ? QDate() : campo.asDate());
                break;
        }
    }
    return comparacion.iguales();
}

// Appends the record as a new row with these columns (and the key, set by `clave`).
template <typename Clave>
bool agrega(Table& tabla, const std::string& registro, std::span<const Campo> campos, Clave clave) {
    try {
        tabla.append();
        // The key goes in before the post, while the row is still in insert state.
        clave();
        asigna(tabla, registro, campos);
        tabla.post();
        return true;
    } catch (const std::exception&) {
        // The cancel may fail too, for instance when append itself failed, and that second failure
        // must not replace the false answer.
        try {
            tabla.cancel();
        } catch (const std::exception&) {
        }
        return false;
    }
}

// Edits the current row and posts it with these columns.
template <typename Extra>
void reescribe(Table& fila, const std::string& registro, std::span<const Campo> campos,
               Extra extra) {
    // Edit stays outside the try: if it fails, no change has been started that would need
    // cancelling.
    fila.edit();
    try {
        asigna(fila, registro, campos);
        extra();
        fila.post();
    } catch (...) {
        // Unlike agrega, the failure goes on to the caller. A failing cancel is swallowed here so
        // that the rethrow below still carries the first exception.
        try {
            fila.cancel();
        } catch (const std::exception&) {
        }
        throw;
    }
}

constexpr Campo kLinea[] = {
    {"DESC_LIN", linea::kDescripcion, Tipo::Texto, linea::kLargoDescripcion}};

// With the 2-byte key in front, the fields follow each other without gaps up to byte 39, which
// completes the 40 bytes of kLargo.
constexpr Campo kMoneda[] = {
    {"DESCR", moneda::kDescripcion, Tipo::Texto, 20},
    {"SIMBOLO", moneda::kSimbolo, Tipo::Texto, 4},
    {"TCAMBIO", moneda::kTipoCambio, Tipo::Sencillo},
    {"FULTCAMB", moneda::kFecha, Tipo::Fecha},
    {"SIMBWIN", moneda::kSimbWin, Tipo::Caracter},
    {"FMTWIN", moneda::kFmtWin, Tipo::Caracter},
    {"DESLIZ", moneda::kDesliz, Tipo::Sencillo},
    {"AUTODESLIZ", moneda::kAutoDesliz, Tipo::Caracter},
};

// Each offset is the previous one plus its width: VAL at 91 takes 8 bytes, so LIMUNIVTA starts at
// 99, and NUMUNIVEN at 107 ends the 115-byte record. A changed width shifts all that follow.
constexpr Campo kPolitica[] = {
    {"DESCR", 0, Tipo::Texto, 20},      {"ST", 20, Tipo::Caracter},
    {"CLV_INI", 21, Tipo::Texto, 16},   {"CLV_FIN", 37, Tipo::Texto, 16},
    {"LIN_PROD", 53, Tipo::Texto, 6},   {"VOL_MIN", 59, Tipo::Real},
    {"CLIE", 67, Tipo::Texto, 5},       {"CLAS_CLIE", 72, Tipo::Texto, 6},
    {"V_DFECH", 78, Tipo::Fecha},       {"DHRA", 81, Tipo::Byte},
    {"DMIN", 82, Tipo::Byte},           {"V_HFECH", 83, Tipo::Fecha},
    {"HHRA", 86, Tipo::Byte},           {"HMIN", 87, Tipo::Byte},
    {"T_POL", 88, Tipo::Caracter},      {"PRC_MON", 89, Tipo::Caracter},
    {"LISTA_PREC", 90, Tipo::Caracter}, {"VAL", 91, Tipo::Real},
    {"LIMUNIVTA", 99, Tipo::Real},      {"NUMUNIVEN", 107, Tipo::Real},
};

// The concept's kind is kept upper-cased (it is compared as kept).
constexpr Campo kConcepto[] = {
    {"DESCR", concepto::kDescripcion, Tipo::Texto, 17},
    {"CUEN_CONT", concepto::kCuenta, Tipo::Texto, 28},
    {"CON_REFER", concepto::kReferencia, Tipo::Caracter},
    {"GEN_CPTO", concepto::kGenera, Tipo::Byte},
    {"T_CRED", concepto::kCredito, Tipo::Caracter},
};

// Both the writers and the comparison take the kind from here, so a record holding a lower-case
// letter still equals its upper-cased row.
QString tipoConcepto(const std::string& registro) {
    return r::texto(registro, concepto::kTipo, 1).toUpper();
}

// A tax scheme's "applies" byte as the store keeps it: '0' to '3', any other value '0'.
QString aplica(const std::string& registro, int at) {
    // The byte is a number, not a digit character: 2 gives '2', while 7 gives '0', and so does the
    // character '2', whose value is 50.
    const unsigned char b = byte(registro, at);
    return QString(QChar(u'0' + (b <= 3 ? b : 0)));
}

}  // namespace

QString ClaveLinea(const std::string& registro) {
    return r::texto(registro, linea::kClave, linea::kLargoClave);
}

// Blanks go on both sides, so " 1" and "1 " both give the key "1".
QString ClaveMoneda(const std::string& registro) {
    return r::texto(registro, moneda::kClave, moneda::kLargoClave).trimmed();
}

int ClaveConcepto(const std::string& registro) {
    return byte(registro, concepto::kNumero);
}

bool AgregaLinea(Table& tabla, const std::string& registro) {
    // The lookup runs outside agrega, so an exception from it reaches the caller instead of
    // becoming false.
    const QString clave = ClaveLinea(registro);
    if (tabla.findKey({clave}))
        return false;
    return agrega(tabla, registro, kLinea,
                  [&] { tabla.setValue(QStringLiteral("CLV_LIN"), clave); });
}

bool AgregaMoneda(Table& tabla, const std::string& registro) {
    const QString clave = ClaveMoneda(registro);
    if (tabla.findKey({clave}))
        return false;
    return agrega(tabla, registro, kMoneda,
                  [&] { tabla.setValue(QStringLiteral("NUM_MONED"), clave); });
}

// No key is looked up, so nothing here stops the same policy from being appended twice.
bool AgregaPolitica(Table& tabla, const std::string& registro) {
    return agrega(tabla, registro, kPolitica, [] {});
}

bool AgregaConceptoCxC(Table& tabla, const std::string& registro) {
    const int clave = ClaveConcepto(registro);
    if (tabla.findKey({clave}))
        return false;
    return agrega(tabla, registro, kConcepto, [&] {
        tabla.setValue(QStringLiteral("NUM_CPTO"), clave);
        tabla.setValue(QStringLiteral("TIPO"), tipoConcepto(registro));
    });
}

bool AgregaEsquemaImpuestos(Table& tabla, const std::string& registro) {
    constexpr Campo kEsquema[] = {{"DESCRIPESQ", 2, Tipo::Texto, 40}};
    return agrega(tabla, registro, kEsquema, [&] {
        tabla.setValue(QStringLiteral("CVEESQIMPU"), r::texto(registro, 0, 2).trimmed());
        for (int i = 0; i < 4; ++i) {
            // Four 5-byte groups follow the 2-byte key and the 40-byte description, each a 4-byte
            // single and its "applies" byte. For i = 3 the single is at 57 and the byte at 61, the
            // last of the 62.
            const int at = 42 + 5 * i;
            const QString n = QString::number(i + 1);
            tabla.setValue(QStringLiteral("IMPUESTO") + n,
                           sa::storeadmin::Redondea(r::numero<float>(registro, at), 5));
            tabla.setValue(QStringLiteral("IMP%1APLICA").arg(n), aplica(registro, at + 4));
        }
    });
}

// With a single column, the row's text is checked directly against what asigna would write.
bool ComparaLinea(Table& fila, const std::string& registro) {
    return fila.field(QStringLiteral("DESC_LIN")).asString() ==
           r::texto(registro, linea::kDescripcion, linea::kLargoDescripcion);
}

bool ComparaMoneda(Table& fila, const std::string& registro) {
    return compara(fila, registro, kMoneda);
}

bool ComparaPolitica(Table& fila, const std::string& registro) {
    return compara(fila, registro, kPolitica);
}

bool ComparaConceptoCxC(Table& fila, const std::string& registro) {
    // TIPO is left out of kConcepto because the rule would compare the raw byte, and 'c' would
    // never equal the stored 'C'.
    if (!compara(fila, registro, kConcepto))
        return false;
    return fila.field(QStringLiteral("TIPO")).asString() == tipoConcepto(registro);
}

// Only the description is rewritten, never the key, so the table must already stand on the row of
// this record.
void AsignaLinea(Table& fila, const std::string& registro) {
    reescribe(fila, registro, kLinea, [] {});
}

void AsignaMoneda(Table& fila, const std::string& registro) {
    reescribe(fila, registro, kMoneda, [] {});
}

void AsignaPolitica(Table& fila, const std::string& registro) {
    reescribe(fila, registro, kPolitica, [] {});
}

void AsignaConceptoCxC(Table& fila, const std::string& registro) {
    reescribe(fila, registro, kConcepto,
              [&] { fila.setValue(QStringLiteral("TIPO"), tipoConcepto(registro)); });
}

}  // namespace sa::mapeo::catalogo
