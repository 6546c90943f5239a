// TInterfaz against the real ERP stack: the build's shared objects copied into a
// fixture ERP program folder, as an installation holds them, and loaded from there.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>

#include "erpfixture/ErpFixture.h"
#include "interfaz/Interfaz.h"
#include "ipc/SharedRecords.h"
#include "messages/testing/ScriptedMessages.h"
#include "tabledb/TableDb.h"
#include "testsupport/TestSupport.h"
#include "win/IniFile.h"

namespace fs = std::filesystem;
using namespace sa::storeadmin;

namespace {

// libErpLink.so is the library the object and the dlopen further down ask for. The others are
// copied beside it, so each ERP folder made here holds the complete set.
const char* const kStack[] = {"libErpFiles.so", "libErpBase.so",      "libErpProc.so",
                              "libErpEnv.so",   "libErpLibShared.so", "libErpLink.so"};

// The paths of every libErpLink.so loaded in the process.
std::vector<std::string> erpLinksLoaded() {
    // dl_iterate_phdr takes a plain function pointer, so the lambda captures nothing and gets the
    // vector through the data argument. Only the file name is compared, so copies loaded from
    // different folders are listed separately.
    std::vector<std::string> found;
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            if (info->dlpi_name && fs::path(info->dlpi_name).filename() == "libErpLink.so")
                static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name);
            // Zero continues the walk. Any other value would end it at the first match, and a
            // second loaded copy would go unnoticed.
            return 0;
        },
        &found);
    return found;
}

// The object never unloads the link, so once this answers true it stays true for the rest of the
// process, across tests.
bool erpLinkLoaded() {
    return !erpLinksLoaded().empty();
}

// Each test works on its own temporary ERP installation, so it may delete, cut or switch things
// there without touching another test's files. The paths are built from `dir` and `erp`, so those
// must stay declared first. `cajas` collects the boxes shown during the test.
struct ErpInstalado : ::testing::Test {
    sa::test::TempDir dir{"interfaz"};
    fs::path erp = dir / "erp";
    fs::path datos = erp / "datos01";
    fs::path ini = dir / "STOREADMIN.Ini";
    sa::ui::ScriptedMessages cajas;

    // The folder must exist before the copies, as copy_file creates no parent folders. The
    // libraries come from the build, while the company's files and the "ErpWin.exe" that the
    // version check needs come from erpfixture::build.
    void SetUp() override {
        fs::create_directories(erp);
        for (const char* name : kStack)
            fs::copy_file(sa::test::buildBinDir() / name, erp / name);
        sa::erpfixture::Options fixture;
        fixture.programDir = erp;
        fixture.dataDir = datos;
        fixture.company = 1;
        sa::erpfixture::build(fixture);
    }
    // Records are fixed-width fields without terminators, so the length is given and padding is
    // kept. The result is a copy, which outlives the link's pointer when the cursor moves.
    std::string record(const char* p, std::size_t from, std::size_t n) {
        return std::string(p + from, n);
    }
};

