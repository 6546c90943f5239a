// The customer import without its window: the filters against a fixture ERP company
// (the build's ERP stack copied into its program folder), and the rest over ERP
// records in memory where a failure must come at a chosen read.
#include <gtest/gtest.h>

#include "ChangeLogFixture.h"
#include "clientes/ImportaClientesData.h"
#include "consultaerp/CursorVaro.h"
#include "consultaerp/testing/CursorMemoria.h"
#include "erpfixture/ErpFixture.h"
#include "interfaz/Interfaz.h"
#include "ipc/Messages.h"
#include "messages/testing/ScriptedMessages.h"
#include "posteo/RegistrosVaro.h"
#include "settings/StoreAdminIni.h"
#include "testsupport/TestSupport.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace sa::storeadmin;
using sa::storeadmin::testing::CursorMemoria;
using sa::tabledb::Table;

namespace {

const char* const kPila[] = {"libErpFiles.so", "libErpBase.so",      "libErpProc.so",
                             "libErpEnv.so",   "libErpLibShared.so", "libErpLink.so"};

// Cuts the text to the width and fills it with blanks on the right: "AB" in 5 gives "AB   ".
// Cutting first keeps the subtraction from going below zero.
std::string relleno(const std::string& texto, std::size_t ancho) {
    std::string s = texto.substr(0, ancho);
    return s + std::string(ancho - s.size(), ' ');
}

// A customer record laid out as the ERP link returns it (580 bytes).
std::string cliente(const std::string& clave, char estatus, const std::string& nombre,
                    const std::string& clasificacion = "", const std::string& vendedor = "",
                    std::int32_t observacion = 0) {
    // Starts from zero bytes and overwrites fixed ranges with texts of the same length, so the
    // record stays at 580 bytes and the later offsets hold.
    std::string r(580, '\0');
    r.replace(0, 5, relleno(clave, 5));
    r[5] = estatus;
    r.replace(6, 60, relleno(nombre, 60));
    // Blanks the stretch between the name and the classification: 66 + 159 = 225, where the next
    // field starts.
    r.replace(66, 159, std::string(159, ' '));
    r.replace(225, 5, relleno(clasificacion, 5));
    // The seller is right-aligned, unlike the key and the classification: "2" becomes "    2". min
    // keeps the count of blanks from wrapping below zero.
    r.replace(235, 5, std::string(5 - std::min<std::size_t>(5, vendedor.size()), ' ') + vendedor);
    // Written as a raw 32-bit number, not as digits. 0 means the customer has no observation.
    std::memcpy(r.data() + 268, &observacion, 4);
    return r;
}

// A price policy record (115 bytes).
std::string politica(const std::string& descripcion) {
    // The description takes the first 20 bytes, padded with blanks, and the byte after it holds
    // the letter 'A'.
    std::string r(115, '\0');
    r.replace(0, 20, relleno(descripcion, 20));
    r[20] = 'A';
    return r;
}

// Deletes every row (the tables stay open elsewhere, so not emptyTable).
void vacia(sa::tabledb::Database& db, const char* tabla) {
    Table t(db, QLatin1String(tabla));
    t.open();
    // Asks for the first row again after each deletion instead of moving on, so no row is skipped,
    // and stops when the table has none left.
    while (t.first())
        t.deleteRecord();
}

// Base of the tests without a window: a store database, recorded message boxes, and the helpers
// that run an import and read back what it wrote.
struct Importacion : changelog_test::ChangeLogTest {
    sa::ui::ScriptedMessages cajas;
    // The notices sent by the import, in the order they came. ImportaPoliticas is expected to send
    // a closed and an open notice as a pair.
    std::vector<std::uint32_t> avisos;
    QString carpetaPrograma = changelog_test::qpath(programFolder);

