// User reports over a store of a test installation: the default reports printed to
// PDF (their text read back with pdftotext), the preview window, the list and its
// entry dialog, and the designer on its read-only connection.
#include "TiendaPrueba.h"
#include "messages/testing/ScriptedMessages.h"
#include "reportes/FEditorReportes.h"
#include "reportes/FNueva.h"
#include "reportes/FReporte.h"
#include "reportes/Preview.h"
#include "reportes/ReportPainter.h"
#include "reportes/UserReports.h"
#include "settings/StoreAdminIni.h"
#include "tabledb/TableDb.h"
#include "testsupport/TestSupport.h"
#include "ui/testing/RecordingHelp.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTableView>
#include <QWheelEvent>

#include <chrono>

using namespace sa::storeadmin;
using namespace sa::tabledb;
using sa::storeadmin::prueba::q;
namespace fs = std::filesystem;

namespace {

// Passed to GuardaPdf in place of the current day, so the date printed is the same on each run.
// Invent_filtro.QR2 prints it as "Fecha: 17/12/2026", day first.
const QDate kHoy(2026, 12, 17);

// The text of a PDF file, or nothing when pdftotext is not installed.
std::optional<QString> textoPdf(const QString& pdf) {
    const QString programa = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (programa.isEmpty())
        return std::nullopt;
    QProcess p;
    // The final "-" sends the text to standard output instead of a file beside the PDF. The
    // encoding asked for must match the fromUtf8 below, or accented captions such as "Descripción"
    // would not be found.
    p.start(programa, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// An installation with one store (number 1) holding lines, products, orders and
// sellers.
class UserReportWindows : public ::testing::Test {
protected:
    // The totals expected by the tests come from these rows, so a changed quantity or price
    // changes them too. Stock adds up to 12 + 0 + 7.5 + 3 = 22.5. The product with zero stock and
    // the suspended one are there to be left out by the filtered report, and still counted by the
    // plain one.
    void SetUp() override {
        Database db(sesion, tienda);
        agrega(db, QStringLiteral("LINEAS"),
               {{{"CLV_LIN", "HER"}, {"DESC_LIN", "Herramientas"}},
                {{"CLV_LIN", "PIN"}, {"DESC_LIN", "Pinturas"}}});
        agrega(db, QStringLiteral("PRODUCTOS"),
               {{{"CVE_PRODUCTO", "MART01"},
                 {"DESCRIP_CORT", "Martillo de uña"},
                 {"CVE_LINEA", "HER"},
                 {"EXISTENCIA", 12.0},
                 {"PRECIO", 150.5},
                 {"SUSPENDIDO", false}},
                {{"CVE_PRODUCTO", "DESA02"},
                 {"DESCRIP_CORT", "Desarmador plano"},
                 {"CVE_LINEA", "HER"},
                 {"EXISTENCIA", 0.0},
                 {"PRECIO", 45.0},
                 {"SUSPENDIDO", false}},
                {{"CVE_PRODUCTO", "PINT03"},
                 {"DESCRIP_CORT", "Pintura blanca 4L"},
                 {"CVE_LINEA", "PIN"},
                 {"EXISTENCIA", 7.5},
                 {"PRECIO", 389.9},
                 {"SUSPENDIDO", false}},
                {{"CVE_PRODUCTO", "BROC04"},
                 {"DESCRIP_CORT", "Broca suspendida"},
                 {"CVE_LINEA", "HER"},
                 {"EXISTENCIA", 3.0},
                 {"PRECIO", 20.0},
                 {"SUSPENDIDO", true}}});
        agrega(db, QStringLiteral("PEDIDOS"),
               {{{"CVE_PEDIDO", "000000001"},
                 {"CVE_CLIENTE", "C01"},
                 {"NOMBRE", "Ana López"},
                 {"FECHA_ELAB", QDate(2026, 3, 1)},
                 {"SUBTOTAL", 100.0},
                 {"IVA", 16.0},
                 {"TOTAL", 116.0}},
                {{"CVE_PEDIDO", "000000002"},
                 {"CVE_CLIENTE", "C02"},
                 {"NOMBRE", "Bruno Díaz"},
                 {"FECHA_ELAB", QDate(2026, 3, 2)},
                 {"SUBTOTAL", 200.0},
                 {"IVA", 32.0},
                 {"TOTAL", 232.0}},
                {{"CVE_PEDIDO", "000000003"},
                 {"CVE_CLIENTE", "C01"},
                 {"NOMBRE", "Ana López"},
                 {"FECHA_ELAB", QDate(2026, 3, 5)},
                 {"SUBTOTAL", 50.0},
                 {"IVA", 8.0},
                 {"TOTAL", 58.0}}});
        // Both sellers carry a password so that tests can prove it is neither printed by the
        // sellers' report nor offered as a field by the designer.
        agrega(db, QStringLiteral("VENDEDORES"),
               {{{"CVE_VEND", "V01"},
                 {"NOMBRE", "Carla Ruiz"},
                 {"CORREO", "carla@ejemplo.mx"},
                 {"SUSPENDIDO", false},
                 {"CONTRASENA", "secreta1"}},
                {{"CVE_VEND", "V02"},
                 {"NOMBRE", "Diego Sol"},
                 {"CORREO", "diego@ejemplo.mx"},
                 {"SUSPENDIDO", true},
                 {"CONTRASENA", "secreta2"}}});
    }

    // Runs after the locals of the test body are gone and before the fixture's members are
    // destroyed, so windows left open here are deleted while the session, the store path and the
    // message script still exist.
    void TearDown() override {
        // Child windows go with their parents: each window is deleted once.
        QList<QPointer<QWidget>> ventanas;
        // The list is copied first because deleting windows changes what topLevelWidgets returns.
        // A QPointer turns null when its window was already deleted with its parent, and deleting
        // null does nothing.
        for (QWidget* w : QApplication::topLevelWidgets())
            ventanas << w;
        for (const QPointer<QWidget>& w : ventanas)
            delete w.data();
    }

    using Fila = std::vector<std::pair<const char*, QVariant>>;
    // Appends and posts one record per row through the table itself. A row names just the fields
    // it cares about, and the others keep what append gives them. The field names are read as
    // Latin-1, so they must stay plain ASCII.
    static void agrega(Database& db, const QString& tabla, const std::vector<Fila>& filas) {
        Table t(db, tabla);
        t.open();
        for (const Fila& fila : filas) {
            t.append();
            for (const auto& [campo, valor] : fila)
                t.setValue(QString::fromLatin1(campo), valor);
            t.post();
        }
    }

    // Counts through a connection of its own, so the result is what the store holds and not what a
    // window under test has in memory. The table name is joined to the SQL as it stands, so pass a
    // plain name.
    long long cuenta(const QString& tabla) {
        Database db(sesion, tienda);
        Query c(db, QStringLiteral("SELECT COUNT(*) AS N FROM ") + tabla);
        c.open();
        return c.field(0).asInteger();
    }

    // Path of one of the default reports, which the test installation keeps in the Reportes folder
    // under its bin folder.
    QString reporte(const char* nombre) const { return q(inst.bin / "Reportes" / nombre); }

    // A shown preview of many pages at 150 %, scrolled to the middle of its ranges so
    // that it can scroll every way.
    TVistaPrevia* vistaDesplazable() {
        {
            // These 150 rows, added to the four of SetUp, make the inventory long enough for a
            // tall vertical range. The block closes the connection before the report runs.
            Database db(sesion, tienda);
            std::vector<Fila> filas;
            for (int i = 0; i < 150; ++i)
                filas.push_back(
                    {{"CVE_PRODUCTO", QStringLiteral("Z%1").arg(i, 4, 10, QLatin1Char('0'))}});
            agrega(db, QStringLiteral("PRODUCTOS"), filas);
        }
        // Created without a parent: the caller closes the window, and TearDown deletes it if it is
        // still there, also when an assertion ends the test early.
        auto* vista = new TVistaPrevia(reportes().Ejecuta(reporte("Inventario.QR2")));
        vista->show();
        QApplication::processEvents();
        vista->Vista()->setZoomMode(QPrintPreviewWidget::CustomZoom);
        vista->Vista()->setZoomFactor(1.5);
        // The scroll ranges follow the zoom once pending events are handled. Read earlier, they
        // could still be those of the first layout, and the middle set below would be wrong.
        QApplication::processEvents();
        for (QScrollBar* barra :
             {vista->Lienzo()->horizontalScrollBar(), vista->Lienzo()->verticalScrollBar()}) {
            // A range above 200 leaves at least 100 units on each side of the middle. The tests
            // move a few tens of units at a time, so no step is cut short at an end and exact
            // differences can be compared.
            EXPECT_GT(barra->maximum() - barra->minimum(), 200);
            barra->setValue((barra->minimum() + barra->maximum()) / 2);
        }
        return vista;
    }
    // Horizontal value as x and vertical value as y. One comparison of points then checks both
    // that the expected bar moved and that the other one did not.
    static QPoint posicion(const TVistaPrevia& vista) {
        return {vista.Lienzo()->horizontalScrollBar()->value(),
                vista.Lienzo()->verticalScrollBar()->value()};
    }
    // Builds a new object on each call, so nothing carries over between two uses except what the
    // preview window itself keeps. The callback reads the fixture's store path when it is asked,
    // and the fixture must outlive it.
    UserReports reportes() const {
        return UserReports([this] { return tienda; });
    }

    // Declared before the store path because members are initialised in this order, and the next
    // initialiser calls this object to add store number 1.
    prueba::Instalacion inst;
    QString tienda = q(inst.agregaTiendaCompleta(1));
    Session sesion{QStringLiteral("Fixture")};
    sa::test::TempDir salida{"salida"};
    // Stands in for the message boxes: it records their text and gives scripted answers, so a test
    // does not wait for a click. Tests compare its count exactly, which also catches a box shown
    // twice.
    sa::ui::ScriptedMessages cajas;
};

}  // namespace

// For each default report, runs it against the store, saves it as PDF and looks for texts in the
// result. Finding the right totals shows that the query, the grouping, the number formats and the
// drawing agree from end to end.
TEST_F(UserReportWindows, EachDefaultReportPrintsTheStoresData) {
    // The expected sums can be worked out from SetUp. The filtered inventory keeps 12 + 7.5 =
    // 19.5, without the zero stock and the suspended product. Orders give 100 + 200 + 50 = 350
    // before tax, 16 + 32 + 8 = 56 of tax and 406 in total. Customer C01 has two orders, 116 + 58
    // = 174, and C02 one of 232.
    const struct {
        const char* archivo;
        QStringList presentes;
        QStringList ausentes;
    } casos[] = {
        {"Invent_filtro.QR2",
         {"Inventario filtrado", "Línea: HER", "Herramientas", "Martillo de uña", "$150.50",
          "Línea: PIN", "Pinturas", "Pintura blanca 4L", "$389.90", "Existencia de la línea",
          "12.00", "7.50", "Existencia total", "19.50", "Fecha: 17/12/2026", "Página 1 de 1"},
         {"Desarmador plano", "Broca suspendida"}},
        {"Inventario.QR2",
         {"Inventario", "Clave", "Descripción", "MART01", "DESA02", "PINT03", "BROC04",
          "Broca suspendida", "Sí", "Productos y existencia", "22.50", "Página 1 de 1"},
         {}},
        {"Pedidos.QR2",
         {"Pedidos", "000000001", "01/03/2026", "Ana López", "Bruno Díaz", "$116.00", "$232.00",
          "Total de pedidos", "$350.00", "$56.00", "$406.00"},
         {}},
        {"PedXCliente.QR2",
         {"Pedidos por cliente", "Cliente: C01", "Ana López", "Cliente: C02", "Bruno Díaz",
          "Total del cliente", "$174.00", "$232.00", "Total general", "$406.00"},
         {}},
        {"Vendedores.QR2",
         {"Vendedores", "V01", "Carla Ruiz", "carla@ejemplo.mx", "Diego Sol", "Sí", "No"},
         {"secreta1", "secreta2"}},
    };
    for (const auto& c : casos) {
        const QString pdf = q(salida / (std::string(c.archivo) + ".pdf"));
        const ReportRun run = reportes().Ejecuta(reporte(c.archivo));
        // GuardaPdf returns the number of pages written, and the few rows of SetUp fit on one page
        // in each of these reports.
        EXPECT_EQ(GuardaPdf(run, pdf, kHoy), 1) << c.archivo;
        const std::optional<QString> texto = textoPdf(pdf);
        // GTEST_SKIP returns from the whole test, so without the tool the loop ends at its first
        // report, once that one's page count has been checked.
        if (!texto)
            GTEST_SKIP()
                << "pdftotext (poppler-utils) is not installed: the PDF text is not checked";
        for (const QString& t : c.presentes)
            EXPECT_TRUE(texto->contains(t)) << c.archivo << ": " << t.toStdString() << "\n"
                                            << texto->toStdString();
        // The dumped text is left out of this message; the name of the report and the text that
        // should be absent are enough to find the cause.
        for (const QString& t : c.ausentes)
            EXPECT_FALSE(texto->contains(t)) << c.archivo << ": " << t.toStdString();
    }
}

TEST_F(UserReportWindows, ALongReportRunsOverNumberedPages) {
    Database db(sesion, tienda);
    std::vector<Fila> filas;
    // Keys are padded to four digits, so they sort as text in the order of their numbers: 0 gives
    // Z0000 and 149 gives Z0149. Each row has a stock of 1, which makes the expected total simple
    // to derive.
    for (int i = 0; i < 150; ++i)
        filas.push_back({{"CVE_PRODUCTO", QStringLiteral("Z%1").arg(i, 4, 10, QLatin1Char('0'))},
                         {"DESCRIP_CORT", QStringLiteral("Producto %1").arg(i)},
                         {"EXISTENCIA", 1.0}});
    agrega(db, QStringLiteral("PRODUCTOS"), filas);
    const QString pdf = q(salida / "largo.pdf");
    // The page count returned here is the reference for the checks on the text below, so the test
    // does not depend on how many rows a page holds.
    const int paginas = GuardaPdf(reportes().Ejecuta(reporte("Inventario.QR2")), pdf, kHoy);
    EXPECT_GE(paginas, 3);
    const std::optional<QString> texto = textoPdf(pdf);
    if (!texto)
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed: the PDF text is not checked";
    // A single arg call replaces both %1 markers, which gives the footer of the last page: with 5
    // pages, "Página 5 de 5". It proves that the total was known when the pages were drawn.
    EXPECT_TRUE(texto->contains(QStringLiteral("Página %1 de %1").arg(paginas)));
    // The last product added must be there, so rows are not lost where one page ends and the next
    // begins.
    EXPECT_TRUE(texto->contains(QStringLiteral("Z0149")));
    // The captions head every page.
    EXPECT_EQ(texto->count(QStringLiteral("Descripción")), paginas);
    // The total covers all pages: 22.5 from the four products of SetUp plus 150 rows of 1 make
    // 172.5.
    EXPECT_TRUE(texto->contains(QStringLiteral("172.50")));
}

TEST_F(UserReportWindows, ASavedPdfIsEitherWholeOrAFailure) {
    // The path leads to a device that takes no bytes, as a full disk would: the save
    // may fail, or it may put a whole PDF at the path, but never report success with
    // nothing readable there.
    const fs::path lleno = salida / "lleno.pdf";
    // On Linux each write to /dev/full fails with "no space left on device", while opening it
    // succeeds. The link lets the save meet that failure at an ordinary looking path.
    fs::create_symlink("/dev/full", lleno);
    const ReportRun run = reportes().Ejecuta(reporte("Inventario.QR2"));
    bool guardado = false;
    try {
        // Success means at least one page reported. An exception or a count of zero both leave the
        // flag false, and either is accepted as an honest failure.
        guardado = GuardaPdf(run, q(lleno), kHoy) >= 1;
    } catch (const std::exception&) {
    }
    if (!guardado)
        return;
    // symlink_status looks at the path without following a link. The check therefore passes only
    // if the save replaced the link with a real file, and not if the link to the device is still
    // in place.
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(lleno)));
    QFile pdf(q(lleno));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    // A PDF opens with its version header and closes with an end marker. Checking both ends
    // catches a file cut short, and trimmed drops the line break that may follow the marker.
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    EXPECT_TRUE(bytes.trimmed().endsWith("%%EOF"));
}

