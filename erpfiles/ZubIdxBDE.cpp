/*
 * Keeps a table's index through the database engine: a description such as A+B is resolved to
 * table columns, the engine index over them is found or added, and searches position the table's
 * cursor by it. CreaArrCmposIdx must fill the positions before any key is built, and Restaura
 * leads there through Abre. A search turns key bytes into field values with ArmaLlave, moves the
 * cursor, then rebuilds the row's key with CopiaClave and compares the two. Paradox and dBASE
 * tables are searched by cursor, while servers get SQL statements for partial keys. The data table
 * object is shared state: moves and closes here act on it.
 */
#include "erpfiles/ZubIdxBDE.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "bde/BdeEngine.h"
#include "erpfiles/BaseLib.h"
#include "erpfiles/ZubErr.h"
#include "erpfiles/ZubUtil.h"

namespace {

// Null gives an empty string. The cast to unsigned char is needed because toupper is undefined for
// negative char values.
std::string upper(const char* text) {
    std::string s = text ? text : "";
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

ZubIdxBDE::ZubIdxBDE(ZubDatBDE* dataTable, const char* indexName, const char* keyDescription,
                     short keyLength)
    : ZubIdx(indexName, keyLength), m_description(upper(keyDescription)), m_data(dataTable) {
    m_tipoDrv = dataTable ? dataTable->GetTipoDrv() : 0;
    // A length out of range is only remembered here. Abre and Crea report it, Restaura goes
    // through Abre for the same reason, and CopiaClave refuses to build a key.
    m_badKey = keyLength < 1 || keyLength > kMaxKey;
}

ZubIdxBDE::~ZubIdxBDE() = default;

short ZubIdxBDE::TipoFile() {
    return ZUB_KIND_IDX_BDE;
}

// Turns the description into two parallel lists: m_positions indexes the field array, with -2 for
// NUM_REG, and m_numbers holds the table columns. A name that matches no field adds nothing to
// either list, and the result is true as soon as one name was resolved.
bool ZubIdxBDE::CreaArrCmposIdx() {
    // The description's fields come before a TAB; a dBASE key expression after it.
    std::size_t tab = m_description.find('\t');
    // For "A+B", TAB, "F(A)+B", the expression becomes "F(A)+B" and both the description and the
    // fields text become "A+B". The TAB is gone afterwards, so a later call leaves this split
    // alone.
    if (tab != std::string::npos) {
        m_expression = m_description.substr(tab + 1);
        m_description.resize(tab);
        m_fieldsText = m_description;
    } else if (m_fieldsText.empty()) {
        // Filled only while empty: for dBASE the description is overwritten with the key
        // expression below, so a second resolution must still find the field list here.
        m_fieldsText = m_description;
    }
    if (m_resolved)
        return true;
    m_positions.clear();
    m_numbers.clear();
    std::size_t at = 0;
    // With "A+B" the first pass takes "A" and sets at to 2, the second takes "B", finds no further
    // plus and ends.
    while (at <= m_fieldsText.size()) {
        std::size_t plus = m_fieldsText.find('+', at);
        std::string name =
            m_fieldsText.substr(at, plus == std::string::npos ? std::string::npos : plus - at);
        if (::strcasecmp(name.c_str(), "NUM_REG") == 0) {
            m_positions.push_back(-2);
            m_numbers.push_back(std::max<short>(m_data->NumRegColumn(), 1));
        } else {
            for (short i = 0; i < m_data->GetNumCampos(); ++i)
                if (::strcasecmp(m_data->GetCampos()[i].nombre, name.c_str()) == 0) {
                    m_positions.push_back(i);
                    m_numbers.push_back(m_data->ColumnaTabla(i));
                    break;
                }
        }
        if (plus == std::string::npos)
            break;
        at = plus + 1;
    }
    // A dBASE table's index is its key expression.
    if (m_tipoDrv == ZUB_DRV_DBASE)
        m_description = m_expression.empty() ? m_fieldsText : m_expression;
    m_resolved = !m_positions.empty();
    return m_resolved;
}

// Looks for an engine index that fits the description and keeps its name and tag for switchIndex.
// An active query has no index to look for, so it counts as found and leaves both names as they
// were.
bool ZubIdxBDE::BuscaNomIdx() {
    if (m_data->queryActive())
        return true;
    // Remembers whether the table was opened here, so that a table the caller already had open
    // stays open at the end.
    bool opened = false;
    if (!m_data->IsOpen()) {
        if (m_data->Abre() != 0)
            return false;
        opened = true;
    }
    bool found = false;
    if (CreaArrCmposIdx() && m_data->GetTableCursor()) {
        // The lists must be equal in length and order: an index over columns 1, 2, 3 does not
        // serve a key over 1, 2, and neither does one over 2, 1.
        std::vector<int> wanted(m_numbers.begin(), m_numbers.end());
        for (const auto& index : m_data->GetTableCursor()->indexes()) {
            const bool matches =
                m_tipoDrv == ZUB_DRV_DBASE
                    ? ::strcasecmp(index.expression.c_str(), m_description.c_str()) == 0
                    : index.fields == wanted;
            if (matches) {
                m_indexName = index.name;
                m_indexTag = index.tag;
                found = true;
                break;
            }
        }
    }
    if (opened)
        m_data->Cierra(0);
    return found;
}

// Makes sure the engine has an index for this key: one that already fits is accepted under
// whatever name it has, otherwise a new one is added. The name is the file name without its path,
// plus the company number.
bool ZubIdxBDE::AddIndex() {
    std::string name = m_name ? m_name : "";
    std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    // Company 3 gives "03", so "CLI" becomes "CLI03". A name that already contains "03" anywhere
    // is left as it is.
    char company[8];
    std::snprintf(company, sizeof company, "%02d", BaseLib::num_emp);
    if (name.find(company) == std::string::npos)
        name += company;
    if (m_data->Abre() != 0)
        return false;
    // Besides searching, this call resolves the description, and so fills m_numbers, which is read
    // just below. The order of the two must stay.
    const bool found = BuscaNomIdx();
    if (found)
        return true;
    std::vector<int> fields;
    for (short n : m_numbers)
        fields.push_back(n);
    m_data->Cierra(0);
    // No index is attempted when no field was resolved or when a field has no column in the table,
    // which shows as -1.
    if (fields.empty() || std::find(fields.begin(), fields.end(), -1) != fields.end())
        return false;
    // No secondary index of the engine is unique: a file holds rows that no index
    // entry of the ERP's own files would (a document's lines share its header's key
    // fields), and the key check of Alta, under the data file's reservation, keeps the
    // keys of a unique index apart.
    const bool unique = false;
    sa::bde::IndexDesc index;
    if (m_tipoDrv == ZUB_DRV_DBASE) {
        // A tag of the table's production index, over the key expression.
        std::string table = m_data->GetTableName();
        index = {table, {}, false, false, name, m_description};
    } else {
        // The first point becomes an underscore, so "CLI.IDX03" is added as "CLI_IDX03". The dBASE
        // tag above keeps its name unchanged.
        std::size_t point = name.find('.');
        if (point != std::string::npos)
            name[point] = '_';
        index = {name, fields, unique, false};
    }
    short result = sa::bde::addIndex(m_data->GetDBHandle(), m_data->GetTableName(), index);
    // The next use resolves the fields again and does not rely on column numbers read before the
    // index was added.
    m_resolved = false;
    // An index of that name already being there counts as success, so repeated creation does no
    // harm to the result.
    return result == 0 || result == sa::bde::kIndexExists;
}

// Returns 0 when the index is ready and 1 on failure. The data table is restored first, because
// both the field list and the list of engine indexes are read from it.
short ZubIdxBDE::Abre() {
    if (m_badKey) {
        report(ZUB_ERR_DESCRIPTION, 48);
        return 1;
    }
    if (!m_data || !m_data->Restaura())
        return 1;
    m_open = CreaArrCmposIdx() && BuscaNomIdx();
    if (!m_open) {
        report(ZUB_ERR_OPEN_MISSING, 48);
        return 1;
    }
    m_status = 0;
    return 0;
}

short ZubIdxBDE::Abre(int mode) {
    // Compares against the whole mask, so a mode with just some of the creation bits set opens the
    // index and does not create it.
    if ((mode & ZUB_MODE_CREATE) == ZUB_MODE_CREATE)
        return Crea(mode);
    return Abre();
}

short ZubIdxBDE::Crea(int) {
    if (m_badKey) {
        report(ZUB_ERR_DESCRIPTION, 48);
        return 1;
    }
    return AddIndex() ? 0 : 1;
}

short ZubIdxBDE::Borra() {
    if (BuscaNomIdx())
        sa::bde::deleteIndex(m_data->GetDBHandle(), m_data->GetTableName(),
                             m_indexTag.empty() ? m_indexName : m_indexTag);
    return 0;
}

short ZubIdxBDE::Renombra(const char*) {
    return 0;
}

bool ZubIdxBDE::Reserva(unsigned, short, unsigned char) {
    return false;
}

// Called at the start of the searches and moves to bring the index back into use. True means the
// caller may go on.
bool ZubIdxBDE::Restaura() {
    if (m_badKey)
        return Abre() == 0;
    // A SQL source is accepted without looking at m_open or at the state of the table.
    if (m_data && m_data->IsSQL())
        return true;
    if (m_open && m_data->IsOpen())
        return true;
    return Abre() == 0;
}

short ZubIdxBDE::Cierra(short) {
    // The flag is cleared before the data table is closed, so a second call closes nothing more.
    // Dropping m_resolved makes the next Abre read the field positions afresh.
    if (m_open) {
        m_open = false;
        m_resolved = false;
        m_data->Cierra(0);
    }
    return 0;
}

bool ZubIdxBDE::ExisteArchivo() {
    return m_data && m_data->ExisteArchivo() && BuscaNomIdx();
}

// Here 1 means success and 0 failure, the opposite of Abre and Crea.
short ZubIdxBDE::Reindexa() {
    return m_data && sa::bde::rebuildIndexes(m_data->GetDBHandle(), m_data->GetTableName()) == 0;
}

// Replaces the key description and brings the engine's index in line with it. As in Reindexa, a
// nonzero result means success.
short ZubIdxBDE::RestructuraIdx(char* description) {
    m_description = upper(description);
    // Must be emptied, since CreaArrCmposIdx takes over a description without a TAB only when this
    // text is empty. Otherwise the old fields would be resolved again.
    m_fieldsText.clear();
    m_expression.clear();
    m_indexName.clear();
    m_indexTag.clear();
    m_resolved = false;
    // AddIndex leaves the fields unresolved after adding, so they are resolved once more, and the
    // last call picks up the name and tag of the index now in place.
    return AddIndex() && CreaArrCmposIdx() && BuscaNomIdx();
}

// Without a data table the result is -1 as unsigned, the largest value, which keeps it apart from
// record 0.
unsigned ZubIdxBDE::RetReg() {
    return m_data ? static_cast<unsigned>(m_data->CurrentRecord()) : static_cast<unsigned>(-1);
}

// Saves the current key for RestPos. After a failed operation the earlier saved key is kept.
void ZubIdxBDE::GrabaStatus() {
    if (m_status == 0)
        std::memcpy(m_savedKey, m_cveText, sizeof m_savedKey);
}

// Searches the saved key again without asking for an exact match: a neighbouring row, reported
// through a nonzero record, is good enough for status 0. So is an empty saved key, which means
// there was no position to restore.
short ZubIdxBDE::RestPos() {
    unsigned record = 0;
    bool found = Busca(m_savedKey, &record, 0);
    m_status = found || record != 0 || m_savedKey[0] == 0 ? 0 : 1;
    return m_status;
}

// Puts the table's cursor in this index's order. With keepCurrent the present row is kept,
// provided the cursor has one. The tag is preferred to the name when the engine gave one.
bool ZubIdxBDE::switchIndex(bool keepCurrent) {
    if (m_data->queryActive())
        return true;
    sa::bde::Cursor* cursor = m_data->GetHandle();
    if (cursor == nullptr)
        return false;
    const std::string& name = m_indexTag.empty() ? m_indexName : m_indexTag;
    return cursor->switchToIndex(name, keepCurrent && cursor->hasCurrent()) == 0;
}

// Builds the key of the current row from its fields, in the byte form that ArmaLlave and
// condiciones read back. m_entry holds the whole binary key and m_cveText its leading text. A
// change to the layout has to be made in all three methods.
bool ZubIdxBDE::CopiaClave() {
    if (!m_resolved || m_badKey)
        return false;
    // Cleared first, so that a field that cannot be read leaves an empty entry and not the key of
    // an earlier row.
    std::memset(m_entry, 0, static_cast<std::size_t>(m_longCve) + 1);
    std::string key;
    for (std::size_t k = 0; k < m_positions.size(); ++k) {
        const short pos = m_positions[k];
        if (pos == -2) {
            // The record number takes four bytes, most significant first: 258 becomes 00 01 02 in
            // the last three bytes after a leading 00. Compared byte by byte, the numbers then
            // keep their order.
            std::uint32_t n = static_cast<std::uint32_t>(m_data->GetNumReg(1));
            for (int shift = 24; shift >= 0; shift -= 8)
                key += static_cast<char>((n >> shift) & 0xFF);
            continue;
        }
        const short length = m_data->GetCampos()[pos].longitud;
        const short type = m_data->GetTipoCampo(pos);
        std::vector<char> field(static_cast<std::size_t>(length) + 1, 0);
        if (m_data->LeeCampo(field.data(), pos) != 0)
            return false;
        std::string bytes(field.data(), static_cast<std::size_t>(length));
        // The field holds day, month, year and the key year, month, day: 15 March 2024 goes from
        // 15, 3, 124 to 124, 3, 15. The integer types below are reversed for the same reason, so
        // that the most significant byte is compared first.
        if (type == 3 && length >= 3)
            bytes = {bytes[2], bytes[1], bytes[0]};
        else if (type == 5 || type == 7 || type == 35 || type == 36)
            bytes = std::string(bytes.rbegin(), bytes.rend());
        key += bytes;
    }
    // Pads a short key with zero bytes and cuts a long one, so that comparisons over m_longCve
    // bytes have a fixed length.
    key.resize(static_cast<std::size_t>(m_longCve), '\0');
    std::memcpy(m_entry, key.data(), key.size());
    m_entry[m_longCve] = 0;
    std::memset(m_cveText, 0, sizeof m_cveText);
    // Copies up to the first zero byte only. A text field followed by record number 5 therefore
    // gives just the text, because the number starts with zero bytes.
    std::memcpy(m_cveText, key.data(), ::strnlen(key.data(), key.size()));
    return true;
}

// The reverse of CopiaClave: cuts the key into fields, puts each back into the table's byte order
// and writes it into the cleared record, from which the cursor then searches. The offset must
// advance by the same widths CopiaClave used.
bool ZubIdxBDE::ArmaLlave(const char* key) {
    sa::bde::Cursor* cursor = m_data->GetHandle();
    if (cursor == nullptr)
        return false;
    cursor->clearRecord();
    std::size_t at = 0;
    for (std::size_t k = 0; k < m_positions.size(); ++k) {
        const short pos = m_positions[k];
        if (pos == -2) {
            std::uint32_t n = 0;
            for (int b = 0; b < 4; ++b)
                n = (n << 8) | static_cast<unsigned char>(key[at + static_cast<std::size_t>(b)]);
            at += 4;
            if (!m_data->PutNumReg(n))
                return false;
            continue;
        }
        const short length = m_data->GetCampos()[pos].longitud;
        const short type = m_data->GetTipoCampo(pos);
        std::vector<char> field(static_cast<std::size_t>(length) + 1, 0);
        std::memcpy(field.data(), key + at, static_cast<std::size_t>(length));
        at += static_cast<std::size_t>(length);
        if (type == 3 && length >= 3) {
            std::swap(field[0], field[2]);
            // A search key may hold filler bytes where a date belongs. These are replaced by 1
            // January 1930 so that a valid date is written to the field.
            if (!FechaValida(reinterpret_cast<const fech*>(field.data()))) {
                field[0] = 1;
                field[1] = 1;
                field[2] = 30;
            }
        } else if (type == 5 || type == 7 || type == 35 || type == 36) {
            std::reverse(field.begin(), field.begin() + length);
        } else if (type == 1 || type == 2) {
            // Text made wholly of filler is replaced by characters: zero bytes become blanks for a
            // low bound, and 0xFF bytes, which partial puts after the given fields when it looks
            // for the last entry, become 'z' for a high bound.
            bool allNul = true, allFF = true;
            for (short b = 0; b < length; ++b) {
                allNul = allNul && field[static_cast<size_t>(b)] == 0;
                allFF = allFF && static_cast<unsigned char>(field[static_cast<size_t>(b)]) == 0xFF;
            }
            if (allNul || allFF) {
                const bool high =
                    static_cast<unsigned char>(field[static_cast<size_t>(length - 1)]) == 0xFF;
                std::memset(field.data(), high ? 'z' : ' ', static_cast<std::size_t>(length));
            }
        }
        if (m_data->EscCampo(field.data(), pos) != 0)
            return false;
    }
    return true;
}

namespace {

// "dbo.CLI" gives "CLI". A name without a point comes back unchanged.
std::string withoutOwner(const std::string& table) {
    std::size_t point = table.find('.');
    return point == std::string::npos ? table : table.substr(point + 1);
}

// Field and table names are put into the SQL text itself, since they cannot be bound as
// parameters. A name that is empty, starts with a digit or holds other characters, such as a blank
// or a quote, makes the callers give up before a statement is run.
bool plainIdentifier(const std::string& name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])))
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#';
    });
}

}  // namespace

