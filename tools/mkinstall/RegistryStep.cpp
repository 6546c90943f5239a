/*
 * Reads tab-separated table files and builds the stores registry database from them. Two
 * dictionaries are turned into table definitions, the tables are created in a work folder, rows
 * are loaded in one transaction, and the finished file is moved to its place.
 * writeRegistryDatabase decides whether there is anything to do; buildRegistryDatabase does it and
 * cleans up after failures. readTableFile guarantees that each row is as wide as the line of field
 * names, and the helpers that index rows by column rely on that.
 */
#include "mkinstall/RegistryStep.h"

#include "dbcreate/Diccionario.h"
#include "tabledb/TableDb.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace sa::tabledb;

namespace sa::install {
namespace {

QString qpath(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// Takes the line number only for the message; a missing column is the fault of the whole file, so
// that message names no line.
int number(const TableFile& t, const QStringList& row, const char* field, const fs::path& file,
           int line) {
    int i = static_cast<int>(t.fields.indexOf(QString::fromLatin1(field)));
    if (i < 0)
        throw InstallError(file.string() + ": the field " + field + " is missing");
    bool ok = false;
    int n = row[i].toInt(&ok);
    if (!ok)
        throw InstallError(file.string() + ":" + std::to_string(line) + ": " + field +
                           " is not a number");
    return n;
}

QString text(const TableFile& t, const QStringList& row, const char* field, const fs::path& file) {
    int i = static_cast<int>(t.fields.indexOf(QString::fromLatin1(field)));
    if (i < 0)
        throw InstallError(file.string() + ": the field " + field + " is missing");
    return row[i];
}

// A data dictionary kept as table files in `folder`.
dbcreate::Dictionary dictionaryIn(const fs::path& folder) {
    dbcreate::Dictionary d;
    fs::path file = folder / "DATABASE.tsv";
    TableFile t = readTableFile(file);
    int line = 1;
    for (const auto& row : t.rows)
        d.databases << dbcreate::DictionaryDatabase{number(t, row, "CVE_BASEDEDATOS", file, ++line),
                                                    text(t, row, "RUTA_ALIAS", file)};
    file = folder / "TABLAS.tsv";
    t = readTableFile(file);
    line = 1;
    for (const auto& row : t.rows) {
        ++line;
        d.tables << dbcreate::DictionaryTable{
            number(t, row, "CVE_BASEDEDATOS", file, line), number(t, row, "CVE_TABLA", file, line),
            text(t, row, "NOMBRE", file), text(t, row, "DESCRIPCION_LARGA", file)};
    }
    file = folder / "CAMPOS.tsv";
    t = readTableFile(file);
    line = 1;
    for (const auto& row : t.rows) {
        ++line;
        d.fields << dbcreate::DictionaryField{number(t, row, "CVE_BASEDEDATOS", file, line),
                                              number(t, row, "CVE_TABLA", file, line),
                                              number(t, row, "CVE_CAMPO", file, line),
                                              text(t, row, "NOMBRE", file),
                                              number(t, row, "TIPO", file, line),
                                              number(t, row, "LONGITUD", file, line)};
    }
    file = folder / "INDICES.tsv";
    t = readTableFile(file);
    line = 1;
    for (const auto& row : t.rows) {
        ++line;
        d.indexes << dbcreate::DictionaryIndex{
            number(t, row, "CVE_BASEDEDATOS", file, line), number(t, row, "CVE_TABLA", file, line),
            text(t, row, "NOMBRE", file), text(t, row, "CAMPOS", file),
            text(t, row, "OPCIONES", file)};
    }
    return d;
}

// Adds the file's rows to a table that must exist already. Columns the file doesn't name are not
// set here.
void loadRows(Database& db, const QString& table, const fs::path& file) {
    TableFile data = readTableFile(file);
    Table t(db, table);
    t.open();
    // The fields are looked up once and kept in the file's column order, so that position i of a
    // row belongs to fields[i].
    std::vector<Field> fields;
    for (const QString& name : data.fields) {
        if (!t.hasField(name))
            throw InstallError(file.string() + ": table " + table.toStdString() + " has no field " +
                               name.toStdString());
        fields.push_back(t.field(name));
    }
    int line = 1;
    for (const QStringList& row : data.rows) {
        ++line;
        // A value the table refuses surfaces as a tabledb error, either when set or at post, and
        // is raised again with the file and line of its row.
        try {
            t.append();
            for (std::size_t i = 0; i < fields.size(); ++i)
                fields[i].setValue(row[static_cast<qsizetype>(i)]);
            t.post();
        } catch (const tabledb::Error& e) {
            throw InstallError(file.string() + ":" + std::to_string(line) + ": " + e.what());
        }
    }
}

}  // namespace

// Throws when the file cannot be read, has no line of field names, or has a row of another width.
// A file with only the field names is valid and gives no rows.
TableFile readTableFile(const fs::path& file) {
    QFile f(qpath(file));
    if (!f.open(QIODevice::ReadOnly))
        throw InstallError("cannot read " + file.string());
    QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    // The line feed that ends the file leaves an empty last piece after the split; that and
    // further empty lines at the end are not rows. An empty line in the middle is kept and becomes
    // a row of one empty field.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        throw InstallError(file.string() + " has no line of field names");
    TableFile table;
    table.fields = lines.first().split(u'\t');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        QStringList row = line.split(u'\t');
        // Empty fields count: two tabs in a row enclose an empty value, so with three field names
        // "7", tab, tab, "x" is a full row, while "7", tab, "x" is refused. The index starts at 0,
        // hence the + 1 in the message.
        if (row.size() != table.fields.size())
            throw InstallError(file.string() + ":" + std::to_string(i + 1) + ": " +
                               std::to_string(row.size()) + " fields where the first line has " +
                               std::to_string(table.fields.size()));
        table.rows << row;
    }
    return table;
}

void buildRegistryDatabase(const fs::path& dataDir, const fs::path& folder) {
    const fs::path target = folder / Database::kFileName;
    // Refuses to replace a database. writeRegistryDatabase makes the same test first, so this
    // guards direct callers.
    if (fs::exists(target))
        throw InstallError(target.string() + " exists already");
    // Placed inside the destination folder so that the file can be moved by a plain rename, and
    // named by process number to keep runs apart.
    const fs::path work = folder / (".tablas-new-" + std::to_string(::getpid()));
    try {
        // The definitions first: bad data fails before anything is written.
        QList<TableDef> tables = dbcreate::definitionsOf(
            dictionaryIn(dataDir / "registry" / "schema"), QStringLiteral("Ventas15"));
        // Of the store's own tables only this one is taken; the rest of that dictionary reaches
        // the registry as rows, not as tables.
        for (const TableDef& def : dbcreate::definitionsOf(dictionaryIn(dataDir / "dictionary"),
                                                           QStringLiteral("Ventas15Tiendas")))
            if (def.name == QLatin1String("BVISITANTES"))
                tables << def;

        // Starts from an empty folder, since OpenOrCreate would otherwise open a database left
        // there under the same name.
        fs::remove_all(work);
        fs::create_directories(work);
        {
            Session session(QStringLiteral("mkinstall"));
            Database db(session, qpath(work), Database::Mode::OpenOrCreate);
            db.createTables(tables);
            // The rows of all tables are committed together, after the last file has loaded. The
            // enclosing block then closes the database before its file is moved.
            Transaction transaction(db);
            for (const TableDef& def : tables) {
                // Both folders are tried for each table: a table with a file in each gets the rows
                // of both, dictionary first, and one with none stays empty.
                for (const fs::path& source : {dataDir / "dictionary", dataDir / "registry"}) {
                    fs::path file = source / (def.name.toStdString() + ".tsv");
                    if (fs::is_regular_file(file))
                        loadRows(db, def.name, file);
                }
            }
            transaction.commit();
        }
        // The database file appears whole: it is built aside and moved in.
        fs::rename(work / Database::kFileName, target);
    } catch (const dbcreate::DbCreateError& e) {
        fs::remove_all(work);
        throw InstallError(std::string("the shipped data: ") + e.what());
    } catch (const tabledb::Error& e) {
        fs::remove_all(work);
        throw InstallError(std::string("cannot build the registry database: ") + e.what());
    } catch (...) {
        // Other errors, such as an InstallError that already names file and line, pass on
        // unchanged once the work folder is gone.
        fs::remove_all(work);
        throw;
    }
    // After the rename this clears the folder and whatever else the database left in it.
    fs::remove_all(work);
}

void writeRegistryDatabase(const Options& o, Report& report) {
    const fs::path folder = o.target / "bin" / "Tiendas";
    if (fs::exists(folder / Database::kFileName))
        return;
    // Missing shipped data is reported and not treated as an error, so the installation can
    // continue without a registry.
    if (!fs::is_directory(o.dataDir / "dictionary")) {
        report.lines.push_back("bin/Tiendas/" + std::string(Database::kFileName) +
                               ": no data dictionary in " + o.dataDir.string() + ", not built");
        return;
    }
    buildRegistryDatabase(o.dataDir, folder);
    report.lines.push_back("created bin/Tiendas/" + std::string(Database::kFileName) +
                           " (stores registry and data dictionary)");
}

}  // namespace sa::install
