#include "principal/MEliminacion.h"

namespace sa::storeadmin {

void TdtmEliminar::AbreTablas(tabledb::Database& tienda) {
    m_tienda = &tienda;
}

void TdtmEliminar::CierraTablas() {
    m_tienda = nullptr;
}

void TdtmEliminar::QuitaProductosDeCategoria() {}

void TdtmEliminar::EliminaCategoria() {}

}  // namespace sa::storeadmin
