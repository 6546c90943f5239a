// The eight exports of libWebSync.so (WebSyncApi.h): texts in and out, and every
// failure turned into the export's failure text, so that no exception leaves them.

#include "websynclib/Transmision.h"
#include "websynclib/WebSyncApi.h"

#include <cstdlib>
#include <cstring>
#include <exception>

namespace {

using sa::websynclib::Bloque;
using sa::websynclib::Credenciales;
using sa::websynclib::Progreso;

// fromUtf8 makes a copy, so the QString stays valid after the caller's buffer is freed or replaced
// by pon.
QString lee(const char* text) {
    return QString::fromUtf8(text ? text : "");
}

// Two levels may be null: a null `text` gives an empty QString here, and a null `*text` is handled
// by the overload above.
QString lee(char** text) {
    return text ? lee(*text) : QString();
}

// Replaces a by-reference text with a malloc'ed copy of `value`.
void pon(char** text, const QString& value) {
    // Without a place to store the text the value is dropped; AsignaMemoDll relies on this, since
    // it has no reply text to pass.
    if (!text)
        return;
    const QByteArray bytes = value.toUtf8();
    // One byte more than the text, for the NUL: "ab" takes 3 bytes, and an empty value takes 1, so
    // the caller then holds an empty string and not NULL.
    char* nuevo = static_cast<char*>(std::malloc(static_cast<size_t>(bytes.size()) + 1));
    if (!nuevo)
        return;  // the caller keeps its text; nothing better can be done without memory
    std::memcpy(nuevo, bytes.constData(), static_cast<size_t>(bytes.size()) + 1);
    // The old text is freed only once its replacement is complete, so a failed malloc leaves
    // `*text` valid. Freeing NULL is harmless.
    std::free(*text);
    *text = nuevo;
}

// Runs `work`; a failure puts its text into `salida` and answers WS_FALLA.
template <typename Work>
int protegido(char** salida, Work&& work) noexcept {
    // Because the function is noexcept, an exception that got past these handlers would end the
    // process instead of reaching the C caller.
    try {
        return work();
    } catch (const std::exception& e) {
        // Building the failure text allocates and may itself throw. That second exception is
        // swallowed: the reply text then stays as it was, and WS_FALLA still reports the failure.
        try {
            pon(salida, QString::fromUtf8(e.what()));
        } catch (...) {
        }
    } catch (...) {
        try {
            pon(salida, QStringLiteral("Error desconocido en la librería de transmisión"));
        } catch (...) {
        }
    }
    // Reached only after a catch; a successful `work` has already returned its own number.
    return WS_FALLA;
}

Credenciales credenciales(const char* clave, const char* contrasena, const char* servidor,
                          const char* puerto) {
    return Credenciales{lee(clave), lee(contrasena), lee(servidor), lee(puerto)};
}

}  // namespace

