// Report definition files (reportes/ReportDefinition.h) and their run: the file read,
// its query checked and run on a small store within tight bounds (200 rows, 200 ms,
// 1 MiB of values, 32 MiB of SQLite's working memory), and the definition applied to
// rows that have its columns. A query text holding a NUL, or none, reaches the table
// database as it stands. Beyond crashes, SQLite's heap must never grow by more than the
// report's memory bound while its query runs (a finding aborts).
#include "FuzzSupport.h"

#include "reportes/ReportDefinition.h"
#include "reportes/ReportRun.h"
#include "reportes/ReportSource.h"
#include "tabledb/TableDb.h"

#include <QDate>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

using namespace sa::storeadmin;
using namespace std::chrono_literals;

namespace {

// A store with one small table, made once.
QString tienda() {
    static const QString carpeta = [] {
        const QString folder = QString::fromStdString(sa::fuzz::freshFolder("tienda").string());
        sa::tabledb::Session session(QStringLiteral("FuzzReporteAlta"));
        sa::tabledb::Database db(session, folder, sa::tabledb::Database::Mode::OpenOrCreate);
        sa::tabledb::TableDef def;
        def.name = QStringLiteral("PRODUCTOS");
        def.fields = {{QStringLiteral("CVE_PRODUCTO"), sa::tabledb::FieldType::String, 16},
                      {QStringLiteral("PRECIO"), sa::tabledb::FieldType::Currency, 0},
                      {QStringLiteral("ALTA"), sa::tabledb::FieldType::Date, 0}};
        db.createTable(def);
        sa::tabledb::Query(db, QStringLiteral("INSERT INTO PRODUCTOS VALUES ('P1', 10000, "
                                              "'2026-01-02'), ('P2', -5, NULL)"))
            .exec();
        return folder;
    }();
    return carpeta;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr qint64 kMemoria = 32 << 20;
    static ReportSource fuente(tienda(), ReportLimits{200, 200ms, 1 << 20, kMemoria});
    const QByteArray json(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    ReportDefinition definicion;
    try {
        definicion = ReportDefinition::fromJson(json);
    } catch (const sa::Error&) {
        return 0;
    }
    const long long antes = sqlite3_memory_used();
    sqlite3_memory_highwater(1);
    try {
        (void)fuente.Ejecuta(definicion.consulta);
    } catch (const sa::Error&) {
    }
    if (sqlite3_memory_highwater(0) - antes > kMemoria) {
        std::fprintf(stderr, "FuzzReport: SQLite's heap grew by %lld bytes, past the bound\n",
                     sqlite3_memory_highwater(0) - antes);
        std::abort();
    }
    // Rows holding every field the definition names, of each kind of value.
    ReportTable datos;
    auto columna = [&](const QString& campo) {
        if (!campo.isEmpty() && datos.columna(campo) < 0) {
            datos.columnas << campo;
            datos.tipos << sa::tabledb::FieldType::String;
        }
    };
    for (const ReportColumn& c : definicion.columnas)
        columna(c.campo);
    columna(definicion.agrupacion.campo);
    columna(definicion.agrupacion.campoDescripcion);
    const QVariantList valores = {QStringLiteral("texto"), QVariant(qint64(-7)),
                                  QVariant(1e300),         QVariant(QDate(2026, 2, 29)),
                                  QVariant(true),          QVariant()};
    for (const QVariant& v : valores)
        datos.filas << QVariantList(datos.columnas.size(), v);
    try {
        const ReportRun run(definicion, datos);
        for (const ReportLabel& l : definicion.etiquetas)
            (void)TextoEtiqueta(l.texto, 1, 2, QDate(2026, 12, 17));
        (void)run.lineas();
    } catch (const sa::Error&) {
    }
    (void)definicion.toJson();
    return 0;
}
