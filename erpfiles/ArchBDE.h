#pragma once
// A plain engine table whose record layout the program states in its own code.
//
// `ArchBDE` reads rows in table order, appends rows, moves through the table and
// creates the table from the layout: one column per field, named like it, without
// NUM_REG and without index. Records have the ERP's representation (type codes, dates
// as 'fech'), converted per field as for `ZubDatBDE` (ZubDatBDE.h): a dBASE table
// (driver kind 4, made at table level 5) keeps its integers as numbers. It is no file
// of the common interface: no record numbers, no file manager. Each object opens its
// own engine database: the alias its path names (opened as it is, without login), else
// the folder. A record length given shorter than the fields' extent refuses the
// description. Single-threaded.

#include <memory>
#include <string>
#include <vector>

#include "erpfiles/ErpFilesApi.h"

namespace sa::bde {
struct Database;
class Cursor;
}  // namespace sa::bde
namespace sa::erpfiles {
struct BdeReglas;
}

// One field of a stated layout (the caller's array).
struct ERPFILES_API DESC_CAMPOS {
    char* nombre;
    short tipo;
    short valor2;  // not read
    short longitud;
    short columna;  // the engine column, stored in the object's own copy
};

class ERPFILES_API ArchBDE {
public:
    ArchBDE(const char* path, short count, const DESC_CAMPOS* fields);
    // recordLength replaces the record length that LeeReg copies; one shorter than the
    // fields' extent refuses the description (nothing opens).
    ArchBDE(const char* path, short count, const DESC_CAMPOS* fields, short recordLength);
    ~ArchBDE();
    ArchBDE(const ArchBDE&) = delete;
    ArchBDE& operator=(const ArchBDE&) = delete;

    // Creates the table anew (deleting an existing one) and opens it: 1 when open.
    unsigned char Crea(short driverKind);
    bool CreaTabla();
    // 1 when the table is open.
    unsigned char Abre(int mode);
    unsigned char Abre();
    bool Cierra();
    bool Restaura();
    bool ExisteArchivo();
    const char* GetTableType() const { return m_driverKind == 4 ? "DBASE" : "PARADOX"; }

    // The row under the cursor into record (record length bytes).
    bool LeeReg(void* record);
    // Appends record as a new row: 1 when appended.
    unsigned char AgregaReg(const void* record);
    // Engine results: 0 when a row was read.
    short First();
    short Next();
    short Prior();
    short Last();

private:
    void split(const char* path);
    unsigned char AbreArchivo(int mode);
    bool IniValCmpos();
    bool Read();
    sa::erpfiles::BdeReglas rules() const;

    std::string m_tableName;
    std::string m_dbName;
    sa::bde::Database* m_db = nullptr;
    std::unique_ptr<sa::bde::Cursor> m_cursor;
    short m_driverKind = 3;
    int m_mode;
    std::vector<DESC_CAMPOS> m_fields;
    std::vector<std::string> m_names;
    std::vector<short> m_offsets;
    std::vector<char> m_record;
    bool m_descLoaded = false;
    bool m_open = false;
    bool m_atEnd = false;
    short m_recordLength = 0;
    int m_level = 0;
};
