// The transmission package and the web store's rows (webstore/WebStore.h,
// webstore/Bloque.h, websynclib's package file): the input is a package file as the
// store sends it (its rows, then the separator line and its change-log marks). The rows
// are published on a simulated web store and taken into its catalogue, which reads
// them back from the published file; the marks are read as the sender clears its
// change log (fuzz_marcas reads them alone); the whole is also read as a reply block
// and as encoded fields.
//
// Beyond crashes, each publication is checked for what a hostile package must never
// do: write outside the web store's folder or anywhere in it but the affiliate's site
// folder (sitios/fuzz, one new package file), make a link (a symbolic link, a file with
// a second name), or give what it writes other modes than the installation's (under
// the umask 022: files 0644, folders 0755). A finding aborts with what was seen. The
// package files published are removed after each input.
#include "FuzzSupport.h"

#include "webstore/Bloque.h"
#include "webstore/WebStore.h"
#include "websynclib/Comun.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <set>

using namespace sa::webstore;
namespace fs = std::filesystem;

namespace {

const QString kClave = QStringLiteral("fuzz");

// What the scratch folder holds once the web store is made: nothing of it may change
// but its database's own files.
std::set<fs::path>& antes() {
    static std::set<fs::path> rutas;
    return rutas;
}

std::set<fs::path> contenido() {
    std::set<fs::path> rutas;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(sa::fuzz::scratch(), ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        rutas.insert(it->path());
    return rutas;
}

const fs::path& carpetaWeb() {
    static const fs::path carpeta = sa::fuzz::scratch() / "web";
    return carpeta;
}

WebStore& web() {
    static const QString carpeta = [] {
        ::umask(022);
        const QString folder = QString::fromStdString(sa::fuzz::freshFolder("web").string());
        WebStore::crea(folder);
        WebStore(folder).altaAfiliado(kClave, QStringLiteral("clave123"), Bloque());
        return folder;
    }();
    static WebStore tienda(carpeta);
    return tienda;
}

[[noreturn]] void falla(const char* que, const fs::path& donde) {
    std::fprintf(stderr, "FuzzTransmision: %s: %s\n", que, donde.c_str());
    std::abort();
}

// The key fields of the change logs the marks name, as the demo store has them.
const QHash<QString, qsizetype>& camposClave() {
    static const QHash<QString, qsizetype> campos{{QStringLiteral("BPRODUCTOS"), 2},
                                                  {QStringLiteral("BCATEGORIAS"), 1},
                                                  {QStringLiteral("BCATRIAPROD"), 2}};
    return campos;
}

void compruebaPublicacion() {
    const fs::path sitio = carpetaWeb() / "sitios" / "fuzz";
    for (const fs::path& p : contenido()) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0)
            falla("cannot be read", p);
        if (S_ISLNK(st.st_mode))
            falla("a symbolic link was made", p);
        if (S_ISREG(st.st_mode) && st.st_nlink != 1)
            falla("a file with a second name (a hard link) was made", p);
        if (antes().count(p))
            continue;
        const std::string nombre = p.filename().string();
        // The database's journals come and go beside it.
        if (p.parent_path() == carpetaWeb() && nombre.rfind("tablas.sqlite", 0) == 0)
            continue;
        const bool paquete = p.parent_path() == sitio && nombre.rfind("paquete-", 0) == 0;
        if (!(paquete && S_ISREG(st.st_mode)) && p != sitio)
            falla("written outside the affiliate's site folder", p);
        const unsigned modo = st.st_mode & 07777;
        if (modo != (S_ISDIR(st.st_mode) ? 0755u : 0644u)) {
            char texto[96];
            std::snprintf(texto, sizeof texto, "mode %04o, not the installation's", modo);
            falla(texto, p);
        }
    }
    std::error_code ec;
    for (auto it = fs::directory_iterator(sitio, ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
        fs::remove(it->path(), ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool hecho = [] {
        web();
        antes() = contenido();
        return true;
    }();
    (void)hecho;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString texto = QString::fromUtf8(bytes);
    (void)Bloque::parse(texto).text();
    (void)Bloque::parseEncoded(texto).encoded();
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
    try {
        web().publicaTexto(kClave, filas, true);
        (void)web().renglonesCatalogo(kClave);
        (void)web().catalogo(kClave, QStringLiteral("PRODUCTOS"), QStringLiteral("P1"));
    } catch (const sa::Error&) {
    }
    compruebaPublicacion();
    return 0;
}
