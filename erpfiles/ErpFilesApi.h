#pragma once
// What ErpFiles exports, and the few Windows names its interface keeps.
//
// ErpFiles is one shared object (libErpFiles.so) whose code and process-wide state
// (the file manager, the shared buffers, the file dictionary) exist once per process;
// the other ERP libraries link it dynamically. Everything marked ERPFILES_API is
// exported from it; the rest stays inside. Tests link the same code as a static
// library, where the mark changes nothing.

#include <cstdint>

#define ERPFILES_API __attribute__((visibility("default")))

// A window handle as the host's message service understands it (a 64-bit value, see
// the host callback in ZubHost.h). -1 names the window that has the keyboard focus.
using ZubHwnd = std::int64_t;

// Message box flags and answers, with their Windows values, as the ERP libraries pass
// them to ZubMessageBox.
inline constexpr unsigned short MB_OK = 0x0000;
inline constexpr unsigned short MB_OKCANCEL = 0x0001;
inline constexpr unsigned short MB_YESNOCANCEL = 0x0003;
inline constexpr unsigned short MB_YESNO = 0x0004;
inline constexpr unsigned short MB_ICONERROR = 0x0010;
inline constexpr unsigned short MB_ICONQUESTION = 0x0020;
inline constexpr unsigned short MB_ICONWARNING = 0x0030;
inline constexpr unsigned short MB_ICONINFORMATION = 0x0040;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
