// The zones frame's way into the shipment-type editor and the zone-scheme wizard,
// under the offscreen platform, on the example store of an installation built in a
// temporary folder and laid with the tree of TiendaZonas.h: a new type (a formula
// with a syntax error refused first), an inherited type edited on its owner's row,
// the fixed shipment refused, the scheme redefined, the levels renamed and a scheme
// defined when a zone is asked for without one.
#include "TiendaZonas.h"

#include "changelog/MBitacora.h"
#include "messages/testing/ScriptedMessages.h"
#include "mkinstall/Installation.h"
#include "principal/MPrincipal.h"
#include "testsupport/TestSupport.h"
#include "zonas/FClasificaZonas.h"
#include "zonas/FDetalleEnvio.h"
#include "zonas/FZonas.h"
#include "zonas/FmeFletesInfo.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace sa::storeadmin;
using namespace sa::tabledb;
using zonas_test::filas;
using S = std::set<std::string>;

namespace {

QString q(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

// Runs `f` on the next visible top-level window of type W once the event loop turns
// (inside the modal loop of the window the test is about to open).
template <class W>
void responde(std::function<void(W&)> f) {
    // The timer has to be set before the window opens: a modal window does not return to the test,
    // so this callback fires inside its event loop. `f` is copied into the lambda, but what `f`
    // captures by reference must outlive the callback. If no visible W is found, nothing runs and
    // nothing fails, which is why tests that depend on the callback having run set a flag in it.
    QTimer::singleShot(0, [f] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<W*>(w); d && d->isVisible()) {
                f(*d);
                return;
            }
    });
}

// Each test gets its own installation on disk, so rows changed by one do not reach the next. The
// members are declared in order of dependence: the data module is given pointers to `bitacora` and
// `eliminar`, and the frame is built on the data module, so the later members must go first.
struct MarcoEnvios : ::testing::Test {
    sa::test::TempDir inst{"inst"};
    sa::ui::ScriptedMessages cajas;
    sa::changelog::TdtmBitacora bitacora;
    TdtmEliminar eliminar;
    std::unique_ptr<TdtmPrincipal> dtm;
    std::unique_ptr<TfmeZonas> marco;

    void SetUp() override {
        sa::install::buildInstallation(
            {inst.path(), sa::test::buildBinDir(), sa::install::defaultDataDir(), false});
        // The data module is built on the installation but opens the store only at AbreTienda
        // below, after the rows have been replaced through another session.
        dtm = std::make_unique<TdtmPrincipal>(q(inst / "bin"));
        {
            // A separate session lays the data. Its databases and the session itself close at the
            // end of this block, before the data module opens the same store.
            Session otra(QStringLiteral("Preparacion"));
            Database registro(otra, q(inst / "bin/Tiendas"));
            // Three levels below the root match the tree of llenaZonas, where towns are the third
            // and last level.
            Query(registro, QStringLiteral("UPDATE TIENDAS SET NUM_NIVELES=3 WHERE CVE_TIENDA=0"))
                .exec();
            Database tienda(otra, q(inst / "bin/Tiendas/TiendaEjemplo"));
            // The example store brings its own rows. Emptying these tables first makes the exact
            // row sets and counts in the tests depend on the seeded rows alone.
            for (const char* t : {"ZONAS", "ZONADEF", "ENVIOS", "CLIENTES", "VISITANTES"})
                Query(tienda, QStringLiteral("DELETE FROM ") + QString::fromLatin1(t)).exec();
            zonas_test::llenaZonas(tienda);
            // llenaZonas lays no fixed shipment. This one belongs to the root, so it shows as
            // inherited ("Fijo") in the zones below and as the root's own ("Fijo*") there.
            Query(tienda, QStringLiteral("INSERT INTO ENVIOS (CVE_ZONA, CVE_TFLETE, TEXTO, "
                                         "FORMULA, FORMULAE) VALUES ('ZONAS', 'EFIJO', 'Fijo', "
                                         "'5', '0')"))
                .exec();
        }
        dtm->PonBitacora(&bitacora);
        dtm->PonEliminar(&eliminar);
        dtm->AbreTienda(0);
        marco = std::make_unique<TfmeZonas>(*dtm);
        marco->resize(900, 500);
        marco->show();
        // The list has one flag for each right, indexed by the frame's action values. All are
        // granted here so that a disabled action in a test comes from the state of the zone and
        // not from the user's rights.
        marco->AsignaDerechos(QList<bool>(TfmeZonas::kDerechos, true));
        marco->HabilitaAcciones();
        marco->IniciarZonas(0);
    }
    void TearDown() override {
        // The frame works on the data module by reference, so it has to be destroyed before it.
        marco.reset();
        dtm.reset();
    }
    Database& tienda() { return *dtm->BDStoreAdminTiendas(); }
    // The asterisk stands for bold type, which marks a shipment type defined at the chosen zone
    // itself. In Colima, for example, "Express*" is its own while "Terrestre" comes from México.
    QStringList entradas() {
        QStringList r;
        for (int i = 0; i < marco->Lista()->count(); ++i)
            r << marco->Lista()->item(i)->text() +
                     (marco->Lista()->item(i)->font().bold() ? QStringLiteral("*") : QString());
        return r;
    }
    // Matches the plain text, without the asterisk that entradas() adds. When no entry matches it
    // returns false and leaves the current row as it was, so callers assert on the result.
    bool eligeEntrada(const QString& texto) {
        for (int i = 0; i < marco->Lista()->count(); ++i)
            if (marco->Lista()->item(i)->text() == texto) {
                marco->Lista()->setCurrentRow(i);
                return true;
            }
        return false;
    }
};

