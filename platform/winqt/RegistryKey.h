#pragma once
// RegistryKey: one key of the registry (see Registry.h and RegistryHive.h in wincore
// for the hives, their files and their format), with QString names and values.
//
// A RegistryKey names a root and a key path; it holds no data. Every read loads the
// hive file, so it sees what other processes wrote; every write is a locked
// read-modify-write of the hive, so writers in several processes lose nothing. A read
// answers nothing when the key or the value is missing, or when the value has another
// type (reading a number as text fails as it does on Windows). Writes throw
// RegistryError when the hive cannot be written. Names are compared without regard to
// case. The key's default value has the empty name.
//
// RegistryBatch collects writes to one root and applies them in a single locked
// round, for the many values a window saves at once.

#include "win/Registry.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace sa::win {

class RegistryKey {
public:
    // Names a key; nothing is read or written.
    RegistryKey(RootKey root, const QString& path);
    // The key when it exists (the registry's open without creating).
    static std::optional<RegistryKey> open(RootKey root, const QString& path);
    // The key, created with its parents when missing.
    static RegistryKey create(RootKey root, const QString& path);

    RootKey root() const { return m_root; }
    QString path() const;
    bool exists() const;
    QStringList valueNames() const;
    QStringList subKeyNames() const;
    bool hasValues() const { return !valueNames().isEmpty(); }
    bool valueExists(const QString& name) const;
    std::optional<RegistryType> valueType(const QString& name) const;

    std::optional<QString> readString(const QString& name) const;  // String, ExpandString
    std::optional<quint32> readDWord(const QString& name) const;
    // A registry boolean: a DWord, true when not zero.
    std::optional<bool> readBool(const QString& name) const;
    std::optional<QByteArray> readBinary(const QString& name) const;

    void writeString(const QString& name, const QString& value);
    void writeExpandString(const QString& name, const QString& value);
    void writeDWord(const QString& name, quint32 value);
    void writeBool(const QString& name, bool value);  // DWord 1 / 0
    void writeBinary(const QString& name, const QByteArray& value);
    bool deleteValue(const QString& name);
    // Deletes the key with its subkeys; false when it did not exist.
    bool remove();

private:
    std::optional<RegistryValue> read(const QString& name) const;
    void write(const QString& name, const RegistryValue& value);

    RootKey m_root;
    std::string m_path;  // normalised, relative to the root
};

class RegistryBatch {
public:
    explicit RegistryBatch(RootKey root) : m_root(root) {}
    void setValue(const QString& path, const QString& name, const RegistryValue& value);
    void setString(const QString& path, const QString& name, const QString& value);
    void setDWord(const QString& path, const QString& name, quint32 value);
    void setBool(const QString& path, const QString& name, bool value);
    void deleteValue(const QString& path, const QString& name);
    void createKey(const QString& path);
    bool isEmpty() const { return m_edits.empty(); }
    // Applies every change in one locked round and forgets them; throws RegistryError.
    void commit();

private:
    RootKey m_root;
    std::vector<std::function<void(RegistryHive&)>> m_edits;
};

}  // namespace sa::win
