/*
 * Exercises the settings classes that sit on ini files: what they answer when no file exists, what
 * survives a write and a reread, how counters and read-once flags change, and how damaged text is
 * read. Each test works in its own temporary folder, so nothing passes from one test to the next.
 * The round-trip tests write through one settings object and read through another built on the
 * same folder, which shows that the values came from disk. Some tests also compare raw bytes, so
 * the order of keys, the line ends and the untouched foreign lines are part of what is checked.
 */
#include "settings/StoreAdminSettings.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/TestSupport.h"
#include "winqt/QtPaths.h"

#include <gtest/gtest.h>
#include <QString>

using namespace sa::storeadmin;
using sa::test::TempDir;
using sa::win::toQString;

namespace {

// Turns the temporary folder's filesystem path into the QString that the settings constructors
// take.
QString folderOf(const TempDir& dir) {
    return toQString(dir.path().string());
}

}  // namespace

// The folder is empty, so each answer comes from a getter's own default. The last check makes sure
// that reading alone creates no file.
TEST(StoreAdminIniDefaults, AMissingFileReadsAsEveryDefault) {
    TempDir dir("prog");
    StoreAdminIni ini(folderOf(dir));
    EXPECT_FALSE(ini.BufferVaro25());
    EXPECT_EQ(ini.VersionReal(), "25");
    // The argument takes the place of the built-in default "25" when the value is missing.
    EXPECT_EQ(ini.VersionReal(""), "");
    EXPECT_EQ(ini.DirExeVaro(), "");
    EXPECT_EQ(ini.Ventas10(), "");
    // The default text depends on the window that asks: for n = 1, Pedido gives "Impuesto1" and
    // Impuestos gives "Impuesto 1", with a blank.
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(ini.DescImp(n, VentanaImpuestos::Pedido), "Impuesto" + QString::number(n));
        EXPECT_EQ(ini.DescImp(n, VentanaImpuestos::Impuestos), "Impuesto " + QString::number(n));
    }
    EXPECT_FALSE(ini.Contrasena());
    EXPECT_EQ(ini.EnUso(3), 0);
    EXPECT_EQ(ini.Servidor(), "0");
    EXPECT_EQ(ini.Puerto(), "0");
    EXPECT_EQ(ini.ClaveAccesoAdministrador(), "KESTO4");
    EXPECT_EQ(ini.ContrasenaAdministrador(), "KESTO4");
    RegistroNuevaTienda nueva = ini.LeeRegistroNuevaTienda();
    // Ties the reader's defaults to the struct's own initializers. The literal values below are
    // still needed: if both sides changed together, this comparison would go on passing.
    EXPECT_EQ(nueva, RegistroNuevaTienda{});
    EXPECT_EQ(nueva.pais, 1000);
    EXPECT_EQ(nueva.estado, 33);
    EXPECT_EQ(nueva.giro, "1000");
    EXPECT_TRUE(nueva.responsable.isEmpty());
    EXPECT_FALSE(ini.AsignarObservacionesProducto());
    // The outer parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(ini.LeeImportacionClientes(), (ImportacionClientes{false, false, false}));
    FiltrosClientes filtros = ini.LeeFiltrosClientes();
    EXPECT_EQ(filtros, FiltrosClientes{});
    EXPECT_EQ(filtros.status, 0);
    // Both parts must be false. With an empty path the file name would be looked up in the working
    // directory, and its absence there would prove nothing.
    EXPECT_FALSE(dir.path().empty() || std::filesystem::exists(dir / "STOREADMIN.Ini"));
}

