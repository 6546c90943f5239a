// bench_backup: a store's backup into a ZIP archive and its restore.
//
// Set-up (not timed): a stores registry from the shipped data and a store created
// from the dictionary, with its transmission folder, a table of 200 MB of generated
// rows (words of a fixed vocabulary with numbers, as product descriptions read, from a
// fixed seed) and 8 MB of pictures that do not compress; its database checkpointed
// and closed.
//
// Ours: BackupStore of the store (a snapshot of each database through SQLite's backup
// API, the registry copy, deflate at level 6) and ExtraeRespaldo of that archive over
// a copy of the store (extraction into a sibling folder, CRC and size checks, the
// databases' quick check, each file synced, the exchange with the old folder and the
// removal of the old contents). The baseline does the same with the standard tools:
// `zip -q -r -6` of the same store folder and `sync` of the archive (ours syncs its
// archive); `unzip -q` of its archive into a sibling of a copy of the store, each file
// extracted synced, then the exchange of the two folders and the removal of the old
// one. Five rounds, the sides in turns (BenchRuns.h).
//
// Output ends with
//     ratio backup: X.XX (min X.XX, max X.XX)    (ours / zip)
//     ratio restore: X.XX (min X.XX, max X.XX)   (ours / unzip)
#include "benchcommon/BenchRuns.h"
#include "benchcommon/BenchScale.h"
#include "dbcreate/BaseDatos.h"
#include "mkinstall/Installation.h"
#include "mkinstall/RegistryStep.h"
#include "respaldo/Respaldo.h"
#include "tabledb/TableDb.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace sa::storeadmin;
using namespace sa::tabledb;

// 2 MB in the short mode (BenchScale.h).
const long long kBytes = sa::bench::sized(200LL << 20, 2LL << 20);
constexpr int kRounds = 5;

QString q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

