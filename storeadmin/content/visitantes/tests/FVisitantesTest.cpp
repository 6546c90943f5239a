// The visitors frame and the visitor window under offscreen over the posting's test
// store: the grid and its actions by selection and rights, a visitor already written
// into the ERP (grey, read-only, no "Grabar en Varo"), the password boxes that never
// show the stored password, and Accept from the window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

#include "Escenario.h"
#include "interfaz/Interfaz.h"
#include "messages/testing/ScriptedMessages.h"
#include "rejilla/ListExport.h"
#include "tabledb/TableDb.h"
#include "testsupport/TestSupport.h"
#include "ui/testing/RecordingDesktop.h"
#include "visitantes/FVisitantes.h"
#include "visitantes/FVisitantesDetalle.h"

using namespace sa::storeadmin;
using namespace sa::tabledb;
using namespace posteo_test;

namespace {

// Holds a fresh store for each test, with the frame opened on demand. The members are declared in
// the order they depend on each other: the databases need the session, and the frame's data refers
// to both databases. cajas stands in for the message boxes, so a test reads their texts instead of
// waiting for a click.
struct Ventanas : ::testing::Test {
    sa::test::TempDir dir{"fvisitantes"};
    Carpetas c{dir.path()};
    sa::ui::ScriptedMessages cajas;
    std::unique_ptr<Session> sesion;
    std::unique_ptr<Database> registro, tienda;
    std::unique_ptr<TfmeVisitantes> marco;

