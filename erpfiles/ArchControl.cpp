#include "erpfiles/ArchControl.h"

#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "bde/BdeEngine.h"
#include "erpfiles/BaseLib.h"
#include "erpfiles/BdeCampos.h"
#include "erpfiles/ModuleResources.h"
#include "erpfiles/ZubErr.h"
#include "erpfiles/ZubUtil.h"

namespace {

constexpr int kCreateBits = 0x0300;
// The table level of the dBASE tables made here.
constexpr int kDbaseLevel = 5;

// The table of the server reservations' holders.
constexpr const char* kHolderTable = "RESERVA_ERP";

int normalMode(int mode) {
    return mode == ZUB_MODE_SHARED_RW || mode == ZUB_MODE_CREATE || mode == ZUB_MODE_SHARED_RO ||
                   mode == ZUB_MODE_EXCLUSIVE
               ? mode
               : ZUB_MODE_SHARED_RW;
}

}  // namespace

// One engine cursor on a control table, shared by the objects that open that table,
// kind and mode.
struct ArchControl::Shared {
    std::string table;
    sa::bde::Database* db = nullptr;
    int mode = 0;
    std::unique_ptr<sa::bde::Cursor> cursor;
    // The objects sharing the cursor that hold the reservation (its row lock).
    int reservations = 0;
};

namespace {

std::vector<std::weak_ptr<ArchControl::Shared>>& sharedList();

}  // namespace

ArchControl::ArchControl(sa::bde::Database* database, short driverKind, const char* tableName,
                         short recordLength, short descriptionId)
    : m_tableName(tableName ? tableName : ""),
      m_db(database),
      m_driverKind(driverKind),
      m_recordLength(recordLength) {
    m_descLoaded = LoadFileDescription(descriptionId);
}

ArchControl::~ArchControl() = default;

bool ArchControl::LoadFileDescription(short id) {
    m_fields.clear();
    m_names.clear();
    if (id == 0) {
        m_names = {"NUM_REGS", "ULT_CLV", "BLOQUEO"};
        m_fields = {{nullptr, 35, 0, 4}, {nullptr, 35, 0, 4}, {nullptr, 6, 0, 1}};
        m_default = true;
    } else {
        std::string module =
            BaseLib::dllArchSys ? std::string(BaseLib::dllArchSys) : BaseLib::NombreModulo();
        auto resource = sa::erpfiles::readModuleResource(module, id);
        if (!resource)
            return false;
        sa::erpfiles::ResourceReader in(*resource);
        short count = 0;
        if (!in.int16(count) || count < 0)
            return false;
        for (short f = 0; f < count; ++f) {
            std::string_view name, second, third, rest;
            ZubCampo field{};
            if (!in.text(name) || !in.text(second) || !in.text(third) || !in.int16(field.tipo) ||
                !in.int16(field.valor2) || !in.int16(field.longitud) || !in.bytes(6, rest))
                return false;
            if (rest[5] != 0)
                continue;
            std::string upper(name);
            for (char& c : upper)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            m_names.push_back(upper);
            m_fields.push_back(field);
        }
        m_names.push_back("BLOQUEO");
        m_fields.push_back({nullptr, 6, 0, 1});
        m_default = false;
    }
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        m_fields[i].nombre = m_names[i].data();
    return true;
}

short ArchControl::Error(short code) {
    ZubMsgBoxError(ZUB_ERROR_TABLE, code, m_tableName.c_str(), 0);
    return 2;
}

short ArchControl::Abre() {
    m_mode = normalMode(m_mode);
    return Abre(m_mode);
}

