/*
 * Passes each call on to the wrapped IniFile, turning QString arguments into std::string and
 * results back into Qt types. The only state is m_file, so parsing, locking and saving stay there,
 * and errors it throws pass through unchanged. Changes to the conversions affect section names,
 * keys and values alike.
 */
#include "winqt/QtIniFile.h"

#include "winqt/QtPaths.h"

namespace sa::win {
namespace {

QStringList toList(const std::vector<std::string>& names) {
    QStringList out;
    for (const auto& name : names)
        out << toQString(name);
    return out;
}

}  // namespace

QtIniFile::QtIniFile(const QString& path, IniFile::Options options)
    : m_file(std::filesystem::path(toStdString(path)), options) {}

QString QtIniFile::path() const {
    return toQString(m_file.path().string());
}

QString QtIniFile::readString(const QString& section, const QString& key,
                              const QString& defaultValue) const {
    // Looks the value up in a freshly loaded document, so the default is returned only when the
    // lookup finds nothing, and then without any conversion.
    auto value = m_file.load().value(toStdString(section), toStdString(key));
    return value ? toQString(*value) : defaultValue;
}

int QtIniFile::readInteger(const QString& section, const QString& key, int defaultValue) const {
    return m_file.readInteger(toStdString(section), toStdString(key), defaultValue);
}

bool QtIniFile::readBool(const QString& section, const QString& key, bool defaultValue) const {
    return m_file.readBool(toStdString(section), toStdString(key), defaultValue);
}

bool QtIniFile::sectionExists(const QString& section) const {
    return m_file.sectionExists(toStdString(section));
}

bool QtIniFile::valueExists(const QString& section, const QString& key) const {
    return m_file.valueExists(toStdString(section), toStdString(key));
}

QStringList QtIniFile::readSections() const {
    return toList(m_file.readSections());
}

QStringList QtIniFile::readSection(const QString& section) const {
    return toList(m_file.readSection(toStdString(section)));
}

QList<QPair<QString, QString>> QtIniFile::readSectionValues(const QString& section) const {
    QList<QPair<QString, QString>> out;
    // A list of pairs, unlike a map, keeps the order and any repeated keys that IniFile hands
    // over.
    for (const auto& [key, value] : m_file.readSectionValues(toStdString(section)))
        out.append({toQString(key), toQString(value)});
    return out;
}

// Every write is a separate locked save, so values that must change together belong in one
// update() call.
void QtIniFile::writeString(const QString& section, const QString& key, const QString& value) {
    m_file.writeString(toStdString(section), toStdString(key), toStdString(value));
}

// Accepts 64 bits although readInteger returns int: 3000000000 can be written but does not fit
// that result.
void QtIniFile::writeInteger(const QString& section, const QString& key, qint64 value) {
    m_file.writeInteger(toStdString(section), toStdString(key), value);
}

void QtIniFile::writeBool(const QString& section, const QString& key, bool value) {
    m_file.writeBool(toStdString(section), toStdString(key), value);
}

void QtIniFile::deleteKey(const QString& section, const QString& key) {
    m_file.deleteKey(toStdString(section), toStdString(key));
}

void QtIniFile::eraseSection(const QString& section) {
    m_file.eraseSection(toStdString(section));
}

}  // namespace sa::win
