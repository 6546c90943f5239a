// The store's settings as the configuration dialog writes them: each setting saved and
// read back, pages never filled left alone, a failure in the store database's step
// leaving that database and the registry row unchanged, a registry row held by another
// station or that cannot be written refusing the whole change; the inventory request; the payment
// types' card partners; the HTML editor's command.
#include "TiendaAbierta.h"

#include "changelog/MBitacora.h"
#include "configuracion/CfgModulo.h"
#include "configuracion/ConfiguracionTienda.h"
#include "configuracion/EditorHtml.h"
#include "configuracion/TiposPago.h"
#include "messages/testing/ScriptedMessages.h"
#include "principal/MEliminacion.h"
#include "principal/MPrincipal.h"
#include "settings/StoreAdminRegistry.h"
#include "tabledb/TableDb.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/TestSupport.h"
#include "winqt/RegistryKey.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace sa::storeadmin;
using namespace sa::storeadmin::prueba;
using sa::tabledb::Table;

namespace {

// The lock helper below is given the same number as the text "7"; the two must agree.
constexpr int kTienda = 7;

struct Configuracion : TiendaAbierta {
    Configuracion() : TiendaAbierta(kTienda) {}

    // Builds a new ConfiguracionTienda for each call, so a value read back after Graba comes
    // through another object and not from members of the one that saved it.
    ConfiguracionTienda datos() {
        return ConfiguracionTienda(dtm->tblTienda(), *dtm->BDStoreAdminTiendas(), q(carpeta));
    }
};

// Marks all four pages as visited, which lets Graba save the settings of every page.
PaginasVisitadas todas() {
    return {true, true, true, true};
}

}  // namespace

// Agrega keeps the order of the calls, so node 1 is the COBRA_VARO entry. Comparing with the
// literal "Configuracion" also pins the text behind kDestinoConfiguracion.
TEST(CfgModulo, WritesEachEntryOnlyIntoItsOwnTableAndBooleansAsBooleans) {
    TcfgModulo lista;
    lista.Agrega(QStringLiteral("CVE_GIRO"), QStringLiteral("12"), QLatin1String(kDestinoTiendas));
    lista.Agrega(QStringLiteral("COBRA_VARO"), true, QLatin1String(kDestinoConfiguracion));
    ASSERT_EQ(lista.Nodos().size(), 2u);
    EXPECT_EQ(lista.Nodos()[1].tabla, QLatin1String("Configuracion"));
}

