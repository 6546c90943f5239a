/*
 * Runs the ERP folder dialog against a temporary installation, with the message boxes answered by
 * a script. The fixture gives store 0 a row with valid ERP folders and one old product line, then
 * closes the store so that the dialog has to open it. Tests load the dialog with `Muestra` or
 * `show`, may change the folder in its block, and call `Acepta`. They then look at the dialog's
 * result, the row, the messages and, when the change goes through, the connection and the
 * catalogues.
 */
#include "empresaerp/FDatosTolvaneVaro.h"

#include "InstalacionPrueba.h"
#include "changelog/MBitacora.h"
#include "empresaerp/BloqueEmpresaVaro.h"
#include "empresaerp/CambioCatalogos.h"
#include "interfaz/Interfaz.h"
#include "messages/testing/ScriptedMessages.h"
#include "principal/MEliminacion.h"
#include "tabledb/TableDb.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
using namespace sa::storeadmin;
using pruebas::q;
using sa::tabledb::Table;

namespace {

// The closing sentence of datosvaro::kConfirmacion, enough to tie the scripted answer to that
// question.
constexpr const char* kPregunta = "¿Está seguro que desea realizar el cambio?";

// The order of the members matters: each path is built from the one before it, and `dtm` comes
// after the objects whose addresses it receives, so it is destroyed before them.
struct DialogoDatosVaro : ::testing::Test {
    sa::test::TempDir inst{"inst"};
    fs::path bin = inst / "bin";
    fs::path erp = inst / "varo";
    fs::path datos = erp / "datos01";
    pruebas::VentanaPrincipal ventana;
    sa::changelog::TdtmBitacora bitacora;
    TdtmEliminar eliminar;
    std::unique_ptr<TdtmPrincipal> dtm;
    sa::ui::ScriptedMessages cajas;

    void SetUp() override {
        pruebas::CreaInstalacion(inst.path());
        pruebas::CreaErp(erp, datos);
        dtm = std::make_unique<TdtmPrincipal>(q(bin));
        dtm->PonVentanaPrincipal(&ventana);
        dtm->PonBitacora(&bitacora);
        dtm->PonEliminar(&eliminar);
        // Finds the store's row, which the edits below then change; without it there is nothing to
        // write to, so the setup stops here.
        ASSERT_TRUE(dtm->BuscaTienda(0));
        Table& t = dtm->tblTienda();
        t.edit();
        // Folders are stored with their final "/", the form the tests expect back from the block
        // and the row.
        t.setValue(QStringLiteral("DIR_EXEVARO"), q(erp) + "/");
        t.setValue(QStringLiteral("NUM_EMPRESA"), 1);
        t.setValue(QStringLiteral("DIR_BDVARO"), q(datos) + "/");
        dtm->GrabaTienda();
        // The store's old catalogues: one line of another company.
        dtm->AbreTienda(0);
        CatalogosEmpresa viejos;
        // A blank 53-byte line record with its key in bytes 0 to 4.
        std::string linea(53, ' ');
        linea.replace(0, 5, "OLD01");
        viejos.lineas = {linea};
        ReemplazaCatalogos(*dtm->BDStoreAdminTiendas(), viejos);
        // Transmitted since: nothing pending in the log.
        sa::tabledb::Query(*dtm->BDStoreAdminTiendas(), QStringLiteral("delete from BLINEAS"))
            .exec();
        // Closed again, so that an open store at the end of a test is the dialog's work.
        dtm->AbreTienda(-1);
    }
    void TearDown() override {
        // The connection is a program-wide global; dropping it keeps one test's company from
        // reaching the next.
        Interfaz.reset();
        if (dtm)
            dtm->AbreTienda(-1);
    }

