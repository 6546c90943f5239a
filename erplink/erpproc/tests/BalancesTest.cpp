// Outstanding balances and running totals of the fixture company's accounts, worked
// out by hand (ErpCompany.h lists the movements).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "erpbase/Base.h"
#include "ErpCompany.h"
#include "erpproc/SaldoInsoluto.h"
#include "erplibshared/VaroLib.h"
#include "erpfiles/ZubIdx.h"

namespace {

using erpproctest::day;
using erpproctest::ErpCompany;
using Balances = ErpCompany;

// A zero date sets no limit in TotalizaSaldo, so passing it three times takes the movements of
// every date.
constexpr fech kNone{0, 0, 0};

// The fields compared have a fixed width and need not end in a zero, so the length is given and
// the padding blanks count in the comparison.
std::string text(const char* bytes, std::size_t n) {
    return std::string(bytes, n);
}

// Gathers the chain into a vector for access by position. The pointers still belong to the list,
// which must outlive them.
std::vector<const NodoSaldo*> entries(const SaldoInsoluto& list) {
    std::vector<const NodoSaldo*> out;
    for (const NodoSaldo* n = list.Primero(); n != nullptr; n = n->sig)
        out.push_back(n);
    return out;
}

// Account 2 mixes a dollar invoice with peso documents. The entries come in the order of the
// index, and amounts are checked per entry and then as sums over the account.
TEST_F(Balances, ADocumentInTwoCurrenciesKeepsItsBalanceInPesosAndInItsOwnCurrency) {
    SaldoInsoluto list;
    double balance = -1, charges = -1;
    int n = TotalizaSaldo(file(25), file(3), "    2", 10, 2, nullptr, &list, &balance, &charges, 1,
                          kNone, kNone, kNone);
    ASSERT_EQ(n, 6);
    auto e = entries(list);
    // The size must be right before going on, since the positions 0 to 5 are used below without a
    // check.
    ASSERT_EQ(e.size(), 6u);

    // 1750.00 less 875.00 and 360.00; in dollars 100.00 less 875.00 at 1.0 / 17.5 (50.00)
    // and 20.00 paid in dollars (at 18.0, the same currency: taken as it is).
    const NodoSaldo& d2 = *e[0];
    EXPECT_EQ(text(d2.docto, 7), "      2");
    EXPECT_EQ(text(d2.refer, 9), "        2");
    EXPECT_EQ(d2.concepto, 1);
    EXPECT_EQ(d2.tipo, 'C');
    EXPECT_STREQ(d2.simbolo, "US$ ");
    EXPECT_EQ(text(d2.moneda, 2), " 2");
    EXPECT_FLOAT_EQ(d2.tcambio, 17.5f);
    EXPECT_DOUBLE_EQ(d2.cargos, 1750.0);
    // The dollar payment enters here in pesos: 20.00 at 18.0 is the 360.00 taken off, and 1750 -
    // 875 - 360 = 515.
    EXPECT_DOUBLE_EQ(d2.saldo, 515.0);
    EXPECT_DOUBLE_EQ(d2.cargosDoc, 1750.0);
    EXPECT_DOUBLE_EQ(d2.importeMon, 100.0);
    // Worked in dollars apart from the peso figure: 100 - 50 - 20 = 30. Multiplying 30 by 17.5
    // gives 525 and not 515, because one payment came at another rate.
    EXPECT_DOUBLE_EQ(d2.saldoMon, 30.0);
    EXPECT_DOUBLE_EQ(d2.cargosMon, 100.0);
    EXPECT_EQ(d2.fecha.dia, 10);
    EXPECT_EQ(d2.vence.mes, 4);
    EXPECT_EQ(text(d2.refer2, 9), "        2");

    struct Expected {
        const char* refer;
        double balance, charges;
        const char* symbol;
    };
    // For reference 4 both columns are rounded: the charge of 40.006 shows as 40.01, and the 0.006
    // left after paying 40 shows as 0.01.
    const Expected rest[] = {{"        3", 0.0, 100.0, "$   "},   // 100 less 30 and 70
                             {"        4", 0.01, 40.01, "$   "},  // 0.006 left, rounded
                             {"      6/1", 50.0, 100.0, "$   "},
                             {"      6/2", 100.0, 100.0, "$   "},
                             {"      6/3", 100.0, 100.0, "$   "}};
    for (std::size_t i = 0; i < std::size(rest); ++i) {
        SCOPED_TRACE(rest[i].refer);
        // The position is shifted by one because e[0] is the dollar document checked above.
        EXPECT_EQ(text(e[i + 1]->refer, 9), rest[i].refer) << "index order";
        EXPECT_DOUBLE_EQ(e[i + 1]->saldo, rest[i].balance);
        EXPECT_DOUBLE_EQ(e[i + 1]->cargosDoc, rest[i].charges);
        // For documents in pesos the balance in their own currency equals the balance in pesos.
        EXPECT_DOUBLE_EQ(e[i + 1]->saldoMon, rest[i].balance);
        EXPECT_STREQ(e[i + 1]->simbolo, rest[i].symbol);
    }
    // This is reference 4 again. Its cargos field keeps the unrounded amount of the movement,
    // while cargosDoc above holds the rounded 40.01.
    EXPECT_DOUBLE_EQ(e[2]->cargos, 40.006) << "document mode: the first movement's amount";
    const NodoSaldo* afterLast = e.back()->sig;  // packed: read, never bound
    EXPECT_EQ(afterLast, nullptr);

    // The sums over all groups are not rounded.
    EXPECT_NEAR(balance, 515.0 + 0.006 + 50 + 100 + 100, 1e-9);
    // The 300 stands for the three instalments of 100 each. The sum is 2190.006, which would be
    // 2190.01 if the entries' rounded charges were added.
    EXPECT_NEAR(charges, 1750.0 + 100 + 40.006 + 300, 1e-9);
}

// Same data as the test before, with mode 13 in place of 10. The balance field stays rounded, but
// both charge fields now carry the exact remainder of 40.006 - 40 and no longer the charge.
TEST_F(Balances, ModeThirteenKeepsTheUnroundedBalanceInTheChargesFields) {
    SaldoInsoluto list;
    double balance = 0, charges = 0;
    ASSERT_EQ(TotalizaSaldo(file(25), file(3), "    2", 13, 2, nullptr, &list, &balance, &charges,
                            1, kNone, kNone, kNone),
              6);
    // Position 2 in index order is reference 4, the one whose balance has a fraction below a cent.
    const NodoSaldo& d4 = *entries(list)[2];
    EXPECT_DOUBLE_EQ(d4.saldo, 0.01);
    EXPECT_NEAR(d4.cargosDoc, 0.006, 1e-12);
    EXPECT_NEAR(d4.cargosMon, 0.006, 1e-12);
}

TEST_F(Balances, AccountsWithoutMovementsGiveNoEntries) {
    // "    0" sorts before every account, "    3" after the last one with movements.
    for (const char* account : {"    0", "    3", "    4", "MOSTR"}) {
        SCOPED_TRACE(account);
        SaldoInsoluto list;
        // Starting at -1 shows that the call itself sets both sums to zero when it finds nothing.
        double balance = -1, charges = -1;
        EXPECT_EQ(TotalizaSaldo(file(25), file(3), account, 10, 2, nullptr, &list, &balance,
                                &charges, 1, kNone, kNone, kNone),
                  0);
        EXPECT_EQ(list.Primero(), nullptr);
        EXPECT_EQ(balance, 0.0);
        EXPECT_EQ(charges, 0.0);
    }
}

TEST_F(Balances, TheFixturesInvoiceKeepsWhatThePaymentLeft) {
    SaldoInsoluto list;
    double balance = 0, charges = 0;
    ASSERT_EQ(TotalizaSaldo(file(25), file(3), "    1", 10, 2, nullptr, &list, &balance, &charges,
                            1, kNone, kNone, kNone),
              1);
    // The charge of 52.20 less a payment of 20.00.
    EXPECT_DOUBLE_EQ(list.Primero()->saldo, 32.2);
    EXPECT_DOUBLE_EQ(list.Primero()->cargosDoc, 52.2);
    EXPECT_NEAR(balance, 32.2, 1e-9);
}

// Mode 23 answers the number of entries in the running totals, here 2 for invoices and payments,
// and not the 6 balance entries that the same walk also fills in.
TEST_F(Balances, RunningTotalsCountOneEntryPerConceptUsed) {
    Resumen totals;
    SaldoInsoluto list;
    double balance = 0, charges = 0;
    ASSERT_EQ(TotalizaSaldo(file(25), file(3), "    2", 23, 2, &totals, &list, &balance, &charges,
                            1, kNone, kNone, kNone),
              2);
    EXPECT_EQ(list.Cuantos(), 6) << "the balance entries are made as well";
    const NodoResumen* invoices = totals.Primero();
    ASSERT_NE(invoices, nullptr);
    EXPECT_EQ(invoices->concepto, 1);
    EXPECT_EQ(invoices->tipo, 'C');
    EXPECT_EQ(text(invoices->descr, 17), "Factura          ");
    // The totals add the raw amounts, so the 40.006 goes in unrounded.
    EXPECT_NEAR(invoices->importe, 1750 + 100 + 40.006 + 300, 1e-9);
    const NodoResumen* payments = invoices->sig;
    ASSERT_NE(payments, nullptr);
    EXPECT_EQ(payments->concepto, 10);
    EXPECT_EQ(payments->tipo, 'A');
    // Payments come to 1425. Taken from the charges of 2190.006 they leave 765.006, the balance
    // sum of the first test.
    EXPECT_NEAR(payments->importe, 875 + 360 + 30 + 70 + 40 + 50, 1e-9);
    const NodoResumen* afterPayments = payments->sig;
    EXPECT_EQ(afterPayments, nullptr);

    // Busca is tried with a char and with an unsigned argument. After a hit, Actual gives the
    // entry found, so it is compared with the pointers from the walk above.
    EXPECT_TRUE(totals.Busca(static_cast<char>(10)));
    EXPECT_EQ(totals.Actual(), payments);
    EXPECT_TRUE(totals.Busca(1u));
    EXPECT_EQ(totals.Actual(), invoices);
    EXPECT_FALSE(totals.Busca(3u));
    // Concept 2 is not used by any movement of this account, so it has no entry.
    EXPECT_FALSE(totals.Busca(static_cast<char>(2)));
}

TEST_F(Balances, PayablesUseThePayableIndexAndConcepts) {
    SaldoInsoluto list;
    double balance = 0, charges = 0;
    ASSERT_EQ(TotalizaSaldo(file(26), file(4), "PROV1", 10, 2, nullptr, &list, &balance, &charges,
                            0, kNone, kNone, kNone),
              1);
    // The 0 passed for receivables makes the call mark the list as payables.
    EXPECT_EQ(list.Tipo(), SALDO_CXP);
    EXPECT_EQ(list.Primero()->tipo, 'C');
    // 300 charged and 180 still owed, so 120 has been paid.
    EXPECT_DOUBLE_EQ(list.Primero()->saldo, 180.0);
    EXPECT_DOUBLE_EQ(charges, 300.0);
}

TEST_F(Balances, WithoutAConceptListTheWalkAnswersNothing) {
    // The concept list is static and shared with the other tests, so it is put back at the end.
    // The checks in between use EXPECT, which lets the test go on after a failure and reach that
    // line.
    VaroCpto* concepts = VaroLib::CptoCxC;
    VaroLib::CptoCxC = nullptr;
    SaldoInsoluto list;
    double balance = -1, charges = -1;
    EXPECT_EQ(TotalizaSaldo(file(25), file(3), "    2", 10, 2, nullptr, &list, &balance, &charges,
                            1, kNone, kNone, kNone),
              0);
    EXPECT_EQ(list.Primero(), nullptr);
    EXPECT_EQ(balance, 0.0);
    VaroLib::CptoCxC = concepts;
}

TEST_F(Balances, TheCurrencyTableGivesSymbolsByNumber) {
    SaldoInsoluto list;
    // The table is filled by building the list: no TotalizaSaldo call comes before this.
    EXPECT_EQ(list.NumMonedas(), 2);
    char symbol[5] = {};  // four characters are written; the fifth stays the end
    EXPECT_STREQ(list.DameSimbMon(" 1", symbol), "$   ");
    EXPECT_STREQ(list.DameSimbMon(" 2", symbol), "US$ ");
    // A number outside the table gives an empty text and not a null pointer. Null is kept for the
    // case below, where the table has been dropped.
    EXPECT_STREQ(list.DameSimbMon(" 3", symbol), "") << "outside the table";
    EXPECT_STREQ(list.DameSimbMon(" 0", symbol), "");
    list.BorraMoneda();
    EXPECT_EQ(list.DameSimbMon(" 1", symbol), nullptr) << "no table";
}

// Receivables kept by date: the alternative index of ErpBase, key of 10 bytes.
struct BalancesByDate : ErpCompany {
    // Stays null when SetUp stops early, which is why TearDown tests it.
    std::unique_ptr<ZubIdxDup> index;
    void SetUp() override {
        ErpCompany::SetUp();
        // An ASSERT that fails in the base SetUp leaves that function alone, so this one has to
        // look for the failure itself before it builds on the company.
        if (HasFatalFailure())
            return;
        VaroLib::parm[26] = 'N';
        const std::string path = m_data + "CUENF.X01";
        index = std::make_unique<ZubIdxDup>(path.c_str(), 10);
        ASSERT_EQ(index->Crea(ZUB_MODE_SHARED_RW), 0);
        // The base holds a plain pointer while the unique_ptr above owns the index, so TearDown
        // has to clear it before the index goes.
        Base::indiceCxc = index.get();
        const std::string c3 = "    3";
        // Account 3 has no movements in the common fixture, so these three are its whole history:
        // a charge of 100 and a payment of 40 on 1 March, and a charge of 25 on 5 March. They go
        // into the index by date as they are added.
        addMovement({c3, 1, "      7", "        7", 100.0, day(1, 3, 2024), " 1", 1.0f, 100.0},
                    true, index.get());
        addMovement({c3, 10, "      7", "        7", 40.0, day(1, 3, 2024), " 1", 1.0f, 40.0}, true,
                    index.get());
        addMovement({c3, 2, "      9", "        9", 25.0, day(5, 3, 2024), " 1", 1.0f, 25.0}, true,
                    index.get());
    }
    void TearDown() override {
        // The shared pointer is cleared first, then the index is closed, and the company is taken
        // down last.
        Base::indiceCxc = nullptr;
        if (index)
            index->Cierra(0);
        ErpCompany::TearDown();
    }
};

TEST_F(BalancesByDate, MovementsOfOneDateFormOneEntry) {
    SaldoInsoluto list;
    double balance = 0, charges = 0;
    ASSERT_EQ(TotalizaSaldo(file(25), index.get(), "    3", 10, 2, nullptr, &list, &balance,
                            &charges, 1, kNone, kNone, kNone),
              2);
    auto e = entries(list);
    EXPECT_EQ(e[0]->fecha.dia, 1);
    // Unlike the document mode in the first test, where this field is the first movement's amount,
    // here it sums the charges of the date; the payment of 40 shows in the balance alone.
    EXPECT_DOUBLE_EQ(e[0]->cargos, 100.0) << "by date: the group's charges";
    EXPECT_DOUBLE_EQ(e[0]->saldo, 60.0);
    EXPECT_EQ(e[1]->fecha.dia, 5);
    EXPECT_DOUBLE_EQ(e[1]->cargos, 25.0);
    EXPECT_DOUBLE_EQ(e[1]->saldo, 25.0);
    // 60 left from the first date and 25 from the second.
    EXPECT_DOUBLE_EQ(balance, 85.0);
    EXPECT_DOUBLE_EQ(charges, 125.0);
}

TEST_F(BalancesByDate, ModesAnswerWhatTheyCount) {
    struct Case {
        short mode;
        int answer;
    };
    // The data give two dates and three concepts (1, 10 and 2). Mode 10 answers the entries by
    // date, and mode 23 the concepts used, as in the running totals test.
    for (const Case& c : {Case{10, 2}, Case{12, 3}, Case{23, 3}, Case{33, 3}}) {
        SCOPED_TRACE(c.mode);
        Resumen totals;
        SaldoInsoluto list;
        double balance = 0, charges = 0;
        EXPECT_EQ(TotalizaSaldo(file(25), index.get(), "    3", c.mode, 2, &totals, &list, &balance,
                                &charges, 1, kNone, kNone, kNone),
                  c.answer);
    }
}

// The dates pick movements before they are grouped, so both the number of entries and the balance
// change with them.
TEST_F(BalancesByDate, DatesChooseTheMovementsTaken) {
    struct Case {
        const char* what;
        short selection;
        fech date1, date2, date3;
        int entries;
        double balance;
    };
    // The limits are inclusive: a date1 of 1 March still takes that day's 100 - 40 = 60, and the
    // range from 1 to 5 March takes both days, 60 + 25 = 85. From 2 March on, just the 25 remains.
    const Case cases[] = {
        {"on or before date1", 1, day(1, 3, 2024), kNone, kNone, 1, 60.0},
        {"on or before date3", 1, kNone, kNone, day(4, 3, 2024), 1, 60.0},
        {"selection 0: on or after date2", 0, kNone, day(2, 3, 2024), kNone, 1, 25.0},
        {"selection 0: between date2 and date3", 0, kNone, day(1, 3, 2024), day(5, 3, 2024), 2,
         85.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new list for each case keeps the entries of the one before out of the count.
        SaldoInsoluto list;
        double balance = 0, charges = 0;
        EXPECT_EQ(TotalizaSaldo(file(25), index.get(), "    3", 10, c.selection, nullptr, &list,
                                &balance, &charges, 1, c.date1, c.date2, c.date3),
                  c.entries);
        EXPECT_DOUBLE_EQ(balance, c.balance);
    }
}

}  // namespace
