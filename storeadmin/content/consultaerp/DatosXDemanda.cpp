/*
 * Feeds the catalogue window from a cursor: each operation places the cursor, then one of the two
 * load loops turns records into rows through FilaDe and adds them at one end of the list.
 * Posiciona, Inicio and Fin empty the list first, while the two page operations extend it from the
 * key of its last or first row. The cursor's own position is not kept in step with the list, so
 * paging finds its place again by key. After an operation the caller reads the rows and Seleccion,
 * and tells the object which row the user moves to.
 */
#include "consultaerp/DatosXDemanda.h"

#include "consultaerp/CursorVaro.h"
#include "erpversion/Varo25.h"
#include "error/Error.h"
#include "win/Cp1252.h"

#include <cstdio>
#include <exception>

namespace sa::storeadmin {

namespace {

QString comoTexto(std::string_view bytes) {
    return QString::fromStdString(sa::win::cp1252::toUtf8(bytes));
}

// A record text: cut at its first NUL, without its trailing blanks.
std::string_view campo(const char* registro, std::size_t desde, std::size_t largo) {
    // The cut at the NUL comes before the trim, so blanks standing before the NUL go too: "Ana
    // \0xx" gives "Ana". The result is a view into the record and must be converted before the
    // cursor moves.
    std::string_view texto(registro + desde, largo);
    texto = texto.substr(0, texto.find('\0'));
    const auto fin = texto.find_last_not_of(' ');
    return fin == std::string_view::npos ? std::string_view() : texto.substr(0, fin + 1);
}

struct Disposicion {
    std::size_t clave, descripcion, largoDescripcion;
};

// Gives nothing for an entity without a layout here, and FilaDe then skips its records. Concepts
// are not listed because FilaDe reads them by itself.
std::optional<Disposicion> disposicion(short entidad) {
    switch (entidad) {
        case entidad::Clientes:
            return Disposicion{5, 6, 60};
        case entidad::Productos:
            return Disposicion{16, 17, 40};
        case entidad::Vendedores:
            return Disposicion{5, 6, 30};
        default:
            return std::nullopt;
    }
}

}  // namespace

TDatosXDemanda::TDatosXDemanda(CursorVaro& cursor, short entidad, short almacen)
    : m_cursor(cursor), m_entidad(entidad), m_almacen(almacen) {}

// Customers and sellers are right-aligned in 5 bytes ("3" becomes "    3", "1234567" becomes
// "12345"), products left-aligned in 16. The conversion to Windows-1252 comes first so that the
// widths count one byte per character. Concept keys are padded to 3 but not cut.
std::string TDatosXDemanda::FormateaClave(short entidad, const QString& texto) {
    const std::string bytes = sa::win::cp1252::fromUtf8(texto.toStdString()).bytes;
    char salida[32];
    switch (entidad) {
        case entidad::Clientes:
        case entidad::Vendedores:
            std::snprintf(salida, sizeof salida, "%5.5s", bytes.c_str());
            return salida;
        case entidad::Productos:
            std::snprintf(salida, sizeof salida, "%-16.16s", bytes.c_str());
            return salida;
        case entidad::ConceptosCxC:
            return bytes.size() < 3 ? bytes + std::string(3 - bytes.size(), ' ') : bytes;
        default:
            return bytes;
    }
}

std::optional<FilaCatalogo> TDatosXDemanda::FilaDe(const char* registro) {
    FilaCatalogo fila;
    if (m_entidad == entidad::ConceptosCxC) {
        // Read as unsigned so that a byte above 127 stays positive: 200 gives "200", not "-56".
        const auto numero = static_cast<unsigned char>(registro[0]);
        fila.claveVaro = std::to_string(numero);
        fila.clave = QString::number(numero);
        fila.descripcion = comoTexto(campo(registro, 1, 17));
        return fila;
    }
    const std::optional<Disposicion> d = disposicion(m_entidad);
    if (!d)
        return std::nullopt;
    fila.claveVaro.assign(registro, d->clave);
    // The stock lookup gets the full 16 bytes, trailing blanks included. The record is read again
    // after it, so the lookup must leave the record's bytes in place.
    if (m_entidad == entidad::Productos && m_almacen != 0 &&
        !m_cursor.ExisteEnAlmacen(fila.claveVaro, m_almacen))
        return std::nullopt;
    fila.clave = comoTexto(fila.claveVaro);
    fila.descripcion = comoTexto(campo(registro, d->descripcion, d->largoDescripcion));
    return fila;
}

void TDatosXDemanda::agregaAlFinal(FilaCatalogo fila) {
    if (static_cast<int>(m_filas.size()) >= kMaximo) {
        m_filas.pop_front();
        // Each row dropped at the front shifts the others up by one, so the index follows its
        // record until it reaches 0.
        if (m_fila > 0)
            --m_fila;
    }
    m_filas.push_back(std::move(fila));
}

void TDatosXDemanda::agregaAlPrincipio(FilaCatalogo fila) {
    if (static_cast<int>(m_filas.size()) >= kMaximo)
        m_filas.pop_back();
    m_filas.push_front(std::move(fila));
}

int TDatosXDemanda::CargaSiguientes(const std::optional<std::string>& clave) {
    if (clave) {
        if (m_cursor.ConClave()) {
            // A key that is not found adds nothing and leaves the list as it was.
            if (!m_cursor.LeePorClave(*clave))
                return 0;
        } else {
            m_cursor.Primero();
        }
    }
    int agregadas = 0;
    // Only rows added count towards the 101, so skipped records make the loop read further. It
    // ends with the cursor one record past the last one taken, or on the last record when the file
    // runs out.
    while (agregadas < kPagina + 1) {
        if (std::optional<FilaCatalogo> fila = FilaDe(m_cursor.Registro())) {
            agregaAlFinal(std::move(*fila));
            ++agregadas;
        }
        if (!m_cursor.Siguiente()) {
            m_cursor.Ultimo();
            break;
        }
    }
    return agregadas;
}

int TDatosXDemanda::CargaAnteriores(const std::optional<std::string>& clave) {
    if (clave) {
        if (m_cursor.ConClave()) {
            if (!m_cursor.LeePorClave(*clave))
                return 0;
        } else {
            m_cursor.Ultimo();
        }
    }
    int agregadas = 0;
    while (agregadas < kPagina + 1) {
        if (std::optional<FilaCatalogo> fila = FilaDe(m_cursor.Registro())) {
            // Each record goes in front of the one read before it, which keeps file order although
            // the reading runs backwards.
            agregaAlPrincipio(std::move(*fila));
            ++agregadas;
        }
        if (!m_cursor.Anterior()) {
            m_cursor.Primero();
            break;
        }
    }
    return agregadas;
}

void TDatosXDemanda::Posiciona(const QString& texto) {
    m_filas.clear();
    m_fila = 0;
    m_seleccion = -1;
    if (m_cursor.Cuenta() <= 0)
        return;
    const std::string clave = FormateaClave(m_entidad, texto);
    int agregadas = 0;
    if (!m_cursor.ConClave()) {
        agregadas = CargaSiguientes(clave);
    } else {
        // A key the file does not hold: the catalogue starts at the first record.
        if (!m_cursor.LeePorClave(clave))
            m_cursor.Primero();
        agregadas = CargaSiguientes(std::nullopt);
    }
    // No rows can mean that the records from the key onwards were all skipped, as with products
    // not stocked in the warehouse. The list then starts at the first record.
    if (agregadas == 0 && !texto.trimmed().isEmpty()) {
        m_cursor.Primero();
        agregadas = CargaSiguientes(std::nullopt);
    }
    if (m_filas.empty())
        return;
    // PaginaAnterior replaces this selection. With key 450 of 500, 51 rows load, 101 come in front
    // and the selection moves from 0 to 101.
    m_seleccion = m_fila;
    // Near the file's end the grid would show few rows: the page before comes too.
    if (agregadas < kPagina && m_fila == 0 && m_cursor.ConClave())
        PaginaAnterior();
}

int TDatosXDemanda::PaginaSiguiente() {
    if (!m_cursor.ConClave() || m_filas.empty())
        return 0;
    m_fila = static_cast<int>(m_filas.size()) - 1;
    m_seleccion = m_fila;
    // The load before may have left the cursor elsewhere, so it goes back to the last row's record
    // and steps one further, or that row would be added twice.
    m_cursor.PosicionaClave(m_filas.back().claveVaro);
    if (!m_cursor.Siguiente()) {
        m_cursor.Ultimo();
        return 0;
    }
    const int agregadas = CargaSiguientes(std::nullopt);
    // Taken again after the load, because rows dropped at the front lower m_fila: from 101 rows,
    // 101 more drop two and it goes from 100 to 98.
    m_seleccion = m_fila;
    return agregadas;
}

int TDatosXDemanda::PaginaAnterior() {
    if (!m_cursor.ConClave() || m_filas.empty())
        return 0;
    m_fila = 0;
    m_seleccion = 0;
    m_cursor.PosicionaClave(m_filas.front().claveVaro);
    if (!m_cursor.Anterior()) {
        m_cursor.Primero();
        return 0;
    }
    const int agregadas = CargaAnteriores(std::nullopt);
    // The old first row now stands behind the rows added, so its index is their count; m_fila
    // itself stays 0 here.
    m_seleccion = agregadas + m_fila;
    return agregadas;
}

void TDatosXDemanda::Inicio() {
    if (!m_cursor.ConClave())
        return;
    m_filas.clear();
    m_fila = 0;
    m_cursor.Primero();
    CargaSiguientes(std::nullopt);
    m_seleccion = m_filas.empty() ? -1 : 0;
}

void TDatosXDemanda::Fin() {
    if (!m_cursor.ConClave())
        return;
    m_filas.clear();
    m_fila = 0;
    try {
        m_cursor.Ultimo();
    } catch (const std::exception& e) {
        // Gives the user a fixed text and carries the cursor's own message along as detail. The
        // list is already empty at this point.
        throw sa::UserError(ayudaxdemanda::kErrorUltimo, std::nullopt, e.what());
    }
    CargaAnteriores(std::nullopt);
    m_seleccion = static_cast<int>(m_filas.size()) - 1;
    m_fila = m_seleccion;
}

}  // namespace sa::storeadmin