// The cases go through the extremes of a layout: no columns, a width near the top of a double's
// range, a width of zero beside one not given, a margin wider than any sheet, and labels in very
// large type with a long page-number text. An exception from any of them fails the test.
TEST_F(UserReportWindows, OddButReadableReportFilesStillPrint) {
    // Files a hand or another version may leave in the reports folder: each loads,
    // runs and prints at least one page, whatever its sizes.
    const char* casos[] = {
        R"({"columnas": []})",
        R"({"columnas": [{"campo": "CVE_PRODUCTO", "ancho": 1e308}]})",
        R"({"columnas": [{"campo": "CVE_PRODUCTO", "ancho": 0}, {"campo": "CVE_PRODUCTO"}]})",
        R"({"margen": 1e6, "columnas": [{"campo": "CVE_PRODUCTO", "total": "cuenta"}]})",
        R"({"orientacion": "horizontal", "etiquetas": [{"banda": "pie", "tamano": 72,
            "texto": "[PAGINA] de [PAGINAS] [PAGINA] de [PAGINAS] [PAGINA] de [PAGINAS]"},
            {"banda": "encabezado", "tamano": 72, "texto": "Encabezado"}]})",
    };
    int n = 0;
    for (const char* caso : casos) {
        QByteArray json(caso);
        // Inserted after the opening brace, the common keys complete each case. The text ends with
        // a comma, so {"columnas": []} becomes an object with formato, version, consulta and then
        // columnas. A case must therefore have at least one key of its own.
        json.insert(1, R"("formato": "StoreSuite.Reporte", "version": 1,
                       "consulta": "SELECT CVE_PRODUCTO FROM PRODUCTOS", )");
        // The counter is raised here and used again below, so a report and its PDF share a number,
        // such as raro1.QR2 and raro1.pdf.
        const QString archivo = q(salida / ("raro" + std::to_string(++n) + ".QR2"));
        QFile f(archivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(json);
        f.close();
        const QString pdf = q(salida / ("raro" + std::to_string(n) + ".pdf"));
        EXPECT_GE(GuardaPdf(reportes().Ejecuta(archivo), pdf, kHoy), 1) << caso;
        EXPECT_TRUE(QFileInfo(pdf).size() > 0) << caso;
    }
}

