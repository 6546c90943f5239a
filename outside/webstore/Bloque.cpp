#include "webstore/Bloque.h"

namespace sa::webstore {
namespace {

QString escape(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else
            out += c;
    }
    return out;
}

QString unescape(const QString& value) {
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

Bloque parseLines(const QString& text, bool decode) {
    Bloque b;
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        QString value = line.mid(eq + 1).toString();
        b.set(line.left(eq).toString(), decode ? unescape(value) : value);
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
    QString out;
    for (const auto& [name, value] : m_lines)
        out += name + u'=' + escape(value) + QStringLiteral("\r\n");
    return out;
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
