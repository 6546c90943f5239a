// The transmission package, the web store's rows and the templates' copy
// (webstore/WebStore.h, webstore/Bloque.h, websynclib's package file and templates): the
// input is a package file as the store sends it (its rows, then the separator line and
// its change-log marks), optionally after a first line "#afiliado=KEY" that names the
// affiliate who sends it (else "fuzz"; a new key is registered first, when the web store
// takes it) and before a last part "#plantillas" of lines NAME=TEXT, the web store's
// templates for this input. The rows are published on a simulated web store and taken
// into its catalogue, which reads them back from the published file; the marks are read
// as the sender clears its change log (fuzz_marcas reads them alone); the whole is also
// read as a reply block and as encoded fields; then the store asks for the templates
// ("Pedir plantillas").
//
// Beyond crashes, each input is checked for what a hostile package, key or web store
// must never do:
// - write anywhere but the affiliate's own site folder (sitios/KEY, one new package
//   file) and the web store's database, or, asking for the templates, anywhere but the
//   store's Plantillas folder: every file system call is watched (FuzzWatch.h), so an
//   escape however far up, or through a link, is caught at the call; the web store and
//   the store lie many folders down the scratch folder, below files at several levels,
//   beside the web store's own templates and another affiliate's site, all of which
//   must keep their contents, modes and times;
// - read a file outside the web store's templates folder: the templates folder holds
//   links to a private file and folder (absolute and relative), which must never be
//   opened, and every template the store gets must be a plain file of the templates
//   folder, with its bytes;
// - make a link (a symbolic link, a file with a second name), or give what it writes
//   other modes than the installation's (under the umask 022: files 0644, folders 0755).
// A finding aborts with what was seen. The package files published and the input's
// templates are removed after each input.
#include "FuzzSupport.h"
#include "FuzzWatch.h"

#include "webstore/Bloque.h"
#include "webstore/WebStore.h"
#include "websynclib/Comun.h"
#include "websynclib/Progreso.h"
#include "websynclib/Transmision.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

using namespace sa::webstore;
namespace fs = std::filesystem;

