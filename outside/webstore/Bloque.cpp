#include "webstore/Bloque.h"

#include <QSet>
#include <QVarLengthArray>

#include <algorithm>

namespace sa::webstore {
namespace {

bool especial(QChar c) {
    return c == u'\\' || c == u'\r' || c == u'\n';
}

// Appends `value` to `out` with "\\", CR and LF escaped.
void appendEscaped(QString& out, QStringView value) {
    if (std::none_of(value.begin(), value.end(), especial)) {
        out += value;
        return;
    }
    for (QChar c : value) {
        if (c == u'\\')
            out += QLatin1String("\\\\");
        else if (c == u'\r')
            out += QLatin1String("\\r");
        else if (c == u'\n')
            out += QLatin1String("\\n");
        else
            out += c;
    }
}

QString unescape(QStringView value) {
    if (!value.contains(u'\\'))
        return value.toString();
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        QChar c = value[i];
        if (c != u'\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        QChar n = value[++i];
        if (n == u'r')
            out += u'\r';
        else if (n == u'n')
            out += u'\n';
        else
            out += n;
    }
    return out;
}

// A hash of a name that ignores case, worked out without making a folded copy.
size_t hashSinCaso(QStringView name) {
    size_t h = 1469598103934665603ull;
    for (QChar c : name)
        h = (h ^ c.toCaseFolded().unicode()) * 1099511628211ull;
    return h;
}

Bloque parseLines(const QString& text, bool decode) {
    Bloque b;
    // Names seen so far by their hash, so that a repeated name (which keeps its first
    // place and takes the last value, as set() does) is found without comparing every
    // new name with all the earlier ones. Equal hashes fall back to set(). A row has a
    // few dozen names: they are looked for in a list, and in a hash past that.
    constexpr qsizetype kEnLista = 64;
    QVarLengthArray<size_t, kEnLista> lista;
    QSet<size_t> muchos;
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QStringView name = line.left(eq);
        const QStringView raw = line.mid(eq + 1);
        QString value = decode ? unescape(raw) : raw.toString();
        const size_t h = hashSinCaso(name);
        bool visto;
        if (lista.size() < kEnLista) {
            visto = std::find(lista.begin(), lista.end(), h) != lista.end();
            if (!visto)
                lista.append(h);
        } else {
            visto = std::find(lista.begin(), lista.end(), h) != lista.end() || muchos.contains(h);
            if (!visto)
                muchos.insert(h);
        }
        if (visto)
            b.set(name.toString(), value);
        else
            b.append(name.toString(), value);
    }
    return b;
}

}  // namespace

Bloque Bloque::parse(const QString& text) {
    return parseLines(text, false);
}

Bloque Bloque::parseEncoded(const QString& text) {
    return parseLines(text, true);
}

QString Bloque::text() const {
    QString out;
    for (const auto& [name, value] : m_lines)
        out += name + u'=' + value + QStringLiteral("\r\n");
    return out;
}

QString Bloque::encoded() const {
    // Room for the lines as they stand (an escaped value is longer, and rare): the text
    // of a row is made without growing it line by line.
    qsizetype largo = 0;
    for (const auto& [name, value] : m_lines)
        largo += name.size() + value.size() + 3;
    QString out;
    out.reserve(largo);
    for (const auto& [name, value] : m_lines)
        appendEncoded(out, name, value);
    return out;
}

void Bloque::appendEncoded(QString& out, QStringView name, QStringView value) {
    out += name;
    out += u'=';
    appendEscaped(out, value);
    out += QLatin1String("\r\n");
}

QString Bloque::decodedValue(QStringView value) {
    return unescape(value);
}

bool Bloque::contains(const QString& name) const {
    for (const auto& line : m_lines)
        if (line.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString Bloque::value(const QString& name) const {
    for (const auto& line : m_lines)
        if (line.first.compare(name, Qt::CaseInsensitive) == 0)
            return line.second;
    return QString();
}

void Bloque::set(const QString& name, const QString& value) {
    for (auto& line : m_lines)
        if (line.first.compare(name, Qt::CaseInsensitive) == 0) {
            line.second = value;
            return;
        }
    m_lines.append({name, value});
}

void Bloque::remove(const QString& name) {
    m_lines.removeIf(
        [&](const auto& line) { return line.first.compare(name, Qt::CaseInsensitive) == 0; });
}

}  // namespace sa::webstore
