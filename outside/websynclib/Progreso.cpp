/*
 * Keeps one process-wide set of window callbacks behind a mutex and turns each operation's
 * progress, cancellation check and password request into calls on them. A Progreso copies the set
 * when it is constructed, so registration has to come first, and a later change does not reach
 * objects that already exist. The mutex covers only registering and copying; the callbacks run
 * without it.
 */
#include "websynclib/Progreso.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace sa::websynclib {
namespace {

std::mutex g_mutex;
WsVentanaProgreso g_ventana{};
bool g_registrada = false;

char* copia(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    // Sized in UTF-8 bytes plus the terminator: "año" has 3 characters but 4 bytes, so 5 are
    // allocated.
    char* out = static_cast<char*>(std::malloc(static_cast<size_t>(bytes.size()) + 1));
    if (out)
        std::memcpy(out, bytes.constData(), static_cast<size_t>(bytes.size()) + 1);
    return out;
}

}  // namespace

void registraVentana(const WsVentanaProgreso* ventana) {
    std::lock_guard lock(g_mutex);
    // Cleared before the null check, so null unregisters, and nothing of an earlier, longer record
    // survives a shorter one.
    g_ventana = WsVentanaProgreso{};
    g_registrada = false;
    if (!ventana)
        return;
    // A caller built against an older, shorter record leaves the newer callbacks null.
    std::memcpy(&g_ventana, ventana, std::min(ventana->tamano, sizeof(WsVentanaProgreso)));
    g_ventana.tamano = sizeof(WsVentanaProgreso);
    g_registrada = true;
}

Progreso::Progreso(const QString& handle) {
    bool ok = false;
    m_handle = handle.trimmed().toULongLong(&ok);
    std::lock_guard lock(g_mutex);
    if (g_registrada) {
        m_ventana = g_ventana;
        m_hayVentana = true;
    }
    // Zero means no window: progress, cancellation and password requests are then skipped, while
    // memo lines still go out.
    if (!ok)
        m_handle = 0;
}

void Progreso::memo(const QString& linea) {
    // The UTF-8 text is a temporary, so the pointer is valid only during the callback.
    if (m_hayVentana && m_ventana.escribeMemo)
        m_ventana.escribeMemo(m_ventana.contexto, linea.toUtf8().constData());
}

void Progreso::avance(int posicion, const QString& texto) {
    if (m_hayVentana && m_ventana.avance && m_handle != 0)
        m_ventana.avance(m_ventana.contexto, m_handle, posicion, texto.toUtf8().constData());
}

void Progreso::revisaCancelacion() {
    if (m_hayVentana && m_ventana.consultaCancelacion && m_handle != 0 &&
        m_ventana.consultaCancelacion(m_ventana.contexto, m_handle) != 0)
        throw CanceladoError();
}

bool Progreso::puedePedirContrasena() const {
    return m_hayVentana && m_ventana.cambiaContrasena && m_handle != 0;
}

bool Progreso::pideContrasena(int solicitud, bool claveExiste, QString& clave,
                              QString& contrasena) {
    if (!puedePedirContrasena())
        return false;
    char* c = copia(clave);
    char* p = copia(contrasena);
    // Passed by address, so the callback can replace either buffer; whatever the pointers hold
    // afterwards goes to std::free and must come from the matching allocator.
    const int respuesta = m_ventana.cambiaContrasena(m_ventana.contexto, m_handle, solicitud,
                                                     claveExiste ? 1 : 0, &c, &p);
    // On a zero answer the caller's strings stay as they were.
    if (respuesta != 0) {
        clave = QString::fromUtf8(c ? c : "");
        contrasena = QString::fromUtf8(p ? p : "");
    }
    if (p)
        std::memset(p, 0, std::strlen(p));
    std::free(c);
    std::free(p);
    return respuesta != 0;
}

}  // namespace sa::websynclib
