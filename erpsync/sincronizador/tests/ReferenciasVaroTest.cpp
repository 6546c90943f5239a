// The reference-table sets of a run (product lines, currencies, receivable concepts,
// price policies, tax schemes and tax names), against a fixture ERP read through
// StoreAdmin's ERP interface object (the build's ERP stack copied into the fixture's
// program folder) and a store created from the shipped dictionary.
//
// The fixture company holds the lines LIN01 to LIN03, the currencies 1 (Pesos) and 2
// (Dólares), the receivable concepts 1, 2, 10 and 11, one tax scheme ("1", IVA 16%)
// and no price policy; its tax names are IEPS, Impuesto 2, Impuesto 3 and IVA. The
// store's reference tables start empty.
#include "sincronizador/EsquemasImpuestosVaro.h"
#include "sincronizador/HiloMonitorVaro.h"
#include "sincronizador/InterfazErp.h"

#include "changelog/MBitacora.h"
#include "dbcreate/BaseDatos.h"
#include "erpfixture/ErpFixture.h"
#include "erpfixture/SalesDocuments.h"
#include "ipc/SharedRecords.h"
#include "messages/testing/ScriptedMessages.h"
#include "mkinstall/Installation.h"
#include "mkinstall/RegistryStep.h"
#include "settings/StoreAdminIni.h"
#include "settings/TiendaIni.h"
#include "tabledb/TableDb.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/TestSupport.h"
#include "win/IniFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

#include <unistd.h>

// Failures print texts and lists of texts as they read.
void PrintTo(const QString& texto, std::ostream* os) {
    *os << '"' << texto.toStdString() << '"';
}
// Must stay outside the anonymous namespace below: googletest finds PrintTo by argument-dependent
// lookup, which searches the namespace of Qt's own types.
void PrintTo(const QStringList& lista, std::ostream* os) {
    *os << '{' << lista.join(QStringLiteral(", ")).toStdString() << '}';
}

namespace fs = std::filesystem;
using namespace sa::erpsync;
using namespace sa::tabledb;

