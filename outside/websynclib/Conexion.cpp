// The operations that talk with the web store without touching the store database:
// connection (step 1), results (step 2), the order monitor and the templates.

#include "websynclib/Comun.h"

#include "win/AtomicFile.h"

#include <QDir>
#include <QFileInfo>

#include <filesystem>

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
    const QFileInfoList plantillas =
        QDir(web->carpetaPlantillas())
            .entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    int n = 0;
    for (const QFileInfo& origen : plantillas) {
        progreso.revisaCancelacion();
        QFile f(origen.filePath());
        if (!f.open(QIODevice::ReadOnly))
            throw sa::UserError(
                ("No se pudo leer la plantilla " + origen.fileName()).toStdString());
        const QByteArray bytes = f.readAll();
        win::writeFileAtomically(
            std::filesystem::path(QDir(destino).filePath(origen.fileName()).toStdString()),
            std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
        ++n;
        progreso.avance(static_cast<int>(100 * n / plantillas.size()), origen.fileName());
    }
    progreso.memo(QStringLiteral("Plantillas recibidas: %1").arg(n));
}

}  // namespace sa::websynclib
