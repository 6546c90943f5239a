#include "CorteEscrituras.h"

// No <unistd.h> here: this file defines write, pwrite and pwrite64 itself.
#include <dlfcn.h>
#include <sys/types.h>

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<long> g_escrituras{0};
std::atomic<long> g_corte{0};
std::atomic<bool> g_espera{false};

template <typename F>
F siguiente(const char* nombre) {
    auto f = reinterpret_cast<F>(::dlsym(RTLD_NEXT, nombre));
    if (f == nullptr)
        std::abort();
    return f;
}

using PwriteFn = ssize_t (*)(int, const void*, size_t, off_t);
using WriteFn = ssize_t (*)(int, const void*, size_t);
using ReadFn = ssize_t (*)(int, void*, size_t);

void cuenta() {
    const long hechas = ++g_escrituras;
    const long corte = g_corte.load();
    if (corte == 0 || hechas < corte)
        return;
    if (g_espera.load()) {
        // Alive at that write, as a station still working: says so and waits for its
        // input to end (the test kills it, or lets it go).
        static const WriteFn escribe = siguiente<WriteFn>("write");
        static const ReadFn lee = siguiente<ReadFn>("read");
        escribe(1, "PUNTO\n", 6);
        char c;
        while (lee(0, &c, 1) > 0) {
        }
    }
    std::_Exit(0);
}

}  // namespace

extern "C" ssize_t pwrite(int fd, const void* datos, size_t largo, off_t donde) {
    static const PwriteFn real = siguiente<PwriteFn>("pwrite");
    const ssize_t hecho = real(fd, datos, largo, donde);
    cuenta();
    return hecho;
}

extern "C" ssize_t pwrite64(int fd, const void* datos, size_t largo, off_t donde) {
    static const PwriteFn real = siguiente<PwriteFn>("pwrite64");
    const ssize_t hecho = real(fd, datos, largo, donde);
    cuenta();
    return hecho;
}

extern "C" ssize_t write(int fd, const void* datos, size_t largo) {
    static const WriteFn real = siguiente<WriteFn>("write");
    const ssize_t hecho = real(fd, datos, largo);
    // What the program tells its test is not one of the writes that count.
    if (fd != 1 && fd != 2)
        cuenta();
    return hecho;
}

namespace creacion_test {

void CuentaDesdeAqui(long corte, bool espera) {
    g_escrituras = 0;
    g_espera = espera;
    g_corte = corte;
}

long Escrituras() {
    return g_escrituras.load();
}

}  // namespace creacion_test
