/*
 * Implements the cursor contract over a TInterfaz held by reference. The open entity and the
 * position live in that object, not here, so anything else using it moves the same cursor.
 */
#include "consultaerp/CursorVaro.h"

#include "interfaz/Interfaz.h"

namespace sa::storeadmin {

bool CursorInterfaz::Abre(short entidad) {
    // Closed before setArchivo, while the entity that was opened is still the one selected.
    if (m_interfaz.CursorAbierto())
        m_interfaz.CierraArchivo();
    m_interfaz.setArchivo(entidad);
    return m_interfaz.AbreArchivo();
}

// Does nothing when no cursor is open, so it may be called twice.
void CursorInterfaz::Cierra() {
    if (m_interfaz.CursorAbierto())
        m_interfaz.CierraArchivo();
}

bool CursorInterfaz::Abierto() const {
    return m_interfaz.CursorAbierto();
}

bool CursorInterfaz::ConClave() const {
    return m_interfaz.EntidadConClave();
}

std::int32_t CursorInterfaz::Cuenta() {
    return m_interfaz.CuentaRegistros();
}

const char* CursorInterfaz::Registro() {
    return m_interfaz.LeeRegistro();
}

void CursorInterfaz::Primero() {
    m_interfaz.Primero();
}

void CursorInterfaz::Ultimo() {
    m_interfaz.Ultimo();
}

bool CursorInterfaz::Siguiente() {
    return m_interfaz.Siguiente();
}

bool CursorInterfaz::Anterior() {
    return m_interfaz.Anterior();
}

bool CursorInterfaz::LeePorClave(std::string_view clave) {
    return m_interfaz.LeePorClave(clave);
}

bool CursorInterfaz::PosicionaClave(std::string_view clave) {
    return m_interfaz.PosicionaClave(clave);
}

const char* CursorInterfaz::Observacion(std::int32_t numero) {
    // LeeObservaciones takes no argument: the number must be set first.
    m_interfaz.setNumObservacion(numero);
    return m_interfaz.LeeObservaciones();
}

bool CursorInterfaz::ExisteEnAlmacen(std::string_view producto, short almacen) {
    // Needed only as an output argument; the quantity is dropped.
    double existencia = 0;
    return m_interfaz.LeeExistenciaAlmacen(producto, almacen, &existencia);
}

}  // namespace sa::storeadmin
