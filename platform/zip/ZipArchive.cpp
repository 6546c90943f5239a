/*
 * Reads members out of ZIP archives and writes new archives, with libzip doing the packing. Both
 * directions build a temporary file in the destination folder and rename it at the end, so the
 * final name changes in one step. ZipReader keeps the archive open for its lifetime; extract()
 * checks the name, finds the member, copies it through writeAll() into a TempFile and commits that
 * once the size agrees. Failures become Error with the detail from libzip or the system.
 */
#include "zip/ZipArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "win/UniqueFd.h"

namespace fs = std::filesystem;

namespace sa::zip {
namespace {

std::string libzipError(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // The text belongs to the zip_error_t, so it is copied before zip_error_fini releases it.
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// write() may take fewer bytes than asked, so the loop moves on by what was taken: of 100 bytes
// with 60 written, the next call gets the remaining 40. An interrupted call is repeated; a result
// of 0 counts as a failure, since retrying could loop forever. `file` serves the message alone.
void writeAll(int fd, const char* data, std::size_t size, const fs::path& file) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw Error("cannot write " + file.string(), std::nullopt, std::strerror(errno));
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// A temporary file in `folder` that is removed unless it was renamed into place.
class TempFile {
public:
    explicit TempFile(const fs::path& folder, const std::string& name) {
        std::string pattern = (folder / ("." + name + ".XXXXXX")).string();
        // mkostemp replaces the X's inside `pattern` itself, which is why the name is kept after
        // the call. O_CLOEXEC keeps the descriptor out of programs started by exec.
        m_fd.reset(::mkostemp(pattern.data(), O_CLOEXEC));
        if (!m_fd)
            throw Error("cannot create a temporary file in " + folder.string(), std::nullopt,
                        std::strerror(errno));
        m_path = pattern;
    }
    ~TempFile() {
        // The path is still set when commit() was not reached or failed, so an exception in
        // between removes the partial file.
        if (!m_path.empty())
            ::unlink(m_path.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    int fd() const { return m_fd.get(); }
    // Flushes, closes and renames the file onto `target`.
    void commit(const fs::path& target, fs::perms permissions) {
        // mkostemp creates the file with mode 0600, so the wanted bits are set here, and fchmod
        // ignores the umask. The data is synced before the rename, so that the final name is not
        // given to content still waiting to be written.
        if (::fchmod(m_fd.get(), static_cast<mode_t>(permissions)) != 0 ||
            ::fsync(m_fd.get()) != 0 || m_fd.close() != 0)
            throw Error("cannot write " + target.string(), std::nullopt, std::strerror(errno));
        if (::rename(m_path.c_str(), target.c_str()) != 0)
            throw Error("cannot replace " + target.string(), std::nullopt, std::strerror(errno));
        // The temporary name no longer exists; clearing it keeps the destructor from unlinking.
        m_path.clear();
    }

private:
    sa::win::UniqueFd m_fd;
    std::string m_path;
};

}  // namespace

// The NUL test matters because libzip receives a C string: "a.so\0x" would be looked up as "a.so"
// while the full name went into the path.
bool isPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

ZipReader::ZipReader(const fs::path& archive) : m_path(archive) {
    int code = 0;
    m_archive = ::zip_open(archive.c_str(), ZIP_RDONLY, &code);
    if (m_archive == nullptr)
        throw Error("cannot open the archive " + archive.string(), std::nullopt, libzipError(code));
}

ZipReader::~ZipReader() {
    // zip_discard closes without writing, which suits an archive opened for reading.
    if (m_archive != nullptr)
        ::zip_discard(m_archive);
}

std::vector<std::string> ZipReader::names() const {
    std::vector<std::string> out;
    const zip_int64_t count = ::zip_get_num_entries(m_archive, 0);
    // Entries without a readable name are skipped, so the list can be shorter than the count. It
    // may hold names that extract() refuses.
    for (zip_int64_t i = 0; i < count; ++i)
        if (const char* name = ::zip_get_name(m_archive, static_cast<zip_uint64_t>(i), 0))
            out.emplace_back(name);
    return out;
}

bool ZipReader::contains(std::string_view name) const {
    // The view need not end in a NUL, so it is copied for the C call. With flags 0 the match is
    // case-sensitive.
    return ::zip_name_locate(m_archive, std::string(name).c_str(), 0) >= 0;
}

void ZipReader::extract(std::string_view name, const fs::path& folder,
                        fs::perms permissions) const {
    const std::string member(name);
    // Tested before the lookup, so a refused name gives this error whether or not the archive has
    // it.
    if (!isPlainFileName(member))
        throw Error("refused to extract the member \"" + member + "\" of " + m_path.string());
    const zip_int64_t index = ::zip_name_locate(m_archive, member.c_str(), 0);
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The size must be known, because the check after the loop compares the bytes read with it.
    if (index < 0 || ::zip_stat_index(m_archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_SIZE))
        throw Error("no member \"" + member + "\" in " + m_path.string());

    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> in(
        ::zip_fopen_index(m_archive, static_cast<zip_uint64_t>(index), 0), &::zip_fclose);
    if (!in)
        throw Error("cannot read \"" + member + "\" of " + m_path.string(), std::nullopt,
                    ::zip_strerror(m_archive));
    TempFile out(folder, member);
    std::string buffer(64 * 1024, '\0');
    zip_uint64_t total = 0;
    for (;;) {
        // Reads up to 64 KiB at a time: 200000 bytes take three full blocks and one of 3392 when
        // the reads are full. Reading on until 0 also lets libzip compare the checksum at the end
        // of the data and report a mismatch as a negative result.
        const zip_int64_t n = ::zip_fread(in.get(), buffer.data(), buffer.size());
        if (n < 0)
            throw Error("cannot read \"" + member + "\" of " + m_path.string(), std::nullopt,
                        ::zip_file_strerror(in.get()));
        if (n == 0)
            break;
        writeAll(out.fd(), buffer.data(), static_cast<std::size_t>(n), folder / member);
        total += static_cast<zip_uint64_t>(n);
    }
    // Must come before commit(): throwing here leaves the old file in place, and TempFile removes
    // the new one.
    if (total != stat.size)
        throw Error("\"" + member + "\" of " + m_path.string() + " is cut short");
    out.commit(folder / member, permissions);
}

void writeZip(const fs::path& archive,
              const std::vector<std::pair<std::string, fs::path>>& members) {
    // A bare "p.zip" has no parent path and is built as "./.p.zip.new". Staying in the same folder
    // keeps the rename within one file system.
    const fs::path folder = archive.parent_path().empty() ? fs::path(".") : archive.parent_path();
    const fs::path temp = folder / ("." + archive.filename().string() + ".new");
    std::error_code ec;
    // ZIP_EXCL below refuses an existing file, so a leftover of an interrupted run has to go
    // first.
    fs::remove(temp, ec);
    int code = 0;
    zip_t* z = ::zip_open(temp.c_str(), ZIP_CREATE | ZIP_EXCL, &code);
    if (z == nullptr)
        throw Error("cannot create " + temp.string(), std::nullopt, libzipError(code));
    for (const auto& [name, source] : members) {
        // The source covers the file from offset 0 to its end. libzip reads the data during
        // zip_close, so the source files must stay in place until then.
        zip_source_t* s = ::zip_source_file(z, source.c_str(), 0, -1);
        if (s == nullptr || ::zip_file_add(z, name.c_str(), s, ZIP_FL_OVERWRITE) < 0) {
            // The text belongs to `z` and is copied before the discard. A source passes to the
            // archive only when zip_file_add succeeds, so on failure it is freed here. With
            // ZIP_FL_OVERWRITE, a name listed twice keeps the later file.
            const std::string detail = ::zip_strerror(z);
            if (s != nullptr)
                ::zip_source_free(s);
            ::zip_discard(z);
            fs::remove(temp, ec);
            throw Error("cannot add " + source.string() + " to " + archive.string(), std::nullopt,
                        detail);
        }
    }
    // A failed zip_close leaves `z` open, so it still has to be discarded.
    if (::zip_close(z) != 0) {
        const std::string detail = ::zip_strerror(z);
        ::zip_discard(z);
        fs::remove(temp, ec);
        throw Error("cannot write " + archive.string(), std::nullopt, detail);
    }
    fs::rename(temp, archive, ec);
    if (ec) {
        // Called without `ec`, which still holds the rename's error for the message below.
        fs::remove(temp);
        throw Error("cannot replace " + archive.string(), std::nullopt, ec.message());
    }
}

}  // namespace sa::zip
