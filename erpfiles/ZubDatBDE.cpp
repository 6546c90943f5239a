// ZubDatBDE, opening and databases: construction, the engine database behind a
// database name (shared by every object on it; a server's opened as the ERP's user
// through a temporary alias when needed), the opening and closing of the table and its
// control table, the mapping of the record layout onto the table's columns, errors and
// the table list's facts (existence, size, date, time). Record reading and writing are
// in ZubDatBDERegistro.cpp, the query mode in ZubDatBDEQuery.cpp, creation and
// restructuring in ZubDatBDECrea.cpp.
#include "erpfiles/ZubDatBDE.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bde/BdeEngine.h"
#include "erpfiles/ArchControl.h"
#include "erpfiles/BaseLib.h"
#include "erpfiles/BdeCampos.h"
#include "erpfiles/ZubDatBDEInternal.h"
#include "erpfiles/ZubErr.h"
#include "erpfiles/ZubUtil.h"
#include "win/Cp1252.h"

using namespace sa::erpfiles::bdetabla;

namespace {

// The engine databases of the process, one per database name (and, for a server, per
// database user: a connection made for one user is never handed to another); they stay
// open for the life of the process, as the objects that use them keep their handles.
struct OpenDatabase {
    std::unique_ptr<ZubInfDataBase> info;
    std::string user;
    // The objects that took its handle and have not let go of it (CloseDataBase, or
    // their end).
    int users = 0;
};
std::vector<OpenDatabase>& databases() {
    static std::vector<OpenDatabase> list;
    return list;
}

}  // namespace

void ZubCierraBasesDatos() {
    databases().clear();
}

ZubDatBDE::ZubDatBDE(const char* path, const char* controlName, short driverKind,
                     short recordLength, short descriptionId, short controlDescriptionId)
    : ZubDatBDE(path, controlName, driverKind, recordLength, descriptionId, controlDescriptionId,
                ZUB_KIND_DAT_BDE) {}

ZubDatBDE::ZubDatBDE(const char* path, const char* controlName, short driverKind,
                     short recordLength, short descriptionId, short controlDescriptionId,
                     short kindCode)
    : ZubDat(path, recordLength), m_kindCode(kindCode) {
    BaseLib::InicializaBDE();
    IniVars(path, controlName, driverKind, controlDescriptionId);
    m_descLoaded = LoadFileDescription(descriptionId);
    m_constructed = true;
}

ZubDatBDE::~ZubDatBDE() {
    letGoOfDatabase();
}

void ZubDatBDE::letGoOfDatabase() {
    for (auto& open : databases())
        if (m_db != nullptr && open.info->hDb == m_db && open.users > 0) {
            --open.users;
            break;
        }
}

void ZubDatBDE::CloseDataBase() {
    if (m_db == nullptr)
        return;
    if (m_open)
        Cierra(0);
    if (m_control)
        m_control->OlvidaBase();
    letGoOfDatabase();
    // The database closes when no other object uses it; the others keep it open.
    auto& list = databases();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->info->hDb == m_db) {
            if (it->users == 0)
                list.erase(it);
            break;
        }
    m_db = nullptr;
    m_dbResult = sa::bde::kTableNotFound;
}

void ZubDatBDE::IniVars(const char* path, const char* controlName, short driverKind,
                        short controlDescriptionId) {
    m_current = -1;
    m_mode = ZUB_MODE_SHARED_RW;
    m_tipoDrv = driverKind;
    std::string text = path ? path : "";
    std::size_t cut = text.find_last_of("/\\");
    if (cut == std::string::npos) {
        m_tableName = text;
        m_dbName.clear();
    } else {
        m_tableName = text.substr(cut + 1);
        m_dbName = text.substr(0, cut);
    }
    OpenDataBase();
    if (controlName != nullptr) {
        std::string control = controlName;
        std::size_t slash = control.find_last_of("/\\");
        if (slash != std::string::npos)
            control = control.substr(slash + 1);
        // A list that names no control table: the table's name and the kind's letter,
        // the name a rename gives it.
        if (control.empty())
            control = m_tableName + static_cast<char>('A' + driverKind);
        m_control = std::make_unique<ArchControl>(m_db, driverKind, control.c_str(), LongReg(),
                                                  controlDescriptionId);
    }
}

namespace {

// The temporary aliases of the process are numbered from 1.
int g_temporaryAlias = 1;

bool isEmptyBuffer(const char* buffer) {
    return std::all_of(buffer, buffer + 80, [](char c) { return c == 0; });
}

std::string bufferText(const char* buffer) {
    return std::string(buffer, ::strnlen(buffer, 80));
}

}  // namespace

