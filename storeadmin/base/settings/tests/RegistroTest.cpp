/*
 * Exercises the settings kept in the Windows registry: the two tray flags of the current user, the
 * install key whose place comes from the suite configuration, and the window values kept per user.
 * Results are checked both through the settings functions and by opening the keys directly, so a
 * wrong place or value type would be noticed. The tests need a registry that starts without these
 * keys: the first one leaves both flags true, while the second expects ERPSYNC to be absent at its
 * start.
 */
#include "settings/StoreAdminSettings.h"
#include "testsupport/TestSupport.h"
#include "winqt/QtPaths.h"

#include <gtest/gtest.h>

using namespace sa::storeadmin;
using sa::win::RegistryKey;
using sa::win::RootKey;
using sa::win::toQString;

namespace {

// The key that holds both flags, opened directly by the tests to see what LeeGrabaBandera really
// stored.
const QString kGeneral = "Software\\Tolvane\\StoreAdmin\\General";

}  // namespace

TEST(LeeGrabaBandera, AFreshProfileShowsBothTrayIconsAndCreatesTheFlags) {
    // The answer is true although false is passed, because the last argument counts only when
    // writing. Reading one missing flag also creates the other.
    EXPECT_TRUE(LeeGrabaBandera(kBanderaErpSync, kModoLee, false));
    RegistryKey general(RootKey::CurrentUser, kGeneral);
    EXPECT_EQ(general.readBool("ERPSYNC"), true);
    EXPECT_EQ(general.readBool("WEBSYNC"), true);
    EXPECT_EQ(general.valueType("ERPSYNC"), sa::win::RegistryType::DWord);
}

TEST(LeeGrabaBandera, FollowsItsModes) {
    // Holds one call with its answer and the state of both flags afterwards; nullopt stands for a
    // flag that is not there.
    struct Step {
        const char* what;
        std::function<void()> prepare;
        const char* nombre;
        int modo;
        bool valor;
        bool answer;
        std::optional<bool> erpsync, websync;  // after the call
    };
    RegistryKey general(RootKey::CurrentUser, kGeneral);
    // Order matters, since each row starts from what the one before left. A write touches only the
    // named flag, but reading a missing one sets both: WEBSYNC goes from false back to true in the
    // third row. A flag stored as text counts as missing, and mode 3 answers false and changes
    // nothing.
    const std::vector<Step> steps = {
        {"write false", [] {}, "WEBSYNC", kModoGraba, false, false, std::nullopt, false},
        {"read a written false", [] {}, "WEBSYNC", kModoLee, true, false, std::nullopt, false},
        {"a missing flag writes both true", [] {}, "ERPSYNC", kModoLee, false, true, true, true},
        {"write false again", [] {}, "ERPSYNC", kModoGraba, false, false, false, true},
        {"read false", [] {}, "erpsync", kModoLee, true, false, false, true},
        {"an unreadable flag writes both true", [&] { general.writeString("ERPSYNC", "0"); },
         "ERPSYNC", kModoLee, false, true, true, true},
        {"another mode answers false", [] {}, "ERPSYNC", 3, true, false, true, true},
    };
    for (const Step& s : steps) {
        s.prepare();
        EXPECT_EQ(LeeGrabaBandera(s.nombre, s.modo, s.valor), s.answer) << s.what;
        EXPECT_EQ(general.readBool("ERPSYNC"), s.erpsync) << s.what;
        EXPECT_EQ(general.readBool("WEBSYNC"), s.websync) << s.what;
    }
}

// The folder has no suite configuration, so the default key under LocalMachine is used. Reads give
// nullopt, writes answer false, and the last check shows that no attempt created the key.
TEST(InstallKey, AMissingInstallKeyReadsNothingAndSkipsWrites) {
    sa::test::TempDir prog("prog");
    InstallKey registro(toQString(prog.path().string()));
    EXPECT_EQ(registro.llave().raiz, RootKey::LocalMachine);
    EXPECT_FALSE(registro.Existe());
    EXPECT_EQ(registro.PrimeraVez(), std::nullopt);
    EXPECT_FALSE(registro.SetTiendaActiva(3));
    EXPECT_EQ(registro.CierraTiendaActiva(), std::nullopt);
    EXPECT_FALSE(
        RegistryKey(RootKey::LocalMachine, SuiteConfigIni::LlavePredeterminada()).exists());
}

