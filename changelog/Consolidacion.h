#pragma once
// The merge rules of the change log as tables of states: for the entry pending for a
// key (none, or its movement) and a new movement, what the merge does. A log holds
// at most one pending entry per key, and the tables keep the net effect:
//   - an addition followed by a deletion leaves nothing to send;
//   - a deletion followed by an addition becomes a change: the web store gets the
//     row again, and a deletion after it is still sent;
//   - repeated changes stay one entry;
//   - in the product log a price change marks the pending entry's PRECIO, and a
//     change replaces a pending category-level entry, keeping its IMAGEN.
// A movement other than those named changes nothing. The tables themselves are in
// Consolidacion.cpp; MBitacora.cpp carries the steps out on the log tables.

#include <QString>

#include <cstdint>

namespace sa::changelog::reglas {

enum class Paso : std::uint8_t {
    Nada,                // nothing changes
    Agrega,              // append an entry with the rule's movement (none was pending)
    Borra,               // delete the pending entry: nothing is sent
    Reemplaza,           // delete the pending entry, append one with the rule's movement
    ReemplazaConImagen,  // as Reemplaza; a category-level entry keeps the pending IMAGEN
    MarcaPrecio,         // the pending entry's PRECIO := true, its movement unchanged
    CambiaMovimiento,    // the pending entry's MOVIMIENTO := the rule's movement
};

struct Regla {
    Paso paso = Paso::Nada;
    char movimiento = 0;
    friend bool operator==(const Regla&, const Regla&) = default;
};

// The entry pending in a keyed, shipment or cross-sell log. A movement that is none
// of '+', '-' counts as a change.
enum class Pendiente : std::uint8_t { Ninguno, Baja, Alta, Cambio };
Pendiente pendiente(const QString& movimiento);

// The entry pending in the product log: its movement and whether it is a
// product-level row (PRODUCTO true) or a category-level one. A movement that is none
// of '+', '-', '$' counts as a change.
enum class PendienteProducto : std::uint8_t {
    Ninguno,
    Baja,
    AltaProducto,
    AltaCategoria,
    CambioProducto,
    CambioCategoria,
    PrecioProducto,
    PrecioCategoria,
};
PendienteProducto pendienteProducto(const QString& movimiento, bool esProducto);

// ConsolidaMovimiento: the keyed logs.
Regla consolidaMovimiento(Pendiente pendiente, char nuevo);
// ConsolidaMovEnvio, ConsolidaMovCCruzada, ConsolidaMovPCruzado.
Regla consolidaMovEnvio(Pendiente pendiente, char nuevo);
// ConsolidaMovProducto, with the movement already normalised ('F' and 'f' are '+').
Regla consolidaMovProducto(PendienteProducto pendiente, char nuevo);

// The product writers' 'F'/'f': '+' at the level of the whole product.
inline bool esAltaDeProducto(char movimiento) {
    return movimiento == 'F' || movimiento == 'f';
}

}  // namespace sa::changelog::reglas