TEST_F(ErpInstalado, ConnectsWithTheSharedLoginAndReadsCustomersAndProductsThroughTheCursor) {
    // The record lives while a program holds it open, as StoreAdmin does.
    OpenStoreBlock bloque;
    // Written before the object exists, because the constructor already connects with the login it
    // finds in the shared record.
    bloque.writeErpLogin("ADMIN", "secreto");
    TInterfaz erpObj(1, erp.string(), datos.string(), ini);
    ASSERT_TRUE(erpObj.Conectado());
    EXPECT_EQ(erpObj.Version(), "30");
    // The login the link used is written back for the other program.
    const OpenStoreRecord shared = bloque.read();
    EXPECT_EQ(shared.erpUser, "ADMIN");
    EXPECT_EQ(shared.erpPassword, "secreto");
    EXPECT_FALSE(shared.noErpLogin);

    erpObj.setArchivo(3);
    ASSERT_TRUE(erpObj.AbreArchivo());
    EXPECT_TRUE(erpObj.EntidadConClave());
    const auto& clientes = sa::erpfixture::fixtureCustomers();
    EXPECT_EQ(erpObj.CuentaRegistros(), static_cast<std::int32_t>(clientes.size()));
    erpObj.Primero();
    std::vector<std::pair<std::string, std::string>> leidos;
    // The record is read before the cursor moves, which needs at least one record; the AbreArchivo
    // assertion above guarantees it. Siguiente answering false ends the loop after the last one.
    do {
        const char* r = erpObj.LeeRegistro();
        std::string nombre = record(r, 6, 60);
        // Cuts the blank padding of the 60-character name. For an all-blank name find_last_not_of
        // gives npos, npos + 1 wraps to 0, and the whole string is erased.
        nombre.erase(nombre.find_last_not_of(' ') + 1);
        leidos.emplace_back(record(r, 0, 5), nombre);
    } while (erpObj.Siguiente());
    ASSERT_EQ(leidos.size(), clientes.size());
    for (std::size_t i = 0; i < clientes.size(); ++i) {
        EXPECT_EQ(leidos[i].first, clientes[i].key);
        EXPECT_EQ(leidos[i].second, clientes[i].name);
    }
    // A failed Siguiente leaves the cursor on the last record, so one Anterior lands on the one
    // before it: with five customers, index 5 - 2 = 3.
    EXPECT_FALSE(erpObj.Siguiente());
    EXPECT_TRUE(erpObj.Anterior());
    EXPECT_EQ(record(erpObj.LeeRegistro(), 0, 5), clientes[clientes.size() - 2].key);
    // Customer keys are right-aligned in five characters, so customer 3 is four blanks and a "3".
    // An unpadded "3" would not be laid out as the index expects.
    ASSERT_TRUE(erpObj.LeePorClave("    3"));
    EXPECT_EQ(record(erpObj.LeeRegistro(), 0, 5), "    3");
    EXPECT_FALSE(erpObj.LeePorClave("   99"));
    erpObj.setNumObservacion(0);
    EXPECT_EQ(erpObj.LeeObservaciones(), nullptr);
    erpObj.CierraArchivo();
    EXPECT_FALSE(erpObj.CursorAbierto());

    erpObj.setArchivo(4);
    ASSERT_TRUE(erpObj.AbreArchivo());
    const auto& productos = sa::erpfixture::fixtureProducts();
    EXPECT_EQ(erpObj.CuentaRegistros(), static_cast<std::int32_t>(productos.size()));
    erpObj.Ultimo();
    EXPECT_EQ(record(erpObj.LeeRegistro(), 0, 4), productos.back().key);
    erpObj.Primero();
    std::size_t n = 0;
    do {
        const char* r = erpObj.LeeRegistro();
        // Stops the test before productos[n] is read out of range, should the cursor deliver more
        // records than the fixture has.
        ASSERT_LT(n, productos.size());
        // Product keys are left-aligned in 16 characters, the opposite of customer keys: "A001" is
        // followed by 12 blanks.
        EXPECT_EQ(record(r, 0, 16),
                  productos[n].key + std::string(16 - productos[n].key.size(), ' '));
        EXPECT_EQ(record(r, 17, productos[n].description.size()), productos[n].description);
        ++n;
    } while (erpObj.Siguiente());
    EXPECT_EQ(n, productos.size());
    ASSERT_TRUE(erpObj.PosicionaClave("C003            "));
    EXPECT_EQ(record(erpObj.LeeRegistro(), 0, 4), "C003");

    // Entities read by record number only are not searched by key.
    erpObj.setArchivo(8);
    ASSERT_TRUE(erpObj.AbreArchivo());
    EXPECT_FALSE(erpObj.EntidadConClave());
    // Read straight after opening, without Primero: AbreArchivo already leaves a current record.
    EXPECT_EQ(record(erpObj.LeeRegistro(), 0, 5), "LIN01");
    // Entity 8 is not closed first. Opening another entity replaces the cursor, and
    // EntidadConClave must follow the new entity instead of keeping the false of entity 8.
    erpObj.setArchivo(3);
    ASSERT_TRUE(erpObj.AbreArchivo());
    EXPECT_TRUE(erpObj.EntidadConClave());
    EXPECT_EQ(cajas.count(), 0u);
}

