#pragma once
// Which actions of the orders frame are enabled: a pure function of the nine rights
// the host gives the frame, the number of selected rows and the focused order, so the
// table of cases is tested without widgets. The frame copies the answer into its
// actions each time the selection or the focused row changes.
//
// Order states (CVE_ESTATUS) that the whole system shares are declared here too.

#include <QString>

namespace sa::storeadmin {

namespace estatus {
inline constexpr int kNuevo = 1;
inline constexpr int kEnProceso = 3;
inline constexpr int kRemisionado = 4;
inline constexpr int kFacturado = 5;
inline constexpr int kCancelado = 6;
inline constexpr int kRemiFact = 7;
}  // namespace estatus

// The rights flags in the order the main window copies them (positions 60, 61, 62,
// 63, 100, 140, 142, 64, 65 of the rights string).
struct DerechosPedidos {
    bool detalle = false;          // 60
    bool pagos = false;            // 61
    bool grabar = false;           // 62
    bool cancelar = false;         // 63
    bool datosCliente = false;     // 100
    bool datosVisitante = false;   // 140
    bool grabarVisitante = false;  // 142
    bool eliminar = false;         // 64
    bool correo = false;           // 65
};

struct AccionesPedidos {
    bool detalle = false;
    bool pagos = false;
    bool grabar = false;
    bool cancelar = false;
    bool verCliente = false;
    bool correo = false;
    bool copiar = false;
    bool buscar = false;
    bool guardar = false;
    bool restaurar = true;
    bool seleccionarTodo = false;
    bool eliminar = false;
    bool operator==(const AccionesPedidos&) const = default;
};

// The focused order as the rules read it.
struct PedidoEnFoco {
    int estatus = 0;
    bool mostrador = false;  // counter sale: CVE_CLIENTE "MOSTR"
};

// `filas`: rows listed; `seleccionados`: rows selected; `listaTodos`: the frame lists
// every order (mode 2).
AccionesPedidos HabilitaAccionesPedidos(const DerechosPedidos& d, int filas, int seleccionados,
                                        const PedidoEnFoco& foco, bool listaTodos);

// The key of counter sales in CVE_CLIENTE.
inline const QString kMostrador = QStringLiteral("MOSTR");

}  // namespace sa::storeadmin
