#pragma once
// TIniOut, ErpSync's form settings component: chosen properties of a form's
// components kept in an INI file instead of the registry (the registry component is
// ui/IniOut.h).
//
// `Items` holds one setting per line, fields separated by ";" and each trimmed of
// characters below 33 at both ends: 1 component (the owner's own name designates the
// owner), 2 property, 3 default text, 4 section, 5 key, 6 not interpreted, 7 "1" =
// never saved; further fields are ignored. A line whose component, property, section
// and key are all empty is ignored. Components and properties are found, and values
// turned into text and back, as ui/FormProperties.h says (Booleans "1"/"0", integers
// in decimal, an empty text leaves an integer unchanged, ...).
//
// The file: `setFileName` gives the name the extension ".INI" unless its extension is
// already "ini" in some spelling, and keeps the name otherwise as given. Each Load and
// Save uses the entry of that name that exists in whatever case (WinPaths.h,
// resolveNoCase), so "Tienda.Ini" reads and writes the store's "tienda.ini" and never
// creates a second file beside it; only when none exists does Save create the file,
// spelt as given.
//
// Load reads the file once and gives each line's property the stored value, or the
// line's default when the key is missing; a missing file gives every default. Save
// writes every line not marked "never saved" in one locked read-modify-write of the
// file, saved atomically (win/IniFile.h), so other keys and other stations' writes
// are kept. A line that fails (no such component or property, a text that does not
// convert, a value that cannot stand in an INI file) is skipped and the others go on.
// Without a file name both show "No INI Filename Specified." and do nothing.

#include "ui/IniOut.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace sa::erpsync {

class TIniOut : public QObject {
public:
    // `owner` is the form whose components the lines name; the TIniOut is its child.
    explicit TIniOut(QObject* owner);

    QStringList Items;
    // Kept for the forms' sake; the settings live in the INI file.
    sa::ui::TRegRoots RegistryRoot = sa::ui::TRegRoots::CURRENT_USER;

    QString FileName() const { return m_fileName; }
    void setFileName(const QString& name);
    // The file that Load and Save use now: FileName in the case it exists on disk.
    QString resolvedFileName() const;

    void Load();
    // False when nothing was written: no file name, or the file could not be written
    // (it is then as it was).
    bool Save();

private:
    bool checkFileName() const;

    QObject* m_owner;
    QString m_fileName;
};

}  // namespace sa::erpsync
