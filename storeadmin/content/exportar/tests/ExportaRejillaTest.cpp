/*
 * Checks the three export formats by writing a small grid to a temporary folder and reading the
 * file back. CSV and HTML are compared whole, byte for byte or as decoded text, while the XLSX is
 * opened as a zip and its XML parts are searched for fragments. The long-text test also counts the
 * message boxes shown, and the last test makes the write fail to see that an existing file
 * survives.
 */
#include "exportar/ExportaRejilla.h"

#include "error/Error.h"
#include "messages/testing/ScriptedMessages.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>
#include <zip.h>
#include <QApplication>
#include <QStandardItemModel>

namespace {

using namespace sa::exportar;

// Two columns shown of three: "Cliente" and "Nombre", with a hidden middle column.
std::unique_ptr<QStandardItemModel> rejilla() {
    auto modelo = std::make_unique<QStandardItemModel>(0, 3);
    modelo->setHorizontalHeaderLabels(
        {QStringLiteral("Cliente"), QStringLiteral("Oculta"), QStringLiteral("Nombre")});
    // Each shown text exercises a rule: leading blanks, a comma with an accent, a formula with
    // quotes, a negative number behind blanks, and HTML markup. The "x" column exists so that a
    // test can notice a column it did not ask for.
    const QList<QStringList> filas = {
        {QStringLiteral("    1"), QStringLiteral("x"), QStringLiteral("Pérez, Ana")},
        {QStringLiteral("   22"), QStringLiteral("x"), QStringLiteral("=HYPERLINK(\"a\")")},
        {QStringLiteral("  -12.50"), QStringLiteral("x"), QStringLiteral("<b>& Cía</b>")},
    };
    for (const QStringList& fila : filas) {
        QList<QStandardItem*> items;
        for (const QString& t : fila)
            items << new QStandardItem(t);
        modelo->appendRow(items);
    }
    return modelo;
}

// Decodes the file as UTF-8 so that it can be compared with a QString literal holding accents.
QString aTexto(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The apostrophe is added before quoting is decided: "=a,b" becomes "'=a,b" and is then quoted for
// its comma. For the same reason a leading tab needs no quotes, because after the apostrophe it is
// no longer the first character. "-12.50" and "-cmd" start alike, but only the second is not a
// number.
TEST(ExportaRejilla, CsvIsQuotedAndFormulasAreDefused) {
    const struct {
        const char* in;
        const char* out;
    } casos[] = {
        {"plain", "plain"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"=1+2", "'=1+2"},
        {"+cmd", "'+cmd"},
        {"-cmd", "'-cmd"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tx", "'\tx"},
        {"-12.50", "-12.50"},
        {"+3", "+3"},
        {" lead", "\" lead\""},
        {"=a,b", "\"'=a,b\""},
        {"", ""},
    };
    for (const auto& caso : casos)
        EXPECT_EQ(CampoCsv(QString::fromUtf8(caso.in)), QString::fromUtf8(caso.out)) << caso.in;
}

TEST(ExportaRejilla, CsvFileHoldsCaptionsAndShownColumnsOnly) {
    sa::test::TempDir dir;
    const auto modelo = rejilla();
    const QString archivo = QString::fromStdString((dir / "clientes.csv").string());
    ExportaRejilla(*modelo, {0, 2}, FormatoExportacion::Csv, archivo, QStringLiteral("Clientes"));
    // The literals are split after some escapes because a hex escape takes every hex digit that
    // follows: "\xAD" directly before "a" would be read as one longer escape. The third amount is
    // quoted for its leading blanks and gets no apostrophe, and the markup is written as it is
    // because CSV gives it no meaning.
    EXPECT_EQ(sa::test::readFile(dir / "clientes.csv"),
              "\xEF\xBB\xBF"
              "Cliente,Nombre\r\n"
              "\"    1\",\"P\xC3\xA9rez, Ana\"\r\n"
              "\"   22\",\"'=HYPERLINK(\"\"a\"\")\"\r\n"
              "\"  -12.50\",<b>& C\xC3\xAD"
              "a</b>\r\n");
}

// Leaving out the captions must not drop the byte-order mark, which belongs to the text and not to
// the caption line.
TEST(ExportaRejilla, CsvTextWithoutCaptionsKeepsTheMarkAndTheRows) {
    const auto modelo = rejilla();
    EXPECT_EQ(sa::exportar::TextoCsv(*modelo, {0}, false).toStdString(),
              "\xEF\xBB\xBF"
              "\"    1\"\r\n"
              "\"   22\"\r\n"
              "\"  -12.50\"\r\n");
}

// A name of blanks counts as no name, so both cases must throw before a file is made.
TEST(ExportaRejilla, ATextWithoutAFileNameIsNotSaved) {
    for (const char* nombre : {"", "   "})
        EXPECT_THROW(sa::exportar::GuardaTexto(QString::fromLatin1(nombre), QStringLiteral("x")),
                     sa::UserError)
            << '"' << nombre << '"';
}

// The title "A<B>" must be escaped in both places it is used, and the quotes in the formula text
// become &quot;. No apostrophe is added here, since that protection belongs to CSV.
TEST(ExportaRejilla, HtmlFileIsEscaped) {
    sa::test::TempDir dir;
    const auto modelo = rejilla();
    const QString archivo = QString::fromStdString((dir / "clientes.html").string());
    ExportaRejilla(*modelo, {2}, FormatoExportacion::Html, archivo, QStringLiteral("A<B>"));
    EXPECT_EQ(aTexto(sa::test::readFile(dir / "clientes.html")),
              QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                             "<title>A&lt;B&gt;</title>\n</head>\n<body>\n<h1>A&lt;B&gt;</h1>\n"
                             "<table border=\"1\">\n<thead>\n<tr><th>Nombre</th></tr>\n</thead>\n"
                             "<tbody>\n"
                             "<tr><td>Pérez, Ana</td></tr>\n"
                             "<tr><td>=HYPERLINK(&quot;a&quot;)</td></tr>\n"
                             "<tr><td>&lt;b&gt;&amp; Cía&lt;/b&gt;</td></tr>\n"
                             "</tbody>\n</table>\n</body>\n</html>\n"));
}

// Returns the unpacked bytes of one entry. A missing archive or entry gives an empty string, so
// callers must check for content before they trust a "not found" result.
std::string entradaZip(const std::string& archivo, const char* nombre) {
    int error = 0;
    zip_t* zip = zip_open(archivo.c_str(), ZIP_RDONLY, &error);
    if (!zip)
        return {};
    std::string contenido;
    if (zip_file_t* f = zip_fopen(zip, nombre, 0)) {
        char buffer[4096];
        zip_int64_t n;
        // zip_fread gives 0 at the end and -1 on an error; both end the loop, so a broken entry
        // comes back as the part read so far.
        while ((n = zip_fread(f, buffer, sizeof buffer)) > 0)
            contenido.append(buffer, static_cast<std::size_t>(n));
        zip_fclose(f);
    }
    zip_close(zip);
    return contenido;
}

TEST(ExportaRejilla, XlsxIsAZipWhoseSheetHoldsTheTexts) {
    sa::test::TempDir dir;
    const auto modelo = rejilla();
    const std::string archivo = (dir / "clientes.xlsx").string();
    ExportaRejilla(*modelo, {0, 2}, FormatoExportacion::Xlsx, QString::fromStdString(archivo),
                   QStringLiteral("Clientes"));
    // "PK" are the first two bytes of a zip file.
    EXPECT_EQ(sa::test::readFile(archivo).substr(0, 2), "PK");
    const std::string hoja = entradaZip(archivo, "xl/worksheets/sheet1.xml");
    ASSERT_FALSE(hoja.empty());
    // Strings live in the shared-string table, cells only refer to it.
    const std::string cadenas = entradaZip(archivo, "xl/sharedStrings.xml");
    for (const char* texto : {"Cliente", "Nombre", "P\xC3\xA9rez, Ana", "=HYPERLINK(\"a\")",
                              "&lt;b&gt;&amp; C\xC3\xAD"
                              "a&lt;/b&gt;",
                              "  -12.50"})
        EXPECT_NE(cadenas.find(texto), std::string::npos) << texto;
    EXPECT_EQ(cadenas.find("Oculta"), std::string::npos);
    // Column index 2 of the model must land in sheet column B, because columns are numbered by
    // their place in the list {0, 2}. Row 4 is the last one: one row of captions plus three of
    // data.
    EXPECT_NE(hoja.find("r=\"B4\""), std::string::npos);
    EXPECT_EQ(hoja.find("<f>"), std::string::npos);  // no formula anywhere
    EXPECT_NE(entradaZip(archivo, "docProps/core.xml").find("<dc:title>Clientes</dc:title>"),
              std::string::npos);
    // Nothing but the workbook is left in the folder.
    EXPECT_EQ(sa::test::listTree(dir.path()), std::vector<std::string>{"clientes.xlsx"});
}

TEST(ExportaRejilla, XlsxCutsATextLongerThanACellHoldsAndSaysSo) {
    sa::test::TempDir dir;
    sa::ui::ScriptedMessages cajas;
    const auto modelo = rejilla();
    // 40,000 "é" (two bytes each in the file) and a text of 32,766 "a" followed by a
    // character outside the basic plane (two UTF-16 halves), which does not fit whole.
    modelo->setData(modelo->index(0, 2), QString(40000, QChar(0xE9)));
    // The emoji takes UTF-16 units 32,767 and 32,768, so a cut at 32,767 would keep only its first
    // half. The text must therefore end one unit earlier, at 32,766 letters.
    modelo->setData(
        modelo->index(1, 2),
        QString(32766, u'a') + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("zz"));
    const std::string archivo = (dir / "largo.xlsx").string();
    ExportaRejilla(*modelo, {0, 2}, FormatoExportacion::Xlsx, QString::fromStdString(archivo),
                   QStringLiteral("Clientes"));
    const std::string cadenas = entradaZip(archivo, "xl/sharedStrings.xml");
    // The limit counts characters, not bytes: 32,767 "é" are 65,534 bytes in the file. The closing
    // tag in the search proves that nothing follows them.
    std::string cortada;
    for (int i = 0; i < 32767; ++i)
        cortada += "\xC3\xA9";
    EXPECT_NE(cadenas.find("<t>" + cortada + "</t>"), std::string::npos);
    EXPECT_NE(cadenas.find("<t>" + std::string(32766, 'a') + "</t>"), std::string::npos);
    EXPECT_NE(cadenas.find("&lt;b&gt;&amp; C\xC3\xAD"), std::string::npos) << "the rest is written";
    // Two cells were cut, but they are reported together in one box.
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().kind, sa::ui::MessageKind::Warning);
    EXPECT_TRUE(cajas.last().text.contains(QStringLiteral("2 celda(s)")))
        << cajas.last().text.toStdString();
    EXPECT_TRUE(cajas.last().text.contains(QStringLiteral("32,767")));

    // A sheet whose texts all fit says nothing.
    cajas.clear();
    // The empty list exports all three columns, and the file written above is replaced.
    ExportaRejilla(*rejilla(), {}, FormatoExportacion::Xlsx, QString::fromStdString(archivo), {});
    EXPECT_EQ(cajas.count(), 0u);
}

TEST(ExportaRejilla, FailedExportThrowsUserErrorAndKeepsTheOldFile) {
    sa::test::TempDir dir;
    const auto modelo = rejilla();
    // The target folder does not exist, so every format must fail with the same error type.
    for (const auto formato :
         {FormatoExportacion::Csv, FormatoExportacion::Html, FormatoExportacion::Xlsx}) {
        const QString noHay = QString::fromStdString((dir / "no-such-dir" / "x.out").string());
        EXPECT_THROW(ExportaRejilla(*modelo, {}, formato, noHay, {}), sa::UserError);
    }
    sa::test::writeFile(dir / "viejo.csv", "old");
    // Without write permission on the folder no temporary file can be created in it, so the export
    // fails before the rename that would replace "old".
    std::filesystem::permissions(
        dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    if (::access(dir.path().c_str(), W_OK) != 0) {  // root writes anyway
        const QString viejo = QString::fromStdString((dir / "viejo.csv").string());
        EXPECT_THROW(ExportaRejilla(*modelo, {}, FormatoExportacion::Xlsx, viejo, {}),
                     sa::UserError);
        EXPECT_EQ(sa::test::readFile(dir / "viejo.csv"), "old");
    }
    // Write permission is given back so that the temporary folder can be emptied and removed.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
}

}  // namespace