// The cases run one after another on the same store, each starting from what the previous one
// saved. Comparing the whole AjustesTienda also catches a setting that spills over into another.
TEST_F(Configuracion, EachSettingIsSavedAndReadBack) {
    struct Caso {
        const char* nombre;
        std::function<void(AjustesTienda&)> cambia;
    };
    // Booleans are flipped, not set to a fixed value, so a case changes something whatever value
    // the store holds at that point.
    const Caso casos[] = {
        {"CVE_GIRO", [](AjustesTienda& a) { a.cveGiro = QStringLiteral("3"); }},
        {"BUSQXPROD", [](AjustesTienda& a) { a.busqXProd = !a.busqXProd; }},
        {"BUSQXGIRO", [](AjustesTienda& a) { a.busqXGiro = !a.busqXGiro; }},
        {"VENDER_SINEXISTENCIAS",
         [](AjustesTienda& a) { a.venderSinExistencias = !a.venderSinExistencias; }},
        {"CVE_VENDEDOR", [](AjustesTienda& a) { a.cveVendedor = QStringLiteral("V01"); }},
        {"SEC_PEDIDOS", [](AjustesTienda& a) { a.secPedidos = !a.secPedidos; }},
        {"VENPEDCLI",
         [](AjustesTienda& a) {
             // A seller goes with the flag because a save without one turns both order assignments
             // off, as AClearedSellerIsStoredAsNullWithBothAssignmentsOff shows. The same holds
             // for VENPEDVIS.
             a.cveVendedor = QStringLiteral("V02");
             a.venPedCli = true;
         }},
        {"VENPEDVIS",
         [](AjustesTienda& a) {
             // A different seller from the case before, so this save changes the name as well as
             // the flag.
             a.cveVendedor = QStringLiteral("V03");
             a.venPedVis = true;
         }},
        {"TIENDAENPED", [](AjustesTienda& a) { a.tiendaEnPed = !a.tiendaEnPed; }},
        {"SOLO_CLIENTES", [](AjustesTienda& a) { a.soloClientes = !a.soloClientes; }},
        {"ENV_POLITICAS", [](AjustesTienda& a) { a.envPoliticas = !a.envPoliticas; }},
        {"COBRA_VENTAS", [](AjustesTienda& a) { a.cobraVentas = !a.cobraVentas; }},
        {"COBRA_VARO", [](AjustesTienda& a) { a.cobraVaro = !a.cobraVaro; }},
        {"SEC_CLIENTES", [](AjustesTienda& a) { a.secClientes = !a.secClientes; }},
        {"CONFIRMARVISI", [](AjustesTienda& a) { a.confirmarVisi = !a.confirmarVisi; }},
        {"CORREO_CPO",
         [](AjustesTienda& a) { a.correoClientes = QStringLiteral("Hola <#USUARIO>"); }},
        {"CORREOPEDIDOS", [](AjustesTienda& a) { a.correoPedidos = QStringLiteral("Su pedido"); }},
        {"CORREOVENDEDORES",
         [](AjustesTienda& a) { a.correoVendedores = QStringLiteral("Vendió"); }},
        {"AsignarObservaciones",
         [](AjustesTienda& a) { a.asignarObservaciones = !a.asignarObservaciones; }},
        {"Prioridad", [](AjustesTienda& a) { a.prioridad = !a.prioridad; }},
        {"TODO", [](AjustesTienda& a) { a.transmiteTodo = !a.transmiteTodo; }},
        {"GrabaClientesAutomatico",
         [](AjustesTienda& a) { a.grabaClientesAutomatico = !a.grabaClientesAutomatico; }},
        {"ERPSYNC", [](AjustesTienda& a) { a.iconoErpSync = !a.iconoErpSync; }},
        {"WEBSYNC", [](AjustesTienda& a) { a.iconoWebSync = !a.iconoWebSync; }},
    };
    for (const Caso& c : casos) {
        // The cases share the checks below, so the trace adds the setting's name to a failure
        // message.
        SCOPED_TRACE(c.nombre);
        AjustesTienda esperado = datos().Lee();
        c.cambia(esperado);
        datos().Graba(esperado, todas());
        // Finds the store's row again before reading back; without it the comparison would be
        // meaningless, hence ASSERT.
        ASSERT_TRUE(dtm->BuscaTienda(kTienda));
        EXPECT_EQ(datos().Lee(), esperado);
    }
    // What the row keeps besides: the access mode follows "only my customers", and the
    // row goes with the next transmission.
    EXPECT_EQ(inst.valor(kTienda, QStringLiteral("MOV")).toString(), QStringLiteral("*"));
    // LUGAR_AUT is derived, not set by the caller: 0 when SOLO_CLIENTES is on, 2 when it is off.
    // The expected value is taken from the stored flag, because the loop flips it from whatever it
    // was.
    const bool solo = inst.valor(kTienda, QStringLiteral("SOLO_CLIENTES")).toBool();
    EXPECT_EQ(inst.valor(kTienda, QStringLiteral("LUGAR_AUT")).toInt(), solo ? 0 : 2);
}

