// The operation table of EjecutaQueryVaro: what answers as the codes that do nothing.
#include "ErpLinkTesting.h"

#include <cstring>

namespace erplinktest {
namespace {

using QueryEntry = FixtureErp;

// Operations that do nothing: each answers 0 and touches neither its record nor the out
// argument.
constexpr int kNothing[] = {3,   5,  13, 15,  16,  17,   22,    25,    27,
                            100, -1, -2, 255, 256, 1000, 32767, -32768};

// The record is filled with 0xA5, so a single written byte shows up, and `out` starts at 3.25,
// which a double holds exactly, so the equality test needs no tolerance.
void expectUntouched(int operation) {
    unsigned char record[512];
    std::memset(record, 0xA5, sizeof record);
    double out = 3.25;
    EXPECT_EQ(EjecutaQueryVaro(static_cast<std::int16_t>(operation), record, &out), 0) << operation;
    for (unsigned char byte : record)
        ASSERT_EQ(byte, 0xA5) << operation;
    EXPECT_EQ(out, 3.25) << operation;
    // With both pointers null, an operation that looked at its record or at `out` before deciding
    // to do nothing would crash here.
    EXPECT_EQ(EjecutaQueryVaro(static_cast<std::int16_t>(operation), nullptr, nullptr), 0);
}

TEST_F(QueryEntry, CodesWithoutAnOperationAnswerZeroAndTouchNothing) {
    for (int operation : kNothing)
        expectUntouched(operation);
    // The codes run a second time with a company open, because a zero without a connection could
    // also come from there being nothing to work on.
    PARAM_CONEXION record = conexion();
    ASSERT_EQ(conecta(record), 1);
    for (int operation : kNothing)
        expectUntouched(operation);
}

TEST_F(QueryEntry, OperationsOnRecordsAnswerZeroForANullRecordAndDisconnectAnswersOne) {
    for (int operation :
         {ERPLINK_OP_CONNECT, ERPLINK_OP_COMPANY_NAMES, ERPLINK_OP_COMPANY_DATA,
          ERPLINK_OP_COMPANY_COUNT, ERPLINK_OP_READ_SALES_DOCUMENT, ERPLINK_OP_READ_PRODUCT,
          ERPLINK_OP_WRITE_SALES_DOCUMENT, ERPLINK_OP_WRITE_PURCHASE_DOCUMENT,
          ERPLINK_OP_WRITE_CUSTOMER, ERPLINK_OP_WRITE_RECEIVABLE, ERPLINK_OP_WRITE_PRODUCT,
          ERPLINK_OP_READER_ACTION, ERPLINK_OP_WRITER_ACTION, ERPLINK_OP_INVOICE_RECEIVABLES,
          ERPLINK_OP_FIND_SALES_DOCUMENT, ERPLINK_OP_WRITE_RECEIVABLE_NO_RATE_CHECK,
          ERPLINK_OP_COST_MOVEMENT, ERPLINK_OP_WRITE_INVOICE})
        EXPECT_EQ(query(operation, nullptr), 0) << operation;
    // Disconnecting uses no record, so null is valid here and the answer is 1, unlike the
    // operations in the loop above.
    EXPECT_EQ(query(ERPLINK_OP_DISCONNECT, nullptr), 1);
    EXPECT_EQ(query(ERPLINK_OP_DISCONNECT, nullptr), 1) << "when nothing is open, too";
    EXPECT_EQ(DameNomEmpresas(nullptr), 0);
}

}  // namespace
}  // namespace erplinktest
