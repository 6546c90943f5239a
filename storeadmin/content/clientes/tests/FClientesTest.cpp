/*
 * Tests the customer frame and its detail window as widgets, over the sample store of the other
 * customer tests. The first tests need no window: which actions are enabled, and the footer text.
 * The frame's fixture then gives it rights and a data factory, starts it, and drives it through
 * selections and actions, while scripted messages, a recording desktop and replaceable hooks take
 * the place of whatever would open outside the test. The detail fixture builds on that one and
 * opens windows on the frame's own list. What the user would save is checked with SQL.
 */
#include "clientes/FClientes.h"
#include "clientes/FClientesDetalle.h"

#include "TiendaClientes.h"
#include "error/Error.h"
#include "exportar/ExportaRejilla.h"
#include "messages/ErrorText.h"
#include "messages/testing/ScriptedMessages.h"
#include "rejilla/ListExport.h"
#include "tabledb/TableDb.h"
#include "testsupport/TestSupport.h"
#include "ui/testing/RecordingDesktop.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>

namespace {

using namespace sa::storeadmin;
using namespace sa::tabledb;
using sa::ui::Answer;

// The expected flags are matched by position. The first needs the right and exactly one selected
// row, the second and fifth the right and some selection, and the sixth the right alone. The third
// and seventh need a selection but no right, and the fourth and eighth neither. Without focus the
// selection does not count: 5 rows with 2 selected give the same as an empty grid, mail text
// included.
TEST(AccionesClientes, EnabledByRightsAndSelection) {
    const DerechosClientes todos{true, true, true, true};
    const DerechosClientes ninguno{};
    const struct {
        DerechosClientes d;
        int filas, sel;
        bool foco;
        AccionesClientes a;
    } casos[] = {
        {todos,
         0,
         0,
         false,
         {false, false, false, false, false, true, false, false,
          QStringLiteral("Enviar un correo")}},
        {todos,
         5,
         2,
         false,
         {false, false, false, false, false, true, false, false,
          QStringLiteral("Enviar un correo")}},
        {todos,
         5,
         2,
         true,
         {false, true, true, true, true, true, true, true,
          QStringLiteral("Enviar un correo a los clientes seleccionados")}},
        {ninguno,
         5,
         2,
         true,
         {false, false, true, true, false, false, true, true,
          QStringLiteral("Enviar un correo a los clientes seleccionados")}},
        {todos,
         5,
         1,
         true,
         {true, true, true, true, true, true, true, true,
          QStringLiteral("Enviar un correo al cliente seleccionado")}},
        {ninguno,
         5,
         1,
         true,
         {false, false, true, true, false, false, true, true,
          QStringLiteral("Enviar un correo al cliente seleccionado")}},
        {todos,
         5,
         0,
         true,
         {false, false, false, true, false, true, false, true, QStringLiteral("Enviar un correo")}},
    };
    for (const auto& c : casos)
        EXPECT_EQ(HabilitaAccionesClientes(c.d, c.filas, c.sel, c.foco), c.a)
            << c.filas << " " << c.sel << " " << c.foco;
}

TEST(PieClientes, CountWithThousands) {
    EXPECT_EQ(PieClientes(6), QStringLiteral("Clientes=6"));
    // Groups of three digits are split by commas; 6 has nothing to split.
    EXPECT_EQ(PieClientes(1234567), QStringLiteral("Clientes=1,234,567"));
}

// The frame is declared last and so destroyed first, while the message service and the databases
// that its factory uses still exist.
class FClientesTest : public ::testing::Test {
protected:
    void SetUp() override {
        clientes_test::creaTienda(m_dir / "tienda", m_dir / "registro");
        m_tienda = std::make_unique<Database>(m_sesion,
                                              QString::fromStdString((m_dir / "tienda").string()));
        m_registro = std::make_unique<Database>(
            m_sesion, QString::fromStdString((m_dir / "registro").string()));
        // The frame gets a factory and not a data object: it asks for the data of a store by
        // number, and each call makes a new one over the fixture's databases. The source for
        // orders is left empty.
        m_marco = std::make_unique<TfmeClientes>(
            [this](int tienda) {
                return std::make_unique<ClientesData>(*m_registro, *m_tienda, tienda);
            },
            TfmePedidos::FuenteDatos());
        m_marco->AsignaDerechos(QList<bool>(10, true));
        // Store 1 is loaded with the rights already in place, so every test starts with the grid
        // filled and the actions allowed.
        m_marco->IniciarClientes(1);
    }
    std::set<std::string> filas(const char* sql) {
        return clientes_test::filas(*m_tienda, QString::fromUtf8(sql));
    }
    // Gives the grid row of a padded key, or -1 when it is not listed. Tests ask for rows by key,
    // so they do not depend on how the list is sorted.
    int fila(const char* clave) {
        for (std::size_t i = 0; i < m_marco->Filas().size(); ++i)
            if (m_marco->Filas()[i].clave == QString::fromLatin1(clave))
                return static_cast<int>(i);
        return -1;
    }

