/*
 * Presents a named shared block as a Qt object, readable as 32-bit slots or as byte records.
 * SetHandle maps as many bytes as SetSize has stored by then, so the size has to be set first, and
 * it turns mapping failures into SharedMemoryError. Slot calls then go through checkIndex and
 * record calls through block(), so neither path touches a missing view.
 */
#include "sharedmem/SharedMemory.h"

#include <cerrno>

#include "winipc/NamedSharedMemory.h"

namespace sa::storeadmin {

TSharedMemory::TSharedMemory(QObject* owner) : QObject(owner) {}

TSharedMemory::~TSharedMemory() = default;

void TSharedMemory::SetHandle(const QString& name) {
    if (name == m_handle)
        return;
    m_handle = name;
    // The old view is dropped before the new one is tried, so a failed mapping leaves no view
    // instead of the previous block's.
    m_block.reset();
    if (name.isEmpty())
        return;
    try {
        if (m_size <= 0)
            throw sa::win::SharedMemoryCreateError("empty block", EINVAL);
        m_block = std::make_unique<sa::win::NamedSharedMemory>(name.toStdString(),
                                                               static_cast<std::size_t>(m_size));
    } catch (const sa::win::SharedMemoryMapError& e) {
        throw SharedMemoryError("La función MapViewOfFile falló, código de error " +
                                std::to_string(e.code()));
    } catch (const sa::win::IpcError& e) {
        throw SharedMemoryError("La función CreateFileMapping falló, código de error " +
                                std::to_string(e.code()));
    } catch (const std::invalid_argument&) {
        // std::invalid_argument is a logic_error, so the runtime_error handler below would not
        // catch it.
        throw SharedMemoryError("La función CreateFileMapping falló, código de error " +
                                std::to_string(EINVAL));
    } catch (const std::runtime_error&) {
        // No safe runtime folder for the user's blocks.
        throw SharedMemoryError("La función CreateFileMapping falló, código de error " +
                                std::to_string(EACCES));
    }
}

void TSharedMemory::SetSize(int count) {
    m_size = count;
    // Integer division: 255 bytes give 63 slots, and the last 3 bytes are reachable only as raw
    // bytes.
    m_count = count / 4;
}

std::size_t TSharedMemory::MappedSize() const {
    return m_block ? m_block->size() : 0;
}

unsigned char* TSharedMemory::View() const {
    return m_block ? m_block->data() : nullptr;
}

// With Size 40 over a 12-byte view, index 2 ends at byte 12 and passes, while index 3 needs 16 and
// throws. Without a view MappedSize is 0, so every index throws.
void TSharedMemory::checkIndex(int index) const {
    // Past the slot limit, or past the view when Size grew after mapping.
    if (index < 0 || index >= m_count || std::size_t(index) * 4 + 4 > MappedSize())
        throw SharedMemoryError("El índice " + std::to_string(index) +
                                " del arreglo no es válido (fuera de rango).");
}

sa::win::NamedSharedMemory& TSharedMemory::block() const {
    if (!m_block)
        throw SharedMemoryError("La función MapViewOfFile falló, código de error " +
                                std::to_string(EINVAL));
    return *m_block;
}

std::uint32_t TSharedMemory::GetItem(int index) const {
    checkIndex(index);
    const std::string bytes = m_block->read(std::size_t(index) * 4, 4);
    std::uint32_t value = 0;
    // Builds from the highest byte down: 04 03 02 01 becomes 0x01020304. The unsigned char cast
    // keeps bytes from 0x80 up from sign-extending.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
}

void TSharedMemory::SetItem(int index, std::uint32_t value) {
    checkIndex(index);
    char bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    m_block->write(std::size_t(index) * 4, std::string_view(bytes, 4));
}

std::string TSharedMemory::Read(std::size_t offset, std::size_t length) const {
    return block().read(offset, length);
}

void TSharedMemory::Write(std::size_t offset, std::string_view bytes) {
    block().write(offset, bytes);
}

void TSharedMemory::Update(const std::function<void(unsigned char* view, std::size_t size)>& edit) {
    block().update(edit);
}

}  // namespace sa::storeadmin
