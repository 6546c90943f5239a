// The wizard's dialogs under the offscreen platform: the progress of a creation and
// its result, the password dialog's OK rule and key filters, the search criteria, the
// logo and the informative texts.
#include "asistente/FAvanceWTienda.h"
#include "asistente/FContrasena.h"
#include "asistente/FCriteriosBusqueda.h"
#include "asistente/FLogotipo.h"
#include "asistente/FQuienesSomos.h"
#include "imagenes/FmeMostradorImagen.h"
#include "messages/testing/ScriptedMessages.h"
#include "testsupport/TestSupport.h"
#include "textos/FmeQuienesSomos.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

using namespace sa::storeadmin;

namespace {

// Types the text into the edit as key presses, through its event filters.
void teclea(QLineEdit* edit, const QString& texto) {
    // sendEvent delivers each press before it returns, so the next character is judged against the
    // text the previous one left. Key code 0 is neither Delete nor Backspace, so a key filter has
    // only the event's text to go by.
    for (QChar c : texto) {
        QKeyEvent evento(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &evento);
    }
}

}  // namespace

TEST(AvanceCreacion, EachStepShowsItsTextAndPositionAndOtherNumbersMoveNothing) {
    std::vector<std::pair<QString, int>> vistos;
    // The work function has to call the dialog it is handed to, which does not exist yet when the
    // lambda is written. The pointer is filled in right after the construction, in time for
    // exec(), which runs the work.
    TfrmAvanceWTienda* dialogo = nullptr;
    TfrmAvanceWTienda d([&] {
        // 100, 13 and 0 come after step 12 on purpose: a number that moves nothing shows as a
        // repetition of step 12's pair.
        for (int paso : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 100, 13, 0}) {
            dialogo->Avance(paso);
            vistos.emplace_back(dialogo->Texto(), dialogo->Posicion());
        }
        return true;
    });
    dialogo = &d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Creando tienda virtual localmente"));
    EXPECT_EQ(d.Texto(), QStringLiteral("Creación de la tienda...  "));
    EXPECT_EQ(d.Posicion(), 1);
    EXPECT_EQ(d.exec(), QDialog::Accepted);
    // One pair for each call, in call order. The positions do not follow from the step number
    // (step 3 gives 25, step 4 gives 40, step 10 gives 95), so they are listed. Step 11 already
    // fills the bar; step 12 changes only the text.
    const std::vector<std::pair<QString, int>> esperados = {
        {QStringLiteral("Definición de parámetros..."), 10},
        {QStringLiteral("Estructurando directorios..."), 20},
        {QStringLiteral("Inicializando catálogo..."), 25},
        {QStringLiteral("Estableciendo formas de pago..."), 40},
        {QStringLiteral("Parámetros para la Sincronización con Varo..."), 50},
        {QStringLiteral("Parámetros para manejo de envíos..."), 60},
        {QStringLiteral("Importando líneas..."), 70},
        {QStringLiteral("Importando monedas..."), 80},
        {QStringLiteral("Importando conceptos de cuentas por cobrar..."), 90},
        {QStringLiteral("Estableciendo plantilla según estilo definido..."), 95},
        {QStringLiteral("Estableciendo textos de Quiénes somos..."), 100},
        {QStringLiteral("Tienda creada"), 100},
        {QStringLiteral("Tienda creada"), 100},
        {QStringLiteral("Tienda creada"), 100},
        {QStringLiteral("Tienda creada"), 100},
    };
    EXPECT_EQ(vistos, esperados);
}

TEST(AvanceCreacion, AFailedCreationEndsTheDialogWithCancel) {
    // Counts the runs, since a work function that answers false must end the dialog at once and
    // not be tried again.
    int corridas = 0;
    TfrmAvanceWTienda d([&] {
        ++corridas;
        return false;
    });
    EXPECT_EQ(d.exec(), QDialog::Rejected);
    EXPECT_EQ(corridas, 1);
}

TEST(Contrasena, OkNeedsTwoEqualPasswordsOfFourCharactersWhateverTheirCase) {
    struct Caso {
        const char* contrasena;
        const char* confirmacion;
        bool aceptar;
    };
    // "abc" twice is equal but one character short; "abcd" with "ABCD" differs only in case and
    // passes; "abce" and the empty confirmation are the two ways of not matching.
    const Caso casos[] = {
        {"abc", "abc", false}, {"abcd", "ABCD", true},     {"abcd", "abce", false},
        {"abcd", "", false},   {"Clave1", "clave1", true},
    };
    TfrmContrasena d;
    auto* contrasena = d.findChild<QLineEdit*>(QStringLiteral("edtContrasena"));
    auto* confirmacion = d.findChild<QLineEdit*>(QStringLiteral("edtConfirmContrasena"));
    auto* aceptar = d.findChild<QPushButton*>(QStringLiteral("btnAceptar"));
    ASSERT_TRUE(contrasena && confirmacion && aceptar);
    EXPECT_FALSE(aceptar->isEnabled());
    // One dialog goes through all the cases, so the button has to follow in both directions: on at
    // "abcd/ABCD", off again at "abcd/abce".
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.contrasena + std::string("/") + c.confirmacion);
        contrasena->setText(QString::fromLatin1(c.contrasena));
        confirmacion->setText(QString::fromLatin1(c.confirmacion));
        EXPECT_EQ(aceptar->isEnabled(), c.aceptar);
    }
    // The confirmation still holds "clave1" from the last case. OK being enabled therefore shows
    // that PonContrasena fills both edits, as "secreto" alone would not match.
    d.PonContrasena(QStringLiteral("secreto"));
    EXPECT_TRUE(aceptar->isEnabled());
    EXPECT_EQ(d.Contrasena(), QStringLiteral("secreto"));
}

