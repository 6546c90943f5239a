/*
 * Moves a form's property values to and from the registry, driven by the text lines in Items. Load
 * and Save both parse a line, find its component and property, and skip it when either is missing.
 * Load applies each value as it goes, while Save gathers the values in a batch and commits once at
 * the end.
 */
#include "ui/IniOut.h"

#include "ui/FormProperties.h"
#include "winqt/RegistryKey.h"

#include <QFileInfo>

namespace sa::ui {
namespace {

// No value means a root without usable keys: Load then falls back to the defaults and Save returns
// at once.
std::optional<sa::win::RootKey> rootKeyOf(TRegRoots root) {
    using sa::win::RootKey;
    switch (root) {
        case TRegRoots::CLASSES_ROOT:
            return RootKey::ClassesRoot;
        case TRegRoots::CURRENT_USER:
            return RootKey::CurrentUser;
        case TRegRoots::LOCAL_MACHINE:
            return RootKey::LocalMachine;
        case TRegRoots::USERS:
            return RootKey::Users;
        case TRegRoots::CURRENT_CONFIG:
            return RootKey::CurrentConfig;
        case TRegRoots::PERFORMANCE_DATA:
        case TRegRoots::DYN_DATA:
            break;
    }
    return std::nullopt;
}

}  // namespace

// Unlike QString::trimmed, this cuts by code value alone: tabs, control characters and the space
// (32) go, but a no-break space (160) stays. Text made only of such characters gives an empty
// string.
QString RecortaEspacios(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() < 33)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() < 33)
        --end;
    return text.mid(begin, end - begin);
}

bool IniOutLine::ignored() const {
    return component.isEmpty() && property.isEmpty() && key.isEmpty() && valueName.isEmpty();
}

QString iniOutField(const QString& line, int n) {
    // With "a; b ;;d", field 1 is "b", field 2 is empty, and field 5 is empty because the line
    // ends before it. There is no quoting, so no field can contain a semicolon.
    return RecortaEspacios(line.section(QLatin1Char(';'), n, n));
}

IniOutLine parseIniOutLine(const QString& line) {
    return {iniOutField(line, 0), iniOutField(line, 1), iniOutField(line, 2), iniOutField(line, 3),
            iniOutField(line, 4), iniOutField(line, 5), iniOutField(line, 6)};
}

TIniOut::TIniOut(QObject* owner) : QObject(owner), m_owner(owner) {}

void TIniOut::setFileName(const QString& name) {
    if (name.isEmpty()) {
        m_fileName.clear();
        return;
    }
    const QFileInfo info(name);
    const QString suffix = info.suffix();
    QString base = name;
    // The extra 1 is the dot: "datos.cfg" loses four characters and becomes "DATOS.INI". A name
    // that starts with a dot keeps all of it, so ".cfg" becomes ".CFG.INI".
    if (!suffix.isEmpty() && !info.fileName().startsWith(QLatin1Char('.')))
        base.chop(suffix.size() + 1);
    m_fileName = (base + QStringLiteral(".INI")).toUpper();
}

void TIniOut::Load() {
    const std::optional<sa::win::RootKey> root = rootKeyOf(RegistryRoot);
    for (const QString& text : Items) {
        const IniOutLine line = parseIniOutLine(text);
        if (line.ignored())
            continue;
        QObject* component = findComponent(m_owner, line.component);
        if (!component)
            continue;
        std::unique_ptr<PropertyText> property = findProperty(component, line.property);
        if (!property)
            continue;
        try {
            // The default stands unless the key opens and holds the value.
            QString value = line.defaultValue;
            std::optional<sa::win::RegistryKey> key;
            if (root)
                key = sa::win::RegistryKey::open(*root, line.key);
            if (key && key->valueExists(line.valueName)) {
                const std::optional<QString> stored = key->readString(line.valueName);
                if (!stored)
                    continue;  // a value of another type: the line fails
                value = *stored;
            }
            property->setText(value);
        } catch (const std::exception&) {
            // One line's failure never stops the others.
        }
    }
}

void TIniOut::Save() {
    const std::optional<sa::win::RootKey> root = rootKeyOf(RegistryRoot);
    if (!root)
        return;
    sa::win::RegistryBatch batch(*root);
    for (const QString& text : Items) {
        const IniOutLine line = parseIniOutLine(text);
        if (line.ignored() || line.loadOnly())
            continue;
        QObject* component = findComponent(m_owner, line.component);
        if (!component)
            continue;
        std::unique_ptr<PropertyText> property = findProperty(component, line.property);
        if (!property)
            continue;
        try {
            // A property whose text cannot be read is left out of the batch; the values already
            // gathered stay in it.
            batch.setString(line.key, line.valueName, property->text());
        } catch (const std::exception&) {
        }
    }
    try {
        batch.commit();
    } catch (const std::exception&) {
        // The settings stay as they were; the form works on.
    }
}

}  // namespace sa::ui
