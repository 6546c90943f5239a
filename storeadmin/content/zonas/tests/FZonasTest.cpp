// The zones frame under the offscreen platform, on the example store of an
// installation built in a temporary folder and laid with the tree of TiendaZonas.h:
// what it shows for a zone, the creation through the name dialog, the rename put
// back on a duplicate and a refused delete.
#include "TiendaZonas.h"

#include "changelog/MBitacora.h"
#include "messages/testing/ScriptedMessages.h"
#include "mkinstall/Installation.h"
#include "principal/MPrincipal.h"
#include "testsupport/TestSupport.h"
#include "zonas/FDetalleImpuestos.h"
#include "zonas/FNuevoNivel.h"
#include "zonas/FZonas.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace sa::storeadmin;
using namespace sa::tabledb;
using zonas_test::filas;
using S = std::set<std::string>;

namespace {

QString q(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

// The same setting as for the shipment windows but without a fixed shipment, so ENVIOS holds
// exactly the four rows of llenaZonas. The frame depends on the data module, and that one on
// `bitacora` and `eliminar`, which is why they are declared in this order.
struct MarcoZonas : ::testing::Test {
    sa::test::TempDir inst{"inst"};
    sa::ui::ScriptedMessages cajas;
    sa::changelog::TdtmBitacora bitacora;
    TdtmEliminar eliminar;
    std::unique_ptr<TdtmPrincipal> dtm;
    std::unique_ptr<TfmeZonas> marco;

    void SetUp() override {
        sa::install::buildInstallation(
            {inst.path(), sa::test::buildBinDir(), sa::install::defaultDataDir(), false});
        dtm = std::make_unique<TdtmPrincipal>(q(inst / "bin"));
        {
            // The rows are laid through a session of their own that closes with this block, before
            // AbreTienda opens the store for the frame.
            Session otra(QStringLiteral("Preparacion"));
            Database registro(otra, q(inst / "bin/Tiendas"));
            Query(registro, QStringLiteral("UPDATE TIENDAS SET NUM_NIVELES=3 WHERE CVE_TIENDA=0"))
                .exec();
            Database tienda(otra, q(inst / "bin/Tiendas/TiendaEjemplo"));
            // Clears what the example store brings, customers and visitors included: a customer
            // left in a zone would be enough to have its deletion refused.
            for (const char* t : {"ZONAS", "ZONADEF", "ENVIOS", "CLIENTES", "VISITANTES"})
                Query(tienda, QStringLiteral("DELETE FROM ") + QString::fromLatin1(t)).exec();
            zonas_test::llenaZonas(tienda);
        }
        // The frame's edits and deletions go through these two helpers, so the data module
        // receives them before the frame is built on it.
        dtm->PonBitacora(&bitacora);
        dtm->PonEliminar(&eliminar);
        dtm->AbreTienda(0);
        marco = std::make_unique<TfmeZonas>(*dtm);
        marco->resize(900, 500);
        marco->show();
        marco->AsignaDerechos(QList<bool>(TfmeZonas::kDerechos, true));
        marco->HabilitaAcciones();
        // Loads the tree and leaves the root chosen. Tests that change ZONADEF or ZONAS directly
        // afterwards call it again to make the frame read them anew.
        marco->IniciarZonas(0);
    }
    void TearDown() override {
        // Frame first, because it refers to the data module until it is destroyed.
        marco.reset();
        dtm.reset();
    }
    Database& tienda() { return *dtm->BDStoreAdminTiendas(); }
    // Lists what the user sees, with "*" for bold. Among shipment types bold means defined at the
    // chosen zone; the others are inherited.
    QStringList entradas() {
        QStringList r;
        for (int i = 0; i < marco->Lista()->count(); ++i)
            r << marco->Lista()->item(i)->text() +
                     (marco->Lista()->item(i)->font().bold() ? QStringLiteral("*") : QString());
        return r;
    }
    // Answers the next name dialog with `nombre`.
    void responde(const QString& nombre) {
        // Must be called before the action that opens the dialog, whose modal loop then runs the
        // timer. The name is captured by copy because the caller's string may be gone by then.
        QTimer::singleShot(0, [nombre] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = dynamic_cast<TfrmNuevoNivel*>(w); d && d->isVisible()) {
                    // The text goes first: the accept button is disabled while the name is empty,
                    // and click() on a disabled button does nothing.
                    d->Edit()->setText(nombre);
                    d->Aceptar()->click();
                }
        });
    }
};

