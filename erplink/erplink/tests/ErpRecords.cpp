/*
 * Builds ERP records as byte strings for the tests and reads records back from data and index
 * files. Each builder starts from a zero-filled string of the record's full length and overwrites
 * fields at fixed offsets, so bytes that are not set stay zero. Sales documents come in two
 * shapes: salesRecords() gives whole 260-byte records, and orderBlock() packs them into the block
 * that the writer takes. recordOf() and findKey() let a test compare the files with such images.
 */
#include "ErpRecords.h"

#include <fstream>
#include <iterator>

#include "erpfiles/ZubIdx.h"

namespace erplinktest {

// Writes exactly `width` bytes, so the record keeps its length and later offsets stay valid.
// Longer values lose their end, shorter ones are filled with blanks: "45" in 7 places,
// right-aligned, is five blanks and 45. An empty value blanks the field, which differs from
// leaving it zero.
void text(std::string& record, std::size_t offset, std::size_t width, const std::string& value,
          bool right) {
    std::string field = value.substr(0, width);
    if (right)
        field = std::string(width - field.size(), ' ') + field;
    else
        field += std::string(width - field.size(), ' ');
    record.replace(offset, width, field);
}

// Three raw bytes, not digits: 20 March 2024 is 20, 3, 124. The year must lie between 1900 and
// 2155 to fit its byte.
std::string date(int day, int month, int year) {
    return {static_cast<char>(day), static_cast<char>(month), static_cast<char>(year - 1900)};
}

// One header record, kind '1', followed by one record of kind '2' per line, each 260 bytes. Header
// and lines carry the same type and number.
std::string salesRecords(char type, const std::string& customer, const std::string& day,
                         const std::vector<Line>& lines, const std::string& number,
                         double subtotal) {
    constexpr std::size_t kLength = 260;
    std::string image((lines.size() + 1) * kLength, '\0');
    std::string h(kLength, '\0');
    double sum = 0;
    for (const Line& l : lines)
        sum += l.quantity * l.price;
    // A negative subtotal asks for the sum of the lines, while zero is taken as given. This lets a
    // test pass a subtotal that differs from its lines, such as 150.004 for lines that add up to
    // 150.
    if (subtotal < 0)
        subtotal = sum;
    h[0] = '1';
    h[1] = type;
    text(h, 2, 7, number, true);
    text(h, 9, 5, customer, true);
    h[14] = ' ';
    h[15] = 'A';
    text(h, 16, 5, "");
    text(h, 21, 7, "45", true);
    h.replace(28, 3, day);
    h.replace(31, 3, day);
    // Six doubles lie back to back from offset 37 up to the text at 85. The tax is 16 % of the
    // subtotal in use, not of the lines: 150.004 gives 24.00064.
    put(h, 37, subtotal);
    put(h, 45, 0.0);
    put(h, 53, subtotal * 0.16);
    put(h, 61, 0.0);
    put(h, 69, 0.0);
    put(h, 77, 0.0);
    text(h, 85, 25, "Efectivo");
    put<std::int16_t>(h, 122, static_cast<std::int16_t>(lines.size()));
    text(h, 124, 44, "");
    text(h, 168, 9, "");
    text(h, 177, 2, "1", true);
    put(h, 179, 1.0);
    image.replace(0, kLength, h);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string p(kLength, '\0');
        p[0] = '2';
        p[1] = type;
        text(p, 2, 7, number, true);
        text(p, 9, 16, lines[i].product);
        put(p, 25, lines[i].quantity);
        put(p, 33, lines[i].quantity);
        put(p, 41, lines[i].price);
        put(p, 61, 16.0f);
        p[111] = ' ';
        p[112] = 1;
        put(p, 116, 1.0f);
        p[138] = lines[i].kind;
        p[162] = 1;
        // Record 0 is the header, so line i goes to record i + 1.
        image.replace((i + 1) * kLength, kLength, p);
    }
    return image;
}

std::string salesDocument(char type, const std::string& customer, const std::string& day,
                          const std::vector<Line>& lines, const std::string& number,
                          double subtotal) {
    return orderBlock(salesRecords(type, customer, day, lines, number, subtotal));
}

// Keeps the header whole and the first 163 bytes of each line, one right after the other. A
// document of two lines shrinks from 780 bytes to 260 + 2 x 163 = 586. The input must hold at
// least the header record.
std::string orderBlock(const std::string& records) {
    constexpr std::size_t kRecord = 260, kLine = 163;
    const std::size_t lines = records.size() / kRecord - 1;
    std::string block = records.substr(0, kRecord);
    for (std::size_t i = 1; i <= lines; ++i)
        block += records.substr(i * kRecord, kLine);
    return block;
}