short ArchControl::Abre(int mode) {
    if (!m_descLoaded)
        return 1;
    if (m_open) {
        if (mode == m_mode)
            return 0;
        Cierra(0);
    }
    if ((mode & ZUB_MODE_CREATE) == ZUB_MODE_CREATE)
        mode &= ~kCreateBits;
    for (const auto& weak : sharedList())
        if (auto shared = weak.lock())
            if (shared->db == m_db && shared->mode == mode &&
                ::strcasecmp(shared->table.c_str(), m_tableName.c_str()) == 0)
                m_shared = shared;
    m_mode = mode;
    if (!m_shared) {
        if (ExisteTabla() != 0) {
            Error(ZUB_ERR_OPEN_MISSING);
            return 1;
        }
        auto shared = std::make_shared<Shared>();
        shared->table = m_tableName;
        shared->db = m_db;
        shared->mode = mode;
        short opened;
        {
            sa::erpfiles::BdePreguntaIndice question(mode);
            opened = sa::bde::Cursor::open(m_db, m_tableName, mode == ZUB_MODE_SHARED_RO,
                                           shared->cursor);
        }
        if (opened != 0)
            return 1;
        auto& list = sharedList();
        std::erase_if(list, [](const auto& w) { return w.expired(); });
        list.push_back(shared);
        m_shared = shared;
    }
    m_open = true;
    if (IniValCmpos())
        First();
    return m_state;
}

short ArchControl::Cierra(short) {
    // The row lock is the cursor's, which other objects may share with a reservation
    // of their own: it goes when no sharer holds one any more, or with the cursor.
    if (m_reserved && m_shared && --m_shared->reservations == 0)
        m_shared->cursor->unlockAll();
    m_reserved = false;
    if (m_open) {
        m_open = false;
        m_shared.reset();
    }
    return 0;
}

bool ArchControl::Restaura() {
    return m_open || Abre() != 1;
}

void ArchControl::OlvidaBase() {
    Cierra(0);
    m_db = nullptr;
}

short ArchControl::ExisteTabla() {
    if (sa::bde::tableExists(m_db, m_tableName) != 0)
        return sa::bde::kTableNotFound;
    if (!server()) {
        std::string type;
        int level = 0;
        sa::bde::tableType(m_db, m_tableName, type, level);
        if (type != GetTableType())
            return sa::bde::kTableNotFound;
    }
    return 0;
}

bool ArchControl::server() const {
    return m_driverKind != ZUB_DRV_PARADOX && m_driverKind != ZUB_DRV_DBASE;
}

const char* ArchControl::GetTableType() const {
    if (m_driverKind == ZUB_DRV_PARADOX)
        return "PARADOX";
    if (m_driverKind == ZUB_DRV_DBASE)
        return "DBASE";
    return sa::bde::databaseDriverType(m_db).c_str();
}

sa::erpfiles::BdeReglas ArchControl::rules() const {
    // A control table writes an all-zero text as it is, on Oracle too.
    return {m_driverKind, m_level, false};
}

bool ArchControl::IniValCmpos() {
    if (!m_offsets.empty() && m_state != 2)
        return true;
    m_state = 0;
    m_offsets.assign(m_fields.size(), 0);
    short offset = 0;
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        m_offsets[i] = offset;
        offset = static_cast<short>(offset + m_fields[i].longitud);
    }
    m_recordLength = offset;
    std::string type;
    int level = 0;
    if (sa::bde::tableType(m_db, m_tableName, type, level) == 0)
        m_level = level;
    const auto& columns = m_shared->cursor->fields();
    m_columns.assign(m_fields.size(), -1);
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        for (std::size_t c = 0; c < columns.size(); ++c)
            if (::strcasecmp(columns[c].name.c_str(), m_names[i].c_str()) == 0) {
                m_columns[i] = static_cast<short>(c + 1);
                break;
            }
        if (m_columns[i] < 0) {
            m_state = 2;
            if (m_warnOnce && (m_mode & ZUB_MODE_SHARED_RW) == ZUB_MODE_SHARED_RW) {
                std::string text = "Falta alg\xFAn campo en el archivo: " + m_tableName;
                ZubMessageBox(text.c_str(), "Error en la estructura", 0, 0);
                m_warnOnce = false;
            }
        }
    }
    return true;
}

short ArchControl::First() {
    if (!Restaura())
        return 9990;
    m_shared->cursor->setToBegin();
    return m_shared->cursor->next();
}

