// The ERP's B-tree index files (erpfiles/ZubIdx.h). The first byte of the input gives
// the key length (1 to 50), the rest is the file: it is opened, walked both ways,
// searched, and given an entry and a deletion.
#include "FuzzSupport.h"

#include "erpfiles/ZubHost.h"
#include "erpfiles/ZubIdx.h"
#include "error/Error.h"

#include <string>

namespace {

// The boxes the ERP files would show go nowhere.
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
    const short longitud = static_cast<short>(1 + data[0] % ZubIdx::kMaxKey);
    const auto file = sa::fuzz::writeScratch("CLIE1.X01", sa::fuzz::bytesOf(data + 1, size - 1));
    try {
        ZubIdx index(file.c_str(), longitud);
        if (index.Abre() != 0)
            return 0;
        unsigned record = 0;
        for (short direction : {short(1), short(0)}) {
            record = 0;
            for (int i = 0; i < 2000 && index.Mueve(&record, direction); ++i)
                (void)index.RetCve();
        }
        const std::string key(static_cast<std::size_t>(longitud), 'M');
        (void)index.Busca(key.c_str(), &record, 0);
        (void)index.Alta(key.c_str(), 7);
        (void)index.Baja(key.c_str(), 7);
    } catch (const sa::Error&) {
    }
    return 0;
}
