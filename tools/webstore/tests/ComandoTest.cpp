#include "webstore/Comando.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

using sa::webstore::WebStore;

namespace {

struct Salida {
    QString out;
    QString err;
    int code = -1;
};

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

TEST(WebStoreTool, PlacesAnOrderWhoseTotalIsTheSumOfItsLines) {
    sa::test::TempDir dir{"web"};
    const QString w = QString::fromStdString((dir / "web").string());
    ASSERT_EQ(run({"crea", w}).code, 0);
    ASSERT_EQ(run({"afiliado", w, "demo", "-", "--conectado"}, "demo1234\n").code, 0);
    Salida s = run({"pedido", w, "demo", "--partida", "P1:2:150.00", "--partida", "P2:1:99.50",
                    "--visitante", "V0001", "--nombre", "Ana", "--correo", "ana@example.com"});
    ASSERT_EQ(s.code, 0) << s.err.toStdString();
    EXPECT_EQ(s.out, QStringLiteral("1\n"));
    EXPECT_EQ(run({"espera", w, "demo"}).out, QStringLiteral("pedidos=1\ncantidad=399.50\n"));

    WebStore web(w);
    EXPECT_TRUE(web.contrasenaCorrecta(QStringLiteral("demo"), QStringLiteral("demo1234")));
    auto p = web.paqueteEntrante(QStringLiteral("demo"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->renglones.size(), 5);  // visitor, header, two lines, payment
}

TEST(WebStoreTool, RefusesMalformedLinesAndWrongUse) {
    sa::test::TempDir dir{"web"};
    const QString w = QString::fromStdString((dir / "web").string());
    ASSERT_EQ(run({"crea", w}).code, 0);
    ASSERT_EQ(run({"afiliado", w, "demo", "x"}).code, 0);
    for (const char* linea : {"P1:dos:10", "P1:1", ":1:10", "P1:0:10", "P1:1:diez"})
        EXPECT_EQ(run({"pedido", w, "demo", "--partida", linea}).code, 1) << linea;
    EXPECT_EQ(run({"pedido", w, "demo"}).code, 1);
    EXPECT_EQ(run({"vuela", w}).code, 2);
    EXPECT_EQ(run({"pedido", w, "demo", "--partida"}).code, 2);
    EXPECT_EQ(run({"espera", (dir / "nada").string().c_str(), "demo"}).code, 1);
}
