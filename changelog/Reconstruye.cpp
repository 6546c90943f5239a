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

#include "MBitacora.h"
#include "MBitacoraTables.h"

#include "QtPaths.h"
#include "WinPaths.h"

#include <QDir>
#include <QRandomGenerator>

#include <filesystem>
#include <limits>
#include <optional>
#include <thread>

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

// <program folder>tiendas/Tienda<number>, whatever the case of its names on disk.
QString storeFolder(const QString& carpetaPrograma, const QString& numeroTienda) {
    const QString numero = numeroTienda.trimmed();
    bool digits = !numero.isEmpty();
    for (QChar c : numero)
        digits = digits && c >= u'0' && c <= u'9';
    if (!digits)
        throw BitacoraError(
            QStringLiteral("the store number \"%1\" is not a decimal number").arg(numeroTienda));
    const QString path = win::withTrailingSlashQ(win::normalizedPath(carpetaPrograma)) +
                         QStringLiteral("tiendas/Tienda") + numero;
    std::optional<std::filesystem::path> found = win::findNoCase(win::toStdString(path));
    std::error_code ec;
    if (!found || !std::filesystem::is_directory(*found, ec))
        throw BitacoraError(QStringLiteral("the store folder %1 does not exist").arg(path));
    return win::toQString(found->string());
}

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

int integer(Query& row, const char* field) {
    return static_cast<int>(row.field(QLatin1String(field)).asInteger());
}

QString text(Query& row, const char* field) {
    return row.field(QLatin1String(field)).asString();
}

// A category or a product is logged with its picture unless the row says to omit it
// (OMITIR_IMAGEN), as the product window logs a changed product.
bool imagen(Query& row) {
    return !row.field(QStringLiteral("OMITIR_IMAGEN")).asBoolean();
}

struct Walk {
    const char* table;
    const char* fields;  // what the row writer reads
    void (*row)(TdtmBitacora&, Query&);
    void (TdtmBitacora::*after)();
};

// The tables and what each row logs, in the order they are walked.
const Walk kWalks[] = {
    {"CATEGORIAS", "CVE_CATEGORIA, OMITIR_IMAGEN",
     [](TdtmBitacora& b, Query& r) {
         b.RegistraCategoria(integer(r, "CVE_CATEGORIA"), kAlta, imagen(r));
     },
     nullptr},
    {"CCRUZADAS", "CVE_PRODUCTO, CVE_SUBCATEGORIA, CVE_CATEGORIA",
     [](TdtmBitacora& b, Query& r) {
         b.RegistraCCruzada(text(r, "CVE_PRODUCTO"), integer(r, "CVE_SUBCATEGORIA"), kAlta,
                            integer(r, "CVE_CATEGORIA"));
     },
     nullptr},
    {"CLIENTES", "CVE_CLIENTE",
     [](TdtmBitacora& b, Query& r) { b.RegistraCliente(text(r, "CVE_CLIENTE"), kAlta); }, nullptr},
    {"CONCCXC", "NUM_CPTO",
     [](TdtmBitacora& b, Query& r) { b.RegistraConcCxc(integer(r, "NUM_CPTO"), kAlta); }, nullptr},
    {"ENVIOS", "CVE_ZONA, CVE_TFLETE",
     [](TdtmBitacora& b, Query& r) {
         b.RegistraEnvio(text(r, "CVE_ZONA"), text(r, "CVE_TFLETE"), kAlta);
     },
     &TdtmBitacora::RegistraEsqImpuestos},
    {"LINEAS", "CLV_LIN",
     [](TdtmBitacora& b, Query& r) { b.RegistraLinea(text(r, "CLV_LIN"), kAlta); }, nullptr},
    {"MONEDAS", "NUM_MONED",
     [](TdtmBitacora& b, Query& r) { b.RegistraMoneda(text(r, "NUM_MONED"), kAlta); },
     &TdtmBitacora::RegistraPagos},
    {"PCRUZADOS", "CVE_PRODUCTO, CVE_SUBCATEGORIA, CVE_PCRUZADO, CVE_PCATEGORIA",
     [](TdtmBitacora& b, Query& r) {
         b.RegistraPCruzado(text(r, "CVE_PRODUCTO"), integer(r, "CVE_SUBCATEGORIA"), kAlta,
                            text(r, "CVE_PCRUZADO"), integer(r, "CVE_PCATEGORIA"));
     },
     nullptr},
    {"PEDIDOS", "CVE_PEDIDO",
     [](TdtmBitacora& b, Query& r) { b.RegistraPedido(text(r, "CVE_PEDIDO"), kAlta); },
     &TdtmBitacora::RegistraPoliticas},
    {"PRODUCTOS", "CVE_PRODUCTO, OMITIR_IMAGEN",
     [](TdtmBitacora& b, Query& r) {
         b.RegistraProducto(text(r, "CVE_PRODUCTO"), kAlta, imagen(r));
     },
     nullptr},
    {"CATRIAPROD", "CVE_CATEGORIA, CVE_PRODUCTO",
     [](TdtmBitacora& b, Query& r) {
         b.RegistraProductoCategoria(integer(r, "CVE_CATEGORIA"), text(r, "CVE_PRODUCTO"), kAlta);
     },
     nullptr},
    {"SUBCATEGORIAS", "CVE_SUBCATEGORIA",
     [](TdtmBitacora& b, Query& r) {
         b.RegistraSubcategoria(integer(r, "CVE_SUBCATEGORIA"), kAlta);
     },
     nullptr},
    {"TINFOPAGOS", "CVE_TPAGO",
     [](TdtmBitacora& b, Query& r) {
         b.RegistraInfoPago(QString::number(r.field(QStringLiteral("CVE_TPAGO")).asInteger()),
                            kAlta);
     },
     &TdtmBitacora::RegistraVendedores},
    {"VISITANTES", "CVE_VISITANTE",
     [](TdtmBitacora& b, Query& r) { b.RegistraVisitante(text(r, "CVE_VISITANTE"), kAlta); },
     nullptr},
    {"ZONADEF", "CVE_DEF",
     [](TdtmBitacora& b, Query& r) { b.RegistraZonaDef(text(r, "CVE_DEF"), kAlta); }, nullptr},
    {"ZONAS", "CVE_ZONA",
     [](TdtmBitacora& b, Query& r) { b.RegistraZona(text(r, "CVE_ZONA"), kAlta); },
     &TdtmBitacora::RegistraPartidas},
};

