// ZubDatBDE, the query mode: filters (DAT_FILTRO) and sort orders as a cursor that
// stands in the table's place, the SELECT text they show, joins run as statements
// with their values bound, and statements written by the caller whose result stands
// in the table's place.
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
#include "erpfiles/ZubDatBDEInternal.h"
#include "erpfiles/ZubErr.h"
#include "erpfiles/ZubUtil.h"

using namespace sa::erpfiles::bdetabla;

namespace {

// The name that qualifies a table's columns is what follows the first point: DBO.PEDIDOS gives
// PEDIDOS, and a name without owner gives itself.
std::string aliasOf(const std::string& table) {
    std::size_t point = table.find('.');
    return point == std::string::npos ? table : table.substr(point + 1);
}

}  // namespace

// Sets each entry's type code from the layout field of the same name, in whatever case it is
// written. An entry whose name is not in the layout, as a joined table's field may be, keeps the
// code its caller gave it.
void ZubDatBDE::AsignaTipoCampos(DAT_FILTRO* filters, short count) {
    for (short f = 0; f < count; ++f)
        for (short i = 0; i < m_numCampos; ++i)
            if (filters[f].campo && ::strcasecmp(filters[f].campo, m_campos[i].nombre) == 0) {
                filters[f].tipo = m_campos[i].tipo;
                break;
            }
}

void ZubDatBDE::DameOperador(char* text, E_OPERADOR op) {
    // The texts are indexed by the operator's value, so their order must follow E_OPERADOR. A
    // value outside 0 to 6 gives an empty text.
    static const char* const texts[] = {"=", "<", ">", "<=", ">=", "LIKE", "IN"};
    std::strcpy(text, op >= 0 && op <= 6 ? texts[op] : "");
}

// Writes a value as a literal for the shown SELECT. The buffer must hold 300 bytes, the limit
// given to snprintf; a null value or a type without a branch here leaves it empty.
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
    // The second to last character is the pattern's last one only because of the closing quote.
    // 'AB?' has become 'AB_' and ends as 'AB%', so a mark at the end matches any rest, the blanks
    // that pad a column included.
    if (s.size() >= 2 && s[s.size() - 2] == '_')
        s[s.size() - 2] = '%';
    // The steps above replace or erase and never insert, so the result fits the buffer it came in.
    std::strcpy(text, s.c_str());
}

void ZubDatBDE::DameOperadorUnion(char* text, unsigned char join, unsigned char previous) {
    std::strcpy(text, join != 0 && previous ? "OR" : "AND");
}