void ZubDatBDE::OpenDataBase() {
    // Every object on one database name shares its database.
    const std::string user = BaseLib::nameUsr ? bufferText(BaseLib::nameUsr) : std::string();
    for (const auto& open : databases()) {
        const ZubInfDataBase& entry = *open.info;
        if (entry.nombre && m_dbName == entry.nombre &&
            (entry.tipo == nullptr || open.user == user)) {
            m_db = entry.hDb;
            m_serverType = entry.tipo ? entry.tipo : "";
            ++const_cast<OpenDatabase&>(open).users;
            return;
        }
    }
    const std::string given = m_dbName;
    auto addEntry = [&](sa::bde::Database* db, const std::string& type) {
        auto entry = std::make_unique<ZubInfDataBase>(given.c_str());
        entry->hDb = db;
        if (!type.empty())
            entry->tipo = ZubStrDup(type.c_str());
        databases().push_back(
            {std::move(entry), BaseLib::nameUsr ? bufferText(BaseLib::nameUsr) : std::string(), 1});
        m_db = db;
    };
    auto type = sa::bde::aliasDriverType(m_dbName);
    if (!type) {
        if (m_tipoDrv == ZUB_DRV_PARADOX || m_tipoDrv == ZUB_DRV_DBASE) {
            sa::bde::Database* db = nullptr;
            std::string folder = m_dbName.empty() ? sa::bde::engineWorkDir() : m_dbName;
            // A damaged engine file is told at the table's open, never taken for a
            // missing table.
            m_dbResult = sa::bde::openDatabase(folder, &db);
            if (m_dbResult == 0)
                addEntry(db, std::string());
        } else {
            // A server kind needs an alias.
            reportCause(isFlatKind() ? sa::bde::kUnknownAlias : ZUB_ERR_DATABASE_MISSING);
        }
    } else if (*type == "STANDARD") {
        // A folder alias is opened through its folder.
        sa::bde::Database* db = nullptr;
        short result = sa::bde::openAlias(m_dbName, "", &db);
        if (result == 0)
            addEntry(db, std::string());
        else
            reportCause(result);
    } else {
        m_serverType = *type;
        for (char** buffer : {&BaseLib::nameUsr, &BaseLib::passUsr})
            if (*buffer == nullptr)
                *buffer = new char[80]();
        if ((isEmptyBuffer(BaseLib::nameUsr) || isEmptyBuffer(BaseLib::passUsr)) &&
            Login(m_dbName.c_str(), BaseLib::nameUsr, BaseLib::passUsr) != 1) {
            reportCause(ZUB_ERR_LOGIN_CANCELLED);
            return;
        }
        for (;;) {
            if (!AgregaAliasTemp(bufferText(BaseLib::nameUsr)))
                break;
            sa::bde::Database* db = nullptr;
            short result = sa::bde::openAlias(m_dbName, bufferText(BaseLib::passUsr), &db);
            if (result == 0) {
                addEntry(db, m_serverType);
                break;
            }
            // Refused (a wrong password): the user is asked again, and the next attempt
            // makes a temporary alias of its own.
            reportCause(result);
            m_dbName = given;
            if (Login(m_dbName.c_str(), BaseLib::nameUsr, BaseLib::passUsr) != 1) {
                reportCause(ZUB_ERR_LOGIN_CANCELLED);
                break;
            }
        }
    }
    ModificaSesion(m_tipoDrv, m_db);
}

bool ZubDatBDE::AgregaAliasTemp(const std::string& user) {
    auto type = sa::bde::aliasDriverType(m_dbName);
    if (!type || *type == "STANDARD")
        return true;
    auto entries = sa::bde::configList("\\DATABASES\\" + m_dbName + "\\DB OPEN");
    if (!entries)
        return false;
    // The engine's configuration lists hold at most 31 entries.
    if (entries->size() > 31) {
        reportCause(ZUB_ERR_DRIVER);
        return false;
    }
    sa::bde::ConfigEntry server{"SERVER NAME", ""}, userName{"USER NAME", ""};
    for (const auto& e : *entries) {
        if (::strcasecmp(e.name.c_str(), "SERVER NAME") == 0)
            server = e;
        if (::strcasecmp(e.name.c_str(), "USER NAME") == 0)
            userName = e;
    }
    // The alias already names the user: it is used as it is.
    if (userName.value == user)
        return true;
    userName.value = user;
    char name[16];
    std::snprintf(name, sizeof name, "A%d", g_temporaryAlias++);
    if (sa::bde::addSessionAlias(name, *type, {server, userName}) != 0)
        return false;
    m_dbName = name;
    return true;
}

