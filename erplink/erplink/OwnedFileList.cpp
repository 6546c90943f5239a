/*
 * Builds a file list from dictionary numbers, opens its files and deletes their objects when it
 * goes.
 */
#include "erplink/OwnedFileList.h"

#include "erpfiles/ZubFil.h"

namespace sa::erplink {

namespace {
constexpr short kFinDeLista = 255;
}

// The list is handed over as a bare pointer without a count, so 255 marks its end: {3, 4} becomes
// {3, 4, 255}.
std::vector<short> OwnedFileList::ended(std::vector<short> numbers) {
    numbers.push_back(kFinDeLista);
    return numbers;
}

OwnedFileList::OwnedFileList(const std::vector<short>& numbers) : m_list(ended(numbers).data()) {}

OwnedFileList::~OwnedFileList() {
    m_list.CierraTodo(nullptr);
    // Closing comes first, while the objects still exist; each slot is cleared after its delete,
    // so that m_list keeps no dangling pointer.
    for (short n = 0; n < m_list.Count(); ++n) {
        delete m_list.SacaLst(static_cast<unsigned short>(n));
        m_list.MeteLst(nullptr, static_cast<unsigned short>(n));
    }
}

std::vector<short> OwnedFileList::range(short first, short last) {
    std::vector<short> numbers;
    for (short n = first; n <= last; ++n)
        numbers.push_back(n);
    return numbers;
}

bool OwnedFileList::open(int mode) {
    return m_list.ReadyArchs(nullptr, 0, mode, 0);
}

ZubFil* OwnedFileList::archivo(short n) {
    return n < 0 ? nullptr : m_list.SacaLst(static_cast<unsigned short>(n));
}

std::unique_ptr<ZubFil> OwnedFileList::take(short n) {
    std::unique_ptr<ZubFil> object(archivo(n));
    if (object)
        m_list.MeteLst(nullptr, static_cast<unsigned short>(n));
    return object;
}

}  // namespace sa::erplink
