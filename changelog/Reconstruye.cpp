// The rebuild of a whole store's change log: every row of every mirrored table logged
// as an addition, through the merges, so that the next transmission sends the
// complete store.
//
// It runs next to other programs that have the store open, so it works in a private
// session of its own, on its own set of log tables, and commits in batches: no write
// transaction lasts longer than a batch (100 ms by default), and a short pause after
// each one lets a writer of another station that waits for the database in. A failure
// rolls back the batch it happened in; the batches committed before it hold valid log
// entries, which the next rebuild merges again.
//
// Each table is walked in the order of its primary index, as a table cursor walks
// it, so that the log entries arrive in the order of the logs' own indexes (see
// KeyOrderPages).

#include "changelog/MBitacora.h"
#include "changelog/MBitacoraTables.h"

#include "win/WinPaths.h"
#include "winqt/QtPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

#include <array>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

namespace sa::changelog {

using tabledb::Query;

namespace {

constexpr char kAlta = Movimiento::Alta;

// <temporary folder>/StoreAdmin/ReconsBita/Reconstruir<n>, a name no other rebuild
// holds; removed with the object.
class PrivateFolder {
public:
    PrivateFolder() {
        QDir base(QDir::tempPath() + QStringLiteral("/StoreAdmin/ReconsBita"));
        if (!base.mkpath(QStringLiteral(".")))
            throw BitacoraError(
                QStringLiteral("cannot create the folder %1").arg(base.absolutePath()));
        for (int attempt = 0; attempt < 1000; ++attempt) {
            QString name =
                QStringLiteral("Reconstruir%1").arg(QRandomGenerator::global()->bounded(1000000));
            // mkdir fails on an existing folder, so two rebuilds never share one.
            if (base.mkdir(name)) {
                m_name = name;
                m_path = base.absoluteFilePath(name);
                return;
            }
        }
        throw BitacoraError(
            QStringLiteral("cannot create a private folder in %1").arg(base.absolutePath()));
    }
    ~PrivateFolder() { QDir(m_path).removeRecursively(); }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    const QString& name() const { return m_name; }
    const QString& path() const { return m_path; }

private:
    QString m_name;
    QString m_path;
};

// The store number as decimal digits.
QString storeNumber(const QString& numeroTienda) {
    const QString numero = numeroTienda.trimmed();
    bool digits = !numero.isEmpty();
    for (QChar c : numero)
        digits = digits && c >= u'0' && c <= u'9';
    if (!digits)
        throw BitacoraError(
            QStringLiteral("the store number \"%1\" is not a decimal number").arg(numeroTienda));
    return numero;
}

// <program folder>tiendas/Tienda<number>, whatever the case of its names on disk.
QString storeFolder(const QString& carpetaPrograma, const QString& numero) {
    const QString path = win::withTrailingSlashQ(win::normalizedPath(carpetaPrograma)) +
                         QStringLiteral("tiendas/Tienda") + numero;
    std::optional<std::filesystem::path> found = win::findNoCase(win::toStdString(path));
    std::error_code ec;
    if (!found || !std::filesystem::is_directory(*found, ec))
        throw BitacoraError(QStringLiteral("the store folder %1 does not exist").arg(path));
    return win::toQString(found->string());
}

}  // namespace

QString CarpetaTienda(const QString& carpetaRegistro, const QString& numeroTienda,
                      const QString& carpetaPrograma) {
    const QString numero = storeNumber(numeroTienda);
    QString registro = win::normalizedPath(carpetaRegistro.trimmed());
    while (registro.size() > 1 && registro.endsWith(u'/'))
        registro.chop(1);
    if (!registro.isEmpty()) {
        registro = win::resolvedNoCase(registro);
        // No registry there is no store row; a registry that is there and cannot be read
        // is a failure, never a store without a folder of its own.
        if (QFileInfo::exists(
                QDir(registro).filePath(QLatin1String(tabledb::Database::kFileName)))) {
            tabledb::Session session(QStringLiteral("CarpetaTienda"));
            tabledb::Database database(session, registro);
            Query q(database,
                    QStringLiteral("SELECT DIR_LOCAL FROM TIENDAS WHERE CVE_TIENDA = :n"));
            q.bind(QStringLiteral("n"), numero.toLongLong());
            q.open();
            QString carpeta =
                q.isEmpty() ? QString() : win::normalizedPath(q.field(0).asString().trimmed());
            while (carpeta.size() > 1 && carpeta.endsWith(u'/'))
                carpeta.chop(1);
            if (!carpeta.isEmpty()) {
                carpeta = win::resolvedNoCase(carpeta);
                if (!QFileInfo(carpeta).isDir())
                    throw BitacoraError(
                        QStringLiteral("the store folder %1 does not exist").arg(carpeta));
                return carpeta;
            }
        }
    }
    return storeFolder(carpetaPrograma, numero);
}

namespace {

// The batch transactions of the walk.
class Batches {
public:
    Batches(tabledb::Database& database, const RebuildBatches& settings)
        : m_database(database), m_settings(settings) {
        begin();
    }
    // Called after each row: ends the batch when it is long enough; true when it did.
    bool rowDone() {
        ++m_rows;
        if ((m_settings.batchRows > 0 && m_rows >= m_settings.batchRows) ||
            std::chrono::steady_clock::now() - m_start >= m_settings.batchTime) {
            m_transaction->commit();
            m_transaction.reset();
            if (m_settings.pause.count() > 0)
                std::this_thread::sleep_for(m_settings.pause);
            begin();
            return true;
        }
        return false;
    }
    void finish() {
        m_transaction->commit();
        m_transaction.reset();
    }

private:
    void begin() {
        m_transaction.emplace(m_database);
        m_start = std::chrono::steady_clock::now();
        m_rows = 0;
    }
    tabledb::Database& m_database;
    RebuildBatches m_settings;
    std::optional<tabledb::Transaction> m_transaction;
    std::chrono::steady_clock::time_point m_start;
    int m_rows = 0;
};

// The walked row's fields are read by position: field i of a walk's list is column
// i + 1 of its page (column 0 is the row id).
qint64 number(Query& row, int field) {
    return row.field(field + 1).asInteger();
}

int integer(Query& row, int field) {
    return static_cast<int>(number(row, field));
}

QString text(Query& row, int field) {
    return row.field(field + 1).asString();
}

// A category or a product is logged with its picture unless the row says to omit it
// (OMITIR_IMAGEN), as the product window logs a changed product.
bool imagen(Query& row, int field) {
    return !row.field(field + 1).asBoolean();
}

struct Walk {
    const char* table;
    // What the row writer reads, in order; the unused places are null.
    std::array<const char*, 4> fields;
    void (*row)(TdtmBitacora&, Query&);
    void (TdtmBitacora::*after)();
};

// The tables and what each row logs, in the order they are walked.
const Walk kWalks[] = {
    {"CATEGORIAS",
     {"CVE_CATEGORIA", "OMITIR_IMAGEN"},
     [](TdtmBitacora& b, Query& r) { b.RegistraCategoria(integer(r, 0), kAlta, imagen(r, 1)); },
     nullptr},
    {"CCRUZADAS",
     {"CVE_PRODUCTO", "CVE_SUBCATEGORIA", "CVE_CATEGORIA"},
     [](TdtmBitacora& b, Query& r) {
         b.RegistraCCruzada(text(r, 0), integer(r, 1), kAlta, integer(r, 2));
     },
     nullptr},
    {"CLIENTES",
     {"CVE_CLIENTE"},
     [](TdtmBitacora& b, Query& r) { b.RegistraCliente(text(r, 0), kAlta); },
     nullptr},
    {"CONCCXC",
     {"NUM_CPTO"},
     [](TdtmBitacora& b, Query& r) { b.RegistraConcCxc(integer(r, 0), kAlta); },
     nullptr},
    {"ENVIOS",
     {"CVE_ZONA", "CVE_TFLETE"},
     [](TdtmBitacora& b, Query& r) { b.RegistraEnvio(text(r, 0), text(r, 1), kAlta); },
     &TdtmBitacora::RegistraEsqImpuestos},
    {"LINEAS",
     {"CLV_LIN"},
     [](TdtmBitacora& b, Query& r) { b.RegistraLinea(text(r, 0), kAlta); },
     nullptr},
    {"MONEDAS",
     {"NUM_MONED"},
     [](TdtmBitacora& b, Query& r) { b.RegistraMoneda(text(r, 0), kAlta); },
     &TdtmBitacora::RegistraPagos},
    {"PCRUZADOS",
     {"CVE_PRODUCTO", "CVE_SUBCATEGORIA", "CVE_PCRUZADO", "CVE_PCATEGORIA"},
     [](TdtmBitacora& b, Query& r) {
         b.RegistraPCruzado(text(r, 0), integer(r, 1), kAlta, text(r, 2), integer(r, 3));
     },
     nullptr},
    {"PEDIDOS",
     {"CVE_PEDIDO"},
     [](TdtmBitacora& b, Query& r) { b.RegistraPedido(text(r, 0), kAlta); },
     &TdtmBitacora::RegistraPoliticas},
    {"PRODUCTOS",
     {"CVE_PRODUCTO", "OMITIR_IMAGEN"},
     [](TdtmBitacora& b, Query& r) { b.RegistraProducto(text(r, 0), kAlta, imagen(r, 1)); },
     nullptr},
    {"CATRIAPROD",
     {"CVE_CATEGORIA", "CVE_PRODUCTO"},
     [](TdtmBitacora& b, Query& r) {
         b.RegistraProductoCategoria(integer(r, 0), text(r, 1), kAlta);
     },
     nullptr},
    {"SUBCATEGORIAS",
     {"CVE_SUBCATEGORIA"},
     [](TdtmBitacora& b, Query& r) { b.RegistraSubcategoria(integer(r, 0), kAlta); },
     nullptr},
    {"TINFOPAGOS",
     {"CVE_TPAGO"},
     [](TdtmBitacora& b, Query& r) { b.RegistraInfoPago(QString::number(number(r, 0)), kAlta); },
     &TdtmBitacora::RegistraVendedores},
    {"VISITANTES",
     {"CVE_VISITANTE"},
     [](TdtmBitacora& b, Query& r) { b.RegistraVisitante(text(r, 0), kAlta); },
     nullptr},
    {"ZONADEF",
     {"CVE_DEF"},
     [](TdtmBitacora& b, Query& r) { b.RegistraZonaDef(text(r, 0), kAlta); },
     nullptr},
    {"ZONAS",
     {"CVE_ZONA"},
     [](TdtmBitacora& b, Query& r) { b.RegistraZona(text(r, 0), kAlta); },
     &TdtmBitacora::RegistraPartidas},
};

constexpr int kPageRows = 500;

QString quoted(const QString& name) {
    QString text = name;
    return u'"' + text.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// Reads one table in the order of its primary index (then of row ids, as a table
// cursor orders rows of equal key), a page at a time. Walking in key order writes the
// log entries in the order of the log's own index, so each batch fills a few pages
// of it at its end instead of touching pages all over it.
//
// Each page is read afresh from the database, after the last row handed out: when a
// batch ends between two pages, a row another station deleted meanwhile is not
// logged, and one it added may be. The rows after a row are those of equal key and a
// greater row id, then, for each key field from the last to the first, those that
// equal the row on the fields before it and follow it on that field; each such step
// is one query that an index range answers, run in turn until the page is full.
class KeyOrderPages {
public:
    KeyOrderPages(tabledb::Database& database, const Walk& walk) : m_page(database) {
        const tabledb::TableDef def = database.tableDef(QLatin1String(walk.table));
        m_from = quoted(def.name);
        m_columns = QStringLiteral("rowid AS TDB_FILA");
        QStringList walked;
        for (const char* field : walk.fields) {
            if (!field)
                break;
            walked << QLatin1String(field);
            m_columns += QStringLiteral(", ") + quoted(QLatin1String(field));
        }
        if (const tabledb::IndexDef* primary = def.primaryIndex()) {
            for (const QString& name : primary->fields) {
                const tabledb::FieldDef* field = def.field(name);
                if (!field)
                    throw tabledb::NotFoundError(QStringLiteral("table %1 has no field %2 of its "
                                                                "primary index")
                                                     .arg(def.name, name));
                Key key;
                key.column = quoted(field->name);
                // A case-insensitive index orders by the layer's folding collation.
                if (primary->options.caseInsensitive && tabledb::isTextType(field->type))
                    key.column += QStringLiteral(" COLLATE TDB_NOCASE");
                key.descending = primary->options.descending;
                const qsizetype at = walked.indexOf(name, Qt::CaseInsensitive);
                if (at >= 0) {
                    key.position = static_cast<int>(at) + 1;
                } else {
                    key.position = static_cast<int>(walked.size() + m_keys.size()) + 1;
                    m_columns += QStringLiteral(", ") + quoted(field->name);
                }
                m_keys.push_back(key);
            }
        }
        for (const Key& key : m_keys)
            m_order +=
                key.column + (key.descending ? QStringLiteral(" DESC, ") : QStringLiteral(", "));
        m_order += QStringLiteral("rowid");
    }

    // Starts the steps that follow the last row handed out (the whole table at first).
    void restart() {
        m_steps.clear();
        m_next = 0;
        if (!m_last) {
            m_steps.push_back(Step{QString(), {}});
            return;
        }
        const Last& last = *m_last;
        auto equal = [&](std::size_t count, Step& step) {
            for (std::size_t j = 0; j < count; ++j) {
                if (!step.condition.isEmpty())
                    step.condition += QStringLiteral(" AND ");
                if (last.values[j].isNull()) {
                    step.condition += m_keys[j].column + QStringLiteral(" IS NULL");
                } else {
                    step.condition += m_keys[j].column + QStringLiteral(" = ?");
                    step.values << last.values[j];
                }
            }
        };
        Step sameKey;
        equal(m_keys.size(), sameKey);
        if (!sameKey.condition.isEmpty())
            sameKey.condition += QStringLiteral(" AND ");
        sameKey.condition += QStringLiteral("rowid > ?");
        sameKey.values << QVariant::fromValue(last.rowId);
        m_steps.push_back(sameKey);
        for (std::size_t level = m_keys.size(); level-- > 0;) {
            // In SQLite's order an empty value comes before every other.
            const bool nullValue = last.values[level].isNull();
            const QString& column = m_keys[level].column;
            auto add = [&](const QString& test, bool bindValue) {
                Step step;
                equal(level, step);
                if (!step.condition.isEmpty())
                    step.condition += QStringLiteral(" AND ");
                step.condition += column + test;
                if (bindValue)
                    step.values << last.values[level];
                m_steps.push_back(step);
            };
            if (!m_keys[level].descending) {
                add(nullValue ? QStringLiteral(" IS NOT NULL") : QStringLiteral(" > ?"),
                    !nullValue);
            } else if (!nullValue) {
                add(QStringLiteral(" < ?"), true);
                add(QStringLiteral(" IS NULL"), false);
            }
        }
    }

    // Reads the next step's rows (at most a page) into page(); false when no step is
    // left. A step that fills the page may have more rows: the caller restarts from
    // the page's last row.
    bool readStep() {
        if (m_next >= m_steps.size())
            return false;
        const Step& step = m_steps[m_next++];
        QString sql = QStringLiteral("SELECT %1 FROM %2").arg(m_columns, m_from);
        if (!step.condition.isEmpty())
            sql += QStringLiteral(" WHERE ") + step.condition;
        sql += QStringLiteral(" ORDER BY %1 LIMIT %2").arg(m_order).arg(kPageRows);
        if (sql != m_page.sql()) {
            m_page.setSql(sql);
            m_page.declareType(QStringLiteral("TDB_FILA"), tabledb::FieldType::Largeint);
        }
        for (qsizetype i = 0; i < step.values.size(); ++i)
            m_page.bind(static_cast<int>(i) + 1, step.values[i]);
        m_page.open();
        return true;
    }

    // Keeps the key and row id of page()'s current row, the last one handed out, to
    // read on from there.
    void keepLast() {
        Last last;
        last.rowId = m_page.field(0).asInteger();
        for (const Key& key : m_keys) {
            tabledb::Field field = m_page.field(key.position);
            last.values << (field.isNull() ? QVariant() : field.value());
        }
        m_last = std::move(last);
    }

    Query& page() { return m_page; }
    bool pageFull() const { return m_page.recordCount() >= kPageRows; }

private:
    struct Key {
        QString column;  // as SQL, with its collation
        bool descending = false;
        int position = 0;  // its column in the page
    };
    struct Step {
        QString condition;
        QVariantList values;
    };
    struct Last {
        qint64 rowId = 0;
        QVariantList values;
    };

    Query m_page;
    QString m_from, m_columns, m_order;
    std::vector<Key> m_keys;
    std::optional<Last> m_last;
    std::vector<Step> m_steps;
    std::size_t m_next = 0;
};

// Logs every row of one table, in key order; each page is read inside the batch that
// logs it.
void walkTable(TdtmBitacora& module, tabledb::Database& database, Batches& batches,
               const Walk& walk) {
    if (!database.tableExists(QLatin1String(walk.table)))
        throw tabledb::NotFoundError(QStringLiteral("table %1 does not exist in %2")
                                         .arg(QLatin1String(walk.table), database.folder()));
    KeyOrderPages pages(database, walk);
    bool more = true;
    while (more) {
        pages.restart();
        more = false;
        while (!more && pages.readStep()) {
            Query& page = pages.page();
            bool batchEnded = false;
            if (page.first()) {
                do {
                    walk.row(module, page);
                    batchEnded = batches.rowDone();
                } while (!batchEnded && page.next());
                // next() stays on the last row at the end of the page.
                pages.keepLast();
            }
            // A batch that ended, or a full page, leaves rows to read from the last
            // one handed out; a step read to its end passes on to the next step.
            more = batchEnded || pages.pageFull();
        }
        pages.page().close();
    }
    if (walk.after)
        (module.*walk.after)();
}

}  // namespace

struct TdtmBitacora::Rebuild {
    static void run(TdtmBitacora& module, const QString& carpetaRegistro,
                    const QString& numeroTienda, const QString& carpetaPrograma) {
        const QString store = CarpetaTienda(carpetaRegistro, numeroTienda, carpetaPrograma);
        PrivateFolder folder;
        tabledb::Session session(folder.name(), folder.path());
        tabledb::Database database(session, store);
        Tables logs(database);
        for (auto& table : logs.tables)
            table->open();

        // The writers work on the private tables, inside the batch transactions, until
        // the caller's tables come back, whatever happens.
        struct Restore {
            TdtmBitacora& module;
            Tables* tables;
            bool inBatch;
            ~Restore() {
                module.m_current = tables;
                module.m_inBatch = inBatch;
            }
        } restore{module, module.m_current, module.m_inBatch};
        module.m_current = &logs;
        module.m_inBatch = true;

        Batches batches(database, module.m_batches);
        for (const Walk& walk : kWalks)
            walkTable(module, database, batches, walk);
        batches.finish();
        logs.closeAll();
    }
};

bool TdtmBitacora::ReconstruyeBitacoras(const QString& carpetaRegistro, const QString& numeroTienda,
                                        const QString& carpetaPrograma) {
    m_rebuildError.clear();
    try {
        Rebuild::run(*this, carpetaRegistro, numeroTienda, carpetaPrograma);
        return true;
    } catch (const BitacoraError& e) {
        m_rebuildError = e.detail().empty()
                             ? e.message()
                             : e.message() + u' ' + QString::fromStdString(e.detail());
    } catch (const std::exception& e) {
        m_rebuildError = QString::fromUtf8(e.what());
    }
    return false;
}

}  // namespace sa::changelog
