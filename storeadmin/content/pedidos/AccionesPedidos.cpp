#include "pedidos/AccionesPedidos.h"

namespace sa::storeadmin {

AccionesPedidos HabilitaAccionesPedidos(const DerechosPedidos& d, int filas, int seleccionados,
                                        const PedidoEnFoco& foco, bool listaTodos) {
    AccionesPedidos a;
    if (filas <= 0 || seleccionados <= 0)
        return a;
    a.correo = d.correo;
    a.copiar = a.buscar = a.guardar = a.seleccionarTodo = true;
    a.eliminar = d.eliminar;
    if (seleccionados > 1)
        return a;
    const bool nuevo = foco.estatus == estatus::kNuevo;
    a.detalle = d.detalle;
    a.grabar = nuevo && d.grabar;
    a.cancelar = nuevo && d.cancelar;
    a.pagos = foco.estatus != estatus::kCancelado && d.pagos;
    // The customer's data: right 100 for a customer's order, right 140 for a counter
    // sale, and only where the frame lists every order (a detail window embedding the
    // frame already shows its person).
    a.verCliente = listaTodos && (foco.mostrador ? d.datosVisitante : d.datosCliente);
    return a;
}

}  // namespace sa::storeadmin
