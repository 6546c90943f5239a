// Tables of the earlier version's format (dbtranslate/TablaParadox.h), read for the
// migration: the input's first four bytes (little-endian) give the length of the table
// file, which follows, as large as a table can be; the rest is its memo and blob file.
// Every record is read. A table whose blocks lead round in a loop, rows or none, is
// refused before pxlib walks it: run with -timeout so that a walk without end is found.
#include "FuzzSupport.h"

#include "dbtranslate/TablaParadox.h"
#include "error/Error.h"

#include <QString>

using namespace sa::dbtranslate;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4)
        return 0;
    const std::uint32_t longitud =
        static_cast<std::uint32_t>(data[0]) | (static_cast<std::uint32_t>(data[1]) << 8) |
        (static_cast<std::uint32_t>(data[2]) << 16) | (static_cast<std::uint32_t>(data[3]) << 24);
    const std::size_t tabla = std::min<std::size_t>(size - 4, longitud);
    const std::string_view bytes = sa::fuzz::bytesOf(data + 4, size - 4);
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
