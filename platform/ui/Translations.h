#pragma once
// Spanish texts for what Qt itself shows (the file dialogs' menus and tool tips, the
// standard buttons it names, the help window's search and index widgets): the
// program's main() calls this once after creating its application. Without Qt's
// Spanish catalogue on the machine nothing changes, except the help search's own
// sentences ("Your search did not match any documents."), which always read in
// Spanish: our own windows set their Spanish texts themselves.

class QCoreApplication;

namespace sa::ui {

// True when Qt's Spanish catalogue was found and installed.
bool installSpanishTranslations(QCoreApplication& app);

}  // namespace sa::ui