// Separates the two ways of getting no stock: false means the product is not in the warehouse, an
// exception means the question could not be answered. Taking the second for the first would report
// a product as absent when its stock is unknown.
TEST_F(ErpInstalado, AWarehouseStockThatCannotBeReadThrowsInsteadOfAnsweringNotThere) {
    sa::erpfixture::addWarehouseStock({erp, datos, 1}, 1, "A001", 40);
    // Parameter 34 set to 'S' makes the company keep several warehouses. Without it the stock
    // question throws kMultialmacenDesactivado before any stock is looked at.
    sa::erpfixture::setParameter(erp, 1, 34, 'S');
    TInterfaz erpObj(1, erp.string() + "/", datos.string(), ini);
    ASSERT_TRUE(erpObj.Conectado());
    double existencia = 0;
    // Read once while the file is whole, so that the failure below can only come from cutting it.
    ASSERT_TRUE(erpObj.LeeExistenciaAlmacen("A001            ", 1, &existencia));
    EXPECT_EQ(existencia, 40);
    // The stock file cut to its control record while connected.
    fs::resize_file(datos / "MULT.D01", 149);
    try {
        erpObj.LeeExistenciaAlmacen("A001            ", 1, &existencia);
        ADD_FAILURE() << "a stock that cannot be read is no answer";
    } catch (const InterfazError& e) {
        EXPECT_STREQ(e.what(), interfaz::kErrorExistencia);
    }
    EXPECT_FALSE(erpObj.LeeExistenciaAlmacen("B002            ", 1, &existencia))
        << "a product the index does not hold is still not in the warehouse";
}

TEST_F(ErpInstalado, AnswersTheCompanysQuestionsAndRecordsItsTaxNames) {
    // Stock is recorded while the multi-warehouse parameter is still off. The first half of the
    // test sees the refusal, the second half finds this same stock once the parameter is on.
    sa::erpfixture::addWarehouseStock({erp, datos, 1}, 2, "B002", 7.5);
    TInterfaz erpObj(1, erp.string() + "/", datos.string(), ini);
    ASSERT_TRUE(erpObj.Conectado());
    EXPECT_TRUE(erpObj.EsMultimoneda());
    EXPECT_TRUE(erpObj.ClientesSecuenciales());
    EXPECT_FALSE(erpObj.EsMultialmacen());
    double existencia = 0;
    try {
        erpObj.LeeExistenciaAlmacen("A001", 1, &existencia);
        ADD_FAILURE() << "one warehouse only";
    } catch (const InterfazError& e) {
        EXPECT_STREQ(e.what(), "Desactivaron parámetro de multialmacén en Varo");
    }
    EXPECT_EQ(erpObj.CuentaFacturasAsociadas("1", 0, 0), 1);
    // Switched on in the ERP meanwhile: seen at the next question; a product without
    // stock in the warehouse, or a warehouse outside 0..99, answers false.
    sa::erpfixture::setParameter(erp, 1, 34, 'S');
    // The same object answers differently without reconnecting, so the parameter must be asked for
    // each time and not remembered from the connect.
    EXPECT_TRUE(erpObj.EsMultialmacen());
    EXPECT_FALSE(erpObj.LeeExistenciaAlmacen("A001            ", 1, &existencia));
    // 100 is the first number above the accepted range 0..99. It is answered with false and not
    // with an exception.
    EXPECT_FALSE(erpObj.LeeExistenciaAlmacen("A001            ", 100, &existencia));
    // Found: the link answers 1 and writes the stock.
    EXPECT_TRUE(erpObj.LeeExistenciaAlmacen("B002            ", 2, &existencia));
    EXPECT_EQ(existencia, 7.5);

    // Without a table only the settings file and the object's own copy are filled. The settings
    // are opened after the call, so they show what it wrote.
    ASSERT_TRUE(erpObj.LeeParametrosEmpresa(nullptr));
    sa::win::IniFile settings(ini);
    EXPECT_EQ(settings.readString("IMPUESTOS", "DESC_IMP1"), "IEPS");
    EXPECT_EQ(settings.readString("IMPUESTOS", "DESC_IMP2"), "Impuesto 2");
    EXPECT_EQ(settings.readString("IMPUESTOS", "DESC_IMP3"), "Impuesto 3");
    EXPECT_EQ(settings.readString("IMPUESTOS", "DESC_IMP4"), "IVA");
    // The copy holds 1587 bytes of the link's record; tax names 3 and 4 are read at
    // 1462 and 1480, the bytes past the record's 1584 are zero.
    EXPECT_EQ(std::string(erpObj.Parametros().data() + 208, 4), "IEPS");
    // Name 3 takes 18 bytes from 1462 and so ends where name 4 begins, 1462 + 18 = 1480. "Impuesto
    // 3" has 10 characters, which leaves 8 blanks.
    EXPECT_EQ(std::string(erpObj.Parametros().data() + 1462, 18),
              "Impuesto 3" + std::string(8, ' '));
    EXPECT_EQ(std::string(erpObj.Parametros().data() + 1480, 3), "IVA");
    EXPECT_EQ(std::string(erpObj.Parametros().data() + 1584, 3), std::string(3, '\0'));
    EXPECT_FALSE(erpObj.FleteEnDocumento());
}