// The two exception types tell apart where the run stopped: ReportFormatError for a file that
// cannot be read as a report, ReportQueryError for a query that fails or has no store to run on.
TEST_F(UserReportWindows, AReportThatCannotBeRunIsAnErrorAndNoStoreIsNone) {
    const QString malo = q(salida / "malo.QR2");
    ReportDefinition d;
    d.consulta = QStringLiteral("SELECT NADA FROM NINGUNA");
    // Saving does not check the query, so a report naming a table the store lacks can be written
    // and fails only when it is run.
    d.save(malo);
    EXPECT_THROW(reportes().Ejecuta(malo), ReportQueryError);
    EXPECT_THROW(reportes().Ejecuta(q(salida / "falta.QR2")), ReportFormatError);
    // An empty path from the callback means that no store is open. The report file itself is a
    // good one, so the error can only come from the missing store.
    EXPECT_THROW(UserReports([] { return QString(); }).Ejecuta(reporte("Inventario.QR2")),
                 ReportQueryError);
    // VistaPrevia turns the exception into false, and no preview window is left behind.
    EXPECT_FALSE(reportes().VistaPrevia(malo));
    EXPECT_EQ(TVistaPrevia::Abierta(), nullptr);
}

TEST_F(UserReportWindows, AReportPastItsBoundsIsStoppedWithABoxAndTheNextOneShows) {
    using namespace std::chrono_literals;
    // The query counts upwards without an end, so only a bound can stop it. A report read to its
    // last row before being checked would hang here.
    const QString sinFin = q(salida / "sinfin.QR2");
    ReportDefinition d;
    d.consulta = QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT i FROM n");
    d.save(sinFin);
    // Bounds are given as rows and then time. With 50 rows and a full minute, the row bound is the
    // one reached first, which the text of the box confirms.
    const UserReports acotados([this] { return tienda; }, {50, 60s});
    // True here does not mean that a window opened. The stopped report has already been explained
    // in a box, and Abierta still gives null. The unrunnable report of the previous test gives
    // false instead.
    EXPECT_TRUE(acotados.VistaPrevia(sinFin));
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text, QStringLiteral("No es posible visualizar el reporte.\r\nSu "
                                                "consulta devuelve más de 50 renglones."));
    EXPECT_EQ(TVistaPrevia::Abierta(), nullptr);
    // The same object runs a report of four rows after the stopped one, which shows that the
    // interruption does not stay on for the next query. The box count must not grow.
    EXPECT_TRUE(acotados.VistaPrevia(reporte("Inventario.QR2")));
    EXPECT_NE(TVistaPrevia::Abierta(), nullptr);
    EXPECT_EQ(cajas.count(), 1u);
    delete TVistaPrevia::Abierta();

    // The designer's preview, stopped by its time.
    TfrmEditorReportes editor([this] { return tienda; }, nullptr, {1000, 50ms});
    cajas.clear();
    editor.edtConsulta()->setPlainText(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                       "SELECT COUNT(*) FROM n"));
    // Unlike UserReports::VistaPrevia, the designer gives false for a report stopped by a bound,
    // though the box is shown just the same.
    EXPECT_FALSE(editor.VistaPrevia());
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text, QStringLiteral("No es posible visualizar el reporte.\r\nSu "
                                                "consulta tardó más de 0.05 segundos."));

    // The installation's settings give the bounds.
    EXPECT_EQ(LimitesDeReporte(inst.carpetaPrograma()).filas, 100000);
    EXPECT_EQ(LimitesDeReporte(inst.carpetaPrograma()).tiempo, 30s);
    StoreAdminIni ini(inst.carpetaPrograma());
    ini.ini().writeInteger("REPORTES", "FILASMAXIMAS", 7);
    ini.ini().writeInteger("REPORTES", "SEGUNDOSMAXIMOS", 2);
    // The new values are seen without restarting anything, because each call of LimitesDeReporte
    // reads the settings again.
    EXPECT_EQ(LimitesDeReporte(inst.carpetaPrograma()).filas, 7);
    EXPECT_EQ(LimitesDeReporte(inst.carpetaPrograma()).tiempo, 2s);
}

