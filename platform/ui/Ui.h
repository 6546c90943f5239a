#pragma once
// ui: the user-interface platform that every window of StoreAdmin, WebSync and
// ErpSync stands on (Qt Widgets, namespace sa::ui).
//
// - WidgetMessages.h: the widget front of the one message service
//   (messages/MessageService.h, Qt Core only): every message box of every program
//   goes through showMessage (or showError / showInformation / showWarning / ask)
//   with the system's text and caption, and is shown as a QMessageBox once the
//   program registered this front with its QApplication. Tests install
//   ScriptedMessages (messages_testing).
// - DesktopOpener.h: documents and addresses open with the desktop's handler, only
//   http, https, mailto and the installation's own documents; an address that cannot
//   be opened is named in a box; the handler is replaceable.
// - Help.h, HelpWindow.h: help files "X.chm" as the compiled help X.qch beside the
//   program, shown in the program's own help window (contents, index, full-text
//   search) at a topic and anchor, and the system's help messages.
// - ProcessDialog.h, ProcessWindow.h: the modal progress window of long jobs, driven
//   by a plain controller (ProcessRun).
// - IniOut.h, FormProperties.h, VclText.h: form settings per user in the registry,
//   the lookup of components and properties by name and their text formats.
// - NetGradient.h, FrStatus.h, SRDlgs.h: the gradient band, the status bar that holds
//   controls and the file dialogs with an extra check box or button.
// - Translations.h: Qt's own texts in Spanish.
//
// Widgets and boxes are touched only on the GUI thread; everything else here may be
// called from any thread unless its header says otherwise.

#include "messages/MessageService.h"
#include "ui/DesktopOpener.h"
#include "ui/FormProperties.h"
#include "ui/FrStatus.h"
#include "ui/Help.h"
#include "ui/IniOut.h"
#include "ui/NetGradient.h"
#include "ui/ProcessDialog.h"
#include "ui/ProcessWindow.h"
#include "ui/SRDlgs.h"
#include "ui/Translations.h"
#include "ui/VclText.h"
#include "ui/WidgetMessages.h"