// Covers the getters that must leave the folder untouched. LeeCatalogoFormulas and LeeNombresEnvio
// do not belong here, since they write their defaults when the file is missing and would make the
// last check fail.
TEST(TiendaIniDefaults, AMissingFileReadsAsEveryDefault) {
    TempDir dir("tienda");
    TiendaIni ini(folderOf(dir));
    HorarioSincronizador horario = ini.LeeHorario();
    EXPECT_TRUE(horario.manual);
    EXPECT_FALSE(horario.automatico);
    EXPECT_EQ(horario.patronTiempo, "Minutos");
    EXPECT_EQ(horario.intervalo, 30);
    EXPECT_FALSE(ini.Prioridad());
    EXPECT_EQ(ini.UsuarioErpSync("ana"), "");
    EXPECT_FALSE(ini.TransmiteTodo());
    EXPECT_FALSE(ini.GrabaClientesAutomatico());
    EXPECT_EQ(ini.Precio(), PrecioStoreAdmin::PrecioPublico);
    EXPECT_FALSE(ini.ActualizaPrecio());
    EXPECT_FALSE(ini.AsignarObservaciones());
    // The caller's default decides when the key is missing, so the same file answers false to one
    // caller and true to another.
    EXPECT_TRUE(ini.AsignarObservaciones(true));
    FiltrosProductos f = ini.LeeFiltrosProductos();
    EXPECT_TRUE(f.filtrado && f.productos && f.servicios && f.kits);
    EXPECT_FALSE(f.numerosDeSerie);
    EXPECT_EQ(f.existenciaIncluye, 0);
    EXPECT_EQ(f.tipoRangoUltimaCompra, 3);
    EXPECT_EQ(f.tipoRangoUltimaVenta, 3);
    EXPECT_FALSE(f.ultimaCompraFechaInicial.has_value());
    EXPECT_TRUE(ini.LineasImportacion().isEmpty());
    EXPECT_FALSE(ini.HayLineasImportacion());
    // The list is padded to five entries even with no section, so callers can index 0 to 4 without
    // checking its size.
    EXPECT_EQ(ini.LineasAdicionales(), QStringList(5, QString()));
    // This getter also erases [TEMP]. Together with the last check it shows that erasing from a
    // missing file does not create one.
    EXPECT_FALSE(ini.TomaSoloInventario());
    EXPECT_EQ(ini.RutaImagenes("/x/Imagenes"), "/x/Imagenes");
    EXPECT_EQ(ini.LeeCategorizacion(), Categorizacion{});
    EXPECT_TRUE(ini.LeeLista(TiendaIni::kFormulasVariables).isEmpty());
    EXPECT_TRUE(ini.QuienesSomos().isEmpty());
    EXPECT_FALSE(std::filesystem::exists(dir / "Tienda.ini"));
}

// Three smaller settings classes read the same empty folder, each falling back to its own
// defaults.
TEST(SmallIniDefaults, AMissingFileReadsAsEveryDefault) {
    TempDir dir("otros");
    SuiteConfigIni suite(folderOf(dir));
    EXPECT_EQ(suite.Raiz(), "HKEY_LOCAL_MACHINE");
    EXPECT_EQ(suite.Llave(), QString::fromUtf8("Software\\TOLVANE\\TOLVANE-Mercalo Comercio "
                                               "Electr\xC3\xB3nico 2.0\\2.00.0.0"));
    EXPECT_EQ(suite.Instalacion().raiz, sa::win::RootKey::LocalMachine);
    TraduceIni traduce(folderOf(dir));
    for (const char* bandera : {TraduceIni::kArmoCad, TraduceIni::kConect, TraduceIni::kRecep,
                                TraduceIni::kTrans, TraduceIni::kComplet, TraduceIni::kTransError,
                                TraduceIni::kErrorDevuelto, TraduceIni::kTransCancel})
        EXPECT_FALSE(traduce.Secuencia(bandera)) << bandera;
    EXPECT_EQ(traduce.Paso(), 0);
    Estilo estilo = EstiloIni(folderOf(dir)).Lee();
    EXPECT_EQ(estilo.logo, "1.3");
    EXPECT_EQ(estilo.altoLogo, 50);
    EXPECT_EQ(estilo.anchoLogo, 80);
    EXPECT_TRUE(estilo.clave.isEmpty() && estilo.descripcion.isEmpty());
}