    sa::test::TempDir m_dir;
    Session m_sesion{QStringLiteral("FClientesTest")};
    std::unique_ptr<Database> m_tienda;
    std::unique_ptr<Database> m_registro;
    sa::ui::ScriptedMessages m_cajas;
    std::unique_ptr<TfmeClientes> m_marco;
};

TEST_F(FClientesTest, GridListsTheCustomersWithTheirZone) {
    ASSERT_EQ(m_marco->Modelo()->rowCount(), 6);
    EXPECT_EQ(m_marco->Modelo()->index(0, 6).data().toString(),
              QStringLiteral("México-Jalisco-Guadalajara"));
    EXPECT_EQ(m_marco->Modelo()->headerData(2, Qt::Horizontal).toString(),
              QStringLiteral("Correo electrónico"));
    EXPECT_TRUE(m_marco->Accion(QStringLiteral("Detalle..."))->isEnabled());
    // Rights can change after the start and take effect at once. Detail and import go off; copying
    // needs no right and stays on.
    m_marco->AsignaDerechos(QList<bool>(10, false));
    EXPECT_FALSE(m_marco->Accion(QStringLiteral("Detalle..."))->isEnabled());
    EXPECT_FALSE(m_marco->AccionImportar()->isEnabled());
    EXPECT_TRUE(m_marco->Accion(QStringLiteral("Copiar"))->isEnabled());
}

TEST_F(FClientesTest, MailGoesToTheSelectedAsBlindCopies) {
    sa::ui::RecordingDesktop escritorio;
    // Beto has no mail address, so he is missing from the link while the other two are in it.
    m_marco->Selecciona({fila("    1"), fila("    2"), fila("    3")});
    m_marco->Correo();
    ASSERT_EQ(escritorio.opened().size(), 1);
    // The store is the visible recipient and the customers are blind copies, so they do not see
    // each other's addresses. The '&' of the body must become %26, as a bare one would begin
    // another field of the link.
    EXPECT_EQ(escritorio.opened().front().toString(QUrl::FullyEncoded),
              QStringLiteral("mailto:tienda@ejemplo.mx?bcc=ana@a.mx,carla@c.mx&subject=Aviso"
                             "&body=Hola%20%26%20adi%C3%B3s"));
    m_marco->Selecciona({fila("    2")});
    m_marco->Correo();
    EXPECT_EQ(m_cajas.last().text, QString::fromUtf8(clientes::kSinCorreoUno));
    // Still the one link from before: with no address to write to, a message is shown and no mail
    // is opened.
    EXPECT_EQ(escritorio.opened().size(), 1);
}

TEST_F(FClientesTest, DeleteFromTheFrameRefreshesTheGrid) {
    m_marco->Selecciona({fila("    3")});
    m_cajas.answer(Answer::Yes, QStringLiteral("Carla"));
    m_marco->Eliminar();
    EXPECT_EQ(m_marco->Modelo()->rowCount(), 5);
    // The grid is read again after the deletion, so the row is gone from the frame's list and not
    // just from the store.
    EXPECT_EQ(fila("    3"), -1);
    EXPECT_EQ(filas("SELECT CVE_CLIENTE, MOVIMIENTO FROM BCLIENTES"),
              std::set<std::string>{"    3|-"});
}

// An exception leaving an action would cross Qt's event loop and end the program;
// a failing action ends in the error box instead.
TEST_F(FClientesTest, AFailingActionEndsInAnErrorBoxWithoutLeavingTheAction) {
    // Replaces the export by one that fails, so the error travels the same way as a real one, from
    // inside the triggered action.
    m_marco->exporta = [](TfmeClientes&) -> bool { throw sa::Error("disk full"); };
    EXPECT_NO_THROW(m_marco->Accion(QStringLiteral("Guardar como"))->trigger());
    EXPECT_EQ(m_cajas.last().kind, sa::ui::MessageKind::Error);
    // The user gets the general text; the exception's own "disk full" is not what the box shows.
    EXPECT_EQ(m_cajas.last().text, sa::ui::kGenericErrorText);
}

TEST_F(FClientesTest, DetailGetsTheListAndTheSelectedCustomer) {
    QStringList claves;
    int actual = -1;
    // Takes the place of opening the window and keeps what it would have received: the keys of the
    // whole list, so that the navigator can walk it, and the position of the selected customer.
    m_marco->abreDetalle = [&](TfmeClientes&, const QStringList& c, int a) {
        claves = c;
        actual = a;
    };
    m_marco->Selecciona({fila("    4")});
    m_marco->Detalle();
    EXPECT_EQ(claves.size(), 6);
    EXPECT_EQ(actual, fila("    4"));
    EXPECT_EQ(m_marco->ClienteActual(), QStringLiteral("    4"));
    // Two selected rows are as good as none here: the detail needs one customer to begin with, and
    // the user is told so.
    m_marco->Selecciona({0, 1});
    m_marco->Detalle();
    EXPECT_EQ(m_cajas.last().text, QString::fromUtf8(clientes::kNoHaySeleccion));
}

TEST_F(FClientesTest, CopyAndExportHoldTheGridOnly) {
    m_marco->Selecciona({fila("    1")});
    m_marco->Copiar();
    // Seven columns separated by tabs. The three between mail and zone are empty for Ana but keep
    // their places, so pasted rows stay aligned.
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("    1\tAna\tana@a.mx\t\t\t\tMéxico-Jalisco-Guadalajara"));
    const auto archivo = m_dir / "clientes.csv";
    ExportaRejilla(*m_marco->Modelo(), {}, FormatoExportacion::Csv,
                   QString::fromStdString(archivo.string()), QStringLiteral("Clientes"));
    const std::string csv = sa::test::readFile(archivo);
    EXPECT_NE(csv.find("Cliente,Nombre,Correo electr\xC3\xB3nico"), std::string::npos);
    // Ana's password and access key are in CLIENTES but are not columns of the grid. Since the
    // export works from the grid's model, neither can reach the file; a new column would change
    // that.
    EXPECT_EQ(csv.find("secreto1"), std::string::npos);
    EXPECT_EQ(csv.find("anakey"), std::string::npos);
}

