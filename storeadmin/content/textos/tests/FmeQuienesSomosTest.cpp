// The informative-texts frame under offscreen: start, the question when another entry
// is chosen, accept and cancel, placeholders, and a text saved by either path being
// the same file however often it is saved.
#include "textos/FmeQuienesSomos.h"

#include "messages/testing/ScriptedMessages.h"
#include "settings/TiendaIni.h"
#include "testsupport/TestSupport.h"

#include <QComboBox>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <filesystem>

using namespace sa::storeadmin;
namespace fs = std::filesystem;
using sa::test::readFile;
using sa::test::TempDir;
using sa::test::writeFile;
using sa::ui::Answer;
using sa::ui::ScriptedMessages;

namespace {

QString q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// A frame over a temporary store whose texts folder exists but is empty, so actInicio creates
// ConfirmTexto.html unless the test writes it first. The members depend on their order: the paths
// derive from dir, and fme, declared last, is destroyed before the folder object.
struct Marco {
    TempDir dir{"fme"};
    fs::path tienda = dir.path() / "Tienda1";
    fs::path textos = tienda / "Plantillas";
    TfmeQuienesSomos fme;
    Marco() {
        fs::create_directories(textos);
        fme.PonCarpetas(q(tienda), q(textos));
    }
    QStringList lista() const { return TiendaIni(q(tienda)).QuienesSomos(); }
};

}  // namespace

TEST(FmeQuienesSomos, StartShowsTheFirstEntryWithItsPath) {
    Marco m;
    // Written before actInicio, which loads entry 0 at once.
    writeFile(m.textos / "ConfirmTexto.html", "Bienvenido a la tienda\r\n");
    m.fme.actInicio();
    EXPECT_EQ(m.fme.Indice(), 0);
    EXPECT_EQ(m.fme.Lista()->count(), 12);
    EXPECT_EQ(m.fme.Lista()->currentText(),
              QStringLiteral("Texto después de registrarse - ConfirmTexto.html"));
    EXPECT_EQ(m.fme.Memo()->toPlainText(), QStringLiteral("Bienvenido a la tienda"));
    EXPECT_EQ(m.fme.Ubicacion(), q(m.textos / "ConfirmTexto.html") + ":");
    EXPECT_FALSE(m.fme.Modificado());
}

TEST(FmeQuienesSomos, ChoosingTheOtherEntryOfTheSameFileAsksAndReloadsIt) {
    ScriptedMessages cajas;
    // The answer is queued before the choice that raises the question, because Selecciona returns
    // only after the question has been dealt with.
    cajas.answer(Answer::Yes, QStringLiteral("ha sido modificado ¿Desea guardar los cambios?"));
    Marco m;
    m.fme.actInicio();
    // Entries 2 and 3 both name CambioTexto.html, so going from one to the other reads the same
    // file again.
    m.fme.Selecciona(2);
    m.fme.Memo()->setPlainText(QStringLiteral("Contraseña cambiada"));
    EXPECT_TRUE(m.fme.Modificado());
    m.fme.Selecciona(3);
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text, QStringLiteral("El archivo ") + q(m.textos / "CambioTexto.html") +
                                     " ha sido modificado ¿Desea guardar los cambios?");
    EXPECT_EQ(cajas.last().caption, QStringLiteral("Mercalo2.0 Pregunta"));
    // The typed text appears under entry 3 only because the save came before the load; loading
    // first would have shown the empty text of the newly created file.
    EXPECT_EQ(m.fme.Memo()->toPlainText(), QStringLiteral("Contraseña cambiada"));
    EXPECT_EQ(m.fme.Indice(), 3);
    EXPECT_TRUE(m.fme.Guardado());
    EXPECT_EQ(m.lista(), QStringList{"CambioTexto.html"});
}

TEST(FmeQuienesSomos, AnsweringNoLoadsTheNewEntryWithoutSaving) {
    ScriptedMessages cajas;
    cajas.answer(Answer::No);
    Marco m;
    m.fme.actInicio();
    m.fme.Memo()->setPlainText(QStringLiteral("cambiado"));
    m.fme.Selecciona(1);
    // These two bytes are what actInicio wrote when it created the missing file; "cambiado" never
    // reached the disk.
    EXPECT_EQ(readFile(m.textos / "ConfirmTexto.html"), "\r\n");
    EXPECT_FALSE(m.fme.Guardado());
    EXPECT_TRUE(m.lista().isEmpty());
    EXPECT_EQ(m.fme.Indice(), 1);
}