// Changes settings of several pages but saves with no page marked as visited. COBRA_VARO belongs
// to the order radios and is expected to be written all the same.
TEST_F(Configuracion, PagesNeverFilledKeepTheirSettingsButTheOrderRadiosAreRewritten) {
    AjustesTienda a = datos().Lee();
    a.cveVendedor = QStringLiteral("V09");
    a.secPedidos = !a.secPedidos;
    a.secClientes = !a.secClientes;
    a.cobraVaro = !a.cobraVaro;
    // The expected values are read from the rows before the save, since the settings object
    // already holds the changed ones.
    const QVariant vendedor = inst.valor(kTienda, QStringLiteral("CVE_VENDEDOR"));
    const QVariant secPedidos = inst.valor(kTienda, QStringLiteral("SEC_PEDIDOS"));
    const QVariant secClientes = configuracion(QStringLiteral("SEC_CLIENTES"));
    datos().Graba(a, PaginasVisitadas{});
    EXPECT_EQ(inst.valor(kTienda, QStringLiteral("CVE_VENDEDOR")), vendedor);
    EXPECT_EQ(inst.valor(kTienda, QStringLiteral("SEC_PEDIDOS")), secPedidos);
    EXPECT_EQ(configuracion(QStringLiteral("SEC_CLIENTES")), secClientes);
    // The one setting of the four that has to follow the new value without its page having been
    // visited.
    EXPECT_EQ(configuracion(QStringLiteral("COBRA_VARO")).toBool(), a.cobraVaro);
}

TEST_F(Configuracion, AClearedSellerIsStoredAsNullWithBothAssignmentsOff) {
    AjustesTienda a = datos().Lee();
    a.cveVendedor = QStringLiteral("V01");
    // Both assignments are switched on and saved first; otherwise the second save would have
    // nothing to turn off and the test would pass trivially.
    a.venPedCli = a.venPedVis = true;
    datos().Graba(a, todas());
    a.cveVendedor.clear();
    datos().Graba(a, todas());
    // The column must be null, not hold an empty text. Both flags have to be off although the
    // settings object still has them set to true.
    EXPECT_TRUE(inst.valor(kTienda, QStringLiteral("CVE_VENDEDOR")).isNull());
    EXPECT_FALSE(inst.valor(kTienda, QStringLiteral("VENPEDCLI")).toBool());
    EXPECT_FALSE(inst.valor(kTienda, QStringLiteral("VENPEDVIS")).toBool());
}

// The changed settings include COBRA_VARO, a mail text and a search flag, so that a partial save
// would show in the comparison with antes.
TEST_F(Configuracion, AFailureInTheStoreDatabaseStepLeavesItAndTheRegistryRowUnchanged) {
    const AjustesTienda antes = datos().Lee();
    AjustesTienda a = antes;
    a.cobraVaro = !a.cobraVaro;
    a.correoPedidos = QStringLiteral("nuevo");
    a.busqXProd = !a.busqXProd;
    PasosAdicionales pasos;
    // Graba passes the TIENDAS table to this step. The step leaves an unposted change in it and
    // throws, so Graba has to undo the pending edit as well as its own work.
    pasos.enBaseTienda = [](Table& tiendas) {
        // The freight step had put the registry row in edit before failing.
        tiendas.edit();
        tiendas.setValue(QStringLiteral("TIPO_FLETE"), 1);
        throw sa::Error("disk full");
    };
    try {
        datos().Graba(a, todas(), pasos);
        FAIL() << "no failure reported";
    } catch (const ConfiguracionError& e) {
        // Parte tells the caller which of the two databases failed. The text shown to the user
        // must name the store database too.
        EXPECT_EQ(e.parte(), ConfiguracionError::Parte::BaseTienda);
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf(QStringLiteral("base de datos de la tienda")),
                  -1);
    }
    ASSERT_TRUE(dtm->BuscaTienda(kTienda));
    EXPECT_EQ(datos().Lee(), antes);
    // The step wrote TIPO_FLETE itself, outside the settings object, so it is checked in the row.
    // The value is 0 before the test.
    EXPECT_EQ(inst.valor(kTienda, QStringLiteral("TIPO_FLETE")).toInt(), 0);
}

