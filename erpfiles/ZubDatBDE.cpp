#include "erpfiles/ZubDatBDE.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bde/BdeEngine.h"
#include "erpfiles/ArchControl.h"
#include "erpfiles/BaseLib.h"
#include "erpfiles/BdeCampos.h"
#include "erpfiles/ZubErr.h"
#include "erpfiles/ZubUtil.h"

namespace {

constexpr int kCreateBits = 0x0300;
constexpr short kRestauraFailed = 9990;
// The column that keeps a record's own bytes beside its fields' columns.
constexpr const char* kRawColumn = "REG_ERP";
// The table level of the dBASE tables made here.
constexpr int kDbaseLevel = 5;
bool g_lockNextRead = false;

// The engine databases of the process, one per database name (and, for a server, per
// database user: a connection made for one user is never handed to another); they stay
// open for the life of the process, as the objects that use them keep their handles.
struct OpenDatabase {
    std::unique_ptr<ZubInfDataBase> info;
    std::string user;
};
std::vector<OpenDatabase>& databases() {
    static std::vector<OpenDatabase> list;
    return list;
}

int normalMode(int mode) {
    return mode == ZUB_MODE_SHARED_RW || mode == ZUB_MODE_CREATE || mode == ZUB_MODE_SHARED_RO ||
                   mode == ZUB_MODE_EXCLUSIVE
               ? mode
               : ZUB_MODE_SHARED_RW;
}

bool isNumeric(short type) {
    return (type >= 4 && type <= 14) || type == 22 || type == 30 || type == 32 || type == 35 ||
           type == 36;
}

// The engine column made for a field; false for a type without column form.
bool columnFor(const ZubCampo& field, sa::bde::FieldDesc& column, bool capMemo) {
    return sa::erpfiles::bdeColumna(field.nombre, field.tipo, field.longitud, capMemo, column);
}

bool isTextType(short t) {
    return t == 1 || (t >= 15 && t <= 17) || t == 34 || t == 2 || (t >= 18 && t <= 21) || t == 23 ||
           t == 24 || t == 31 || t == 33;
}

std::string withoutOwner(const std::string& table) {
    std::size_t point = table.find('.');
    return point == std::string::npos ? table : table.substr(point + 1);
}

short causeOf(short result) {
    if (result == 0x2403 || result == 0x2B02)
        return ZUB_ERR_OPEN_DENIED;
    if (result == 0x2405 || result == 0x2B05)
        return ZUB_ERR_OPEN_MISSING;
    return ZUB_ERR_OPEN_MODE;
}

}  // namespace

bool BloqueRegistroparaActualizacion(bool lock) {
    g_lockNextRead = lock;
    return g_lockNextRead;
}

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

