/*
 * Covers the helpers that let Windows-style paths work on a case-sensitive file system: slash
 * conversion, the room a path needs in a fixed field, lookup of files without regard to case,
 * letter folding, and the folder for a user's runtime files. Most tests run a table of inputs with
 * their expected results. The lookup tests create real files in a temporary folder, and the last
 * one changes the environment for a moment and restores it.
 */
#include "testsupport/TestSupport.h"
#include "win/RuntimeDir.h"
#include "win/WinPaths.h"
#include "win/WinText.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>

namespace fs = std::filesystem;
using sa::test::TempDir;
using namespace sa::win;

TEST(WinPaths, ProgramFolderIsTheFolderOfTheRunningExecutable) {
    fs::path dir = programDir();
    EXPECT_TRUE(fs::is_directory(dir));
    // Ties the test to the name of its own executable; renaming that target breaks this line.
    EXPECT_TRUE(fs::exists(dir / "wincore_tests"));
}

TEST(WinPaths, NormalisesSeparatorsAndTrailingSlashes) {
    struct Case {
        const char* in;
        const char* slashes;
        const char* with;
        const char* without;
    };
    // The last two columns are worked out from the converted text, not from the input. An empty
    // path gets no slash, which would turn it into the root, and the root keeps its only one. Of
    // "a//" one slash remains or none.
    const Case cases[] = {
        {"C:\\Tolvane\\Tiendas\\", "C:/Tolvane/Tiendas/", "C:/Tolvane/Tiendas/",
         "C:/Tolvane/Tiendas"},
        {"\\\\server\\share\\x", "//server/share/x", "//server/share/x/", "//server/share/x"},
        {"/srv/inst/bin", "/srv/inst/bin", "/srv/inst/bin/", "/srv/inst/bin"},
        {"/", "/", "/", "/"},
        {"", "", "", ""},
        {"a//", "a//", "a/", "a"},
    };
    for (const Case& c : cases) {
        std::string s = toSlashes(c.in);
        EXPECT_EQ(s, c.slashes) << c.in;
        EXPECT_EQ(withTrailingSlash(s), c.with) << c.in;
        EXPECT_EQ(withoutTrailingSlash(s), c.without) << c.in;
    }
}

TEST(WinPaths, FixedWidthFieldMustHoldPathSlashAndNul) {
    struct Case {
        std::string path;
        std::size_t width;
        bool fits;
    };
    // A slash already at the end is not counted twice: 78 letters, the slash and the NUL fill 80,
    // while 79 letters with a slash need 81. An empty path still needs 2.
    const Case cases[] = {
        {std::string(78, 'a'), 80, true},  // 78 + "/" + NUL
        {std::string(79, 'a'), 80, false},
        {std::string(78, 'a') + "/", 80, true},
        {std::string(79, 'a') + "/", 80, false},
        {"", 1, false},
        {"", 2, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fitsPathField(c.path, c.width), c.fits) << c.path.size() << " in " << c.width;
}

TEST(WinPaths, FindsAFileSpeltInAnotherCase) {
    TempDir dir("paths");
    sa::test::writeFile(dir / "Tiendas/Tienda3/TIENDA.INI", "x");
    sa::test::writeFile(dir / "Tiendas/Tienda3/Electr\xC3\xB3nico.txt", "y");
    fs::path store = dir / "Tiendas/Tienda3";

    struct Case {
        fs::path asked;
        std::optional<fs::path> found;
    };
    // The folders on the way are matched without regard to case too, and so are accented letters:
    // Ó finds ó.
    const Case cases[] = {
        {store / "TIENDA.INI", store / "TIENDA.INI"},
        {store / "Tienda.ini", store / "TIENDA.INI"},
        {store / "tienda.Ini", store / "TIENDA.INI"},
        {dir / "TIENDAS/tienda3/Tienda.ini", store / "TIENDA.INI"},
        {store / "ELECTR\xC3\x93NICO.TXT", store / "Electr\xC3\xB3nico.txt"},
        {store / "Traduce.ini", std::nullopt},
        {dir / "Otra/Tienda.ini", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(findNoCase(c.asked), c.found) << c.asked;

    // A file to be created keeps its own name inside the folder as it exists.
    EXPECT_EQ(resolveNoCase(dir / "tiendas/TIENDA3/Traduce.ini"), store / "Traduce.ini");
    EXPECT_EQ(resolveNoCase(dir / "tiendas/Tienda3/tienda.ini"), store / "TIENDA.INI");
    // When the folder itself does not exist, the path comes back as it was given.
    EXPECT_EQ(resolveNoCase(dir / "nada/x.ini"), dir / "nada/x.ini");
}

TEST(WinPaths, PrefersTheExactSpellingAmongSeveralMatches) {
    TempDir dir("paths");
    // The three names are separate files only on a case-sensitive file system.
    for (const char* name : {"tienda.ini", "Tienda.ini", "TIENDA.INI"})
        sa::test::writeFile(dir / name, name);
    EXPECT_EQ(findNoCase(dir / "tienda.ini"), dir / "tienda.ini");
    EXPECT_EQ(findNoCase(dir / "Tienda.ini"), dir / "Tienda.ini");
    EXPECT_EQ(findNoCase(dir / "TiEnDa.InI"), dir / "TIENDA.INI");  // first in byte order
}

TEST(WinText, FoldsTheLettersOfWindows1252) {
    EXPECT_TRUE(equalsNoCase("IMPORTARPRODUCTOS", "ImportarProductos"));
    EXPECT_TRUE(equalsNoCase("Informaci\xC3\x93N", "informaci\xC3\xB3n"));
    EXPECT_TRUE(equalsNoCase("\xC3\x91", "\xC3\xB1"));   // Ñ ñ
    EXPECT_TRUE(equalsNoCase("\xC5\xB8", "\xC3\xBF"));   // Ÿ ÿ
    // × and ÷ are 0x20 apart, just like Ñ and ñ, so a rule that shifts the whole range would
    // wrongly make them equal.
    EXPECT_FALSE(equalsNoCase("\xC3\x97", "\xC3\xB7"));  // × is not ÷
    EXPECT_FALSE(equalsNoCase("Tienda1", "Tienda10"));
    // The literal is split because B is a hex digit and would otherwise be read as part of the
    // \xFF escape.
    EXPECT_EQ(foldCase(std::string("A\xFF"
                                   "B")),
              std::string("a\xFF"
                          "b"));  // bad byte kept
}

TEST(RuntimeDir, IsXdgRuntimeDirOrAPrivateFolder) {
    EXPECT_EQ(userRuntimeDir(), fs::path(std::getenv("XDG_RUNTIME_DIR")));

    // Without it: a private folder in the temporary folder, which the sandbox points
    // at its own, so that the test leaves nothing in the real /tmp.
    std::string saved = std::getenv("XDG_RUNTIME_DIR");
    const char* tmp = std::getenv("TMPDIR");
    ASSERT_NE(tmp, nullptr);
    unsetenv("XDG_RUNTIME_DIR");
    fs::path dir = userRuntimeDir();
    // Restored before the checks, because a failing ASSERT leaves the test at once.
    setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    EXPECT_EQ(dir, fs::path(tmp) / ("storesuite-" + std::to_string(::getuid())));
    struct stat st {};
    // lstat does not follow links, so a symbolic link in this place would fail the check for a
    // folder.
    ASSERT_EQ(::lstat(dir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());
    fs::remove(dir);
}