constexpr int kPageRows = 500;

// Logs every row of one table. The rows are read in pages, in the order they were
// stored, each page inside the batch that logs it: when a batch ends, the walk reads
// on from the database, so that a row another station deleted between two batches
// is not logged, and one it added may be.
void walkTable(TdtmBitacora& module, tabledb::Database& database, Batches& batches,
               const Walk& walk) {
    if (!database.tableExists(QLatin1String(walk.table)))
        throw tabledb::NotFoundError(QStringLiteral("table %1 does not exist in %2")
                                         .arg(QLatin1String(walk.table), database.folder()));
    Query page(database, QStringLiteral("SELECT rowid AS TDB_FILA, %1 FROM \"%2\" "
                                        "WHERE rowid > :desde ORDER BY rowid LIMIT %3")
                             .arg(QLatin1String(walk.fields), QLatin1String(walk.table))
                             .arg(kPageRows));
    page.declareType(QStringLiteral("TDB_FILA"), tabledb::FieldType::Largeint);
    qint64 desde = std::numeric_limits<qint64>::min();
    while (true) {
        page.bind(QStringLiteral("desde"), desde);
        page.open();
        bool readAgain = false;
        if (page.first()) {
            do {
                desde = page.field(0).asInteger();
                walk.row(module, page);
                readAgain = batches.rowDone();
            } while (!readAgain && page.next());
        }
        if (!readAgain && page.recordCount() < kPageRows)
            break;
    }
    page.close();
    if (walk.after)
        (module.*walk.after)();
}

}  // namespace

struct TdtmBitacora::Rebuild {
    static void run(TdtmBitacora& module, const QString& numeroTienda,
                    const QString& carpetaPrograma) {
        const QString store = storeFolder(carpetaPrograma, numeroTienda);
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
    Q_UNUSED(carpetaRegistro);
    m_rebuildError.clear();
    try {
        Rebuild::run(*this, numeroTienda, carpetaPrograma);
        return true;
    } catch (const BitacoraError& e) {
        m_rebuildError = e.detail().isEmpty() ? e.message() : e.message() + u' ' + e.detail();
    } catch (const std::exception& e) {
        m_rebuildError = QString::fromUtf8(e.what());
    }
    return false;
}

}  // namespace sa::changelog
