#pragma once
// Helpers shared by the tests of every module.
//
// Each test executable is started by CTest once per test. Before any test runs, the
// test main (TestMain.cpp) creates a sandbox folder and points HOME, XDG_CONFIG_HOME,
// XDG_RUNTIME_DIR, TMPDIR and SA_REGISTRY into it, so that tests running in parallel
// never share a user's settings, registry hives, named mutexes or socket endpoints,
// and never touch the real home folder. Child processes inherit the sandbox.

#include <filesystem>
#include <string>
#include <vector>

namespace sa::test {

// The folder where the build puts programs and shared libraries. Read-only for tests.
std::filesystem::path buildBinDir();
// The top of the build tree and of the source tree.
std::filesystem::path buildDir();
std::filesystem::path sourceDir();
// The sandbox of this test process (exists for the whole run).
std::filesystem::path sandboxDir();

// A fresh folder under the sandbox, removed with the object.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "tmp");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// Every entry below a folder as sorted relative paths; folders end in "/", links show
// their target after " -> ". Used to compare trees.
std::vector<std::string> listTree(const std::filesystem::path& root);

// Reads and writes whole files as bytes.
std::string readFile(const std::filesystem::path& file);
void writeFile(const std::filesystem::path& file, const std::string& bytes);

// The folder from which a loaded shared library named `fileName` came, as the link
// map of `handle` (a dlopen handle) records it; empty when it is not loaded.
std::string loadedFrom(void* handle, const std::string& fileName);

// Creates the sandbox and sets the environment; called by the test mains.
void setUpSandbox();
void tearDownSandbox(bool keep);

}  // namespace sa::test
