/*
 * Reads the validity checks of an old table from its ".VAL" file and turns them into text for the
 * new table. The file is loaded whole; its header leads to the footer, which must describe the
 * same fields as the table before any entry is trusted to name one. The entries between header and
 * footer vary in length, so they are walked in order, each one's end giving the start of the next.
 * Any mismatch throws, so a caller gets the complete list or none.
 */
#include "dbtranslate/ValidacionesParadox.h"

#include "winqt/QtPaths.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTime>

// pxlib's field type numbers.
extern "C" {
#include <paradox.h>
}

#include <cstdint>

namespace sa::dbtranslate {
namespace {

// Entries start right after the 53 header bytes. Each has a fixed part of 29 bytes, followed by 80
// more when its lookup word is set, so its first value lies 29 or 109 bytes from its start.
constexpr int kCabecera = 0x35;
constexpr int kEntrada = 0x1D;
constexpr int kBusqueda = 0x50;
constexpr qint64 kMaximo = 16 << 20;  // far beyond the checks of 255 fields
// The low word of a value's indicator: 1 a value, 2 "today" / "now" (its bytes are
// then left blank), as the engine's "has value" flags.
constexpr std::uint32_t kHoy = 2;

// Never returns, so the code after each check may rely on what was checked. The user's text names
// the table; `que` carries the technical detail apart from it.
[[noreturn]] void danadas(const QString& tabla, const char* que) {
    throw TablaIlegible((QStringLiteral("Las validaciones de la tabla ") + tabla +
                         QStringLiteral(" están dañadas; no puede traducirse."))
                            .toStdString(),
                        std::nullopt, que);
}

// Seconds are written even when zero if milliseconds follow: 08:30 gives "08:30", but 08:30 and
// 250 ms gives "08:30:00.250".
QString textoHora(const QTime& t) {
    QString texto = t.toString(QStringLiteral("HH:mm"));
    if (t.second() != 0 || t.msec() != 0)
        texto += t.toString(QStringLiteral(":ss"));
    if (t.msec() != 0)
        texto += t.toString(QStringLiteral(".zzz"));
    return texto;
}

// "Today" (a date) or "now" (a time or a moment) as the table database's text; empty
// for the other kinds of field.
QString textoHoy(const CampoParadox& c) {
    switch (c.tipo) {
        case pxfDate:
            return QStringLiteral("CURRENT_DATE");
        case pxfTime:
            return QStringLiteral("CURRENT_TIME");
        case pxfTimestamp:
            return QStringLiteral("CURRENT_TIMESTAMP");
        default:
            return QString();
    }
}

// A value of a check as the table database's text; empty for no value and for the
// kinds of field whose values are not carried over.
QString textoValor(const CampoParadox& c, const unsigned char* datos) {
    // These kinds leave before their bytes are decoded; a minimum on a currency field therefore
    // comes back empty, like no minimum.
    switch (c.tipo) {
        case pxfCurrency:
        case pxfBytes:
        case pxfAutoInc:
        case pxfMemoBLOb:
        case pxfFmtMemoBLOb:
        case pxfBLOb:
        case pxfOLE:
        case pxfGraphic:
            return QString();
        default:
            break;
    }
    const QVariant v = TablaParadox::valorFijo(c, datos);
    if (v.isNull())
        return QString();
    switch (c.tipo) {
        case pxfAlpha:
            return v.toString();
        case pxfShort:
        case pxfLong:
            return QString::number(v.toLongLong());
        case pxfLogical:
            return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        case pxfNumber:
        case pxfBCD:
            // The fewest digits that read back as the same double, with a point whatever the
            // locale: 0.1 gives "0.1".
            return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
        case pxfDate:
            return v.toDate().isValid() ? v.toDate().toString(Qt::ISODate) : QString();
        case pxfTime:
            return v.toTime().isValid() ? textoHora(v.toTime()) : QString();
        case pxfTimestamp: {
            const QDateTime m = v.toDateTime();
            return m.isValid() ? m.date().toString(Qt::ISODate) + u' ' + textoHora(m.time())
                               : QString();
        }
        default:
            return QString();
    }
}

}  // namespace

// Only the last suffix is replaced, so "a.b.db" looks for "a.b.VAL". Empty when no such regular
// file exists.
QString ArchivoValidaciones(const QString& tablaArchivo) {
    const QFileInfo tabla(tablaArchivo);
    const QString val = sa::win::resolvedNoCase(
        tabla.dir().filePath(tabla.completeBaseName() + QStringLiteral(".VAL")));
    return QFileInfo(val).isFile() ? val : QString();
}

QList<ValidacionCampo> LeeValidaciones(const QString& archivo, const QList<CampoParadox>& campos,
                                       const QString& tabla) {
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        throw TablaIlegible(
            (QStringLiteral("No se pueden leer las validaciones de la tabla ") + tabla + u'.')
                .toStdString());
    // Checked before reading, so an oversized file never reaches memory.
    if (f.size() > kMaximo)
        danadas(tabla, "the file is too large");
    const QByteArray contenido = f.readAll();
    const auto* b = reinterpret_cast<const unsigned char*>(contenido.constData());
    const qint64 tamano = contenido.size();
    // Both readers take the low byte first (0x34 0x12 is 0x1234) and check no bounds: the range
    // must be verified before each call.
    const auto u16 = [&](qint64 en) { return int(b[en]) | (int(b[en + 1]) << 8); };
    const auto u32 = [&](qint64 en) {
        return std::uint32_t(b[en]) | (std::uint32_t(b[en + 1]) << 8) |
               (std::uint32_t(b[en + 2]) << 16) | (std::uint32_t(b[en + 3]) << 24);
    };

    // Must come first: it covers the fixed header offsets read below.
    if (tamano < kCabecera)
        danadas(tabla, "the header is cut short");
    if (b[1] < 0x09 || b[1] > 0x0C)
        danadas(tabla, "a version of the file that is not read");
    const int entradas = b[2];
    const std::uint32_t pie = u32(0x09);
    // The sum is made in 64 bits; in 32 bits an offset near the maximum would wrap around and
    // pass.
    if (pie < std::uint32_t(kCabecera) || qint64(pie) + 6 > tamano)
        danadas(tabla, "the footer lies outside the file");

    // The footer: the table's fields by number, type and size.
    const int n = u16(pie);
    // Equal counts also keep `campos[i]` within range below.
    if (n != campos.size())
        danadas(tabla, "the footer describes another number of fields");
    qint64 p = qint64(pie) + 6;
    // Four bytes per field: a two-byte number for each, then a type and size pair for each. Ten
    // fields need 40 bytes.
    if (p + qint64(n) * 4 > tamano)
        danadas(tabla, "the footer is cut short");
    QList<int> numeros;
    for (int i = 0; i < n; ++i, p += 2)
        numeros << u16(p);
    for (int i = 0; i < n; ++i, p += 2) {
        const CampoParadox& c = campos[i];
        // For BCD fields only the type is compared, not the size byte.
        if (b[p] != c.tipo || (c.tipo != pxfBCD && b[p + 1] != c.longitud))
            danadas(tabla, "the footer describes other fields");
    }

    // The entries.
    QList<ValidacionCampo> validaciones;
    QList<int> vistos;
    qint64 en = kCabecera;
    for (int k = 0; k < entradas; ++k) {
        if (en + kEntrada > pie)
            danadas(tabla, "an entry runs into the footer");
        // An entry names its field by number, not position: with numbers 1, 2, 5, an entry for 5
        // belongs to the third field.
        const int campo = static_cast<int>(numeros.indexOf(b[en]));
        if (campo < 0 || vistos.contains(campo))
            danadas(tabla, "an entry names no field, or one twice");
        vistos << campo;
        const CampoParadox& c = campos[campo];
        const int imagen = b[en + 1];
        ValidacionCampo v;
        v.campo = c.nombre;
        v.requerido = b[en + 0x1C] != 0 && c.tipo != pxfAutoInc;
        qint64 valor = en + kEntrada;
        if (u32(en + 0x04) != 0)
            valor += kBusqueda;
        QString* textos[] = {&v.minimo, &v.maximo, &v.defecto};
        const qint64 indicadores[] = {0x0C, 0x10, 0x14};
        // Minimum, maximum and default follow one another, and an absent one takes no room. A
        // 10-byte field with maximum and default but no lookup has them at 29 and 39 from the
        // entry's start.
        for (int i = 0; i < 3; ++i) {
            const std::uint32_t indicador = u32(en + indicadores[i]);
            if (indicador == 0)
                continue;
            if (valor + c.longitud > pie)
                danadas(tabla, "a value runs into the footer");
            *textos[i] = (indicador & 0xFFFF) == kHoy ? textoHoy(c) : textoValor(c, b + valor);
            // Advances for "today" as well, since its blank bytes still take up the field's size.
            valor += c.longitud;
        }
        // The picture is not carried over, but its end must be found to reach the next entry. Its
        // size may count the closing zero or not: "AAA" passes with 3 or 4.
        if (u32(en + 0x18) != 0) {
            qint64 fin = valor;
            while (fin < pie && b[fin] != 0)
                ++fin;
            const qint64 largo = fin - valor;
            if (fin >= pie || (largo != imagen && largo + 1 != imagen))
                danadas(tabla, "a picture does not end where its size says");
            valor = fin + 1;
        }
        // Ending exactly at the footer is valid for the last entry.
        if (valor > pie)
            danadas(tabla, "an entry runs into the footer");
        en = valor;
        // An entry with nothing but a picture or a lookup adds nothing to the list.
        if (v.requerido || !v.minimo.isEmpty() || !v.maximo.isEmpty() || !v.defecto.isEmpty())
            validaciones << v;
    }
    return validaciones;
}

}  // namespace sa::dbtranslate
