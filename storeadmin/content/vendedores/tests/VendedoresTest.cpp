// The sellers over the posting's test store and fixture ERP company: the import of
// the ERP's sellers (twice, with an ERP failure part-way, with no records), the
// mapper's skip of deleted sellers, when the import is offered, the detail's cached
// work on the row, and the frame and window under offscreen.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>

#include <cstring>
#include <fstream>

#include "Escenario.h"
#include "interfaz/Interfaz.h"
#include "messages/testing/ScriptedMessages.h"
#include "rejilla/ListExport.h"
#include "tabledb/TableDb.h"
#include "testsupport/TestSupport.h"
#include "vendedores/EdicionVendedor.h"
#include "vendedores/FVendedores.h"
#include "vendedores/FVendedoresDetalle.h"
#include "vendedores/VendedoresData.h"

using namespace sa::storeadmin;
using namespace sa::tabledb;
using namespace posteo_test;
using sa::ui::Answer;

namespace {

// The fixture ERP's sellers file, failing when asked for the record after `antes`.
class FuenteQueFalla : public FuenteVendedores {
public:
    FuenteQueFalla(TInterfaz& erp, int antes) : m_real(erp), m_antes(antes) {}
    bool Abre() override { return m_real.Abre(); }
    const char* Registro() override { return m_real.Registro(); }
    // The count rises before the comparison, so `antes` is the number of records delivered before
    // the failure: with 1 the first record is read and the first advance throws, with 2 one
    // advance succeeds and the second throws.
    bool Siguiente() override {
        if (++m_leidos >= m_antes)
            throw InterfazError("Error de lectura en el archivo de vendedores de Varo");
        return m_real.Siguiente();
    }
    void Cierra() override { m_real.Cierra(); }

private:
    FuenteInterfaz m_real;
    int m_antes;
    int m_leidos = 0;
};

// Stands for a sellers file without records. The null record is never read by the import, which
// leaves as soon as Abre answers false.
class FuenteVacia : public FuenteVendedores {
public:
    bool Abre() override { return false; }
    const char* Registro() override { return nullptr; }
    bool Siguiente() override { return false; }
    void Cierra() override {}
};

// Records given by the test.
class FuenteFija : public FuenteVendedores {
public:
    // Good for one pass: opening does not go back to the first record. Registro may be called only
    // while the position is inside the list, so not after Siguiente has answered false.
    explicit FuenteFija(std::vector<std::string> registros) : m_registros(std::move(registros)) {}
    bool Abre() override { return !m_registros.empty(); }
    const char* Registro() override { return m_registros[m_actual].data(); }
    bool Siguiente() override { return ++m_actual < m_registros.size(); }
    void Cierra() override {}

private:
    std::vector<std::string> m_registros;
    std::size_t m_actual = 0;
};

// Gives each test its own folder, store and ERP connection, with the message boxes captured in
// `cajas` for the tests to inspect. The folder is declared before the paths that are built from
// it.
struct Vendedores : ::testing::Test {
    sa::test::TempDir dir{"vendedores"};
    Carpetas c{dir.path()};
    sa::ui::ScriptedMessages cajas;
    std::unique_ptr<Session> sesion;
    std::unique_ptr<Database> registro, tienda;
    std::unique_ptr<VendedoresData> datos;