bool ArchControl::readRow(sa::bde::Cursor& cursor, std::vector<char>& buffer) {
    buffer.assign(static_cast<std::size_t>(m_recordLength) + 1, 0);
    bool any = false;
    for (std::size_t i = 0; i + 1 < m_fields.size(); ++i) {
        std::vector<char> field(static_cast<std::size_t>(m_fields[i].longitud) + 1, 0);
        if (sa::erpfiles::bdeLeeCampo(cursor, m_columns[i], m_fields[i].tipo, m_fields[i].longitud,
                                      rules(), field.data())) {
            std::memcpy(buffer.data() + m_offsets[i], field.data(),
                        static_cast<std::size_t>(m_fields[i].longitud));
            any = true;
        }
    }
    buffer.resize(static_cast<std::size_t>(m_recordLength));
    return any;
}

short ArchControl::Lee(void* record) {
    if (!Restaura())
        return 1;
    sa::bde::Cursor& cursor = *m_shared->cursor;
    if ((cursor.hasCurrent() ? cursor.reread() : First()) != 0)
        return 1;
    std::vector<char> buffer;
    if (!readRow(cursor, buffer))
        return 1;
    std::memcpy(record, buffer.data(), static_cast<std::size_t>(m_recordLength));
    m_image = std::move(buffer);
    m_newRow = false;
    return 0;
}

short ArchControl::Esc(void* record) {
    if (!Restaura())
        return 1;
    sa::bde::Cursor& cursor = *m_shared->cursor;
    const char* bytes = static_cast<const char*>(record);
    // Only the columns whose bytes this object changed since it read or wrote the row
    // (all of them without that copy), and of those only the ones whose bytes also
    // differ from what the row reads as now: what another program wrote into the
    // others stays, and a NULL, a time of day or another program's value that reads as
    // these bytes is never written back converted. The row this object just made is
    // written whole.
    std::vector<bool> changed(m_fields.size(), true);
    const bool known = m_image.size() == static_cast<std::size_t>(m_recordLength);
    for (std::size_t i = 0; known && !m_newRow && i + 1 < m_fields.size(); ++i)
        changed[i] = std::memcmp(bytes + m_offsets[i], m_image.data() + m_offsets[i],
                                 static_cast<std::size_t>(m_fields[i].longitud)) != 0;
    bool candidates = false;
    for (std::size_t i = 0; i + 1 < m_fields.size(); ++i)
        candidates = candidates || changed[i];
    if (!m_newRow && candidates) {
        if ((cursor.hasCurrent() ? cursor.reread() : First()) != 0)
            return 1;
        std::vector<char> now;
        readRow(cursor, now);
        for (std::size_t i = 0; i + 1 < m_fields.size(); ++i)
            changed[i] =
                changed[i] && std::memcmp(bytes + m_offsets[i], now.data() + m_offsets[i],
                                          static_cast<std::size_t>(m_fields[i].longitud)) != 0;
    } else if (!cursor.hasCurrent() && First() != 0) {
        return 1;
    }
    for (std::size_t i = 0; i + 1 < m_fields.size(); ++i) {
        if (m_columns[i] < 1)
            return 1;
        if (!changed[i])
            continue;
        std::vector<char> field(static_cast<std::size_t>(m_fields[i].longitud) + 1, 0);
        std::memcpy(field.data(), bytes + m_offsets[i],
                    static_cast<std::size_t>(m_fields[i].longitud));
        if (sa::erpfiles::bdeEscCampo(cursor, m_columns[i], m_fields[i].tipo, m_fields[i].longitud,
                                      rules(), field.data()) != 0)
            return 1;
    }
    if (cursor.modify() != 0)
        return 1;
    m_image.assign(bytes, bytes + m_recordLength);
    m_newRow = false;
    return 0;
}

short ArchControl::bloqueoColumn() const {
    return m_columns.empty() ? short{-1} : m_columns.back();
}

