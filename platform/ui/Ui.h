#pragma once
// ui: the user-interface platform that every window of StoreAdmin, WebSync and
// ErpSync stands on (Qt Widgets, namespace sa::ui).
//
// - MessageService.h: the one message service. Every message box of every program
//   goes through showMessage (or showError / showInformation / showWarning / ask)
//   with the system's text and caption; a worker thread's box is handed to the GUI
//   thread with a blocking queued call; windowsMessageBox takes MB_* flags for the
//   ERP libraries' host callback. Tests install ScriptedMessages (ui_testing).
// - DesktopOpener.h: documents and addresses open with the desktop's handler, only
//   http, https, mailto and existing local files; the handler is replaceable.
// - Help.h: help files "X.chm" as folders help/X of the program folder, topics,
//   anchors, the contents, index and search pages, and the system's help messages.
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

#include "DesktopOpener.h"
#include "FormProperties.h"
#include "FrStatus.h"
#include "Help.h"
#include "IniOut.h"
#include "MessageService.h"
#include "NetGradient.h"
#include "ProcessDialog.h"
#include "ProcessWindow.h"
#include "SRDlgs.h"
#include "Translations.h"
#include "VclText.h"