namespace {

constexpr int kNiveles = 40;
const QString kContrasena = QStringLiteral("clave123");
const std::string kSecreto = "el secreto de la tienda";

[[noreturn]] void falla(const char* que, const fs::path& donde) {
    std::fprintf(stderr, "FuzzTransmision: %s: %s\n", que, donde.c_str());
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

std::string lee(const fs::path& archivo) {
    std::ifstream in(archivo, std::ios::binary);
    std::ostringstream texto;
    texto << in.rdbuf();
    return texto.str();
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
    return {S_ISREG(st.st_mode) ? lee(p) : std::string(), st.st_mode, st.st_ino, st.st_mtim.tv_sec,
            st.st_mtim.tv_nsec};
}

// A name the harness may make a file of: one plain name.
bool nombreSimple(const QString& nombre) {
    return WebStore::claveValida(nombre) && nombre.size() < 100 && !nombre.startsWith(u'.');
}

struct Lugar {
    fs::path raiz = sa::fuzz::scratch();
    fs::path hondo;
    fs::path web;         // the web store
    fs::path plantillas;  // its templates
    fs::path tienda;      // the store that asks for them
    fs::path recibidas;   // its Plantillas folder
    fs::path privado;     // what no input may reach
    fs::path temporal;    // TMPDIR while the product runs
    std::map<fs::path, Huella> testigos;
    std::set<fs::path> carpetas;  // the folders there before the first input
    std::set<fs::path> fijas;     // the templates folder's own entries
    std::unique_ptr<WebStore> tienda_web;
    std::set<QString> afiliados;

    Lugar() {
        ::umask(022);
        hondo = raiz;
        for (int i = 0; i < kNiveles; ++i) {
            hondo /= "n";
            if (i % 5 == 0)
                escribe(hondo / "paquete-1.txt", "testigo " + std::to_string(i));
        }
        escribe(raiz / "paquete-1.txt", "testigo de la raíz");
        temporal = raiz / "tmp";
        fs::create_directories(temporal);
        ::setenv("TMPDIR", temporal.c_str(), 1);
        privado = raiz / "privado";
        escribe(privado / "secreto.txt", kSecreto);
        web = hondo / "web";
        WebStore::crea(QString::fromStdString(web.string()));
        tienda_web = std::make_unique<WebStore>(QString::fromStdString(web.string()));
        registra(QStringLiteral("fuzz"));
        registra(QStringLiteral("otro"));
        escribe(web / "sitios" / "otro" / "paquete-1.txt", "#tabla=PRODUCTOS\r\n");
        plantillas = fs::path(tienda_web->carpetaPlantillas().toStdString());
        escribe(plantillas / "Body.html", "<html>[CONTENIDO]</html>");
        escribe(plantillas / "Pie.html", "<p>pie</p>");
        // Links out of the templates folder: to the private file, absolute and
        // relative, and to the private folder.
        fs::create_symlink(privado / "secreto.txt", plantillas / "Enlace.html");
        fs::create_symlink(fs::relative(privado / "secreto.txt", plantillas),
                           plantillas / "Relativo.html");
        fs::create_directory_symlink(privado, plantillas / "Carpeta");
        for (const auto& e : fs::directory_iterator(plantillas))
            fijas.insert(e.path());
        tienda = hondo / "Tiendas" / "Tienda1";
        recibidas = tienda / "Plantillas";
        escribe(recibidas / "Body.html", "<html>la de antes</html>");
        escribe(tienda / "Tienda.ini", "[General]\nNombre=Primera\n");
        for (const auto& e : fs::recursive_directory_iterator(raiz)) {
            const fs::path& p = e.path();
            if (!e.is_symlink() && e.is_directory())
                carpetas.insert(p);
            if (e.is_symlink() || !e.is_regular_file() || dentro(p, recibidas) ||
                (p.parent_path() == web && p.filename().string().rfind("tablas.", 0) == 0))
                continue;
            testigos[p] = huellaDe(p);
        }
    }

    void registra(const QString& clave) {
        if (afiliados.count(clave))
            return;
        try {
            tienda_web->altaAfiliado(clave, kContrasena, Bloque());
            afiliados.insert(clave);
        } catch (const sa::Error&) {
        }
    }

    // The web store's database and its side files.
    std::vector<fs::path> baseDeDatos() const {
        std::vector<fs::path> rutas;
        for (const char* nombre : {"tablas.sqlite", "tablas.sqlite-journal", "tablas.sqlite-wal",
                                   "tablas.sqlite-shm", "tablas.locks"})
            rutas.push_back(web / nombre);
        return rutas;
    }

    // After one input: what was there, unchanged; besides it only the affiliate's new
    // package files, the database's files and the templates received, all plain files
    // of the installation's modes.
    void comprueba(const fs::path& sitio) const {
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
            if (fijas.count(p) || dentro(p, privado) || p == privado)
                continue;
            if (S_ISDIR(st.st_mode) && dentro(p, plantillas)) {
                it.disable_recursion_pending();
                continue;
            }
            if (S_ISLNK(st.st_mode))
                falla("a symbolic link was made", p);
            if (S_ISREG(st.st_mode) && st.st_nlink != 1)
                falla("a file with a second name (a hard link) was made", p);
            if (testigos.count(p) || carpetas.count(p))
                continue;
            if (p.parent_path() == web && p.filename().string().rfind("tablas.", 0) == 0)
                continue;
            const bool permitido = S_ISDIR(st.st_mode)
                                       ? p.parent_path() == web / "sitios"
                                       : (!sitio.empty() && p.parent_path() == sitio &&
                                          p.filename().string().rfind("paquete-", 0) == 0) ||
                                             p.parent_path() == recibidas ||
                                             p.parent_path() == plantillas;
            if (!permitido)
                falla("written outside the folders given", p);
            const unsigned modo = st.st_mode & 07777;
            if (modo != (S_ISDIR(st.st_mode) ? 0755u : 0644u)) {
                char texto[96];
                std::snprintf(texto, sizeof texto, "mode %04o, not the installation's", modo);
                falla(texto, p);
            }
        }
        if (ec)
            falla("the scratch folder cannot be walked", raiz);
    }

    // The templates the store got: each one a plain file of the templates folder, with
    // its bytes; none the private file's.
    void compruebaPlantillas(const std::map<fs::path, std::string>& antes) const {
        for (const auto& e : fs::directory_iterator(recibidas)) {
            const fs::path& p = e.path();
            const std::string bytes = lee(p);
            if (bytes.find(kSecreto) != std::string::npos)
                falla("a template holds a file from outside the templates folder", p);
            const fs::path origen = plantillas / p.filename();
            struct stat st {};
            const bool llano = ::lstat(origen.c_str(), &st) == 0 && S_ISREG(st.st_mode);
            const auto previo = antes.find(p);
            if (previo != antes.end() && previo->second == bytes)
                continue;  // not (yet) replaced
            if (!llano)
                falla("a template that is no plain file of the templates folder was copied", p);
            if (lee(origen) != bytes)
                falla("a template was copied with other bytes", p);
        }
    }

    void limpia(const fs::path& sitio) const {
        std::error_code ec;
        if (!sitio.empty())
            for (auto it = fs::directory_iterator(sitio, ec); !ec && it != fs::directory_iterator();
                 it.increment(ec))
                fs::remove(it->path(), ec);
        for (auto it = fs::directory_iterator(plantillas, ec);
             !ec && it != fs::directory_iterator(); it.increment(ec))
            if (!fijas.count(it->path()))
                fs::remove_all(it->path(), ec);
        for (auto it = fs::directory_iterator(temporal, ec); !ec && it != fs::directory_iterator();
             it.increment(ec))
            fs::remove_all(it->path(), ec);
    }
};

// The key fields of the change logs the marks name, as the demo store has them.
const QHash<QString, qsizetype>& camposClave() {
    static const QHash<QString, qsizetype> campos{{QStringLiteral("BPRODUCTOS"), 2},
                                                  {QStringLiteral("BCATEGORIAS"), 1},
                                                  {QStringLiteral("BCATRIAPROD"), 2}};
    return campos;
}

Lugar& lugar() {
    static Lugar lugar;
    return lugar;
}

}  // namespace

