#include "erpfiles/ReservationRepair.h"

#include "erpfiles/BaseLib.h"
#include "erpfiles/ZubDatBDE.h"

int32_t RepairLeftReservations() {
    if (BaseLib::arch_sys == nullptr)
        return -1;
    int32_t cleared = 0;
    for (unsigned short n = 0; n < static_cast<unsigned short>(BaseLib::TotArchs); ++n) {
        const DescArch& entry = BaseLib::arch_sys[n];
        // Only a server's reservation outlives the station that took it.
        if (entry.indiceDe != 0 || entry.tipo < ZUB_DRV_INTRBASE)
            continue;
        try {
            char name[ZUB_MAX_PATH] = {};
            BaseLib::DameNombreCompleto(name, entry.dir ? *entry.dir : BaseLib::subdir, n);
            if (name[0] == 0)
                continue;
            ZubDatBDE table(name, "", entry.tipo, entry.longitud, entry.recursos[0],
                            entry.recursos[1]);
            if (table.ExisteTabla() != 0)
                continue;
            cleared += table.VerificaArchivo();
        } catch (...) {
            // A file that cannot be looked at keeps its reservation; the others go on.
        }
    }
    return cleared;
}
