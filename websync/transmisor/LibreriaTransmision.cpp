/*
 * Loads the transmission library with dlopen and wraps its exports as QString calls. Carga binds
 * the function pointers and sets m_modulo last; Libera clears them, and every wrapper passes its
 * pointer through exige, so a call before Carga or after Libera ends in a LibreriaError. In/out
 * texts travel in TextoC holders and are copied back once the export returns, whose integer result
 * goes to the caller untouched.
 */
#include "transmisor/LibreriaTransmision.h"

#include <QDir>
#include <QFileInfo>

#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include <dlfcn.h>

namespace sa::websync {
namespace {

// A by-reference text of one call: a malloc'ed copy in, whatever the library left
// there out, freed in every case.
class TextoC {
public:
    // Copies the closing NUL too, so "abc" takes 4 bytes and an empty text 1: the library is
    // handed an empty string, not null.
    explicit TextoC(const QString& texto) {
        const QByteArray bytes = texto.toUtf8();
        m_texto = static_cast<char*>(std::malloc(static_cast<size_t>(bytes.size()) + 1));
        if (!m_texto)
            throw std::bad_alloc();
        std::memcpy(m_texto, bytes.constData(), static_cast<size_t>(bytes.size()) + 1);
    }
    // Frees whatever pointer the library left, so a replacement must come from malloc as well and
    // end in NUL for strlen.
    ~TextoC() {
        if (m_texto)
            std::memset(m_texto, 0, std::strlen(m_texto));  // may hold a password
        std::free(m_texto);
    }
    TextoC(const TextoC&) = delete;
    TextoC& operator=(const TextoC&) = delete;
    char** ref() { return &m_texto; }
    // A null left by the library reads as an empty text.
    QString texto() const { return QString::fromUtf8(m_texto ? m_texto : ""); }

private:
    char* m_texto = nullptr;
};

// Hands the pointer back so that it can be called at once, and throws in place of a jump through
// null.
template <typename F>
F exige(F funcion) {
    if (!funcion)
        throw LibreriaError("No se encontró la librería WebSync.dll");
    return funcion;
}

}  // namespace

LibreriaTransmision::~LibreriaTransmision() {
    Libera();
}

// Drops any library loaded before, so after a failure not even the earlier one stays bound.
void LibreriaTransmision::Carga(const QString& carpetaBase) {
    Libera();
    // A relative base folder would be completed here from the working directory, hence the
    // separate isAbsolute test on the folder itself.
    const QString ruta = QDir(carpetaBase).absoluteFilePath(QLatin1String(kArchivoLibreria));
    // Only an absolute path inside the base folder: dlopen never searches for it.
    if (!QFileInfo(carpetaBase).isAbsolute() || !QFileInfo(ruta).isFile())
        throw LibreriaError("No se encontró la librería WebSync.dll");
    // RTLD_NOW resolves the library's undefined functions here, so a missing one fails in Carga
    // and not in the middle of a transmission; RTLD_LOCAL keeps its symbols away from libraries
    // loaded later.
    void* modulo = ::dlopen(ruta.toUtf8().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!modulo)
        throw LibreriaError("No se encontró la librería WebSync.dll");
    // Stores one export in its member, cast to that member's type. A missing name closes the
    // handle here, since no member holds it yet for Libera to close.
    const auto liga = [&](auto& destino, const char* nombre, const char* texto) {
        destino =
            reinterpret_cast<std::remove_reference_t<decltype(destino)>>(::dlsym(modulo, nombre));
        if (!destino) {
            ::dlclose(modulo);
            throw LibreriaError(texto);
        }
    };
    try {
        liga(m_armarPaquete, "ArmarPaqueteDll", "No se encontró la función ArmarPaqueteDll");
        liga(m_intentarConexion, "IntentarConexionDll",
             "No se encontró la función IntentarConexionDll");
        liga(m_transmitirPaquete, "TransmitirPaqueteDll",
             "No se encontró la función TransmitirPaqueteDll");
        liga(m_pedirPlantillas, "PedirPlantillasDll", "No se encontró la función PedirPlantillas");
        liga(m_recibePaquete, "RecibePaqueteDll", "No se encontró la función  RecibePaqueteDll");
        liga(m_monitoreaCambiosWeb, "MonitoreaCambiosWebDll",
             "No se encontró la función  MonitoreaCambiosWebDll");
        liga(m_resultadosTransmision, "ResultadosTransmisionDll",
             "No se encontró la función  ResultadosTransmisionDll");
        liga(m_asignaMemo, "AsignaMemoDll", "No se encontró la función  AsignaMemoDll");
    } catch (...) {
        // The library is closed by now, so pointers bound before the failure must go: if
        // TransmitirPaqueteDll is missing, the first two are already set and exige would let them
        // through.
        m_armarPaquete = nullptr;
        m_intentarConexion = nullptr;
        m_transmitirPaquete = nullptr;
        m_pedirPlantillas = nullptr;
        m_recibePaquete = nullptr;
        m_monitoreaCambiosWeb = nullptr;
        m_resultadosTransmision = nullptr;
        m_asignaMemo = nullptr;
        throw;
    }
    // Set only when all the exports are bound, so Cargada never reports a half-bound library.
    m_modulo = modulo;
}

// Can run twice in a row: with m_modulo null it only clears pointers. The memo call must precede
// dlclose, because it runs code of the library.
void LibreriaTransmision::Libera() {
    if (m_modulo && m_asignaMemo)
        m_asignaMemo(nullptr);  // the library keeps no pointer into a window that goes
    if (m_modulo)
        ::dlclose(m_modulo);
    m_modulo = nullptr;
    m_armarPaquete = nullptr;
    m_intentarConexion = nullptr;
    m_transmitirPaquete = nullptr;
    m_pedirPlantillas = nullptr;
    m_recibePaquete = nullptr;
    m_monitoreaCambiosWeb = nullptr;
    m_resultadosTransmision = nullptr;
    m_asignaMemo = nullptr;
}

// All six texts are copied back whatever the return value. If the export throws, the caller's
// strings keep their old contents and the TextoC destructors still free the buffers.
int LibreriaTransmision::IntentarConexion(QString& clave, QString& contrasena, QString& servidor,
                                          QString& puerto, QString& bloque, QString& texto) {
    auto f = exige(m_intentarConexion);
    TextoC c(clave), p(contrasena), s(servidor), pu(puerto), b(bloque), t(texto);
    const int r = f(c.ref(), p.ref(), s.ref(), pu.ref(), b.ref(), t.ref());
    clave = c.texto();
    contrasena = p.texto();
    servidor = s.texto();
    puerto = pu.texto();
    bloque = b.texto();
    texto = t.texto();
    return r;
}

int LibreriaTransmision::ResultadosTransmision(const QString& clave, const QString& contrasena,
                                               const QString& servidor, const QString& puerto,
                                               QString& bloque) {
    auto f = exige(m_resultadosTransmision);
    TextoC b(bloque);
    // Each toUtf8 temporary lives until this full expression ends, so its pointer is valid during
    // the call and not after it.
    const int r = f(clave.toUtf8().constData(), contrasena.toUtf8().constData(),
                    servidor.toUtf8().constData(), puerto.toUtf8().constData(), b.ref());
    bloque = b.texto();
    return r;
}

// The store folder goes before the base folder; both are plain texts, so a swap would still
// compile.
int LibreriaTransmision::RecibePaquete(const QString& clave, const QString& contrasena,
                                       const QString& servidor, const QString& puerto,
                                       const QString& carpetaTienda, const QString& carpetaBase,
                                       QString& bloque) {
    auto f = exige(m_recibePaquete);
    TextoC b(bloque);
    const int r = f(clave.toUtf8().constData(), contrasena.toUtf8().constData(),
                    servidor.toUtf8().constData(), puerto.toUtf8().constData(),
                    carpetaTienda.toUtf8().constData(), carpetaBase.toUtf8().constData(), b.ref());
    bloque = b.texto();
    return r;
}

int LibreriaTransmision::ArmarPaquete(const QString& carpetaTienda, const QString& carpetaBase,
                                      QString& bloque) {
    auto f = exige(m_armarPaquete);
    TextoC b(bloque);
    const int r = f(carpetaTienda.toUtf8().constData(), carpetaBase.toUtf8().constData(), b.ref());
    bloque = b.texto();
    return r;
}

// Takes the base folder where PedirPlantillas takes the store folder, in the same position.
int LibreriaTransmision::TransmitirPaquete(const QString& clave, const QString& contrasena,
                                           const QString& servidor, const QString& puerto,
                                           const QString& carpetaBase, QString& bloque) {
    auto f = exige(m_transmitirPaquete);
    TextoC b(bloque);
    const int r = f(clave.toUtf8().constData(), contrasena.toUtf8().constData(),
                    servidor.toUtf8().constData(), puerto.toUtf8().constData(),
                    carpetaBase.toUtf8().constData(), b.ref());
    bloque = b.texto();
    return r;
}

int LibreriaTransmision::PedirPlantillas(const QString& clave, const QString& contrasena,
                                         const QString& servidor, const QString& puerto,
                                         const QString& carpetaTienda, QString& bloque) {
    auto f = exige(m_pedirPlantillas);
    TextoC b(bloque);
    const int r = f(clave.toUtf8().constData(), contrasena.toUtf8().constData(),
                    servidor.toUtf8().constData(), puerto.toUtf8().constData(),
                    carpetaTienda.toUtf8().constData(), b.ref());
    bloque = b.texto();
    return r;
}

// The reply is in/out like the block, so its old contents reach the library too.
int LibreriaTransmision::MonitoreaCambiosWeb(QString& respuesta, const QString& clave,
                                             const QString& contrasena, const QString& servidor,
                                             const QString& puerto, QString& bloque) {
    auto f = exige(m_monitoreaCambiosWeb);
    TextoC resp(respuesta), b(bloque);
    const int r = f(resp.ref(), clave.toUtf8().constData(), contrasena.toUtf8().constData(),
                    servidor.toUtf8().constData(), puerto.toUtf8().constData(), b.ref());
    respuesta = resp.texto();
    bloque = b.texto();
    return r;
}

// The pointer goes on as it is; Libera later sends null through the same export.
int LibreriaTransmision::AsignaMemo(const WsVentanaProgreso* ventana) {
    return exige(m_asignaMemo)(ventana);
}

}  // namespace sa::websync
