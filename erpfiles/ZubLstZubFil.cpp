/*
 * Holds a program part's file objects in two parallel vectors indexed by dictionary number: the
 * object, and a mark saying whether the part uses the file. The constructor sets the marks,
 * CreaArchivos fills the object slots from the dictionary entries, and BuscaReg and CierraTodo
 * work on what those slots hold. Making an object does not mark its file as used.
 */
#include "erpfiles/ZubLstZubFil.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <strings.h>

#include "erpfiles/BaseLib.h"
#include "erpfiles/ZubErr.h"
#include "erpfiles/ZubFil.h"
#include "erpfiles/ZubIdxBDE.h"

namespace {

constexpr short kEndOfList = 255;

// The data file of entry n: n itself, or the file an index entry is on.
short dataFileOf(short n) {
    // Zero means the entry is a data file. Otherwise the magnitude is the data file's number and
    // the sign tells the index kind: 12 and -12 both lead to file 12, but CreaArchivos makes a
    // repeating-key index only for the positive one. File 0 therefore cannot be named as an
    // index's data file.
    signed char marker = BaseLib::arch_sys[n].indiceDe;
    return marker == 0 ? n : static_cast<short>(std::abs(marker));
}

}  // namespace

// The vectors are sized from m_count, so it must stay declared before them in the class. Numbers
// outside the dictionary are skipped, and a null list marks nothing.
ZubLstZubFil::ZubLstZubFil(const short* fileNumbers)
    : m_count(BaseLib::arch_sys ? BaseLib::TotArchs : 0),
      m_objetos(static_cast<std::size_t>(m_count > 0 ? m_count : 0), nullptr),
      m_enUso(static_cast<std::size_t>(m_count > 0 ? m_count : 0), 0) {
    for (const short* n = fileNumbers; n && *n != kEndOfList; ++n)
        if (*n >= 0 && *n < m_count)
            m_enUso[static_cast<std::size_t>(*n)] = 1;
}

ZubLstZubFil::~ZubLstZubFil() {
    CierraTodo(nullptr);
    // Only the first three letters count, in either case. This loop covers all slots, marked or
    // not, whereas the closing above covers marked ones.
    if (::strncasecmp(BaseLib::nomSistema, "Jat", 3) == 0)
        for (ZubFil*& object : m_objetos) {
            delete object;
            object = nullptr;
        }
}

// The dictionary's naming, which a concrete list calls from its own IniNameArch.
void ZubLstZubFil::IniNameArch(char* name, unsigned short n) {
    name[0] = 0;
    if (BaseLib::arch_sys == nullptr || n >= BaseLib::TotArchs)
        return;
    const DescArch& entry = BaseLib::arch_sys[n];
    if (entry.tipo == ZUB_DRV_NO_CONFIG) {
        char disk[ZUB_MAX_PATH];
        BaseLib::DameNomArch(disk, n);
        int written = std::snprintf(name, ZUB_MAX_PATH, "%s%s", BaseLib::SubdirExe, disk);
        // A path cut short by snprintf could name another file, so a name that does not fit is
        // emptied; so is one whose disk name is empty.
        if (disk[0] == 0 || written < 0 || written >= ZUB_MAX_PATH)
            name[0] = 0;
        return;
    }
    BaseLib::DameNombreCompleto(name, entry.dir ? *entry.dir : BaseLib::subdir, n);
}

void ZubLstZubFil::IniNameArch(char* name, char* controlName, unsigned short n) {
    // This call is virtual and reaches the concrete list's own naming.
    IniNameArch(name, n);
    controlName[0] = 0;
}

bool ZubLstZubFil::EsArchivoPlano(short) {
    return true;
}

void ZubLstZubFil::CreaArchNoPlanos(short) {}