short ZubDatBDE::reportCause(short cause) {
    m_mgr->SetCause(cause);
    // During construction the object answers as its kind code says, raising for the
    // flat interface's kinds.
    if (isFlatKind() && !m_constructed) {
        m_status = 1;
        ZubMsgBoxError(ZUB_ERROR_TABLE, cause, m_name, 1);
        m_mgr->SetCause(ZUB_ERR_NONE);
        return 2;
    }
    return Error(48);
}

bool ZubDatBDE::isFlatKind() const {
    return m_kindCode >= 10 && m_kindCode <= 16;
}

short ZubDatBDE::TipoFile() {
    return ZUB_KIND_DAT_BDE;
}

const char* ZubDatBDE::GetTableType() const {
    if (m_tipoDrv == ZUB_DRV_PARADOX)
        return "PARADOX";
    if (m_tipoDrv == ZUB_DRV_DBASE)
        return "DBASE";
    return m_serverType.c_str();
}

short ZubDatBDE::Error(short choices) {
    const short cause = m_mgr->GetCause();
    // The flat interface's kinds raise what the others show; the object is left as a
    // shown error leaves it.
    const bool raise = isFlatKind();
    if (cause == ZUB_ERR_LOCK_FILES || cause == ZUB_ERR_ENGINE_START || cause == ZUB_ERR_DRIVER) {
        m_mgr->SetCause(ZUB_ERR_NONE);
        m_status = 1;
        ZubMsgBoxError(ZUB_ERROR_TABLE, cause, cause == ZUB_ERR_DRIVER ? m_dbName.c_str() : nullptr,
                       raise);
        return 2;
    }
    if (cause == ZUB_ERR_FIELD) {
        m_mgr->SetCause(ZUB_ERR_NONE);
        m_status = 1;
        if (raise)
            throw EDatabaseError(
                sa::win::cp1252::toUtf8("Error al escribir, faltan campos en el archivo " +
                                        m_tableName),
                static_cast<unsigned short>(cause));
        std::string text = "Faltan campos en el archivo " + m_tableName;
        ZubMessageBox(text.c_str(), "Error al escribir", 0, 0);
        return 2;
    }
    return ZubFil::Error(choices);
}

short ZubDatBDE::reportDamaged() {
    m_status = 1;
    m_mgr->SetReported(sa::bde::kTableCorrupt);
    // The path is UTF-8; the box's texts are Windows-1252.
    const std::string text = "El archivo " + sa::win::cp1252::fromUtf8(m_name ? m_name : "").bytes +
                             " est\xE1 da\xF1"
                             "ado, utilice el proceso de recuperaci\xF3n para "
                             "restaurarlo.";
    if (isFlatKind())
        throw EDatabaseError(sa::win::cp1252::toUtf8(text),
                             static_cast<unsigned short>(sa::bde::kTableCorrupt));
    ZubMessageBox(text.c_str(), "Error", 0, 0);
    return 2;
}

unsigned char ZubDatBDE::EliminaArchsPdx(const char* directory) {
    // A file that another program holds open cannot go; one that is not there is no
    // failure.
    for (const char* name : {"Paradox.lck", "Pdoxusrs.lck"}) {
        std::string path = std::string(directory ? directory : "");
        if (!path.empty() && path.back() != '/' && path.back() != '\\')
            path += '/';
        path += name;
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            reportCause(ZUB_ERR_LOCK_FILES);
            return 0;
        }
    }
    return 1;
}

short ZubDatBDE::Abre() {
    m_mode = normalMode(m_mode);
    return Abre(m_mode);
}

short ZubDatBDE::Abre(int mode) {
    if (!BaseLib::BDECargado) {
        reportCause(ZUB_ERR_ENGINE_START);
        return 1;
    }
    if (!m_descLoaded) {
        reportCause(ZUB_ERR_DESCRIPTION);
        return 1;
    }
    if (m_open) {
        if (mode == m_mode)
            return 0;
        Cierra(0);
    }
    if (!AbreArchivo(mode))
        return 1;
    if ((mode & ZUB_MODE_CREATE) == ZUB_MODE_CREATE && m_control) {
        m_control->Crea(m_mode);
        std::vector<char> zeros(static_cast<std::size_t>(LongReg()) + 1, 0);
        m_control->Esc(zeros.data());
        m_control->Cierra(0);
    }
    if (!m_control) {
        Cierra(0);
        return 1;
    }
    short result = m_control->Abre(m_mode);
    if (result == 1) {
        Cierra(0);
        return 1;
    }
    if (!IniValCmpos()) {
        Cierra(0);
        return 1;
    }
    ActivaPrimario();
    m_status = 0;
    return result;
}

