#pragma once
// TfTraduceCliente: "Traducción de Clientes", copy the version-1.0 store's customers
// and visitors, or import the ERP's customers (OpcionTraduccion.h).

#include "traduccion/OpcionTraduccion.h"

namespace sa::storeadmin {

class TfTraduceCliente : public TOpcionTraduccion {
public:
    explicit TfTraduceCliente(QWidget* parent = nullptr);
};

}  // namespace sa::storeadmin