// Four root names are recognized with letter case ignored; other text, even the empty string,
// gives CurrentConfig. A stored empty name therefore differs from a missing file, where the
// default name leads to LocalMachine.
TEST(SuiteConfigIni, RootNamesFollowTheRootNameRule) {
    using sa::win::RootKey;
    struct Case {
        const char* raiz;
        RootKey root;
    };
    const Case cases[] = {
        {"HKEY_LOCAL_MACHINE", RootKey::LocalMachine},
        {"HKEY_CLASSES_ROOT", RootKey::ClassesRoot},
        {"HKEY_CURRENT_USER", RootKey::CurrentUser},
        {"HKEY_USERS", RootKey::Users},
        {"hkey_current_user", RootKey::CurrentUser},
        {"HKEY_DYN_DATA", RootKey::CurrentConfig},
        {"HKEY_CURRENT_CONFIG", RootKey::CurrentConfig},
        {"", RootKey::CurrentConfig},
        {"cualquier cosa", RootKey::CurrentConfig},
    };
    TempDir dir("prog");
    SuiteConfigIni suite(folderOf(dir));
    // Each name is checked twice, directly and after a trip through the file. The same object is
    // rewritten on each pass, so it must answer with the newest pair and not with one read
    // earlier.
    for (const Case& c : cases) {
        EXPECT_EQ(RaizDeNombre(c.raiz), c.root) << c.raiz;
        suite.GrabaInstalacion(c.raiz, "Software\\X");
        EXPECT_EQ(suite.Instalacion(), (InstallKeyPath{c.root, "Software\\X"})) << c.raiz;
    }
}

// Starts from a file that already holds a comment, a foreign section and a line without "=". The
// setters must add their own sections and leave those lines as they were.
TEST(StoreAdminIniWrites, EveryFamilyRoundTripsAndKeepsTheOthers) {
    TempDir dir("prog");
    // The lines end in CRLF on purpose: the byte checks at the end expect the old lines unchanged
    // and the added ones to use the same line ends.
    sa::test::writeFile(dir / "STOREADMIN.Ini",
                        "; ajustes\r\n[OTRA]\r\nClave=se queda\r\nlinea sin igual\r\n");
    StoreAdminIni ini(folderOf(dir));
    ini.SetBufferVaro25(true);
    ini.SetVersionReal("30");
    ini.SetDirExeVaro("C:\\Varo\\Exe");
    ini.SetVentas10("/srv/v10");
    // The list counts from 0 and DescImp from 1, so the third entry is read back below as
    // DescImp(3).
    ini.SetDescImps({"IVA", "IEPS", QString::fromUtf8("Retenci\xC3\xB3n"), "Otro"});
    ini.SetContrasena(true);
    ini.SetServidor("tienda.example");
    ini.SetPuerto("11004");
    RegistroNuevaTienda nueva;
    // The literal is cut after \xAD because the next letter, "a", is a hexadecimal digit and would
    // be taken as part of the escape.
    nueva.responsable = QString::fromUtf8(
        "Mar\xC3\xAD"
        "a P\xC3\xA9rez");
    nueva.tienda = "Mi tienda";
    nueva.pais = 484;
    nueva.estado = 9;
    nueva.giro = "004x000x000x0000";
    nueva.moneda = 1;
    ini.GrabaRegistroNuevaTienda(nueva);
    ini.GrabaImportacionClientes({true, false, true});
    // The braces fill the members by position: the checks below find "D:\erp" in rutaDirVaroExe,
    // "A" in clasificacion and 2 in status. Reordering the struct's members means changing this
    // line too.
    FiltrosClientes filtros{"D:\\erp", "    1", "  900", "A", "3", 2};
    ini.GrabaFiltrosClientes(filtros);

    StoreAdminIni again(folderOf(dir));
    EXPECT_TRUE(again.BufferVaro25());
    EXPECT_EQ(again.VersionReal(), "30");
    EXPECT_EQ(again.DirExeVaro(), "C:/Varo/Exe");  // read with "/" separators
    EXPECT_EQ(again.Ventas10(), "/srv/v10");
    EXPECT_EQ(again.DescImp(3, VentanaImpuestos::Pedido), QString::fromUtf8("Retenci\xC3\xB3n"));
    EXPECT_TRUE(again.Contrasena());
    EXPECT_EQ(again.Servidor(), "tienda.example");
    EXPECT_EQ(again.Puerto(), "11004");
    EXPECT_EQ(again.LeeRegistroNuevaTienda(), nueva);
    EXPECT_EQ(again.LeeImportacionClientes(), (ImportacionClientes{true, false, true}));
    FiltrosClientes leidos = again.LeeFiltrosClientes();
    // Paths come back with "/" whatever separator was written, so "D:\erp" reads as "D:/erp".
    EXPECT_EQ(leidos.rutaDirVaroExe, "D:/erp");
    EXPECT_EQ(leidos.clasificacion, "A");
    EXPECT_EQ(leidos.status, 2);
    // Section and key are found with letter case ignored: the file spells them "OTRA" and "Clave".
    EXPECT_EQ(again.ini().readString("otra", "clave"), "se queda");
    std::string bytes = sa::test::readFile(dir / "STOREADMIN.Ini");
    // rfind with position 0 can only match at the very start, so this asks whether the file still
    // begins with the original text, byte for byte.
    EXPECT_EQ(bytes.rfind("; ajustes\r\n[OTRA]\r\nClave=se queda\r\nlinea sin igual\r\n", 0), 0u);
    // The keys stand in the order the setters were called, and true is stored as 1.
    EXPECT_NE(bytes.find("[TOLVANE_VARO]\r\nBUFFERVARO25=1\r\nVERSIONREAL=30\r\n"),
              std::string::npos);
}