// Cuts each 260-byte record, header and lines alike, to its first 189 bytes. The fields that
// salesRecords() fills end before that point, so none of them is lost. It takes whole records, not
// the packed block of orderBlock().
std::string oldSalesDocument(const std::string& current) {
    const std::size_t records = current.size() / 260;
    std::string old(records * 189, '\0');
    for (std::size_t r = 0; r < records; ++r) {
        old.replace(r * 189, 189, current.substr(r * 260, 189));
    }
    return old;
}

// An empty key becomes five blanks. The engine tests write such a customer and expect the writer
// to return a number of its own.
std::string customer(const std::string& key, const std::string& name) {
    std::string r(580, '\0');
    text(r, 0, 5, key, true);
    r[5] = 'A';
    text(r, 6, 60, name);
    text(r, 66, 15, "XAXX010101000");
    text(r, 81, 40, "Calle Hidalgo 12");
    text(r, 121, 30, "Le\xF3n");
    text(r, 151, 5, "37000");
    text(r, 156, 25, "477 555 00 00");
    put<std::int16_t>(r, 230, 15);
    text(r, 235, 5, "2", true);
    put(r, 244, 1000.0);
    return r;
}

// The invoice is stored three times, once 7 wide and twice 9 wide, and the amount twice. The rate
// does not change the second amount, so a test with another currency gets both alike.
std::string receivable(const std::string& customer, char conceptCode, const std::string& invoice,
                       double amount, const std::string& day, char withReference,
                       const std::string& currency, float rate) {
    std::string r(89, '\0');
    text(r, 0, 5, customer, true);
    r[5] = 'A';
    r[6] = conceptCode;
    text(r, 7, 7, invoice, true);
    text(r, 14, 9, invoice, true);
    text(r, 23, 9, invoice, true);
    put(r, 32, amount);
    r.replace(40, 3, day);
    r.replace(43, 3, day);
    text(r, 46, 5, "USR00");
    r[51] = 'A';
    text(r, 60, 5, "1", true);
    // Replaced without padding, so `currency` must be exactly two characters. Another length would
    // shift the rest of the record. The same holds for the three bytes of `day` above.
    r.replace(65, 2, currency);
    put(r, 67, rate);
    put(r, 71, amount);
    r[79] = withReference;
    return r;
}

std::string product(const std::string& key, const std::string& description, float tax1,
                    float tax4) {
    std::string r(361, '\0');
    text(r, 0, 16, key);
    r[16] = 'A';
    text(r, 17, 40, description);
    text(r, 58, 2, "PZ");
    text(r, 64, 5, "LIN01");
    put(r, 79, tax1);
    put(r, 83, tax4);
    put(r, 117, 12.5);
    text(r, 359, 2, "1");
    return r;
}

// Purchase records are 197 bytes, and the lines stay whole records, unlike the packed block of a
// sales document. The header carries the count of lines but no totals.
std::string purchaseDocument(char type, const std::string& supplier, const std::string& day,
                             const std::vector<Line>& lines, const std::string& number) {
    constexpr std::size_t kLength = 197;
    std::string image((lines.size() + 1) * kLength, '\0');
    std::string h(kLength, '\0');
    h[0] = '1';
    h[1] = type;
    h[2] = ' ';
    text(h, 3, 7, number, true);
    text(h, 17, 5, supplier, true);
    h.replace(32, 3, day);
    h.replace(35, 3, day);
    put<std::int16_t>(h, 118, static_cast<std::int16_t>(lines.size()));
    image.replace(0, kLength, h);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string p(kLength, '\0');
        p[0] = '2';
        p[1] = type;
        text(p, 3, 7, number, true);
        text(p, 9, 16, lines[i].product);
        put(p, 25, lines[i].quantity);
        put(p, 41, lines[i].price);
        image.replace((i + 1) * kLength, kLength, p);
    }
    return image;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Records count from 0. Record 9 of 260 bytes is the range 2340 to 2599, so the file needs at
// least 2600 bytes. A shorter or missing file gives an empty string, which then fails the
// comparison in the test.
std::string recordOf(const std::filesystem::path& file, std::size_t length, unsigned n) {
    std::string all = slurp(file);
    if (all.size() < (n + 1) * length)
        return {};
    return all.substr(n * length, length);
}

// Returns the record number stored under the key, or 0 both when the index does not open and when
// the key is not in it.
unsigned findKey(const std::filesystem::path& index, short keyLength, const std::string& key) {
    ZubIdx idx(index.c_str(), keyLength);
    if (idx.Abre() != 0)
        return 0;
    std::string padded = key;
    // Gives the search 100 bytes to read however short the key is, with zeros after its text.
    padded.resize(100, '\0');
    unsigned record = 0;
    const bool found = idx.Busca(padded.c_str(), &record, 0);
    // Closed before the result is returned, whether the key was found or not.
    idx.Cierra(0);
    return found ? record : 0;
}

}  // namespace erplinktest
