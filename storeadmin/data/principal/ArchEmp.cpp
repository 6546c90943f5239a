/*
 * Brings the ERP libraries of a folder up to date from one of two packages, and checks that a
 * needed file is present. The settings file is consulted first, and the ERP version text matters
 * only when BUFFERVARO25 is off. Two of the paths unpack whatever known libraries the package
 * holds, while the third compares each installed file's version with its minimum. No state is kept
 * between calls, and an exception partway leaves the libraries already unpacked in place.
 */
#include "principal/ArchEmp.h"

#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "erpversion/ErpVersion.h"
#include "messages/MessageService.h"
#include "pe/PeError.h"
#include "pe/VersionReader.h"
#include "win/IniFile.h"
#include "win/WinPaths.h"
#include "zip/ZipArchive.h"

namespace fs = std::filesystem;

namespace sa::storeadmin {
namespace {

constexpr const char* kSeccion = "TOLVANE_VARO";
constexpr const char* kVersionArchivo = "\\\\StringFileInfo\\\\080A04E4\\\\FileVersion";
// The owner may write, and everyone may read and execute.
constexpr auto kPermisos = fs::perms(0755);

// A whole decimal number, or nothing.
std::optional<long> numero(std::string_view texto) {
    // The parse must use up the whole text, so "26" gives 26 while "2.6" and "26 " give nothing. A
    // number too large for a long also gives nothing, through ec.
    long valor = 0;
    const auto [fin, ec] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
    if (ec != std::errc() || fin != texto.data() + texto.size() || texto.empty())
        return std::nullopt;
    return valor;
}

// The file version string of a library; nothing when it has no version information.
std::optional<std::string> versionArchivo(const fs::path& archivo) {
    // A file that the version reader rejects is treated like one with no version information, so
    // ActualizaDllsVaro skips it instead of stopping.
    try {
        const std::optional<sa::pe::VersionInfo> info = sa::pe::readFileVersion(archivo);
        if (!info)
            return std::nullopt;
        return info->query(kVersionArchivo);
    } catch (const sa::pe::Error&) {
        return std::nullopt;
    }
}

// The four numbers of a version text; ArchEmpError for anything else.
std::array<long, 4> partes(const std::string& texto, const fs::path& archivo) {
    std::array<long, 4> out{};
    std::size_t inicio = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t punto = texto.find('.', inicio);
        if ((i < 3) == (punto == std::string::npos))
            throw ArchEmpError("the version \"" + texto + "\" of " + archivo.string() +
                               " is not four numbers");
        const std::optional<long> n = numero(std::string_view(texto).substr(
            inicio, punto == std::string::npos ? std::string::npos : punto - inicio));
        if (!n)
            throw ArchEmpError("the version \"" + texto + "\" of " + archivo.string() +
                               " is not four numbers");
        out[i] = *n;
        // On the last pass punto is npos and the sum wraps to 0, which goes unused because the
        // loop ends.
        inicio = punto + 1;
    }
    return out;
}

bool anterior(const std::array<long, 4>& version, const std::array<std::uint16_t, 4>& minima) {
    for (std::size_t i = 0; i < 4; ++i) {
        if (version[i] != minima[i])
            return version[i] < minima[i];
    }
    return false;
}

// Unpacks the ERP libraries that the package holds (only those names).
void desempacaTodas(const zip::ZipReader& paquete, const fs::path& carpeta) {
    // A library that the package lacks is passed over, and the folder's copy of it stays.
    for (const BibliotecaErp& b : kBibliotecasErp)
        if (paquete.contains(b.archivo))
            paquete.extract(b.archivo, carpeta, kPermisos);
}

// The error_code overload makes a path that cannot be examined count as missing instead of
// throwing. A directory with the package's name counts as missing too.
bool existePaquete(const fs::path& paquete) {
    std::error_code ec;
    if (fs::is_regular_file(paquete, ec))
        return true;
    sa::ui::showError(QStringLiteral("No existe el archivo %1")
                          .arg(QString::fromStdString(paquete.filename().string())),
                      sa::ui::captions::ErpError);
    return false;
}

}  // namespace

void ActualizaDllsVaro(const fs::path& dirExeVaro, std::string_view versionVaro) {
    ActualizaDllsVaro(dirExeVaro, versionVaro, sa::win::programDir(), storeAdminIniPath());
}

void ActualizaDllsVaro(const fs::path& dirExeVaro, std::string_view versionVaro,
                       const fs::path& carpetaPaquetes, const fs::path& storeAdminIni) {
    const sa::win::IniFile ini(storeAdminIni);
    // This setting wins over versionVaro, which is not looked at in this branch.
    if (ini.readBool(kSeccion, "BUFFERVARO25", false)) {
        const long real = numero(ini.readString(kSeccion, "VERSIONREAL", "25")).value_or(30);
        if (real >= 30)
            return;
        const fs::path paquete = carpetaPaquetes / kPaqueteErp25;
        if (!existePaquete(paquete))
            return;
        desempacaTodas(zip::ZipReader(paquete), dirExeVaro);
        return;
    }

    const fs::path paquete = carpetaPaquetes / kPaqueteErp;
    if (!existePaquete(paquete))
        return;
    const zip::ZipReader empaque(paquete);
    // An empty optional equals neither 25 nor 26, so a version text that is not a whole number
    // goes on to the check of each library.
    const std::optional<long> version = numero(versionVaro);
    if (version == 25 || version == 26) {
        desempacaTodas(empaque, dirExeVaro);
        return;
    }
    for (const BibliotecaErp& b : kBibliotecasErp) {
        const fs::path archivo = dirExeVaro / b.archivo;
        std::error_code ec;
        if (!fs::is_regular_file(archivo, ec))
            continue;
        const std::optional<std::string> texto = versionArchivo(archivo);
        if (!texto)
            continue;
        // A version text that is not four numbers throws out of the loop, so the libraries after
        // this one are not checked.
        if (anterior(partes(*texto, archivo), b.minima))
            empaque.extract(b.archivo, dirExeVaro, kPermisos);
    }
}

// The answer is never false: absence, or a failure to examine the path, ends in the exception. A
// directory also passes.
bool VerificaArchivo(const fs::path& archivo) {
    std::error_code ec;
    if (fs::exists(archivo, ec))
        return true;
    throw ArchivoError(" No se encontró el archivo " + archivo.string());
}

}  // namespace sa::storeadmin
