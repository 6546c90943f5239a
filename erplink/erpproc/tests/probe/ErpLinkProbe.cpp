// A stand-in for ErpLink in the tests of the ERP stack's shared objects: a library that
// links libErpFiles.so, libErpBase.so, libErpLibShared.so and libErpProc.so as ErpLink
// does, and opens and closes a company the way ErpLink's connect and disconnect do (the
// company's identity, dictionary and settings, its parameters, the receivable concepts
// and the file list kept in Base::LstArchs). It lives in the tests' folder only.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "erpbase/Base.h"
#include "erpfiles/BaseLib.h"
#include "erpproc/ErpProc.h"
#include "erplibshared/LstZubFil.h"
#include "erplibshared/VaroCpto.h"
#include "erplibshared/VaroLib.h"
#include "erpfiles/ZubFil.h"

#define PROBE_API extern "C" __attribute__((visibility("default")))

namespace {
std::string g_program, g_data;
}

PROBE_API int probe_abre(const char* program, const char* data) {
    g_program = program;
    g_data = data;
    std::snprintf(BaseLib::SubdirExe, sizeof BaseLib::SubdirExe, "%s", g_program.c_str());
    std::snprintf(BaseLib::ArchIni, sizeof BaseLib::ArchIni, "ErpWin.");
    std::snprintf(BaseLib::nomSistema, sizeof BaseLib::nomSistema, "%s", ZUB_SISTEMA_ERP);
    BaseLib::subdir = g_data.data();
    BaseLib::num_emp = 1;
    BaseLib::EmpDat = 1;
    if (!BaseLib::LoadFileDescription(ZUB_DICCIONARIO) || !BaseLib::LoadConfig())
        return 0;
    VaroLib::parm[26] = 'S';
    VaroLib::parm[34] = 'N';
    VaroLib::CptoCxC = new VaroCpto(34);
    if (!VaroLib::CptoCxC->CreaLista())
        return 0;
    std::vector<short> numbers;
    for (short n = 0; n <= 52; ++n)
        numbers.push_back(n);
    numbers.push_back(255);
    auto* list = new LstZubFil(numbers.data());
    if (!list->ReadyArchs(VaroLib::VaroArch, 1, ZUB_MODE_SHARED_RW, 0)) {
        delete list;
        return 0;
    }
    Base::LstArchs = list;
    return 1;
}

PROBE_API void* probe_lista() {
    return Base::LstArchs;
}

PROBE_API void probe_cierra() {
    LimpiaErrores();
    if (Base::LstArchs != nullptr) {
        Base::LstArchs->CierraTodo(nullptr);
        delete Base::LstArchs;
        Base::LstArchs = nullptr;
    }
    delete VaroLib::CptoCxC;
    VaroLib::CptoCxC = nullptr;
    BaseLib::UnLoadFileDescription();
    BaseLib::subdir = nullptr;
}
