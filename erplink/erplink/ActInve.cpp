/*
 * Works out how one invoice line changes stock and sales, and hands each change to CambiosFactura
 * instead of writing it. Actualiza looks up the line's product, takes the stock from it or, for a
 * kit, from the components it walks through in index 18, and then records the sale on the line's
 * product. sumaAlmacen repeats each stock change for the warehouse. Something that does not exist
 * is passed over as success; false means that a change was refused.
 */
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
constexpr short kAnchoFecha = 3;
constexpr std::size_t kLlave = 100;

}  // namespace

// The warehouse parameter is read once here, so all lines handled by one object follow the same
// rule.
ActInve::ActInve(const char* header, CountedReads& lecturas, CambiosFactura& cambios)
    : m_encabezado(header),
      m_lecturas(lecturas),
      m_cambios(cambios),
      m_multiAlmacen(VaroLib::parm[kParmAlmacenes] == 'S') {}

bool ActInve::sumaAlmacen(const char* productKey, char warehouse, double delta) {
    if (!m_multiAlmacen)
        return true;
    ZubFil* indice = listedFile(kIdxExistencias);
    ZubFil* existencias = listedFile(kExistencias);
    if (indice == nullptr || existencias == nullptr)
        return true;
    char llave[kLlave] = {};
    // Product "ABC" padded with blanks to sixteen characters and warehouse '2' give a 17-character
    // key. The product key has no terminator of its own, hence the string copy.
    std::snprintf(llave, sizeof llave, "%16.16s%c", std::string(productKey, 16).c_str(), warehouse);
    unsigned registro = 0;
    if (!indice->Busca(llave, &registro, 0) || registro == 0 ||
        !m_lecturas.contains(existencias, registro))
        return true;  // nothing there to move
    return m_cambios.suma(kExistencias, registro, kExistenciaAlmacen, delta);
}

bool ActInve::Actualiza(const char* line) {
    ZubFil* productos = listedFile(kProductos);
    std::vector<char> producto;
    unsigned registro = 0;
    // The record number found here also serves the sale at the end, so a line without a product
    // records no sale either.
    if (!m_lecturas.find(listedFile(kIdxProductos), productos, line + kProducto, 16, registro,
                         producto))
        return true;  // no such product: no stock to move
    const char almacen = line[kAlmacen];
    const double cantidad = field<double>(line, kCantidad);
    // A lower-case 'k' marks a kit as well. The cast keeps toupper defined for bytes above 127.
    const bool kit = std::toupper(static_cast<unsigned char>(line[kClase])) == 'K';
    if (!kit) {
        if (!m_cambios.suma(kProductos, registro, kExistencia, -cantidad) ||
            !sumaAlmacen(line + kProducto, almacen, -cantidad))
            return false;
    } else {
        // The components follow one another in their index from the first whose kit
        // key is the line's product.
        ZubFil* componentes = listedFile(kComponentes);
        ZubFil* indice = listedFile(kIdxComponentes);
        char llave[kLlave] = {};
        std::memcpy(llave, line + kProducto, 16);
        unsigned componente = 0;
        // With either file absent the number stays 0 and the loop is skipped: the kit moves no
        // stock, but its sale is still recorded.
        if (componentes != nullptr && indice != nullptr)
            indice->Busca(llave, &componente, 0);
        std::vector<char> c;
        while (componente != 0 && m_lecturas.read(componentes, componente, c) &&
               c.size() >= kCantidadComponente + sizeof(double) &&
               std::memcmp(c.data(), line + kProducto, 16) == 0) {
            // A component quantity of 2 on a line of 3 kits takes 6 out of stock.
            const double sale = field<double>(c.data(), kCantidadComponente) * cantidad;
            std::vector<char> parte;
            unsigned registroParte = 0;
            // A component whose product is not found is passed over; only a refused change ends
            // the line with false.
            if (m_lecturas.find(listedFile(kIdxProductos), productos,
                                c.data() + kArticuloComponente, 16, registroParte, parte) &&
                !m_cambios.suma(kProductos, registroParte, kExistencia, -sale))
                return false;
            if (!sumaAlmacen(c.data() + kArticuloComponente, almacen, -sale))
                return false;
            // The searches in the loop body use indexes 5 and 9, not this one, whose position the
            // walk depends on.
            if (!indice->Mueve(&componente, 1))
                break;
        }
    }
    // The sale, on the line's product (a component may be the product itself: the
    // changes of one number add up).
    double importe = field<double>(line, kPrecio) * cantidad;
    // The discounts compound: 2 units at 100 with 10, 5 and 0 percent give 200 x 0.9 x 0.95 = 171.
    for (int at : kDescuentos)
        importe *= 1.0 - static_cast<double>(field<float>(line, at)) / 100.0;
    return m_cambios.fija(kProductos, registro, kUltimaVenta, m_encabezado + kFecha,
                          kAnchoFecha) &&
           m_cambios.suma(kProductos, registro, kUnidadesVendidas, cantidad) &&
           m_cambios.suma(kProductos, registro, kImporteVendido, importe);
}

}  // namespace sa::erplink
