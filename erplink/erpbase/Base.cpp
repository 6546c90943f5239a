#include "erpbase/Base.h"

LstZubFil* Base::LstArchs = nullptr;
ZubFil* Base::indiceCxc = nullptr;
ZubFil* Base::indiceCxp = nullptr;
unsigned char Base::VersionOk = 0;
std::int16_t Base::Version[BASE_VERSION_WORDS] = {};
char Base::ArchNoEnc[BASE_ARCH_NO_ENC] = {};

Base::~Base() = default;

namespace {

int g_inicializaciones = 0;

// Runs the unit's entries when the library is loaded and unloaded.
struct Unidad {
    Unidad() { Classbase::Initialize(); }
    ~Unidad() { Classbase::Finalize(); }
} g_unidad;

}  // namespace

namespace Classbase {

void Initialize() {
    ++g_inicializaciones;
}

void Finalize() {
    if (g_inicializaciones > 0)
        --g_inicializaciones;
}

}  // namespace Classbase