TEST_F(MarcoZonas, TheTreeOpensOnTheRootWithTheHeaderOfTheScheme) {
    auto* modelo = qobject_cast<QStandardItemModel*>(marco->Arbol()->model());
    ASSERT_EQ(modelo->rowCount(), 1);
    EXPECT_EQ(modelo->item(0)->text(), "Zonas");
    // The two children are México and Perú, the seeded zones whose parent is the root.
    EXPECT_EQ(modelo->item(0)->rowCount(), 2);
    EXPECT_EQ(marco->ZonaActual(), "ZONAS");
    EXPECT_EQ(marco->Encabezado()->text(), QStringLiteral("País \\ Estado \\ Ciudad"));
    // No seeded shipment type belongs to the root, so the tax entry stands alone.
    EXPECT_EQ(entradas(), QStringList{"Esquema*"});
}

TEST_F(MarcoZonas, ATownShowsItsTaxSentenceAndItsEffectiveShipmentTypes) {
    ASSERT_TRUE(marco->SeleccionaZona("4"));
    // Guadalajara has no tax setting of its own ("F"), so the search climbs to Jalisco, which
    // applies scheme 3 wholly ("T") and ends it there.
    EXPECT_EQ(marco->Frase()->text(),
              QStringLiteral("En Guadalajara se está aplicando el esquema número 3 definido en "
                             "Jalisco."));
    // Terrestre is defined in both México and Jalisco but appears once, from the nearer one, as
    // its tooltip confirms. Mensajería is the town's own and Aérea comes from México, two levels
    // up.
    EXPECT_EQ(entradas(), (QStringList{"Esquema*", "Terrestre", "Mensajería*", "Aérea"}));
    EXPECT_EQ(marco->Lista()->item(1)->toolTip(), "Envío definido desde Jalisco");
    // A town is on the last of the three levels, so nothing can be added below it. From a state
    // the action is enabled, and its hint takes the name of the next level in lower case.
    EXPECT_FALSE(marco->Accion(TfmeZonas::NuevaZona)->isEnabled());
    ASSERT_TRUE(marco->SeleccionaZona("2"));
    EXPECT_TRUE(marco->Accion(TfmeZonas::NuevaZona)->isEnabled());
    EXPECT_EQ(marco->Accion(TfmeZonas::NuevaZona)->toolTip(), "Agregar ciudad a Jalisco.");
}

TEST_F(MarcoZonas, ANewStateNamedInTheDialogGetsItsOtroTown) {
    ASSERT_TRUE(marco->SeleccionaZona("7"));
    responde(QStringLiteral("Lima"));
    marco->AgregaZona();
    const S z = filas(tienda(),
                      "SELECT CVE_PADRE, TEXTO, TNODO FROM ZONAS WHERE CVE_PADRE='7' "
                      "OR TEXTO='Lima'");
    // Membership is checked and not equality, because Perú's seeded "Otro" is in the same result.
    EXPECT_TRUE(z.count("7|Lima|N2N"));
    // The key of the new zone is assigned by the program, so it is looked up by name and then
    // compared with the zone the frame has left chosen.
    const auto lima = filas(tienda(), "SELECT CVE_ZONA FROM ZONAS WHERE TEXTO='Lima'");
    ASSERT_EQ(lima.size(), 1u);
    EXPECT_EQ(marco->ZonaActual().toStdString(), *lima.begin());
    // A new state is created together with one town, so the tree reaches its last level at once.
    EXPECT_EQ(filas(tienda(),
                    "SELECT COUNT(*) FROM ZONAS WHERE TNODO='N3S' AND CVE_PADRE IN "
                    "(SELECT CVE_ZONA FROM ZONAS WHERE TEXTO='Lima')"),
              (S{"1"}));
}

