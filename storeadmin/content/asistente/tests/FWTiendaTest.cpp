// The new-store wizard under offscreen on an installation with a fixture ERP company:
// the forward path with its checks, the store created once, the folder reserved once,
// and what closing does with and without a created store.
#include "asistente/FLogotipo.h"
#include "asistente/FQuienesSomos.h"
#include "asistente/FWTienda.h"
#include "changelog/MBitacora.h"
#include "empresaerp/BloqueEmpresaVaro.h"
#include "empresaerp/GetRuta.h"
#include "erpfixture/ErpFixture.h"
#include "imagenes/FmeMostradorImagen.h"
#include "interfaz/Interfaz.h"
#include "messages/testing/ScriptedMessages.h"
#include "mkinstall/Installation.h"
#include "principal/MPrincipal.h"
#include "settings/StoreAdminIni.h"
#include "settings/StoreAdminRegistry.h"
#include "tabledb/TableDb.h"
#include "tareas/FmeDecidirTarea.h"
#include "testsupport/TestSupport.h"
#include "textos/FmeQuienesSomos.h"
#include "ui/Help.h"
#include "ui/testing/RecordingHelp.h"
#include "win/Registry.h"
#include "win/WinPaths.h"
#include "windowutils/WindowUtils.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>

#include <gtest/gtest.h>

using namespace sa::storeadmin;
using sa::test::TempDir;
namespace fs = std::filesystem;

namespace {

QString q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// A GIF of one pixel, byte by byte: header, screen of 1x1 with a two-colour table,
// the transparency extension, the image descriptor, the LZW data and the trailer.
const char kGif1x1[] =
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
    "\x21\xf9\x04\x01\x00\x00\x00\x00"
    "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00"
    "\x02\x02\x44\x01\x00\x3b";

// SetUp copies these from the build's own folder into the fixture's ERP folder, and asistente()
// counts on them being there when it turns the library update off.
const char* const kPila[] = {"libErpFiles.so", "libErpBase.so",      "libErpProc.so",
                             "libErpEnv.so",   "libErpLibShared.so", "libErpLink.so"};

// Each test gets an installation of its own: the store system in bin, the ERP program in varo and
// its company's data in varo/Empresa01. The tests drive the wizard through its public methods and
// its named child widgets, and read the outcome from the wizard, from the message boxes recorded
// in cajas, from the disk and from the principal module.
struct Asistente : ::testing::Test {
    // Declared first because the three paths after it are initialised from it.
    TempDir inst{"inst"};
    fs::path bin = inst / "bin";
    fs::path erp = inst / "varo";
    fs::path datos = inst / "varo/Empresa01";
    sa::ui::ScriptedMessages cajas;
    // The principal module gets the addresses of this member and the next, so both are declared
    // before it and outlive it.
    sa::changelog::TdtmBitacora bitacora;
    TdtmEliminar eliminar;
    std::unique_ptr<TdtmPrincipal> principal;
    // Owned by the fixture; the wizard only borrows the pointer that the connection function
    // returns.
    std::unique_ptr<TInterfaz> interfaz;

