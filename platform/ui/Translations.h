#pragma once
// Spanish texts for what Qt itself shows (the file dialogs' menus and tool tips, the
// standard buttons it names, the help window's search and index widgets; the file
// dialogs' labels in the words of the program's own Open and Save dialogs): the
// program's main() calls this once after creating its application. Without Qt's
// Spanish catalogue on the machine nothing changes, except the help search's own
// sentences ("Your search did not match any documents."), which always read in
// Spanish: our own windows set their Spanish texts themselves. On a system whose
// locale names no language (C) the program's locale becomes Spanish (Mexico), so that
// dates and month names read in Spanish wherever the program's locale is used.

class QCoreApplication;

namespace sa::ui {

// Before the application is made: on a system whose locale names no language (C,
// POSIX, or nothing), dates take the Spanish (Mexico) locale (LC_TIME), so that Qt's
// own dialogs, which read the system's locale, write their dates and months in
// Spanish. A locale the user chose (LC_ALL, LC_TIME, LANG) is left alone.
void preferSpanishDates();

// True when Qt's Spanish catalogue was found and installed.
bool installSpanishTranslations(QCoreApplication& app);

}  // namespace sa::ui
