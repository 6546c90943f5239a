// The catalogue over the real ERP stack: the build's shared objects copied into a
// fixture ERP program folder, and the fixture company read through the ERP interface
// object.
#include <gtest/gtest.h>

#include "consultaerp/CursorVaro.h"
#include "consultaerp/DatosXDemanda.h"
#include "erpfixture/ErpFixture.h"
#include "interfaz/Interfaz.h"
#include "messages/testing/ScriptedMessages.h"
#include "testsupport/TestSupport.h"

#include <filesystem>

namespace fs = std::filesystem;
using namespace sa::storeadmin;

namespace {

const char* const kPila[] = {"libErpFiles.so", "libErpBase.so",      "libErpProc.so",
                             "libErpEnv.so",   "libErpLibShared.so", "libErpLink.so"};

// The order of the members matters: the paths are built from dir, and the interface object,
// declared last, is destroyed before the temporary folder.
struct ErpFixture : ::testing::Test {
    sa::test::TempDir dir{"consultaerp"};
    fs::path erp = dir / "erp";
    fs::path datos = erp / "datos01";
    sa::ui::ScriptedMessages cajas;
    std::unique_ptr<TInterfaz> interfaz;

    // The libraries and the company's data must be in place before TInterfaz is created. A failed
    // assertion here keeps the test body from running.
    void SetUp() override {
        fs::create_directories(erp);
        for (const char* nombre : kPila)
            fs::copy_file(sa::test::buildBinDir() / nombre, erp / nombre);
        sa::erpfixture::Options opciones;
        opciones.programDir = erp;
        opciones.dataDir = datos;
        sa::erpfixture::build(opciones);
        interfaz =
            std::make_unique<TInterfaz>(1, erp.string(), datos.string(), dir / "STOREADMIN.Ini");
        ASSERT_TRUE(interfaz->Conectado());
    }
};

}  // namespace

// "3" is searched as "    3". Fewer than 100 rows follow it, so Posiciona also loads the rows
// before, and the list must equal the whole fixture in key order.
TEST_F(ErpFixture, TheCustomerCatalogueStandsOnTheTypedKeyPaddedToFiveCharacters) {
    CursorInterfaz cursor(*interfaz);
    ASSERT_TRUE(cursor.Abre(3));
    TDatosXDemanda datos(cursor, 3);
    datos.Posiciona("3");
    const auto& clientes = sa::erpfixture::fixtureCustomers();
    // A short file: the rows before the key come too.
    ASSERT_EQ(datos.Filas().size(), clientes.size());
    for (std::size_t i = 0; i < clientes.size(); ++i)
        EXPECT_EQ(datos.Filas()[i].claveVaro, clientes[i].key);
    EXPECT_EQ(datos.Filas()[static_cast<std::size_t>(datos.Seleccion())].clave, "    3");
    // The accented letter also checks the conversion from Windows-1252.
    EXPECT_EQ(datos.Filas()[2].descripcion, "Ferretería del Centro");
    // Fin and Inicio each rebuild the list from empty, so its end and start must be the file's
    // last and first keys.
    datos.Fin();
    EXPECT_EQ(datos.Filas().back().clave, "MOSTR");
    datos.Inicio();
    EXPECT_EQ(datos.Filas().front().clave, "    1");
    EXPECT_EQ(cajas.count(), 0u);
}

// An empty text is searched as 16 blanks, and the listing starts at the first record when no
// product has that key. No warehouse is given, so no product is skipped.
TEST_F(ErpFixture, TheProductCatalogueListsTheFixturesProducts) {
    CursorInterfaz cursor(*interfaz);
    ASSERT_TRUE(cursor.Abre(4));
    TDatosXDemanda datos(cursor, 4);
    datos.Posiciona("");
    const auto& productos = sa::erpfixture::fixtureProducts();
    ASSERT_EQ(datos.Filas().size(), productos.size());
    // The row keeps the key padded to 16 bytes, hence the trim before comparing.
    EXPECT_EQ(datos.Filas()[0].clave.trimmed().toStdString(), productos[0].key);
}