TEST_F(ErpInstalado, TheTaxNamesGoIntoTheFirstFourRowsOfTheTableGiven) {
    using namespace sa::tabledb;
    fs::create_directories(dir / "tienda");
    Session sesion(QStringLiteral("Impuestos"));
    Database bd(sesion, QString::fromStdString((dir / "tienda").string()),
                Database::Mode::OpenOrCreate);
    TableDef def;
    def.name = QStringLiteral("ESQIMPUESTOS");
    def.fields = {FieldDef{QStringLiteral("CVEESQIMPU"), FieldType::String, 2},
                  FieldDef{QStringLiteral("BUFFER1"), FieldType::String, 30}};
    def.indexes = {
        IndexDef::fromText(QString(), QStringLiteral("CVEESQIMPU"), QStringLiteral("01"))};
    bd.createTable(def);
    Table tabla(bd, QStringLiteral("ESQIMPUESTOS"));
    tabla.open();
    // Five rows, one more than there are taxes, so the fifth shows that writing stops after the
    // fourth.
    for (const char* clave : {"1", "2", "3", "4", "5"}) {
        tabla.append();
        tabla.setValue(QStringLiteral("CVEESQIMPU"), QString::fromLatin1(clave));
        tabla.post();
    }
    // The table is handed over closed; LeeParametrosEmpresa opens it and leaves it open, which the
    // isOpen assertion checks before the rows are read.
    tabla.close();

    TInterfaz erpObj(1, erp.string(), datos.string(), ini);
    ASSERT_TRUE(erpObj.LeeParametrosEmpresa(&tabla));
    ASSERT_TRUE(tabla.isOpen());
    QStringList nombres;
    for (tabla.first(); !tabla.eof(); tabla.next())
        nombres << tabla.value(QStringLiteral("BUFFER1")).toString().trimmed();
    EXPECT_EQ(nombres,
              (QStringList{QStringLiteral("IEPS"), QStringLiteral("Impuesto 2"),
                           QStringLiteral("Impuesto 3"), QStringLiteral("IVA"), QString()}));
}

TEST_F(ErpInstalado, TheErpLibrariesBoxesGoToTheMessageService) {
    // Removed before the object is created, so it is the connect itself that fails. The
    // constructor throws the link's number, and the box naming the file arrives separately through
    // the message service.
    fs::remove(datos / "ACUM.D01");
    try {
        TInterfaz erpObj(1, erp.string(), datos.string(), ini);
        ADD_FAILURE() << "a work file is missing";
    } catch (const InterfazError& e) {
        EXPECT_EQ(e.number(), 139);
    }
    // An assertion and not an expectation, because front() on an empty list would be undefined.
    ASSERT_GE(cajas.count(), 1u);
    EXPECT_TRUE(cajas.boxes().front().text.contains(QStringLiteral("ACUM.D01")))
        << cajas.boxes().front().text.toStdString();
}

TEST_F(ErpInstalado, WritesACustomerAndFollowsAnOrderToItsPayments) {
    TInterfaz erpObj(1, erp.string(), datos.string(), ini);
    ASSERT_TRUE(erpObj.Conectado());

    // A customer numbered by the ERP: the next key after the five it has.
    std::string cliente(580, '\0');
    cliente.replace(0, 5, "     ");
    cliente[5] = 'A';
    const std::string nombre = "Cliente de la tienda";
    cliente.replace(6, 60, nombre + std::string(60 - nombre.size(), ' '));
    EXPECT_EQ(erpObj.GrabaCliente(cliente.data(), 0), "    6");
    EXPECT_EQ(erpObj.UltimoError(), 0);
    // Read back through the cursor, which shows the customer is in the ERP's file and can be found
    // by its new key.
    erpObj.setArchivo(3);
    ASSERT_TRUE(erpObj.AbreArchivo());
    ASSERT_TRUE(erpObj.LeePorClave("    6"));
    EXPECT_EQ(record(erpObj.LeeRegistro(), 6, nombre.size()), nombre);
    erpObj.CierraArchivo();

    // Order 1 was invoiced and paid once: the payment, with its amount.
    erpObj.setArchivo(1);
    ASSERT_TRUE(erpObj.AbreArchivo());
    // An order's key is "P" and its number right-aligned in seven characters, eight in all.
    ASSERT_TRUE(erpObj.LeePorClave("P      1"));
    // The 260-byte header is copied because the link's pointer does not outlast the cursor, and
    // LeeSaldoCxC needs a block it may write to.
    std::string pedido(erpObj.LeeRegistro(), 260);
    erpObj.CierraArchivo();
    void* movimientos = nullptr;
    double importe = 0;
    ASSERT_TRUE(erpObj.LeeSaldoCxC(pedido.data(), movimientos, importe));
    EXPECT_NE(movimientos, nullptr);
    EXPECT_DOUBLE_EQ(importe, 20.0);

    // Order 2 was never invoiced.
    erpObj.setArchivo(1);
    ASSERT_TRUE(erpObj.AbreArchivo());
    ASSERT_TRUE(erpObj.LeePorClave("P      2"));
    pedido.assign(erpObj.LeeRegistro(), 260);
    erpObj.CierraArchivo();
    // LeeSaldoCxC adds to the amount it is given, so it goes back to zero before each question.
    importe = 0;
    // An order without an invoice is an ordinary answer: false, no exception, with the link's
    // reason left in UltimoError.
    EXPECT_FALSE(erpObj.LeeSaldoCxC(pedido.data(), movimientos, importe));
    EXPECT_EQ(erpObj.UltimoError(), 103);
}

