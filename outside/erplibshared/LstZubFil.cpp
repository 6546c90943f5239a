/*
 * Fills the slots of a file list with objects and opens them. ReadyArchs walks the slots in use
 * and looks for each object in this list, then in the shared one, and last has CreaArchivos make
 * it from its dictionary entry. CreaArchivos makes the data file before an index on it. The
 * dictionary table must be loaded first: without it nothing is made here and the slot stays empty.
 */
#include "erplibshared/LstZubFil.h"

#include <cstdlib>
#include <cstring>

#include "erpfiles/BaseLib.h"
#include "erpfiles/ZubDat.h"
#include "erpfiles/ZubFil.h"
#include "erpfiles/ZubIdx.h"

LstZubFil::LstZubFil(const short* fileNumbers) : ZubLstZubFil(fileNumbers) {}

bool LstZubFil::ReadyArchs(ZubLstZubFil* other, unsigned char share, int mode, short) {
    bool ready = true;
    for (short n = 0; n < m_count; ++n) {
        if (!EnUso(static_cast<unsigned short>(n)))
            continue;
        auto number = static_cast<unsigned short>(n);
        ZubFil* object = SacaLst(number);
        // Borrowing comes before making, so two lists that share hold one object for a file
        // instead of one each.
        if (object == nullptr && share && other != nullptr) {
            object = other->SacaLst(number);
            MeteLst(object, number);
        }
        if (object == nullptr) {
            CreaArchivos(n);
            object = SacaLst(number);
        }
        // A file that is missing or does not open turns the answer false but does not stop the
        // loop: the files after it are still opened. It is not lent to the other list.
        if (object == nullptr || object->Abre(mode) != 0) {
            ready = false;
            continue;
        }
        if (share && other != nullptr)
            other->MeteLst(object, number);
    }
    return ready;
}

bool LstZubFil::ReadyArchs(ZubLstZubFil* other, unsigned char share, int mode, short flag, char*,
                           short) {
    return ReadyArchs(other, share, mode, flag);
}

// The dictionary's naming (ZubLstZubFil.h).
void LstZubFil::IniNameArch(char* name, unsigned short n) {
    ZubLstZubFil::IniNameArch(name, n);
}

void LstZubFil::IniNameArch(char* name, char* controlName, unsigned short n) {
    ZubLstZubFil::IniNameArch(name, controlName, n);
}

bool LstZubFil::EsArchivoPlano(short n) {
    return BaseLib::arch_sys != nullptr && n >= 0 && n < BaseLib::TotArchs &&
           BaseLib::arch_sys[n].tipo >= ZUB_DRV_PARADOX;
}

void LstZubFil::CreaArchivos(short n) {
    if (BaseLib::arch_sys == nullptr || n < 0 || n >= m_count)
        return;
    const DescArch& entry = BaseLib::arch_sys[n];
    // An entry with 0 is a data file itself; otherwise the absolute value is the number of the
    // index's data file and the sign tells the kind of index. With 5 the data file is 5 and the
    // index a ZubIdxDup; with -5 the data file is again 5 and the index a ZubIdx.
    short data = entry.indiceDe == 0 ? n : static_cast<short>(std::abs(entry.indiceDe));
    if (data >= m_count)
        return;
    if (EsArchivoPlano(data)) {
        ZubLstZubFil::CreaArchivos(n);
        return;
    }
    if (SacaLst(static_cast<unsigned short>(data)) == nullptr)
        CreaArchNoPlanos(data);
    // A data file is finished at this point, and an index already in its slot is kept, so repeated
    // calls do not make a second object.
    if (data == n || SacaLst(static_cast<unsigned short>(n)) != nullptr)
        return;
    char name[ZUB_MAX_PATH];
    IniNameArch(name, static_cast<unsigned short>(n));
    // With no name the slot stays empty, which ReadyArchs then reports as not ready.
    if (name[0] == 0)
        return;
    // The file manager owns every file object.
    ZubIdx* index =
        entry.indiceDe > 0 ? new ZubIdxDup(name, entry.longitud) : new ZubIdx(name, entry.longitud);
    MeteLst(index, static_cast<unsigned short>(n));
}

void LstZubFil::CreaArchNoPlanos(short n) {
    if (BaseLib::arch_sys == nullptr || n < 0 || n >= m_count)
        return;
    const DescArch& entry = BaseLib::arch_sys[n];
    char name[ZUB_MAX_PATH];
    IniNameArch(name, static_cast<unsigned short>(n));
    if (name[0] == 0)
        return;
    // The file manager owns every file object.
    ZubFil* file = std::strchr(entry.nombre, '.') != nullptr
                       ? static_cast<ZubFil*>(new ZubDatTxtZub(name, entry.longitud))
                       : static_cast<ZubFil*>(new ZubDat(name, entry.longitud));
    MeteLst(file, static_cast<unsigned short>(n));
}
