// The network directory chooser over a fixed mapping of shares to folders, and its
// dialog offscreen.
#include "components/FrmLstdir.h"
#include "components/Lstdir.h"
#include "messages/testing/ScriptedMessages.h"
#include "testsupport/TestSupport.h"
#include "win/Registry.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace fs = std::filesystem;
using sa::launcher::NetworkShare;
using sa::launcher::TfrmLstdir;
using sa::launcher::TLstdir;

namespace {

QString q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// Gives each test its own folder datos/comun to stand behind the share. dir must be declared
// before datos, which is built from it.
struct Chooser : ::testing::Test {
    sa::test::TempDir dir{"red"};
    fs::path datos = dir / "datos";

    void SetUp() override { fs::create_directories(datos / "comun"); }

    // The mapping is passed in, so choosers made here know exactly one share, \\srv\datos, and do
    // not depend on the registry.
    TLstdir make() { return TLstdir({{QStringLiteral("\\\\srv\\datos"), q(datos)}}); }
};

}  // namespace

TEST_F(Chooser, ANetworkDirectoryReachesTheFolderItsShareIsMappedTo) {
    // Server and share match in any case and with either kind of slash. A separator at the end of
    // the given directory survives as "/", and one that was not given is not added.
    const struct {
        const char* given;
        std::string expected;
    } cases[] = {
        {"\\\\srv\\datos\\comun\\", (datos / "comun").string() + "/"},
        {"\\\\SRV\\Datos\\comun", (datos / "comun").string()},
        {"//srv/datos/comun", (datos / "comun").string()},
        {"\\\\srv\\datos", datos.string()},
    };
    for (const auto& c : cases) {
        TLstdir lstdir = make();
        lstdir.Directorio = QString::fromUtf8(c.given);
        EXPECT_EQ(lstdir.DameRuta().toStdString(), c.expected) << c.given;
    }
}

TEST_F(Chooser, AShareWithoutMappingCannotBeConnectedAndGivesTheCurrentFolder) {
    TLstdir lstdir = make();
    QString notified;
    // The event gets only server and share, in forward slashes, without the folder below them. It
    // fires although WantEvents was not set, which here governs the box alone.
    lstdir.OnNoHayConexion = [&](const QString& root) { notified = root; };
    lstdir.Directorio = QStringLiteral("\\\\srv\\otro\\comun\\");
    EXPECT_EQ(lstdir.DameRuta(), QDir::currentPath());
    EXPECT_EQ(notified, "//srv/otro");
}

TEST_F(Chooser, NoConnectionShowsItsBoxOnlyWhenEventsAreWanted) {
    sa::ui::ScriptedMessages boxes;
    TLstdir lstdir = make();
    lstdir.Directorio = QStringLiteral("\\\\srv\\otro");
    lstdir.DameRuta();
    EXPECT_EQ(boxes.count(), 0u);
    lstdir.WantEvents = true;
    // Given again so that the second attempt starts from the same network directory as the first.
    lstdir.Directorio = QStringLiteral("\\\\srv\\otro");
    lstdir.DameRuta();
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().text, "No se puede realizar la conexión con: //srv/otro");
}

TEST_F(Chooser, ALocalFolderStaysAndAMissingOneBecomesTheCurrentFolder) {
    TLstdir lstdir = make();
    QString missing;
    // A missing local folder is reported with its own path, while DameRuta answers with the
    // current folder instead.
    lstdir.OnNoExisteDirectorio = [&](const QString& path) { missing = path; };
    lstdir.Directorio = q(datos / "comun");
    EXPECT_EQ(lstdir.DameRuta(), q(datos / "comun"));
    EXPECT_TRUE(missing.isEmpty());
    lstdir.Directorio = q(dir / "falta");
    EXPECT_EQ(lstdir.DameRuta(), QDir::currentPath());
    EXPECT_EQ(missing, q(dir / "falta"));
}

TEST_F(Chooser, TheShareBehindAFolderIsItsNetworkForm) {
    TLstdir lstdir = make();
    lstdir.Directorio = q(datos / "comun");
    // The way back from folder to share: Unc is the share whose folder holds the directory, and
    // RutaUnc adds the rest of the path, here "/comun".
    lstdir.fObtenUnc();
    EXPECT_EQ(lstdir.Unc(), "//srv/datos");
    EXPECT_EQ(lstdir.RutaUnc(), "//srv/datos/comun");

    int code = 0;
    lstdir.OnUncError = [&](int c) { code = c; };
    // The parent of the mapped folder lies on no share. The error must also clear both results of
    // the call before, so that no old share is taken for this folder.
    lstdir.Directorio = q(dir.path());
    lstdir.fObtenUnc();
    EXPECT_EQ(code, TLstdir::kErrorNotConnected);
    EXPECT_TRUE(lstdir.Unc().isEmpty());
    EXPECT_TRUE(lstdir.RutaUnc().isEmpty());
}

