#pragma once
// The three copies of the translation's tasks page, each shown in its own progress
// window (TMostrarAvance, made for the copy and freed after it) under the wizard:
// the window's caption is the copy's, the status and gauge follow the copy. The
// result is the copy's (TraduccionTienda.h); what the copy throws reaches the
// caller after the window is gone.

#include "traduccion/TraduccionTienda.h"

class QWidget;

namespace sa::storeadmin {

bool TraduceInventarioConAvance(TraduccionTienda& traduccion, const BuscaPreciosErp& precios,
                                QWidget* padre, bool* clasificada = nullptr);
bool TraduceClientesConAvance(TraduccionTienda& traduccion, QWidget* padre,
                              bool* visitantes = nullptr);
bool TraducePedidosConAvance(TraduccionTienda& traduccion, const QString& vendedor, QWidget* padre);

}  // namespace sa::storeadmin
