// The users administration's windows under offscreen: the editor's classification
// defaults and dependent items, add and modify through the editor, the list's
// refusals and delete, and the password change verified against the stored hash.

#include "usuarios/FAdmonUsuaModif.h"
#include "usuarios/FAdmonUsuario.h"
#include "usuarios/FUsuarioContrasena.h"

#include "RegistroPrueba.h"
#include "contrasena/HashContrasena.h"
#include "messages/testing/ScriptedMessages.h"
#include "tabledb/TableDb.h"
#include "testsupport/ChildProcess.h"
#include "ui/testing/QtPrinters.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>

using namespace sa::storeadmin;
using namespace sa::storeadmin::usuarios;
using namespace sa::storeadmin::prueba;

namespace {

// As a set, so comparisons with the editor's marks do not depend on order.
QSet<int> todas() {
    const QList<int> p = PosicionesMarcables();
    return QSet<int>(p.begin(), p.end());
}

// Gives each test its own registry with three users, and catches the message boxes so that none
// waits for a person. Dialogs and checks use the same registry: what a window saves is read back
// through r.valor.
class VentanasUsuarios : public ::testing::Test {
protected:
    void SetUp() override {
        // The three numbers matter to the tests: the next free one is 003. User 000 is the
        // administrator that the list and the editor protect.
        r.agrega({"000", "ADMINISTRADOR", "A", "KESTO4", hashRapido("KESTO4"), true,
                  QString(180, u'V'), -1});
        // The access key and the password differ, so a check that confused the two would fail.
        r.agrega({"001", "JEFE", "S", "SUPER", hashRapido("ACTUAL"), true,
                  CadenaPerfil(Clasificacion::Supervisor, todas()), 3});
        // Inactive, and of type V with marks 20, 21 and 46 instead of the seller's defaults, so
        // tests can tell stored marks from default ones.
        r.agrega({"002", "VENDEDOR", "V", "VENDE", hashRapido("V1"), false,
                  CadenaPerfil(Clasificacion::Otro, {20, 21, 46}), 3});
    }
    // The operator's rights are read from the table by number; tests about refused rights pass
    // "001".
    AdmonUsuarios admon(const QString& operador = QStringLiteral("000")) {
        return AdmonUsuarios(r.usuarios(), 3, LeeOperador(r.usuarios(), operador));
    }
    // Page 1 holds the profile lists. A hidden tab keeps its index, so the page can be asked about
    // while it is not shown.
    bool perfilVisible(TAdmonUsuaModif& e) {
        return e.Paginas()->isTabVisible(e.Paginas()->indexOf(e.Paginas()->widget(1)));
    }
    Registro r;
    sa::ui::ScriptedMessages cajas;
};

}  // namespace

TEST_F(VentanasUsuarios, ChoosingAClassificationPutsItsDefaultsIntoTheLists) {
    AdmonUsuarios a = admon();
    TAdmonUsuaModif e(a, TAdmonUsuaModif::Modo::Alta);
    EXPECT_EQ(e.edtNumero()->text(), QStringLiteral("003"));
    EXPECT_TRUE(e.chkActivo()->isChecked());
    // Each case names a position in the classification list. Position 0 comes last, so the profile
    // page has to go from visible to hidden.
    const struct {
        int indice;
        QSet<int> marcas;
        bool perfil;
    } casos[] = {
        {1, MarcasPorOmision(Clasificacion::Vendedor), true},
        {2, todas(), true},
        {3, {}, true},
        {0, {}, false},
    };
    for (const auto& c : casos) {
        e.cmbClasificacion()->setCurrentIndex(c.indice);
        EXPECT_EQ(perfilVisible(e), c.perfil) << c.indice;
        // Marks are compared only where the profile page applies; for position 0 just its absence
        // is checked.
        if (c.perfil) {
            EXPECT_EQ(e.Marcas(), c.marcas) << c.indice;
        }
    }
}