TEST_F(UserReportWindows, ThePreviewShowsTheReportAndThenDropsItsMarkedLabels) {
    // This run is made for its definition only. The rows shown come from the table built below, so
    // the test controls the content without touching the store.
    ReportRun run = reportes().Ejecuta(reporte("Vendedores.QR2"));
    ReportDefinition d = run.definicion();
    // Two labels with nearly the same name: tolvaneAviso is dropped once the preview has been
    // shown, while Tolvane, with a capital and nothing after it, stays. A looser match on the name
    // would remove both.
    d.etiquetas.append({QStringLiteral("tolvaneAviso"), Band::Summary, QStringLiteral("Marca")});
    d.etiquetas.append({QStringLiteral("Tolvane"), Band::Summary, QStringLiteral("Se queda")});
    ReportTable datos;
    // Columns, types and the values of each row go together by position, so the three lists must
    // keep the same length and order. The empty QVariant is a seller without an e-mail address.
    datos.columnas = {QStringLiteral("CVE_VEND"), QStringLiteral("NOMBRE"),
                      QStringLiteral("CORREO"), QStringLiteral("SUSPENDIDO")};
    datos.tipos = {FieldType::String, FieldType::String, FieldType::String, FieldType::Boolean};
    datos.filas = {{QStringLiteral("V9"), QStringLiteral("Eva"), QVariant(), false}};
    auto* vista = new TVistaPrevia(ReportRun(d, datos));
    EXPECT_EQ(vista->objectName(), QStringLiteral("VistaPrevia"));
    EXPECT_EQ(vista->windowTitle(), QStringLiteral("Vista previa"));
    EXPECT_FALSE(vista->isModal());
    // Before the window is shown the report still has all its labels. The marked one goes later,
    // so this check must stay ahead of show.
    EXPECT_EQ(vista->run().definicion().etiquetas.size(), d.etiquetas.size());
    vista->show();
    // The layout, the page texts and the removal of the marked label are looked at only after
    // pending events have been handled.
    QApplication::processEvents();
    EXPECT_EQ(TVistaPrevia::Abierta(), vista);
    EXPECT_EQ(vista->Paginas(), 1);
    EXPECT_EQ(vista->Vista()->pageCount(), 1);
    EXPECT_EQ(vista->TextoZoom(), QStringLiteral("Zoom: 75%"));
    EXPECT_EQ(vista->TextoPagina(), QStringLiteral("1 de 1"));
    EXPECT_EQ(vista->TextoAvance(), QStringLiteral("100 % "));
    QStringList nombres;
    for (const ReportLabel& l : vista->run().definicion().etiquetas)
        nombres << l.nombre;
    EXPECT_FALSE(nombres.contains(QStringLiteral("tolvaneAviso")));
    EXPECT_TRUE(nombres.contains(QStringLiteral("Tolvane")));
    // What the window saves afterwards goes without the marked label.
    const QString pdf = q(salida / "vista.pdf");
    ASSERT_TRUE(vista->GuardaComoPdf(pdf));
    if (const std::optional<QString> texto = textoPdf(pdf)) {
        EXPECT_FALSE(texto->contains(QStringLiteral("Marca")));
        EXPECT_TRUE(texto->contains(QStringLiteral("Se queda")));
        EXPECT_TRUE(texto->contains(QStringLiteral("Eva")));
    }
    vista->close();
    QApplication::processEvents();
}

TEST_F(UserReportWindows, PreviewingTwiceBringsTheOpenPreviewToTheFront) {
    // Each call to reportes() makes a new object, so the open window is found through
    // TVistaPrevia::Abierta and not through the object that opened it.
    ASSERT_TRUE(reportes().VistaPrevia(reporte("Pedidos.QR2")));
    TVistaPrevia* primera = TVistaPrevia::Abierta();
    ASSERT_NE(primera, nullptr);
    EXPECT_TRUE(primera->isVisible());
    ASSERT_TRUE(reportes().VistaPrevia(reporte("Vendedores.QR2")));
    int abiertas = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TVistaPrevia*>(w))
            ++abiertas;
    EXPECT_EQ(abiertas, 1);
    EXPECT_EQ(TVistaPrevia::Abierta(), primera);
    // The second call succeeds but does not load its report: the window still holds "Pedidos"
    // although "Vendedores" was asked for. The designer's own preview behaves differently and
    // replaces the window.
    EXPECT_EQ(primera->run().definicion().titulo, QStringLiteral("Pedidos"));
}

TEST_F(UserReportWindows, TheDesignerRefusesAWriteAndLeavesTheStoreAsItWas) {
    TfrmEditorReportes editor([this] { return tienda; });
    // The third statement begins with WITH, as a valid query may, and deletes all the same.
    // Looking at the first word alone would let it through.
    for (const char* sql : {"DELETE FROM PRODUCTOS", "UPDATE PRODUCTOS SET PRECIO = 0",
                            "WITH x AS (SELECT 1) DELETE FROM PRODUCTOS", "DROP TABLE PEDIDOS"}) {
        // Clearing for each statement lets the count below mean one box for this statement, not a
        // running sum.
        cajas.clear();
        editor.edtConsulta()->setPlainText(QString::fromLatin1(sql));
        EXPECT_FALSE(editor.VistaPrevia()) << sql;
        ASSERT_EQ(cajas.count(), 1u) << sql;
        EXPECT_EQ(cajas.last().text, QStringLiteral("No es posible visualizar el reporte."));
    }
    // The rows are counted after all the attempts: four products and three orders, as SetUp left
    // them. The count of PEDIDOS would also fail if the table had been dropped.
    EXPECT_EQ(cuenta(QStringLiteral("PRODUCTOS")), 4);
    EXPECT_EQ(cuenta(QStringLiteral("PEDIDOS")), 3);
    EXPECT_EQ(TVistaPrevia::Abierta(), nullptr);
}

TEST_F(UserReportWindows, TheDesignerOffersNeitherUsersNorPasswords) {
    TfrmEditorReportes editor([this] { return tienda; });
    const QStringList tablas = editor.Tablas();
    EXPECT_TRUE(tablas.contains(QStringLiteral("PRODUCTOS"), Qt::CaseInsensitive));
    EXPECT_TRUE(tablas.contains(QStringLiteral("VENDEDORES"), Qt::CaseInsensitive));
    EXPECT_FALSE(tablas.contains(QStringLiteral("Usuarios"), Qt::CaseInsensitive));
    // Selecting a table loads its fields, so the loop goes through all that the designer offers
    // and not just the sellers' table.
    for (const QString& t : tablas) {
        editor.SeleccionaTabla(t);
        for (const QString& campo : editor.Campos())
            EXPECT_FALSE(campo.contains(QStringLiteral("CONTRASENA"), Qt::CaseInsensitive))
                << t.toStdString();
    }
    // The loop leaves its last table selected, so the sellers are chosen again. Finding NOMBRE
    // proves that their fields are listed and that the password is missing because it was left
    // out, not because the list is empty.
    editor.SeleccionaTabla(QStringLiteral("VENDEDORES"));
    EXPECT_TRUE(editor.Campos().contains(QStringLiteral("NOMBRE")));
}