std::vector<std::string> ZubIdxBDE::keyFieldNames() const {
    std::vector<std::string> names;
    for (short pos : m_positions)
        names.push_back(pos == -2 ? std::string("NUM_REG") : m_data->GetCampos()[pos].nombre);
    return names;
}

// Runs the statement and moves the table's own cursor to its first row. It fails when no row comes
// back, when the result has no NUM_REG column or when the table does not hold that record.
bool ZubIdxBDE::positionByStatement(const std::string& sql,
                                    const std::vector<sa::bde::Param>& params) {
    m_lastStatement = sql;
    std::unique_ptr<sa::bde::Cursor> result;
    if (sa::bde::Cursor::openStatement(m_data->GetDBHandle(), sql, params, result) != 0 ||
        result->next() != 0)
        return false;
    // The row the statement found, looked up in the table by its record number: the
    // table's cursor stands on it in the index's order.
    sa::bde::Value numReg;
    // Columns count from 1 in getField, which leaves 0 free to mean that the column was not found.
    int column = 0;
    for (std::size_t c = 0; c < result->fields().size(); ++c)
        if (::strcasecmp(result->fields()[c].name.c_str(), "NUM_REG") == 0) {
            column = static_cast<int>(c + 1);
            break;
        }
    if (column == 0 || result->getField(column, numReg) != 0)
        return false;
    sa::bde::Cursor* table = m_data->GetHandle();
    if (table == nullptr || table->locate(m_data->NumRegColumn(), numReg) != 0)
        return false;
    m_data->LimpiaFinal();
    return true;
}

