// HelpdeskKit: a stand-in for the suite maker's assistant library, which is not part
// of this system. It lives in the common-files folder as
// "Asistente/libHelpdeskKit.so" and has the one export the suite calls,
// `_LlamaAsistente(mode)`: 0 the assistant, 1 its event-log viewer. The stand-in only
// notes each call, one line "<mode>" appended to "Log/llamadas.txt" beside the library
// (the assistant's log folder, created when missing), and returns: nothing of it stays
// running in the caller. Plain C++, never Qt.
#include <dlfcn.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <system_error>

extern "C" __attribute__((visibility("default"))) void _LlamaAsistente(std::int32_t modo) {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&_LlamaAsistente), &info) || !info.dli_fname)
        return;
    std::error_code error;
    const std::filesystem::path log = std::filesystem::path(info.dli_fname).parent_path() / "Log";
    std::filesystem::create_directories(log, error);
    // One short line appended at once: callers never interleave.
    std::ofstream(log / "llamadas.txt", std::ios::app) << modo << '\n' << std::flush;
}
