// Test helper: the suite's common services library as StoreAdmin's assistance-centre
// item calls it. _ObtenComunDirOwl writes into the buffer the path named by the
// environment variable SA_PRUEBA_CENTRO and answers 0, or answers 1 when that
// variable says "falla" (the common-files folder not found); an item code other than
// 40 answers 4. Built also without the export (SIN_EXPORTACION).
#include <cstdint>
#include <cstdlib>
#include <cstring>

#ifndef SIN_EXPORTACION
extern "C" __attribute__((visibility("default"))) std::int32_t _ObtenComunDirOwl(
    char* buffer, std::int32_t codigo) {
    if (!buffer)
        return 3;
    if (codigo != 40)
        return 4;
    const char* ruta = std::getenv("SA_PRUEBA_CENTRO");
    if (!ruta || std::strcmp(ruta, "falla") == 0)
        return 1;
    std::strcpy(buffer, ruta);
    return 0;
}
#else
extern "C" __attribute__((visibility("default"))) int sa_prueba_sin_centro() {
    return 0;
}
#endif