// The registry row is taken before anything changes: held by another station, it
// refuses the whole change (the store database included); the same save goes through
// once the row is free.
TEST_F(Configuracion, ARegistryRowHeldByAnotherStationRefusesTheWholeChange) {
    // The held row is the only obstacle here: the same values are saved again at the end and must
    // then go through.
    const AjustesTienda antes = datos().Lee();
    AjustesTienda a = antes;
    a.cobraVaro = !a.cobraVaro;
    a.correoPedidos = QStringLiteral("nuevo");
    a.busqXGiro = !a.busqXGiro;
    // Records whether the store database's step was reached. It must stay false, which proves that
    // the registry row is taken first.
    bool pasoBase = false;
    PasosAdicionales pasos;
    pasos.enBaseTienda = [&](Table&) { pasoBase = true; };
    // A separate process plays the other station and holds row 7 of TIENDAS in edit.
    sa::test::ChildProcess estacion(TABLEDB_LOCK_HELPER,
                                    {inst.registro.string(), "edit", "TIENDAS", "7"});
    // Waiting for "ready" makes sure the row is held before Graba tries for it. Without this the
    // result would depend on which process is faster.
    ASSERT_EQ(estacion.readLine(), "ready");
    try {
        datos().Graba(a, todas(), pasos);
        FAIL() << "no failure reported";
    } catch (const ConfiguracionError& e) {
        // The failure belongs to the registry row, and the message has to tell the user that no
        // change was saved.
        EXPECT_EQ(e.parte(), ConfiguracionError::Parte::RegistroTienda);
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf(QStringLiteral("No se grabó ningún cambio")),
                  -1);
    }
    EXPECT_FALSE(pasoBase) << "the store database's step ran";
    ASSERT_TRUE(dtm->BuscaTienda(kTienda));
    EXPECT_EQ(datos().Lee(), antes);

    // Closing the input lets the helper finish, and waiting for its exit makes sure the row is
    // free before the second attempt.
    estacion.closeInput();
    ASSERT_EQ(estacion.wait(), 0);
    // Uses the same pasos, so the store database's step runs this time; the values must be exactly
    // those refused before.
    datos().Graba(a, todas(), pasos);
    ASSERT_TRUE(dtm->BuscaTienda(kTienda));
    EXPECT_EQ(datos().Lee(), a);
}

// A registry row that cannot be written (its database held by another writer past the
// wait) leaves the store database as it was, the host's step on it included.
TEST_F(Configuracion, ARegistryRowThatCannotBeWrittenLeavesTheStoreDatabaseAsItWas) {
    // Differs from the previous test in when the failure comes: the row can be locked here, and
    // the save breaks at the registry post, after the store database's step has made its changes.
    const AjustesTienda antes = datos().Lee();
    AjustesTienda a = antes;
    a.cobraVaro = !a.cobraVaro;
    a.correoClientes = QStringLiteral("otro texto");
    a.busqXProd = !a.busqXProd;
    PasosAdicionales pasos;
    // The step posts a change of its own to CONFIGURACION through a separate Table object. Since
    // that change has already been posted, only undoing the whole store database step can remove
    // it.
    pasos.enBaseTienda = [&](Table& tiendas) {
        Table c(*dtm->BDStoreAdminTiendas(), QStringLiteral("CONFIGURACION"));
        c.open();
        c.first();
        c.edit();
        c.setValue(QStringLiteral("NUMALMACEN"), 9);
        c.post();
        tiendas.setValue(QStringLiteral("TIPO_FLETE"), 1);
    };
    // The helper starts in "hold" and takes the database when told "lock", which lets the test
    // choose the moment of the failure.
    sa::test::ChildProcess escritor(TABLEDB_LOCK_HELPER, {inst.registro.string(), "hold"});
    ASSERT_EQ(escritor.readLine(), "ready");
    // The row is read and locked first; the writer takes the file just before the post.
    pasos.enRegistroTienda = [&](Table&) {
        // Sent from the registry step so that the lock falls between taking the row and posting
        // it.
        escritor.writeLine("lock");
        // A failed ASSERT inside a lambda returns from the lambda alone; the test itself would go
        // on to the checks below.
        ASSERT_EQ(escritor.readLine(), "locked");
    };
    try {
        datos().Graba(a, todas(), pasos);
        FAIL() << "no failure reported";
    } catch (const ConfiguracionError& e) {
        EXPECT_EQ(e.parte(), ConfiguracionError::Parte::RegistroTienda);
    }
    // The writer has to be gone before the rows are read back, so that its lock cannot disturb the
    // checks.
    escritor.closeInput();
    ASSERT_EQ(escritor.wait(), 0);
    ASSERT_TRUE(dtm->BuscaTienda(kTienda));
    EXPECT_EQ(datos().Lee(), antes);
    // NUMALMACEN is not compared with antes but with the 9 written by the step: any other value
    // means that the step was undone.
    EXPECT_NE(configuracion(QStringLiteral("NUMALMACEN")).toInt(), 9);
    EXPECT_EQ(inst.valor(kTienda, QStringLiteral("TIPO_FLETE")).toInt(), 0);
    // The dialog's table object is shared with the rest of the program, so a refused save must not
    // leave it in edit.
    EXPECT_NE(dtm->tblTienda().state(), sa::tabledb::TableState::Edit);
}