namespace {

QString q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// SetUp copies each of these from the build's bin folder. A library that was not built makes
// fs::copy_file throw, so every test here stops in SetUp.
const char* const kStack[] = {"libErpFiles.so", "libErpBase.so",      "libErpProc.so",
                              "libErpEnv.so",   "libErpLibShared.so", "libErpLink.so"};

// Set numbers of the run's mask.
constexpr int kLineas = 2, kMonedas = 3, kPoliticas = 5, kConceptos = 6, kEsquemas = 8,
              kNombresImpuestos = 9;

// What the worker's callbacks reported during one run. corre fills it under a mutex and hands it
// back once the thread has ended, so tests read it without locking.
struct Corrida {
    std::vector<int> errores;
    int muestras = 0;  // WM_MOSTRAR_SINCRONIZADOR
    // Calls of the Fin callback. A complete run is expected to make exactly one.
    int fines = 0;
};

// A record being laid out by hand: texts blank-padded, numbers little-endian.
struct Registro {
    std::string bytes;
    // Starts as zero bytes, so whatever no setter touches reads as zero. The length is meant to
    // stay fixed, because the ERP files hold fixed-length records.
    explicit Registro(std::size_t largo) : bytes(largo, '\0') {}
    // Cuts the value to n bytes, then pads it to exactly n, so neighbouring fields never move:
    // texto(0, 20, "Mayoreo") writes 7 letters and 13 blanks. It counts bytes, not characters. The
    // field must end within the record, otherwise replace would lengthen it.
    Registro& texto(int at, int n, const std::string& valor) {
        std::string campo = valor.substr(0, static_cast<std::size_t>(n));
        campo.resize(static_cast<std::size_t>(n), ' ');
        bytes.replace(static_cast<std::size_t>(at), campo.size(), campo);
        return *this;
    }
    Registro& byte(int at, int valor) {
        bytes[static_cast<std::size_t>(at)] = static_cast<char>(valor);
        return *this;
    }
    // The type of the argument decides how many bytes are written: 2.0 fills eight, 0.0f four. An
    // int literal passed for a double field would write the wrong width and bit pattern without
    // any complaint.
    template <typename T>
    Registro& numero(int at, T valor) {
        // Copied bytewise because fields sit at odd offsets such as 59 and 91, where a double
        // could not be stored through a pointer. The byte order is the host's own.
        std::memcpy(bytes.data() + at, &valor, sizeof valor);
        return *this;
    }
    // Three bytes: day, month and years since 1900, so 31/12/2024 is stored as 31, 12, 124.
    Registro& fecha(int at, int dia, int mes, int anio) {
        return byte(at, dia).byte(at + 1, mes).byte(at + 2, anio - 1900);
    }
};

// A price policy of the ERP (115 bytes).
std::string politica(const std::string& descripcion, double valor) {
    // The fields below run without gaps: the last double starts at 107 and takes 8 bytes, ending
    // at 115.
    Registro r(115);
    r.texto(0, 20, descripcion).texto(20, 1, "A").texto(21, 16, "A001").texto(37, 16, "D004");
    r.texto(53, 6, "LIN01").numero(59, 2.0).texto(67, 5, "").texto(72, 6, "");
    // Two dates, each followed by its own small numbers. The 8 at byte 81 and the 30 at byte 87
    // come back as DHRA and HMIN, and the second date as V_HFECH, in the rows the policy test
    // expects.
    r.fecha(78, 1, 1, 2024).byte(81, 8).byte(82, 0).fecha(83, 31, 12, 2024).byte(86, 20);
    // The double at offset 91 is read back as VAL. The policy test patches this same offset
    // directly, so the two must move together.
    r.byte(87, 30).texto(88, 1, "P").texto(89, 1, "1").texto(90, 1, "1").numero(91, valor);
    r.numero(99, 0.0).numero(107, 0.0);
    return r.bytes;
}

// A tax scheme of the ERP (62 bytes): key, description, rate 4 applied ('1').
std::string esquema(const std::string& clave, const std::string& descripcion, float tasa) {
    // 2 bytes of key, 40 of description and four tax slots of 5 bytes each make 62.
    Registro r(62);
    r.texto(0, 2, clave).texto(2, 40, descripcion);
    // Slots 1 to 3 start at 42, 47 and 52: a four-byte float rate followed by a flag byte, all
    // zero here. The fourth slot follows at 57, with its flag at 61.
    for (int i = 0; i < 3; ++i)
        r.numero(42 + 5 * i, 0.0f).byte(46 + 5 * i, 0);
    r.numero(57, tasa).byte(61, 1);
    return r.bytes;
}

// Each test gets its own ERP, program folder, registry and store under one temporary directory.
// The order of the members matters: they are initialised top to bottom, so the paths can build on
// dir, and destroyed bottom to top, so bd goes before the sesion it was built on and dir goes
// last.
struct ReferenciasYErp : ::testing::Test {
    sa::test::TempDir dir{"referenciasvaro"};
    fs::path erp = dir / "erp";
    fs::path datos = erp / "datos01";
    fs::path programa = dir / "bin";
    fs::path registro = dir / "Tiendas";
    fs::path tienda = registro / "Tienda1";
    sa::erpfixture::Options fixture;
    // Message boxes raised during a test are counted here, and the last one can be examined for
    // its kind, caption and text.
    sa::ui::ScriptedMessages cajas;
    std::unique_ptr<sa::storeadmin::OpenStoreBlock> bloque;
    std::unique_ptr<Session> sesion;
    std::unique_ptr<Database> bd;

    // Each step builds on the ones before: the ERP libraries are in place before the fixture is
    // built around them, the registry database exists before the store is created from it, and the
    // login is written before any test connects. The store is opened last, since it has to exist
    // by then.
    void SetUp() override {
        fs::create_directories(erp);
        for (const char* name : kStack)
            fs::copy_file(sa::test::buildBinDir() / name, erp / name);
        fixture.programDir = erp;
        fixture.dataDir = datos;
        fixture.company = 1;
        sa::erpfixture::build(fixture);

        fs::create_directories(programa);
        sa::storeadmin::StoreAdminIni(q(programa) + u'/').SetVersionReal(QStringLiteral("30"));
        fs::create_directories(tienda);
        sa::install::buildRegistryDatabase(sa::install::defaultDataDir(), registro);
        sa::dbcreate::createDatabaseOf(q(registro), QStringLiteral("Ventas15Tiendas"), q(tienda));
        bloque = std::make_unique<sa::storeadmin::OpenStoreBlock>();
        bloque->writeErpLogin("ADMIN", "secreto");
        abre();
    }

    // The database is constructed on the session, so the session comes first; cierra takes them
    // down in the opposite order.
    void abre() {
        sesion = std::make_unique<Session>(QStringLiteral("prueba"));
        bd = std::make_unique<Database>(*sesion, q(tienda));
    }
    // Leaves the test process without an open store, which the test with dying child processes
    // needs before each child starts.
    void cierra() {
        bd.reset();
        sesion.reset();
    }

    // Every call makes a new interface object that the caller owns. Tests that edit the ERP's
    // files drop the old object first and call this again afterwards.
    std::unique_ptr<InterfazVaro> conecta() {
        return creaInterfazErp(programa / "STOREADMIN.Ini")(1, q(datos), q(erp));
    }

