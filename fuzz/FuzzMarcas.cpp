// The change-log marks of a transmission package (websynclib's leeMarcas): the input
// is the marks part of a package file (after the line "#marcas"), read as the sender
// reads it to clear its change log, against the key fields of the demo store's logs. A
// key mark beyond its log's key fields ("#k300000000") is refused as a damaged package
// (MarcasDanadas), never a key list of that length: run with -rss_limit_mb so that an
// allocation of gigabytes is found.
#include "FuzzSupport.h"

#include "websynclib/Comun.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QHash<QString, qsizetype> camposClave{{QStringLiteral("BPRODUCTOS"), 2},
                                                       {QStringLiteral("BCATEGORIAS"), 1},
                                                       {QStringLiteral("BCATRIAPROD"), 2}};
    const QString texto =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        for (const sa::websynclib::Marcas& m : sa::websynclib::leeMarcas(texto, camposClave))
            if (m.claves.size() > camposClave.value(m.bitacora, 0))
                std::abort();  // a key list longer than its log's key fields
    } catch (const sa::websynclib::MarcasDanadas&) {
    }
    return 0;
}
