/*
 * Answers the cursor interface from lists of strings, with the current record held as an index
 * into the list of the open entity. Records are put in first, then Abre selects the entity and
 * starts at its first record. The read and move counters run on across openings, so a failure can
 * be planned before the code under test opens the cursor.
 */
#include "consultaerp/testing/CursorMemoria.h"

#include "error/Error.h"

#include <algorithm>

namespace sa::storeadmin::testing {

namespace {
// Lets registros() return a reference even for an entity that was given no records.
const std::vector<std::string> kNinguno;
}

void CursorMemoria::PonRegistros(short entidad, std::vector<std::string> registros,
                                 std::size_t largoClave) {
    // PosicionaClave needs this order to find the first key not below the one sought. Records with
    // equal keys stay as given, and a length of 0 leaves the list unsorted.
    if (largoClave > 0)
        std::stable_sort(registros.begin(), registros.end(),
                         [largoClave](const std::string& a, const std::string& b) {
                             return a.compare(0, largoClave, b, 0, largoClave) < 0;
                         });
    m_registros[entidad] = std::move(registros);
    m_largosClave[entidad] = largoClave;
}

const std::vector<std::string>& CursorMemoria::registros() const {
    const auto it = m_registros.find(m_entidad);
    return it == m_registros.end() ? kNinguno : it->second;
}

std::string CursorMemoria::clave(std::size_t i) const {
    const auto it = m_largosClave.find(m_entidad);
    const std::size_t largo = it == m_largosClave.end() ? 0 : it->second;
    return registros()[i].substr(0, largo);
}

bool CursorMemoria::Abre(short entidad) {
    m_entidad = entidad;
    m_abierto = true;
    // Depends on the entity number alone, not on the key length given to PonRegistros.
    m_conClave = !(entidad >= 7 && entidad <= 10);
    m_actual = 0;
    return !registros().empty();
}

void CursorMemoria::Cierra() {
    m_abierto = false;
}

std::int32_t CursorMemoria::Cuenta() {
    return static_cast<std::int32_t>(registros().size());
}

const char* CursorMemoria::Registro() {
    if (!m_abierto || registros().empty())
        throw sa::UserError("Error: no hay conexión con BD Varo");
    // Counted before the test, so the failing read counts too. With 5 reads done,
    // FallaEnLectura(1) sets the limit to 6; the next read throws, and so do those after it.
    ++m_lecturas;
    if (m_falla && m_lecturas >= *m_falla)
        throw sa::UserError("Error: no hay conexión con BD Varo");
    return registros()[m_actual].data();
}

void CursorMemoria::Primero() {
    m_actual = 0;
}

void CursorMemoria::Ultimo() {
    m_actual = registros().empty() ? 0 : registros().size() - 1;
}

bool CursorMemoria::Siguiente() {
    // Moves that find no next record count as well. Once the cut is reached, later moves fail too,
    // and the cursor stays where it is.
    ++m_siguientes;
    if (m_corte && m_siguientes >= *m_corte)
        return false;
    if (m_actual + 1 >= registros().size())
        return false;
    ++m_actual;
    return true;
}

bool CursorMemoria::Anterior() {
    if (m_actual == 0)
        return false;
    --m_actual;
    return true;
}

// Needs the whole key, blanks included: "120" does not match "  120". A miss leaves the cursor in
// place.
bool CursorMemoria::LeePorClave(std::string_view buscada) {
    for (std::size_t i = 0; i < registros().size(); ++i)
        if (clave(i) == buscada) {
            m_actual = i;
            return true;
        }
    return false;
}

bool CursorMemoria::PosicionaClave(std::string_view buscada) {
    for (std::size_t i = 0; i < registros().size(); ++i)
        if (clave(i) >= buscada) {
            m_actual = i;
            return true;
        }
    return false;
}

const char* CursorMemoria::Observacion(std::int32_t numero) {
    const auto it = m_observaciones.find(numero);
    // Number 0 means no text, even if one was stored under it.
    return numero == 0 || it == m_observaciones.end() ? nullptr : it->second.c_str();
}

bool CursorMemoria::ExisteEnAlmacen(std::string_view producto, short almacen) {
    return m_existencias.contains({std::string(producto), almacen});
}

}  // namespace sa::storeadmin::testing
