/*
 * Drives four widgets without a user: the folder edit, the link label, the about box and the block
 * that picks an ERP folder and a company. Input arrives as Qt events sent straight to a widget or
 * as calls on it, and the outcome is read back from texts, enabled states and recorded callbacks.
 * Where a box may appear, a ScriptedMessages object is set up before the call that could show it,
 * and lambdas take the place of the folder browser, the opener and the ERP version reader. The
 * company tests that need an ERP first build a fixture one in a temporary folder.
 */
#include "empresaerp/BloqueEmpresaVaro.h"
#include "empresaerp/FAcercaDe.h"
#include "empresaerp/GetRuta.h"
#include "empresaerp/UrlLabel.h"

#include "InstalacionPrueba.h"
#include "messages/testing/ScriptedMessages.h"
#include "mkinstall/Installation.h"
#include "settings/StoreAdminRegistry.h"
#include "ui/DesktopOpener.h"
#include "win/Registry.h"

#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
using namespace sa::storeadmin;
using pruebas::q;

namespace {

// ---- the folder edit ----------------------------------------------------------------

struct Ventana {
    // Parent and owner of both edits: it deletes them when it is destroyed, so the raw pointers
    // below need no delete.
    QWidget ventana;
    TGetRuta* ruta = new TGetRuta(&ventana);
    QLineEdit* otro = new QLineEdit(&ventana);
    Ventana() {
        ruta->setGeometry(10, 10, 200, 22);
        otro->setGeometry(10, 40, 200, 22);
        ventana.show();
        // The edit starts as the focus widget of the window, so leaving it in sale() is a
        // plausible step.
        ruta->setFocus();
    }
    // Sends the focus-out event directly, so the edit's handling has finished when this returns
    // and does not depend on the window system activating the window. The event alone does not
    // move the focus widget.
    void sale() {
        // Leaving the edit as a user does: the focus goes elsewhere.
        QFocusEvent salida(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(ruta, &salida);
    }
};

// An existing folder gains one "/" and one that already ends in it is not given a second. A
// missing folder and an empty text stay exactly as typed.
TEST(FolderEdit, LeavingAddsTheSeparatorOnlyWhenTheFolderExists) {
    sa::test::TempDir dir{"ruta"};
    const QString existe = q(dir.path());
    const struct {
        QString escrito, queda;
    } casos[] = {
        {existe, existe + "/"},
        {existe + "/", existe + "/"},
        {existe + "/no-existe", existe + "/no-existe"},
        {QString(), QString()},
    };
    for (const auto& c : casos) {
        // A new window per case keeps the text and focus of one case out of the next.
        Ventana v;
        v.ruta->setText(c.escrito);
        v.sale();
        EXPECT_EQ(v.ruta->text(), c.queda) << c.escrito.toStdString();
    }
}

// Goes through the three outcomes in order: empty text, missing folder, existing folder. The two
// refusals differ in the message they leave in `mensaje`.
TEST(FolderEdit, EsRutaValidaAnswersWithTheTextToShow) {
    sa::test::TempDir dir{"ruta"};
    Ventana v;
    QString mensaje;
    // The focus is moved away first, so the check below would notice a refusal that pulls it back
    // to the edit.
    v.otro->setFocus();
    EXPECT_FALSE(v.ruta->EsRutaValida(mensaje));
    EXPECT_EQ(mensaje, "No existe la ruta de datos");
    EXPECT_FALSE(v.ruta->hasFocus());  // an empty edit keeps the focus where it was

    v.ruta->setText(q(dir / "falta"));
    EXPECT_FALSE(v.ruta->EsRutaValida(mensaje));
    EXPECT_EQ(mensaje, QString::fromUtf8("Ruta de directorio inválida"));

    v.ruta->setText(q(dir.path()));
    EXPECT_TRUE(v.ruta->EsRutaValida(mensaje));
    // Acceptance also rewrites the edit: the folder typed without a separator now ends in "/".
    EXPECT_EQ(v.ruta->text(), q(dir.path()) + "/");
}

// A lambda plays the browser: it records the folder it is started from and returns `respuesta`,
// where an empty string means that nothing was chosen.
TEST(FolderEdit, F2BrowsesFromTheTextAndTakesTheChosenFolderOrPutsTheTextBack) {
    sa::test::TempDir dir{"ruta"};
    Ventana v;
    QString inicio;
    QString respuesta = q(dir / "elegida");
    v.ruta->SetNavegador([&](QWidget*, const QString& desde) {
        inicio = desde;
        return respuesta;
    });
    // Counts the notices of a choice. It has to stay at 1 after the cancelled browse further down.
    int elegidas = 0;
    v.ruta->AlElegir([&] { ++elegidas; });
    v.ruta->setText(q(dir.path()) + "/");
    // Both halves of the key stroke are sent, as a keyboard does. The count of 1 below then also
    // shows that one stroke browses once, not on press and again on release.
    QKeyEvent pulsa(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    QKeyEvent suelta(QEvent::KeyRelease, Qt::Key_F2, Qt::NoModifier);
    QCoreApplication::sendEvent(v.ruta, &pulsa);
    QCoreApplication::sendEvent(v.ruta, &suelta);
    // The edit held the folder with a trailing "/", but the browser is started from it without
    // that separator.
    EXPECT_EQ(inicio, q(dir.path()));
    EXPECT_EQ(v.ruta->text(), q(dir / "elegida") + "/");
    EXPECT_EQ(elegidas, 1);

    respuesta.clear();  // cancelled
    v.ruta->SetNavegador([&](QWidget*, const QString&) { return respuesta; });
    // The button is the second way into the browser, so the cancel is tested through it rather
    // than through F2.
    v.ruta->Boton()->click();
    // A cancel puts the text back without its separator: the edit held "elegida/" before the click
    // and holds "elegida" after it.
    EXPECT_EQ(v.ruta->text(), q(dir / "elegida"));
    EXPECT_EQ(elegidas, 1);
}

TEST(FolderEdit, TheButtonStandsAtTheRightEdgeAndFollowsTheEnabledState) {
    Ventana v;
    // Lets pending show and layout events be delivered before positions are measured.
    QCoreApplication::processEvents();
    const QRect r = v.ruta->geometry();
    // The button sits outside the edit, touching its right side. With the edit at 10, 10 and 200
    // by 22, the button is at 210, 10 and 22 by 23.
    EXPECT_EQ(v.ruta->Boton()->geometry(), QRect(r.x() + r.width(), r.y(), 22, r.height() + 1));
    EXPECT_TRUE(v.ruta->Boton()->isVisible());
    EXPECT_EQ(v.ruta->Boton()->toolTip(), "F2 - Ayuda para buscar directorio");
    // Only the edit is disabled and enabled here; the button has to follow without being told.
    v.ruta->setEnabled(false);
    EXPECT_FALSE(v.ruta->Boton()->isEnabled());
    v.ruta->setEnabled(true);
    EXPECT_TRUE(v.ruta->Boton()->isEnabled());
}

// ---- the link label -------------------------------------------------------------------

TEST(LinkLabel, AClickRunsTheLabelsHandlerFirstThenOpensTheCaption) {
    TUrlLabel etiqueta(QStringLiteral("http://www.ejemplo.com"));
    etiqueta.resize(200, 20);
    // Both callbacks write to the same list, so the comparison below checks their order as well as
    // that each ran once.
    std::vector<QString> orden;
    etiqueta.AlHacerClic([&] { orden.push_back("clic"); });
    etiqueta.SetAbridor([&](const QString& d) {
        orden.push_back(d);
        return true;
    });
    const QPointF punto(5, 5);
    // The last button argument is the state after the event: the left button is down after the
    // press and no button is down after the release.
    QMouseEvent pulsa(QEvent::MouseButtonPress, punto, etiqueta.mapToGlobal(punto), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent suelta(QEvent::MouseButtonRelease, punto, etiqueta.mapToGlobal(punto),
                       Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&etiqueta, &pulsa);
    QCoreApplication::sendEvent(&etiqueta, &suelta);
    EXPECT_EQ(orden, (std::vector<QString>{"clic", "http://www.ejemplo.com"}));
    EXPECT_TRUE(etiqueta.font().underline());
    EXPECT_EQ(etiqueta.cursor().shape(), Qt::PointingHandCursor);
}

namespace {

// Clicks at 5, 5 in the widget's own coordinates. The caller gives the widget a size that contains
// this point before calling.
void clic(QWidget& w) {
    const QPointF punto(5, 5);
    QMouseEvent pulsa(QEvent::MouseButtonPress, punto, w.mapToGlobal(punto), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent suelta(QEvent::MouseButtonRelease, punto, w.mapToGlobal(punto), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &pulsa);
    QCoreApplication::sendEvent(&w, &suelta);
}

}  // namespace

// A label's caption may come from a setting or the web store: every label opens
// through the guard, which lets only web and mail addresses through and says so when
// it refuses.
TEST(LinkLabel, EveryLabelOpensThroughTheGuardedOpener) {
    std::vector<QUrl> abiertas;
    // Catches what would reach the desktop for as long as this object lives, so no program is
    // started. The labels below get no opener of their own, which makes them use their default
    // one.
    sa::ui::ScopedDesktopHandler escritorio([&](const QUrl& u) {
        abiertas.push_back(u);
        return true;
    });
    sa::ui::ScriptedMessages cajas;
    const struct {
        const char* direccion;
        bool abre;
    } casos[] = {
        {"http://www.ejemplo.com", true}, {"mailto:ventas@ejemplo.com", true},
        {"file:///bin/sh", false},        {"/etc/passwd", false},
        {"javascript:alert(1)", false},   {"smb://servidor/recurso", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.direccion);
        // Both recorders are emptied for each case, so the counts below belong to this label
        // alone.
        abiertas.clear();
        cajas.clear();
        TUrlLabel etiqueta(QString::fromLatin1(c.direccion));
        etiqueta.resize(200, 20);
        clic(etiqueta);
        // Each case has one visible result: either the address is opened once and no box appears,
        // or nothing is opened and one box names the refused address.
        if (c.abre) {
            ASSERT_EQ(abiertas.size(), 1u);
            EXPECT_EQ(abiertas[0].toString(), QString::fromLatin1(c.direccion));
            EXPECT_EQ(cajas.count(), 0u);
        } else {
            EXPECT_TRUE(abiertas.empty());
            ASSERT_EQ(cajas.count(), 1u);
            EXPECT_EQ(cajas.last().text, QStringLiteral("No se pudo abrir la dirección ") +
                                             QString::fromLatin1(c.direccion));
        }
    }
}

// ---- the about box ------------------------------------------------------------------------

TEST(AboutBox, TheSystemFilesAreReadOncePerRun) {
    sa::test::TempDir dir{"programa"};
    // A file that exists but holds plain text: it has a date to show but no version. This
    // separates "No disponible" from the error shown for a file that is not there.
    std::ofstream(dir / "ErpSync") << "no es una imagen";
    // The current folder is not where the files are looked for.
    sa::test::TempDir otra{"otra"};
    std::ofstream(otra / "StoreAdmin") << "no es el programa";
    // The current folder belongs to the whole process, so the old one is kept and put back at the
    // end for the tests that follow.
    const QString antes = QDir::currentPath();
    QDir::setCurrent(q(otra.path()));
    // The files read are shared by all boxes of the process, so what an earlier test left has to
    // be dropped before counting.
    TfrmAcercaDe::OlvidaArchivos();
    // Taken as a starting point because the counter may already be above zero. Only the difference
    // matters.
    const int lecturas = TfrmAcercaDe::Lecturas();
    for (int vez = 0; vez < 2; ++vez) {
        TfrmAcercaDe caja(q(dir.path()));
        EXPECT_EQ(caja.windowTitle(), "Acerca de...");
        caja.Pestanas()->setCurrentIndex(1);
        QTreeWidget* lista = caja.Archivos();
        // Five rows are expected although the folder holds a single file: a missing file keeps its
        // row and shows an error there.
        ASSERT_EQ(lista->topLevelItemCount(), 5);
        EXPECT_EQ(lista->topLevelItem(0)->text(0), "StoreAdmin");
        EXPECT_EQ(lista->topLevelItem(0)->text(2),
                  QString::fromUtf8("¡Error!: No se encontró el archivo."));
        EXPECT_EQ(lista->topLevelItem(2)->text(0), "ErpSync");
        EXPECT_EQ(lista->topLevelItem(2)->text(2), "No disponible");
        EXPECT_FALSE(lista->topLevelItem(2)->text(3).isEmpty());
    }
    // Two boxes were built and both showed the list, yet the counter went up by one: the second
    // box used what the first had read.
    EXPECT_EQ(TfrmAcercaDe::Lecturas(), lecturas + 1);
    QDir::setCurrent(antes);
}

// On an installation every listed file is there: the programs and libraries are the
// installation's own, and the main program carries its version.
TEST(AboutBox, TheSystemFilesAreTheInstallationsOwnProgramsAndLibraries) {
    sa::test::TempDir inst{"inst"};
    sa::install::buildInstallation(
        {inst.path(), sa::test::buildBinDir(), sa::install::defaultDataDir(), false});
    // Without this the box could show the files read for another folder by an earlier test.
    TfrmAcercaDe::OlvidaArchivos();
    TfrmAcercaDe caja(q(inst / "bin"));
    caja.Pestanas()->setCurrentIndex(1);
    QTreeWidget* lista = caja.Archivos();
    ASSERT_EQ(lista->topLevelItemCount(), 5);
    for (int i = 0; i < lista->topLevelItemCount(); ++i) {
        SCOPED_TRACE(lista->topLevelItem(i)->text(0).toStdString());
        // The first column is the bare file name, so joined to the "bin" folder it has to lead to
        // a real file.
        EXPECT_TRUE(
            std::filesystem::exists(inst / "bin" / lista->topLevelItem(i)->text(0).toStdString()));
        EXPECT_NE(lista->topLevelItem(i)->text(2),
                  QString::fromUtf8("¡Error!: No se encontró el archivo."));
        EXPECT_FALSE(lista->topLevelItem(i)->text(3).isEmpty());
    }
    // Every program and library carries its version block.
    for (int i = 0; i < lista->topLevelItemCount(); ++i)
        if (lista->topLevelItem(i)->text(0) != QStringLiteral("StoreAdmin.rcc"))
            EXPECT_EQ(lista->topLevelItem(i)->text(2), QStringLiteral("2.0.0.0"))
                << lista->topLevelItem(i)->text(0).toStdString();
    EXPECT_EQ(lista->topLevelItem(4)->text(1), QStringLiteral("Biblioteca de WebSync"));
    // The box's own version is the running program's (this test program's).
    EXPECT_EQ(caja.Version()->text(), QStringLiteral("Versión: 2.0.3.9"));
    // Drops the files of this temporary installation, which is deleted when the test ends, so that
    // a later box does not show them.
    TfrmAcercaDe::OlvidaArchivos();
}

// Covers the month names in Spanish and both ends of the twelve-hour clock: 14:07:09 reads
// "02:07:09 pm", and half past midnight reads "12:30:00 am" rather than "00:30:00".
TEST(AboutBox, TheFileDateReadsDayMonthYearAndTwelveHourTime) {
    EXPECT_EQ(TfrmAcercaDe::FechaArchivo(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))),
              "05/mar/2024 02:07:09 pm");
    EXPECT_EQ(TfrmAcercaDe::FechaArchivo(QDateTime(QDate(2024, 12, 25), QTime(0, 30, 0))),
              "25/dic/2024 12:30:00 am");
}

// ---- the ERP folder and company block -------------------------------------------------------

struct Bloque {
    // The block under test. The constructor below replaces its version reader and its library
    // update and records its enabling notices.
    TBloqueEmpresaVaro bloque;
    // Every notice is kept in order. The tests look at the last one, since one check may send more
    // than one.
    std::vector<bool> habilitado;
    int actualizaciones = 0;
    // The lambdas hold `this`, so a Bloque has to stay where it was built: a copy or a move would
    // leave them writing to the old object.
    explicit Bloque(TBloqueEmpresaVaro::Forma forma, std::string version = "30") : bloque(forma) {
        // Answers the same version for any folder, so a test picks an old or a current ERP without
        // changing the fixture's files.
        bloque.PonVersion([version](const fs::path&) { return version; });
        // Counts the request instead of copying libraries.
        bloque.PonActualizaDlls([this](const QString&, const std::string&) { ++actualizaciones; });
        bloque.AlHabilitar([this](bool a) { habilitado.push_back(a); });
        bloque.show();
    }
};

// The accepted path from end to end: the folder is completed with "/", the fixture's company 1 is
// listed and selected, its data folder and name are filled in, and the controls are enabled.
TEST(CompanyBlock, AFixtureErpFolderTypedWithoutSeparatorListsItsCompany) {
    sa::ui::ScriptedMessages cajas;
    sa::test::TempDir dir{"erp"};
    const fs::path erp = dir / "varo";
    pruebas::CreaErp(erp, erp / "datos01");
    Bloque b(TBloqueEmpresaVaro::Forma::Asistente);
    b.bloque.PonDirExeVaro(q(erp));
    // The argument asks for a loud check, and still no box may appear, because nothing is wrong
    // with the folder.
    EXPECT_TRUE(b.bloque.VerificaRutaVaro(true));
    EXPECT_EQ(cajas.count(), 0u);
    EXPECT_EQ(b.bloque.DirExeVaro(), q(erp) + "/");
    EXPECT_EQ(b.bloque.dblckEmpresasDispo()->count(), 1);
    EXPECT_EQ(b.bloque.Empresa(), 1);
    EXPECT_TRUE(b.bloque.DirBdVaro().contains("datos01"));
    EXPECT_FALSE(b.bloque.edtDatosEmpresaDisponible()->text().isEmpty());
    EXPECT_EQ(b.actualizaciones, 1);  // the wizard brings the libraries up to date
    ASSERT_FALSE(b.habilitado.empty());
    EXPECT_TRUE(b.habilitado.back());
    EXPECT_TRUE(b.bloque.dblckEmpresasDispo()->isEnabled());
}

// The wizard form explains each refusal listed here even on a quiet check. The dialog form stays
// silent on a quiet check for an empty text, a missing folder or an old version, but speaks up for
// an existing folder without an ERP.
TEST(CompanyBlock, ARefusedFolderDisablesEverythingAndEmptiesTheList) {
    sa::test::TempDir dir{"erp"};
    const fs::path erp = dir / "varo";
    pruebas::CreaErp(erp, erp / "datos01");
    const fs::path sinErp = dir / "otra";
    // This folder exists but holds no ERP, which is a different refusal from the folder "falta",
    // which is never created.
    fs::create_directories(sinErp);
    // Folder, form, loud: the box shown (empty: none).
    const struct {
        QString carpeta;
        TBloqueEmpresaVaro::Forma forma;
        bool ruidoso;
        std::string version;
        const char* caja;
    } casos[] = {
        {QString(), TBloqueEmpresaVaro::Forma::Asistente, false, "30",
         "Favor de proporcionar la ruta de datos."},
        {QString(), TBloqueEmpresaVaro::Forma::Dialogo, false, "30", ""},
        {QString(), TBloqueEmpresaVaro::Forma::Dialogo, true, "30",
         "Favor de proporcionar la ruta de datos"},
        {q(dir / "falta"), TBloqueEmpresaVaro::Forma::Dialogo, false, "30", ""},
        {q(dir / "falta"), TBloqueEmpresaVaro::Forma::Asistente, false, "30",
         "Favor de proporcionar la ruta de datos válida"},
        {q(sinErp), TBloqueEmpresaVaro::Forma::Dialogo, false, "30",
         "No se encontró TOLVANE-VARO en esa ruta."},
        {q(sinErp), TBloqueEmpresaVaro::Forma::Asistente, true, "30",
         "No se encontró TOLVANE-VARO en esa ruta"},
        {q(erp), TBloqueEmpresaVaro::Forma::Dialogo, false, "F", ""},
        {q(erp), TBloqueEmpresaVaro::Forma::Dialogo, true, "F",
         "La versión de TOLVANE-VARO no es válida para Mercalo Comercio Electrónico. Es "
         "necesario que la versión indicada sea 3.0 ó superior."},
        {q(erp), TBloqueEmpresaVaro::Forma::Asistente, false, "F",
         "La versión de TOLVANE-VARO no es válida para Mercalo Comercio Electrónico.\n\rEs "
         "necesario que la versión indicada sea 3.0 ó superior."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.carpeta.toStdString() + " " + c.version + " " + c.caja);
        // Made anew for each case and before the block, so the count starts at zero and covers all
        // that the block shows.
        sa::ui::ScriptedMessages cajas;
        Bloque b(c.forma, c.version);
        b.bloque.PonDirExeVaro(c.carpeta);
        EXPECT_FALSE(b.bloque.VerificaRutaVaro(c.ruidoso));
        // An empty text in the table means that no box is expected. The texts are compared whole,
        // since the two forms differ in details such as the final full stop.
        if (*c.caja) {
            ASSERT_EQ(cajas.count(), 1u);
            EXPECT_EQ(cajas.last().text, QString::fromUtf8(c.caja));
        } else {
            EXPECT_EQ(cajas.count(), 0u);
        }
        // back() on an empty vector is undefined, so the test stops here if no notice came.
        ASSERT_FALSE(b.habilitado.empty());
        EXPECT_FALSE(b.habilitado.back());
        EXPECT_FALSE(b.bloque.dblckEmpresasDispo()->isEnabled());
        EXPECT_FALSE(b.bloque.edtDirTrabajoEmprSelec()->isEnabled());
        EXPECT_EQ(b.bloque.dblckEmpresasDispo()->count(), 0);
        // With nothing listed, the company number reads 0.
        EXPECT_EQ(b.bloque.Empresa(), 0);
        // A version "F" is refused before any library is touched.
        EXPECT_EQ(b.actualizaciones, 0);
    }
}

TEST(CompanyBlock, ChoosingACompanyProposesItsDataFolder) {
    sa::ui::ScriptedMessages cajas;
    sa::test::TempDir dir{"erp"};
    const fs::path erp = dir / "varo";
    pruebas::CreaErp(erp, erp / "datos01");
    std::vector<sa::erpfixture::CompanyEntry> otras;
    // The numbers have one digit, so "datos0" plus the number gives "datos02" to "datos07", in
    // line with the fixture's own "datos01".
    for (int n = 2; n <= 7; ++n)
        otras.push_back({n, "Empresa " + std::to_string(n), erp / ("datos0" + std::to_string(n))});
    sa::erpfixture::writeCompanyEntries(erp, otras);
    Bloque b(TBloqueEmpresaVaro::Forma::Dialogo);
    b.bloque.PonDirExeVaro(q(erp) + "/");
    ASSERT_TRUE(b.bloque.VerificaRutaVaro(false));
    // Company 1 comes from the fixture and 2 to 7 from the entries added above, which makes at
    // least seven.
    ASSERT_GE(b.bloque.dblckEmpresasDispo()->count(), 7);
    // Chooses the last company added, so a block that stayed on the first entry would fail the
    // checks below.
    b.bloque.SeleccionaEmpresa(7);
    EXPECT_EQ(b.bloque.Empresa(), 7);
    EXPECT_EQ(b.bloque.NombreEmpresa(), "Empresa 7");
    EXPECT_TRUE(b.bloque.DirBdVaro().contains("datos07"));
    EXPECT_EQ(b.bloque.edtDatosEmpresaDisponible()->text(), "Empresa 7");
}

// The data folder has to exist, while the ERP folder only has to be given: "/x/" is never created
// by the test and still passes, but an empty one is refused.
TEST(CompanyBlock, ValidaRefusesAMissingOrWrongDataFolderAndAddsTheSeparator) {
    sa::test::TempDir dir{"datos"};
    const struct {
        QString datos, exe;
        const char* caja;
    } casos[] = {
        {QString(), "/x/", "Favor de proporcionar la ruta de datos"},
        {q(dir / "falta"), "/x/", "Favor de proporcionar la ruta de datos válida"},
        {q(dir.path()), QString(), "Directorio inválido"},
        {q(dir.path()), "/x/", ""},
    };
    for (const auto& c : casos) {
        sa::ui::ScriptedMessages cajas;
        Bloque b(TBloqueEmpresaVaro::Forma::Dialogo);
        b.bloque.PonDirExeVaro(c.exe);
        b.bloque.PonDirBdVaro(c.datos);
        // Valid is expected exactly when the case lists no box.
        EXPECT_EQ(b.bloque.Valida(), !*c.caja);
        if (*c.caja) {
            ASSERT_EQ(cajas.count(), 1u);
            EXPECT_EQ(cajas.last().text, QString::fromUtf8(c.caja));
        } else {
            EXPECT_EQ(b.bloque.DirBdVaro(), q(dir.path()) + "/");
        }
    }
}

// The steps build on each other: no key gives an empty text, then one key is written, then the
// other. The last check has both present and shows which one wins.
TEST(CompanyBlock, TheRegisteredErpFolderComesFromErpWinElseFromVaro) {
    using sa::win::RegistryValue;
    using sa::win::RootKey;
    EXPECT_EQ(TBloqueEmpresaVaro::RutaVaroRegistro(), QString());
    sa::win::setRegistryValue(RootKey::LocalMachine, kLlaveAppPathsVaro, "PATH",
                              RegistryValue::string("/opt/varo/"));
    EXPECT_EQ(TBloqueEmpresaVaro::RutaVaroRegistro(), "/opt/varo/");
    sa::win::setRegistryValue(RootKey::LocalMachine, kLlaveAppPathsErp, "PATH",
                              RegistryValue::string("/opt/erpwin/"));
    EXPECT_EQ(TBloqueEmpresaVaro::RutaVaroRegistro(), "/opt/erpwin/");
}

}  // namespace
