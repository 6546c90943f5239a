#include "empresaerp/EmpresasVaro.h"

#include "erplink/ErpLinkApi.h"
#include "win/Cp1252.h"
#include "win/WinPaths.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace fs = std::filesystem;

namespace sa::storeadmin {

namespace {

constexpr const char* kBiblioteca = "libErpLink.so";

// The loaded link: this folder's when it is loaded, else the one the process loaded
// already under that name (one company per process: never two links), else this
// folder's loaded by its absolute path. The reference is never given back.
void* cargaEnlace(const fs::path& carpeta) {
    const fs::path biblioteca = carpeta / kBiblioteca;
    if (void* m = ::dlopen(biblioteca.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD))
        return m;
    if (void* m = ::dlopen(kBiblioteca, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD))
        return m;
    return ::dlopen(biblioteca.c_str(), RTLD_NOW | RTLD_LOCAL);
}

QString textoFijo(const char* texto, std::size_t largo) {
    std::size_t n = 0;
    while (n < largo && texto[n] != '\0')
        ++n;
    std::string bytes(texto, n);
    while (!bytes.empty() && (bytes.back() == ' ' || bytes.back() == '\0'))
        bytes.pop_back();
    return QString::fromStdString(sa::win::cp1252::toUtf8(bytes));
}

}  // namespace

std::vector<EmpresaVaro> LeeEmpresasVaro(const fs::path& dirExeVaro) {
    const fs::path archivo = dirExeVaro / empresas::kArchivoEmpresas;
    if (!sa::win::findNoCase(archivo))
        throw EmpresasVaroError(" No se encontró el archivo " + archivo.string());

    std::vector<EmpresaVaro> lista;
    void* enlace = cargaEnlace(dirExeVaro);
    if (enlace == nullptr)
        return lista;
    const auto ejecuta = reinterpret_cast<EjecutaQueryVaroFn>(::dlsym(enlace, "EjecutaQueryVaro"));
    if (ejecuta == nullptr)
        return lista;

    // The link wants the folder ending in a separator.
    std::string carpeta = dirExeVaro.string();
    if (carpeta.empty() || carpeta.back() != '/')
        carpeta += '/';
    PARAM_EMPRESAS cuenta{};
    cuenta.programDir = carpeta.c_str();
    if (ejecuta(ERPLINK_OP_COMPANY_COUNT, &cuenta, nullptr) == 0 || cuenta.error != 0)
        return lista;

    lista.reserve(static_cast<std::size_t>(cuenta.count > 0 ? cuenta.count : 0));
    for (std::int32_t i = 1; i <= cuenta.count; ++i) {
        PARAM_EMPRESA empresa;
        std::memset(&empresa, 0, sizeof empresa);
        empresa.company = i;
        ejecuta(ERPLINK_OP_COMPANY_DATA, &empresa, nullptr);
        char numero[16];
        std::snprintf(numero, sizeof numero, "%3.3d", static_cast<int>(i));
        lista.push_back({QString::fromLatin1(numero), textoFijo(empresa.name, sizeof empresa.name),
                         textoFijo(empresa.dataDir, sizeof empresa.dataDir), empresa.flag != 0});
    }
    return lista;
}

}  // namespace sa::storeadmin