    void SetUp() override {
        // The installation comes first, because the principal module is opened on its bin folder
        // at the end of this method.
        sa::install::buildInstallation(
            {inst.path(), sa::test::buildBinDir(), sa::install::defaultDataDir(), false});
        fs::create_directories(erp);
        for (const char* nombre : kPila)
            fs::copy_file(sa::test::buildBinDir() / nombre, erp / nombre);
        // Builds the ERP company in datos, the folder that the tests later give to page 1 as the
        // company's data.
        sa::erpfixture::Options o;
        o.programDir = erp;
        o.dataDir = datos;
        sa::erpfixture::build(o);
        principal = std::make_unique<TdtmPrincipal>(q(bin));
        principal->PonBitacora(&bitacora);
        principal->PonEliminar(&eliminar);
        // Boxes shown while the installation was opened do not count, so a test can compare
        // cajas.count() with 0 or 1 directly.
        cajas.clear();
    }
    void TearDown() override {
        // The principal module has to go before the interface object. Left to the destructors the
        // order would be the reverse, since interfaz is declared after principal.
        principal.reset();
        interfaz.reset();
    }
    std::unique_ptr<TfrmWNuevaTienda> asistente() {
        auto w = std::make_unique<TfrmWNuevaTienda>(*principal);
        // The wizard's own connection is replaced by one whose object stays in the fixture, so a
        // test can decide when it is released.
        w->PonConectaVaro([this](short empresa, const QString& exe, const QString& bd) {
            // The new object is constructed before the assignment releases the old one. A test
            // that connects from a second wizard therefore has to reset interfaz in between, as
            // the last test does.
            interfaz = std::make_unique<TInterfaz>(empresa, exe.toStdString(), bd.toStdString(),
                                                   bin / "STOREADMIN.Ini");
            return interfaz.get();
        });
        // The fixture's program folder has this build's ERP libraries already.
        w->Bloque()->PonActualizaDlls({});
        return w;
    }
    // A design template in the installation; without a preview when `gif` is false.
    void plantilla(const std::string& nombre, bool gif, const std::string& texto) {
        // The text written to EsqQSomos.html differs from template to template, so a test can tell
        // from a store's copy which template it came from.
        const fs::path d = bin / "Plantillas" / nombre;
        fs::create_directories(d);
        // The three measures agree with each other: a logo 100 wide and 40 high has the proportion
        // 2.5.
        sa::test::writeFile(d / "estilo.ini", "[Estilo]\r\nDescripcion=" + nombre +
                                                  "\r\n[Proporciones]\r\nLogo=2.5\r\n"
                                                  "AltoLogo=40\r\nAnchoLogo=100\r\n");
        // The length is passed because the picture contains zero bytes, at which a conversion from
        // a plain literal would stop; the 1 taken off is the literal's terminator.
        if (gif)
            sa::test::writeFile(d / "preliminar.gif", std::string(kGif1x1, sizeof kGif1x1 - 1));
        sa::test::writeFile(d / "EsqQSomos.html", texto);
    }
    template <class T>
    T* hijo(QWidget& w, const char* nombre) {
        // ASSERT macros work only in functions that return nothing, so a missing child is reported
        // here by name and answered as null.
        auto* h = w.findChild<T*>(QString::fromLatin1(nombre));
        EXPECT_NE(h, nullptr) << nombre;
        return h;
    }
    // Pages 0-2 filled and passed: the wizard on page 3.
    void hastaPagina3(TfrmWNuevaTienda& w) {
        // A failed ASSERT in this method leaves only this method, not the test that called it. The
        // messages after the page checks give the last box's text, which is what the wizard
        // refused with.
        w.btnSiguienteClick();
        ASSERT_EQ(w.Pagina(), 1);
        w.Bloque()->PonDirExeVaro(q(erp));
        ASSERT_TRUE(w.Bloque()->VerificaRutaVaro(true));
        w.Bloque()->SeleccionaEmpresa(1);
        // Set after the company is selected, so the data folder is the fixture's whatever the
        // selection put in the edit.
        w.Bloque()->PonDirBdVaro(q(datos));
        w.btnSiguienteClick();
        ASSERT_EQ(w.Pagina(), 2) << (cajas.count() ? cajas.last().text.toStdString() : "");
        // The name and the e-mail are enough for page 2's check; its other fields stay as the
        // wizard offers them.
        hijo<QLineEdit>(w, "edtTienda")->setText(QStringLiteral("Ferretería del Centro"));
        hijo<QLineEdit>(w, "edtCorreoElectronico")->setText(QStringLiteral("a@b.mx"));
        w.btnSiguienteClick();
        ASSERT_EQ(w.Pagina(), 3) << (cajas.count() ? cajas.last().text.toStdString() : "");
    }
};

}  // namespace

TEST_F(Asistente, TheForwardPathChecksEachPageCreatesTheStoreOnceAndReopensItOnClosing) {
    auto w = asistente();
    w->btnSiguienteClick();
    ASSERT_EQ(w->Pagina(), 1);
    // No folders (the installation's ERP folder taken away): page 1 stays.
    w->Bloque()->PonDirExeVaro(QString());
    w->Bloque()->PonDirBdVaro(QString());
    w->btnSiguienteClick();
    EXPECT_EQ(w->Pagina(), 1);
    EXPECT_EQ(cajas.last().text, QStringLiteral("Favor de proporcionar la ruta de TOLVANE-VARO."));
    w->Bloque()->PonDirExeVaro(q(erp));
    ASSERT_TRUE(w->Bloque()->VerificaRutaVaro(true));
    w->Bloque()->SeleccionaEmpresa(1);
    w->Bloque()->PonDirBdVaro(q(datos));
    w->btnSiguienteClick();
    ASSERT_EQ(w->Pagina(), 2) << cajas.last().text.toStdString();
    // The currency list belongs to page 3 but must have entries by now, with the ERP company
    // connected on leaving page 1.
    EXPECT_GT(hijo<QComboBox>(*w, "cmbMonedas")->count(), 0);
    // No e-mail: page 2 stays and nothing is reserved.
    hijo<QLineEdit>(*w, "edtTienda")->setText(QStringLiteral("Ferretería del Centro"));
    w->btnSiguienteClick();
    EXPECT_EQ(w->Pagina(), 2);
    EXPECT_EQ(cajas.last().text,
              QStringLiteral("Favor de proporcionar su dirección de correo electrónico"));
    EXPECT_EQ(w->Reservada().numero, -1);
    hijo<QLineEdit>(*w, "edtCorreoElectronico")->setText(QStringLiteral("a@b.mx"));
    w->btnSiguienteClick();
    ASSERT_EQ(w->Pagina(), 3);
    // A copy, because Reservada() answers a reference to the wizard's own member and a later
    // comparison through it would compare the member with itself.
    const TiendaReservada reservada = w->Reservada();
    // 0 is a valid store number; -1 means that nothing is reserved.
    ASSERT_GE(reservada.numero, 0);
    EXPECT_TRUE(fs::is_directory(reservada.carpeta.toStdString()));
    // Back and forward again keeps the reservation.
    w->btnAnteriorClick();
    EXPECT_EQ(w->Pagina(), 2);
    w->btnSiguienteClick();
    ASSERT_EQ(w->Pagina(), 3);
    EXPECT_EQ(w->Reservada().numero, reservada.numero);

    // The refused checks above have already left boxes behind, so the creation is measured against
    // this count: it must add none.
    const auto antes = cajas.count();
    // The whole creation runs inside this call, and page 4 is already shown when it returns.
    w->btnSiguienteClick();
    ASSERT_EQ(w->Pagina(), 4) << cajas.last().text.toStdString();
    EXPECT_EQ(cajas.count(), antes);
    EXPECT_EQ(w->CreadaClave(), reservada.numero);
    // From here on there is no way back: the store exists, and the cancel button becomes the one
    // that finishes.
    EXPECT_FALSE(hijo<QPushButton>(*w, "btnAnterior")->isEnabled());
    EXPECT_EQ(hijo<QPushButton>(*w, "btnCancelar")->text(), QStringLiteral("&Finalizar"));
    // The tasks work on the new store; a successful first transmission shows page 5.
    ASSERT_NE(w->Tareas(), nullptr);
    EXPECT_EQ(w->Tareas()->Tareas().Tienda(), reservada.numero);
    // The publication callback is called directly with a store's name and its two addresses, so
    // page 5 can be reached without transmitting anything.
    w->Tareas()->Tareas().AlPublicar({QStringLiteral("Ferretería del Centro"),
                                      QStringLiteral("http://tienda.example/ferre"),
                                      QStringLiteral("http://tienda.example/admin")});
    EXPECT_EQ(w->Pagina(), 5);
    EXPECT_FALSE(hijo<QPushButton>(*w, "btnAnterior")->isEnabled());
    EXPECT_FALSE(hijo<QPushButton>(*w, "btnSiguiente")->isEnabled());
    EXPECT_TRUE(hijo<QPushButton>(*w, "btnCancelar")->isEnabled());
    // With a created store closing is no cancellation: the principal module leaves its creating
    // state and has the new store as the current one.
    w->close();
    EXPECT_FALSE(w->Cancelada());
    EXPECT_FALSE(principal->CreandoTienda);
    EXPECT_EQ(principal->TiendaActual(), reservada.numero);
    // The row is sought in the table again, so the name checked is the stored one and not what the
    // page's edit holds.
    ASSERT_TRUE(principal->BuscaTienda(reservada.numero));
    EXPECT_EQ(principal->tblTienda().field(QStringLiteral("NOMBRE_TIENDA")).asString(),
              QStringLiteral("Ferretería del Centro"));
}

