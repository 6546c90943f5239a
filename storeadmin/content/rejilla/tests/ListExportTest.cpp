// "Guardar como" of the list frames under offscreen: the bytes each form writes for the
// whole list and for the selected rows (through the shared grid, with a hidden column),
// the answers of the save dialog itself, a cancelled dialog and a failed save.
#include <gtest/gtest.h>

#include <zip.h>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QWidget>

#include "messages/testing/ScriptedMessages.h"
#include "rejilla/GridFrame.h"
#include "rejilla/ListExport.h"
#include "testsupport/TestSupport.h"
#include "ui/SRDlgs.h"
#include "win/WinPaths.h"

using namespace sa::storeadmin;

namespace {

// "Oculta" heads the column that the fixture hides, so it must not turn up in any written file.
const char* const kTitulos[] = {"Cliente", "Oculta", "Nombre"};

// Three customers; the middle column is hidden; the first and the third are selected.
struct ListExportTest : ::testing::Test {
    // Each test gets its own folder, which lets the tests compare the whole list of files in it
    // with what they expect.
    sa::test::TempDir dir;
    QWidget marco;
    GridFrame rejilla{marco, QStringLiteral("grdPrueba"), kTitulos, QStringLiteral("&Prueba")};

    // The cells are picked to strain the writers: codes with leading spaces, a line break inside a
    // name, a comma and accented letters.
    ListExportTest() {
        const QList<QStringList> filas = {
            {QStringLiteral("    1"), QStringLiteral("x"), QStringLiteral("Ana\nMaría")},
            {QStringLiteral("    2"), QStringLiteral("x"), QStringLiteral("Pérez, Luis")},
            {QStringLiteral("    3"), QStringLiteral("x"), QStringLiteral("Eva")},
        };
        for (const QStringList& fila : filas) {
            QList<QStandardItem*> items;
            for (const QString& texto : fila)
                items << new QStandardItem(texto);
            rejilla.model()->appendRow(items);
        }
        rejilla.grid()->setColumnHidden(1, true);
        // Row 1, "Pérez, Luis", stays out of the selection, so its absence tells a file of
        // selected rows from one of the whole list.
        rejilla.selectRows({0, 2});
    }

