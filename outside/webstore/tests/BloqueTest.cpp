/*
 * Checks the name=value block that the web store uses for row fields and affiliate data. A block
 * is built by set and append or read from text, and is then written back either plainly by text()
 * or with escapes by encoded(). The cases fix how the two forms differ and how repeated names, odd
 * lines and letter case are handled.
 */
#include "webstore/Bloque.h"

#include <gtest/gtest.h>

using sa::webstore::Bloque;

TEST(Bloque, WritesEachLineAsNameEqualsValueEndedByCrLf) {
    Bloque b;
    b.set(QStringLiteral("Usuario"), QStringLiteral("ana"));
    b.set(QStringLiteral("Puerto"), QStringLiteral("11001"));
    EXPECT_EQ(b.text().toStdString(), "Usuario=ana\r\nPuerto=11001\r\n");
}

TEST(Bloque, ReadsCrLfAndBareLfLinesAndKeepsEqualsSignsInValues) {
    // Five lines go in and three remain: the one without an equals sign and the one with an empty
    // name are skipped. A value starts after the first equals sign, so b holds "x=y".
    const Bloque b = Bloque::parse(QStringLiteral("a=1\r\nb=x=y\nsin igual\r\n=vacio\r\nc=\r\n"));
    ASSERT_EQ(b.lines().size(), 3);
    EXPECT_EQ(b.value(QStringLiteral("A")), QStringLiteral("1"));
    EXPECT_EQ(b.value(QStringLiteral("b")), QStringLiteral("x=y"));
    EXPECT_TRUE(b.contains(QStringLiteral("c")));
    EXPECT_TRUE(b.value(QStringLiteral("c")).isEmpty());
    EXPECT_FALSE(b.contains(QStringLiteral("d")));
}

TEST(Bloque, NameSetAgainKeepsItsPlace) {
    Bloque b = Bloque::parse(QStringLiteral("a=1\r\nb=2\r\n"));
    b.set(QStringLiteral("A"), QStringLiteral("3"));
    EXPECT_EQ(b.text().toStdString(), "a=3\r\nb=2\r\n");
    b.remove(QStringLiteral("a"));
    EXPECT_EQ(b.text().toStdString(), "b=2\r\n");
}

// The backslash has to be doubled too; otherwise the "\n" inside "c:\dir\new" would be read back
// as a line break.
TEST(Bloque, EncodedFormCarriesLineBreaksAndBackslashes) {
    struct Case {
        const char* value;
        const char* encoded;
    };
    const Case cases[] = {
        {"plain", "v=plain\r\n"},
        {"two\r\nlines", "v=two\\r\\nlines\r\n"},
        {"c:\\dir\\new", "v=c:\\\\dir\\\\new\r\n"},
        {"ends in \\", "v=ends in \\\\\r\n"},
    };
    for (const Case& c : cases) {
        Bloque b;
        b.set(QStringLiteral("v"), QString::fromUtf8(c.value));
        EXPECT_EQ(b.encoded().toStdString(), c.encoded) << c.value;
        EXPECT_EQ(Bloque::parseEncoded(b.encoded()).value(QStringLiteral("v")).toStdString(),
                  c.value);
    }
}

TEST(Bloque, ReadingANameTwiceKeepsItsFirstPlaceAndTakesTheLastValue) {
    struct Case {
        const char* text;
        const char* lines;
    };
    // The last case repeats a name as Ñ and ñ, so ignoring case must reach beyond ASCII.
    const Case cases[] = {
        {"a=1\r\nb=2\r\nA=3\r\n", "a=3\r\nb=2\r\n"},
        {"Precio=1\r\nprecio=2\r\nPRECIO=3\r\n", "Precio=3\r\n"},
        {"x=1\r\ny=2\r\nz=3\r\n", "x=1\r\ny=2\r\nz=3\r\n"},
        {"\xc3\x91u=1\r\n\xc3\xb1U=2\r\n", "\xc3\x91u=2\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Bloque::parse(QString::fromUtf8(c.text)).text().toStdString(), c.lines) << c.text;
        EXPECT_EQ(Bloque::parseEncoded(QString::fromUtf8(c.text)).text().toStdString(), c.lines)
            << c.text;
    }
}

TEST(Bloque, AppendAddsALineAtTheEndWithoutLookingForTheName) {
    Bloque b;
    b.reserve(3);
    b.append(QStringLiteral("a"), QStringLiteral("1"));
    b.append(QStringLiteral("#k1"), QStringLiteral("x\ny"));
    b.set(QStringLiteral("A"), QStringLiteral("2"));
    // text() leaves the line feed inside the value bare, so only encoded() can carry such a value
    // through a parse.
    EXPECT_EQ(b.text().toStdString(), "a=2\r\n#k1=x\ny\r\n");
    EXPECT_EQ(b.encoded().toStdString(), "a=2\r\n#k1=x\\ny\r\n");
}
