/*
 * Reads the file dictionary from the ERP module's resources, overlays the company's settings file,
 * and builds disk names, date literals and number conversions from the result. The state is static
 * and shared: ArchIni, SubdirExe and num_emp locate the module and the settings file, so they must
 * be set before loading. LoadFileDescription fills arch_sys, LoadConfig then changes it in place
 * and GuardaConfig writes it back; reloading the dictionary drops the overlay, so LoadConfig has
 * to follow again. The engine starts on demand through InicializaBDE and runs until DescargaBDE,
 * which closes the open files first. The free functions at the end translate between the ERP's
 * formats and the engine's.
 */
#include "erpfiles/BaseLib.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <strings.h>
#include <sys/stat.h>

#include "bde/BdeEngine.h"
#include "erpfiles/ModuleResources.h"
#include "erpfiles/ZubFil.h"
#include "erpfiles/ZubHost.h"
#include "pe/PeResources.h"
#include "pe/VersionReader.h"
#include "win/Cp1252.h"
#include "win/IniFile.h"
#include "win/WinPaths.h"

namespace cp1252 = sa::win::cp1252;

namespace {

// Both buffers have 81 bytes, so 80 characters are followed by a terminator. This one gets its
// blanks from the Filler object below during start-up; the other stays all zero.
char g_blancos[81] = {};
char g_nulos[81] = {};

struct Filler {
    Filler() { std::memset(g_blancos, ' ', 80); }
} g_filler;

// Private folder holders made by LoadConfig: a text pointer and its 80-byte text.
constexpr std::size_t kDirHolder = 80;

// Compares addresses, not texts. A shared entry points at the variable BaseLib::subdir itself, so
// assigning a new subdir reaches those entries without touching them.
bool isPrivateDir(const DescArch& e) {
    return e.dir != nullptr && e.dir != &BaseLib::subdir;
}

// The text goes before its holder, because the pointer to it is read from the holder. The entry
// ends up on the shared folder, so a second call frees nothing.
void freePrivateDir(DescArch& e) {
    if (isPrivateDir(e)) {
        delete[] * e.dir;
        delete e.dir;
    }
    e.dir = &BaseLib::subdir;
}

void freeEntry(DescArch& e) {
    ZubFarFree(e.nomDisco);
    ZubFarFree(e.descripcion);
    ZubFarFree(e.llave);
    freePrivateDir(e);
}

// Setting the count to 0 along with the pointer makes the range checks in DameNomArch, DameExtArch
// and DameTipoArchStr turn away any file number until the next load.
void freeEntries() {
    for (short i = 0; i < BaseLib::TotArchs && BaseLib::arch_sys; ++i)
        freeEntry(BaseLib::arch_sys[i]);
    delete[] BaseLib::arch_sys;
    BaseLib::arch_sys = nullptr;
    BaseLib::TotArchs = 0;
}

bool isErpSystem() {
    return ::strncasecmp(BaseLib::nomSistema, ZUB_SISTEMA_ERP, 3) == 0;
}

std::string utf8(const char* text) {
    return cp1252::toUtf8(text ? text : "");
}

char* dupString(const std::string& text) {
    return ZubStrDup(text.c_str());
}

// The module named by a name as the Parts give it: with a folder it is taken as it
// is, otherwise it lies in the program folder; its extension becomes "EXE". The file
// is found without regard to case.
std::string moduleFor(const char* name, bool fileNameOnly) {
    std::string text = sa::win::toSlashes(name ? name : "");
    // With fileNameOnly a folder in the name is dropped and the program folder takes its place.
    // LoadFilePosition asks for this; NombreModulo keeps the folder.
    if (fileNameOnly) {
        std::size_t slash = text.find_last_of('/');
        if (slash != std::string::npos)
            text = text.substr(slash + 1);
    }
    if (fileNameOnly || text.find('/') == std::string::npos)
        text = std::string(BaseLib::SubdirExe) + text;
    std::size_t point = text.find_last_of('.');
    std::size_t slash = text.find_last_of('/');
    // A point before the last "/" belongs to a folder, not to an extension: "/opt/v1.2/prog"
    // becomes "/opt/v1.2/prog.EXE", while "ERP.INI" becomes "ERP.EXE".
    if (point == std::string::npos || (slash != std::string::npos && point < slash))
        text += ".EXE";
    else
        text = text.substr(0, point + 1) + "EXE";
    return sa::win::resolveNoCase(text).string();
}

// Gives the file number whose settings section applies to entry n. Markers 3 and -3 both lead to
// file 3, as the sign concerns duplicates only. A data file, or an index whose target lies outside
// the dictionary, gives n itself.
short entryOfData(short n) {
    const DescArch& e = BaseLib::arch_sys[n];
    if (e.indiceDe == 0)
        return n;
    int data = e.indiceDe < 0 ? -e.indiceDe : e.indiceDe;
    return data < BaseLib::TotArchs ? static_cast<short>(data) : n;
}

bool equalsNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && ::strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

}  // namespace

