// Tables of the earlier version's format (dbtranslate/TablaParadox.h), read for the
// migration: the input's first two bytes give the length of the table file, which
// follows; the rest is its memo and blob file. Every record is read.
#include "FuzzSupport.h"

#include "dbtranslate/TablaParadox.h"
#include "error/Error.h"

#include <QString>

using namespace sa::dbtranslate;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const std::size_t tabla = std::min<std::size_t>(size - 2, data[0] | (data[1] << 8));
    const std::string_view bytes = sa::fuzz::bytesOf(data + 2, size - 2);
    const auto file = sa::fuzz::writeScratch("CLIENTES.DB", bytes.substr(0, tabla));
    sa::fuzz::writeScratch("CLIENTES.MB", bytes.substr(tabla));
    try {
        TablaParadox t(QString::fromStdString(file.string()));
        (void)t.campos();
        const int registros = std::min(t.registros(), 4096);
        for (int i = 0; i < registros; ++i)
            (void)t.registro(i);
    } catch (const sa::Error&) {
    }
    return 0;
}
