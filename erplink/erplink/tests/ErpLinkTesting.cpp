/*
 * Builds what the connection tests need on disk and in the registry: program images with a chosen
 * version, an ELF file with a version block, company and settings files, and the App Paths entry.
 * FixtureErp puts a whole ERP into a temporary folder before a test, fills connection records that
 * point at it, and disconnects afterwards. The writers compose their bytes in memory and write the
 * file in one go. Boxes::record runs as a host callback and finds its object through the context
 * pointer.
 */
#include "ErpLinkTesting.h"

#include <cstdint>

#include "pe/VersionInfo.h"
#include "pewriter/PeWriter.h"
#include "win/Registry.h"

namespace erplinktest {

namespace {

constexpr const char* kAppPaths =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\erpwin.exe";

// These helpers overwrite bytes inside an already sized string and check no bounds. memcpy allows
// any alignment and keeps the host's byte order, so the ELF header below comes out little-endian
// on a little-endian machine.
void put16(std::string& out, std::size_t at, std::uint16_t value) {
    std::memcpy(out.data() + at, &value, 2);
}
void put32(std::string& out, std::size_t at, std::uint32_t value) {
    std::memcpy(out.data() + at, &value, 4);
}
void put64(std::string& out, std::size_t at, std::uint64_t value) {
    std::memcpy(out.data() + at, &value, 8);
}

sa::pe::VersionInfo version(const std::string& productVersion) {
    sa::pe::VersionStrings strings;
    strings.productVersion = productVersion;
    strings.originalFilename = "ErpWin.exe";
    return sa::pe::makeVersionInfo(sa::pe::VersionNumber::parse("3.0.0.0"), std::nullopt, strings);
}

}  // namespace

// A field filled to its full width has no terminating zero. strnlen then stops at `width`, so
// nothing past the field is read.
std::string text(const char* field, std::size_t width) {
    return std::string(field, ::strnlen(field, width));
}

// Static, so that it fits the callback's signature. `context` must be the Boxes object registered
// by its constructor. Requests other than boxes are answered 0 and not recorded.
int Boxes::record(ZubHostRequest* request, void* context) {
    auto* self = static_cast<Boxes*>(context);
    if (request->kind != ZUB_HOST_BOX)
        return 0;
    self->texts.emplace_back(request->text ? request->text : "");
    return IDOK;
}

void writeProgram(const fs::path& file, const std::string& productVersion, bool dictionary) {
    sa::pewriter::PeWriter writer;
    writer.setVersion(version(productVersion));
    if (dictionary)
        writer.add(sa::pe::ResourceType::RcData, 32235,
                   sa::erpfixture::encodeDictionary(sa::erpfixture::fixtureDictionary()));
    writer.write(file);
}

void writeElfWithVersion(const fs::path& file) {
    // ELF64 little-endian: header, the version block, the section names, then three
    // section headers (none, ".verinfo", ".shstrtab").
    const std::string block = sa::pe::buildVersionInfo(version("3.00"));
    // The length is given because the text starts with a zero, where a plain conversion would
    // stop. 1 + 8 + 1 + 9 + 1 = 20 bytes, which puts ".verinfo" at offset 1 and ".shstrtab" at 10,
    // the name offsets used in the section headers.
    const std::string names = std::string("\0.verinfo\0.shstrtab\0", 20);
    const std::size_t blockAt = 64, namesAt = blockAt + block.size();
    // Rounds up to a multiple of 8 for the section headers: an end at 1001 gives 1008, and one at
    // 1000 stays.
    const std::size_t tableAt = (namesAt + names.size() + 7) / 8 * 8;
    std::string bytes(tableAt + 3 * 64, '\0');
    // The literal is split because E is a hexadecimal digit and would be taken into the \x7F
    // escape.
    bytes.replace(0, 4,
                  "\x7F"
                  "ELF");
    bytes[4] = 2;            // 64-bit
    bytes[5] = 1;            // little-endian
    bytes[6] = 1;            // version
    put16(bytes, 0x10, 1);   // relocatable
    put16(bytes, 0x12, 62);  // x86-64
    put32(bytes, 0x14, 1);
    put64(bytes, 0x28, tableAt);
    put16(bytes, 0x34, 64);  // header size
    put16(bytes, 0x3A, 64);  // section header size
    put16(bytes, 0x3C, 3);   // sections
    put16(bytes, 0x3E, 2);   // the names' section
    bytes.replace(blockAt, block.size(), block);
    bytes.replace(namesAt, names.size(), names);
    // Fills one 64-byte section header: name, type, file offset, size and alignment. Section 0 is
    // never filled, since the format wants it all zeros and the buffer starts that way.
    auto section = [&](int i, std::uint32_t name, std::uint32_t type, std::size_t at,
                       std::size_t size) {
        const std::size_t h = tableAt + 64 * static_cast<std::size_t>(i);
        put32(bytes, h, name);
        put32(bytes, h + 4, type);
        put64(bytes, h + 0x18, at);
        put64(bytes, h + 0x20, size);
        put64(bytes, h + 0x30, 1);
    };
    section(1, 1, 1, blockAt, block.size());   // PROGBITS
    section(2, 10, 3, namesAt, names.size());  // STRTAB
    sa::test::writeFile(file, bytes);
}

void writeCompanyFile(const fs::path& file, int inUse, int records) {
    std::string bytes(static_cast<std::size_t>(records) * 666, '\0');
    char count[8];
    // The count is right-aligned in 5 characters, so 3 becomes four blanks and a 3. Only 5 bytes
    // are copied, so values above 99999 would lose their last digits.
    std::snprintf(count, sizeof count, "%5d", inUse);
    bytes.replace(0, 5, count, 5);
    sa::test::writeFile(file, bytes);
}

void setAppPath(const std::string& folder) {
    sa::win::setRegistryValue(sa::win::RootKey::LocalMachine, kAppPaths, "Path",
                              sa::win::RegistryValue::string(folder));
}

// Removes the whole key, not just the Path value that setAppPath() writes.
void removeAppPath() {
    sa::win::deleteRegistryKey(sa::win::RootKey::LocalMachine, kAppPaths);
}

void writeSettings(const fs::path& programDir, int company, const std::string& bytes) {
    char name[16];
    std::snprintf(name, sizeof name, "ErpWin.%02d", company);
    sa::test::writeFile(programDir / name, bytes);
}

void FixtureErp::SetUp() {
    // Both paths have to be set before dataDir() is asked below. The data folder lies inside the
    // program folder, so checking the longer path covers both.
    m_erp = m_dir / "erp";
    m_data = m_erp / "datos01";
    // The connection record holds each folder in ERPLINK_TEXT bytes: a temporary folder
    // too long for it could never connect, and the test would go on without files.
    ASSERT_LT(dataDir().size(), static_cast<std::size_t>(ERPLINK_TEXT))
        << "the temporary folder is too long for the ERP's connection record: " << dataDir();
    sa::erpfixture::build({m_erp, m_data, 1});
}

// Runs after failed tests too, and after tests that never connected or have already disconnected.
void FixtureErp::TearDown() {
    desconecta();
}

// The data folder is company 1's whichever company is asked for. A test for another company
// replaces dataDir in the returned record.
PARAM_CONEXION FixtureErp::conexion(int company) const {
    PARAM_CONEXION record{};
    put(record.user, "ADMIN");
    put(record.password, "secreto");
    put(record.programDir, programDir());
    put(record.dataDir, dataDir());
    record.company = static_cast<std::int16_t>(company);
    record.version[0] = 3;
    record.version[1] = 0;
    return record;
}

}  // namespace erplinktest
