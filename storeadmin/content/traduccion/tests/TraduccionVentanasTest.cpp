/*
 * Tests the two choice dialogs, the progress window and the copies that run inside one. The first
 * two tests drive the widgets directly and read back what they show. The last builds an old store
 * and a new one in a temporary directory, runs three copies from one to the other and checks that
 * no progress window is left behind. The widgets need a QApplication, which has to exist before
 * the tests run.
 */
#include "traduccion/CopiasConAvance.h"
#include "traduccion/FTraducirCliente.h"
#include "traduccion/FTraducirInventario.h"
#include "traduccion/MTraduccion.h"
#include "traduccion/MostrarAvance.h"

#include "changelog/MBitacora.h"
#include "dbcreate/BaseDatos.h"
#include "dbtranslate/TraduccionDatos.h"
#include "messages/testing/ScriptedMessages.h"
#include "mkinstall/Installation.h"
#include "mkinstall/RegistryStep.h"
#include "oldfixture/Instalacion10.h"
#include "tabledb/TableDb.h"
#include "testsupport/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace sa::storeadmin;

namespace {

QString q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// Discards every notice, because the preparation of the old data needs a receiver but the tests
// check nothing it reports.
class SinAvisos : public sa::dbtranslate::AvisosTraduccion {
public:
    void Registra(const QString&) override {}
    void Estado(const QString&) override {}
    void Avance(int, bool) override {}
};

// Counts by dynamic_cast over the top-level widgets, so a hidden window that was not freed is
// counted as well as a visible one.
int ventanasDeAvance() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (dynamic_cast<TMostrarAvance*>(w))
            ++n;
    return n;
}

}  // namespace

// The base dialog's protected constructor is reached through its two derived classes; each case
// gives the texts and the least label width expected, 321 for the inventory and 385 for customers.
TEST(OpcionTraduccion, OpensOnTheCopyAndFollowsTheChosenItem) {
    const struct {
        std::function<std::unique_ptr<TOpcionTraduccion>()> crea;
        QString titulo, primera, segunda;
        int ancho;
    } casos[] = {
        {[] { return std::make_unique<TFTraduceInventario>(); }, "Traducción del inventario",
         "Se copiará la información del inventario de TOLVANE-Mercalo Comercio Electrónico 1.0. No "
         "necesitará clasificar sus productos, ya que se conservará la clasificación actual.",
         "Se importará la información de TOLVANE-VARO. Tendrá que clasificar los productos.", 321},
        {[] { return std::make_unique<TfTraduceCliente>(); }, "Traducción de Clientes",
         "Se copiará la información de sus clientes y visitantes de TOLVANE-Mercalo Comercio "
         "Electrónico 1.0.",
         "Se importará la información de sus clientes de TOLVANE-VARO.Se perderá la información de "
         "sus visitantes.",
         385},
    };
    for (const auto& c : casos) {
        auto d = c.crea();
        d->show();
        EXPECT_EQ(d->windowTitle(), c.titulo);
        EXPECT_TRUE(d->opcion(0)->isChecked());
        EXPECT_TRUE(d->btnAcepta()->isEnabled());
        EXPECT_EQ(d->Label1()->text(), c.primera);
        EXPECT_GE(d->Label1()->width(), c.ancho);
        EXPECT_FALSE(d->Importar());
        // click() is used because setChecked() would not emit the clicked signal on which the
        // explanation and the answer depend.
        d->opcion(1)->click();
        EXPECT_EQ(d->Label1()->text(), c.segunda);
        EXPECT_TRUE(d->Importar());
        d->opcion(0)->click();
        EXPECT_FALSE(d->Importar());
    }
}

TEST(MostrarAvance, ShowsTheStatusAndTheGauge) {
    TMostrarAvance v("Traducción de los clientes");
    v.show();
    v.Muestra("Traduciendo Clientes...", 20);
    EXPECT_EQ(v.Label1()->text(), "Traduciendo Clientes...");
    EXPECT_EQ(v.ProgressBar1()->value(), 20);
    EXPECT_FALSE(v.isModal());
}

TEST(CopiasConAvance, EachCopyRunsInAProgressWindowFreedAfterIt) {
    sa::ui::ScriptedMessages cajas;
    sa::test::TempDir dir("ventanas");
    const fs::path registro = dir / "Tiendas";
    const fs::path nueva = dir / "Tiendas/Tienda1";
    const fs::path vieja = dir / "v10/Tiendas/Tienda1";
    fs::create_directories(nueva);
    sa::install::buildRegistryDatabase(sa::install::defaultDataDir(), registro);
    sa::dbcreate::createDatabaseOf(q(registro), "Ventas15Tiendas", q(nueva));
    // The old store is written first and its directory then translated, before TMTraduccion
    // connects to it below.
    sa::oldfixture::EscribeTienda10(q(vieja), 1);
    SinAvisos avisos;
    sa::dbtranslate::TraduccionDatos(q(dir / "v10"), avisos).TraduceDirectorio(q(vieja));

    sa::tabledb::Session sesion("Sesion15Tiendas");
    sa::tabledb::Database base(sesion, q(nueva));
    TMTraduccion origen(q(vieja));
    ASSERT_TRUE(origen.ConectaTienda10());
    sa::changelog::TdtmBitacora bitacora(base);
    bitacora.AbreBitacoras();
    TraduccionTienda traduccion(origen, base, bitacora);

    bool visitantes = false;
    EXPECT_TRUE(TraduceClientesConAvance(traduccion, nullptr, &visitantes));
    EXPECT_TRUE(visitantes);
    EXPECT_TRUE(TraducePedidosConAvance(traduccion, "", nullptr));
    EXPECT_TRUE(TraduceInventarioConAvance(traduccion, {}, nullptr));
    // The count is taken after all three copies, so a window left by any of them shows up here.
    EXPECT_EQ(ventanasDeAvance(), 0);
    EXPECT_EQ(cajas.count(), 0u);
    sa::tabledb::Table pedidos(base, "PEDIDOS");
    pedidos.open();
    EXPECT_EQ(pedidos.recordCount(), sa::oldfixture::Contenido10::kPedidos);
}
