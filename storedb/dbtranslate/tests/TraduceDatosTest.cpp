#include "dbtranslate/TraduceDatos.h"

#include "messages/testing/ScriptedMessages.h"
#include "settings/StoreAdminRegistry.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace sa::storeadmin;
using sa::win::RegistryKey;
using sa::win::RootKey;

namespace {

// A program folder whose SuiteConfig.Ini names an install key.
struct Programa {
    // raiz and raizTexto must name the same root: the code under test finds the key through the
    // text in the file, while the test looks at it through llave.
    explicit Programa(RootKey raiz = RootKey::LocalMachine,
                      const QString& raizTexto = "HKEY_LOCAL_MACHINE") {
        SuiteConfigIni(carpeta()).GrabaInstalacion(raizTexto, kLlave);
        llave = InstallKeyPath{raiz, kLlave};
        // A key left by an interrupted run would break the tests that expect none, so it is
        // removed before use as well as in the destructor.
        RegistryKey(llave.raiz, kLlave).remove();
    }
    ~Programa() { RegistryKey(llave.raiz, kLlave).remove(); }
    QString carpeta() const { return QString::fromStdString(bin.path().string()); }
    void creaLlave() { RegistryKey::create(llave.raiz, llave.llave); }
    // The content is no real table; these tests need only a file of that name.
    void tiendasAnteriores(const char* nombre) {
        fs::create_directories(bin / "Tiendas");
        sa::test::writeFile(bin / "Tiendas" / nombre, "old registry table");
    }
    std::optional<QString> valor() const { return InstallKey(llave).CambiaFormatoBD(); }
    // The migration window: counts its showings and answers `exito`.
    sa::dbtranslate::VentanaTraduccion ventana() {
        // The lambda holds this, so the Programa must outlive the window it returns.
        return [this](const QString& carpetaDada) {
            ++ventanas;
            EXPECT_EQ(carpetaDada, carpeta());
            return exito;
        };
    }

    static inline const QString kLlave = "Software\\TOLVANE\\Prueba\\2.00.0.0";
    sa::test::TempDir bin{"bin"};
    InstallKeyPath llave;
    int ventanas = 0;
    // With false as the default, an unexpected showing makes TraduceDatos fail in the tests that
    // expect true.
    bool exito = false;
};

}  // namespace

TEST(TraduceDatos, WithoutTheInstallKeyRefusesAndWritesNothing) {
    sa::ui::ScriptedMessages boxes;
    Programa p;
    EXPECT_FALSE(sa::dbtranslate::TraduceDatos(p.carpeta(), p.ventana()));
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().text, QStringLiteral("No existe información del registro."));
    EXPECT_EQ(boxes.last().caption, QStringLiteral("Mercalo2.0 Error"));
    EXPECT_EQ(boxes.last().kind, sa::ui::MessageKind::Error);
    EXPECT_FALSE(RegistryKey(p.llave.raiz, p.llave.llave).exists());
}

TEST(TraduceDatos, WithNothingToMigrateGoesOnAndRecordsItIsDone) {
    const struct {
        const char* what;
        std::optional<QString> antes;
    } casos[] = {{"no value yet", std::nullopt},
                 {"pending", QStringLiteral("1")},
                 {"anything else", QStringLiteral("x")}};
    for (const auto& c : casos) {
        sa::ui::ScriptedMessages boxes;
        Programa p;
        p.creaLlave();
        if (c.antes)
            InstallKey(p.llave).SetCambiaFormatoBD(*c.antes);
        EXPECT_TRUE(sa::dbtranslate::TraduceDatos(p.carpeta(), p.ventana())) << c.what;
        EXPECT_EQ(p.valor(), QStringLiteral("0")) << c.what;
        EXPECT_EQ(boxes.count(), 0u) << c.what;
    }
}

// The old table is really there, so zero showings prove that the "0" alone stops the search.
TEST(TraduceDatos, AMigrationDoneOnceIsNotLookedAtAgain) {
    sa::ui::ScriptedMessages boxes;
    Programa p;
    p.creaLlave();
    InstallKey(p.llave).SetCambiaFormatoBD("0");
    p.tiendasAnteriores("Tiendas.db");
    EXPECT_TRUE(sa::dbtranslate::TraduceDatos(p.carpeta(), p.ventana()));
    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_EQ(p.ventanas, 0);
    EXPECT_EQ(p.valor(), QStringLiteral("0"));
}

TEST(TraduceDatos, OldStoresToMigrateShowTheWindowWhoseAnswerDecides) {
    for (const char* nombre : {"Tiendas.db", "TIENDAS.DB"})
        for (const bool exito : {false, true}) {
            sa::ui::ScriptedMessages boxes;
            Programa p;
            p.creaLlave();
            p.tiendasAnteriores(nombre);
            p.exito = exito;
            EXPECT_EQ(sa::dbtranslate::TraduceDatos(p.carpeta(), p.ventana()), exito) << nombre;
            EXPECT_EQ(p.ventanas, 1);
            EXPECT_EQ(boxes.count(), 0u);
            // The key starts with no value, so the "1" after a refused window was written by
            // TraduceDatos itself.
            EXPECT_EQ(p.valor(), exito ? QStringLiteral("0") : QStringLiteral("1"));
            EXPECT_EQ(sa::test::readFile(p.bin / "Tiendas" / nombre), "old registry table");
        }
}

TEST(TraduceDatos, FindsTheKeyUnderTheRootThatSuiteConfigNames) {
    sa::ui::ScriptedMessages boxes;
    Programa p(RootKey::CurrentUser, "hkey_current_user");
    p.creaLlave();
    EXPECT_TRUE(sa::dbtranslate::TraduceDatos(p.carpeta(), p.ventana()));
    EXPECT_EQ(p.valor(), QStringLiteral("0"));
    // Relies on earlier tests having removed this key, since this Programa cleans only the current
    // user's root.
    EXPECT_FALSE(RegistryKey(RootKey::LocalMachine, Programa::kLlave).exists());
}

TEST(TraduceDatos, TakesTheProgramFolderWithOrWithoutItsSeparator) {
    // A "0" in the key shows that the configuration file was found with each ending.
    for (const QString fin : {"", "/", "\\"}) {
        sa::ui::ScriptedMessages boxes;
        Programa p;
        p.creaLlave();
        EXPECT_TRUE(sa::dbtranslate::TraduceDatos(p.carpeta() + fin, p.ventana()))
            << fin.toStdString();
        EXPECT_EQ(p.valor(), QStringLiteral("0"));
    }
}