    void SetUp() override {
        creaEscenario(c);
        conectaErp(c);
        // A fatal check here ends the setup, and the test body does not run without the ERP.
        ASSERT_TRUE(Interfaz && Interfaz->Conectado());
        sesion = std::make_unique<Session>(QStringLiteral("Prueba"));
        registro = std::make_unique<Database>(*sesion, c.q(c.registro()));
        tienda = std::make_unique<Database>(*sesion, c.q(c.tienda()));
        // Starts from no sellers, so the row counts in the tests are exactly what the test or the
        // import added.
        vacia(*tienda, "VENDEDORES");
        datos = std::make_unique<VendedoresData>(*registro, *tienda, kTienda, c.q(c.raiz));
    }
    // Goes from user to used: the data object has tables open on the databases, and the databases
    // were made on the session, so each must go before what it rests on.
    void TearDown() override {
        datos.reset();
        tienda.reset();
        registro.reset();
        sesion.reset();
        Interfaz.reset();
    }
    static void vacia(Database& bd, const char* tabla) {
        Table t(bd, QLatin1String(tabla));
        t.open();
        // Goes back to the first row after each deletion, so no step depends on where the cursor
        // stands once its row is gone.
        while (t.first())
            t.deleteRecord();
    }
    // Opens a table of its own, so the count comes from the store and not from the view the data
    // object keeps.
    int filas(const char* tabla) {
        Table t(*tienda, QLatin1String(tabla));
        t.open();
        return static_cast<int>(t.recordCount());
    }
    QVariant campoDe(const char* tabla, const QVariantList& clave, const char* campo) {
        Table t(*tienda, QLatin1String(tabla));
        t.open();
        // A missing row gives an invalid QVariant, which a test can tell apart from a row whose
        // field is empty.
        if (!t.findKey(clave))
            return QVariant();
        return t.value(QLatin1String(campo));
    }
    // The key must come padded to five places, as in "    5", because the lookups use that form.
    // No e-mail is given, and the name and password are fixed so that tests can see whether they
    // survived.
    void agregaVendedor(const char* clave, const char* acceso) {
        Table t(*tienda, QStringLiteral("VENDEDORES"));
        agrega(t, {{"CVE_VEND", QLatin1String(clave)},
                   {"NOMBRE", QStringLiteral("ANA")},
                   {"CVE_ACCESO", QLatin1String(acceso)},
                   {"CONTRASENA", QStringLiteral("guardada")},
                   {"SUSPENDIDO", false}});
    }
    // The stream is a temporary that closes at the end of the statement, so the settings are on
    // disk before the next line reads them. Each call replaces the whole file.
    void escribeIni(const char* texto) { std::ofstream(c.ini()) << texto; }
};

TEST_F(Vendedores, TheImportAddsTheErpSellersOnceAndMarksTheLog) {
    EXPECT_EQ(datos->Importa(), 2);
    EXPECT_EQ(filas("VENDEDORES"), 2);
    EXPECT_EQ(campoDe("VENDEDORES", {QStringLiteral("    1")}, "NOMBRE").toString(),
              QStringLiteral("Laura Méndez Ruiz"));
    EXPECT_EQ(campoDe("VENDEDORES", {QStringLiteral("    2")}, "CORREO").toString(),
              QStringLiteral("jorge.salas@ejemplo.mx"));
    EXPECT_FALSE(campoDe("VENDEDORES", {QStringLiteral("    2")}, "SUSPENDIDO").toBool());
    // One log row for two sellers: the import marks the table once, not seller by seller.
    EXPECT_EQ(filas("BVENDEDORES"), 1);
    EXPECT_EQ(cajas.count(), 0u);
    // Both sellers are present by now, so the second run reads them again and appends none.
    EXPECT_EQ(datos->Importa(), 0);
    EXPECT_EQ(filas("VENDEDORES"), 2);
}

TEST_F(Vendedores, AnErpFailurePartWayIsShownAsItselfAndTheSellersAddedAreLogged) {
    // With 1, the first seller is appended and the request for the second throws, which gives one
    // seller, one log row and one box.
    FuenteQueFalla fuente(*Interfaz, 1);
    EXPECT_EQ(datos->Importa(fuente), 1);
    EXPECT_EQ(filas("VENDEDORES"), 1);
    EXPECT_EQ(filas("BVENDEDORES"), 1);
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text,
              QStringLiteral("Error de lectura en el archivo de vendedores de Varo"));
    EXPECT_EQ(cajas.last().kind, sa::ui::MessageKind::Error);
    // The cursor is closed on the failure path too; left open, it would still be held on the
    // shared ERP object.
    EXPECT_FALSE(Interfaz->CursorAbierto());
}

TEST_F(Vendedores, AnErpFailureBeforeAnySellerLogsNothing) {
    // The first seller of the ERP file is already in the store, so the one record read before the
    // failure adds nothing. The count stays at 0 and the failure path skips the log.
    agregaVendedor("    1", "");
    FuenteQueFalla fuente(*Interfaz, 1);
    EXPECT_EQ(datos->Importa(fuente), 0);
    EXPECT_EQ(filas("BVENDEDORES"), 0);
    EXPECT_EQ(cajas.last().text,
              QStringLiteral("Error de lectura en el archivo de vendedores de Varo"));
}

TEST_F(Vendedores, AnEmptySellersFileSaysThereAreNoRecords) {
    FuenteVacia fuente;
    EXPECT_EQ(datos->Importa(fuente), 0);
    EXPECT_EQ(cajas.last().text,
              QStringLiteral("No existen registros en el catálogo de vendedores."));
    // A warning, where a read failure gives an error box: the kind as well as the text separates
    // an empty file from a broken one.
    EXPECT_EQ(cajas.last().kind, sa::ui::MessageKind::Warning);
    EXPECT_EQ(filas("BVENDEDORES"), 0);
}

