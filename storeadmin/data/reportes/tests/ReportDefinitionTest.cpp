/*
 * Checks three stages of a report without a database: the definition's trip through its JSON file,
 * the formatting of single values, and the run that turns a table of rows into lines of text. One
 * shared sample, ejemplo(), feeds the round trip, the label removal and both runs, so its group,
 * columns and totals decide the texts expected further down. The functions under test report bad
 * input by throwing, with one exception type for a bad definition and another for data that does
 * not fit it.
 */
#include "reportes/ReportDefinition.h"
#include "reportes/ReportRun.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <fstream>

using namespace sa::storeadmin;
using sa::tabledb::FieldType;

namespace {

// Changing this sample moves expectations elsewhere: the removal test counts its two labels, and
// the run test spells out lines made from its group, columns and totals.
ReportDefinition ejemplo() {
    ReportDefinition r;
    r.titulo = QStringLiteral("Pedidos por cliente");
    r.consulta = QStringLiteral("SELECT CVE_CLIENTE, NOMBRE, TOTAL FROM PEDIDOS ORDER BY 1");
    r.tabla = QStringLiteral("PEDIDOS");
    r.horizontal = true;
    r.margen = 12.5;
    // A run joins the first three into the group header as prefix, key value, two spaces and
    // second field, so key A with Ana gives "Cliente: A  Ana". The last text goes on the group's
    // footer line.
    r.agrupacion = {QStringLiteral("CVE_CLIENTE"), QStringLiteral("Cliente: "),
                    QStringLiteral("NOMBRE"), QStringLiteral("Total del cliente")};
    r.textoTotal = QStringLiteral("Total general");
    // NOMBRE is in the query but not among the columns, so a detail line has two cells and the
    // name shows only in the group header. Count works on a text column, since it counts rows and
    // not amounts.
    r.columnas = {{QStringLiteral("CVE_CLIENTE"), QStringLiteral("Clave"), 20, Alignment::Left,
                   ColumnFormat::Text, TotalKind::Count},
                  {QStringLiteral("TOTAL"), QStringLiteral("Total"), 35.5, Alignment::Right,
                   ColumnFormat::Money, TotalKind::Sum}};
    r.etiquetas = {{QStringLiteral("lblTitulo"), Band::Title, QStringLiteral("Pedidos"),
                    Alignment::Center, 16, true},
                   {QStringLiteral("tolvaneMarca"), Band::PageFooter,
                    QStringLiteral("Página [PAGINA] de [PAGINAS]"), Alignment::Right, 8, false}};
    return r;
}

}  // namespace

TEST(ReportDefinition, ASavedDefinitionLoadsBackEqual) {
    sa::test::TempDir dir("rep");
    const QString archivo = QString::fromStdString((dir / "r.QR2").string());
    const ReportDefinition r = ejemplo();
    r.save(archivo);
    EXPECT_EQ(ReportDefinition::load(archivo), r);
    // Saving again over the file replaces it whole.
    ReportDefinition corto;
    // Apart from the title, this one keeps its defaults, so its file is shorter than the first.
    // Bytes or list entries left over from the first save would make the next load fail or compare
    // unequal.
    corto.titulo = QStringLiteral("x");
    corto.save(archivo);
    EXPECT_EQ(ReportDefinition::load(archivo), corto);
}

TEST(ReportDefinition, MissingKeysTakeTheirDefaults) {
    // The column gives nothing but its campo, so defaults are needed inside a list entry as well
    // as at the top level.
    const ReportDefinition r = ReportDefinition::fromJson(
        R"({"formato": "StoreSuite.Reporte", "version": 1, "columnas": [{"campo": "A"}]})");
    EXPECT_FALSE(r.horizontal);
    EXPECT_EQ(r.margen, 15);
    EXPECT_FALSE(r.agrupado());
    ASSERT_EQ(r.columnas.size(), 1);
    EXPECT_EQ(r.columnas[0].formato, ColumnFormat::Text);
    EXPECT_EQ(r.columnas[0].total, TotalKind::None);
}