TEST_F(MarcoZonas, ANameUsedBesideItIsRefusedByTheDialogAndNothingIsCreated) {
    ASSERT_TRUE(marco->SeleccionaZona("1"));
    // The dialog is built directly with its own test for taken names, so neither a modal loop nor
    // the tree is involved. The comparison ignores case, and "COLIMA" therefore counts as taken.
    TfrmNuevoNivel dialogo(
        [](const QString& n) { return n.compare("colima", Qt::CaseInsensitive) == 0; });
    dialogo.Edit()->setText(QStringLiteral("COLIMA"));
    dialogo.acepta();
    EXPECT_EQ(cajas.last().text, "Ya existe una zona con ese nombre.");
    // A refusal clears the name, and the empty name in turn disables the button; the dialog stays
    // unaccepted so that the user can type another.
    EXPECT_TRUE(dialogo.Edit()->text().isEmpty());
    EXPECT_FALSE(dialogo.Aceptar()->isEnabled());
    EXPECT_NE(dialogo.result(), QDialog::Accepted);
}

TEST_F(MarcoZonas, ARenameToASiblingsNameIsPutBack) {
    ASSERT_TRUE(marco->SeleccionaZona("3"));
    auto* modelo = qobject_cast<QStandardItemModel*>(marco->Arbol()->model());
    QStandardItem* colima = modelo->itemFromIndex(marco->Arbol()->currentIndex());
    // Changing the item's text is what an edit in the tree does, and the frame reacts to the
    // model's signal before setText returns. Jalisco is a sibling of Colima under México, so the
    // frame restores the old name in the item and leaves the table untouched.
    colima->setText(QStringLiteral("Jalisco"));
    EXPECT_EQ(cajas.last().text, "Ya existe una zona con ese nombre.");
    EXPECT_EQ(colima->text(), "Colima");
    EXPECT_EQ(filas(tienda(), "SELECT TEXTO FROM ZONAS WHERE CVE_ZONA='3'"), (S{"Colima"}));
    colima->setText(QStringLiteral("Colima Norte"));
    EXPECT_EQ(filas(tienda(), "SELECT TEXTO FROM ZONAS WHERE CVE_ZONA='3'"), (S{"Colima Norte"}));
}

TEST_F(MarcoZonas, ADeleteRefusedAfterBothWarningsLeavesTheTree) {
    // The customer lives in Manzanillo (6), a town of Colima and so two levels below México.
    // Deleting México must take the whole branch into account, not just its direct states.
    Query(tienda(), QStringLiteral("INSERT INTO CLIENTES (CVE_CLIENTE, CVE_ZONA) VALUES ('C1', 6)"))
        .exec();
    ASSERT_TRUE(marco->SeleccionaZona("1"));
    cajas.answer(sa::ui::Answer::Ok).answer(sa::ui::Answer::Ok);
    marco->EliminaZonaActual();
    const auto vistas = cajas.boxes();
    // Two warnings, each accepted, and then the refusal as the third box.
    ASSERT_EQ(vistas.size(), 3u);
    EXPECT_EQ(vistas[0].text,
              QStringLiteral("Al eliminar el registro de país se perderá PERMANENTEMENTE toda la "
                             "información que le haga \r\nreferencia, lo mismo para los "
                             "registros de estado que contenga ¿Realmente desea continuar?."));
    EXPECT_TRUE(vistas[2].text.startsWith("No se pueden eliminar los datos seleccionados"));
    // The refusal must come before any row is removed, otherwise part of the branch would be
    // missing from the ten zones.
    EXPECT_EQ(filas(tienda(), "SELECT COUNT(*) FROM ZONAS"), (S{"10"}));
    // The root is never deleted.
    ASSERT_TRUE(marco->SeleccionaZona("ZONAS"));
    // For the root no warning is asked, so no answer is scripted.
    marco->EliminaZonaActual();
    EXPECT_EQ(cajas.last().text, "Este registro no puede ser eliminado por el usuario.");
}

