#pragma once
// WebSync's pictures, drawn at run time: the tray and window icon (a globe, green when
// the server can be reached, grey when not) and the frames shown while a transmission
// runs (an arrow going round the globe).

#include <QIcon>
#include <QList>

namespace sa::websync {

QIcon iconoWebSync(bool enLinea);
QList<QIcon> cuadrosWebSync();

}  // namespace sa::websync