unsigned char ZubDatBDE::AbreArchivo(int mode) {
    if ((mode & ZUB_MODE_CREATE) == ZUB_MODE_CREATE) {
        if (m_open)
            Cierra(0);
        short result = sa::bde::emptyTable(m_db, m_tableName);
        if (result != 0) {
            // A table another station has open is not emptied under it.
            reportCause(result == sa::bde::kTableInUse ? ZUB_ERR_OPEN_BUSY : result);
            return 0;
        }
        mode &= ~kCreateBits;
    }
    m_mode = mode;
    if (!PuedoUsarArch())
        return 0;
    const bool readOnly = (mode & 0x0003) == 0 && (mode & 0x8040) == 0x8040;
    const bool exclusive = (mode & ZUB_MODE_EXCLUSIVE) == ZUB_MODE_EXCLUSIVE;
    short result;
    {
        sa::erpfiles::BdePreguntaIndice question(mode);
        // Another program's Paradox control files in the way are deleted and the open
        // tried again, a few times at most.
        for (int attempt = 0;; ++attempt) {
            result = sa::bde::Cursor::open(m_db, m_tableName, readOnly, m_table, exclusive);
            if (result != ZUB_ERR_LOCK_STATE || attempt == kLockFileAttempts ||
                !EliminaArchsPdx(sa::bde::databaseFolder(m_db).c_str()))
                break;
        }
    }
    if (result == sa::bde::kTableCorrupt) {
        reportDamaged();
        return 0;
    }
    if (result != 0) {
        reportCause(result == sa::bde::kTableInUse ? ZUB_ERR_OPEN_BUSY : result);
        return 0;
    }
    m_active = m_table.get();
    m_open = true;
    return 1;
}

unsigned char ZubDatBDE::PuedoUsarArch() {
    short exists = ExisteTabla();
    if (exists == sa::bde::kTableCorrupt) {
        reportDamaged();
        return 0;
    }
    if (exists == ZUB_ERR_LOCK_STATE) {
        // Another program's Paradox control files: they go, and the table is looked for
        // again.
        reportCause(exists);
        if (EliminaArchsPdx(sa::bde::databaseFolder(m_db).c_str()))
            exists = ExisteTabla();
    }
    if (exists != 0) {
        reportCause(exists);
        return 0;
    }
    return 1;
}

bool ZubDatBDE::IniValCmpos() {
    if (m_offsets.empty()) {
        short offset = 0;
        for (short i = 0; i < m_numCampos; ++i) {
            m_offsets.push_back(offset);
            offset = static_cast<short>(offset + m_campos[i].longitud);
        }
        m_longReg = offset;
    }
    for (short i = 0; i < m_numCampos; ++i)
        if (m_campos[i].nombre == nullptr || m_campos[i].nombre[0] == 0)
            return false;
    std::string type;
    int level = 0;
    if (sa::bde::tableType(m_db, m_tableName, type, level) == 0)
        m_tableLevel = static_cast<short>(level);
    mapOn(*m_active, !m_mapped);
    m_record.assign(static_cast<std::size_t>(LongReg()) * 2 + 1, ' ');
    m_mapped = true;
    return true;
}

void ZubDatBDE::mapOn(const sa::bde::Cursor& cursor, bool warn) {
    const auto& columns = cursor.fields();
    m_columns.assign(static_cast<std::size_t>(m_numCampos), -1);
    for (short i = 0; i < m_numCampos; ++i) {
        for (std::size_t c = 0; c < columns.size(); ++c)
            if (::strcasecmp(columns[c].name.c_str(), m_campos[i].nombre) == 0) {
                m_columns[static_cast<std::size_t>(i)] = static_cast<short>(c + 1);
                break;
            }
        if (m_columns[static_cast<std::size_t>(i)] < 0 && warn) {
            std::string text = std::string("El campo ") + m_campos[i].nombre + " no existe";
            ZubMessageBox(text.c_str(), "Error en la descripci\xF3n del Archivo", 0, 0);
        }
    }
    m_numRegColumn = -1;
    m_rawColumn = -1;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (m_numRegColumn < 0 && ::strcasecmp(columns[c].name.c_str(), "NUM_REG") == 0)
            m_numRegColumn = static_cast<short>(c + 1);
        if (m_rawColumn < 0 && ::strcasecmp(columns[c].name.c_str(), kRawColumn) == 0)
            m_rawColumn = static_cast<short>(c + 1);
    }
}

void ZubDatBDE::setActive(sa::bde::Cursor* cursor) {
    m_active = cursor;
    if (m_active != nullptr && m_mapped)
        mapOn(*m_active, false);
}

