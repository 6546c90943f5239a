#include "erplink/ActInve.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "erpfiles/ZubFil.h"
#include "erplibshared/VaroLib.h"
#include "erplink/CountedReads.h"
#include "erplink/ErpLink.h"
#include "erplink/RecordFields.h"

namespace sa::erplink {

namespace {

constexpr short kIdxProductos = 5, kIdxExistencias = 9, kIdxComponentes = 18;
constexpr short kProductos = 27, kExistencias = 31, kComponentes = 38;
// Invoice header and line.
constexpr int kFecha = 28, kProducto = 9, kCantidad = 25, kPrecio = 41, kAlmacen = 112,
              kClase = 138;
constexpr int kDescuentos[3] = {65, 69, 73};
// Product, component, warehouse stock.
constexpr int kUltimaVenta = 168, kExistencia = 179, kUnidadesVendidas = 203, kImporteVendido = 211;
constexpr int kArticuloComponente = 16, kCantidadComponente = 56;
constexpr int kExistenciaAlmacen = 28;
constexpr std::size_t kLlave = 100;

}  // namespace

void deshazCambios(std::vector<Cambio>& cambios, CountedReads& lecturas) {
    for (auto it = cambios.rbegin(); it != cambios.rend(); ++it) {
        Reservation reserva(it->file);
        std::vector<char> registro;
        if (!reserva.held() || !lecturas.read(it->file, it->record, registro))
            continue;
        if (it->fecha) {
            if (std::memcmp(registro.data() + it->at, &it->despues, sizeof(fech)) != 0)
                continue;
            std::memcpy(registro.data() + it->at, &it->antes, sizeof(fech));
        } else {
            setField(registro.data(), it->at, field<double>(registro.data(), it->at) - it->delta);
        }
        it->file->Esc(it->record, registro.data(), 1, 0);
    }
    cambios.clear();
}

ActInve::ActInve(const char* header, CountedReads& lecturas, std::vector<Cambio>& cambios)
    : m_encabezado(header),
      m_lecturas(lecturas),
      m_cambios(cambios),
      m_reserva(listedFile(kProductos)),
      m_multiAlmacen(VaroLib::parm[kParmAlmacenes] == 'S') {}

ActInve::~ActInve() = default;

bool ActInve::suma(ZubFil* file, unsigned record, int at, double delta) {
    std::vector<char> registro;
    if (!m_lecturas.read(file, record, registro))
        return true;  // nothing there to move
    setField(registro.data(), at, field<double>(registro.data(), at) + delta);
    if (file->Esc(record, registro.data(), 1, 0) != 0)
        return false;
    m_cambios.push_back({file, record, at, delta, false, {}, {}});
    return true;
}

bool ActInve::sumaAlmacen(const char* productKey, char warehouse, double delta) {
    if (!m_multiAlmacen)
        return true;
    ZubFil* indice = listedFile(kIdxExistencias);
    ZubFil* existencias = listedFile(kExistencias);
    if (indice == nullptr || existencias == nullptr)
        return true;
    char llave[kLlave] = {};
    std::snprintf(llave, sizeof llave, "%16.16s%c", std::string(productKey, 16).c_str(), warehouse);
    unsigned registro = 0;
    if (!indice->Busca(llave, &registro, 0) || registro == 0)
        return true;
    return suma(existencias, registro, kExistenciaAlmacen, delta);
}

bool ActInve::Actualiza(const char* line) {
    ZubFil* productos = listedFile(kProductos);
    std::vector<char> producto;
    unsigned registro = 0;
    if (!m_lecturas.find(listedFile(kIdxProductos), productos, line + kProducto, 16, registro,
                         producto))
        return true;  // no such product: no stock to move
    const char almacen = line[kAlmacen];
    const double cantidad = field<double>(line, kCantidad);
    const bool kit = std::toupper(static_cast<unsigned char>(line[kClase])) == 'K';
    if (!kit) {
        if (!sumaAlmacen(line + kProducto, almacen, -cantidad))
            return false;
    } else {
        // The components follow one another in their index from the first whose kit
        // key is the line's product.
        ZubFil* componentes = listedFile(kComponentes);
        ZubFil* indice = listedFile(kIdxComponentes);
        char llave[kLlave] = {};
        std::memcpy(llave, line + kProducto, 16);
        unsigned componente = 0;
        if (componentes != nullptr && indice != nullptr)
            indice->Busca(llave, &componente, 0);
        std::vector<char> c;
        while (componente != 0 && m_lecturas.read(componentes, componente, c) &&
               c.size() >= kCantidadComponente + sizeof(double) &&
               std::memcmp(c.data(), line + kProducto, 16) == 0) {
            const double sale = field<double>(c.data(), kCantidadComponente) * cantidad;
            if (!sumaAlmacen(c.data() + kArticuloComponente, almacen, -sale))
                return false;
            std::vector<char> parte;
            unsigned registroParte = 0;
            if (m_lecturas.find(listedFile(kIdxProductos), productos,
                                c.data() + kArticuloComponente, 16, registroParte, parte) &&
                !suma(productos, registroParte, kExistencia, -sale))
                return false;
            if (!indice->Mueve(&componente, 1))
                break;
        }
    }
    // The sale, on the line's product as it stands now (a component may be the
    // product itself).
    if (!m_lecturas.read(productos, registro, producto))
        return false;
    if (!kit)
        setField(producto.data(), kExistencia,
                 field<double>(producto.data(), kExistencia) - cantidad);
    double importe = field<double>(line, kPrecio) * cantidad;
    for (int at : kDescuentos)
        importe *= 1.0 - static_cast<double>(field<float>(line, at)) / 100.0;
    fech antes{}, despues{};
    std::memcpy(&antes, producto.data() + kUltimaVenta, sizeof antes);
    std::memcpy(&despues, m_encabezado + kFecha, sizeof despues);
    std::memcpy(producto.data() + kUltimaVenta, &despues, sizeof despues);
    setField(producto.data(), kUnidadesVendidas,
             field<double>(producto.data(), kUnidadesVendidas) + cantidad);
    setField(producto.data(), kImporteVendido,
             field<double>(producto.data(), kImporteVendido) + importe);
    if (productos->Esc(registro, producto.data(), 1, 0) != 0)
        return false;
    if (!kit)
        m_cambios.push_back({productos, registro, kExistencia, -cantidad, false, {}, {}});
    m_cambios.push_back({productos, registro, kUnidadesVendidas, cantidad, false, {}, {}});
    m_cambios.push_back({productos, registro, kImporteVendido, importe, false, {}, {}});
    m_cambios.push_back({productos, registro, kUltimaVenta, 0, true, antes, despues});
    return true;
}

}  // namespace sa::erplink
