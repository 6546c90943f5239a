// The operation table of EjecutaQueryVaro: what answers as the codes that do nothing.
#include "ErpLinkTesting.h"

#include <cstring>

namespace erplinktest {
namespace {

using QueryEntry = FixtureErp;

// Operations that do nothing, and those whose procedures are not part of this library
// yet (readers, writers, costing): each answers 0 and touches neither its record nor
// the out argument.
constexpr int kNothing[] = {2,  3,   4,  5,  6,   7,   8,    9,     10,    11, 12,
                            13, 14,  15, 16, 17,  18,  20,   21,    22,    25, 26,
                            27, 100, -1, -2, 255, 256, 1000, 32767, -32768};

void expectUntouched(int operation) {
    unsigned char record[512];
    std::memset(record, 0xA5, sizeof record);
    double out = 3.25;
    EXPECT_EQ(EjecutaQueryVaro(static_cast<std::int16_t>(operation), record, &out), 0) << operation;
    for (unsigned char byte : record)
        ASSERT_EQ(byte, 0xA5) << operation;
    EXPECT_EQ(out, 3.25) << operation;
    EXPECT_EQ(EjecutaQueryVaro(static_cast<std::int16_t>(operation), nullptr, nullptr), 0);
}

TEST_F(QueryEntry, CodesWithoutAnOperationAnswerZeroAndTouchNothing) {
    for (int operation : kNothing)
        expectUntouched(operation);
    PARAM_CONEXION record = conexion();
    ASSERT_EQ(conecta(record), 1);
    for (int operation : kNothing)
        expectUntouched(operation);
}

TEST_F(QueryEntry, OperationsOnRecordsAnswerZeroForANullRecordAndDisconnectAnswersOne) {
    for (int operation : {ERPLINK_OP_CONNECT, ERPLINK_OP_COMPANY_NAMES, ERPLINK_OP_COMPANY_DATA,
                          ERPLINK_OP_COMPANY_COUNT})
        EXPECT_EQ(query(operation, nullptr), 0) << operation;
    EXPECT_EQ(query(ERPLINK_OP_DISCONNECT, nullptr), 1);
    EXPECT_EQ(query(ERPLINK_OP_DISCONNECT, nullptr), 1) << "when nothing is open, too";
    EXPECT_EQ(DameNomEmpresas(nullptr), 0);
}

}  // namespace
}  // namespace erplinktest
