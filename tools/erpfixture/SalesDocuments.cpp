/*
 * Rewrites records of a company's data file in place through one read, change and write loop.
 * changeRecords does the file work; the two sales functions narrow it, first to headers and then
 * to a single document. A write is flushed before the next record is read.
 */
#include "erpfixture/SalesDocuments.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

namespace sa::erpfixture {

int changeRecords(const std::filesystem::path& dataDir, int company, const std::string& name,
                  std::size_t length, const std::function<bool(char* record)>& change) {
    char extension[8];
    std::snprintf(extension, sizeof extension, ".D%02d", company);
    const std::filesystem::path file = dataDir / (name + extension);
    std::fstream data(file, std::ios::in | std::ios::out | std::ios::binary);
    if (!data)
        throw std::runtime_error("ERP fixture: cannot open " + file.string());
    const auto size = static_cast<std::streamoff>(length);
    std::string record(length, '\0');
    int written = 0;
    // Starts at 1 to pass over the control record. A short read ends the loop, so an incomplete
    // last record never reaches the callback.
    for (std::streamoff n = 1;; ++n) {
        data.seekg(n * size);
        if (!data.read(record.data(), size))
            break;
        if (!change(record.data()))
            continue;
        // Reading moved the position past the record, so it must be set back or the next record
        // would be overwritten.
        data.seekp(n * size);
        if (!data.write(record.data(), size) || !data.flush())
            throw std::runtime_error("ERP fixture: cannot write " + file.string());
        ++written;
    }
    return written;
}

int changeSalesHeaders(const std::filesystem::path& dataDir, int company,
                       const std::function<bool(char* header)>& change) {
    return changeRecords(dataDir, company, "FACT", 260,
                         [&](char* record) { return record[0] == '1' && change(record); });
}

void changeSalesHeader(const std::filesystem::path& dataDir, int company, char type, int number,
                       const std::function<void(char* header)>& change) {
    char key[16];
    // Order 2 gives "1P      2": record mark, type and right-aligned number, nine characters.
    std::snprintf(key, sizeof key, "1%c%7d", type, number);
    bool found = false;
    changeSalesHeaders(dataDir, company, [&](char* header) {
        if (found || std::string(header, 9) != std::string(key, 9))
            return false;
        found = true;
        change(header);
        return true;
    });
    if (!found)
        throw std::runtime_error("ERP fixture: no such sales document");
}

}  // namespace sa::erpfixture