TEST_F(Vendedores, DeletedAndPresentSellersAreNotImported) {
    agregaVendedor("   78", "");
    // Builds a 105-character record: key in places 0 to 4, status in 5, name from 6 and e-mail
    // from 45. The key must have exactly five characters, or everything after it shifts; a name
    // has 39 places before it would run into the e-mail.
    auto registro = [](const char* clave, char estatus, const char* nombre, const char* correo) {
        std::string r(105, ' ');
        r.replace(0, 5, clave);
        r[5] = estatus;
        r.replace(6, std::strlen(nombre), nombre);
        r.replace(45, std::strlen(correo), correo);
        return r;
    };
    // One record for each outcome: 77 is marked deleted and skipped, 78 is present and keeps its
    // stored name, 79 is new and is the only one counted.
    FuenteFija fuente({registro("   77", 'B', "BORRADO", "b@ejemplo.mx"),
                       registro("   78", 'A', "YA ESTA", "y@ejemplo.mx"),
                       registro("   79", 'A', "PABLO", "pablo@ejemplo.mx")});
    EXPECT_EQ(datos->Importa(fuente), 1);
    EXPECT_FALSE(campoDe("VENDEDORES", {QStringLiteral("   77")}, "NOMBRE").isValid());
    EXPECT_EQ(campoDe("VENDEDORES", {QStringLiteral("   78")}, "NOMBRE").toString(),
              QStringLiteral("ANA"));
    EXPECT_EQ(campoDe("VENDEDORES", {QStringLiteral("   79")}, "CORREO").toString(),
              QStringLiteral("pablo@ejemplo.mx"));
    EXPECT_EQ(filas("BVENDEDORES"), 1);
    EXPECT_EQ(cajas.count(), 0u);
}

TEST_F(Vendedores, TheImportIsOfferedOnlyForARealErpOfVersionThreeOrLater) {
    struct Caso {
        const char* ini;
        bool permitida;
    };
    // The cases sit around the limit: no setting falls back to 25, 25 is below, 30 is just enough
    // and 31 is above. The last two show that the 2.5 buffer setting refuses version 30 when it is
    // 1 and not when it is 0.
    const Caso casos[] = {
        {"", false},
        {"[TOLVANE_VARO]\r\nVERSIONREAL=25\r\n", false},
        {"[TOLVANE_VARO]\r\nVERSIONREAL=30\r\n", true},
        {"[TOLVANE_VARO]\r\nVERSIONREAL=31\r\n", true},
        {"[TOLVANE_VARO]\r\nVERSIONREAL=30\r\nBUFFERVARO25=1\r\n", false},
        {"[TOLVANE_VARO]\r\nVERSIONREAL=30\r\nBUFFERVARO25=0\r\n", true},
    };
    for (const Caso& k : casos) {
        escribeIni(k.ini);
        EXPECT_EQ(ImportacionPermitida(c.q(c.raiz)), k.permitida) << k.ini;
    }
}

TEST_F(Vendedores, AnUntouchedDetailWritesAndLogsNothing) {
    agregaVendedor("    5", "anav");
    EdicionVendedor e(*datos, QStringLiteral("    5"));
    DatosAcceso d;
    d.clave = QStringLiteral("otra");
    // The last argument says untouched, so the different key and the suspension passed in are both
    // ignored, and accepting still answers true.
    EXPECT_TRUE(e.Acepta(d, true, false));
    EXPECT_EQ(campoDe("VENDEDORES", {QStringLiteral("    5")}, "CVE_ACCESO").toString(),
              QStringLiteral("anav"));
    EXPECT_EQ(filas("BVENDEDORES"), 0);
}

TEST_F(Vendedores, AChangedKeyIsSavedWithTheStoredPasswordAndLogged) {
    agregaVendedor("    5", "anav");
    EdicionVendedor e(*datos, QStringLiteral("    5"));
    DatosAcceso d;
    d.clave = QStringLiteral("anaNueva");
    // The placeholder in both boxes means the password was left alone, so the stored one must
    // survive while key, e-mail and suspension change.
    d.contrasena = d.confirmacion = QString::fromLatin1(accesoweb::kMarcador);
    d.correo = QStringLiteral("ana@ejemplo.mx");
    ASSERT_TRUE(e.Acepta(d, true, true));
    EXPECT_EQ(campoDe("VENDEDORES", {QStringLiteral("    5")}, "CVE_ACCESO").toString(),
              QStringLiteral("anaNueva"));
    EXPECT_EQ(campoDe("VENDEDORES", {QStringLiteral("    5")}, "CONTRASENA").toString(),
              QStringLiteral("guardada"));
    EXPECT_TRUE(campoDe("VENDEDORES", {QStringLiteral("    5")}, "SUSPENDIDO").toBool());
    EXPECT_EQ(filas("BVENDEDORES"), 1);
}