TEST_F(UserReportWindows, TheDesignerBuildsAQueryFromItsColumnsAndPreviewsIt) {
    TfrmEditorReportes editor([this] { return tienda; });
    editor.SeleccionaTabla(QStringLiteral("PRODUCTOS"));
    editor.AgregaColumna(QStringLiteral("CVE_PRODUCTO"));
    editor.AgregaColumna(QStringLiteral("PRECIO"));
    // Definicion is changed in a local object, and the designer sees the change only when Pon
    // hands it back. GeneraConsulta must come after that to take the group into account.
    ReportDefinition d = editor.Definicion();
    d.agrupacion.campo = QStringLiteral("CVE_LINEA");
    d.etiquetas.append({QStringLiteral("tolvaneNota"), Band::Title, QStringLiteral("Nota")});
    editor.Pon(d);
    editor.GeneraConsulta();
    // The group's field is put first and also orders the rows, although it was not added as a
    // column. Without the order, rows of one line could arrive apart and the group would be split
    // into several.
    EXPECT_EQ(
        editor.edtConsulta()->toPlainText(),
        QStringLiteral("SELECT \"CVE_LINEA\", \"CVE_PRODUCTO\", \"PRECIO\" FROM \"PRODUCTOS\" "
                       "ORDER BY \"CVE_LINEA\""));
    EXPECT_TRUE(editor.VistaPrevia());
    EXPECT_EQ(cajas.count(), 0u);
    ASSERT_NE(TVistaPrevia::Abierta(), nullptr);
    // The generated query has no condition, so the suspended product and the one without stock are
    // counted too.
    EXPECT_EQ(TVistaPrevia::Abierta()->run().filas(), 4);
    // The designer's preview is not modal: the marked label leaves the report edited.
    EXPECT_TRUE(editor.Definicion().etiquetas.isEmpty());
    // A second preview replaces the first, with the report as it is now.
    TVistaPrevia* primera = TVistaPrevia::Abierta();
    // A query typed by hand is used as it stands and is not built again from the columns. Line HER
    // has three of the four products, hence the three rows expected below.
    editor.edtConsulta()->setPlainText(QStringLiteral(
        "SELECT CVE_LINEA, CVE_PRODUCTO, PRECIO FROM PRODUCTOS WHERE CVE_LINEA = 'HER'"));
    EXPECT_TRUE(editor.VistaPrevia());
    ASSERT_NE(TVistaPrevia::Abierta(), nullptr);
    EXPECT_NE(TVistaPrevia::Abierta(), primera);
    EXPECT_EQ(TVistaPrevia::Abierta()->run().filas(), 3);
}

TEST_F(UserReportWindows, TheDesignerSavesWhatItOpensAndRemembersTheFile) {
    TfrmEditorReportes editor([this] { return tienda; });
    EXPECT_EQ(editor.Extension(), QStringLiteral(".QR2"));
    ASSERT_TRUE(editor.Abre(reporte("PedXCliente.QR2")));
    // Loaded directly from the file and not through the designer, so the comparison shows that
    // opening changes nothing in the report.
    const ReportDefinition original = ReportDefinition::load(reporte("PedXCliente.QR2"));
    EXPECT_EQ(editor.Definicion(), original);
    const QString copia = q(salida / "Copia.QR2");
    ASSERT_TRUE(editor.GuardaEn(copia));
    EXPECT_EQ(ReportDefinition::load(copia), original);
    // Both opening and saving add to the list of recent files, with the latest first: the copy
    // just saved, then the report opened before it.
    EXPECT_EQ(editor.Recientes(), (QStringList{copia, reporte("PedXCliente.QR2")}));
    // A second designer reads the same settings.
    TfrmEditorReportes otro([this] { return tienda; });
    EXPECT_EQ(otro.Recientes().first(), copia);
}

TEST_F(UserReportWindows, TheEntryDialogWantsANameAndAPath) {
    TfrmNueva dialogo(inst.carpetaPrograma());
    EXPECT_EQ(dialogo.edtNombre()->maxLength(), 30);
    // A name of spaces counts as no name, so the path alone is not enough and Acepta leaves the
    // dialog without accepting.
    dialogo.edtNombre()->setText(QStringLiteral("   "));
    dialogo.edtRuta()->setText(QStringLiteral("/r.QR2"));
    dialogo.Acepta();
    EXPECT_NE(dialogo.result(), QDialog::Accepted);
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text,
              QStringLiteral("Es necesario proporcionar toda la información acerca del reporte"));
    EXPECT_EQ(cajas.last().caption, QStringLiteral("Advertencia"));
    dialogo.edtNombre()->setText(QStringLiteral(" Ventas "));
    // The report comes in with its menu mark set, but the last argument turns the menu choice off.
    // The box is disabled and Valores gives the mark as false, so a choice the user cannot make
    // does not slip through.
    dialogo.Pon({0, QStringLiteral(" Ventas "), QStringLiteral("/r.QR2"), true, false}, false);
    dialogo.Acepta();
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    const UserReport r = dialogo.Valores();
    // The spaces around the name are removed when the values are read: " Ventas " becomes
    // "Ventas".
    EXPECT_EQ(r.nombre, QStringLiteral("Ventas"));
    EXPECT_FALSE(dialogo.chkMenu()->isEnabled());
    EXPECT_FALSE(r.enMenu);
}

TEST_F(UserReportWindows, TheListShowsTheReportsAndAddsWhatTheEntryDialogGives) {
    TdtmPrincipal dtm(inst.carpetaPrograma());
    // Added before the window is built, because the list takes its rows from the table when it is
    // constructed.
    ReportList(dtm.tblRepUsr())
        .Agrega({0, QStringLiteral("Vendedores"), reporte("Vendedores.QR2"), true, false});
    TfrmReporte lista(dtm);
    ASSERT_EQ(lista.Modelo()->rowCount(), 1);
    EXPECT_EQ(lista.Modelo()->horizontalHeaderItem(2)->text(), QStringLiteral("Ver en menú"));
    EXPECT_EQ(lista.Modelo()->item(0, 0)->text(), QStringLiteral("Vendedores"));
    // The two marks are shown in the opposite order to the record: the last value, false, is in
    // column 1 as "No", and the one before it, true, is in column 2 as "Si".
    EXPECT_EQ(lista.Modelo()->item(0, 1)->text(), QStringLiteral("No"));
    EXPECT_EQ(lista.Modelo()->item(0, 2)->text(), QStringLiteral("Si"));
    bool habilitado = false;
    // Takes the place of the entry dialog, which would wait for a user. The second argument tells
    // whether the menu choice is offered, and it is kept to be checked after the call.
    lista.PonEntrada([&](const UserReport&, bool menu) -> std::optional<UserReport> {
        habilitado = menu;
        return UserReport{0, QStringLiteral("Pedidos"), reporte("Pedidos.QR2"), true, true};
    });
    lista.actNuevoExecute();
    EXPECT_TRUE(habilitado);
    ASSERT_EQ(lista.Modelo()->rowCount(), 2);
    // The new report becomes the current row, wherever it falls in the list. The row is therefore
    // taken from the grid instead of being assumed to be the last.
    EXPECT_EQ(lista.Modelo()->item(lista.Rejilla()->currentIndex().row(), 0)->text(),
              QStringLiteral("Pedidos"));
    // Without a store open the preview cannot run.
    lista.tbtnPreviewClick();
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text, QStringLiteral("No es posible visualizar el reporte."));
}