    // Runs the worker over these sets and waits for it.
    Corrida corre(InterfazVaro& erpObj, std::initializer_list<int> sets) {
        // The worker is told where the store is and opens it for itself; the fixture's bd is not
        // passed to it.
        ConfiguracionHilo c;
        c.dirTienda = q(tienda);
        c.carpetaPrograma = q(programa) + u'/';
        for (const int set : sets)
            c.mascara[static_cast<std::size_t>(set)] = true;
        Corrida r;
        // The callbacks may run on the worker's thread, so everything they write to r is guarded.
        std::mutex m;
        AvisosHilo avisos;
        avisos.Error = [&](int codigo) {
            std::lock_guard l(m);
            r.errores.push_back(codigo);
        };
        avisos.Fin = [&] {
            std::lock_guard l(m);
            ++r.fines;
        };
        avisos.MuestraSincronizador = [&] {
            std::lock_guard l(m);
            ++r.muestras;
        };
        // Declared after r, m and avisos, so it is destroyed before them. The callbacks hold
        // references to r and m, which is why wait must return before this function does.
        THiloMonitorVaro hilo(c, erpObj, avisos);
        hilo.Inicia();
        hilo.wait();
        return r;
    }

    // The rows of a query, each "A|B|..." (blank-trimmed); the columns are the
    // select list's.
    QStringList filas(const QString& sql) {
        // Counts the commas ahead of the first lowercase " from " and adds one: "select DESCR, VAL
        // from X" gives 2 and "select count(*) from X" gives 1. A comma inside a function call
        // would be counted as a further column.
        const int columnas =
            static_cast<int>(sql.section(QStringLiteral(" from "), 0, 0).count(u',')) + 1;
        Query c(*bd, sql);
        c.open();
        QStringList todas;
        for (c.first(); !c.eof(); c.next()) {
            QStringList campos;
            // A null field becomes an empty text, so a row with only its first two of four columns
            // set reads "A|Anterior||".
            for (int i = 0; i < columnas; ++i)
                campos << c.field(i).asString().trimmed();
            todas << campos.join(u'|');
        }
        c.close();
        return todas;
    }
    void ejecuta(const QString& sql) { Query(*bd, sql).exec(); }

    // Opens the ini anew on each call, so it sees what the worker has just written. An absent key
    // yields an empty text, which the tests read as "this set was not stamped".
    QString estampa(const char* clave) {
        return sa::storeadmin::TiendaIni(q(tienda)).ini().readString(
            QStringLiteral("TRAY_Mercalo_Varo"), QString::fromLatin1(clave), QString());
    }

