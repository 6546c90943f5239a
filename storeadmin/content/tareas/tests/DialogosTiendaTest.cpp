// The system's dialogs behind the tasks, under offscreen on the example store: what the
// price choice answers the task, and the translation tasks that no host supplied.
#include "Tienda.h"

#include "configuracion/FPrecios.h"
#include "tareas/DialogosTienda.h"

#include <QApplication>
#include <QComboBox>
#include <QTimer>

#include <gtest/gtest.h>

using namespace sa::storeadmin;
using namespace tareas_test;

namespace {

struct DialogosDelSistema : ::testing::Test {
    sa::ui::ScriptedMessages cajas;
    Instalacion inst;
    DialogosTienda dialogos{inst.dtm(), nullptr};

    // Runs `accion` on the price dialog once it is shown.
    static void alMostrarse(std::function<void(TfrmPrecios&)> accion) {
        QTimer::singleShot(0, [accion] {
            auto* dialogo = dynamic_cast<TfrmPrecios*>(QApplication::activeModalWidget());
            ASSERT_NE(dialogo, nullptr);
            accion(*dialogo);
        });
    }
};

TEST_F(DialogosDelSistema, APriceDialogClosedWithoutAcceptingAnswersNothing) {
    alMostrarse([](TfrmPrecios& d) { d.reject(); });
    EXPECT_EQ(dialogos.Precios(false), std::nullopt);
}

TEST_F(DialogosDelSistema, APriceOtherThanThePublicOneMustBeReadAgain) {
    struct Caso {
        int precio;
        bool releer;
    };
    for (const Caso c : {Caso{0, false}, Caso{2, true}}) {
        SCOPED_TRACE(c.precio);
        alMostrarse([c](TfrmPrecios& d) {
            d.Lista()->setCurrentIndex(c.precio);
            d.Acepta();
        });
        EXPECT_EQ(dialogos.Precios(false), std::optional<bool>(c.releer));
    }
}

TEST_F(DialogosDelSistema, TranslationTasksWithoutTheirHostAreNotAvailable) {
    EXPECT_FALSE(dialogos.TraduceInventario());
    EXPECT_FALSE(dialogos.TraduceClientes());
    EXPECT_FALSE(dialogos.TraducePedidos());
    ASSERT_EQ(cajas.count(), 3u);
    for (const auto& caja : cajas.boxes())
        EXPECT_EQ(caja.text, QStringLiteral("No disponible en esta versión"));
}

}  // namespace
