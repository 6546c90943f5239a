/*
 * Converts between the text of an ini document and the Qt types, numbers, flags, lists and dates
 * the settings classes use. The readers and writers work on a document already in memory; loading
 * and saving are left to the caller, usually through QtIniFile. Readers answer unusable content
 * with a default or an empty result.
 */
#include "settings/IniComun.h"

namespace sa::storeadmin::detail {

using sa::win::toQString;
using sa::win::toStdString;

sa::win::QtIniFile abreIni(const QString& folder, const char* name) {
    QString path =
        sa::win::withTrailingSlashQ(sa::win::normalizedPath(folder)) + QString::fromUtf8(name);
    // On a case-sensitive file system a name differing in case is another file, so the existing
    // spelling is looked up before opening.
    return sa::win::QtIniFile(sa::win::resolvedNoCase(path));
}

QString texto(const sa::win::IniDocument& doc, const char* section, const QString& key,
              const QString& defaultValue) {
    auto value = doc.value(section, toStdString(key));
    return value ? toQString(*value) : defaultValue;
}

int entero(const sa::win::IniDocument& doc, const char* section, const QString& key,
           int defaultValue) {
    auto value = doc.value(section, toStdString(key));
    if (!value)
        return defaultValue;
    // Text that is not an integer gets the same default as a missing key, so callers cannot tell
    // the two apart.
    return sa::win::parseIniInteger(*value).value_or(defaultValue);
}

// Any non-zero integer counts as true, so "2" does; text that does not parse falls back to the
// default, carried through entero as 1 or 0.
bool booleano(const sa::win::IniDocument& doc, const char* section, const QString& key,
              bool defaultValue) {
    return entero(doc, section, key, defaultValue ? 1 : 0) != 0;
}

void pon(sa::win::IniDocument& doc, const char* section, const QString& key, const QString& value) {
    doc.setValue(section, toStdString(key), toStdString(value));
}

void pon(sa::win::IniDocument& doc, const char* section, const QString& key, int value) {
    doc.setValue(section, toStdString(key), std::to_string(value));
}

// A plain string literal passed as the value would select this overload, because pointer to bool
// ranks above the conversion to QString; text must arrive as a QString.
void pon(sa::win::IniDocument& doc, const char* section, const QString& key, bool value) {
    doc.setValue(section, toStdString(key), value ? "1" : "0");
}

QStringList lista(const sa::win::IniDocument& doc, const QString& section) {
    QStringList out;
    std::string s = toStdString(section);
    for (int i = 1;; ++i) {
        auto value = doc.value(s, std::to_string(i));
        if (!value)
            break;
        out << toQString(*value);
    }
    return out;
}

void ponLista(sa::win::IniDocument& doc, const QString& section, const QStringList& values) {
    std::string s = toStdString(section);
    // Without this, shortening a list from five values to three would leave 4 and 5 in place, and
    // lista would still return them.
    doc.removeSection(s);
    for (int i = 0; i < values.size(); ++i)
        doc.setValue(s, std::to_string(i + 1), toStdString(values[i]));
}

std::optional<QDate> fecha(const QString& text) {
    // Day comes before month, so 03/04/2024 is 3 April. The last format takes dates without
    // leading zeros, such as 5/3/2024.
    for (const char* format : {"yyyy-MM-dd", "dd/MM/yyyy", "d/M/yyyy"}) {
        QDate date = QDate::fromString(text.trimmed(), QString::fromLatin1(format));
        if (date.isValid())
            return date;
    }
    return std::nullopt;
}

// No date becomes empty text, which fecha reads back as no date.
QString textoFecha(const std::optional<QDate>& date) {
    return date ? date->toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

}  // namespace sa::storeadmin::detail
