#include "dbtranslate/TablaParadox.h"

#include "error/Error.h"
#include "win/Cp1252.h"
#include "winqt/QtPaths.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTime>

// pxlib's header declares its functions without C linkage.
extern "C" {
#include <paradox.h>
}

#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace sa::dbtranslate {
namespace {

using tabledb::FieldType;

constexpr long kDiaCero = 1721425;  // day 0 of the format's dates, as a Julian day number
constexpr int kBloqueBlob = 4096;

QString texto(const char* bytes, std::size_t n) {
    return QString::fromStdString(sa::win::cp1252::toUtf8(std::string_view(bytes, n)));
}

QDate fecha(long dias) {
    int a = 0, m = 0, d = 0;
    PX_SdnToGregorian(dias + kDiaCero, &a, &m, &d);
    return QDate(a, m, d);
}

void destino(CampoParadox& c) {
    switch (c.tipo) {
        case pxfAlpha:
            c.tipoDestino = FieldType::String;
            c.tamanoDestino = c.longitud;
            break;
        case pxfDate:
            c.tipoDestino = FieldType::Date;
            break;
        case pxfShort:
            c.tipoDestino = FieldType::Smallint;
            break;
        case pxfLong:
            c.tipoDestino = FieldType::Integer;
            break;
        case pxfCurrency:
            c.tipoDestino = FieldType::Currency;
            break;
        case pxfNumber:
            c.tipoDestino = FieldType::Float;
            break;
        case pxfLogical:
            c.tipoDestino = FieldType::Boolean;
            break;
        case pxfMemoBLOb:
            c.tipoDestino = FieldType::Memo;
            break;
        case pxfFmtMemoBLOb:
            c.tipoDestino = FieldType::FmtMemo;
            break;
        case pxfGraphic:
            c.tipoDestino = FieldType::Graphic;
            break;
        case pxfBLOb:
        case pxfOLE:
            c.tipoDestino = FieldType::Blob;
            break;
        case pxfTime:
            c.tipoDestino = FieldType::Time;
            break;
        case pxfTimestamp:
            c.tipoDestino = FieldType::DateTime;
            break;
        case pxfAutoInc:
            c.tipoDestino = FieldType::AutoInc;
            break;
        case pxfBCD:
            c.tipoDestino = FieldType::BCD;
            c.tamanoDestino = c.decimales;
            break;
        case pxfBytes:
            c.tipoDestino = FieldType::Bytes;
            c.tamanoDestino = c.longitud;
            break;
        default:
            c.tipoDestino = FieldType::Unknown;
    }
}

// Numbers are stored big-endian with the sign bit flipped, so that the bytes sort as
// the values do; all bytes zero is a blank field. (pxlib's own decoders read past a
// 4-byte field on 64-bit systems, so the values are taken here.)
std::optional<std::int64_t> entero(const char* datos, int bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(datos);
    std::uint64_t v = 0;
    bool blanco = true;
    for (int i = 0; i < bytes; ++i) {
        v = (v << 8) | p[i];
        blanco = blanco && p[i] == 0;
    }
    if (blanco)
        return std::nullopt;
    const std::uint64_t signo = std::uint64_t(1) << (bytes * 8 - 1);
    v ^= signo;
    if (v & signo)  // negative: extend the sign
        v |= ~((signo << 1) - 1);
    return static_cast<std::int64_t>(v);
}

// A double: positive values have the sign bit set, negative ones all bits inverted.
std::optional<double> real(const char* datos) {
    const auto* p = reinterpret_cast<const unsigned char*>(datos);
    std::uint64_t v = 0;
    bool blanco = true;
    for (int i = 0; i < 8; ++i) {
        v = (v << 8) | p[i];
        blanco = blanco && p[i] == 0;
    }
    if (blanco)
        return std::nullopt;
    if (v & (std::uint64_t(1) << 63))
        v &= ~(std::uint64_t(1) << 63);
    else
        v = ~v;
    double d = 0;
    std::memcpy(&d, &v, sizeof d);
    return d;
}

std::uint32_t entero32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}

std::uint16_t entero16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

QString nombreTabla(const QString& archivo) {
    return QFileInfo(archivo).fileName();
}

[[noreturn]] void danada(const QString& archivo, const char* que) {
    TablaDanada(nombreTabla(archivo), QString::fromLatin1(que));
}

