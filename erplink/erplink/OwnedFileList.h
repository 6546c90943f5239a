#pragma once
// A file list of the ERP (LstZubFil) whose file objects belong to it.
//
// ErpFiles leaves the objects a list makes in the file manager when the list goes, for
// another list to share them; ErpLink makes its lists afresh for every use (the company
// file for each query, the open company's files for each connection), so it deletes
// their objects with them instead, and the manager never grows from one use to the
// next. Objects are made and opened by `open`; `take` takes one object out for a
// caller that keeps it longer. Lists are never shared with another list.

#include <memory>
#include <vector>

#include "erplibshared/LstZubFil.h"

class ZubFil;

namespace sa::erplink {

class OwnedFileList {
public:
    // The dictionary numbers of the files (the dictionary is loaded).
    explicit OwnedFileList(const std::vector<short>& numbers);
    ~OwnedFileList();
    OwnedFileList(const OwnedFileList&) = delete;
    OwnedFileList& operator=(const OwnedFileList&) = delete;

    // The numbers first to last.
    static std::vector<short> range(short first, short last);

    // Makes and opens the objects of every file in `mode`; true when every one is open.
    bool open(int mode);
    // The object of file n; null when it is not made.
    ZubFil* archivo(short n);
    // The object of file n, which the caller owns from now on; null when not made.
    std::unique_ptr<ZubFil> take(short n);
    LstZubFil* lista() { return &m_list; }

private:
    static std::vector<short> ended(std::vector<short> numbers);

    LstZubFil m_list;
};

}  // namespace sa::erplink
