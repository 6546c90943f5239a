// Backup archives (respaldo/Respaldo.h): listed, identified (their registry copy read)
// and restored into a new store folder, with a password given when one is asked for.
//
// Beyond crashes, each input is checked for what a hostile archive must never do:
// write outside the folders it is given (the scratch folder holds nothing else once
// the calls return: no member escapes the target with "..", no staging folder is left
// behind), make a link (a symbolic link anywhere, a file with a second name), or give
// a file or folder other modes than the installation's (under the umask 022: files
// 0644, databases 0664, folders 0755). A finding aborts with what was seen.
#include "FuzzSupport.h"

#include "respaldo/Respaldo.h"
#include "tabledb/TableDb.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

using namespace sa::storeadmin;
namespace fs = std::filesystem;

namespace {

QString q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

[[noreturn]] void falla(const char* que, const fs::path& donde) {
    std::fprintf(stderr, "FuzzRespaldo: %s: %s\n", que, donde.c_str());
    std::abort();
}

bool dentro(const fs::path& p, const fs::path& carpeta) {
    const fs::path relativo = p.lexically_relative(carpeta);
    return !relativo.empty() && *relativo.begin() != "..";
}

// The scratch folder after one input: only the archive, the identification's work
// folder and the restore's target and registry-copy folders (with the folders that hold
// them), no links, the installation's modes in what the restore wrote.
void compruebaCarpeta(const fs::path& archivo, const fs::path& trabajo, const fs::path& tiendas,
                      const fs::path& destino, const fs::path& copia) {
    const fs::path raiz = sa::fuzz::scratch();
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(raiz, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path& p = it->path();
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0)
            falla("cannot be read", p);
        if (S_ISLNK(st.st_mode))
            falla("a symbolic link was made", p);
        if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode))
            falla("neither a file nor a folder was made", p);
        if (S_ISREG(st.st_mode) && st.st_nlink != 1)
            falla("a file with a second name (a hard link) was made", p);
        const bool restaurado =
            p == destino || dentro(p, destino) || p == copia || dentro(p, copia);
        const bool permitido = restaurado || p == archivo || p == trabajo || dentro(p, trabajo) ||
                               p == tiendas || dentro(tiendas, p);
        if (!permitido)
            falla("written outside the folders given", p);
        if (!restaurado)
            continue;
        const unsigned modo = st.st_mode & 07777;
        const unsigned esperado = S_ISDIR(st.st_mode)                                ? 0755
                                  : p.filename() == sa::tabledb::Database::kFileName ? 0664
                                                                                     : 0644;
        if (modo != esperado) {
            char texto[96];
            std::snprintf(texto, sizeof texto, "mode %04o where the installation gives %04o", modo,
                          esperado);
            falla(texto, p);
        }
    }
    if (ec)
        falla("the scratch folder cannot be walked", raiz);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static sa::tabledb::Session session(QStringLiteral("FuzzRespaldo"));
    static const bool mascara = [] {
        ::umask(022);
        return true;
    }();
    (void)mascara;
    const auto archivo = sa::fuzz::writeScratch("respaldo.zip", sa::fuzz::bytesOf(data, size));
    const PasswordSource contrasena = [](int intento) -> std::optional<QString> {
        if (intento > 0)
            return std::nullopt;
        return QStringLiteral("clave1");
    };
    try {
        (void)InspectBackup(q(archivo));
        (void)BackupMemberCount(q(archivo));
    } catch (const sa::Error&) {
    }
    const fs::path trabajo = sa::fuzz::freshFolder("trabajo");
    try {
        (void)IdentificaRespaldo(q(archivo), q(trabajo), contrasena);
    } catch (const sa::Error&) {
    }
    // The target lies a few folders down, so that a member climbing out with ".." still
    // lands in the scratch folder, where it is seen.
    const fs::path arriba = sa::fuzz::freshFolder("a");
    const fs::path tiendas = arriba / "b" / "c" / "Tiendas";
    fs::create_directories(tiendas);
    const fs::path destino = tiendas / "Tienda1";
    const fs::path copia = tiendas / "copia";
    try {
        RestoreRequest pedido{q(archivo), q(destino), q(copia)};
        (void)ExtraeRespaldo(session, pedido, contrasena);
    } catch (const sa::Error&) {
    }
    compruebaCarpeta(archivo, trabajo, tiendas, destino, copia);
    return 0;
}