    // Cuts the last record off an ERP data file: its control record still counts it.
    void danaArchivo(const char* nombre, std::size_t largo) {
        // The suffix belongs to company 1: "CLIN" becomes CLIN.D01. The file must hold at least
        // largo bytes, because the subtraction is unsigned.
        const fs::path archivo = datos / (std::string(nombre) + ".D01");
        fs::resize_file(archivo, fs::file_size(archivo) - largo);
    }
};

// The keyed reference tables, one row each.
struct Catalogo {
    // Also used as the suffix of the test's name, so it must be unique and made of letters, digits
    // or underscores only, as googletest demands.
    const char* nombre;
    int set;
    int codigo;         // the set's failure code
    const char* fecha;  // its stamp
    const char* tabla;  // the store table, its key and its compared text column
    const char* clave;
    const char* texto;
    const char* bitacora;  // the change log and its key column
    const char* claveBitacora;
    QStringList inicial;  // "key|text" after the first run
    const char* archivo;  // the ERP data file, its record length
    std::size_t largo;
    // Rewrites a record of the ERP file: answers whether it is the one changed.
    bool (*cambia)(char* registro);
    QString cambiada;  // its row then
    QString ajena;     // the key of a row the ERP lacks
};

// Without this, googletest would show a failing parameter as a dump of its raw bytes.
void PrintTo(const Catalogo& c, std::ostream* os) {
    *os << c.nombre;
}

const Catalogo kCatalogos[] = {
    {"Lineas",
     kLineas,
     8,
     "Fecha_Lineas",
     "LINEAS",
     "CLV_LIN",
     "DESC_LIN",
     "BLINEAS",
     "CLV_LIN",
     {"LIN01|Abarrotes", "LIN02|Papelería", "LIN03|Ferretería"},
     "CLIN",
     53,
     [](char* r) {
         // The key opens the record as five characters of text.
         if (std::memcmp(r, "LIN02", 5) != 0)
             return false;
         // Exactly 20 bytes, including the closing blank, so the old description is fully covered
         // and the literal's terminating zero is not copied.
         std::memcpy(r + 5, "Papeleria y oficina ", 20);
         return true;
     },
     QStringLiteral("LIN02|Papeleria y oficina"),
     QStringLiteral("LIN99")},
    {"Monedas",
     kMonedas,
     9,
     "Fecha_Monedas",
     "MONEDAS",
     "NUM_MONED",
     "DESCR",
     "BMONEDAS",
     "NUM_MONED",
     {"1|Pesos", "2|Dólares"},
     "MONE",
     40,
     [](char* r) {
         // This key is text too, right-aligned in two characters, hence the leading blank.
         if (std::memcmp(r, " 2", 2) != 0)
             return false;
         std::memcpy(r + 2, "Dolares americanos  ", 20);
         return true;
     },
     QStringLiteral("2|Dolares americanos"),
     QStringLiteral("9")},
    {"ConceptosCxC",
     kConceptos,
     10,
     "Fecha_ConcepCxC",
     "CONCCXC",
     "NUM_CPTO",
     "DESCR",
     "BCONCCXC",
     "NUM_CPTO",
     {"-1|Ninguno", "1|Factura", "2|Nota de cargo", "10|Pago", "11|Nota de crédito"},
     "CONC",
     50,
     [](char* r) {
         // Here the key is a single binary byte, so concept 10 is the value 10 and not the digits
         // "10".
         if (r[0] != 10)
             return false;
         std::memcpy(r + 1, "Pago en efectivo ", 17);
         return true;
     },
     QStringLiteral("10|Pago en efectivo"),
     QStringLiteral("99")},
};

struct CatalogosConErp : ReferenciasYErp, ::testing::WithParamInterface<Catalogo> {
    // googletest sets the parameter before it constructs the fixture, so it can already be bound
    // in a member initialiser.
    const Catalogo& c = GetParam();
    // Rows come in the order of the key column's own type: for the concepts that is -1, 1, 2, 10,
    // 11, the order in which inicial lists them.
    QStringList tabla() {
        return filas(
            QStringLiteral("select %1, %2 from %3 order by %1")
                .arg(QLatin1String(c.clave), QLatin1String(c.texto), QLatin1String(c.tabla)));
    }
    // One "key|movement" text per entry, where + stands for added, * for changed and - for
    // deleted.
    QStringList bitacora() {
        return filas(QStringLiteral("select %1, MOVIMIENTO from %2 order by %1")
                         .arg(QLatin1String(c.claveBitacora), QLatin1String(c.bitacora)));
    }
    void limpiaBitacora() {
        ejecuta(QStringLiteral("delete from %1").arg(QLatin1String(c.bitacora)));
    }
    // Writes straight to the store table, past the worker, so the change log gets no entry for it.
    // Any entry found later under this key therefore comes from the run being tested.
    void agregaAjena() {
        Table t(*bd, QString::fromLatin1(c.tabla));
        t.open();
        t.append();
        t.setValue(QString::fromLatin1(c.clave), c.ajena);
        t.setValue(QString::fromLatin1(c.texto), QStringLiteral("Sin registro en el ERP"));
        t.post();
    }
};

TEST_P(CatalogosConErp, TheFirstRunAddsEveryRecordWithChangeLogEntriesAndTheNextIsQuiet) {
    auto erpObj = conecta();
    auto r = corre(*erpObj, {c.set});
    EXPECT_TRUE(r.errores.empty());
    EXPECT_EQ(r.fines, 1);
    EXPECT_EQ(tabla(), c.inicial);
    // Every record logged as added; the store's own concept -1 is not logged.
    QStringList altas;
    for (const QString& fila : c.inicial)
        if (!fila.startsWith(QStringLiteral("-1|")))
            altas << fila.section(u'|', 0, 0) + QStringLiteral("|+");
    // The change log is keyed by text (concept 10 before 2).
    altas.sort();
    QStringList entradas = bitacora();
    // Whole entries sort differently from bare keys, because '|' comes after the digits: "10|+",
    // "11|+", "1|+", "2|+". Both lists go through the same sort so that they can be compared.
    entradas.sort();
    EXPECT_EQ(entradas, altas);
    EXPECT_FALSE(estampa(c.fecha).isEmpty());

    // Emptied so that whatever is found after the second run was written by that run.
    limpiaBitacora();
    r = corre(*erpObj, {c.set});
    EXPECT_TRUE(r.errores.empty());
    EXPECT_EQ(tabla(), c.inicial);
    EXPECT_TRUE(bitacora().isEmpty()) << "a table in step was written again";
}

TEST_P(CatalogosConErp, ARecordChangedInTheErpIsCopiedAndLoggedAsChanged) {
    auto erpObj = conecta();
    corre(*erpObj, {c.set});
    limpiaBitacora();
    // The connection is dropped before the file is edited, and a new one then reads the changed
    // record.
    erpObj.reset();
    // The result is the number of records changed. Anything but 1 would make the checks below
    // meaningless, hence ASSERT.
    ASSERT_EQ(sa::erpfixture::changeRecords(datos, 1, c.archivo, c.largo, c.cambia), 1);

    erpObj = conecta();
    const auto r = corre(*erpObj, {c.set});
    EXPECT_TRUE(r.errores.empty());
    EXPECT_TRUE(tabla().contains(c.cambiada)) << tabla().join(u',').toStdString();
    // Exact equality: the untouched records must not be logged. For the lines the single entry is
    // "LIN02|*".
    EXPECT_EQ(bitacora(), QStringList{c.cambiada.section(u'|', 0, 0) + QStringLiteral("|*")});
}

TEST_P(CatalogosConErp, ARowTheErpLacksIsDeletedAndLoggedWhenTheTableHoldsMoreRows) {
    auto erpObj = conecta();
    corre(*erpObj, {c.set});
    limpiaBitacora();
    agregaAjena();
    const auto r = corre(*erpObj, {c.set});
    EXPECT_TRUE(r.errores.empty());
    // For the concepts this also shows that row -1, which the ERP lacks as well, survives while 99
    // is deleted.
    EXPECT_EQ(tabla(), c.inicial);
    EXPECT_EQ(bitacora(), QStringList{c.ajena + QStringLiteral("|-")});
}

TEST_P(CatalogosConErp, ADamagedErpFileFailsTheSetAndRemovesNothing) {
    auto erpObj = conecta();
    corre(*erpObj, {c.set});
    // A sound read would delete this row, as the test above shows. Its survival proves that a read
    // cut short is not taken as evidence that records are gone.
    agregaAjena();
    const QStringList antes = tabla();
    // Damaged under a connected ERP (the ERP checks its files when it connects).
    danaArchivo(c.archivo, c.largo);
    const auto r = corre(*erpObj, {c.set});
    EXPECT_EQ(r.errores, std::vector<int>{c.codigo});
    EXPECT_EQ(tabla(), antes);
}

INSTANTIATE_TEST_SUITE_P(Catalogos, CatalogosConErp, ::testing::ValuesIn(kCatalogos),
                         [](const auto& info) { return std::string(info.param.nombre); });

TEST_F(ReferenciasYErp, ACurrencyRowKeepsItsDateAndTypeOfExchangeFromTheErp) {
    auto erpObj = conecta();
    corre(*erpObj, {kMonedas});
    EXPECT_EQ(filas(QStringLiteral("select NUM_MONED, SIMBOLO, TCAMBIO, SIMBWIN, FMTWIN, "
                                   "AUTODESLIZ from MONEDAS order by NUM_MONED")),
              (QStringList{"1|$|1|S|1|N", "2|US$|17.5|N|1|N"}));
    Table t(*bd, QStringLiteral("MONEDAS"));
    t.open();
    // ASSERT, because the date below is read from the row this lookup moves to.
    ASSERT_TRUE(t.findKey({QStringLiteral("2")}));
    EXPECT_EQ(t.field(QStringLiteral("FULTCAMB")).asDate(), QDate(2024, 3, 4));
}

// Policies have no key to match on, so the rows are compared in table order. The change log works
// differently too: one row with a mark for the whole table instead of an entry per record.
TEST_F(ReferenciasYErp, PoliciesFollowTheErpByPositionAddingChangingAndDeleting) {
    sa::erpfixture::appendRecords(fixture, sa::erpfixture::kPoliticas,
                                  {politica("Mayoreo", 5.0), politica("Temporada", 10.0)});
    // Deliberately reads without an order by, since the position of the rows is part of what is
    // checked.
    const auto politicas = [&] {
        return filas(QStringLiteral("select DESCR, VAL, DHRA, HMIN, V_HFECH from POLITICAS"));
    };
    const auto marcada = [&] {
        return filas(QStringLiteral("select MOVIMIENTO from BPOLITICAS")) ==
               QStringList{QStringLiteral("True")};
    };
    auto erpObj = conecta();
    auto r = corre(*erpObj, {kPoliticas});
    EXPECT_TRUE(r.errores.empty());
    EXPECT_EQ(politicas(),
              (QStringList{"Mayoreo|5|8|30|2024-12-31", "Temporada|10|8|30|2024-12-31"}));
    EXPECT_TRUE(marcada());
    EXPECT_FALSE(estampa("Fecha_Politicas").isEmpty());

    // In step: nothing written, the log not marked again.
    ejecuta(QStringLiteral("delete from BPOLITICAS"));
    corre(*erpObj, {kPoliticas});
    EXPECT_TRUE(filas(QStringLiteral("select MOVIMIENTO from BPOLITICAS")).isEmpty());

    // The second policy changed in the ERP, a third row of the store's own.
    erpObj.reset();
    ASSERT_EQ(sa::erpfixture::changeRecords(datos, 1, "POLI", 115,
                                            [](char* p) {
                                                // Records other than "Temporada" are left alone, so
                                                // the count returned must be 1.
                                                if (std::memcmp(p, "Temporada", 9) != 0)
                                                    return false;
                                                const double valor = 12.5;
                                                // Offset 91 is where politica puts its value, so VAL
                                                // goes from 10 to 12.5.
                                                std::memcpy(p + 91, &valor, 8);
                                                return true;
                                            }),
              1);
    {
        // The inner block ends the table's life before the worker runs, so the test does not hold
        // POLITICAS open meanwhile.
        Table t(*bd, QStringLiteral("POLITICAS"));
        t.open();
        t.append();
        t.setValue(QStringLiteral("DESCR"), QStringLiteral("Sobrante"));
        t.post();
    }
    erpObj = conecta();
    r = corre(*erpObj, {kPoliticas});
    EXPECT_TRUE(r.errores.empty());
    EXPECT_EQ(politicas(),
              (QStringList{"Mayoreo|5|8|30|2024-12-31", "Temporada|12.5|8|30|2024-12-31"}));
    // A single mark stands for both the changed policy and the deleted one.
    EXPECT_TRUE(marcada());
}

// An ERP file that reads well but holds no records is a valid answer and empties the table; the
// next test covers the opposite case, where the read fails.
TEST_F(ReferenciasYErp, AnErpWithoutPoliciesEmptiesTheStoresPolicies) {
    {
        Table t(*bd, QStringLiteral("POLITICAS"));
        t.open();
        for (const char* descripcion : {"Vieja 1", "Vieja 2"}) {
            t.append();
            t.setValue(QStringLiteral("DESCR"), QString::fromLatin1(descripcion));
            t.post();
        }
    }
    auto erpObj = conecta();
    const auto r = corre(*erpObj, {kPoliticas});
    EXPECT_TRUE(r.errores.empty());
    EXPECT_TRUE(filas(QStringLiteral("select DESCR from POLITICAS")).isEmpty());
    EXPECT_EQ(filas(QStringLiteral("select MOVIMIENTO from BPOLITICAS")),
              QStringList{QStringLiteral("True")});
}

TEST_F(ReferenciasYErp, ADamagedPolicyFileFailsTheSetAndLeavesThePolicies) {
    sa::erpfixture::appendRecords(fixture, sa::erpfixture::kPoliticas,
                                  {politica("Mayoreo", 5.0), politica("Temporada", 10.0)});
    auto erpObj = conecta();
    corre(*erpObj, {kPoliticas});
    // Cuts off "Temporada" while the ERP stays connected. Both policies must still be in the store
    // afterwards, although one of them can no longer be read.
    danaArchivo("POLI", 115);
    const auto r = corre(*erpObj, {kPoliticas});
    EXPECT_EQ(r.errores, std::vector<int>{7});
    EXPECT_EQ(filas(QStringLiteral("select DESCR from POLITICAS")).size(), 2);
}

// ---- Tax schemes and tax names ------------------------------------------------------------

struct EsquemasYErp : ReferenciasYErp {
    QStringList esquemas() {
        return filas(
            QStringLiteral("select CVEESQIMPU, DESCRIPESQ, IMPUESTO4, IMP4APLICA "
                           "from ESQIMPUESTOS order by CVEESQIMPU"));
    }
    // Rows of the store's own, as a former run left them.
    void esquemasAnteriores() {
        // Three rows under keys the ERP does not use, so a rebuilt table and an untouched one
        // cannot be confused.
        Table t(*bd, QStringLiteral("ESQIMPUESTOS"));
        t.open();
        for (const char* clave : {"A", "B", "C"}) {
            t.append();
            t.setValue(QStringLiteral("CVEESQIMPU"), QString::fromLatin1(clave));
            t.setValue(QStringLiteral("DESCRIPESQ"), QStringLiteral("Anterior"));
            t.post();
        }
    }
    // What esquemas returns for the rows above: the two tax columns were never set and read as
    // empty.
    const QStringList anteriores{"A|Anterior||", "B|Anterior||", "C|Anterior||"};
    // The ERP's schemes once five more are added.
    void masEsquemas() {
        // Keys 2 to 6 with rates 4, 6, 8, 10 and 12. Together with the fixture's scheme "1" the
        // ERP then holds six, the number on which the loops up to 7 in the tests below depend.
        std::vector<std::string> nuevos;
        for (int i = 2; i <= 6; ++i)
            nuevos.push_back(esquema(std::to_string(i), "Tasa " + std::to_string(i), 2.0f * i));
        sa::erpfixture::appendRecords(fixture, sa::erpfixture::kEsquemas, nuevos);
    }
    QString nombreImpuesto(int n) {
        sa::win::IniFile ini(programa / "STOREADMIN.Ini");
        return QString::fromStdString(ini.readString("IMPUESTOS", "DESC_IMP" + std::to_string(n)));
    }
};

TEST_F(EsquemasYErp, TheTableIsRebuiltFromTheErpAndTakesTheTaxNames) {
    esquemasAnteriores();
    auto erpObj = conecta();
    const auto r = corre(*erpObj, {kEsquemas});
    EXPECT_TRUE(r.errores.empty());
    EXPECT_EQ(esquemas(), QStringList{"1|IVA 16%|16|1"});
    EXPECT_EQ(filas(QStringLiteral("select MOVIMIENTO from BESQIMPUESTOS")),
              QStringList{QStringLiteral("True")});
    // There is a single row, so it takes just the first of the four names, while the ini receives
    // the others as well.
    EXPECT_EQ(filas(QStringLiteral("select BUFFER1 from ESQIMPUESTOS")),
              QStringList{QStringLiteral("IEPS")});
    EXPECT_EQ(nombreImpuesto(1), QStringLiteral("IEPS"));
    EXPECT_EQ(nombreImpuesto(4), QStringLiteral("IVA"));
    EXPECT_FALSE(estampa("Fecha_EsquemaImpuestos").isEmpty());
    EXPECT_EQ(cajas.count(), 0u);
}

TEST_F(EsquemasYErp, ATableInUseIsLeftAloneWithAWarningAndNoStamp) {
    esquemasAnteriores();
    // Held open through the test's own session while the worker comes to the table through
    // another. That is what makes it count as in use.
    Table enUso(*bd, QStringLiteral("ESQIMPUESTOS"));
    enUso.open();
    auto erpObj = conecta();
    const auto r = corre(*erpObj, {kEsquemas});
    enUso.close();
    // A busy table is reported through a message box and the MuestraSincronizador callback, not
    // through an error code.
    EXPECT_TRUE(r.errores.empty());
    EXPECT_EQ(r.muestras, 1);
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().kind, sa::ui::MessageKind::Warning);
    EXPECT_EQ(cajas.last().caption, QStringLiteral("Advertencia!!"));
    EXPECT_EQ(cajas.last().text, QString::fromUtf8(kEsquemasEnUso));
    EXPECT_EQ(esquemas(), anteriores);
    EXPECT_TRUE(estampa("Fecha_EsquemaImpuestos").isEmpty());
    EXPECT_TRUE(nombreImpuesto(1).isEmpty()) << "the tax names are skipped too";
}

