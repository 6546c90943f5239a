#pragma once
// The one way the ERP libraries talk to the person at the screen.
//
// ErpFiles, ErpProc and ErpLink never show a window themselves: every message box
// (ZubMessageBox, ZubMsgBoxError, ErpProc's boxes) and the database login dialog go
// to one C callback that the host program registers here. StoreAdmin and ErpSync
// route it to their message service. Without a callback, a box is written to stderr
// and answered OK, and a login is answered Cancel.
//
// Texts that cross this interface are UTF-8 (the ERP libraries keep Windows-1252
// inside and convert here). The callback must not throw.

#include "erpfiles/ErpFilesApi.h"

extern "C" {

enum ZubHostKind {
    ZUB_HOST_BOX = 1,    // a message box: answer the button pressed (IDOK, IDYES, ...)
    ZUB_HOST_LOGIN = 2,  // the database login: answer 1 for OK, 0 for Cancel
};

struct ZubHostRequest {
    int kind;             // ZubHostKind
    const char* text;     // box: the message; login: the database name
    const char* caption;  // box: the caption; login: null
    unsigned flags;       // box: the MB_* flags (icon and buttons)
    ZubHwnd owner;        // box: the owner window, -1 = the window that has the focus
    char* user;           // login: the user name, read and written (capacity bytes)
    char* password;       // login: the password, read and written (capacity bytes)
    int capacity;         // login: the size of the user and password buffers
};

typedef int (*ZubHostCallback)(ZubHostRequest* request, void* context);

// Registers the host's callback (null brings back the default) and its context.
ERPFILES_API void ZubSetHostCallback(ZubHostCallback callback, void* context);

}  // extern "C"

// Hands a request to the registered callback, or answers it with the default.
ERPFILES_API int ZubHostAsk(ZubHostRequest& request);
