#pragma once
// The text forms in which form settings store property values (the format the
// settings in the registry and in INI files already hold), and back.
//
// - Booleans are written "1" / "0" and read true when the text starts with '1', 'T',
//   't', 'Y' or 'y'.
// - Colours are written as their identifier ("clWindowText", "clGray") when they have
//   one, else as the decimal colour number, whose bytes are red, green, blue from the
//   low end; identifiers are read without regard to case, numbers in decimal or as
//   "$" + hexadecimal. System colours ("clBtnFace") stand for the roles of the
//   application's palette.
// - Cursors are written as their identifier ("crHourGlass") and read by identifier or
//   number.
// - Sets are written "[a,b]" ("[]" when empty); a member is read as included when its
//   name occurs anywhere in the text.
// - Lists of texts are their lines joined with "|".
// - A font is its seven properties in alphabetical order joined with "|": Charset,
//   Color, Height (negative: the character height in pixels at 96 dots per inch),
//   Name, Pitch, Size (points), Style, e.g. "1|clWindowText|-11|MS Sans Serif|
//   fpDefault|8|[]"; reading gives the i-th field to the i-th property, so a shorter
//   text sets only the leading ones.

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <optional>

namespace sa::ui::vcl {

QString boolText(bool value);
bool boolFromText(const QString& text);

// A colour number: 0x00BBGGRR, or 0x80000000 | n for the system colour n.
using ColorNumber = quint32;
// The identifier of a colour number, or its decimal text.
QString colorNumberText(ColorNumber color);
std::optional<ColorNumber> colorNumberFromText(const QString& text);
// Colour numbers as Qt colours (system colours through the application palette;
// clNone is transparent, clDefault an invalid colour) and back (a named colour when
// one has exactly these red, green and blue, else a system colour whose palette role
// has them, else the plain number).
QColor toQColor(ColorNumber color);
ColorNumber fromQColor(const QColor& color);
QString colorText(const QColor& color);
std::optional<QColor> colorFromText(const QString& text);

QString cursorText(Qt::CursorShape shape);
std::optional<Qt::CursorShape> cursorFromText(const QString& text);

QString setText(const QStringList& members);
// The names among `names` that occur in `text`.
QStringList setMembers(const QStringList& names, const QString& text);

QString listText(const QStringList& lines);
QStringList listFromText(const QString& text);

// A font with its colour (the text colour of the control that shows it).
QString fontText(const QFont& font, const QColor& color);
// Applies the fields present in `text`; false when a field cannot be converted (the
// fields before it stay applied).
bool applyFontText(const QString& text, QFont& font, QColor& color);

}  // namespace sa::ui::vcl