TEST_F(EsquemasYErp, ARebuildStoppedBetweenAnyTwoRecordsLeavesTheTableWhole) {
    masEsquemas();
    esquemasAnteriores();
    auto erpObj = conecta();
    // This test drives the set directly instead of through the worker, so it has to open and close
    // the change logs itself.
    sa::changelog::TdtmBitacora bitacora(*bd);
    bitacora.AbreBitacoras();
    // Six records: a stop before the first append, between any two, or after the last
    // one before the commit.
    for (int alto = 1; alto <= 7; ++alto) {
        int llamadas = 0;
        // The set asks this callback whether to stop, once before each append and once before the
        // commit. With alto = 3 it stops with two rows appended, and the old three must still be
        // what a reader finds.
        EsquemasImpuestosVaro set(*bd, bitacora, *erpObj, [&] { return ++llamadas == alto; }, {});
        EXPECT_FALSE(set.SincronizaEsquemasImpuestos()) << alto;
        EXPECT_EQ(esquemas(), anteriores) << "stopped before append " << alto;
    }
    int llamadas = 0;
    // Seven questions are expected for six records, so this one never says stop. Success here also
    // shows that the seven abandoned attempts did not block a later rebuild.
    EsquemasImpuestosVaro set(*bd, bitacora, *erpObj, [&] { return ++llamadas > 7; }, {});
    EXPECT_TRUE(set.SincronizaEsquemasImpuestos());
    EXPECT_EQ(esquemas().size(), 6);
    bitacora.CierraBitacoras();
}