// GrabaAlmacen needs no Graba afterwards. The value is checked through AlmacenGuardado and again
// in the CONFIGURACION row itself.
TEST_F(Configuracion, TheWarehouseIsSavedAtOnce) {
    datos().GrabaAlmacen(4);
    EXPECT_EQ(datos().AlmacenGuardado(), 4);
    EXPECT_EQ(configuracion(QStringLiteral("NUMALMACEN")).toInt(), 4);
}

TEST(SoloInventario, IsAskedForAfterAWarehouseOrPriceChangeHoweverTheDialogEnds) {
    struct Caso {
        int alAbrir, guardado;
        bool precios, pide;
    };
    // The first two numbers are the warehouse on opening and the one saved. 0 and 0 without a
    // price change asks for nothing; 0 and 3 asks because they differ; 2 and 2 asks because of the
    // prices alone; 5 and 1 has both reasons.
    for (const Caso& c : {Caso{0, 0, false, false}, Caso{0, 3, false, true}, Caso{2, 2, true, true},
                          Caso{5, 1, true, true}}) {
        // The three inputs are added to the message because the cases have no name to tell them
        // apart.
        EXPECT_EQ(ConfiguracionTienda::PideSoloInventario(c.alAbrir, c.guardado, c.precios), c.pide)
            << c.alAbrir << " " << c.guardado << " " << c.precios;
    }
}

TEST(Buffer1, IsTheFlagTheConceptAndTheName) {
    struct Caso {
        bool habilitado;
        int concepto;
        QString nombre, esperado;
    };
    // Longer than the 251 characters that Buffer1 keeps, so the last case shows the cut: "0" +
    // "000" + 251 letters, 255 in all.
    const QString largo(300, u'x');
    for (const Caso& c :
         {Caso{true, 7, QStringLiteral("Tarjeta"), QStringLiteral("1007Tarjeta")},
          Caso{false, 123, QStringLiteral("Depósito"), QStringLiteral("0123Depósito")},
          Caso{true, -1, QStringLiteral("Efectivo"), QStringLiteral("1-01Efectivo")},
          Caso{false, 0, largo, QStringLiteral("0000") + QString(251, u'x')}})
        EXPECT_EQ(Buffer1(c.habilitado, c.concepto, c.nombre), c.esperado);
    // The pairing works in both directions, and a type that is not a card answers 0, which Graba
    // takes as "no partner".
    EXPECT_EQ(ParejaTarjeta(1), 2);
    EXPECT_EQ(ParejaTarjeta(2), 1);
    EXPECT_EQ(ParejaTarjeta(6), 0);
}

