// bench_catalogue: the catalogue frame's reads and its largest change.
//
// A store built from the shipped dictionary with 100,000 products in 2,000
// categories (a root, 20 sections under it, 1,979 categories under those); the
// largest category holds 5,000 products, the others about 48 each. Generated from a
// fixed rule before any timing.
//
//   show           ours: what the frame does to show the tree and the largest
//                  category's products (CatalogueData's two queries and the two
//                  models filled from them). Baseline: the same two SELECTs through
//                  plain prepared SQLite statements, each row's columns copied out.
//   move           ours: the 5,000 products of the largest category cut and pasted
//                  into another category (CatalogueData::PegaProductos: each row
//                  moved under its lock with its two change-log entries, commits in
//                  batches of 100 ms). Baseline: plain SQL doing the same for each
//                  product (the target's highest ORDEN, both placements looked up, the
//                  cross-sells looked up as the paste does, the UPDATE of its placement
//                  and the two log entries merged: looked up, then written), committing
//                  in batches of 100 ms.
//   move-category  for the record: the same category cut and pasted under another
//                  section (one row and its log entry), against the plain UPDATE and
//                  the log entry merged.
//   search         ours: the search dialog's two product searches (BusquedaTienda): by
//                  key pattern "P01?" and by sound ("camisa", looked up in INVFON),
//                  each row's columns read into the result. Baseline: the same two
//                  SELECTs, with the same bound values, through plain prepared SQLite
//                  statements, each row's columns copied out. Every product has the
//                  phonetic codes of one of ten garment words.
// Both sides work on the same file, ours on its database opened once, the baseline on
// one connection set up as the table database sets up its own (synchronous FULL, the
// file's journal mode, no per-call mutex) and opened, with every statement prepared,
// before any timing. Before each run the placements go back where they were and the
// logs are emptied (not timed). Five rounds, the sides in turns (BenchRuns.h).
//
// Output ends with:
//     ratio show: X.XX (min X.XX, max X.XX)
//     ratio move: X.XX (min X.XX, max X.XX)
//     ratio move-category: X.XX (min X.XX, max X.XX)
//     ratio search: X.XX (min X.XX, max X.XX)
#include "StoreFixture.h"
#include "benchcommon/BenchRuns.h"
#include "benchcommon/BenchScale.h"
#include "benchcommon/PlainStore.h"
#include "busqueda/BusquedaTienda.h"
#include "catalogo/CatalogueData.h"
#include "catalogo/CatalogueModels.h"
#include "fonetico/ClavesFoneticas.h"
#include "tabledb/Sqlite.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace sa::tabledb;
using namespace sa::storeadmin;

namespace {

// The short mode (BenchScale.h): 2,000 products, 100 in the largest category.
const int kProductos = sa::bench::sized(100000, 2000);
constexpr int kCategorias = 2000;
constexpr int kSecciones = 20;
const int kGrande = sa::bench::sized(5000, 100);  // products of the largest category
constexpr int kCategoriaGrande = 1000;            // its key
constexpr int kDestino = 1500;                    // where its products are pasted
constexpr int kSeccionDestino = 3;                // where the category is pasted
constexpr int kRondas = 5;

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "bench_catalogue: %s\n", what);
        std::exit(1);
    }
}

void exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "bench_catalogue: %s: %s\n", sql, error ? error : "?");
        std::exit(1);
    }
}

sqlite3* openPlain(const fs::path& file) {
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                          nullptr) == SQLITE_OK,
          "cannot open the store");
    sqlite3_busy_timeout(db, 1500);
    // The table database's case-insensitive collation, which the indexes use.
    sa::tabledb::detail::registerCollations(db);
    exec(db, "PRAGMA synchronous=FULL; PRAGMA foreign_keys=OFF; PRAGMA temp_store=MEMORY");
    return db;
}

