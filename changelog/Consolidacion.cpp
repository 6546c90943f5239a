#include "changelog/Consolidacion.h"

namespace sa::changelog::reglas {

namespace {

constexpr Regla nada{Paso::Nada, 0};
constexpr Regla borra{Paso::Borra, 0};
constexpr Regla agrega(char m) {
    return {Paso::Agrega, m};
}
constexpr Regla reemplaza(char m) {
    return {Paso::Reemplaza, m};
}
constexpr Regla conImagen(char m) {
    return {Paso::ReemplazaConImagen, m};
}
constexpr Regla marcaPrecio{Paso::MarcaPrecio, 0};
constexpr Regla cambiaA(char m) {
    return {Paso::CambiaMovimiento, m};
}

// Rows: the new movement. Columns: the pending entry, in the order of Pendiente.
//                                     none            '-'             '+'    '*'
constexpr Regla kClave[3][4] = {
    /* '*' */ {agrega('*'), nada, nada, nada},
    /* '+' */ {agrega('+'), reemplaza('*'), nada, nada},
    /* '-' */ {agrega('-'), reemplaza('-'), borra, reemplaza('-')},
};

// As the keyed logs: an addition on a pending deletion leaves a change, so that the
// web store gets the row again, and a deletion after it is still sent.
//                                     none            '-'             '+'    other
constexpr Regla kEnvio[3][4] = {
    /* '*' */ {agrega('*'), nada, nada, nada},
    /* '+' */ {agrega('+'), reemplaza('*'), nada, nada},
    /* '-' */ {agrega('-'), reemplaza('-'), borra, reemplaza('-')},
};

// Columns in the order of PendienteProducto: none, '-', '+' product, '+' category,
// '*' product, '*' category, '$' product, '$' category. An addition on a pending
// deletion leaves a change: the web store may still hold the row the deletion was for,
// and a pending '+' that a later deletion meets is dropped with nothing sent, which
// would leave that row there. The web store replaces or adds the row for a '*' alike.
constexpr Regla kProducto[4][8] = {
    /* '$' */
    {agrega('$'), marcaPrecio, marcaPrecio, marcaPrecio, marcaPrecio, marcaPrecio, marcaPrecio,
     marcaPrecio},
    /* '*' */
    {agrega('*'), nada, nada, conImagen('*'), nada, conImagen('*'), cambiaA('*'), conImagen('*')},
    /* '+' */
    {agrega('+'), reemplaza('*'), nada, nada, nada, nada, nada, nada},
    /* '-' */
    {agrega('-'), conImagen('-'), borra, borra, conImagen('-'), conImagen('-'), conImagen('-'),
     conImagen('-')},
};

int fila(char nuevo, const char* movimientos) {
    for (int i = 0; movimientos[i]; ++i)
        if (movimientos[i] == nuevo)
            return i;
    return -1;
}

}  // namespace

Pendiente pendiente(const QString& movimiento) {
    const QChar m = movimiento.isEmpty() ? QChar() : movimiento.front();
    if (m == u'-')
        return Pendiente::Baja;
    if (m == u'+')
        return Pendiente::Alta;
    return Pendiente::Cambio;
}

PendienteProducto pendienteProducto(const QString& movimiento, bool esProducto) {
    const QChar m = movimiento.isEmpty() ? QChar() : movimiento.front();
    if (m == u'-')
        return PendienteProducto::Baja;
    if (m == u'+')
        return esProducto ? PendienteProducto::AltaProducto : PendienteProducto::AltaCategoria;
    if (m == u'$')
        return esProducto ? PendienteProducto::PrecioProducto : PendienteProducto::PrecioCategoria;
    return esProducto ? PendienteProducto::CambioProducto : PendienteProducto::CambioCategoria;
}

Regla consolidaMovimiento(Pendiente p, char nuevo) {
    int f = fila(nuevo, "*+-");
    return f < 0 ? nada : kClave[f][static_cast<int>(p)];
}

Regla consolidaMovEnvio(Pendiente p, char nuevo) {
    int f = fila(nuevo, "*+-");
    return f < 0 ? nada : kEnvio[f][static_cast<int>(p)];
}

Regla consolidaMovProducto(PendienteProducto p, char nuevo) {
    int f = fila(nuevo, "$*+-");
    return f < 0 ? nada : kProducto[f][static_cast<int>(p)];
}

}  // namespace sa::changelog::reglas