namespace {

// pagos holds a plain pointer to the log. Members are destroyed in reverse order, so declaring log
// first keeps it alive for as long as pagos exists.
struct Pagos : Configuracion {
    std::unique_ptr<sa::changelog::TdtmBitacora> log;
    std::unique_ptr<TiposPago> pagos;
    void SetUp() override {
        // The base runs first because the lines below already use dtm.
        Configuracion::SetUp();
        log = std::make_unique<sa::changelog::TdtmBitacora>(*dtm->BDStoreAdminTiendas());
        // The Graba calls in the loop write log entries, so the logs are opened before the first
        // of them.
        log->AbreBitacoras();
        pagos = std::make_unique<TiposPago>(*dtm->BDStoreAdminTiendas(), log.get());
        // Saves both card types as disabled, which gives the tests a known start. A missing row
        // becomes an empty TipoPago, whose clave is 0, so the key has to be set before saving.
        for (int clave = 1; clave <= 2; ++clave) {
            TipoPago t = pagos->Lee(clave).value_or(TipoPago{});
            t.clave = clave;
            t.tipoPago = clave == 1 ? QStringLiteral("Tarjeta Tradevo") : QStringLiteral("Tarjeta");
            t.habilitado = false;
            pagos->Graba(t);
        }
    }
    // Reads BUFFER1 straight from the table because TipoPago does not carry it. Without a row the
    // answer is an empty string, which fails the flag checks instead of passing as "0".
    QString buffer(int clave) {
        Table info(*dtm->BDStoreAdminTiendas(), QStringLiteral("TINFOPAGOS"));
        info.open();
        return info.locate(QStringLiteral("CVE_TPAGO"), {clave})
                   ? info.field(QStringLiteral("BUFFER1")).asString()
                   : QString();
    }
};

}  // namespace

TEST_F(Pagos, EnablingTheStoresCardDisablesTheServiceCardWithAWarning) {
    TipoPago tradevo = *pagos->Lee(1);
    tradevo.habilitado = true;
    // The partner is still off from SetUp, so nothing has to be disabled and the answer is false.
    EXPECT_FALSE(pagos->Graba(tradevo));
    TipoPago propia = *pagos->Lee(2);
    propia.habilitado = true;
    int avisos = 0;
    // Type 1 is on by now, so enabling type 2 warns once and answers true.
    EXPECT_TRUE(pagos->Graba(propia, [&] { ++avisos; }));
    EXPECT_EQ(avisos, 1);
    // The state is kept twice, in HABILITADO and in the first character of BUFFER1. Both are
    // checked for both types, since an update of one alone would leave the tables disagreeing.
    EXPECT_FALSE(pagos->Lee(1)->habilitado);
    EXPECT_TRUE(pagos->Lee(2)->habilitado);
    EXPECT_EQ(buffer(2).left(1), QStringLiteral("1"));
    EXPECT_EQ(buffer(1).left(1), QStringLiteral("0"));
}

TEST_F(Pagos, DisablingACardTypeLeavesThePartnersFlagToThePartnersOwnState) {
    // Both off: disabling one must not announce the other as enabled.
    TipoPago propia = *pagos->Lee(2);
    // SetUp already left it off; the line states the premise of the test.
    propia.habilitado = false;
    pagos->Graba(propia);
    EXPECT_EQ(buffer(1).left(1), QStringLiteral("0"));
    // The service's card on, the store's card saved off: the service's stays on.
    TipoPago tradevo = *pagos->Lee(1);
    // Type 2 is off, so this save disables nothing.
    tradevo.habilitado = true;
    pagos->Graba(tradevo);
    // propia is still disabled here. Graba leaves the flag of type 1 alone but rewrites its
    // BUFFER1, which must come out as "1" from the state read and not as the opposite of type 2.
    pagos->Graba(propia);
    EXPECT_EQ(buffer(1).left(1), QStringLiteral("1"));
    EXPECT_EQ(buffer(2).left(1), QStringLiteral("0"));
}

