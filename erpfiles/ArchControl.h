#pragma once
// The control table of an engine table (ZubDatBDE.h): its single row is the ERP file's
// control record (record 0), and its write lock is the reservation of record 0.
//
// Without a description resource the row has the columns NUM_REGS and ULT_CLV
// (unsigned 32-bit: the record count and the last key given) and BLOQUEO (a signed
// byte); with one, the resource's columns and then BLOQUEO. BLOQUEO is always last and
// never read into nor written from the record. The reservation on the Paradox kind is
// the engine's write lock on the row, held until released or until the table closes;
// a station that finds it held waits in steps of 100 ms, as long as it takes. Objects
// on one control table, kind and mode share one engine cursor in the process.

#include <memory>
#include <string>
#include <vector>

#include "erpfiles/ErpFilesApi.h"
#include "erpfiles/ZubDat.h"

namespace sa::bde {
struct Database;
class Cursor;
}  // namespace sa::bde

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

    bool IsOpen() const { return m_open; }
    bool DescDefault() const { return m_default; }
    short GetStatus() const { return m_state; }
    short LongReg() const { return m_recordLength; }
    const char* GetTableName() const { return m_tableName.c_str(); }
    bool Reservado() const { return m_reserved; }

    // The engine cursor that objects on one table, kind and mode share.
    struct Shared;

private:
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
    std::shared_ptr<Shared> m_shared;
};
