#pragma once
// ERP record files kept on the database engine (platform/bde).
//
// `ZubDatBDE` (kind 6) presents one engine table as a file of fixed-length ERP records:
// record n is the row whose integer column NUM_REG holds n, found through the table's
// primary index on NUM_REG alone (Paradox: the unnamed primary key; dBASE: the tag
// PRIMARIO; a server: the unique index "<table>_PRIMARIO"); record 0, the control
// record, is the single row of a companion control table (`ArchControl`,
// ArchControl.h), which also carries the reservation of record 0 between stations.
// Every field of the record layout (the ERP program's field-description resource)
// maps to the column of the same name, compared without regard to case, and each field
// is converted between the record bytes and the column by its type code and the
// table's kind (BdeCampos.h): texts as their bytes up to the first NUL (blank-filled on
// read; zero-filled for code 39), integers as 16- or 32-bit integers (as numbers on
// dBASE, below level 7 for the 32-bit ones, and on Oracle), floats rounded to 8
// decimals, dates ('fech') and date and times as engine timestamps (an invalid date is
// a blank column), memos up to the field length. Those conversions lose bytes (a NUL
// inside a text, more than 8 decimals, a record of another shape under the same
// layout, such as a document's lines under its header's layout), so a table made here
// also keeps each record's own bytes in a last column, REG_ERP. The fields' columns are
// the record: other programs (the ERP itself, SQL run by others) change them, and a
// read takes each field from its column; a field's own bytes are taken instead only
// while its column still holds what those bytes are written as, so a record this
// system wrote reads back as written and a column changed since reads as it is now. A
// table without that column reads its records from the fields' columns alone.
//
// A damaged or foreign engine file in a folder is told as "El archivo %s está dañado,
// utilice el proceso de recuperación para restaurarlo." (the table's path) at the
// table's open and at a create, which never makes it anew.
//
// The path splits at its last '/' (or '\') into the database name and the table name.
// The database is the folder of a Paradox or dBASE table, or an alias of the engine's
// configuration: a server's alias is opened as the ERP's database user
// (`BaseLib::nameUsr`, `passUsr`; the login is asked when they are empty, and again
// after a refused password), through a temporary alias "A<n>" of the session when the
// alias names another user. Every object on one database name (and, on a server, one
// user) shares one engine database for the life of the process. On a server a table's
// owner before a point is dropped.
//
// A filter (an array of `DAT_FILTRO`) and a sort order give a cursor that stands in
// place of the table's cursor until `LeeSigSort` has handed out its last record: a
// query on the table, or, with a joined table, the join run as a statement; the
// values are bound, never written into SQL, and the names checked. `ArmaStrQuery`
// still builds the engine's SELECT text, which callers may show. A statement written
// by the caller (`EjecutaSQL`, `Ordena` with a text) runs as it is written; its result
// stands in the table's place after `ActivaSQL`, where `Lee` scans it for a record's
// number and `Esc` writes through the table's own cursor, keeping what the result
// lacks. Single-threaded, like the ERP stack.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "erpfiles/ZubDat.h"

namespace sa::bde {
struct Database;
class Cursor;
struct Condition;
struct IndexDesc;
}  // namespace sa::bde
namespace sa::erpfiles {
struct BdeReglas;
}
class ArchControl;

// Operators of a filter condition.
enum E_OPERADOR : int {
    OP_IGUAL = 0,
    OP_MENOR,
    OP_MAYOR,
    OP_MENOR_IGUAL,
    OP_MAYOR_IGUAL,
    OP_LIKE,
    OP_IN
};

// One condition of a filter, shared with the callers.
struct DAT_FILTRO {
    char* campo;      // the column tested
    char* tablaJoin;  // null, or another table that the query joins
    char* condicion;  // written by AddFiltros: the SQL fragment (owned by the entry)
    E_OPERADOR operador;
    short tipo;            // set by AsignaTipoCampos
    void* valor;           // the value, in its ERP record representation
    unsigned char activo;  // 1: the condition takes part
    unsigned char union_;  // 0 AND; 1 OR after a condition on the same field; 2 OR
};

class ERPFILES_API ZubDatBDE : public ZubDat {
public:
    // How many records' copies as read or written an object keeps (see remember).
    static constexpr std::size_t kImages = 64;

    ZubDatBDE(const char* path, const char* controlName, short driverKind, short recordLength,
              short descriptionId, short controlDescriptionId);
    ~ZubDatBDE() override;