    // Makes a fresh import object on each call, so a test can run twice without state carried over
    // from the first. The callback captures the fixture, so the object must not outlive the test.
    std::unique_ptr<ImportaClientesData> datos(CursorVaro& cursor,
                                               const QString& dirExeVaro = "/erp/exe") {
        return std::make_unique<ImportaClientesData>(
            *db, cursor, carpetaPrograma, dirExeVaro,
            [this](std::uint32_t mensaje) { avisos.push_back(mensaje); });
    }
    // A whole run, as the process dialog drives it.
    int corre(ImportaClientesData& d, const OpcionesImportacion& o) {
        // Runs the three calls in their order: Prepara, then Paso until the count is reached or
        // cancelar is set, then Termina. Paso itself advances contador; with primero 1 and ultimo
        // 11 the loop ends at 10. If Paso throws, Termina is not called from here.
        const Preparacion p = d.Prepara(o);
        int contador = 0;
        bool cancelar = false;
        int pasos = 0;
        while (contador < p.ultimo - p.primero && !cancelar) {
            d.Paso(contador, cancelar);
            ++pasos;
        }
        d.Termina();
        return pasos;
    }
    // Collects the values of one column. Being a set, it merges equal values, so tests that care
    // about the number of rows also check a count.
    std::set<std::string> claves(const char* tabla, const char* columna) {
        std::set<std::string> r;
        Table t(*db, QLatin1String(tabla));
        t.open();
        for (bool hay = t.first(); hay; hay = t.next())
            r.insert(t.field(QLatin1String(columna)).asString().toStdString());
        return r;
    }
};

// Adds a real ERP company on disk for tests that need its own file access. interfaz is the last
// member, so it is destroyed before the base's members.
struct ImportacionErp : Importacion {
    fs::path erp = dir / "erp";
    fs::path datosErp = erp / "datos01";
    std::unique_ptr<TInterfaz> interfaz;

    void SetUp() override {
        fs::create_directories(erp);
        for (const char* nombre : kPila)
            fs::copy_file(sa::test::buildBinDir() / nombre, erp / nombre);
        sa::erpfixture::Options opciones;
        opciones.programDir = erp;
        opciones.dataDir = datosErp;
        sa::erpfixture::build(opciones);
        // The company's files must have been built before records can be appended. These are the
        // three policies that the policy test expects in the store.
        sa::erpfixture::appendRecords(
            opciones, sa::erpfixture::kPoliticas,
            {politica("Mayoreo"), politica("Menudeo"), politica("Temporada")});
        interfaz = std::make_unique<TInterfaz>(1, erp.string(), datosErp.string(),
                                               programFolder / "STOREADMIN.Ini");
        // A fatal failure in SetUp keeps the test body from running, so the tests may use interfaz
        // without checking it again.
        ASSERT_TRUE(interfaz->Conectado());
        // Customers beside the fixture's own, with statuses, classifications and
        // sellers for the filters.
        agregaClienteErp("   10", 'S', "Abarrotes Suspendidos", "MAY01", "1");
        // The keys are right-aligned in five characters and compared as text, so "  999", " 1500"
        // and "10000" fall in and out of ranges by their leading blanks.
        agregaClienteErp("  999", 'A', "Casa Novecientos", "MAY02", "2");
        agregaClienteErp(" 1500", 'A', "Mil Quinientos", "MEN02", "1");
        agregaClienteErp("10000", 'A', "Diez Mil", "", "2");
    }
    void agregaClienteErp(const std::string& clave, char estatus, const std::string& nombre,
                          const std::string& clasificacion, const std::string& vendedor) {
        ClienteVaro c;
        // Starts from the defaults of an ERP customer and copies in just two stretches: bytes 0 to
        // 239, from the key to the seller, and the observation number at 268. The rest keeps its
        // initial values and not the zeros of the test record.
        IniciaClienteVaro(c);
        const std::string r = cliente(clave, estatus, nombre, clasificacion, vendedor);
        std::memcpy(c.data(), r.data(), 240);
        std::memcpy(c.data() + 268, r.data() + 268, 4);
        // GrabaCliente returns the key it stored. Comparing it makes sure the customer went in
        // under the key the filters will look for.
        ASSERT_EQ(interfaz->GrabaCliente(c.data(), 1), clave);
    }
};

}  // namespace

namespace sa::storeadmin {
// Lets GoogleTest print the options readably when a comparison fails. It has to be in the
// namespace of OpcionesImportacion, because the lookup goes by the type's own namespace.
void PrintTo(const OpcionesImportacion& o, std::ostream* out) {
    *out << "{todos=" << o.todos << " obs=" << o.observaciones << " pol=" << o.politicas
         << " desde='" << o.desde.toStdString() << "' hasta='" << o.hasta.toStdString()
         << "' status=" << o.status << " clas='" << o.clasificacion.toStdString() << "' vend='"
         << o.vendedor.toStdString() << "'}";
}
}  // namespace sa::storeadmin