// The result goes to two places: the join's WHERE is appended to query, while each active
// condition is put in its own entry's condicion, which ArmaStrQuery then strings together. The
// query buffer must have room for the join clause.
void ZubDatBDE::AddFiltros(DAT_FILTRO* filters, short count, char* query) {
    std::string text = query;
    const std::string alias = aliasOf(m_tableName);
    bool join = false;
    for (short f = 0; f < count; ++f)
        if (filters[f].tablaJoin != nullptr) {
            join = true;
            if (f > 0) {
                // The joined entry's own field belongs to this table and the field of the entry
                // before it to the other. On PEDIDOS, entry 0 with COD and entry 1 with CODCLI
                // joined to CLIENTES give WHERE PEDIDOS.CODCLI = CLIENTES.COD.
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
            // With a join the WHERE is taken by the join clause, so the first condition starts
            // with AND and names its table; without one it opens the WHERE itself.
            fragment = join ? "AND (" + qualifier + "." + e.campo + " " + op + " " + value + ") "
                            : std::string(" WHERE (") + e.campo + " " + op + " " + value + ") ";
            first = false;
        } else {
            // An OR needs an active condition on the same field among the entries just before;
            // inactive ones are passed over and another field ends the search. Join byte 2 counts
            // as found without looking. joinsByOr keeps the same rule for the query that is run,
            // so a change here belongs there too.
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
        // The entry owns its condicion, so the text left by an earlier call is freed before the
        // new one takes its place.
        ZubFarFree(e.condicion);
        e.condicion = ZubStrDup(fragment.c_str());
    }
    std::strcpy(query, text.c_str());
}

// Leaves the SELECT in m_lastQuery. Ordena runs the conditions with bound values instead of this
// text, so a text cut short here does not change the rows found. The call must still come before
// condicionDe, because it gives the entries their type codes.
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
    // Without a join the conditions carry no qualifier, so the alias is dropped from the text.
    if (!join)
        text = "SELECT * FROM " + m_tableName + " ";
    // A head longer than 300 characters is kept alone, without conditions or order.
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
                // The first condition that would take the text past 1023 characters ends the list,
                // and the later ones are left out as well. The order is still added after it.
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
        // A field of length 10 turns "ABC" into "ABC" and seven blanks. LIKE is left unpadded,
        // since the blanks would become part of the pattern.
        if (op != OP_LIKE && length > 0 && s.size() < static_cast<size_t>(length))
            s.append(static_cast<size_t>(length) - s.size(), ' ');
        if (op == OP_LIKE) {
            std::vector<char> pattern(s.size() + 3, 0);
            // FormateaValor expects a quoted text, as its rule for a mark at the end looks just
            // before the closing quote. The quotes are put on for the call and taken off after it:
            // AB? goes in as 'AB?', returns as 'AB%' and is bound as AB%.
            std::snprintf(pattern.data(), pattern.size(), "'%s'", s.c_str());
            table.FormateaValor(pattern.data());
            s = std::string(pattern.data() + 1, std::strlen(pattern.data()) - 2);
        }
        out = s;
    } else if (t == 3) {
        unsigned char scratch[9] = {};
        if (!FechaValida(reinterpret_cast<const fech*>(v)))
            return false;
        // The conversion depends on the driver kind and leaves eight bytes, which are read back as
        // the double a Timestamp holds.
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
        // The value comes as plain bytes with no promise of alignment, so it is copied out and not
        // read through a cast pointer.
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
        // Codes 9 to 14, 22, 30 and 32 end here. isNumeric accepts 4 to 8, 35 and 36 too, so those
        // must be tested earlier, or eight bytes would be read from a shorter value.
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
    // Dates compare as Date only on a dBASE table that is not on a server; elsewhere they carry a
    // time part as Timestamp.
    if (t == 3)
        return kind == ZUB_DRV_DBASE && !server ? sa::bde::FieldType::Date
                                                : sa::bde::FieldType::Timestamp;
    if ((t >= 4 && t <= 7) || t == 35 || t == 36)
        return sa::bde::FieldType::Int32;
    // The integer codes have returned above. isNumeric holds for them as well, so this test must
    // stay second.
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
    // Only the first point splits the name. DBO.PEDIDOS passes, while A.B.C fails because the
    // second part still has a point in it. For a column any point fails.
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
    // The limit includes the list's size, so a comma at the very end leads to one last empty name,
    // which is dropped. "COD, NOMBRE," gives COD and NOMBRE.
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
    // Inactive entries on the same field are passed over, so switching off the middle one of three
    // alternatives still leaves the third joined to the first by OR.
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
    // The cast counts on E_OPERADOR and the engine's Operator having the same numbering, so a new
    // operator needs the same place in both.
    c.op = static_cast<sa::bde::Operator>(e.operador);
    const char* v = static_cast<const char*>(e.valor);
    short field = -1;
    for (short i = 0; i < m_numCampos; ++i)
        if (::strcasecmp(c.field.c_str(), m_campos[i].nombre) == 0)
            field = i;
    // A field outside this layout gets length 0, and its text is then bound without padding.
    const short length = field >= 0 ? m_campos[field].longitud : 0;
    if (e.operador == OP_IN && isTextType(e.tipo)) {
        // IN takes a list: the text's values separated by commas.
        std::string list(v);
        std::size_t at = 0;
        for (;;) {
            std::size_t comma = list.find(',', at);
            std::string one = list.substr(at, comma == std::string::npos ? comma : comma - at);
            sa::bde::Value value;
            // Each piece is read as an equality value, so it is padded and its ? marks stay
            // literal. On a field of length 3, "A,B" gives "A" and "B" with two blanks each. A
            // blank typed after a comma stays part of the value.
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
    // A type that is not text holds a single value, so its IN becomes a list of one.
    if (e.operador == OP_IN)
        c.values.push_back(value);
    else
        c.value = value;
    return true;
}

// Gives 1 when the sorted cursor now stands in the table's place, and 2 both for a failure and for
// a result without rows.
short ZubDatBDE::Ordena(DAT_FILTRO* filters, short count, char* order) {
    ArmaStrQuery(filters, count, order);
    if (!Restaura())
        return 2;
    bool join = false;
    // Inactive entries count too: naming a joined table is enough to take the join path.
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
        // The first condition kept has nothing before it to join, so it never takes an OR,
        // whatever its join byte says.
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
        // Inactive entries are checked as well, since the join clause can take its field names
        // from them.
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
        // A table named by several entries is listed once, and this table is already in the FROM.
        if (std::find(joined.begin(), joined.end(), name) == joined.end() && name != table) {
            joined.push_back(name);
            sql += ", " + name + " " + aliasOf(e.tablaJoin);
        }
    }
    // The join: this table's field of the join entry equals the joined table's field
    // of the entry before it.
    if (firstJoinAt < 1)
        return 2;
    // firstJoinAt is at least 1 here, so the entry before it exists. Later joined entries add
    // their table to the FROM but no further join clause.
    sql += " WHERE " + alias + "." + firstJoin->campo + " = " + aliasOf(firstJoin->tablaJoin) +
           "." + filters[firstJoinAt - 1].campo;
    // The values stand in the order in which their ? marks are written into the statement. Each
    // push must stay in step with its mark, or a value is bound to another test.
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
                // Three values give the marks "?, ?, ?", one for each parameter pushed.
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
            // Only the five comparisons reach this branch: LIKE and IN are taken above, and
            // condicionDe has refused values out of range.
            DameOperador(op, e.operador);
            params.push_back({c.value, type});
            test = column + " " + op + " ?";
        }
        // The first test joins by AND even when its join byte is 2, because the join clause stands
        // before it and must hold.
        sql += std::string(!first && joinsByOr(filters, f) ? " OR (" : " AND (") + test + ")";
        first = false;
    }
    std::vector<std::string> columns = orderColumns(order);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // CLIENTES.NOMBRE is accepted, with its table before the point. A direction word after the
        // name leaves a blank inside it, and the whole sort is refused.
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
    // The probe used up the first row. Going back to the start lets the first step of LeeSigSort
    // deliver it.
    sort->setToBegin();
    m_savedBySort = m_active;
    // m_sort owns the cursor from here on; m_active gets a plain pointer to it.
    m_sort = std::move(sort);
    setActive(m_sort.get());
    return 1;
}