TEST(ReportDefinition, FilesThatAreNotReportsAreRefused) {
    // The first two fail as documents and the next three at the header, where a missing version is
    // refused like a wrong one. The rest have a good header and a single bad value, so that value
    // has to cause the refusal. Of the two sizes, 1e20 is beyond any int and 2 is too small, while
    // the sample's 8 loads.
    const char* casos[] = {
        "reporte",
        "[]",
        R"({"formato": "Otro", "version": 1})",
        R"({"formato": "StoreSuite.Reporte", "version": 2})",
        R"({"formato": "StoreSuite.Reporte"})",
        R"({"formato": "StoreSuite.Reporte", "version": 1, "orientacion": "diagonal"})",
        R"({"formato": "StoreSuite.Reporte", "version": 1, "columnas": [{"formato": "raro"}]})",
        R"({"formato": "StoreSuite.Reporte", "version": 1, "etiquetas": [{"banda": "x"}]})",
        R"({"formato": "StoreSuite.Reporte", "version": 1, "columnas": {}})",
        R"({"formato": "StoreSuite.Reporte", "version": 1, "margen": -3})",
        R"({"formato": "StoreSuite.Reporte", "version": 1, "etiquetas": [{"tamano": 1e20}]})",
        R"({"formato": "StoreSuite.Reporte", "version": 1, "etiquetas": [{"tamano": 2}]})",
        R"({"formato": "StoreSuite.Reporte", "version": 1, "agrupacion": "CVE"})",
        R"({"formato": "StoreSuite.Reporte", "version": 1, "columnas": [7]})",
        R"({"formato": "StoreSuite.Reporte", "version": 1, "columnas": [{"ancho": "ancho"}]})",
        R"({"formato": "StoreSuite.Reporte", "version": 1, "consulta": 5})",
    };
    for (const char* c : casos)
        EXPECT_THROW(ReportDefinition::fromJson(c), ReportFormatError) << c;
}

TEST(ReportDefinition, LoadingAMissingFileNamesIt) {
    try {
        ReportDefinition::load(QStringLiteral("/no/existe/r.QR2"));
        // Reached only when load throws nothing; without it a silent return would pass.
        FAIL();
    } catch (const ReportFormatError& e) {
        EXPECT_NE(std::string(e.what()).find("/no/existe/r.QR2"), std::string::npos);
    }
}

TEST(ReportDefinition, OnlyLabelsNamedTolvaneInLowerCaseAreRemoved) {
    ReportDefinition r = ejemplo();
    r.etiquetas.append({QStringLiteral("TolvaneMayuscula"), Band::Summary, QStringLiteral("a")});
    r.etiquetas.append({QStringLiteral("tolvane"), Band::Summary, QStringLiteral("b")});
    // Of the four labels now present, tolvaneMarca and the bare tolvane go: the prefix is enough
    // by itself, and its case counts. The two that stay keep their order.
    EXPECT_EQ(r.RemoveMarkedLabels(), 2);
    ASSERT_EQ(r.etiquetas.size(), 2);
    EXPECT_EQ(r.etiquetas[0].nombre, QStringLiteral("lblTitulo"));
    EXPECT_EQ(r.etiquetas[1].nombre, QStringLiteral("TolvaneMayuscula"));
}

