/*
 * Runs a ZubDatBDE table that has no control table: the constructor hands the base a null control
 * name, and creating, deleting and renaming work on the table alone. Reads and writes refuse
 * record 0 before the base sees it and leave every other number to it. Reserving a record grants
 * each request without taking a lock.
 */
#include "bde/BdeEngine.h"
#include "erpfiles/ZubDatBDE.h"

ZubDatBDENoRegCtl::ZubDatBDENoRegCtl(const char* path, short driverKind, short recordLength,
                                     short descriptionId)
    : ZubDatBDE(path, nullptr, driverKind, recordLength, descriptionId, 0) {}

ZubDatBDENoRegCtl::~ZubDatBDENoRegCtl() = default;

short ZubDatBDENoRegCtl::Abre() {
    // A mode outside these four falls back to shared read-write, and the fallback stays in m_mode.
    if (m_mode != ZUB_MODE_SHARED_RW && m_mode != ZUB_MODE_CREATE && m_mode != ZUB_MODE_SHARED_RO &&
        m_mode != ZUB_MODE_EXCLUSIVE)
        m_mode = ZUB_MODE_SHARED_RW;
    return Abre(m_mode);
}

short ZubDatBDENoRegCtl::Abre(int mode) {
    // An open table stays as it is, whatever mode is asked.
    if (m_open)
        return 0;
    if (!AbreArchivo(mode))
        return 1;
    if (!IniValCmpos())
        return 1;
    m_status = 0;
    return 0;
}

short ZubDatBDENoRegCtl::Crea(int) {
    // The mode is ignored. Without a loaded description it gives 1 before any table is touched.
    return m_descLoaded ? CreaTabla() : 1;
}

short ZubDatBDENoRegCtl::Borra() {
    if (m_open)
        Cierra(0);
    return sa::bde::deleteTable(m_db, m_tableName) == 0 ? 0 : 1;
}

short ZubDatBDENoRegCtl::Lee(unsigned record, void* buffer, short count, unsigned char reread) {
    return record == 0 ? 1 : ZubDatBDE::Lee(record, buffer, count, reread);
}

short ZubDatBDENoRegCtl::Esc(unsigned record, void* buffer, short count, unsigned char isNew) {
    return record == 0 ? 1 : ZubDatBDE::Esc(record, buffer, count, isNew);
}

short ZubDatBDENoRegCtl::Renombra(const char* newName) {
    if (newName == nullptr || ExisteTabla() != 0)
        return 1;
    if (m_open)
        Cierra(0);
    // The object keeps its old table name.
    return sa::bde::renameTable(m_db, m_tableName, newName) == 0 ? 0 : 1;
}

bool ZubDatBDENoRegCtl::Reserva(unsigned, short, unsigned char) {
    return true;
}

short ZubDatBDENoRegCtl::Cierra(short) {
    return ZubDatBDE::Cierra(0);
}