// The fixed part of the header and the chain of data blocks, checked before pxlib
// reads the file: pxlib trusts the header (a negative record size makes it read past
// the record it is given, a block count beyond the file makes it read what is not
// there) and the blocks. Little-endian: record size at 0, header size at 2, file type
// at 4, block size in KiB at 5, rows at 6, blocks in the file at 0x0C, first block at
// 0x0E, fields at 0x21, key fields at 0x23, the first encryption code at 0x25, the
// file's version at 0x39 and, from version 4 on (version numbers 5 and above), the
// second encryption code at 0x5C and the field list at 0x78. Block n (1-based) lies
// at header size + (n - 1) * block size and starts with the next block's number, the
// previous one's and the offset of its last record (negative when empty), so that it
// holds offset / record size + 1 rows.
void compruebaCabecera(const QString& archivo) {
    constexpr qint64 kCabeceraFija = 0x58;
    constexpr qint64 kCabecera4 = 0x78;
    constexpr std::uint32_t kSinCifrado4 = 0xFF00FF00u;
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        throw TablaIlegible(
            (QStringLiteral("No se puede leer la tabla ") + nombreTabla(archivo) + u'.')
                .toStdString());
    const qint64 tamanoArchivo = f.size();
    const QByteArray cabecera = f.read(kCabecera4);
    if (cabecera.size() < kCabeceraFija)
        danada(archivo, "the header is cut short");
    const auto* p = reinterpret_cast<const unsigned char*>(cabecera.constData());
    const int registro = entero16(p);
    const int tamanoCabecera = entero16(p + 2);
    const int tipo = p[4];
    const int bloqueKiB = p[5];
    const std::int64_t filas = static_cast<std::int32_t>(entero32(p + 6));
    const int bloques = entero16(p + 0x0C);
    const int primero = entero16(p + 0x0E);
    const int campos = static_cast<std::int16_t>(entero16(p + 0x21));
    const int llave = static_cast<std::int16_t>(entero16(p + 0x23));
    const std::uint32_t cifrado1 = entero32(p + 0x25);
    const int version = p[0x39];
    if (tipo != pxfFileTypIndexDB && tipo != pxfFileTypNonIndexDB)
        danada(archivo, "not a data table");
    const bool version4 = version >= 5;
    if (version4 && cabecera.size() < kCabecera4)
        danada(archivo, "the header is cut short");
    const std::uint32_t cifrado2 = version4 ? entero32(p + 0x5C) : 0;
    if ((!version4 && cifrado1 != 0) ||
        (version4 && (cifrado2 != 0 || (cifrado1 != 0 && cifrado1 != kSinCifrado4))))
        throw TablaIlegible((QStringLiteral("La tabla ") + nombreTabla(archivo) +
                             QStringLiteral(" está protegida con contraseña; no puede traducirse."))
                                .toStdString());
    if (bloqueKiB < 1 || bloqueKiB > 32)
        danada(archivo, "block size");
    const int bloque = bloqueKiB * 1024;
    if (registro < 1 || registro > bloque - 6 || registro >= 0x8000)
        danada(archivo, "record size");
    if (tamanoCabecera < (version4 ? kCabecera4 : kCabeceraFija) || tamanoCabecera > tamanoArchivo)
        danada(archivo, "header size");
    if (std::int64_t(tamanoCabecera) + std::int64_t(bloques) * bloque > tamanoArchivo)
        danada(archivo, "the file is shorter than its blocks");
    if (primero > bloques)
        danada(archivo, "first block");
    if (filas < 0 || filas > std::int64_t(bloques) * ((bloque - 6) / registro))
        danada(archivo, "row count");
    if (campos < 1 || campos > 255 || llave < 0 || llave > campos)
        danada(archivo, "field count");

    // Every block of the file has a sound header, and the chain from the first block
    // holds every row once.
    const int porBloque = (bloque - 6) / registro;
    std::vector<int> filasDe(static_cast<std::size_t>(bloques) + 1, 0);
    std::vector<int> siguiente(static_cast<std::size_t>(bloques) + 1, 0);
    for (int n = 1; n <= bloques; ++n) {
        if (!f.seek(tamanoCabecera + qint64(n - 1) * bloque))
            danada(archivo, "a block cannot be read");
        const QByteArray b = f.read(6);
        if (b.size() != 6)
            danada(archivo, "a block cannot be read");
        const auto* q = reinterpret_cast<const unsigned char*>(b.constData());
        const int proximo = entero16(q);
        const int ultimo = static_cast<std::int16_t>(entero16(q + 4));
        if (proximo > bloques)
            danada(archivo, "a block leads beyond the file");
        if (ultimo >= 0) {
            if (ultimo % registro != 0 || ultimo / registro + 1 > porBloque)
                danada(archivo, "the rows of a block");
            filasDe[static_cast<std::size_t>(n)] = ultimo / registro + 1;
        }
        siguiente[static_cast<std::size_t>(n)] = proximo;
    }
    std::int64_t enCadena = 0;
    std::vector<bool> visto(static_cast<std::size_t>(bloques) + 1, false);
    // pxlib follows the chain from the first block even when the header counts no rows:
    // an empty table's chain is walked and bounded as well.
    for (int n = primero; n != 0; n = siguiente[static_cast<std::size_t>(n)]) {
        if (n < 1 || visto[static_cast<std::size_t>(n)])
            danada(archivo, "the chain of blocks");
        visto[static_cast<std::size_t>(n)] = true;
        enCadena += filasDe[static_cast<std::size_t>(n)];
    }
    if (enCadena != filas)
        danada(archivo, "the blocks do not hold the rows the header counts");
}