TEST_F(Asistente, CancellingBeforeTheCreationAsksAndDeletesTheReservedFolder) {
    auto w = asistente();
    hastaPagina3(*w);
    // Kept as a copy, since the path is still needed after the wizard has closed and deleted the
    // folder.
    const QString carpeta = w->Reservada().carpeta;
    // The first close is answered with No: the wizard has to survive it with its folder intact, so
    // that the second close can ask again and go through.
    cajas.answer(sa::ui::Answer::No);
    w->close();
    EXPECT_FALSE(w->Cancelada());
    EXPECT_TRUE(fs::exists(carpeta.toStdString()));
    cajas.answer(sa::ui::Answer::Yes);
    w->close();
    EXPECT_EQ(cajas.last().text,
              QStringLiteral("¿Realmente desea cancelar la creación de la tienda?"));
    EXPECT_TRUE(w->Cancelada());
    EXPECT_FALSE(fs::exists(carpeta.toStdString()));
    EXPECT_EQ(w->CreadaClave(), -1);
}

TEST_F(Asistente, HelpOpensThePageOfTheStepShown) {
    // The help folder is global to the process, so it is set back to empty at the end of the test;
    // RecordingHelp notes the pages asked for in the order of the requests.
    sa::ui::setHelpProgramFolder(q(bin));
    sa::ui::RecordingHelp ayuda;
    auto w = asistente();
    auto* boton = hijo<QPushButton>(*w, "btnAyuda");
    boton->click();
    hastaPagina3(*w);
    boton->click();
    // F1 opens the page at the part of the focused button.
    w->show();
    // The key is sent to the button itself. A push button does not use F1, so the event goes on to
    // the dialog, which picks the part of the page from the button that has the focus.
    for (const char* nombre : {"btnLogotipo", "btnQuienesSomos"}) {
        hijo<QPushButton>(*w, nombre)->setFocus();
        QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QApplication::sendEvent(hijo<QPushButton>(*w, nombre), &f1);
    }
    // The first click falls on page 0 and the second on page 3, whose entries in kAyudaPaginas are
    // 70 and 101. The two F1 presses add the part for the logo and the part for the texts to page
    // 3's help.
    EXPECT_EQ(ayuda.pages(),
              (QStringList{"70.htm", "101.htm", "101.htm#Boton_logotipo", "101.htm#BotonTextos"}));
    cajas.answer(sa::ui::Answer::Yes);
    w->close();
    sa::ui::setHelpProgramFolder(QString());
}