TEST_F(EsquemasYErp, AProcessDyingAtAnyWriteOfTheRebuildLeavesTheTableWhole) {
    masEsquemas();
    esquemasAnteriores();
    // The parent lets go of the store so that each child works on it alone.
    cierra();
    // The child empties the table, then appends six rows: it dies right after the
    // emptying, after each append, or after the last one, before the commit.
    for (int muere = 1; muere <= 7; ++muere) {
        sa::test::runInChildren(1, [&](int) {
            // The child opens its own session, database and ERP connection instead of using
            // anything from the parent.
            Session s(QStringLiteral("hijo"));
            Database tiendaHijo(s, q(tienda));
            sa::changelog::TdtmBitacora bitacora(tiendaHijo);
            bitacora.AbreBitacoras();
            auto erpHijo = conecta();
            int llamadas = 0;
            EsquemasImpuestosVaro set(tiendaHijo, bitacora, *erpHijo,
                                      [&] {
                                          // _exit ends the process on the spot: no destructors
                                          // run, so nothing gets the chance to roll back in an
                                          // orderly way. What is on disk at that moment is all the
                                          // next opening has.
                                          if (++llamadas == muere)
                                              ::_exit(0);
                                          return false;
                                      },
                                      {});
            // Returning from this call means the callback was asked fewer than muere times; the
            // child then leaves with 1 instead of 0.
            set.SincronizaEsquemasImpuestos();
            ::_exit(1);
        });
        // A new session and database, so the rows come from the store as the dead child left it.
        abre();
        EXPECT_EQ(esquemas(), anteriores) << "died at write " << muere;
        cierra();
    }
    abre();
}

