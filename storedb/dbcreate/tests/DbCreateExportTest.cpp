// The real libDbCreate.so, loaded by name as StoreAdmin loads it, creating a store's
// databases from the shipped data dictionary.
#include "mkinstall/Installation.h"
#include "mkinstall/RegistryStep.h"
#include "tabledb/TableDb.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace fs = std::filesystem;
using namespace sa::tabledb;
using sa::test::TempDir;

namespace {

using CrearBaseDeDatosDel = int (*)(const char*, const char*, const char*);
using DbCreateLastError = const char* (*)();

QString qpath(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// Holds the loaded library for the length of one test. The constructor reports nothing itself: if
// loading or a lookup fails, the function pointers stay null, and the test asserts on them and
// prints dlerror(). The pointers may be called only while this object lives, because the
// destructor unloads the code behind them.
class Library {
public:
    Library() {
        // RTLD_NOW resolves the library's undefined functions at load time, so a missing one fails
        // here and not in the middle of a test. RTLD_LOCAL keeps its symbols out of the global
        // lookup, which leaves dlsym as the way to reach them.
        m_handle =
            ::dlopen((sa::test::buildBinDir() / "libDbCreate.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (m_handle) {
            create =
                reinterpret_cast<CrearBaseDeDatosDel>(::dlsym(m_handle, "CrearBaseDeDatosDel"));
            lastError = reinterpret_cast<DbCreateLastError>(::dlsym(m_handle, "DbCreateLastError"));
        }
    }
    ~Library() {
        if (m_handle)
            ::dlclose(m_handle);
    }
    CrearBaseDeDatosDel create = nullptr;
    DbCreateLastError lastError = nullptr;

private:
    void* m_handle = nullptr;
};

// The folders for one test: a registry holding the dictionary, and a store that is empty but for
// Envio. Envio is made beforehand because creation fails when the target folder does not exist, as
// the "no-hay" case below shows.
struct Store {
    TempDir registry{"Tiendas"};
    TempDir store{"Tienda1"};
    Store() {
        sa::install::buildRegistryDatabase(sa::install::defaultDataDir(), registry.path());
        fs::create_directories(store / "Envio");
    }
};

// Takes the expected number of tables from the dictionary itself, so the test holds no fixed count
// that would have to follow each change of the shipped data.
long long dictionaryTables(Database& registry, int database) {
    Query q(registry,
            QStringLiteral("SELECT count(*) AS N FROM TABLAS WHERE CVE_BASEDEDATOS = :db"));
    q.bind(QStringLiteral("db"), database);
    q.open();
    return q.field(QStringLiteral("N")).asInteger();
}

}  // namespace

TEST(DbCreateLibrary, CreatesAStoreAndItsTransmissionTablesFromTheShippedDictionary) {
    Library library;
    ASSERT_NE(library.create, nullptr) << ::dlerror();
    ASSERT_NE(library.lastError, nullptr) << ::dlerror();
    Store s;
    // The paths end in a backslash, and the second target has one in the middle too, so the calls
    // pass only if backslashes are accepted as separators.
    const std::string registry = s.registry.path().string() + "\\";
    EXPECT_EQ(library.create(registry.c_str(), "Ventas15Tiendas",
                             (s.store.path().string() + "\\").c_str()),
              1);
    EXPECT_STREQ(library.lastError(), "");
    EXPECT_EQ(library.create(registry.c_str(), "WEBEnviar",
                             (s.store.path().string() + "\\Envio\\").c_str()),
              1);
    EXPECT_STREQ(library.lastError(), "");

    // The results are read back through a session of the test's own, from the files on disk, and
    // not through the library that wrote them.
    Session session(QStringLiteral("S"));
    Database dictionary(session, qpath(s.registry.path()));
    Database store(session, qpath(s.store.path()));
    Database envio(session, qpath(s.store / "Envio"));
    // 1 and 2 are the CVE_BASEDEDATOS values under which the tables of Ventas15Tiendas and
    // WEBEnviar are counted.
    EXPECT_EQ(store.tableNames().size(), dictionaryTables(dictionary, 1));
    EXPECT_EQ(envio.tableNames().size(), dictionaryTables(dictionary, 2));
    EXPECT_FALSE(
        store.tableExists(QStringLiteral("CONSECUTIVOS")));  // comes with the model package
    // This table exists in the registry's own database as well, so the two whole definitions can
    // be compared, fields and indexes together.
    EXPECT_EQ(store.tableDef(QStringLiteral("BVISITANTES")),
              dictionary.tableDef(QStringLiteral("BVISITANTES")));

    // Fields as the programs read them.
    struct Case {
        // The expected size is 0 for types that take no length, such as Currency or Date, and 240
        // for Memo.
        const char* table;
        const char* field;
        FieldType type;
        int size;
    } cases[] = {
        {"PRODUCTOS", "CVE_PRODUCTO", FieldType::String, 16},
        {"PRODUCTOS", "PRECIO", FieldType::Currency, 0},
        {"PRODUCTOS", "PRECIO4", FieldType::Currency, 0},
        {"PRODUCTOS", "CVEESQIMP", FieldType::String, 2},
        {"CLIENTES", "CVE_VEND", FieldType::String, 5},
        {"CLIENTES", "RETXFLETE", FieldType::String, 1},
        {"CLIENTES", "PORCRETEN", FieldType::Float, 0},
        {"CLIENTES", "PRIVILEGIOS", FieldType::Blob, 0},
        {"POLITICAS", "ST", FieldType::String, 1},
        {"POLITICAS", "VAL", FieldType::Float, 0},
        {"POLITICAS", "V_DFECH", FieldType::Date, 0},
        {"CATEGORIAS", "CVE_CATEGORIA", FieldType::Integer, 0},
        {"CATEGORIAS", "DESCRIPCION", FieldType::Memo, 240},
        {"VISITANTES", "CVE_CLIENTE", FieldType::String, 5},
        {"PAGOS", "CVE_CXC", FieldType::Smallint, 0},
        {"PEDIDOS", "TOTAL", FieldType::Currency, 0},
        {"PARTIDAS", "IMP4APLICA_A", FieldType::String, 1},
        {"SUBCATEGORIAS", "CVE_SUBCATEGORIA", FieldType::AutoInc, 0},
        {"ESQIMPUESTOS", "BUFFER1", FieldType::String, 255},
        {"TINFOPAGOS", "LEYENDA", FieldType::String, 255},
        {"BPRODUCTOS", "ULTIMAACT", FieldType::DateTime, 0},
        {"BPAGOS", "MOVIMIENTO", FieldType::Boolean, 0},
        {"BPEDIDOS", "MOVIMIENTO", FieldType::String, 1},
        {"ERPSYNC", "USUARIO", FieldType::String, 60},
        {"POSTEOSVARO", "INICIO", FieldType::DateTime, 0},
        {"CONFIGURACION", "CVE_ADMINISTRADOR", FieldType::String, 10},
    };
    for (const auto& c : cases) {
        TableDef def = store.tableDef(QString::fromLatin1(c.table));
        const FieldDef* f = def.field(QString::fromLatin1(c.field));
        // An assertion that ends the test, because the pointer is dereferenced in the next checks.
        ASSERT_NE(f, nullptr) << c.table << "." << c.field;
        EXPECT_EQ(f->type, c.type) << c.table << "." << c.field;
        EXPECT_EQ(f->size, c.size) << c.table << "." << c.field;
    }
    // The definition is a temporary that is gone after the statement, so the pointer is only
    // compared with null and not kept.
    EXPECT_NE(store.tableDef(QStringLiteral("CATRIAPROD")).index(QStringLiteral("POR_ORDEN")),
              nullptr);
    EXPECT_NE(store.tableDef(QStringLiteral("ENVIOS")).index(QStringLiteral("POR_TEXTO")), nullptr);
    EXPECT_NE(store.tableDef(QStringLiteral("ZONAS")).index(QStringLiteral("ALPHA")), nullptr);
}

// A failure stays inside the library, creates nothing, and is answered: the result
// says the database was not created and the last error says why.
TEST(DbCreateLibrary, AFailureCreatesNothingAndAnswersWhy) {
    Library library;
    ASSERT_NE(library.create, nullptr) << ::dlerror();
    ASSERT_NE(library.lastError, nullptr) << ::dlerror();
    Store s;
    const std::string registry = s.registry.path().string();
    const std::string target = s.store.path().string() + "/";
    // The cases below store bare c_str() pointers, so these texts have to be named variables that
    // outlive the array.
    const std::string missing = registry + "/falta";
    const std::string noFolder = target + "no-hay";
    struct Case {
        const char* dictionary;
        const char* alias;
        const char* target;
        // The search is case-sensitive: "falta" finds the missing folder's name, while "Falta"
        // finds the library's own message about a null argument.
        const char* reason;  // a part of the reason
    };
    const Case cases[] = {
        {registry.c_str(), "NoExiste", target.c_str(), "NoExiste"},
        {missing.c_str(), "Ventas15Tiendas", target.c_str(), "falta"},
        {registry.c_str(), "Ventas15Tiendas", noFolder.c_str(), "no-hay"},
        {nullptr, "Ventas15Tiendas", target.c_str(), "Falta"},
        {registry.c_str(), nullptr, target.c_str(), "Falta"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(library.create(c.dictionary, c.alias, c.target), 0);
        // Copied at once, since the next call of create on this thread ends the life of the text.
        const std::string why = library.lastError();
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
    // Checked once after the five failures: the only entry left is the folder the fixture made, so
    // no failed call left a database file behind.
    EXPECT_EQ(sa::test::listTree(s.store.path()), std::vector<std::string>{"Envio/"});

    // Twice into the same folder: the second call finds the tables and changes nothing.
    EXPECT_EQ(library.create(registry.c_str(), "Ventas15Tiendas", target.c_str()), 1);
    EXPECT_STREQ(library.lastError(), "");
    // The file is compared byte by byte around the second call, so even a change that leaves the
    // same tables in place would show.
    std::string first = sa::test::readFile(s.store / "tablas.sqlite");
    EXPECT_EQ(library.create(registry.c_str(), "Ventas15Tiendas", target.c_str()), 0);
    EXPECT_STRNE(library.lastError(), "");
    EXPECT_EQ(sa::test::readFile(s.store / "tablas.sqlite"), first);
}