// Finds the first or last key by fixing one field after another at its extreme among the rows that
// already match the earlier fields. Taking the minimum of each field separately could combine
// values that occur in no single row.
bool ZubIdxBDE::primeraPorSql(short direction) {
    // select * from T where A IN (select min(A) from T) and B IN (select min(B) from T
    // where  A IN (select min(A) from T)) ... (max backward).
    const std::string table = withoutOwner(m_data->GetTableName());
    const char* extreme = direction == 1 ? "min" : "max";
    std::string clause;
    // Each further field repeats the whole clause inside its subquery, so the number of selects
    // goes 1, 3, 7 for one, two and three fields.
    for (const std::string& field : keyFieldNames()) {
        if (!plainIdentifier(field) || !plainIdentifier(table))
            return false;
        if (clause.empty())
            clause = " " + field + " IN (select " + extreme + "(" + field + ") from " + table + ")";
        else
            clause = clause + " and " + field + " IN (select " + extreme + "(" + field + ") from " +
                     table + " where " + clause + ")";
    }
    return positionByStatement("select * from " + table + " where" + clause, {});
}

// Direction 1 goes forward and 0 backward. A record of 0 asks for the first or last entry; any
// other value means one step from where the cursor stands, and the number itself is not looked up.
// If the move fails, *record keeps its value.
bool ZubIdxBDE::Mueve(unsigned* record, short direction) {
    if (direction != 0 && direction != 1)
        return false;
    if (!Restaura())
        return false;
    const bool query = m_data->queryActive();
    // The first attempt keeps the current row, which a single step depends on. The second switches
    // the index without it when the first is refused.
    if (!query && !switchIndex(true) && !switchIndex(false))
        return false;
    bool moved;
    if (*record != 0)
        moved = (direction == 1 ? m_data->Next() : m_data->Prior()) == 0;
    else if (!query && m_tipoDrv == ZUB_DRV_MSSQL)
        moved = primeraPorSql(direction);
    else
        moved = (direction == 1 ? m_data->First() : m_data->Last()) == 0;
    if (!moved)
        return false;
    *record = static_cast<unsigned>(m_data->GetNumReg(1));
    m_data->SetCurrentRecord(static_cast<int>(*record));
    return CopiaClave();
}