// Type 6 is the one type whose bank data Graba writes, so the contract and the bank can be checked
// only with it.
TEST_F(Pagos, OtherTypesKeepTheirTextAndBankData) {
    TipoPago t;
    t.clave = 6;
    t.tipoPago = QStringLiteral("Depósito");
    t.habilitado = true;
    t.cveCxc = 12;
    t.leyenda = QStringLiteral("Deposite en la cuenta");
    t.numContrato = QStringLiteral("123");
    t.nomBanco = QStringLiteral("456");
    pagos->Graba(t);
    const auto leido = pagos->Lee(6);
    ASSERT_TRUE(leido);
    EXPECT_EQ(leido->leyenda, t.leyenda);
    EXPECT_EQ(leido->numContrato, t.numContrato);
    EXPECT_EQ(leido->nomBanco, t.nomBanco);
    // "1" for enabled, "012" for concept 12, then the name.
    EXPECT_EQ(buffer(6), QStringLiteral("1012Depósito"));
}

TEST(ProgramaDeComando, TakesTheProgramOutOfARegistryCommand) {
    struct Caso {
        QString comando, programa;
    };
    // In turn: a quoted path cut after EXE, which drops the "%1" argument; single quotes, removed
    // as well; no EXE but a blank inside the quotes, which must not cut; no EXE and no quotes, cut
    // at the first blank. The results are in capitals because the command is upper-cased first.
    for (const Caso& c :
         {Caso{QStringLiteral("\"C:\\Archivos\\Editor.exe\" \"%1\""),
               QStringLiteral("C:\\ARCHIVOS\\EDITOR.EXE")},
          Caso{QStringLiteral("'c:\\x\\netscape.exe' -edit %1"),
               QStringLiteral("C:\\X\\NETSCAPE.EXE")},
          Caso{QStringLiteral("\"/opt/mi editor/bin/edita\" %1"),
               QStringLiteral("/OPT/MI EDITOR/BIN/EDITA")},
          Caso{QStringLiteral("/usr/bin/edita %1"), QStringLiteral("/USR/BIN/EDITA")}})
        EXPECT_EQ(ProgramaDeComando(c.comando), c.programa) << c.comando.toStdString();
}

TEST(EditorHtml, StartsTheMachinesEditorWithTheFileAsOneArgument) {
    sa::test::TempDir dir("editor");
    const auto editor = dir / "editor.exe";
    // The file has to exist because programaExistente asks for a regular file. It is not run, as
    // the starter below is a lambda.
    sa::test::writeFile(editor, "#!/bin/sh\n");
    std::filesystem::permissions(editor, std::filesystem::perms::owner_all);
    using sa::win::RegistryKey;
    using sa::win::RootKey;
    // Builds the chain that EditorHtml follows: ".html" names the type "htmlfile", and that type
    // has an "Edit" verb with a command.
    RegistryKey::create(RootKey::ClassesRoot, QStringLiteral(".html"))
        .writeString(QString(), QStringLiteral("htmlfile"));
    // This program is neither absolute nor NETSCAPE. It is there so that the verb has a command,
    // which sends the choice on to the machine's key.
    RegistryKey::create(RootKey::ClassesRoot, QStringLiteral("htmlfile\\shell\\Edit\\Command"))
        .writeString(QString(), QStringLiteral("\"whatever.exe\" %1"));
    // The real path goes in with quotes and an argument. It comes out upper-cased from
    // ProgramaDeComando and gets its own spelling back from the lookup on disk, which is why it
    // can be compared with q(editor) below.
    RegistryKey::create(RootKey::LocalMachine, QString::fromLatin1(kLlaveEditorHtml))
        .writeString(QString(), QStringLiteral("\"") + q(editor) + QStringLiteral("\" \"%1\""));

    // The name holds blanks, a semicolon and $( ), which a shell would split or run. It must
    // arrive whole as the one argument.
    const QString archivo = q(dir / "a b; rm -rf x $(y).html");
    QString programa;
    QStringList argumentos;
    int blocs = 0;
    AbreConEditorHtml(
        archivo,
        [&](const QString& p, const QStringList& a) {
            programa = p;
            argumentos = a;
            return true;
        },
        [&](const QString&) { ++blocs; }, [](const QString&) { FAIL() << "desktop"; });
    EXPECT_EQ(programa, q(editor));
    EXPECT_EQ(argumentos, QStringList{archivo});
    // The starter answered true, so the text editor must not open the file a second time.
    EXPECT_EQ(blocs, 0);

    // A program that does not start falls back to the text editor; a .txt file is left
    // alone.
    AbreConEditorHtml(
        archivo, [](const QString&, const QStringList&) { return false; },
        [&](const QString&) { ++blocs; }, {});
    // The registry still names the machine's editor, so the choice was Programa, and the false
    // from the starter led to the text editor. The empty desktop callback is not reached on this
    // path.
    EXPECT_EQ(blocs, 1);
    bool arrancado = false;
    AbreConEditorHtml(
        q(dir / "notas.txt"), [&](const QString&, const QStringList&) { return arrancado = true; },
        [&](const QString&) { ++blocs; }, [&](const QString&) { ++blocs; });
    // The name test comes before the registry is read, so neither the starter nor the two other
    // callbacks run and blocs stays at 1.
    EXPECT_FALSE(arrancado);
    EXPECT_EQ(blocs, 1);
}