bool ArchControl::Reserva(short on, unsigned char flag) {
    // On a server a flagged call only sees the row as other stations left it.
    if (flag != 0 && server()) {
        if (Restaura()) {
            sa::bde::Cursor& cursor = *m_shared->cursor;
            cursor.hasCurrent() ? cursor.reread() : First();
        }
        return true;
    }
    if (on == 0) {
        if (!m_reserved)
            return true;
        if (server()) {
            // BLOQUEO goes back to 0; the reservation stays while that is refused.
            sa::bde::Cursor& cursor = *m_shared->cursor;
            short result = cursor.hasCurrent() ? cursor.reread() : First();
            if (result == 0)
                result = releaseOnServer(cursor);
            m_reserved = result != 0 && result != sa::bde::kLockConflict;
            return !m_reserved;
        }
        if (m_shared && --m_shared->reservations == 0)
            m_shared->cursor->unlockRecord();
        m_reserved = false;
        return true;
    }
    // Every wait, the server's own lock waits included, ends at one bound from now.
    const std::int64_t bound = sa::bde::waitBound();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(bound);
    std::int64_t lockWait = bound;
    struct LockWait {
        sa::bde::Database* db;
        const std::int64_t& now;
        std::int64_t bound;
        ~LockWait() {
            if (now != bound)
                sa::bde::setLockWait(db, bound);
        }
    } restore{m_db, lockWait, bound};
    while (!m_reserved) {
        if (!Restaura())
            return false;
        sa::bde::Cursor& cursor = *m_shared->cursor;
        short result = cursor.hasCurrent() ? cursor.reread() : First();
        if (result == 0)
            result = server() ? reserveOnServer(cursor) : cursor.lockRecord();
        if (result >= 0x2800 && result <= 0x28FF) {
            // Another station holds the reservation: it is waited out, for so long.
            const auto now = std::chrono::steady_clock::now();
            if (now >= giveUp) {
                std::string text = "El archivo " + m_tableName +
                                   " est\xE1 reservado por otra estaci\xF3n, intente de nuevo";
                ZubMessageBox(text.c_str(), "RESERVA", 0, 0);
                return false;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - now).count();
            std::this_thread::sleep_for(
                std::chrono::milliseconds(std::min<std::int64_t>(100, left)));
            // A server's lock wait never outlasts what is left of the bound.
            const std::int64_t rest =
                std::max<std::int64_t>(1, std::chrono::duration_cast<std::chrono::milliseconds>(
                                              giveUp - std::chrono::steady_clock::now())
                                              .count());
            if (server() && rest + 250 < lockWait && sa::bde::setLockWait(m_db, rest) == 0)
                lockWait = rest;
            continue;
        }
        if (result != 0) {
            ZubMessageBox("Error al reservar", "RESERVA", 0, 0);
            return false;
        }
        m_reserved = true;
        if (!server())
            ++m_shared->reservations;
    }
    return true;
}

std::string ArchControl::holderKey() const {
    std::string key = m_tableName.substr(
        m_tableName.find('.') == std::string::npos ? 0 : m_tableName.find('.') + 1);
    for (char& c : key)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return key;
}

bool ArchControl::holderTable() {
    short exists = sa::bde::tableExists(m_db, kHolderTable);
    if (exists == 0)
        return true;
    if (exists != sa::bde::kTableNotFound)
        return false;
    // Made once for every station; one that makes it at the same moment finds it made.
    const bool atomic = sa::bde::ddlInTransaction(m_db) && sa::bde::beginTransaction(m_db) == 0;
    short made = sa::bde::executeStatement(
        m_db, std::string("CREATE TABLE ") + kHolderTable +
                  " (TABLA VARCHAR(64) NOT NULL, SESION VARCHAR(200) NOT NULL)");
    if (made == 0)
        made = sa::bde::executeStatement(m_db, std::string("CREATE UNIQUE INDEX ") + kHolderTable +
                                                   "_PRIMARIO ON " + kHolderTable + " (TABLA)");
    if (atomic) {
        if (made == 0)
            made = sa::bde::commitTransaction(m_db);
        else
            sa::bde::rollbackTransaction(m_db);
    }
    return made == 0 || sa::bde::tableExists(m_db, kHolderTable) == 0;
}