TEST_F(UserReportWindows, AReportHeldByAnotherStationIsAnErrorBoxAndStaysAsItWas) {
    TdtmPrincipal dtm(inst.carpetaPrograma());
    ReportList(dtm.tblRepUsr())
        .Agrega({0, QStringLiteral("Vendedores"), reporte("Vendedores.QR2"), true, false});
    // One retry after a millisecond makes the lock fail at once. With longer retries the test
    // would only wait, since the other session does not let go until the end.
    dtm.SessionDeDirTiendas().setLockRetries({1, std::chrono::milliseconds(1)});
    // Another station editing the row: a session of its own holds the row's lock.
    Session otraEstacion{QStringLiteral("OtraEstacion")};
    Database registro(otraEstacion, dtm.BDStoreAdmin()->folder());
    Table repUsr(registro, QStringLiteral("RepUsr"));
    repUsr.open();
    ASSERT_TRUE(repUsr.first());
    // The edit takes the lock on the row, and it stays held through both actions below until
    // cancel is called.
    repUsr.edit();

    TfrmReporte lista(dtm);
    lista.PonEntrada([&](const UserReport&, bool) -> std::optional<UserReport> {
        return UserReport{0, QStringLiteral("Otro"), reporte("Pedidos.QR2"), false, false};
    });
    // The entry gives changed values, so the action gets as far as the locked row. The failure
    // must end in one box and not as an exception leaving the handler.
    EXPECT_NO_THROW(lista.actModificarExecute());
    ASSERT_EQ(cajas.count(), 1u);
    // Deleting asks first, so the answer has to be in place before the action runs. The question
    // and the error that follows it are two boxes, which with the earlier one make three.
    cajas.answer(sa::ui::Answer::Yes);
    EXPECT_NO_THROW(lista.actEliminarExecute());
    EXPECT_EQ(cajas.count(), 3u);
    // Cancelling releases the row without changing it. The table is then read again to see that
    // neither the change nor the deletion reached it.
    repUsr.cancel();
    const QList<UserReport> filas = ReportList(dtm.tblRepUsr()).Filas();
    ASSERT_EQ(filas.size(), 1);
    EXPECT_EQ(filas.first().nombre, QStringLiteral("Vendedores"));
    ASSERT_EQ(lista.Modelo()->rowCount(), 1);
    EXPECT_EQ(lista.Modelo()->item(0, 0)->text(), QStringLiteral("Vendedores"));
}

TEST_F(UserReportWindows, F1OpensTheDesignersHelp) {
    // The help folder is a setting shared by the whole program, so it is set back to empty at the
    // end for the tests that follow.
    sa::ui::setHelpProgramFolder(inst.carpetaPrograma());
    // Keeps the help requests in a list instead of opening a help window. The requests are in
    // order: first the preview's own page, then the designer's table of contents.
    sa::ui::RecordingHelp ayuda;
    TVistaPrevia vista(reportes().Ejecuta(reporte("Vendedores.QR2")));
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(&vista, &f1);
    TfrmEditorReportes editor([this] { return tienda; });
    QApplication::sendEvent(&editor, &f1);
    ASSERT_EQ(ayuda.shown().size(), 2);
    EXPECT_EQ(ayuda.shown()[0].page, QStringLiteral("660.htm"));
    EXPECT_EQ(ayuda.shown()[1].command, sa::ui::HelpCommand::TableOfContents);
    for (const sa::ui::HelpTopic& t : ayuda.shown())
        EXPECT_EQ(QFileInfo(t.compiledFile).fileName(), QStringLiteral("Editor.qch"));
    EXPECT_EQ(cajas.count(), 0u);
    sa::ui::setHelpProgramFolder(QString());
}

