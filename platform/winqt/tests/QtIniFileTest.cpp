/*
 * Tests the QString layer over INI files and over the path helpers, using real files in temporary
 * folders.
 */
#include "testsupport/TestSupport.h"
#include "winqt/QtIniFile.h"
#include "winqt/QtPaths.h"

#include <gtest/gtest.h>

using namespace sa::win;

// The text goes in as Unicode and is checked twice: as raw bytes on disk, where ñ, í and ó are the
// single bytes F1, ED and F3, and read back through names in another case.
TEST(QtIniFile, CarriesTextAsUtf8AndWritesTheFileEncoding) {
    sa::test::TempDir dir("ini");
    QString file = toQString((dir / "erp.ini").string());
    QtIniFile ini(file, {Encoding::Windows1252});
    // The literal is split because a hex escape takes in the hex digits that follow: "\xADa" would
    // be one escape.
    const QString name = QString::fromUtf8(
        "Compa\xC3\xB1\xC3\xAD"
        "a Electr\xC3\xB3nica");
    ini.writeString("Empresa", "Nombre", name);
    ini.writeBool("Empresa", "Activa", true);
    ini.writeInteger("Empresa", "Numero", 12);
    EXPECT_EQ(sa::test::readFile(dir / "erp.ini"),
              "[Empresa]\r\nNombre=Compa\xF1\xED"
              "a Electr\xF3nica\r\nActiva=1\r\nNumero=12\r\n");
    EXPECT_EQ(ini.readString("EMPRESA", "NOMBRE"), name);
    EXPECT_EQ(ini.readInteger("empresa", "numero", 0), 12);
    EXPECT_TRUE(ini.readBool("empresa", "activa", false));
    EXPECT_EQ(ini.readSection("Empresa"), (QStringList{"Nombre", "Activa", "Numero"}));
    EXPECT_EQ(ini.readString("Empresa", "Falta", "def"), "def");
    // This is U+6771, which Windows-1252 cannot represent.
    EXPECT_THROW(ini.writeString("Empresa", "Nombre", QString::fromUtf8("\xE6\x9D\xB1")),
                 IniEncodingError);
    ini.deleteKey("Empresa", "Activa");
    // Nombre and Numero remain.
    EXPECT_EQ(ini.readSectionValues("Empresa").size(), 2);
}

// The file exists in upper case and is asked for in mixed case; the answer must carry the name on
// disk.
TEST(QtPaths, NormalisesAndResolvesPaths) {
    sa::test::TempDir dir("paths");
    sa::test::writeFile(dir / "TIENDA.INI", "");
    EXPECT_EQ(normalizedPath("C:\\Tiendas\\Tienda1\\"), "C:/Tiendas/Tienda1/");
    EXPECT_EQ(withTrailingSlashQ("/a/b"), "/a/b/");
    EXPECT_EQ(withoutTrailingSlashQ("/a/b/"), "/a/b");
    EXPECT_EQ(resolvedNoCase(toQString((dir / "Tienda.ini").string())),
              toQString((dir / "TIENDA.INI").string()));
    EXPECT_FALSE(programFolder().isEmpty());
}