short ArchControl::recordedHolder(std::string& tag) {
    tag.clear();
    short exists = sa::bde::tableExists(m_db, kHolderTable);
    if (exists == sa::bde::kTableNotFound)
        return 0;
    if (exists != 0)
        return exists;
    std::unique_ptr<sa::bde::Cursor> rows;
    short result = sa::bde::Cursor::openStatement(
        m_db, std::string("SELECT SESION FROM ") + kHolderTable + " WHERE TABLA = ?",
        {{holderKey(), sa::bde::FieldType::Text}}, rows);
    if (result != 0)
        return result;
    if (rows->next() == 0) {
        sa::bde::Value value;
        rows->getField(1, value);
        if (const auto* text = std::get_if<std::string>(&value))
            tag = *text;
    }
    return 0;
}

short ArchControl::reserveOnServer(sa::bde::Cursor& cursor) {
    if (bloqueoValue(cursor) != 0)
        return takeOver(cursor);
    // BLOQUEO from 0 to 1 in one change that fails when another station got there
    // first, and the holder's row with it: the reservation outlives the server's short
    // locks and another station can tell whether its holder still runs.
    const bool recorded = holderTable();
    if (!recorded || sa::bde::beginTransaction(m_db) != 0) {
        m_holder.clear();
        return cursor.setFieldIf(bloqueoColumn(), std::int64_t{1}, std::int64_t{0});
    }
    const std::string tag = sa::bde::holderTag(m_db);
    short result = cursor.setFieldIf(bloqueoColumn(), std::int64_t{1}, std::int64_t{0});
    if (result == 0)
        result = sa::bde::executeStatement(
            m_db, std::string("DELETE FROM ") + kHolderTable + " WHERE TABLA = ?",
            {{holderKey(), sa::bde::FieldType::Text}});
    if (result == 0)
        result = sa::bde::executeStatement(
            m_db, std::string("INSERT INTO ") + kHolderTable + " (TABLA, SESION) VALUES (?, ?)",
            {{holderKey(), sa::bde::FieldType::Text}, {tag, sa::bde::FieldType::Text}});
    if (result == 0)
        result = sa::bde::commitTransaction(m_db);
    else
        sa::bde::rollbackTransaction(m_db);
    if (result != 0) {
        // The conditional change went back with the transaction: it is read again.
        cursor.reread();
        return result;
    }
    m_holder = tag;
    return 0;
}

short ArchControl::takeOver(sa::bde::Cursor& cursor) {
    // Only a holder proven gone gives its reservation up; one that runs, or that cannot
    // be told, is waited for.
    std::string holder;
    bool gone = false;
    if (recordedHolder(holder) != 0 || holder.empty() ||
        sa::bde::holderGone(m_db, holder, gone) != 0 || !gone)
        return sa::bde::kLockConflict;
    if (sa::bde::beginTransaction(m_db) != 0)
        return sa::bde::kLockConflict;
    const std::string tag = sa::bde::holderTag(m_db);
    std::int64_t changes = 0;
    // The holder's row changes hands only from the holder found gone: of two stations
    // taking over at once, one does.
    short result = sa::bde::executeStatement(
        m_db,
        std::string("UPDATE ") + kHolderTable + " SET SESION = ? WHERE TABLA = ? AND SESION = ?",
        {{tag, sa::bde::FieldType::Text},
         {holderKey(), sa::bde::FieldType::Text},
         {holder, sa::bde::FieldType::Text}},
        changes);
    if (result == 0 && changes != 1)
        result = sa::bde::kLockConflict;
    if (result == 0)
        result = cursor.setFieldIf(bloqueoColumn(), std::int64_t{1}, std::int64_t{1});
    if (result == 0)
        result = sa::bde::commitTransaction(m_db);
    else
        sa::bde::rollbackTransaction(m_db);
    if (result != 0) {
        cursor.reread();
        return result == sa::bde::kLockConflict || result == sa::bde::kSqlError
                   ? sa::bde::kLockConflict
                   : result;
    }
    m_holder = tag;
    return 0;
}