// Follows the open-session counters kept in [ENUSO] under "Tienda" plus the store number. Opening
// adds one, closing takes one away and stops at 0.
TEST(StoreAdminIniEnUso, CountsSessionsAndNeverGoesBelowZero) {
    TempDir dir("prog");
    StoreAdminIni ini(folderOf(dir));
    ini.CierraEnUso(1);  // no section: nothing is written
    EXPECT_FALSE(std::filesystem::exists(dir / "STOREADMIN.Ini"));

    // Holds one action and the state expected after it. key2Exists is needed because EnUso answers
    // 0 both for a stored 0 and for a missing key.
    struct Step {
        const char* what;
        std::function<void()> act;
        int tienda1, tienda2;
        bool key2Exists;
    };
    // The steps share one file, so the order matters and each row builds on the rows before it.
    // Store 1 goes 1, 2, 2, 1, 0, 0 and then stays at 0. Store 2 gets a key holding 0 from a
    // close, then 1 from CreaEnUso, and loses the key with BorraEnUso.
    const std::vector<Step> steps = {
        {"open 1", [&] { ini.AbreEnUso(1); }, 1, 0, false},
        {"open 1 again", [&] { ini.AbreEnUso(1); }, 2, 0, false},
        {"close 2 without key writes 0", [&] { ini.CierraEnUso(2); }, 2, 0, true},
        {"close 1", [&] { ini.CierraEnUso(1); }, 1, 0, true},
        {"close 1", [&] { ini.CierraEnUso(1); }, 0, 0, true},
        {"close 1 at 0 stays 0", [&] { ini.CierraEnUso(1); }, 0, 0, true},
        {"create 2", [&] { ini.CreaEnUso(2); }, 0, 1, true},
        {"delete 2", [&] { ini.BorraEnUso(2); }, 0, 0, false},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(ini.EnUso(1), s.tienda1) << s.what;
        EXPECT_EQ(ini.EnUso(2), s.tienda2) << s.what;
        EXPECT_EQ(ini.ini().valueExists("ENUSO", "Tienda2"), s.key2Exists) << s.what;
    }
    ini.ini().writeString("ENUSO", "Tienda5", "abc");  // damaged: counts as 1 when closing
    ini.CierraEnUso(5);
    EXPECT_EQ(ini.EnUso(5), 0);
    ini.AbreEnUso(3);
    ini.AbreEnUso(4);
    // Stores 3 and 4 were opened once each, store 1 stands at 0 and stores 0 and 2 have no key, so
    // the sum is 2.
    EXPECT_EQ(ini.SumaEnUso({0, 1, 2, 3, 4}), 2);
    EXPECT_EQ(ini.SumaEnUso({1}), 0);
}