TEST_F(ErpInstalado, VsDoctoAnswersThroughTheLinkBoundForACompanyOfAnotherErpFolder) {
    {
        // The inner scope disconnects the first object before the second connects, since the link
        // keeps one company per process.
        TInterfaz primero(1, erp.string(), datos.string(), ini);
        ASSERT_TRUE(primero.Conectado());
        EXPECT_TRUE(primero.VsDocto());
    }
    // A second ERP folder with its own copy of the stack: the process keeps the link it
    // loaded first, and the company of the second folder answers through it.
    const fs::path otra = dir / "otra";
    fs::create_directories(otra);
    for (const char* name : kStack)
        fs::copy_file(erp / name, otra / name);
    sa::erpfixture::Options fixture;
    fixture.programDir = otra;
    fixture.dataDir = otra / "datos01";
    sa::erpfixture::build(fixture);
    // The second company groups nothing by document.
    sa::erpfixture::setParameter(otra, 1, 26, 'N');
    TInterfaz segundo(1, otra.string(), (otra / "datos01").string(), ini);
    ASSERT_TRUE(segundo.Conectado());
    EXPECT_FALSE(segundo.VsDocto());
    // The folders compared are the ones asked for, not the one the link was loaded from.
    EXPECT_TRUE(segundo.MismaConexion(1, otra.string(), (otra / "datos01").string()));
}

TEST_F(ErpInstalado, TellsWhetherItIsConnectedToACompanyAndFoldersWhateverTheirSpelling) {
    TInterfaz erpObj(1, erp.string(), datos.string(), ini);
    ASSERT_TRUE(erpObj.Conectado());
    const std::string e = erp.string();
    const std::string d = datos.string();
    struct Caso {
        short empresa;
        std::string exe, datos;
        bool misma;
    };
    // The first four rows spell the same folders differently: a trailing "/", a doubled one,
    // "/./", and "erp/../erp/datos01", which reduces to "erp/datos01". The others each change one
    // thing. An empty data folder stays empty and so does not match the folder given, and the
    // relative "erp" is not completed to the absolute one.
    const Caso casos[] = {
        {1, e, d, true},
        {1, e + "/", d + "/", true},
        {1, e + "//", d, true},
        {1, e + "/./", (erp / ".." / "erp" / "datos01").string(), true},
        {2, e, d, false},
        {1, (dir / "otra").string(), d, false},
        {1, e, (erp / "datos02").string(), false},
        {1, e, "", false},
        {1, "erp", d, false},
    };
    for (const Caso& c : casos) {
        // Names the row in a failure message, as every row fails on the same line.
        SCOPED_TRACE(std::to_string(c.empresa) + " " + c.exe + " " + c.datos);
        EXPECT_EQ(erpObj.MismaConexion(c.empresa, c.exe, c.datos), c.misma);
    }
    EXPECT_EQ(CarpetaNormalizada("\\srv\\Varo\\"), "/srv/Varo/");
    EXPECT_EQ(CarpetaNormalizada(""), "");
}

