// The program's one ERP connection follows the store it works for. Two stores, each on
// its own fixture ERP, are served in turn by one process: each posting (order,
// visitor, payment) reaches the company of its own store, the connection being
// replaced whenever the company or the folders differ; a connection that could not be
// made is not kept. CTest runs every case in a process of its own, so the sequence
// lives in one case.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Escenario.h"
#include "interfaz/Interfaz.h"
#include "messages/testing/ScriptedMessages.h"
#include "posteo/GrabaPago.h"
#include "posteo/GrabaPedido.h"
#include "posteo/GrabaVisitantes.h"
#include "posteo/RegistrosVaro.h"
#include "tabledb/TableDb.h"
#include "testsupport/TestSupport.h"

#include <dlfcn.h>

namespace fs = std::filesystem;
using namespace sa::storeadmin;
using namespace sa::tabledb;
using namespace posteo_test;

namespace {

// The ERP connection of a store, as its postings make it.
TInterfaz& erpDe(const Carpetas& c) {
    return AseguraInterfaz(1, c.erp().string(), c.datos().string());
}

// The company's order documents of store order 45.
int documentos(const Carpetas& c) {
    TInterfaz& erp = erpDe(c);
    int n = 0;
    erp.setArchivo(1);
    if (erp.AbreArchivo()) {
        erp.Primero();
        do {
            const char* d = erp.LeeRegistro();
            if (d && d[1] == 'P' && std::string(d + 21, 7) == "     45")
                ++n;
        } while (erp.Siguiente());
    }
    erp.CierraArchivo();
    return n;
}

// Whether the company holds the customer of this key.
bool cliente(const Carpetas& c, const char* clave) {
    TInterfaz& erp = erpDe(c);
    erp.setArchivo(3);
    const bool hay = erp.AbreArchivo() && erp.LeePorClave(clave);
    erp.CierraArchivo();
    return hay;
}

// The company's credits of 10.00 with concept 10 on invoice 1 of customer 1.
int creditos(const Carpetas& c) {
    TInterfaz& erp = erpDe(c);
    int n = 0;
    erp.setArchivo(5);
    if (erp.AbreArchivo()) {
        erp.Primero();
        do {
            const char* r = erp.LeeRegistro();
            if (r && std::string(r, 5) == "    1" && r[6] == 10 &&
                std::string(r + 23, 9) == "        1" && campo::LeeDoble(r, 32) == 10.0)
                ++n;
        } while (erp.Siguiente());
    }
    erp.CierraArchivo();
    return n;
}

bool enlaceCargado() {
    if (void* m = ::dlopen("libErpLink.so", RTLD_NOW | RTLD_NOLOAD)) {
        ::dlclose(m);
        return true;
    }
    return false;
}

struct DosTiendas : ::testing::Test {
    sa::test::TempDir dir{"cambiotienda"};
    Carpetas a{dir / "A"};
    Carpetas b{dir / "B"};
    sa::ui::ScriptedMessages cajas;

    void SetUp() override {
        creaEscenario(a);
        creaEscenario(b);
    }
    void TearDown() override { LiberaInterfaz(); }

    int posteaPedido(const Carpetas& c) {
        QString mensaje;
        return GrabaPedidoVaro(kTienda, kPedido, c.q(c.registro()), c.q(c.tienda()), mensaje);
    }
    int posteaVisitante(const Carpetas& c) {
        Session s(QStringLiteral("Visitante"));
        Database tienda(s, c.q(c.tienda()));
        Table visitantes(tienda, QStringLiteral("VISITANTES"));
        Table clientes(tienda, QStringLiteral("CLIENTES"));
        return GrabaVisitanteVaro(1, c.q(c.erp()), c.q(c.datos()), 0, kVisitante, visitantes,
                                  clientes);
    }
    int posteaPago(const Carpetas& c) {
        Session s(QStringLiteral("Pago"));
        Database registro(s, c.q(c.registro()));
        Database tienda(s, c.q(c.tienda()));
        // Order 45 is the ERP's order 1, invoiced as invoice 1.
        cambia(tienda, "PEDIDOS", {kPedido},
               {{"CVE_DOC", QStringLiteral("      1")},
                {"CVE_FACTURA", QStringLiteral("1")},
                {"CVE_ESTATUS", 4}});
        return GrabaPagoVaro(registro, tienda, kTienda, kPedido, 10.0, Currency::fromDouble(1.0),
                             QStringLiteral("1"));
    }
};

}  // namespace

TEST_F(DosTiendas, EachStoresPostingsReachItsOwnCompanyInOneProcess) {
    ASSERT_EQ(posteaPedido(a), 0);
    ASSERT_TRUE(Interfaz && Interfaz->MismaConexion(1, a.erp().string(), a.datos().string()));
    EXPECT_EQ(documentos(a), 1);
    EXPECT_EQ(documentos(b), 0);

    // The store closes as the program closes it; the next store connects to its own.
    LiberaInterfaz();
    EXPECT_FALSE(Interfaz);
    ASSERT_EQ(posteaPedido(b), 0);
    EXPECT_EQ(documentos(b), 1);
    EXPECT_EQ(documentos(a), 1);

    // Without a close between them as well: the connection follows the folders asked.
    ASSERT_EQ(posteaVisitante(a), 0);
    EXPECT_TRUE(cliente(a, "W  37"));
    EXPECT_FALSE(cliente(b, "W  37"));
    ASSERT_EQ(posteaPago(b), 0);
    EXPECT_EQ(creditos(b), 1);
    EXPECT_EQ(creditos(a), 0);
    ASSERT_EQ(posteaVisitante(b), 0);
    EXPECT_TRUE(cliente(b, "W  37"));
    EXPECT_EQ(cajas.count(), 0u);
}

TEST_F(DosTiendas, TheSameConnectionServesTheSameFoldersHoweverTheyAreWritten) {
    TInterfaz& primero = erpDe(a);
    primero.setNumObservacion(77);  // a mark that a new object would not carry
    const std::string exe = a.erp().string();
    const std::string datos = a.datos().string();
    for (const auto& [otroExe, otrosDatos] :
         {std::pair{exe + "/", datos + "/"}, std::pair{exe + "/./", datos},
          std::pair{exe, (a.erp() / ".." / "erp" / "datos01").string()}}) {
        SCOPED_TRACE(otroExe + " " + otrosDatos);
        EXPECT_EQ(&AseguraInterfaz(1, otroExe, otrosDatos), &primero);
        EXPECT_EQ(Interfaz->NumObservacion(), 77);
    }
    // Another data folder is another connection.
    AseguraInterfaz(1, b.erp().string(), b.datos().string());
    EXPECT_EQ(Interfaz->NumObservacion(), 0);
    EXPECT_TRUE(Interfaz->MismaConexion(1, b.erp().string(), b.datos().string()));
    EXPECT_FALSE(Interfaz->MismaConexion(1, a.erp().string(), a.datos().string()));
}

TEST_F(DosTiendas, AConnectionThatFailedIsNotKeptAndTheNextOneIsMade) {
    if (enlaceCargado())
        GTEST_SKIP() << "an earlier test of this process loaded the link";
    // An ERP folder without the link library: the object stays unconnected.
    fs::remove(b.erp() / "libErpLink.so");
    try {
        erpDe(b);
        ADD_FAILURE() << "connected without the link";
    } catch (const InterfazError& e) {
        EXPECT_STREQ(e.what(), interfaz::kSinConexion);
    }
    EXPECT_FALSE(Interfaz);
    ASSERT_EQ(posteaPedido(a), 0);
    EXPECT_EQ(documentos(a), 1);
}