// Adding one means reading the file, changing it and writing it back. If two stations could
// interleave those steps, one would overwrite the other's count and the total would fall short.
TEST(StoreAdminIniEnUso, TwoStationsOpeningAtOnceAreBothCounted) {
    TempDir dir("prog");
    const QString folder = folderOf(dir);
    const int opens = 20;
    sa::test::runInChildren(2, [&](int i) {
        StoreAdminIni ini(folder);
        for (int n = 0; n < opens; ++n) {
            ini.AbreEnUso(7);
            // Rewrites another part of the same file between openings, so a write based on a stale
            // copy of the whole file would also lose counts and be noticed.
            ini.SetDescImps({QString("P%1_%2").arg(i).arg(n)});
        }
    });
    // Two children with 20 openings each must give exactly 40.
    EXPECT_EQ(StoreAdminIni(folder).EnUso(7), 2 * opens);
}

TEST(TiendaIniWrites, EveryFamilyRoundTrips) {
    TempDir dir("tienda");
    TiendaIni ini(folderOf(dir));
    ini.GrabaHorario({true, false, "Minutos", 30});
    // Compares the whole file, so it has to run before the other setters add to it. A new file
    // gets plain LF line ends, unlike the CRLF file above, which keeps its own.
    EXPECT_EQ(sa::test::readFile(dir / "Tienda.ini"),
              "[TRAY_Mercalo_Varo]\nManual=1\nAuto=0\nPatronTiempo=Minutos\nIntervalo=30\n");
    ini.SetPrioridad(true);
    ini.SetUsuarioErpSync("ana", "1101");
    ini.SetFechaErpSync("3", "2024-01-31");
    ini.SetTransmiteTodo(true);
    ini.SetGrabaClientesAutomatico(true);
    ini.SetPrecio(PrecioStoreAdmin::PrecioMinimo);
    ini.SetActualizaPrecio(true);
    ini.SetAsignarObservaciones(true);
    FiltrosProductos f;
    // Blanks in front of one key and behind the other check that both ends survive, which the
    // single quotes in the file are there for.
    f.cveArticuloInicial = "  A1";
    f.cveArticuloFinal = "Z9  ";
    f.kits = false;
    f.existenciaCantidad = "5";
    f.existenciaIncluye = 3;
    // Range type 2 uses both dates, so both are set. The purchase range keeps type 3 and no dates,
    // which checks that absent dates come back absent.
    f.tipoRangoUltimaVenta = 2;
    f.ultimaVentaFechaInicial = QDate(2024, 2, 29);
    f.ultimaVentaFechaFinal = QDate(2024, 12, 31);
    ini.GrabaFiltrosProductos(f);
    ini.GrabaLineasImportacion({"L01", "L02"});
    ini.GrabaLineasAdicionales({"A?", "B??"});
    ini.SetRutaImagenes("C:\\Tiendas\\Tienda1\\Imagenes");
    // The parts agree with each other: 3 columns match the three names in each row, and 2 rows
    // match the two entries.
    Categorizacion c{true, false, true, 3, 2, {"a,b,c", "d,e,f"}};
    ini.GrabaCategorizacion(c);
    ini.GrabaLista(TiendaIni::kEnviosDesc, {"Terrestre", QString::fromUtf8("A\xC3\xA9reo")});
    ini.AgregaQuienesSomos("quienes.htm");
    ini.AgregaQuienesSomos("contacto.htm");

    TiendaIni again(folderOf(dir));
    EXPECT_TRUE(again.Prioridad());
    // The user name becomes part of a key and keys ignore letter case, so the mask written for
    // "ana" is found for "ANA".
    EXPECT_EQ(again.UsuarioErpSync("ANA"), "1101");
    EXPECT_EQ(again.FechaErpSync("3"), "2024-01-31");
    EXPECT_TRUE(again.TransmiteTodo());
    EXPECT_TRUE(again.GrabaClientesAutomatico());
    EXPECT_EQ(again.Precio(), PrecioStoreAdmin::PrecioMinimo);
    EXPECT_TRUE(again.ActualizaPrecio());
    EXPECT_TRUE(again.AsignarObservaciones());
    EXPECT_EQ(again.LeeFiltrosProductos(), f);  // blanks of the keys survive
    // Reads the key through the layer below TiendaIni: the blanks are there and no quotes remain
    // around the value.
    EXPECT_EQ(again.ini().file().load().value("IMPORTARPRODUCTOS", "CveArticuloInicial"), "  A1");
    EXPECT_EQ(again.LineasImportacion(), (QStringList{"L01", "L02"}));
    // Two masks were written; the other three positions read as empty.
    EXPECT_EQ(again.LineasAdicionales(), (QStringList{"A?", "B??", "", "", ""}));
    EXPECT_EQ(again.RutaImagenes(""), "C:/Tiendas/Tienda1/Imagenes");
    EXPECT_EQ(again.LeeCategorizacion(), c);
    EXPECT_EQ(again.LeeLista(TiendaIni::kEnviosDesc),
              (QStringList{"Terrestre", QString::fromUtf8("A\xC3\xA9reo")}));
    EXPECT_EQ(again.QuienesSomos(), (QStringList{"quienes.htm", "contacto.htm"}));
    again.BorraQuienesSomos();
    EXPECT_TRUE(again.QuienesSomos().isEmpty());
    // Replaces a list of two by a list of one. LeeLista reads up to the first missing number, so a
    // leftover key "2" would show up as a second entry.
    again.GrabaLista(TiendaIni::kEnviosDesc, {"Solo"});
    EXPECT_EQ(again.LeeLista(TiendaIni::kEnviosDesc), QStringList{"Solo"});
}

