// The zone-scheme wizard under the offscreen platform, on the store of TiendaZonas.h
// and a small ESQUEMAS.INI in the program folder: a predefined scheme previewed and
// defined, a custom one defined through the three pages (the fixed shipment kept),
// the rename mode, and a program folder without the file.
#include "TiendaZonas.h"

#include "messages/testing/ScriptedMessages.h"
#include "mkinstall/Installation.h"
#include "mkinstall/ZoneSchemeStep.h"
#include "testsupport/TestSupport.h"
#include "zonas/FClasificaZonas.h"
#include "zonas/ZonasData.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <fstream>

using namespace sa::storeadmin;
using namespace sa::tabledb;
using zonas_test::filas;
using S = std::set<std::string>;

namespace {

// Scheme 2 names none of its levels and has a single one, which exercises the default level name
// and zones that are first and last level at once.
const char* const kEsquemas = R"([ZONASCLASIFICACION]
Esquemas=2
[ESQUEMA1]
Nombre=América
Niveles=3
Nivel1=País
Nivel2=Estado
Nivel3=Ciudad
[ESQUEMA1_N1]
5=México
7=Perú
[ESQUEMA1_N2]
01=005Jalisco
[ESQUEMA1_N3]
1=001Guadalajara
[ESQUEMA2]
Nombre=Regiones
Niveles=1
[ESQUEMA2_N1]
1=Norte
2=Sur
)";

// Same one-line form as the scheme tests, but read from the widget. The item passed in is not
// printed itself, so the invisible root gives the whole preview.
std::string arbol(QTreeWidgetItem* item) {
    std::string r;
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* hijo = item->child(i);
        r += hijo->text(0).toStdString();
        if (hijo->childCount() > 0)
            r += "(" + arbol(hijo) + ")";
        r += ";";
    }
    return r;
}

// Runs the wizard against real databases. The message boxes are captured in cajas, so a test can
// count them and read the last text instead of waiting for a user.
struct Asistente : ::testing::Test {
    sa::test::TempDir dir{"asistente"};
    sa::ui::ScriptedMessages cajas;
    std::unique_ptr<Session> sesion;
    std::unique_ptr<Database> db;
    std::unique_ptr<Database> registro;
    void SetUp() override {
        zonas_test::creaTienda(dir / "tienda", dir / "registro");
        std::filesystem::create_directories(dir / "programa");
        std::ofstream(dir / "programa" / "ESQUEMAS.INI") << kEsquemas;
        sesion = std::make_unique<Session>(QStringLiteral("Prueba"));
        db = std::make_unique<Database>(*sesion, QString::fromStdString((dir / "tienda").string()));
        registro = std::make_unique<Database>(*sesion,
                                              QString::fromStdString((dir / "registro").string()));
        zonas_test::llenaZonas(*db);
        // Added for every test, so the store starts with five shipments: the four seeded ones and
        // the fixed one.
        Query(*db, QStringLiteral("INSERT INTO ENVIOS (CVE_ZONA, CVE_TFLETE, TEXTO, FORMULA) "
                                  "VALUES ('ZONAS', 'EFIJO', 'Fijo', '5')"))
            .exec();
    }
    // Sets the mode before showing the window, as the frame's launcher does, but uses show() and
    // not exec(), so the test keeps control and can click and read the result. The folder name
    // decides which ESQUEMAS.INI is found, if there is one.
    std::unique_ptr<TFrmClasificaZonas> asistente(QChar modo, const char* programa = "programa") {
        auto a = std::make_unique<TFrmClasificaZonas>(
            *db, *registro, 1, QString::fromStdString((dir / programa).string()));
        a->DefineOperacion(modo);
        a->show();
        return a;
    }
    QStringList lista(const TFrmClasificaZonas& a) {
        QStringList r;
        for (int i = 0; i < a.Esquemas()->count(); ++i)
            r << a.Esquemas()->item(i)->text();
        return r;
    }
};