short ArchControl::releaseOnServer(sa::bde::Cursor& cursor) {
    if (m_holder.empty())
        return cursor.setFieldIf(bloqueoColumn(), std::int64_t{0},
                                 std::int64_t{bloqueoValue(cursor)});
    short result = sa::bde::beginTransaction(m_db);
    if (result != 0)
        return result;
    result =
        cursor.setFieldIf(bloqueoColumn(), std::int64_t{0}, std::int64_t{bloqueoValue(cursor)});
    if (result == 0)
        result = sa::bde::executeStatement(
            m_db, std::string("DELETE FROM ") + kHolderTable + " WHERE TABLA = ? AND SESION = ?",
            {{holderKey(), sa::bde::FieldType::Text}, {m_holder, sa::bde::FieldType::Text}});
    if (result == 0)
        result = sa::bde::commitTransaction(m_db);
    else
        sa::bde::rollbackTransaction(m_db);
    if (result != 0) {
        cursor.reread();
        return result;
    }
    m_holder.clear();
    return 0;
}

std::int64_t ArchControl::bloqueoValue(const sa::bde::Cursor& cursor) const {
    sa::bde::Value value;
    cursor.getField(bloqueoColumn(), value);
    // A number column holds it as a float; a blank one is 0.
    if (const auto* d = std::get_if<double>(&value))
        return static_cast<std::int64_t>(*d);
    if (const auto* n = std::get_if<std::int64_t>(&value))
        return *n;
    return 0;
}

short ArchControl::VerificaArchivo() {
    // Paradox and dBASE reservations are row locks, which end with the station that
    // held them; a server's BLOQUEO left at 1 is cleared when its recorded holder is
    // proven gone, or when none is recorded (another program set it), never while its
    // holder runs.
    if (Abre(m_mode) != 0)
        return 0;
    short cleared = 0;
    sa::bde::Cursor& cursor = *m_shared->cursor;
    if (server() && First() == 0) {
        const std::int64_t value = bloqueoValue(cursor);
        std::string holder;
        bool gone = false;
        const bool repairable =
            value != 0 && recordedHolder(holder) == 0 &&
            (holder.empty() || (sa::bde::holderGone(m_db, holder, gone) == 0 && gone));
        if (repairable) {
            std::string text = "Archivo " + m_tableName + ", error corregido";
            ZubMessageBox(text.c_str(), "Posible error de bloqueo", 0, 0);
            const bool transaction = sa::bde::beginTransaction(m_db) == 0;
            short result = cursor.setFieldIf(bloqueoColumn(), std::int64_t{0}, std::int64_t{value});
            if (result == 0 && !holder.empty())
                result = sa::bde::executeStatement(
                    m_db,
                    std::string("DELETE FROM ") + kHolderTable + " WHERE TABLA = ? AND SESION = ?",
                    {{holderKey(), sa::bde::FieldType::Text}, {holder, sa::bde::FieldType::Text}});
            if (transaction) {
                if (result == 0)
                    result = sa::bde::commitTransaction(m_db);
                else
                    sa::bde::rollbackTransaction(m_db);
            }
            if (result == 0)
                cleared = 1;
        }
    }
    Cierra(0);
    return cleared;
}

