// The receivable movements of operation 18 read from records laid out by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "pedidos/MovimientosCxc.h"
#include "pedidos/PagosData.h"

using namespace sa::storeadmin;

namespace {

// One 89-byte movement of customer "    1": concept 10, invoice "      1", reference
// "        1", 52.20 on 5 April 2024 (day 5, month 4, year 124), currency " 1", rate 1.
void movimiento(char* r, double importe, unsigned char dia) {
    // Unset bytes stay blank, so a filled record cannot be mistaken for the zero record that ends
    // the list.
    std::memset(r, ' ', 89);
    std::memcpy(r, "    1", 5);
    r[5] = 'A';
    r[6] = 10;
    std::memcpy(r + 7, "      1", 7);
    std::memcpy(r + 14, "   W3 45 ", 9);
    std::memcpy(r + 23, "        1", 9);
    // Numbers are copied bytewise because their offsets need not be aligned: in the second record
    // this one starts at byte 89 + 32 = 121.
    std::memcpy(r + 32, &importe, 8);
    // Two dates of day, month and year less 1900: 124 stands for 2024. The second date is fixed at
    // 30 April.
    const unsigned char fechas[6] = {dia, 4, 124, 30, 4, 124};
    std::memcpy(r + 40, fechas, 6);
    std::memcpy(r + 60, "    2", 5);
    std::memcpy(r + 65, " 1", 2);
    const float tasa = 1.0f;
    std::memcpy(r + 67, &tasa, 4);
    std::memcpy(r + 71, &importe, 8);
}

}  // namespace

TEST(ReceivableMovements, AreReadAtTheErpsRecordLengthUpToTheZeroRecord) {
    // Exactly what the link hands over: two records and the zero record, no more, so
    // a reader that stepped 102 bytes would run past the end.
    const std::size_t largo = 89;
    // 3 x 89 = 267 bytes, cleared first; the third record is left at zero as the end mark.
    auto arreglo = std::make_unique<char[]>(3 * largo);
    std::memset(arreglo.get(), 0, 3 * largo);
    movimiento(arreglo.get(), 52.2, 5);
    movimiento(arreglo.get() + largo, 10.0, 6);

    const auto lista = LeeMovimientosCxc(arreglo.get(), largo, "    1");
    ASSERT_EQ(lista.size(), 2u);
    EXPECT_EQ(lista[0].cveClprv, QStringLiteral("    1"));
    EXPECT_EQ(lista[0].status, QStringLiteral("A"));
    EXPECT_EQ(lista[0].tipmov, 10);
    EXPECT_EQ(lista[0].cveFactura, QStringLiteral("      1"));
    EXPECT_EQ(lista[0].cveDocto, QStringLiteral("   W3 45 "));
    EXPECT_EQ(lista[0].cveRefer, QStringLiteral("        1"));
    EXPECT_DOUBLE_EQ(lista[0].importe, 52.2);
    EXPECT_EQ(lista[0].feApli, QDate(2024, 4, 5));
    EXPECT_EQ(lista[0].feVenc, QDate(2024, 4, 30));
    EXPECT_EQ(lista[0].cveVendedor, QStringLiteral("    2"));
    // The currency comes back trimmed, from " 1" to "1", whereas the key fields above keep their
    // padding.
    EXPECT_EQ(lista[0].moneda, QStringLiteral("1"));
    EXPECT_FLOAT_EQ(lista[0].tipCambio, 1.0f);
    EXPECT_DOUBLE_EQ(lista[0].impMonExt, 52.2);
    EXPECT_DOUBLE_EQ(lista[1].importe, 10.0);
    EXPECT_EQ(lista[1].feApli, QDate(2024, 4, 6));
}

TEST(ReceivableMovements, StopAtAnotherCustomersMovement) {
    const std::size_t largo = 89;
    auto arreglo = std::make_unique<char[]>(3 * largo);
    std::memset(arreglo.get(), 0, 3 * largo);
    movimiento(arreglo.get(), 1.0, 1);
    movimiento(arreglo.get() + largo, 2.0, 2);
    // Changes just the customer key of the second record. The end mark comes after it, so a count
    // of 1 shows that the key stopped the reading.
    std::memcpy(arreglo.get() + largo, "    7", 5);
    EXPECT_EQ(LeeMovimientosCxc(arreglo.get(), largo, "    1").size(), 1u);
    // A null buffer gives an empty list.
    EXPECT_TRUE(LeeMovimientosCxc(nullptr, largo, "    1").empty());
}

// Three and four digits give the same four asterisks, so the mask does not reveal the length; an
// empty code stays empty.
TEST(CardData, TheSecurityCodeIsNeverShownInClear) {
    EXPECT_EQ(EnmascaraCodigo(QStringLiteral("123")), QStringLiteral("****"));
    EXPECT_EQ(EnmascaraCodigo(QStringLiteral("9876")), QStringLiteral("****"));
    EXPECT_EQ(EnmascaraCodigo(QString()), QString());
}