TEST_F(MarcoZonas, ATownIsDeletedAfterBothWarnings) {
    ASSERT_TRUE(marco->SeleccionaZona("4"));
    cajas.answer(sa::ui::Answer::Ok).answer(sa::ui::Answer::Ok);
    marco->EliminaZonaActual();
    EXPECT_TRUE(filas(tienda(), "SELECT CVE_ZONA FROM ZONAS WHERE CVE_ZONA='4'").empty());
    // With the town gone, its parent Jalisco becomes the chosen zone.
    EXPECT_EQ(marco->ZonaActual(), "2");
    // The town's own shipment type, Mensajería (13), is deleted along with it and logged; the
    // types it inherited belong to other zones and are not.
    EXPECT_EQ(filas(tienda(), "SELECT CVE_ZONA, CVE_TFLETE, MOVIMIENTO FROM BENVIOS"),
              (S{"4|13|-"}));
}

TEST_F(MarcoZonas, AnOwnShipmentTypeIsDeletedAndAnInheritedOneIsNot) {
    ASSERT_TRUE(marco->SeleccionaZona("4"));
    marco->Lista()->setCurrentRow(1);  // "Terrestre", from Jalisco
    marco->EliminaEnvioActual();
    // The message names the owner of the type, in lower case, because an inherited type can be
    // deleted just from there.
    EXPECT_EQ(cajas.last().text, "Para eliminar el envío hágalo directamente desde jalisco.");
    EXPECT_EQ(filas(tienda(), "SELECT COUNT(*) FROM ENVIOS"), (S{"4"}));
    marco->Lista()->setCurrentRow(2);  // "Mensajería", its own
    // Answering No must keep the row. The same call is then repeated with Yes, so the two outcomes
    // differ by the answer alone.
    cajas.answer(sa::ui::Answer::No);
    marco->EliminaEnvioActual();
    EXPECT_EQ(filas(tienda(), "SELECT COUNT(*) FROM ENVIOS"), (S{"4"}));
    cajas.answer(sa::ui::Answer::Yes);
    marco->EliminaEnvioActual();
    EXPECT_EQ(cajas.last().helpContext, 117);
    EXPECT_EQ(filas(tienda(), "SELECT CVE_ZONA, CVE_TFLETE, MOVIMIENTO FROM BENVIOS"),
              (S{"4|13|-"}));
    EXPECT_EQ(entradas(), (QStringList{"Esquema*", "Terrestre", "Aérea"}));
}

TEST_F(MarcoZonas, TheTaxEntryOpensTheTaxDialogAndTheListShowsWhatItSaved) {
    ASSERT_TRUE(marco->SeleccionaZona("3"));
    // Colima starts with "F" and takes its taxes from México, whose "P" is what the sentence calls
    // a combination, with scheme 2.
    EXPECT_EQ(marco->Frase()->text(),
              QStringLiteral("En Colima se está aplicando una combinación entre el esquema del "
                             "producto y el esquema número 2 definido en México."));
    marco->Lista()->setCurrentRow(0);  // "Esquema"
    bool abierto = false;
    QTimer::singleShot(0, [&abierto] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<TfrmDetalleImpuestos*>(w); d && d->isVisible()) {
                abierto = true;
                EXPECT_EQ(d->Padre()->text(), QStringLiteral("Usar el e&squema de México."));
                // The parent box starts ticked, so this click unticks it, and the whole scheme
                // takes its place.
                d->Padre()->click();  // its own scheme, wholly
                d->Aceptar()->click();
            }
    });
    // The edit action serves both kinds of entry: on the tax row it opens the tax dialog, on a
    // shipment row the shipment editor.
    marco->Accion(TfmeZonas::EditaEnvio)->trigger();
    EXPECT_TRUE(abierto);
    EXPECT_EQ(filas(tienda(), "SELECT IMP_APLICA FROM ZONAS WHERE CVE_ZONA='3'"), (S{"T"}));
    EXPECT_EQ(filas(tienda(), "SELECT CVE_ZONA, MOVIMIENTO FROM BZONAS"), (S{"3|*"}));
    // The number of the scheme is left open, since it depends on what the dialog had selected; the
    // wording alone shows that Colima no longer uses a combination.
    EXPECT_TRUE(marco->Frase()->text().startsWith(
        QStringLiteral("En Colima se está aplicando el esquema número ")))
        << marco->Frase()->text().toStdString();
    // Manzanillo has "F" and used to resolve to México through Colima. Now the climb ends at
    // Colima.
    ASSERT_TRUE(marco->SeleccionaZona("6"));
    EXPECT_TRUE(marco->Frase()->text().endsWith(QStringLiteral(" definido en Colima.")))
        << marco->Frase()->text().toStdString();
}