TEST_F(VentanasUsuarios, UncheckingSincronizarUnchecksAndDisablesConfigurar) {
    AdmonUsuarios a = admon();
    TAdmonUsuaModif e(a, TAdmonUsuaModif::Modo::Alta);
    // Position 2 marks everything, so both dependent items start checked and their unchecking can
    // be seen.
    e.cmbClasificacion()->setCurrentIndex(2);
    // Item 20 governs 21, and 22 governs 23.
    for (auto [gobierna, depende] : {std::pair{20, 21}, std::pair{22, 23}}) {
        ASSERT_EQ(e.Item(depende)->checkState(), Qt::Checked);
        e.Item(gobierna)->setCheckState(Qt::Unchecked);
        EXPECT_EQ(e.Item(depende)->checkState(), Qt::Unchecked);
        EXPECT_FALSE(e.Item(depende)->flags() & Qt::ItemIsEnabled);
        e.Item(gobierna)->setCheckState(Qt::Checked);
        EXPECT_TRUE(e.Item(depende)->flags() & Qt::ItemIsEnabled);
        // Checking the governing item again makes the dependent one available but does not bring
        // back its mark.
        EXPECT_EQ(e.Item(depende)->checkState(), Qt::Unchecked);
    }
}

TEST_F(VentanasUsuarios, AddingStaysOpenForTheNextUser) {
    AdmonUsuarios a = admon();
    TAdmonUsuaModif e(a, TAdmonUsuaModif::Modo::Alta);
    e.show();
    e.edtNombre()->setText(QStringLiteral("NUEVO USUARIO"));
    // Typed in lower case and expected in upper case in the table, so the edit's conversion is
    // covered down to storage.
    e.edtClave()->setText(QStringLiteral("nuevo"));
    e.edtContrasena()->setText(QStringLiteral("CLAVE"));
    e.cmbClasificacion()->setCurrentIndex(1);
    e.btnAceptar()->click();
    EXPECT_EQ(cajas.count(), 0u);
    EXPECT_EQ(e.Agregados(), 1);
    EXPECT_EQ(r.valor("003", "CLAVEACCESO").toString(), QStringLiteral("NUEVO"));
    // The stored text is padded to 180 characters, so trailing blanks missing from the value read
    // do not upset the comparison.
    EXPECT_EQ(r.valor("003", "PERFIL").toString().leftJustified(180),
              CadenaPerfil(Clasificacion::Vendedor, MarcasPorOmision(Clasificacion::Vendedor)));
    // The stored hash is checked by verifying the password against it, not by comparing texts.
    EXPECT_TRUE(VerificaContrasena("CLAVE", r.valor("003", "CONTRASENA").toString()));
    // After a successful add the form is ready for another user: the number moves from 003 to 004,
    // the texts are empty and no classification is chosen.
    EXPECT_EQ(e.edtNumero()->text(), QStringLiteral("004"));
    EXPECT_TRUE(e.edtNombre()->text().isEmpty());
    EXPECT_TRUE(e.edtContrasena()->text().isEmpty());
    EXPECT_EQ(e.cmbClasificacion()->currentIndex(), -1);
    EXPECT_TRUE(e.isVisible());
    // The same key again, whatever its case, is refused and focused.
    e.edtNombre()->setText(QStringLiteral("OTRO"));
    e.edtClave()->setText(QStringLiteral("NUEVO"));
    e.edtContrasena()->setText(QStringLiteral("X"));
    e.cmbClasificacion()->setCurrentIndex(3);
    e.btnAceptar()->click();
    // The first add showed no box, so this count of one belongs to the refusal.
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text, textos::ClaveRepetida);
    EXPECT_EQ(e.focusWidget(), e.edtClave());
    EXPECT_EQ(e.Agregados(), 1);
}

TEST_F(VentanasUsuarios, KeysAndPasswordsTakeNoRefusedCharacterAndTurnUpperCase) {
    AdmonUsuarios a = admon();
    TAdmonUsuaModif e(a, TAdmonUsuaModif::Modo::Alta);
    e.edtClave()->setText(QStringLiteral("abc"));
    EXPECT_EQ(e.edtClave()->text(), QStringLiteral("ABC"));
    // Each insert acts like typing into the existing "ABC". The refused "?" and blank leave it
    // unchanged, and "-x" is taken and becomes "-X".
    e.edtClave()->insert(QStringLiteral("?"));
    e.edtClave()->insert(QStringLiteral(" "));
    e.edtClave()->insert(QStringLiteral("-x"));
    EXPECT_EQ(e.edtClave()->text(), QStringLiteral("ABC-X"));
    EXPECT_EQ(e.edtContrasena()->echoMode(), QLineEdit::Password);
}

