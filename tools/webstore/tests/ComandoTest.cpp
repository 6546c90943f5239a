/*
 * Drives the tool in process through ejecuta, with strings in place of the standard streams, and
 * then opens the same folder with WebStore to see what was really stored. Each test has its own
 * temporary folder and must create the store and add the affiliate before it places orders. Exit
 * codes separate refused data (1) from wrong use (2), and the tests check both kinds.
 */
#include "webstore/Comando.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using sa::webstore::WebStore;

namespace {

// What one command left behind. The code starts at -1, which ejecuta does not return, so it cannot
// be mistaken for a result.
struct Salida {
    QString out;
    QString err;
    int code = -1;
};

// The streams write straight into the result's strings. `input` stands for standard input and
// matters only to a password given as "-".
Salida run(const QStringList& args, const QString& input = QString()) {
    Salida s;
    QTextStream out(&s.out), err(&s.err);
    QString entrada = input;
    QTextStream in(&entrada);
    s.code = sa::webstoretool::ejecuta(args, out, err, &in);
    out.flush();
    err.flush();
    return s;
}

}  // namespace

// Two at 150.00 and one at 99.50 make 399.50, without taxes. The order is checked first through
// the tool's own answers and then in the package waiting in the store.
TEST(WebStoreTool, PlacesAnOrderWhoseTotalIsTheSumOfItsLines) {
    sa::test::TempDir dir{"web"};
    const QString w = QString::fromStdString((dir / "web").string());
    ASSERT_EQ(run({"crea", w}).code, 0);
    // The password comes from the input line; contrasenaCorrecta below proves that the text was
    // stored without its line break and not the "-".
    ASSERT_EQ(run({"afiliado", w, "demo", "-", "--conectado"}, "demo1234\n").code, 0);
    Salida s = run({"pedido", w, "demo", "--partida", "P1:2:150.00", "--partida", "P2:1:99.50",
                    "--visitante", "V0001", "--nombre", "Ana", "--correo", "ana@example.com"});
    ASSERT_EQ(s.code, 0) << s.err.toStdString();
    // The first order of a new store is answered with 1.
    EXPECT_EQ(s.out, QStringLiteral("1\n"));
    EXPECT_EQ(run({"espera", w, "demo"}).out, QStringLiteral("pedidos=1\ncantidad=399.50\n"));

    WebStore web(w);
    EXPECT_TRUE(web.contrasenaCorrecta(QStringLiteral("demo"), QStringLiteral("demo1234")));
    auto p = web.paqueteEntrante(QStringLiteral("demo"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->renglones.size(), 5);  // visitor, header, two lines, payment
    // As a web store sends it: the store's currency at rate 1, a visitor's order as a
    // counter sale.
    const auto encabezado =
        std::find_if(p->renglones.begin(), p->renglones.end(),
                     [](const sa::webstore::Renglon& r) { return r.tabla == u"PEDIDOS"; });
    // Must stop the test here, as the iterator is dereferenced next.
    ASSERT_NE(encabezado, p->renglones.end());
    EXPECT_EQ(encabezado->datos.value(QStringLiteral("CVE_MONEDA")), QStringLiteral("1"));
    EXPECT_EQ(encabezado->datos.value(QStringLiteral("TCAMBIO")), QStringLiteral("1"));
    EXPECT_EQ(encabezado->datos.value(QStringLiteral("CVE_CLIENTE")), QStringLiteral("MOSTR"));
    EXPECT_EQ(encabezado->datos.value(QStringLiteral("CVE_VISITANTE")), QStringLiteral("V0001"));
}

// The affiliate is added without --conectado, so the order is placed first and the connection is
// made later, directly on the store, before the package is read.
TEST(WebStoreTool, AnOrderInAnotherCurrencyCarriesItsRate) {
    sa::test::TempDir dir{"web"};
    const QString w = QString::fromStdString((dir / "web").string());
    ASSERT_EQ(run({"crea", w}).code, 0);
    ASSERT_EQ(run({"afiliado", w, "demo", "x"}).code, 0);
    ASSERT_EQ(run({"pedido", w, "demo", "--partida", "P1:1:10", "--cliente", "    1", "--moneda",
                   "2", "--tcambio", "17.5"})
                  .code,
              0);
    // Zero, negative and non-numeric rates are refused while the order is being built, so only the
    // good order above is in the store.
    for (const char* tasa : {"0", "-1", "uno"})
        EXPECT_EQ(run({"pedido", w, "demo", "--partida", "P1:1:10", "--tcambio", tasa}).code, 1)
            << tasa;
    WebStore web(w);
    web.conecta(QStringLiteral("demo"), {});
    auto p = web.paqueteEntrante(QStringLiteral("demo"));
    ASSERT_TRUE(p);
    ASSERT_FALSE(p->renglones.isEmpty());
    // The header is accepted in either of the first two places, so the test does not depend on
    // which row comes first.
    const auto& h =
        p->renglones.at(0).tabla == u"PEDIDOS" ? p->renglones.at(0) : p->renglones.at(1);
    EXPECT_EQ(h.datos.value(QStringLiteral("CVE_MONEDA")), QStringLiteral("2"));
    EXPECT_EQ(h.datos.value(QStringLiteral("TCAMBIO")), QStringLiteral("17.5"));
    // The customer key keeps its leading blanks: the tool passes it on untrimmed.
    EXPECT_EQ(h.datos.value(QStringLiteral("CVE_CLIENTE")), QStringLiteral("    1"));
}

TEST(WebStoreTool, RefusesMalformedLinesAndWrongUse) {
    sa::test::TempDir dir{"web"};
    const QString w = QString::fromStdString((dir / "web").string());
    ASSERT_EQ(run({"crea", w}).code, 0);
    ASSERT_EQ(run({"afiliado", w, "demo", "x"}).code, 0);
    // In turn: quantity not a number, price missing, product empty, quantity zero, price not a
    // number.
    for (const char* linea : {"P1:dos:10", "P1:1", ":1:10", "P1:0:10", "P1:1:diez"})
        EXPECT_EQ(run({"pedido", w, "demo", "--partida", linea}).code, 1) << linea;
    // An order without lines is well-formed use but refused as data, hence 1; an option without
    // its value, below, is wrong use, hence 2.
    EXPECT_EQ(run({"pedido", w, "demo"}).code, 1);
    EXPECT_EQ(run({"vuela", w}).code, 2);
    EXPECT_EQ(run({"pedido", w, "demo", "--partida"}).code, 2);
    // The command itself is correct, so a folder that holds no store gives 1 and not 2.
    EXPECT_EQ(run({"espera", (dir / "nada").string().c_str(), "demo"}).code, 1);
}

// A line may carry the rates of its four taxes after its price, as the web store prices a
// product from its tax scheme: each line keeps its rates, the order its four tax totals
// (in cents), a total of subtotal and taxes, and a payment of that total.
TEST(WebStoreTool, AnOrderWithTaxedLinesCarriesItsTaxTotalsAndTheirSum) {
    sa::test::TempDir dir{"web"};
    const QString w = QString::fromStdString((dir / "web").string());
    ASSERT_EQ(run({"crea", w}).code, 0);
    ASSERT_EQ(run({"afiliado", w, "demo", "x", "--conectado"}).code, 0);
    // P3 names no rates and must end up with four zeros; its 3 x 0.99 adds 2.97 to the subtotal
    // only.
    Salida s = run({"pedido", w, "demo", "--partida", "P1:2:150.00:0:0:0:16", "--partida",
                    "P2:1:99.50:8:0:0:16", "--partida", "P3:3:0.99"});
    ASSERT_EQ(s.code, 0) << s.err.toStdString();
    // Four, six and eight parts are refused, since only three or seven are allowed; so are a
    // negative rate and one written as a word. None of these may add to the package read below.
    for (const char* linea : {"P1:1:10:16", "P1:1:10:0:0:0", "P1:1:10:0:0:0:-1",
                              "P1:1:10:0:0:0:dieciseis", "P1:1:10:0:0:0:16:0"})
        EXPECT_EQ(run({"pedido", w, "demo", "--partida", linea}).code, 1) << linea;

    WebStore web(w);
    auto p = web.paqueteEntrante(QStringLiteral("demo"));
    ASSERT_TRUE(p);
    QStringList tasas;
    for (const sa::webstore::Renglon& r : p->renglones) {
        // Joins each line's product and rates into one text, such as "P2=8/0/0/16", so that all
        // lines can be compared at once.
        if (r.tabla == u"PARTIDAS")
            tasas << r.datos.value(QStringLiteral("CVE_PRODUCTO")) + u'=' +
                         r.datos.value(QStringLiteral("IMPUESTO_1")) + u'/' +
                         r.datos.value(QStringLiteral("IMPUESTO_2")) + u'/' +
                         r.datos.value(QStringLiteral("IMPUESTO_3")) + u'/' +
                         r.datos.value(QStringLiteral("IMPUESTO_4"));
        if (r.tabla == u"PEDIDOS") {
            const auto v = [&](const char* n) { return r.datos.value(QLatin1String(n)); };
            // 300.00 + 99.50 + 2.97; IEPS 8% of 99.50; IVA (fourth) 16% of 399.50.
            EXPECT_EQ(v("SUBTOTAL"), QStringLiteral("402.47"));
            EXPECT_EQ(v("IEPS"), QStringLiteral("7.96"));
            EXPECT_EQ(v("IVA"), QStringLiteral("0.00"));
            EXPECT_EQ(v("IMP_TOT3"), QStringLiteral("0.00"));
            // 16 percent of 300.00 is 48.00 and of 99.50 is 15.92; together 63.92.
            EXPECT_EQ(v("IMP_TOT4"), QStringLiteral("63.92"));
            EXPECT_EQ(v("TOTAL"), QStringLiteral("474.35"));
            EXPECT_EQ(v("SALDO"), QStringLiteral("474.35"));
            // Paid on the web, not collected in the ERP yet.
            EXPECT_EQ(v("COBRADO"), QStringLiteral("3"));
        }
        if (r.tabla == u"PAGOS")
            EXPECT_EQ(r.datos.value(QStringLiteral("MONTO")), QStringLiteral("474.35"));
    }
    // Sorted so that the order of the rows in the package does not matter.
    tasas.sort();
    EXPECT_EQ(tasas, (QStringList{QStringLiteral("P1=0/0/0/16"), QStringLiteral("P2=8/0/0/16"),
                                  QStringLiteral("P3=0/0/0/0")}));
}
