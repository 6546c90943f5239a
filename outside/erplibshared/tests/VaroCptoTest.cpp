// Concept lists read from the fixture company's receivable concepts.
#include "erplibshared/VaroCpto.h"

#include <gtest/gtest.h>

#include <string>

#include "OpenCompany.h"

namespace {

namespace fx = sa::erpfixture;
using ConceptList = OpenCompany;

// CreaLista reads the file into memory, and BuscaConcepto then makes one entry current, which
// Actual returns.
TEST_F(ConceptList, LoadsTheConceptsAndMakesOneCurrentByItsCode) {
    VaroCpto list(fx::kConceptosCobrar);
    ASSERT_TRUE(list.CreaLista());
    EXPECT_EQ(list.Cuantos(), 4);

    struct Case {
        char code;
        bool found;
        std::string record;  // code, kind, flag, blank, description (17)
    };
    // The code byte is a literal of its own because a following C or A would be read as part of
    // the hex escape. A record is 1 + 2 + 1 + 17 = 21 bytes.
    const Case cases[] = {
        {1, true, std::string("\x01") + "CN Factura          "},
        {10, true, std::string("\x0A") + "AS Pago             "},
        {11, true,
         std::string("\x0B") + "AS Nota de cr\xE9"
                               "dito  "},
        {99, false, std::string(21, '\0')},
    };
    // Code 99 comes last, after a hit, so its zero bytes show that a failed search clears the
    // current entry.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        EXPECT_EQ(list.BuscaConcepto(c.code, 0), c.found);
        EXPECT_EQ(std::string(list.Actual(), 21), c.record);
        EXPECT_EQ(std::string(list.Actual() + 21, 3), std::string(3, '\0'));
    }
    list.BorraLista();
    EXPECT_EQ(list.Cuantos(), 0);
    EXPECT_FALSE(list.BuscaConcepto(1, 0));
}

TEST_F(ConceptList, AMissingFileLoadsNothing) {
    // SetUp has already written the file, so it is removed before the list reads it.
    std::filesystem::remove(dir / "erp" / "datos01" / "CONC.D01");
    VaroCpto list(fx::kConceptosCobrar);
    EXPECT_FALSE(list.CreaLista());
    EXPECT_EQ(list.Cuantos(), 0);
}

}  // namespace
