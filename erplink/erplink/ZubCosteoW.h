#pragma once
// Inventory costing: the state and steps that cost one entry or exit of a product in a
// warehouse of the open company (CosteoOnLine.h costs it on the company's files).
//
// Files, by dictionary number: 27 products, 31 stock per warehouse, 28 inventory
// movements, 6 the movements' index (keys of llave_minv: product key (16), warehouse
// character (1), date (3), record number (4), movement kind (1)).
//
// The movement (`reg_minv`, 121 bytes, the caller's) carries its product key at 0,
// its kind at 16 (below '3' an entry, which adds stock; else an exit), quantity at 39,
// pending quantity at 47 (what is left of an entry for the layer methods), per-unit
// amount at 55, unit cost at 63, warehouse character at 71, unit at 81 and the stock
// after it at 87. The product (361 bytes) carries its unit at 58, costing method at
// 115 ('E' first in first out, 'U' last in first out, 'S' standard, any other letter
// average), stock at 179, average (for 'S' the standard) cost at 187, last cost at 195
// and the factor from the movement's unit to its own at 226; the warehouse stock
// record (149 bytes) its stock at 28.
//
// Cost layers are the entries of the product in the warehouse that still hold a
// pending quantity, found through the index in date order; an exit consumes them from
// the first (method 'E') or from the last (method 'U'), and what they do not cover is
// costed at the average cost.
//
// Invariants: no division has a zero divisor and no cost becomes infinite or NaN: a
// unit cost is a sum divided by the movement's quantity only when that quantity is not
// zero, an average is recomputed only over a positive stock after the movement
// (otherwise it stays as it was), and a conversion factor that is not above zero
// converts nothing.

#include <cstdint>
#include <vector>

class ZubFil;
class LstZubFil;

namespace sa::erplink {

// Fields of the records the costing reads and writes.
namespace minv {
inline constexpr int kProducto = 0, kTipo = 16, kCantidad = 39, kPendiente = 47, kPrecio = 55,
                     kCosto = 63, kAlmacen = 71, kUnidad = 81, kExistencia = 87;
inline constexpr int kLargo = 121;
}  // namespace minv
namespace inve {
inline constexpr int kUnidad = 58, kMetodo = 115, kExistencia = 179, kPromedio = 187, kUltimo = 195,
                     kFactor = 226;
inline constexpr int kLargo = 361;
}  // namespace inve
inline constexpr int kExistenciaAlmacen = 28;

// A transfer between two warehouses (the caller's, byte-exact: 24 bytes).
#pragma pack(push, 1)
struct TRASP_MINV {
    std::int16_t almacenOrigen;   // source warehouse character
    std::int16_t almacenDestino;  // destination warehouse character
    std::int16_t tipoOrigen;      // kind character of the source movement
    std::int16_t tipoDestino;     // kind character of the destination movement
    std::uint32_t producto;       // product record
    std::uint32_t existenciaOrigen;
    std::uint32_t existenciaDestino;
    std::uint32_t movimientoOrigen;  // out: the source movement's record
};
#pragma pack(pop)
static_assert(sizeof(TRASP_MINV) == 24, "TRASP_MINV is byte-exact");

class ZubCosteoW {
public:
    ZubCosteoW();
    virtual ~ZubCosteoW();
    ZubCosteoW(const ZubCosteoW&) = delete;
    ZubCosteoW& operator=(const ZubCosteoW&) = delete;

    // Finds the four files; true when they are there.
    virtual bool IniciaArchs();
    virtual void TerminaArchs();

    // The next cost layer of the movement's product in its warehouse (first: from the
    // start of the walk); *layer its movement record.
    bool SigCapa(bool first, unsigned* layer);
    // The unit cost of an exit of `quantity`: its layers' costs (methods 'E', 'U'),
    // the rest at unitCost; the standard cost itself for method 'S'.
    double CapaCosto(double quantity, double unitCost);
    // Writes the movement and its key: its record number, or 0 (errorOut, when given,
    // 8 when the key could not be added).
    unsigned ActMInv(int* errorOut);
    // Reserves (on) or releases record 0 of the products file and, with several
    // warehouses, of the warehouse stock file; false when a reservation failed (none
    // is then held).
    bool ReservaInveMult(bool on);
    void ErrorCost(short kind);
    void ReportaErrores(bool on) { m_reporta = on; }

    short errorKind() const { return m_tipoError; }
    // The error text (Windows-1252), empty when errors are not reported.
    const char* errorText() const { return m_textoError; }
    // The movement record written by the last costing (0 until written).
    unsigned written() const { return m_regEscrito; }

protected:
    char metodo() const;
    // The product's average after q units (negative for an exit) at `costo`, over the
    // product's whole stock; `existencia` is the stock the movement is checked against
    // (the warehouse's with several warehouses). A stock left at zero or below has no
    // average to take and keeps the one it had.
    double PromedioTras(double existencia, double q, double costo, double promedio) const;
    bool esEntrada() const;
    // The factor that converts the movement's unit into its product's, when they differ
    // and the factor can convert (above zero); 0 when nothing is to be converted.
    static double factorDe(const char* movement, const char* product);
    // Puts the movement's quantity, unit cost and per-unit amount into its product's
    // unit (a transfer side, a batch line); the caller puts the quantity back.
    void aUnidadDelProducto();
    // The movement inserted into the movements file, without its key: its record, 0
    // when it could not be.
    unsigned insertaMovimiento();
    bool altaLlave(unsigned record);

    // What a costing changed, put back when it cannot finish.
    struct Antes {
        ZubFil* file;
        unsigned record;
        std::vector<char> bytes;
    };
    void guarda(ZubFil* file, unsigned record, const char* bytes, int length);
    void restaura();

    ZubFil* m_productos = nullptr;
    ZubFil* m_existencias = nullptr;
    ZubFil* m_movimientos = nullptr;
    ZubFil* m_indice = nullptr;
    short m_tipoError = 0;
    unsigned m_regProducto = 0;
    unsigned m_regExistencia = 0;
    unsigned m_regEscrito = 0;
    char* m_movimiento = nullptr;
    std::vector<char> m_existencia;
    char* m_producto = nullptr;
    bool m_multiAlmacen;
    bool m_reporta = true;
    char m_textoError[61] = {};
    short m_archivos[6] = {};
    std::vector<Antes> m_antes;
};

}  // namespace sa::erplink