// A desktop without the ".html" file type in the classes root (the usual one here):
// the desktop's own handler opens the file; a .txt file is still left alone.
TEST(EditorHtml, WithoutAFileTypeTheDesktopsHandlerOpensTheFile) {
    // One list collects the calls of both callbacks, with a prefix telling which one ran, so a
    // wrong or additional call shows up in the comparison.
    QStringList abiertos;
    // Answers false, so that a wrong choice of Programa would end in the text editor and appear in
    // the list as "bloc:".
    auto nunca = [](const QString&, const QStringList&) { return false; };
    auto bloc = [&](const QString& f) { abiertos << QStringLiteral("bloc:") + f; };
    auto escritorio = [&](const QString& f) { abiertos << QStringLiteral("escritorio:") + f; };
    AbreConEditorHtml(QStringLiteral("/tienda/Plantillas/EsqQSomos.html"), nunca, bloc, escritorio);
    // Goes through the same callbacks as the line above but must leave no entry, although the
    // desktop's handler would be the choice for it.
    AbreConEditorHtml(QStringLiteral("/tienda/Plantillas/asunto.txt"), nunca, bloc, escritorio);
    EXPECT_EQ(abiertos,
              QStringList{QStringLiteral("escritorio:/tienda/Plantillas/EsqQSomos.html")});
}

TEST(EditorHtml, WithoutAnEditVerbTheTextEditorOpensTheFile) {
    using sa::win::RegistryKey;
    using sa::win::RootKey;
    // Needs a classes root without ".html" at the start, so keys written by other tests must not
    // be visible here. The missing key gives the desktop's handler.
    EXPECT_EQ(EditorHtml(QStringLiteral("/x.html")).tipo, ComandoEditor::Tipo::Escritorio);
    RegistryKey::create(RootKey::ClassesRoot, QStringLiteral(".html"))
        .writeString(QString(), QStringLiteral("htmlfile"));
    // Creates the type's shell key with a verb that is not in the list of edit verbs. EditorHtml
    // therefore gets past the shell key and stops for want of a verb.
    RegistryKey::create(RootKey::ClassesRoot, QStringLiteral("htmlfile\\shell\\open\\Command"))
        .writeString(QString(), QStringLiteral("\"browser.exe\" %1"));
    // The same call as before the keys were written now gives the text editor: once ".html" has a
    // type, the desktop's handler is no longer the fallback.
    EXPECT_EQ(EditorHtml(QStringLiteral("/x.html")).tipo, ComandoEditor::Tipo::BlocDeNotas);
}
