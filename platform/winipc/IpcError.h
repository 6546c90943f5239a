#pragma once
// Errors of the inter-process services (named mutexes, shared memory, endpoints,
// program start). Each carries the system error number (errno) that caused it, 0
// when there is none.

#include "error/Error.h"

#include <stdexcept>
#include <string>

namespace sa::win {

class IpcError : public sa::Error {
public:
    IpcError(const std::string& what, int code) : sa::Error(what), m_code(code) {}
    int code() const { return m_code; }

private:
    int m_code;
};

// A named shared-memory block could not be opened or created (the role of
// CreateFileMapping failing).
class SharedMemoryCreateError : public IpcError {
public:
    using IpcError::IpcError;
};

// The block exists but cannot be mapped with the size asked for, or mmap failed (the
// role of MapViewOfFile failing).
class SharedMemoryMapError : public IpcError {
public:
    using IpcError::IpcError;
};

}  // namespace sa::win
