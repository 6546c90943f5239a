// The ERP's prices of the translated products, read through the real ERP stack copied
// into a fixture ERP program folder.
#include "traduccion/TraduccionTienda.h"

#include "erpfixture/ErpFixture.h"
#include "interfaz/Interfaz.h"
#include "ipc/SharedRecords.h"
#include "messages/testing/ScriptedMessages.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace sa::storeadmin;

TEST(PreciosDesdeInterfaz, AProductGoneFromTheErpHasNoPrices) {
    sa::ui::ScriptedMessages cajas;
    sa::test::TempDir dir("precios");
    const fs::path erp = dir / "erp";
    const fs::path datos = erp / "datos01";
    fs::create_directories(erp);
    for (const char* nombre : {"libErpFiles.so", "libErpBase.so", "libErpProc.so", "libErpEnv.so",
                               "libErpLibShared.so", "libErpLink.so"})
        fs::copy_file(sa::test::buildBinDir() / nombre, erp / nombre);
    sa::erpfixture::Options fixture;
    fixture.programDir = erp;
    fixture.dataDir = datos;
    sa::erpfixture::build(fixture);
    // Price list k is the price x (1 - 0.05 k); the fixture's own products sort after
    // these keys, so a missing key positions on another product.
    sa::erpfixture::addProducts(fixture, {{"P001", "Taladro", "LIN01", 1300, 4}});

    OpenStoreBlock bloque;
    bloque.writeErpLogin("ADMIN", "secreto");
    TInterfaz interfaz(1, erp.string(), datos.string(), dir / "STOREADMIN.Ini");
    ASSERT_TRUE(interfaz.Conectado());
    const BuscaPreciosErp precios = PreciosDesdeInterfaz(interfaz);
    ASSERT_TRUE(precios);
    const auto p = precios("P001");
    ASSERT_TRUE(p);
    EXPECT_DOUBLE_EQ(p->precio, 1300);
    EXPECT_DOUBLE_EQ(p->precio2, 1235);
    EXPECT_DOUBLE_EQ(p->precio4, 1105);
    EXPECT_DOUBLE_EQ(p->precioMinimo, 1040);
    EXPECT_FALSE(precios("P000"));
    EXPECT_FALSE(precios("P0011"));
}