// Compares as unsigned bytes, so 0xFF ranks above letters, and counts the equal bytes at the
// start. "ABD" against "ABC" returns 1 with common at 2.
int ZubIdxBDE::compareKeys(const char* a, const char* b, short length, short& common) {
    common = 0;
    for (short i = 0; i < length; ++i) {
        const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x != y)
            return static_cast<int>(x) - static_cast<int>(y);
        ++common;
    }
    return 0;
}

// True only for an equal key. A false result can still leave a candidate's number in *record, and
// the cursor has then moved on from that row.
bool ZubIdxBDE::scanResult(const char* searched, short length, unsigned* record) {
    // The result is read from its first row until a row's key equals the one searched
    // over `length` bytes; otherwise the best row above it is the candidate.
    *record = 0;
    short result = m_data->First();
    if (result == 0)
        CopiaClave();
    int best = -9999;
    short bestPrefix = 0;
    bool equal = false;
    while (result == 0) {
        short common = 0;
        const int comparison = compareKeys(m_entry, searched, length, common);
        if (comparison == 0) {
            equal = true;
            break;
        }
        if (comparison > 0 && comparison > best && common > bestPrefix) {
            best = comparison;
            bestPrefix = common;
            *record = static_cast<unsigned>(m_data->GetNumReg(1));
        }
        result = m_data->Next();
        if (result != 0) {
            // Reaching the end of the rows is an ordinary outcome of the scan, so the end state is
            // cleared before leaving.
            m_data->LimpiaFinal();
            break;
        }
        CopiaClave();
    }
    if (equal) {
        *record = static_cast<unsigned>(m_data->GetNumReg(1));
        m_data->SetCurrentRecord(static_cast<int>(*record));
    } else {
        m_data->SetCurrentRecord(0);
    }
    return equal;
}

