// The browser, special-folder and folder-picker components.
#include "commonui/Browser.h"
#include "commonui/FolderLst.h"
#include "commonui/Windirs.h"

#include "CommonUiPrueba.h"
#include "messages/testing/ScriptedMessages.h"
#include "ui/testing/RecordingDesktop.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QStandardPaths>

using namespace prueba;
using namespace sa::commonui;

namespace {

// Text after the program is cut from the first switch on: "-nohome" and "-url %1" go, while "%1"
// in quotes and a bare %u are kept. The cases also cover an extension in mixed case, an opening
// quote that is never closed and a command with nothing to cut.
TEST(Browser, TheOpenCommandLosesItsQuotesAndSwitches) {
    const struct {
        const char* comando;
        const char* programa;
    } casos[] = {
        {"\"C:\\Nav\\nav.exe\" -nohome", "C:\\Nav\\nav.exe"},
        {"\"C:\\Nav\\nav.exe\" \"%1\"", "C:\\Nav\\nav.exe \"%1\""},
        {"C:\\Nav\\NAV.Exe -url %1", "C:\\Nav\\NAV.Exe"},
        {"\"C:\\Nav\\nav.exe -url", "C:\\Nav\\nav.exe"},
        {"firefox %u", "firefox %u"},
    };
    for (const auto& caso : casos)
        EXPECT_EQ(TBrowser::programaDelComando(QString::fromUtf8(caso.comando)),
                  QString::fromUtf8(caso.programa))
            << caso.comando;
}

TEST(Browser, TheRegistrysBrowserIsFoundWhenTheComponentIsMade) {
    // Must come before the registry is written: it pins the answer given when no browser is
    // recorded.
    EXPECT_EQ(TBrowser().URLRuta(), QStringLiteral("xdg-open"));
    using sa::win::RegistryValue;
    using sa::win::RootKey;
    // The lookup takes two steps: the default value of ".htm" names the class NavHTML, and that
    // class's open command holds the program, here with quotes and a switch to lose.
    sa::win::setRegistryValue(RootKey::ClassesRoot, ".htm", "", RegistryValue::string("NavHTML"));
    sa::win::setRegistryValue(RootKey::ClassesRoot, "NavHTML\\shell\\open\\command", "",
                              RegistryValue::string("\"/opt/nav/nav.exe\" -osint"));
    // A new component is made because the browser is looked up at construction.
    EXPECT_EQ(TBrowser().URLRuta(), QStringLiteral("/opt/nav/nav.exe"));
}

TEST(Browser, TheCommandAndTheAddressFollowThePartsSet) {
    // The address grows from left to right and a gap empties the whole command: a page without its
    // virtual folder, or parts without the base address, give no command instead of a partial one.
    const struct {
        const char* dir;
        const char* virt;
        const char* html;
        const char* comando;
    } casos[] = {
        {"https://tienda.example", "", "", "xdg-open https://tienda.example"},
        {"https://tienda.example", "web", "", "xdg-open https://tienda.example/web"},
        {"https://tienda.example", "web", "a.htm", "xdg-open https://tienda.example/web/a.htm"},
        {"https://tienda.example", "", "a.htm", ""},
        {"", "web", "a.htm", ""},
    };
    for (const auto& caso : casos) {
        TBrowser b;
        b.SetURLDir(QString::fromUtf8(caso.dir));
        b.SetURLVirtual(QString::fromUtf8(caso.virt));
        b.SetURLHtml(QString::fromUtf8(caso.html));
        EXPECT_EQ(b.URLComando(), QString::fromUtf8(caso.comando)) << caso.comando;
    }
}

// Runs one good address, then four that must fail, and finally checks everything that was handed
// to the desktop.
TEST(Browser, OnlyAValidWebAddressReachesTheDesktop) {
    sa::ui::RecordingDesktop escritorio;
    sa::ui::ScriptedMessages cajas;
    TBrowser b;
    b.SetURLDir(QStringLiteral("https://tienda.example"));
    b.SetURLVirtual(QStringLiteral("web"));
    EXPECT_TRUE(b.Ejecuta());
    ASSERT_EQ(escritorio.opened().size(), 1);
    EXPECT_EQ(escritorio.opened().first(), QUrl(QStringLiteral("https://tienda.example/web")));

    // The first three cases fail on the address itself: a page without a virtual folder, a local
    // path without a scheme, and a file address. The last address is valid but the desktop refuses
    // it, which gives a different text.
    const struct {
        const char* dir;
        const char* html;
        const char* caja;
        bool desktopFalla;
    } casos[] = {
        {"https://tienda.example", "a.htm",
         "No se encuentran correctamente inicializadas las propiedades URL, URLDir y URLHtml.",
         false},
        {"/usr/bin/xterm", "",
         "No se encuentran correctamente inicializadas las propiedades URL, "
         "URLDir y URLHtml.",
         false},
        {"file:///etc/passwd", "",
         "No se encuentran correctamente inicializadas las propiedades "
         "URL, URLDir y URLHtml.",
         false},
        {"https://tienda.example", "", "No se puede ejecutar el navegador de internet.", true},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.dir);
        // Emptied for each case so that the count below proves exactly one box per failure.
        cajas.clear();
        escritorio.setSucceed(!caso.desktopFalla);
        TBrowser otro;
        otro.SetURLDir(QString::fromUtf8(caso.dir));
        otro.SetURLHtml(QString::fromUtf8(caso.html));
        EXPECT_FALSE(otro.Ejecuta());
        ASSERT_EQ(cajas.count(), 1u);
        EXPECT_EQ(cajas.last().text, QString::fromUtf8(caso.caja));
    }
    // Had the local path or the file address got through, its scheme here would not be https.
    for (const QUrl& url : escritorio.opened())
        EXPECT_EQ(url.scheme(), QStringLiteral("https")) << url.toString().toStdString();
}

