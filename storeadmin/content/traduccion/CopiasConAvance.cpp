/*
 * Runs a copy of TraduccionTienda while a progress window follows it. The three public functions
 * supply only the caption and the call; conAvance shows the window, connects the progress
 * callback, sets the wait cursor and undoes both when the copy ends.
 */
#include "traduccion/CopiasConAvance.h"

#include "traduccion/MostrarAvance.h"

#include <QApplication>

#include <functional>

namespace sa::storeadmin {
namespace {

bool conAvance(TraduccionTienda& traduccion, const QString& titulo, QWidget* padre,
               const std::function<bool()>& copia) {
    TMostrarAvance ventana(titulo, padre);
    ventana.show();
    traduccion.PonAvance([&ventana](const QString& estado, int p) { ventana.Muestra(estado, p); });
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Declared after ventana, so it is destroyed first, on return or on an exception: the callback
    // holds a reference to the window and has to be removed before the window goes. The cursor is
    // already set here, so each restore matches one override.
    struct AlSalir {
        TraduccionTienda& t;
        ~AlSalir() {
            t.PonAvance({});
            QApplication::restoreOverrideCursor();
        }
    } alSalir{traduccion};
    return copia();
}

}  // namespace

bool TraduceInventarioConAvance(TraduccionTienda& traduccion, const BuscaPreciosErp& precios,
                                QWidget* padre, bool* clasificada) {
    return conAvance(traduccion, QStringLiteral("Traducción del Inventario"), padre,
                     [&] { return traduccion.TraduceInventario(precios, clasificada); });
}

bool TraduceClientesConAvance(TraduccionTienda& traduccion, QWidget* padre, bool* visitantes) {
    return conAvance(traduccion, QStringLiteral("Traducción de los clientes"), padre,
                     [&] { return traduccion.TraduceClientes(visitantes); });
}

bool TraducePedidosConAvance(TraduccionTienda& traduccion, const QString& vendedor,
                             QWidget* padre) {
    return conAvance(traduccion, QStringLiteral("Traducción de los Pedidos"), padre,
                     [&] { return traduccion.TraducePedidos(vendedor); });
}

}  // namespace sa::storeadmin
