// The backup, restore and reinstall commands with their dialogs, under the
// offscreen platform, with scripted boxes and file choices.
#include "dbcreate/BaseDatos.h"
#include "messages/testing/ScriptedMessages.h"
#include "mkinstall/RegistryStep.h"
#include "respaldo/ComandosRespaldo.h"
#include "respaldo/DialogoContrasenia.h"
#include "respaldo/OpcionRespaldo.h"
#include "respaldo/Respaldo.h"
#include "tabledb/TableDb.h"
#include "testsupport/TestSupport.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <fstream>

using namespace sa::storeadmin;
using namespace sa::tabledb;
using sa::test::TempDir;
using sa::ui::Answer;
namespace fs = std::filesystem;

namespace {

QString q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// Fixture with a registry database where store 1, "Primera", is registered, and with that store's
// two databases on disk. Functions stand in for the dialogs: both file choices return `elegido`,
// and the restore password comes from the front of `contrasenias`. newPassword is not set here, so
// a test that makes an encrypted backup supplies its own.
struct Commands : ::testing::Test {
    TempDir dir{"comandos"};
    fs::path registro = dir / "Tiendas";
    fs::path tienda1 = dir / "Tiendas/Tienda1";
    // Members are destroyed in reverse order, so bdRegistro goes before the session it was built
    // on, and `dir` goes last.
    std::unique_ptr<Session> sesion;
    std::unique_ptr<Database> bdRegistro;
    sa::ui::ScriptedMessages cajas;
    BackupDialogs dialogos;
    QString elegido;
    QStringList contrasenias;  // answers of the restore password dialog, in order
    int preguntas = 0;

    void SetUp() override {
        fs::create_directories(tienda1 / "Envio");
        sa::install::buildRegistryDatabase(sa::install::defaultDataDir(), registro);
        sa::dbcreate::createDatabaseOf(q(registro), QStringLiteral("Ventas15Tiendas"), q(tienda1));
        sa::dbcreate::createDatabaseOf(q(registro), QStringLiteral("WEBEnviar"),
                                       q(tienda1 / "Envio"));
        sesion = std::make_unique<Session>(QStringLiteral("Sesion15Tiendas"));
        bdRegistro = std::make_unique<Database>(*sesion, q(registro));
        Table t(*bdRegistro, QStringLiteral("TIENDAS"));
        t.open();
        t.append();
        t.setValue(QStringLiteral("CVE_TIENDA"), 1);
        t.setValue(QStringLiteral("NOMBRE_TIENDA"), QStringLiteral("Primera"));
        t.setValue(QStringLiteral("DIR_LOCAL"), q(tienda1));
        t.setValue(QStringLiteral("TRADUCIDO"), QStringLiteral("1"));
        t.setValue(QStringLiteral("PUERTO"), 11001);
        t.post();
        dialogos.waitForClose = false;
        // The checks on the suggested folder and name run in each test that reaches the save
        // dialog; the answer is `elegido` whatever was suggested.
        dialogos.save = [this](QWidget*, const QString& carpeta, const QString& nombre) {
            EXPECT_EQ(carpeta, q(tienda1 / "Respaldo"));
            EXPECT_TRUE(nombre.startsWith(QStringLiteral("Tienda_1_")));
            return elegido;
        };
        dialogos.open = [this](QWidget*, const QString&) { return elegido; };
        dialogos.password = [this](QWidget*) -> std::optional<QString> {
            // Counted before the list is examined, so a request that finds no answer left still
            // shows in `preguntas`.
            ++preguntas;
            // nullopt means the dialog was cancelled; it also keeps takeFirst() off an empty list,
            // which Qt does not allow.
            if (contrasenias.isEmpty())
                return std::nullopt;
            return contrasenias.takeFirst();
        };
        // Just a path: the file does not exist until a test creates it.
        elegido = q(dir / "respaldo.zip");
    }

