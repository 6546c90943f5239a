// INI files (win/IniFile.h) in both encodings: every section and key read back, keys
// changed, added and removed, and the document's bytes again. Beyond crashes, what a
// document answers after its changes must be what its bytes, read again, answer (its
// index of sections and keys never drifts from its lines); reading and changing are
// linear in the file (a seed of many sections and keys runs past the time bound
// otherwise).
#include "FuzzSupport.h"

#include "win/IniFile.h"

#include <cstdio>
#include <cstdlib>

using namespace sa::win;

namespace {

using Vista = std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>;

Vista vistaDe(const IniDocument& doc) {
    Vista vista;
    for (const std::string& section : doc.sectionNames())
        vista.emplace_back(section, doc.entries(section));
    return vista;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = sa::fuzz::bytesOf(data, size);
    for (Encoding encoding : {Encoding::Utf8, Encoding::Windows1252}) {
        try {
            IniDocument doc = IniDocument::parse(bytes, encoding, Unmappable::Replace);
            const std::vector<std::string> sections = doc.sectionNames();
            for (const std::string& section : sections)
                for (const auto& [key, value] : doc.entries(section)) {
                    (void)doc.value(section, key);
                    (void)parseIniInteger(value);
                }
            // Changes in the first and the last section: a key changed, one added, one
            // removed; then a section removed and a new one added.
            for (const std::string* section : {sections.empty() ? nullptr : &sections.front(),
                                               sections.empty() ? nullptr : &sections.back()}) {
                if (section == nullptr)
                    continue;
                const auto entries = doc.entries(*section);
                if (!entries.empty()) {
                    doc.setValue(*section, entries.front().first, "cambiado");
                    doc.removeKey(*section, entries.back().first);
                }
                doc.setValue(*section, "FuzzNueva", "valor");
            }
            if (sections.size() > 1)
                doc.removeSection(sections[sections.size() / 2]);
            doc.setValue("Fuzz", "Clave", "valor");
            const IniDocument leido =
                IniDocument::parse(doc.bytes(), doc.encoding(), Unmappable::Replace);
            if (vistaDe(doc) != vistaDe(leido)) {
                std::fprintf(stderr, "FuzzIni: the document answers other than its bytes\n");
                std::abort();
            }
        } catch (const sa::Error&) {
        }
    }
    return 0;
}