// Searches a whole key, and must be given at least m_longCve readable bytes. It returns true only
// when the row reached has exactly that key. When exact is 0, false together with a nonzero
// *record means that the cursor stands on a neighbouring row.
bool ZubIdxBDE::Busca(const char* key, unsigned* record, unsigned char exact) {
    if (!Restaura())
        return false;
    m_data->LimpiaFinal();
    std::vector<char> searched(static_cast<std::size_t>(m_longCve) + 1, 0);
    std::memcpy(searched.data(), key, static_cast<std::size_t>(m_longCve));
    if (m_data->queryActive())
        return scanResult(searched.data(), m_longCve, record);
    // A key of blanks or zero bytes is not sought by value: the first entry is read and compared
    // with it.
    if (EsBlancos(searched.data(), m_longCve) || EsNulos(searched.data(), m_longCve)) {
        *record = 0;
        return Mueve(record, 1) &&
               std::memcmp(m_entry, searched.data(), static_cast<std::size_t>(m_longCve)) == 0;
    }
    if (!switchIndex(false) || !ArmaLlave(searched.data()))
        return false;
    sa::bde::Cursor* cursor = m_data->GetHandle();
    *record = 0;
    if (exact) {
        // Only the row of that very key is read.
        if (cursor->findKey(static_cast<int>(m_positions.size())) == 0)
            *record = static_cast<unsigned>(m_data->GetNumReg(1));
    } else {
        // The cursor is placed ahead of the nearest key, and the Next that follows reads the row.
        // The two calls belong together.
        cursor->setToKey(static_cast<int>(m_positions.size()), true);
        if (m_data->Next() == 0)
            *record = static_cast<unsigned>(m_data->GetNumReg(1));
    }
    m_data->SetCurrentRecord(static_cast<int>(*record));
    if (*record == 0) {
        std::memset(m_cveText, 0, sizeof m_cveText);
        return false;
    }
    CopiaClave();
    return std::memcmp(m_entry, searched.data(), static_cast<std::size_t>(m_longCve)) == 0;
}

