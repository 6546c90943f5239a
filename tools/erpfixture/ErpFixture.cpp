/*
 * Builds an ERP installation on disk and edits one already built. Resources are encoded into
 * ErpWin.exe, the company file is patched as fixed-length records, and data files are written
 * through BaseLib, whose state is global to the process. Work on a company's data therefore loads
 * the dictionary, runs, and unloads it again on success and on failure. writeProgram has to run
 * before any of that, since the dictionary comes from the program folder. The parameter and folio
 * setters skip the dictionary but need the company's records to exist.
 */
#include "erpfixture/ErpFixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "erpfiles/BaseLib.h"
#include "erpfixture/FixtureCompany.h"
#include "pewriter/PeWriter.h"
#include "win/AtomicFile.h"
#include "win/Cp1252.h"

namespace sa::erpfixture {
namespace {

void put16(std::string& out, short value) {
    // Low byte first: 0x0102 is written as 02 01. Masking after the shift also keeps negative
    // values right, -1 giving FF FF.
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void putText(std::string& out, const std::string& text) {
    out += text;
    out += '\0';
}

std::string withSlash(const std::filesystem::path& dir) {
    std::string text = dir.string();
    // "erp" and "erp/" both give "erp/"; an empty path gives "/".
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
    // Static because BaseLib::subdir keeps a pointer into its buffer. Assigning a new folder may
    // move that buffer, so subdir is set again on each load.
    static std::string dataDir;
    std::string program = withSlash(o.programDir);
    // A length equal to the buffer size is refused too, as the terminator needs a byte; snprintf
    // would otherwise cut the path silently.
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

// The companies' records in the company file: k's name record 6k - 2, its parameters
// 6k - 1, 6k and 6k + 1, its folios 6k + 3; record 1 counts the records in use. The
// records of other companies stay as they were.
void writeCompanyFile(const std::filesystem::path& programDir,
                      const std::vector<CompanyEntry>& entries) {
    constexpr std::size_t kRecord = 666;
    const std::filesystem::path file = programDir / "empresaw.varo";
    std::error_code error;
    // A file that cannot be read is taken as empty, so the first company written also creates the
    // file.
    std::string bytes = sa::win::readWholeFile(file, error).value_or(std::string());
    std::size_t inUse = 0;
    if (bytes.size() >= kRecord)
        inUse = static_cast<std::size_t>(std::atoi(bytes.substr(0, 5).c_str()));
    // Company 1 needs 9 records and company 3 needs 21. The count and the file size can grow here
    // but never shrink, which keeps the companies above the ones being written.
    for (const CompanyEntry& entry : entries)
        inUse = std::max(inUse, static_cast<std::size_t>(6 * entry.company + 3));
    bytes.resize(std::max(bytes.size(), inUse * kRecord), '\0');
    char count[8];
    std::snprintf(count, sizeof count, "%5zu", inUse);
    // Exactly five characters go in, so the terminator of `count` does not reach the record.
    bytes.replace(0, 5, count, 5);

    for (const CompanyEntry& entry : entries) {
        std::string data;
        // A folder that Windows-1252 cannot express exactly, or that takes 80 bytes or more with
        // its slash, is passed on as an empty text instead of being cut.
        if (auto encoded = sa::win::cp1252::fromUtf8Exact(withSlash(entry.dataDir));
            encoded && encoded->size() < 80)
            data = *encoded;
        for (int r = 0; r < 6; ++r) {
            // Company 1 takes records 4 to 9 and company 2 records 10 to 15, so neighbours never
            // overlap. Records count from 1, hence the `record - 1` in the offset.
            const int record = 6 * entry.company - 2 + r;
            std::string built = companyRecord(r, data, entry.name);
            // Padding to the full record length makes the replacement the same size as what it
            // replaces; a shorter text would shift all later records.
            built.resize(kRecord, '\0');
            bytes.replace(static_cast<std::size_t>(record - 1) * kRecord, kRecord, built);
        }
    }
    sa::win::writeFileAtomically(file, bytes);
}

// Puts these data files, and the indexes on them, on the engine's kind; a server's
// files in the folder named by the alias (the settings' "ruta").
void keepOnEngine(const std::vector<short>& files, const EngineStore& store) {
    constexpr int kDirHolder = 80;
    for (short file : files) {
        // Indexes are refused in this list because they follow their data file in the loop below.
        // A file without a first resource has no field layout to make a table from.
        if (file < 0 || file >= BaseLib::TotArchs || BaseLib::arch_sys[file].indiceDe != 0 ||
            BaseLib::arch_sys[file].recursos[0] == 0)
            fail("file " + std::to_string(file) + " has no record layout to keep on the engine");
        DescArch& data = BaseLib::arch_sys[file];
        data.tipo = store.kind;
        if (store.kind > ZUB_DRV_DBASE) {
            // The two extra bytes are the slash and the terminator, so an alias may have up to 78
            // characters.
            if (store.alias.empty() || store.alias.size() + 2 > kDirHolder)
                fail("a server's files need an alias");
            // An entry may point at the shared BaseLib::subdir. Writing the alias through that
            // pointer would change the data folder for every entry sharing it, so the entry gets a
            // holder of its own first.
            if (data.dir == nullptr || data.dir == &BaseLib::subdir)
                data.dir = new char*(new char[kDirHolder]());
            std::snprintf(*data.dir, kDirHolder, "%s/", store.alias.c_str());
        }
        for (short n = 0; n < BaseLib::TotArchs; ++n) {
            DescArch& e = BaseLib::arch_sys[n];
            // The sign of indiceDe only tells unique keys from duplicates, so both kinds match by
            // absolute value. The test against 0 keeps data files from passing as indexes of file
            // 0.
            if (e.indiceDe != 0 && std::abs(e.indiceDe) == file) {
                e.tipo = store.kind;
                // Each entry owns its folder holder, as LoadConfig makes them.
                if (store.kind > ZUB_DRV_DBASE) {
                    if (e.dir == nullptr || e.dir == &BaseLib::subdir)
                        e.dir = new char*(new char[kDirHolder]());
                    std::snprintf(*e.dir, kDirHolder, "%s", *data.dir);
                }
            }
        }
    }
}

// The database user the server's tables are made as, for the writer's lifetime.
class DatabaseUser {
public:
    // For the ERP's own, Paradox and dBASE kinds nothing is set, and the destructor then leaves
    // the global buffers alone.
    explicit DatabaseUser(const EngineStore& store) : m_set(store.kind > ZUB_DRV_DBASE) {
        if (!m_set)
            return;
        for (char** buffer : {&BaseLib::nameUsr, &BaseLib::passUsr}) {
            if (*buffer == nullptr)
                *buffer = new char[80]();
            // Clearing all 80 bytes removes the tail of a longer earlier name. Texts are cut at 79
            // characters.
            std::memset(*buffer, 0, 80);
        }
        std::snprintf(BaseLib::nameUsr, 80, "%s", store.user.c_str());
        std::snprintf(BaseLib::passUsr, 80, "%s", store.password.c_str());
    }
    ~DatabaseUser() {
        // The credentials are wiped but the buffers stay allocated, because BaseLib's global
        // pointers still refer to them.
        if (m_set)
            for (char* buffer : {BaseLib::nameUsr, BaseLib::passUsr})
                std::memset(buffer, 0, 80);
    }
    // A copy would wipe the shared buffers when destroyed, while the first object still needs
    // them.
    DatabaseUser(const DatabaseUser&) = delete;
    DatabaseUser& operator=(const DatabaseUser&) = delete;

private:
    bool m_set;
};

}  // namespace

std::string encodeDictionary(const std::vector<DictionaryEntry>& entries) {
    std::string out;
    // Entries carry no number of their own: a file's dictionary number is its position in this
    // list, so inserting one in the middle renumbers those after it.
    put16(out, static_cast<short>(entries.size()));
    for (const auto& e : entries) {
        putText(out, e.name);
        put16(out, e.length);
        // Going through unsigned char leaves the high byte zero: -22 is written as EA 00, not EA
        // FF.
        put16(out, static_cast<short>(static_cast<unsigned char>(e.indexOf)));
        put16(out, e.kind);
        putText(out, e.description);
        putText(out, e.key);
        // All five resource numbers are written even when 0, so a reader can step to the next
        // entry without a count.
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
        // After its three texts a field takes 12 bytes: three int16 values, five zero bytes and
        // the skip flag.
        out.append(5, '\0');
        out += static_cast<char>(f.skip ? 1 : 0);
    }
    return out;
}

std::string encodeControlLayout(const std::vector<FieldEntry>& fields) {
    std::string out;
    // Only the header differs from encodeFieldLayout: no file name, just the count. The bytes of
    // each field are the same, so a change to the field encoding belongs in both functions.
    put16(out, static_cast<short>(fields.size()));
    for (const auto& f : fields) {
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
    // Stored under the same resource number that loadDictionary asks for. The layouts below go
    // under their own numbers, which the dictionary entries name.
    writer.add(sa::pe::ResourceType::RcData, ZUB_DICCIONARIO,
               encodeDictionary(fixtureDictionary()));
    for (const auto& layout : fixtureLayouts())
        writer.add(sa::pe::ResourceType::RcData, layout.id, encodeFieldLayout(layout.layout));
    for (const auto& layout : fixtureControlLayouts())
        writer.add(sa::pe::ResourceType::RcData, layout.id,
                   encodeControlLayout(layout.layout.fields));
    std::filesystem::create_directories(programDir);
    writer.write(programDir / "ErpWin.exe");
}

void writeCompany(const Options& options) {
    // With an empty list keepOnEngine changes no entry, and the default store's kind needs no
    // database user.
    writeCompany(options, {});
}

void writeCompany(const Options& options, const std::vector<short>& engineFiles,
                  const EngineStore& store) {
    std::filesystem::create_directories(options.dataDir);
    writeCompanyFile(options.programDir, {{options.company, kCompanyName, options.dataDir}});
    loadDictionary(options);
    // Declared outside the try block, so the user and password stay in place until after the
    // dictionary is unloaded, and are wiped on an exception as well.
    DatabaseUser user(store);
    try {
        keepOnEngine(engineFiles, store);
        // Saved after keepOnEngine, so that the settings carry the driver kinds and folders it has
        // just set.
        if (!BaseLib::GuardaConfig())
            fail("cannot write the settings file " + BaseLib::NombreConfig());
        writeCompanyData();
    } catch (...) {
        BaseLib::UnLoadFileDescription();
        throw;
    }
    BaseLib::UnLoadFileDescription();
}

namespace {

// Runs `work` with the company's dictionary loaded.
template <typename Work>
void withCompany(const Options& options, Work work) {
    // Loading stays outside the try block, so a load that fails is not followed by an unload. Once
    // loaded, each way out of `work` unloads exactly once.
    loadDictionary(options);
    try {
        work();
    } catch (...) {
        BaseLib::UnLoadFileDescription();
        throw;
    }
    BaseLib::UnLoadFileDescription();
}

}  // namespace

void appendRecords(const Options& options, short file, const std::vector<std::string>& records) {
    withCompany(options, [&] { appendCompanyRecords(file, records); });
}

void addProducts(const Options& options, const std::vector<Product>& products) {
    withCompany(options, [&] { appendCompanyProducts(products); });
}

void addWarehouseStock(const Options& options, char warehouse, const std::string& product,
                       double stock) {
    withCompany(options, [&] { addCompanyWarehouseStock(warehouse, product, stock); });
}

int invoiceOrder(const Options& options, const std::string& orderNumber, double paid, int day,
                 int month, int year) {
    int invoice = 0;
    // The number comes back through the captured variable. If the work throws, the exception
    // passes on and the 0 is never returned.
    withCompany(options,
                [&] { invoice = invoiceCompanyOrder(orderNumber, paid, day, month, year); });
    return invoice;
}

void build(const Options& options) {
    // The order matters: writeCompany loads its dictionary from the ErpWin.exe written here.
    writeProgram(options.programDir);
    writeCompany(options);
}

namespace {

// Changes `bytes` at `at` of record `record` of the company file.
void patchCompanyFile(const std::filesystem::path& programDir, int record, std::size_t at,
                      const std::string& bytes) {
    constexpr std::size_t kRecord = 666;
    const std::filesystem::path file = programDir / "empresaw.varo";
    std::error_code error;
    auto content = sa::win::readWholeFile(file, error);
    // Records count from 1 and `at` from 0: byte 36 of record 5 is at 4 x 666 + 36 = 2700.
    const std::size_t offset = static_cast<std::size_t>(record - 1) * kRecord + at;
    // A patch never lengthens the file; a range that runs past the end means the company has not
    // been written yet.
    if (!content || content->size() < offset + bytes.size())
        fail("the company file has no record " + std::to_string(record));
    content->replace(offset, bytes.size(), bytes);
    sa::win::writeFileAtomically(file, *content);
}

}  // namespace

void setParameter(const std::filesystem::path& programDir, int company, int parameterByte,
                  char value) {
    // Parameter bytes 21 to 70 are bytes 36 on of record 6k - 1, 136 to 139 its 86 on.
    std::size_t at = 0;
    // Bytes 21 to 70 land on 36 to 85 and bytes 136 to 139 on 86 to 89, so the two ranges lie side
    // by side in the record.
    if (parameterByte >= 21 && parameterByte <= 70)
        at = static_cast<std::size_t>(36 + parameterByte - 21);
    else if (parameterByte >= 136 && parameterByte <= 139)
        at = static_cast<std::size_t>(86 + parameterByte - 136);
    else
        throw std::invalid_argument("ERP fixture: parameter byte " + std::to_string(parameterByte) +
                                    " is not a flag");
    patchCompanyFile(programDir, 6 * company - 1, at, std::string(1, value));
}

void setSalesFolios(const std::filesystem::path& programDir, int company, int typePosition,
                    short current, const std::vector<std::string>& folios) {
    if (typePosition < 0 || typePosition > 4 || folios.size() > 6)
        throw std::invalid_argument("ERP fixture: no such folio table");
    // The type's block: int16 current folio, six texts of 8 bytes (parameter byte
    // 537 + 50 t, byte 216 + 50 t of record 6k + 3).
    std::string block(50, '\0');
    block[0] = static_cast<char>(current & 0xFF);
    block[1] = static_cast<char>((current >> 8) & 0xFF);
    // The length removed equals the length put in, at most 7, so the block keeps its 50 bytes. A
    // longer text is cut and its eighth byte stays zero as the terminator.
    for (std::size_t f = 0; f < folios.size(); ++f)
        block.replace(2 + 8 * f, std::min<std::size_t>(folios[f].size(), 7), folios[f], 0, 7);
    patchCompanyFile(programDir, 6 * company + 3, static_cast<std::size_t>(216 + 50 * typePosition),
                     block);
}

void writeCompanyEntries(const std::filesystem::path& programDir,
                         const std::vector<CompanyEntry>& entries) {
    std::filesystem::create_directories(programDir);
    // No dictionary is loaded here, so this works in a program folder that has no ErpWin.exe yet.
    writeCompanyFile(programDir, entries);
}

}  // namespace sa::erpfixture