char BaseLib::ArchIni[260] = {};
// Joined to file names by plain concatenation, so it has to end with its "/".
char BaseLib::SubdirExe[80] = {};
// Entries without a folder of their own read this through its address, and InicializaBDE hands it
// to the engine.
char* BaseLib::subdir = nullptr;
char* BaseLib::dllArchSys = nullptr;
short BaseLib::TotArchs = 0;
DescArch* BaseLib::arch_sys = nullptr;
short BaseLib::num_emp = 0;
short BaseLib::EmpDat = 0;
short BaseLib::UsrDat = 0;
short BaseLib::num_usr = 0;
char* BaseLib::nameUsr = nullptr;
char* BaseLib::passUsr = nullptr;
char BaseLib::NomSistema[60] = {};
// A different field from NomSistema above, told apart by case alone. isErpSystem compares its
// three letters, which decides how a missing "tipo" is read and when one is written.
char BaseLib::nomSistema[4] = {};
char* BaseLib::blancos = g_blancos;
char* BaseLib::nulos = g_nulos;
fech BaseLib::fchoy = {0, 0, 0};
bool BaseLib::BDECargado = false;
// Owned array made by LoadFilePosition: element 0 holds the count, followed by two numbers per
// position.
short* BaseLib::Pstpos = nullptr;
double BaseLib::redo_no = 0.000001;
char BaseLib::PreSist[12] = {};
bool BaseLib::EjecutaZUB = false;

// The engine state is static, so destroying one BaseLib object stops the engine for all users of
// the class.
BaseLib::~BaseLib() {
    DescargaBDE();
}

std::string BaseLib::NombreModulo() {
    return moduleFor(ArchIni, false);
}

// Cuts at the first point, where moduleFor looks for the last one. "ERP.INI" gives "ERP.03" for
// company 3 and "ERP.123" for company 123, since two digits are a minimum width. strnlen keeps the
// read inside ArchIni even when the field is full.
std::string BaseLib::NombreConfig() {
    std::string base(ArchIni, ::strnlen(ArchIni, sizeof ArchIni));
    std::size_t point = base.find('.');
    if (point != std::string::npos)
        base.resize(point);
    char company[16];
    std::snprintf(company, sizeof company, ".%02d", num_emp);
    return sa::win::resolveNoCase(std::string(SubdirExe) + base + company).string();
}

// Works in two steps: the whole resource is parsed into local vectors, and the old entries are
// released only once nothing can be refused any more. Pointers into the old arch_sys are invalid
// after a successful call. Pstpos is not touched here.
bool BaseLib::LoadFileDescription(short id) {
    auto resource = sa::erpfiles::readModuleResource(NombreModulo(), id);
    if (!resource)
        return false;
    sa::erpfiles::ResourceReader in(*resource);
    short count = 0;
    if (!in.int16(count) || count < 0)
        return false;
    std::vector<DescArch> entries(static_cast<std::size_t>(count));
    std::vector<std::string> descriptions(entries.size()), keys(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        DescArch& e = entries[i];
        e = DescArch{};
        std::string_view name;
        short length = 0, marker = 0, kind = 0;
        if (!in.text(name) || name.size() >= sizeof e.nombre || !in.int16(length) ||
            !in.int16(marker) || !in.int16(kind))
            return false;
        std::memcpy(e.nombre, name.data(), name.size());
        e.longitud = length;
        // The low byte is read as signed: a marker of 0xFFFD leaves 0xFD, which is -3, an index on
        // file 3 without duplicates.
        e.indiceDe = static_cast<signed char>(marker & 0xFF);
        e.tipo = static_cast<unsigned char>(kind & 0xFF);
        std::string_view description, key;
        if (!in.text(description) || !in.text(key))
            return false;
        descriptions[i] = std::string(description);
        keys[i] = std::string(key);
        for (short& r : e.recursos)
            if (!in.int16(r))
                return false;
    }
    freeEntries();
    arch_sys = new DescArch[entries.size()];
    TotArchs = count;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        DescArch& e = arch_sys[i];
        e = entries[i];
        std::string name = utf8(e.nombre);
        // A name that already has a point is taken as the complete disk name; the others get the
        // "ee" mark that DameNomArch later replaces with extension and company number.
        e.nomDisco = dupString(name.find('.') != std::string::npos ? name : name + "ee");
        e.dir = &subdir;
        e.descripcion = dupString(descriptions[i]);
        e.llave = dupString(keys[i]);
    }
    return true;
}