TEST_F(MarcoEnvios, ANewTypeIsRefusedWhileItsFormulaDoesNotCompileThenSavedAsTheZonesOwn) {
    // Colima (3) has no shipment types of its own: it sees Terrestre and Aérea from México and
    // Fijo from the root. A new bold entry can therefore come only from this test.
    ASSERT_TRUE(marco->SeleccionaZona("3"));
    bool visto = false;
    responde<TfrmDetalleEnvio>([&](TfrmDetalleEnvio& d) {
        visto = true;
        EXPECT_EQ(d.windowTitle(), "Nuevo envío");
        d.Marco()->CajaNombre()->setEditText("Express");
        // The unclosed parenthesis makes the formula fail to compile. Aceptar must then show the
        // message and keep the window open, so the same window can be corrected and accepted a few
        // lines below.
        d.Marco()->CajaFormula()->setEditText("PESO*(2");
        d.Aceptar();
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(cajas.last().text.startsWith("Error de sintaxis en la posición"));
        d.Marco()->CajaFormula()->setEditText("PESO*2");
        d.Aceptar();
    });
    // trigger() returns after the modal window has closed, so the callback has finished by the
    // time the flag and the tables are looked at.
    marco->Accion(TfmeZonas::NuevoEnvio)->trigger();
    EXPECT_TRUE(visto);
    EXPECT_EQ(entradas(), (QStringList{"Esquema*", "Terrestre", "Fijo", "Express*", "Aérea"}));
    EXPECT_EQ(filas(tienda(), "SELECT CVE_ZONA, TEXTO, FORMULA FROM ENVIOS WHERE TEXTO='Express'"),
              (S{"3|Express|PESO*2"}));
    // The refused attempt must leave no trace in the change log: the only kind of row is the "+"
    // of the saved type, under the zone that owns it.
    EXPECT_EQ(filas(tienda(), "SELECT CVE_ZONA, MOVIMIENTO FROM BENVIOS"), (S{"3|+"}));
}