    QString campo(const char* nombre) {
        // The row is looked up again before each reading, as the dialog may have moved the table.
        // EXPECT is used because ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(dtm->BuscaTienda(0));
        return dtm->tblTienda().field(QString::fromLatin1(nombre)).asString();
    }
    // Needs an open store, since it dereferences the store's database: call it only after the
    // dialog has opened one.
    std::vector<QString> lineas() {
        Table t(*dtm->BDStoreAdminTiendas(), QStringLiteral("LINEAS"));
        t.open();
        std::vector<QString> r;
        for (bool hay = t.first(); hay; hay = t.next())
            r.push_back(t.field(QStringLiteral("CLV_LIN")).asString().trimmed());
        return r;
    }
};

TEST_F(DialogoDatosVaro, ShowsTheStoresFoldersAndCompanyQuietly) {
    TfrmDatosTolvaneVaro dialogo(*dtm, 0);
    dialogo.Muestra();
    EXPECT_EQ(cajas.count(), 0u);
    EXPECT_EQ(dialogo.windowTitle(),
              "Cambio de directorio de Tolvane-Varo para interactuar con su tienda virtual");
    EXPECT_EQ(dialogo.Bloque().Empresa(), 1);
    EXPECT_EQ(dialogo.Bloque().DirExeVaro(), q(erp) + "/");
    EXPECT_EQ(dialogo.Bloque().DirBdVaro(), q(datos) + "/");
    EXPECT_TRUE(dialogo.btnAceptar()->isEnabled());
}

TEST_F(DialogoDatosVaro, AStoreWithoutAnErpFolderOpensSilentlyWithOkDisabled) {
    Table& t = dtm->tblTienda();
    ASSERT_TRUE(dtm->BuscaTienda(0));
    t.edit();
    t.setValue(QStringLiteral("DIR_EXEVARO"), QString());
    dtm->GrabaTienda();
    TfrmDatosTolvaneVaro dialogo(*dtm, 0);
    // Goes through `show` and not `Muestra`, so the dialog's own show event does the loading.
    dialogo.show();
    EXPECT_EQ(cajas.count(), 0u);
    EXPECT_FALSE(dialogo.btnAceptar()->isEnabled());
}

TEST_F(DialogoDatosVaro, NoToTheQuestionChangesNothing) {
    TfrmDatosTolvaneVaro dialogo(*dtm, 0);
    dialogo.Muestra();
    const fs::path otra = inst / "otra";
    fs::create_directories(otra);
    // A different, existing folder: if the row were written in spite of the No, DIR_BDVARO would
    // change and the last check would fail.
    dialogo.Bloque().PonDirBdVaro(q(otra));
    cajas.answer(sa::ui::Answer::No, QString::fromUtf8(kPregunta));
    dialogo.Acepta();
    // 0 is QDialog's initial result and also Rejected, so this shows that the dialog was not
    // accepted.
    EXPECT_EQ(dialogo.result(), 0);
    EXPECT_EQ(campo("DIR_BDVARO"), q(datos) + "/");
}

TEST_F(DialogoDatosVaro, AMissingLibraryPackageIsReportedAndNothingChanges) {
    // The installation carries the build's package when it was built: take it away.
    fs::remove(bin / "StoreAdmin.zip");
    TfrmDatosTolvaneVaro dialogo(*dtm, 0);
    int actualizaciones = 0;
    dialogo.PonActualizaDlls([&](const QString&, const std::string&) { ++actualizaciones; });
    dialogo.Muestra();
    const fs::path otra = inst / "otra";
    fs::create_directories(otra);
    dialogo.Bloque().PonDirBdVaro(q(otra));
    cajas.answer(sa::ui::Answer::Yes, QString::fromUtf8(kPregunta));
    dialogo.Acepta();
    EXPECT_EQ(cajas.last().text, "No existe el archivo " + q(bin) + "/StoreAdmin.zip");
    // The package is checked after the Yes but before the libraries are updated and the row is
    // written, so neither has happened.
    EXPECT_EQ(actualizaciones, 0);
    EXPECT_EQ(dialogo.result(), 0);
    EXPECT_EQ(campo("DIR_BDVARO"), q(datos) + "/");
}

TEST_F(DialogoDatosVaro, OkWritesTheRowConnectsAndReplacesTheCatalogues) {
    // A new file: the installation's may be a link to the build's package.
    fs::remove(bin / "StoreAdmin.zip");
    // An empty file is enough: only its existence counts here, as the update that would use it is
    // replaced below.
    std::ofstream(bin / "StoreAdmin.zip") << "";
    TfrmDatosTolvaneVaro dialogo(*dtm, 0);
    std::vector<std::string> versiones;
    dialogo.PonActualizaDlls(
        [&](const QString&, const std::string& version) { versiones.push_back(version); });
    dialogo.Muestra();
    // The folders are left as they were, and the catalogues are still replaced: the same company
    // is not a reason to skip the work.
    cajas.answer(sa::ui::Answer::Yes, QString::fromUtf8(kPregunta));
    dialogo.Acepta();
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    // One element means that the update ran exactly once, with the version the dialog determined.
    EXPECT_EQ(versiones, (std::vector<std::string>{"30"}));
    // Stops the test here if there is no connection, because the next line dereferences it.
    ASSERT_TRUE(Interfaz);
    EXPECT_TRUE(Interfaz->Conectado());
    EXPECT_EQ(dtm->TiendaActual(), 0);
    EXPECT_TRUE(dtm->CreandoTienda);
    EXPECT_EQ(campo("NUM_EMPRESA"), "1");
    EXPECT_EQ(campo("DIR_EXEVARO"), q(erp) + "/");

    // The fixture company's three lines replace the old one, each logged.
    const std::vector<QString> l = lineas();
    EXPECT_EQ(l.size(), 3u);
    EXPECT_EQ(std::count(l.begin(), l.end(), QStringLiteral("OLD01")), 0);
    Table b(*dtm->BDStoreAdminTiendas(), QStringLiteral("BLINEAS"));
    b.open();
    int altas = 0, bajas = 0;
    for (bool hay = b.first(); hay; hay = b.next()) {
        const QString m = b.field(QStringLiteral("MOVIMIENTO")).asString();
        // Each comparison adds 1 or 0. SetUp emptied this log, so the totals belong to this change
        // alone: three lines added, OLD01 deleted.
        altas += m == "+";
        bajas += m == "-";
    }
    EXPECT_EQ(altas, 3);
    EXPECT_EQ(bajas, 1);
}

}  // namespace