TEST_F(FClientesTest, SaveAsWritesTheSelectedCustomersInTheFormChosen) {
    m_marco->Selecciona({fila("    1"), fila("    3")});
    const QString archivo = QString::fromStdString((m_dir / "clientes.csv").string());
    ListSaveOffer ofrecido;
    // Answers the save dialog for as long as this object lives, so it must still exist when the
    // action is triggered. It also keeps the offer, to compare the file types shown to the user.
    ScopedListSaveDialog dialogo([&](QWidget*, const ListSaveOffer& oferta, bool) {
        ofrecido = oferta;
        return std::optional(ListSaveChoice{archivo, ListFormat::Netscape, false});
    });
    m_marco->Accion(QStringLiteral("Guardar como"))->trigger();
    EXPECT_EQ(ofrecido.filter, PeopleListOffer().filter);
    // The file begins with the UTF-8 byte order mark and has no heading row. The keys are quoted,
    // which keeps their leading spaces, and Carla's line ends in four commas: three empty columns
    // and an empty zone.
    EXPECT_EQ(sa::test::readFile(m_dir / "clientes.csv"),
              "\xEF\xBB\xBF"
              "\"    1\",Ana,ana@a.mx,,,,M\xC3\xA9xico-Jalisco-Guadalajara\r\n"
              "\"    3\",Carla,carla@c.mx,,,,\r\n");
}