TEST(InstallKey, ValuesOfTheKeyNamedBySuiteConfig) {
    sa::test::TempDir prog("prog");
    const QString folder = toQString(prog.path().string());
    // Has to be written before InstallKey is built on the folder. The name is none of the four
    // recognized roots, so the key is expected under CurrentConfig.
    SuiteConfigIni(folder).GrabaInstalacion("HKEY_DYN_DATA", "Software\\Prueba\\Producto");
    RegistryKey llave = RegistryKey::create(RootKey::CurrentConfig, "Software\\Prueba\\Producto");
    llave.writeString("RutaSistema", "C:\\Tolvane\\Mercalo");
    llave.writeString("PrimeraVez", "1");

    InstallKey registro(folder);
    EXPECT_EQ(registro.llave(),
              (InstallKeyPath{RootKey::CurrentConfig, "Software\\Prueba\\Producto"}));
    EXPECT_TRUE(registro.Existe());
    EXPECT_EQ(registro.RutaSistema(), "C:/Tolvane/Mercalo");
    EXPECT_EQ(registro.PrimeraVez(), "1");
    EXPECT_TRUE(registro.SetPrimeraVez("0"));
    EXPECT_EQ(llave.readString("PrimeraVez"), "0");

    EXPECT_EQ(registro.CierraTiendaActiva(), std::nullopt);  // no value: nothing written
    EXPECT_FALSE(llave.valueExists("TiendaActiva"));
    EXPECT_TRUE(registro.SetTiendaActiva(4));
    EXPECT_EQ(registro.TiendaActiva(), "4");
    // Closing answers the store that was active, 4, and stores "-1" in its place.
    EXPECT_EQ(registro.CierraTiendaActiva(), 4);
    EXPECT_EQ(registro.TiendaActiva(), "-1");
    EXPECT_TRUE(registro.SetCambiaFormatoBD("0"));
    EXPECT_EQ(registro.CambiaFormatoBD(), "0");
    // Makes sure that nothing was written under LocalMachine while another root was configured.
    EXPECT_FALSE(RegistryKey(RootKey::LocalMachine, "Software\\Prueba").exists());
}

TEST(RegistroUsuario, ValuesHaveTheDefaultsOfTheWindowsThatKeepThem) {
    struct Case {
        const char* subllave;
        const char* valor;
        std::optional<QString> defecto;
    };
    const QString fuente = "1|clWindowText|-11|MS Sans Serif|fpDefault|8|[]";
    // A nullopt row has no built-in default. The rows show that the module matters: AlturaScroller
    // is 36 for Pedidos but 44 for Inventarios, and TamanoBotonPagar is known for Pedidos but not
    // for Zonas. Names are matched with letter case ignored.
    const Case cases[] = {
        {"Principal", "frmIzq", "0"},
        {"Principal", "frmAlto", "462"},
        {"principal", "FRMANCHO", "739"},
        {"Principal", "frmEstado", "wsMaximized"},
        {"General\\TBar", "AlineaTBar", "True"},
        {"General\\TBar", "TamanoBotonMonitorear", "True"},
        {"General\\TBar", "AnchoImagenR", "16"},
        {"Pedidos\\TBar", "AlturaScroller", "36"},
        {"Inventarios\\TBar", "AlturaScroller", "44"},
        {"Pedidos\\TBar", "TamanoBotonPagar", "True"},
        {"Pedidos\\TBar", "TamanoBotonRestaurar", "True"},
        {"Clientes\\TBar", "TamanoBotonRestaurar", "False"},
        {"Vendedores\\TBar", "TamanoBotonRestaurar", "False"},
        {"Zonas\\TBar", "TamanoBotonNuevaZona", "True"},
        {"Zonas\\TBar", "TamanoBotonPagar", std::nullopt},
        {"Visitantes\\OpEntorno", "ChecaConfTBar", "True"},
        {"General\\OpEntorno", "ItemCmbTexto", "1"},
        {"Pedidos\\OpEntorno", "FontRemPar", fuente},
        {"Pedidos\\Listado", "FontFactdev", fuente},
        {"Pedidos\\Listado", "FontNuevo", fuente},
        {"Control_Archivos", "AnchoForma", "600"},
        {"Control_Archivos", "VistaTiendas", "vsSmallIcon"},
        {"websync", "Cualquiera", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValorUsuarioPredeterminado(c.subllave, c.valor), c.defecto)
            << c.subllave << " " << c.valor;
    EXPECT_EQ(BotonesModulo("Inventarios").size(), 11);
    EXPECT_EQ(ModulosStoreAdmin().size(), 6);

    // Nothing is stored yet, so the built-in default answers; after the write below the stored
    // "500" wins.
    EXPECT_EQ(LeeValorUsuario("Principal", "frmAlto"), "462");
    GrabaValorUsuario("Principal", "frmAlto", "500");
    EXPECT_EQ(LeeValorUsuario("PRINCIPAL", "FRMALTO"), "500");
    // The leading backslash and the different letter case must still lead to the key that
    // GrabaValorUsuario wrote.
    EXPECT_EQ(RegistryKey(RootKey::CurrentUser, "\\Software\\TOLVANE\\StoreAdmin\\Principal")
                  .readString("frmAlto"),
              "500");
    // With neither a stored value nor a built-in default, the caller's own default is returned.
    EXPECT_EQ(LeeValorUsuario("websync", "Otro", "x"), "x");
}
