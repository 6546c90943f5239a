/*
 * Reads and appends the rows of an engine table as flat records, converting each field between its
 * column and its byte range in the record. The constructor copies the layout and opens the
 * database; Abre then opens the cursor, pairs fields with columns by name and sizes the record
 * buffer. The row and movement calls go through Restaura, which opens the table again when it is
 * closed. A refused layout blocks Abre, and with it those calls. The movements share m_atEnd,
 * which remembers that the last step ran off an end.
 */
#include "erpfiles/ArchBDE.h"

#include <strings.h>

#include <cstring>

#include "bde/BdeEngine.h"
#include "erpfiles/BaseLib.h"
#include "erpfiles/BdeCampos.h"
#include "erpfiles/ZubErr.h"
#include "erpfiles/ZubFil.h"

namespace {

constexpr int kCreateBits = 0x0300;
// The table level of the dBASE tables made here.
constexpr int kDbaseLevel = 5;

}  // namespace

ArchBDE::ArchBDE(const char* path, short count, const DESC_CAMPOS* fields)
    : m_mode(ZUB_MODE_SHARED_RW) {
    BaseLib::InicializaBDE();
    for (short i = 0; fields != nullptr && i < count; ++i) {
        m_names.push_back(fields[i].nombre ? fields[i].nombre : "");
        m_fields.push_back(fields[i]);
        // Whatever the caller put there is dropped; -1 means no column until IniValCmpos finds
        // one.
        m_fields.back().columna = -1;
        m_recordLength = static_cast<short>(m_recordLength + fields[i].longitud);
    }
    // The pointers are taken only once m_names has stopped growing, because a reallocation moves
    // the strings and would leave earlier pointers dangling.
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        m_fields[i].nombre = m_names[i].data();
    m_descLoaded = true;
    // A negative length would turn into a huge size when the field is copied, so the whole layout
    // is refused.
    for (const DESC_CAMPOS& field : m_fields)
        if (field.longitud < 0)
            m_descLoaded = false;
    split(path);
    // An alias of the engine is opened as such (no login, no temporary alias); any
    // other name is a folder.
    short opened =
        sa::bde::aliasDriverType(m_dbName)
            ? sa::bde::openAlias(m_dbName, "", &m_db)
            : sa::bde::openDatabase(m_dbName.empty() ? sa::bde::engineWorkDir() : m_dbName, &m_db);
    if (opened != 0)
        m_db = nullptr;
}

ArchBDE::ArchBDE(const char* path, short count, const DESC_CAMPOS* fields, short recordLength)
    : ArchBDE(path, count, fields) {
    // Every field is read into the record buffer at its offset: a record shorter than
    // the fields' extent cannot hold them, and such a description is refused.
    if (recordLength < m_recordLength)
        m_descLoaded = false;
    // A longer record gets a tail that no field covers and that Read leaves zeroed: with fields of
    // 4 and 10 bytes and a length of 20, bytes 14 to 19 are 0.
    m_recordLength = recordLength;
}

ArchBDE::~ArchBDE() {
    // The cursor has to go before the database it was opened on.
    Cierra();
    sa::bde::closeDatabase(m_db);
}

// Cuts at the last separator of either kind: "datos/CLIENTES" gives the database "datos" and the
// table "CLIENTES". Without a separator the database name stays empty, and unless that is an alias
// the constructor takes the engine's work folder.
void ArchBDE::split(const char* path) {
    std::string text = path ? path : "";
    std::size_t cut = text.find_last_of("/\\");
    m_tableName = cut == std::string::npos ? text : text.substr(cut + 1);
    m_dbName = cut == std::string::npos ? std::string() : text.substr(0, cut);
}

bool ArchBDE::ExisteArchivo() {
    return sa::bde::tableExists(m_db, m_tableName) == 0;
}