// Walks the key with the same field widths as CopiaClave. Parameters are added in the order of
// their question marks, which callers must keep when they repeat the text. False means an
// unsuitable name or no condition at all.
bool ZubIdxBDE::condiciones(const char* key, short fields, bool primitive, std::string& text,
                            std::vector<sa::bde::Param>& params) {
    // One condition per given field, its value taken from the key (as the key keeps
    // it: integers and dates most significant first) and bound.
    std::size_t at = 0;
    std::vector<std::string> parts;
    const std::vector<std::string> names = keyFieldNames();
    for (short k = 0; k < fields; ++k) {
        const short pos = m_positions[static_cast<std::size_t>(k)];
        const std::string& name = names[static_cast<std::size_t>(k)];
        if (!plainIdentifier(name))
            return false;
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(key) + at;
        // Puts a number together from the key's order: bytes 01 02 give 258. The signed types cast
        // the result afterwards, so FF FE read as two bytes is 65534 and becomes -2.
        auto bigEndian = [&](int count) {
            std::uint32_t n = 0;
            for (int b = 0; b < count; ++b)
                n = (n << 8) | bytes[b];
            return n;
        };
        if (pos == -2) {
            parts.push_back("(" + name + " = ?)");
            sa::bde::Param number;
            number.value.emplace<std::int64_t>(bigEndian(4));
            number.type = sa::bde::FieldType::Int32;
            params.push_back(std::move(number));
            at += 4;
            continue;
        }
        const short type = m_data->GetTipoCampo(pos);
        const short length = m_data->GetCampos()[pos].longitud;
        sa::bde::Param param;
        if (type == 2 || type == 39) {
            param = {std::string(reinterpret_cast<const char*>(bytes),
                                 ::strnlen(reinterpret_cast<const char*>(bytes),
                                           static_cast<std::size_t>(length))),
                     sa::bde::FieldType::Text};
        } else if (type == 1 || (type >= 15 && type <= 21) || type == 23 || type == 24 ||
                   type == 31 || type == 33 || type == 34) {
            param = {std::string(1, static_cast<char>(bytes[0])), sa::bde::FieldType::Text};
        } else if (type == 3) {
            // The key's date (year - 1900, month, day); the ERP's own primitive search
            // compared with a fixed date, which finds nothing of the key's.
            (void)primitive;
            std::int32_t day = sa::bde::encodeDate(1900 + bytes[0], bytes[1], bytes[2]);
            // When encodeDate gives 0 for the date, an empty value is bound.
            param = {day != 0 ? sa::bde::Value{sa::bde::Timestamp{sa::bde::encodeTimestamp(day, 0)}}
                              : sa::bde::Value{},
                     sa::bde::FieldType::Timestamp};
        } else if (type == 4) {
            param = {std::int64_t{bytes[0]}, sa::bde::FieldType::Int32};
        } else if (type == 6) {
            param = {std::int64_t{static_cast<signed char>(bytes[0])}, sa::bde::FieldType::Int32};
        } else if (type == 5) {
            param = {std::int64_t{bigEndian(2)}, sa::bde::FieldType::Int32};
        } else if (type == 7) {
            param = {std::int64_t{static_cast<std::int16_t>(bigEndian(2))},
                     sa::bde::FieldType::Int32};
        } else if (type == 35) {
            param = {std::int64_t{bigEndian(4)}, sa::bde::FieldType::Int32};
        } else if (type == 36) {
            param = {std::int64_t{static_cast<std::int32_t>(bigEndian(4))},
                     sa::bde::FieldType::Int32};
        } else if (type == 8) {
            // The key's own float, not a fixed number.
            float f = 0;
            // CopiaClave leaves these types in the field's own byte order, so the bytes are copied
            // as they are, without reversal.
            std::memcpy(&f, bytes, 4);
            param = {static_cast<double>(f), sa::bde::FieldType::Float};
        } else if ((type >= 9 && type <= 14) || type == 22 || type == 30 || type == 32) {
            double d = 0;
            std::memcpy(&d, bytes, 8);
            param = {d, sa::bde::FieldType::Float};
        } else {
            // A type without condition form adds none.
            at += static_cast<std::size_t>(length);
            // The offset has moved past the field all the same, so the fields after it are still
            // read from their right place.
            continue;
        }
        parts.push_back("(" + name + " = ?)");
        params.push_back(param);
        at += static_cast<std::size_t>(length);
    }
    text.clear();
    for (const std::string& part : parts)
        text += (text.empty() ? "" : " and ") + part;
    if (parts.size() >= 2)
        text = "(" + text + ")";
    return !parts.empty();
}