// The bytes each field type takes in the record (0: any of 1..255; -1: a blob,
// 10 bytes of pointer after up to 240 leading bytes).
int bytesDelTipo(int tipo) {
    switch (tipo) {
        case pxfAlpha:
        case pxfBytes:
            return 0;
        case pxfShort:
            return 2;
        case pxfLogical:
            return 1;
        case pxfDate:
        case pxfLong:
        case pxfTime:
        case pxfAutoInc:
            return 4;
        case pxfCurrency:
        case pxfNumber:
        case pxfTimestamp:
            return 8;
        case pxfBCD:
            return 17;
        case pxfMemoBLOb:
        case pxfFmtMemoBLOb:
        case pxfBLOb:
        case pxfOLE:
        case pxfGraphic:
            return -1;
        default:
            return 0;
    }
}

bool longitudValida(const CampoParadox& c) {
    const int bytes = bytesDelTipo(c.tipo);
    if (bytes > 0)
        return c.longitud == bytes && (c.tipo != pxfBCD || c.decimales <= 32);
    if (bytes < 0)
        return c.longitud >= 10 && c.longitud <= 250;
    return c.longitud >= 1 && c.longitud <= 255;
}

// A BCD value: the first byte holds the sign (bit 7 set: positive) and the
// decimals (low six bits); then 32 digits, one per nibble, the last `decimales` of
// them the fraction; every nibble of a negative value is inverted. Decoded here
// rather than through pxlib, whose text follows the locale's decimal separator.
std::optional<double> bcd(const unsigned char* datos, int decimales) {
    if (datos[0] == 0)
        return std::nullopt;
    const bool positivo = (datos[0] & 0x80) != 0;
    const unsigned char inversion = positivo ? 0x00 : 0x0F;
    double entero = 0, fraccion = 0, escala = 1;
    for (int i = 2; i < 34; ++i) {
        const unsigned char n =
            ((i % 2) ? (datos[i / 2] & 0x0F) : ((datos[i / 2] >> 4) & 0x0F)) ^ inversion;
        if (n > 9)
            return std::nullopt;
        if (i < 34 - decimales) {
            entero = entero * 10 + n;
        } else {
            escala /= 10;
            fraccion += n * escala;
        }
    }
    const double v = entero + fraccion;
    return positivo ? v : -v;
}

}  // namespace

struct TablaParadox::Estado {
    pxdoc_t* doc = nullptr;
    QString archivo;
    QByteArray blobs;  // the whole blob file, read once when a blob is asked for
    bool blobsLeidos = false;
    std::vector<char> registro;
    ~Estado() {
        if (doc) {
            PX_close(doc);
            PX_delete(doc);
        }
    }
};

namespace {
void sinMensajes(pxdoc_t*, int, const char*, void*) {}
}  // namespace

