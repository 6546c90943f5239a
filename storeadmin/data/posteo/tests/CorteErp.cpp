/*
 * Two exported wrappers, pwrite and pwrite64, hand their call and the real function of the same
 * name to one counting step, which forwards the call or ends the process. The tally is one atomic
 * counter shared by both. Folder and limit are read from the environment once, at first need, so
 * changing them later has no effect.
 */
#include "CorteErp.h"

// No <unistd.h> here: it may declare pwrite under another name (pwrite64) and this
// file defines both names itself.
#include <dlfcn.h>
#include <sys/types.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" ssize_t readlink(const char* path, char* buffer, size_t size);

namespace {

using PwriteFn = ssize_t (*)(int, const void*, size_t, off_t);

std::atomic<long> g_escrituras{0};

const std::string& carpeta() {
    static const std::string c = [] {
        const char* v = std::getenv("SA_CORTE_CARPETA");
        return std::string(v != nullptr ? v : "");
    }();
    return c;
}

long antes() {
    static const long n = [] {
        const char* v = std::getenv("SA_CORTE_ANTES");
        return v != nullptr ? std::atol(v) : 0L;
    }();
    return n;
}

bool enCarpeta(int fd) {
    if (carpeta().empty())
        return false;
    // Linux shows open descriptors as links, and the path behind fd is compared with the folder as
    // plain text, so the folder must be spelled as the absolute path the kernel reports.
    char ruta[64];
    std::snprintf(ruta, sizeof ruta, "/proc/self/fd/%d", fd);
    char destino[4096];
    const ssize_t n = readlink(ruta, destino, sizeof destino - 1);
    if (n <= 0)
        return false;
    return std::string(destino, static_cast<std::size_t>(n)).rfind(carpeta(), 0) == 0;
}

PwriteFn siguiente(const char* nombre) {
    // RTLD_NEXT looks past this definition; a default lookup could find the wrapper again and
    // recurse without end.
    auto f = reinterpret_cast<PwriteFn>(::dlsym(RTLD_NEXT, nombre));
    if (f == nullptr)
        std::abort();
    return f;
}

ssize_t cuenta(PwriteFn real, int fd, const void* datos, size_t largo, off_t desde) {
    if (enCarpeta(fd)) {
        const long esta = ++g_escrituras;
        // With a limit of 3, two writes are forwarded and the third exits unwritten; 0 or no limit
        // stops nothing.
        if (antes() != 0 && esta >= antes())
            std::_Exit(0);
    }
    return real(fd, datos, largo, desde);
}

}  // namespace

extern "C" ssize_t pwrite(int fd, const void* datos, size_t largo, off_t desde) {
    static const PwriteFn real = siguiente("pwrite");
    return cuenta(real, fd, datos, largo, desde);
}

extern "C" ssize_t pwrite64(int fd, const void* datos, size_t largo, off_t desde) {
    static const PwriteFn real = siguiente("pwrite64");
    return cuenta(real, fd, datos, largo, desde);
}

namespace posteo_test {

long escriturasErp() {
    return g_escrituras.load();
}

}  // namespace posteo_test
