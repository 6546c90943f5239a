// Version strings read from this test program's own version block (see the
// CMakeLists: 3.1.4.1, "StoreSuite"), and the comparison of version texts.
#include "components/InfoExeDll.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using sa::launcher::TInfoExeDll;
using sa::launcher::TInfoPropiedad;

namespace {

// On Linux this link points to the running program, so the tests read a file that is sure to exist
// and whose version block the build sets.
fs::path thisProgram() {
    return fs::read_symlink("/proc/self/exe");
}

}  // namespace

TEST(InfoExeDll, ReadsOnlyTheSelectedStrings) {
    TInfoExeDll info;
    info.Archivo = thisProgram();
    info.Buscar = TInfoPropiedad::ipVersion | TInfoPropiedad::ipNombreProducto;
    ASSERT_TRUE(info.Ejecuta());
    EXPECT_EQ(info.VersionArchivo(), "3.1.4.1");
    EXPECT_EQ(info.NombreProducto(), "StoreSuite");
    EXPECT_TRUE(info.VersionProducto().isEmpty());
    EXPECT_TRUE(info.Descripcion().isEmpty());

    // The same object runs again with another selection, so a string left over from the first run
    // would show.
    info.Buscar = TInfoPropiedad::ipVersionProducto;
    ASSERT_TRUE(info.Ejecuta());
    EXPECT_EQ(info.VersionProducto(), "3.1.4.1");
    EXPECT_TRUE(info.VersionArchivo().isEmpty()) << "each run empties the strings first";
}

TEST(InfoExeDll, PersonalLabelsKeepOneValueLinePerLabel) {
    TInfoExeDll info;
    info.Archivo = thisProgram();
    info.Buscar = TInfoPropiedad::ipPersonales;
    info.InfoPersonal.Etiquetas = {"FileDescription", "NoExiste", "ProductName"};
    // An old value that the run must replace, not extend. A label that is not found gives a line
    // of two spaces, which keeps value i beside label i.
    info.InfoPersonal.Valores = {"viejo"};
    ASSERT_TRUE(info.Ejecuta());
    EXPECT_EQ(info.InfoPersonal.Valores,
              QStringList({"Pruebas de componentes", "  ", "StoreSuite"}));
}

TEST(InfoExeDll, FailuresAreTheResultAndTheEvents) {
    sa::test::TempDir dir("info");
    sa::test::writeFile(dir / "texto.exe", "no es un programa");
    TInfoExeDll info;
    // Collects the events in order. Each of the three runs fails for one reason only and must fire
    // just the event for it: nothing selected, no such file, and a file without version
    // information.
    std::string fired;
    info.OnNoItems = [&] { fired += "items "; };
    info.OnNoArchivo = [&] { fired += "archivo "; };
    info.OnNoInfo = [&] { fired += "info"; };

    info.Archivo = thisProgram();
    EXPECT_FALSE(info.Ejecuta());  // nothing selected
    info.Buscar = TInfoPropiedad::ipVersion;
    info.Archivo = dir / "falta.exe";
    EXPECT_FALSE(info.Ejecuta());
    info.Archivo = dir / "texto.exe";
    EXPECT_FALSE(info.Ejecuta());
    EXPECT_EQ(fired, "items archivo info");
}

TEST(VersionTexts, CompareFromTheLeftPaddingTheShorterSide) {
    struct Case {
        const char* a;
        const char* b;
        int result;  // cualEsMayor: 0 equal, 1 a greater, 2 b greater, 3 not comparable
    };
    // Parts compare as numbers, so 00 equals 0, and 1.0.10 is above 1.00.8 because 10 > 8. Missing
    // parts on the right count as zero: "2" against "2.0.1" is 2.0.0 against 2.0.1, result 2.
    // Outer spaces and one final dot do not matter and an empty text equals "0", but a letter or
    // an empty part between dots makes the pair not comparable.
    const Case cases[] = {
        {"3.00.1", "3.0.1", 0},
        {"3.1", "3", 1},
        {"2", "2.0.1", 2},
        {"1.a", "1.0", 3},
        {"1.00.8", "1.0.10", 2},
        {"2", "1.9", 1},
        {"", "0", 0},
        {"  1.2 ", "1.2", 0},
        {"1..2", "1.0.2", 3},
        {"1.0.10.0", "1.00.8", 1},
        {"1.00.7", "1.00.8", 2},
        {"1.0.x", "1.00.8", 3},
        {"10", "9", 1},
        {"1.2.", "1.2", 0},
        {"", "", 0},
    };
    TInfoExeDll info;
    for (const Case& c : cases)
        EXPECT_EQ(info.cualEsMayor(c.a, c.b), c.result) << c.a << " / " << c.b;
}
