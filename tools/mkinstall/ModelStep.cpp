/*
 * Builds the model package from text tables and, from it and the registry database, the example
 * store. The package passes through a temporary database: the schema files give table definitions,
 * the row files fill the tables, each table is exported, and the exports are joined behind a
 * header and followed by a directory. writeStoreModel compares the result with the package on disk
 * and replaces that only on a difference. The example store comes last, since it unpacks the
 * package file and copies its table definitions from the registry database in bin/Tiendas.
 */
#include "mkinstall/ModelStep.h"

#include "dbcreate/BaseDatos.h"
#include "dbcreate/Diccionario.h"
#include "mkinstall/PictureStep.h"
#include "mkinstall/RegistryStep.h"
#include "modelo/Paquete.h"
#include "tabledb/TableDb.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <optional>
#include <system_error>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace sa::tabledb;
using namespace sa::modelo;

namespace sa::install {
namespace {

const char* const kAlias = "TModelo";
const char* const kExampleStore = "TiendaEjemplo";

QString qpath(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// Finds the column by name, so the column order in a table file is free. Indexing the row needs no
// check of its own because readTableFile refuses rows whose width differs from the first line.
QString field(const TableFile& t, const QStringList& row, const char* name, const fs::path& file) {
    const qsizetype i = t.fields.indexOf(QString::fromLatin1(name));
    if (i < 0)
        throw InstallError(file.string() + ": the field " + name + " is missing");
    return row[i];
}

// An empty value fails too, since toInt accepts only a complete number.
int number(const TableFile& t, const QStringList& row, const char* name, const fs::path& file) {
    bool ok = false;
    const int n = field(t, row, name, file).toInt(&ok);
    if (!ok)
        throw InstallError(file.string() + ": " + name + " is not a number");
    return n;
}

// The model's tables, from the dictionary kept in data/modelo/schema.
QList<TableDef> modelTables(const fs::path& schema) {
    dbcreate::Dictionary d;
    fs::path file = schema / "DATABASE.tsv";
    TableFile t = readTableFile(file);
    for (const auto& row : t.rows)
        d.databases << dbcreate::DictionaryDatabase{number(t, row, "CVE_BASEDEDATOS", file),
                                                    field(t, row, "RUTA_ALIAS", file)};
    file = schema / "TABLAS.tsv";
    t = readTableFile(file);
    // The description is left empty; the schema's TABLAS.tsv needs no such column.
    for (const auto& row : t.rows)
        d.tables << dbcreate::DictionaryTable{number(t, row, "CVE_BASEDEDATOS", file),
                                              number(t, row, "CVE_TABLA", file),
                                              field(t, row, "NOMBRE", file), QString()};
    file = schema / "CAMPOS.tsv";
    t = readTableFile(file);
    for (const auto& row : t.rows)
        d.fields << dbcreate::DictionaryField{number(t, row, "CVE_BASEDEDATOS", file),
                                              number(t, row, "CVE_TABLA", file),
                                              number(t, row, "CVE_CAMPO", file),
                                              field(t, row, "NOMBRE", file),
                                              number(t, row, "TIPO", file),
                                              number(t, row, "LONGITUD", file)};
    file = schema / "INDICES.tsv";
    t = readTableFile(file);
    for (const auto& row : t.rows)
        d.indexes << dbcreate::DictionaryIndex{
            number(t, row, "CVE_BASEDEDATOS", file), number(t, row, "CVE_TABLA", file),
            field(t, row, "NOMBRE", file), field(t, row, "CAMPOS", file),
            field(t, row, "OPCIONES", file)};
    // Dictionary errors are turned into InstallError naming the schema folder, because
    // writeStoreModel translates only tabledb errors.
    try {
        return dbcreate::definitionsOf(d, QString::fromLatin1(kAlias));
    } catch (const dbcreate::DbCreateError& e) {
        throw InstallError(schema.string() + ": " + e.what());
    }
}

void loadRows(Database& db, const QString& table, const fs::path& file) {
    const TableFile data = readTableFile(file);
    Table t(db, table);
    t.open();
    // Every column is checked before the first append, so a misspelt field name is reported as
    // such and not as an error of some row.
    for (const QString& name : data.fields)
        if (!t.hasField(name))
            throw InstallError(file.string() + ": table " + table.toStdString() + " has no field " +
                               name.toStdString());
    int line = 1;
    for (const QStringList& row : data.rows) {
        ++line;
        try {
            t.append();
            for (qsizetype i = 0; i < data.fields.size(); ++i)
                t.setValue(data.fields[i], row[i]);
            t.post();
        } catch (const tabledb::Error& e) {
            throw InstallError(file.string() + ":" + std::to_string(line) + ": " + e.what());
        }
    }
}

// The package that is there, when it is one this build can read.
std::optional<TPaquete> existingPackage(const fs::path& file) {
    // A missing package and an unreadable one give the same answer, so writeStoreModel treats both
    // as new: current time as creation time, and the file written.
    if (!fs::exists(file))
        return std::nullopt;
    try {
        return TPaquete(qpath(file));
    } catch (const PaqueteError&) {
        return std::nullopt;
    }
}

void writeFileAtomically(const fs::path& file, const QByteArray& bytes) {
    // QSaveFile writes to a temporary file and puts it in place at commit. If an earlier condition
    // fails, commit is not reached and the old package stays as it was.
    QSaveFile f(qpath(file));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw InstallError("cannot write " + file.string());
}

void writeExampleStore(const Options& o, const fs::path& package, Report& report) {
    const fs::path stores = o.target / "bin" / "Tiendas";
    const fs::path store = stores / kExampleStore;
    // An existing store is never touched. Without the registry database there is nothing to create
    // the store's databases from, so that case also ends here, with no report line.
    if (fs::exists(store) || !fs::exists(stores / Database::kFileName))
        return;
    // The work folder sits beside its destination so that the final rename stays within one
    // folder. The process number keeps simultaneous runs apart.
    const fs::path work =
        stores / (std::string(".") + kExampleStore + "-new-" + std::to_string(::getpid()));
    std::error_code ec;
    // Clears a leftover of the same name; the error code form keeps a failure here from throwing.
    fs::remove_all(work, ec);
    try {
        // These folders must exist before the next steps: fillStorePictures does nothing without
        // Imagenes, and the WEBEnviar database goes into Envio.
        for (const char* sub : {"Envio", "Plantillas", "Imagenes", "PaqEntrante"})
            fs::create_directories(work / sub);
        // As store creation copies the program folder's pictures into a new store.
        fillStorePictures(o, work);
        dbcreate::createDatabaseOf(qpath(stores), QStringLiteral("Ventas15Tiendas"), qpath(work));
        dbcreate::createDatabaseOf(qpath(stores), QStringLiteral("WEBEnviar"),
                                   qpath(work / "Envio"));
        // Without a package the store is still made, with its databases but no model unpacked. The
        // inner block ends the session before the folder is renamed.
        if (fs::exists(package)) {
            Session session(QStringLiteral("mkinstall"));
            TPaquete(qpath(package)).Desempaca(qpath(work), session);
        }
        // The last step that can fail: until it succeeds nothing exists under the store's final
        // name, and the handler below removes the work folder.
        fs::rename(work, store);
    } catch (const std::exception& e) {
        fs::remove_all(work, ec);
        throw InstallError("cannot build the example store: " + std::string(e.what()));
    }
    report.lines.push_back("created bin/Tiendas/" + std::string(kExampleStore) +
                           " (the example store)");
}

}  // namespace

// The layout is header, table data, directory. The tables keep the order modelTables gives them,
// both in the data and in the directory, and the creation time is passed in so that a caller can
// reproduce an earlier package byte for byte.
QByteArray buildModelPackage(const fs::path& modeloDir, double creation) {
    const QList<TableDef> tables = modelTables(modeloDir / "schema");
    QTemporaryDir work;
    if (!work.isValid())
        throw InstallError("cannot make a temporary folder for the model package");
    QList<QPair<QString, QByteArray>> entries;
    {
        // The block closes the database and session before the package is assembled; only the
        // bytes gathered in entries are needed after it, and the temporary folder goes when the
        // function ends.
        Session session(QStringLiteral("mkinstall"));
        Database db(session, work.path(), Database::Mode::OpenOrCreate);
        db.createTables(tables);
        for (const TableDef& def : tables) {
            const fs::path rows = modeloDir / (def.name.toStdString() + ".tsv");
            // A table without a row file is still exported and packed, just empty.
            if (fs::is_regular_file(rows))
                loadRows(db, def.name, rows);
            const QString file = work.filePath(def.name + QStringLiteral(".export"));
            db.exportTable(def.name, file);
            QFile f(file);
            if (!f.open(QIODevice::ReadOnly))
                throw InstallError("cannot read " + file.toStdString());
            entries << qMakePair(def.name + QStringLiteral(".DAT"), f.readAll());
        }
    }

    TPaqEncabezado header;
    header.creacion = creation;
    TPaqDirectorio directory;
    QByteArray data;
    // Positions count from the start of the package, so the header size is added to the data
    // gathered so far. With tables of 100 and 40 bytes, the first starts at kTamEncabezado, the
    // second at kTamEncabezado + 100 and the directory at kTamEncabezado + 140. The position must
    // be taken before the bytes are appended.
    for (const auto& [name, bytes] : entries) {
        directory.Agrega(
            TPaqArchivo::Nuevo(name, static_cast<std::uint32_t>(kTamEncabezado + data.size()),
                               static_cast<std::uint32_t>(bytes.size())));
        data.append(bytes);
    }
    header.posicionDirectorio = static_cast<std::uint32_t>(kTamEncabezado + data.size());
    header.cuenta = static_cast<std::uint32_t>(directory.Cuenta());
    QByteArray package = header.Escribe() + data + directory.Escribe();
    // The checksum needs the assembled package, so the header is written twice: once without it,
    // then again over the first kTamEncabezado bytes with it filled in.
    header.crc = CrcDelPaquete(package);
    package.replace(0, kTamEncabezado, header.Escribe());
    return package;
}

void writeStoreModel(const Options& o, Report& report) {
    const fs::path modelo = o.dataDir / "modelo";
    const fs::path file = o.target / "bin" / kNombrePaquete;
    if (fs::is_directory(modelo / "schema")) {
        const std::optional<TPaquete> existing = existingPackage(file);
        try {
            // The old creation time is reused because a new one would make the bytes differ on
            // every run and the comparison below would always find a change.
            const QByteArray bytes =
                buildModelPackage(modelo, existing ? existing->Encabezado().creacion
                                                   : DiasDeFecha(QDateTime::currentDateTime()));
            QFile current(qpath(file));
            // A package that can be parsed but not opened for the comparison counts as changed and
            // is written again.
            if (!existing || !current.open(QIODevice::ReadOnly) || current.readAll() != bytes) {
                writeFileAtomically(file, bytes);
                report.lines.push_back(std::string(existing ? "updated" : "created") + " bin/" +
                                       kNombrePaquete);
            }
        } catch (const tabledb::Error& e) {
            throw InstallError(std::string("cannot build the model package: ") + e.what());
        }
    } else {
        report.lines.push_back(std::string("bin/") + kNombrePaquete + ": no model data in " +
                               o.dataDir.string() + ", not built");
    }
    // Runs even when no package was built here; one left from an earlier run is then unpacked, if
    // there is one.
    writeExampleStore(o, file, report);
}

}  // namespace sa::install
