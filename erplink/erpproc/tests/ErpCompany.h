#pragma once
// Tests' helper: the fixture ERP company opened the way ErpLink opens one (identity,
// dictionary, settings, parameters, receivable concepts, the file list in
// Base::LstArchs), with more documents and movements written through the record update
// so that balances can be worked out by hand:
//
// customer "    1" (fixture): invoice 1, charge 52.20 and payment 20.00     balance 32.20
// customer "    2":
//   invoice 2, in dollars  charge 1750.00 (100.00 US$ at 17.5)           10/03/2024
//                          payment 875.00 in pesos (= 50.00 US$ at 17.5)  20/03/2024
//                          payment 360.00 (20.00 US$ at 18.0)             25/03/2024
//                          balance 515.00, 30.00 US$
//   invoice 3              charge 100.00, payments 30.00 and 70.00         balance 0
//   invoice 4              charge 40.006, payment 40.00                    balance 0.01
//   invoice 5, cancelled   no movements
//   invoice 6, 2 instalments: three charges of 100.00 (references "   6-1" to "   6-3"),
//                          the first paid 50.00                            balances 50, 100, 100
//   invoice 7              no movements
// supplier "PROV1": purchase 8, a charge of 300.00 and a payment of 120.00 balance 180.00
//
// The receivable concepts are the fixture's (1 invoice and 2 debit note are charges, 10
// payment and 11 credit note are not; 1 is flagged 'N'); the payable concepts are 1
// (charge) and 10 (payment). Customers 3 and 4 are numbered but have no movements.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "erpfixture/ErpFixture.h"
#include "erplibshared/LstZubFil.h"
#include "testsupport/TestSupport.h"
#include "erplibshared/VaroLib.h"
#include "erpfiles/ZubHost.h"
#include "erpfiles/ZubUtil.h"

class LstZubFil;
class ZubFil;

namespace erpproctest {

// A record being built: texts blank-padded, numbers little-endian.
class Record {
public:
    explicit Record(std::size_t length) : m_bytes(length, '\0') {}
    Record& text(int at, int width, const std::string& bytes);
    Record& byte(int at, char value);
    Record& date(int at, int day, int month, int year);
    template <typename T>
    Record& number(int at, T value) {
        std::memcpy(m_bytes.data() + at, &value, sizeof value);
        return *this;
    }
    char* data() { return m_bytes.data(); }
    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// A receivable or payable movement.
struct Movement {
    std::string account;  // 5 characters
    char code;
    std::string document;   // 7 characters
    std::string reference;  // 9 characters
    double amount;
    fech date;
    std::string currency;  // 2 characters
    float rate;
    double currencyAmount;
};
std::string movementRecord(const Movement& m);

fech day(int d, int m, int y);

// Records the boxes the ERP libraries show while it lives.
struct Boxes {
    std::vector<std::string> texts;
    Boxes() { ZubSetHostCallback(&Boxes::record, this); }
    ~Boxes() { ZubSetHostCallback(nullptr, nullptr); }
    Boxes(const Boxes&) = delete;
    Boxes& operator=(const Boxes&) = delete;

private:
    static int record(ZubHostRequest* request, void* context);
};

class ErpCompany : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    ZubFil* file(short n);
    // Adds a movement to the receivables (or payables) with its key in the index given,
    // or in the account kind's index of the company.
    void addMovement(const Movement& m, bool receivables = true, ZubFil* index = nullptr);
    // Adds a sales or purchase document header keyed by account, type and number.
    void addDocument(bool sales, const std::string& account, int number, char status,
                     short instalments);
    // Changes one byte of a customer record.
    void setCustomerByte(const std::string& key, int at, char value);
    void setCustomerText(const std::string& key, int at, const std::string& bytes);
    // Adds warehouse stock of a product.
    void addStock(char warehouse, const std::string& product, double stock);

    sa::test::TempDir m_dir{"erpproc"};
    std::string m_program, m_data;
    std::unique_ptr<LstZubFil> m_list;
    char m_savedParm[VARO_PARM_SIZE] = {};
    char m_savedSystem[4] = {};
};

}  // namespace erpproctest
