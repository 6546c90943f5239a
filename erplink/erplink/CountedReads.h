#pragma once
// Reads of ERP records by number that never go past a data file's record count, so
// that a number from a damaged index or record is refused instead of reaching the
// file layer's report of a read past the end.
//
// Counts only grow (records are appended and blanked in place, never removed), so a
// count once read stays a floor: a record number within it is read at once, and only
// a number beyond it reads the control record (record 0) again. The counts belong to
// the file objects they were read from; forget() drops them when those objects may be
// gone (a new connection).

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class ZubFil;

namespace sa::erplink {

class CountedReads {
public:
    // Record n of the file into buffer (the file's record length, at least `minimum`
    // bytes); false when n is 0, beyond the count, or cannot be read.
    bool read(ZubFil* file, unsigned n, std::vector<char>& buffer, std::size_t minimum = 0);
    // Records first to first + count - 1 of the file into buffer, one after the other
    // at the file's record length (a document's lines): in one transfer on the ERP's
    // own record files. False when count is 0, a record lies beyond the count, or
    // they cannot be read.
    bool readRun(ZubFil* file, unsigned first, unsigned count, std::vector<char>& buffer);
    // Record first and the records after it, `most` in all, as far as they lie within
    // the count already known (a header and the lines that follow it, read before the
    // header tells how many there are), the same way: how many were read, 0 when
    // record first lies beyond the count or cannot be read.
    unsigned readAhead(ZubFil* file, unsigned first, unsigned most, std::vector<char>& buffer);
    // The record that a key (keyLength bytes, zero-filled after them) leads to in the
    // index, and its record number.
    bool find(ZubFil* index, ZubFil* data, const char* key, int keyLength, unsigned& record,
              std::vector<char>& buffer);
    // Whether n is a record of the file (reading the count when n is beyond the last
    // one known).
    bool contains(ZubFil* file, unsigned n);
    void forget() { m_counts.clear(); }

private:
    // Reads records first to first + count - 1, which lie within the count.
    bool transfer(ZubFil* file, unsigned first, unsigned count, std::vector<char>& buffer);

    std::unordered_map<const ZubFil*, std::int32_t> m_counts;
};

}  // namespace sa::erplink
