/*
 * Turns booleans, colours, cursors, sets, lists and fonts into settings text and back. Colours
 * pass through a ColorNumber in both directions: text to number to QColor when read, the reverse
 * when written. Colours and cursors are looked up in fixed tables scanned from the top, so the
 * order of the entries decides which name is written when several fit. System colours are resolved
 * against the application palette at the moment of the call, so the same text can give another
 * QColor after a palette change. The font functions build on the colour and set functions.
 */
#include "ui/VclText.h"

#include <QGuiApplication>
#include <QPalette>
#include <cmath>

namespace sa::ui::vcl {
namespace {

// The low byte is red, the reverse of the usual web notation: clRed is 0x0000FF and clBlue
// 0xFF0000.
struct NamedColor {
    const char* name;
    ColorNumber value;
};

// The top bit marks a system colour, whose index is in the low byte. kNone and kDefault lack that
// bit and lie above 0xFFFFFF, so neither can be mistaken for a system colour or a plain one.
constexpr ColorNumber kSystem = 0x80000000u;
constexpr ColorNumber kNone = 0x1FFFFFFFu;
constexpr ColorNumber kDefault = 0x20000000u;

// Identifiers in the order a number is named by (the first match wins).
const NamedColor kColors[] = {
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clScrollBar", kSystem | 0},
    {"clBackground", kSystem | 1},
    {"clActiveCaption", kSystem | 2},
    {"clInactiveCaption", kSystem | 3},
    {"clMenu", kSystem | 4},
    {"clWindow", kSystem | 5},
    {"clWindowFrame", kSystem | 6},
    {"clMenuText", kSystem | 7},
    {"clWindowText", kSystem | 8},
    {"clCaptionText", kSystem | 9},
    {"clActiveBorder", kSystem | 10},
    {"clInactiveBorder", kSystem | 11},
    {"clAppWorkSpace", kSystem | 12},
    {"clHighlight", kSystem | 13},
    {"clHighlightText", kSystem | 14},
    {"clBtnFace", kSystem | 15},
    {"clBtnShadow", kSystem | 16},
    {"clGrayText", kSystem | 17},
    {"clBtnText", kSystem | 18},
    {"clInactiveCaptionText", kSystem | 19},
    {"clBtnHighlight", kSystem | 20},
    {"cl3DDkShadow", kSystem | 21},
    {"cl3DLight", kSystem | 22},
    {"clInfoText", kSystem | 23},
    {"clInfoBk", kSystem | 24},
    {"clHotLight", kSystem | 26},
    {"clGradientActiveCaption", kSystem | 27},
    {"clGradientInactiveCaption", kSystem | 28},
    {"clMenuHighlight", kSystem | 29},
    {"clMenuBar", kSystem | 30},
    {"clNone", kNone},
    {"clDefault", kDefault},
    // Accepted when read, never written (the names above come first).
    {"clLtGray", 0xC0C0C0},
    {"clDkGray", 0x808080},
};

// Several indices share one role, so the mapping cannot be inverted by role alone. `group` is an
// output: Active for every index except 17, the grey text, which takes the Disabled text colour.
// An index not listed, such as 25, falls back to Window.
QPalette::ColorRole roleOfSystemColor(int index, QPalette::ColorGroup& group) {
    group = QPalette::Active;
    switch (index) {
        case 0:
        case 15:
            return QPalette::Button;
        case 1:
        case 4:
        case 10:
        case 11:
        case 30:
            return QPalette::Window;
        case 2:
        case 13:
        case 27:
        case 29:
            return QPalette::Highlight;
        case 3:
        case 28:
            return QPalette::Mid;
        case 5:
            return QPalette::Base;
        case 6:
        case 21:
            return QPalette::Shadow;
        case 7:
        case 8:
        case 19:
            return QPalette::WindowText;
        case 9:
        case 14:
            return QPalette::HighlightedText;
        case 12:
        case 16:
            return QPalette::Dark;
        case 17:
            group = QPalette::Disabled;
            return QPalette::Text;
        case 18:
            return QPalette::ButtonText;
        case 20:
            return QPalette::Light;
        case 22:
            return QPalette::Midlight;
        case 23:
            return QPalette::ToolTipText;
        case 24:
            return QPalette::ToolTipBase;
        case 26:
            return QPalette::Link;
        default:
            return QPalette::Window;
    }
}

QPalette appPalette() {
    return QGuiApplication::palette();
}

// `value` serves for reading numbers, `shape` for both directions. Names may share either one:
// crSizeAll and crSize have the same number and the same shape.
struct NamedCursor {
    const char* name;
    int value;
    Qt::CursorShape shape;
};

// In the order a shape is named by (the first match wins).
const NamedCursor kCursors[] = {
    {"crDefault", 0, Qt::ArrowCursor},
    {"crNone", -1, Qt::BlankCursor},
    {"crArrow", -2, Qt::ArrowCursor},
    {"crCross", -3, Qt::CrossCursor},
    {"crIBeam", -4, Qt::IBeamCursor},
    {"crSizeNESW", -6, Qt::SizeBDiagCursor},
    {"crSizeNS", -7, Qt::SizeVerCursor},
    {"crSizeNWSE", -8, Qt::SizeFDiagCursor},
    {"crSizeWE", -9, Qt::SizeHorCursor},
    {"crUpArrow", -10, Qt::UpArrowCursor},
    {"crHourGlass", -11, Qt::WaitCursor},
    {"crDrag", -12, Qt::DragCopyCursor},
    {"crNoDrop", -13, Qt::ForbiddenCursor},
    {"crHSplit", -14, Qt::SplitHCursor},
    {"crVSplit", -15, Qt::SplitVCursor},
    {"crMultiDrag", -16, Qt::DragCopyCursor},
    {"crSQLWait", -17, Qt::WaitCursor},
    {"crNo", -18, Qt::ForbiddenCursor},
    {"crAppStart", -19, Qt::BusyCursor},
    {"crHelp", -20, Qt::WhatsThisCursor},
    {"crHandPoint", -21, Qt::PointingHandCursor},
    {"crSizeAll", -22, Qt::SizeAllCursor},
    {"crSize", -22, Qt::SizeAllCursor},
};

// Reads decimal, or hexadecimal after "$": "$FF" is 255. The 64-bit result lets callers see values
// beyond 32 bits and check the range themselves. Empty text, a lone "$" or trailing letters give
// nullopt.
std::optional<qint64> integerFromText(const QString& text) {
    const QString t = text.trimmed();
    bool ok = false;
    qint64 value = 0;
    if (t.startsWith(QLatin1Char('$')))
        value = t.mid(1).toLongLong(&ok, 16);
    else
        value = t.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

// fontText and applyFontText address these by position, so both must change if the order does.
const char* const kFontStyles[] = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};

}  // namespace

QString boolText(bool value) {
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// Looks at the first character alone and does not trim, so " 1" reads as false.
bool boolFromText(const QString& text) {
    if (text.isEmpty())
        return false;
    const QChar c = text.at(0);
    return c == '1' || c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

QString colorNumberText(ColorNumber color) {
    for (const NamedColor& c : kColors)
        if (c.value == color)
            return QString::fromLatin1(c.name);
    // The signed cast makes an unnamed system colour negative: 0x80000019 is written
    // "-2147483623".
    return QString::number(static_cast<qint32>(color));
}

std::optional<ColorNumber> colorNumberFromText(const QString& text) {
    const QString t = text.trimmed();
    for (const NamedColor& c : kColors)
        if (t.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return c.value;
    const std::optional<qint64> number = integerFromText(t);
    // The range spans signed and unsigned 32-bit forms, because both occur for system colours:
    // "-2147483633" and "$8000000F" both become 0x8000000F, clBtnFace.
    if (!number || *number < INT32_MIN || *number > UINT32_MAX)
        return std::nullopt;
    return static_cast<ColorNumber>(*number);
}

QColor toQColor(ColorNumber color) {
    // The two special numbers must be caught before the bytes are split: clNone would come out as
    // white and clDefault as black.
    if (color == kNone)
        return QColor(Qt::transparent);
    if (color == kDefault)
        return QColor();
    if (color & kSystem) {
        QPalette::ColorGroup group;
        const QPalette::ColorRole role = roleOfSystemColor(int(color & 0xFF), group);
        return appPalette().color(group, role);
    }
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

// Invalid and fully transparent colours map back to clDefault and clNone. Any other alpha is
// dropped, since a colour number has no place for it.
ColorNumber fromQColor(const QColor& color) {
    if (!color.isValid())
        return kDefault;
    if (color.alpha() == 0)
        return kNone;
    // QColor(166, 202, 240) packs to 0xF0CAA6, which is clSkyBlue.
    const ColorNumber plain = ColorNumber(color.red()) | (ColorNumber(color.green()) << 8) |
                              (ColorNumber(color.blue()) << 16);
    // Fixed names go before system ones, so a white window background is written "clWhite" and not
    // "clWindow", and no longer follows the palette once read back.
    for (const NamedColor& c : kColors)
        if (c.value == plain)
            return plain;
    // Where system colours share a role, the earlier entry is returned: clScrollBar stands before
    // clBtnFace. rgb() leaves alpha out of the comparison.
    for (const NamedColor& c : kColors)
        if ((c.value & kSystem) && c.value != kNone && c.value != kDefault &&
            toQColor(c.value).rgb() == color.rgb())
            return c.value;
    return plain;
}

QString colorText(const QColor& color) {
    return colorNumberText(fromQColor(color));
}

// nullopt means unreadable text. "clDefault" is readable and gives an optional holding an invalid
// QColor, so callers must tell the two apart.
std::optional<QColor> colorFromText(const QString& text) {
    const std::optional<ColorNumber> number = colorNumberFromText(text);
    if (!number)
        return std::nullopt;
    return toQColor(*number);
}

// The first entry with the shape wins: the plain arrow is written "crDefault", not "crArrow", and
// the wait cursor "crHourGlass", not "crSQLWait". A shape missing from the table is written
// "crDefault" too.
QString cursorText(Qt::CursorShape shape) {
    for (const NamedCursor& c : kCursors)
        if (c.shape == shape)
            return QString::fromLatin1(c.name);
    return QStringLiteral("crDefault");
}

std::optional<Qt::CursorShape> cursorFromText(const QString& text) {
    const QString t = text.trimmed();
    for (const NamedCursor& c : kCursors)
        if (t.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return c.shape;
    const std::optional<qint64> number = integerFromText(t);
    if (!number)
        return std::nullopt;
    // A number without an entry, such as -5, is refused instead of becoming the default cursor.
    for (const NamedCursor& c : kCursors)
        if (c.value == *number)
            return c.shape;
    return std::nullopt;
}

QString setText(const QStringList& members) {
    return QLatin1Char('[') + members.join(QLatin1Char(',')) + QLatin1Char(']');
}

// The result follows the order of `names`, not of the text, and holds a name once however often it
// occurs. The search is case-sensitive and matches parts of words, so a name contained in another
// one counts as present with it.
QStringList setMembers(const QStringList& names, const QString& text) {
    QStringList out;
    for (const QString& name : names)
        if (text.contains(name))
            out << name;
    return out;
}

QString listText(const QStringList& lines) {
    return lines.join(QLatin1Char('|'));
}

// One closing "|" counts as a terminator, so "a|b|" and "a|b" both give two lines, and a last line
// that is empty does not survive a round trip. Empty text is an empty list, whereas split would
// give one empty line.
QStringList listFromText(const QString& text) {
    if (text.isEmpty())
        return {};
    QString t = text;
    if (t.endsWith(QLatin1Char('|')))
        t.chop(1);
    return t.split(QLatin1Char('|'));
}

QString fontText(const QFont& font, const QColor& color) {
    // The palette's text colour is tested first; otherwise black text would be written "clBlack"
    // by colorText and stop following the palette.
    const QString colorName = color.rgb() == appPalette().color(QPalette::WindowText).rgb()
                                  ? QStringLiteral("clWindowText")
                                  : colorText(color);
    // A QFont holds its size in points or in pixels and reports -1 for the other, so each value is
    // derived when missing, at 96 dots per inch. 8 points give height -11 (10.67 rounded), and 11
    // pixels give 8 points (8.25 rounded).
    const int points = font.pointSize() > 0 ? font.pointSize() : qRound(font.pixelSize() * 0.75);
    const int height =
        font.pixelSize() > 0 ? -font.pixelSize() : -qRound(font.pointSizeF() * 96.0 / 72.0);
    QStringList style;
    if (font.bold())
        style << kFontStyles[0];
    if (font.italic())
        style << kFontStyles[1];
    if (font.underline())
        style << kFontStyles[2];
    if (font.strikeOut())
        style << kFontStyles[3];
    return QStringList{QStringLiteral("1"),
                       colorName,
                       QString::number(height),
                       font.family(),
                       font.fixedPitch() ? QStringLiteral("fpFixed") : QStringLiteral("fpDefault"),
                       QString::number(points),
                       setText(style)}
        .join(QLatin1Char('|'));
}

// Fields are applied one by one straight into `font` and `color`, so a caller who wants all or
// nothing must pass copies. Fields after the seventh are ignored. Empty text still counts as one
// empty field, which fails as Charset and gives false.
bool applyFontText(const QString& text, QFont& font, QColor& color) {
    const QStringList fields = text.split(QLatin1Char('|'));
    for (int i = 0; i < fields.size() && i < 7; ++i) {
        const QString& f = fields.at(i);
        bool ok = true;
        switch (i) {
            case 0:  // Charset: kept by the font system
                f.toInt(&ok);
                break;
            case 1: {
                const std::optional<QColor> c = colorFromText(f);
                ok = c.has_value();
                if (ok)
                    color = *c;
                break;
            }
            case 2: {
                const int height = f.toInt(&ok);
                // The sign is ignored, and 0 is accepted but leaves the size alone.
                if (ok && height != 0)
                    font.setPixelSize(std::abs(height));
                break;
            }
            case 3:
                font.setFamily(f);
                break;
            case 4:
                // Unlike colour names, these are compared with regard to case. "fpVariable" and
                // "fpDefault" have the same effect, and fontText writes "fpDefault" for both.
                ok = f == QLatin1String("fpDefault") || f == QLatin1String("fpVariable") ||
                     f == QLatin1String("fpFixed");
                if (ok)
                    font.setFixedPitch(f == QLatin1String("fpFixed"));
                break;
            case 5: {
                const int size = f.toInt(&ok);
                // A positive Size replaces the pixel size set from Height, because a QFont keeps
                // just one of them. "1|clRed|-11" ends before this field and stays at 11 pixels;
                // with Size 8 the font ends at 8 points.
                if (ok && size > 0)
                    font.setPointSize(size);
                break;
            }
            case 6: {
                // All four styles are set from the field, so "[]" clears them, while a text
                // without this field leaves them unchanged.
                const QStringList on =
                    setMembers({kFontStyles[0], kFontStyles[1], kFontStyles[2], kFontStyles[3]}, f);
                font.setBold(on.contains(kFontStyles[0]));
                font.setItalic(on.contains(kFontStyles[1]));
                font.setUnderline(on.contains(kFontStyles[2]));
                font.setStrikeOut(on.contains(kFontStyles[3]));
                break;
            }
        }
        if (!ok)
            return false;
    }
    return true;
}

}  // namespace sa::ui::vcl
