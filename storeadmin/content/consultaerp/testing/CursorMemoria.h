#pragma once
// A CursorVaro over records kept in memory, for tests: one list of records per
// entity, in key order (the first `largoClave` bytes) for keyed entities, with a
// count of the records read and an optional failure at a given read, as a lost
// connection to the ERP would fail midway.

#include "consultaerp/CursorVaro.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sa::storeadmin::testing {

class CursorMemoria final : public CursorVaro {
public:
    // The records of entity `entidad`; keyed entities are sorted on their first
    // `largoClave` bytes.
    void PonRegistros(short entidad, std::vector<std::string> registros, std::size_t largoClave);
    void PonObservacion(std::int32_t numero, std::string texto) {
        m_observaciones[numero] = std::move(texto);
    }
    void PonExistencia(std::string producto, short almacen) {
        m_existencias.insert({std::move(producto), almacen});
    }
    // The n-th read from now on (1 the next) throws, like a link that lost the ERP.
    void FallaEnLectura(int n) { m_falla = m_lecturas + n; }
    // From the n-th move to the next record on (1 the next), the move finds nothing, as
    // the link answers when it lost the ERP: the file seems to end early.
    void CortaEnSiguiente(int n) { m_corte = m_siguientes + n; }

    // Records read (Registro calls) since the start.
    int Lecturas() const { return m_lecturas; }
    short EntidadAbierta() const { return m_entidad; }

    bool Abre(short entidad) override;
    void Cierra() override;
    bool Abierto() const override { return m_abierto; }
    bool ConClave() const override { return m_conClave; }
    std::int32_t Cuenta() override;
    const char* Registro() override;
    void Primero() override;
    void Ultimo() override;
    bool Siguiente() override;
    bool Anterior() override;
    bool LeePorClave(std::string_view clave) override;
    bool PosicionaClave(std::string_view clave) override;
    const char* Observacion(std::int32_t numero) override;
    bool ExisteEnAlmacen(std::string_view producto, short almacen) override;

private:
    const std::vector<std::string>& registros() const;
    std::string clave(std::size_t i) const;

    std::map<short, std::vector<std::string>> m_registros;
    std::map<short, std::size_t> m_largosClave;
    std::map<std::int32_t, std::string> m_observaciones;
    std::set<std::pair<std::string, short>> m_existencias;
    short m_entidad = 0;
    bool m_abierto = false;
    bool m_conClave = false;
    std::size_t m_actual = 0;
    int m_lecturas = 0;
    std::optional<int> m_falla;
    int m_siguientes = 0;
    std::optional<int> m_corte;
};

}  // namespace sa::storeadmin::testing
