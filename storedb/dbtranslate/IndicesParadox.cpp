/*
 * Finds the index files that lie beside a table file and turns the header of one into an
 * IndiceOrigen. A path from ArchivosIndices goes to LeeIndiceSecundario with the fields and key
 * count already read from the table, because an index is checked against them and takes its field
 * names from them. The reader first proves the fixed part of the header, then walks the variable
 * part with one moving offset. A failed check throws TablaIlegible, so no partial index comes
 * back.
 */
#include "dbtranslate/IndicesParadox.h"

#include "win/Cp1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

extern "C" {
#include <paradox.h>
}

#include <cstdint>

namespace sa::dbtranslate {
namespace {

constexpr qint64 kCabecera4 = 0x78;
// Also the least a header may have: the last fixed byte read, the direction at 0x55, lies below
// it.
constexpr qint64 kCabecera3 = 0x58;

[[noreturn]] void danado(const QString& indice, const QString& tabla, const char* que) {
    throw TablaIlegible((QStringLiteral("El índice ") + indice + QStringLiteral(" de la tabla ") +
                         tabla + QStringLiteral(" está dañado; no puede traducirse."))
                            .toStdString(),
                        std::nullopt, que);
}

}  // namespace

// The base name is escaped, so a dot or bracket in it matches only itself. "Clientes.DB" finds
// "CLIENTES.X05" and "clientes.xg0", but not "Clientes.Y05".
QStringList ArchivosIndices(const QString& tablaArchivo) {
    const QFileInfo tabla(tablaArchivo);
    const QRegularExpression indice(QStringLiteral("^%1\\.x(g[0-9a-f]|[0-9a-f]{2})$")
                                        .arg(QRegularExpression::escape(tabla.completeBaseName())),
                                    QRegularExpression::CaseInsensitiveOption);
    QStringList archivos;
    const QFileInfoList todos =
        tabla.dir().entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& f : todos)
        if (indice.match(f.fileName()).hasMatch())
            archivos << f.filePath();
    return archivos;
}

IndiceOrigen LeeIndiceSecundario(const QString& archivo, const QList<CampoParadox>& campos,
                                 int camposLlave, const QString& tabla) {
    const QString nombre = QFileInfo(archivo).fileName();
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        throw TablaIlegible((QStringLiteral("No se puede leer el índice ") + nombre +
                             QStringLiteral(" de la tabla ") + tabla + u'.')
                                .toStdString());
    const qint64 tamanoArchivo = f.size();
    QByteArray cabecera = f.read(kCabecera4);
    if (cabecera.size() < kCabecera3)
        danado(nombre, tabla, "the header is cut short");
    // Neither lambda checks bounds: each offset must be proved to lie inside `cabecera` first.
    // They hold it by reference, so after the second read they see the whole header.
    const auto u8 = [&](qint64 en) { return int(static_cast<unsigned char>(cabecera[en])); };
    const auto u16 = [&](qint64 en) { return u8(en) | (u8(en + 1) << 8); };
    const int tamanoCabecera = u16(0x02);
    const int tipo = u8(0x04);
    const int bloqueKiB = u8(0x05);
    const int bloques = u16(0x0C);
    const int campoIndice = u8(0x15);
    const int n = static_cast<std::int16_t>(u16(0x21));
    const int version = u8(0x39);
    const bool descendente = u8(0x55) == 0x11;
    const qint64 base = version >= 5 ? kCabecera4 : kCabecera3;
    const bool unCampo = tipo == 3 || tipo == 5;
    if (!unCampo && tipo != 6 && tipo != 8)
        danado(nombre, tabla, "not an index file");
    // A base of 0x78 also refuses a newer file whose header stops at 0x58.
    if (bloqueKiB < 1 || bloqueKiB > 32 || tamanoCabecera < base ||
        qint64(tamanoCabecera) + qint64(bloques) * bloqueKiB * 1024 > tamanoArchivo)
        danado(nombre, tabla, "the header does not fit the file");
    // What remains after the key fields and the hint: 4 fields over a table with a 2-field key
    // leave 1 indexed field.
    const int indexados = n - camposLlave - 1;
    if (n < 2 || n > 255 || indexados < 1 || (unCampo && indexados != 1))
        danado(nombre, tabla, "the number of fields");
    f.seek(0);
    cabecera = f.read(tamanoCabecera);
    if (cabecera.size() != tamanoCabecera)
        danado(nombre, tabla, "the header is cut short");

    const qint64 nombreTabla = version >= 0x0C ? 261 : 79;
    // With 3 fields, an old header gives 88 + 6 + 4 + 12 + 79 = 189, and one of version 0x0C gives
    // 120 + 6 + 4 + 12 + 261 = 403.
    qint64 p = base + 2 * n + 4 + 4 * qint64(n) + nombreTabla;
    // Reads the text at `p` and moves `p` past its zero, so the calls must follow the order of the
    // file.
    const auto texto = [&](const char* que) {
        qint64 fin = p;
        while (fin < tamanoCabecera && cabecera[fin] != '\0')
            ++fin;
        if (fin >= tamanoCabecera)
            danado(nombre, tabla, que);
        const QString t = QString::fromStdString(sa::win::cp1252::toUtf8(
            std::string_view(cabecera.constData() + p, static_cast<std::size_t>(fin - p))));
        p = fin + 1;
        return t;
    };
    if (p > tamanoCabecera)
        danado(nombre, tabla, "the field names lie beyond the header");
    // Called only to move `p`; the names used come from the table.
    for (int i = 0; i < n; ++i)
        texto("the field names run beyond the header");
    if (p + 2 * qint64(n) > tamanoCabecera)
        danado(nombre, tabla, "the field numbers run beyond the header");
    IndiceOrigen indice;
    for (int i = 0; i < indexados; ++i) {
        const int numero = u16(p + 2 * i);
        if (numero < 1 || numero > campos.size())
            danado(nombre, tabla, "an indexed field that the table does not have");
        const CampoParadox& c = campos[numero - 1];
        // A BCD field's length is 17 in `campos` whatever its decimals, so its size is not
        // compared.
        const int tipoCampo = u8(base + 2 * i);
        const int largo = u8(base + 2 * i + 1);
        if (tipoCampo != c.tipo || (c.tipo != pxfBCD && largo != c.longitud))
            danado(nombre, tabla, "an indexed field of another type");
        if (unCampo && campoIndice != 0 && campoIndice != numero)
            danado(nombre, tabla, "the indexed field's number disagrees");
        if (indice.campos.contains(c.nombre))
            danado(nombre, tabla, "a field indexed twice");
        indice.campos << c.nombre;
    }
    // Skips the numbers of the key fields and the hint too, not just those read above.
    p += 2 * qint64(n);
    texto("the sort order runs beyond the header");
    // The index's own name follows; an old file may end its header before it.
    const QString etiqueta =
        p < tamanoCabecera ? texto("the index name runs beyond the header") : QString();
    indice.nombre = unCampo ? indice.campos.first() : etiqueta;
    if (indice.nombre.isEmpty())
        danado(nombre, tabla, "an index over several fields without a name");
    indice.opciones.descending = descendente;
    return indice;
}

}  // namespace sa::dbtranslate