TablaParadox::TablaParadox(const QString& archivo) : m_estado(std::make_unique<Estado>()) {
    compruebaCabecera(archivo);
    PX_boot();
    m_estado->archivo = archivo;
    m_estado->doc = PX_new();
    if (m_estado->doc)
        m_estado->doc->errorhandler = sinMensajes;
    if (!m_estado->doc || PX_open_file(m_estado->doc, QFile::encodeName(archivo).constData()) < 0)
        danada(archivo, "pxlib cannot read the file");
    pxhead_t* cabecera = m_estado->doc->px_head;
    if (cabecera->px_filetype != pxfFileTypIndexDB && cabecera->px_filetype != pxfFileTypNonIndexDB)
        danada(archivo, "not a data table");
    m_camposLlave = cabecera->px_primarykeyfields;
    int desplazamiento = 0;
    for (int i = 0; i < PX_get_num_fields(m_estado->doc); ++i) {
        const pxfield_t* f = PX_get_field(m_estado->doc, i);
        CampoParadox c;
        c.nombre = texto(f->px_fname, std::strlen(f->px_fname));
        c.tipo = static_cast<unsigned char>(f->px_ftype);
        c.longitud = f->px_flen;
        c.decimales = f->px_fdc;
        destino(c);
        if (!longitudValida(c))
            danada(archivo, "field length");
        m_campos << c;
        m_desplazamientos << desplazamiento;
        desplazamiento += f->px_flen;
    }
    // Every value is read within its field, and pxlib reads whole records into the
    // buffer: the fields must fill the record exactly.
    if (m_campos.isEmpty() || desplazamiento != PX_get_recordsize(m_estado->doc))
        danada(archivo, "the fields do not fill the record");
    m_estado->registro.resize(static_cast<std::size_t>(desplazamiento));
}

TablaParadox::~TablaParadox() = default;

int TablaParadox::registros() const {
    return PX_get_num_records(m_estado->doc);
}

QVariantList TablaParadox::registro(int numero) {
    char* datos = m_estado->registro.data();
    std::memset(datos, 0, m_estado->registro.size());
    if (!PX_get_record(m_estado->doc, numero, datos))
        danada(m_estado->archivo, "a record cannot be read");
    QVariantList fila;
    for (int i = 0; i < m_campos.size(); ++i)
        fila << valor(i, datos + m_desplazamientos[i]);
    return fila;
}

QVariant TablaParadox::valor(int campo, char* datos) {
    const CampoParadox& c = m_campos[campo];
    pxdoc_t* doc = m_estado->doc;
    switch (c.tipo) {
        case pxfAlpha: {
            char* v = nullptr;
            if (PX_get_data_alpha(doc, datos, c.longitud, &v) <= 0 || !v)
                return QVariant();
            QString t = texto(v, std::strlen(v));
            doc->free(doc, v);
            return t;
        }
        case pxfBytes: {
            char* v = nullptr;
            if (PX_get_data_bytes(doc, datos, c.longitud, &v) <= 0 || !v)
                return QVariant();
            QByteArray b(v, c.longitud);
            doc->free(doc, v);
            return b;
        }
        case pxfDate:
        case pxfTime:
        case pxfTimestamp:
        case pxfShort:
        case pxfLong:
        case pxfAutoInc:
        case pxfCurrency:
        case pxfNumber:
        case pxfLogical:
        case pxfBCD:
            return valorFijo(c, reinterpret_cast<const unsigned char*>(datos));
        case pxfMemoBLOb:
        case pxfFmtMemoBLOb: {
            const QByteArray b = blob(datos, c.longitud);
            if (b.isNull())
                return QVariant();
            return texto(b.constData(), static_cast<std::size_t>(b.size()));
        }
        case pxfBLOb:
        case pxfOLE:
        case pxfGraphic: {
            const QByteArray b = blob(datos, c.longitud);
            return b.isNull() ? QVariant() : QVariant(b);
        }
        default:
            return QVariant();
    }
}