void BaseLib::UnLoadFileDescription() {
    freeEntries();
    delete[] Pstpos;
    Pstpos = nullptr;
}

// Changes the loaded entries in place, so the dictionary must be there first. A folder that is too
// long makes the result false, but the remaining settings are still applied.
bool BaseLib::LoadConfig() {
    sa::win::IniFile::Options options;
    options.encoding = sa::win::Encoding::Windows1252;
    sa::win::IniFile file(NombreConfig(), options);
    sa::win::IniDocument doc = file.load();
    bool fitted = true;
    for (short n = static_cast<short>(TotArchs - 1); n >= 0; --n) {
        DescArch& e = arch_sys[n];
        if (e.tipo == ZUB_DRV_NO_CONFIG)
            continue;
        // An index follows its data file: folder and kind come from the data file's section, so
        // both stay together on disk and under one driver.
        short data = entryOfData(n);
        std::string section = utf8(arch_sys[data].nombre);

        auto ruta = doc.value(section, "ruta");
        if (!ruta || ruta->empty()) {
            // No folder in the settings means the shared one. This also undoes a private folder
            // left by an earlier LoadConfig.
            freePrivateDir(e);
        } else {
            std::string dir = sa::win::withTrailingSlash(sa::win::toSlashes(*ruta));
            if (!sa::win::fitsPathField(dir, kDirHolder)) {
                fitted = false;
            } else {
                // An existing private holder is reused and its text overwritten, so repeated loads
                // do not allocate again.
                if (!isPrivateDir(e)) {
                    e.dir = new char*(new char[kDirHolder]());
                }
                std::snprintf(*e.dir, kDirHolder, "%s", dir.c_str());
            }
        }

        if (auto tipo = doc.value(section, "tipo")) {
            // DameTipoArchInt changes its argument to upper case, so it gets a writable copy.
            std::string bytes = cp1252::fromUtf8(*tipo).bytes;
            e.tipo = static_cast<unsigned char>(DameTipoArchInt(bytes.data()));
        } else if (!isErpSystem()) {
            // Without "tipo" the ERP keeps the kind it has in arch_sys, while other systems fall
            // back to TOLVANE. GuardaConfig relies on this same rule when it leaves the key out.
            e.tipo = ZUB_DRV_TOLVANE;
        }

        // Disk name and description belong to the data file. An index takes them only when it
        // resolves to an entry of the same name, which includes an index whose target number is
        // out of range and so resolves to itself.
        if (e.indiceDe == 0 || std::strcmp(e.nombre, arch_sys[data].nombre) == 0) {
            if (auto nombre = doc.value(section, "nombre")) {
                ZubFarFree(e.nomDisco);
                e.nomDisco = dupString(sa::win::toSlashes(*nombre));
                e.nomConfig = 1;
            } else {
                ZubFarFree(e.nomDisco);
                e.nomDisco = dupString(utf8(e.nombre) + "ee");
                e.nomConfig = 0;
            }
            if (auto description = doc.value(section, "descripción")) {
                ZubFarFree(e.descripcion);
                e.descripcion = dupString(cp1252::fromUtf8(*description).bytes);
                e.descCambiada = 1;
            }
        }
    }
    return fitted;
}

