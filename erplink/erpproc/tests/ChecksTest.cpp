// ErpProc's checks and queries over the fixture company (ErpCompany.h lists the data).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "erpbase/Base.h"
#include "ErpCompany.h"
#include "erpproc/ErpProc.h"
#include "erplibshared/LstZubFil.h"
#include "erplibshared/VaroLib.h"

namespace {

using erpproctest::ErpCompany;
using Checks = ErpCompany;

// Product keys are 16 characters, here four of text and twelve blanks, the width addStock gives
// the product both in the stock record and in the index key.
const char kA001[] = "A001            ";
const char kB002[] = "B002            ";

// GetParam_Emp hands back the address of VaroLib::parm itself, so a byte written there shows in
// the next Vs_Docto call. SetUp leaves bytes 26 and 27 at 'S'; changing byte 26 turns the answer
// for receivables (1) and leaves payables (0) alone. TearDown puts the saved bytes back.
TEST_F(Checks, CompanyParametersComeFromTheSharedRecord) {
    EXPECT_EQ(GetParam_Emp(), VaroLib::parm);
    EXPECT_TRUE(Vs_Docto(1));
    VaroLib::parm[26] = 'N';
    EXPECT_FALSE(Vs_Docto(1));
    EXPECT_TRUE(Vs_Docto(0)) << "payables: byte 27";
}

// ValidaDoctoPadre also rewrites the reference in place, dropping trailing blanks and
// right-aligning the text to 9 characters. It does so even when the answer is an error, as the
// rows for "77" and the empty reference show.
TEST_F(Checks, ADocumentReferenceMustNameADocumentWithABalanceLeft) {
    struct Case {
        const char* customer;
        const char* reference;
        int answer;
        const char* justified;
    };
    const Case cases[] = {
        {"    1", "1", 0, "        1"},                // 52.20 less 20.00
        {"    2", "2        ", 0, "        2"},        // 515.00 left
        {"    2", "3", ERP_ERR_SALDADO, "        3"},  // 100.00 less 30.00 and 70.00
        {"    2", "77", ERP_ERR_SIN_CXC, "       77"},
        {"    2", "", ERP_ERR_SIN_CXC, "         "},
        {"    4", "1", ERP_ERR_SIN_CXC, "        1"},
        {"    2", "6/1", 0, "      6/1"},  // any other text right-aligned too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.customer) + " [" + c.reference + "]");
        // Ten zeroed bytes hold 9 characters and a terminator. The longest case, "2" with eight
        // blanks, fills the nine and memcpy leaves the tenth at zero.
        char reference[10] = {};
        std::memcpy(reference, c.reference, std::strlen(c.reference));
        EXPECT_EQ(ValidaDoctoPadre(c.customer, reference), c.answer);
        EXPECT_EQ(std::string(reference, 9), c.justified);
    }
}

// With byte 26 at 'N' the check answers 0 and does not right-align the text. The same reference of
// the same customer gives ERP_ERR_SIN_CXC while the byte is 'S'.
TEST_F(Checks, ReceivablesKeptByDateNeedNoDocument) {
    VaroLib::parm[26] = 'N';
    char reference[10] = "77";
    EXPECT_EQ(ValidaDoctoPadre("    2", reference), 0);
    EXPECT_STREQ(reference, "77") << "left as it was";
}

TEST_F(Checks, WarehouseChecks) {
    addStock(1, kA001, 40.0);
    addStock(2, kB002, 7.5);
    // SetUp leaves byte 34 at 'N', so the answer is about the setting, although stock of A001 in
    // warehouse 1 was added just above.
    EXPECT_EQ(Existe_Almacen(1, kA001, nullptr), ERP_ERR_MULTIALMACEN)
        << "one warehouse: even one that exists";
    VaroLib::parm[34] = 'S';
    struct Case {
        char warehouse;
        const char* product;
        int answer;
        double stock;
    };
    // The warehouse is a binary number, not a digit. A stock of -1 marks the rows where the
    // caller's variable must stay untouched: the failures, and the queries with a null product,
    // which ask about the warehouse alone.
    const Case cases[] = {{1, kA001, 0, 40.0},
                          {2, kB002, 0, 7.5},
                          {1, kB002, ERP_ERR_PRODUCTO_ALMACEN, -1},
                          {1, nullptr, 0, -1},
                          {2, nullptr, 0, -1},
                          {3, nullptr, ERP_ERR_ALMACEN, -1},
                          {0, nullptr, ERP_ERR_ALMACEN, -1}};
    for (const Case& c : cases) {
        // std::to_string takes the char as an int, so warehouse 1 prints as "1" and not as a
        // control character.
        SCOPED_TRACE(std::to_string(c.warehouse) + (c.product ? c.product : " (any product)"));
        double stock = -1;
        EXPECT_EQ(Existe_Almacen(c.warehouse, c.product, &stock), c.answer);
        EXPECT_EQ(stock, c.stock);
    }
}

TEST_F(Checks, ARecordThatCannotBeReadIsAnErrorNeverNotFound) {
    addStock(1, kA001, 40.0);
    VaroLib::parm[34] = 'S';
    double stock = -1;
    // This first read shows that key and record are good, so the failure further down comes from
    // the cut alone.
    ASSERT_EQ(Existe_Almacen(1, kA001, &stock), 0);
    // The stock file and the customers' file cut to their control records while open:
    // their indexes still name the records.
    std::filesystem::resize_file(m_data + "MULT.D01", 149);
    // 580 bytes are the length of one customer record, as 149 above is that of one stock record,
    // so what lies after the first record is gone.
    std::filesystem::resize_file(m_data + "CLIE.D01", 580);
    // While this object lives, a box shown by the libraries is recorded and answered with IDOK, so
    // the damaged files need no user at the screen.
    erpproctest::Boxes boxes;
    // The good read left 40.0 here. Back at -1, the variable shows whether a failed read writes to
    // it.
    stock = -1;
    EXPECT_EQ(Existe_Almacen(1, kA001, &stock), ERP_ERR_ARCHIVO_DANADO);
    EXPECT_EQ(stock, -1);
    EXPECT_EQ(Existe_Almacen(1, kB002, &stock), ERP_ERR_PRODUCTO_ALMACEN)
        << "a key the index does not hold is still not found";
    char buffer[ERP_OBTEN_CLIENTE];
    EXPECT_EQ(Obten_Cliente("    1", buffer), ERP_ERR_ARCHIVO_DANADO);
    EXPECT_EQ(StatusClie("    1"), ERP_ERR_ARCHIVO_DANADO);
    // Customer 9 is not in the index, so this answer does not depend on the damaged data file.
    EXPECT_EQ(StatusClie("    9"), ERP_ERR_CLIENTE);
}

TEST_F(Checks, CustomerDataIsCopiedFieldByField) {
    // A field that ends early ends with zero bytes in the copy.
    setCustomerText("    1", 81, std::string("Calle 5\0basura", 14));
    char buffer[ERP_OBTEN_CLIENTE];
    // The '#' fill makes the bytes that Obten_Cliente skips visible, at the start of the buffer
    // and between fields.
    std::memset(buffer, '#', sizeof buffer);
    ASSERT_EQ(Obten_Cliente("    1", buffer), 0);
    EXPECT_EQ(std::string(buffer, 4), "####") << "not written";
    EXPECT_EQ(std::string(buffer + 4, 60), "Abarrotes La Esperanza" + std::string(38, ' '));
    EXPECT_EQ(std::string(buffer + 164, 15), "XAXX010100000  ");
    // Seven characters and 33 zero bytes make the 40 of the field. "basura" stands after the zero
    // byte in the record and must not reach the copy.
    EXPECT_EQ(std::string(buffer + 179, 40), "Calle 5" + std::string(33, '\0'));
    EXPECT_EQ(std::string(buffer + 239, 20), "Centro" + std::string(14, ' '));
    EXPECT_EQ(std::string(buffer + 269, 5), "37000");
    EXPECT_EQ(std::string(buffer + 274, 6), "######") << "between fields: not written";
    EXPECT_EQ(std::string(buffer + 280, 25), "477 555 01 00" + std::string(12, ' '));
    EXPECT_EQ(std::string(buffer + 310, 9), std::string(9, ' '));
    // The accented letter is the single byte F3, so the name counts 4 characters and 26 blanks
    // fill the field of 30.
    EXPECT_EQ(std::string(buffer + 319, 30), "Le\xF3n" + std::string(26, ' '));
    EXPECT_EQ(Obten_Cliente("   99", buffer), ERP_ERR_CLIENTE);
}

// The status is byte 5 of the customer record. A lower-case 'a' counts as active too, while 'S'
// and 'B' both give the inactive answer; an unknown customer gets an error of its own.
TEST_F(Checks, CustomerStatusAnswersActiveOrNot) {
    setCustomerByte("    3", 5, 'a');
    setCustomerByte("    4", 5, 'S');
    setCustomerByte("    5", 5, 'B');
    struct Case {
        const char* customer;
        int answer;
    };
    for (const Case& c :
         {Case{"    1", ERP_ERR_CLIENTE_ACTIVO}, Case{"    3", ERP_ERR_CLIENTE_ACTIVO},
          Case{"    4", ERP_ERR_CLIENTE_INACTIVO}, Case{"    5", ERP_ERR_CLIENTE_INACTIVO},
          Case{"   99", ERP_ERR_CLIENTE}}) {
        SCOPED_TRACE(c.customer);
        EXPECT_EQ(StatusClie(c.customer), c.answer);
    }
}

// A document number makes the sale depend on that invoice, which must exist, not be cancelled and
// have nothing left to pay. With a null or blank document the customer's credit limit decides
// instead.
TEST_F(Checks, ASaleIsValidForAPaidInvoiceOrWithinTheCreditLimit) {
    setCustomerByte("    4", 5, 'S');
    struct Case {
        const char* what;
        const char* customer;
        const char* product;
        const char* document;
        unsigned char checkStatus;
        int answer;
    };
    // Invoice 3 passes because 100.00 less 30.00 and 70.00 is 0. Invoice 4 fails because the
    // balance is rounded to cents before the comparison. Turning the status check off lets
    // suspended customer 4 through, but customer 99 must still exist.
    const Case cases[] = {
        {"invoice paid", "    2", kA001, "      3", 1, 0},
        {"invoice with 0.006 left, which rounds to 0.01", "    2", kA001, "      4", 1,
         ERP_ERR_CREDITO},
        {"invoice with a balance", "    2", kA001, "      2", 0, ERP_ERR_CREDITO},
        {"invoice cancelled", "    2", kA001, "      5", 1, ERP_ERR_DOCTO_CANCELADO},
        {"no such invoice", "    2", kA001, "     88", 1, ERP_ERR_FACTURAS},
        // 10.00 + 16% + the balance of 32.20 is far below 5000.00.
        {"within the credit limit", "    1", kA001, "       ", 1, 0},
        {"no document given", "    1", kA001, nullptr, 1, 0},
        // The counter-sale customer has no credit: 10.00 + 1.60 is over 0.
        {"over the credit limit", "MOSTR", kA001, nullptr, 1, ERP_ERR_CREDITO},
        {"no such product", "    1", "Z999            ", nullptr, 1, ERP_ERR_PRODUCTO_ALMACEN},
        {"customer suspended", "    4", kA001, nullptr, 1, ERP_ERR_CLIENTE_INACTIVO},
        {"customer suspended, status not checked", "    4", kA001, nullptr, 0, 0},
        {"no such customer", "   99", kA001, nullptr, 1, ERP_ERR_CLIENTE},
        {"no such customer, status not checked", "   99", kA001, nullptr, 0, ERP_ERR_CLIENTE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Cliente_Valido(c.customer, c.product, c.document, c.checkStatus), c.answer);
    }
}

TEST_F(Checks, TheCreditLimitCountsPriceTaxAndBalance) {
    // Customer 1 owes 32.20; product C003 costs 120.00 + 16% = 139.20: 171.40 in all.
    const char kC003[] = "C003            ";
    double limit = 171.40;
    // The limit is a binary double at byte 244. Its 8 bytes are passed with an explicit length
    // because they may contain zeros, which would end a plain C string early.
    setCustomerText("    1", 244, std::string(reinterpret_cast<const char*>(&limit), 8));
    // A total equal to the limit is still accepted; one cent less, below, is refused.
    EXPECT_EQ(Cliente_Valido("    1", kC003, nullptr, 1), 0);
    limit = 171.39;
    setCustomerText("    1", 244, std::string(reinterpret_cast<const char*>(&limit), 8));
    EXPECT_EQ(Cliente_Valido("    1", kC003, nullptr, 1), ERP_ERR_CREDITO);
}

// CXC_xClie allocates the array and the caller releases it with std::free. No count is returned,
// so a reader must stop at the entry whose bytes are zero.
TEST_F(Checks, OpenChargesOfACustomerComeInAnArrayEndedByAZeroEntry) {
    NodoSaldo* entries = nullptr;
    ASSERT_EQ(CXC_xClie("    2", &entries), 0);
    ASSERT_NE(entries, nullptr);
    // Invoice 2 (515.00), invoice 4 (0.01) and the three instalments of invoice 6; not
    // the paid invoice 3.
    const char* expected[] = {"        2", "        4", "      6/1", "      6/2", "      6/3"};
    int n = 0;
    // Entries 0 to 4 are the open charges, in the order of their references. Entry 5 is the
    // closing one, compared after the loop.
    for (; n < 5; ++n) {
        EXPECT_EQ(std::string(entries[n].refer, 9), expected[n]);
        const double balance = entries[n].saldo;  // packed: read, never bound
        const NodoSaldo* next = entries[n].sig;
        EXPECT_GT(balance, 0);
        EXPECT_EQ(next, nullptr) << "the copies point nowhere";
    }
    const NodoSaldo zero{};
    EXPECT_EQ(std::memcmp(&entries[5], &zero, sizeof zero), 0);
    std::free(entries);

    entries = nullptr;
    ASSERT_EQ(CXC_xClie("    4", &entries), 0);
    ASSERT_NE(entries, nullptr);
    // A customer without movements still gets an array, not a null pointer, and it has to be freed
    // as well.
    EXPECT_EQ(std::memcmp(&entries[0], &zero, sizeof zero), 0) << "only the closing entry";
    std::free(entries);

    EXPECT_EQ(CXC_xClie("   99", &entries), ERP_ERR_CLIENTE);
}

// For invoice 2 the sum is 1750.00 - 875.00 - 360.00 = 515.00. A paid invoice, an unknown invoice
// and an unknown customer give 0.0 alike, so a caller can't tell them apart by this value.
TEST_F(Checks, TheBalanceOfOneDocumentIsItsFirstAmountLessTheOthers) {
    struct Case {
        const char* customer;
        const char* document;
        double balance;
    };
    for (const Case& c : {Case{"    1", "      1", 32.2}, Case{"    2", "      2", 515.0},
                          Case{"    2", "      3", 0.0}, Case{"    2", "     88", 0.0},
                          Case{"    9", "      1", 0.0}}) {
        SCOPED_TRACE(std::string(c.customer) + c.document);
        // Amounts such as 52.20 have no exact binary form, so the difference is compared with a
        // tolerance.
        EXPECT_NEAR(CXC_Saldo(c.customer, c.document), c.balance, 1e-9);
    }
}

// The total starts at 10.0 to show that TotalizaFactura adds to it and leaves it alone when it
// answers an error.
TEST_F(Checks, TheBalanceOfAnInvoiceIsAddedToTheTotal) {
    setCustomerByte("    3", 5, 'S');
    struct Case {
        const char* what;
        const char* account;
        const char* document;
        unsigned char sales;
        int answer;
        double total;
    };
    // Invoice 7 has a header but no movements and invoice 88 has no header, hence two different
    // errors. For invoice 6 the first match is "6/1", 100.00 less 50.00. The last flag picks sales
    // (1) or purchases (0), where purchase 8 gives 300.00 - 120.00 = 180.00.
    const Case cases[] = {
        {"fixture invoice", "    1", "      1", 1, 0, 10.0 + 32.2},
        {"paid invoice", "    2", "      3", 1, 0, 10.0},
        {"invoice in dollars", "    2", "      2", 1, 0, 10.0 + 515.0},
        {"instalments without a list: the first match", "    2", "      6", 1, 0, 10.0 + 50.0},
        {"cancelled", "    2", "      5", 1, ERP_ERR_FACTURA_CANCELADA, 10.0},
        {"no receivable of the invoice", "    2", "      7", 1, ERP_ERR_SIN_CXC, 10.0},
        {"no such invoice", "    2", "     88", 1, ERP_ERR_FACTURAS, 10.0},
        {"no such customer", "   99", "      1", 1, ERP_ERR_CLIENTE, 10.0},
        {"customer suspended", "    3", "      1", 1, ERP_ERR_CLIENTE_SUSPENDIDO, 10.0},
        {"purchase", "PROV1", "      8", 0, 0, 10.0 + 180.0},
        {"no such supplier", "PROV9", "      8", 0, ERP_ERR_CLIENTE, 10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double total = 10.0;
        EXPECT_EQ(TotalizaFactura(c.account, c.document, &total, nullptr, c.sales), c.answer);
        EXPECT_NEAR(total, c.total, 1e-9);
    }
}

// The list passed as an argument is stored in Base::LstArchs, so the last call works with a null
// list where the first one failed.
TEST_F(Checks, AGivenFileListStaysTheCompanysListAndCountsTheInstalments) {
    LstZubFil* list = m_list.get();
    Base::LstArchs = nullptr;
    double total = 0;
    EXPECT_EQ(TotalizaFactura("    1", "      1", &total, nullptr, 1), ERP_ERR_ARCHIVOS)
        << "no company";
    // With the list and 2 instalments the first match and two more are taken.
    EXPECT_EQ(TotalizaFactura("    2", "      6", &total, list, 1), 0);
    // The failed call above added nothing, so the sum is the open balances of "6/1", "6/2" and
    // "6/3": 250.00.
    EXPECT_NEAR(total, 50.0 + 100.0 + 100.0, 1e-9);
    EXPECT_EQ(Base::LstArchs, list);
    total = 0;
    EXPECT_EQ(TotalizaFactura("    1", "      1", &total, nullptr, 1), 0);
    EXPECT_NEAR(total, 32.2, 1e-9);
}

// Clearing the global pointer does not close the files: m_list still owns the list, and TearDown
// closes it from there.
TEST_F(Checks, WithoutACompanyEveryProcedureAnswersThatTheFilesAreMissing) {
    Base::LstArchs = nullptr;
    char reference[10] = "1";
    char buffer[ERP_OBTEN_CLIENTE];
    NodoSaldo* entries = nullptr;
    double stock = 0, total = 0;
    // At 'N' Existe_Almacen could answer ERP_ERR_MULTIALMACEN; 'S' rules that reason out.
    VaroLib::parm[34] = 'S';
    EXPECT_EQ(ValidaDoctoPadre("    1", reference), ERP_ERR_ARCHIVOS);
    EXPECT_EQ(Existe_Almacen(1, kA001, &stock), ERP_ERR_ARCHIVOS);
    EXPECT_EQ(Obten_Cliente("    1", buffer), ERP_ERR_ARCHIVOS);
    EXPECT_EQ(StatusClie("    1"), ERP_ERR_ARCHIVOS);
    EXPECT_EQ(Cliente_Valido("    1", kA001, nullptr, 0), ERP_ERR_ARCHIVOS);
    EXPECT_EQ(CXC_xClie("    1", &entries), ERP_ERR_ARCHIVOS);
    // CXC_Saldo returns an amount and no error code, so missing files look the same as a balance
    // of zero.
    EXPECT_EQ(CXC_Saldo("    1", "      1"), 0.0);
    EXPECT_EQ(TotalizaFactura("    1", "      1", &total, nullptr, 1), ERP_ERR_ARCHIVOS);
}

}  // namespace