    QString archivo(const char* nombre) const {
        return QString::fromStdString((dir / nombre).string());
    }
};

// Reads one entry of a zip file whole. An archive that does not open and an entry that is not
// there both give an empty text, so a comparison made with it fails instead of crashing.
std::string entradaZip(const std::string& archivo, const char* nombre) {
    int error = 0;
    zip_t* zip = zip_open(archivo.c_str(), ZIP_RDONLY, &error);
    if (!zip)
        return {};
    std::string contenido;
    if (zip_file_t* f = zip_fopen(zip, nombre, 0)) {
        char buffer[4096];
        zip_int64_t n;
        // zip_fread gives 0 at the end and a negative number on an error; both end the loop.
        while ((n = zip_fread(f, buffer, sizeof buffer)) > 0)
            contenido.append(buffer, static_cast<std::size_t>(n));
        zip_fclose(f);
    }
    zip_close(zip);
    return contenido;
}

// The texts of a workbook's shared-string table, in order.
std::vector<std::string> textosDelLibro(const std::string& archivo) {
    const std::string tabla = entradaZip(archivo, "xl/sharedStrings.xml");
    std::vector<std::string> textos;
    // The text starts after the next ">", so attributes on the tag are skipped. The search goes on
    // from the closing tag, whose "</t" does not match "<t", and so reaches the next string.
    for (std::size_t at = tabla.find("<t"); at != std::string::npos; at = tabla.find("<t", at)) {
        const std::size_t desde = tabla.find('>', at) + 1;
        const std::size_t hasta = tabla.find("</t>", desde);
        textos.push_back(tabla.substr(desde, hasta - desde));
        at = hasta;
    }
    return textos;
}

// Expected HTML in pieces, joined by the cases with the rows they need. The list's title stands
// both in the title element and in the heading.
const char* const kHtmlInicio =
    "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
    "<title>Clientes</title>\n</head>\n<body>\n<h1>Clientes</h1>\n"
    "<table border=\"1\">\n<thead>\n<tr><th>Cliente</th><th>Nombre</th></tr>\n</thead>\n"
    "<tbody>\n";
const char* const kHtmlFin = "</tbody>\n</table>\n</body>\n</html>\n";
// The literal is split after \xAD because a hex escape takes in all the hex digits that follow,
// and the "a" of "María" is one.
const char* const kHtmlAna =
    "<tr><td>    1</td><td>Ana\nMar\xC3\xAD"
    "a</td></tr>\n";
const char* const kHtmlLuis = "<tr><td>    2</td><td>P\xC3\xA9rez, Luis</td></tr>\n";
const char* const kHtmlEva = "<tr><td>    3</td><td>Eva</td></tr>\n";

// The UTF-8 byte-order mark comes first in both text forms, with or without captions.
const char* const kBom = "\xEF\xBB\xBF";
const char* const kCsvTitulos = "Cliente,Nombre\r\n";
// A field holding a line break is quoted and stays in its record.
const char* const kCsvAna =
    "\"    1\",\"Ana\nMar\xC3\xAD"
    "a\"\r\n";
// The code is quoted for its leading spaces and the name for its comma; in the row of "Eva" the
// plain name stays without quotes.
const char* const kCsvLuis = "\"    2\",\"P\xC3\xA9rez, Luis\"\r\n";
const char* const kCsvEva = "\"    3\",Eva\r\n";

// Goes through the frame's saveList, with the dialog answered by a function. The four filters are
// each run with the whole list and with the selected rows; the two text forms differ only in the
// caption line.
TEST_F(ListExportTest, EachFormWritesTheWholeListOrTheSelectedRows) {
    using std::string;
    const struct {
        int filtro;  // of the people's dialog, from 1
        bool todo;
        string bytes;  // empty for the workbook, checked by its texts
        std::vector<string> textosLibro;
    } casos[] = {
        {1,
         true,
         {},
         {"Cliente", "Nombre", "    1",
          "Ana\nMar\xC3\xAD"
          "a",
          "    2", "P\xC3\xA9rez, Luis", "    3", "Eva"}},
        {1,
         false,
         {},
         {"Cliente", "Nombre", "    1",
          "Ana\nMar\xC3\xAD"
          "a",
          "    3", "Eva"}},
        {2, true, string(kHtmlInicio) + kHtmlAna + kHtmlLuis + kHtmlEva + kHtmlFin, {}},
        {2, false, string(kHtmlInicio) + kHtmlAna + kHtmlEva + kHtmlFin, {}},
        {3, true, string(kBom) + kCsvTitulos + kCsvAna + kCsvLuis + kCsvEva, {}},
        {3, false, string(kBom) + kCsvTitulos + kCsvAna + kCsvEva, {}},
        {4, true, string(kBom) + kCsvAna + kCsvLuis + kCsvEva, {}},
        {4, false, string(kBom) + kCsvAna + kCsvEva, {}},
    };
    const ListSaveOffer personas = PeopleListOffer();
    for (const auto& caso : casos) {
        // Gives names such as "lista3-sel", one per case, so no file overwrites another. They have
        // no extension: the asker's answer replaces the dialog, and the file is written under
        // exactly that name.
        const std::string nombre =
            "lista" + std::to_string(caso.filtro) + (caso.todo ? "-todo" : "-sel");
        const QString destino = archivo(nombre.c_str());
        ListSaveOffer ofrecido;
        bool casillaHabilitada = false;
        // Declared after the variables it captures by reference, so it is taken out again before
        // they go. A new one is installed for each case.
        sa::storeadmin::ScopedListSaveDialog dialogo(
            [&](QWidget* padre, const ListSaveOffer& oferta, bool habilitada) {
                EXPECT_EQ(padre, &marco);
                ofrecido = oferta;
                casillaHabilitada = habilitada;
                // Takes the form from the offer received, not from a fixed list, so the frame must
                // have passed the people's formats in filter order.
                return ListSaveChoice{
                    destino, oferta.formats[static_cast<std::size_t>(caso.filtro - 1)], caso.todo};
            });
        ASSERT_TRUE(rejilla.saveList(QStringLiteral("Clientes"))) << nombre;
        EXPECT_EQ(ofrecido.filter, personas.filter);
        EXPECT_EQ(ofrecido.defaultExt, QStringLiteral("csv"));
        EXPECT_TRUE(casillaHabilitada);
        if (caso.bytes.empty()) {
            // A workbook is a zip archive, which starts with "PK". Its bytes are not compared; the
            // strings it holds are.
            EXPECT_EQ(sa::test::readFile(dir / nombre).substr(0, 2), "PK") << nombre;
            EXPECT_EQ(textosDelLibro((dir / nombre).string()), caso.textosLibro) << nombre;
        } else {
            EXPECT_EQ(sa::test::readFile(dir / nombre), caso.bytes) << nombre;
        }
    }
    // Only the files asked for: nothing left beside them.
    EXPECT_EQ(sa::test::listTree(dir.path()).size(), 8u);
}

// Filters and formats are compared together because a change in the order of one without the other
// would save a different form from the one the user picked.
TEST(ListSaveOffers, FiltersAndDefaultExtensionsOfThePeopleAndTheOrders) {
    const ListSaveOffer personas = PeopleListOffer();
    EXPECT_EQ(personas.filter,
              QStringLiteral("Archivos de Excel (*.xls)|*.XLS|Archivos HTML (*.htm,*.html)|*.htm;"
                             "*.html|Archivos para Outlook (*.csv)|*.csv|Archivos para Netscape "
                             "(*.csv)|*.csv"));
    EXPECT_EQ(personas.defaultExt, QStringLiteral("csv"));
    EXPECT_EQ(personas.formats, (std::vector{ListFormat::Spreadsheet, ListFormat::Html,
                                             ListFormat::Outlook, ListFormat::Netscape}));
    const ListSaveOffer pedidos = OrdersListOffer();
    EXPECT_EQ(pedidos.filter, QStringLiteral("Archivos HTML (*.htm,*.html)|*.htm;*.html|Archivos "
                                             "de Excel (*.xls)|*.XLS"));
    EXPECT_EQ(pedidos.defaultExt, QStringLiteral("html"));
    EXPECT_EQ(pedidos.formats, (std::vector{ListFormat::Html, ListFormat::Spreadsheet}));
}

// The empty optional stands for a cancelled dialog. The frame reports false and must not create a
// file before it has the answer.
TEST_F(ListExportTest, ACancelledDialogWritesNothing) {
    sa::storeadmin::ScopedListSaveDialog dialogo(
        [](QWidget*, const ListSaveOffer&, bool) { return std::optional<ListSaveChoice>(); });
    EXPECT_FALSE(rejilla.saveList(QStringLiteral("Clientes")));
    EXPECT_TRUE(sa::test::listTree(dir.path()).empty());
}

// The folder "no-existe" is never made, so all four writers fail on the same target and must give
// the same message with the file's name.
TEST_F(ListExportTest, AFailedSaveShowsWhichFileAndKeepsNoPart) {
    sa::ui::ScriptedMessages cajas;
    for (const ListFormat forma :
         {ListFormat::Spreadsheet, ListFormat::Html, ListFormat::Outlook, ListFormat::Netscape}) {
        const QString noHay = archivo("no-existe/lista.csv");
        sa::storeadmin::ScopedListSaveDialog dialogo([&](QWidget*, const ListSaveOffer&, bool) {
            return std::optional(ListSaveChoice{noHay, forma, true});
        });
        EXPECT_FALSE(rejilla.saveList(QStringLiteral("Clientes")));
        // The boxes add up over the four rounds, so the check looks at the latest one and not at
        // an exact count.
        ASSERT_GT(cajas.count(), 0u);
        EXPECT_EQ(cajas.last().text, QStringLiteral("No se pudo guardar el archivo ") + noHay);
    }
    EXPECT_TRUE(sa::test::listTree(dir.path()).empty());
}

// Runs `act` on the file dialog once it is shown.
void cuandoSeMuestre(std::function<void(QFileDialog*)> act) {
    // The timer has to be started before the dialog is opened, because the call that opens it
    // returns only once it is answered. It looks every 10 ms for a visible modal file dialog.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (shown && shown->isVisible()) {
            // Stopped before acting, so the dialog is answered once. The timer is deleted later
            // because this code runs inside its own signal, and deleting it at once would destroy
            // the running function.
            timer->stop();
            timer->deleteLater();
            act(shown);
        }
    });
    timer->start();
}