ZubDatBDE::~ZubDatBDE() = default;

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
            {std::move(entry), BaseLib::nameUsr ? bufferText(BaseLib::nameUsr) : std::string()});
        m_db = db;
    };
    auto type = sa::bde::aliasDriverType(m_dbName);
    if (!type) {
        if (m_tipoDrv == ZUB_DRV_PARADOX || m_tipoDrv == ZUB_DRV_DBASE) {
            sa::bde::Database* db = nullptr;
            std::string folder = m_dbName.empty() ? sa::bde::engineWorkDir() : m_dbName;
            if (sa::bde::openDatabase(folder, &db) == 0)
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
    if (cause == ZUB_ERR_LOCK_FILES || cause == ZUB_ERR_ENGINE_START || cause == ZUB_ERR_DRIVER) {
        ZubMsgBoxError(ZUB_ERROR_TABLE, cause, cause == ZUB_ERR_DRIVER ? m_dbName.c_str() : nullptr,
                       0);
    } else if (cause == ZUB_ERR_FIELD) {
        std::string text = "Faltan campos en el archivo " + m_tableName;
        ZubMessageBox(text.c_str(), "Error al escribir", 0, 0);
    } else {
        return ZubFil::Error(choices);
    }
    m_mgr->SetCause(ZUB_ERR_NONE);
    m_status = 1;
    return 2;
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
    short exists = ExisteTabla();
    if (exists != 0) {
        reportCause(exists);
        return 0;
    }
    const bool readOnly = (mode & 0x0003) == 0 && (mode & 0x8040) == 0x8040;
    const bool exclusive = (mode & ZUB_MODE_EXCLUSIVE) == ZUB_MODE_EXCLUSIVE;
    short result;
    {
        sa::erpfiles::BdePreguntaIndice question(mode);
        result = sa::bde::Cursor::open(m_db, m_tableName, readOnly, m_table, exclusive);
    }
    if (result != 0) {
        reportCause(result == sa::bde::kTableInUse ? ZUB_ERR_OPEN_BUSY : result);
        return 0;
    }
    m_active = m_table.get();
    m_open = true;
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

void ZubDatBDE::LiberaRegistro() {
    if (m_table && m_table->hasCurrent())
        m_table->unlockRecord();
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
        return sa::bde::kTableNotFound;
    if (sa::bde::tableExists(m_db, m_tableName) != 0)
        return sa::bde::kTableNotFound;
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

int ZubDatBDE::GetNumReg(char) {
    if (m_active == nullptr || m_numRegColumn < 1)
        return -1;
    sa::bde::Value value;
    if (m_active->getField(m_numRegColumn, value) != 0)
        return -1;
    if (const auto* n = std::get_if<std::int64_t>(&value))
        return static_cast<int>(static_cast<std::uint32_t>(*n));
    // A number column (dBASE, Oracle) holds the record number as a float.
    if (const auto* d = std::get_if<double>(&value))
        return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::int64_t>(*d)));
    return 0;
}

bool ZubDatBDE::PutNumReg(unsigned record) {
    if (m_active == nullptr || m_numRegColumn < 1)
        return false;
    return m_active->putField(m_numRegColumn, std::int64_t{record}) == 0;
}

sa::erpfiles::BdeReglas ZubDatBDE::rules() const {
    return {m_tipoDrv, m_tableLevel, true};
}

short ZubDatBDE::GetTipoCampo(short i) const {
    return i >= 0 && i < m_numCampos ? m_campos[i].tipo : 0;
}

short ZubDatBDE::GetColumna(short i) const {
    return i >= 0 && i < static_cast<short>(m_columns.size()) ? m_columns[static_cast<size_t>(i)]
                                                              : -1;
}

unsigned char ZubDatBDE::LeeCampo(char* buffer, short i) {
    if (m_active == nullptr || i < 0 || i >= m_numCampos)
        return 1;
    return sa::erpfiles::bdeLeeCampo(*m_active, GetColumna(i), m_campos[i].tipo,
                                     m_campos[i].longitud, rules(), buffer)
               ? 0
               : 1;
}

unsigned char ZubDatBDE::EscCampo(char* buffer, short i) {
    if (m_active == nullptr || i < 0 || i >= m_numCampos)
        return 1;
    if (GetColumna(i) < 1) {
        if (IsSQL())
            return 0;
        reportCause(ZUB_ERR_FIELD);
        return 1;
    }
    short result = sa::erpfiles::bdeEscCampo(*m_active, GetColumna(i), m_campos[i].tipo,
                                             m_campos[i].longitud, rules(), buffer);
    return result == 0 ? 0 : 1;
}

unsigned char ZubDatBDE::Read() {
    if (m_record.empty())
        return 1;
    std::memset(m_record.data(), ' ', static_cast<std::size_t>(LongReg()));
    bool any = false;
    for (short i = 0; i < m_numCampos; ++i) {
        std::vector<char> field(static_cast<std::size_t>(m_campos[i].longitud) + 1, 0);
        if (LeeCampo(field.data(), i) == 0) {
            std::memcpy(m_record.data() + m_offsets[static_cast<size_t>(i)], field.data(),
                        static_cast<std::size_t>(m_campos[i].longitud));
            any = true;
        }
    }
    // The record's own bytes, where the table keeps them, are the record: fields that
    // their columns cannot carry (a NUL inside a text, another record shape under the
    // same layout) read back as written.
    sa::bde::Value raw;
    if (m_rawColumn > 0 && m_active->getField(m_rawColumn, raw) == 0)
        if (const auto* bytes = std::get_if<std::string>(&raw); bytes && !bytes->empty()) {
            std::memcpy(m_record.data(), bytes->data(),
                        std::min(bytes->size(), static_cast<std::size_t>(LongReg())));
            any = true;
        }
    return any ? 0 : 1;
}

unsigned char ZubDatBDE::Write(unsigned record) {
    for (short i = 0; i < m_numCampos; ++i) {
        std::vector<char> field(static_cast<std::size_t>(m_campos[i].longitud) + 1, 0);
        std::memcpy(field.data(), m_record.data() + m_offsets[static_cast<size_t>(i)],
                    static_cast<std::size_t>(m_campos[i].longitud));
        if (EscCampo(field.data(), i) != 0)
            return 1;
    }
    if (m_rawColumn > 0 &&
        m_active->putField(m_rawColumn,
                           std::string(m_record.data(), static_cast<std::size_t>(LongReg()))) != 0)
        return 1;
    m_current = static_cast<int>(record);
    return 0;
}

short ZubDatBDE::Lee(unsigned record, void* buffer, short, unsigned char reread) {
    if (!Restaura())
        return 1;
    if (record == 0) {
        if (!m_control)
            return 0;
        std::vector<char> control(static_cast<std::size_t>(LongReg()) + 1, 0);
        short result = m_control->Lee(control.data());
        if (result == 0)
            std::memcpy(buffer, control.data(), static_cast<std::size_t>(LongReg()));
        return result;
    }
    if (m_active == nullptr)
        return 1;
    // Only a Paradox table reads its row locked for a change.
    const bool lock = g_lockNextRead && m_tipoDrv == ZUB_DRV_PARADOX;
    if (static_cast<int>(record) == m_current && m_active->hasCurrent()) {
        m_active->reread();
        if (lock)
            m_active->lockRecord();
    } else {
        if (m_current == -1)
            m_status = 0;
        if (queryActive()) {
            // A query result is scanned for the record's number.
            short result = First();
            while (result == 0 && GetNumReg(1) != static_cast<int>(record))
                result = Next();
            if (result != 0) {
                std::memset(buffer, 0, static_cast<std::size_t>(LongReg()));
                return 1;
            }
        } else {
            if (!ActivaPrimario())
                return 1;
            m_active->clearRecord();
            if (!PutNumReg(record))
                return 1;
            (void)reread;
            if (m_active->findKey(1) != 0)
                return 1;
            if (lock && m_active->lockRecord() != 0)
                return 1;
        }
        m_current = static_cast<int>(record);
    }
    if (Read() != 0)
        return 1;
    std::memcpy(buffer, m_record.data(), static_cast<std::size_t>(LongReg()));
    m_status = 0;
    return 0;
}

short ZubDatBDE::Esc(unsigned record, void* buffer, short, unsigned char isNew) {
    const bool query = queryActive();
    if (!Restaura())
        return 1;
    if (record == 0) {
        if (!m_control)
            return 0;
        std::vector<char> control(static_cast<std::size_t>(LongReg()) + 1, 0);
        std::memcpy(control.data(), buffer, static_cast<std::size_t>(LongReg()));
        return m_control->Esc(control.data());
    }
    if (m_table == nullptr)
        return 1;
    std::memcpy(m_record.data(), buffer, static_cast<std::size_t>(LongReg()));
    // With a query result in the table's place, the write goes through the table's
    // own cursor; the fields the result lacks keep what the table holds.
    std::vector<bool> present(static_cast<std::size_t>(m_numCampos), true);
    if (query)
        for (short i = 0; i < m_numCampos; ++i)
            present[static_cast<std::size_t>(i)] = GetColumna(i) > 0;
    sa::bde::Cursor* saved = m_active;
    setActive(m_table.get());
    struct Back {
        ZubDatBDE& table;
        sa::bde::Cursor* saved;
        ~Back() { table.setActive(saved); }
    } back{*this, saved};
    bool found = !query && static_cast<int>(record) == m_current && m_active->hasCurrent();
    if (!found) {
        if (!ActivaPrimario())
            return 1;
        m_active->clearRecord();
        if (!PutNumReg(record))
            return 1;
        short result = isNew == 1 ? sa::bde::kRecordNotFound : m_active->findKey(1);
        if (result == sa::bde::kRecordNotFound) {
            // A new row: every field from the record, NUM_REG first.
            m_active->clearRecord();
            PutNumReg(record);
            if (Write(record) != 0)
                return 1;
            if (m_active->insert() != 0)
                return 1;
            m_current = static_cast<int>(record);
            // A record written ends any run off the end: the status is the write's.
            m_status = 0;
            return 0;
        }
        if (result != 0)
            return 1;
        m_current = static_cast<int>(record);
        if (query && std::find(present.begin(), present.end(), false) != present.end()) {
            std::vector<char> written(m_record.begin(), m_record.begin() + LongReg());
            if (Read() != 0)
                return 1;
            for (short i = 0; i < m_numCampos; ++i)
                if (present[static_cast<std::size_t>(i)])
                    std::memcpy(m_record.data() + m_offsets[static_cast<size_t>(i)],
                                written.data() + m_offsets[static_cast<size_t>(i)],
                                static_cast<std::size_t>(m_campos[i].longitud));
        }
    }
    if (Write(record) != 0)
        return 1;
    if (m_active->modify() != 0)
        return 1;
    if (g_lockNextRead)
        m_active->unlockRecord();
    m_status = 0;
    return 0;
}

bool ZubDatBDE::Baja(const char*, unsigned record) {
    if (!Restaura())
        return false;
    if (static_cast<int>(record) != m_current || !m_active->hasCurrent()) {
        if (!ActivaPrimario())
            return false;
        m_active->clearRecord();
        if (!PutNumReg(record) || m_active->findKey(1) != 0)
            return false;
    }
    if (m_active->remove() != 0)
        return false;
    m_current = 0;
    return true;
}

bool ZubDatBDE::Reserva(unsigned record, short on, unsigned char flag) {
    if (record == 0 && m_control && Restaura())
        return m_control->Reserva(on, flag);
    return true;
}

short ZubDatBDE::First() {
    if (!Restaura())
        return kRestauraFailed;
    m_status = 0;
    m_active->setToBegin();
    short result = m_active->next();
    if (result == 0)
        m_current = GetNumReg(1);
    return result;
}

short ZubDatBDE::Last() {
    if (!Restaura())
        return kRestauraFailed;
    m_status = 0;
    m_active->setToEnd();
    short result = m_active->prior();
    if (result == 0)
        m_current = GetNumReg(1);
    return result;
}

short ZubDatBDE::Next() {
    if (m_status == 1) {
        m_status = 0;
        return First();
    }
    if (!Restaura())
        return kRestauraFailed;
    short result = m_active->next();
    if (result == 0)
        m_current = GetNumReg(1);
    else if (result == sa::bde::kEndOfTable) {
        m_current = -1;
        m_status = 1;
    }
    return result;
}

short ZubDatBDE::Prior() {
    if (m_status == 1) {
        m_status = 0;
        return Last();
    }
    if (!Restaura())
        return kRestauraFailed;
    short result = m_active->prior();
    if (result == 0)
        m_current = GetNumReg(1);
    else if (result == sa::bde::kBeginOfTable) {
        m_current = -1;
        m_status = 1;
    }
    return result;
}

// ---- Creation -------------------------------------------------------------------------

std::string ZubDatBDE::primaryIndexName() const {
    // Paradox's has no name, dBASE's is the tag PRIMARIO, a server's is named after
    // the table (owner dropped, a point made '_').
    if (m_tipoDrv == ZUB_DRV_PARADOX || m_tipoDrv == ZUB_DRV_DBASE)
        return std::string();
    std::string name = withoutOwner(m_tableName) + "_PRIMARIO";
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
}

sa::bde::IndexDesc ZubDatBDE::primaryIndex() const {
    if (m_tipoDrv == ZUB_DRV_PARADOX)
        return {"", {1}, true, true};
    if (m_tipoDrv == ZUB_DRV_DBASE)
        return {withoutOwner(m_tableName), {1}, true, false, "PRIMARIO"};
    return {primaryIndexName(), {1}, true, false};
}

short ZubDatBDE::CreaTabla() {
    std::vector<sa::bde::FieldDesc> fields = {{"NUM_REG", sa::bde::FieldType::Int32, 0}};
    for (short i = 0; i < m_numCampos; ++i) {
        sa::bde::FieldDesc column;
        if (!columnFor(m_campos[i], column, true)) {
            reportCause(ZUB_ERR_CREATE_TYPE);
            return 1;
        }
        fields.push_back(column);
    }
    fields.push_back({kRawColumn, sa::bde::FieldType::Binary, LongReg()});
    const bool dbase = m_tipoDrv == ZUB_DRV_DBASE;
    if (dbase || m_tipoDrv == ZUB_DRV_ORACLE)
        fields = sa::bde::physicalFields(GetTableType(), kDbaseLevel, fields);
    short result = sa::bde::createTable(m_db, withoutOwner(m_tableName), fields, {primaryIndex()},
                                        {dbase ? "DBASE" : "PARADOX", dbase ? kDbaseLevel : 0});
    if (result != 0) {
        reportCause(isFlatKind() ? result : causeOf(result));
        return 1;
    }
    return 0;
}

short ZubDatBDE::Crea(int mode) {
    if (!m_descLoaded) {
        reportCause(ZUB_ERR_DESCRIPTION);
        return 1;
    }
    if (m_open)
        Cierra(0);
    if (CreaTabla() != 0)
        return 1;
    if (!m_control || m_control->Crea(mode) != 0)
        return 1;
    std::vector<char> zeros(static_cast<std::size_t>(LongReg()) + 1, 0);
    m_control->Esc(zeros.data());
    m_control->Cierra(0);
    m_mode = mode & ~kCreateBits;
    return 0;
}

bool ZubDatBDE::CreaIdxPrimario() {
    if (m_open)
        Cierra(0);
    short result = sa::bde::addIndex(m_db, m_tableName, primaryIndex());
    return result == 0 || result == sa::bde::kIndexExists;
}

short ZubDatBDE::Borra() {
    if (m_open)
        Cierra(0);
    if (sa::bde::deleteTable(m_db, m_tableName) != 0)
        return 1;
    return m_control ? m_control->Borra() : 1;
}

short ZubDatBDE::Renombra(const char* newName) {
    if (newName == nullptr || ExisteTabla() != 0)
        return 1;
    if (m_open)
        Cierra(0);
    std::string name = newName;
    std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    if (sa::bde::renameTable(m_db, m_tableName, name) != 0)
        return 1;
    m_tableName = name;
    if (!m_control)
        return 1;
    std::string control = name + static_cast<char>('A' + m_tipoDrv);
    return m_control->Renombra(control.c_str());
}

short ZubDatBDE::Reestructura() {
    if (m_open)
        Cierra(0);
    // No other station may have the table open meanwhile.
    std::unique_ptr<sa::bde::Cursor> exclusive;
    short opened = sa::bde::Cursor::open(m_db, m_tableName, false, exclusive, true);
    if (opened != 0) {
        reportCause(opened == sa::bde::kTableInUse ? ZUB_ERR_OPEN_BUSY : opened);
        return 1;
    }
    std::vector<sa::bde::FieldDesc> columns;
    if (sa::bde::tableFields(m_db, m_tableName, columns) != 0)
        return 1;
    // The columns are added with the table taken alone by the engine itself.
    exclusive.reset();
    std::vector<sa::bde::FieldDesc> missing;
    // A server may keep its column names folded to one case.
    const bool folded = sa::bde::isServer(m_db);
    for (short i = 0; i < m_numCampos; ++i) {
        bool present = false;
        const std::size_t length = std::strlen(m_campos[i].nombre);
        for (const auto& c : columns)
            present =
                present || (folded ? ::strncasecmp(c.name.c_str(), m_campos[i].nombre, length)
                                   : std::strncmp(c.name.c_str(), m_campos[i].nombre, length)) == 0;
        if (present)
            continue;
        sa::bde::FieldDesc column;
        if (!columnFor(m_campos[i], column, false)) {
            reportCause(ZUB_ERR_CREATE_TYPE);
            return 1;
        }
        missing.push_back(column);
    }
    if (missing.empty())
        return 2;
    if (m_tipoDrv == ZUB_DRV_DBASE || m_tipoDrv == ZUB_DRV_ORACLE) {
        std::string type;
        int level = 0;
        sa::bde::tableType(m_db, m_tableName, type, level);
        missing = sa::bde::physicalFields(GetTableType(), level, missing);
    }
    // New numeric columns hold 0 in every row, the others blank.
    short result = sa::bde::addFields(m_db, m_tableName, missing);
    if (result != 0) {
        reportCause(result == sa::bde::kTableInUse ? ZUB_ERR_OPEN_BUSY : causeOf(result));
        return 1;
    }
    if (m_control)
        m_control->Reestructura();
    return 0;
}

bool ZubDatBDE::RestEstruc() {
    if (!m_control)
        return true;
    return m_control->RestEstruc();
}

short ZubDatBDE::VerificaArchivo() {
    return m_control ? m_control->VerificaArchivo() : 0;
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

// ---- Filters and sort orders ------------------------------------------------------------

namespace {

std::string aliasOf(const std::string& table) {
    std::size_t point = table.find('.');
    return point == std::string::npos ? table : table.substr(point + 1);
}

}  // namespace

void ZubDatBDE::AsignaTipoCampos(DAT_FILTRO* filters, short count) {
    for (short f = 0; f < count; ++f)
        for (short i = 0; i < m_numCampos; ++i)
            if (filters[f].campo && ::strcasecmp(filters[f].campo, m_campos[i].nombre) == 0) {
                filters[f].tipo = m_campos[i].tipo;
                break;
            }
}

void ZubDatBDE::DameOperador(char* text, E_OPERADOR op) {
    static const char* const texts[] = {"=", "<", ">", "<=", ">=", "LIKE", "IN"};
    std::strcpy(text, op >= 0 && op <= 6 ? texts[op] : "");
}

void ZubDatBDE::DameValor(char* text, void* value, short type) {
    text[0] = 0;
    if (value == nullptr)
        return;
    const char* v = static_cast<const char*>(value);
    if (type == 1 || (type >= 15 && type <= 17) || type == 34)
        std::snprintf(text, 300, "'%c'", v[0]);
    else if (type == 2 || (type >= 18 && type <= 21) || type == 23 || type == 24 || type == 31 ||
             type == 33)
        std::snprintf(text, 300, "'%s'", v);
    else if (type == 3)
        FormateaFecha(static_cast<const fech*>(value), text, m_tipoDrv);
    else if (type == 4 || type == 6)
        u_numtoa(1, value, text);
    else if (type == 5 || type == 7)
        u_numtoa(0, value, text);
    else if (type == 35 || type == 36)
        u_numtoa(2, value, text);
    else if (type == 8)
        u_numtoa(4, value, text);
    else if ((type >= 9 && type <= 14) || type == 22 || type == 30 || type == 32)
        u_numtoa(3, value, text);
}

void ZubDatBDE::FormateaValor(char* text) {
    std::string s = text;
    std::size_t last = s.rfind('?');
    if (last != std::string::npos) {
        s[last] = '_';
        bool madePercent = false;
        for (std::size_t k = last; k-- > 0;) {
            if (s[k] != '?')
                continue;
            const char after = k + 1 < s.size() ? s[k + 1] : 0;
            if (!madePercent) {
                if (after == '_') {
                    s.erase(k, 1);
                    s[k] = '%';
                    madePercent = true;
                } else {
                    s[k] = '_';
                }
            } else if (after == '%') {
                s.erase(k, 1);
            } else {
                s[k] = '_';
            }
        }
    }
    if (s.size() >= 2 && s[s.size() - 2] == '_')
        s[s.size() - 2] = '%';
    std::strcpy(text, s.c_str());
}

void ZubDatBDE::DameOperadorUnion(char* text, unsigned char join, unsigned char previous) {
    std::strcpy(text, join != 0 && previous ? "OR" : "AND");
}

void ZubDatBDE::AddFiltros(DAT_FILTRO* filters, short count, char* query) {
    std::string text = query;
    const std::string alias = aliasOf(m_tableName);
    bool join = false;
    for (short f = 0; f < count; ++f)
        if (filters[f].tablaJoin != nullptr) {
            join = true;
            if (f > 0) {
                text += " WHERE " + alias + "." + filters[f].campo + " = " +
                        aliasOf(filters[f].tablaJoin) + "." + filters[f - 1].campo + " ";
            }
            break;
        }
    bool first = true;
    for (short f = 0; f < count; ++f) {
        DAT_FILTRO& e = filters[f];
        if (e.activo != 1)
            continue;
        char op[16], value[300], word[8];
        DameOperador(op, e.operador);
        DameValor(value, e.valor, e.tipo);
        if (e.operador == OP_LIKE)
            FormateaValor(value);
        const std::string qualifier = e.tablaJoin ? aliasOf(e.tablaJoin) : alias;
        std::string fragment;
        if (first) {
            fragment = join ? "AND (" + qualifier + "." + e.campo + " " + op + " " + value + ") "
                            : std::string(" WHERE (") + e.campo + " " + op + " " + value + ") ";
            first = false;
        } else {
            bool previous = e.union_ == 2;
            for (short b = static_cast<short>(f - 1); b >= 0 && !previous; --b) {
                if (::strcasecmp(filters[b].campo, e.campo) != 0)
                    break;
                if (filters[b].activo == 1) {
                    previous = true;
                    break;
                }
            }
            DameOperadorUnion(word, e.union_, previous ? 1 : 0);
            fragment = join ? std::string(word) + " (" + qualifier + "." + e.campo + " " + op +
                                  " " + value + ") "
                            : std::string(word) + " (" + e.campo + " " + op + " " + value + ") ";
        }
        ZubFarFree(e.condicion);
        e.condicion = ZubStrDup(fragment.c_str());
    }
    std::strcpy(query, text.c_str());
}

short ZubDatBDE::ArmaStrQuery(DAT_FILTRO* filters, short count, char* order) {
    const std::string alias = aliasOf(m_tableName);
    std::string text = "SELECT * FROM " + m_tableName + " " + alias;
    bool join = false;
    for (short f = 0; f < count; ++f)
        if (filters[f].tablaJoin && text.find(filters[f].tablaJoin) == std::string::npos) {
            text += std::string(", ") + filters[f].tablaJoin + " " + aliasOf(filters[f].tablaJoin);
            join = true;
        }
    AsignaTipoCampos(filters, count);
    if (!join)
        text = "SELECT * FROM " + m_tableName + " ";
    if (text.size() > 300) {
        ZubMessageBox("SELECT demasiado largo", "Error", 0, 0);
    } else {
        if (count > 0) {
            std::vector<char> head(2048, 0);
            std::snprintf(head.data(), head.size(), "%s", text.c_str());
            AddFiltros(filters, count, head.data());
            text = head.data();
            for (short f = 0; f < count; ++f) {
                if (filters[f].activo != 1 || filters[f].condicion == nullptr)
                    continue;
                if (text.size() + std::strlen(filters[f].condicion) > 1023) {
                    ZubMessageBox("Query demasiado Largo", "Error", 0, 0);
                    break;
                }
                text += filters[f].condicion;
            }
        }
        if (order != nullptr) {
            if (std::strlen(order) < 301)
                text += std::string("ORDER BY ") + order + " ASC ";
            else
                ZubMessageBox("ORDER BY demasiado Largo", "Error", 0, 0);
        }
    }
    m_lastQuery = text;
    return 0;
}

namespace {

// The engine's value of a condition's ERP value (a text padded to its field, as the
// table keeps it; a LIKE pattern with the SQL wildcards); false for a type without
// literal form or an invalid date.
bool valueOf(ZubDatBDE& table, short t, short length, const char* v, E_OPERADOR op,
             sa::bde::Value& out) {
    if (t == 1 || (t >= 15 && t <= 17) || t == 34)
        out = std::string(1, v[0]);
    else if (t == 2 || (t >= 18 && t <= 21) || t == 23 || t == 24 || t == 31 || t == 33) {
        std::string s(v);
        if (op != OP_LIKE && length > 0 && s.size() < static_cast<size_t>(length))
            s.append(static_cast<size_t>(length) - s.size(), ' ');
        if (op == OP_LIKE) {
            std::vector<char> pattern(s.size() + 3, 0);
            std::snprintf(pattern.data(), pattern.size(), "'%s'", s.c_str());
            table.FormateaValor(pattern.data());
            s = std::string(pattern.data() + 1, std::strlen(pattern.data()) - 2);
        }
        out = s;
    } else if (t == 3) {
        unsigned char scratch[9] = {};
        if (!FechaValida(reinterpret_cast<const fech*>(v)))
            return false;
        FechaZubToFechaBDE(scratch, reinterpret_cast<const fech*>(v), table.GetTipoDrv(), 0);
        double stamp = 0;
        std::memcpy(&stamp, scratch, 8);
        out = sa::bde::Timestamp{stamp};
    } else if (t == 4)
        out = std::int64_t{static_cast<unsigned char>(v[0])};
    else if (t == 6)
        out = std::int64_t{static_cast<signed char>(v[0])};
    else if (t == 5 || t == 7) {
        std::int16_t n = 0;
        std::memcpy(&n, v, 2);
        out = std::int64_t{n};
    } else if (t == 35 || t == 36) {
        std::int32_t n = 0;
        std::memcpy(&n, v, 4);
        out = std::int64_t{n};
    } else if (t == 8) {
        float n = 0;
        std::memcpy(&n, v, 4);
        out = static_cast<double>(n);
    } else if (isNumeric(t)) {
        double n = 0;
        std::memcpy(&n, v, 8);
        out = n;
    } else
        return false;
    return true;
}

}  // namespace

namespace {

// The engine's column type of an ERP type code (what a bound value is compared with).
sa::bde::FieldType typeOfCode(short t, short kind, bool server) {
    if (t == 3)
        return kind == ZUB_DRV_DBASE && !server ? sa::bde::FieldType::Date
                                                : sa::bde::FieldType::Timestamp;
    if ((t >= 4 && t <= 7) || t == 35 || t == 36)
        return sa::bde::FieldType::Int32;
    if (t == 8 || isNumeric(t))
        return sa::bde::FieldType::Float;
    return sa::bde::FieldType::Text;
}

// A table or column name that may stand in SQL text: a plain identifier (a table's
// owner and point before it are allowed).
bool plainName(const char* name, bool table) {
    if (name == nullptr || *name == 0)
        return false;
    const std::string text = name;
    std::size_t point = table ? text.find('.') : std::string::npos;
    auto plain = [](const std::string& part) {
        if (part.empty() || std::isdigit(static_cast<unsigned char>(part[0])))
            return false;
        return std::all_of(part.begin(), part.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#';
        });
    };
    return point == std::string::npos
               ? plain(text)
               : plain(text.substr(0, point)) && plain(text.substr(point + 1));
}

std::vector<std::string> orderColumns(const char* order) {
    std::vector<std::string> columns;
    if (order == nullptr)
        return columns;
    std::string list = order;
    std::size_t at = 0;
    while (at <= list.size()) {
        std::size_t comma = list.find(',', at);
        std::string name =
            list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        while (!name.empty() && name.front() == ' ')
            name.erase(0, 1);
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        if (!name.empty())
            columns.push_back(name);
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    return columns;
}

// Whether an active condition on the same field stands right before entry f (or its
// join byte is 2): the condition joins it by OR then.
bool joinsByOr(const DAT_FILTRO* filters, short f) {
    const DAT_FILTRO& e = filters[f];
    if (e.union_ == 0)
        return false;
    if (e.union_ == 2)
        return true;
    for (short b = static_cast<short>(f - 1); b >= 0; --b) {
        if (filters[b].campo == nullptr || e.campo == nullptr ||
            ::strcasecmp(filters[b].campo, e.campo) != 0)
            return false;
        if (filters[b].activo == 1)
            return true;
    }
    return false;
}

}  // namespace

bool ZubDatBDE::condicionDe(const DAT_FILTRO& e, sa::bde::Condition& c) {
    c = sa::bde::Condition{};
    c.field = e.campo ? e.campo : "";
    if (e.valor == nullptr || e.operador < OP_IGUAL || e.operador > OP_IN)
        return false;
    c.op = static_cast<sa::bde::Operator>(e.operador);
    const char* v = static_cast<const char*>(e.valor);
    short field = -1;
    for (short i = 0; i < m_numCampos; ++i)
        if (::strcasecmp(c.field.c_str(), m_campos[i].nombre) == 0)
            field = i;
    const short length = field >= 0 ? m_campos[field].longitud : 0;
    if (e.operador == OP_IN && isTextType(e.tipo)) {
        // IN takes a list: the text's values separated by commas.
        std::string list(v);
        std::size_t at = 0;
        for (;;) {
            std::size_t comma = list.find(',', at);
            std::string one = list.substr(at, comma == std::string::npos ? comma : comma - at);
            sa::bde::Value value;
            if (!valueOf(*this, e.tipo, length, one.c_str(), OP_IGUAL, value))
                return false;
            c.values.push_back(value);
            if (comma == std::string::npos)
                break;
            at = comma + 1;
        }
        return true;
    }
    sa::bde::Value value;
    if (!valueOf(*this, e.tipo, length, v, e.operador, value))
        return false;
    if (e.operador == OP_IN)
        c.values.push_back(value);
    else
        c.value = value;
    return true;
}

short ZubDatBDE::Ordena(DAT_FILTRO* filters, short count, char* order) {
    ArmaStrQuery(filters, count, order);
    if (!Restaura())
        return 2;
    bool join = false;
    for (short f = 0; f < count; ++f)
        join = join || filters[f].tablaJoin != nullptr;
    if (join)
        return OrdenaJoin(filters, count, order);
    // The same conditions with their values bound: a condition on a type without
    // literal form matches nothing, as the engine's text would.
    std::vector<sa::bde::Condition> conditions;
    for (short f = 0; f < count; ++f) {
        const DAT_FILTRO& e = filters[f];
        if (e.activo != 1)
            continue;
        sa::bde::Condition c;
        if (!condicionDe(e, c))
            return 2;
        c.orWithPrevious = !conditions.empty() && joinsByOr(filters, f);
        conditions.push_back(c);
    }
    std::unique_ptr<sa::bde::Cursor> sort;
    if (sa::bde::Cursor::openQuery(m_db, m_tableName, conditions, orderColumns(order), sort) != 0)
        return 2;
    return sortBy(std::move(sort));
}

short ZubDatBDE::OrdenaJoin(DAT_FILTRO* filters, short count, char* order) {
    // The SELECT the text of ArmaStrQuery shows, with each value a bound parameter and
    // each name checked; a table's owner is dropped, as the engine drops it.
    const bool server = sa::bde::isServer(m_db);
    const std::string table = withoutOwner(m_tableName);
    const std::string alias = aliasOf(m_tableName);
    if (!plainName(table.c_str(), false))
        return 2;
    std::string sql = "SELECT * FROM " + table + " " + alias;
    std::vector<std::string> joined;
    const DAT_FILTRO* firstJoin = nullptr;
    short firstJoinAt = -1;
    for (short f = 0; f < count; ++f) {
        const DAT_FILTRO& e = filters[f];
        if (!plainName(e.campo, false))
            return 2;
        if (e.tablaJoin == nullptr)
            continue;
        if (!plainName(e.tablaJoin, true))
            return 2;
        if (firstJoin == nullptr) {
            firstJoin = &e;
            firstJoinAt = f;
        }
        const std::string name = withoutOwner(e.tablaJoin);
        if (std::find(joined.begin(), joined.end(), name) == joined.end() && name != table) {
            joined.push_back(name);
            sql += ", " + name + " " + aliasOf(e.tablaJoin);
        }
    }
    // The join: this table's field of the join entry equals the joined table's field
    // of the entry before it.
    if (firstJoinAt < 1)
        return 2;
    sql += " WHERE " + alias + "." + firstJoin->campo + " = " + aliasOf(firstJoin->tablaJoin) +
           "." + filters[firstJoinAt - 1].campo;
    std::vector<sa::bde::Param> params;
    bool first = true;
    for (short f = 0; f < count; ++f) {
        const DAT_FILTRO& e = filters[f];
        if (e.activo != 1)
            continue;
        sa::bde::Condition c;
        if (!condicionDe(e, c))
            return 2;
        const std::string column =
            (e.tablaJoin ? aliasOf(e.tablaJoin) : alias) + "." + std::string(e.campo);
        const sa::bde::FieldType type = typeOfCode(e.tipo, m_tipoDrv, server);
        std::string test;
        if (c.op == sa::bde::Operator::In) {
            std::string marks;
            for (const sa::bde::Value& v : c.values) {
                params.push_back({v, type});
                marks += marks.empty() ? "?" : ", ?";
            }
            test = column + " IN (" + marks + ")";
        } else if (c.op == sa::bde::Operator::Like) {
            params.push_back({c.value, sa::bde::FieldType::Text});
            // The text without the blanks that pad it to its column.
            test = server ? "RTRIM(" + column + ") LIKE ?"
                          : "CAST(RTRIM(" + column + ") AS TEXT) LIKE CAST(? AS TEXT)";
        } else {
            char op[16];
            DameOperador(op, e.operador);
            params.push_back({c.value, type});
            test = column + " " + op + " ?";
        }
        sql += std::string(!first && joinsByOr(filters, f) ? " OR (" : " AND (") + test + ")";
        first = false;
    }
    std::vector<std::string> columns = orderColumns(order);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (!plainName(columns[i].c_str(), true))
            return 2;
        sql += (i == 0 ? " ORDER BY " : ", ") + columns[i];
    }
    std::unique_ptr<sa::bde::Cursor> sort;
    if (sa::bde::Cursor::openStatement(m_db, sql, params, sort) != 0)
        return 2;
    return sortBy(std::move(sort));
}

short ZubDatBDE::Ordena(char* query) {
    // A statement written by the caller runs as it is written.
    if (query == nullptr || !Restaura())
        return 2;
    std::unique_ptr<sa::bde::Cursor> sort;
    if (sa::bde::Cursor::openStatement(m_db, query, {}, sort) != 0)
        return 2;
    return sortBy(std::move(sort));
}

short ZubDatBDE::sortBy(std::unique_ptr<sa::bde::Cursor> sort) {
    // A result without rows is not used: the caller learns that nothing matched.
    sort->setToBegin();
    if (sort->next() != 0)
        return 2;
    sort->setToBegin();
    m_savedBySort = m_active;
    m_sort = std::move(sort);
    setActive(m_sort.get());
    return 1;
}

short ZubDatBDE::LeeSigSort(void* buffer) {
    if (!m_sort || m_active != m_sort.get())
        return 0;
    m_active->clearRecord();
    short result = m_active->next();
    bool delivered = false;
    if (result == 0) {
        if (Read() != 0) {
            m_current = GetNumReg(1);
            return 0;
        }
        std::memcpy(buffer, m_record.data(), static_cast<std::size_t>(LongReg()));
        delivered = true;
    } else {
        // The end: the cursor the sort stood in for comes back.
        setActive(m_savedBySort != nullptr ? m_savedBySort : m_table.get());
        m_savedBySort = nullptr;
        m_sort.reset();
    }
    if (m_active && m_active->hasCurrent() && m_active->reread() == 0)
        m_current = GetNumReg(1);
    return delivered ? 1 : 0;
}

void ZubDatBDE::EjecutaSQL(char* statement) {
    if (statement == nullptr)
        return;
    RestableceSTD();
    if (!Restaura())
        return;
    if (sa::bde::validateStatement(m_db, statement) != 0) {
        ZubMessageBox("No se puede ejecutar la sentencia SQL", "Error de sint\xE1xis", 0, 0);
        return;
    }
    if (sa::bde::Cursor::openStatement(m_db, statement, {}, m_query) != 0) {
        m_query.reset();
        ZubMessageBox("No se puede ejecutar la sentencia SQL", "Error de ejecuci\xF3n", 0, 0);
    }
}

short ZubDatBDE::ValidaSQL(char* statement) {
    if (statement == nullptr)
        return 0;
    if (!Restaura() || sa::bde::validateStatement(m_db, statement) != 0) {
        ZubMessageBox("Error de sint\xE1xis o nombre de campo inv\xE1lido",
                      "Sentencia SQL Inv\xE1lida", 0, 0);
        return 0;
    }
    return 1;
}

void ZubDatBDE::ActivaSQL() {
    if (!m_query)
        return;
    m_tableSaved = true;
    setActive(m_query.get());
    CargaDescQuery();
    First();
}

void ZubDatBDE::CargaDescQuery() {
    // The record layout is mapped onto the result's columns every time.
    if (m_active != nullptr)
        mapOn(*m_active, false);
}

void ZubDatBDE::OperaSQL(short operation, char* text) {
    if (operation == 2) {
        RestableceSTD();
    } else if (operation == 3) {
        EjecutaSQL(text);
        ActivaSQL();
    }
}

void ZubDatBDE::RestableceSTD() {
    if (m_sort) {
        setActive(m_savedBySort != nullptr ? m_savedBySort : m_table.get());
        m_savedBySort = nullptr;
        m_sort.reset();
    }
    if (m_tableSaved) {
        m_tableSaved = false;
        setActive(m_table.get());
    }
    m_query.reset();
}

bool ZubDatBDE::IsSQL() {
    return m_query != nullptr;
}
