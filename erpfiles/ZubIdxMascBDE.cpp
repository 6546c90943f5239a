/*
 * Keeps a mask index as an engine table of two columns, mask text and record number, and answers
 * the index calls by moving that table's cursor. Abre creates the table when the mode asks for it,
 * opens it and has ActivaIndice select the index over both columns, which the searches, steps and
 * deletions then depend on. Those calls go through Restaura first, so a closed object reopens on
 * its next use. The current mask is held in m_cveText and mirrored in m_entry, as at most four
 * characters and a NUL.
 */
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "bde/BdeEngine.h"
#include "erpfiles/BaseLib.h"
#include "erpfiles/ZubErr.h"
#include "erpfiles/ZubIdxBDE.h"
#include "erpfiles/ZubUtil.h"

namespace {

constexpr int kCreateBits = 0x0300;
// Engine column numbers count from 1 and must follow the field order given in CreaTablaMasc.
constexpr short kMask = 1, kRecord = 2;
constexpr const char* kDbaseExpression = "MASCARA+STR(P_NUM_REG)";
constexpr int kDbaseLevel = 5;

// A record number as the column holds it: an integer, or a number (dBASE).
unsigned recordOf(const sa::bde::Value& value) {
    if (const auto* n = std::get_if<std::int64_t>(&value))
        return static_cast<unsigned>(*n);
    // The step through a 64-bit integer keeps a negative number defined: -1.0 becomes 4294967295,
    // while a direct cast from double to unsigned would be undefined.
    if (const auto* d = std::get_if<double>(&value))
        return static_cast<unsigned>(static_cast<std::int64_t>(*d));
    return 0;
}

}  // namespace

ZubIdxMascBDE::ZubIdxMascBDE(const char* name, short driverKind, short keyLength,
                             short descriptionId)
    : ZubIdxMascBDE(name, driverKind, keyLength, descriptionId, ZUB_KIND_DAT_BDE) {}

// Derived kinds enter here to hand the base their own kind code; the public constructor passes the
// plain data table's.
ZubIdxMascBDE::ZubIdxMascBDE(const char* name, short driverKind, short keyLength,
                             short descriptionId, short kindCode)
    : ZubDatBDE(name, nullptr, driverKind, keyLength, descriptionId, 0, kindCode) {
    m_longCve = keyLength;
    // The fixed layout: the mask and the record number it belongs to.
    freeFields();
    // The base's fields are released before m_campos is pointed at the new array, which would
    // otherwise lose them.
    m_campos = new ZubCampo[2];
    m_campos[0] = {ZubStrDup("MASCARA"), 2, 0, 4};
    m_campos[1] = {ZubStrDup("P_NUM_REG"), 35, 0, 4};
    m_numCampos = 2;
    // Four bytes of mask and four of record number.
    m_longReg = 8;
    m_descLoaded = true;
    std::memset(m_cveText, 0, sizeof m_cveText);
}

ZubIdxMascBDE::~ZubIdxMascBDE() = default;

bool ZubIdxMascBDE::CreaTablaMasc() {
    std::string table = m_tableName;
    std::size_t point = table.find('.');
    // The prefix up to the first point is dropped, and a point left in the index name becomes an
    // underscore: "dbo.MASC" gives table "MASC" and index "MASC_IDXMASK", and "x.a.b" gives "a.b"
    // and "a_b_IDXMASK".
    if (point != std::string::npos)
        table = table.substr(point + 1);
    std::string index = table + "_IDXMASK";
    std::size_t dot = index.find('.');
    if (dot != std::string::npos)
        index[dot] = '_';
    std::vector<sa::bde::FieldDesc> fields = {{"MASCARA", sa::bde::FieldType::Text, 4},
                                              {"P_NUM_REG", sa::bde::FieldType::Int32, 0}};
    sa::bde::IndexDesc mask;
    sa::bde::TableOptions options;
    if (m_tipoDrv == ZUB_DRV_DBASE) {
        // dBASE: the tag IDXMASK, an expression index that repeats.
        fields = sa::bde::physicalFields("DBASE", kDbaseLevel, fields);
        mask = {table, {}, false, false, "IDXMASK", kDbaseExpression};
        options = {"DBASE", kDbaseLevel};
    } else {
        // Paradox: the primary key; a server: a unique index.
        mask = {index, {kMask, kRecord}, true, m_tipoDrv == ZUB_DRV_PARADOX};
        fields = sa::bde::physicalFields(GetTableType(), 0, fields);
    }
    // True means the creation failed; Abre turns it into its result 1.
    return sa::bde::createTable(m_db, table, fields, {mask}, options) != 0;
}

short ZubIdxMascBDE::Abre() {
    return Abre(m_mode);
}

// Returns 0 when the table is ready and 1 on failure. An object already open returns 0 at once,
// whatever mode is passed.
short ZubIdxMascBDE::Abre(int mode) {
    if (m_open)
        return 0;
    if ((mode & ZUB_MODE_CREATE) == ZUB_MODE_CREATE) {
        if (CreaTablaMasc())
            return 1;
        // The table now exists, so the creation bits are removed and AbreArchivo gets a plain
        // opening mode.
        mode &= ~kCreateBits;
    }
    if (!AbreArchivo(mode))
        return 1;
    IniValCmpos();
    if (!ActivaIndice())
        return 1;
    m_status = 0;
    return m_open ? 0 : 1;
}