// What the test does in the dialog: the filter to pick and whether to click the check box.
struct Respuesta {
    int filtro;  // from 1; 0 keeps the one the dialog starts with
    bool marcar;
};

// What the shown dialog held before it was answered.
struct Mostrado {
    // The two flags start as the opposite of what a freshly opened dialog should show, so a test
    // fails if the dialog was never read.
    QString casilla;
    bool casillaMarcada = true;
    bool casillaHabilitada = false;
    QString carpeta;
    QString filtro;
};

// Answers the next save dialog: the filter, the check box and the name `nombre` in
// `dir`; `visto` gets what the dialog showed.
void responde(const sa::test::TempDir& dir, const ListSaveOffer& oferta, std::string nombre,
              Respuesta r, Mostrado& visto) {
    // The folder and the result are captured by reference and must outlive the dialog; the offer,
    // the name and the answer are copied.
    cuandoSeMuestre([&dir, &visto, oferta, nombre, r](QFileDialog* shown) {
        auto* casilla = shown->findChild<QCheckBox*>(QStringLiteral("DialogoCheckBox"));
        ASSERT_NE(casilla, nullptr);
        // Everything is read before the answer below changes it, so the result holds the dialog's
        // opening state.
        visto.casilla = casilla->text();
        visto.casillaMarcada = casilla->isChecked();
        visto.casillaHabilitada = casilla->isEnabled();
        visto.carpeta = shown->directory().absolutePath();
        visto.filtro = shown->selectedNameFilter();
        // Filters count from 1, so 2 picks entry 1 of the split filter; 0 leaves the opening
        // filter alone.
        if (r.filtro > 0)
            shown->selectNameFilter(
                sa::ui::TExtDialog::nameFilters(oferta.filter).at(r.filtro - 1));
        if (r.marcar)
            casilla->click();
        // What the user types (selectFile leaves a focused name box alone).
        shown->setDirectory(QString::fromStdString(dir.path().string()));
        shown->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
            ->setText(QString::fromStdString(nombre));
        // Called by name because accept is protected in QFileDialog; this way it closes as it does
        // when the user presses the save button.
        QMetaObject::invokeMethod(shown, "accept");
    });
}