TEST_F(Vendedores, AKeyOfACustomerInAnotherCaseIsRefused) {
    agregaVendedor("    5", "anav");
    // Access keys are shared between customers and sellers and compared without regard to case:
    // "Cliente1" of a customer blocks "CLIENTE1" for a seller.
    cambia(*tienda, "CLIENTES", {QStringLiteral("    1")},
           {{"CVE_ACCESO", QStringLiteral("Cliente1")}});
    EdicionVendedor e(*datos, QStringLiteral("    5"));
    DatosAcceso d;
    d.clave = QStringLiteral("CLIENTE1");
    d.contrasena = d.confirmacion = QStringLiteral("segura");
    EXPECT_FALSE(e.Acepta(d, false, true));
    EXPECT_EQ(
        cajas.last().text,
        QStringLiteral("La clave de acceso a la tienda virtual que escribió ya está en uso."));
    EXPECT_EQ(filas("BVENDEDORES"), 0);
}

TEST_F(Vendedores, TheFrameOffersTheImportByVersionAndRight) {
    agregaVendedor("    5", "anav");
    struct Caso {
        const char* ini;
        bool derecho;
        bool activa;
    };
    // The import needs both conditions: the first case meets them, the second lacks the right and
    // the third lacks the version.
    const Caso casos[] = {{"[TOLVANE_VARO]\r\nVERSIONREAL=30\r\n", true, true},
                          {"[TOLVANE_VARO]\r\nVERSIONREAL=30\r\n", false, false},
                          {"", true, false}};
    for (const Caso& k : casos) {
        escribeIni(k.ini);
        // The frame calls this source when it starts and owns the object it gets, separate from
        // the fixture's. The settings are written before that, so the frame finds those of the
        // case.
        TfmeVendedores marco(
            [this](int n) {
                return std::make_unique<VendedoresData>(*registro, *tienda, n, c.q(c.raiz));
            },
            TfmePedidos::FuenteDatos{});
        // Nine places, as in the frame's enum: detail is 0, import 1, the orders take 2 to 7 and
        // mail is 8.
        QList<bool> derechos(9, true);
        derechos[TfmeVendedores::DerImportar] = k.derecho;
        marco.AsignaDerechos(derechos);
        marco.IniciarVendedores(kTienda);
        EXPECT_EQ(marco.AccionImportar()->isEnabled(), k.activa) << k.ini << k.derecho;
        EXPECT_TRUE(marco.Accion(QStringLiteral("Detalle..."))->isEnabled());
        EXPECT_EQ(marco.Modelo()->item(0, 0)->text(), QStringLiteral("    5"));
    }
}

TEST_F(Vendedores, SaveAsWritesTheWholeListForOutlook) {
    agregaVendedor("    5", "anav");
    TfmeVendedores marco(
        [this](int n) {
            return std::make_unique<VendedoresData>(*registro, *tienda, n, c.q(c.raiz));
        },
        TfmePedidos::FuenteDatos{});
    marco.AsignaDerechos(QList<bool>(9, true));
    marco.IniciarVendedores(kTienda);
    const auto archivo = c.raiz / "vendedores.csv";
    ListSaveOffer ofrecido;
    // Replaces the save dialog while in scope: it keeps what the frame offered and answers with a
    // path and the Outlook format, so the action runs without a user.
    ScopedListSaveDialog dialogo([&](QWidget*, const ListSaveOffer& oferta, bool) {
        ofrecido = oferta;
        return std::optional(
            ListSaveChoice{QString::fromStdString(archivo.string()), ListFormat::Outlook, true});
    });
    marco.Accion(QStringLiteral("Guardar como"))->trigger();
    EXPECT_EQ(ofrecido.defaultExt, QStringLiteral("csv"));
    // The file starts with the UTF-8 byte order mark and ends its lines in CR LF. The key is
    // quoted with its leading blanks kept, and the seller without e-mail leaves an empty last
    // field after the comma.
    EXPECT_EQ(sa::test::readFile(archivo),
              "\xEF\xBB\xBF"
              "Vendedor,Nombre,Correo Electr\xC3\xB3nico\r\n"
              "\"    5\",ANA,\r\n");
}

