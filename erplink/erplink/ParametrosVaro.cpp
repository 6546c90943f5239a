// The company's parameter record from the company file (ErpLink.h).
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "erpenv/ZubEnv.h"
#include "erpfiles/BaseLib.h"
#include "erpfiles/ZubFil.h"
#include "erplibshared/VaroLib.h"
#include "erplibshared/VaroUtil.h"
#include "erplink/CompanyConnection.h"
#include "erplink/CompanyFile.h"
#include "erplink/ErpLink.h"

namespace sa::erplink {

namespace {

constexpr const char* kNombreSistema = "VARO-WINDOWS 3.0";
constexpr int kLargoNombre = 60;

// Parameter bytes copied from the company's records: destination, source record
// (1 to 5 for R1 to R5), source offset, width.
struct Copia {
    int hacia;
    int registro;
    int desde;
    int largo;
};

constexpr Copia kCopias[] = {
    {0, 2, 64, 1},  // R2 byte 64
    {1, 1, 18, 2},  // int16
    {5, 1, 20, 4},  // four int32
    {9, 1, 24, 4},
    {13, 1, 28, 4},
    {17, 1, 32, 4},
    {21, 1, 36, 50},  // the flags 21 to 70
    {71, 3, 0, 12},   // five texts of 12 characters
    {84, 3, 13, 12},
    {97, 3, 26, 12},
    {110, 3, 39, 12},
    {123, 3, 52, 12},
    {136, 1, 86, 4},  // the other kind's numbering flags
    {192, 3, 117, 3},
    {208, 4, 180, 18},  // tax names 1 and 2
    {226, 4, 198, 18},
    {kParmMonedas, 3, 202, 1},  // several currencies
    {484, 1, 170, 27},
    {517, 1, 197, 20},   // ten int16
    {537, 5, 216, 250},  // five sales folio tables of 50 bytes
    {787, 5, 466, 200},  // four of the other kind
    {1281, 4, 216, 18},  // tax names 3 and 4
    {1299, 4, 234, 18},
    {1317, 4, 252, 16},  // four int32
    // Tax names 3 and 4 also where the store programs read them.
    {1462, 4, 216, 18},
    {1480, 4, 234, 18},
};

// A text of the records into a VaroLib text of `width` characters and a zero byte.
void texto(char* to, const char* from, int width) {
    std::memcpy(to, from, static_cast<std::size_t>(width));
    to[width] = 0;
}

}  // namespace

void fillParameters(char* parm, const char* r1, const char* r2, const char* r3, const char* r4,
                    const char* r5) {
    const char* const registros[] = {nullptr, r1, r2, r3, r4, r5};
    std::memset(parm, 0, VARO_PARM_ROOM);
    for (const Copia& c : kCopias)
        std::memcpy(parm + c.hacia, registros[c.registro] + c.desde,
                    static_cast<std::size_t>(c.largo));
    // The data folder: zero-terminated at 90 of R1, in 79 bytes with its terminator.
    const char* carpeta = r1 + kCarpetaEmpresa;
    std::memcpy(parm + kParmCarpeta, carpeta,
                ::strnlen(carpeta, static_cast<std::size_t>(kParmLargoCarpeta - 1)));
}

bool ObtenParamVaro(short company) {
    BaseLib::num_emp = company;
    CompanyFile file(ZUB_MODE_SHARED_RW);
    if (!file.isOpen())
        return false;
    const int k = company;
    const int numeros[5] = {6 * k - 2, 6 * k - 1, 6 * k, 6 * k + 1, 6 * k + 3};
    std::array<std::vector<char>, 5> r;
    for (int i = 0; i < 5; ++i)
        if (!file.read(numeros[i], r[static_cast<std::size_t>(i)]))
            return false;
    const char* r2 = r[0].data();
    const char* r1 = r[1].data();
    const char* r3 = r[2].data();
    const char* r4 = r[3].data();
    const char* r5 = r[4].data();
    fillParameters(VaroLib::parm, r1, r2, r3, r4, r5);

    // The name record pads the name with '@'.
    std::vector<char> nombre(r[0]);
    arroba(nombre.data(), -1);
    texto(VaroLib::NomEmp, nombre.data() + kNombreEmpresa, kLargoNombre);
    texto(VaroLib::direc, r4, 60);
    texto(VaroLib::pobl, r4 + 60, 60);
    texto(VaroLib::rfc_emp, r4 + 120, 30);
    ZubEnv::NomEmp = VaroLib::NomEmp;
    std::snprintf(BaseLib::NomSistema, sizeof BaseLib::NomSistema, "%s", kNombreSistema);
    std::snprintf(BaseLib::nomSistema, sizeof BaseLib::nomSistema, "%s", ZUB_SISTEMA_ERP);
    if (BaseLib::arch_sys != nullptr && kIdxFolios < BaseLib::TotArchs)
        BaseLib::arch_sys[kIdxFolios].indiceDe =
            static_cast<signed char>(VaroLib::parm[kParmFoliosDup] == 'N' ? -32 : 32);

    CompanyConnection& connection = CompanyConnection::instance();
    if (connection.isOpen() && company == connection.company()) {
        std::memset(VaroLib::parm + kParmCarpeta, 0, kParmLargoCarpeta);
        const std::string& carpeta = connection.dataFolder();
        std::memcpy(VaroLib::parm + kParmCarpeta, carpeta.data(),
                    std::min<std::size_t>(carpeta.size(), kParmLargoCarpeta - 1));
    }
    return true;
}

bool reloadParameters() {
    return ObtenParamVaro(BaseLib::EmpDat);
}

}  // namespace sa::erplink