TEST_F(ErpInstalado, ACompanyOutsideTheListIsRefusedWithTheLinksText) {
    try {
        TInterfaz erpObj(7, erp.string(), datos.string(), ini);
        ADD_FAILURE() << "company 7 does not exist";
    } catch (const InterfazError& e) {
        EXPECT_EQ(e.number(), 132);
        EXPECT_STREQ(e.what(), "El Número de Empresa no es Valido.");
    }
    // The link is free for the next object.
    TInterfaz erpObj(1, erp.string(), datos.string(), ini);
    EXPECT_TRUE(erpObj.Conectado());
}

TEST_F(ErpInstalado, AnErpBelowVersionThreeOrAFolderGivenRelativeIsRefusedBeforeAnyLoad) {
    try {
        // The folder exists under the temporary directory, but a relative path is refused without
        // being looked up.
        TInterfaz erpObj(1, "erp/", datos.string(), ini);
        ADD_FAILURE();
    } catch (const InterfazError& e) {
        EXPECT_STREQ(e.what(), "No se logró cargar ErpLink.dll");
    }
    // Without this file there is no version to read, which is refused just like a version that is
    // too old.
    fs::remove(erp / "ErpWin.exe");
    try {
        TInterfaz erpObj(1, erp.string(), datos.string(), ini);
        ADD_FAILURE();
    } catch (const InterfazError& e) {
        EXPECT_STREQ(e.what(), "Se requiere Varo 3.0 o versión superior");
    }
    EXPECT_FALSE(erpLinkLoaded());
}

TEST_F(ErpInstalado, WithoutTheLibraryTheObjectStaysUnconnected) {
    // A link already in the process would be reused, so deleting the file would not leave the
    // object unconnected.
    if (erpLinkLoaded())
        GTEST_SKIP() << "an earlier test of this process loaded the link";
    fs::remove(erp / "libErpLink.so");
    TInterfaz erpObj(1, erp.string(), datos.string(), ini);
    EXPECT_FALSE(erpObj.Conectado());
    erpObj.setArchivo(3);
    try {
        erpObj.AbreArchivo();
        ADD_FAILURE();
    } catch (const InterfazError& e) {
        EXPECT_STREQ(e.what(), "Error: no hay conexión con BD Varo");
    }
    // Unconnected, these two answer false, while AbreArchivo and VsDocto throw. Callers of these
    // two cannot tell "no" from "not connected" without asking Conectado.
    EXPECT_FALSE(erpObj.LeeParametrosEmpresa(nullptr));
    EXPECT_FALSE(erpObj.FoliosSecuenciales());
    EXPECT_THROW(erpObj.VsDocto(), InterfazError);
    // Never taken for a connection to the company it was asked for.
    EXPECT_FALSE(erpObj.MismaConexion(1, erp.string(), datos.string()));
    EXPECT_FALSE(erpLinkLoaded());
}

TEST_F(ErpInstalado, ALinkAlreadyLoadedByTheProcessIsReusedNotLoadedTwice) {
    if (erpLinkLoaded())
        GTEST_SKIP() << "an earlier test of this process loaded the link";
    // The new-store wizard loaded the link of the same ERP from another folder.
    const fs::path otra = dir / "otra";
    fs::create_directories(otra);
    for (const char* name : kStack)
        fs::copy_file(erp / name, otra / name);
    // The handle is never closed, so this copy is still loaded when the object looks for one.
    void* cargada = ::dlopen((otra / "libErpLink.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(cargada, nullptr) << ::dlerror();
    {
        TInterfaz erpObj(1, erp.string(), datos.string(), ini);
        EXPECT_TRUE(erpObj.Conectado());
    }
    // Comparing the whole list checks two things at once: the only copy loaded is the one from the
    // other folder, and the object added none from `erp`.
    EXPECT_EQ(erpLinksLoaded(), std::vector<std::string>{(otra / "libErpLink.so").string()});
}

TEST_F(ErpInstalado, ALinkWithoutTheDispatcherIsRefusedWithItsFolder) {
    if (erpLinkLoaded())
        GTEST_SKIP() << "an earlier test of this process loaded the link";
    fs::remove(erp / "libErpLink.so");
    fs::copy_file(SA_SIN_DESPACHADOR, erp / "libErpLink.so");
    try {
        TInterfaz erpObj(1, erp.string(), datos.string(), ini);
        ADD_FAILURE() << "no dispatcher";
    } catch (const InterfazError& e) {
        // Unlike a missing library, which leaves the object unconnected, one that loads without
        // the dispatcher throws, and the text includes the ERP folder.
        EXPECT_EQ(std::string(e.what()), "No se logró cargar " + erp.string() + "/ErpLink.dll");
    }
}

}  // namespace