TEST_F(UserReportWindows, ThePreviewZoomsInStepsOfFiveWithinItsLimitsAndTurnsPagesByKey) {
    Database db(sesion, tienda);
    std::vector<Fila> filas;
    for (int i = 0; i < 150; ++i)
        filas.push_back({{"CVE_PRODUCTO", QStringLiteral("Z%1").arg(i, 4, 10, QLatin1Char('0'))}});
    agrega(db, QStringLiteral("PRODUCTOS"), filas);
    auto* vista = new TVistaPrevia(reportes().Ejecuta(reporte("Inventario.QR2")));
    vista->show();
    QApplication::processEvents();
    // At least three pages are needed so that the page before the last is not also the first, and
    // the key checks below can tell them apart.
    ASSERT_GE(vista->Vista()->pageCount(), 3);
    EXPECT_EQ(vista->Zoom(), 75);
    // Sends only the press of the key. Turning pages and zooming from the keypad are expected at
    // the press, without waiting for the release.
    auto tecla = [&](int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QKeyEvent e(QEvent::KeyPress, k, m);
        // To the page view, which has the focus in the window.
        QApplication::sendEvent(vista->Vista()->findChild<QGraphicsView*>(), &e);
    };
    const int paginas = vista->Vista()->pageCount();
    tecla(Qt::Key_End);
    EXPECT_EQ(vista->TextoPagina(), QStringLiteral("%1 de %1").arg(paginas));
    // Page Down on the last page must stay there and neither go past the end nor return to the
    // first.
    tecla(Qt::Key_PageDown);
    EXPECT_EQ(vista->Vista()->currentPage(), paginas);
    tecla(Qt::Key_PageUp);
    EXPECT_EQ(vista->Vista()->currentPage(), paginas - 1);
    tecla(Qt::Key_Home);
    EXPECT_EQ(vista->TextoPagina(), QStringLiteral("1 de %1").arg(paginas));
    vista->Acerca();
    EXPECT_EQ(vista->Zoom(), 80);
    // From 80 the limit of 150 is reached after 14 steps of 5, and the other 16 must change
    // nothing.
    for (int i = 0; i < 30; ++i)
        vista->Acerca();
    EXPECT_EQ(vista->Zoom(), 150);  // 145 was below the limit: one more step
    // From 150 it takes 25 steps of 5 to come down to 25, and the remaining 15 leave it there.
    for (int i = 0; i < 40; ++i)
        vista->Aleja();
    EXPECT_EQ(vista->Zoom(), 25);
    tecla(Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(vista->Zoom(), 30);
    // The zoom buttons take the same steps.
    auto* acercar = vista->findChild<QAction*>(QStringLiteral("actAcercamiento"));
    ASSERT_NE(acercar, nullptr);
    EXPECT_EQ(acercar->toolTip(), QStringLiteral("Acercamiento (5%)"));
    acercar->trigger();
    EXPECT_EQ(vista->Zoom(), 35);
    vista->findChild<QAction*>(QStringLiteral("actAlejamiento"))->trigger();
    EXPECT_EQ(vista->Zoom(), 30);
    auto* imprimir = vista->findChild<QAction*>(QStringLiteral("actImprimir"));
    ASSERT_NE(imprimir, nullptr);
    EXPECT_EQ(imprimir->toolTip(), QStringLiteral("Imprimir (Alt+I)"));
    EXPECT_EQ(imprimir->shortcut(), QKeySequence(Qt::ALT | Qt::Key_I));
    EXPECT_EQ(vista->findChild<QAction*>(QStringLiteral("actConfiguracion"))->shortcut(),
              QKeySequence(Qt::ALT | Qt::Key_C));
    // Two presses from 30: the first reaches the lower limit of 25 and the second is held by it.
    // The keypad therefore obeys the same limits as the buttons.
    tecla(Qt::Key_Minus, Qt::KeypadModifier);
    tecla(Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(vista->Zoom(), 25);
    vista->close();
}

TEST_F(UserReportWindows, APreviewFromTheModalListTakesInputWhileTheListIsOpen) {
    TdtmPrincipal dtm(inst.carpetaPrograma());
    TdtmPrincipal* modulo = &dtm;
    prueba::FakeMainWindow ventana(modulo);
    // The data module is given its main window before a store is opened, and the check on
    // TiendaActual makes sure the preview will have a store to read.
    dtm.PonVentanaPrincipal(&ventana);
    dtm.AbreTienda(1);
    ASSERT_EQ(dtm.TiendaActual(), 1);
    ReportList(dtm.tblRepUsr())
        .Agrega({0, QStringLiteral("Vendedores"), reporte("Vendedores.QR2"), true, true});
    TfrmReporte lista(dtm);
    // An application-modal window blocks input to the other windows of the program, except those
    // that are its own children.
    lista.setWindowModality(Qt::ApplicationModal);
    lista.show();
    QApplication::processEvents();
    lista.tbtnPreviewClick();
    EXPECT_EQ(cajas.count(), 0u);
    TVistaPrevia* vista = TVistaPrevia::Abierta();
    ASSERT_NE(vista, nullptr);
    // Being a child of the list is what lets the preview receive input while the list is modal. It
    // must still be a window of its own and not a part drawn inside the list.
    EXPECT_EQ(vista->parentWidget(), &lista);
    EXPECT_TRUE(vista->isWindow());
    // A second preview brings the first to the front.
    lista.tbtnPreviewClick();
    EXPECT_EQ(TVistaPrevia::Abierta(), vista);
    vista->close();
    lista.close();
    dtm.AbreTienda(-1);
}

TEST_F(UserReportWindows, TheDesignerReadsTheStoreOpenAtItsPreview) {
    QString abierta;
    // The callback captures the variable by reference, so the designer gets whatever store it
    // holds at the moment of asking. It starts empty, as when no store is open.
    TfrmEditorReportes editor([&abierta] { return abierta; });
    EXPECT_TRUE(editor.Tablas().isEmpty());
    editor.edtConsulta()->setPlainText(QStringLiteral("SELECT CVE_VEND FROM VENDEDORES"));
    EXPECT_FALSE(editor.VistaPrevia());
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text, QStringLiteral("No es posible visualizar el reporte."));
    abierta = tienda;
    // The same query that failed now works, with no new designer and no notice that the store
    // changed. The list of tables is brought up to date as well.
    EXPECT_TRUE(editor.VistaPrevia());
    ASSERT_NE(TVistaPrevia::Abierta(), nullptr);
    EXPECT_EQ(TVistaPrevia::Abierta()->run().filas(), 2);
    EXPECT_TRUE(editor.Tablas().contains(QStringLiteral("VENDEDORES"), Qt::CaseInsensitive));
}

TEST_F(UserReportWindows, AnArrowKeyScrollsThePageWhenItGoesDownAndAgainWhenItComesUp) {
    TVistaPrevia* vista = vistaDesplazable();
    // The control that has the focus when the window opens, and the page view.
    QWidget* inicial = vista->focusWidget();
    ASSERT_NE(inicial, nullptr);
    QWidget* pagina = vista->Lienzo();
    const struct {
        int tecla;
        QPoint paso;
    } casos[] = {{Qt::Key_Down, {0, 10}},
                 {Qt::Key_Up, {0, -10}},
                 {Qt::Key_Right, {10, 0}},
                 {Qt::Key_Left, {-10, 0}}};
    // The arrows scroll either way, and the focus stays where it was.
    for (QWidget* foco : {inicial, pagina}) {
        foco->setFocus();
        for (const auto& c : casos) {
            SCOPED_TRACE(testing::Message() << foco->metaObject()->className() << " " << c.tecla);
            const QPoint antes = posicion(*vista);
            QKeyEvent baja(QEvent::KeyPress, c.tecla, Qt::NoModifier);
            QApplication::sendEvent(foco, &baja);
            // The press moves 10 units and the release 10 more, so a single stroke of the key
            // moves 20. Each pair of directions cancels out, which keeps the page near the middle.
            EXPECT_EQ(posicion(*vista), antes + c.paso);
            QKeyEvent sube(QEvent::KeyRelease, c.tecla, Qt::NoModifier);
            QApplication::sendEvent(foco, &sube);
            EXPECT_EQ(posicion(*vista), antes + 2 * c.paso);
            // Qt can use arrow keys to pass the focus to a neighbouring control. If that happened,
            // the next key would go to another widget.
            EXPECT_EQ(vista->focusWidget(), foco);
        }
    }
    // A held key scrolls at each repeat of its press, and once more when it comes up.
    pagina->setFocus();
    const QPoint antes = posicion(*vista);
    for (int i = 0; i < 3; ++i) {
        // The last argument marks an automatic repeat: the first press is a real one and the next
        // two are repeats, as the keyboard sends them while a key is held.
        QKeyEvent baja(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), i > 0);
        QApplication::sendEvent(pagina, &baja);
        if (i < 2) {
            // Holding a key also produces releases marked as repeats, and those must not scroll.
            // Three presses give 30 units; if these two counted as well, the result would be 50.
            QKeyEvent repite(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier, QString(), true);
            QApplication::sendEvent(pagina, &repite);
        }
    }
    EXPECT_EQ(posicion(*vista), antes + QPoint(0, 30));
    // The real release, without the repeat mark, adds the last 10 and brings the total to 40.
    QKeyEvent suelta(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(pagina, &suelta);
    EXPECT_EQ(posicion(*vista), antes + QPoint(0, 40));
    vista->close();
}

TEST_F(UserReportWindows, TheArrowsLeaveThePageAloneWhileAFieldOfTheBarHasTheFocus) {
    TVistaPrevia* vista = vistaDesplazable();
    QLineEdit* numero = nullptr;
    // The editable zoom box has a line edit inside it, whose parent is the combo box. Leaving that
    // one out finds the field for the page number.
    for (QLineEdit* e : vista->findChildren<QLineEdit*>())
        if (!qobject_cast<QComboBox*>(e->parentWidget()))
            numero = e;
    auto* zoom = vista->findChild<QComboBox*>();
    ASSERT_NE(numero, nullptr);
    ASSERT_NE(zoom, nullptr);
    // Sends each key down and up, since the page scrolls at both. The focus is asked for again at
    // each event, so the keys go wherever a real keyboard would send them.
    auto teclas = [&](std::initializer_list<int> lista) {
        for (int tecla : lista)
            for (QEvent::Type tipo : {QEvent::KeyPress, QEvent::KeyRelease}) {
                QKeyEvent e(tipo, tecla, Qt::NoModifier);
                QApplication::sendEvent(vista->focusWidget(), &e);
            }
    };
    // The page number.
    numero->setFocus();
    QPoint antes = posicion(*vista);
    teclas({Qt::Key_Down, Qt::Key_Up, Qt::Key_Left, Qt::Key_Right});
    EXPECT_EQ(posicion(*vista), antes);
    // The zoom: its arrows move in its text or change its value, which is not scrolling.
    zoom->setFocus();
    antes = posicion(*vista);
    teclas({Qt::Key_Left, Qt::Key_Right});
    EXPECT_EQ(posicion(*vista), antes);
    const QString valor = zoom->currentText();
    teclas({Qt::Key_Down});
    // Down picks another zoom value, which lays the page out again. The position is therefore not
    // compared here, only the fact that the value changed.
    EXPECT_NE(zoom->currentText(), valor);
    vista->close();
}

TEST_F(UserReportWindows, TheWheelScrollsTenUnitsANotch) {
    TVistaPrevia* vista = vistaDesplazable();
    QWidget* pagina = vista->Lienzo()->viewport();
    // Qt counts 120 for one notch of the wheel, negative when turned towards the user, which moves
    // down the page. So -240 gives 20 and 360 gives -30. The last two cases are half notches: the
    // first scrolls nothing, and the second completes the notch and gives 10, so their order
    // matters.
    const struct {
        int giro;
        int paso;
    } casos[] = {{-120, 10}, {120, -10}, {-240, 20}, {360, -30}, {-60, 0}, {-60, 10}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.giro);
        const QPoint antes = posicion(*vista);
        QWheelEvent rueda(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, c.giro),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(pagina, &rueda);
        EXPECT_EQ(posicion(*vista), antes + QPoint(0, c.paso));
    }
    vista->close();
}

