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
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    return 022;
}

}  // namespace

void writeFileAtomically(const fs::path& requested, std::string_view bytes) {
    fs::path file = requested;
    std::error_code ec;
    if (fs::is_symlink(file, ec)) {
        fs::path target = fs::weakly_canonical(file, ec);
        if (!ec)
            file = target;
    }
    mode_t mode = 0666 & ~currentUmask();
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0)
        mode = st.st_mode & 07777;

    fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    std::string pattern = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    UniqueFd fd(::mkostemp(name.data(), O_CLOEXEC));
    if (!fd)
        fail(errno, "cannot create a temporary file for", file);
    auto cleanUp = [&](int error, const char* what) {
        ::unlink(name.data());
        fail(error, what, file);
    };
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd.get(), p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            cleanUp(errno, "cannot write");
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::fchmod(fd.get(), mode) != 0 || ::fsync(fd.get()) != 0)
        cleanUp(errno, "cannot write");
    if (fd.close() != 0)
        cleanUp(errno, "cannot write");
    if (::rename(name.data(), file.c_str()) != 0)
        cleanUp(errno, "cannot replace");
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
        if (n == 0)
            break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}

}  // namespace sa::win
