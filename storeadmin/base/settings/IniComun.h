#pragma once
// Helpers shared by the settings files (not part of the public interface).

#include "winqt/QtIniFile.h"
#include "winqt/QtPaths.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace sa::storeadmin::detail {

// The settings file `name` in `folder`, found in whatever case it exists.
sa::win::QtIniFile abreIni(const QString& folder, const char* name);

// Reads of an IniDocument with QString names and defaults.
QString texto(const sa::win::IniDocument& doc, const char* section, const QString& key,
              const QString& defaultValue = {});
int entero(const sa::win::IniDocument& doc, const char* section, const QString& key,
           int defaultValue);
bool booleano(const sa::win::IniDocument& doc, const char* section, const QString& key,
              bool defaultValue);
void pon(sa::win::IniDocument& doc, const char* section, const QString& key, const QString& value);
void pon(sa::win::IniDocument& doc, const char* section, const QString& key, int value);
void pon(sa::win::IniDocument& doc, const char* section, const QString& key, bool value);

// A numbered list "1" .. "n", read up to the first missing number.
QStringList lista(const sa::win::IniDocument& doc, const QString& section);
// Replaces a section by the list renumbered from 1 (an empty list erases it).
void ponLista(sa::win::IniDocument& doc, const QString& section, const QStringList& values);

// Dates as this system writes them ("yyyy-MM-dd"); also read as "dd/MM/yyyy".
std::optional<QDate> fecha(const QString& text);
QString textoFecha(const std::optional<QDate>& date);

}  // namespace sa::storeadmin::detail