// Covers the two flags that work as one-time messages: taking one answers its value and removes
// it, so a second reader does not act on it again.
TEST(TiendaIniWrites, ReadOnceFlagsAreErasedWhenTaken) {
    TempDir dir("tienda");
    TiendaIni ini(folderOf(dir));
    ini.SetSoloInventario(true);
    EXPECT_TRUE(ini.TomaSoloInventario());
    EXPECT_FALSE(ini.ini().sectionExists("TEMP"));
    EXPECT_FALSE(ini.TomaSoloInventario());

    ini.GrabaHorario({true, false, "Horas", 2});
    // Without CAMBIAR the answer is false and the schedule stays manual, as the next check shows.
    EXPECT_FALSE(ini.AplicaCambiar());
    EXPECT_TRUE(ini.LeeHorario().manual);
    ini.SetCambiar(true);
    EXPECT_TRUE(ini.AplicaCambiar());
    // Only the two mode flags are switched; the pattern "Horas" and the interval 2 must stay as
    // they were.
    EXPECT_EQ(ini.LeeHorario(), (HorarioSincronizador{false, true, "Horas", 2}));
    EXPECT_FALSE(ini.ini().valueExists("TRAY_Mercalo_Varo", "CAMBIAR"));
}

TEST(TiendaIniFiles, TheFileIsFoundInWhateverCaseItIsSpelt) {
    TempDir dir("tienda");
    // The section and the key are also spelt in another case, so the file name, section and key
    // lookups are tested together. The enum counts from 0, so the stored 2 means Lista3.
    sa::test::writeFile(dir / "TIENDA.INI", "[importarproductos]\nPRECIOSTOREADMIN=2\n");
    TiendaIni ini(folderOf(dir));
    EXPECT_EQ(ini.Precio(), PrecioStoreAdmin::Lista3);
    ini.SetActualizaPrecio(true);
    // The write must go to the existing file and not start a second one beside it. This check
    // needs a file system that tells upper from lower case.
    EXPECT_FALSE(std::filesystem::exists(dir / "Tienda.ini"));
    EXPECT_NE(sa::test::readFile(dir / "TIENDA.INI").find("ActualizaPrecio=1"), std::string::npos);
}