// The wizard's help lists its steps as the wizard numbers them: the n-th step of the
// list is the page the wizard shows as "Paso n/4", linked to that page's help (the
// fourth, the tasks, is the tasks page's), and it promises no retry under a number the
// wizard does not keep.
TEST_F(Asistente, TheHelpListsTheStepsAsTheWizardNumbersThem) {
    sa::ui::setHelpProgramFolder(q(bin));
    sa::ui::RecordingHelp ayuda;
    auto w = asistente();
    auto* boton = hijo<QPushButton>(*w, "btnAyuda");
    auto* paso = hijo<QLabel>(*w, "lblPaso");
    QStringList pasos;
    w->btnSiguienteClick();
    ASSERT_EQ(w->Pagina(), 1);
    // The label is read and the help opened once on each page, so both lists grow together: the
    // n-th label belongs to the n-th help page.
    pasos << paso->text();
    boton->click();
    w->Bloque()->PonDirExeVaro(q(erp));
    ASSERT_TRUE(w->Bloque()->VerificaRutaVaro(true));
    w->Bloque()->SeleccionaEmpresa(1);
    w->Bloque()->PonDirBdVaro(q(datos));
    w->btnSiguienteClick();
    ASSERT_EQ(w->Pagina(), 2);
    pasos << paso->text();
    boton->click();
    hijo<QLineEdit>(*w, "edtTienda")->setText(QStringLiteral("Ferretería del Centro"));
    hijo<QLineEdit>(*w, "edtCorreoElectronico")->setText(QStringLiteral("a@b.mx"));
    w->btnSiguienteClick();
    ASSERT_EQ(w->Pagina(), 3);
    pasos << paso->text();
    boton->click();
    EXPECT_EQ(pasos, (QStringList{"Paso 1/4", "Paso 2/4", "Paso 3/4"}));
    QStringList paginas = ayuda.pages();
    // The test stops at page 3, because going further would create the store; the fourth step's
    // help page is therefore added from its constant. The complete list is 100, 104 and 101
    // followed by that page.
    paginas << QStringLiteral("%1.htm").arg(kAyudaTareas);

    QFile archivo(q(sa::install::defaultDataDir() / "help/merc15/70.htm"));
    ASSERT_TRUE(archivo.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(archivo.readAll());
    // Only the first numbered list of the page counts as the list of steps.
    const qsizetype desde = texto.indexOf(QStringLiteral("<ol>"));
    const qsizetype hasta = texto.indexOf(QStringLiteral("</ol>"), desde);
    ASSERT_GE(desde, 0);
    QStringList enlaces;
    // The piece before the first item is the list's own opening tag, and mid(1) drops it.
    for (const QString& item :
         texto.mid(desde, hasta - desde).split(QStringLiteral("<li>")).mid(1)) {
        // The capture stops at a quote or at #, so a link to a part of a page counts as the page.
        // An item that does not begin with a link contributes its first 20 characters instead,
        // which makes the comparison fail and shows which item it was.
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^<a href=\"([^\"#]+)")).match(item);
        enlaces << (m.hasMatch() ? m.captured(1) : item.left(20));
    }
    EXPECT_EQ(enlaces, paginas);
    EXPECT_FALSE(texto.contains(QStringLiteral("mismo número")));
    cajas.answer(sa::ui::Answer::Yes);
    w->close();
    sa::ui::setHelpProgramFolder(QString());
}

TEST_F(Asistente, CountryStateAndBusinessKindFollowEachOther) {
    auto w = asistente();
    auto* pais = hijo<QComboBox>(*w, "cmbCvePais");
    auto* estado = hijo<QComboBox>(*w, "dblckcmbCveEstado");
    auto* otroEstado = hijo<QLineEdit>(*w, "edtOtroEstado");
    // findData answers -1 for a missing value, and setCurrentIndex(-1) would only clear the
    // selection, so the values are checked before they are used.
    ASSERT_GE(pais->findData(484), 0);
    ASSERT_GE(estado->findData(33), 0);
    pais->setCurrentIndex(pais->findData(484));
    EXPECT_TRUE(estado->isEnabled());
    // State 33 is the one that goes with a country other than 484: choosing it moves the country
    // to 1000 and opens the free text. State 9 undoes both and also empties what was typed.
    estado->setCurrentIndex(estado->findData(33));
    EXPECT_EQ(pais->currentData().toInt(), 1000);
    EXPECT_TRUE(otroEstado->isEnabled());
    otroEstado->setText(QStringLiteral("Ontario"));
    estado->setCurrentIndex(estado->findData(9));
    EXPECT_EQ(pais->currentData().toInt(), 484);
    EXPECT_FALSE(otroEstado->isEnabled());
    EXPECT_TRUE(otroEstado->text().isEmpty());
    // Now from the country's side: 32 forces state 33 and locks the list, while the free text
    // opens. Returning to 484 brings back state 9.
    pais->setCurrentIndex(pais->findData(32));
    EXPECT_EQ(estado->currentData().toInt(), 33);
    EXPECT_FALSE(estado->isEnabled());
    EXPECT_TRUE(otroEstado->isEnabled());
    pais->setCurrentIndex(pais->findData(484));
    EXPECT_EQ(estado->currentData().toInt(), 9);

    auto* giro = hijo<QComboBox>(*w, "cmbCveGiro");
    auto* otroGiro = hijo<QLineEdit>(*w, "edtOtroGiro");
    // The kind that opens the free text is the last of the list, and the selection by count() - 1
    // below relies on it.
    EXPECT_EQ(giro->findData(QStringLiteral("099x000x000x0000")), giro->count() - 1);
    giro->setCurrentIndex(giro->count() - 1);
    EXPECT_TRUE(otroGiro->isEnabled());
    giro->setCurrentIndex(0);
    EXPECT_FALSE(otroGiro->isEnabled());
}