// Makes the data file's object first because the index object is built on it. Slots already filled
// are kept, so a repeated call for the same entry makes nothing new.
void ZubLstZubFil::CreaArchivos(short n) {
    if (n < 0 || n >= m_count || BaseLib::arch_sys == nullptr)
        return;
    short data = dataFileOf(n);
    if (data >= m_count)
        return;
    if (SacaLst(static_cast<unsigned short>(data)) == nullptr) {
        if (EsArchivoPlano(data)) {
            char name[ZUB_MAX_PATH] = {}, controlName[ZUB_MAX_PATH] = {};
            IniNameArch(name, controlName, static_cast<unsigned short>(data));
            const DescArch& entry = BaseLib::arch_sys[data];
            // The engine serves the Paradox and dBASE kinds and the servers' kinds.
            if (entry.tipo < ZUB_DRV_PARADOX) {
                ZubMsgBoxError(ZUB_ERROR_TABLE, ZUB_ERR_DRIVER, name, 0);
                return;
            }
            // The file manager owns every file object.
            MeteLst(new ZubDatBDE(name, controlName, entry.tipo, entry.longitud, entry.recursos[0],
                                  entry.recursos[1]),
                    static_cast<unsigned short>(data));
        } else {
            CreaArchNoPlanos(data);
        }
    }
    if (data == n || SacaLst(static_cast<unsigned short>(n)) != nullptr)
        return;
    auto* table = dynamic_cast<ZubDatBDE*>(SacaLst(static_cast<unsigned short>(data)));
    if (table == nullptr)
        return;  // the list of the ERP's own files makes its own indexes itself
    // The mask test looks for the word anywhere in the key, ignoring case, and comes before the
    // sign of indiceDe, so a mask entry with a positive marker is still a ZubIdxMascBDE.
    const DescArch& entry = BaseLib::arch_sys[n];
    char name[ZUB_MAX_PATH] = {};
    IniNameArch(name, static_cast<unsigned short>(n));
    // A mask index is a table of its own (mask, record number), as the flat interface
    // makes it; any other index is the data table's own index over its key fields.
    if (entry.llave != nullptr && ::strcasestr(entry.llave, "MASCARA") != nullptr)
        MeteLst(new ZubIdxMascBDE(name, entry.tipo, entry.longitud, 0),
                static_cast<unsigned short>(n));
    else if (entry.indiceDe > 0)
        MeteLst(new ZubIdxBDEDup(table, name, entry.llave, entry.longitud),
                static_cast<unsigned short>(n));
    else
        MeteLst(new ZubIdxBDE(table, name, entry.llave, entry.longitud),
                static_cast<unsigned short>(n));
}

// Replaces the slot without deleting what it held, since the list does not own the objects.
void ZubLstZubFil::MeteLst(ZubFil* object, unsigned short n) {
    if (n < m_count)
        m_objetos[n] = object;
}

ZubFil* ZubLstZubFil::SacaLst(unsigned short n) {
    return n < m_count ? m_objetos[n] : nullptr;
}

bool ZubLstZubFil::BuscaReg(unsigned short n) {
    ZubFil* object = SacaLst(n);
    if (object == nullptr || BaseLib::arch_sys == nullptr)
        return false;
    ZubFil* data = SacaLst(static_cast<unsigned short>(dataFileOf(static_cast<short>(n))));
    if (data == nullptr)
        return false;
    unsigned record = 0;
    // A data file gives its current record number directly, with 4294967295 meaning none. An index
    // looks up its current key to get the number.
    if (data == object) {
        record = object->RetReg();
        if (record == static_cast<unsigned>(-1))
            return false;
    } else {
        char* key = object->RetCve();
        if (key == nullptr || !object->Busca(key, &record, 0))
            return false;
    }
    short length = data->LongReg();
    if (length < 4)
        return false;
    std::vector<char> buffer(static_cast<std::size_t>(length));
    if (data->Lee(0, buffer.data(), 1, 0) != 0)
        return false;
    // The first four bytes of record 0 are read as the file's record count. With a count of 120,
    // record 120 goes on to the final read and 121 is refused.
    std::int32_t count = 0;
    std::memcpy(&count, buffer.data(), 4);
    if (count < 0 || static_cast<unsigned>(count) < record)
        return false;
    return data->Lee(record, buffer.data(), 1, 0) == 0;
}

// Closed objects stay in their slots, ready for reuse. The other list's slots are only emptied:
// its objects are neither closed nor deleted here.
void ZubLstZubFil::CierraTodo(ZubLstZubFil* other) {
    for (short n = 0; n < m_count; ++n)
        if (m_enUso[static_cast<std::size_t>(n)] == 1 && m_objetos[static_cast<std::size_t>(n)])
            m_objetos[static_cast<std::size_t>(n)]->Cierra(2);
    if (other != nullptr)
        for (short n = 0; n < other->m_count; ++n) {
            other->m_objetos[static_cast<std::size_t>(n)] = nullptr;
            other->m_enUso[static_cast<std::size_t>(n)] = 0;
        }
}