short ArchControl::CreaTabla() {
    std::vector<sa::bde::FieldDesc> fields;
    std::vector<sa::bde::IndexDesc> indexes;
    std::string table = m_tableName;
    std::size_t point = table.find('.');
    if (point != std::string::npos)
        table = table.substr(point + 1);
    // A server's control table has a first column CLAVE with a unique index.
    if (server()) {
        fields.push_back({"CLAVE", sa::bde::FieldType::Int16, 0});
        std::string index = table + "_PRIMARIO";
        std::replace(index.begin(), index.end(), '.', '_');
        indexes.push_back({index, {1}, true});
    }
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        const ZubCampo& f = m_fields[i];
        sa::bde::FieldDesc column;
        if (f.tipo == 40 ||
            !sa::erpfiles::bdeColumna(m_names[i].c_str(), f.tipo, f.longitud, true, column)) {
            Error(ZUB_ERR_CREATE_TYPE);
            return 1;
        }
        fields.push_back(column);
    }
    if (m_driverKind == ZUB_DRV_DBASE || m_driverKind == ZUB_DRV_ORACLE)
        fields = sa::bde::physicalFields(GetTableType(), kDbaseLevel, fields);
    short result =
        sa::bde::createTable(m_db, table, fields, indexes,
                             {GetTableType(), m_driverKind == ZUB_DRV_DBASE ? kDbaseLevel : 0});
    if (result == 0)
        return 0;
    Error(result == 0x2403 || result == 0x2B02   ? ZUB_ERR_OPEN_DENIED
          : result == 0x2405 || result == 0x2B05 ? ZUB_ERR_OPEN_MISSING
                                                 : ZUB_ERR_OPEN_MODE);
    return 1;
}

short ArchControl::CreaRegistroCtrl() {
    if (!Restaura())
        return 1;
    sa::bde::Cursor& cursor = *m_shared->cursor;
    cursor.clearRecord();
    // Column 1 (CLAVE on a server, else the first field), the first field and BLOQUEO
    // hold 0; the other columns stay blank.
    cursor.putField(1, std::int64_t{0});
    if (m_columns.size() > 0 && m_columns.front() > 0)
        cursor.putField(m_columns.front(), std::int64_t{0});
    cursor.putField(static_cast<int>(cursor.fields().size()), std::int64_t{0});
    if (bloqueoColumn() > 0)
        cursor.putField(bloqueoColumn(), std::int64_t{0});
    if (cursor.insert() != 0) {
        Cierra(0);
        return 1;
    }
    // The row is this object's own new one: a record written next is written whole.
    m_image.clear();
    m_newRow = true;
    return 0;
}

short ArchControl::Crea(int mode) {
    if (!m_descLoaded) {
        Error(ZUB_ERR_DESCRIPTION);
        return 1;
    }
    Cierra(0);
    m_mode = mode & ~kCreateBits;
    if (CreaTabla() != 0)
        return 1;
    return CreaRegistroCtrl();
}

short ArchControl::Borra() {
    Cierra(0);
    return sa::bde::deleteTable(m_db, m_tableName) == 0 ? 0 : 1;
}

short ArchControl::Renombra(const char* name) {
    if (name == nullptr || ExisteTabla() != 0)
        return 1;
    Cierra(0);
    if (sa::bde::renameTable(m_db, m_tableName, name) != 0)
        return 1;
    m_tableName = name;
    return 0;
}

bool ArchControl::CreaIdxPrimario() {
    // Paradox and dBASE control tables have no index: their single row needs none.
    if (!server())
        return true;
    if (m_open)
        Cierra(0);
    std::string table = m_tableName;
    std::size_t point = table.find('.');
    if (point != std::string::npos)
        table = table.substr(point + 1);
    std::string index = table + "_PRIMARIO";
    std::replace(index.begin(), index.end(), '.', '_');
    short result = sa::bde::addIndex(m_db, table, {index, {1}, true});
    return result == 0 || result == sa::bde::kIndexExists;
}