    StoreUnderControl tienda() const { return {1, QStringLiteral("Primera"), q(tienda1)}; }
};

TEST_F(Commands, CancellingThePasswordDialogCancelsTheBackup) {
    dialogos.newPassword = [](QWidget*) -> std::optional<QString> { return std::nullopt; };
    // The `true` requests a password. Cancelling that dialog must end the command with no archive
    // written and no box shown.
    EXPECT_FALSE(RespaldaTienda(nullptr, *sesion, *bdRegistro, tienda(), true, dialogos));
    EXPECT_FALSE(fs::exists(dir / "respaldo.zip"));
    EXPECT_EQ(cajas.count(), 0u);
}

TEST_F(Commands, ExistingFileIsReplacedOnlyWhenTheUserSaysYes) {
    // "earlier" is 7 bytes long, so a size of 7 after the No shows that the old file was left
    // alone.
    std::ofstream(dir / "respaldo.zip") << "earlier";
    cajas.answer(Answer::No, QStringLiteral("El archivo ya existe"));
    EXPECT_FALSE(RespaldaTienda(nullptr, *sesion, *bdRegistro, tienda(), false, dialogos));
    EXPECT_EQ(fs::file_size(dir / "respaldo.zip"), 7u);
    cajas.answer(Answer::Yes, QStringLiteral("El archivo ya existe"));
    EXPECT_TRUE(RespaldaTienda(nullptr, *sesion, *bdRegistro, tienda(), false, dialogos));
    // Inspecting the file as a backup shows that the archive took the place of the seven bytes; it
    // is not encrypted because the command got `false`.
    EXPECT_FALSE(InspectBackup(elegido).encrypted);
}

// The restore asks the password once; the archive's later requests try the same
// password again without asking, so a wrong one ends the restore; running the command
// again with the right one restores.
TEST_F(Commands, AWrongPasswordIsAskedOnceAndTheRightOneRestoresNextTime) {
    dialogos.newPassword = [](QWidget*) -> std::optional<QString> { return QStringLiteral("abc"); };
    ASSERT_TRUE(RespaldaTienda(nullptr, *sesion, *bdRegistro, tienda(), true, dialogos));
    EXPECT_TRUE(InspectBackup(elegido).encrypted);

    // The first run should take just "mala" and leave "abc" for the second. Had it asked twice, it
    // would have received the right password and restored, and the expectations below would fail.
    contrasenias = {QStringLiteral("mala"), QStringLiteral("abc")};
    cajas.answer(Answer::Yes, QStringLiteral("a partir del último respaldo"));
    int verificaciones = 0;
    EXPECT_FALSE(RestauraTienda(
        nullptr, *sesion, *bdRegistro, tienda(), [&] { ++verificaciones; }, dialogos));
    EXPECT_EQ(preguntas, 1);
    EXPECT_EQ(verificaciones, 0);
    // Looks through all the boxes, since an earlier one would not show in last().
    for (const auto& b : cajas.boxes())
        EXPECT_NE(b.text, QStringLiteral("La clave es incorrecta."));
    EXPECT_EQ(cajas.last().text,
              QStringLiteral("Error : Contraseña Inválida.\r\nNo se reinstaló la tienda."));

    cajas.clear();
    cajas.answer(Answer::Yes, QStringLiteral("a partir del último respaldo"));
    EXPECT_TRUE(RestauraTienda(
        nullptr, *sesion, *bdRegistro, tienda(), [&] { ++verificaciones; }, dialogos));
    // The counters carry over from the failed run: one question in each makes 2, while the
    // callback ran just in the successful one, giving 1.
    EXPECT_EQ(preguntas, 2);
    EXPECT_EQ(verificaciones, 1);
    EXPECT_EQ(cajas.last().text, QStringLiteral("Proceso de reinstalación completo."));
    EXPECT_EQ(FindRegisteredStore(*bdRegistro, 1).folder, q(tienda1));
}

TEST_F(Commands, RestoreWithEveryPasswordWrongEndsUnregistered) {
    dialogos.newPassword = [](QWidget*) -> std::optional<QString> { return QStringLiteral("abc"); };
    ASSERT_TRUE(RespaldaTienda(nullptr, *sesion, *bdRegistro, tienda(), true, dialogos));
    // Three wrong answers are on hand but just "x" is taken: the expected count of 1 shows that
    // the command does not ask again after a failure.
    contrasenias = {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")};
    cajas.answer(Answer::Yes, QStringLiteral("a partir del último respaldo"));
    int verificaciones = 0;
    EXPECT_FALSE(RestauraTienda(
        nullptr, *sesion, *bdRegistro, tienda(), [&] { ++verificaciones; }, dialogos));
    EXPECT_EQ(verificaciones, 0);
    EXPECT_EQ(preguntas, 1);
    EXPECT_EQ(cajas.last().text,
              QStringLiteral("Error : Contraseña Inválida.\r\nNo se reinstaló la tienda."));
}

TEST_F(Commands, ReinstallAsANewStoreTakesTheNextFreeNumber) {
    ASSERT_TRUE(RespaldaTienda(nullptr, *sesion, *bdRegistro, tienda(), false, dialogos));
    // The counter points at 1, which is registered, and number 2 has no registry row but its
    // folder exists. Both count as taken, so the store gets 3 and the counter moves on to 4.
    SetNextStoreNumber(*bdRegistro, 1);
    fs::create_directories(registro / "Tienda2");
    // The No to "La tienda ya existe" is what leads to a new number; the last Yes then accepts the
    // folder proposed for it.
    cajas.answer(Answer::Yes, QStringLiteral("se identificará la tienda"))
        .answer(Answer::Yes, QStringLiteral("1.- Primera"))
        .answer(Answer::No, QStringLiteral("La tienda ya existe"))
        .answer(Answer::Yes, QStringLiteral("La tienda se instalará en"));
    // Starts at -1, so the later 3 can come only from the callback.
    int instalada = -1;
    EXPECT_EQ(ReinstalaTienda(
                  nullptr, *sesion, *bdRegistro, q(dir.path()), q(registro),
                  [&](int clave) { instalada = clave; }, dialogos),
              3);
    EXPECT_EQ(instalada, 3);
    EXPECT_EQ(NextStoreNumber(*bdRegistro), 4);
    const RegisteredStore tres = FindRegisteredStore(*bdRegistro, 3);
    EXPECT_EQ(tres.folder, q(registro / "Tienda3"));
    EXPECT_TRUE(fs::exists(registro / "Tienda3/tablas.sqlite"));
    // The original store must keep its registration and its folder.
    EXPECT_EQ(FindRegisteredStore(*bdRegistro, 1).folder, q(tienda1));
    // This warning is not the last box, so it is searched for among all of them.
    bool aviso = false;
    for (const auto& b : cajas.boxes())
        aviso = aviso || b.text.startsWith(QStringLiteral("Falta clave de afiliado."));
    EXPECT_TRUE(aviso);
    EXPECT_EQ(cajas.last().text, QStringLiteral("Proceso de reinstalación completo."));
}

TEST_F(Commands, ReinstallOfAProtectedBackupAsksThePasswordOnce) {
    dialogos.newPassword = [](QWidget*) -> std::optional<QString> { return QStringLiteral("abc"); };
    ASSERT_TRUE(RespaldaTienda(nullptr, *sesion, *bdRegistro, tienda(), true, dialogos));
    contrasenias = {QStringLiteral("abc")};
    // Here the existing store is accepted as the target, so its number 1 is returned and no
    // question about a new folder is scripted.
    cajas.answer(Answer::Yes, QStringLiteral("se identificará la tienda"))
        .answer(Answer::Yes, QStringLiteral("1.- Primera"))
        .answer(Answer::Yes, QStringLiteral("La tienda ya existe"));
    EXPECT_EQ(
        ReinstalaTienda(nullptr, *sesion, *bdRegistro, q(dir.path()), q(registro), {}, dialogos),
        1);
    EXPECT_EQ(preguntas, 1);
    EXPECT_EQ(FindRegisteredStore(*bdRegistro, 1).folder, q(tienda1));
}

TEST_F(Commands, ReinstallRefusesABackupWithoutRegistryCopy) {
    // The signature and 18 zero bytes form the 22-byte end record of a ZIP file with no entries: a
    // well-formed archive that holds no registry copy. The command must answer -1 after the first
    // question.
    std::ofstream(dir / "vacio.zip") << "PK\x05\x06" << std::string(18, '\0');
    elegido = q(dir / "vacio.zip");
    cajas.answer(Answer::Yes, QStringLiteral("se identificará la tienda"));
    EXPECT_EQ(
        ReinstalaTienda(nullptr, *sesion, *bdRegistro, q(dir.path()), q(registro), {}, dialogos),
        -1);
    EXPECT_EQ(cajas.last().text, QStringLiteral("El respaldo no es válido."));
}

TEST(PasswordDialogs, AcceptOnlyWithEqualTextsAndNoneEmpty) {
    sa::ui::ScriptedMessages cajas;
    TfrmDialogoContrasenia d;
    EXPECT_EQ(d.edtContrasenia()->maxLength(), 10);
    EXPECT_EQ(d.edtContrasenia()->echoMode(), QLineEdit::Password);
    d.edtContrasenia()->setText(QStringLiteral("uno"));
    // "uno" against an empty confirmation: the texts differ, so the button stays disabled.
    EXPECT_FALSE(d.btnAceptar()->isEnabled());
    d.edtConfirmacion()->setText(QStringLiteral("uno"));
    EXPECT_TRUE(d.btnAceptar()->isEnabled());
    // After both are cleared the texts are equal again, which enables the button. The click
    // therefore reaches the check for an empty password, which warns and does not accept the
    // dialog.
    d.edtContrasenia()->clear();
    d.edtConfirmacion()->clear();
    d.btnAceptar()->click();
    EXPECT_EQ(cajas.last().text, QStringLiteral("Advertencia: Contraseña inválida o vacía."));
    EXPECT_EQ(d.result(), QDialog::Rejected);
    d.edtContrasenia()->setText(QStringLiteral("dos"));
    d.edtConfirmacion()->setText(QStringLiteral("dos"));
    d.btnCancelar()->click();
    EXPECT_TRUE(d.edtContrasenia()->text().isEmpty());
    EXPECT_TRUE(d.edtConfirmacion()->text().isEmpty());

    TfrmDialogoContrasenia r(TfrmDialogoContrasenia::Uso::Restauracion);
    // In this use there is no second field, so callers must not dereference it.
    EXPECT_EQ(r.edtConfirmacion(), nullptr);
    EXPECT_EQ(r.edtContrasenia()->maxLength(), 10);
    EXPECT_EQ(r.edtContrasenia()->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(r.btnAceptar()->isEnabled());
    r.edtContrasenia()->setText(QStringLiteral("x"));
    EXPECT_TRUE(r.btnAceptar()->isEnabled());
    r.btnAceptar()->click();
    EXPECT_EQ(r.result(), QDialog::Accepted);
    EXPECT_EQ(r.Contrasenia(), QStringLiteral("x"));
    // Cancelling after the acceptance clears the field and turns the earlier Accepted result into
    // Rejected.
    r.btnCancelar()->click();
    EXPECT_TRUE(r.edtContrasenia()->text().isEmpty());
    EXPECT_EQ(r.result(), QDialog::Rejected);
}

TEST(BackupWindow, GrowsToShowTheFilesLeftOut) {
    TfrmOpcionRespaldo v;
    // Needed for the visibility check below: a child widget does not count as visible while its
    // window is hidden.
    v.show();
    v.Inicia();
    EXPECT_FALSE(v.btnCerrar()->isEnabled());
    // The failure is only recorded at this point; Termina() reveals the group and enlarges the
    // window.
    v.AgregaFalla(QStringLiteral("Imagenes/logo.gif"));
    v.Termina();
    EXPECT_TRUE(v.btnCerrar()->isEnabled());
    EXPECT_TRUE(v.gbDetalles()->isVisible());
    EXPECT_GE(v.height(), 235);
    EXPECT_EQ(v.lblMensaje()->text(), QStringLiteral("La creación del respaldo ha finalizado."));
}

}  // namespace