// Page 1 offers again what was typed for the last store, and its ERP folder.
TEST_F(Asistente, PageOneOffersTheDataTypedLast) {
    {
        // The inner block destroys the first wizard before the second is built, so whatever the
        // second one shows was read from what was kept.
        auto w = asistente();
        w->btnSiguienteClick();
        hijo<QLineEdit>(*w, "edtResponsable")->setText(QStringLiteral("Ana López"));
        hijo<QLineEdit>(*w, "edtRFC")->setText(QStringLiteral("LOAA800101AB1"));
        auto* pais = hijo<QComboBox>(*w, "cmbCvePais");
        pais->setCurrentIndex(pais->findData(484));
        auto* estado = hijo<QComboBox>(*w, "dblckcmbCveEstado");
        estado->setCurrentIndex(estado->findData(21));
        w->Bloque()->PonDirExeVaro(q(erp));
        ASSERT_TRUE(w->Bloque()->VerificaRutaVaro(true));
        // Next was not passed on page 1 and the creation is cancelled, yet the data typed must be
        // kept all the same.
        w->btnAnteriorClick();
        EXPECT_EQ(w->Pagina(), 0);
        cajas.answer(sa::ui::Answer::Yes);
        w->close();
    }
    auto w = asistente();
    w->btnSiguienteClick();
    EXPECT_EQ(hijo<QLineEdit>(*w, "edtResponsable")->text(), QStringLiteral("Ana López"));
    EXPECT_EQ(hijo<QLineEdit>(*w, "edtRFC")->text(), QStringLiteral("LOAA800101AB1"));
    EXPECT_EQ(hijo<QComboBox>(*w, "dblckcmbCveEstado")->currentData().toInt(), 21);
    EXPECT_EQ(hijo<QComboBox>(*w, "cmbCvePais")->currentData().toInt(), 484);
    // Only the beginning is compared, so a separator added at the end of the folder makes no
    // difference.
    EXPECT_TRUE(w->Bloque()->DirExeVaro().startsWith(q(erp)));
}

// Page 1 proposes the ERP folder registered on the machine when no store gave one, and
// its Next follows the folder's check.
TEST_F(Asistente, PageOneProposesTheRegisteredErpFolderAndNextFollowsItsCheck) {
    // No store gave a folder yet.
    StoreAdminIni(q(bin)).SetDirExeVaro(QString());
    // With the last store's folder emptied above, the registered one is the only one left to
    // propose.
    sa::win::setRegistryValue(sa::win::RootKey::LocalMachine, kLlaveAppPathsErp, "PATH",
                              sa::win::RegistryValue::string(erp.string()));
    auto w = asistente();
    auto* siguiente = hijo<QPushButton>(*w, "btnSiguiente");
    w->btnSiguienteClick();
    ASSERT_EQ(w->Pagina(), 1);
    // The proposal is checked on entering the page without any action of the user: Next is on and
    // no box was shown.
    EXPECT_TRUE(w->Bloque()->DirExeVaro().startsWith(q(erp)));
    EXPECT_TRUE(siguiente->isEnabled());
    EXPECT_EQ(cajas.count(), 0u) << cajas.last().text.toStdString();
    // A folder that is no ERP's: Next off until a good one is given.
    w->Bloque()->PonDirExeVaro(q(inst / "bin"));
    // The installation's bin exists, so the refusal comes from what the folder contains and not
    // from a missing path.
    EXPECT_FALSE(w->Bloque()->VerificaRutaVaro(true));
    EXPECT_FALSE(siguiente->isEnabled());
    EXPECT_EQ(cajas.last().text, QStringLiteral("No se encontró TOLVANE-VARO en esa ruta"));
    // The check governs Next on page 1 only: page 0 has it enabled again, and coming back to page
    // 1 turns it off because the folder is still the refused one.
    w->btnAnteriorClick();
    EXPECT_TRUE(siguiente->isEnabled());
    w->btnSiguienteClick();
    EXPECT_FALSE(siguiente->isEnabled());
    w->Bloque()->PonDirExeVaro(q(erp));
    EXPECT_TRUE(w->Bloque()->VerificaRutaVaro(true));
    EXPECT_TRUE(siguiente->isEnabled());
}

// Without any ERP folder known the check says so at once and Next stays off.
TEST_F(Asistente, WithoutAnyErpFolderPageOneSaysSoAndNextStaysOff) {
    // Neither a store gave one nor is one registered on the machine.
    StoreAdminIni(q(bin)).SetDirExeVaro(QString());
    // Both registry keys are emptied, since a folder found under either of them would be proposed.
    for (const char* llave : {kLlaveAppPathsErp, kLlaveAppPathsVaro})
        sa::win::setRegistryValue(sa::win::RootKey::LocalMachine, llave, "PATH",
                                  sa::win::RegistryValue::string(""));
    auto w = asistente();
    w->show();
    w->btnSiguienteClick();
    ASSERT_EQ(w->Pagina(), 1);
    EXPECT_TRUE(w->Bloque()->DirExeVaro().isEmpty());
    // Exactly one box: entering the page checks the folder once and does not repeat the warning.
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text, QStringLiteral("Favor de proporcionar la ruta de datos."));
    EXPECT_FALSE(hijo<QPushButton>(*w, "btnSiguiente")->isEnabled());
    // The owner's name gets the focus.
    EXPECT_EQ(w->focusWidget(), hijo<QLineEdit>(*w, "edtResponsable"));
    cajas.answer(sa::ui::Answer::Yes);
    w->close();
}

