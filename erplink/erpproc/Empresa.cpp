/*
 * Helper functions over shared file, parameter and concept tables: they pick files and indexes,
 * load concept lists, read records and build and search keys. Missing files or lists come back as
 * null, which lee and esCargo accept as failure, whereas buscaPrimera dereferences its index
 * unchecked.
 */
#include "erpproc/Empresa.h"

#include <algorithm>
#include <cstring>

#include "erpbase/Base.h"
#include "erplibshared/LstZubFil.h"
#include "erplibshared/VaroCpto.h"
#include "erplibshared/VaroLib.h"
#include "erpfiles/ZubFil.h"

namespace sa::erpproc {

ZubFil* archivo(short n) {
    if (Base::LstArchs == nullptr || n < 0 || n >= Base::LstArchs->Count())
        return nullptr;
    return Base::LstArchs->SacaLst(static_cast<unsigned short>(n));
}

bool porDocumento(bool receivables) {
    return VaroLib::parm[receivables ? kParmCxcDocto : kParmCxpDocto] == 'S';
}

ZubFil* indiceCxc() {
    return porDocumento(true) ? archivo(kIdxCxc) : Base::indiceCxc;
}

VaroCpto* conceptos(bool receivables) {
    VaroCpto* list = receivables ? VaroLib::CptoCxC : VaroLib::CptoCxP;
    if (list == nullptr)
        return nullptr;
    // Fills the list on first use; one still empty is built again on the next call.
    if (list->Cuantos() == 0 && !list->CreaLista())
        return nullptr;
    return list;
}

bool esCargo(VaroCpto* list, char code) {
    // The search must succeed before the current entry is examined.
    return list != nullptr && list->BuscaConcepto(code, 0) && list->Actual()[1] == 'C';
}

bool lee(ZubFil* file, unsigned record, std::vector<char>& buffer, std::size_t minimum) {
    if (file == nullptr)
        return false;
    const short length = file->LongReg();
    // Takes the larger size, so length 120 with minimum 200 gives 200 zeroed bytes; a negative
    // length counts as 0.
    buffer.assign(std::max(minimum, static_cast<std::size_t>(std::max<short>(length, 0))), 0);
    return file->Lee(record, buffer.data(), 1, 0) == 0;
}

const char* entradaActual() {
    return ZubFil::X_ent;
}

void llave(char* key, const char* text, std::size_t width) {
    // The caller's key must hold kLlave bytes; copying at most kLlave - 1 keeps a terminating
    // zero.
    std::memset(key, 0, kLlave);
    if (text != nullptr)
        std::memcpy(key, text, ::strnlen(text, std::min(width, kLlave - 1)));
}

namespace {

bool indicePropio(ZubFil* index) {
    const short kind = index->TipoFile();
    return kind == ZUB_KIND_IDX || kind == ZUB_KIND_IDX_DUP || kind == ZUB_KIND_IDX_EXCEP ||
           kind == ZUB_KIND_IDX_DUP_EXCEP;
}

}  // namespace

bool buscaPrimera(ZubFil* index, const char* key, std::size_t length, short fields,
                  unsigned* record) {
    *record = 0;
    if (index->BuscaPrimeraParcial(key, record, fields))
        return true;
    // A failed search still counts if it set a record and the entry's first length bytes equal the
    // key.
    return indicePropio(index) && *record != 0 && std::memcmp(entradaActual(), key, length) == 0;
}

}  // namespace sa::erpproc
