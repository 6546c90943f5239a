#pragma once
// TSharedMemory: a process's view of a named block of memory shared by every program
// of the user that names the same block (StoreAdmin, WebSync, ErpSync).
//
// Setting Handle (the block's name) maps a view of Size bytes (default 255), opening
// the block when another program has it, else creating it zero-filled; the block's
// first creator fixes its size, and a view larger than the block is refused before
// mapping. Setting the same name again does nothing; setting Size afterwards changes
// the slot limit but not the view. The view is also an array of 32-bit slots
// (GetItem / SetItem, little-endian, slots 0 .. Size div 4 - 1); an index outside the
// slot limit or outside the mapped view raises the range error, so nothing is ever
// read or written past the view. Read, Write and Update copy whole records under the
// block's process-shared lock; View is the raw view.
//
// Errors (SharedMemoryError) carry the system's texts: "La función CreateFileMapping
// falló, código de error N", "La función MapViewOfFile falló, código de error N" (N
// the system error number) and "El índice I del arreglo no es válido (fuera de
// rango)."

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include "error/Error.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace sa::win {
class NamedSharedMemory;
}

namespace sa::storeadmin {

class SharedMemoryError : public sa::UserError {
public:
    using sa::UserError::UserError;
};

class TSharedMemory : public QObject {
public:
    static constexpr int kDefaultSize = 255;

    explicit TSharedMemory(QObject* owner = nullptr);
    ~TSharedMemory() override;

    const QString& Handle() const { return m_handle; }
    // Maps the block of that name (see above); throws SharedMemoryError. An empty name
    // leaves the component without a view.
    void SetHandle(const QString& name);
    int Size() const { return m_size; }
    void SetSize(int count);
    // The number of valid slots: Size div 4.
    int Count() const { return m_count; }

    std::uint32_t GetItem(int index) const;
    void SetItem(int index, std::uint32_t value);

    bool IsMapped() const { return m_block != nullptr; }
    // The bytes actually mapped (0 without a view).
    std::size_t MappedSize() const;
    // The raw view (nullptr without a view), for record layouts.
    unsigned char* View() const;

    // Copies bytes out / in under the block's lock. Throws SharedMemoryError without a
    // view, std::out_of_range outside it.
    std::string Read(std::size_t offset, std::size_t length) const;
    void Write(std::size_t offset, std::string_view bytes);
    void Update(const std::function<void(unsigned char* view, std::size_t size)>& edit);

private:
    void checkIndex(int index) const;
    sa::win::NamedSharedMemory& block() const;

    QString m_handle;
    int m_size = kDefaultSize;
    int m_count = kDefaultSize / 4;
    std::unique_ptr<sa::win::NamedSharedMemory> m_block;
};

}  // namespace sa::storeadmin