// Each refused check leaves the focus on the field it names.
TEST_F(Asistente, ARefusedCheckFocusesTheFieldItNames) {
    auto w = asistente();
    w->show();
    w->btnSiguienteClick();
    w->Bloque()->PonDirExeVaro(q(erp));
    ASSERT_TRUE(w->Bloque()->VerificaRutaVaro(true));
    w->Bloque()->SeleccionaEmpresa(1);
    // The company is selected and the program folder is good, so the data folder is the only thing
    // left to refuse. An empty path and, further down, one that does not exist must both lead to
    // the same edit.
    w->Bloque()->PonDirBdVaro(QString());
    w->btnSiguienteClick();
    EXPECT_EQ(w->Pagina(), 1);
    EXPECT_EQ(w->focusWidget(), static_cast<QWidget*>(w->Bloque()->edtDirTrabajoEmprSelec()));
    w->Bloque()->PonDirBdVaro(q(inst / "no-existe"));
    w->btnSiguienteClick();
    EXPECT_EQ(w->focusWidget(), static_cast<QWidget*>(w->Bloque()->edtDirTrabajoEmprSelec()));
    w->Bloque()->PonDirBdVaro(q(datos));
    w->btnSiguienteClick();
    ASSERT_EQ(w->Pagina(), 2);
    auto* nombre = hijo<QLineEdit>(*w, "edtTienda");
    auto* correo = hijo<QLineEdit>(*w, "edtCorreoElectronico");
    // Cleared explicitly, so that the check meets an empty name whatever the page proposed.
    nombre->clear();
    w->btnSiguienteClick();
    EXPECT_EQ(cajas.last().text, QStringLiteral("Favor de proporcionar el nombre de la tienda"));
    EXPECT_EQ(w->focusWidget(), nombre);
    nombre->setText(QStringLiteral("Ferretería del Centro"));
    // The name is filled in first because its refusal comes before the e-mail's; the text without
    // an at sign then has to be refused as an address.
    correo->setText(QStringLiteral("sin arroba"));
    w->btnSiguienteClick();
    EXPECT_EQ(w->focusWidget(), correo);
    EXPECT_EQ(w->Pagina(), 2);
    cajas.answer(sa::ui::Answer::Yes);
    w->close();
}

// The e-mail is kept as soon as its edit is left, and offered to the next new store.
TEST_F(Asistente, TheEmailTypedIsOfferedAgainToTheNextStore) {
    {
        auto w = asistente();
        hastaPagina3(*w);
        auto* correo = hijo<QLineEdit>(*w, "edtCorreoElectronico");
        // This differs from the address that passed page 2 in hastaPagina3. Finding it in the next
        // wizard shows that leaving the edit is enough to keep it, without another Next.
        correo->setText(QStringLiteral("ventas@ferreteria.mx"));
        // setText does not emit editingFinished, which a line edit sends on Enter or on losing the
        // focus, so it is emitted by hand.
        emit correo->editingFinished();
        cajas.answer(sa::ui::Answer::Yes);
        w->close();
    }
    auto w = asistente();
    // The second wizard is only on page 1, but page 2's edit exists already and must hold the
    // address.
    w->btnSiguienteClick();
    EXPECT_EQ(hijo<QLineEdit>(*w, "edtCorreoElectronico")->text(),
              QStringLiteral("ventas@ferreteria.mx"));
}

TEST_F(Asistente, ATemplateShowsItsPreviewAndOnceTheFolderIsReservedCopiesItsTexts) {
    plantilla("Azul", true, "Azul\r\n");
    plantilla("Roja", false, "Roja\r\n");
    auto w = asistente();
    auto* lista = hijo<QComboBox>(*w, "cmbEstiloPlantilla");
    auto* vista = hijo<QLabel>(*w, "imgPlantilla");
    ASSERT_EQ(lista->count(), 2);
    // Selected by text, so the test does not depend on the order in which the templates are
    // listed. Without a preview the template's name stays empty, which the check on
    // NombrePlantilla() below relies on.
    lista->setCurrentIndex(lista->findText(QStringLiteral("Roja")));
    EXPECT_EQ(cajas.last().text,
              QStringLiteral("No se encontró la plantilla en el directorio de imágenes"));
    EXPECT_EQ(cajas.last().caption, QStringLiteral("Mercalo2.0 Precaución"));
    EXPECT_TRUE(w->NombrePlantilla().isEmpty());
    lista->setCurrentIndex(lista->findText(QStringLiteral("Azul")));
    EXPECT_EQ(w->NombrePlantilla(), QStringLiteral("Azul"));
    EXPECT_FALSE(vista->pixmap().isNull());
    // The three values come from the template's estilo.ini: AltoLogo, AnchoLogo and Logo.
    EXPECT_EQ(w->Estilo().alto, 40);
    EXPECT_EQ(w->Estilo().ancho, 100);
    EXPECT_DOUBLE_EQ(w->Estilo().proporcion, 2.5);

    // Azul was chosen before any folder was reserved, so its texts have to arrive when the
    // reservation is made on leaving page 2.
    hastaPagina3(*w);
    const fs::path textos =
        fs::path(w->Reservada().carpeta.toStdString()) / "Plantillas/QuienesSomos/EsqQSomos.html";
    EXPECT_EQ(sa::test::readFile(textos), "Azul\r\n");
    sa::test::writeFile(textos, "editado\r\n");
    // Choosing the template again brings its texts back.
    lista->setCurrentIndex(lista->findText(QStringLiteral("Roja")));
    // Roja had to be chosen in between: Azul was already selected, and a combo box signals only a
    // change of index.
    lista->setCurrentIndex(lista->findText(QStringLiteral("Azul")));
    EXPECT_EQ(sa::test::readFile(textos), "Azul\r\n");
    EXPECT_FALSE(w->TextosCambiados());
}

