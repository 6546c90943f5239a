// Operation 14 (ErpLink.h): one inventory movement of the open company costed and
// written by CosteoOnLine, its product and warehouse stock found by key first.
#include <cstdio>
#include <cstring>
#include <string>

#include "erpbase/Base.h"
#include "erpfiles/ZubFil.h"
#include "erplibshared/Llaves.h"
#include "erplibshared/LstZubFil.h"
#include "erplibshared/VaroLib.h"
#include "erplink/CosteoOnLine.h"
#include "erplink/ErpLink.h"
#include "erplink/RecordFields.h"
#include "erplink/RecordLengths.h"

namespace sa::erplink {

namespace {

constexpr short kIdxProductos = 5, kIdxExistencias = 9;
// The error numbers of operation 14 (ErpProc's texts).
constexpr int kSinProducto = 120, kSinExistencia = 154;

// The record an index leads a key to; 0 when none.
unsigned busca(short index, const char* key) {
    ZubFil* f = listedFile(index);
    unsigned registro = 0;
    if (f == nullptr || !f->Busca(key, &registro, 0))
        return 0;
    return registro;
}

}  // namespace

std::int32_t CosteaMovimientoVaro(char* movement, double* out) {
    if (movement == nullptr)
        return 0;
    int numero = 0;
    if (out != nullptr)
        std::memcpy(&numero, out, sizeof numero);
    auto reporta = [&](int n) {
        if (out != nullptr)
            std::memcpy(out, &n, sizeof n);
    };
    if (oldLayout()) {
        // Fields the 2.5/2.6 movement lacks.
        setField<std::int32_t>(movement, 96, 0);
        setField<std::int32_t>(movement, 100, 0);
        std::memset(movement + 104, ' ', 7);
        setField<std::int16_t>(movement, 111, -2);
        setField<std::int32_t>(movement, 113, 0);
        setField<std::int32_t>(movement, 117, 0);
    }
    CosteoOnLine costeo(Base::LstArchs);
    if (!costeo.IniciaArchs()) {
        reporta(ERPLINK_ERR_FILES);
        return 0;
    }
    char llave[VARO_LLAVE_SIZE] = {};
    std::memcpy(llave, movement, 16);
    const unsigned producto = busca(kIdxProductos, llave);
    if (producto == 0) {
        reporta(kSinProducto);
        return 0;
    }
    unsigned existencia = 0;
    if (VaroLib::parm[kParmAlmacenes] == 'S') {
        char clave[VARO_LLAVE_SIZE] = {};
        std::snprintf(clave, sizeof clave, "%15.16s%c", std::string(movement, 16).c_str(),
                      movement[71]);
        existencia = busca(kIdxExistencias, clave);
        if (existencia == 0) {
            reporta(kSinExistencia);
            return 0;
        }
    }
    const bool hecho = costeo.EjecutaCosteo(movement, producto, existencia, &numero);
    if (!hecho)
        reporta(numero);
    return hecho ? 1 : 0;
}

}  // namespace sa::erplink