// Writes one section per data file; indexes are skipped because LoadConfig derives theirs. A value
// equal to the default has its key removed, so a missing key keeps meaning "default".
bool BaseLib::GuardaConfig() {
    sa::win::IniFile::Options options;
    options.encoding = sa::win::Encoding::Windows1252;
    sa::win::IniFile file(NombreConfig(), options);
    // The new nomConfig flags are collected here and copied to the entries after the update has
    // succeeded, so a failed save leaves the flags unchanged.
    std::vector<unsigned char> fromSettings(static_cast<std::size_t>(std::max<short>(TotArchs, 0)));
    try {
        file.update([&](sa::win::IniDocument& doc) {
            for (short n = 0; n < TotArchs; ++n) {
                DescArch& e = arch_sys[n];
                if (e.indiceDe != 0)
                    continue;
                std::string section = utf8(e.nombre);
                if (isPrivateDir(e))
                    doc.setValue(section, "ruta", *e.dir);
                else
                    doc.removeKey(section, "ruta");

                std::string standard = utf8(e.nombre) + "ee";
                // For CLIE the standard is "CLIEee": that name, in any case, removes the key,
                // while "CLIENTES" is written as "nombre".
                bool own = e.tipo != ZUB_DRV_NO_CONFIG && e.nomDisco &&
                           !equalsNoCase(e.nomDisco, standard);
                if (own)
                    doc.setValue(section, "nombre", e.nomDisco);
                else
                    doc.removeKey(section, "nombre");
                fromSettings[static_cast<std::size_t>(n)] = own ? 1 : 0;

                if (e.descCambiada == 1)
                    doc.setValue(section, "descripción", utf8(e.descripcion));
                else
                    doc.removeKey(section, "descripción");

                // The ERP writes TOLVANE too, since a missing key would leave the dictionary's
                // kind in force on loading. For other systems a missing key already means TOLVANE.
                bool writeKind = isErpSystem()
                                     ? e.tipo != ZUB_DRV_NO_CONFIG
                                     : (e.tipo != ZUB_DRV_TOLVANE && e.tipo != ZUB_DRV_NO_CONFIG);
                if (writeKind) {
                    // For server kinds this can start the database engine while the settings are
                    // being updated. The returned text is a copy that must be freed here.
                    char* kind = DameTipoArchStr(n);
                    doc.setValue(section, "tipo", utf8(kind));
                    ZubFarFree(kind);
                } else {
                    doc.removeKey(section, "tipo");
                }
            }
        });
    } catch (const std::exception&) {
        return false;
    }
    for (short n = 0; n < TotArchs; ++n)
        if (arch_sys[n].indiceDe == 0)
            arch_sys[n].nomConfig = fromSettings[static_cast<std::size_t>(n)];
    return true;
}