// The logo dialog of a new store opens on the default logo that every new store gets
// with the installation's default pictures: no box about a missing picture.
TEST_F(Asistente, TheLogoDialogOfANewStoreOpensOnTheDefaultLogoWithoutABox) {
    auto w = asistente();
    // The checks inside the function would be skipped without a failure if the dialog were not
    // shown, so this flag proves that it was.
    bool mostrado = false;
    w->PonMuestraDialogo([&](QDialog& d) {
        if (auto* l = dynamic_cast<TfrmLogotipo*>(&d)) {
            mostrado = true;
            EXPECT_EQ(l->fmeImagen1()->Nombre(), QStringLiteral("LOGOTIPO.JPG"));
            EXPECT_FALSE(l->fmeImagen1()->Imagen().imagen.isNull());
        }
        return static_cast<int>(QDialog::Rejected);
    });
    hastaPagina3(*w);
    // The way to page 3 is not what is measured; only boxes that come from the logo dialog should
    // count.
    cajas.clear();
    w->btnLogotipoClick();
    EXPECT_TRUE(mostrado);
    EXPECT_EQ(cajas.count(), 0u) << cajas.last().text.toStdString();
    // The name is looked up without regard to case, because the file on disk may be spelled in
    // another case than the name the dialog shows.
    EXPECT_TRUE(sa::win::findNoCase(fs::path(w->Reservada().carpeta.toStdString()) / "Imagenes" /
                                    "LOGOTIPO.JPG"));
    cajas.answer(sa::ui::Answer::Yes);
    w->close();
}

// The logo and the informative texts chosen on page 3 are what the created store has.
TEST_F(Asistente, TheLogoAndTextsChosenOnPageThreeReachTheCreatedStore) {
    plantilla("Azul", true, "Azul\r\n");
    const fs::path logo = inst / "mi logo.png";
    // 120 by 40 is followed through the whole test: into Logotipo() after the dialog and into
    // ANCHO and ALTO of the created store's row.
    QImage imagen(120, 40, QImage::Format_RGB32);
    imagen.fill(Qt::darkBlue);
    ASSERT_TRUE(imagen.save(q(logo)));
    auto w = asistente();
    // One function serves both dialogs and tells them apart by their type. It does what a user
    // would do in each and answers the result that the modal run would have given.
    w->PonMuestraDialogo([&](QDialog& d) {
        if (auto* l = dynamic_cast<TfrmLogotipo*>(&d)) {
            EXPECT_EQ(l->windowTitle(), QStringLiteral("Logotipo de la tienda virtual"));
            l->fmeImagen1()->MuestraArchivo(q(logo), false);
            return static_cast<int>(QDialog::Accepted);
        }
        auto* t = dynamic_cast<TfrmQuienesSomos*>(&d);
        EXPECT_NE(t, nullptr);
        if (!t)
            return static_cast<int>(QDialog::Rejected);
        t->show();
        TfmeQuienesSomos* marco = t->fmeQuienesSomos1();
        EXPECT_EQ(marco->Indice(), 0);
        // Index 5 is the text kept in EsqQSomos.html, which here comes from the template: the
        // file's "Azul" and line end show in the memo as plain "Azul".
        marco->Selecciona(5);
        EXPECT_EQ(marco->Memo()->toPlainText(), QStringLiteral("Azul"));
        marco->Memo()->setPlainText(QStringLiteral("Somos una ferretería"));
        // Accepting is what saves the text being edited, as no other text is selected after the
        // change.
        t->accept();
        return t->result();
    });
    hastaPagina3(*w);
    const fs::path carpeta = w->Reservada().carpeta.toStdString();
    w->btnLogotipoClick();
    EXPECT_EQ(w->Logotipo().ancho, 120);
    EXPECT_EQ(w->Logotipo().alto, 40);
    EXPECT_TRUE(fs::exists(carpeta / "Imagenes" / w->Logotipo().nombre.toStdString()))
        << w->Logotipo().nombre.toStdString();
    w->btnQuienesSomosClick();
    EXPECT_TRUE(w->TextosCambiados());
    // The memo's accented letter is stored as an HTML entity and the line gets its end, so the
    // file differs from what was typed.
    EXPECT_EQ(sa::test::readFile(carpeta / "Plantillas/QuienesSomos/EsqQSomos.html"),
              "Somos una ferreter&iacute;a\r\n");

    w->btnSiguienteClick();
    ASSERT_EQ(w->Pagina(), 4) << cajas.last().text.toStdString();
    ASSERT_TRUE(principal->BuscaTienda(w->CreadaClave()));
    auto& t = principal->tblTienda();
    EXPECT_EQ(t.field(QStringLiteral("LOGOTIPO")).asString(), w->Logotipo().nombre);
    EXPECT_EQ(t.field(QStringLiteral("ANCHO")).asInteger(), 120);
    EXPECT_EQ(t.field(QStringLiteral("ALTO")).asInteger(), 40);
    // Trimmed because the stored value may carry padding.
    EXPECT_EQ(t.field(QStringLiteral("CVE_PLANTILLA")).asString().trimmed(),
              QStringLiteral("Azul"));
    // The creation puts the edited texts over the template's in Plantillas and removes the working
    // folder QuienesSomos afterwards.
    EXPECT_EQ(sa::test::readFile(carpeta / "Plantillas/EsqQSomos.html"),
              "Somos una ferreter&iacute;a\r\n");
    EXPECT_FALSE(fs::exists(carpeta / "Plantillas/QuienesSomos"));
}