TEST_F(VentanasUsuarios, ModifyingLoadsTheUserWithoutDefaultsOrPassword) {
    AdmonUsuarios a = admon();
    TAdmonUsuaModif e(a, TAdmonUsuaModif::Modo::Modifica, QStringLiteral("002"));
    EXPECT_EQ(e.windowTitle(), QStringLiteral("Modificar datos del usuario"));
    EXPECT_EQ(e.edtNombre()->text(), QStringLiteral("VENDEDOR"));
    // Position 1 comes from the stored type V, although the profile text was built with
    // Clasificacion::Otro.
    EXPECT_EQ(e.cmbClasificacion()->currentIndex(), 1);
    EXPECT_FALSE(e.chkActivo()->isChecked());
    EXPECT_TRUE(e.edtContrasena()->text().isEmpty());
    // The stored marks, not the seller's defaults.
    EXPECT_EQ(e.Marcas(), (QSet<int>{20, 21, 46}));
    // Unchecking 20 also clears its dependent 21, so both positions are stored as F while 46 stays
    // V.
    e.Item(20)->setCheckState(Qt::Unchecked);
    e.show();
    e.btnAceptar()->click();
    EXPECT_EQ(cajas.count(), 0u);
    EXPECT_EQ(e.result(), QDialog::Accepted);
    const QString perfil = r.valor("002", "PERFIL").toString();
    EXPECT_EQ(perfil.at(20), u'F');
    EXPECT_EQ(perfil.at(21), u'F');
    EXPECT_EQ(perfil.at(46), u'V');
    // The password edit was left empty, which keeps the stored hash instead of replacing it.
    EXPECT_TRUE(VerificaContrasena("V1", r.valor("002", "CONTRASENA").toString()));
}

// Each field of a user, changed in the editor as the user does and saved with its own
// "&Aceptar", is what the users table holds afterwards.
TEST_F(VentanasUsuarios, ModifyingStoresEveryFieldTheEditorShows) {
    // One field per case: cambia acts on the editor, and guardado looks in the table afterwards,
    // so a value that only reached the screen does not pass.
    struct Caso {
        const char* campo;
        std::function<void(TAdmonUsuaModif&)> cambia;
        std::function<bool()> guardado;
    };
    // Each new value differs from the one in the table, for example VENDEDOR to VENDEDORA,
    // inactive to active and V to S, so a case fails if its field is not saved.
    const Caso casos[] = {
        {"NOMBRE", [](TAdmonUsuaModif& e) { e.edtNombre()->setText(QStringLiteral("VENDEDORA")); },
         [&] { return r.valor("002", "NOMBRE").toString() == QStringLiteral("VENDEDORA"); }},
        {"CLAVEACCESO", [](TAdmonUsuaModif& e) { e.edtClave()->setText(QStringLiteral("ventas")); },
         [&] { return r.valor("002", "CLAVEACCESO").toString() == QStringLiteral("VENTAS"); }},
        {"ACTIVO", [](TAdmonUsuaModif& e) { e.chkActivo()->click(); },
         [&] { return r.valor("002", "ACTIVO").toBool(); }},
        {"TIPO", [](TAdmonUsuaModif& e) { e.cmbClasificacion()->setCurrentIndex(2); },
         [&] { return r.valor("002", "TIPO").toString() == QStringLiteral("S"); }},
        {"CONTRASENA",
         [](TAdmonUsuaModif& e) { e.edtContrasena()->setText(QStringLiteral("NUEVA2")); },
         [&] { return VerificaContrasena("NUEVA2", r.valor("002", "CONTRASENA").toString()); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.campo);
        // Each pass opens a new editor on user 002 as the earlier passes left it, so the changes
        // add up through the loop.
        AdmonUsuarios a = admon();
        TAdmonUsuaModif e(a, TAdmonUsuaModif::Modo::Modifica, QStringLiteral("002"));
        e.show();
        // Cleared on each pass, so the count below belongs to this field alone.
        cajas.clear();
        c.cambia(e);
        e.btnAceptar()->click();
        EXPECT_EQ(cajas.count(), 0u) << (cajas.count() ? cajas.last().text.toStdString() : "");
        EXPECT_EQ(e.result(), QDialog::Accepted);
        EXPECT_TRUE(c.guardado());
    }
}

TEST_F(VentanasUsuarios, User000KeepsItsClassificationAndStateDisabled) {
    AdmonUsuarios a = admon();
    TAdmonUsuaModif e(a, TAdmonUsuaModif::Modo::Modifica, QStringLiteral("000"));
    EXPECT_FALSE(e.cmbClasificacion()->isEnabled());
    EXPECT_FALSE(e.chkActivo()->isEnabled());
    EXPECT_FALSE(perfilVisible(e));
}

TEST_F(VentanasUsuarios, ASupervisorPromotingHimselfIsRefusedByTheEditor) {
    // The operator and the user being edited are the same person, 001.
    AdmonUsuarios a = admon(QStringLiteral("001"));
    TAdmonUsuaModif e(a, TAdmonUsuaModif::Modo::Modifica, QStringLiteral("001"));
    e.show();
    // Position 0 is the administrator, the classification this operator may not give.
    e.cmbClasificacion()->setCurrentIndex(0);
    e.btnAceptar()->click();
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text, textos::SoloAdministrador);
    // The refusal must come before the write: the row still has type S.
    EXPECT_EQ(r.valor("001", "TIPO").toString(), QStringLiteral("S"));
    EXPECT_NE(e.result(), QDialog::Accepted);
}