bool ZubIdxMascBDE::ActivaIndice() {
    if (m_table == nullptr || m_table->indexes().empty()) {
        Cierra(0);
        return false;
    }
    // A dBASE index is recognised by its key expression, ignoring case; for the other drivers the
    // column list must be exactly mask, then record number. An index on the same columns in
    // reverse order does not match.
    for (const auto& index : m_table->indexes()) {
        const bool matches = m_tipoDrv == ZUB_DRV_DBASE
                                 ? ::strcasecmp(index.expression.c_str(), kDbaseExpression) == 0
                                 : index.fields == std::vector<int>{kMask, kRecord};
        if (matches)
            return m_table->switchToIndex(index.tag.empty() ? index.name : index.tag, false) == 0;
    }
    return false;
}

short ZubIdxMascBDE::Crea(int mode) {
    return Abre(mode);
}

short ZubIdxMascBDE::Borra() {
    return 0;
}

short ZubIdxMascBDE::Renombra(const char*) {
    return 0;
}

bool ZubIdxMascBDE::Reserva(unsigned, short, unsigned char) {
    return true;
}

bool ZubIdxMascBDE::Restaura() {
    return m_open || Abre() == 0;
}

// Dropping m_table releases the cursor, so m_open must turn false with it: Restaura reopens only
// when the flag is false, and the callers then use m_table without testing it.
short ZubIdxMascBDE::Cierra(short) {
    m_table.reset();
    m_active = nullptr;
    m_open = false;
    return 0;
}

short ZubIdxMascBDE::Reindexa() {
    return Restaura() && sa::bde::rebuildIndexes(m_db, m_tableName) == 0;
}

char* ZubIdxMascBDE::RetCve() {
    return m_cveText;
}

// Takes the mask from the cursor's row. Clearing five bytes and copying at most four leaves the
// text ended by a NUL, and with no current row the key becomes empty.
void ZubIdxMascBDE::currentMask() {
    sa::bde::Value value;
    std::memset(m_cveText, 0, 5);
    if (m_table && m_table->hasCurrent() && m_table->getField(kMask, value) == 0)
        if (const auto* text = std::get_if<std::string>(&value))
            std::memcpy(m_cveText, text->data(), std::min<std::size_t>(text->size(), 4));
    std::memcpy(m_entry, m_cveText, 5);
}

// Positions on the mask alone, the first column of the index, and delivers the row's number
// through record, which holds 4294967295 when no row can be read. The searched mask becomes the
// current key whether or not a row was found.
bool ZubIdxMascBDE::Busca(const char* key, unsigned* record, unsigned char) {
    if (Restaura()) {
        m_table->clearRecord();
        if (m_table->putField(kMask, std::string(key, ::strnlen(key, 4))) != 0)
            return false;
        m_table->setToKey(1, true);
        *record = static_cast<unsigned>(-1);
        if (m_table->next() == 0) {
            sa::bde::Value value;
            m_table->getField(kRecord, value);
            *record = recordOf(value);
        }
    }
    std::memset(m_cveText, 0, 5);
    std::memcpy(m_cveText, key, ::strnlen(key, 4));
    std::memcpy(m_entry, m_cveText, 5);
    return false;
}

bool ZubIdxMascBDE::BuscaPrimeraParcial(const char* key, unsigned* record, short) {
    return Busca(key, record, 0);
}

bool ZubIdxMascBDE::BuscaUltimaParcial(const char* key, unsigned* record, short) {
    return Busca(key, record, 0);
}

// Direction 1 steps forward and 0 backward; other values are refused before the table is touched.
// A *record of 0 starts from the first or last row instead of the cursor's place.
bool ZubIdxMascBDE::Mueve(unsigned* record, short direction) {
    if (direction != 0 && direction != 1)
        return false;
    bool moved = false;
    if (Restaura()) {
        if (*record != 0) {
            short result = direction == 1 ? m_table->next() : m_table->prior();
            if (result == 0)
                moved = true;
            else if (result == sa::bde::kEndOfTable) {
                // Stepping past the last row wraps the cursor to the first, and past the first to
                // the last. The result stays false and *record keeps its value, but currentMask
                // below reads the row wrapped to.
                m_table->setToBegin();
                m_table->next();
            } else if (result == sa::bde::kBeginOfTable) {
                m_table->setToEnd();
                m_table->prior();
            }
        } else {
            direction == 1 ? m_table->setToBegin() : m_table->setToEnd();
            moved = (direction == 1 ? m_table->next() : m_table->prior()) == 0;
        }
        if (moved) {
            sa::bde::Value value;
            m_table->getField(kRecord, value);
            *record = recordOf(value);
        }
        currentMask();
    }
    return moved;
}

bool ZubIdxMascBDE::Alta(const char* key, unsigned record) {
    if (!Restaura())
        return false;
    m_table->clearRecord();
    m_table->putField(kMask, std::string(key, ::strnlen(key, 4)));
    m_table->putField(kRecord, std::int64_t{record});
    if (m_table->insert() != 0)
        return false;
    // The current key changes only after the insertion succeeds. A repeated pair is refused by the
    // unique index of Paradox and the servers, while the dBASE index accepts it.
    std::memset(m_cveText, 0, 5);
    std::memcpy(m_cveText, key, ::strnlen(key, 4));
    std::memcpy(m_entry, m_cveText, 5);
    return true;
}

bool ZubIdxMascBDE::Baja(const char* key, unsigned record) {
    if (!Restaura())
        return false;
    m_table->clearRecord();
    m_table->putField(kMask, std::string(key, ::strnlen(key, 4)));
    m_table->putField(kRecord, std::int64_t{record});
    // Both columns must match, so other records that share the mask keep their rows.
    if (m_table->findKey(2) != 0)
        return false;
    return m_table->remove() == 0;
}
