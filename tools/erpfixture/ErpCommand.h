#pragma once
// The command-line tool of the ERP fixture (program `erpfixture`): plays the ERP's user
// on a fixture company, for the demo and the tests, as the `webstore` tool plays the
// web store's buyers.
//
//   erpfixture factura CARPETA_ERP DOCUMENTO [--empresa N]
//
// `factura` invoices an order document of company N (1 unless given; its data in
// CARPETA_ERP/datosNN, as the installations lay the fixture company) as a user
// invoicing it in the ERP would (invoiceOrder in ErpFixture.h): a new invoice with the
// order's amounts and lines, dated today, its charge in the receivables and no payment.
// DOCUMENTO is the order's document number as the store shows it ("No. de pedido" of
// the order window, "W     1"); written without its blanks ("W1") the letters stay in
// front and the number is right-aligned in the document's seven characters. An order
// the company does not hold, or one that already names a following document (an
// invoice), is refused. It answers
// "factura N" with the invoice's number. Exit codes: 0 done, 1 refused (the text says
// why), 2 wrong use.

#include <ostream>
#include <string>
#include <vector>

namespace sa::erpfixture {

// The seven-character document number of `texto`: as it is when it holds a blank,
// else its leading letters, blanks, then its digits; empty when it does not fit in
// seven characters or is not letters followed by digits.
std::string documentNumber(const std::string& texto);

int runCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace sa::erpfixture
