#pragma once
// File errors and their texts.
//
// Every failure of a file operation is one operation-and-cause code (int16: the high
// byte names the operation, the low byte the cause; codes from 0x2100 up are the
// database engine's own result codes, stored as they come). The file manager keeps
// the last one; a report shows it as a warning box whose body is the operation text
// and the file name and whose caption is the cause text, or, for the file kinds made
// by the flat C interface, raises EDatabaseError with the same body.
//
// The texts live in ErpFiles' own error table, data resource 32701, compiled into the
// library as a constant byte array in the table's layout (little-endian, Windows-1252):
// records of int16 code, operation text and cause text, each text 0-terminated, ended
// by a record whose code is 0. It is reached through the same resource interface as
// the ERP program's resources (ErpFilesResources.h).

#include <stdexcept>

#include "erpfiles/ErpFilesApi.h"
#include "error/Error.h"

// The id of the error table among ErpFiles' resources.
inline constexpr short ZUB_ERROR_TABLE = 32701;

// Operation-and-cause codes (the texts are in the table).
inline constexpr short ZUB_ERR_NONE = 0x0101;             // "No hay error"
inline constexpr short ZUB_ERR_UNKNOWN = 0x0102;          // any OS failure not listed
inline constexpr short ZUB_ERR_OPEN_MODE = 0x0205;        // open: invalid access mode
inline constexpr short ZUB_ERR_CLOSE_HANDLE = 0x0307;     // close: invalid handle
inline constexpr short ZUB_ERR_DELETE_DENIED = 0x0403;    // delete: access denied
inline constexpr short ZUB_ERR_DELETE_MISSING = 0x0404;   // delete: not found
inline constexpr short ZUB_ERR_READ_DENIED = 0x0503;      // read: access denied
inline constexpr short ZUB_ERR_READ_HANDLE = 0x0507;      // read: invalid handle
inline constexpr short ZUB_ERR_READ_EOF = 0x0508;         // read shorter than a record
inline constexpr short ZUB_ERR_WRITE_DENIED = 0x0603;     // write: access denied
inline constexpr short ZUB_ERR_WRITE_HANDLE = 0x0607;     // write: invalid handle
inline constexpr short ZUB_ERR_WRITE_FULL = 0x0609;       // write shorter than a record
inline constexpr short ZUB_ERR_RENAME_DENIED = 0x0703;    // rename: access denied
inline constexpr short ZUB_ERR_RENAME_MISSING = 0x0704;   // rename: not found
inline constexpr short ZUB_ERR_RENAME_DEVICE = 0x070A;    // rename across devices
inline constexpr short ZUB_ERR_SEEK_HANDLE = 0x0807;      // seek: invalid handle
inline constexpr short ZUB_ERR_SEEK_MODE = 0x0805;        // seek: invalid access code
inline constexpr short ZUB_ERR_DESCRIPTION = 0x0902;      // reading a file description
inline constexpr short ZUB_ERR_NO_INDEX = 0x0908;         // the index does not exist
inline constexpr short ZUB_ERR_CREATE_TYPE = 0x0903;      // invalid type when creating
inline constexpr short ZUB_ERR_FIELD = 0x0907;            // invalid field
inline constexpr short ZUB_ERR_MEMORY = 0x0905;           // not enough memory
inline constexpr short ZUB_ERR_LOCK_FILES = 0x0901;       // the engine's *.lck files
inline constexpr short ZUB_ERR_DRIVER = 0x0904;           // driver not supported
inline constexpr short ZUB_ERR_LOGIN_CANCELLED = 0x0906;  // the database login cancelled
inline constexpr short ZUB_ERR_DATABASE_MISSING = 0x271E;
inline constexpr short ZUB_ERR_BAD_NAME = 0x2703;
inline constexpr short ZUB_ERR_OPEN_MISSING = 0x2704;  // open: file not found
inline constexpr short ZUB_ERR_ENGINE_MISSING = 0x2728;
inline constexpr short ZUB_ERR_ENGINE_READ = 0x2706;
inline constexpr short ZUB_ERR_OPEN_DENIED = 0x2902;  // open: access denied
inline constexpr short ZUB_ERR_OPEN_BUSY = 0x2805;    // open refused by handle sharing
inline constexpr short ZUB_ERR_ENGINE_BUSY = 0x280D;
inline constexpr short ZUB_ERR_LOCK_STATE = 0x2C06;
inline constexpr short ZUB_ERR_TOO_MANY_DATABASES = 0x2511;
inline constexpr short ZUB_ERR_ENGINE_CONFIG = 0x2104;
inline constexpr short ZUB_ERR_TOO_MANY_FILES = 0x250B;
inline constexpr short ZUB_ERR_PASSWORD = 0x2734;
inline constexpr short ZUB_ERR_ENGINE_START = 0x2108;  // the engine did not start

// The database error that file objects of the kinds 10 to 16 raise instead of showing
// a box. what() is the box's body in UTF-8, the ERP's own text for the user, and
// number() the file manager's code.
class ERPFILES_API EDatabaseError : public sa::UserError {
public:
    using sa::UserError::UserError;
};

// Stores new copies (Windows-1252, free with ZubFarFree) of the operation and cause
// texts of code from the table tableId into *operationText and *causeText, each only
// while that pointer is null. No table or no record leaves both untouched.
ERPFILES_API void CargaStrError(short tableId, short code, char** operationText, char** causeText);

// Shows the warning box of code for fileName (a UTF-8 path, or null), or with raise
// set throws EDatabaseError with the same body. Nothing happens when a text is missing.
ERPFILES_API void ZubMsgBoxError(short tableId, short code, const char* fileName,
                                 unsigned char raise);

// Shows a message box through the host callback (texts in Windows-1252) and returns
// the button pressed.
ERPFILES_API int ZubMessageBox(const char* text, const char* caption, unsigned short flags,
                               ZubHwnd owner);
