/*
 * Replaces a file as a whole through a temporary file in the same folder, and reads a whole file
 * into a string. The writer's constructor settles the target and its mode and creates the
 * temporary file, write() appends to it, and commit() puts it in place. m_temporary is the
 * writer's state: it holds a name while there is a file to finish or remove, and once it is empty
 * write() and commit() throw EBADF and the destructor does nothing.
 */
#include "win/AtomicFile.h"

#include "win/UniqueFd.h"

#include <cerrno>
#include <fstream>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace sa::win {
namespace {

[[noreturn]] void fail(int error, const std::string& what, const fs::path& file) {
    throw std::system_error(error, std::generic_category(), what + " " + file.string());
}

// The umask, read without changing it (umask() would race with other threads).
mode_t currentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    // The number follows a tab, which stoul skips, and is octal: "Umask:\t0022" gives 022.
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    // Used when /proc cannot be read or has no such line; new files then get 0666 & ~022 = 0644.
    return 022;
}

// The file a writer of `requested` replaces: the target of a symbolic link, else itself.
fs::path replacedFile(const fs::path& requested) {
    std::error_code ec;
    // rename() replaces the name it is given, so with the link's own name it would turn the link
    // into a plain file.
    if (fs::is_symlink(requested, ec)) {
        fs::path target = fs::weakly_canonical(requested, ec);
        if (!ec)
            return target;
    }
    return requested;
}

fs::path folderOf(const fs::path& file) {
    // A bare name such as "a.ini" has an empty parent, which cannot be opened as a folder.
    return file.parent_path().empty() ? fs::path(".") : file.parent_path();
}

// The temporary files of a writer are "." + the file's name + "." + six characters
// (mkostemp's), beside the file.
std::string temporaryPrefix(const fs::path& file) {
    return "." + file.filename().string() + ".";
}
// mkostemp needs the pattern to end in six X; removeLeftovers relies on the same length to
// recognise the names.
constexpr std::size_t kTemporarySuffix = 6;

}  // namespace

AtomicFileWriter::AtomicFileWriter(const fs::path& requested) : m_file(replacedFile(requested)) {
    m_mode = 0666 & ~currentUmask();
    struct stat st {};
    if (::stat(m_file.c_str(), &st) == 0)
        m_mode = st.st_mode & 07777;

    std::string pattern =
        (folderOf(m_file) / (temporaryPrefix(m_file) + std::string(kTemporarySuffix, 'X')))
            .string();
    // mkostemp writes the chosen name into its argument, so it needs a writable buffer that ends
    // in a null.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    m_fd = UniqueFd(::mkostemp(name.data(), O_CLOEXEC));
    if (!m_fd)
        fail(errno, "cannot create a temporary file for", m_file);
    m_temporary = name.data();
}

AtomicFileWriter::~AtomicFileWriter() {
    if (!m_temporary.empty())
        ::unlink(m_temporary.c_str());
}

void AtomicFileWriter::failAndDrop(int error, const char* what) {
    // The error number arrives by value, so close() and unlink() can change errno without losing
    // the cause.
    m_fd.close();
    ::unlink(m_temporary.c_str());
    m_temporary.clear();
    fail(error, what, m_file);
}

void AtomicFileWriter::write(std::string_view bytes) {
    if (m_temporary.empty())
        fail(EBADF, "cannot write (already put in place or dropped)", m_file);
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        // write() may take fewer bytes than offered; the loop goes on with the rest.
        ssize_t n = ::write(m_fd.get(), p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failAndDrop(errno, "cannot write");
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

void AtomicFileWriter::commit() {
    if (m_temporary.empty())
        fail(EBADF, "cannot write (already put in place or dropped)", m_file);
    // mkostemp creates the file with mode 0600, so the final mode is set before the target's name
    // points to it. The flush comes before the rename, otherwise a crash could leave the new name
    // on a file whose data never reached the disk.
    if (::fchmod(m_fd.get(), m_mode) != 0 || ::fsync(m_fd.get()) != 0)
        failAndDrop(errno, "cannot write");
    // Some file systems report a failed write only on close, so this is checked while the old
    // target is still in place.
    if (m_fd.close() != 0)
        failAndDrop(errno, "cannot write");
    if (::rename(m_temporary.c_str(), m_file.c_str()) != 0)
        failAndDrop(errno, "cannot replace");
    m_temporary.clear();
}

void AtomicFileWriter::removeLeftovers(const fs::path& requested) {
    const fs::path file = replacedFile(requested);
    const std::string prefix = temporaryPrefix(file);
    std::error_code ec;
    for (fs::directory_iterator it(folderOf(file), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code ignored;
        // The length keeps other hidden neighbours out: for "a.ini" the prefix has 7 characters,
        // so a 13-character ".a.ini.Xy12Zq" matches, while the lock file ".a.ini.lock" has 11 and
        // stays.
        if (name.size() == prefix.size() + kTemporarySuffix && name.rfind(prefix, 0) == 0 &&
            it->is_regular_file(ignored))
            fs::remove(it->path(), ignored);
    }
}

void writeFileAtomically(const fs::path& file, std::string_view bytes) {
    AtomicFileWriter writer(file);
    writer.write(bytes);
    writer.commit();
}

std::optional<std::string> readWholeFile(const fs::path& file, std::error_code& error) {
    error.clear();
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        error.assign(errno, std::generic_category());
        return std::nullopt;
    }
    std::string out;
    char buffer[8192];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error.assign(errno, std::generic_category());
            return std::nullopt;
        }
        // Zero is the end of the file. An empty file therefore gives an empty string, not an empty
        // optional.
        if (n == 0)
            break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}

}  // namespace sa::win
