#include "erpfiles/ArchControl.h"

#include <strings.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "bde/BdeEngine.h"
#include "erpfiles/BaseLib.h"
#include "erpfiles/BdeCampos.h"
#include "erpfiles/ModuleResources.h"
#include "erpfiles/ZubErr.h"
#include "erpfiles/ZubUtil.h"

namespace {

constexpr int kCreateBits = 0x0300;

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
        if (sa::bde::Cursor::open(m_db, m_tableName, mode == ZUB_MODE_SHARED_RO, shared->cursor) !=
            0)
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

short ArchControl::ExisteTabla() {
    return sa::bde::tableExists(m_db, m_tableName) == 0 ? 0 : sa::bde::kTableNotFound;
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
                std::string text = "Falta algún campo en el archivo: " + m_tableName;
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

short ArchControl::Lee(void* record) {
    if (!Restaura())
        return 1;
    sa::bde::Cursor& cursor = *m_shared->cursor;
    if ((cursor.hasCurrent() ? cursor.reread() : First()) != 0)
        return 1;
    std::vector<char> buffer(static_cast<std::size_t>(m_recordLength) + 1, 0);
    bool any = false;
    for (std::size_t i = 0; i + 1 < m_fields.size(); ++i) {
        std::vector<char> field(static_cast<std::size_t>(m_fields[i].longitud) + 1, 0);
        if (sa::erpfiles::bdeLeeCampo(cursor, m_columns[i], m_fields[i].tipo, m_fields[i].longitud,
                                      m_driverKind, field.data())) {
            std::memcpy(buffer.data() + m_offsets[i], field.data(),
                        static_cast<std::size_t>(m_fields[i].longitud));
            any = true;
        }
    }
    if (!any)
        return 1;
    std::memcpy(record, buffer.data(), static_cast<std::size_t>(m_recordLength));
    return 0;
}

short ArchControl::Esc(void* record) {
    if (!Restaura())
        return 1;
    sa::bde::Cursor& cursor = *m_shared->cursor;
    if (!cursor.hasCurrent() && First() != 0)
        return 1;
    const char* bytes = static_cast<const char*>(record);
    for (std::size_t i = 0; i + 1 < m_fields.size(); ++i) {
        if (m_columns[i] < 1)
            return 1;
        std::vector<char> field(static_cast<std::size_t>(m_fields[i].longitud) + 1, 0);
        std::memcpy(field.data(), bytes + m_offsets[i],
                    static_cast<std::size_t>(m_fields[i].longitud));
        if (sa::erpfiles::bdeEscCampo(cursor, m_columns[i], m_fields[i].tipo, m_fields[i].longitud,
                                      m_driverKind, field.data()) != 0)
            return 1;
    }
    return cursor.modify() == 0 ? 0 : 1;
}

bool ArchControl::Reserva(short on, unsigned char) {
    if (on == 0) {
        if (!m_reserved)
            return true;
        if (m_shared && --m_shared->reservations == 0)
            m_shared->cursor->unlockRecord();
        m_reserved = false;
        return true;
    }
    while (!m_reserved) {
        if (!Restaura())
            return false;
        sa::bde::Cursor& cursor = *m_shared->cursor;
        short result = cursor.hasCurrent() ? cursor.reread() : First();
        if (result == 0)
            result = cursor.lockRecord();
        if (result >= 0x2800 && result <= 0x28FF) {
            // Another station holds the reservation: it is waited out.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        if (result != 0) {
            ZubMessageBox("Error al reservar", "RESERVA", 0, 0);
            return false;
        }
        m_reserved = true;
        ++m_shared->reservations;
    }
    return true;
}

short ArchControl::VerificaArchivo() {
    // The Paradox kind's reservation is the engine's row lock, which ends with the
    // station that held it: there is never a left-over reservation to clear.
    return 0;
}

short ArchControl::CreaTabla() {
    std::vector<sa::bde::FieldDesc> fields;
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        const ZubCampo& f = m_fields[i];
        sa::bde::FieldDesc column{m_names[i], sa::bde::FieldType::Text, f.longitud};
        switch (f.tipo) {
            case 3:
                column.type = sa::bde::FieldType::Timestamp;
                break;
            case 4:
            case 5:
            case 6:
            case 7:
                column.type = sa::bde::FieldType::Int16;
                break;
            case 35:
            case 36:
                column.type = sa::bde::FieldType::Int32;
                break;
            case 37:
                column.type = sa::bde::FieldType::Memo;
                break;
            default:
                if (f.tipo == 8 || (f.tipo >= 9 && f.tipo <= 14) || f.tipo == 22 || f.tipo == 30 ||
                    f.tipo == 32)
                    column.type = sa::bde::FieldType::Float;
                else if (!sa::erpfiles::bdeTieneColumna(f.tipo) || f.tipo == 40) {
                    Error(ZUB_ERR_CREATE_TYPE);
                    return 1;
                }
                break;
        }
        fields.push_back(column);
    }
    short result = sa::bde::createTable(m_db, m_tableName, fields, {});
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
    cursor.putField(1, std::int64_t{0});
    cursor.putField(static_cast<int>(cursor.fields().size()), std::int64_t{0});
    if (cursor.insert() != 0) {
        Cierra(0);
        return 1;
    }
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
    // A Paradox control table has no index: its single row needs none.
    return true;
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
    bool read = Lee(record.data()) == 0;
    Cierra(0);
    int mode = m_mode;
    if (Crea(mode) != 0)
        return false;
    m_offsets.clear();
    if (Abre(mode) != 0)
        return false;
    return !read || Esc(record.data()) == 0;
}

namespace {

std::vector<std::weak_ptr<ArchControl::Shared>>& sharedList() {
    static std::vector<std::weak_ptr<ArchControl::Shared>> list;
    return list;
}

}  // namespace
