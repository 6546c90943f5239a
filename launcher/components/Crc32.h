#pragma once
// TCrc32: a 32-bit checksum of a file or of a memory buffer, the one the suite's
// update stamps are made of.
//
// Despite its name it is no CRC: it is the sum, modulo 2^32, of the data read as
// little-endian 32-bit words. It is a change detector, never an integrity check: it
// tells that a file differs from the one a stamp was taken of, and anybody can make a
// different file with the same sum. Nothing may rely on it against tampering.
//
// The summing rules are kept exactly so that two implementations give the same value
// for the same file:
// - Files are read in blocks of 61440 bytes into one buffer of 61445 bytes that the
//   component owns for its whole life (no allocation per file).
// - A block of n bytes adds ceil(n / 4) words; a partial last word takes whatever the
//   buffer holds after the n bytes.
// - The buffer is cleared once per file, not per block: the last partial word of a
//   file longer than one block is completed with the bytes the block before left at
//   those positions, not with zeros. A file of at most one block is completed with
//   zeros.
//
// Problems are reported through notifications (components/Notices.h): a missing
// file, a file that cannot be opened, a bad buffer; `Crc` is then 0. Read errors end
// the summing early without a message.

#include "components/Notices.h"

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

namespace sa::launcher {

class TCrc32 {
public:
    static constexpr std::size_t kBlockSize = 61440;
    static constexpr std::size_t kBufferSize = kBlockSize + 5;

    TCrc32();
    virtual ~TCrc32() = default;
    TCrc32(const TCrc32&) = delete;
    TCrc32& operator=(const TCrc32&) = delete;

    // Setting the name computes that file's checksum at once.
    const std::filesystem::path& FileName() const { return m_fileName; }
    void SetFileName(const std::filesystem::path& name);
    // The checksum of `length` bytes at `buffer` (at most one block).
    void GetCrc(const void* buffer, std::size_t length);

    std::uint32_t Crc() const { return m_crc; }
    // `Crc` as eight upper-case hexadecimal digits.
    const QString& CrcHX() const { return m_crcHX; }

    bool WantEvents = true;
    NotifyEvent OnNoExistsFile;
    NotifyEvent OnCanNotAccessFile;
    NotifyEvent OnCrcCalculated;
    NotifyEvent OnInvalidBuffOrSize;

protected:
    virtual void NoExistsFile();
    virtual void CanNotAccessFile();
    virtual void CrcCalculated();
    virtual void InvalidBuffOrSize();

private:
    void CrcToHex();
    // Adds the first `count` bytes of the buffer to `m_crc`.
    void InternalCrc(std::size_t count);

    std::filesystem::path m_fileName;
    std::uint32_t m_crc = 0;
    QString m_crcHX;
    std::unique_ptr<std::array<unsigned char, kBufferSize>> m_buffer;
};

}  // namespace sa::launcher