TEST(ReportFormat, ValuesAreFormattedByTheirColumnFormat) {
    // 1234567.125 is exact in binary, so the expected .13 means a real tie is rounded up. The
    // minus sign stands before the currency sign, and a null gives an empty text, not $0.00.
    const struct {
        QVariant valor;
        ColumnFormat formato;
        const char* texto;
    } casos[] = {
        {QStringLiteral("Tornillo  "), ColumnFormat::Text, "Tornillo"},
        {QVariant::fromValue<qint64>(1234567), ColumnFormat::Integer, "1234567"},
        {1234567.125, ColumnFormat::Number, "1,234,567.13"},
        {1500.5, ColumnFormat::Money, "$1,500.50"},
        {-2.25, ColumnFormat::Money, "-$2.25"},
        {QDate(2026, 3, 7), ColumnFormat::Date, "07/03/2026"},
        {QDate(2026, 3, 7), ColumnFormat::Text, "07/03/2026"},
        {true, ColumnFormat::YesNo, "Sí"},
        {false, ColumnFormat::YesNo, "No"},
        {QVariant(), ColumnFormat::Money, ""},
    };
    for (const auto& c : casos)
        EXPECT_EQ(FormateaValor(c.valor, c.formato), QString::fromUtf8(c.texto)) << c.texto;
    // The closing bracket keeps [PAGINA] from matching inside [PAGINAS]. With 2 and 5, and with
    // the first of December, swapped arguments or a swapped day and month would show.
    EXPECT_EQ(TextoEtiqueta(QStringLiteral("Página [PAGINA] de [PAGINAS], [FECHA]"), 2, 5,
                            QDate(2026, 12, 1)),
              QStringLiteral("Página 2 de 5, 01/12/2026"));
}

TEST(ReportRun, GroupsStartWhereTheFieldChangesAndTotalsAddUp) {
    ReportTable datos;
    datos.columnas = {QStringLiteral("CVE_CLIENTE"), QStringLiteral("NOMBRE"),
                      QStringLiteral("TOTAL")};
    datos.tipos = {FieldType::String, FieldType::String, FieldType::Currency};
    // Rows of one client stand together, as the sample's ORDER BY would return them. The null name
    // in the last row must leave its header as "Cliente: B", with no blanks after the key.
    datos.filas = {{QStringLiteral("A"), QStringLiteral("Ana"), 10.0},
                   {QStringLiteral("A"), QStringLiteral("Ana"), 5.5},
                   {QStringLiteral("B"), QVariant(), 100.0}};
    const ReportRun run(ejemplo(), datos);
    // Counts the data rows, not the eight lines they become.
    EXPECT_EQ(run.filas(), 3);
    // Group totals start again with each group: 10 + 5.5 = 15.50 over 2 rows for A, then 100.00
    // over 1 row for B. The summary runs across both, giving 115.50 over 3.
    const QList<ReportLine> esperadas{
        {LineKind::GroupHeader, QStringLiteral("Cliente: A  Ana"), {}},
        {LineKind::Detail, {}, {QStringLiteral("A"), QStringLiteral("$10.00")}},
        {LineKind::Detail, {}, {QStringLiteral("A"), QStringLiteral("$5.50")}},
        {LineKind::GroupFooter,
         QStringLiteral("Total del cliente"),
         {QStringLiteral("2"), QStringLiteral("$15.50")}},
        {LineKind::GroupHeader, QStringLiteral("Cliente: B"), {}},
        {LineKind::Detail, {}, {QStringLiteral("B"), QStringLiteral("$100.00")}},
        {LineKind::GroupFooter,
         QStringLiteral("Total del cliente"),
         {QStringLiteral("1"), QStringLiteral("$100.00")}},
        {LineKind::Summary,
         QStringLiteral("Total general"),
         {QStringLiteral("3"), QStringLiteral("$115.50")}},
    };
    EXPECT_EQ(run.lineas(), esperadas);
}

TEST(ReportRun, AColumnTheQueryDoesNotReturnIsAnError) {
    ReportTable datos;
    datos.columnas = {QStringLiteral("CVE_CLIENTE")};
    datos.tipos = {FieldType::String};
    // The sample also needs NOMBRE and TOTAL, so the constructor must throw even though there are
    // no rows to read.
    EXPECT_THROW(ReportRun(ejemplo(), datos), ReportQueryError);
}