bool ZubDatBDE::ActivaPrimario() {
    if (m_table == nullptr)
        return false;
    const sa::bde::IndexDesc* primary = nullptr;
    for (const auto& index : m_table->indexes())
        if (index.fields.size() == 1 && index.fields[0] == tableNumRegColumn())
            primary = &index;
    if (primary == nullptr)
        return false;
    const bool keep = m_table->hasCurrent();
    const std::string& name = primary->tag.empty() ? primary->name : primary->tag;
    return m_table->switchToIndex(name, keep) == 0 || keep;
}

short ZubDatBDE::ColumnaTabla(short i) const {
    if (m_table == nullptr || i < 0 || i >= m_numCampos)
        return -1;
    const auto& columns = m_table->fields();
    for (std::size_t c = 0; c < columns.size(); ++c)
        if (::strcasecmp(columns[c].name.c_str(), m_campos[i].nombre) == 0)
            return static_cast<short>(c + 1);
    return -1;
}

short ZubDatBDE::tableNumRegColumn() const {
    if (m_table == nullptr)
        return -1;
    const auto& columns = m_table->fields();
    for (std::size_t c = 0; c < columns.size(); ++c)
        if (::strcasecmp(columns[c].name.c_str(), "NUM_REG") == 0)
            return static_cast<short>(c + 1);
    return -1;
}

short ZubDatBDE::Cierra(short status) {
    if (m_open && m_control)
        m_control->Cierra(0);
    if (status == 6) {
        // The query result is dropped, not closed here.
        if (m_tableSaved)
            setActive(m_table.get());
    } else {
        OperaSQL(2, nullptr);
    }
    m_sort.reset();
    m_savedBySort = nullptr;
    m_query.reset();
    m_tableSaved = false;
    m_table.reset();
    m_active = nullptr;
    m_open = false;
    m_current = -1;
    return 0;
}

bool ZubDatBDE::Restaura() {
    if (m_open || IsSQL())
        return true;
    return Abre() == 0;
}

unsigned ZubDatBDE::RetReg() {
    return static_cast<unsigned>(m_current);
}

short ZubDatBDE::ExisteTabla() {
    if (m_db == nullptr)
        return m_dbResult == sa::bde::kTableCorrupt ? m_dbResult : sa::bde::kTableNotFound;
    // A database that cannot answer (an engine file another station made that cannot
    // be opened) says why; only a table it does not list is missing.
    if (const short found = sa::bde::tableExists(m_db, m_tableName); found != 0)
        return found == sa::bde::kTableCorrupt || found == sa::bde::kEngineFailure
                   ? found
                   : sa::bde::kTableNotFound;
    // A folder holds Paradox (".DB") and dBASE (".DBF") tables: the kind must match.
    if (!sa::bde::isServer(m_db)) {
        std::string type;
        int level = 0;
        sa::bde::tableType(m_db, m_tableName, type, level);
        if (type != GetTableType())
            return sa::bde::kTableNotFound;
    }
    // The first time the table is found, its entry gives the date, time and size.
    if (!m_infoTaken) {
        sa::bde::TableInfo info;
        if (sa::bde::tableInfo(m_db, m_tableName, info) == 0) {
            m_tableDate = info.date;
            m_tableTime = info.milliseconds;
            m_size = static_cast<long>(info.size);
            m_infoTaken = true;
        }
    }
    return 0;
}

bool ZubDatBDE::ExisteArchivo() {
    return ExisteTabla() == 0 && (!m_control || m_control->ExisteTabla() == 0);
}

short ZubDatBDE::VerificaArchivo() {
    return m_control && m_db ? m_control->VerificaArchivo() : 0;
}

long ZubDatBDE::DameSize() {
    return m_size;
}

char* ZubDatBDE::DameHora() {
    if (!m_infoTaken || m_tableTime < 0)
        return nullptr;
    char* text = new char[10]();
    const unsigned minutes = static_cast<unsigned>(m_tableTime / 60000);
    std::snprintf(text, 10, "%2u:%02u", minutes / 60 % 100, minutes % 60);
    return text;
}

char* ZubDatBDE::DameFecha() {
    int year = 0, month = 0, day = 0;
    if (!m_infoTaken || !sa::bde::decodeDate(m_tableDate, year, month, day) || year < 1900 ||
        year > 2155)
        return nullptr;
    fech date{static_cast<unsigned char>(day), static_cast<unsigned char>(month),
              static_cast<unsigned char>(year - 1900)};
    char* text = new char[20]();
    u_forfe(text, &date);
    return text;
}
