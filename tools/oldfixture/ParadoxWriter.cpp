/*
 * Turns in-memory table descriptions into Paradox files in a folder. EscribeTablaParadox hands
 * fields and rows to pxlib, while EscribeValidaciones and EscribeIndiceSecundario assemble a byte
 * string themselves and store it through escribe. The three do not read each other's output, so a
 * caller must pass the same TablaParadox to each for the files to agree. Field widths come from
 * longitudEnRegistro and day numbers from diaParadox on both routes. Two byte orders are in use:
 * field values are big-endian (ponEntero, ponReal), header numbers little-endian (pon16, pon32).
 */
#include "oldfixture/ParadoxWriter.h"

#include "error/Error.h"
#include "win/Cp1252.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTime>

// pxlib's header declares its functions without C linkage.
extern "C" {
#include <paradox.h>
}

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace sa::oldfixture {
namespace {

// Days from 1 January of the year 1 as the format counts them.
constexpr long kDiaCero = 1721425;

// Width in bytes of a field inside a record. Alpha and Memo take the length given with the field;
// the other types have a fixed width, and the default branch covers Long, AutoInc, Date and Time.
// A new type of another width needs its own case, or it silently gets 4.
int longitudEnRegistro(const CampoParadox& c) {
    switch (c.tipo) {
        case TipoParadox::Alpha:
        case TipoParadox::Memo:
            return c.longitud;
        case TipoParadox::Short:
            return 2;
        case TipoParadox::Logical:
            return 1;
        case TipoParadox::Currency:
        case TipoParadox::Number:
        case TipoParadox::Timestamp:
            return 8;
        default:
            return 4;
    }
}

struct Documento {
    pxdoc_t* doc = PX_new();
    // Runs also when an exception leaves EscribeTablaParadox, so the document is released on that
    // path too. PX_close comes first because it still needs the document that PX_delete frees.
    ~Documento() {
        if (doc) {
            PX_close(doc);
            PX_delete(doc);
        }
    }
};

// pxlib returns a serial day number, 1721426 for 1 January of the year 1, so that date becomes day
// 1 after the subtraction.
long diaParadox(const QDate& d) {
    return PX_GregorianToSdn(d.year(), d.month(), d.day()) - kDiaCero;
}

// Values as a record holds them: numbers big-endian with the sign bit flipped, a
// double's bits all inverted when negative, texts in Windows-1252 padded with zeros.
void ponEntero(std::string& out, std::int64_t v, int bytes) {
    // The mask drops the sign extension above the wanted width, and flipping the top bit makes
    // byte order follow numeric order: in 2 bytes, -1 gives 7F FF, 0 gives 80 00 and 1 gives 80
    // 01. The width must stay below 8, because a shift by 64 bits is undefined.
    const std::uint64_t mascara = (std::uint64_t(1) << (bytes * 8)) - 1;
    const std::uint64_t u =
        (static_cast<std::uint64_t>(v) & mascara) ^ (std::uint64_t(1) << (bytes * 8 - 1));
    for (int i = bytes - 1; i >= 0; --i)
        out += static_cast<char>((u >> (8 * i)) & 0xFF);
}

void ponReal(std::string& out, double d) {
    std::uint64_t u = 0;
    std::memcpy(&u, &d, sizeof u);
    // Keeps byte order equal to numeric order for doubles: 1.0 (3FF0...) becomes BFF0..., and -1.0
    // (BFF0...) becomes 400FFF.... Negative zero passes the >= test and gives the same bytes as
    // zero.
    u = d >= 0 ? (u | (std::uint64_t(1) << 63)) : ~u;
    for (int i = 7; i >= 0; --i)
        out += static_cast<char>((u >> (8 * i)) & 0xFF);
}

// The marker counts just for date and time types and when the variant really holds a string. In an
// Alpha field the same text is an ordinary value.
bool esHoy(const CampoParadox& c, const QVariant& v) {
    return (c.tipo == TipoParadox::Date || c.tipo == TipoParadox::Time ||
            c.tipo == TipoParadox::Timestamp) &&
           v.typeId() == QMetaType::QString && v.toString() == QLatin1String(kHoy);
}

std::string bytesValor(const CampoParadox& c, const QVariant& v) {
    const int largo = longitudEnRegistro(c);
    std::string out;
    // Tested before the type, so a blank of any type, even a Memo, is a run of zeros as wide as
    // the field. EscribeValidaciones relies on this for its "today" entries.
    if (v.isNull())
        return std::string(static_cast<std::size_t>(largo), '\0');
    switch (c.tipo) {
        case TipoParadox::Alpha:
            out = sa::win::cp1252::fromUtf8(v.toString().toStdString()).bytes;
            // Pads and cuts alike: in a field of 5, "abc" becomes 61 62 63 00 00, and a longer
            // text loses its tail.
            out.resize(static_cast<std::size_t>(largo), '\0');
            break;
        case TipoParadox::Short:
            ponEntero(out, v.toLongLong(), 2);
            break;
        case TipoParadox::Long:
        case TipoParadox::AutoInc:
            ponEntero(out, v.toLongLong(), 4);
            break;
        case TipoParadox::Currency:
        case TipoParadox::Number:
            ponReal(out, v.toDouble());
            break;
        case TipoParadox::Logical:
            // The high bit tells a false value (80) from a blank one (00); true is 81.
            out += static_cast<char>(0x80 | (v.toBool() ? 1 : 0));
            break;
        case TipoParadox::Date:
            ponEntero(out, diaParadox(v.toDate()), 4);
            break;
        case TipoParadox::Time:
            ponEntero(out, v.toTime().msecsSinceStartOfDay(), 4);
            break;
        case TipoParadox::Timestamp: {
            const QDateTime t = v.toDateTime();
            // Milliseconds on the same day count as a Date field: noon of day 1 is 86400000 +
            // 43200000. EscribeTablaParadox computes its timestamps the same way, so limits and
            // rows are comparable.
            ponReal(out, static_cast<double>(diaParadox(t.date())) * 86400000.0 +
                             t.time().msecsSinceStartOfDay());
            break;
        }
        case TipoParadox::Memo:
            throw Error("a memo takes no validity values");
    }
    return out;
}

// Overwrites two bytes in place, low byte first; the string must already reach past `en` + 1.
void pon16(std::string& out, std::size_t en, int v) {
    out[en] = static_cast<char>(v & 0xFF);
    out[en + 1] = static_cast<char>((v >> 8) & 0xFF);
}

void pon32(std::string& out, std::size_t en, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[en + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

void escribe(const QString& archivo, const std::string& bytes) {
    QFile f(archivo);
    // A short write counts as a failure, just like a file that does not open.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size()))
        throw Error(("cannot write " + archivo).toStdString());
}

std::string nombreTabla(const TablaParadox& tabla) {
    std::string nombre = (tabla.nombre + QStringLiteral(".DB")).toStdString();
    // The name has a fixed width of 79 bytes, so the field names that follow it start at a
    // predictable place.
    nombre.resize(79, '\0');
    return nombre;
}

}  // namespace

void EscribeValidaciones(const QString& carpeta, const TablaParadox& tabla,
                         const std::vector<ValidacionParadox>& validaciones) {
    std::string val(0x35, '\0');
    val[0x00] = 1;     // change count
    val[0x01] = 0x09;  // version
    val[0x02] = static_cast<char>(validaciones.size());
    for (const ValidacionParadox& v : validaciones) {
        // Fields are numbered from 1. A number of 0 or one past the last field makes at() throw
        // std::out_of_range before a file is written.
        const CampoParadox& c = tabla.campos.at(static_cast<std::size_t>(v.campo - 1));
        std::string entrada(0x1D, '\0');
        entrada[0x00] = static_cast<char>(v.campo);
        const QVariant* valores[] = {&v.minimo, &v.maximo, &v.defecto};
        // Offsets of the three indicators, parallel to `valores`. An indicator left at zero means
        // that no value follows; present values are packed in this order. A Short field with a
        // minimum and a default thus takes 29 + 2 + 2 bytes, with a zero at 0x10.
        const std::size_t indicadores[] = {0x0C, 0x10, 0x14};
        std::string cola;
        for (int i = 0; i < 3; ++i) {
            if (valores[i]->isNull())
                continue;
            if (esHoy(c, *valores[i])) {
                // "Today" or "now": the indicator says so, the value stays blank.
                pon32(entrada, indicadores[i], 0x6B000002u);
                // The blank keeps its full width, so the values after it stay where a reader
                // expects them.
                cola += bytesValor(c, QVariant());
                continue;
            }
            pon32(entrada, indicadores[i], 0x6B000001u);
            cola += bytesValor(c, *valores[i]);
        }
        entrada[0x1C] = v.requerido ? 1 : 0;
        val += entrada + cola;
    }
    std::string pie(6, '\0');
    // The footer repeats the table's structure: the field count, four zero bytes, the field
    // numbers, type and width pairs, the table name and the zero-terminated field names.
    pon16(pie, 0, static_cast<int>(tabla.campos.size()));
    for (std::size_t i = 0; i < tabla.campos.size(); ++i) {
        std::string numero(2, '\0');
        pon16(numero, 0, static_cast<int>(i + 1));
        pie += numero;
    }
    for (const CampoParadox& c : tabla.campos) {
        pie += static_cast<char>(c.tipo);
        pie += static_cast<char>(longitudEnRegistro(c));
    }
    pie += nombreTabla(tabla);
    for (const CampoParadox& c : tabla.campos)
        pie += c.nombre + '\0';
    // Must follow the loop and precede the joining of `pie`: the size of `val` at this point is
    // the file offset where the footer starts, 0x35 when there are no checks.
    pon32(val, 0x09, static_cast<std::uint32_t>(val.size()));
    escribe(QDir(carpeta).filePath(tabla.nombre + QStringLiteral(".VAL")), val + pie);
}

void EscribeIndiceSecundario(const QString& carpeta, const TablaParadox& tabla,
                             const IndiceParadox& indice, int n) {
    const bool uno = indice.campos.size() == 1;
    std::vector<int> numeros = indice.campos;
    // An index record holds the indexed fields, then the primary key, then the Hint. For an index
    // on field 3 of a table with one key field, the numbers end up as 3, 1, 0.
    for (int i = 1; i <= tabla.camposLlave; ++i)
        numeros.push_back(i);
    std::vector<std::pair<char, int>> tipos;
    std::vector<std::string> nombres;
    int registro = 0;
    for (std::size_t i = 0; i < numeros.size(); ++i) {
        const CampoParadox& c = tabla.campos.at(static_cast<std::size_t>(numeros[i] - 1));
        tipos.emplace_back(static_cast<char>(c.tipo), longitudEnRegistro(c));
        // In a single-field index the first column loses its own name here; the real one goes at
        // the end of the header, after "ascii".
        nombres.push_back(uno && i == 0 ? std::string("Sec Key") : c.nombre);
        registro += longitudEnRegistro(c);
    }
    tipos.emplace_back(static_cast<char>(TipoParadox::Short), 2);  // Hint
    nombres.emplace_back("Hint");
    numeros.push_back(0);
    registro += 2;
    const int campos = static_cast<int>(tipos.size());

    std::string x(0x78, '\0');
    pon16(x, 0x00, registro);
    pon16(x, 0x02, 0x800);
    x[0x04] = uno ? 5 : 8;
    x[0x05] = 1;
    x[0x15] = uno ? static_cast<char>(indice.campos.front()) : 0;
    pon16(x, 0x21, campos);
    // The second count leaves out the Hint column.
    pon16(x, 0x23, campos - 1);
    x[0x39] = 0x09;
    x[0x55] = indice.descendente ? 0x11 : 0x01;
    for (const auto& [tipo, largo] : tipos) {
        x += tipo;
        x += static_cast<char>(largo);
    }
    x += std::string(4 + 4 * static_cast<std::size_t>(campos), '\0');
    x += nombreTabla(tabla);
    for (const std::string& nombre : nombres)
        x += nombre + '\0';
    for (int numero : numeros) {
        std::string dos(2, '\0');
        pon16(dos, 0, numero);
        x += dos;
    }
    x += std::string("ascii") + '\0';
    x += (uno ? tabla.campos.at(static_cast<std::size_t>(indice.campos.front() - 1)).nombre
              : indice.nombre.toStdString()) +
         '\0';
    // Checked before the resize, which would otherwise cut off the trailing names without a sign.
    if (x.size() > 0x800)
        throw Error("the header of an index file holds 2048 bytes");
    x.resize(0x800, '\0');
    // A single-field index is named by its field, in two upper-case hexadecimal digits, and
    // ignores `n`: field 10 gives .X0A. An index over several fields with `n` 1 gives .XG1.
    const QString extension =
        uno ? QStringLiteral(".X%1").arg(indice.campos.front(), 2, 16, QLatin1Char('0')).toUpper()
            : QStringLiteral(".XG%1").arg(n, 1, 16).toUpper();
    escribe(QDir(carpeta).filePath(tabla.nombre + extension), x);
}

void EscribeTablaParadox(const QString& carpeta, const TablaParadox& tabla) {
    const QString archivo = QDir(carpeta).filePath(tabla.nombre + QStringLiteral(".DB"));
    const QString blobs = QDir(carpeta).filePath(tabla.nombre + QStringLiteral(".MB"));
    // The blob file is removed as well, so a table that no longer has memos does not keep the old
    // one beside it.
    QFile::remove(archivo);
    QFile::remove(blobs);
    PX_boot();
    Documento d;
    const int n = static_cast<int>(tabla.campos.size());
    // pxlib takes the field array and frees it with the document.
    auto* campos = static_cast<pxfield_t*>(d.doc->malloc(d.doc, sizeof(pxfield_t) * n, "campos"));
    bool conBlobs = false;
    for (int i = 0; i < n; ++i) {
        const CampoParadox& c = tabla.campos[i];
        campos[i].px_fname = PX_strdup(d.doc, c.nombre.c_str());
        campos[i].px_ftype = static_cast<char>(c.tipo);
        campos[i].px_flen = longitudEnRegistro(c);
        campos[i].px_fdc = 0;
        conBlobs = conBlobs || c.tipo == TipoParadox::Memo;
    }
    if (PX_create_file(d.doc, campos, n, QFile::encodeName(archivo).constData(),
                       tabla.camposLlave > 0 ? pxfFileTypIndexDB : pxfFileTypNonIndexDB) < 0)
        throw Error(("pxlib cannot create " + archivo).toStdString());
    if (tabla.camposLlave > 0)
        PX_set_value(d.doc, "numprimkeys", static_cast<float>(tabla.camposLlave));
    // The blob file is attached before the first insert, since memo values go into it.
    if (conBlobs && PX_set_blob_file(d.doc, QFile::encodeName(blobs).constData()) < 0)
        throw Error(("pxlib cannot create " + blobs).toStdString());

    for (const QVariantList& fila : tabla.filas) {
        // Sized once per row and not resized afterwards: pxlib receives pointers into `valores`
        // and `textos`, which must stay put until PX_insert_record returns.
        std::vector<pxval_t> valores(n);
        std::vector<pxval_t*> punteros(n);
        std::vector<std::string> textos(n);
        for (int i = 0; i < n; ++i) {
            pxval_t& v = valores[i];
            std::memset(&v, 0, sizeof v);
            punteros[i] = &v;
            const CampoParadox& c = tabla.campos[i];
            v.type = static_cast<int>(c.tipo);
            // A row shorter than the field list leaves the remaining fields blank; surplus values
            // are ignored.
            const QVariant valor = i < fila.size() ? fila[i] : QVariant();
            if (valor.isNull()) {
                v.isnull = 1;
                continue;
            }
            switch (c.tipo) {
                case TipoParadox::Alpha:
                case TipoParadox::Memo:
                    textos[i] = sa::win::cp1252::fromUtf8(valor.toString().toStdString()).bytes;
                    break;
                case TipoParadox::Short:
                case TipoParadox::Long:
                case TipoParadox::AutoInc:
                    // Plain numbers are enough on this route, because pxlib does the record
                    // encoding that ponEntero and ponReal do for the companion files.
                    v.value.lval = valor.toLongLong();
                    break;
                case TipoParadox::Logical:
                    v.value.lval = valor.toBool() ? 1 : 0;
                    break;
                case TipoParadox::Currency:
                case TipoParadox::Number:
                    v.value.dval = valor.toDouble();
                    break;
                case TipoParadox::Date:
                    v.value.lval = diaParadox(valor.toDate());
                    break;
                case TipoParadox::Time:
                    v.value.lval = valor.toTime().msecsSinceStartOfDay();
                    break;
                case TipoParadox::Timestamp: {
                    const QDateTime t = valor.toDateTime();
                    v.value.dval = static_cast<double>(diaParadox(t.date())) * 86400000.0 +
                                   t.time().msecsSinceStartOfDay();
                    break;
                }
            }
            if (c.tipo == TipoParadox::Alpha || c.tipo == TipoParadox::Memo) {
                // An empty text is stored as a blank, so it cannot be told from a null afterwards.
                if (textos[i].empty()) {
                    v.isnull = 1;
                    continue;
                }
                v.value.str.val = textos[i].data();
                v.value.str.len = static_cast<int>(textos[i].size());
            }
        }
        if (PX_insert_record(d.doc, punteros.data()) < 0)
            throw Error(("pxlib cannot write a row of " + archivo).toStdString());
    }
}

}  // namespace sa::oldfixture
