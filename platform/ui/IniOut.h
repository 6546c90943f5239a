#pragma once
// TIniOut: a form's settings kept in the registry, per user.
//
// A TIniOut belongs to a form (its owner) and holds `Items`, one setting per line of
// seven fields separated by ";", each trimmed of characters below 33 at both ends:
//   1 component name (the owner's own name designates the owner), 2 property name,
//   3 default value, 4 registry key below the root (a leading "\" is allowed),
//   5 value name, 6 not interpreted, 7 "1" = load only, never saved.
// A line whose fields 1, 2, 4 and 5 are all empty is ignored; missing fields are
// empty. Values are registry strings in the text formats of VclText.h; components and
// properties are found as FormProperties.h says.
//
// Load: for each line, find the component and its property (none: next line); when
// the key exists and has the value, apply the stored text, otherwise the default.
// Save: for each line not marked load-only, write the property's text, creating the
// key when missing; all of a form's values are written in one locked round of the
// hive. A line that fails (a text that does not convert, a stored value of another
// type) is skipped and the other lines go on; a hive that cannot be written loses
// that Save and is not reported. The roots PERFORMANCE_DATA and DYN_DATA have no
// keys: every line loads its default and nothing is saved.

#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace sa::ui {

enum class TRegRoots {
    CLASSES_ROOT,
    CURRENT_USER,
    LOCAL_MACHINE,
    USERS,
    PERFORMANCE_DATA,
    CURRENT_CONFIG,
    DYN_DATA,
};

// Characters below 33 removed at both ends.
QString RecortaEspacios(const QString& text);

struct IniOutLine {
    QString component;
    QString property;
    QString defaultValue;
    QString key;
    QString valueName;
    QString field6;
    QString field7;

    bool ignored() const;
    bool loadOnly() const { return field7 == QLatin1String("1"); }
};

// Field n (from 0) of a line: what stands after exactly n separators, trimmed.
QString iniOutField(const QString& line, int n);
IniOutLine parseIniOutLine(const QString& line);

class TIniOut : public QObject {
    Q_OBJECT
public:
    // `owner` is the form whose components the lines name; the TIniOut is its child.
    explicit TIniOut(QObject* owner);

    QStringList Items;
    TRegRoots RegistryRoot = TRegRoots::CURRENT_USER;

    // Kept with its extension changed to ".INI" and upper-cased; not used here.
    QString FileName() const { return m_fileName; }
    void setFileName(const QString& name);

    void Load();
    void Save();

private:
    QObject* m_owner;
    QString m_fileName;
};

}  // namespace sa::ui