TEST_F(VentanasUsuarios, TheListShowsMasksAndCountsAndRefusesWithoutSelection) {
    TAdmonUsuario lista(r.usuarios(), 3, LeeOperador(r.usuarios(), QStringLiteral("000")));
    EXPECT_EQ(lista.Modelo()->rowCount(), 3);
    EXPECT_EQ(lista.lblCuenta()->text(), QStringLiteral("Usuarios=3"));
    for (int i = 0; i < 3; ++i) {
        // Column 5 shows the same computed text for each user, never anything taken from the
        // stored hash.
        EXPECT_EQ(lista.Modelo()->item(i, 5)->text(), FilaUsuario::ContrasenaCalculada());
    }
    // Row 2 is user 002, the only inactive one in the fixture.
    EXPECT_EQ(lista.Modelo()->item(2, 3)->text(), QStringLiteral("Suspendido"));
    lista.grdUsuarios()->clearSelection();
    lista.actModifica()->trigger();
    lista.actElimina()->trigger();
    // One box for each action; neither gets as far as the editor or the delete question.
    ASSERT_EQ(cajas.count(), 2u);
    for (const auto& caja : cajas.boxes()) {
        EXPECT_EQ(caja.text, QStringLiteral("No ha seleccionado ningún usuario."));
        EXPECT_EQ(caja.caption, sa::ui::captions::Error);
    }
}

TEST_F(VentanasUsuarios, TheListDeletesAfterTheQuestionButNeverUser000) {
    TAdmonUsuario lista(r.usuarios(), 3, LeeOperador(r.usuarios(), QStringLiteral("000")));
    lista.SeleccionaUsuario(QStringLiteral("000"));
    // No answer is prepared, because user 000 is refused with a notice and not asked about.
    lista.actElimina()->trigger();
    EXPECT_EQ(cajas.last().text, QStringLiteral("No se puede borrar el usuario número 000."));
    EXPECT_EQ(cajas.last().caption, sa::ui::captions::Information);
    lista.SeleccionaUsuario(QStringLiteral("002"));
    // The answer has to be queued before the trigger, since the question is asked and answered
    // inside that call.
    cajas.answer(sa::ui::Answer::No,
                 QStringLiteral("¿Esta seguro que desea borrar al usuario VENDEDOR?"));
    lista.actElimina()->trigger();
    EXPECT_EQ(lista.Modelo()->rowCount(), 3);
    cajas.answer(sa::ui::Answer::Yes, QStringLiteral("VENDEDOR"));
    lista.actElimina()->trigger();
    EXPECT_EQ(lista.Modelo()->rowCount(), 2);
    // An invalid value means that the row is gone from the table, not only from the list.
    EXPECT_FALSE(r.valor("002", "USUARIO").isValid());
}