// Fixes the given fields by conditions and each remaining one at its minimum or maximum. For key
// A+B with A given, the clause is B IN (select min(B) from T where (A = ?)) and (A = ?), with A's
// value bound twice. The callers send complete keys to Busca, so at least one field is left for
// the loop.
bool ZubIdxBDE::parcialPorSql(const char* key, short fields, bool first, bool primitive) {
    std::string conditions;
    std::vector<sa::bde::Param> params;
    if (!condiciones(key, fields, primitive, conditions, params))
        return false;
    const std::string table = withoutOwner(m_data->GetTableName());
    const std::vector<std::string> names = keyFieldNames();
    if (!plainIdentifier(table))
        return false;
    const char* extreme = first ? "min" : "max";
    std::string clause;
    std::vector<sa::bde::Param> clauseParams;
    for (std::size_t k = static_cast<std::size_t>(fields); k < names.size(); ++k) {
        const std::string& field = names[k];
        if (!plainIdentifier(field))
            return false;
        if (clause.empty()) {
            clause = " " + field + " IN (select " + extreme + "(" + field + ") from " + table +
                     " where " + conditions + ")";
            clauseParams = params;
            // In the primitive form the conditions apply within the subquery only, so the row
            // found need not have the given values.
            if (!primitive) {
                clause += " and " + conditions;
                clauseParams.insert(clauseParams.end(), params.begin(), params.end());
            }
        } else {
            // The clause now appears twice in the text, so its parameters must too, in the same
            // order. With one given field and two open ones, two bound values become four.
            std::vector<sa::bde::Param> twice = clauseParams;
            twice.insert(twice.end(), clauseParams.begin(), clauseParams.end());
            clause = clause + " and " + field + " IN (select " + extreme + "(" + field + ") from " +
                     table + " where " + clause + ")";
            clauseParams = std::move(twice);
        }
    }
    return positionByStatement("select * from " + table + " where" + clause, clauseParams);
}

