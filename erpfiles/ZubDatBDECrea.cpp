// ZubDatBDE, creation and restructuring: the table made from the record layout with
// its primary index on NUM_REG, deletion and renaming together with the control table,
// and the columns a newer layout adds at its end.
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
    // A damaged engine file is never made anew over.
    if (m_db == nullptr && m_dbResult == sa::bde::kTableCorrupt) {
        reportDamaged();
        return 1;
    }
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
    if (result == sa::bde::kTableCorrupt) {
        reportDamaged();
        return 1;
    }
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
    // The table is made anew: no record of it was read.
    m_images.clear();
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