TEST_F(Asistente, APredefinedSchemeIsDefinedFromTheFirstPageAndRedefinedKeepingTheFixedShipment) {
    auto a = asistente(u'+');
    EXPECT_EQ(a->windowTitle(), "Clasificación de zonas");
    // The schemes of the file come first, in their order, and the custom one is added at the end.
    EXPECT_EQ(lista(*a), (QStringList{"América", "Regiones", "Personalizado"}));
    EXPECT_EQ(a->Esquemas()->currentRow(), 0);
    // A predefined scheme needs no further page, so the first page already accepts.
    EXPECT_EQ(a->BotonSiguiente()->text(), "&Aceptar");
    EXPECT_EQ(arbol(a->VistaPrevia()->invisibleRootItem()),
              "México(Jalisco(Guadalajara;););Perú(Otro(Otro;););");
    a->BotonSiguiente()->click();
    EXPECT_EQ(a->result(), QDialog::Accepted);
    // No closing message here: the hint about adding zones belongs to a custom scheme, which
    // starts without them.
    EXPECT_EQ(cajas.count(), 0u);
    EXPECT_EQ(filas(*db, "SELECT TXT_ZONA1, TXT_ZONA2, TXT_ZONA3 FROM ZONADEF"),
              (S{"País|Estado|Ciudad"}));
    EXPECT_EQ(filas(*db, "SELECT TEXTO, TNODO FROM ZONAS"),
              (S{"Zonas|N0N", "México|N1N", "Jalisco|N2N", "Guadalajara|N3S", "Perú|N1N",
                 "Otro|N2N", "Otro|N3S"}));
    EXPECT_EQ(filas(*db, "SELECT CVE_TFLETE FROM ENVIOS"), (S{"EFIJO"}));
    // The four seeded types are logged as deleted. EFIJO is absent because it was never removed.
    EXPECT_EQ(filas(*db, "SELECT CVE_ZONA, CVE_TFLETE, MOVIMIENTO FROM BENVIOS"),
              (S{"1|10|-", "2|11|-", "1|12|-", "4|13|-"}));

    // Redefined with the one-level scheme: its zones are last-level ones, and the fixed
    // shipment is still there.
    auto otra = asistente(u'+');
    otra->Esquemas()->setCurrentRow(1);
    EXPECT_EQ(arbol(otra->VistaPrevia()->invisibleRootItem()), "Norte;Sur;");
    // Calls the slot directly and gets the same outcome as the click in the first half.
    otra->Aceptar();
    EXPECT_EQ(otra->result(), QDialog::Accepted);
    // With one level the zones are N1S: first level and last level at the same time.
    EXPECT_EQ(filas(*db, "SELECT TEXTO, TNODO FROM ZONAS"),
              (S{"Zonas|N0N", "Norte|N1S", "Sur|N1S"}));
    // The scheme gives no name, so the first level gets the default, and the two unused levels
    // stay empty.
    EXPECT_EQ(filas(*db, "SELECT TXT_ZONA1, TXT_ZONA2, TXT_ZONA3 FROM ZONADEF"),
              (S{"Nueva Zona||"}));
    EXPECT_EQ(filas(*db, "SELECT CVE_TFLETE FROM ENVIOS"), (S{"EFIJO"}));
    EXPECT_EQ(ZonasData(*db, *registro, 1).NumNiveles(), 1);
}

TEST_F(Asistente, ACustomSchemeGoesThroughThreePagesAndKeepsTheFixedShipment) {
    auto a = asistente(u'+');
    // Row 2 is "Personalizado", after the two schemes of the file. It has no zones to preview, and
    // its button leads on to the next page.
    a->Esquemas()->setCurrentRow(2);
    EXPECT_FALSE(a->VistaPrevia()->isVisible());
    EXPECT_EQ(a->BotonSiguiente()->text(), "&Siguiente >");
    EXPECT_FALSE(a->BotonAtras()->isVisible());
    EXPECT_EQ(a->Niveles()->value(), 2);
    a->BotonSiguiente()->click();
    EXPECT_EQ(a->Paginas()->currentIndex(), 1);
    EXPECT_TRUE(a->BotonAtras()->isVisible());
    // Going back hides the button again, since nothing comes before the first page.
    a->BotonAtras()->click();
    EXPECT_EQ(a->Paginas()->currentIndex(), 0);
    EXPECT_FALSE(a->BotonAtras()->isVisible());
    a->BotonSiguiente()->click();
    // Raised from the initial 2, so that the third name field is shown on the last page.
    a->Niveles()->setValue(3);
    a->BotonSiguiente()->click();
    EXPECT_EQ(a->Paginas()->currentIndex(), 2);
    EXPECT_EQ(a->BotonSiguiente()->text(), "&Aceptar");
    EXPECT_TRUE(a->Nombre(2)->isVisible());
    a->Nombre(0)->setText("Región");
    // The label follows the text as it is set, without waiting for the field to be left.
    EXPECT_EQ(a->EtiquetaRegistro(0)->text(), "Región");
    // An emptied name comes back as the default without blank.
    a->Nombre(1)->clear();
    // Qt sends this signal when the user presses Enter or leaves the field, not when clear() is
    // called, so the test sends it itself.
    emit a->Nombre(1)->editingFinished();
    EXPECT_EQ(a->Nombre(1)->text(), "Subnivel1");
    a->BotonSiguiente()->click();
    EXPECT_EQ(a->result(), QDialog::Accepted);
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text,
              "Por medio del botón \"Nueva Zona...\" podrás añadir las nuevas zonas\r\ny "
              "niveles que acabas de definir en este asistente.");
    // The second name is the one restored after being emptied, without a blank; the third was
    // never touched and keeps its initial "Subnivel 2".
    EXPECT_EQ(filas(*db, "SELECT TXT_ZONA1, TXT_ZONA2, TXT_ZONA3 FROM ZONADEF"),
              (S{"Región|Subnivel1|Subnivel 2"}));
    // Just the root is left, which is why the message above tells the user how to add zones.
    EXPECT_EQ(filas(*db, "SELECT CVE_ZONA, TNODO FROM ZONAS"), (S{"ZONAS|N0N"}));
    EXPECT_EQ(filas(*db, "SELECT CVE_TFLETE FROM ENVIOS"), (S{"EFIJO"}));
    EXPECT_EQ(ZonasData(*db, *registro, 1).NumNiveles(), 3);
}