TEST_F(VentanasUsuarios, TheListRereadsAfterTheEditor) {
    TAdmonUsuario lista(r.usuarios(), 3, LeeOperador(r.usuarios(), QStringLiteral("000")));
    // The hook takes the place of running the editor modally, which would block the test. The cast
    // holds because the dialog handed over for actNuevo is a TAdmonUsuaModif.
    lista.EjecutaEditor = [](QDialog& d) {
        auto& e = static_cast<TAdmonUsuaModif&>(d);
        e.edtNombre()->setText(QStringLiteral("TERCERO"));
        e.edtClave()->setText(QStringLiteral("TERCERO"));
        e.edtContrasena()->setText(QStringLiteral("T"));
        e.cmbClasificacion()->setCurrentIndex(3);
        e.btnAceptar()->click();
    };
    lista.actNuevo()->trigger();
    // The fourth row appears only if the list reads the table again once the hook returns.
    EXPECT_EQ(lista.Modelo()->rowCount(), 4);
    EXPECT_EQ(lista.lblCuenta()->text(), QStringLiteral("Usuarios=4"));
}

TEST_F(VentanasUsuarios, ThePasswordChangeIsVerifiedAgainstTheHash) {
    TUsuarioContrasena d(r.usuarios(), QStringLiteral("001"));
    // The lookup runs in the show event, so the label has the access key only after this call.
    d.show();
    EXPECT_EQ(d.lblUsuario()->text(), QStringLiteral("Usuario: SUPER"));
    for (QLineEdit* e : {d.edtActual(), d.edtNueva(), d.edtConfirmacion()})
        EXPECT_EQ(e->echoMode(), QLineEdit::Password);
    d.edtActual()->setText(QStringLiteral("MALA"));
    d.edtNueva()->setText(QStringLiteral("NUEVA"));
    d.edtConfirmacion()->setText(QStringLiteral("NUEVA"));
    d.btnAceptar()->click();
    EXPECT_EQ(cajas.last().text, QStringLiteral("La contraseña ingresada es incorrecta."));
    // The refusal names the field at fault, and the dialog moves the focus there.
    EXPECT_EQ(d.focusWidget(), d.edtActual());
    EXPECT_TRUE(d.isVisible());
    // Only the current password is typed again; the new one and its confirmation are still in
    // their edits after the refusal.
    d.edtActual()->setText(QStringLiteral("ACTUAL"));
    d.btnAceptar()->click();
    EXPECT_EQ(cajas.last().text, QStringLiteral("La contraseña ha sido actualizada."));
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(VerificaContrasena("NUEVA", r.valor("001", "CONTRASENA").toString()));
}

TEST_F(VentanasUsuarios, APasswordChangeForAMissingUserSaysSo) {
    // No row has this number, so the lookup finds nothing without any table error.
    TUsuarioContrasena d(r.usuarios(), QStringLiteral("099"));
    d.show();
    EXPECT_EQ(cajas.last().text, QStringLiteral("No se pudo localizar al usuario."));
    // The closing waits for the event loop, which this test does not run, so the disabled button
    // is what can be checked.
    EXPECT_FALSE(d.btnAceptar()->isEnabled());
}

TEST_F(VentanasUsuarios, ANewUserPastNumber999DisablesAceptar) {
    // With 999 taken, the next number is 1000, which no longer fits the three digits.
    r.agrega({"999", "ULTIMO", "O", "ULTIMO", hashRapido("U1"), true,
              CadenaPerfil(Clasificacion::Otro, {}), 3});
    AdmonUsuarios a = admon();
    TAdmonUsuaModif e(a, TAdmonUsuaModif::Modo::Alta);
    EXPECT_EQ(e.edtNumero()->text(), QStringLiteral("1000"));
    // The box appears while the editor is being built, before it is shown.
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text, textos::NumeroExcedido);
    EXPECT_EQ(cajas.last().caption, sa::ui::captions::Error);
    EXPECT_FALSE(e.btnAceptar()->isEnabled());
}