// Passed through QDir so that it has the same form as the folder read from the dialog.
QString carpetaDelPrograma() {
    return QDir(QString::fromStdString(sa::win::programDir().string())).absolutePath();
}

// The first case leaves the filter alone and so proves that the dialog opens on Excel. The last
// one types "lista.txt" under the Netscape filter: the typed extension stays and the form still
// comes from the filter.
TEST(ListSaveDialog, ThePeopleDialogOpensOnExcelInTheProgramFolderAndGivesTheChoice) {
    sa::test::TempDir dir;
    const ListSaveOffer personas = PeopleListOffer();
    const struct {
        Respuesta respuesta;
        const char* nombre;
        const char* archivo;
        ListFormat forma;
        bool todo;
    } casos[] = {
        // A name without extension takes the chosen filter's.
        {{0, false}, "lista", "lista.xls", ListFormat::Spreadsheet, false},
        {{2, true}, "lista", "lista.htm", ListFormat::Html, true},
        {{3, false}, "lista", "lista.csv", ListFormat::Outlook, false},
        {{4, true}, "lista", "lista.csv", ListFormat::Netscape, true},
        {{4, false}, "lista.txt", "lista.txt", ListFormat::Netscape, false},
    };
    for (const auto& caso : casos) {
        Mostrado visto;
        // Has to come before AskListSave, which waits until the dialog is answered.
        responde(dir, personas, caso.nombre, caso.respuesta, visto);
        const std::optional<ListSaveChoice> eleccion = AskListSave(nullptr, personas, true);
        ASSERT_TRUE(eleccion.has_value()) << caso.archivo;
        EXPECT_EQ(*eleccion, (ListSaveChoice{QString::fromStdString((dir / caso.archivo).string()),
                                             caso.forma, caso.todo}))
            << caso.archivo << " " << eleccion->file.toStdString();
        EXPECT_EQ(visto.casilla, QStringLiteral("Guardar todo el listado"));
        EXPECT_FALSE(visto.casillaMarcada);
        EXPECT_TRUE(visto.casillaHabilitada);
        EXPECT_EQ(visto.carpeta, carpetaDelPrograma());
        // The filter shown is turned back into its position, which must be 1, whatever filter the
        // case picks afterwards.
        EXPECT_EQ(sa::ui::TExtDialog::filterIndex(personas.filter, visto.filtro), 1);
    }
}