struct Stmt {
    Stmt(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "bench_catalogue: %s: %s\n", sql, sqlite3_errmsg(db));
            std::exit(1);
        }
    }
    ~Stmt() { sqlite3_finalize(s); }
    Stmt& text(int i, const std::string& v) {
        sqlite3_bind_text(s, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt& integer(int i, long long v) {
        sqlite3_bind_int64(s, i, v);
        return *this;
    }
    Stmt& real(int i, double v) {
        sqlite3_bind_double(s, i, v);
        return *this;
    }
    int step() { return sqlite3_step(s); }
    void done() {
        check(step() == SQLITE_DONE, "a statement failed");
        sqlite3_reset(s);
    }
    sqlite3_stmt* s = nullptr;
};

std::string clave(char prefijo, int n) {
    char b[24];
    std::snprintf(b, sizeof b, "%c%06d", prefijo, n);
    return b;
}

std::string linea(int n) {
    char b[8];
    std::snprintf(b, sizeof b, "L%03d", n);
    return b;
}

// The phonetic codes of product p: those of one of ten garment words.
const std::vector<std::string>& codigosPrenda(int p) {
    static const std::vector<std::vector<std::string>> codigos = [] {
        std::vector<std::vector<std::string>> r;
        for (const char* prenda : {"Camisa", "Pantalon", "Zapato", "Sombrero", "Calcetin",
                                   "Chamarra", "Vestido", "Falda", "Bufanda", "Guante"}) {
            QStringList lista;
            ObtenCodigosFoneticos(QString::fromUtf8(prenda), lista);
            std::vector<std::string> c;
            for (const QString& codigo : lista)
                c.push_back(codigo.toStdString());
            r.push_back(c);
        }
        return r;
    }();
    return codigos[static_cast<std::size_t>(p % 10)];
}

void fillStore(const fs::path& file) {
    sqlite3* db = openPlain(file);
    exec(db, "BEGIN IMMEDIATE");
    {
        Stmt cat(db,
                 "INSERT INTO CATEGORIAS (CVE_CATEGORIA, PADRE, NOMBRE, ORDEN, IMAGEN_C, "
                 "LISTADO) VALUES (?,?,?,?,?,0)");
        cat.integer(1, 1)
            .integer(2, 0)
            .text(3, "Catálogo")
            .real(4, 0)
            .text(5, "Imagenes/Vineta2.jpg");
        cat.done();
        for (int c = 2; c <= kCategorias; ++c) {
            const int padre = c <= kSecciones + 1 ? 1 : 2 + (c % kSecciones);
            char nombre[40];
            std::snprintf(nombre, sizeof nombre, "Categoría %04d", (c * 7919) % 10000);
            cat.integer(1, c)
                .integer(2, padre)
                .text(3, nombre)
                .real(4, 100.0 * c)
                .text(5, "Imagenes/Vineta2.jpg");
            cat.done();
        }
        Stmt lin(db, "INSERT INTO LINEAS (CLV_LIN, DESC_LIN) VALUES (?,?)");
        for (int l = 0; l < 50; ++l) {
            lin.text(1, linea(l)).text(2, "Línea " + std::to_string(l));
            lin.done();
        }
        Stmt prod(db,
                  "INSERT INTO PRODUCTOS (CVE_PRODUCTO, DESCRIP_CORT, CVE_LINEA, IMAGEN_C) "
                  "VALUES (?,?,?,?)");
        Stmt mem(db, "INSERT INTO CATRIAPROD (CVE_CATEGORIA, CVE_PRODUCTO, ORDEN) VALUES (?,?,?)");
        Stmt fon(db, "INSERT INTO INVFON (CVE_PRODUCTO, CVE_FONE) VALUES (?,?)");
        for (int p = 0; p < kProductos; ++p) {
            const bool grande = p < kGrande;
            const std::string k = grande ? clave('G', p) : clave('P', p);
            prod.text(1, k)
                .text(2, "Producto de prueba número " + std::to_string(p))
                .text(3, linea(p % 50))
                .text(4, "Imagenes/" + k + ".jpg");
            prod.done();
            // The others spread over every category but the root and the largest.
            int categoria = kCategoriaGrande;
            if (!grande) {
                categoria = 2 + (p % (kCategorias - 1));
                if (categoria == kCategoriaGrande)
                    categoria = kDestino + 1;
            }
            mem.integer(1, categoria).text(2, k).real(3, 100.0 * (p + 1));
            mem.done();
            for (const std::string& codigo : codigosPrenda(p)) {
                fon.text(1, k).text(2, codigo);
                fon.done();
            }
        }
    }
    exec(db, "COMMIT");
    exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
    sqlite3_close(db);
}

// Puts the largest category back where it was and empties the logs.
void restore(const fs::path& file) {
    sqlite3* db = openPlain(file);
    exec(db, "BEGIN IMMEDIATE");
    const std::string sql =
        "UPDATE CATRIAPROD SET CVE_CATEGORIA=" + std::to_string(kCategoriaGrande) +
        ", ORDEN=(CAST(substr(CVE_PRODUCTO,2) AS INTEGER)+1)*100 WHERE CVE_PRODUCTO LIKE 'G%'";
    exec(db, sql.c_str());
    exec(db, ("UPDATE CATEGORIAS SET PADRE=" + std::to_string(2 + (kCategoriaGrande % kSecciones)) +
              " WHERE CVE_CATEGORIA=" + std::to_string(kCategoriaGrande))
                 .c_str());
    exec(db,
         "DELETE FROM BPRODUCTOS; DELETE FROM BCATEGORIAS; DELETE FROM BPCRUZADOS; "
         "DELETE FROM BCCRUZADAS");
    exec(db, "COMMIT");
    exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
    sqlite3_close(db);
}

// --- ours ------------------------------------------------------------------------------

struct Ours {
    Session sesion{QStringLiteral("BenchCatalogo")};
    Database db;
    explicit Ours(const fs::path& carpeta) : db(sesion, QString::fromStdString(carpeta.string())) {}

    std::size_t show() {
        CatalogueData datos(db, QString());
        PictureCache imagenes;
        CategoryTreeModel arbol;
        ProductListModel productos;
        arbol.Carga(datos.Categorias(CategoryOrder::PorNombre), 0, &imagenes);
        productos.Carga(kCategoriaGrande, datos.Productos(kCategoriaGrande), &imagenes);
        return static_cast<std::size_t>(arbol.Cuantas() + productos.rowCount());
    }
    void move(const QList<PendingProduct>& pendientes) {
        CatalogueData datos(db, QString());
        datos.PegaProductos(pendientes, kDestino, true);
    }
    std::size_t search() {
        BusquedaTienda productos(db, TipoBusqueda::Productos);
        const auto porClave = productos.BuscaClave(QStringLiteral("P01?"), QStringLiteral("?????"));
        const auto porSonido = productos.BuscaFonetica(QStringLiteral("camisa"));
        return (porClave ? porClave->filas.size() : 0) + (porSonido ? porSonido->filas.size() : 0);
    }
    void moveCategory() {
        CatalogueData datos(db, QString());
        check(datos.PegaCategoria(kCategoriaGrande, kSeccionDestino, true), "paste refused");
    }
};

// --- baseline --------------------------------------------------------------------------

// One plain connection for the whole benchmark, opened with its statements prepared
// before any timing, as ours keeps its database open.
struct Plain {
    explicit Plain(const fs::path& carpeta) : store(carpeta), log(store) {
        const std::string select =
            "SELECT c.NOMBRE AS NOMBRE, p.CVE_PRODUCTO AS CVE_PRODUCTO, p.CVE_LINEA AS "
            "CVE_LINEA, p.DESCRIP_CORT AS DESCRIP_CORT, c.CVE_CATEGORIA AS CVE_CATEGORIA FROM "
            "PRODUCTOS p JOIN CATRIAPROD m ON m.CVE_PRODUCTO = p.CVE_PRODUCTO JOIN CATEGORIAS c "
            "ON c.CVE_CATEGORIA = m.CVE_CATEGORIA ";
        porClave = store.prepare(
            (select + "WHERE p.CVE_PRODUCTO LIKE ? ESCAPE '\\' ORDER BY p.CVE_PRODUCTO").c_str());
        QStringList codigos;
        ObtenCodigosFoneticos(QStringLiteral("camisa"), codigos);
        std::string donde;
        for (qsizetype i = 0; i < codigos.size(); ++i)
            donde += i ? " OR CVE_FONE LIKE ? ESCAPE '\\'" : "CVE_FONE LIKE ? ESCAPE '\\'";
        porSonido = store.prepare((select +
                                   "WHERE p.CVE_PRODUCTO IN (SELECT DISTINCT CVE_PRODUCTO FROM "
                                   "INVFON WHERE " +
                                   donde + ") ORDER BY p.CVE_PRODUCTO")
                                      .c_str());
        categorias = store.prepare(
            "SELECT CVE_CATEGORIA, PADRE, NOMBRE, ORDEN, IMAGEN_C FROM CATEGORIAS ORDER BY "
            "PADRE, NOMBRE COLLATE TDB_NOCASE, CVE_CATEGORIA");
        productos = store.prepare(
            "SELECT m.CVE_PRODUCTO, m.ORDEN, p.DESCRIP_CORT, p.CVE_LINEA, l.DESC_LIN, "
            "p.IMAGEN_C FROM CATRIAPROD m LEFT JOIN PRODUCTOS p ON p.CVE_PRODUCTO = "
            "m.CVE_PRODUCTO LEFT JOIN LINEAS l ON l.CLV_LIN = p.CVE_LINEA WHERE "
            "m.CVE_CATEGORIA = ? ORDER BY m.ORDEN, m.CVE_PRODUCTO");
        maximo = store.prepare("SELECT MAX(ORDEN) FROM CATRIAPROD WHERE CVE_CATEGORIA=?");
        orden =
            store.prepare("SELECT ORDEN FROM CATRIAPROD WHERE CVE_CATEGORIA=? AND CVE_PRODUCTO=?");
        mueve = store.prepare(
            "UPDATE CATRIAPROD SET CVE_CATEGORIA=?, ORDEN=? WHERE CVE_CATEGORIA=? AND "
            "CVE_PRODUCTO=?");
        quita = store.prepare("DELETE FROM CATRIAPROD WHERE CVE_CATEGORIA=? AND CVE_PRODUCTO=?");
        pcruzados = store.prepare(
            "SELECT CVE_SUBCATEGORIA, CVE_PCRUZADO, CVE_PCATEGORIA FROM PCRUZADOS WHERE "
            "CVE_PRODUCTO=?");
        ccruzadas = store.prepare(
            "SELECT CVE_SUBCATEGORIA, CVE_CATEGORIA FROM CCRUZADAS WHERE CVE_PRODUCTO=?");
        padre = store.prepare("UPDATE CATEGORIAS SET PADRE=? WHERE CVE_CATEGORIA=?");
    }

    sa::bench::PlainStore store;
    sa::bench::PlainProductLog log;
    sqlite3_stmt* porClave;
    sqlite3_stmt* porSonido;
    sqlite3_stmt* categorias;
    sqlite3_stmt* productos;
    sqlite3_stmt* maximo;
    sqlite3_stmt* orden;
    sqlite3_stmt* mueve;
    sqlite3_stmt* quita;
    sqlite3_stmt* pcruzados;
    sqlite3_stmt* ccruzadas;
    sqlite3_stmt* padre;

    // The same two SELECTs as BusquedaTienda's, with the same bound values.
    std::size_t search() {
        std::size_t n = 0;
        auto lee = [&](sqlite3_stmt* s) {
            std::vector<std::vector<QString>> filas;
            while (sqlite3_step(s) == SQLITE_ROW) {
                std::vector<QString> fila;
                for (int c = 0; c < 4; ++c)
                    fila.push_back(QString::fromUtf8(
                        reinterpret_cast<const char*>(sqlite3_column_text(s, c))));
                fila.push_back(QString::number(sqlite3_column_int(s, 4)));
                filas.push_back(std::move(fila));
            }
            sqlite3_reset(s);
            n += filas.size();
        };
        sa::bench::PlainStore::text(porClave, 1, "P01%%");
        lee(porClave);
        QStringList codigos;
        ObtenCodigosFoneticos(QStringLiteral("camisa"), codigos);
        for (qsizetype i = 0; i < codigos.size(); ++i)
            sa::bench::PlainStore::text(porSonido, static_cast<int>(i) + 1,
                                        codigos[i].toStdString() + "%");
        lee(porSonido);
        return n;
    }

    std::size_t show() {
        std::size_t n = 0;
        {
            std::vector<CategoryRow> filas;
            sqlite3_stmt* s = categorias;
            while (sqlite3_step(s) == SQLITE_ROW)
                filas.push_back(
                    {sqlite3_column_int(s, 0), sqlite3_column_int(s, 1),
                     QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 2))),
                     sqlite3_column_double(s, 3),
                     QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 4)))});
            sqlite3_reset(s);
            n += filas.size();
        }
        {
            std::vector<ProductRow> filas;
            sqlite3_stmt* s = productos;
            sqlite3_bind_int(s, 1, kCategoriaGrande);
            auto texto = [&](int c) {
                return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)));
            };
            while (sqlite3_step(s) == SQLITE_ROW)
                filas.push_back({texto(0), sqlite3_column_double(s, 1), texto(2), texto(3),
                                 texto(4), texto(5)});
            sqlite3_reset(s);
            n += filas.size();
        }
        return n;
    }

    // The merges of a product's cross-sells as the paste looks them up (none here).
    void cruzados(const std::string& k) {
        for (sqlite3_stmt* s : {pcruzados, ccruzadas}) {
            sa::bench::PlainStore::text(s, 1, k);
            while (sqlite3_step(s) == SQLITE_ROW) {
            }
            sqlite3_reset(s);
        }
    }

    // Each product moved with its log entries, in batches of 100 ms as the paste
    // commits them.
    void move(const std::vector<std::string>& claves) {
        QElapsedTimer reloj;
        bool abierta = false;
        for (const std::string& k : claves) {
            if (!abierta) {
                store.begin();
                reloj.start();
                abierta = true;
            }
            sqlite3_bind_int(maximo, 1, kDestino);
            const double m =
                sqlite3_step(maximo) == SQLITE_ROW ? sqlite3_column_double(maximo, 0) : 0;
            sqlite3_reset(maximo);
            sqlite3_bind_int(orden, 1, kDestino);
            sa::bench::PlainStore::text(orden, 2, k);
            const bool yaEsta = sqlite3_step(orden) == SQLITE_ROW;
            sqlite3_reset(orden);
            sqlite3_bind_int(orden, 1, kCategoriaGrande);
            sa::bench::PlainStore::text(orden, 2, k);
            const bool hay = sqlite3_step(orden) == SQLITE_ROW;
            const double viejo = hay ? sqlite3_column_double(orden, 0) : 0;
            sqlite3_reset(orden);
            if (hay) {
                cruzados(k);
                if (yaEsta) {
                    sqlite3_bind_int(quita, 1, kCategoriaGrande);
                    sa::bench::PlainStore::text(quita, 2, k);
                    store.step(quita, "delete");
                    log.merge(k, kCategoriaGrande, '-', true);
                } else {
                    log.merge(k, kCategoriaGrande, '-', true);
                    cruzados(k);
                    sqlite3_bind_int(mueve, 1, kDestino);
                    sqlite3_bind_double(mueve, 2, m + (viejo != 0 ? viejo : 100));
                    sqlite3_bind_int(mueve, 3, kCategoriaGrande);
                    sa::bench::PlainStore::text(mueve, 4, k);
                    store.step(mueve, "update");
                    log.merge(k, kDestino, '+', true);
                }
            }
            if (reloj.elapsed() >= 100) {
                store.commit();
                abierta = false;
            }
        }
        store.commit();
    }

    void moveCategory() {
        store.begin();
        sqlite3_bind_int(padre, 1, kSeccionDestino);
        sqlite3_bind_int(padre, 2, kCategoriaGrande);
        store.step(padre, "update");
        categoryLog(std::to_string(kCategoriaGrande));
        store.commit();
    }

    // The category's entry in its log (a keyed merge of '*').
    void categoryLog(const std::string& k) {
        if (!m_categoryLog)
            m_categoryLog.emplace(store, "BCATEGORIAS", "CVE_CATEGORIA");
        m_categoryLog->merge(k, '*');
    }
    std::optional<sa::bench::PlainKeyedLog> m_categoryLog;
};

