#pragma once
// Tests' helpers for ERP records: images built field by field as the store programs
// hand them to ErpLink (ErpLinkApi.h, the record layouts in GrabaVaro.h and the
// fixture's dictionary), and the company's files read back by path.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace erplinktest {

// Little-endian fields of a byte string.
template <typename T>
T at(const std::string& record, std::size_t offset) {
    T value{};
    std::memcpy(&value, record.data() + offset, sizeof value);
    return value;
}
template <typename T>
void put(std::string& record, std::size_t offset, T value) {
    std::memcpy(record.data() + offset, &value, sizeof value);
}
// A text laid into width bytes, blank-padded (right-aligned when `right`).
void text(std::string& record, std::size_t offset, std::size_t width, const std::string& value,
          bool right = false);
std::string date(int day, int month, int year);

// A line of a sales document.
struct Line {
    std::string product;
    double quantity = 1;
    double price = 0;
    char kind = 'I';  // 'K' kit, 'S' moves no stock
};

// A sales document of the current layout as records: header then lines (260 bytes
// each), as invoices (operation 20) and kept writers take it. The number is blank (the
// ERP numbers it) unless given; the seller is blank (the customer's).
std::string salesRecords(char type, const std::string& customer, const std::string& date,
                         const std::vector<Line>& lines, const std::string& number = "",
                         double subtotal = -1);
// The same as operation 6 takes it: the 260-byte header followed directly by each
// line's 163 bytes.
std::string salesDocument(char type, const std::string& customer, const std::string& date,
                          const std::vector<Line>& lines, const std::string& number = "",
                          double subtotal = -1);
// Records of salesRecords laid out as operation 6 takes them.
std::string orderBlock(const std::string& records);
// The same in the 2.5/2.6 layout: the first 189 bytes of each record.
std::string oldSalesDocument(const std::string& current);

// A customer record (580 bytes), key blank unless given.
std::string customer(const std::string& key, const std::string& name);
// A receivable movement (89 bytes).
std::string receivable(const std::string& customer, char conceptCode, const std::string& invoice,
                       double amount, const std::string& date, char withReference,
                       const std::string& currency = " 1", float rate = 1.0f);
// A product record (361 bytes).
std::string product(const std::string& key, const std::string& description, float tax1, float tax4);
// A purchase document of the current layout (197-byte records).
std::string purchaseDocument(char type, const std::string& supplier, const std::string& date,
                             const std::vector<Line>& lines, const std::string& number = "");

// The company's files, read by path.
std::string slurp(const std::filesystem::path& file);
std::string recordOf(const std::filesystem::path& file, std::size_t length, unsigned n);
// The record an index leads a key to; 0 when none.
unsigned findKey(const std::filesystem::path& index, short keyLength, const std::string& key);

}  // namespace erplinktest
