#pragma once
// The ERP link libraries in the ERP program folder, and the file-presence check of the
// new-store wizard and the ERP-directories dialog.
//
// StoreAdmin carries the four ERP libraries (libErpBase.so, libErpProc.so,
// libErpLink.so, libErpFiles.so) in two ZIP packages beside its program:
// "StoreAdmin.zip" for an ERP 3.0 installation (also for a 2.5/2.6 one reached
// directly) and "StoreAdmin25.zip" for a 2.5 installation served through the 3.0
// interface (STOREADMIN.Ini [TOLVANE_VARO] "BUFFERVARO25"). `ActualizaDllsVaro` keeps
// the ERP program folder's copies up to date:
//   - BUFFERVARO25 true: when "VERSIONREAL" (default "25"; a text that is no number
//     counts as 30) is below 30, every library of StoreAdmin25.zip is unpacked;
//     otherwise nothing happens;
//   - else, with an ERP version text of 25 or 26, every library of StoreAdmin.zip;
//   - else each library present in the folder whose "FileVersion" (string table
//     080A04E4, read by the version reader from either an ELF or a PE file) is below
//     the built-in minimum is unpacked from StoreAdmin.zip; an absent library, or one
//     without version information, is left alone.
// Only the four library names are ever taken from a package (nothing else it holds,
// no path outside the folder), and each is written atomically (temporary file, then
// rename over the old one). A missing package is reported in a box captioned
// "Mercalo1.5 Error" and nothing is installed.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "error/Error.h"

namespace sa::storeadmin {

// excpArchivo: a file the caller needs is missing.
class ArchivoError : public sa::UserError {
public:
    using sa::UserError::UserError;
};

// A library version that does not read as four numbers.
class ArchEmpError : public sa::Error {
public:
    using sa::Error::Error;
};

inline constexpr const char* kPaqueteErp = "StoreAdmin.zip";
inline constexpr const char* kPaqueteErp25 = "StoreAdmin25.zip";

struct BibliotecaErp {
    const char* archivo;
    std::array<std::uint16_t, 4> minima;
};
// The libraries in the order they are checked, with their minimum file versions.
inline constexpr std::array<BibliotecaErp, 4> kBibliotecasErp = {{
    {"libErpBase.so", {3, 6, 2, 23}},
    {"libErpProc.so", {3, 6, 2, 23}},
    {"libErpLink.so", {3, 6, 2, 23}},
    {"libErpFiles.so", {3, 6, 2, 17}},
}};

// Brings the libraries of the ERP program folder `dirExeVaro` up to date for an ERP of
// version text `versionVaro` ("30", "26", ...), with the packages of StoreAdmin's
// program folder and its STOREADMIN.Ini.
void ActualizaDllsVaro(const std::filesystem::path& dirExeVaro, std::string_view versionVaro);
// The same with the packages' folder and the settings file given.
void ActualizaDllsVaro(const std::filesystem::path& dirExeVaro, std::string_view versionVaro,
                       const std::filesystem::path& carpetaPaquetes,
                       const std::filesystem::path& storeAdminIni);

// True when the file exists; else throws ArchivoError " No se encontró el archivo " +
// the file's name.
bool VerificaArchivo(const std::filesystem::path& archivo);

}  // namespace sa::storeadmin
