// The ERP's record and text files (erpfiles/ZubDat.h). The first byte of the input
// gives the record length (8 to 263), the rest is the file: it is opened as a record
// file and every record it claims read, then read as a text file line by line.
#include "FuzzSupport.h"

#include "erpfiles/ZubDat.h"
#include "erpfiles/ZubHost.h"
#include "error/Error.h"

#include <vector>

namespace {

int silencio(ZubHostRequest*, void*) {
    return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    static const bool callado = [] {
        ZubSetHostCallback(silencio, nullptr);
        return true;
    }();
    (void)callado;
    const short longitud = static_cast<short>(8 + data[0]);
    const auto file = sa::fuzz::writeScratch("CLIENTES.DAT", sa::fuzz::bytesOf(data + 1, size - 1));
    try {
        ZubDat datos(file.c_str(), longitud);
        if (datos.Abre() == 0) {
            std::vector<char> registro(static_cast<std::size_t>(longitud) * 4);
            for (unsigned n = 1; n < 64; ++n)
                if (datos.Lee(n, registro.data(), 1, 0) != 0)
                    break;
            (void)datos.LeeSeguidos(1, registro.data(), 4);
        }
    } catch (const sa::Error&) {
    }
    try {
        ZubDatTxt texto(file.c_str(), 255);
        if (texto.Abre() == 0) {
            std::vector<char> linea(256);
            for (int i = 0; i < 4096 && texto.Lee(0, linea.data(), 1, 0) == 0; ++i) {
            }
        }
    } catch (const sa::Error&) {
    }
    return 0;
}
