#pragma once
// The mask index of customers' names and products' descriptions as the writers keep
// it: ZubMasc (ErpLibShared) without its report of an entry that could not be added.
// The writers report through error numbers only, and a missing mask entry leaves the
// record findable by its key.

#include "erplibshared/ZubMasc.h"

class ZubFil;

namespace sa::erplink {

class MascVaro : public ZubMasc {
public:
    MascVaro(ZubFil* index, short maskLength, short keyLength);

protected:
    void ErrorMascara(const char* mask, unsigned record) override;
};

}  // namespace sa::erplink