TEST_F(Asistente, RenameModeShowsTheNamesOnlyAndWritesNothingElse) {
    auto a = asistente(u'*');
    // Rename mode opens directly on the names page and offers no way back, so the scheme and the
    // number of levels can't be changed from here.
    EXPECT_EQ(a->Paginas()->currentIndex(), 2);
    EXPECT_FALSE(a->BotonAtras()->isVisible());
    EXPECT_EQ(a->BotonSiguiente()->text(), "&Aceptar");
    EXPECT_EQ(a->Esquemas()->currentItem()->text(), "Personalizado");
    // The fields start with the names in the store's definition and not with the defaults of a new
    // scheme.
    EXPECT_EQ(a->Nombre(0)->text(), "País");
    EXPECT_EQ(a->Nombre(2)->text(), "Ciudad");
    a->Nombre(2)->setText("Municipio");
    a->BotonSiguiente()->click();
    EXPECT_EQ(a->result(), QDialog::Accepted);
    EXPECT_EQ(cajas.count(), 0u);
    // Still key 1: the row was edited in place, and the zones and shipments below keep their
    // counts.
    EXPECT_EQ(filas(*db, "SELECT CVE_DEF, TXT_ZONA1, TXT_ZONA2, TXT_ZONA3 FROM ZONADEF"),
              (S{"1|País|Estado|Municipio"}));
    EXPECT_EQ(filas(*db, "SELECT COUNT(*) FROM ZONAS"), (S{"10"}));
    EXPECT_EQ(filas(*db, "SELECT COUNT(*) FROM ENVIOS"), (S{"5"}));
}

TEST_F(Asistente, WithoutTheFileOnlyPersonalizadoIsOffered) {
    // The folder "otro" is never created, so no scheme file can be read and the list falls back to
    // its fixed entry.
    auto a = asistente(u'+', "otro");
    EXPECT_EQ(lista(*a), QStringList{"Personalizado"});
    EXPECT_EQ(a->BotonSiguiente()->text(), "&Siguiente >");
    a->Esquemas()->clearSelection();
    // Clearing the selection leaves the current row in place in Qt, so it is set to -1 as well to
    // leave the wizard with no scheme.
    a->Esquemas()->setCurrentRow(-1);
    a->Aceptar();
    EXPECT_EQ(cajas.last().text, "Debe seleccionar una clasificación de Zona.");
    // The wizard stays unaccepted and the ten seeded zones remain.
    EXPECT_NE(a->result(), QDialog::Accepted);
    EXPECT_EQ(filas(*db, "SELECT COUNT(*) FROM ZONAS"), (S{"10"}));
}

TEST_F(Asistente, TheInstallationsSchemesAreOfferedAndDefineCountryStateAndCity) {
    std::filesystem::create_directories(dir / "instalacion" / "bin");
    sa::install::Report informe;
    // Lets the installation step itself write the schemes and then gives the wizard the bin folder
    // of that installation, so the step and the wizard must agree on where the file is.
    sa::install::installZoneSchemes(
        {dir / "instalacion", dir / "build-bin", sa::install::defaultDataDir()}, informe);
    auto a = asistente(u'+', "instalacion/bin");
    EXPECT_EQ(lista(*a), (QStringList{"País, estado y ciudad", "Estado y ciudad (México)", "País",
                                      "Personalizado"}));
    const std::string vista = arbol(a->VistaPrevia()->invisibleRootItem());
    // Searching backwards from position 0 can match at the start alone, so this checks how the
    // text begins without comparing the whole tree.
    EXPECT_EQ(vista.rfind(
                  "México(Aguascalientes(Aguascalientes;);Baja California(Mexicali;Tijuana;);", 0),
              0u)
        << vista;
    EXPECT_NE(vista.find("Jalisco(Guadalajara;Zapopan;Puerto Vallarta;);"), std::string::npos);
    // Countries without states of their own are filled with "Otro" down to the city level.
    EXPECT_NE(vista.find("Estados Unidos(Otro(Otro;););Canadá(Otro(Otro;););"), std::string::npos);
    a->Esquemas()->setCurrentRow(2);
    EXPECT_EQ(arbol(a->VistaPrevia()->invisibleRootItem()).rfind("Argentina;Brasil;Canadá;", 0),
              0u);
    a->Esquemas()->setCurrentRow(0);
    a->Aceptar();
    EXPECT_EQ(a->result(), QDialog::Accepted);
    EXPECT_EQ(filas(*db, "SELECT TXT_ZONA1, TXT_ZONA2, TXT_ZONA3 FROM ZONADEF"),
              (S{"País|Estado|Ciudad"}));
    // One root and three countries. The 34 states are 32 of México plus an "Otro" for each of the
    // other two, and the 48 cities are 46 plus two more.
    EXPECT_EQ(filas(*db, "SELECT TNODO, COUNT(*) FROM ZONAS GROUP BY TNODO"),
              (S{"N0N|1", "N1N|3", "N2N|34", "N3S|48"}));
}

}  // namespace