short ArchControl::Reestructura() {
    // The columns the table has now, read without opening it (an open would warn of
    // the very columns this adds).
    std::vector<sa::bde::FieldDesc> columns;
    if (sa::bde::tableFields(m_db, m_tableName, columns) != 0) {
        Error(ZUB_ERR_OPEN_MISSING);
        return 1;
    }
    std::vector<sa::bde::FieldDesc> missing;
    // BLOQUEO (the description's last field) does not count as missing.
    for (std::size_t i = 0; i + 1 < m_fields.size(); ++i) {
        bool present = false;
        for (const auto& c : columns)
            present = present || ::strcasecmp(c.name.c_str(), m_names[i].c_str()) == 0;
        if (present)
            continue;
        sa::bde::FieldDesc column;
        if (!sa::erpfiles::bdeColumna(m_names[i].c_str(), m_fields[i].tipo, m_fields[i].longitud,
                                      false, column)) {
            Error(ZUB_ERR_CREATE_TYPE);
            return 1;
        }
        missing.push_back(column);
    }
    if (missing.empty())
        return 0;
    Cierra(0);
    if (server()) {
        // A server adds columns only after the last: the table, of one row, is made
        // anew with the whole description (BLOQUEO last) and its row written back.
        const bool warn = m_warnOnce;
        m_warnOnce = false;
        m_offsets.clear();
        const bool rebuilt = Abre(m_mode) != 1 && RestEstruc();
        Cierra(0);
        m_warnOnce = warn;
        if (rebuilt)
            return 0;
        Error(ZUB_ERR_OPEN_MODE);
        return 1;
    }
    // The new columns go before the table's last one: BLOQUEO stays last.
    short result = sa::bde::addFields(m_db, m_tableName, missing, static_cast<int>(columns.size()));
    if (result == 0) {
        m_offsets.clear();
        return 0;
    }
    Error(result == 0x2403 || result == 0x2B02   ? ZUB_ERR_OPEN_DENIED
          : result == 0x2405 || result == 0x2B05 ? ZUB_ERR_OPEN_MISSING
                                                 : ZUB_ERR_OPEN_MODE);
    return 1;
}

bool ArchControl::RestEstruc() {
    if (m_state != 2)
        return true;
    std::vector<char> record(static_cast<std::size_t>(m_recordLength) + 1, 0);
    const bool read = Lee(record.data()) == 0;
    // Only a table that holds no row is made anew without one: a row that could not
    // be read would take its counters with it.
    if (!read && First() != sa::bde::kEndOfTable)
        return false;
    std::vector<sa::bde::FieldDesc> columns;
    if (sa::bde::tableFields(m_db, m_tableName, columns) != 0)
        return false;
    Cierra(0);
    const int mode = m_mode;
    // The old table is copied aside and deleted only once the new one holds its row, all
    // in one transaction where the database takes table changes into one: a station
    // that stops on the way leaves the old table (or, elsewhere, its copy) with the
    // counters.
    const std::string table = m_tableName.substr(
        m_tableName.find('.') == std::string::npos ? 0 : m_tableName.find('.') + 1);
    const std::string aside = table + "_BTO";
    const bool atomic = sa::bde::ddlInTransaction(m_db) && sa::bde::beginTransaction(m_db) == 0;
    auto failed = [&] {
        Cierra(0);
        if (atomic)
            sa::bde::rollbackTransaction(m_db);
        m_offsets.clear();
        return false;
    };
    if (sa::bde::tableExists(m_db, aside) == 0 && sa::bde::deleteTable(m_db, aside) != 0)
        return failed();
    if (sa::bde::createTable(m_db, aside, columns, {},
                             {GetTableType(), m_driverKind == ZUB_DRV_DBASE ? kDbaseLevel : 0}) !=
            0 ||
        sa::bde::executeStatement(m_db, "INSERT INTO " + aside + " SELECT * FROM " + table) != 0)
        return failed();
    if (Crea(mode) != 0)
        return failed();
    m_offsets.clear();
    if (Abre(mode) != 0 || (read && Esc(record.data()) != 0))
        return failed();
    Cierra(0);
    if (sa::bde::deleteTable(m_db, aside) != 0)
        return failed();
    if (atomic && sa::bde::commitTransaction(m_db) != 0) {
        m_offsets.clear();
        return false;
    }
    return Abre(mode) == 0;
}

namespace {

std::vector<std::weak_ptr<ArchControl::Shared>>& sharedList() {
    static std::vector<std::weak_ptr<ArchControl::Shared>> list;
    return list;
}

}  // namespace
