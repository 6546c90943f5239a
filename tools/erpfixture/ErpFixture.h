#pragma once
// The ERP fixture: a small ERP installation written with our own ErpFiles.
//
// An ERP program folder holds "ErpWin.exe" (a data-only PE image: the version block
// with ProductVersion "3.00", the file dictionary as resource 32235 and the
// field descriptions of the files that have them) and the settings file of each
// company ("ErpWin.01" for company 1, Windows-1252). A company's data folder holds its
// data files (record 0 the control record) and their B-tree indexes, named from the
// dictionary (CLIE.D01, CLIE1.X01, ...).
//
// The dictionary and field-description resources are encoded here in the ERP's
// layout (see BaseLib.h and ZubDat.h); texts are given as Windows-1252 bytes. The
// fixture's dictionary names the files of the ERP that the store system uses by their
// dictionary numbers; the names, lengths and keys of the others are the fixture's own.

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace sa::erpfixture {

struct DictionaryEntry {
    std::string name;         // at most 39 characters
    short length = 0;         // record length, or key length of an index
    signed char indexOf = 0;  // 0 data file; -n unique index on file n; +n with duplicates
    unsigned char kind = 0;   // driver kind (0 the ERP's own files, 1 never configured)
    std::string description;
    std::string key;  // key expression, field names separated by TAB
    std::array<short, 5> resources{};
};

struct FieldEntry {
    std::string name;
    short type = 0;
    short second = 0;
    short length = 0;
    bool skip = false;
};

struct FieldLayout {
    std::string file;
    std::vector<FieldEntry> fields;
};

// The resource bytes of a dictionary and of one field layout.
std::string encodeDictionary(const std::vector<DictionaryEntry>& entries);
std::string encodeFieldLayout(const FieldLayout& layout);

// The fixture ERP's dictionary (58 files) and the field layouts it names.
const std::vector<DictionaryEntry>& fixtureDictionary();
struct LayoutResource {
    short id;
    FieldLayout layout;
};
const std::vector<LayoutResource>& fixtureLayouts();

// A customer of the fixture company.
struct Customer {
    std::string key;   // 5 characters, right-aligned
    std::string name;  // up to 60 characters (Windows-1252)
};
const std::vector<Customer>& fixtureCustomers();

struct Options {
    std::filesystem::path programDir;  // the ERP program folder
    std::filesystem::path dataDir;     // the company's data folder
    int company = 1;
};

// Writes ErpWin.exe into the program folder.
void writeProgram(const std::filesystem::path& programDir);
// Writes the company: its settings file and its data and index files (through
// ErpFiles, with the dictionary of the program folder's ErpWin.exe). Throws
// std::runtime_error when a file cannot be made.
void writeCompany(const Options& options);
// Both.
void build(const Options& options);

}  // namespace sa::erpfixture