// A blob field holds its first (longitud - 10) bytes, then a 4-byte pointer into the
// blob file (the block's offset, its low byte the slot within a shared block, 0xFF
// for a block of its own), the 4-byte length and a 2-byte change count. A blob no
// longer than the bytes in the record lives there only.
QByteArray TablaParadox::blob(const char* datos, int longitud) {
    if (longitud < 10)
        return QByteArray();
    const int enRegistro = longitud - 10;
    const auto* cola = reinterpret_cast<const unsigned char*>(datos + enRegistro);
    const std::uint32_t puntero = entero32(cola);
    const std::uint32_t tamano = entero32(cola + 4);
    if (tamano == 0)
        return QByteArray();
    if (tamano <= static_cast<std::uint32_t>(enRegistro) && (puntero == 0))
        return QByteArray(datos, static_cast<int>(tamano));
    if (!m_estado->blobsLeidos) {
        m_estado->blobsLeidos = true;
        const QFileInfo info(m_estado->archivo);
        const QString mb = sa::win::resolvedNoCase(
            info.dir().filePath(info.completeBaseName() + QStringLiteral(".MB")));
        QFile f(mb);
        if (f.open(QIODevice::ReadOnly))
            m_estado->blobs = f.readAll();
    }
    const QByteArray& mb = m_estado->blobs;
    const std::uint32_t bloque = puntero & 0xFFFFFF00u;
    const std::uint32_t ranura = puntero & 0xFFu;
    auto fuera = [&](std::uint64_t desde, std::uint64_t n) {
        return desde + n > static_cast<std::uint64_t>(mb.size());
    };
    if (fuera(bloque, 1))
        danada(m_estado->archivo, "a blob lies beyond the blob file");
    const auto* b = reinterpret_cast<const unsigned char*>(mb.constData()) + bloque;
    std::uint64_t inicio = 0;
    if (ranura == 0xFF) {
        if (b[0] != 2)
            danada(m_estado->archivo, "a damaged block in the blob file");
        inicio = bloque + 9;
    } else {
        // A block shared by small blobs: a table of 64 five-byte slots after a 12-byte
        // header; each slot's first byte is the blob's offset in 16-byte units.
        if (b[0] != 3 || ranura >= 64 || fuera(bloque, 12 + 64 * 5))
            danada(m_estado->archivo, "a damaged block in the blob file");
        inicio = bloque + std::uint64_t(b[12 + ranura * 5]) * 16;
    }
    if (fuera(inicio, tamano) || (ranura != 0xFF && tamano > kBloqueBlob))
        danada(m_estado->archivo, "a blob lies beyond the blob file");
    return mb.mid(static_cast<qsizetype>(inicio), static_cast<qsizetype>(tamano));
}

void TablaDanada(const QString& tabla, const QString& detalle) {
    throw TablaIlegible(
        (QStringLiteral("La tabla ") + tabla + QStringLiteral(" está dañada; no puede traducirse."))
            .toStdString(),
        std::nullopt, detalle.toStdString());
}

QVariant TablaParadox::valorFijo(const CampoParadox& c, const unsigned char* datos) {
    const char* d = reinterpret_cast<const char*>(datos);
    switch (c.tipo) {
        case pxfAlpha: {
            std::size_t n = 0;
            while (n < static_cast<std::size_t>(c.longitud) && d[n] != 0)
                ++n;
            return n == 0 ? QVariant() : QVariant(texto(d, n));
        }
        case pxfDate: {
            const auto v = entero(d, 4);
            return v ? QVariant(fecha(static_cast<long>(*v))) : QVariant();
        }
        case pxfTime: {
            const auto v = entero(d, 4);
            return v ? QVariant(QTime::fromMSecsSinceStartOfDay(static_cast<int>(*v))) : QVariant();
        }
        case pxfTimestamp: {
            const auto v = real(d);
            if (!v)
                return QVariant();
            // Milliseconds since the format's day 0; a value no calendar holds is
            // blank rather than an undefined conversion.
            if (!std::isfinite(*v) || *v < 0 || *v > 1e15)
                return QVariant();
            const long long ms = static_cast<long long>(*v);
            return QDateTime(fecha(static_cast<long>(ms / 86400000)),
                             QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms % 86400000)));
        }
        case pxfShort: {
            const auto v = entero(d, 2);
            return v ? QVariant(static_cast<qint64>(*v)) : QVariant();
        }
        case pxfLong:
        case pxfAutoInc: {
            const auto v = entero(d, 4);
            return v ? QVariant(static_cast<qint64>(*v)) : QVariant();
        }
        case pxfCurrency:
        case pxfNumber: {
            const auto v = real(d);
            return v ? QVariant(*v) : QVariant();
        }
        case pxfLogical: {
            const auto v = static_cast<unsigned char>(d[0]);
            return v == 0 ? QVariant() : QVariant((v & 0x7F) != 0);
        }
        case pxfBCD: {
            const auto v = bcd(datos, c.decimales);
            return v ? QVariant(*v) : QVariant();
        }
        default:
            return QVariant();
    }
}

QStringList TablaParadox::tablasDeCarpeta(const QString& carpeta) {
    QStringList tablas;
    const QFileInfoList archivos =
        QDir(carpeta).entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& f : archivos)
        if (f.suffix().compare(QStringLiteral("db"), Qt::CaseInsensitive) == 0)
            tablas << f.fileName();
    return tablas;
}

}  // namespace sa::dbtranslate