TEST(Contrasena, KeysTakeTheAccessKeyFilterAndPasswordsLettersAndDigits) {
    TfrmContrasena d;
    d.show();
    auto* clave = d.findChild<QLineEdit*>(QStringLiteral("edtClaveAsociado"));
    auto* contrasena = d.findChild<QLineEdit*>(QStringLiteral("edtContrasena"));
    ASSERT_TRUE(clave && contrasena);
    // The 1 is refused because it would lead the key, and the space is refused anywhere; the
    // underscore and the final 2 pass, which leaves "mitienda_2".
    teclea(clave, QStringLiteral("1mi tienda_2"));
    EXPECT_EQ(clave->text(), QStringLiteral("mitienda_2"));
    // The password filter drops the space and the full stop and keeps the digit: "ab c.1" becomes
    // "abc1".
    teclea(contrasena, QStringLiteral("ab c.1"));
    EXPECT_EQ(contrasena->text(), QStringLiteral("abc1"));
}

TEST(CriteriosBusqueda, BothFlagsStartTickedAndAnswerWhatIsShown) {
    TfrmCriteriosBusqueda d;
    EXPECT_TRUE(d.BuscaXProducto());
    EXPECT_TRUE(d.BuscaXGiro());
    // Two different values, so that swapped arguments would show.
    d.PonCriterios(false, true);
    EXPECT_FALSE(d.findChild<QCheckBox*>(QStringLiteral("chkBuscaXProducto"))->isChecked());
    EXPECT_FALSE(d.BuscaXProducto());
    EXPECT_TRUE(d.BuscaXGiro());
}

TEST(Logotipo, AMissingLogoWarnsAndTheDialogStillTakesAPicture) {
    sa::ui::ScriptedMessages cajas;
    sa::test::TempDir dir("logo");
    const std::filesystem::path tienda = dir / "Tienda4";
    // Imagenes exists but is empty, so the logo file is the only thing missing.
    std::filesystem::create_directories(tienda / "Imagenes");
    TfrmLogotipo d;
    // With no logo name given, the dialog falls back on LOGOTIPO.JPG, as the frame's name shows
    // below.
    d.Prepara(QString::fromStdString(tienda.string()), QString(), EstiloPlantilla{});
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text,
              QStringLiteral("No existe el archivo correspondiente a la imagen."));
    EXPECT_EQ(d.fmeImagen1()->Nombre(), QStringLiteral("LOGOTIPO.JPG"));
    // Without a picture the wizard keeps what it had.
    const LogotipoTienda antes;
    EXPECT_EQ(d.Guarda(antes), antes);

    const std::filesystem::path archivo = dir / "nuevo.png";
    // 90 by 30 are the measures Guarda has to answer: the picture's own size, not one taken from
    // the style.
    QImage imagen(90, 30, QImage::Format_RGB32);
    imagen.fill(Qt::red);
    ASSERT_TRUE(imagen.save(QString::fromStdString(archivo.string())));
    ASSERT_TRUE(d.fmeImagen1()->MuestraArchivo(QString::fromStdString(archivo.string()), false));
    const LogotipoTienda logo = d.Guarda(antes);
    EXPECT_EQ(logo.ancho, 90);
    EXPECT_EQ(logo.alto, 30);
    // The file is looked up under the name Guarda answered, because the dialog decides what the
    // picture is called in the store's folder.
    EXPECT_TRUE(std::filesystem::exists(tienda / "Imagenes" / logo.nombre.toStdString()));
}

TEST(QuienesSomos, CancelAfterATextWasSavedStillReportsTheSavedTexts) {
    sa::ui::ScriptedMessages cajas;
    // Queued for the question that comes when a changed text is left for another one.
    cajas.answer(sa::ui::Answer::Yes);
    sa::test::TempDir dir("textos");
    const QString tienda = QString::fromStdString((dir / "Tienda4").string());
    TfrmQuienesSomos d;
    // The store's folder is only named here, not created: saving the text has to make the folders
    // down to QuienesSomos.
    d.PonCarpetaTienda(tienda);
    d.show();
    TfmeQuienesSomos* marco = d.fmeQuienesSomos1();
    EXPECT_EQ(marco->Indice(), 0);
    marco->Memo()->setPlainText(QStringLiteral("Gracias"));
    marco->Selecciona(1);  // saved on the question
    // Cancelling cannot take back a text already written to disk, so TextosGuardados() must still
    // answer true for the caller to know of it.
    d.reject();
    EXPECT_TRUE(d.TextosGuardados());
    // Index 0 is the text kept in ConfirmTexto.html. The line end is added on saving; the memo
    // held only "Gracias".
    EXPECT_EQ(sa::test::readFile(dir / "Tienda4/Plantillas/QuienesSomos/ConfirmTexto.html"),
              "Gracias\r\n");
}
