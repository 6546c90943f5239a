#pragma once
// Named shared memory between the processes of one user, in place of Windows
// file mappings on the paging file.
//
// A block is the file "shm-<name>" in the user's runtime folder (mode 0600, owned by
// the user, never a link), mapped shared. It behaves like a Windows mapping:
// - its first opener fixes its size and finds it zero-filled; later openers map the
//   size they ask for, which must not exceed the block's (checked before mapping, so
//   no access can fall past the end of the file);
// - it lives while any process has it open: every opener holds a read lock on a
//   "users" byte far past the data, and an opener that finds no other user starts the
//   block afresh (zeroed, its own size) instead of inheriting what a crashed program
//   left. A guard lock makes open-and-reset one step between processes.
// - read() and write() take a process-shared lock (OFD read or write lock on the data
//   bytes, plus a lock between the threads of this object), so a record is never seen
//   half written. data() is the raw view without any lock.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include "win/UniqueFd.h"

#include "winipc/IpcError.h"

namespace sa::win {

class NamedSharedMemory {
public:
    // Opens (or creates) the block. Throws SharedMemoryCreateError when the file cannot
    // be opened or set up, SharedMemoryMapError when the block is smaller than `size`
    // or cannot be mapped; std::invalid_argument for a bad name or a size of 0.
    NamedSharedMemory(std::string name, std::size_t size);
    ~NamedSharedMemory();
    NamedSharedMemory(const NamedSharedMemory&) = delete;
    NamedSharedMemory& operator=(const NamedSharedMemory&) = delete;

    const std::string& name() const { return m_name; }
    // The bytes mapped by this object.
    std::size_t size() const { return m_size; }
    // The raw view, without locking.
    unsigned char* data() const { return m_view; }

    // Copies bytes out / in under the lock; the range must lie inside size()
    // (std::out_of_range otherwise).
    std::string read(std::size_t offset, std::size_t length) const;
    std::string readAll() const { return read(0, m_size); }
    void write(std::size_t offset, std::string_view bytes);
    // Runs `edit` on the view under the write lock, for changes of several ranges that
    // belong together.
    void update(const std::function<void(unsigned char* view, std::size_t size)>& edit);

    static std::filesystem::path blockFile(const std::string& name);

private:
    class DataLock;
    std::string m_name;
    std::size_t m_size = 0;
    UniqueFd m_fd;
    unsigned char* m_view = nullptr;
    mutable std::mutex m_threads;
};

}  // namespace sa::win
