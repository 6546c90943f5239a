// The main window's form: its layout kept per user in the registry from one start to
// the next, the user-reports items and F1 wired to the controller.
#include "PrincipalPrueba.h"

#include "frmprincipal/FPrincipal.h"
#include "settings/StoreAdminRegistry.h"
#include "ui/FormProperties.h"
#include "ui/Help.h"
#include "ui/IniOut.h"
#include "ui/testing/RecordingDesktop.h"
#include "winqt/RegistryKey.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QToolBar>

#include <fstream>

namespace fs = std::filesystem;
using namespace sa::storeadmin;
using namespace sa::storeadmin::prueba;

namespace {

std::optional<QString> guardado(const char* subllave, const char* valor) {
    return sa::win::RegistryKey(sa::win::RootKey::CurrentUser,
                                LlaveUsuario(QString::fromLatin1(subllave)))
        .readString(QString::fromLatin1(valor));
}

}  // namespace

TEST_F(Principal, TheMainWindowsLayoutComesBackAtTheNextStart) {
    {
        TfrmPrincipal primera(*dtm, inst.carpetaPrograma());
        // The first start: the defaults.
        EXPECT_TRUE(primera.windowState() & Qt::WindowMaximized);
        EXPECT_EQ(primera.normalGeometry().size(), QSize(739, 462));
        EXPECT_EQ(primera.ToolBar1()->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        EXPECT_EQ(primera.ToolBar1()->iconSize(), QSize(16, 16));

        primera.setWindowState(Qt::WindowNoState);
        primera.setGeometry(30, 40, 800, 500);
        ASSERT_TRUE(sa::ui::findProperty(primera.ToolBar1(), "ShowCaptions")->setText("False"));
        ASSERT_TRUE(sa::ui::findProperty(primera.ToolBar1(), "List")->setText("False"));
    }
    const struct {
        const char* subllave;
        const char* valor;
        const char* texto;
    } valores[] = {
        {"Principal", "frmIzq", "30"},
        {"Principal", "frmSup", "40"},
        {"Principal", "frmAncho", "800"},
        {"Principal", "frmAlto", "500"},
        {"Principal", "frmEstado", "wsNormal"},
        // Booleans are kept as "1" and "0" (a "True" stored by hand reads true too).
        {"General\\TBar", "MuestraCaptionTbar", "0"},
        {"General\\TBar", "AlineaTBar", "0"},
        {"General\\TBar", "VisibleTBar", "1"},
        {"General\\TBar", "TamanoBotonProcesos", "1"},
        {"General\\TBar", "TamanoBotonVerModulos", "1"},
        {"General\\TBar", "AltoImagenN", "16"},
    };
    for (const auto& v : valores)
        EXPECT_EQ(guardado(v.subllave, v.valor), QString::fromLatin1(v.texto)) << v.valor;

    {
        TfrmPrincipal segunda(*dtm, inst.carpetaPrograma());
        EXPECT_FALSE(segunda.windowState() & Qt::WindowMaximized);
        EXPECT_EQ(segunda.geometry(), QRect(30, 40, 800, 500));
        EXPECT_EQ(segunda.ToolBar1()->toolButtonStyle(), Qt::ToolButtonIconOnly);
        // Closed minimized: what it looked like then is not kept.
        segunda.setGeometry(0, 0, 300, 200);
        segunda.setWindowState(Qt::WindowMinimized);
    }
    EXPECT_EQ(guardado("Principal", "frmAncho"), QStringLiteral("800"));
    EXPECT_EQ(guardado("Principal", "frmEstado"), QStringLiteral("wsNormal"));
}

TEST_F(Principal, LargerToolBarPicturesAndButtonsOfOneWidthComeFromTheStoredSettings) {
    for (const char* valor : {"AltoImagenN", "AnchoImagenN", "AltoImagenR", "AnchoImagenR"})
        GrabaValorUsuario(QStringLiteral("General\\TBar"), QString::fromLatin1(valor), "28");
    GrabaValorUsuario(QStringLiteral("General\\TBar"), QStringLiteral("TamanoBotonAbrirTienda"),
                      "False");
    GrabaValorUsuario(QStringLiteral("General\\TBar"), QStringLiteral("TamanoBotonNuevaTienda"),
                      "False");
    TfrmPrincipal f(*dtm, inst.carpetaPrograma());
    EXPECT_EQ(f.ToolBar1()->iconSize(), QSize(28, 28));
    auto* abrir = f.ToolBar1()->findChild<QWidget*>("btnAbrirTienda");
    auto* nueva = f.ToolBar1()->findChild<QWidget*>("btnNuevaTienda");
    ASSERT_NE(abrir, nullptr);
    ASSERT_NE(nueva, nullptr);
    EXPECT_GT(abrir->minimumWidth(), 0);
    EXPECT_EQ(abrir->minimumWidth(), nueva->minimumWidth());
    EXPECT_EQ(f.ToolBar1()->findChild<QWidget*>("btnCerrarTienda")->minimumWidth(), 0);
}

TEST_F(Principal, TheReportItemsAndF1OfTheMainWindowFollowItsController) {
    sa::test::TempDir carpeta("reportes");
    const fs::path archivo = carpeta / "r.QR2";
    std::ofstream(archivo) << "reporte";
    sa::tabledb::Table& t = dtm->tblRepUsr();
    if (!t.isOpen())
        t.open();
    t.append();
    t.setValue(QStringLiteral("NOMBRE"), QStringLiteral("Ventas del mes"));
    t.setValue(QStringLiteral("VERENMENU"), QStringLiteral("T"));
    t.setValue(QStringLiteral("VERENPANTALLA"), QStringLiteral("T"));
    t.setValue(QStringLiteral("FORMATO"), q(archivo));
    t.post();

    TfrmPrincipal f(*dtm, inst.carpetaPrograma());
    ASSERT_EQ(f.MenuReportes()->actions().size(), kNumReportesMenu + 2);
    EXPECT_TRUE(f.Reporte(0)->isVisible());
    EXPECT_EQ(f.Reporte(0)->text(), QStringLiteral("Ventas del mes"));
    EXPECT_EQ(f.Reporte(0)->objectName(), QStringLiteral("Reporte0"));
    for (int i = 1; i < kNumReportesMenu; ++i)
        EXPECT_FALSE(f.Reporte(i)->isVisible());
    // The preview is a window of a later part.
    f.Reporte(0)->trigger();
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text, QStringLiteral("No disponible en esta versión"));

    sa::ui::setHelpProgramFolder(inst.carpetaPrograma());
    sa::ui::RecordingDesktop escritorio;
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(&f, &f1);
    ASSERT_EQ(escritorio.opened().size(), 1);
    EXPECT_TRUE(escritorio.opened().last().path().endsWith("/help/merc15/portada.htm"))
        << escritorio.opened().last().toString().toStdString();
    sa::ui::setHelpProgramFolder(QString());
}

TEST_F(Principal, EveryHelpContextOfTheMainWindowOpensAShippedPage) {
    sa::ui::setHelpProgramFolder(inst.carpetaPrograma());
    QList<int> contextos{0, 400, 401, 402, 403, 404};
    for (const ActionDescription& d : Descripciones())
        if (d.ayuda != 0)
            contextos << d.ayuda;
    for (int contexto : contextos) {
        const QString pagina = sa::ui::applicationHelpPage(contexto);
        const std::optional<QUrl> url =
            sa::ui::helpUrl(sa::ui::kMainHelpFile + QStringLiteral("::/") + pagina);
        ASSERT_TRUE(url) << contexto;
        EXPECT_TRUE(QFileInfo(url->toLocalFile()).isFile()) << pagina.toStdString();
    }
    sa::ui::setHelpProgramFolder(QString());
}