TEST_F(UserReportWindows, DraggingWithTheMiddleButtonScrollsTheWayTheMouseGoes) {
    TVistaPrevia* vista = vistaDesplazable();
    QWidget* pagina = vista->Lienzo()->viewport();
    const Qt::CursorShape cursor = pagina->cursor().shape();
    // If the cursor already had the drag shape, the checks on its change and its return would
    // prove nothing.
    ASSERT_NE(cursor, Qt::SizeAllCursor);
    // For a press or a release, boton is the button that changed and botones those held
    // afterwards. A movement changes none, so it carries NoButton and the held button goes in
    // botones alone.
    auto raton = [&](QEvent::Type tipo, QPointF donde, Qt::MouseButton boton,
                     Qt::MouseButtons botones) {
        QMouseEvent e(tipo, donde, pagina->mapToGlobal(donde), boton, botones, Qt::NoModifier);
        QApplication::sendEvent(pagina, &e);
    };
    raton(QEvent::MouseButtonPress, {100, 100}, Qt::MiddleButton, Qt::MiddleButton);
    EXPECT_EQ(pagina->cursor().shape(), Qt::SizeAllCursor);
    // Each movement scrolls 5 units across and 10 down or up, whatever its length.
    const struct {
        QPointF a;
        // Only the direction from the previous point counts. From (100,100) to (103,140) is right
        // and down, giving 5 and 10; back to (101,139) gives -5 and -10. With the same x nothing
        // moves across, and a jump of 79 to the right is still 5.
        QPoint paso;
    } movimientos[] = {{{103, 140}, {5, 10}},
                       {{101, 139}, {-5, -10}},
                       {{101, 150}, {0, 10}},
                       {{180, 150}, {5, 0}}};
    for (const auto& m : movimientos) {
        const QPoint antes = posicion(*vista);
        raton(QEvent::MouseMove, m.a, Qt::NoButton, Qt::MiddleButton);
        EXPECT_EQ(posicion(*vista), antes + m.paso) << m.a.x() << "," << m.a.y();
    }
    raton(QEvent::MouseButtonRelease, {180, 150}, Qt::MiddleButton, Qt::NoButton);
    EXPECT_EQ(pagina->cursor().shape(), cursor);
    // Without the middle button held a movement scrolls nothing of its own.
    const QPoint antes = posicion(*vista);
    raton(QEvent::MouseMove, {10, 10}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(posicion(*vista), antes);
    vista->close();
}

TEST_F(UserReportWindows, TheOpenDesignerFollowsTheStoreThatIsOpen) {
    // The second store has no sellers' table.
    const QString otra = q(inst.agregaTiendaCompleta(2));
    {
        // The block closes this connection before the data module opens the store. The missing
        // table is what lets the checks below tell store 2 from store 1.
        Database db(sesion, otra);
        db.dropTable(QStringLiteral("VENDEDORES"));
    }
    TdtmPrincipal dtm(inst.carpetaPrograma());
    TdtmPrincipal* modulo = &dtm;
    prueba::FakeMainWindow ventana(modulo);
    dtm.PonVentanaPrincipal(&ventana);
    dtm.AbreTienda(1);
    // Muestra gives back the designer already open when there is one, as the later calls check by
    // comparing pointers.
    TfrmEditorReportes* editor = TfrmEditorReportes::Muestra(dtm);
    ASSERT_NE(editor, nullptr);
    auto* sinTienda = editor->findChild<QLabel*>(QStringLiteral("lblSinTienda"));
    ASSERT_NE(sinTienda, nullptr);
    EXPECT_TRUE(editor->Tablas().contains(QStringLiteral("VENDEDORES"), Qt::CaseInsensitive));
    // isHidden tells whether the label itself was hidden, while isVisible would also depend on its
    // window being shown.
    EXPECT_TRUE(sinTienda->isHidden());
    editor->SeleccionaTabla(QStringLiteral("PRODUCTOS"));
    const QStringList campos = editor->Campos();

    // Another store is opened while the designer is open: it follows once it is the
    // active window again, keeping the table chosen.
    dtm.AbreTienda(-1);
    dtm.AbreTienda(2);
    // Sent by hand so that the test does not depend on the desktop really activating the window.
    QEvent activa(QEvent::WindowActivate);
    QApplication::sendEvent(editor, &activa);
    EXPECT_FALSE(editor->Tablas().contains(QStringLiteral("VENDEDORES"), Qt::CaseInsensitive));
    EXPECT_TRUE(editor->Tablas().contains(QStringLiteral("PRODUCTOS"), Qt::CaseInsensitive));
    // Compared in capitals because the store may give the table's name in another case than the
    // one it was chosen with.
    EXPECT_EQ(editor->Definicion().tabla.toUpper(), QStringLiteral("PRODUCTOS"));
    EXPECT_EQ(editor->Campos(), campos);

    // The store is closed, and then another opened; the designer is asked for again
    // each time.
    dtm.AbreTienda(-1);
    // Asking for the designer again is enough to refresh it, without an activation event. With no
    // store, both lists are emptied and the label about it appears.
    EXPECT_EQ(TfrmEditorReportes::Muestra(dtm), editor);
    EXPECT_TRUE(editor->Tablas().isEmpty());
    EXPECT_TRUE(editor->Campos().isEmpty());
    EXPECT_FALSE(sinTienda->isHidden());
    dtm.AbreTienda(1);
    EXPECT_EQ(TfrmEditorReportes::Muestra(dtm), editor);
    EXPECT_TRUE(editor->Tablas().contains(QStringLiteral("VENDEDORES"), Qt::CaseInsensitive));
    EXPECT_TRUE(sinTienda->isHidden());

    // Its preview reads the store open now, and its lists follow it too.
    dtm.AbreTienda(-1);
    dtm.AbreTienda(2);
    editor->edtConsulta()->setPlainText(QStringLiteral("SELECT CVE_PRODUCTO FROM PRODUCTOS"));
    // Between opening store 2 and this call the designer was neither activated nor asked for
    // again, so it is the preview itself that notices the change and refreshes the lists.
    EXPECT_TRUE(editor->VistaPrevia());
    EXPECT_FALSE(editor->Tablas().contains(QStringLiteral("VENDEDORES"), Qt::CaseInsensitive));
    EXPECT_EQ(cajas.count(), 0u);
    // The designer reads the data module, which goes first.
    delete editor;
    dtm.AbreTienda(-1);
}

// "Guardar como PDF" proposes the report's title in the user's documents folder, or
// in the home folder when the user has none: never the folder the program was started
// from.
TEST_F(UserReportWindows, SavingAsPdfProposesTheUsersDocumentsFolder) {
    const QString documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_FALSE(documentos.isEmpty());
    // The case without the folder must come first: the other one creates it, and from then on the
    // fallback to the home folder could not be tested.
    for (const bool conDocumentos : {false, true}) {
        SCOPED_TRACE(conDocumentos ? "with a documents folder" : "without one");
        if (conDocumentos)
            ASSERT_TRUE(QDir().mkpath(documentos));
        else if (QFileInfo(documentos).isDir())
            continue;  // the sandbox's home came with one
        // The window is never shown. The proposed path can be asked for as soon as the preview has
        // its report.
        TVistaPrevia vista(reportes().Ejecuta(reporte("Inventario.QR2")));
        const QFileInfo propuesto(vista.ArchivoPdfPropuesto());
        EXPECT_TRUE(propuesto.isAbsolute());
        EXPECT_EQ(propuesto.absolutePath(),
                  QDir(conDocumentos ? documentos : QDir::homePath()).absolutePath());
        EXPECT_EQ(propuesto.suffix(), QStringLiteral("pdf"));
    }
}
