#pragma once
// Starting programs and loading libraries, always by absolute path: never by bare
// name through a search path, never by changing the current folder. Callers build the
// path from the program folder (sa::win::programDir) or, for the ERP link library,
// from the ERP program folder.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include <QStringList>

#include "winipc/IpcError.h"
#include "winipc/WindowMessages.h"

namespace sa::win {

// Starts the program detached (it outlives the caller) in the caller's current
// folder and returns its process id. Throws IpcError when the path is not absolute,
// is not an executable file, or the start fails.
std::uint32_t startProgram(const std::filesystem::path& program, const QStringList& arguments = {});

// Waits until the process's endpoint accepts a connection: true as soon as it does,
// false when `timeout` passes or the process ends first. Polls every 10 ms.
bool waitForEndpoint(std::uint32_t process,
                     std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

// Starts a companion program and waits (bounded) for its endpoint; the handle of its
// main window, or 0 when it did not come up in time. Throws as startProgram.
WindowHandle startCompanion(const std::filesystem::path& program, const QStringList& arguments = {},
                            std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

// A shared library loaded by absolute path (RTLD_NOW | RTLD_LOCAL), unloaded with
// the object.
class SharedLibrary {
public:
    // Throws IpcError when the path is not absolute or the library cannot be loaded
    // (the loader's message is in what()).
    explicit SharedLibrary(const std::filesystem::path& file);
    ~SharedLibrary();
    SharedLibrary(SharedLibrary&& other) noexcept;
    SharedLibrary& operator=(SharedLibrary&& other) noexcept;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // The address of an export, or nullptr when the library has none of that name.
    void* symbol(const char* name) const;
    template <typename F>
    F* function(const char* name) const {
        return reinterpret_cast<F*>(symbol(name));
    }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
    void* m_handle = nullptr;
};

}  // namespace sa::win