// Five rounds of both sides in turns (BenchRuns.h), each run after `prepare`.
template <class Ours, class Base>
sa::bench::Rounds alterna(const Ours& ours, const Base& baseline,
                          const std::function<void()>& prepare) {
    sa::bench::Rounds r;
    r.run(
        kRondas, [&] { return sa::bench::secondsOf(ours); },
        [&] { return sa::bench::secondsOf(baseline); }, prepare);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir temporal;
    check(temporal.isValid(), "no temporary folder");
    const fs::path carpeta = fs::path(temporal.path().toStdString()) / "tienda";
    changelog_test::createStoreTables(fs::path(SA_DATA_DIR), carpeta);
    const fs::path file = carpeta / Database::kFileName;
    fillStore(file);

    std::vector<std::string> claves;
    QList<PendingProduct> pendientes;
    for (int p = 0; p < kGrande; ++p) {
        claves.push_back(clave('G', p));
        pendientes << PendingProduct{QString::fromStdString(claves.back()), kCategoriaGrande};
    }

    Ours ours(carpeta);
    Plain plain(carpeta);
    std::size_t filasOurs = 0, filasBase = 0;
    const auto show =
        alterna([&] { filasOurs = ours.show(); }, [&] { filasBase = plain.show(); }, {});
    check(filasOurs == filasBase && filasOurs == kCategorias + kGrande, "show read other rows");

    auto prepare = [&] { restore(file); };
    const auto move = alterna([&] { ours.move(pendientes); }, [&] { plain.move(claves); }, prepare);
    // One more of each to compare what they wrote.
    const char* const escritas[] = {
        "SELECT CVE_CATEGORIA, CVE_PRODUCTO, ORDEN FROM CATRIAPROD ORDER BY CVE_CATEGORIA, "
        "CVE_PRODUCTO",
        "SELECT CVE_PRODUCTO, CVE_CATEGORIA, MOVIMIENTO, PRECIO, PRODUCTO, IMAGEN FROM BPRODUCTOS "
        "ORDER BY CVE_PRODUCTO, CVE_CATEGORIA"};
    restore(file);
    ours.move(pendientes);
    std::vector<std::vector<std::string>> filas;
    for (const char* sql : escritas)
        filas.push_back(sa::bench::rowsOf(carpeta, sql));
    restore(file);
    plain.move(claves);
    for (std::size_t i = 0; i < filas.size(); ++i)
        sa::bench::checkSameRows(carpeta, escritas[i], filas[i], "the move's baseline");
    check(filas[1].size() == 2 * kGrande, "move wrote other log rows");

    const auto categoria =
        alterna([&] { ours.moveCategory(); }, [&] { plain.moveCategory(); }, prepare);

    std::size_t hallOurs = 0, hallBase = 0;
    const auto busca =
        alterna([&] { hallOurs = ours.search(); }, [&] { hallBase = plain.search(); }, {});
    check(hallOurs == hallBase && hallOurs > 0, "search found other rows");

    std::printf("store: %d products in %d categories; the largest holds %d\n", kProductos,
                kCategorias, kGrande);
    show.printTiming("show");
    move.printTiming("move");
    categoria.printTiming("move-category");
    busca.printTiming("search");
    show.printRatio("show");
    move.printRatio("move");
    categoria.printRatio("move-category");
    busca.printRatio("search");
    return 0;
}
