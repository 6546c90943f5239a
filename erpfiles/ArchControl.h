#pragma once
// The control table of an engine table (ZubDatBDE.h): its single row is the ERP file's
// control record (record 0), and its write lock is the reservation of record 0.
//
// Without a description resource the row has the columns NUM_REGS and ULT_CLV
// (unsigned 32-bit: the record count and the last key given) and BLOQUEO (a signed
// byte); with one, the resource's columns and then BLOQUEO. BLOQUEO is always last and
// never read into nor written from the record; a server's table has, before them, a
// column CLAVE (16-bit) with the unique index "<table>_PRIMARIO". The reservation on
// the Paradox and dBASE kinds is the engine's write lock on the row, held until
// released or until the table closes (a cursor shared by several objects keeps it
// while any of them holds the reservation); on a server it is BLOQUEO changed from 0
// to 1 by one conditional change that fails when another station got there first,
// and back to 0 on release, so that it outlives the server's short row locks (a NULL
// BLOQUEO, as another program may leave it, is 0). A station that finds the
// reservation held waits in steps of 100 ms up to a bound (the engine configuration's
// "RESERVATION WAIT" of "\SYSTEM\INIT", in seconds; 30 by default), then its
// reservation fails with "El archivo %s está reservado por otra estación, intente de
// nuevo" and nothing is written; a server's BLOQUEO left at 1 by a station that stopped
// is cleared by VerificaArchivo. Objects on one control table, kind and mode share one
// engine cursor in the process.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "erpfiles/ErpFilesApi.h"
#include "erpfiles/ZubDat.h"

namespace sa::bde {
struct Database;
class Cursor;
}  // namespace sa::bde
namespace sa::erpfiles {
struct BdeReglas;
}

class ERPFILES_API ArchControl {
public:
    ArchControl(sa::bde::Database* database, short driverKind, const char* tableName,
                short recordLength, short descriptionId);
    virtual ~ArchControl();
    ArchControl(const ArchControl&) = delete;
    ArchControl& operator=(const ArchControl&) = delete;

    virtual bool LoadFileDescription(short id);
    virtual short Error(short code);
    virtual bool Reserva(short on, unsigned char flag);
    virtual short Abre(int mode);
    virtual short Abre();
    virtual short Cierra(short status);
    virtual short Borra();
    virtual short Crea(int mode);
    virtual short Lee(void* record);
    virtual short Esc(void* record);
    virtual short Renombra(const char* name);
    virtual bool Restaura();
    virtual short ExisteTabla();
    virtual short VerificaArchivo();
    virtual bool CreaIdxPrimario();
    virtual short Reestructura();
    bool RestEstruc();
    // Closes the table and forgets the database (its data table let go of it).
    void OlvidaBase();

    bool IsOpen() const { return m_open; }
    // "PARADOX", "DBASE" or the server's driver type.
    const char* GetTableType() const;
    bool DescDefault() const { return m_default; }
    short GetStatus() const { return m_state; }
    short LongReg() const { return m_recordLength; }
    const char* GetTableName() const { return m_tableName.c_str(); }
    bool Reservado() const { return m_reserved; }

    // The engine cursor that objects on one table, kind and mode share.
    struct Shared;

private:
    bool server() const;
    sa::erpfiles::BdeReglas rules() const;
    short bloqueoColumn() const;
    std::int64_t bloqueoValue(const sa::bde::Cursor& cursor) const;
    bool IniValCmpos();
    short CreaTabla();
    short CreaRegistroCtrl();
    short First();

    std::string m_tableName;
    sa::bde::Database* m_db;
    short m_driverKind;
    int m_mode = ZUB_MODE_SHARED_RW;
    short m_recordLength;
    std::vector<ZubCampo> m_fields;
    std::vector<std::string> m_names;
    std::vector<short> m_offsets;
    std::vector<short> m_columns;
    bool m_descLoaded = false;
    bool m_default = false;
    bool m_open = false;
    bool m_reserved = false;
    bool m_warnOnce = true;
    short m_state = 0;
    int m_level = 0;
    std::shared_ptr<Shared> m_shared;
};
