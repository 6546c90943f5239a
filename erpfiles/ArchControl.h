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
// BLOQUEO, as another program may leave it, is 0). In the same transaction the
// station records itself as the holder in the server's table RESERVA_ERP (TABLA: the
// control table's name in capitals, SESION: the holder as sa::bde::holderTag gives
// it), made by the first reservation that needs it, and release removes that row with
// BLOQUEO. A station that finds the reservation held takes it over when its recorded
// holder is proven gone (a PostgreSQL session that ended, a process of this host that
// ended), never otherwise; else it waits in steps of 100 ms up to a bound
// (sa::bde::waitBound: the engine configuration's "RESERVATION WAIT", 30 s by default;
// the server's own lock waits are cut to what is left of it), then its reservation
// fails with "El archivo %s está reservado por otra estación, intente de nuevo" and
// nothing is written. VerificaArchivo clears a BLOQUEO whose holder is proven gone or
// unknown (set by another program), never one whose holder runs. A change of the
// control record writes only the columns whose bytes differ from the record as this
// object last read or wrote it (never read through it: every column) and from the row
// as it reads at the write. A control table that lacks a column is rebuilt keeping its row: the old
// table is copied aside ("<table>_BTO") and deleted only once the new one holds the
// row, all in one transaction where the database takes table changes into one.
// Objects on one control table, kind and mode share one engine cursor in the
// process.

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
    // The control record as the cursor's row reads (`m_recordLength` bytes); false when
    // no field could be read.
    bool readRow(sa::bde::Cursor& cursor, std::vector<char>& buffer);
    // The server reservation's steps: taking BLOQUEO with the holder's row, taking over
    // from a holder proven gone, giving it back. 0, kLockConflict while another holds
    // it, or the engine's failure.
    short reserveOnServer(sa::bde::Cursor& cursor);
    short takeOver(sa::bde::Cursor& cursor);
    short releaseOnServer(sa::bde::Cursor& cursor);
    // The holder recorded for this table: 0 and the tag (empty when none is recorded),
    // or the engine's failure.
    short recordedHolder(std::string& tag);
    bool holderTable();
    std::string holderKey() const;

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
    // The holder this object recorded with its server reservation (empty: none).
    std::string m_holder;
    // The control record as this object last read or wrote it.
    std::vector<char> m_image;
    // The row is the one this object's CreaRegistroCtrl made: the next write is whole.
    bool m_newRow = false;
    bool m_warnOnce = true;
    short m_state = 0;
    int m_level = 0;
    std::shared_ptr<Shared> m_shared;
};