TEST(FiltrosImportacion, TheKeyRangeComparesTheFiveCharacterTexts) {
    OpcionesImportacion o;
    // Both ends belong to the range. Blanks sort before digits and digits before letters, so with
    // the right-aligned keys "10000" is above " 2000" by its first character, and "MOSTR" is too.
    o.desde = " 1000";
    o.hasta = " 2000";
    const FiltrosImportacion f = Filtros(o);
    struct Caso {
        const char* clave;
        bool pasa;
    };
    const Caso casos[] = {
        {" 1500", true},  {" 1000", true},
        {" 2000", true},  {"10000", false},  // above the upper key as text
        {"  999", false},                    // below the lower key as text
        {"MOSTR", false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(Pasa(cliente(c.clave, 'A', "x").data(), f), c.pasa) << c.clave;
}

TEST(FiltrosImportacion, StatusMaskAndSellerEachNarrowTheCustomers) {
    struct Caso {
        const char* nombre;
        OpcionesImportacion opciones;
        std::string registro;
        bool pasa;
    };
    // Makes default options and applies one change to them, so a case differs from the defaults
    // only by the filter it is about.
    const auto con = [](auto cambia) {
        OpcionesImportacion o;
        cambia(o);
        return o;
    };
    // Points worth noting: the mask is compared without regard to case ("m?" passes "MAY01"), a
    // mask of blanks counts as none, and the seller is compared whole, so "2" does not match "12"
    // although it ends in the same digit.
    const Caso casos[] = {
        {"active passes active", con([](auto& o) { o.status = 1; }), cliente("1", 'A', "x"), true},
        {"active refuses suspended", con([](auto& o) { o.status = 1; }), cliente("1", 'S', "x"),
         false},
        {"suspended passes suspended", con([](auto& o) { o.status = 2; }), cliente("1", 'S', "x"),
         true},
        {"suspended refuses active", con([](auto& o) { o.status = 2; }), cliente("1", 'A', "x"),
         false},
        {"all statuses", con([](auto& o) { o.status = 0; }), cliente("1", 'S', "x"), true},
        {"letter and ? passes what starts with it", con([](auto& o) { o.clasificacion = "m?"; }),
         cliente("1", 'A', "x", "MAY01"), true},
        {"letter and ? refuses another letter", con([](auto& o) { o.clasificacion = "M?"; }),
         cliente("1", 'A', "x", "AMY01"), false},
        {"letter and ? refuses a blank classification",
         con([](auto& o) { o.clasificacion = "M?"; }), cliente("1", 'A', "x", ""), false},
        {"empty mask passes all", con([](auto& o) { o.clasificacion = "  "; }),
         cliente("1", 'A', "x", "ZZZ"), true},
        {"seller typed short", con([](auto& o) { o.vendedor = "2"; }),
         cliente("1", 'A', "x", "", "2"), true},
        {"seller padded", con([](auto& o) { o.vendedor = "    2"; }),
         cliente("1", 'A', "x", "", "2"), true},
        {"another seller", con([](auto& o) { o.vendedor = "2"; }), cliente("1", 'A', "x", "", "12"),
         false},
        {"all ignores every filter", con([](auto& o) {
             o.todos = true;
             o.status = 2;
             o.vendedor = "9";
         }),
         cliente("1", 'A', "x"), true},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(Pasa(c.registro.data(), Filtros(c.opciones)), c.pasa) << c.nombre;
}

TEST(FiltrosImportacion, KeyBoxesArePaddedOnTheLeftAndTheRangeChecked) {
    // Padding turns a typed number into the form the keys have in the ERP, so that text comparison
    // orders numbers properly. An empty box stays empty, as five blanks would be taken for a key.
    EXPECT_EQ(RellenaClave("3"), "    3");
    EXPECT_EQ(RellenaClave("123"), "  123");
    EXPECT_EQ(RellenaClave("MOSTR"), "MOSTR");
    EXPECT_EQ(RellenaClave(""), "");
    EXPECT_TRUE(RangoCorrecto("    1", "    5"));
    // The case is ignored: "abc" counts as "ABC", which is below "ABD". By plain character codes
    // the lower-case text would be the higher one.
    EXPECT_TRUE(RangoCorrecto("abc", "ABD"));
    EXPECT_FALSE(RangoCorrecto("    5", "    1"));
    EXPECT_FALSE(RangoCorrecto("b", "A"));
    // An empty upper key means no upper limit, so a lower key is accepted on its own.
    EXPECT_TRUE(RangoCorrecto("    5", ""));
}

TEST_F(ImportacionErp, TheFiltersPickTheirCustomersOfTheFixtureCompany) {
    struct Caso {
        const char* nombre;
        OpcionesImportacion opciones;
        std::set<std::string> esperados;
    };
    const auto con = [](auto cambia) {
        OpcionesImportacion o;
        cambia(o);
        return o;
    };
    // The expected keys mix the fixture's own customers with the four added in SetUp. "   10" has
    // the classification "MAY01" but is suspended, so the case for active customers with mask "M?"
    // leaves it out.
    const Caso casos[] = {
        {"range 1000 to 2000",
         con([](auto& o) {
             o.desde = " 1000";
             o.hasta = " 2000";
         }),
         {" 1500"}},
        {"range 3 to 5",
         con([](auto& o) {
             o.desde = "    3";
             o.hasta = "    5";
         }),
         {"    3", "    4", "    5"}},
        {"suspended", con([](auto& o) { o.status = 2; }), {"   10"}},
        {"active with mask M?",
         con([](auto& o) {
             o.status = 1;
             o.clasificacion = "M?";
         }),
         {"  999", " 1500"}},
        {"seller 2",
         con([](auto& o) { o.vendedor = "2"; }),
         {"    2", "    4", "MOSTR", "  999", "10000"}},
    };
    for (const Caso& c : casos) {
        // Customers that the store already has are not imported again, so what one case added must
        // go before the next one runs.
        vacia(*db, "CLIENTES");
        CursorInterfaz cursor(*interfaz);
        auto d = datos(cursor);
        corre(*d, c.opciones);
        EXPECT_EQ(claves("CLIENTES", "CVE_CLIENTE"), c.esperados) << c.nombre;
        // The set of keys would hide a customer added twice. The counter has to agree with its
        // size as well.
        EXPECT_EQ(d->Importados(), static_cast<int>(c.esperados.size())) << c.nombre;
    }
    EXPECT_EQ(cajas.count(), 0u);
}

TEST_F(ImportacionErp, ImportingAllAddsEveryCustomerWithItsPhoneticKeysAndItsLog) {
    CursorInterfaz cursor(*interfaz);
    auto d = datos(cursor);
    OpcionesImportacion o;
    o.todos = true;
    const Preparacion p = d->Prepara(o);
    EXPECT_EQ(p.primero, 1);
    EXPECT_EQ(p.ultimo, 11);  // ten customers, plus one
    EXPECT_EQ(p.texto, "Importando clientes");
    int contador = 0;
    bool cancelar = false;
    // Loops on cancelar alone, without the limit that corre uses. Paso must therefore recognise
    // the end of the file by itself, or the loop would not end.
    while (!cancelar)
        d->Paso(contador, cancelar);
    EXPECT_EQ(contador, 10);
    EXPECT_EQ(d->Texto(), "Clientes importados a Mercalo Comercio Electrónico");
    d->Termina();
    EXPECT_EQ(d->Importados(), 10);
    const std::set<std::string> todas = {"    1", "    2", "    3", "    4", "    5",
                                         "MOSTR", "   10", "  999", " 1500", "10000"};
    // The customers, their phonetic keys and their log must name the same ten customers: one
    // written to a single table would show as a difference here.
    EXPECT_EQ(claves("CLIENTES", "CVE_CLIENTE"), todas);
    EXPECT_EQ(claves("CLIEFON", "CVE_CLIENTE"), todas);
    EXPECT_EQ(claves("BCLIENTES", "CVE_CLIENTE"), todas);
    // "+" is the mark of an added row in the log.
    EXPECT_EQ(entry("BCLIENTES", {"   10"})->movimiento, "+");

    Table clientes(*db, "CLIENTES");
    clientes.open();
    ASSERT_TRUE(clientes.findKey({"    2"}));
    EXPECT_EQ(clientes.field("NOMBRE").asString(), "Papelería Núñez");
    EXPECT_EQ(clientes.field("POBLACION").asString(), "Celaya");
    EXPECT_EQ(clientes.field("CVE_VEND").asString(), "    2");
    EXPECT_FALSE(clientes.field("SUSPENDIDO").asBoolean());
    ASSERT_TRUE(clientes.findKey({"   10"}));
    // The ERP status 'S' that the record was given in SetUp ends up in SUSPENDIDOVARO.
    EXPECT_TRUE(clientes.field("SUSPENDIDOVARO").asBoolean());
    EXPECT_EQ(clientes.field("CLASIFICACION").asString(), "MAY01");
    ASSERT_TRUE(clientes.findKey({"MOSTR"}));
    EXPECT_EQ(clientes.field("NOMBRE").asString(), "MOSTR");
}

TEST_F(ImportacionErp, CustomersWithoutAnErpObservationKeepAnEmptyOne) {
    CursorInterfaz cursor(*interfaz);
    OpcionesImportacion o;
    o.todos = true;
    // Asks for the observations although the customers have none, so looking for one that does not
    // exist must neither fail nor show a message.
    o.observaciones = true;
    auto d = datos(cursor);
    corre(*d, o);
    EXPECT_EQ(d->Importados(), 10);
    EXPECT_EQ(cajas.count(), 0u);
    // Equal values merge in the set, so a single empty text means that no customer got an
    // observation.
    EXPECT_EQ(claves("CLIENTES", "OBSERVACIONES"), (std::set<std::string>{""}));
}

TEST_F(ImportacionErp, ASecondRunOverTheSameCustomersAddsAndLogsNothing) {
    CursorInterfaz cursor(*interfaz);
    OpcionesImportacion o;
    o.desde = "    1";
    o.hasta = "    5";
    // The temporary import object lives until this statement ends, which covers the whole run.
    corre(*datos(cursor), o);
    EXPECT_EQ(count("CLIENTES"), 5);
    // The number of phonetic rows is kept as found and compared later, so the test does not depend
    // on how many rows one customer gets.
    const long long fonetica = count("CLIEFON");
    // The log was transmitted meanwhile.
    vacia(*db, "BCLIENTES");
    auto d = datos(cursor);
    // The log was emptied between the runs, so a row found in it now could only come from this
    // second run.
    corre(*d, o);
    EXPECT_EQ(d->Importados(), 0);
    EXPECT_EQ(count("CLIENTES"), 5);
    EXPECT_EQ(count("CLIEFON"), fonetica);
    EXPECT_EQ(count("BCLIENTES"), 0);
}

TEST_F(ImportacionErp, ACustomerTheStoreHasIsLeftAsItIs) {
    Table clientes(*db, "CLIENTES");
    clientes.open();
    // Writes the customer straight into the table, without a log row or phonetic keys. The zero
    // counts at the end then show that the import added neither for a customer it passed over.
    clientes.append();
    clientes.setValue("CVE_CLIENTE", "    3");
    clientes.setValue("NOMBRE", "Nombre de la tienda");
    clientes.post();
    CursorInterfaz cursor(*interfaz);
    OpcionesImportacion o;
    o.desde = "    3";
    o.hasta = "    3";
    auto d = datos(cursor);
    corre(*d, o);
    EXPECT_EQ(d->Importados(), 0);
    ASSERT_TRUE(clientes.findKey({"    3"}));
    EXPECT_EQ(clientes.field("NOMBRE").asString(), "Nombre de la tienda");
    EXPECT_EQ(count("BCLIENTES"), 0);
    EXPECT_EQ(count("CLIEFON"), 0);
}

TEST_F(ImportacionErp, ThePoliciesAreReplacedByTheErpsWithTheirLogMark) {
    Table politicas(*db, "POLITICAS");
    politicas.open();
    politicas.append();
    politicas.setValue("DESCR", "Vieja");
    // This row is in the store before the run and must be gone afterwards: the ERP's policies
    // replace the store's and are not added to them.
    politicas.post();
    CursorInterfaz cursor(*interfaz);
    auto d = datos(cursor);
    EXPECT_TRUE(d->ImportaPoliticas());
    EXPECT_EQ(claves("POLITICAS", "DESCR"),
              (std::set<std::string>{"Mayoreo", "Menudeo", "Temporada"}));
    // One mark stands for the whole replacement, however many policies came in.
    EXPECT_EQ(entry("BPOLITICAS", {})->movimiento, "true");
    // The closed notice goes out before the work and the open one after it, so whoever receives
    // them keeps off the table in between.
    EXPECT_EQ(avisos, (std::vector<std::uint32_t>{WM_TIENDA_CERRADA, WM_TIENDA_ABIERTA}));
    EXPECT_FALSE(interfaz->CursorAbierto());
    EXPECT_EQ(cajas.count(), 0u);
}

TEST_F(Importacion, APolicyReadFailingMidwayLeavesTheOldPolicies) {
    Table politicas(*db, "POLITICAS");
    politicas.open();
    // Two old policies, so that losing just one of them would show as well.
    for (const char* d : {"Vieja 1", "Vieja 2"}) {
        politicas.append();
        politicas.setValue("DESCR", d);
        politicas.post();
    }
    CursorMemoria cursor;
    cursor.PonRegistros(7, {politica("Nueva 1"), politica("Nueva 2"), politica("Nueva 3")}, 0);
    // The first new policy is read and the second read fails, which is the point where a
    // replacement made row by row would have left a mixture.
    cursor.FallaEnLectura(2);
    auto d = datos(cursor);
    EXPECT_THROW(d->ImportaPoliticas(), sa::Error);
    EXPECT_EQ(claves("POLITICAS", "DESCR"), (std::set<std::string>{"Vieja 1", "Vieja 2"}));
    // Without a replacement there must be no log mark, or the unchanged policies would be
    // announced as new.
    EXPECT_EQ(entry("BPOLITICAS", {}), std::nullopt);
    // ErpSync may use the table again, and the cursor is closed.
    EXPECT_EQ(avisos, (std::vector<std::uint32_t>{WM_TIENDA_CERRADA, WM_TIENDA_ABIERTA}));
    EXPECT_FALSE(cursor.Abierto());
}

TEST_F(Importacion, APolicyFileThatSeemsToEndEarlyLeavesTheOldPolicies) {
    Table politicas(*db, "POLITICAS");
    politicas.open();
    politicas.append();
    politicas.setValue("DESCR", "Vieja");
    politicas.post();
    CursorMemoria cursor;
    cursor.PonRegistros(7, {politica("Nueva 1"), politica("Nueva 2"), politica("Nueva 3")}, 0);
    // The link loses the ERP after the first record: the moves find nothing more.
    cursor.CortaEnSiguiente(1);
    auto d = datos(cursor);
    // To the import this looks like an ordinary end of file after one of three records. Taking it
    // for one would replace the old policies with a part of the new, so an error is required.
    EXPECT_THROW(d->ImportaPoliticas(), sa::Error);
    EXPECT_EQ(claves("POLITICAS", "DESCR"), (std::set<std::string>{"Vieja"}));
    EXPECT_EQ(entry("BPOLITICAS", {}), std::nullopt);
    EXPECT_EQ(avisos, (std::vector<std::uint32_t>{WM_TIENDA_CERRADA, WM_TIENDA_ABIERTA}));
}

TEST_F(Importacion, AnErpWithoutPoliciesEmptiesTheStoresAndSaysSo) {
    Table politicas(*db, "POLITICAS");
    politicas.open();
    politicas.append();
    politicas.setValue("DESCR", "Vieja");
    politicas.post();
    CursorMemoria cursor;
    // The file opens and really holds no records. That is a valid answer, unlike a file cut short,
    // so the store's policies are removed, the call succeeds and the log mark is written.
    cursor.PonRegistros(7, {}, 0);
    EXPECT_TRUE(datos(cursor)->ImportaPoliticas());
    EXPECT_EQ(count("POLITICAS"), 0);
    EXPECT_EQ(entry("BPOLITICAS", {})->movimiento, "true");
}

TEST_F(Importacion, ObservationsAreCopiedWhenAskedAndOnlyForNewCustomers) {
    CursorMemoria cursor;
    // Ana and Carla carry observation numbers 7 and 9 and Beto carries 0, so one run covers
    // customers with and without a text.
    cursor.PonRegistros(3,
                        {cliente("    1", 'A', "Ana", "", "", 7), cliente("    2", 'A', "Beto"),
                         cliente("    3", 'A', "Carla", "", "", 9)},
                        5);
    cursor.PonObservacion(7, "Entregar por la tarde");
    cursor.PonObservacion(9, "Pago al contado");
    OpcionesImportacion o;
    o.todos = true;
    o.observaciones = true;
    corre(*datos(cursor), o);
    Table clientes(*db, "CLIENTES");
    clientes.open();
    ASSERT_TRUE(clientes.findKey({"    1"}));
    EXPECT_EQ(clientes.field("OBSERVACIONES").asString(), "Entregar por la tarde");
    ASSERT_TRUE(clientes.findKey({"    2"}));
    EXPECT_EQ(clientes.field("OBSERVACIONES").asString(), "");

    // Empties the store so that the same three customers count as new again. Otherwise the second
    // run would pass over them and the check for an empty observation would prove nothing.
    vacia(*db, "CLIENTES");
    o.observaciones = false;
    corre(*datos(cursor), o);
    // clientes was opened before the rows were deleted and added again through other table
    // objects, so it is refreshed before it is searched.
    clientes.refresh();
    ASSERT_TRUE(clientes.findKey({"    3"}));
    EXPECT_EQ(clientes.field("OBSERVACIONES").asString(), "");
}

TEST_F(Importacion, ACustomerFileThatSeemsToEndEarlyIsAFailureNotAFinishedRun) {
    CursorMemoria cursor;
    cursor.PonRegistros(3, {cliente("1", 'A', "a"), cliente("2", 'A', "b"), cliente("3", 'A', "c")},
                        5);
    // The cut comes at the move after the second record, so the second Paso stores customer 2 and
    // then fails on its way to the third.
    cursor.CortaEnSiguiente(2);
    auto d = datos(cursor);
    d->Prepara({});
    int contador = 0;
    bool cancelar = false;
    d->Paso(contador, cancelar);
    EXPECT_THROW(d->Paso(contador, cancelar), sa::Error);
    // The closing text must not appear, as it would tell the user that the import had finished.
    EXPECT_NE(d->Texto(), "Clientes importados a Mercalo Comercio Electrónico");
    // Termina is called after the failure too: whoever drives the steps ends the run in the same
    // way whether it succeeded or not.
    d->Termina();
    // The customers read before it are in, each whole.
    EXPECT_EQ(count("CLIENTES"), 2);
    EXPECT_EQ(count("BCLIENTES"), 2);
}

TEST_F(Importacion, ALeftAlignedKeyIsKeptAndLoggedWithoutItsTrailingBlanks) {
    CursorMemoria cursor;
    // The record holds "AB   ", padded on the right. All three tables must store "AB", since a key
    // with blanks in one of them would not match the others.
    cursor.PonRegistros(3, {cliente("AB", 'A', "Letras")}, 5);
    OpcionesImportacion o;
    o.todos = true;
    corre(*datos(cursor), o);
    EXPECT_EQ(claves("CLIENTES", "CVE_CLIENTE"), (std::set<std::string>{"AB"}));
    EXPECT_EQ(claves("BCLIENTES", "CVE_CLIENTE"), (std::set<std::string>{"AB"}));
    EXPECT_EQ(claves("CLIEFON", "CVE_CLIENTE"), (std::set<std::string>{"AB"}));
    // The second run has to compare the key in its trimmed form. Looking for "AB   " could miss
    // the stored "AB" and add the customer again.
    auto d = datos(cursor);
    corre(*d, o);
    EXPECT_EQ(d->Importados(), 0);
}

TEST_F(Importacion, AnErpFileWithoutRecordsEndsAtOnce) {
    CursorMemoria cursor;
    cursor.PonRegistros(3, {}, 5);
    auto d = datos(cursor);
    const Preparacion p = d->Prepara({});
    // With both limits equal, the loop that drives the steps runs zero times. Termina must
    // therefore also work when no step came before it.
    EXPECT_EQ(p.ultimo, p.primero);
    EXPECT_EQ(p.texto, "No hay registros para importar");
    d->Termina();
    // Finding that the file is empty must not cost a single record read.
    EXPECT_EQ(cursor.Lecturas(), 0);
}

TEST_F(Importacion, ACancelRequestEndsTheRunAtTheNextStep) {
    CursorMemoria cursor;
    cursor.PonRegistros(3, {cliente("1", 'A', "a"), cliente("2", 'A', "b"), cliente("3", 'A', "c")},
                        5);
    auto d = datos(cursor);
    d->Prepara({});
    int contador = 0;
    bool cancelar = false;
    d->Paso(contador, cancelar);
    // Cancela only leaves a request. The next Paso sets cancelar and returns without taking
    // another customer, so contador stays at 1 and the customer already stored remains.
    d->Cancela();
    d->Paso(contador, cancelar);
    EXPECT_TRUE(cancelar);
    EXPECT_EQ(contador, 1);
    d->Termina();
    EXPECT_EQ(count("CLIENTES"), 1);
}

TEST_F(Importacion, TheFiltersAreRememberedForTheErpProgramFolderTheyWereSavedFor) {
    CursorMemoria cursor;
    StoreAdminIni ini(carpetaPrograma);
    // The ini names the current ERP program folder. CargaOpciones gives the filters back only if
    // they were saved for that same folder.
    ini.SetDirExeVaro("/erp/exe");
    OpcionesImportacion o;
    o.observaciones = true;
    o.desde = "    1";
    o.hasta = "  900";
    o.status = 2;
    o.clasificacion = "ab?";
    o.vendedor = "    3";
    // The folder is given in another case and with a closing slash. It is stored as "/ERP/EXE" and
    // must still match "/erp/exe" on loading.
    datos(cursor, "/ERP/exe/")->GuardaOpciones(o);
    OpcionesImportacion esperadas = o;
    // The classification is stored in capitals, so "ab?" comes back as "AB?".
    esperadas.clasificacion = "AB?";
    // Only the range keys are quoted; the seller comes back trimmed (the filter trims
    // it anyway, and leaving its box pads it again).
    esperadas.vendedor = "3";
    EXPECT_EQ(datos(cursor)->CargaOpciones(), esperadas);
    // Loads the file again through a new object, so the check sees what was written to disk.
    const auto doc = StoreAdminIni(carpetaPrograma).ini().file().load();
    EXPECT_EQ(doc.value("IMPORTARCLIENTES_FILTROS", "RUTADIRVAROEXE"), "/ERP/EXE");

    // Another ERP program folder: the filters stay empty.
    ini.SetDirExeVaro("/otro/erp");
    OpcionesImportacion sinFiltros;
    // The observations choice comes back although the folder differs: it does not belong to the
    // filters tied to one ERP folder.
    sinFiltros.observaciones = true;
    EXPECT_EQ(datos(cursor)->CargaOpciones(), sinFiltros);

    // Importing all leaves the filter section as it was.
    ini.SetDirExeVaro("/erp/exe");
    OpcionesImportacion todos;
    todos.todos = true;
    // Saved under another folder on purpose. If this run touched the filter section, the folder
    // stored there would change to "/NUEVO" and the last check would fail.
    datos(cursor, "/nuevo")->GuardaOpciones(todos);
    EXPECT_EQ(datos(cursor)->CargaOpciones(), todos);
    todos.todos = false;
    datos(cursor)->GuardaOpciones({});
    EXPECT_EQ(StoreAdminIni(carpetaPrograma)
                  .ini()
                  .file()
                  .load()
                  .value("IMPORTARCLIENTES_FILTROS", "RUTADIRVAROEXE"),
              "/ERP/EXE");
}

TEST_F(Importacion, PoliciesHeldByAnotherStationAreLeftAloneAndTheUserToldToSyncLater) {
    Table politicas(*db, "POLITICAS");
    politicas.open();
    politicas.append();
    politicas.setValue("DESCR", "Vieja");
    politicas.post();
    // Closed first, because the other station cannot take the table for itself while this one has
    // it open.
    politicas.close();
    // Another station holds the table for itself.
    sa::tabledb::Session otraSesion(QStringLiteral("OtraEstacion"));
    sa::tabledb::Database otra(otraSesion, changelog_test::qpath(folder));
    Table ocupada(otra, "POLITICAS");
    ocupada.openExclusive();

    CursorMemoria cursor;
    cursor.PonRegistros(7, {politica("Nueva")}, 0);
    // A table in use is an expected situation: the call returns false and shows a warning, where a
    // failing ERP read throws.
    EXPECT_FALSE(datos(cursor)->ImportaPoliticas());
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text.toStdString(), importaclientes::kPoliticasOcupadas);
    EXPECT_EQ(cajas.last().caption, "Mercalo2.0 Precaución");
    // The open notice is sent even though nothing was replaced. Without it, its receiver would go
    // on believing that the store was closed.
    EXPECT_EQ(avisos, (std::vector<std::uint32_t>{WM_TIENDA_CERRADA, WM_TIENDA_ABIERTA}));
    // The exclusive hold must end before claves can open the table to check that the old policy is
    // still there.
    ocupada.close();
    EXPECT_EQ(claves("POLITICAS", "DESCR"), (std::set<std::string>{"Vieja"}));
    EXPECT_EQ(entry("BPOLITICAS", {}), std::nullopt);
}