// Common part of the partial searches, for fewer fields than the key has. The result tells whether
// the row reached matches the compared bytes; on false, *record may still name a neighbour.
bool ZubIdxBDE::partial(const char* key, unsigned* record, short fields, bool first,
                        bool primitive) {
    if (!Restaura())
        return false;
    m_data->LimpiaFinal();
    short length = 0;
    // Adds up the bytes of the given fields, four for the record number. A ten-byte field given
    // from a key that ends in NUM_REG makes 10 of 14 bytes.
    for (short k = 0; k < fields; ++k)
        length = static_cast<short>(
            length + (m_positions[static_cast<size_t>(k)] == -2
                          ? 4
                          : m_data->GetCampos()[m_positions[static_cast<size_t>(k)]].longitud));
    length = std::min(length, m_longCve);
    // The primitive search compares the whole key, the others only the part that was given.
    const short compared = primitive ? m_longCve : length;
    const bool folder = m_tipoDrv == ZUB_DRV_PARADOX || m_tipoDrv == ZUB_DRV_DBASE;
    // For the last match the open fields are filled with 0xFF, the high end of the range, and
    // otherwise with zero bytes, the low end. ArmaLlave turns this filler into values the fields
    // can take.
    std::vector<char> searched(static_cast<std::size_t>(m_longCve) + 1,
                               !first && !primitive && folder ? static_cast<char>(0xFF) : '\0');
    std::memcpy(searched.data(), key, static_cast<std::size_t>(primitive ? m_longCve : length));
    if (m_data->queryActive()) {
        *record = 0;
        return scanResult(searched.data(), compared, record);
    }
    if (!folder) {
        // A server answers with a statement; nothing found leaves *record as it was.
        if (!parcialPorSql(searched.data(), fields, first, primitive))
            return false;
        *record = static_cast<unsigned>(m_data->GetNumReg(1));
        m_data->SetCurrentRecord(static_cast<int>(*record));
    } else {
        if (!switchIndex(false) || !ArmaLlave(searched.data()))
            return false;
        sa::bde::Cursor* cursor = m_data->GetHandle();
        short result;
        // The first match is read forwards from its lower bound, the last one backwards from
        // beyond the given fields. The flag of setToKey and the direction of the read must change
        // together.
        if (first) {
            cursor->setToKey(primitive ? static_cast<int>(m_positions.size()) : fields, true);
            result = m_data->Next();
        } else {
            cursor->setToKey(fields, false);
            result = m_data->Prior();
        }
        *record = result == 0 ? static_cast<unsigned>(m_data->GetNumReg(1)) : 0;
        m_data->SetCurrentRecord(static_cast<int>(*record));
        if (*record == 0)
            return false;
    }
    CopiaClave();
    return std::memcmp(m_entry, searched.data(), static_cast<std::size_t>(compared)) == 0;
}

// No fields means the first entry of the index, and all fields mean an ordinary whole-key search,
// so partial receives just the cases in between.
bool ZubIdxBDE::BuscaPrimeraParcial(const char* key, unsigned* record, short fields) {
    if (!Restaura())
        return false;
    if (fields <= 0) {
        *record = 0;
        return Mueve(record, 1);
    }
    if (fields >= static_cast<short>(m_positions.size()))
        return Busca(key, record, 0);
    return partial(key, record, fields, true, false);
}

bool ZubIdxBDE::BuscaUltimaParcial(const char* key, unsigned* record, short fields) {
    if (!Restaura())
        return false;
    if (fields <= 0) {
        *record = 0;
        return Mueve(record, 0);
    }
    if (fields >= static_cast<short>(m_positions.size())) {
        if (Busca(key, record, 0))
            return true;
        // Where the search left a neighbour in *record, this steps back one entry from it. Where
        // it left 0, nothing lies at or after the key and the last entry is read.
        return Mueve(record, 0);
    }
    return partial(key, record, fields, false, false);
}

// Passes the primitive flag on, so the match is judged over the whole key even though only some
// fields position the search.
bool ZubIdxBDE::BuscaParcialPrimitiva(const char* key, unsigned* record, short fields,
                                      unsigned char first) {
    if (!Restaura())
        return false;
    if (fields <= 0) {
        *record = 0;
        return Mueve(record, 0);
    }
    if (fields >= static_cast<short>(m_positions.size()))
        return Busca(key, record, 0);
    return partial(key, record, fields, first != 0, true);
}

// Adds no entry itself; it answers whether the key may be added, true when no row has it yet. The
// search moves the table's cursor, so the caller's row position is not kept.
bool ZubIdxBDE::Alta(const char* key, unsigned record) {
    unsigned found = record;
    // Paradox and dBASE read the table afresh and search the nearest key; a server
    // searches the very key.
    if (m_tipoDrv == ZUB_DRV_PARADOX || m_tipoDrv == ZUB_DRV_DBASE) {
        if (m_data->GetHandle() != nullptr)
            m_data->GetHandle()->reread();
        return !Busca(key, &found, 0);
    }
    return !Busca(key, &found, 1);
}

// The deletion is left to the data table, as there is no separate index file here to take an entry
// from.
bool ZubIdxBDE::Baja(const char* key, unsigned record) {
    if (!Restaura())
        return false;
    return m_data->Baja(key, record);
}

short ZubIdxBDEDup::TipoFile() {
    return ZUB_KIND_IDX_BDE_DUP;
}

// Repeated keys are allowed in this kind of index, so there is no search, and the cursor stays
// where it is.
bool ZubIdxBDEDup::Alta(const char*, unsigned) {
    return true;
}
