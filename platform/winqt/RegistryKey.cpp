/*
 * Gives Qt code access to registry keys by turning QString names and paths into UTF-8 and handing
 * them to the free functions of wincore. Typed reads pass through read(), which fetches the value,
 * and then check its type; typed writes build a RegistryValue and pass through write(). The batch
 * instead queues closures over already converted strings, and commit() runs them in the order they
 * were added, inside one updateHive call.
 */
#include "winqt/RegistryKey.h"

#include "winqt/QtPaths.h"

namespace sa::win {

// The path is normalised once here, so the other methods can pass m_path on as it is.
RegistryKey::RegistryKey(RootKey root, const QString& path)
    : m_root(root), m_path(normalizeKeyPath(toStdString(path))) {}

// The check holds for this moment alone: a key removed later still has a RegistryKey naming it,
// whose exists() then answers false.
std::optional<RegistryKey> RegistryKey::open(RootKey root, const QString& path) {
    RegistryKey key(root, path);
    if (!key.exists())
        return std::nullopt;
    return key;
}

RegistryKey RegistryKey::create(RootKey root, const QString& path) {
    RegistryKey key(root, path);
    // A key already present is left as it is, without a call that changes the hive.
    if (!key.exists())
        createRegistryKey(root, key.m_path);
    return key;
}

QString RegistryKey::path() const {
    return toQString(m_path);
}

bool RegistryKey::exists() const {
    return registryKeyExists(m_root, m_path);
}

QStringList RegistryKey::valueNames() const {
    QStringList out;
    for (const auto& name : registryValueNames(m_root, m_path))
        out << toQString(name);
    return out;
}

QStringList RegistryKey::subKeyNames() const {
    QStringList out;
    for (const auto& name : registrySubKeyNames(m_root, m_path))
        out << toQString(name);
    return out;
}

// A value of whatever type counts, since read() does not look at the type.
bool RegistryKey::valueExists(const QString& name) const {
    return read(name).has_value();
}

std::optional<RegistryType> RegistryKey::valueType(const QString& name) const {
    auto value = read(name);
    if (!value)
        return std::nullopt;
    return value->type;
}

std::optional<RegistryValue> RegistryKey::read(const QString& name) const {
    return registryValue(m_root, m_path, toStdString(name));
}

std::optional<QString> RegistryKey::readString(const QString& name) const {
    auto value = read(name);
    // An ExpandString comes back as stored: "%HOME%" is returned as that text, not as the folder
    // it names.
    if (!value ||
        (value->type != RegistryType::String && value->type != RegistryType::ExpandString))
        return std::nullopt;
    return toQString(value->text);
}

std::optional<quint32> RegistryKey::readDWord(const QString& name) const {
    auto value = read(name);
    if (!value || value->type != RegistryType::DWord)
        return std::nullopt;
    return static_cast<quint32>(value->number);
}

// Missing and wrongly typed values give nullopt, so a result of false means a stored 0. A stored 2
// reads as true.
std::optional<bool> RegistryKey::readBool(const QString& name) const {
    auto number = readDWord(name);
    if (!number)
        return std::nullopt;
    return *number != 0;
}

std::optional<QByteArray> RegistryKey::readBinary(const QString& name) const {
    auto value = read(name);
    if (!value || value->type != RegistryType::Binary)
        return std::nullopt;
    // The length is passed along, so zero bytes inside the data do not end it: the bytes 0, 1, 2
    // give an array of size 3.
    return QByteArray(value->bytes.data(), static_cast<qsizetype>(value->bytes.size()));
}

void RegistryKey::write(const QString& name, const RegistryValue& value) {
    setRegistryValue(m_root, m_path, toStdString(name), value);
}

void RegistryKey::writeString(const QString& name, const QString& value) {
    write(name, RegistryValue::string(toStdString(value)));
}

void RegistryKey::writeExpandString(const QString& name, const QString& value) {
    write(name, RegistryValue::expandString(toStdString(value)));
}

void RegistryKey::writeDWord(const QString& name, quint32 value) {
    write(name, RegistryValue::dword(value));
}

void RegistryKey::writeBool(const QString& name, bool value) {
    write(name, RegistryValue::dword(value ? 1 : 0));
}

void RegistryKey::writeBinary(const QString& name, const QByteArray& value) {
    // The view borrows the bytes of `value`, with their explicit length, so embedded zeros are
    // kept.
    write(name, RegistryValue::binary(
                    std::string_view(value.constData(), static_cast<std::size_t>(value.size()))));
}

bool RegistryKey::deleteValue(const QString& name) {
    return deleteRegistryValue(m_root, m_path, toStdString(name));
}

bool RegistryKey::remove() {
    return deleteRegistryKey(m_root, m_path);
}

// ---------------------------------------------------------------------------

void RegistryBatch::setValue(const QString& path, const QString& name, const RegistryValue& value) {
    // The edit acts on the hive directly and so needs the path with its root already worked in.
    // The closure captures copies of the strings and the value, not the batch, so the caller's
    // arguments may be gone by the time commit() runs.
    std::string full = hivePath(m_root, toStdString(path));
    std::string n = toStdString(name);
    m_edits.push_back([=](RegistryHive& hive) { hive.setValue(full, n, value); });
}

void RegistryBatch::setString(const QString& path, const QString& name, const QString& value) {
    setValue(path, name, RegistryValue::string(toStdString(value)));
}

void RegistryBatch::setDWord(const QString& path, const QString& name, quint32 value) {
    setValue(path, name, RegistryValue::dword(value));
}

void RegistryBatch::setBool(const QString& path, const QString& name, bool value) {
    setDWord(path, name, value ? 1 : 0);
}

// Takes its place in the queue like the other edits: setting a value and then deleting it in one
// batch runs the deletion last.
void RegistryBatch::deleteValue(const QString& path, const QString& name) {
    std::string full = hivePath(m_root, toStdString(path));
    std::string n = toStdString(name);
    m_edits.push_back([=](RegistryHive& hive) { hive.deleteValue(full, n); });
}

void RegistryBatch::createKey(const QString& path) {
    std::string full = hivePath(m_root, toStdString(path));
    m_edits.push_back([=](RegistryHive& hive) { hive.createKey(full); });
}

void RegistryBatch::commit() {
    // An empty batch returns without calling updateHive.
    if (m_edits.empty())
        return;
    // The edits leave the batch before the hive is touched. If updateHive throws, they are not
    // kept for another commit(), and the caller has to queue them again.
    auto edits = std::move(m_edits);
    // A moved-from vector has an unspecified content; clearing it makes isEmpty() true.
    m_edits.clear();
    updateHive(m_root, [&](RegistryHive& hive) {
        for (const auto& edit : edits)
            edit(hive);
    });
}

}  // namespace sa::win
