#include "ErpFixture.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "BaseLib.h"
#include "PeWriter.h"
#include "ZubDat.h"
#include "ZubIdx.h"

namespace sa::erpfixture {
namespace {

void put16(std::string& out, short value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void putText(std::string& out, const std::string& text) {
    out += text;
    out += '\0';
}

std::string withSlash(const std::filesystem::path& dir) {
    std::string text = dir.string();
    if (text.empty() || text.back() != '/')
        text += '/';
    return text;
}

void fail(const std::string& what) {
    throw std::runtime_error("ERP fixture: " + what);
}

// The dictionary of the program folder's ErpWin.exe, for company `company` over the
// data folder; the texts BaseLib points at live as long as the process.
void loadDictionary(const Options& o) {
    static std::string dataDir;
    std::string program = withSlash(o.programDir);
    if (program.size() >= sizeof BaseLib::SubdirExe)
        fail("the program folder " + program + " is too long");
    dataDir = withSlash(o.dataDir);
    std::snprintf(BaseLib::SubdirExe, sizeof BaseLib::SubdirExe, "%s", program.c_str());
    std::snprintf(BaseLib::ArchIni, sizeof BaseLib::ArchIni, "%s", "ErpWin.");
    std::snprintf(BaseLib::nomSistema, sizeof BaseLib::nomSistema, "%s", ZUB_SISTEMA_ERP);
    BaseLib::subdir = dataDir.data();
    BaseLib::num_emp = static_cast<short>(o.company);
    BaseLib::EmpDat = static_cast<short>(o.company);
    if (!BaseLib::LoadFileDescription(ZUB_DICCIONARIO))
        fail("cannot read the dictionary of " + BaseLib::NombreModulo());
}

std::string pathOf(unsigned short n) {
    char path[ZUB_MAX_PATH];
    BaseLib::DameNombreCompleto(path, *BaseLib::arch_sys[n].dir, n);
    if (path[0] == 0)
        fail("no path for file " + std::to_string(n));
    return path;
}

void createFiles() {
    for (short n = 0; n < BaseLib::TotArchs; ++n) {
        const DescArch& e = BaseLib::arch_sys[n];
        if (e.tipo != ZUB_DRV_TOLVANE)
            continue;
        std::string path = pathOf(static_cast<unsigned short>(n));
        short status = 1;
        if (e.indiceDe == 0) {
            ZubDat file(path.c_str(), e.longitud);
            status = file.Crea(ZUB_MODE_SHARED_RW);
            file.Cierra(0);
        } else if (e.indiceDe > 0) {
            ZubIdxDup file(path.c_str(), e.longitud);
            status = file.Crea(ZUB_MODE_SHARED_RW);
            file.Cierra(0);
        } else {
            ZubIdx file(path.c_str(), e.longitud);
            status = file.Crea(ZUB_MODE_SHARED_RW);
            file.Cierra(0);
        }
        if (status != 0)
            fail("cannot create " + path);
    }
}

void writeCustomers() {
    constexpr unsigned short kData = 22, kIndex = 0;
    const short length = BaseLib::arch_sys[kData].longitud;
    ZubDat data(pathOf(kData).c_str(), length);
    ZubIdx index(pathOf(kIndex).c_str(), BaseLib::arch_sys[kIndex].longitud);
    if (data.Abre() != 0 || index.Abre() != 0)
        fail("cannot open the customers");
    std::string record;
    unsigned number = 0;
    for (const auto& c : fixtureCustomers()) {
        record.assign(static_cast<std::size_t>(length), '\0');
        std::memcpy(record.data(), c.key.data(), 5);
        record[5] = 'A';
        std::string name = c.name;
        name.resize(60, ' ');
        std::memcpy(record.data() + 6, name.data(), 60);
        ++number;
        if (data.Esc(number, record.data(), 1, 0) != 0 || !index.Alta(c.key.c_str(), number))
            fail("cannot write customer " + c.key);
    }
    record.assign(static_cast<std::size_t>(length), '\0');
    std::int32_t count = static_cast<std::int32_t>(number);
    std::memcpy(record.data(), &count, 4);
    std::memcpy(record.data() + 4, &count, 4);
    if (data.Esc(0, record.data(), 1, 0) != 0)
        fail("cannot write the customers' control record");
    data.Cierra(0);
    index.Cierra(0);
}

}  // namespace

std::string encodeDictionary(const std::vector<DictionaryEntry>& entries) {
    std::string out;
    put16(out, static_cast<short>(entries.size()));
    for (const auto& e : entries) {
        putText(out, e.name);
        put16(out, e.length);
        put16(out, static_cast<short>(static_cast<unsigned char>(e.indexOf)));
        put16(out, e.kind);
        putText(out, e.description);
        putText(out, e.key);
        for (short id : e.resources)
            put16(out, id);
    }
    return out;
}

std::string encodeFieldLayout(const FieldLayout& layout) {
    std::string out;
    put16(out, 1);
    putText(out, layout.file);
    putText(out, "");
    put16(out, static_cast<short>(layout.fields.size()));
    for (int i = 0; i < 3; ++i)
        put16(out, 0);
    for (const auto& f : layout.fields) {
        putText(out, f.name);
        putText(out, "");
        putText(out, "");
        put16(out, f.type);
        put16(out, f.second);
        put16(out, f.length);
        out.append(5, '\0');
        out += static_cast<char>(f.skip ? 1 : 0);
    }
    return out;
}

void writeProgram(const std::filesystem::path& programDir) {
    sa::pewriter::PeWriter writer;
    sa::pe::VersionStrings strings;
    strings.companyName = "Tolvane";
    strings.fileDescription = "Varo";
    strings.internalName = "VaroWin";
    strings.originalFilename = "ErpWin.exe";
    strings.productName = "Varo";
    strings.productVersion = "3.00";
    writer.setVersion(
        sa::pe::makeVersionInfo(sa::pe::VersionNumber::parse("3.0.0.0"), std::nullopt, strings));
    writer.add(sa::pe::ResourceType::RcData, ZUB_DICCIONARIO,
               encodeDictionary(fixtureDictionary()));
    for (const auto& layout : fixtureLayouts())
        writer.add(sa::pe::ResourceType::RcData, layout.id, encodeFieldLayout(layout.layout));
    std::filesystem::create_directories(programDir);
    writer.write(programDir / "ErpWin.exe");
}

void writeCompany(const Options& options) {
    std::filesystem::create_directories(options.dataDir);
    loadDictionary(options);
    if (!BaseLib::GuardaConfig())
        fail("cannot write the settings file " + BaseLib::NombreConfig());
    createFiles();
    writeCustomers();
    BaseLib::UnLoadFileDescription();
}

void build(const Options& options) {
    writeProgram(options.programDir);
    writeCompany(options);
}

}  // namespace sa::erpfixture