int BaseLib::GetValEtiq(const char* file, const char* section, const char* key, char* value) {
    if (value == nullptr)
        return 0;
    // Cleared before the other arguments are checked, so the caller gets an empty text on each
    // early return below.
    value[0] = 0;
    if (file == nullptr || section == nullptr || key == nullptr)
        return 0;
    sa::win::IniFile::Options options;
    options.encoding = sa::win::Encoding::Windows1252;
    sa::win::IniFile ini(sa::win::resolveNoCase(file), options);
    std::string text = cp1252::fromUtf8(ini.readString(utf8(section), utf8(key))).bytes;
    // The cut comes after the conversion to Windows-1252, where a character is one byte, so it
    // cannot split one. With the terminator at most 161 bytes are copied.
    if (text.size() > 160)
        text.resize(160);
    std::memcpy(value, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
}

// Turns the caller's text into upper case as a side effect, then looks for an exact match:
// "Oracle" becomes "ORACLE" and gives 6. Null or an unlisted name gives ZUB_DRV_OTRO.
short BaseLib::DameTipoArchInt(char* text) {
    if (text == nullptr)
        return ZUB_DRV_OTRO;
    for (char* p = text; *p; ++p)
        *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    static const struct {
        const char* name;
        short kind;
    } kinds[] = {{"PARADOX", 3}, {"DBASE", 4}, {"INTRBASE", 5},  {"ORACLE", 6},    {"MSSQL", 7},
                 {"SYBASE", 8},  {"DB2", 9},   {"INFORMIX", 10}, {"PROGRESS", 12}, {"TOLVANE", 0}};
    for (const auto& k : kinds)
        if (std::strcmp(text, k.name) == 0)
            return k.kind;
    return ZUB_DRV_OTRO;
}

// Returns a new text that the caller releases with ZubFarFree, even for a number out of range.
// File kinds are answered directly; for the rest the engine is asked, as the alias may know its
// server type better than the stored kind.
char* BaseLib::DameTipoArchStr(short n) {
    if (n < 0 || n >= TotArchs)
        return ZubStrDup("TOLVANE");
    switch (arch_sys[n].tipo) {
        case ZUB_DRV_TOLVANE:
            return ZubStrDup("TOLVANE");
        case ZUB_DRV_PARADOX:
            return ZubStrDup("PARADOX");
        case ZUB_DRV_DBASE:
            return ZubStrDup("DBASE");
        case ZUB_DRV_INTRBASE:
            return ZubStrDup("INTRBASE");
        default:
            break;
    }
    // For a server kind the folder field holds an alias name, to which LoadConfig added a "/". It
    // is taken off before the lookup: "VENTAS/" becomes "VENTAS".
    std::string alias = arch_sys[n].dir && *arch_sys[n].dir ? *arch_sys[n].dir : "";
    if (!alias.empty())
        alias.pop_back();
    InicializaBDE();
    if (auto type = sa::bde::aliasDriverType(alias))
        return ZubStrDup(type->c_str());
    // The engine knows no server alias: the kind's own text keeps the settings file's
    // server kind when it is written back, instead of turning it into the own files.
    static const struct {
        unsigned char kind;
        const char* name;
    } servers[] = {{ZUB_DRV_ORACLE, "ORACLE"},     {ZUB_DRV_MSSQL, "MSSQL"},
                   {ZUB_DRV_SYBASE, "SYBASE"},     {ZUB_DRV_DB2, "DB2"},
                   {ZUB_DRV_INFORMIX, "INFORMIX"}, {ZUB_DRV_PROGRESS, "PROGRESS"}};
    for (const auto& server : servers)
        if (arch_sys[n].tipo == server.kind)
            return ZubStrDup(server.name);
    return ZubStrDup("TOLVANE");
}

// Only TOLVANE files carry an extension. The number is unsigned, so a negative short passed in
// becomes a large value and fails the range check.
const char* BaseLib::DameExtArch(unsigned short n) {
    if (n >= static_cast<unsigned short>(std::max<short>(TotArchs, 0)) ||
        arch_sys[n].tipo != ZUB_DRV_TOLVANE)
        return "";
    return arch_sys[n].indiceDe != 0 ? ".X" : ".D";
}

void BaseLib::DameNomArch(char* out, unsigned short n) {
    if (out == nullptr)
        return;
    out[0] = 0;
    if (n >= static_cast<unsigned short>(std::max<short>(TotArchs, 0)) || !arch_sys[n].nomDisco)
        return;
    std::string disk = arch_sys[n].nomDisco;
    // The mark is replaced by extension and company number. With company 1 a Paradox file "CLIEee"
    // becomes "CLIE01", having no extension; a TOLVANE name without the mark, "STOCK", becomes
    // "STOCK.D".
    std::size_t mark = disk.find("ee");
    std::string name;
    if (mark != std::string::npos) {
        char company[16];
        std::snprintf(company, sizeof company, "%02d", num_emp);
        name = disk.substr(0, mark) + DameExtArch(n) + company;
    } else {
        name = disk + DameExtArch(n);
    }
    if (name.size() < static_cast<std::size_t>(ZUB_MAX_PATH))
        std::memcpy(out, name.c_str(), name.size() + 1);
}

// The directory is joined as it stands and must bring its own "/". If DameNomArch gives no name
// the result is empty, not the bare folder.
void BaseLib::DameNombreCompleto(char* out, const char* directory, unsigned short n) {
    if (out == nullptr)
        return;
    char name[ZUB_MAX_PATH];
    DameNomArch(name, n);
    std::string full = std::string(directory ? directory : "") + name;
    // Cleared after the full text has been built, so directory may be the same buffer as out.
    out[0] = 0;
    if (name[0] != 0 && full.size() < static_cast<std::size_t>(ZUB_MAX_PATH))
        std::memcpy(out, full.c_str(), full.size() + 1);
}

bool BaseLib::LoadFilePosition(short id) {
    auto resource = sa::erpfiles::readModuleResource(moduleFor(ArchIni, true), id);
    if (!resource)
        return false;
    sa::erpfiles::ResourceReader in(*resource);
    short count = 0;
    if (!in.int16(count) || count < 0)
        return false;
    // One count plus two numbers per position: a count of 2 reads 5 values in all. Pstpos is
    // replaced only after the last one has been read.
    std::vector<short> values(1 + 2 * static_cast<std::size_t>(count));
    values[0] = count;
    for (std::size_t i = 1; i < values.size(); ++i)
        if (!in.int16(values[i]))
            return false;
    delete[] Pstpos;
    Pstpos = new short[values.size()];
    std::copy(values.begin(), values.end(), Pstpos);
    return true;
}

// Does nothing while the engine runs, so callers may ask before each use. A failed start leaves
// the flag false and the next call tries again.
void BaseLib::InicializaBDE() {
    if (BDECargado)
        return;
    BDECargado = sa::bde::startEngine(subdir ? subdir : "", "0009");
}

void BaseLib::DescargaBDE() {
    if (!BDECargado)
        return;
    // Files are closed while the engine is still up, since stopping it first would leave them on a
    // dead engine. The cast passes over managed items that are not ZubFil.
    ZubMngFil& manager = ZubMngFil::Instance();
    for (short i = 0; i < manager.Count(); ++i)
        if (auto* file = dynamic_cast<ZubFil*>(manager.Item(i)))
            file->Cierra(0);
    sa::bde::stopEngine();
    BDECargado = false;
}

void BaseLib::CargaInfoSistema() {
    std::optional<std::string> name;
    try {
        name = sa::pe::readVersionString("/proc/self/exe", "080A04E4", "InternalName");
    } catch (const std::exception&) {
        return;
    }
    if (!name)
        return;
    // Keeps the first three characters of the running program's internal name. The prefix "Qem",
    // in any case, raises redo_no from 0.000001 to 0.00001; when the name cannot be read, both
    // fields stay as they are.
    std::snprintf(PreSist, sizeof PreSist, "%.3s", name->c_str());
    if (::strncasecmp(PreSist, "Qem", 3) == 0)
        redo_no = 0.00001;
}

char* BaseLib::GetSubdir() {
    return subdir;
}

bool BaseLib::EjecucionZUB() {
    return EjecutaZUB;
}

// ---- Engine services --------------------------------------------------------------------

ZubInfDataBase::ZubInfDataBase(const char* name) : nombre(ZubStrDup(name)) {}

// The object owns both texts and the open database, which is why the class forbids copying: two
// copies would release the same things twice.
ZubInfDataBase::~ZubInfDataBase() {
    ZubFarFree(nombre);
    ZubFarFree(tipo);
    if (hDb)
        sa::bde::closeDatabase(hDb);
}

// Compares names only, with case. Two objects without a name are equal; one with and one without
// are not.
bool ZubInfDataBase::operator==(const ZubInfDataBase& other) const {
    if (nombre == nullptr || other.nombre == nullptr)
        return nombre == other.nombre;
    return std::strcmp(nombre, other.nombre) == 0;
}

// Returns a TAB-separated list for the caller to free. It begins with TOLVANE, which is there even
// when the engine gives no driver list.
char* DameDrvsBDE() {
    BaseLib::InicializaBDE();
    std::string list = "TOLVANE";
    if (auto drivers = sa::bde::driverNames()) {
        for (const auto& driver : *drivers) {
            std::string name = driver;
            ZubOemToAnsi(name.data());
            list += "\t" + name;
        }
    }
    return ZubStrDup(list.c_str());
}

// Null means the engine could not give a list, while an empty text means it knows no alias. The
// caller frees the text.
char* DameAliasBDE() {
    BaseLib::InicializaBDE();
    auto aliases = sa::bde::aliasNames();
    if (!aliases)
        return nullptr;
    std::string list;
    for (const auto& alias : *aliases)
        list += (list.empty() ? "" : "\t") + alias;
    return ZubStrDup(list.c_str());
}

// The path may be an alias or a folder. An alias is tried first and must match the type; a name
// that is no alias passes only for the file kinds and if the folder exists.
bool IsValidPath(const char* path, const char* typeName) {
    if (path == nullptr || typeName == nullptr)
        return false;
    std::string type = typeName;
    if (::strcasecmp(type.c_str(), "SQL SERVER") == 0)
        type = "SYBASE";
    std::string name = sa::win::withoutTrailingSlash(sa::win::toSlashes(path));
    auto aliasType = sa::bde::aliasDriverType(name);
    if (!aliasType) {
        bool fileKind = ::strcasecmp(type.c_str(), "PARADOX") == 0 ||
                        ::strcasecmp(type.c_str(), "DBASE") == 0 ||
                        ::strcasecmp(type.c_str(), "TOLVANE") == 0;
        // The folder is tested where it is; the process's current folder stays.
        struct stat st {};
        return fileKind && ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    // A STANDARD alias serves both Paradox and dBASE tables, so either type fits it.
    if (*aliasType == "STANDARD")
        return ::strcasecmp(type.c_str(), "PARADOX") == 0 ||
               ::strcasecmp(type.c_str(), "DBASE") == 0 || type == *aliasType;
    return ::strcasecmp(type.c_str(), aliasType->c_str()) == 0;
}

// Writes 4 bytes for a dBASE date without time and 8 in the other cases, so value needs room for
// 8. A null argument or a date that encodes to 0 leaves it untouched.
void FechaZubToFechaBDE(unsigned char* value, const fech* date, short kind,
                        unsigned char withTime) {
    if (value == nullptr || date == nullptr)
        return;
    std::int32_t day = sa::bde::encodeDate(date->anio + 1900, date->mes, date->dia);
    if (day == 0)
        return;
    if (kind == ZUB_DRV_DBASE && !withTime) {
        std::memcpy(value, &day, 4);
        return;
    }
    std::int32_t ms = 0;
    if (withTime) {
        // The time lies behind the three date bytes, in the order minute, hour, hundredths,
        // second, so date must point to at least 7 bytes here. 14:30:05.25 gives 50400000 +
        // 1800000 + 5000 + 250 = 52205250 ms.
        const auto* bytes = reinterpret_cast<const unsigned char*>(date);
        int minute = bytes[3] % 60, hour = bytes[4] % 24, hundredths = bytes[5] % 100,
            second = bytes[6] % 60;
        ms = hour * 3600000 + minute * 60000 + second * 1000 + hundredths * 10;
    }
    double stamp = sa::bde::encodeTimestamp(day, ms);
    std::memcpy(value, &stamp, 8);
}

void FechaBDEToFechaZub(fech* date, unsigned char* value, short kind, unsigned char withTime) {
    if (value == nullptr || date == nullptr)
        return;
    std::int32_t day = 0, ms = 0;
    if (!(kind == ZUB_DRV_DBASE && !withTime)) {
        double stamp = 0;
        std::memcpy(&stamp, value, 8);
        if (!sa::bde::decodeTimestamp(stamp, day, ms))
            return;
        // Overwrites the start of the caller's buffer with the day number, so both forms continue
        // through the same read below. The timestamp in value is lost by this.
        std::memcpy(value, &day, 4);
    }
    std::memcpy(&day, value, 4);
    int y = 0, m = 0, d = 0;
    // The year is stored in one byte as an offset from 1900, which allows 0 to 255, or 1900 to
    // 2155. Outside that range date keeps its old content.
    if (!sa::bde::decodeDate(day, y, m, d) || y < 1900 || y > 2155)
        return;
    date->dia = static_cast<unsigned char>(d);
    date->mes = static_cast<unsigned char>(m);
    date->anio = static_cast<unsigned char>(y - 1900);
    if (withTime) {
        auto* bytes = reinterpret_cast<unsigned char*>(date);
        // Reverses the sum made in FechaZubToFechaBDE: 52205250 ms gives hour 14, minute 870 % 60
        // = 30, second 52205 % 60 = 5 and hundredths 25.
        bytes[4] = static_cast<unsigned char>(ms / 3600000);
        bytes[3] = static_cast<unsigned char>(ms / 60000 % 60);
        bytes[6] = static_cast<unsigned char>(ms / 1000 % 60);
        bytes[5] = static_cast<unsigned char>(ms % 1000 / 10);
    }
}

// For 5 March 2024 (anio 124) dBASE and InterBase get '03/05/2024', month first, while Oracle and
// MSSQL get '05/03/2024'. The day-first form depends on the session settings made by
// ModificaSesion.
void FormateaFecha(const fech* date, char* out, short kind) {
    if (out == nullptr || date == nullptr)
        return;
    int year = date->anio + 1900;
    switch (kind) {
        case ZUB_DRV_PARADOX:
            // The engine keeps dates as ISO text: its literal is 'YYYY-MM-DD'.
            std::snprintf(out, 40, "'%04d-%02d-%02d'", year, date->mes, date->dia);
            break;
        case ZUB_DRV_DBASE:
        case ZUB_DRV_INTRBASE:
            std::snprintf(out, 40, "'%02d/%02d/%4d'", date->mes, date->dia, year);
            break;
        case ZUB_DRV_ORACLE:
        case ZUB_DRV_MSSQL:
            std::snprintf(out, 40, "'%02d/%02d/%4d'", date->dia, date->mes, year);
            break;
        case ZUB_DRV_DB2:
            std::snprintf(out, 40, "TIMESTAMP_ISO('%04d-%02d-%02d')", year, date->mes, date->dia);
            break;
        default:
            std::snprintf(out, 40, "{d '%04d-%02d-%02d'}", year, date->mes, date->dia);
            break;
    }
}

// Direction 1 goes from the table's value to number, any other goes back. In the integer form only
// the first 4 bytes of value are used, and the other 4 are not written.
void FormateaNumero(double* value, std::uint32_t& number, short digits, short kind,
                    short direction) {
    if (value == nullptr)
        return;
    if ((kind == ZUB_DRV_DBASE || kind == ZUB_DRV_ORACLE) && digits <= 6) {
        if (direction == 1)
            number = static_cast<std::uint32_t>(static_cast<std::int64_t>(std::trunc(*value)));
        else
            *value = static_cast<double>(number);
        return;
    }
    if (direction == 1)
        std::memcpy(&number, value, 4);
    else
        std::memcpy(value, &number, 4);
}

// Sets the day-month-year order that FormateaFecha uses for these two servers, so it must run on a
// connection before such literals are sent. Other kinds need no statement.
void ModificaSesion(short kind, sa::bde::Database* database) {
    if (kind == ZUB_DRV_ORACLE)
        sa::bde::executeStatement(
            database, "Alter Session SET NLS_SORT = BINARY NLS_DATE_FORMAT = 'DD/MM/YYYY'");
    else if (kind == ZUB_DRV_MSSQL)
        sa::bde::executeStatement(database, "SET LANGUAGE Español");
}

extern "C" int Login(const char* databaseName, char* user, char* password) {
    constexpr int kField = 80;
    std::string name = utf8(databaseName);
    // A Windows-1252 character takes up to 3 bytes in UTF-8, so 80 of them fit in 320 bytes. The
    // strnlen calls below stop at 80 bytes in case a caller's field has no terminator.
    std::vector<char> userText(4 * kField), passwordText(4 * kField);
    std::snprintf(userText.data(), userText.size(), "%s",
                  utf8(user ? std::string(user, ::strnlen(user, kField)).c_str() : "").c_str());
    std::snprintf(
        passwordText.data(), passwordText.size(), "%s",
        utf8(password ? std::string(password, ::strnlen(password, kField)).c_str() : "").c_str());
    ZubHostRequest request{};
    request.kind = ZUB_HOST_LOGIN;
    request.text = name.c_str();
    request.owner = -1;
    request.user = userText.data();
    request.password = passwordText.data();
    request.capacity = static_cast<int>(userText.size());
    // Any answer but 1 counts as refused, and the caller's user and password stay as they were.
    if (ZubHostAsk(request) != 1)
        return 0;
    // The host writes into these buffers, so the last byte is set to 0 before they are read as
    // texts. Converted back, each is cut to 79 characters plus terminator.
    userText.back() = 0;
    passwordText.back() = 0;
    if (user)
        std::snprintf(user, kField, "%s", cp1252::fromUtf8(userText.data()).bytes.c_str());
    if (password)
        std::snprintf(password, kField, "%s", cp1252::fromUtf8(passwordText.data()).bytes.c_str());
    return 1;
}
