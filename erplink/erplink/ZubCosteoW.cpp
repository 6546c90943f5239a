/*
 * Works out what a stock movement costs and writes it to the movements file with its index key.
 * Depending on the product's method, the cost comes from the unit cost given or from the layers
 * that earlier entries left pending, which SigCapa walks and CapaCosto uses up. The methods share
 * the current movement and product records, and the movement is changed in place. Layers are saved
 * before they are changed, so that restaura can put them back.
 */
#include "erplink/ZubCosteoW.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "erpfiles/ZubActualiza.h"
#include "erpfiles/ZubDat.h"
#include "erpfiles/ZubFil.h"
#include "erpfiles/ZubIdx.h"
#include "erplibshared/Llaves.h"
#include "erplibshared/VaroLib.h"
#include "erplink/ErpLink.h"
#include "erplink/RecordFields.h"
#include "erplink/Reservation.h"

namespace sa::erplink {

namespace {

constexpr int kAnchoLlave = 25;  // the movements' index key
constexpr int kProductoAlmacen = 17;

}  // namespace

ZubCosteoW::ZubCosteoW() : m_multiAlmacen(VaroLib::parm[kParmAlmacenes] == 'S') {}

ZubCosteoW::~ZubCosteoW() = default;

bool ZubCosteoW::IniciaArchs() {
    return false;
}

void ZubCosteoW::TerminaArchs() {}

// With no product record the method counts as 'P', which takes from no layer and leaves no pending
// quantity.
char ZubCosteoW::metodo() const {
    return m_producto != nullptr ? m_producto[inve::kMetodo] : 'P';
}

// Weighs the average by the product record's own stock; `existencia` only serves the test for a
// zero result. With 10 in stock at 4, an entry of 5 at 7 gives (35 + 40) / 15 = 5. The old average
// stays when the divisor is not positive.
double ZubCosteoW::PromedioTras(double existencia, double q, double costo, double promedio) const {
    if (existencia + q == 0 || costo == promedio || q == 0)
        return promedio;
    const double total = field<double>(m_producto, inve::kExistencia);
    const double divisor = total + q;
    if (divisor <= 0)
        return promedio;
    const double nuevo = (q * costo + total * promedio) / divisor;
    return std::isfinite(nuevo) ? nuevo : promedio;
}

// Zero means no conversion: both units are the same, or the factor is not a positive finite
// number.
double ZubCosteoW::factorDe(const char* movement, const char* product) {
    if (std::memcmp(movement + minv::kUnidad, product + inve::kUnidad, 2) == 0)
        return 0;
    const double factor = field<double>(product, inve::kFactor);
    return factor > 0 && std::isfinite(factor) ? factor : 0;
}

// Keeps the movement's amount while changing its unit: with factor 12, 2 at 60 become 24 at 5. The
// unit bytes stay as they were, so a second call would convert again.
void ZubCosteoW::aUnidadDelProducto() {
    const double factor = factorDe(m_movimiento, m_producto);
    if (factor == 0)
        return;
    setField(m_movimiento, minv::kCantidad, field<double>(m_movimiento, minv::kCantidad) * factor);
    setField(m_movimiento, minv::kCosto, field<double>(m_movimiento, minv::kCosto) / factor);
    setField(m_movimiento, minv::kPrecio, field<double>(m_movimiento, minv::kPrecio) / factor);
}

bool ZubCosteoW::esEntrada() const {
    return static_cast<unsigned char>(m_movimiento[minv::kTipo]) < '3';
}

// The kind is kept even when reporting is off, while the text then stays as it was.
void ZubCosteoW::ErrorCost(short kind) {
    m_tipoError = kind;
    if (!m_reporta)
        return;
    const char* texto = "Error durante el proceso";
    switch (kind) {
        case 1:
            texto = "Cantidad a costear inv\xE1lida";
            break;
        case 3:
            texto = "Error al accesar Inventarios";
            break;
        case 5:
            texto = "Recuerde actualizar Inventarios";
            break;
        case 6:
            texto = "Error al actualizar Cat\xE1logos";
            break;
        case 7:
            texto = "Registro inv\xE1lido en Inventarios";
            break;
        case 8:
            texto = "No se actualiz\xF3 el movimiento";
            break;
        case 9:
            texto = "Error de apertura en los archivos";
            break;
        case 10:
            texto = "Error de actualizaci\xF3n a Inventarios, revise los datos";
            break;
        case 11:
            texto = "Error de actualizaci\xF3n a Multialmacen, revise los datos";
            break;
        case 12:
            texto = "Error al actualizar \xEDndice de Movimientos al Inventario, reg\xE9nerelo";
            break;
        default:
            break;
    }
    // The text holds 60 characters; the longest message is cut there.
    std::memset(m_textoError, 0, sizeof m_textoError);
    std::memcpy(m_textoError, texto, std::min(std::strlen(texto), sizeof m_textoError - 1));
}

// Both reservations are held or neither: products first, then the stocks by warehouse, let go in
// the opposite order.
bool ZubCosteoW::ReservaInveMult(bool on) {
    if (!on) {
        if (m_multiAlmacen && m_existencias != nullptr)
            m_existencias->Reserva(0, 0, 1);
        if (m_productos != nullptr)
            m_productos->Reserva(0, 0, 1);
        return true;
    }
    if (m_productos == nullptr || !m_productos->Reserva(0, 1, 1))
        return false;
    if (m_multiAlmacen && (m_existencias == nullptr || !m_existencias->Reserva(0, 1, 1))) {
        m_productos->Reserva(0, 0, 1);
        return false;
    }
    return true;
}

// ---- Layers ------------------------------------------------------------------------------

bool ZubCosteoW::SigCapa(bool first, unsigned* layer) {
    if (m_indice == nullptr || layer == nullptr)
        return false;
    // Method 'E' walks forward from the oldest layer; the others walk back from the newest.
    const bool primeroEntra = metodo() == 'E';
    char llave[VARO_LLAVE_SIZE] = {};
    std::memcpy(llave, m_movimiento + minv::kProducto, 16);
    llave[16] = m_movimiento[minv::kAlmacen];
    if (primeroEntra) {
        std::memcpy(llave + 17, VaroLib::nulos, 7);
        llave[24] = 0;
    } else {
        std::memset(llave + 17, 0xFF, 7);
        llave[24] = 'c';
    }
    const short paso = primeroEntra ? 1 : 0;
    // The index keeps its current entry in the shared entry buffer.
    auto usable = [&] {
        // The first 17 bytes are the product (16) and the warehouse (1); byte 24 is tested against
        // the same bound as the type in esEntrada, so only entries serve as layers.
        return std::memcmp(ZubFil::X_ent, llave, kProductoAlmacen) == 0 &&
               static_cast<unsigned char>(ZubFil::X_ent[24]) < '3';
    };
    auto mismo = [&] { return std::memcmp(ZubFil::X_ent, llave, kProductoAlmacen) == 0; };
    if (first) {
        m_indice->Busca(llave, layer, 0);
        // Last in: the walk starts at the product's last entry, just before the key
        // past all of them (or at the index's end when nothing follows them).
        if (!primeroEntra && !m_indice->Mueve(layer, 0))
            return false;
        if (*layer == 0)
            return false;
        if (usable())
            return true;
        if (!mismo())
            return false;
    }
    // Movements of other types are stepped over; another product or warehouse ends the walk.
    for (;;) {
        if (!m_indice->Mueve(layer, paso) || *layer == 0)
            return false;
        if (!mismo())
            return false;
        if (usable())
            return true;
    }
}

// Only the first image of a record is kept, so restoring goes back to before the first change,
// however often it was changed since.
void ZubCosteoW::guarda(ZubFil* file, unsigned record, const char* bytes, int length) {
    for (const Antes& a : m_antes)
        if (a.file == file && a.record == record)
            return;
    m_antes.push_back({file, record, std::vector<char>(bytes, bytes + length)});
}

void ZubCosteoW::restaura() {
    for (auto it = m_antes.rbegin(); it != m_antes.rend(); ++it)
        it->file->Esc(it->record, it->bytes.data(), 1, 0);
    m_antes.clear();
}

// Gives the movement's unit cost. For 10 units at a given cost of 7, with layers of 4 at 5 and 3
// at 6, the total is 20 + 18 + 3 * 7 = 59, so 5.9 each. What no layer covers is costed at
// `unitCost`.
double ZubCosteoW::CapaCosto(double quantity, double unitCost) {
    const char m = metodo();
    if (m == 'S')
        return unitCost;
    double total = 0;
    if ((m == 'E' || m == 'U') && m_movimientos != nullptr) {
        // At least kLargo bytes, so the field reads stay inside the buffer even if the file's
        // records are shorter.
        const int largo = std::max<int>(m_movimientos->LongReg(), minv::kLargo);
        std::vector<char> capa(static_cast<std::size_t>(largo), 0);
        unsigned registro = 0;
        bool primero = true;
        while (quantity > 0 && SigCapa(primero, &registro)) {
            primero = false;
            if (m_movimientos->Lee(registro, capa.data(), 1, 1) != 0)
                break;
            const double pendiente = std::max(field<double>(capa.data(), minv::kPendiente), 0.0);
            const double toma = std::min(quantity, pendiente);
            // A used-up layer is neither saved nor written; the walk goes on to the next.
            if (toma == 0)
                continue;
            guarda(m_movimientos, registro, capa.data(), largo);
            setField(capa.data(), minv::kPendiente, pendiente - toma);
            if (m_movimientos->Esc(registro, capa.data(), 1, 0) != 0)
                break;
            total += toma * field<double>(capa.data(), minv::kCosto);
            quantity -= toma;
        }
    }
    if (quantity != 0)
        total += quantity * unitCost;
    // Divides by the movement's own quantity, not by the argument, which the loop has reduced.
    const double cantidad = field<double>(m_movimiento, minv::kCantidad);
    const double costo = cantidad != 0 ? total / cantidad : unitCost;
    return std::isfinite(costo) ? costo : unitCost;
}

// ---- Writing the movement ----------------------------------------------------------------

unsigned ZubCosteoW::insertaMovimiento() {
    const char m = metodo();
    // Under a layered method an entry starts as a full layer: its whole quantity is pending for
    // later CapaCosto calls.
    if (m != 'P' && m != 'S' && esEntrada())
        setField(m_movimiento, minv::kPendiente, field<double>(m_movimiento, minv::kCantidad));
    auto* datos = dynamic_cast<ZubDat*>(m_movimientos);
    if (datos == nullptr)
        return 0;
    char llave[VARO_LLAVE_SIZE] = {};
    return ZubActualiza(datos, nullptr, 0, m_movimiento, llave, 22, ZUB_ACT_ALTA, 0, nullptr)
        .registro;
}

// The key includes the record number, so the movement must be written first.
bool ZubCosteoW::altaLlave(unsigned record) {
    char llave[VARO_LLAVE_SIZE] = {};
    llave_minv(llave, record, m_movimiento);
    return m_indice != nullptr && m_indice->Alta(llave, record);
}

unsigned ZubCosteoW::ActMInv(int* errorOut) {
    const unsigned registro = insertaMovimiento();
    if (registro == 0)
        return 0;
    bool conLlave = false;
    {
        // Taken only after the insert and let go before the blanking below, since the record
        // update reserves record 0 itself and reservations do not nest.
        Reservation reserva(m_movimientos);
        conLlave = reserva.held() && altaLlave(registro);
    }
    if (conLlave)
        return registro;
    // A movement nobody can reach through the index is no cost layer and no record of
    // the stock's change: it is blanked in its place.
    std::vector<char> blanco(static_cast<std::size_t>(std::max<int>(m_movimientos->LongReg(), 0)),
                             0);
    char llave[VARO_LLAVE_SIZE] = {};
    ZubActualiza(dynamic_cast<ZubDat*>(m_movimientos), nullptr, registro, blanco.data(), llave, 22,
                 ZUB_ACT_BAJA_BLANCOS, 0, nullptr);
    // Set only when the key fails; a failed insert returns 0 without touching it.
    if (errorOut != nullptr)
        *errorOut = 8;
    ErrorCost(8);
    return 0;
}

}  // namespace sa::erplink