TEST(FmeQuienesSomos, ATextSavedByEitherPathIsTheSameFileHoweverOftenSaved) {
    // Saved once by the question on choosing another entry, then again after
    // reloading, then by accept: every time the same bytes.
    ScriptedMessages cajas;
    Marco m;
    m.fme.actInicio();
    m.fme.Memo()->setPlainText(QStringLiteral("Línea uno\nLínea dos"));
    const std::string esperado = "L&iacute;nea uno\r\nL&iacute;nea dos\r\n";
    // In each pass only Selecciona(1) asks, hence one queued answer. Going back to entry 0 asks
    // nothing, since the text of entry 1 was loaded and not touched.
    for (int vez = 0; vez < 2; ++vez) {
        cajas.answer(Answer::Yes);
        m.fme.Selecciona(1);
        EXPECT_EQ(readFile(m.textos / "ConfirmTexto.html"), esperado) << "save " << vez + 1;
        m.fme.Selecciona(0);
        EXPECT_EQ(m.fme.Memo()->toPlainText(), QStringLiteral("Línea uno\nLínea dos"));
        // Typed again as it is, so that the next choice asks again.
        m.fme.Memo()->setPlainText(QStringLiteral("Línea uno\nLínea dos"));
    }
    // The last pass left the memo modified, so this is a real third write and not a skipped one.
    m.fme.actAceptar();
    EXPECT_EQ(readFile(m.textos / "ConfirmTexto.html"), esperado);
    EXPECT_FALSE(m.fme.Modificado());
}

TEST(FmeQuienesSomos, AcceptSavesOnlyAModifiedTextAndCancelForgetsTheList) {
    Marco m;
    writeFile(m.textos / "Mensaje.html", "Gracias por su compra\r\n");
    m.fme.actInicio();
    // Loading does not count as a change, so accepting here saves nothing, even though actInicio
    // has just created ConfirmTexto.html.
    m.fme.actAceptar();
    EXPECT_TRUE(m.lista().isEmpty());
    EXPECT_FALSE(m.fme.Guardado());

    m.fme.Memo()->setPlainText(QStringLiteral("Ñandú"));
    m.fme.actAceptar();
    // "Ñandú" has two letters of the entity table, Ñ and ú; the others stay as typed and the final
    // CR LF is added.
    EXPECT_EQ(readFile(m.textos / "ConfirmTexto.html"), "&Ntilde;and&uacute;\r\n");
    EXPECT_EQ(m.lista(), QStringList{"ConfirmTexto.html"});
    EXPECT_TRUE(m.fme.Guardado());

    // Cancelling empties only the list in Tienda.ini; the saved file keeps its new text.
    m.fme.actCancelar();
    EXPECT_TRUE(m.lista().isEmpty());
    EXPECT_EQ(readFile(m.textos / "ConfirmTexto.html"), "&Ntilde;and&uacute;\r\n");
    // The frame still remembers that it saved something.
    EXPECT_TRUE(m.fme.Guardado());
}

TEST(FmeQuienesSomos, APlaceholderIsInsertedAtTheCaretWithItsTrailingBlanks) {
    Marco m;
    m.fme.actInicio();
    m.fme.Memo()->setPlainText(QStringLiteral("ab"));
    QTextCursor cursor = m.fme.Memo()->textCursor();
    // Position 1 lies between "a" and "b". textCursor() returns a copy, so the move has no effect
    // on the memo until setTextCursor.
    cursor.setPosition(1);
    m.fme.Memo()->setTextCursor(cursor);
    m.fme.actInsertar(QStringLiteral("<#SIMB_MON>  "));
    EXPECT_EQ(m.fme.Memo()->toPlainText(), QStringLiteral("a<#SIMB_MON>  b"));
    EXPECT_TRUE(m.fme.Modificado());
}

TEST(FmeQuienesSomos, AFailedSaveOnChoosingKeepsTheEntryAndTheChange) {
    ScriptedMessages cajas;
    cajas.answer(Answer::Yes);
    Marco m;
    m.fme.actInicio();
    m.fme.Memo()->setPlainText(QStringLiteral("nuevo"));
    // A folder where the file should be: no write can replace it (also as root).
    fs::remove(m.textos / "ConfirmTexto.html");
    // actInicio had created ConfirmTexto.html as a file, so it is removed before a folder takes
    // its name. The inner folder keeps that folder from being empty, and a rename cannot replace a
    // folder with contents.
    fs::create_directories(m.textos / "ConfirmTexto.html" / "dentro");
    m.fme.Selecciona(4);
    // Two messages: the question, answered Yes, and then the report of the failed save.
    EXPECT_EQ(cajas.count(), 2u);
    EXPECT_EQ(m.fme.Indice(), 0);
    // The list has to return to entry 0 as well; otherwise it would name entry 4 while the memo
    // still held the text of entry 0.
    EXPECT_EQ(m.fme.Lista()->currentIndex(), 0);
    EXPECT_TRUE(m.fme.Modificado());
    EXPECT_EQ(m.fme.Memo()->toPlainText(), QStringLiteral("nuevo"));
    EXPECT_TRUE(fs::is_directory(m.textos / "ConfirmTexto.html" / "dentro"));
    EXPECT_TRUE(m.lista().isEmpty());
}