    short TipoFile() override;
    short Error(short choices) override;
    short Abre() override;
    short Abre(int mode) override;
    short Crea(int mode) override;
    short Borra() override;
    short Lee(unsigned record, void* buffer, short count, unsigned char reread) override;
    short Esc(unsigned record, void* buffer, short count, unsigned char isNew) override;
    short Renombra(const char* newName) override;
    bool Reserva(unsigned record, short on, unsigned char flag) override;
    bool Baja(const char* key, unsigned record) override;
    bool Restaura() override;
    unsigned RetReg() override;
    short Cierra(short status) override;
    bool ExisteArchivo() override;
    short Ordena(DAT_FILTRO* filters, short count, char* order) override;
    short Ordena(char* query) override;
    short LeeSigSort(void* buffer) override;
    short ArmaStrQuery(DAT_FILTRO* filters, short count, char* order) override;
    void OperaSQL(short operation, char* text) override;
    void ActivaSQL() override;
    void RestableceSTD() override;
    void EjecutaSQL(char* statement) override;
    short ValidaSQL(char* statement) override;
    bool IsSQL() override;
    short VerificaArchivo() override;
    bool CreaIdxPrimario() override;
    bool RestEstruc() override;
    long DameSize() override;
    char* DameHora() override;
    char* DameFecha() override;

    // The steps of a filter's SELECT text.
    virtual void AddFiltros(DAT_FILTRO* filters, short count, char* query);
    virtual void DameOperador(char* text, E_OPERADOR op);
    virtual void DameValor(char* text, void* value, short type);
    virtual void AsignaTipoCampos(DAT_FILTRO* filters, short count);
    virtual void FormateaValor(char* text);
    virtual void CargaDescQuery();
    virtual void DameOperadorUnion(char* text, unsigned char join, unsigned char previous);
    virtual short ExisteTabla();
    virtual short Reestructura();

    // Outside the file interface: navigation on the active cursor (engine results),
    // the record number of the row in the record buffer, field access.
    short First();
    short Next();
    short Prior();
    short Last();
    int GetNumReg(char column);
    bool PutNumReg(unsigned record);
    short GetTipoCampo(short i) const;
    // The engine column of field i (1-based; -1 when the table lacks it).
    short GetColumna(short i) const;
    unsigned char LeeCampo(char* buffer, short i);
    unsigned char EscCampo(char* buffer, short i);
    unsigned char Read();
    // Puts the record buffer's fields into the row buffer: every field, or only those
    // that `changed` marks.
    unsigned char Write(unsigned record, const std::vector<bool>* changed = nullptr);
    short CreaTabla();
    // Closes the table and lets go of its database, which closes when no other object
    // uses it; the object opens nothing after.
    void CloseDataBase();
    // Deletes Paradox's control files "Paradox.lck" and "Pdoxusrs.lck" of a folder; 0
    // (reported as 0x0901) when one is there and cannot go.
    unsigned char EliminaArchsPdx(const char* directory);
    bool IsOpen() const { return m_open; }
    sa::bde::Database* GetDBHandle() const { return m_db; }
    sa::bde::Cursor* GetHandle() const { return m_active; }
    const char* GetTableName() const { return m_tableName.c_str(); }
    // The database name: the folder, the alias, or the temporary alias made for it.
    const char* GetDBName() const { return m_dbName.c_str(); }
    // "PARADOX", "DBASE" or the server's driver type.
    const char* GetTableType() const;
    const char* GetLastQuery() const { return m_lastQuery.c_str(); }
    // The record number under the cursor; -1 none, 0 just deleted.
    int CurrentRecord() const { return m_current; }
    void SetCurrentRecord(int record) { m_current = record; }
    // Clears the end-of-table status of the navigation (the next Next does not wrap).
    void LimpiaFinal() { m_status = 0; }
    // Makes the table's primary index the active one.
    bool ActivaPrimario();
    // Lets go of the lock-for-update of the current row, if it holds one.
    void LiberaRegistro();