    void SetUp() override {
        creaEscenario(c);
        sesion = std::make_unique<Session>(QStringLiteral("Prueba"));
        registro = std::make_unique<Database>(*sesion, c.q(c.registro()));
        tienda = std::make_unique<Database>(*sesion, c.q(c.tienda()));
        Table v(*tienda, QStringLiteral("VISITANTES"));
        // Visitor 38 already has a customer key and the scenario's visitor 37 has none, which
        // gives the tests one read-only and one editable visitor.
        agrega(v, {{"CVE_VISITANTE", QStringLiteral("38")},
                   {"NOMBRE", QStringLiteral("MARIA LOPEZ")},
                   {"CVE_CLIENTE", QStringLiteral("W  38")}});
    }
    // Goes from user to used: the frame reaches the databases by reference, and the databases were
    // made on the session. Resetting the session first would leave the others working on a
    // destroyed object.
    void TearDown() override {
        marco.reset();
        tienda.reset();
        registro.reset();
        sesion.reset();
    }
    // May be called more than once in a test; the new frame is built before the assignment
    // destroys the old one. The factory captures the fixture and reads the database pointers when
    // it is called, so they must stay set for as long as the frame may ask for data.
    TfmeVisitantes& abreMarco(const QList<bool>& derechos) {
        marco = std::make_unique<TfmeVisitantes>(
            [this](int n) { return std::make_unique<VisitantesData>(*registro, *tienda, n); },
            TfmePedidos::FuenteDatos{});
        marco->AsignaDerechos(derechos);
        marco->IniciarVisitantes(kTienda);
        return *marco;
    }
    bool activa(const char* accion) {
        // The result of Accion is used without a check, so the text must be exactly that of an
        // existing action.
        return marco->Accion(QString::fromUtf8(accion))->isEnabled();
    }
};

// Row 0 is visitor 37 and row 1 is visitor 38, the one with a customer key.
TEST_F(Ventanas, TheGridListsTheVisitorsAndGreysTheOnesWrittenIntoTheErp) {
    TfmeVisitantes& m = abreMarco(QList<bool>(10, true));
    ASSERT_EQ(m.Filas().size(), 2u);
    EXPECT_EQ(m.Modelo()->headerData(2, Qt::Horizontal).toString(),
              QStringLiteral("Clave como cliente Varo"));
    EXPECT_EQ(m.Modelo()->item(1, TfmeVisitantes::ColCliente)->text(), QStringLiteral("W  38"));
    // Only a difference between the two colours is asked for, so the shade of grey may change
    // without touching the test.
    EXPECT_NE(m.Modelo()->item(1, 0)->foreground().color(),
              m.Modelo()->item(0, 0)->foreground().color());
    // The first row is selected on start.
    EXPECT_TRUE(activa("Detalle..."));
    EXPECT_TRUE(activa("Grabar en Varo"));
    m.Selecciona({1});
    EXPECT_FALSE(activa("Grabar en Varo"));
    // With two rows selected, the detail window and the writing into the ERP are off, as each
    // works on one visitor, while deletion accepts several.
    m.Selecciona({0, 1});
    EXPECT_FALSE(activa("Detalle..."));
    EXPECT_TRUE(activa("Eliminar"));
    EXPECT_FALSE(activa("Grabar en Varo"));
}

TEST_F(Ventanas, SaveAsWritesOnlyTheSelectedVisitorForNetscape) {
    TfmeVisitantes& m = abreMarco(QList<bool>(10, true));
    m.Selecciona({1});
    const auto archivo = dir / "visitantes.csv";
    // While this object lives, its function answers in place of the save dialog, choosing the file
    // and the Netscape format without a window.
    ScopedListSaveDialog dialogo([&](QWidget*, const ListSaveOffer&, bool) {
        return std::optional(
            ListSaveChoice{QString::fromStdString(archivo.string()), ListFormat::Netscape, false});
    });
    m.Accion(QStringLiteral("Guardar como"))->trigger();
    const std::string csv = sa::test::readFile(archivo);
    // rfind with position 0 can match only at the start, so this is a "begins with" test. The
    // literal is split after the byte order mark because a hexadecimal escape takes in every hex
    // digit after it: written together, the 38 would become part of the last byte.
    EXPECT_EQ(csv.rfind("\xEF\xBB\xBF"
                        "38,MARIA LOPEZ,W  38,",
                        0),
              0u)
        << csv;
    // The first line end found is also the last two characters of the file, so no second line
    // follows.
    EXPECT_EQ(csv.find("\r\n"), csv.size() - 2);  // one line, no heading
}

TEST_F(Ventanas, TheActionsFollowTheRights) {
    struct Caso {
        int derecho;
        const char* accion;
    };
    const Caso casos[] = {{TfmeVisitantes::DerDetalle, "Detalle..."},
                          {TfmeVisitantes::DerEliminar, "Eliminar"},
                          {TfmeVisitantes::DerGrabar, "Grabar en Varo"},
                          {TfmeVisitantes::DerCorreo, "Enviar correo"}};
    // Each round gives all ten rights but one. Since the first row is selected on start and can be
    // written, the action is off because of the missing right and not because of the selection;
    // "Buscar..." staying on shows that the frame as a whole was not disabled.
    for (const Caso& k : casos) {
        QList<bool> derechos(10, true);
        derechos[k.derecho] = false;
        abreMarco(derechos);
        EXPECT_FALSE(activa(k.accion)) << k.accion;
        EXPECT_TRUE(activa("Buscar...")) << k.accion;
    }
}

TEST_F(Ventanas, TheWindowNeverShowsTheStoredPasswordAndKeepsIt) {
    VisitantesData datos(*registro, *tienda, kTienda);
    TfrmVisitantesDetalle w(datos, QStringLiteral("37"), {}, QList<bool>(9, true), true);
    // The boxes show ten asterisks although the stored password, "secreto", has seven letters, so
    // not even its length can be read from them.
    EXPECT_EQ(w.Contrasena()->text(), QStringLiteral("**********"));
    EXPECT_EQ(w.Repetir()->text(), QStringLiteral("**********"));
    EXPECT_EQ(w.Contrasena()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(w.Acceso()->text(), QStringLiteral("juanp"));
    EXPECT_TRUE(w.GrabarEnVaro()->isEnabled());
    EXPECT_FALSE(w.Aplicar()->isEnabled());
    w.Acceso()->setText(QStringLiteral("juanNuevo"));
    // In Qt, setText does not emit textEdited, which is kept for typing by the user. The test
    // emits it by hand so that the window takes the new text as an edit.
    emit w.Acceso()->textEdited(w.Acceso()->text());
    EXPECT_TRUE(w.Tocado());
    EXPECT_TRUE(w.Aplicar()->isEnabled());
    ASSERT_TRUE(w.Acepta(true));
    EXPECT_FALSE(w.Aplicar()->isEnabled());
    // A second cursor reads the table itself, so the values checked are those that were written
    // and not the window's cached copy.
    Table v(*tienda, QStringLiteral("VISITANTES"));
    v.open();
    ASSERT_TRUE(v.findKey({QStringLiteral("37")}));
    EXPECT_EQ(v.field(QStringLiteral("CVE_ACCESO")).asString(), QStringLiteral("juanNuevo"));
    // The boxes still held the asterisks on accepting; they must not be stored as if they were the
    // new password.
    EXPECT_EQ(v.field(QStringLiteral("CONTRASENA")).asString(), QStringLiteral("secreto"));
}

// Typing into a box as the user does: what was there is replaced.
void teclea(QLineEdit* caja, const QString& texto) {
    caja->setFocus();
    // With everything selected, the first key replaces the old text, including the asterisks of a
    // password box.
    caja->selectAll();
    for (const QChar ch : texto) {
        // The event carries the character as its text, which is what QLineEdit inserts; key code 0
        // is enough for that. Unlike setText this goes through the box's own key handling, so
        // textEdited is emitted as well.
        QKeyEvent tecla(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(caja, &tecla);
    }
}

// The window's own buttons save what it shows: "A&plicar" keeps it open, "&Aceptar"
// closes it; every field it edits is read back from the store.
TEST_F(Ventanas, TheWindowsButtonsStoreEveryFieldItEdits) {
    Table vendedores(*tienda, QStringLiteral("VENDEDORES"));
    // The seller has to be in the store before the window is built below, so that the box of
    // sellers can offer it.
    agrega(vendedores, {{"CVE_VEND", QStringLiteral("   V1")}, {"NOMBRE", QStringLiteral("ANA")}});
    VisitantesData datos(*registro, *tienda, kTienda);
    TfrmVisitantesDetalle w(datos, QStringLiteral("37"), {}, QList<bool>(9, true), true);
    // Shown because the test later tells "stays open" from "closed" by isVisible.
    w.show();
    teclea(w.Correo(), QStringLiteral("juan.nuevo@example.com"));
    teclea(w.Acceso(), QStringLiteral("juanweb"));
    teclea(w.Contrasena(), QStringLiteral("nueva7"));
    teclea(w.Repetir(), QStringLiteral("nueva7"));
    // The text must match with its padding; findText gives -1 when nothing matches, and that index
    // would leave the box without a choice.
    w.Vendedor()->setCurrentIndex(w.Vendedor()->findText(QStringLiteral("   V1")));
    w.AsignaZonas(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4"));
    ASSERT_TRUE(w.Aplicar()->isEnabled());
    w.Aplicar()->click();
    // The last box's text is added only when there is one, as last() would have nothing to give
    // otherwise.
    EXPECT_EQ(cajas.count(), 0u) << (cajas.count() ? cajas.last().text.toStdString() : "");
    EXPECT_TRUE(w.isVisible());
    // Opens a new cursor at each call, so each value comes from the table as it is at that moment.
    // A missing row gives "?", which makes the comparison fail visibly instead of stopping the
    // test.
    const auto guardado = [&](const char* campo) {
        Table v(*tienda, QStringLiteral("VISITANTES"));
        v.open();
        return v.findKey({QStringLiteral("37")}) ? v.field(QLatin1String(campo)).asString()
                                                 : QStringLiteral("?");
    };
    EXPECT_EQ(guardado("EMAIL"), QStringLiteral("juan.nuevo@example.com"));
    EXPECT_EQ(guardado("CVE_ACCESO"), QStringLiteral("juanweb"));
    EXPECT_EQ(guardado("CONTRASENA"), QStringLiteral("nueva7"));
    EXPECT_EQ(guardado("CVE_VEND"), QStringLiteral("   V1"));
    // The three zone levels are joined into one text: "1", "2" and "4" give "124", so a level lost
    // or swapped shows up in a single comparison.
    EXPECT_EQ(guardado("CVE_NIVEL1_E") + guardado("CVE_NIVEL2_E") + guardado("CVE_NIVEL3_E"),
              QStringLiteral("124"));

    // A second edit after applying shows that the window goes on working on the row it has just
    // written.
    teclea(w.Correo(), QStringLiteral("juan@example.com"));
    w.Aceptar()->click();
    EXPECT_EQ(w.result(), static_cast<int>(QDialog::Accepted));
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(guardado("EMAIL"), QStringLiteral("juan@example.com"));
    // The second save did not retype the password, so the one stored by the first save must still
    // be there.
    EXPECT_EQ(guardado("CONTRASENA"), QStringLiteral("nueva7"));
}

TEST_F(Ventanas, AVisitorWrittenIntoTheErpOpensReadOnly) {
    VisitantesData datos(*registro, *tienda, kTienda);
    TfrmVisitantesDetalle w(datos, QStringLiteral("38"), {}, QList<bool>(9, true), true);
    EXPECT_FALSE(w.GrabarEnVaro()->isEnabled());
    EXPECT_FALSE(w.Acceso()->isEnabled());
    EXPECT_FALSE(w.Vendedor()->isEnabled());
    // Accepting a read-only visitor succeeds, so the window can be closed with the same button.
    EXPECT_TRUE(w.Acepta(false));
}

TEST_F(Ventanas, TheNavigatorStaysOnAVisitorWhoseCheckFails) {
    VisitantesData datos(*registro, *tienda, kTienda);
    TfrmVisitantesDetalle w(datos, QStringLiteral("37"), {}, QList<bool>(9, true), true);
    // Three characters are one too few for an access key, so the check fails and the move is
    // refused before the window leaves visitor 37.
    w.Acceso()->setText(QStringLiteral("abc"));
    emit w.Acceso()->textEdited(w.Acceso()->text());
    EXPECT_FALSE(w.Navega(2));
    EXPECT_EQ(w.ClaveActual(), QStringLiteral("37"));
    EXPECT_EQ(cajas.last().text, QStringLiteral("La clave debe ser mayor a tres caracteres."));
    // Putting the stored key back makes the check pass, and the same move now reaches visitor 38.
    w.Acceso()->setText(QStringLiteral("juanp"));
    emit w.Acceso()->textEdited(w.Acceso()->text());
    EXPECT_TRUE(w.Navega(2));
    EXPECT_EQ(w.ClaveActual(), QStringLiteral("38"));
    // The edit belonged to the visitor left behind and must not mark the new one as changed.
    EXPECT_FALSE(w.Tocado());
}

TEST_F(Ventanas, GrabarEnVaroFromTheWindowWritesTheVisitorAndTurnsItReadOnly) {
    // Connects the global Interfaz that writing into the ERP goes through; the test resets it
    // again further down.
    conectaErp(c);
    ASSERT_TRUE(Interfaz && Interfaz->Conectado());
    Table p(*tienda, QStringLiteral("PEDIDOS"));
    // An order of visitor 37 that is still under the customer MOSTR, to be handed over to the new
    // customer.
    agrega(p, {{"CVE_PEDIDO", QStringLiteral("80")},
               {"CVE_CLIENTE", QStringLiteral("MOSTR")},
               {"CVE_VISITANTE", QStringLiteral("37")},
               {"CVE_ESTATUS", 1}});
    {
        // The block ends the window and its data before the ERP connection is dropped.
        VisitantesData datos(*registro, *tienda, kTienda);
        TfrmVisitantesDetalle w(datos, QStringLiteral("37"), {}, QList<bool>(9, true), true);
        w.Correo()->setText(QStringLiteral("juan.perez@example.com"));
        emit w.Correo()->textEdited(w.Correo()->text());
        w.Graba();
        // The same window turns read-only at once, without being opened again.
        EXPECT_FALSE(w.GrabarEnVaro()->isEnabled());
        EXPECT_FALSE(w.Acceso()->isEnabled());
        EXPECT_TRUE(w.Acepta(false));
    }
    Interfaz.reset();
    Table v(*tienda, QStringLiteral("VISITANTES"));
    v.open();
    ASSERT_TRUE(v.findKey({QStringLiteral("37")}));
    EXPECT_EQ(v.field(QStringLiteral("CVE_CLIENTE")).asString(), QStringLiteral("W  37"));
    // This cursor has been in use since before the writing, so it has to read the table again to
    // see the order's new customer.
    p.refresh();
    ASSERT_TRUE(p.findKey({QStringLiteral("80")}));
    EXPECT_EQ(p.field(QStringLiteral("CVE_CLIENTE")).asString(), QStringLiteral("W  37"));
    const auto textos = cajas.boxes();
    ASSERT_EQ(textos.size(), 2u);
    EXPECT_TRUE(textos[0].text.endsWith(QStringLiteral("como cliente.")));
    EXPECT_EQ(textos[1].text,
              QStringLiteral("El visitante ha sido grabado en Tolvane-Varo como cliente."));
}

TEST_F(Ventanas, MailGoesToTheSelectedVisitorsAddressesAsBlindCopies) {
    // The store's own address becomes the recipient; the visitors' addresses go only into the bcc
    // part.
    cambia(*registro, "TIENDAS", {kTienda}, {{"CORREO", QStringLiteral("tienda@example.com")}});
    Table conf(*tienda, QStringLiteral("CONFIGURACION"));
    conf.open();
    ASSERT_TRUE(conf.first());
    conf.edit();
    // The blank, the ampersand and the accent are there for the encoding: a bare ampersand would
    // end the body part of the address. They come out as %20, %26 and %C3%B3.
    conf.setValue(QStringLiteral("CORREO_CPO"), QStringLiteral("Hola & adiós"));
    conf.post();
    // Records the addresses that would be opened, so no mail program starts.
    sa::ui::RecordingDesktop escritorio;
    TfmeVisitantes& m = abreMarco(QList<bool>(10, true));
    struct Caso {
        QList<int> filas;
        const char* caja;  // nullptr: the mail program opens
    };
    // Visitor 38 has no e-mail: alone it brings up the box, but together with 37 it is left out
    // and the mail goes to 37 only.
    const Caso casos[] = {
        {{}, "No hay cliente seleccionado. No se le sugerirá una dirección de correo."},
        {{1}, "El visitante seleccionado no tiene una cuenta de correo electrónico."},
        {{0, 1}, nullptr},
    };
    for (const Caso& k : casos) {
        cajas.clear();
        m.Selecciona(k.filas);
        // Makes sure that no row stays selected, as the frame starts with its first row selected.
        if (k.filas.isEmpty())
            m.Rejilla()->clearSelection();
        m.Correo();
        if (k.caja) {
            ASSERT_EQ(cajas.count(), 1u);
            EXPECT_EQ(cajas.last().text, QString::fromUtf8(k.caja));
        } else {
            EXPECT_EQ(cajas.count(), 0u);
        }
    }
    // The three cases together open one address, so the two that showed a box opened none.
    ASSERT_EQ(escritorio.opened().size(), 1);
    EXPECT_EQ(escritorio.opened()[0].toString(QUrl::FullyEncoded),
              QStringLiteral("mailto:tienda@example.com?bcc=juan@example.com&subject=Aviso&body="
                             "Hola%20%26%20adi%C3%B3s"));
}

}  // namespace
