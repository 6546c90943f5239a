/*
 * Turns a dictionary kept as tab-separated text into a real store database for the tests. Each
 * .tsv is parsed into a header and rows, the cells are picked by column name into the dictionary's
 * lists, and the definitions derived from those lists are created in the folder's database. An
 * unreadable file or a missing column throws, and since all reading comes first, the folder is
 * still untouched then. The row helper is independent of this and only fills a table it is given.
 */
#include "StoreFixture.h"

#include "dbcreate/Diccionario.h"

#include <QFile>
#include <QStringList>

#include <stdexcept>

namespace fs = std::filesystem;
using namespace sa::tabledb;

namespace changelog_test {

namespace {

struct TableFile {
    QStringList fields;
    QList<QStringList> rows;

    // Looks the column up by its header name, so the column order in the file does not matter. A
    // row with fewer cells than the header fails here just like an unknown name.
    QString at(const QStringList& row, const char* field) const {
        qsizetype i = fields.indexOf(QLatin1String(field));
        if (i < 0 || i >= row.size())
            throw std::runtime_error(std::string("dictionary field missing: ") + field);
        return row[i];
    }
    // Text that is no number reads as 0, because toInt reports failure that way; only a missing
    // column throws.
    int number(const QStringList& row, const char* field) const { return at(row, field).toInt(); }
};

TableFile read(const fs::path& file) {
    QFile f(QString::fromStdString(file.string()));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + file.string());
    TableFile t;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        // With CRLF line ends the '\r' would otherwise stay in the last header name, and at()
        // would not find that column.
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (i == 0)
            t.fields = line.split(u'\t');
        else if (!line.isEmpty())
            t.rows << line.split(u'\t');
    }
    return t;
}

}  // namespace

void createStoreTables(const fs::path& dataDir, const fs::path& folder) {
    const fs::path dir = dataDir / "dictionary";
    sa::dbcreate::Dictionary d;
    TableFile t = read(dir / "DATABASE.tsv");
    for (const auto& row : t.rows)
        d.databases << sa::dbcreate::DictionaryDatabase{t.number(row, "CVE_BASEDEDATOS"),
                                                        t.at(row, "RUTA_ALIAS")};
    t = read(dir / "TABLAS.tsv");
    for (const auto& row : t.rows)
        d.tables << sa::dbcreate::DictionaryTable{t.number(row, "CVE_BASEDEDATOS"),
                                                  t.number(row, "CVE_TABLA"), t.at(row, "NOMBRE"),
                                                  t.at(row, "DESCRIPCION_LARGA")};
    t = read(dir / "CAMPOS.tsv");
    for (const auto& row : t.rows)
        d.fields << sa::dbcreate::DictionaryField{t.number(row, "CVE_BASEDEDATOS"),
                                                  t.number(row, "CVE_TABLA"),
                                                  t.number(row, "CVE_CAMPO"),
                                                  t.at(row, "NOMBRE"),
                                                  t.number(row, "TIPO"),
                                                  t.number(row, "LONGITUD")};
    t = read(dir / "INDICES.tsv");
    for (const auto& row : t.rows)
        d.indexes << sa::dbcreate::DictionaryIndex{t.number(row, "CVE_BASEDEDATOS"),
                                                   t.number(row, "CVE_TABLA"), t.at(row, "NOMBRE"),
                                                   t.at(row, "CAMPOS"), t.at(row, "OPCIONES")};

    fs::create_directories(folder);
    // Declared before the database that uses it, so it is destroyed after it.
    Session session(QStringLiteral("Creacion"));
    Database db(session, QString::fromStdString(folder.string()), Database::Mode::OpenOrCreate);
    db.createTables(sa::dbcreate::definitionsOf(d, QStringLiteral("Ventas15Tiendas")));
}

// The values are set by name between append and post; if one throws, the row is never posted.
void addRow(Table& table, std::initializer_list<std::pair<const char*, QVariant>> fields) {
    table.append();
    for (const auto& [name, value] : fields)
        table.field(QLatin1String(name)).setValue(value);
    table.post();
}

}  // namespace changelog_test