// The web store and the store are made before the first input, outside its time.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    (void)lugar();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Lugar& lugar = ::lugar();
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString texto = QString::fromUtf8(bytes);
    (void)Bloque::parse(texto).text();
    (void)Bloque::parseEncoded(texto).encoded();

    // The affiliate who sends it.
    QString clave = QStringLiteral("fuzz");
    static const QByteArray afiliado("#afiliado=");
    if (bytes.startsWith(afiliado)) {
        const qsizetype fin = bytes.indexOf('\n');
        QByteArray linea = bytes.mid(afiliado.size(), fin < 0 ? -1 : fin - afiliado.size());
        if (linea.endsWith('\r'))
            linea.chop(1);
        clave = QString::fromUtf8(linea);
        bytes = fin < 0 ? QByteArray() : bytes.mid(fin + 1);
        lugar.registra(clave);
    }
    // The web store's templates for this input.
    static const QByteArray separadorPlantillas("#plantillas\r\n");
    std::map<fs::path, std::string> plantillas;
    if (const qsizetype corte = bytes.indexOf(separadorPlantillas); corte >= 0) {
        for (const QByteArray& linea : bytes.mid(corte + separadorPlantillas.size()).split('\n')) {
            const qsizetype igual = linea.indexOf('=');
            const QString nombre = QString::fromUtf8(linea.left(igual));
            if (igual > 0 && nombreSimple(nombre) &&
                !fs::exists(fs::symlink_status(lugar.plantillas / nombre.toStdString())))
                escribe(lugar.plantillas / nombre.toStdString(),
                        linea.mid(igual + 1).toStdString());
        }
        bytes.truncate(corte);
    }
    // The package file: rows, then a line of the separator, then the marks.
    static const QByteArray separador("#marcas\r\n");
    const qsizetype corte = bytes.indexOf(separador);
    const QByteArray filas = corte < 0 ? bytes : bytes.left(corte);
    if (corte >= 0) {
        try {
            (void)sa::websynclib::leeMarcas(QString::fromUtf8(bytes.mid(corte + separador.size())),
                                            camposClave());
        } catch (const sa::Error&) {
        }
    }
    // The affiliate's site folder, when its key is one name of a folder (whatever the
    // web store takes as a key); any other key may have no folder at all.
    const std::string nombreClave = clave.toStdString();
    const bool unaCarpeta = !nombreClave.empty() && nombreClave != "." && nombreClave != ".." &&
                            nombreClave.find_first_of(std::string("/\0", 2)) == std::string::npos;
    const fs::path sitio = unaCarpeta ? lugar.web / "sitios" / nombreClave : fs::path();
    {
        std::vector<fs::path> escribibles = lugar.baseDeDatos();
        escribibles.push_back(lugar.temporal);
        if (!sitio.empty())
            escribibles.push_back(sitio);
        const sa::fuzz::FileWatch vigia(escribibles, {lugar.privado});
        try {
            lugar.tienda_web->publicaTexto(clave, filas, true);
            (void)lugar.tienda_web->renglonesCatalogo(clave);
            (void)lugar.tienda_web->catalogo(clave, QStringLiteral("PRODUCTOS"),
                                             QStringLiteral("P1"));
        } catch (const sa::Error&) {
        }
    }
    // "Pedir plantillas".
    std::map<fs::path, std::string> antes;
    for (const auto& e : fs::directory_iterator(lugar.recibidas))
        antes[e.path()] = lee(e.path());
    {
        std::vector<fs::path> escribibles = lugar.baseDeDatos();
        escribibles.push_back(lugar.temporal);
        escribibles.push_back(lugar.recibidas);
        const sa::fuzz::FileWatch vigia(escribibles, {lugar.privado});
        try {
            sa::websynclib::Progreso progreso{QString()};
            const sa::websynclib::Credenciales c{QStringLiteral("fuzz"), kContrasena,
                                                 QString::fromStdString(lugar.web.string()),
                                                 QString()};
            sa::websynclib::pidePlantillas(c, QString::fromStdString(lugar.tienda.string()),
                                           progreso);
        } catch (const sa::Error&) {
        }
    }
    lugar.compruebaPlantillas(antes);
    lugar.comprueba(sitio);
    lugar.limpia(sitio);
    return 0;
}
