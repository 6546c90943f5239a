/*
 * Turns the raw byte array the ERP link returns into MovimientoCxc values. LeeMovimientosCxc walks
 * the array one record at a time and LeeMovimientoCxc picks each field from its fixed offset,
 * through small helpers for text, numbers and dates.
 */
#include "pedidos/MovimientosCxc.h"

#include "win/Cp1252.h"

#include <cstdint>
#include <cstring>

namespace sa::storeadmin {

namespace {

QString texto(const char* r, std::size_t desde, std::size_t ancho) {
    return QString::fromStdString(sa::win::cp1252::toUtf8(std::string_view(r + desde, ancho)));
}

template <class T>
T lee(const char* r, std::size_t desde) {
    // Copied bytewise because offsets such as 67 and 71 are not aligned for a float or double.
    T v;
    std::memcpy(&v, r + desde, sizeof v);
    return v;
}

QDate fecha(const char* r, std::size_t desde) {
    const auto* b = reinterpret_cast<const unsigned char*>(r + desde);
    // Three zero bytes mean no date and give a null QDate; 24, 3, 124 gives 24 March 2024.
    if (b[0] == 0 && b[1] == 0 && b[2] == 0)
        return {};
    return QDate(1900 + b[2], b[1], b[0]);
}

}  // namespace

MovimientoCxc LeeMovimientoCxc(const char* r) {
    MovimientoCxc m;
    m.cveClprv = texto(r, 0, 5);
    m.status = texto(r, 5, 1);
    m.tipmov = static_cast<unsigned char>(r[6]);
    m.cveFactura = texto(r, 7, 7);
    m.cveDocto = texto(r, 14, 9);
    m.cveRefer = texto(r, 23, 9);
    m.importe = lee<double>(r, 32);
    m.feApli = fecha(r, 40);
    m.feVenc = fecha(r, 43);
    m.cveVendedor = texto(r, 60, 5);
    m.moneda = texto(r, 65, 2).trimmed();
    m.tipCambio = lee<float>(r, 67);
    m.impMonExt = lee<double>(r, 71);
    return m;
}

std::vector<MovimientoCxc> LeeMovimientosCxc(const char* arreglo, std::size_t largo,
                                             const std::string& cliente) {
    std::vector<MovimientoCxc> lista;
    // The last field read ends at 71 + 8 = 79, so a shorter record cannot be decoded.
    if (arreglo == nullptr || cliente.size() != 5 || largo < 79)
        return lista;
    for (const char* r = arreglo; std::memcmp(r, cliente.data(), 5) == 0; r += largo)
        lista.push_back(LeeMovimientoCxc(r));
    return lista;
}

}  // namespace sa::storeadmin