    // The table's own cursor (whatever stands in its place), the NUM_REG column of the
    // table and the table's column of field i (1-based; -1 when it has none).
    sa::bde::Cursor* GetTableCursor() const { return m_table.get(); }
    short NumRegColumn() const { return tableNumRegColumn(); }
    short ColumnaTabla(short i) const;
    // The cursor every record operation works on, and the field mapping onto it.
    void setActive(sa::bde::Cursor* cursor);
    // The table's table level (dBASE), from the engine.
    short GetTableLevel() const { return m_tableLevel; }
    bool queryActive() const { return m_tableSaved; }

protected:
    // kindCode: the kind the object reports (the flat interface's 13 and 16), known
    // while it is built, when an error raises instead of showing a box.
    ZubDatBDE(const char* path, const char* controlName, short driverKind, short recordLength,
              short descriptionId, short controlDescriptionId, short kindCode);
    void IniVars(const char* path, const char* controlName, short driverKind,
                 short controlDescriptionId);
    void OpenDataBase();
    bool AgregaAliasTemp(const std::string& user);
    unsigned char AbreArchivo(int mode);
    bool IniValCmpos();
    short reportCause(short cause);
    // "El archivo %s está dañado, ..." (the path), raised for the flat interface's kinds.
    short reportDamaged();
    // The table exists and may be opened (reported when not).
    unsigned char PuedoUsarArch();
    void letGoOfDatabase();
    bool isFlatKind() const;
    void mapOn(const sa::bde::Cursor& cursor, bool warn);
    // Whether field i's bytes as the record keeps them would be read from its column as
    // the column reads now (column: field i as read from the row).
    bool rawAgrees(const char* bytes, const char* column, short i, std::vector<char>& scratch);
    short tableNumRegColumn() const;
    // The record as this program last read or wrote it: a modify writes only the fields
    // whose bytes differ from it, so that what another program wrote meanwhile into
    // the others stays. The copies of the kImages records used last are kept; a
    // modify of a record whose copy went is judged against the row as a read gives it
    // at the write.
    void remember(unsigned record, const char* bytes);
    sa::erpfiles::BdeReglas rules() const;
    bool condicionDe(const DAT_FILTRO& entry, sa::bde::Condition& condition);
    short OrdenaJoin(DAT_FILTRO* filters, short count, char* order);
    short sortBy(std::unique_ptr<sa::bde::Cursor> sort);
    std::string primaryIndexName() const;
    sa::bde::IndexDesc primaryIndex() const;

    std::string m_tableName;
    std::string m_dbName;
    sa::bde::Database* m_db = nullptr;
    // Why the folder's database could not be opened (kTableCorrupt: a damaged file).
    short m_dbResult = 0;
    std::string m_serverType;
    std::unique_ptr<sa::bde::Cursor> m_table;
    // The result of EjecutaSQL; while it stands in the table's place the table's
    // cursor is saved (m_tableSaved).
    std::unique_ptr<sa::bde::Cursor> m_query;
    bool m_tableSaved = false;
    // The result of Ordena and the cursor it stands in for.
    std::unique_ptr<sa::bde::Cursor> m_sort;
    sa::bde::Cursor* m_savedBySort = nullptr;
    sa::bde::Cursor* m_active = nullptr;
    short m_kindCode = 6;
    bool m_constructed = false;
    short m_tableLevel = 0;
    std::vector<short> m_offsets;
    std::vector<short> m_columns;
    short m_numRegColumn = -1;
    short m_rawColumn = -1;
    bool m_descLoaded = false;
    bool m_open = false;
    bool m_mapped = false;
    std::vector<char> m_record;
    // Records as last read or written, by number: the kImages used last.
    struct Image {
        std::vector<char> bytes;
        std::uint64_t used = 0;
    };
    std::unordered_map<unsigned, Image> m_images;
    std::uint64_t m_imageClock = 0;
    std::string m_lastQuery;
    std::unique_ptr<ArchControl> m_control;
    int m_current = -1;
    // The table's date and time from the engine's table list, taken once.
    bool m_infoTaken = false;
    std::int32_t m_tableDate = 0;
    std::int32_t m_tableTime = -1;
};

// Sets the process-wide flag that makes the next reads of engine tables lock their row
// (a read-modify-write); returns it.
ERPFILES_API bool BloqueRegistroparaActualizacion(bool lock);

// Closes every engine database the tables of the process opened (the flat interface's
// DescargaBDE); no table object may be left using one.
ERPFILES_API void ZubCierraBasesDatos();

// An engine table without control table: records 1 and up as in `ZubDatBDE`, record 0
// does not exist (Lee and Esc of it answer 1) and nothing is reserved.
class ERPFILES_API ZubDatBDENoRegCtl : public ZubDatBDE {
public:
    ZubDatBDENoRegCtl(const char* path, short driverKind, short recordLength, short descriptionId);
    ~ZubDatBDENoRegCtl() override;

    short Abre() override;
    short Abre(int mode) override;
    short Crea(int mode) override;
    short Borra() override;
    short Lee(unsigned record, void* buffer, short count, unsigned char reread) override;
    short Esc(unsigned record, void* buffer, short count, unsigned char isNew) override;
    short Renombra(const char* newName) override;
    bool Reserva(unsigned record, short on, unsigned char flag) override;
    short Cierra(short status) override;
};