void run(const std::string& command) {
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

std::string quoted(const fs::path& p) {
    std::string out = "'";
    for (char c : p.string())
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The store's rows: about kBytes of text in rows of about 1 KB.
void fillStore(Session& session, const fs::path& store) {
    static const char* const kWords[] = {
        "tornillo", "acero",      "inoxidable", "caja",     "con",       "piezas",      "de",
        "medida",   "milimetros", "tuerca",     "arandela", "plana",     "galvanizado", "paquete",
        "color",    "negro",      "blanco",     "rojo",     "para",      "madera",      "metal",
        "taladro",  "broca",      "juego",      "llave",    "ajustable", "pulgadas",    "cable",
        "cobre",    "calibre",    "metros",     "rollo"};
    Database db(session, q(store));
    TableDef def;
    def.name = QStringLiteral("BENCHDATOS");
    def.fields = {{QStringLiteral("CLAVE"), FieldType::Integer, 0},
                  {QStringLiteral("DESCRIPCION"), FieldType::Memo, 0}};
    IndexOptions primary;
    primary.primary = true;
    def.indexes = {{QString(), {QStringLiteral("CLAVE")}, primary}};
    db.createTable(def);
    std::mt19937 random(20261217);
    Query insert(db, QStringLiteral("INSERT INTO BENCHDATOS (CLAVE, DESCRIPCION) VALUES (:c, :d)"));
    long long written = 0;
    int key = 0;
    while (written < kBytes) {
        Transaction t(db);
        for (int i = 0; i < 5000 && written < kBytes; ++i) {
            std::string text;
            while (text.size() < 1000) {
                text += kWords[random() % std::size(kWords)];
                text += ' ';
                if (random() % 4 == 0)
                    text += std::to_string(random() % 100000) + ' ';
            }
            insert.bind(QStringLiteral("c"), ++key);
            insert.bind(QStringLiteral("d"), QString::fromStdString(text));
            insert.exec();
            written += static_cast<long long>(text.size());
        }
        t.commit();
    }
    std::string noise(1 << 20, '\0');
    for (int f = 0; f < 8; ++f) {
        for (char& c : noise)
            c = static_cast<char>(random());
        fs::create_directories(store / "Imagenes");
        std::ofstream(store / "Imagenes" / ("foto" + std::to_string(f) + ".jpg"), std::ios::binary)
            << noise;
    }
}

}  // namespace

int main() {
    try {
        if (std::system("command -v zip >/dev/null && command -v unzip >/dev/null") != 0) {
            std::fprintf(stderr, "bench_backup needs the zip and unzip programs\n");
            return 1;
        }
        QTemporaryDir work(QDir::temp().filePath(QStringLiteral("bench_backup-XXXXXX")));
        if (!work.isValid())
            throw std::runtime_error("no temporary folder");
        const fs::path root = work.path().toStdString();
        const fs::path registry = root / "Tiendas";
        const fs::path store = registry / "Tienda1";
        fs::create_directories(store / "Envio");
        sa::install::buildRegistryDatabase(sa::install::defaultDataDir(), registry);
        sa::dbcreate::createDatabaseOf(q(registry), QStringLiteral("Ventas15Tiendas"), q(store));
        sa::dbcreate::createDatabaseOf(q(registry), QStringLiteral("WEBEnviar"),
                                       q(store / "Envio"));
        Session session(QStringLiteral("bench"));
        Database registryDb(session, q(registry));
        {
            Table t(registryDb, QStringLiteral("TIENDAS"));
            t.open();
            t.append();
            t.setValue(QStringLiteral("CVE_TIENDA"), 1);
            t.setValue(QStringLiteral("NOMBRE_TIENDA"), QStringLiteral("Bench"));
            t.setValue(QStringLiteral("DIR_LOCAL"), q(store));
            t.setValue(QStringLiteral("TRADUCIDO"), QStringLiteral("1"));
            t.post();
        }
        std::printf("generating the store...\n");
        std::fflush(stdout);
        fillStore(session, store);
        long long size = 0;
        for (const auto& e : fs::recursive_directory_iterator(store))
            if (e.is_regular_file())
                size += static_cast<long long>(e.file_size());
        std::printf("store folder: %.1f MB\n", static_cast<double>(size) / (1 << 20));

        const fs::path ours = root / "ours.zip";
        const fs::path theirs = root / "theirs.zip";
        const fs::path target = registry / "Tienda2";
        BackupRequest request;
        request.storeFolder = q(store);
        request.storeKey = 1;
        request.storeName = QStringLiteral("Bench");
        request.archive = q(ours);

        const fs::path incoming = registry / "Tienda2.nuevo";
        const fs::path old = registry / "Tienda2.viejo";
        const auto copyOfStore = [&] {
            fs::remove_all(target);
            fs::remove_all(incoming);
            fs::remove_all(old);
            fs::copy(store, target, fs::copy_options::recursive);
        };
        sa::bench::Rounds backup, restore;
        backup.run(
            kRounds,
            [&] {
                return sa::bench::secondsOf([&] { BackupStore(session, registryDb, request); });
            },
            [&] {
                fs::remove(theirs);
                return sa::bench::secondsOf([&] {
                    run("cd " + quoted(store) + " && zip -q -r -6 " + quoted(theirs) +
                        " . && sync " + quoted(theirs));
                });
            });
        // Ours replaces a store folder as the command does; the old contents are a copy
        // of the store, made before the clock starts; the baseline does the same.
        restore.run(
            kRounds,
            [&] {
                copyOfStore();
                return sa::bench::secondsOf([&] {
                    ExtraeRespaldo(session, RestoreRequest{q(ours), q(target), QString()},
                                   [](int) { return std::nullopt; });
                });
            },
            [&] {
                copyOfStore();
                return sa::bench::secondsOf([&] {
                    run("unzip -q " + quoted(theirs) + " -d " + quoted(incoming) + " && find " +
                        quoted(incoming) + " -type f -exec sync -d {} + && mv " + quoted(target) +
                        " " + quoted(old) + " && mv " + quoted(incoming) + " " + quoted(target) +
                        " && sync " + quoted(registry) + " && rm -rf " + quoted(old));
                });
            });
        std::printf("archives: ours %.1f MB, zip %.1f MB\n",
                    static_cast<double>(fs::file_size(ours)) / (1 << 20),
                    static_cast<double>(fs::file_size(theirs)) / (1 << 20));
        backup.printTiming("backup");
        restore.printTiming("restore");
        backup.printRatio("backup");
        restore.printRatio("restore");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_backup: %s\n", e.what());
        return 1;
    }
}
