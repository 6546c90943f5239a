#pragma once
// Plain reads of an ERP company's files for the benchmarks' baselines: what a program
// that reads the files straight, without the ERP link or our interface object, does.
//
// A data file (NAME.Dnn) holds fixed-length records, record n at n * length, record 0
// the control record whose first int32 counts the records. A unique B-tree index
// (NAME.Xnn) is a sequence of 1024-byte pages: page 0 holds the int32 last page and
// the int32 root; a page holds a count byte n, then n entries [int32 left child][key]
// [int32 record] and the int32 right child of the last one (erpfiles/ZubIdx.h). A key
// is found by reading the header and one page per level, then its record.
// The benchmarks' companies have no deleted entries (record 0 in the index), so the
// first equal key found is the one.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace sa::bench {

class PlainFd {
public:
    explicit PlainFd(const std::filesystem::path& file) : m_fd(::open(file.c_str(), O_RDONLY)) {
        if (m_fd < 0)
            throw std::runtime_error("cannot open " + file.string());
    }
    ~PlainFd() { ::close(m_fd); }
    PlainFd(const PlainFd&) = delete;
    PlainFd& operator=(const PlainFd&) = delete;
    // Reads `size` bytes at `offset`; false when the file ends before.
    bool read(void* to, std::size_t size, std::uint64_t offset) const {
        const ssize_t got = ::pread(m_fd, to, size, static_cast<off_t>(offset));
        return got == static_cast<ssize_t>(size);
    }

private:
    int m_fd;
};

class PlainErpFile {
public:
    // `data` the record file, `index` its unique index of keys of `keyLength` bytes
    // (empty for none).
    PlainErpFile(const std::filesystem::path& data, std::size_t recordLength,
                 const std::filesystem::path& index = {}, std::size_t keyLength = 0)
        : m_data(data), m_length(recordLength), m_keyLength(keyLength) {
        if (!index.empty())
            m_index.emplace(index);
    }

    // The record whose key is `key` (keyLength bytes), empty when the index has none.
    std::optional<std::string> find(const std::string& key) const {
        char page[kPage];
        if (!m_index->read(page, kPage, 0))
            throw std::runtime_error("cannot read the index header");
        std::uint32_t next = int32(page + 4);
        const std::size_t entry = 8 + m_keyLength;
        for (int level = 0; next != 0 && level < 15; ++level) {
            if (!m_index->read(page, kPage, std::uint64_t(next) * kPage))
                throw std::runtime_error("cannot read an index page");
            const int count = static_cast<signed char>(page[0]);
            // The first entry whose key is not less than `key`.
            int lo = 0, hi = count;
            while (lo < hi) {
                const int mid = (lo + hi) / 2;
                if (std::memcmp(page + 1 + mid * entry + 4, key.data(), m_keyLength) < 0)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            const char* at = page + 1 + lo * entry;
            if (lo < count && std::memcmp(at + 4, key.data(), m_keyLength) == 0) {
                const std::uint32_t record = int32(at + 4 + m_keyLength);
                if (record != 0)
                    return readRecord(record);
            }
            next = int32(at);  // the left child of entry lo, or the last right child
        }
        return std::nullopt;
    }

    // Every record of the file in record order, read in large blocks.
    void forEach(const std::function<void(const char* record)>& visit) const {
        std::string control(m_length, '\0');
        if (!m_data.read(control.data(), m_length, 0))
            throw std::runtime_error("cannot read the control record");
        const std::uint32_t count = int32(control.data());
        constexpr std::uint32_t kBlock = 256;
        std::vector<char> block(kBlock * m_length);
        for (std::uint32_t first = 1; first <= count; first += kBlock) {
            const std::uint32_t n = std::min(kBlock, count - first + 1);
            if (!m_data.read(block.data(), n * m_length, std::uint64_t(first) * m_length))
                throw std::runtime_error("the data file is shorter than its count");
            for (std::uint32_t i = 0; i < n; ++i)
                visit(block.data() + i * m_length);
        }
    }

private:
    static constexpr std::size_t kPage = 1024;
    static std::uint32_t int32(const char* at) {
        std::uint32_t v;
        std::memcpy(&v, at, 4);
        return v;
    }
    std::string readRecord(std::uint32_t record) const {
        std::string r(m_length, '\0');
        if (!m_data.read(r.data(), m_length, std::uint64_t(record) * m_length))
            throw std::runtime_error("cannot read a record");
        return r;
    }

    PlainFd m_data;
    std::optional<PlainFd> m_index;
    std::size_t m_length;
    std::size_t m_keyLength;
};

}  // namespace sa::bench
