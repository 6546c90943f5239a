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
#include <optional>
#include <thread>

namespace sa::changelog {

using tabledb::Table;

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
    // Called after each row: ends the batch when it is long enough.
    void rowDone() {
        ++m_rows;
        if ((m_settings.batchRows > 0 && m_rows >= m_settings.batchRows) ||
            std::chrono::steady_clock::now() - m_start >= m_settings.batchTime) {
            m_transaction->commit();
            m_transaction.reset();
            if (m_settings.pause.count() > 0)
                std::this_thread::sleep_for(m_settings.pause);
            begin();
        }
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

int integer(Table& table, const char* field) {
    return static_cast<int>(table.field(QLatin1String(field)).asInteger());
}

QString text(Table& table, const char* field) {
    return table.field(QLatin1String(field)).asString();
}

// A category or a product is logged with its picture unless the row says to omit it
// (OMITIR_IMAGEN), as the product window logs a changed product.
bool imagen(Table& table) {
    return !table.field(QStringLiteral("OMITIR_IMAGEN")).asBoolean();
}

struct Walk {
    const char* table;
    void (*row)(TdtmBitacora&, Table&);
    void (TdtmBitacora::*after)();
};

// The tables and what each row logs, in the order they are walked.
const Walk kWalks[] = {
    {"Categorias",
     [](TdtmBitacora& b, Table& t) {
         b.RegistraCategoria(integer(t, "CVE_CATEGORIA"), kAlta, imagen(t));
     },
     nullptr},
    {"CCruzadas",
     [](TdtmBitacora& b, Table& t) {
         b.RegistraCCruzada(text(t, "CVE_PRODUCTO"), integer(t, "CVE_SUBCATEGORIA"), kAlta,
                            integer(t, "CVE_CATEGORIA"));
     },
     nullptr},
    {"Clientes",
     [](TdtmBitacora& b, Table& t) { b.RegistraCliente(text(t, "CVE_CLIENTE"), kAlta); }, nullptr},
    {"Conccxc", [](TdtmBitacora& b, Table& t) { b.RegistraConcCxc(integer(t, "NUM_CPTO"), kAlta); },
     nullptr},
    {"Envios",
     [](TdtmBitacora& b, Table& t) {
         b.RegistraEnvio(text(t, "CVE_ZONA"), text(t, "CVE_TFLETE"), kAlta);
     },
     &TdtmBitacora::RegistraEsqImpuestos},
    {"Lineas", [](TdtmBitacora& b, Table& t) { b.RegistraLinea(text(t, "CLV_LIN"), kAlta); },
     nullptr},
    {"Monedas", [](TdtmBitacora& b, Table& t) { b.RegistraMoneda(text(t, "NUM_MONED"), kAlta); },
     &TdtmBitacora::RegistraPagos},
    {"PCruzados",
     [](TdtmBitacora& b, Table& t) {
         b.RegistraPCruzado(text(t, "CVE_PRODUCTO"), integer(t, "CVE_SUBCATEGORIA"), kAlta,
                            text(t, "CVE_PCRUZADO"), integer(t, "CVE_PCATEGORIA"));
     },
     nullptr},
    {"Pedidos", [](TdtmBitacora& b, Table& t) { b.RegistraPedido(text(t, "CVE_PEDIDO"), kAlta); },
     &TdtmBitacora::RegistraPoliticas},
    {"Productos",
     [](TdtmBitacora& b, Table& t) {
         b.RegistraProducto(text(t, "CVE_PRODUCTO"), kAlta, imagen(t));
     },
     nullptr},
    {"CatriaProd",
     [](TdtmBitacora& b, Table& t) {
         b.RegistraProductoCategoria(integer(t, "CVE_CATEGORIA"), text(t, "CVE_PRODUCTO"), kAlta);
     },
     nullptr},
    {"Subcategorias",
     [](TdtmBitacora& b, Table& t) {
         b.RegistraSubcategoria(integer(t, "CVE_SUBCATEGORIA"), kAlta);
     },
     nullptr},
    {"TInfopagos",
     [](TdtmBitacora& b, Table& t) {
         b.RegistraInfoPago(QString::number(t.field(QStringLiteral("CVE_TPAGO")).asInteger()),
                            kAlta);
     },
     &TdtmBitacora::RegistraVendedores},
    {"Visitantes",
     [](TdtmBitacora& b, Table& t) { b.RegistraVisitante(text(t, "CVE_VISITANTE"), kAlta); },
     nullptr},
    {"Zonadef", [](TdtmBitacora& b, Table& t) { b.RegistraZonaDef(text(t, "CVE_DEF"), kAlta); },
     nullptr},
    {"Zonas", [](TdtmBitacora& b, Table& t) { b.RegistraZona(text(t, "CVE_ZONA"), kAlta); },
     &TdtmBitacora::RegistraPartidas},
};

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
        for (const Walk& walk : kWalks) {
            Table source(database, QLatin1String(walk.table));
            source.open();
            if (source.first()) {
                do {
                    walk.row(module, source);
                    batches.rowDone();
                } while (source.next());
            }
            source.close();
            if (walk.after)
                (module.*walk.after)();
        }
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