TEST(Browser, AnEventTakesThePlaceOfTheBox) {
    sa::ui::ScriptedMessages cajas;
    TBrowser b;
    int avisos = 0;
    // No part of the address is set, so Ejecuta fails as not initialised; the event must fire once
    // and leave no box behind.
    b.OnNoInicializado = [&](TBrowser&) { ++avisos; };
    EXPECT_FALSE(b.Ejecuta());
    EXPECT_EQ(avisos, 1);
    EXPECT_EQ(cajas.count(), 0u);
}

TEST(Windirs, EachTypeGivesItsDesktopFolderOrNothing) {
    sa::test::TempDir tmp{"dirs"};
    // The desktop and documents folders are created first because TWindirs gives an empty path for
    // a folder that is not on disk.
    const QString escritorio = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    QDir().mkpath(escritorio);
    const QString documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QDir().mkpath(documentos);
    const struct {
        TTipoDirs tipo;
        QString directorio;
    } casos[] = {
        {tdEscritorioVirtual, escritorio},
        {tdEscritorio, escritorio},
        {tdMisDocumentos, documentos},
        {tdTemp, QDir::tempPath()},
        {tdWindows, QString()},
        {tdSystem, QString()},
        {tdADeProgramas, QString()},
        {tdWCookies, QString()},
        {tdWToolBar, QString()},
        {tdDocRecientes, QString()},
    };
    sa::ui::ScriptedMessages cajas;
    for (const auto& caso : casos) {
        TWindirs w;
        w.SetTipoDirectorio(caso.tipo);
        EXPECT_EQ(w.Directorio(), caso.directorio) << caso.tipo;
    }
    // The types without an equivalent folder are expected to be silent, unlike an unknown type.
    EXPECT_EQ(cajas.count(), 0u);
}

TEST(Windirs, TheFolderIsWorkedOutOnlyWhenTheTypeChanges) {
    sa::test::TempDir tmp{"dirs"};
    const QString antes = QDir::currentPath();
    TWindirs w;
    EXPECT_EQ(w.TipoDirectorio(), tdActual);
    EXPECT_EQ(w.Directorio(), antes);
    QDir::setCurrent(QString::fromStdString(tmp.path().string()));
    // The type is already tdActual, so the call returns at once and the path stays the old one
    // although the current folder has moved.
    w.SetTipoDirectorio(tdActual);
    EXPECT_EQ(w.Directorio(), antes);
    w.SetDirectorio(QStringLiteral("/otra"));
    EXPECT_EQ(w.Directorio(), antes);
    // Passing through another type makes the return to tdActual a real change, and the path is
    // worked out again.
    w.SetTipoDirectorio(tdTemp);
    w.SetTipoDirectorio(tdActual);
    EXPECT_EQ(w.Directorio(), QDir::currentPath());
    // The current folder belongs to the whole process, so it is put back for the tests that follow
    // and before the scratch folder goes.
    QDir::setCurrent(antes);
}

TEST(Windirs, AnUnknownTypeEmptiesTheFolderAndSaysSo) {
    sa::ui::ScriptedMessages cajas;
    TWindirs w;
    // The types end at tdWToolBar, 22, so 23 is the first number outside. The enum's underlying
    // type is fixed as int, which makes the cast well defined.
    w.SetTipoDirectorio(static_cast<TTipoDirs>(23));
    EXPECT_EQ(w.Directorio(), QString());
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text,
              QStringLiteral("El tipo de directorio especificado no es correcto."));
    EXPECT_EQ(cajas.last().kind, sa::ui::MessageKind::Warning);
}

TEST(FolderLst, AFolderOnAMappedShareGivesBothForms) {
    sa::test::TempDir tmp{"picker"};
    const fs::path montado = tmp / "montado";
    fs::create_directories(montado / "Comun");
    fs::create_directories(tmp / "local");
    // Makes the share \\srv\datos stand for the folder montado, so montado/Comun also has the
    // network form //srv/datos/Comun.
    mapeaRecurso("\\\\srv\\datos", montado);
    std::optional<QString> eleccion = q(montado / "Comun");
    QString titulo;
    // Replaces the picker by a function that answers eleccion. It is captured by reference, so
    // changing the variable changes the next choice.
    TFolderLst::installDialog([&](const QString& t) {
        titulo = t;
        return eleccion;
    });
    TFolderLst f;
    EXPECT_TRUE(f.Execute());
    EXPECT_EQ(titulo, QStringLiteral("Selecciona un directorio de la lista"));
    EXPECT_EQ(f.Directory(), q(montado / "Comun"));
    EXPECT_EQ(f.Unc(), QStringLiteral("//srv/datos/Comun"));

    // This folder lies outside the mapped one, so the network form left by the previous choice
    // must be emptied.
    eleccion = q(tmp / "local");
    EXPECT_TRUE(f.Execute());
    EXPECT_EQ(f.Directory(), q(tmp / "local"));
    EXPECT_EQ(f.Unc(), QString());

    // An empty choice is a cancelled dialog: Execute answers false and the folder chosen before
    // stays.
    eleccion.reset();
    EXPECT_FALSE(f.Execute());
    EXPECT_EQ(f.Directory(), q(tmp / "local"));
    // The installed function refers to local variables of this test, so it has to be removed
    // before they are destroyed.
    TFolderLst::installDialog({});
}

}  // namespace
