// The operations that talk with the web store without touching the store database:
// connection (step 1), results (step 2), the order monitor and the templates.
//
// Templates are copied from the web store's templates folder into the store's
// Plantillas folder, each in bounded pieces and put in place whole; only plain files of
// that folder are copied, and a link (or anything else) is named in the failure.

#include "websynclib/Comun.h"

#include "win/AtomicFile.h"
#include "win/UniqueFd.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sa::websynclib {
namespace {

using webstore::WebStore;

Bloque respuestaConexion(const webstore::Afiliado& a, const WebStore& web) {
    Bloque r;
    r.set(QStringLiteral("Usuario"), a.clave);
    r.set(QStringLiteral("servidor"), web.folder());
    r.set(QStringLiteral("Puerto"), QString::number(a.puerto));
    r.set(QStringLiteral("Dir_virtual"), a.dirVirtual);
    return r;
}

QString textoCantidad(tabledb::Currency cantidad) {
    return QString::number(cantidad.toDouble(), 'f', 2);
}

// A template is copied in pieces of this size: its size is the web store's, not ours.
constexpr std::size_t kPieza = 64 * 1024;
// Pieces between two questions to the progress window whether the user cancelled.
constexpr int kPiezasPorConsulta = 16;

[[noreturn]] void plantillaIlegible(const QFileInfo& origen, int error) {
    throw sa::UserError(
        QStringLiteral("No se pudo leer la plantilla %1").arg(origen.fileName()).toStdString(),
        std::nullopt, std::strerror(error));
}

// Copies one template to `destino` in bounded pieces and puts it in place whole. False,
// copying nothing, when it is no plain file of the templates folder (a link, a folder's
// link, a device, a pipe) or when `destino` is a link or no plain file: a link would
// take another file's contents into the store's shared folder, or write over another
// file. Opening without following links, then asking the open file what it is, leaves
// no moment in which a link put in its place is followed.
bool copiaPlantilla(const QFileInfo& origen, const QString& destino, Progreso& progreso) {
    if (origen.isSymLink())
        return false;
    const QByteArray ruta = QFile::encodeName(origen.absoluteFilePath());
    win::UniqueFd fd(::open(ruta.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        if (errno == ELOOP)
            return false;
        plantillaIlegible(origen, errno);
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        plantillaIlegible(origen, errno);
    if (!S_ISREG(st.st_mode))
        return false;
    const std::filesystem::path objetivo(QFile::encodeName(destino).toStdString());
    std::error_code error;
    const std::filesystem::file_status estado = std::filesystem::symlink_status(objetivo, error);
    if (std::filesystem::is_symlink(estado) ||
        (std::filesystem::exists(estado) && !std::filesystem::is_regular_file(estado)))
        return false;
    win::AtomicFileWriter escritor(objetivo);
    std::vector<char> pieza(kPieza);
    for (int leidas = 1;; ++leidas) {
        const ssize_t r = ::read(fd.get(), pieza.data(), pieza.size());
        if (r < 0) {
            if (errno == EINTR)
                continue;
            plantillaIlegible(origen, errno);
        }
        if (r == 0)
            break;
        escritor.write(std::string_view(pieza.data(), static_cast<std::size_t>(r)));
        if (leidas % kPiezasPorConsulta == 0)
            progreso.revisaCancelacion();
    }
    escritor.commit();
    return true;
}

}  // namespace

QString intentaConexion(Credenciales& c, const Bloque& bloque, const QString& texto,
                        Progreso& progreso) {
    std::unique_ptr<WebStore> web;
    try {
        web = abreWeb(c, progreso);
    } catch (const webstore::WebStoreError& e) {
        return QString::fromUtf8(e.what());
    }
    progreso.avance(10, texto == u"Traduccion de tienda"
                            ? QStringLiteral("Actualizando tienda virtual")
                            : QStringLiteral("Creando tienda virtual"));
    bool preguntado = false;
    for (;;) {
        progreso.revisaCancelacion();
        if (c.clave.trimmed().isEmpty())
            return QStringLiteral("Error: No se ha designado nombre para la clave del afiliado.");
        // The key names the affiliate's folder on the web store: a name, never a path.
        if (!WebStore::claveValida(c.clave))
            return QStringLiteral("Error: La clave del afiliado no es válida.");
        if (!web->existeAfiliado(c.clave)) {
            progreso.memo(QStringLiteral("Alta del afiliado %1 en la tienda virtual").arg(c.clave));
            web->altaAfiliado(c.clave, c.contrasena, bloque);
        } else if (!web->contrasenaCorrecta(c.clave, c.contrasena)) {
            // The key belongs to another affiliate (or the password is not this one's):
            // the user may give another key through the progress window.
            progreso.memo(QStringLiteral("La clave de afiliado %1 ya existe").arg(c.clave));
            if (!preguntado && progreso.puedePedirContrasena()) {
                preguntado = true;
                if (!progreso.pideContrasena(0, true, c.clave, c.contrasena))
                    throw CanceladoError();
                continue;
            }
            Bloque falla;
            falla.set(QStringLiteral("error"),
                      QStringLiteral("La clave de afiliado ya existe. Por favor escriba otra "
                                     "clave de afiliado."));
            if (preguntado)
                falla.set(QStringLiteral("reiniciar"), QStringLiteral("1"));
            return falla.text();
        }
        const webstore::Afiliado a = web->conecta(c.clave, bloque);
        progreso.memo(QStringLiteral("Tienda virtual %1 conectada").arg(a.dirVirtual));
        progreso.avance(100, QStringLiteral("Conectado"));
        c.clave = respuestaConexion(a, *web).text();
        return QString();
    }
}

int resultados(const Credenciales& c, Bloque& bloque, Progreso& progreso) {
    std::unique_ptr<WebStore> web = abreWeb(c, progreso);
    autentica(*web, c, QString(), progreso);
    progreso.revisaCancelacion();
    const int publicados = web->paquetesPublicados(c.clave);
    const webstore::Espera espera = web->espera(c.clave);
    const Bloque marcas = web->tomaMarcas(c.clave, QStringLiteral("contrasena_nueva"));
    bloque = Bloque();
    bloque.set(QStringLiteral("mensaje"),
               QStringLiteral("Paquetes publicados: %1. Pedidos en espera: %2.")
                   .arg(publicados)
                   .arg(espera.pedidos));
    bloque.set(QStringLiteral("contrasena_nueva"),
               marcas.value(QStringLiteral("contrasena_nueva")));
    return publicados;
}

Bloque monitorea(const Credenciales& c, Progreso& progreso) {
    std::unique_ptr<WebStore> web;
    try {
        web = abreWebSinAviso(c);
    } catch (const webstore::WebStoreError&) {
        return Bloque();  // no contact
    }
    if (!WebStore::claveValida(c.clave) || !web->existeAfiliado(c.clave) ||
        !web->contrasenaCorrecta(c.clave, c.contrasena))
        return Bloque();
    (void)progreso;
    const webstore::Espera espera = web->espera(c.clave);
    Bloque r;
    r.set(QStringLiteral("pedidos"), QString::number(espera.pedidos));
    r.set(QStringLiteral("cantidad"), textoCantidad(espera.cantidad));
    r.set(QStringLiteral("paquetes"),
          QStringLiteral("%1 publicados").arg(web->paquetesPublicados(c.clave)));
    const Bloque marcas = web->tomaMarcas(c.clave);
    for (const auto& [marca, valor] : marcas.lines())
        r.set(marca, valor);
    return r;
}

void pidePlantillas(const Credenciales& c, const QString& carpetaTienda, Progreso& progreso) {
    std::unique_ptr<WebStore> web = abreWeb(c, progreso);
    autentica(*web, c, QString(), progreso);
    const QString tienda = rutaLocal(carpetaTienda);
    if (tienda.isEmpty() || !QFileInfo(tienda).isDir())
        throw sa::UserError(("El directorio no existe :" + carpetaTienda).toStdString());
    QString destino = subcarpeta(tienda, QStringLiteral("Plantillas"));
    if (!QDir().mkpath(destino))
        throw sa::UserError(("No se pudo crear " + destino).toStdString());
    // Every entry of the templates folder that is no folder: a link or anything but a
    // plain file is named and refused, not skipped in silence.
    const QFileInfoList plantillas =
        QDir(web->carpetaPlantillas())
            .entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    QStringList rechazadas;
    int n = 0;
    for (const QFileInfo& origen : plantillas) {
        progreso.revisaCancelacion();
        if (!copiaPlantilla(origen, QDir(destino).filePath(origen.fileName()), progreso))
            rechazadas << origen.fileName();
        else
            ++n;
        progreso.avance(static_cast<int>(100 * (n + rechazadas.size()) / plantillas.size()),
                        origen.fileName());
    }
    progreso.memo(QStringLiteral("Plantillas recibidas: %1").arg(n));
    if (!rechazadas.isEmpty())
        throw sa::UserError(QStringLiteral("No se copiaron las plantillas %1: son enlaces, no son "
                                           "archivos o no están en la carpeta de plantillas")
                                .arg(rechazadas.join(QStringLiteral(", ")))
                                .toStdString());
}

}  // namespace sa::websynclib
