#pragma once
// Changes to the fixture company's sales documents after it was written, as the ERP
// does when a user invoices, returns or cancels a document: the header of a sales
// document (sales file FACT.D<company>, 260-byte records, record n at n x 260) is
// found by its type letter and number and rewritten in place. Only fields outside the
// document's index keys may be changed this way (state letter, link byte, following
// document, amounts, currency); the indexes stay as they are. For companies whose
// sales file is the ERP's own file (not kept on the database engine), changed while
// no ERP program has it open. The same in-place change serves any other data file of
// the company (changeRecords): a product's prices, a line's description.

#include <filesystem>
#include <functional>
#include <string>

namespace sa::erpfixture {

// Offsets in a sales-document header.
inline constexpr int kDocEstado = 15;
inline constexpr int kDocLiga = 127;
inline constexpr int kDocSiguiente = 168;  // type letter, then the 7-character number

// Calls `change` with the 260-byte header of document (type, number) of the company
// whose data folder is `dataDir` and writes it back. Throws std::runtime_error when
// the file cannot be read or written or holds no such document.
void changeSalesHeader(const std::filesystem::path& dataDir, int company, char type, int number,
                       const std::function<void(char* header)>& change);

// Calls `change` with every sales-document header of the company (records whose
// first byte is '1'), in file order; a header for which it answers true is written
// back. Answers how many were written.
int changeSalesHeaders(const std::filesystem::path& dataDir, int company,
                       const std::function<bool(char* header)>& change);

// The same for any data file of the company: `name` is the file's dictionary name
// ("INVE", "CLIN", ...), `length` its record length; `change` sees every record after
// the control record, in file order, and a record for which it answers true is
// written back in place. Only fields outside the file's index keys may be changed.
int changeRecords(const std::filesystem::path& dataDir, int company, const std::string& name,
                  std::size_t length, const std::function<bool(char* record)>& change);

}  // namespace sa::erpfixture
