#pragma once
// A block of name=value lines, the form in which the transmission library and its
// callers, and the simulated web store and the library, exchange everything.
//
// Layout. Each line is "name=value" ended by CR LF; the first "=" separates the name
// from the value, so a value may hold "=". Reading accepts a bare LF as well and
// skips lines without "=". Names compare without regard to case; the order of the
// lines is kept and a name set again keeps its place.
//
// Two forms of text:
//   text()/parse()          the lines as they stand (the blocks of the library's
//                           exports, whose values never hold a line break)
//   encoded()/parseEncoded() values escaped so that any text survives: "\" is written
//                           "\\", CR "\r" and LF "\n" (rows of the web store and of
//                           transmission packages, whose free texts may hold line breaks)

#include <QList>
#include <QString>

#include <utility>

namespace sa::webstore {

class Bloque {
public:
    Bloque() = default;
    static Bloque parse(const QString& text);
    static Bloque parseEncoded(const QString& text);

    QString text() const;
    QString encoded() const;
    // Adds to `out` the one line that encoded() makes of `name` and `value`: for
    // writing a row's encoded text straight from its fields, without a block between.
    static void appendEncoded(QString& out, QStringView name, QStringView value);
    // The value of one encoded line (what follows its "="), unescaped: for reading a
    // single line without parsing a block.
    static QString decodedValue(QStringView value);

    bool isEmpty() const { return m_lines.isEmpty(); }
    bool contains(const QString& name) const;
    // The value of `name`; empty when the block has no such line.
    QString value(const QString& name) const;
    void set(const QString& name, const QString& value);
    // Adds a line without looking for `name` among the lines already there: for
    // building a block whose names the caller knows are distinct (the fields of one
    // row, the marks "#..." that no field name can take). set() keeps the invariant
    // for any other name.
    void append(const QString& name, const QString& value) { m_lines.append({name, value}); }
    void reserve(qsizetype lines) { m_lines.reserve(lines); }
    void remove(const QString& name);
    const QList<std::pair<QString, QString>>& lines() const { return m_lines; }

private:
    QList<std::pair<QString, QString>> m_lines;
};

}  // namespace sa::webstore