namespace {

// The registry's Usuarios refusing every write, as a failing table would.
void rechazaEscrituras(Registro& r) {
    // Adds one trigger per kind of write; for INSERT the text becomes "rechazaINSERT BEFORE
    // INSERT". Reads still work, so windows can load their data and fail only on saving.
    for (const char* cuando : {"INSERT", "UPDATE", "DELETE"})
        sa::tabledb::Query(r.database(),
                           QStringLiteral("CREATE TRIGGER rechaza%1 BEFORE %1 ON USUARIOS BEGIN "
                                          "SELECT RAISE(ABORT, 'tabla dañada'); END")
                               .arg(QString::fromLatin1(cuando)))
            .exec();
}

}  // namespace

// A failure of the table under each users window's button: an error box, and the
// window stays open as it was (nothing thrown out of the handler).
TEST_F(VentanasUsuarios, ATableErrorInEachUsersWindowEndsInABoxWithTheWindowOpen) {
    // Comes after SetUp has added its users, since the triggers would refuse those rows too.
    rechazaEscrituras(r);
    // The general text is expected instead of the trigger's own message.
    const QString generico = QStringLiteral("Ha ocurrido un error.");

    TAdmonUsuario lista(r.usuarios(), 3, LeeOperador(r.usuarios(), QStringLiteral("000")));
    lista.show();
    bool editorAbierto = false;
    // The editor is gone once the action returns, so its state is noted inside the hook, straight
    // after the click.
    lista.EjecutaEditor = [&](QDialog& d) {
        auto& e = static_cast<TAdmonUsuaModif&>(d);
        e.show();
        e.edtNombre()->setText(QStringLiteral("TERCERO"));
        e.edtClave()->setText(QStringLiteral("TERCERO"));
        e.edtContrasena()->setText(QStringLiteral("T"));
        e.cmbClasificacion()->setCurrentIndex(3);
        e.btnAceptar()->click();
        editorAbierto = e.isVisible() && e.result() != QDialog::Accepted;
    };
    // Adding.
    lista.actNuevo()->trigger();
    EXPECT_TRUE(editorAbierto);
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text, generico);
    EXPECT_EQ(cajas.last().caption, sa::ui::captions::Error);
    EXPECT_TRUE(lista.isVisible());
    EXPECT_EQ(lista.Modelo()->rowCount(), 3);
    // Modifying.
    lista.SeleccionaUsuario(QStringLiteral("002"));
    lista.EjecutaEditor = [&](QDialog& d) {
        auto& e = static_cast<TAdmonUsuaModif&>(d);
        e.show();
        e.edtNombre()->setText(QStringLiteral("OTRO NOMBRE"));
        e.btnAceptar()->click();
        editorAbierto = e.isVisible() && e.result() != QDialog::Accepted;
    };
    // Reset, so that the modify step has to set it again and cannot pass on the result of the add.
    editorAbierto = false;
    lista.actModifica()->trigger();
    EXPECT_TRUE(editorAbierto);
    ASSERT_EQ(cajas.count(), 2u);
    EXPECT_EQ(cajas.last().text, generico);
    EXPECT_EQ(r.valor("002", "NOMBRE").toString().trimmed(), QStringLiteral("VENDEDOR"));
    // Deleting.
    lista.SeleccionaUsuario(QStringLiteral("002"));
    cajas.answer(sa::ui::Answer::Yes, QStringLiteral("VENDEDOR"));
    lista.actElimina()->trigger();
    // The delete adds two boxes, the question and the error, which takes the count from 2 to 4.
    ASSERT_EQ(cajas.count(), 4u);
    EXPECT_EQ(cajas.last().text, generico);
    EXPECT_TRUE(lista.isVisible());
    EXPECT_EQ(lista.Modelo()->rowCount(), 3);
    EXPECT_TRUE(r.valor("002", "USUARIO").isValid());

    // The password change.
    TUsuarioContrasena d(r.usuarios(), QStringLiteral("001"));
    d.show();
    // The current password is right, so the check succeeds and the failure comes from writing the
    // new hash.
    d.edtActual()->setText(QStringLiteral("ACTUAL"));
    d.edtNueva()->setText(QStringLiteral("NUEVA"));
    d.edtConfirmacion()->setText(QStringLiteral("NUEVA"));
    d.btnAceptar()->click();
    ASSERT_EQ(cajas.count(), 5u);
    EXPECT_EQ(cajas.last().text, generico);
    EXPECT_TRUE(d.isVisible());
    EXPECT_NE(d.result(), QDialog::Accepted);
    // The old password still verifies, so the failed write left the stored hash untouched.
    EXPECT_TRUE(VerificaContrasena("ACTUAL", r.valor("001", "CONTRASENA").toString()));
}