TEST(SettingsBadInput, WrongTypesAndDamagedLinesReadAsDefaultsAndKeepTheRest) {
    TempDir dir("tienda");
    // Mixes a price outside 0 to 4, text where a number belongs, an empty value, a day that does
    // not exist, a section line without "]" and stray bytes. The sound section at the end must
    // still be found after all of it.
    sa::test::writeFile(dir / "Tienda.ini",
                        "[IMPORTARPRODUCTOS]\nPrecioStoreAdmin=9\nFILTRADO=quizas\n"
                        "TipoRangoUltimaCompra=\nUltimaCompraFechaInicial=31/02/2024\n"
                        "[TRAY_Mercalo_Varo\nIntervalo=abc\n\x01\xFFruido\n"
                        "[TRANSMISION]\nTODO=1\n");
    TiendaIni ini(folderOf(dir));
    EXPECT_EQ(ini.Precio(), PrecioStoreAdmin::PrecioPublico);
    FiltrosProductos f = ini.LeeFiltrosProductos();
    EXPECT_TRUE(f.filtrado);  // text that is no number reads as the default
    EXPECT_EQ(f.tipoRangoUltimaCompra, 3);
    EXPECT_FALSE(f.ultimaCompraFechaInicial.has_value());
    // Holds whether or not the unclosed section line counts as a section, because "abc" is no
    // number either way.
    EXPECT_EQ(ini.LeeHorario().intervalo, 30);
    EXPECT_TRUE(ini.TransmiteTodo());

    // Writing one key must not tidy up the rest: the damaged lines are expected back byte for
    // byte.
    ini.SetPrecio(PrecioStoreAdmin::Lista2);
    std::string bytes = sa::test::readFile(dir / "Tienda.ini");
    EXPECT_NE(bytes.find("[TRAY_Mercalo_Varo\nIntervalo=abc\n\x01\xFFruido\n"), std::string::npos);
    EXPECT_EQ(ini.Precio(), PrecioStoreAdmin::Lista2);

    // A value that would break the file is refused with a clear error.
    EXPECT_THROW(ini.SetRutaImagenes("dos\nlineas"), sa::win::IniError);
}

TEST(StoreAdminIniReportLimits, AreReadWithTheirDefaultsAndNeverBelowOne) {
    TempDir dir("prog");
    StoreAdminIni ini(folderOf(dir));
    EXPECT_EQ(ini.FilasMaximasReporte(100000), 100000);
    EXPECT_EQ(ini.SegundosMaximosReporte(30), 30);
    // Values below 1 and text that is no number give the caller's default; they are not raised to
    // 1. So "0" rows become 100000 and "-3" seconds become 30.
    const struct {
        const char* filas;
        const char* segundos;
        int filasLeidas;
        int segundosLeidos;
    } casos[] = {
        {"500", "5", 500, 5},
        {"0", "-3", 100000, 30},
        {"muchas", "", 100000, 30},
    };
    for (const auto& c : casos) {
        // Replaces the file behind the object's back, so the getters must read it again on each
        // call to pass.
        sa::test::writeFile(dir / "STOREADMIN.Ini", std::string("[Reportes]\nFilasMaximas=") +
                                                        c.filas +
                                                        "\nSegundosMaximos=" + c.segundos + "\n");
        EXPECT_EQ(ini.FilasMaximasReporte(100000), c.filasLeidas) << c.filas;
        EXPECT_EQ(ini.SegundosMaximosReporte(30), c.segundosLeidos) << c.segundos;
    }
}

TEST(TraduceAndEstilo, RoundTrip) {
    TempDir dir("tienda");
    TraduceIni traduce(folderOf(dir));
    traduce.SetSecuencia(TraduceIni::kConect, true);
    traduce.SetPaso(7);
    // The literal "conect" must reach the same flag as the constant used for writing. Each check
    // builds a new object and so reads from disk.
    EXPECT_TRUE(TraduceIni(folderOf(dir)).Secuencia("conect"));
    EXPECT_FALSE(TraduceIni(folderOf(dir)).Secuencia(TraduceIni::kRecep));
    EXPECT_EQ(TraduceIni(folderOf(dir)).Paso(), 7);

    // The accented letters check that text outside ASCII survives the trip through the file.
    Estilo e{"Plantilla3", QString::fromUtf8("Dise\xC3\xB1o cl\xC3\xA1sico"), "1.5", 40, 120};
    EstiloIni(folderOf(dir)).Graba(e);
    EXPECT_EQ(EstiloIni(folderOf(dir)).Lee(), e);
}
