#pragma once
// Tests' helpers: a fixture ERP (tools/erpfixture) in a temporary folder, the records
// of EjecutaQueryVaro filled for it, ERP programs of other kinds, and a recorder of the
// boxes that the ERP libraries show through the host callback.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "erpfiles/ZubHost.h"
#include "erpfixture/ErpFixture.h"
#include "erplink/ErpLinkApi.h"
#include "testsupport/TestSupport.h"

namespace erplinktest {

namespace fs = std::filesystem;

// Copies text into a fixed field (zero-filled after it).
template <std::size_t N>
void put(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// The text of a zero-terminated field.
std::string text(const char* field, std::size_t width);

// Records the boxes shown while it lives.
struct Boxes {
    std::vector<std::string> texts;
    Boxes() { ZubSetHostCallback(&Boxes::record, this); }
    ~Boxes() { ZubSetHostCallback(nullptr, nullptr); }
    Boxes(const Boxes&) = delete;
    Boxes& operator=(const Boxes&) = delete;
    static int record(ZubHostRequest* request, void* context);
};

// Writes an ERP program with this ProductVersion text, with the fixture's dictionary
// when `dictionary` is set.
void writeProgram(const fs::path& file, const std::string& productVersion, bool dictionary);
// Writes an ELF file that carries a version block with ProductVersion "3.00" in its
// ".verinfo" section: a file whose version reads, but which is no program image.
void writeElfWithVersion(const fs::path& file);
// Writes a company file of `records` records of 666 bytes whose record 1 says `inUse`.
void writeCompanyFile(const fs::path& file, int inUse, int records);
// Sets the registry's App Paths entry of the ERP program (the sandbox's registry).
void setAppPath(const std::string& folder);
void removeAppPath();
// Writes the company's settings file (Windows-1252 bytes, CR LF lines).
void writeSettings(const fs::path& programDir, int company, const std::string& bytes);

// A fixture ERP with company 1; every test ends disconnected.
class FixtureErp : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A connection record for a company of the fixture, expecting version 3.0.
    PARAM_CONEXION conexion(int company = 1) const;
    static std::int32_t query(int operation, void* record, double* out = nullptr) {
        return EjecutaQueryVaro(static_cast<std::int16_t>(operation), record, out);
    }
    std::int32_t conecta(PARAM_CONEXION& record) { return query(ERPLINK_OP_CONNECT, &record); }
    void desconecta() { query(ERPLINK_OP_DISCONNECT, nullptr); }
    std::string programDir() const { return m_erp.string() + "/"; }
    std::string dataDir() const { return m_data.string() + "/"; }

    sa::test::TempDir m_dir{"erplink"};
    fs::path m_erp, m_data;
};

}  // namespace erplinktest