TEST_F(MarcoZonas, TheWarningAboutCustomersOffersTheHelpOfDeletingZones) {
    ASSERT_TRUE(marco->SeleccionaZona("4"));
    // The first warning is accepted and the second cancelled, which makes the second the last box:
    // its help context is the one checked, and the town must still exist.
    cajas.answer(sa::ui::Answer::Ok).answer(sa::ui::Answer::Cancel);
    marco->EliminaZonaActual();
    ASSERT_EQ(cajas.count(), 2u);
    EXPECT_EQ(cajas.last().helpContext, 113);
    EXPECT_EQ(filas(tienda(), "SELECT COUNT(*) FROM ZONAS WHERE CVE_ZONA='4'"), (S{"1"}));
}

TEST_F(MarcoZonas, WithoutSchemeNorZonesANewZoneOffersTheHelpOfNewZones) {
    Query(tienda(), QStringLiteral("DELETE FROM ZONADEF")).exec();
    // The root stays, so this is a store with a tree but no scheme and no destinations.
    Query(tienda(), QStringLiteral("DELETE FROM ZONAS WHERE CVE_ZONA<>'ZONAS'")).exec();
    marco->IniciarZonas(0);
    // Declining to define the scheme ends in a notice, which is the last box and needs no scripted
    // answer.
    cajas.answer(sa::ui::Answer::No);
    marco->AgregaZona();
    EXPECT_EQ(cajas.last().text, "Para Agregar destinos, es necesario crear una Nueva Zona.");
    EXPECT_EQ(cajas.last().helpContext, 111);
}

TEST_F(MarcoZonas, AStoreWithoutAnyZoneOffersToDefineTheSchemeFromNewZone) {
    Query(tienda(), QStringLiteral("DELETE FROM ZONADEF")).exec();
    // Here even the root is gone, so the tree has no current index. New zone must stay enabled all
    // the same, as the way to the scheme wizard, while editing a zone has nothing to act on.
    Query(tienda(), QStringLiteral("DELETE FROM ZONAS")).exec();
    marco->IniciarZonas(0);
    EXPECT_FALSE(marco->Arbol()->currentIndex().isValid());
    EXPECT_EQ(marco->Encabezado()->text(), "Zonas no definidas.");
    ASSERT_TRUE(marco->Accion(TfmeZonas::NuevaZona)->isEnabled());
    EXPECT_EQ(marco->Accion(TfmeZonas::NuevaZona)->toolTip(), "Agregar nueva zona a Zonas.");
    EXPECT_FALSE(marco->Accion(TfmeZonas::EditaZona)->isEnabled());
    cajas.answer(sa::ui::Answer::No, QStringLiteral("no existe un esquema de zonas"));
    marco->AgregaZona();
    ASSERT_EQ(cajas.count(), 2u);
    EXPECT_EQ(cajas.last().text, "Para Agregar destinos, es necesario crear una Nueva Zona.");
    // Declining must not create the root on the way.
    EXPECT_EQ(filas(tienda(), "SELECT COUNT(*) FROM ZONAS"), (S{"0"}));
}

}  // namespace
