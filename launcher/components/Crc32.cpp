#include "components/Crc32.h"

#include "win/UniqueFd.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sa::launcher {

using sa::ui::MessageKind;

TCrc32::TCrc32() : m_buffer(std::make_unique<std::array<unsigned char, kBufferSize>>()) {
    m_buffer->fill(0);
    CrcToHex();
}

void TCrc32::InternalCrc(std::size_t count) {
    const std::size_t words = count / 4 + (count % 4 != 0 ? 1 : 0);
    const unsigned char* b = m_buffer->data();
    for (std::size_t i = 0; i < words; ++i) {
        const std::uint32_t word = std::uint32_t(b[4 * i]) | (std::uint32_t(b[4 * i + 1]) << 8) |
                                   (std::uint32_t(b[4 * i + 2]) << 16) |
                                   (std::uint32_t(b[4 * i + 3]) << 24);
        m_crc += word;  // unsigned: wraps modulo 2^32
    }
}

void TCrc32::CrcToHex() {
    m_crcHX = QStringLiteral("%1").arg(m_crc, 8, 16, QLatin1Char('0')).toUpper();
}

void TCrc32::SetFileName(const std::filesystem::path& name) {
    m_fileName = name;
    m_buffer->fill(0);
    m_crc = 0;
    std::error_code ec;
    if (name.empty()) {
        CrcToHex();
        return;
    }
    if (!std::filesystem::exists(name, ec)) {
        NoExistsFile();
        CrcToHex();
        return;
    }
    // Windows opened the file denying other writers; POSIX has no such share mode, so a
    // writer elsewhere may change the file while it is summed. The sum only detects
    // change, so a torn read just gives a sum that matches no version.
    sa::win::UniqueFd fd(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0 || S_ISDIR(st.st_mode)) {
        CanNotAccessFile();
        CrcCalculated();
        CrcToHex();
        return;
    }
    std::uint64_t remaining = static_cast<std::uint64_t>(st.st_size);
    while (remaining > 0) {
        // A block is filled whole (a short read does not end it), so that block edges
        // stay at multiples of 61440 bytes whatever the kernel hands back at once.
        const std::size_t want =
            remaining < kBlockSize ? static_cast<std::size_t>(remaining) : kBlockSize;
        std::size_t got = 0;
        bool failed = false;
        while (got < want) {
            const ssize_t n = ::read(fd.get(), m_buffer->data() + got, want - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                failed = n < 0;
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        if (got == 0)
            break;
        InternalCrc(got);
        remaining -= got;
        if (failed || got < want)
            break;
    }
    CrcCalculated();
    CrcToHex();
}

void TCrc32::GetCrc(const void* buffer, std::size_t length) {
    m_buffer->fill(0);
    m_crc = 0;
    if (buffer != nullptr && length <= kBlockSize) {
        std::memcpy(m_buffer->data(), buffer, length);
        InternalCrc(length);
        CrcCalculated();
    } else {
        InvalidBuffOrSize();
    }
    CrcToHex();
}

void TCrc32::NoExistsFile() {
    notify(OnNoExistsFile, WantEvents, MessageKind::Information,
           QStringLiteral("El archivo especificado no existe."));
}

void TCrc32::CanNotAccessFile() {
    notify(
        OnCanNotAccessFile, WantEvents, MessageKind::Error,
        QStringLiteral("No se puede tener acceso al archivo, probablemente se encuentra en uso."));
}

void TCrc32::CrcCalculated() {
    if (OnCrcCalculated)
        OnCrcCalculated();
}

void TCrc32::InvalidBuffOrSize() {
    notify(OnInvalidBuffOrSize, WantEvents, MessageKind::Error,
           QStringLiteral("Buffer inválido o el tamaño del buffer es muy grande (más de 32Kb)"));
}

}  // namespace sa::launcher
