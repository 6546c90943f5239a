// The orders frame's actions as a table of rights, selections and order states.
#include <gtest/gtest.h>

#include "pedidos/AccionesPedidos.h"

using namespace sa::storeadmin;

namespace {

// Every right granted; the cases below copy this and withdraw the right they are about.
DerechosPedidos todos() {
    return DerechosPedidos{true, true, true, true, true, true, true, true, true};
}

// One row of the table: the inputs of HabilitaAccionesPedidos and the actions expected. foco is
// the focused order's state followed by its counter-sale flag.
struct Caso {
    const char* nombre;
    DerechosPedidos derechos;
    int filas, seleccionados;
    PedidoEnFoco foco;
    bool listaTodos;
    AccionesPedidos esperado;
};

AccionesPedidos ninguna() {
    return AccionesPedidos{};
}

// Actions expected with several orders selected; those that need a single order keep their
// defaults.
AccionesPedidos varias(bool eliminar, bool correo) {
    AccionesPedidos a;
    a.correo = correo;
    a.copiar = a.buscar = a.guardar = a.seleccionarTodo = true;
    a.eliminar = eliminar;
    return a;
}

// Builds on varias with both its flags on, so a case spells out just the five actions that depend
// on the single order.
AccionesPedidos una(bool detalle, bool pagos, bool grabar, bool cancelar, bool ver) {
    AccionesPedidos a = varias(true, true);
    a.detalle = detalle;
    a.pagos = pagos;
    a.grabar = grabar;
    a.cancelar = cancelar;
    a.verCliente = ver;
    return a;
}

}  // namespace

// States 1, 3 and 6 are the new, recorded and cancelled orders. The first two cases pass a new
// order in focus as well, which shows that the row and selection counts decide before the focus
// does.
TEST(OrdersFrameActions, FollowRightsSelectionAndState) {
    DerechosPedidos sinBorrar = todos();
    sinBorrar.eliminar = false;
    DerechosPedidos sinGrabar = todos();
    sinGrabar.grabar = false;
    sinGrabar.cancelar = false;
    DerechosPedidos sinVisitante = todos();
    sinVisitante.datosVisitante = false;
    // Left at the type's defaults, which the last case takes as no rights at all.
    DerechosPedidos nada;
    // Copy, search, save and select all remain available without any right.
    AccionesPedidos soloVer = varias(false, false);
    const Caso casos[] = {
        {"no rows", todos(), 0, 0, {1, false}, true, ninguna()},
        {"rows, none selected", todos(), 3, 0, {1, false}, true, ninguna()},
        {"several selected", todos(), 3, 2, {1, false}, true, varias(true, true)},
        {"several, no delete right", sinBorrar, 3, 2, {1, false}, true, varias(false, true)},
        {"one new order", todos(), 3, 1, {1, false}, true, una(true, true, true, true, true)},
        {"one recorded order",
         todos(),
         3,
         1,
         {3, false},
         true,
         una(true, true, false, false, true)},
        {"one cancelled order",
         todos(),
         3,
         1,
         {6, false},
         true,
         una(true, false, false, false, true)},
        {"new order without record and cancel rights",
         sinGrabar,
         3,
         1,
         {1, false},
         true,
         una(true, true, false, false, true)},
        {"counter sale without visitor right",
         sinVisitante,
         3,
         1,
         {1, true},
         true,
         una(true, true, true, true, false)},
        {"customer's own listing",
         todos(),
         3,
         1,
         {1, false},
         false,
         una(true, true, true, true, false)},
        {"no rights at all", nada, 3, 1, {1, false}, true, soloVer},
    };
    // The case's name is added to the failure message, since all the cases share this one
    // assertion.
    for (const Caso& c : casos)
        EXPECT_EQ(
            HabilitaAccionesPedidos(c.derechos, c.filas, c.seleccionados, c.foco, c.listaTodos),
            c.esperado)
            << c.nombre;
}