bool ArchBDE::CreaTabla() {
    std::vector<sa::bde::FieldDesc> columns;
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        const short t = m_fields[i].tipo;
        // Text is the starting type, and the last branch lists the codes that keep it. A code in
        // no branch, such as 25, returns false before the engine is asked to create anything.
        sa::bde::FieldDesc c{m_names[i], sa::bde::FieldType::Text, m_fields[i].longitud};
        if (t == 3)
            c.type = sa::bde::FieldType::Date;
        else if (t >= 4 && t <= 7)
            c.type = sa::bde::FieldType::Int16;
        else if ((t >= 8 && t <= 14) || t == 22 || t == 30 || t == 32)
            c.type = sa::bde::FieldType::Float;
        else if (t == 35 || t == 36)
            c.type = sa::bde::FieldType::Int32;
        else if (t == 37)
            c.type = sa::bde::FieldType::Memo;
        else if (!(t == 1 || t == 2 || (t >= 15 && t <= 21) || t == 23 || t == 24 || t == 31 ||
                   t == 33 || t == 34))
            return false;
        columns.push_back(c);
    }
    const bool dbase = m_driverKind == ZUB_DRV_DBASE;
    return sa::bde::createTable(
               m_db, m_tableName,
               sa::bde::physicalFields(GetTableType(), dbase ? kDbaseLevel : 0, columns), {},
               {GetTableType(), dbase ? kDbaseLevel : 0}) == 0;
}

unsigned char ArchBDE::Crea(short driverKind) {
    // Set before the table is made, because GetTableType and rules() both depend on it.
    m_driverKind = driverKind;
    if (ExisteArchivo()) {
        Cierra();
        if (sa::bde::deleteTable(m_db, m_tableName) != 0)
            return 0;
    }
    if (!m_descLoaded) {
        ZubMessageBox("Error al leer la descripci\xF3n del Archivo", "Zub Message", 0, 0);
        return 0;
    }
    CreaTabla();
    // A failed creation shows here, since Abre returns 0 when the table is not there.
    return Abre(m_mode);
}

unsigned char ArchBDE::Abre() {
    // Opening in create mode stores the mode without its create bits, which need not leave one of
    // the four named modes; such a value falls back to shared read and write.
    if (m_mode != ZUB_MODE_SHARED_RW && m_mode != ZUB_MODE_CREATE && m_mode != ZUB_MODE_SHARED_RO &&
        m_mode != ZUB_MODE_EXCLUSIVE)
        m_mode = ZUB_MODE_SHARED_RW;
    return Abre(m_mode);
}

unsigned char ArchBDE::Abre(int mode) {
    if (!m_descLoaded)
        return 0;
    // Asking for the current mode keeps the cursor and its position; another mode closes the table
    // and opens it anew.
    if (m_open) {
        if (mode == m_mode)
            return 1;
        Cierra();
    }
    if (!AbreArchivo(mode) || !IniValCmpos())
        return 0;
    m_record.assign(static_cast<std::size_t>(m_recordLength) + 1, 0);
    return 1;
}

unsigned char ArchBDE::AbreArchivo(int mode) {
    if ((mode & ZUB_MODE_CREATE) == ZUB_MODE_CREATE) {
        // Create mode empties an existing table rather than making one. This object's own cursor
        // is closed first so that it does not stand in the way.
        Cierra();
        if (sa::bde::emptyTable(m_db, m_tableName) != 0) {
            ZubMessageBox("La tabla est\xE1 siendo usada por otro usuario", "Bloqueo de Archivos",
                          0, 0);
            return 0;
        }
        mode &= ~kCreateBits;
    }
    // Kept without the create bits, so that a later reopening through Restaura does not empty the
    // table again.
    m_mode = mode;
    if (!ExisteArchivo())
        return 0;
    const bool exclusive = (mode & ZUB_MODE_EXCLUSIVE) == ZUB_MODE_EXCLUSIVE;
    if (sa::bde::Cursor::open(m_db, m_tableName, false, m_cursor, exclusive) != 0)
        return 0;
    m_open = true;
    m_atEnd = false;
    return 1;
}

sa::erpfiles::BdeReglas ArchBDE::rules() const {
    // dBASE's integers are numbers, the 32-bit ones below level 7; no Oracle rule.
    return {m_driverKind == ZUB_DRV_DBASE ? ZUB_DRV_DBASE : ZUB_DRV_PARADOX, m_level, false};
}