// Copies the next row of the sort to buffer, which must hold LongReg() bytes, and gives 1. It
// gives 0 at the end, when no sort is active, and when the row can't be read; in that last case
// the sort stays in place.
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
        // The number is tested before the cast, since a negative one would turn into a huge
        // unsigned record number.
        if (const int number = GetNumReg(1); number > 0)
            remember(static_cast<unsigned>(number), m_record.data());
        delivered = true;
    } else {
        // The end: the cursor the sort stood in for comes back.
        setActive(m_savedBySort != nullptr ? m_savedBySort : m_table.get());
        m_savedBySort = nullptr;
        // The sort is freed only after setActive has moved m_active off it.
        m_sort.reset();
    }
    // After the end this works on the cursor that came back, so m_current names that cursor's row
    // and not the last one of the sort.
    if (m_active && m_active->hasCurrent() && m_active->reread() == 0)
        m_current = GetNumReg(1);
    return delivered ? 1 : 0;
}

void ZubDatBDE::EjecutaSQL(char* statement) {
    if (statement == nullptr)
        return;
    // An earlier query may still be the active cursor, so the table is put back before m_query is
    // filled again.
    RestableceSTD();
    if (!Restaura())
        return;
    // Checking first lets a syntax error be told apart from one that appears when the statement
    // runs.
    if (sa::bde::validateStatement(m_db, statement) != 0) {
        ZubMessageBox("No se puede ejecutar la sentencia SQL", "Error de sint\xE1xis", 0, 0);
        return;
    }
    if (sa::bde::Cursor::openStatement(m_db, statement, {}, m_query) != 0) {
        // An empty m_query makes IsSQL false and ActivaSQL do nothing after a failure.
        m_query.reset();
        ZubMessageBox("No se puede ejecutar la sentencia SQL", "Error de ejecuci\xF3n", 0, 0);
    }
}

// Gives 1 for a statement the engine accepts, without running it. A null statement gives 0
// silently, while a database that can't be restored shows the same box as a bad statement.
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
    // The flag tells RestableceSTD to bring the table back. The result must be made active before
    // CargaDescQuery, which maps the layout onto whatever cursor is active, and before First moves
    // on it.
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

// Operation 2 goes back to the table and 3 runs text and shows its result; other numbers do
// nothing. A statement the engine refuses leaves m_query empty, so ActivaSQL then changes nothing.
void ZubDatBDE::OperaSQL(short operation, char* text) {
    if (operation == 2) {
        RestableceSTD();
    } else if (operation == 3) {
        EjecutaSQL(text);
        ActivaSQL();
    }
}

// Undoes the layers from the top: a sort may stand over a query's result, so it goes first, then
// the table returns. With neither in place, only a query that was run but not activated is
// dropped.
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
    // Comes last because m_active may have pointed at this cursor until the table was put back.
    m_query.reset();
}

// True as soon as EjecutaSQL has a result, even before ActivaSQL puts it in the table's place.
bool ZubDatBDE::IsSQL() {
    return m_query != nullptr;
}
