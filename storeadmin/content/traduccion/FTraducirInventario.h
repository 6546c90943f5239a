#pragma once
// TFTraduceInventario: "Traducción del inventario", copy the version-1.0 store's
// inventory with its classification, or import the ERP's (OpcionTraduccion.h).

#include "traduccion/OpcionTraduccion.h"

namespace sa::storeadmin {

class TFTraduceInventario : public TOpcionTraduccion {
public:
    explicit TFTraduceInventario(QWidget* parent = nullptr);
};

}  // namespace sa::storeadmin
