// Backup archives (respaldo/Respaldo.h): listed, identified (their registry copy read)
// and restored into a new store folder, with a password given when one is asked for.
//
// Beyond crashes, each input is checked for what a hostile archive must never do:
// - write outside the folders it is given: every file system call the product makes is
//   watched (FuzzWatch.h), so that a member climbing out with "..", however far, or
//   through a link, is caught at the call; and the product runs many folders down the
//   scratch folder, beside another store (whose templates, settings and database it
//   must not touch) and below files at several levels, all of which must keep their
//   contents, modes and times, while nothing is added anywhere but the target and the
//   registry copy (no staging folder left behind);
// - make a link (a symbolic link anywhere, a file with a second name), or give a file
//   or folder other modes than the installation's (under the umask 022: files 0644,
//   databases 0664, folders 0755).
// A finding aborts with what was seen.
#include "FuzzSupport.h"
#include "FuzzWatch.h"

#include "respaldo/Respaldo.h"
#include "tabledb/TableDb.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

using namespace sa::storeadmin;
namespace fs = std::filesystem;

namespace {

// How many folders down the scratch folder the stores lie.
constexpr int kNiveles = 40;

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

void escribe(const fs::path& archivo, const std::string& texto) {
    fs::create_directories(archivo.parent_path());
    std::ofstream(archivo, std::ios::binary) << texto;
}

// What a file that existed before the inputs must keep.
struct Huella {
    std::string contenido;
    unsigned modo = 0;
    ino_t nodo = 0;
    std::int64_t segundos = 0, nanos = 0;
    bool operator==(const Huella&) const = default;
};

Huella huellaDe(const fs::path& p) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0)
        falla("a file that was there is gone", p);
    Huella h;
    h.modo = st.st_mode;
    h.nodo = st.st_ino;
    h.segundos = st.st_mtim.tv_sec;
    h.nanos = st.st_mtim.tv_nsec;
    if (S_ISREG(st.st_mode)) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream texto;
        texto << in.rdbuf();
        h.contenido = texto.str();
    }
    return h;
}

struct Lugar {
    fs::path raiz = sa::fuzz::scratch();
    fs::path hondo;                       // kNiveles folders down
    fs::path tiendas;                     // the stores' folder
    fs::path destino;                     // the store restored
    fs::path copia;                       // the registry copy's folder
    fs::path trabajo;                     // the identification's work folder
    fs::path temporal;                    // TMPDIR while the product runs
    fs::path archivo;                     // the input
    std::map<fs::path, Huella> testigos;  // files there before the first input

    Lugar() {
        hondo = raiz;
        for (int i = 0; i < kNiveles; ++i) {
            hondo /= "n";
            // A file at every few levels, where a member climbing out would land.
            if (i % 5 == 0)
                escribe(hondo / "dd.txt", "testigo " + std::to_string(i));
        }
        escribe(raiz / "dd.txt", "testigo de la raíz");
        tiendas = hondo / "Tiendas";
        destino = tiendas / "Tienda1";
        copia = tiendas / "copia";
        trabajo = hondo / "trabajo";
        temporal = raiz / "tmp";
        archivo = raiz / "respaldo.zip";
        // Another store beside the target, with its templates and settings.
        const fs::path otra = tiendas / "Tienda2";
        escribe(otra / "Plantillas" / "Body.html", "<html>la otra tienda</html>");
        escribe(otra / "Tienda.ini", "[General]\nNombre=Segunda\n");
        escribe(otra / "Imagenes" / "logo.gif", "GIF89a");
        fs::create_directories(temporal);
        ::setenv("TMPDIR", temporal.c_str(), 1);
        for (const auto& e : fs::recursive_directory_iterator(raiz))
            if (e.is_regular_file())
                testigos[e.path()] = huellaDe(e.path());
    }

    // The scratch folder after one input: what was there, unchanged; besides it only
    // the archive, the identification's work folder, the restore's target and registry
    // copy, and the folders that hold them; no links; the installation's modes in what
    // the restore wrote.
    void comprueba() const {
        for (const auto& [p, h] : testigos)
            if (!(huellaDe(p) == h))
                falla("a file that was there was changed", p);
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
            const bool permitido = restaurado || testigos.count(p) || p == archivo ||
                                   p == trabajo || dentro(p, trabajo) || p == temporal ||
                                   dentro(p, temporal) || dentro(tiendas, p) || p == tiendas ||
                                   (dentro(p, tiendas / "Tienda2") && S_ISDIR(st.st_mode)) ||
                                   p == tiendas / "Tienda2";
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
                std::snprintf(texto, sizeof texto, "mode %04o where the installation gives %04o",
                              modo, esperado);
                falla(texto, p);
            }
        }
        if (ec)
            falla("the scratch folder cannot be walked", raiz);
    }

    void limpia() const {
        for (const fs::path& p : {destino, copia, trabajo}) {
            std::error_code ec;
            fs::remove_all(p, ec);
        }
        std::error_code ec;
        for (auto it = fs::directory_iterator(temporal, ec); !ec && it != fs::directory_iterator();
             it.increment(ec))
            fs::remove_all(it->path(), ec);
        fs::create_directories(trabajo);
    }
};

const Lugar& lugar() {
    static const Lugar lugar = [] {
        ::umask(022);
        return Lugar();
    }();
    return lugar;
}

}  // namespace

// The folders and the files beside them are made before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    (void)lugar();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static sa::tabledb::Session session(QStringLiteral("FuzzRespaldo"));
    const Lugar& lugar = ::lugar();
    lugar.limpia();
    escribe(lugar.archivo, std::string(sa::fuzz::bytesOf(data, size)));
    const QString archivo = q(lugar.archivo);
    const PasswordSource contrasena = [](int intento) -> std::optional<QString> {
        if (intento > 0)
            return std::nullopt;
        return QStringLiteral("clave1");
    };
    {
        const sa::fuzz::FileWatch vigia({lugar.temporal});
        try {
            (void)InspectBackup(archivo);
            (void)BackupMemberCount(archivo);
        } catch (const sa::Error&) {
        }
    }
    {
        const sa::fuzz::FileWatch vigia({lugar.trabajo, lugar.temporal});
        try {
            (void)IdentificaRespaldo(archivo, q(lugar.trabajo), contrasena);
        } catch (const sa::Error&) {
        }
    }
    {
        // The restore stages its files beside the target, in the stores' folder.
        const sa::fuzz::FileWatch vigia({lugar.tiendas, lugar.temporal});
        try {
            RestoreRequest pedido{archivo, q(lugar.destino), q(lugar.copia)};
            (void)ExtraeRespaldo(session, pedido, contrasena);
        } catch (const sa::Error&) {
        }
    }
    lugar.comprueba();
    return 0;
}
