/*
 * Gives tests a private sandbox folder, temporary folders inside it, whole-file and folder-tree
 * helpers, and the build's fixed paths. setUpSandbox fills g_sandbox and the environment and has
 * to run before code that reads those variables; TempDir and tearDownSandbox then work from
 * g_sandbox.
 */
#include "testsupport/TestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace sa::test {
namespace {
fs::path g_sandbox;
// Numbers the TempDir names within this process: the prefix "tabledb" gives "tabledb1-", then
// "tabledb2-", each followed by mkdtemp's random part.
int g_counter = 0;

fs::path makeUniqueDir(const fs::path& parent, const std::string& prefix) {
    std::string pattern = (parent / (prefix + "-XXXXXX")).string();
    // mkdtemp overwrites the X characters in place, so it needs a writable buffer ending in a null
    // byte.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr)
        throw std::runtime_error("cannot create a folder under " + parent.string());
    return fs::path(buffer.data());
}
}  // namespace

fs::path buildBinDir() {
    return SA_BUILD_BIN_DIR;
}
fs::path buildDir() {
    return SA_BUILD_DIR;
}
fs::path sourceDir() {
    return SA_SOURCE_DIR;
}
fs::path sandboxDir() {
    return g_sandbox;
}

TempDir::TempDir(const std::string& prefix) {
    // Without a sandbox the folder goes to the system's temporary folder.
    fs::path parent = g_sandbox.empty() ? fs::temp_directory_path() : g_sandbox / "tmp";
    m_path = makeUniqueDir(parent, prefix + std::to_string(++g_counter));
}

TempDir::~TempDir() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

std::vector<std::string> listTree(const fs::path& root) {
    std::vector<std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        std::string rel = fs::relative(it->path(), root).generic_string();
        // Links are tested first because is_directory follows them and would report a link to a
        // folder as a folder.
        if (it->is_symlink())
            rel += " -> " + fs::read_symlink(it->path()).generic_string();
        else if (it->is_directory())
            rel += "/";
        out.push_back(rel);
    }
    // Directory iteration has no fixed order; sorting makes two lists comparable.
    std::sort(out.begin(), out.end());
    return out;
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

std::string loadedFrom(void* handle, const std::string& fileName) {
    link_map* map = nullptr;
    if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0)
        return {};
    // The handle's entry may be anywhere in the list, so the search goes back to the head first
    // and then covers the libraries loaded before it too.
    while (map && map->l_prev)
        map = map->l_prev;
    for (; map; map = map->l_next)
        if (map->l_name && fs::path(map->l_name).filename() == fileName)
            return fs::path(map->l_name).parent_path().string();
    return {};
}

void setUpSandbox() {
    // Read before TMPDIR is replaced below; an empty value counts as unset.
    const char* base = std::getenv("TMPDIR");
    fs::path parent = base && *base ? fs::path(base) : fs::path("/tmp");
    g_sandbox = makeUniqueDir(parent, "sa-test");
    for (const char* sub : {"home", "config", "runtime", "tmp", "registry"})
        fs::create_directories(g_sandbox / sub);
    ::chmod((g_sandbox / "runtime").c_str(), 0700);
    setenv("HOME", (g_sandbox / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (g_sandbox / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (g_sandbox / "runtime").c_str(), 1);
    setenv("TMPDIR", (g_sandbox / "tmp").c_str(), 1);
    setenv("SA_REGISTRY", (g_sandbox / "registry").c_str(), 1);
}

void tearDownSandbox(bool keep) {
    // A failed run keeps its files for inspection. SA_KEEP_TEST_DIR keeps them by merely being
    // set, whatever its value.
    if (g_sandbox.empty() || keep || std::getenv("SA_KEEP_TEST_DIR"))
        return;
    std::error_code ec;
    fs::remove_all(g_sandbox, ec);
}

}  // namespace sa::test