// The window's own buttons save what it shows: "A&plicar" keeps it open, "&Aceptar"
// closes it; every field it edits is read back from the store.
TEST_F(Vendedores, TheWindowsButtonsStoreEveryFieldItEdits) {
    agregaVendedor("    5", "anav");
    // The empty braces are an orders source that gives nothing, so the window works without its
    // orders page.
    TfrmVendedoresDetalle w(*datos, QStringLiteral("    5"), {}, QList<bool>(9, true));
    w.show();
    // Sends key events instead of calling setText, because only user input raises textEdited and
    // so touches the window. Everything is selected first, so the first character replaces the old
    // text; an empty text would leave the box as it was.
    const auto teclea = [](QLineEdit* caja, const QString& texto) {
        caja->setFocus();
        caja->selectAll();
        for (const QChar ch : texto) {
            QKeyEvent tecla(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(caja, &tecla);
        }
    };
    QPushButton* aceptar = nullptr;
    // The window gives no access to this button, so it is found by its caption, in which the
    // ampersand of the shortcut counts.
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("&Aceptar"))
            aceptar = b;
    ASSERT_NE(aceptar, nullptr);
    teclea(w.Correo(), QStringLiteral("ana@ventas.mx"));
    teclea(w.Acceso(), QStringLiteral("anaventas"));
    teclea(w.Contrasena(), QStringLiteral("clave5"));
    teclea(w.Confirmar(), QStringLiteral("clave5"));
    w.Suspendido()->click();
    ASSERT_TRUE(w.Aplicar()->isEnabled());
    w.Aplicar()->click();
    EXPECT_EQ(cajas.count(), 0u) << (cajas.count() ? cajas.last().text.toStdString() : "");
    // Apply stores the fields but must not close the window, which is used again below.
    EXPECT_TRUE(w.isVisible());
    const QVariantList clave{QStringLiteral("    5")};
    EXPECT_EQ(campoDe("VENDEDORES", clave, "CORREO").toString(), QStringLiteral("ana@ventas.mx"));
    EXPECT_EQ(campoDe("VENDEDORES", clave, "CVE_ACCESO").toString(), QStringLiteral("anaventas"));
    EXPECT_EQ(campoDe("VENDEDORES", clave, "CONTRASENA").toString(), QStringLiteral("clave5"));
    EXPECT_TRUE(campoDe("VENDEDORES", clave, "SUSPENDIDO").toBool());

    // The second click takes the suspension off again, and the password boxes are not typed in.
    // The stored password must therefore still be the one applied before, although the boxes held
    // the placeholder.
    w.Suspendido()->click();
    teclea(w.Correo(), QStringLiteral("ana@tienda.mx"));
    aceptar->click();
    EXPECT_EQ(w.result(), static_cast<int>(QDialog::Accepted));
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(campoDe("VENDEDORES", clave, "CORREO").toString(), QStringLiteral("ana@tienda.mx"));
    EXPECT_FALSE(campoDe("VENDEDORES", clave, "SUSPENDIDO").toBool());
    EXPECT_EQ(campoDe("VENDEDORES", clave, "CONTRASENA").toString(), QStringLiteral("clave5"));
}

TEST_F(Vendedores, TheWindowShowsThePlaceholderAndAppliesATypedPassword) {
    agregaVendedor("    5", "anav");
    TfrmVendedoresDetalle w(*datos, QStringLiteral("    5"), {}, QList<bool>(9, true));
    EXPECT_EQ(w.Contrasena()->text(), QStringLiteral("**********"));
    EXPECT_EQ(w.Contrasena()->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(w.Aplicar()->isEnabled());
    for (QLineEdit* e : {w.Contrasena(), w.Confirmar()}) {
        // setText does not raise textEdited, so the signal is sent by hand; without it the window
        // would stay untouched and accepting would write nothing.
        e->setText(QStringLiteral("nueva1"));
        emit e->textEdited(e->text());
    }
    ASSERT_TRUE(w.Acepta(true));
    EXPECT_EQ(campoDe("VENDEDORES", {QStringLiteral("    5")}, "CONTRASENA").toString(),
              QStringLiteral("nueva1"));
    // After applying, the store has the new password while the box is back to the placeholder and
    // the touched mark is down, ready for another edit.
    EXPECT_EQ(w.Contrasena()->text(), QStringLiteral("**********"));
    EXPECT_FALSE(w.Tocado());
}

}  // namespace
