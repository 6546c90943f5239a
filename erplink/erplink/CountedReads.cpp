/*
 * Reads are bounded by a record count cached per file object. Callers reach contains first, which
 * settles whether a number lies within the file, and only then is a record fetched, singly or as a
 * run through transfer. A key search ends in the same path, so a record number taken from an index
 * passes the same check.
 */
#include "erplink/CountedReads.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "erpfiles/ZubDat.h"
#include "erpfiles/ZubFil.h"
#include "erplink/RecordFields.h"

namespace sa::erplink {

namespace {
constexpr std::size_t kLlave = 100;
}

bool CountedReads::contains(ZubFil* file, unsigned n) {
    if (file == nullptr || n == 0)
        return false;
    auto known = m_counts.find(file);
    if (known != m_counts.end() && n <= static_cast<unsigned>(known->second))
        return true;
    // At least 8 bytes, so the four-byte count at offset 0 can be taken even when the record
    // length is shorter.
    std::vector<char> control(static_cast<std::size_t>(std::max<short>(file->LongReg(), 8)), 0);
    if (file->Lee(0, control.data(), 1, 0) != 0)
        return false;
    // A negative count becomes 0; otherwise the unsigned comparison below would turn it into a
    // huge bound.
    const std::int32_t count = std::max(field<std::int32_t>(control.data(), 0), 0);
    m_counts[file] = count;
    return n <= static_cast<unsigned>(count);
}

bool CountedReads::read(ZubFil* file, unsigned n, std::vector<char>& buffer, std::size_t minimum) {
    if (!contains(file, n))
        return false;
    buffer.assign(std::max(minimum, static_cast<std::size_t>(std::max<short>(file->LongReg(), 0))),
                  0);
    return file->Lee(n, buffer.data(), 1, 1) == 0;
}

bool CountedReads::readRun(ZubFil* file, unsigned first, unsigned count,
                           std::vector<char>& buffer) {
    // The upper limit is there because transfer hands the count to LeeSeguidos as a short.
    if (count == 0 || count > static_cast<unsigned>(SHRT_MAX) || first == 0 ||
        !contains(file, first + count - 1))
        return false;
    return transfer(file, first, count, buffer);
}

unsigned CountedReads::readAhead(ZubFil* file, unsigned first, unsigned most,
                                 std::vector<char>& buffer) {
    if (most == 0 || !contains(file, first))
        return 0;
    const auto known = static_cast<unsigned>(m_counts[file]);
    // With 10 records known, first 8 and most 5, this gives 3: records 8, 9 and 10.
    const unsigned count = std::min({most, known - first + 1, static_cast<unsigned>(SHRT_MAX)});
    return transfer(file, first, count, buffer) ? count : 0;
}

bool CountedReads::transfer(ZubFil* file, unsigned first, unsigned count,
                            std::vector<char>& buffer) {
    const std::size_t length = static_cast<std::size_t>(std::max<short>(file->LongReg(), 0));
    buffer.assign(length * count, 0);
    if (auto* records = dynamic_cast<ZubDat*>(file))
        return records->LeeSeguidos(first, buffer.data(), static_cast<short>(count)) == 0;
    for (unsigned i = 0; i < count; ++i)
        if (file->Lee(first + i, buffer.data() + i * length, 1, 1) != 0)
            return false;
    return true;
}

bool CountedReads::find(ZubFil* index, ZubFil* data, const char* key, int keyLength,
                        unsigned& record, std::vector<char>& buffer) {
    record = 0;
    if (index == nullptr || data == nullptr)
        return false;
    char llave[kLlave] = {};
    std::memcpy(llave, key, static_cast<std::size_t>(std::clamp<int>(keyLength, 0, kLlave - 1)));
    // The record number stays set when the key was found but its record could not be read.
    return index->Busca(llave, &record, 0) && record != 0 && read(data, record, buffer);
}

}  // namespace sa::erplink
