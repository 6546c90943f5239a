// The ERP fixture's command-line tool on a fixture company.
#include "erpfixture/ErpCommand.h"
#include "erpfixture/ErpFixture.h"
#include "erpfixture/SalesDocuments.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace {

namespace fx = sa::erpfixture;

struct Salida {
    std::string out, err;
    int code = -1;
};

Salida run(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    Salida s;
    s.code = fx::runCommand(args, out, err);
    s.out = out.str();
    s.err = err.str();
    return s;
}

}  // namespace

TEST(ErpFixtureTool, ADocumentIsTakenAsTheStoreShowsItOrWithoutItsBlanks) {
    struct Caso {
        const char* texto;
        const char* numero;
    };
    for (const Caso& c :
         {Caso{"W     1", "W     1"}, Caso{"W1", "W     1"}, Caso{"W12345", "W 12345"},
          Caso{"12", "     12"}, Caso{"WA3", "WA    3"}, Caso{"1234567", "1234567"}, Caso{"W", ""},
          Caso{"W1X", ""}, Caso{"W1234567", ""}, Caso{"", ""}}) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(fx::documentNumber(c.texto), c.numero);
    }
}

// `factura` invoices the order as the ERP's user would: the order names its new invoice,
// whose header carries the order's amounts; the tool answers the invoice's number.
TEST(ErpFixtureTool, InvoicesAnOrderOfTheCompanyAndAnswersTheInvoicesNumber) {
    sa::test::TempDir dir{"erp"};
    fx::build({dir / "erp", dir / "erp" / "datos01", 1});
    const Salida s = run({"factura", (dir / "erp").string(), "2"});
    ASSERT_EQ(s.code, 0) << s.err;
    EXPECT_EQ(s.out, "factura 2\n");
    char siguiente[9] = {};
    fx::changeSalesHeader(dir / "erp" / "datos01", 1, 'P', 2,
                          [&](char* h) { std::memcpy(siguiente, h + fx::kDocSiguiente, 8); });
    EXPECT_STREQ(siguiente, "F      2");
    double subtotal = 0;
    fx::changeSalesHeader(dir / "erp" / "datos01", 1, 'F', 2,
                          [&](char* h) { std::memcpy(&subtotal, h + 37, sizeof subtotal); });
    EXPECT_DOUBLE_EQ(subtotal, 120.0);

    // An order invoiced already, one the company does not hold, a malformed number, and
    // wrong use.
    EXPECT_EQ(run({"factura", (dir / "erp").string(), "2"}).code, 1);
    EXPECT_EQ(run({"factura", (dir / "erp").string(), "1"}).code, 1);
    EXPECT_EQ(run({"factura", (dir / "erp").string(), "W9"}).code, 1);
    EXPECT_EQ(run({"factura", (dir / "erp").string(), "W1X"}).code, 1);
    EXPECT_EQ(run({"factura", (dir / "erp").string()}).code, 2);
    EXPECT_EQ(run({"factura", (dir / "erp").string(), "2", "--empresa"}).code, 2);
    EXPECT_EQ(run({"anula", (dir / "erp").string(), "2"}).code, 2);
}
