#pragma once
// Indexes of ERP files kept on the database engine.
//
// `ZubIdxBDE` (kind 7; `ZubIdxBDEDup`, kind 8, for keys that repeat) presents an index
// of the engine table behind a `ZubDatBDE` (ZubDatBDE.h) through the common index
// interface: the key description names the fields ("CCLIE", "TIPO_DOC+CVE_DOC", with
// NUM_REG for the record number) and the table's index over those columns, kept by
// the engine, serves it. A key is the fields' bytes in the description's order: texts
// as the record holds them, dates as year - 1900, month, day, 16- and 32-bit integers
// and NUM_REG most significant byte first, then a NUL; it must fit the 59-byte current
// entry, so a key length outside 1 to 58 is refused where the index is declared: the
// object opens nothing (cause 0x0902) and never copies a key. Searches and steps move the data
// table's cursor, so after one the data table's current record is the row found.
//
// `ZubIdxMascBDE` (kind 6) is the mask index of such a file: a table of its own with
// one row per (MASCARA, P_NUM_REG) pair and an index on both columns.

#include <string>
#include <vector>

#include "erpfiles/ZubDatBDE.h"
#include "erpfiles/ZubIdx.h"

namespace sa::bde {
struct Param;
}

class ERPFILES_API ZubIdxBDE : public ZubIdx {
public:
    // The longest key: with its NUL it fills the current entry (ZubFil::X_ent).
    static constexpr short kMaxKey = 58;

    ZubIdxBDE(ZubDatBDE* dataTable, const char* indexName, const char* keyDescription,
              short keyLength);
    ~ZubIdxBDE() override;

    short TipoFile() override;
    short Abre() override;
    short Abre(int mode) override;
    short Crea(int mode) override;
    short Borra() override;
    short Renombra(const char* newName) override;
    bool Reserva(unsigned record, short on, unsigned char flag) override;
    bool Alta(const char* key, unsigned record) override;
    bool Baja(const char* key, unsigned record) override;
    bool Mueve(unsigned* record, short direction) override;
    bool Busca(const char* key, unsigned* record, unsigned char exact) override;
    bool BuscaPrimeraParcial(const char* key, unsigned* record, short fields) override;
    bool BuscaUltimaParcial(const char* key, unsigned* record, short fields) override;
    bool Restaura() override;
    unsigned RetReg() override;
    short Cierra(short status) override;
    bool ExisteArchivo() override;
    short Reindexa() override;
    short RestructuraIdx(char* description) override;
    void GrabaStatus() override;
    short RestPos() override;

    // The partial search of the first (first != 0) or last row whose key begins with
    // the given fields, the rest of key compared whole.
    virtual bool BuscaParcialPrimitiva(const char* key, unsigned* record, short fields,
                                       unsigned char first);

    ZubDatBDE* GetDataTable() const { return m_data; }
    const char* GetIndexName() const { return m_indexName.c_str(); }
    const char* GetIndexTag() const { return m_indexTag.c_str(); }
    // The last statement a server's positioning ran (values as parameters).
    const std::string& LastStatement() const { return m_lastStatement; }

protected:
    bool CreaArrCmposIdx();
    bool BuscaNomIdx();
    bool AddIndex();
    bool CopiaClave();
    bool ArmaLlave(const char* key);
    bool switchIndex(bool keepCurrent);
    bool partial(const char* key, unsigned* record, short fields, bool first, bool primitive);
    std::vector<std::string> keyFieldNames() const;
    bool positionByStatement(const std::string& sql, const std::vector<sa::bde::Param>& params);
    bool primeraPorSql(short direction);
    bool condiciones(const char* key, short fields, bool primitive, std::string& text,
                     std::vector<sa::bde::Param>& params);
    bool parcialPorSql(const char* key, short fields, bool first, bool primitive);
    bool scanResult(const char* searched, short length, unsigned* record);
    static int compareKeys(const char* a, const char* b, short length, short& common);

    std::string m_description;
    // The description's fields (before its TAB) and a dBASE key expression (after it).
    std::string m_fieldsText;
    std::string m_expression;
    std::string m_indexName;
    std::string m_indexTag;
    std::string m_lastStatement;
    bool m_indexFound = false;
    std::vector<short> m_positions;  // field position in the data table, -2 NUM_REG
    std::vector<short> m_numbers;    // engine column
    bool m_resolved = false;
    bool m_open = false;
    // The key length was refused at construction.
    bool m_badKey = false;
    ZubDatBDE* m_data;
};

class ERPFILES_API ZubIdxBDEDup : public ZubIdxBDE {
public:
    using ZubIdxBDE::ZubIdxBDE;
    short TipoFile() override;
    bool Alta(const char* key, unsigned record) override;
};

class ERPFILES_API ZubIdxMascBDE : public ZubDatBDE {
public:
    ZubIdxMascBDE(const char* name, short driverKind, short keyLength, short descriptionId);
    ~ZubIdxMascBDE() override;

    short Abre() override;
    short Abre(int mode) override;
    short Crea(int mode) override;
    short Borra() override;
    short Renombra(const char* newName) override;
    bool Reserva(unsigned record, short on, unsigned char flag) override;
    bool Alta(const char* key, unsigned record) override;
    bool Baja(const char* key, unsigned record) override;
    bool Mueve(unsigned* record, short direction) override;
    bool Busca(const char* key, unsigned* record, unsigned char flag) override;
    bool BuscaPrimeraParcial(const char* key, unsigned* record, short fields) override;
    bool BuscaUltimaParcial(const char* key, unsigned* record, short fields) override;
    bool Restaura() override;
    short Cierra(short status) override;
    short Reindexa() override;
    char* RetCve() override;
    virtual bool ActivaIndice();

protected:
    ZubIdxMascBDE(const char* name, short driverKind, short keyLength, short descriptionId,
                  short kindCode);

private:
    bool CreaTablaMasc();
    void currentMask();
};