// The shipment window's own "&Aceptar", reached from the frame's actions as the user
// does, stores the type: a new one in the chosen zone, an own one edited; each with
// its change-log row. The level names, renamed through the header's wizard and its
// "&Aceptar", are stored too.
TEST_F(MarcoEnvios, TheShipmentAndLevelWindowsButtonsStoreWhatTheyShow) {
    // Clicks the real button by its object name instead of calling the slot, so the connection
    // between button and window is tested too. A disabled button would ignore click() silently,
    // hence the check before it. A failed ASSERT leaves this lambda, not the whole test.
    const auto pulsa = [](QWidget& ventana, const char* nombre) {
        auto* b = ventana.findChild<QPushButton*>(QString::fromLatin1(nombre));
        ASSERT_NE(b, nullptr) << nombre;
        ASSERT_TRUE(b->isEnabled()) << nombre;
        b->click();
    };
    struct Caso {
        const char* nombre;
        const char* zona;
        const char* entrada;  // the type to edit; none: a new one
        std::function<void(TfmeFletesInfo&)> cambia;
        const char* guardado;  // CVE_ZONA|TEXTO|FORMULA|FORMULAE|CANT_MAX
        const char* bitacora;  // CVE_ZONA|MOVIMIENTO
    };
    // The first case fills the exception too: above the limit of 250 there is a second formula,
    // stored in FORMULAE. The second changes just the formula of México's Terrestre, so FORMULAE
    // keeps its seeded "0" and CANT_MAX, which the seed leaves out, reads back as 0.
    const Caso casos[] = {
        {"new", "3", nullptr,
         [](TfmeFletesInfo& m) {
             m.CajaNombre()->setEditText("Express");
             m.CajaFormula()->setEditText("PESO*2");
             m.Excepcion()->setChecked(true);
             m.Limite()->setText("250");
             m.CajaFormulaE()->setEditText("PESO*3");
         },
         "3|Express|PESO*2|PESO*3|250", "3|+"},
        {"edited", "1", "Terrestre",
         [](TfmeFletesInfo& m) { m.CajaFormula()->setEditText("MONTO*0.05"); },
         "1|Terrestre|MONTO*0.05|0|0", "1|*"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Without this the second case would still find the "3|+" left by the first beside its own
        // "1|*".
        Query(tienda(), QStringLiteral("DELETE FROM BENVIOS")).exec();
        ASSERT_TRUE(marco->SeleccionaZona(QString::fromLatin1(c.zona)));
        if (c.entrada)
            ASSERT_TRUE(eligeEntrada(QString::fromUtf8(c.entrada)));
        bool visto = false;
        responde<TfrmDetalleEnvio>([&](TfrmDetalleEnvio& d) {
            visto = true;
            c.cambia(*d.Marco());
            pulsa(d, "btnAceptar");
        });
        marco->Accion(c.entrada ? TfmeZonas::EditaEnvio : TfmeZonas::NuevoEnvio)->trigger();
        EXPECT_TRUE(visto);
        EXPECT_EQ(cajas.count(), 0u) << (cajas.count() ? cajas.last().text.toStdString() : "");
        // The name is the second field of the expected row: "3|Express|PESO*2|PESO*3|250" gives
        // "Express".
        const QString texto = QString::fromUtf8(c.guardado).section(u'|', 1, 1);
        // The zone is part of the condition because Terrestre exists twice, as type 10 in México
        // and type 11 in Jalisco; by name alone the edited case would return both rows.
        EXPECT_EQ(filas(tienda(), QStringLiteral("SELECT CVE_ZONA, TEXTO, FORMULA, FORMULAE, "
                                                 "CANT_MAX FROM ENVIOS WHERE TEXTO='%1' AND "
                                                 "CVE_ZONA='%2'")
                                      .arg(texto, QString::fromLatin1(c.zona))),
                  (S{c.guardado}));
        EXPECT_EQ(filas(tienda(), "SELECT CVE_ZONA, MOVIMIENTO FROM BENVIOS"), (S{c.bitacora}));
    }

    // Opened from the header, the wizard starts on the page with the level names, so its next
    // button already reads "&Aceptar". Nombre() counts from zero: 1 and 2 are Estado and Ciudad,
    // and the untouched 0 stays País.
    responde<TFrmClasificaZonas>([&](TFrmClasificaZonas& a) {
        a.Nombre(1)->setText("Provincia");
        a.Nombre(2)->setText("Municipio");
        ASSERT_EQ(a.BotonSiguiente()->text(), "&Aceptar");
        a.BotonSiguiente()->click();
    });
    marco->Encabezado()->click();
    EXPECT_EQ(filas(tienda(), "SELECT TXT_ZONA1, TXT_ZONA2, TXT_ZONA3 FROM ZONADEF"),
              (S{"País|Provincia|Municipio"}));
    EXPECT_EQ(marco->Encabezado()->text(), QStringLiteral("País \\ Provincia \\ Municipio"));
}

TEST_F(MarcoEnvios, AnInheritedTypeIsEditedOnItsOwnersRowOnlyAfterYes) {
    // Guadalajara (4) sees the Terrestre of Jalisco (type 11), the nearest owner above it, and not
    // the one of México (type 10).
    ASSERT_TRUE(marco->SeleccionaZona("4"));
    ASSERT_TRUE(eligeEntrada("Terrestre"));  // defined at Jalisco
    // The second argument is a piece of the text this answer is meant for. No callback is set for
    // the editor, since after No the call has to end without opening it.
    cajas.answer(sa::ui::Answer::No, "no pertenece a Guadalajara");
    marco->EditaEnvioActual();
    EXPECT_EQ(cajas.last().text,
              QStringLiteral("El envío que se dispone a modificar no pertenece a Guadalajara\r\n"
                             "los cambios realizados a este envío se aplicarán a todos los "
                             "miembros de Jalisco,\r\n¿Desea continuar?"));
    EXPECT_EQ(cajas.last().helpContext, 116);

    cajas.answer(sa::ui::Answer::Yes);
    // After Yes the editor opens on the owner's row, already carrying its name.
    responde<TfrmDetalleEnvio>([](TfrmDetalleEnvio& d) {
        EXPECT_EQ(d.windowTitle(), "Detalle de envío");
        EXPECT_EQ(d.Marco()->Nombre(), "Terrestre");
        d.Marco()->CajaFormula()->setEditText("12");
        d.Aceptar();
    });
    marco->EditaEnvioActual();
    // The change lands on the row of Jalisco (2) and is logged there; Guadalajara, from where it
    // was edited, gets no row of its own.
    EXPECT_EQ(filas(tienda(), "SELECT CVE_ZONA, FORMULA FROM ENVIOS WHERE CVE_TFLETE='11'"),
              (S{"2|12"}));
    EXPECT_EQ(filas(tienda(), "SELECT CVE_ZONA, CVE_TFLETE, MOVIMIENTO FROM BENVIOS"),
              (S{"2|11|*"}));
}

TEST_F(MarcoEnvios, TheFixedShipmentIsRefusedWithAMessageBeforeAnyWindowOpens) {
    ASSERT_TRUE(marco->SeleccionaZona("ZONAS"));
    ASSERT_TRUE(eligeEntrada("Fijo"));
    bool abierto = false;
    // A guard: if the editor did open, it would be closed at once instead of holding the test in
    // its modal loop, and the flag would tell.
    responde<TfrmDetalleEnvio>([&](TfrmDetalleEnvio& d) {
        abierto = true;
        d.reject();
    });
    marco->EditaEnvioActual();
    // When no window opens, the timer may still be waiting. It is run here so that the flag is
    // meaningful and the callback, which refers to a local variable, does not outlive it.
    QApplication::processEvents();
    EXPECT_FALSE(abierto);
    EXPECT_EQ(cajas.last().text, "El envío fijo no puede modificarse ni eliminarse.");
    EXPECT_EQ(filas(tienda(), "SELECT TEXTO, FORMULA FROM ENVIOS WHERE CVE_TFLETE='EFIJO'"),
              (S{"Fijo|5"}));
}

TEST_F(MarcoEnvios, RedefiningBuildsTheNewSchemeAndKeepsTheFixedShipment) {
    // The answers are used in the order given, first the notice and then the warning of permanent
    // loss. The pending() check at the end proves that both boxes were shown.
    cajas.answer(sa::ui::Answer::Ok, "Modificar el esquema de zonas")
        .answer(sa::ui::Answer::Yes, "PERMANENTE");
    responde<TFrmClasificaZonas>([](TFrmClasificaZonas& a) {
        EXPECT_EQ(a.windowTitle(), "Redefinir zonas");
        a.Esquemas()->setCurrentRow(a.Esquemas()->count() - 1);  // "Personalizado"
        a.Siguiente();
        // Two steps lead from the list of schemes to the page with the level names. Just the first
        // name is changed, so the second keeps its default, "Subnivel 1".
        a.Siguiente();
        a.Nombre(0)->setText("Región");
        a.Aceptar();
    });
    marco->Accion(TfmeZonas::Redefine)->trigger();
    // Redefining empties the tree down to the root. The four seeded shipment types go with their
    // zones, and the fixed one survives because it is kept apart by its key, EFIJO.
    EXPECT_EQ(filas(tienda(), "SELECT CVE_ZONA FROM ZONAS"), (S{"ZONAS"}));
    EXPECT_EQ(filas(tienda(), "SELECT CVE_TFLETE FROM ENVIOS"), (S{"EFIJO"}));
    EXPECT_EQ(marco->Encabezado()->text(), QStringLiteral("Región \\ Subnivel 1"));
    EXPECT_EQ(entradas(), (QStringList{"Esquema*", "Fijo*"}));
    EXPECT_EQ(cajas.pending(), 0u);
}

TEST_F(MarcoEnvios, TheHeaderRenamesTheLevelsOnly) {
    responde<TFrmClasificaZonas>([](TFrmClasificaZonas& a) {
        a.Nombre(0)->setText("Nación");
        a.Aceptar();
    });
    marco->Encabezado()->click();
    EXPECT_EQ(marco->Encabezado()->text(), QStringLiteral("Nación \\ Estado \\ Ciudad"));
    // In contrast to redefining, renaming needs no confirmation and keeps the ten seeded zones.
    EXPECT_EQ(filas(tienda(), "SELECT COUNT(*) FROM ZONAS"), (S{"10"}));
}

TEST_F(MarcoEnvios, ANewZoneWithoutASchemeOffersTheWizardFirst) {
    // The scheme is removed behind the frame's back, so DetectaZonas has to be called for the
    // frame to notice. The zones stay in the table until the wizard replaces them.
    Query(tienda(), QStringLiteral("DELETE FROM ZONADEF")).exec();
    marco->DetectaZonas();
    EXPECT_EQ(marco->Encabezado()->text(), "Zonas no definidas.");
    cajas.answer(sa::ui::Answer::Yes, "¿Desea Definirlo Ahora?")
        .answer(sa::ui::Answer::Yes, "Los envíos existentes actualmente serán eliminados.");
    responde<TFrmClasificaZonas>([](TFrmClasificaZonas& a) {
        EXPECT_EQ(a.windowTitle(), "Clasificación de zonas");
        a.Esquemas()->setCurrentRow(a.Esquemas()->count() - 1);
        a.Siguiente();
        a.Siguiente();
        a.Aceptar();
    });
    marco->AgregaZona();
    EXPECT_EQ(marco->Encabezado()->text(), QStringLiteral("Nueva Zona \\ Subnivel 1"));
    // The wizard leaves the root alone in the table: the zones of the old tree are gone and the
    // call adds no new zone after defining the scheme.
    EXPECT_EQ(filas(tienda(), "SELECT CVE_ZONA FROM ZONAS"), (S{"ZONAS"}));
    EXPECT_EQ(cajas.pending(), 0u);
}

TEST_F(MarcoEnvios, TheListsMenuOffersWhatAppliesToTheEntry) {
    ASSERT_TRUE(marco->SeleccionaZona("4"));
    auto textos = [](QMenu* menu) {
        QStringList r;
        for (QAction* a : menu->actions())
            r << a->text() + (a->isEnabled() ? QString() : QStringLiteral("-"));
        // The caller owns the menu that MenuEntrada returns, so it is deleted here once its texts
        // are copied. A trailing "-" marks a disabled action.
        delete menu;
        return r;
    };
    EXPECT_EQ(textos(marco->MenuEntrada(marco->Lista()->item(0))),
              QStringList{"Editar esquema..."});
    // Terrestre is inherited from Jalisco, yet deleting is offered: the menu looks at the rights,
    // and ownership is checked when the action runs.
    EXPECT_EQ(textos(marco->MenuEntrada(marco->Lista()->item(1))),
              (QStringList{"Editar envio...", "Agregar envio...", "Eliminar envio"}));
    // A null item stands for a click on the empty part of the list, where adding is all that
    // applies.
    EXPECT_EQ(textos(marco->MenuEntrada(nullptr)), QStringList{"Agregar envio..."});
    QList<bool> derechos(TfmeZonas::kDerechos, true);
    // A missing right disables the entry but leaves it in the menu.
    derechos[TfmeZonas::EliminaEnvio] = false;
    marco->AsignaDerechos(derechos);
    EXPECT_EQ(textos(marco->MenuEntrada(marco->Lista()->item(1))),
              (QStringList{"Editar envio...", "Agregar envio...", "Eliminar envio-"}));
}

}  // namespace