// Every page has room for all its rows: a page taller than the dialog scrolls instead
// of squeezing its rows, and the buttons stay below the page.
TEST_F(Asistente, EveryPageKeepsItsRowsAtTheirHeightAndTheButtonsBelowIt) {
    auto w = asistente();
    // Centred as the main window shows it, on a screen lower than the tallest page.
    CentraSobreVentana(*w, nullptr);
    w->show();
    auto* paginas = hijo<QStackedWidget>(*w, "nbkWizCatProd");
    auto* siguiente = hijo<QPushButton>(*w, "btnSiguiente");
    // The names stand in the order of the pages, since the loop's index picks both the page and
    // its name.
    const char* const nombres[] = {"tshTiendaXAsociado",   "tshDireccionTienda", "tshTipoTienda",
                                   "tshPresentacionEnWEB", "tshDecidirTarea",    "tshVerTienda"};
    for (int i = 0; i < 6; ++i) {
        const char* nombre = nombres[i];
        SCOPED_TRACE(nombre);
        // The page is switched on the stack directly, so pages 4 and 5 can be measured without
        // passing any check or creating a store.
        paginas->setCurrentIndex(i);
        // A layout change is handled through posted events; without sending them now the heights
        // read below could still be those from before the switch.
        QCoreApplication::sendPostedEvents();
        QWidget* hoja = hijo<QWidget>(*w, nombre);
        ASSERT_NE(hoja, nullptr);
        EXPECT_GE(hoja->height(), hoja->minimumSizeHint().height());
        for (QWidget* campo : hoja->findChildren<QWidget*>()) {
            // Controls hidden on the page take no room, and labels are left out of the rule about
            // heights.
            if (!campo->isVisibleTo(hoja) || qobject_cast<QLabel*>(campo))
                continue;
            EXPECT_GE(campo->height(), campo->minimumSizeHint().height())
                << campo->objectName().toStdString();
        }
    }
    // The pages and the button have different parents, so both edges are converted to the wizard's
    // coordinates before they are compared; touching is allowed.
    const QPoint abajo = paginas->mapTo(w.get(), QPoint(0, paginas->height()));
    EXPECT_LE(abajo.y(), siguiente->mapTo(w.get(), QPoint(0, 0)).y());
    cajas.answer(sa::ui::Answer::Yes);
    w->close();
}

// Page 2 frames the affiliate key with the store's address on the transmission server
// that new stores get, and with no address at all while no server is set (the
// setting's "0"): the key never reads as part of "http://0/".
TEST_F(Asistente, PageTwoShowsTheServersAddressOrNoneWithoutAServer) {
    struct Caso {
        const char* servidor;  // nullptr: the setting missing
        const char* direccion;
    };
    for (const Caso& caso :
         {Caso{nullptr, ""}, Caso{"0", ""}, Caso{"tienda.example", "http://tienda.example/"}}) {
        SCOPED_TRACE(caso.servidor ? caso.servidor : "(none)");
        if (caso.servidor)
            StoreAdminIni(q(bin)).SetServidor(QString::fromLatin1(caso.servidor));
        auto w = asistente();
        // isVisible() is true only inside a window that is shown, so the checks on visibility
        // below need this.
        w->show();
        w->btnSiguienteClick();
        w->Bloque()->PonDirExeVaro(q(erp));
        ASSERT_TRUE(w->Bloque()->VerificaRutaVaro(true));
        w->Bloque()->SeleccionaEmpresa(1);
        w->Bloque()->PonDirBdVaro(q(datos));
        w->btnSiguienteClick();
        ASSERT_EQ(w->Pagina(), 2);
        auto* direccion = hijo<QLabel>(*w, "lblDirElecIdTiendaVirtual");
        const QString esperada = QString::fromLatin1(caso.direccion);
        EXPECT_EQ(direccion->text(), esperada);
        EXPECT_EQ(direccion->isVisible(), !esperada.isEmpty());
        EXPECT_TRUE(hijo<QLineEdit>(*w, "edtClaveAsociado")->isVisible());
        // Looks through the labels of all pages, tool tips included, because the address could
        // have been put together in more than one place.
        for (QLabel* etiqueta : w->findChildren<QLabel*>()) {
            EXPECT_FALSE(etiqueta->text().contains(QStringLiteral("http://0")))
                << etiqueta->objectName().toStdString();
            EXPECT_FALSE(etiqueta->toolTip().contains(QStringLiteral("http://0")))
                << etiqueta->objectName().toStdString();
        }
        // Nothing was reserved yet: the wizard goes without a question, and its ERP
        // connection with it (one company a process).
        w.reset();
        // The fixture's object outlives the wizard that borrowed it, so it is released here, after
        // the wizard and before the next case connects again.
        interfaz.reset();
    }
}