// An operator who is not an administrator has the row read before a modify or a
// delete; a table that fails that read ends in an error box too, the list open.
TEST_F(VentanasUsuarios, ATableErrorInTheRightsCheckEndsInABoxWithTheListOpen) {
    // The operator's rights and the list are read while the table still exists; only the later
    // actions meet the failure.
    TAdmonUsuario lista(r.usuarios(), 3, LeeOperador(r.usuarios(), QStringLiteral("001")));
    lista.show();
    lista.SeleccionaUsuario(QStringLiteral("002"));
    bool editorAbierto = false;
    lista.EjecutaEditor = [&](QDialog&) { editorAbierto = true; };
    // Renaming the table makes further reads of USUARIOS fail, while the rows already in the list
    // stay and can be acted on.
    sa::tabledb::Query(r.database(), QStringLiteral("ALTER TABLE USUARIOS RENAME TO ROTA")).exec();
    for (QAction* accion : {lista.actModifica(), lista.actElimina()}) {
        // The count before the trigger is also the index of the first new box, whose caption is
        // checked below.
        const auto antes = cajas.count();
        accion->trigger();
        // The delete also says that the list could not be read again.
        ASSERT_GT(cajas.count(), antes) << accion->text().toStdString();
        EXPECT_EQ(cajas.boxes().at(antes).caption, sa::ui::captions::Error);
        EXPECT_TRUE(lista.isVisible());
    }
    // The failed read stops the modify before the editor is opened.
    EXPECT_FALSE(editorAbierto);
}

// A user another station holds in edit: the delete says so with the lock text.
TEST_F(VentanasUsuarios, AUserHeldByAnotherStationIsNotDeletedAndTheListSaysWhy) {
    TAdmonUsuario lista(r.usuarios(), 3, LeeOperador(r.usuarios(), QStringLiteral("000")));
    lista.show();
    // A second process keeps user 002 in edit on the same folder, as another station would.
    sa::test::ChildProcess otra(TABLEDB_LOCK_HELPER,
                                {r.folder().string(), "edit", "Usuarios", "002"});
    // Waiting for "ready" makes sure the row is held before the delete is tried.
    ASSERT_EQ(otra.readLine(), "ready");
    lista.SeleccionaUsuario(QStringLiteral("002"));
    cajas.answer(sa::ui::Answer::Yes, QStringLiteral("VENDEDOR"));
    lista.actElimina()->trigger();
    EXPECT_EQ(cajas.last().text,
              QStringLiteral("No se pudo borrar, el registro se encuentra bloqueado por otro "
                             "usuario en la red."));
    EXPECT_TRUE(lista.isVisible());
    EXPECT_TRUE(r.valor("002", "USUARIO").isValid());
    // The input is closed only after the checks, so the row is held during all of them; the helper
    // is then waited for.
    otra.closeInput();
    otra.wait();
}