TEST(ListSaveDialog, TheOrdersDialogOpensOnHtmlAndItsBoxCanBeTurnedOff) {
    sa::test::TempDir dir;
    const ListSaveOffer pedidos = OrdersListOffer();
    Mostrado visto;
    // Nothing is changed in the dialog, so "pedidos" gets "html", the offer's default extension,
    // although "*.htm" is the first pattern of that filter.
    responde(dir, pedidos, "pedidos", {0, false}, visto);
    std::optional<ListSaveChoice> eleccion = AskListSave(nullptr, pedidos, true);
    ASSERT_TRUE(eleccion.has_value());
    EXPECT_EQ(*eleccion, (ListSaveChoice{QString::fromStdString((dir / "pedidos.html").string()),
                                         ListFormat::Html, false}));
    EXPECT_EQ(visto.casilla, QStringLiteral("Guardar todo el listado"));
    EXPECT_TRUE(visto.casillaHabilitada);
    EXPECT_EQ(sa::ui::TExtDialog::filterIndex(pedidos.filter, visto.filtro), 1);
    EXPECT_EQ(visto.carpeta, carpetaDelPrograma());

    // Asks for the box to be clicked, but a disabled box ignores clicks, so the choice must come
    // back without the whole list.
    responde(dir, pedidos, "pedidos", {2, true}, visto);
    eleccion = AskListSave(nullptr, pedidos, false);
    ASSERT_TRUE(eleccion.has_value());
    EXPECT_EQ(*eleccion, (ListSaveChoice{QString::fromStdString((dir / "pedidos.xls").string()),
                                         ListFormat::Spreadsheet, false}));
    // The same variable held true after the first dialog, so false here was read from the second
    // one.
    EXPECT_FALSE(visto.casillaHabilitada);
}

TEST(ListSaveDialog, CancellingChoosesNothing) {
    // Rejecting the dialog must give an empty result and not a choice with an empty file name.
    cuandoSeMuestre([](QFileDialog* shown) { shown->reject(); });
    EXPECT_FALSE(AskListSave(nullptr, PeopleListOffer(), true).has_value());
}

}  // namespace
