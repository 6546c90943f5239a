/*
 * Pins the text forms that the vcl functions give to booleans, colours, cursors, sets, lists and
 * fonts, and the way IniOut lines and settings file names are normalised. Colours go through both
 * directions with the same table, so a change to the writer has to be matched in the reader. The
 * expected strings are exact, separators and order included. The tests share no state and can run
 * in any order.
 */
#include "ui/IniOut.h"
#include "ui/VclText.h"

#include "ui/testing/QtPrinters.h"

#include <gtest/gtest.h>

using namespace sa::ui;

TEST(VclText, BooleansAreOneAndZeroAndReadByTheirFirstCharacter) {
    EXPECT_EQ(vcl::boolText(true), "1");
    EXPECT_EQ(vcl::boolText(false), "0");
    // The first character decides and nothing is trimmed: "" has none and " 1" starts with a
    // blank, so both read as false, while "y" and "Yes" are both true.
    const std::pair<const char*, bool> cases[] = {
        {"1", true},  {"True", true},   {"true", true}, {"Yes", true}, {"y", true},
        {"0", false}, {"False", false}, {"no", false},  {"", false},   {" 1", false},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(vcl::boolFromText(text), value) << text;
}

TEST(VclText, ColoursAreNamedWhenTheyHaveAnIdentifierElseNumbered) {
    struct Case {
        vcl::ColorNumber number;
        const char* text;
    };
    // 0x123456 has no identifier, so it is written in decimal: 1193046. The loop below also reads
    // each text back to the number it came from.
    const Case cases[] = {
        {0x000000, "clBlack"},     {0x808080, "clGray"},   {0x0000FF, "clRed"},
        {0xFF0000, "clBlue"},      {0xC0C0C0, "clSilver"}, {0x80000008, "clWindowText"},
        {0x8000000F, "clBtnFace"}, {0x1FFFFFFF, "clNone"}, {0x123456, "1193046"},
        {0x80000005, "clWindow"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vcl::colorNumberText(c.number), c.text);
        EXPECT_EQ(vcl::colorNumberFromText(c.text), c.number) << c.text;
    }
    // Identifiers in any case, "$" hexadecimal, the aliases; nothing for the rest.
    EXPECT_EQ(vcl::colorNumberFromText("CLWINDOWTEXT"), 0x80000008u);
    EXPECT_EQ(vcl::colorNumberFromText("$00FF00"), 0x00FF00u);
    // An alias is accepted when reading only: this number is written as "clSilver" in the table
    // above.
    EXPECT_EQ(vcl::colorNumberFromText("clLtGray"), 0xC0C0C0u);
    // A negative decimal is taken as a 32-bit pattern: 4294967296 - 2147483643 = 2147483653, which
    // is 0x80000005, the number of clWindow.
    EXPECT_EQ(vcl::colorNumberFromText("-2147483643"), 0x80000005u);
    EXPECT_EQ(vcl::colorNumberFromText("verde"), std::nullopt);
    // A colour number keeps red in its low byte.
    EXPECT_EQ(vcl::toQColor(0x0080FF), QColor(0xFF, 0x80, 0x00));
    EXPECT_EQ(vcl::colorText(QColor(0x80, 0x80, 0x80)), "clGray");
    // Red 0x56 goes into the low byte, green 0x34 into the middle and blue 0x12 on top, giving
    // 0x123456 = 1193046.
    EXPECT_EQ(vcl::colorText(QColor(0x56, 0x34, 0x12)), "1193046");
}

TEST(VclText, CursorsAreReadByIdentifierOrNumber) {
    EXPECT_EQ(vcl::cursorText(Qt::WaitCursor), "crHourGlass");
    EXPECT_EQ(vcl::cursorText(Qt::PointingHandCursor), "crHandPoint");
    EXPECT_EQ(vcl::cursorFromText("crIBeam"), Qt::IBeamCursor);
    EXPECT_EQ(vcl::cursorFromText("-21"), Qt::PointingHandCursor);
    EXPECT_EQ(vcl::cursorFromText("crNothing"), std::nullopt);
}

TEST(VclText, SetsAndListsOfTexts) {
    EXPECT_EQ(vcl::setText({}), "[]");
    EXPECT_EQ(vcl::setText({"fsBold", "fsItalic"}), "[fsBold,fsItalic]");
    // A member counts wherever its name occurs.
    EXPECT_EQ(vcl::setMembers({"akLeft", "akTop", "akRight"}, "[akTop] akRight?"),
              (QStringList{"akTop", "akRight"}));
    EXPECT_EQ(vcl::listText({"uno", "dos", "tres"}), "uno|dos|tres");
    // A final separator closes the last item and does not start an empty fourth one.
    EXPECT_EQ(vcl::listFromText("uno|dos|tres|"), (QStringList{"uno", "dos", "tres"}));
    // Empty text is a list without items, not a list holding one empty item.
    EXPECT_EQ(vcl::listFromText(""), QStringList{});
}

TEST(VclText, AFontIsItsSevenPropertiesInAlphabeticalOrder) {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    // The height is negative and derived from the size: 8 points at 96 dots per inch are 8 * 96 /
    // 72 = 10.67, which matches the rounded 11.
    EXPECT_EQ(vcl::fontText(font, QColor(0x80, 0, 0)),
              "1|clMaroon|-11|MS Sans Serif|fpDefault|8|[]");
    font.setBold(true);
    font.setUnderline(true);
    EXPECT_TRUE(vcl::fontText(font, Qt::red).endsWith("|[fsBold,fsUnderline]"));

    QFont read;
    QColor color;
    // Height and size disagree here on purpose of the check: the later field, 12 points, must win
    // over the -13 before it.
    ASSERT_TRUE(vcl::applyFontText("1|clRed|-13|Arial|fpFixed|12|[fsItalic]", read, color));
    EXPECT_EQ(color, QColor(Qt::red));
    EXPECT_EQ(read.family(), "Arial");
    EXPECT_EQ(read.pointSize(), 12);
    EXPECT_TRUE(read.italic());
    EXPECT_FALSE(read.bold());
    EXPECT_TRUE(read.fixedPitch());
}

TEST(VclText, AShorterFontTextSetsOnlyTheLeadingProperties) {
    QFont font(QStringLiteral("Verdana"));
    font.setPointSize(10);
    font.setBold(true);
    QColor color = Qt::black;
    // Only three fields are given, so the height sets the size: -16 becomes 16 pixels and takes
    // the place of the 10 points.
    ASSERT_TRUE(vcl::applyFontText("1|clGreen|-16", font, color));
    EXPECT_EQ(color, QColor(0, 0x80, 0));
    EXPECT_EQ(font.pixelSize(), 16);
    EXPECT_EQ(font.family(), "Verdana");  // name and the rest untouched
    EXPECT_TRUE(font.bold());
    // A field that does not convert stops there; the fields before it stay applied.
    EXPECT_FALSE(vcl::applyFontText("1|clBlue|grande|Arial", font, color));
    EXPECT_EQ(color, QColor(0, 0, 0xFF));
    EXPECT_EQ(font.family(), "Verdana");
}

TEST(IniOutLine, FieldsAreSplitBySemicolonsAndTrimmedOfControlCharacters) {
    // The literal is split after \x01 because the letters "abc" are hexadecimal digits and would
    // otherwise become part of the escape.
    EXPECT_EQ(RecortaEspacios(QString::fromUtf8(" \t\x01"
                                                "abc def\r\n")),
              "abc def");
    EXPECT_EQ(RecortaEspacios(QString::fromUtf8("\xC3\xB1")), QString::fromUtf8("\xC3\xB1"));
    const IniOutLine line = parseIniOutLine(
        " frmPrincipal ; Height;462; \\Software\\TOLVANE\\StoreAdmin\\Principal ;frmAlto;1;0");
    EXPECT_EQ(line.component, "frmPrincipal");
    EXPECT_EQ(line.property, "Height");
    EXPECT_EQ(line.defaultValue, "462");
    EXPECT_EQ(line.key, "\\Software\\TOLVANE\\StoreAdmin\\Principal");
    EXPECT_EQ(line.valueName, "frmAlto");
    EXPECT_EQ(line.field6, "1");
    EXPECT_FALSE(line.loadOnly());
    EXPECT_FALSE(line.ignored());

    // Fields that a short line does not reach read as empty text.
    const IniOutLine shortLine = parseIniOutLine("chkA;Checked");
    EXPECT_EQ(shortLine.defaultValue, "");
    EXPECT_EQ(shortLine.field7, "");
    EXPECT_TRUE(parseIniOutLine(" ; ;True; ; ;1;1").ignored());
    // The sixth field is 1 here and in the full line above, so that field alone does not make a
    // line load-only.
    EXPECT_TRUE(parseIniOutLine("a;b;c;d;e;1;1").loadOnly());
}

TEST(IniOut, TheFileNameIsKeptUpperCasedWithTheIniExtension) {
    TIniOut settings(nullptr);
    // Only the last extension is replaced: ".bak" gives way to ".INI" and the ".ini" before it
    // stays, hence the doubled ending. The folders are upper-cased too.
    settings.setFileName("/tiendas/Tienda1/tienda.ini.bak");
    EXPECT_EQ(settings.FileName(), "/TIENDAS/TIENDA1/TIENDA.INI.INI");
    settings.setFileName("Opciones");
    EXPECT_EQ(settings.FileName(), "OPCIONES.INI");
}
