#pragma once
// Inside the ERP fixture: the records of the fixture company.

#include <string>
#include <vector>

#include "erpfixture/ErpFixture.h"

namespace sa::erpfixture {

// Record r (0 to 5) of the company's six records in the company file: the name record,
// the three parameter records, an unused one and the folio record. dataDir is the
// company's data folder in Windows-1252, empty when it does not fit its field; name
// the company's name in Windows-1252.
std::string companyRecord(int r, const std::string& dataDir, const std::string& name);

// Writes the company's data through the record update, with the dictionary loaded.
// Throws std::runtime_error when a record cannot be written.
void writeCompanyData();

// Appends records to data file `file` (a file without index) of the company whose
// dictionary is loaded; each record has the file's length. Throws std::runtime_error.
void appendCompanyRecords(short file, const std::vector<std::string>& records);
// Adds products (record, key, description masks) to the company whose dictionary is
// loaded, laid out as the fixture's own. Throws std::runtime_error.
void appendCompanyProducts(const std::vector<Product>& products);
// Adds a product's stock in a warehouse to the company whose dictionary is loaded (see
// addWarehouseStock in ErpFixture.h). Throws std::runtime_error.
void addCompanyWarehouseStock(char warehouse, const std::string& product, double stock);
// Invoices an order document of the company whose dictionary is loaded (see
// invoiceOrder in ErpFixture.h). Throws std::runtime_error.
int invoiceCompanyOrder(const std::string& orderNumber, double paid, int day, int month, int year);

}  // namespace sa::erpfixture