// The level is read at each opening, but offsets and column numbers are worked out once and kept.
// Lengths 4, 10 and 2 give the offsets 0, 4 and 14. Names match without regard to case, and column
// numbers start at 1.
bool ArchBDE::IniValCmpos() {
    std::string type;
    int level = 0;
    if (sa::bde::tableType(m_db, m_tableName, type, level) == 0)
        m_level = level;
    if (!m_offsets.empty())
        return true;
    short offset = 0;
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        m_offsets.push_back(offset);
        offset = static_cast<short>(offset + m_fields[i].longitud);
        const auto& columns = m_cursor->fields();
        for (std::size_t c = 0; c < columns.size(); ++c)
            if (::strcasecmp(columns[c].name.c_str(), m_names[i].c_str()) == 0) {
                m_fields[i].columna = static_cast<short>(c + 1);
                break;
            }
    }
    return true;
}

bool ArchBDE::Cierra() {
    m_cursor.reset();
    m_open = false;
    return true;
}

bool ArchBDE::Restaura() {
    return m_open || Abre() == 1;
}

bool ArchBDE::Read() {
    // Fields that cannot be read stay zero instead of showing the previous row's bytes. The result
    // is false only when no field could be read.
    std::memset(m_record.data(), 0, m_record.size());
    bool any = false;
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        // The extra byte leaves room for an ending zero; only longitud bytes are copied on, so the
        // next field is not touched.
        std::vector<char> field(static_cast<std::size_t>(m_fields[i].longitud) + 1, 0);
        if (sa::erpfiles::bdeLeeCampo(*m_cursor, m_fields[i].columna, m_fields[i].tipo,
                                      m_fields[i].longitud, rules(), field.data())) {
            std::memcpy(m_record.data() + m_offsets[i], field.data(),
                        static_cast<std::size_t>(m_fields[i].longitud));
            any = true;
        }
    }
    return any;
}

bool ArchBDE::LeeReg(void* record) {
    if (!Restaura() || !m_cursor->hasCurrent() || !Read())
        return false;
    std::memcpy(record, m_record.data(), static_cast<std::size_t>(m_recordLength));
    return true;
}

unsigned char ArchBDE::AgregaReg(const void* record) {
    if (!Restaura())
        return 0;
    const char* bytes = static_cast<const char*>(record);
    m_cursor->clearRecord();
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        // A field without a column refuses the whole record. The insert comes after the loop, so a
        // failure at any field adds no row.
        if (m_fields[i].columna < 1)
            return 0;
        std::vector<char> field(static_cast<std::size_t>(m_fields[i].longitud) + 1, 0);
        std::memcpy(field.data(), bytes + m_offsets[i],
                    static_cast<std::size_t>(m_fields[i].longitud));
        if (sa::erpfiles::bdeEscCampo(*m_cursor, m_fields[i].columna, m_fields[i].tipo,
                                      m_fields[i].longitud, rules(), field.data()) != 0)
            return 0;
    }
    return m_cursor->insert() == 0 ? 1 : 0;
}

short ArchBDE::First() {
    if (!Restaura())
        return 9990;
    m_atEnd = false;
    // The cursor is put before the first row, and next() then reads that row; Last mirrors this
    // from the other end.
    m_cursor->setToBegin();
    return m_cursor->next();
}

short ArchBDE::Last() {
    if (!Restaura())
        return 9990;
    m_atEnd = false;
    m_cursor->setToEnd();
    return m_cursor->prior();
}

short ArchBDE::Next() {
    // On a table of three rows, Next on row 3 returns kEndOfTable and stays on row 3; the Next
    // after that lands on row 1 and returns its result.
    if (m_atEnd) {
        m_atEnd = false;
        return First();
    }
    if (!Restaura())
        return 9990;
    short result = m_cursor->next();
    if (result == sa::bde::kEndOfTable) {
        // The cursor stays on the last row; the next step starts over.
        Last();
        // Set after Last(), which clears the flag itself.
        m_atEnd = true;
    }
    return result;
}

short ArchBDE::Prior() {
    // The flag does not say which end was passed. After Prior ran off the front this wraps to the
    // last row; after Next ran off the end it gives the last row once more.
    if (m_atEnd) {
        m_atEnd = false;
        return Last();
    }
    if (!Restaura())
        return 9990;
    short result = m_cursor->prior();
    if (result == sa::bde::kBeginOfTable) {
        First();
        m_atEnd = true;
    }
    return result;
}