extern "C" {

WS_EXPORT int IntentarConexionDll(char** clave, char** contrasena, char** servidor, char** puerto,
                                  char** bloque, char** texto) {
    // A failure can arrive in two ways: thrown, giving WS_FALLA, or returned by intentaConexion,
    // giving WS_OK with a non-empty `texto`. A caller has to look at the text as well as the
    // number.
    return protegido(texto, [&] {
        Credenciales c{lee(clave), lee(contrasena), lee(servidor), lee(puerto)};
        const Bloque b = Bloque::parse(lee(bloque));
        Progreso progreso(b.value(QStringLiteral("HandleDlgProgreso")));
        // Kept for comparison, so that the caller's password text is replaced only when the user
        // gave another one, even if the connection then failed.
        const QString antes = c.contrasena;
        const QString falla = sa::websynclib::intentaConexion(c, b, lee(texto), progreso);
        pon(texto, falla);
        // On a returned failure the caller's key text stays untouched, even if `c.clave` changed
        // during the call.
        if (falla.isEmpty())
            pon(clave, c.clave);  // the reply block
        if (c.contrasena != antes)
            pon(contrasena, c.contrasena);
        return WS_OK;
    });
}

WS_EXPORT int ResultadosTransmisionDll(const char* clave, const char* contrasena,
                                       const char* servidor, const char* puerto, char** bloque) {
    return protegido(bloque, [&] {
        Bloque b = Bloque::parse(lee(bloque));
        // The window handle must be read before resultados runs, because the same `b` is then
        // overwritten with the reply.
        Progreso progreso(b.value(QStringLiteral("HandleDlgProgreso")));
        const int n = sa::websynclib::resultados(credenciales(clave, contrasena, servidor, puerto),
                                                 b, progreso);
        pon(bloque, b.text());
        return n;
    });
}

WS_EXPORT int RecibePaqueteDll(const char* clave, const char* contrasena, const char* servidor,
                               const char* puerto, const char* carpetaTienda,
                               const char* carpetaBase, char** bloque) {
    return protegido(bloque, [&] {
        const Bloque b = Bloque::parse(lee(bloque));
        Progreso progreso(b.value(QStringLiteral("HandleDlgProgreso")));
        // The package is received in full before pon frees the incoming block; if recibePaquete
        // throws, protegido puts the failure text there instead.
        pon(bloque,
            sa::websynclib::recibePaquete(credenciales(clave, contrasena, servidor, puerto),
                                          lee(carpetaTienda), lee(carpetaBase), b, progreso));
        return WS_OK;
    });
}

WS_EXPORT int ArmarPaqueteDll(const char* carpetaTienda, const char* carpetaBase, char** bloque) {
    return protegido(bloque, [&] {
        const Bloque b = Bloque::parse(lee(bloque));
        Progreso progreso(b.value(QStringLiteral("HandleDlgProgreso")));
        // The row count is dropped, so a caller sees the same result whether a package was built
        // or there was nothing to send.
        sa::websynclib::armaPaquete(lee(carpetaTienda), lee(carpetaBase), b, progreso);
        // The block came in holding parameters and must be emptied, since any text left in it
        // would read as a failure.
        pon(bloque, QString());
        return WS_OK;
    });
}

WS_EXPORT int TransmitirPaqueteDll(const char* clave, const char* contrasena, const char* servidor,
                                   const char* puerto, const char* carpetaBase, char** bloque) {
    return protegido(bloque, [&] {
        const Bloque b = Bloque::parse(lee(bloque));
        Progreso progreso(b.value(QStringLiteral("HandleDlgProgreso")));
        int enviados = 0;
        const Bloque respuesta =
            sa::websynclib::transmitePaquete(credenciales(clave, contrasena, servidor, puerto),
                                             lee(carpetaBase), b, progreso, enviados);
        // The reply may carry an "error" entry while the call still returns the row count, so a
        // non-negative result alone does not rule out a refusal.
        pon(bloque, respuesta.text());
        return enviados;
    });
}

WS_EXPORT int PedirPlantillasDll(const char* clave, const char* contrasena, const char* servidor,
                                 const char* puerto, const char* carpetaTienda, char** bloque) {
    return protegido(bloque, [&] {
        const Bloque b = Bloque::parse(lee(bloque));
        Progreso progreso(b.value(QStringLiteral("HandleDlgProgreso")));
        sa::websynclib::pidePlantillas(credenciales(clave, contrasena, servidor, puerto),
                                       lee(carpetaTienda), progreso);
        pon(bloque, QString());
        return WS_OK;
    });
}

WS_EXPORT int MonitoreaCambiosWebDll(char** respuesta, const char* clave, const char* contrasena,
                                     const char* servidor, const char* puerto, char** bloque) {
    // Failures go to `bloque`, not to `respuesta`. On success `bloque` keeps its incoming
    // parameters, so its text says nothing about the outcome unless WS_FALLA is returned.
    return protegido(bloque, [&] {
        const Bloque b = Bloque::parse(lee(bloque));
        Progreso progreso(b.value(QStringLiteral("HandleDlgProgreso")));
        pon(respuesta,
            sa::websynclib::monitorea(credenciales(clave, contrasena, servidor, puerto), progreso)
                .text());
        return WS_OK;
    });
}

WS_EXPORT int AsignaMemoDll(const WsVentanaProgreso* ventana) {
    // With no reply text, a failure shows only in the returned WS_FALLA.
    return protegido(nullptr, [&] {
        sa::websynclib::registraVentana(ventana);
        return WS_OK;
    });
}

}  // extern "C"