TEST_F(FClientesTest, SearchWithoutRowsSaysSo) {
    // The factory returns no data object at all. The frame must accept that as an empty list, and
    // searching it ends in a message.
    TfmeClientes vacio([](int) { return nullptr; }, TfmePedidos::FuenteDatos());
    vacio.IniciarClientes(1);
    vacio.Buscar();
    EXPECT_EQ(m_cajas.last().text, QString::fromUtf8(clientes::kNoHayParaBuscar));
}

// Sends the text one key press at a time, as typing would, so the box can refuse single characters
// and replace its placeholder; setText would go around both. The key code is 0 because the
// character travels in the event's text. sendEvent returns after the event was handled, so the
// event may live on the stack.
void escribe(QWidget* caja, const QString& texto) {
    caja->setFocus();
    for (const QChar c : texto) {
        QKeyEvent pulsa(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(caja, &pulsa);
    }
}

class FClientesDetalleTest : public FClientesTest {
protected:
    std::unique_ptr<TfrmClientesDetalle> ventana(int actual,
                                                 int modo = TfrmClientesDetalle::kModoLista) {
        m_datos = std::make_unique<ClientesData>(*m_registro, *m_tienda, 1);
        // The window gets the grid's keys in the grid's order, so a row number from fila() is also
        // the customer's position in the window.
        QStringList claves;
        for (const FilaCliente& f : m_marco->Filas())
            claves << f.clave;
        return std::make_unique<TfrmClientesDetalle>(*m_datos, claves, actual, modo,
                                                     DerechosPedidos{}, TfmePedidos::FuenteDatos());
    }
    std::unique_ptr<ClientesData> m_datos;
};

// The window's own buttons save what it shows, as the user presses them: "A&plicar"
// keeps the window open, "&Aceptar" closes it; every field it edits is read back from
// the store with the customer's change-log entry.
TEST_F(FClientesDetalleTest, ItsButtonsStoreEveryFieldItEdits) {
    auto v = ventana(fila("    3"));
    // The search for buttons below skips hidden ones, and none is visible until the window is
    // shown.
    v->show();
    const auto boton = [&](const char* texto) {
        for (QPushButton* b : v->findChildren<QPushButton*>())
            if (b->text() == QString::fromUtf8(texto) && b->isVisible() && b->isEnabled())
                return b;
        // Reports the missing button by name and returns null, which the caller's ASSERT_NE turns
        // into the end of the test before any click. The cast gives both returns the same type, as
        // the lambda's deduced result requires.
        ADD_FAILURE() << "no button " << texto;
        return static_cast<QPushButton*>(nullptr);
    };
    escribe(v->CajaClave(), QStringLiteral("carlaweb"));
    escribe(v->CajaContrasena(), QStringLiteral("clave9"));
    escribe(v->CajaConfirmacion(), QStringLiteral("clave9"));
    // Selecting first makes the typed address replace the stored one; without it the new text
    // would be added to the old.
    v->CajaCorreo()->selectAll();
    escribe(v->CajaCorreo(), QStringLiteral("carla@ejemplo.mx"));
    v->CasillaSuspendido()->click();
    v->CasillaCredito()->click();
    v->CajaObservaciones()->setPlainText(QStringLiteral("Entregar por la tarde"));
    v->PonZona(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4"));
    QPushButton* aplicar = boton("A&plicar");
    ASSERT_NE(aplicar, nullptr);
    aplicar->click();
    // No message may appear, as one would mean that the check had failed. The text is asked for
    // when there is one, so that the failure says which.
    EXPECT_EQ(m_cajas.count(), 0u) << (m_cajas.count() ? m_cajas.last().text.toStdString() : "");
    EXPECT_TRUE(v->isVisible());
    EXPECT_EQ(filas("SELECT CVE_ACCESO, CONTRASENA, EMAIL, SUSPENDIDO, CREDITO, OBSERVACIONES, "
                    "CVE_NIVEL1_E, CVE_NIVEL2_E, CVE_NIVEL3_E FROM CLIENTES "
                    "WHERE CVE_CLIENTE='    3'"),
              std::set<std::string>{
                  "carlaweb|clave9|carla@ejemplo.mx|True|True|Entregar por la tarde|1|2|4"});
    EXPECT_EQ(filas("SELECT CVE_CLIENTE, MOVIMIENTO FROM BCLIENTES"),
              std::set<std::string>{"    3|*"});

    // A second round in the same window shows that it can go on editing after Aplicar. The second
    // click on the credit box undoes the first, hence "False" below.
    v->CajaObservaciones()->setPlainText(QStringLiteral("Sólo por la mañana"));
    v->CasillaCredito()->click();
    QPushButton* aceptar = boton("&Aceptar");
    ASSERT_NE(aceptar, nullptr);
    aceptar->click();
    EXPECT_EQ(v->result(), static_cast<int>(QDialog::Accepted));
    EXPECT_FALSE(v->isVisible());
    EXPECT_EQ(filas("SELECT CREDITO, OBSERVACIONES FROM CLIENTES WHERE CVE_CLIENTE='    3'"),
              std::set<std::string>{"False|Sólo por la mañana"});
}

TEST_F(FClientesDetalleTest, ShowsTheCustomerWithoutItsPassword) {
    auto v = ventana(fila("    1"));
    EXPECT_EQ(v->Dato(QStringLiteral("Nombre")), QStringLiteral("Ana"));
    EXPECT_EQ(v->Dato(QStringLiteral("Saldo")), QStringLiteral("100.00"));
    // 5.00 equals the 100.00 balance divided by the sample store's exchange rate of 20.0.
    EXPECT_EQ(v->Dato(QStringLiteral("Saldo en mon. ext.")), QStringLiteral("US$  5.00"));
    EXPECT_EQ(v->Dato(QStringLiteral("Estatus del cliente en Varo")), QStringLiteral("Activo"));
    EXPECT_EQ(v->CajaContrasena()->text(), QString::fromLatin1(clientes::kMarcador));
    EXPECT_EQ(v->CajaConfirmacion()->text(), QString::fromLatin1(clientes::kMarcador));
    EXPECT_EQ(v->CajaContrasena()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(v->CajaClave()->text(), QStringLiteral("anakey"));
    // The window names the place from the city outwards, the reverse of the grid's
    // "México-Jalisco-Guadalajara".
    EXPECT_EQ(v->CajaCiudad()->text(), QStringLiteral("Guadalajara - Jalisco - México"));
    EXPECT_EQ(v->EtiquetaRegion()->text(), QStringLiteral("Jalisco - México - Zonas"));
    // The window was not shown, so isVisible() would be false for every child; isVisibleTo tells
    // whether the navigator would appear along with it.
    EXPECT_TRUE(v->Navegador()->isVisibleTo(v.get()));
    EXPECT_FALSE(v->BotonAplicar()->isEnabled());
    EXPECT_TRUE(v->Intacto());
    auto unico = ventana(fila("    1"), TfrmClientesDetalle::kModoUnico);
    EXPECT_FALSE(unico->Navegador()->isVisibleTo(unico.get()));
}

TEST_F(FClientesDetalleTest, TypingReplacesThePlaceholderAndRefusedCharactersAreDropped) {
    auto v = ventana(fila("    1"));
    escribe(v->CajaContrasena(), QStringLiteral("n u@eva1"));
    // The first key press removes the placeholder, so nothing of it is left before "nueva1". The
    // space and the '@' of the typed text are refused one by one, without stopping the rest.
    EXPECT_EQ(v->CajaContrasena()->text(), QStringLiteral("nueva1"));
    EXPECT_FALSE(v->Intacto());
    EXPECT_TRUE(v->BotonAplicar()->isEnabled());
    escribe(v->CajaConfirmacion(), QStringLiteral("nueva1"));
    v->Aplicar();
    // Once applied, there is nothing left to save and the button goes off again.
    EXPECT_FALSE(v->BotonAplicar()->isEnabled());
    EXPECT_EQ(filas("SELECT CONTRASENA FROM CLIENTES WHERE CVE_CLIENTE='    1'"),
              std::set<std::string>{"nueva1"});
}

TEST_F(FClientesDetalleTest, FailedCheckFocusesTheBoxOnTheWebPage) {
    auto v = ventana(fila("    5"));
    escribe(v->CajaClave(), QStringLiteral("VisKey"));
    escribe(v->CajaContrasena(), QStringLiteral("secreto"));
    escribe(v->CajaConfirmacion(), QStringLiteral("secreto"));
    v->Aceptar();
    EXPECT_EQ(m_cajas.last().text, QString::fromUtf8(clientes::kClaveEnUso));
    // The clash is on the access key, so the window turns to the page that holds its box;
    // otherwise the focus would land where the user cannot see it.
    EXPECT_EQ(v->Paginas()->currentIndex(), 1);
    EXPECT_EQ(v->result(), 0);
    // Moving on is refused for the same reason as accepting, and the window stays on Elena.
    v->Navega(DetalleCliente::Movimiento::Siguiente);
    EXPECT_EQ(v->Detalle().Clave(), QStringLiteral("    5"));
    v->Cancelar();
    EXPECT_EQ(filas("SELECT CVE_ACCESO FROM CLIENTES WHERE CVE_CLIENTE='    5'"),
              std::set<std::string>{""});
}

TEST_F(FClientesDetalleTest, ZoneChoiceAndNavigationRefreshTheWindow) {
    auto v = ventana(fila("    5"));
    // Elena has no zone, so there is no place to show. isHidden looks at the box itself and works
    // although the window is not on screen.
    EXPECT_TRUE(v->CajaCiudad()->isHidden());
    v->PonZona(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4"));
    EXPECT_FALSE(v->CajaCiudad()->isHidden());
    EXPECT_FALSE(v->Intacto());
    v->Navega(DetalleCliente::Movimiento::Siguiente);
    EXPECT_EQ(v->Detalle().Clave(), QStringLiteral("MOSTR"));
    // The zone just chosen is pending for Elena, but untouched refers to the customer now shown,
    // and MOSTR has no edits.
    EXPECT_TRUE(v->Intacto());
    // The counter-sale customer does not get an access key, so its box is disabled.
    EXPECT_FALSE(v->CajaClave()->isEnabled());
    // Accepting on MOSTR also writes what is pending for Elena, the customer left behind. Her
    // entry is the single one in the log, as MOSTR was shown but not changed.
    v->Aceptar();
    EXPECT_EQ(v->result(), static_cast<int>(QDialog::Accepted));
    EXPECT_EQ(filas("SELECT CVE_NIVEL1_E, CVE_NIVEL3_E FROM CLIENTES WHERE CVE_CLIENTE='    5'"),
              std::set<std::string>{"1|4"});
    EXPECT_EQ(filas("SELECT CVE_CLIENTE, MOVIMIENTO FROM BCLIENTES"),
              std::set<std::string>{"    5|*"});
}

}  // namespace