// A column header dropped on the panel groups the list by it; a group row is refused
// for modify and delete, and opens on its first user.
TEST_F(VentanasUsuarios, TheListGroupsByADroppedColumnAndRefusesAGroupRow) {
    TAdmonUsuario lista(r.usuarios(), 3, LeeOperador(r.usuarios(), QStringLiteral("000")));
    lista.show();
    EXPECT_EQ(lista.lblAgrupacion()->text(),
              QStringLiteral("Para ordenar, arrastre aqui la cabecera de la columna"));
    // The "Clasificación" header dropped on the panel.
    QMimeData columna;
    // The panel receives the column's index as text under its own data type; 2 is "Clasificación".
    columna.setData(QString::fromLatin1(kMimeColumnaUsuarios), "2");
    QDragEnterEvent entra(QPoint(20, 10), Qt::CopyAction, &columna, Qt::LeftButton, Qt::NoModifier);
    // The events are sent straight to the panel, so no real mouse drag is needed.
    QCoreApplication::sendEvent(lista.PanelAgrupacion(), &entra);
    EXPECT_TRUE(entra.isAccepted());
    QDropEvent suelta(QPointF(20, 10), Qt::CopyAction, &columna, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(lista.PanelAgrupacion(), &suelta);
    ASSERT_EQ(lista.ColumnaAgrupada(), 2);
    EXPECT_EQ(lista.lblAgrupacion()->text(), QStringLiteral("Agrupado por: Clasificación"));
    QStringList grupos;
    for (int i = 0; i < lista.Modelo()->rowCount(); ++i)
        grupos << lista.Modelo()->item(i, 0)->text();
    // Three users of three classes give three group rows, each with its number of users in
    // brackets.
    EXPECT_EQ(grupos, (QStringList{QStringLiteral("Clasificación: Administrador (1)"),
                                   QStringLiteral("Clasificación: Supervisor (1)"),
                                   QStringLiteral("Clasificación: Vendedor (1)")}));
    // The count label is about users, not rows, so grouping must not change it.
    EXPECT_EQ(lista.lblCuenta()->text(), QStringLiteral("Usuarios=3"));

    struct Caso {
        QAction* accion;
        const char* aviso;
    };
    for (const Caso& c :
         {Caso{lista.actModifica(),
               "No se permite la modificación multiple de\n\rusuarios.Seleccione solo un usuario."},
          Caso{lista.actElimina(),
               "No se permite la eliminación multiple de\n\rusuarios."
               "Seleccione solo un usuario."}}) {
        cajas.clear();
        // The first case leaves the group open; collapsing it makes the second case show that its
        // own action opens it.
        lista.grdUsuarios()->collapseAll();
        ASSERT_TRUE(lista.SeleccionaGrupo(QStringLiteral("Supervisor")));
        // A group row stands for no single user, which is why both actions refuse it.
        EXPECT_TRUE(lista.UsuarioSeleccionado().isEmpty());
        c.accion->trigger();
        ASSERT_EQ(cajas.count(), 1u);
        EXPECT_EQ(cajas.last().text, QString::fromUtf8(c.aviso));
        EXPECT_EQ(cajas.last().caption, sa::ui::captions::Information);
        // The group opened on its user, who is now the one acted on.
        EXPECT_EQ(lista.UsuarioSeleccionado(), QStringLiteral("001"));
        EXPECT_TRUE(lista.grdUsuarios()->isExpanded(lista.Modelo()->item(1, 0)->index()));
    }
    // The refused delete moved the selection to user 001 but did not delete it.
    EXPECT_TRUE(r.valor("001", "USUARIO").isValid());

    // A user of a group is acted on as in the plain list, and the grouping stays.
    cajas.answer(sa::ui::Answer::Yes, QStringLiteral("VENDEDOR"));
    lista.SeleccionaUsuario(QStringLiteral("002"));
    lista.actElimina()->trigger();
    EXPECT_FALSE(r.valor("002", "USUARIO").isValid());
    // User 002 was the only one in its group, so the group row goes with it and two groups remain.
    EXPECT_EQ(lista.Modelo()->rowCount(), 2);

    // A column of -1 takes the grouping off.
    lista.AgrupaPor(-1);
    EXPECT_EQ(lista.lblAgrupacion()->text(),
              QStringLiteral("Para ordenar, arrastre aqui la cabecera de la columna"));
    EXPECT_EQ(lista.Modelo()->rowCount(), 2);
    // The row count is 2 with and without groups here, so the first cell is what proves that the
    // rows are users again.
    EXPECT_EQ(lista.Modelo()->item(0, 0)->text(), QStringLiteral("000"));
}
