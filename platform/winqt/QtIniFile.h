#pragma once
// QtIniFile: the INI file of IniFile.h with QString names and values, for code that
// works in Qt types. Same semantics: every call goes to the file, writes are locked
// read-modify-writes saved atomically, failures of writes throw IniError.

#include "win/IniFile.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

namespace sa::win {

class QtIniFile {
public:
    explicit QtIniFile(const QString& path, IniFile::Options options = {});

    QString path() const;
    IniFile& file() { return m_file; }
    const IniFile& file() const { return m_file; }

    QString readString(const QString& section, const QString& key,
                       const QString& defaultValue = {}) const;
    int readInteger(const QString& section, const QString& key, int defaultValue) const;
    bool readBool(const QString& section, const QString& key, bool defaultValue) const;
    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    QStringList readSections() const;
    QStringList readSection(const QString& section) const;
    QList<QPair<QString, QString>> readSectionValues(const QString& section) const;

    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, qint64 value);
    void writeBool(const QString& section, const QString& key, bool value);
    void deleteKey(const QString& section, const QString& key);
    void eraseSection(const QString& section);
    void update(const std::function<void(IniDocument&)>& edit) { m_file.update(edit); }

private:
    IniFile m_file;
};

}  // namespace sa::win