TEST_F(EsquemasYErp, TheTaxNamesSetWritesTheNamesIntoTheFirstFourRows) {
    masEsquemas();
    auto erpObj = conecta();
    auto r = corre(*erpObj, {kEsquemas});
    ASSERT_TRUE(r.errores.empty());
    // The rebuild has already filled BUFFER1, so it is cleared first. Names found afterwards can
    // only come from the tax names set.
    ejecuta(QStringLiteral("update ESQIMPUESTOS set BUFFER1 = null"));
    r = corre(*erpObj, {kNombresImpuestos});
    EXPECT_TRUE(r.errores.empty());
    // Six rows and four names: rows 5 and 6 stay empty.
    EXPECT_EQ(filas(QStringLiteral("select BUFFER1 from ESQIMPUESTOS order by CVEESQIMPU")),
              (QStringList{"IEPS", "Impuesto 2", "Impuesto 3", "IVA", "", ""}));
    EXPECT_FALSE(estampa("Fecha_DecripcionImpuestos").isEmpty());
}

TEST_F(ReferenciasYErp, AWholeRunGoesThroughEverySetInOrderAndStampsEach) {
    auto erpObj = conecta();
    const auto r = corre(*erpObj, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    EXPECT_TRUE(r.errores.empty());
    EXPECT_EQ(r.fines, 1);
    // Walks the worker's own list of stamp keys, so a stamp added there is checked here too.
    for (const char* fecha : THiloMonitorVaro::kFechas)
        EXPECT_FALSE(estampa(fecha).isEmpty()) << fecha;
    EXPECT_EQ(filas(QStringLiteral("select count(*) from LINEAS")), QStringList{"3"});
    EXPECT_EQ(filas(QStringLiteral("select count(*) from ESQIMPUESTOS")), QStringList{"1"});
}

TEST_F(ReferenciasYErp, WithBufferVaro25TheSellersTaxSchemesAndTaxNamesNeverRun) {
    // Written before the ERP object and the worker are created, so both start with the switch
    // already on.
    sa::win::IniFile(programa / "STOREADMIN.Ini").writeBool("TOLVANE_VARO", "BUFFERVARO25", true);
    auto erpObj = conecta();
    // Set 2 is the control: its stamp proves that the run took place, so the missing stamps of 7,
    // 8 and 9 mean that those sets were skipped.
    const auto r = corre(*erpObj, {2, 7, 8, 9});
    EXPECT_TRUE(r.errores.empty());
    EXPECT_FALSE(estampa("Fecha_Lineas").isEmpty());
    for (const char* fecha :
         {"Fecha_Vendedores", "Fecha_EsquemaImpuestos", "Fecha_DecripcionImpuestos"})
        EXPECT_TRUE(estampa(fecha).isEmpty()) << fecha;
    // The ERP does hold one scheme, so the table would have a row if the set had run.
    EXPECT_EQ(filas(QStringLiteral("select count(*) from ESQIMPUESTOS")), QStringList{"0"});
}

}  // namespace
