// The entry the customers frame calls, on an installation built in a temporary folder
// whose example store points at a fixture ERP company.
#include <gtest/gtest.h>

#include "changelog/MBitacora.h"
#include "clientes/FImportaClientes.h"
#include "erpfixture/ErpFixture.h"
#include "interfaz/Interfaz.h"
#include "messages/testing/ScriptedMessages.h"
#include "mkinstall/Installation.h"
#include "principal/MPrincipal.h"
#include "tabledb/TableDb.h"
#include "testsupport/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

#include <set>

namespace fs = std::filesystem;
using namespace sa::storeadmin;
using sa::tabledb::Table;

namespace {

QString q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

const char* const kPilaErp[] = {"libErpFiles.so", "libErpBase.so",      "libErpProc.so",
                                "libErpEnv.so",   "libErpLibShared.so", "libErpLink.so"};

// A main window that answers 0 to messages sent and drops those posted, so the entry can run
// without the real one.
class VentanaPrincipal : public MainWindowLink {
public:
    std::int64_t EnviaMensaje(std::uint32_t, std::uint64_t, std::int64_t) override { return 0; }
    void PublicaMensaje(std::uint32_t, std::uint64_t, std::int64_t) override {}
    void PonTitulo(const QString&) override {}
};

// Builds a complete installation and an ERP company inside one temporary folder. inst comes first
// because the paths below derive from it, and being first it is also destroyed last.
struct Entrada : ::testing::Test {
    sa::test::TempDir inst{"inst"};
    fs::path bin = inst / "bin";
    fs::path erp = inst / "varo";
    fs::path datosErp = erp / "datos01";
    sa::ui::ScriptedMessages cajas;
    VentanaPrincipal ventana;
    sa::changelog::TdtmBitacora bitacora;
    TdtmEliminar eliminar;

    void SetUp() override {
        sa::install::buildInstallation(
            {inst.path(), sa::test::buildBinDir(), sa::install::defaultDataDir(), false});
        // copy_file does not create missing folders, so the ERP folder has to exist before the
        // libraries are copied into it.
        fs::create_directories(erp);
        for (const char* nombre : kPilaErp)
            fs::copy_file(sa::test::buildBinDir() / nombre, erp / nombre);
        sa::erpfixture::Options opciones;
        opciones.programDir = erp;
        opciones.dataDir = datosErp;
        sa::erpfixture::build(opciones);
    }
    // Interfaz is shared beyond this fixture. It is let go here, before the members are destroyed
    // and the ERP folder is removed with them.
    void TearDown() override { Interfaz.reset(); }
};

}  // namespace

TEST_F(Entrada, ImportsIntoTheOpenStoreAndKeepsThePoliciesChoiceInTheStoresRow) {
    TdtmPrincipal dtm(q(bin));
    // The window, the log and the delete module are handed over before the store is opened, so
    // they are in place for whatever the opening needs.
    dtm.PonVentanaPrincipal(&ventana);
    dtm.PonBitacora(&bitacora);
    dtm.PonEliminar(&eliminar);
    dtm.AbreTienda(0);
    ASSERT_TRUE(dtm.BuscaTienda(0));
    Table& tienda = dtm.tblTienda();
    tienda.edit();
    tienda.setValue("NUM_EMPRESA", 1);
    tienda.setValue("DIR_EXEVARO", q(erp));
    tienda.setValue("DIR_BDVARO", q(datosErp));
    // Starts as false, so the true read back at the end can only come from the choice made in the
    // window.
    tienda.setValue("ENV_POLITICAS", false);
    dtm.GrabaTienda();
    // The example store's own customers stay; the ERP's others come in.
    std::set<QString> antes;
    {
        // Notes the keys the store has before the run. The inner block ends this table's life
        // before the import starts working on the same one.
        Table clientes(*dtm.BDStoreAdminTiendas(), "CLIENTES");
        clientes.open();
        for (bool hay = clientes.first(); hay; hay = clientes.next())
            antes.insert(clientes.field("CVE_CLIENTE").asString());
    }

    bool vista = false;
    // ImportaClientes does not return while its modal window is open, so the clicks are queued
    // first and run from that window's own event loop. The last click, on the cancel button,
    // closes the window and lets the call return.
    QTimer::singleShot(0, [&] {
        auto* v = dynamic_cast<TfrmImpClientes*>(QApplication::activeModalWidget());
        // A failed ASSERT here leaves only the lambda, not the test. vista tells the test body
        // whether the window was really found.
        ASSERT_NE(v, nullptr);
        vista = true;
        v->chkbTodos()->setChecked(true);
        v->chkObservaciones()->setChecked(false);
        v->chkPoliticas()->setChecked(true);
        v->btnAceptar()->click();
        v->btnCancelar()->click();
    });
    EXPECT_TRUE(ImportaClientes(dtm, 0, nullptr));
    EXPECT_TRUE(vista);
    // The run says what it imported, and nothing else is said.
    int nuevos = 0;
    // Counts the fixture customers the store did not have. With six in the fixture and two of them
    // already in the store, for example, the message would have to say 4.
    for (const auto& c : sa::erpfixture::fixtureCustomers())
        if (!antes.count(QString::fromLatin1(c.key.c_str())))
            ++nuevos;
    ASSERT_EQ(cajas.count(), 1u) << cajas.last().text.toStdString();
    EXPECT_EQ(
        cajas.last().text,
        nuevos == 1
            ? QStringLiteral("Se importó 1 cliente nuevo de Tolvane-Varo.")
            : QStringLiteral("Se importaron %1 clientes nuevos de Tolvane-Varo.").arg(nuevos));

    Table clientes(*dtm.BDStoreAdminTiendas(), "CLIENTES");
    clientes.open();
    // Holds for new customers and for those that were there before, so this loop does not look at
    // antes.
    for (const auto& c : sa::erpfixture::fixtureCustomers())
        EXPECT_TRUE(clientes.findKey({QString::fromLatin1(c.key.c_str())})) << c.key;
    // Finds the store's row again before reading it, so the check sees what the run saved there.
    ASSERT_TRUE(dtm.BuscaTienda(0));
    EXPECT_TRUE(dtm.tblTienda().field("ENV_POLITICAS").asBoolean());
    dtm.AbreTienda(-1);
}

TEST_F(Entrada, AStoreWhoseErpCannotBeReachedIsReported) {
    TdtmPrincipal dtm(q(bin));
    dtm.PonVentanaPrincipal(&ventana);
    dtm.PonBitacora(&bitacora);
    dtm.PonEliminar(&eliminar);
    dtm.AbreTienda(0);
    ASSERT_TRUE(dtm.BuscaTienda(0));
    Table& tienda = dtm.tblTienda();
    tienda.edit();
    tienda.setValue("NUM_EMPRESA", 1);
    // This folder is not created, so the ERP cannot be loaded from it. No timer is queued in this
    // test: the entry has to fail before it opens a modal window, which nothing here would close.
    tienda.setValue("DIR_EXEVARO", q(inst / "sin_erp"));
    dtm.GrabaTienda();
    EXPECT_FALSE(ImportaClientes(dtm, 0, nullptr));
    EXPECT_EQ(cajas.count(), 1u);
    dtm.AbreTienda(-1);
}
