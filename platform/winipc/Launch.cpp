/*
 * Starts other programs detached, waits for them to open a main window, and loads shared
 * libraries. startCompanion joins the first two: startProgram gives the process number, and
 * waitForEndpoint polls with it until the window is there, the process has ended or the time is
 * up. Failing to start or load throws IpcError, whereas a wait without success just gives false or
 * 0.
 */
#include "winipc/Launch.h"

#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <QProcess>
#include <cerrno>
#include <fstream>
#include <thread>

namespace sa::win {
namespace {

void requireAbsolute(const std::filesystem::path& file, const char* what) {
    if (!file.is_absolute())
        throw IpcError(std::string(what) + " must be given by absolute path: " + file.string(),
                       EINVAL);
}

// A process that has ended but is not yet reaped (a zombie: a detached program's
// parent may never reap it) counts as ended.
bool processExists(std::uint32_t process) {
    // Signal 0 only tests for the process. EPERM means that it exists but belongs to another user.
    if (::kill(static_cast<pid_t>(process), 0) != 0 && errno != EPERM)
        return false;
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::string text;
    std::getline(stat, text);
    // The line reads like "42 (name) S 1", and the name may itself hold spaces and brackets. The
    // state is therefore looked for two places after the last bracket.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos || close + 2 >= text.size())
        return true;
    const char state = text[close + 2];
    return state != 'Z' && state != 'X';
}

}  // namespace

std::uint32_t startProgram(const std::filesystem::path& program, const QStringList& arguments) {
    requireAbsolute(program, "a program");
    std::error_code ec;
    // The execute bit is not enough, since folders carry it too.
    if (!std::filesystem::is_regular_file(program, ec) || ::access(program.c_str(), X_OK) != 0)
        throw IpcError("not an executable program: " + program.string(), ENOEXEC);
    qint64 pid = 0;
    if (!QProcess::startDetached(QString::fromStdString(program.string()), arguments, QString(),
                                 &pid) ||
        pid <= 0)
        throw IpcError("cannot start " + program.string(), ECHILD);
    return static_cast<std::uint32_t>(pid);
}

bool waitForEndpoint(std::uint32_t process, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Checked before the deadline, so even a zero timeout looks once.
        if (isWindowAlive(mainWindowOf(process)))
            return true;
        if (!processExists(process) || std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

WindowHandle startCompanion(const std::filesystem::path& program, const QStringList& arguments,
                            std::chrono::milliseconds timeout) {
    const std::uint32_t process = startProgram(program, arguments);
    // On a timeout the program is left running.
    return waitForEndpoint(process, timeout) ? mainWindowOf(process) : 0;
}

SharedLibrary::SharedLibrary(const std::filesystem::path& file) : m_path(file) {
    requireAbsolute(file, "a library");
    // RTLD_NOW makes an unresolved symbol fail here and not at some later call.
    m_handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        const char* why = ::dlerror();
        throw IpcError("cannot load " + file.string() + ": " + (why ? why : "unknown error"),
                       ENOENT);
    }
}

SharedLibrary::~SharedLibrary() {
    if (m_handle)
        ::dlclose(m_handle);
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : m_path(std::move(other.m_path)), m_handle(other.m_handle) {
    other.m_handle = nullptr;
}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
    // Without this test, self-assignment would close the handle and then keep it.
    if (this != &other) {
        if (m_handle)
            ::dlclose(m_handle);
        m_path = std::move(other.m_path);
        m_handle = other.m_handle;
        other.m_handle = nullptr;
    }
    return *this;
}

// The address is good only while this object, or the one it is moved to, holds the library.
void* SharedLibrary::symbol(const char* name) const {
    return m_handle ? ::dlsym(m_handle, name) : nullptr;
}

}  // namespace sa::win
