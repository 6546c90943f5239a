// INI files (win/IniFile.h) in both encodings: every section and key read back, one
// written, and the document's bytes again.
#include "FuzzSupport.h"

#include "win/IniFile.h"

using namespace sa::win;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = sa::fuzz::bytesOf(data, size);
    for (Encoding encoding : {Encoding::Utf8, Encoding::Windows1252}) {
        try {
            IniDocument doc = IniDocument::parse(bytes, encoding, Unmappable::Replace);
            for (const std::string& section : doc.sectionNames())
                for (const auto& [key, value] : doc.entries(section)) {
                    (void)doc.value(section, key);
                    (void)parseIniInteger(value);
                }
            doc.setValue("Fuzz", "Clave", "valor");
            (void)doc.bytes();
        } catch (const sa::Error&) {
        }
    }
    return 0;
}
