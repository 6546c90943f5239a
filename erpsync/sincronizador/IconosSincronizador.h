#pragma once
// ErpSync's pictures, drawn at run time: the static tray and window icon (two arrows
// round a disc) and the animation frames shown while a run is under way (the arrows
// turned a step further in each frame).

#include <QIcon>
#include <QList>

namespace sa::erpsync {

QIcon iconoSincronizador();
// The frames of the tray's animation, in order.
QList<QIcon> cuadrosSincronizador();

}  // namespace sa::erpsync
