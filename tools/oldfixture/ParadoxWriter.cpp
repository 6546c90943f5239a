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

#include <cstring>
#include <memory>

namespace sa::oldfixture {
namespace {

// Days from 1 January of the year 1 as the format counts them.
constexpr long kDiaCero = 1721425;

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
    ~Documento() {
        if (doc) {
            PX_close(doc);
            PX_delete(doc);
        }
    }
};

long diaParadox(const QDate& d) {
    return PX_GregorianToSdn(d.year(), d.month(), d.day()) - kDiaCero;
}

}  // namespace

void EscribeTablaParadox(const QString& carpeta, const TablaParadox& tabla) {
    const QString archivo = QDir(carpeta).filePath(tabla.nombre + QStringLiteral(".DB"));
    const QString blobs = QDir(carpeta).filePath(tabla.nombre + QStringLiteral(".MB"));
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
    if (conBlobs && PX_set_blob_file(d.doc, QFile::encodeName(blobs).constData()) < 0)
        throw Error(("pxlib cannot create " + blobs).toStdString());

    for (const QVariantList& fila : tabla.filas) {
        std::vector<pxval_t> valores(n);
        std::vector<pxval_t*> punteros(n);
        std::vector<std::string> textos(n);
        for (int i = 0; i < n; ++i) {
            pxval_t& v = valores[i];
            std::memset(&v, 0, sizeof v);
            punteros[i] = &v;
            const CampoParadox& c = tabla.campos[i];
            v.type = static_cast<int>(c.tipo);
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
