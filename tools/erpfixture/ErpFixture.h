#pragma once
// The ERP fixture: a small ERP installation written with our own ErpFiles.
//
// An ERP program folder holds "ErpWin.exe" (a data-only PE image: the version block
// with ProductVersion "3.00", the file dictionary as resource 32235 and the field
// descriptions of the files that have them), the company file "empresaw.varo" and the
// settings file of each company ("ErpWin.01" for company 1, Windows-1252). A company's
// data folder holds its data files (record 0 the control record) and their B-tree
// indexes, named from the dictionary (CLIE.D01, CLIE1.X01, ...).
//
// The dictionary and field-description resources are encoded here in the ERP's layout
// (see BaseLib.h and ZubDat.h); texts are given as Windows-1252 bytes. The dictionary
// names the files of the ERP that the store system uses by their dictionary numbers
// (below), with the record layouts and index key expressions the ERP libraries rely
// on; the other entries are placeholders. Every record of a file that has a layout is
// described field by field, the fields' lengths summing to the record length.
//
// The company is written through the ERP's record update (ZubActualiza.h) and its file
// list (LstZubFil.h), with the key builders of the ERP's outside library: six customers
// (five numbered by the ERP, 1 to 5, and the counter-sale customer "MOSTR"), two
// sellers, two currencies, four receivable concepts, three product lines, one tax
// scheme, four products, two sales orders and the invoice of the first one with their
// lines, and that invoice's charge and a payment as receivables. Customers and products
// are also in their mask indexes. Any data file that has a record layout may be kept
// on the database engine instead (writeCompany's engineFiles), with the same records.
// The company file holds company 1 with the parameters the ERP libraries read:
// receivables kept by document, one warehouse, customers numbered by the ERP, several
// currencies, and the company's data folder.

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace sa::erpfixture {

// Dictionary numbers of the files the fixture describes.
inline constexpr short kIdxClientes = 0;
inline constexpr short kIdxVentas = 2;
inline constexpr short kIdxCuentasCobrar = 3;
inline constexpr short kIdxProductos = 5;
inline constexpr short kIdxMovimientos = 6;
inline constexpr short kIdxCompras = 7;
inline constexpr short kIdxVendedores = 8;
inline constexpr short kIdxExistenciasProducto = 9;
inline constexpr short kIdxExistenciasAlmacen = 10;
inline constexpr short kIdxClientesNombre = 14;
inline constexpr short kIdxVentasCliente = 16;
inline constexpr short kIdxProductosDescr = 19;
inline constexpr short kIdxVentasFecha = 20;
inline constexpr short kIdxComprasFecha = 21;
inline constexpr short kClientes = 22;
inline constexpr short kProveedores = 23;
inline constexpr short kVentas = 24;
inline constexpr short kCuentasCobrar = 25;
inline constexpr short kCuentasPagar = 26;
inline constexpr short kProductos = 27;
inline constexpr short kMovimientos = 28;
inline constexpr short kCompras = 29;
inline constexpr short kVendedores = 30;
inline constexpr short kExistencias = 31;
inline constexpr short kConceptosCobrar = 34;
inline constexpr short kLineas = 37;
inline constexpr short kComponentes = 38;
inline constexpr short kMonedas = 39;
inline constexpr short kPoliticas = 40;
inline constexpr short kEsquemas = 41;
inline constexpr short kObsClientes = 44;
inline constexpr short kObsVentas = 46;
inline constexpr short kObsCuentas = 47;
inline constexpr short kObsProductos = 49;
inline constexpr short kObsCompras = 52;
inline constexpr short kEmpresas = 57;

struct DictionaryEntry {
    std::string name;         // at most 39 characters
    short length = 0;         // record length, or key length of an index
    signed char indexOf = 0;  // 0 data file; -n unique index on file n; +n with duplicates
    unsigned char kind = 0;   // driver kind (0 the ERP's own files, 1 never configured)
    std::string description;
    std::string key;  // key expression: field names joined by "+"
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
// The control-record layout of a file whose control record holds more than its count
// and last key (the sales documents' last numbers, latest dates and folio counters),
// which a control table on the database engine needs: the dictionary names it as the
// file's second resource. Its resource is an int16 count of fields, then the fields as
// in a record layout.
std::string encodeControlLayout(const std::vector<FieldEntry>& fields);
const std::vector<LayoutResource>& fixtureControlLayouts();

// A customer of the fixture company.
struct Customer {
    std::string key;   // 5 characters, right-aligned when numbered by the ERP
    std::string name;  // up to 60 characters (Windows-1252)
};
const std::vector<Customer>& fixtureCustomers();

// A product of the fixture company.
struct Product {
    std::string key;          // up to 16 characters, blank-padded in the record
    std::string description;  // up to 40 characters (Windows-1252)
    std::string line;         // product line key, 5 characters
    double price = 0;         // price list 1
    double stock = 0;
};
const std::vector<Product>& fixtureProducts();
// The company's one tax scheme ("1", "IVA 16%"), which every product is of: its fourth
// tax, the one the company names "IVA", at this rate in percent, the other three at 0.
inline constexpr double kSchemeTax4Rate = 16.0;

// The company 1's name in the company file (Windows-1252).
extern const char* const kCompanyName;

struct Options {
    std::filesystem::path programDir;  // the ERP program folder
    std::filesystem::path dataDir;     // the company's data folder
    int company = 1;
};

// One company of the company file, written without its data (writeCompanyEntries).
struct CompanyEntry {
    int company = 1;
    std::string name;               // Windows-1252, up to 60 characters
    std::filesystem::path dataDir;  // the folder its parameters name
};

// Writes ErpWin.exe into the program folder.
void writeProgram(const std::filesystem::path& programDir);
// Writes the company: its record in the company file, its settings file and its data
// and index files (through ErpFiles, with the dictionary of the program folder's
// ErpWin.exe). Throws std::runtime_error when a file cannot be made.
void writeCompany(const Options& options);
// Where the files kept on the database engine live: a Paradox (3) or dBASE (4) folder,
// the company's data folder; or, for a server's kind (ORACLE 6, MSSQL 7, ...), the
// engine alias that reaches the server, whose tables are made as the database user
// given (the ERP user the company is connected as).
struct EngineStore {
    unsigned char kind = 3;
    std::string alias;
    std::string user;
    std::string password;
};

// The same with these data files (dictionary numbers of files with a record layout)
// kept on the database engine instead of the ERP's own files, with their indexes: the
// tables (in the data folder's engine database, or on the alias's server), their
// control tables named by the table and the kind's letter ("D" Paradox, "E" dBASE, ...),
// and in the settings file "tipo" (and, for a server, "ruta" = the alias).
void writeCompany(const Options& options, const std::vector<short>& engineFiles,
                  const EngineStore& store = {});
// Both.
void build(const Options& options);
// Appends records to a data file without index of a company already written (price
// policies, tax schemes, lines, currencies, receivable concepts), through the record
// update; each record has the file's record length. Throws std::runtime_error.
void appendRecords(const Options& options, short file, const std::vector<std::string>& records);
// Adds products to a company already written, laid out as the fixture's own (price
// list k is price x (1 - 0.05 k)), with their keys and description masks, through the
// record update. Throws std::runtime_error.
void addProducts(const Options& options, const std::vector<Product>& products);
// Adds a product's stock in a warehouse (1 to 99) to a company already written, with its
// keys by product and by warehouse. Throws std::runtime_error.
void addWarehouseStock(const Options& options, char warehouse, const std::string& product,
                       double stock);

// Invoices an order document of a company already written, as a user invoicing it in
// the ERP would: a new invoice (the next invoice number) with the order's header
// amounts and lines, dated on the given day; the order's following document becomes
// that invoice, wholly invoiced (link byte 1); the invoice's charge and, when `paid` is
// above 0, a payment of that amount on the invoice go into the receivables. The
// customer's own balance is left as it was. `orderNumber` is the order document's
// number as the store keeps it ("W1    45", "12"). Answers the invoice's number.
// Throws std::runtime_error.
int invoiceOrder(const Options& options, const std::string& orderNumber, double paid, int day,
                 int month, int year);

// Writes the records of these companies into the program folder's company file, the
// records of other companies staying as they were, without data folders or settings
// files: a company list of many companies in one write.
void writeCompanyEntries(const std::filesystem::path& programDir,
                         const std::vector<CompanyEntry>& entries);

// Changes one byte of a company's parameters in the company file: parameter bytes 21
// to 70 and 136 to 139 (the flags; ERP libraries read them when they load the
// parameters). Throws std::invalid_argument for another byte, std::runtime_error when
// the company's records are not in the file.
void setParameter(const std::filesystem::path& programDir, int company, int parameterByte,
                  char value);

// Sets the sales folio table of type position t (0 to 4) of a company: its current
// folio (0 none, k = 1..6 folio k - 1) and up to six folio texts (at most 7
// characters each; missing ones empty).
void setSalesFolios(const std::filesystem::path& programDir, int company, int typePosition,
                    short current, const std::vector<std::string>& folios);

}  // namespace sa::erpfixture
