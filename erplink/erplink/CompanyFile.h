#pragma once
// The ERP's company file "empresaw.varo" (dictionary file 57) opened through a file
// list of its own, for one query (ErpLink.h gives its layout).
//
// Records are numbered from 1; record 1 tells how many are in use, and a record beyond
// them is refused without touching the file (a read past the end would show the file
// layer's box). The file is closed, and its object deleted, with this object.

#include <vector>

#include "erplink/OwnedFileList.h"

class ZubFil;

namespace sa::erplink {

class CompanyFile {
public:
    // mode: the open mode (the file layer's, ZubFil.h).
    explicit CompanyFile(int mode);

    // True when the file is open and its record 1 was read.
    bool isOpen() const { return m_file != nullptr; }
    // Record n into buffer (at least kRegistroEmpresa bytes, zero-filled past the
    // record); false when n is not a record in use or cannot be read.
    bool read(int n, std::vector<char>& buffer);
    // The records in use, and the companies they hold ((n - 3) / 6, never below 0).
    int recordsInUse() const { return m_inUse; }
    int companies() const;

private:
    OwnedFileList m_list;
    ZubFil* m_file = nullptr;
    int m_inUse = 0;
};

}  // namespace sa::erplink