TEST_F(Chooser, TheMappingIsReadFromTheMachineRegistry) {
    // The value's name is the share and its data the folder. It is written before the chooser is
    // built, as the one without arguments takes its shares from this key.
    sa::win::setRegistryValue(sa::win::RootKey::LocalMachine, TLstdir::kSharesKey, "\\\\srv\\datos",
                              sa::win::RegistryValue::string(datos.string()));
    TLstdir lstdir;
    lstdir.Directorio = QStringLiteral("\\\\srv\\datos\\comun");
    EXPECT_EQ(lstdir.DameRuta(), q(datos / "comun"));
}

TEST_F(Chooser, NothingCanBeDisconnected) {
    sa::ui::ScriptedMessages boxes;
    TLstdir lstdir = make();
    // The answer is false with either value of the second argument, also for a share that is
    // mapped; WantEvents only adds the box.
    EXPECT_FALSE(lstdir.Desconectar(QStringLiteral("//srv/datos"), true));
    EXPECT_EQ(boxes.count(), 0u);
    lstdir.WantEvents = true;
    EXPECT_FALSE(lstdir.Desconectar(QStringLiteral("//srv/datos"), false));
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().text,
              "Error de desconexión:\nNo existe conexión con //srv/datos o existen archivos o "
              "procesos que todavía esta utilizando la conexión");
}

TEST_F(Chooser, TheDialogListsSubfoldersAndCreatesANewOne) {
    TfrmLstdir dialog(q(datos), {});
    EXPECT_EQ(dialog.windowTitle(), "Lista de directorios");
    EXPECT_EQ(dialog.directory(), q(datos));
    // The entry for the parent folder comes first and counts as a row, so one subfolder gives two.
    ASSERT_EQ(dialog.lstDirs()->count(), 2);
    EXPECT_EQ(dialog.lstDirs()->item(0)->text(), "..");
    EXPECT_EQ(dialog.lstDirs()->item(1)->text(), "comun");

    dialog.startNewFolder();
    // While a name is typed both buttons are off, so the dialog can be neither accepted nor
    // cancelled by them until the name is finished.
    EXPECT_TRUE(dialog.typingNewFolder());
    EXPECT_FALSE(dialog.btnAceptar()->isEnabled());
    EXPECT_FALSE(dialog.btnCancelar()->isEnabled());
    dialog.txtNuevodir()->setText(QString(31, u'x'));
    EXPECT_EQ(dialog.txtNuevodir()->text().size(), 30) << "a 31st character cannot be typed";
    // Shown first because a dialog that was not shown would be invisible anyway, and the check
    // after reject would prove nothing.
    dialog.show();
    dialog.reject();
    EXPECT_TRUE(dialog.isVisible()) << "the dialog does not close while a name is typed";

    dialog.txtNuevodir()->setText(QStringLiteral("nueva"));
    // Finishing creates the folder, moves the dialog into it and turns the buttons on again.
    EXPECT_TRUE(dialog.finishNewFolder());
    EXPECT_TRUE(fs::is_directory(datos / "nueva"));
    EXPECT_EQ(dialog.directory(), q(datos / "nueva"));
    EXPECT_FALSE(dialog.typingNewFolder());
    EXPECT_TRUE(dialog.btnAceptar()->isEnabled());
}

TEST_F(Chooser, AFolderThatCannotBeCreatedShowsTheDialogsError) {
    sa::ui::ScriptedMessages boxes;
    TfrmLstdir dialog(q(datos), QStringLiteral("Elija"));
    EXPECT_EQ(dialog.windowTitle(), "Elija");
    dialog.startNewFolder();
    // This folder exists already, so creating it fails. The dialog stays in typing mode
    // afterwards, and the name can be changed.
    dialog.txtNuevodir()->setText(QStringLiteral("comun"));
    EXPECT_FALSE(dialog.finishNewFolder());
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().caption, "Error al crear el archivo");
    EXPECT_TRUE(boxes.last().text.startsWith("El directorio especificado no pudo ser creado."));
    EXPECT_TRUE(dialog.typingNewFolder());
}

TEST_F(Chooser, ACancelledChoiceStillLeavesTheFolderShownLast) {
    TLstdir lstdir = make();
    lstdir.Directorio = QStringLiteral("\\\\srv\\datos");
    // Ejecuta does not return while its dialog is open, so the steps are queued beforehand and run
    // from the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TfrmLstdir*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->openDirectory(q(datos / "comun"));
        dialog->btnCancelar()->click();
    });
    EXPECT_FALSE(lstdir.Ejecuta());
    // Cancelling changes only the answer: the folder shown last is still stored, and its share is
    // worked out again.
    EXPECT_EQ(lstdir.Directorio, q(datos / "comun"));
    EXPECT_EQ(lstdir.Unc(), "//srv/datos");
}
