/*
 * Creates the tables of one alias in a target folder from definitions read out of the data
 * dictionary. createDatabaseOf runs the whole course: it normalises both folders, connects the
 * dictionary and then creates the tables, in that order, because CreaTablas refuses to work
 * without a connected dictionary. Failures travel as exceptions, and files that a failed creation
 * made are removed on the way.
 */
#include "dbcreate/BaseDatos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace sa::dbcreate {

using namespace sa::tabledb;

namespace {

QString privateFolder(const QString& name) {
    QString folder = QDir(QDir::tempPath()).filePath(QStringLiteral("StoreAdmin/PrivDir/") + name);
    if (!QDir().mkpath(folder))
        throw DbCreateError(QStringLiteral("No se pudo crear el directorio temporal."));
    return folder;
}

}  // namespace

// "C:\datos\" becomes "C:/datos". The length test keeps a lone "/" from turning into an empty
// path, and an empty text stays empty.
QString callerFolder(const QString& folder) {
    QString f = folder;
    f.replace(u'\\', u'/');
    while (f.size() > 1 && f.endsWith(u'/'))
        f.chop(1);
    return f;
}

TdmBaseDatos::TdmBaseDatos() = default;
TdmBaseDatos::~TdmBaseDatos() = default;

void TdmBaseDatos::ConectaDiccionario(const QString& dictionaryFolder) {
    // The open dictionary was built on the old session, so on a second call it must go before that
    // session is replaced.
    m_bdDiccionario15.reset();
    m_diccionario15 = std::make_unique<Session>(QStringLiteral("Diccionario15"),
                                                privateFolder(QStringLiteral("Diccionario")));
    m_tiendas15 = std::make_unique<Session>(QStringLiteral("Tiendas15"),
                                            privateFolder(QStringLiteral("Nueva")));
    m_bdDiccionario15 = std::make_unique<Database>(*m_diccionario15, dictionaryFolder);
}

QStringList TdmBaseDatos::CreaTablas(const QString& alias, const QString& targetFolder) {
    if (!m_bdDiccionario15)
        throw DbCreateError(QStringLiteral("El diccionario de datos no está conectado."));
    // The definitions are read before the target is touched, so a failure here leaves the target
    // folder unchanged.
    QList<TableDef> definitions = definitionsOf(readDictionary(*m_bdDiccionario15), alias);

    const QString file = QDir(targetFolder).filePath(QString::fromLatin1(Database::kFileName));
    const QString locks = QDir(targetFolder).filePath(QString::fromLatin1(Database::kLockFileName));
    // Both answers must be taken before the target is opened, since opening it may create the two
    // files.
    const bool existed = QFileInfo::exists(file);
    const bool locksExisted = QFileInfo::exists(locks);
    try {
        Database target(*m_tiendas15, targetFolder, Database::Mode::OpenOrCreate);
        target.createTables(definitions);
    } catch (...) {
        // A database this creation made is taken back whole, with the lock file that
        // opening it made: nobody else can have opened a database that did not exist.
        if (!existed) {
            // The target object is already destroyed when the handler runs, so the file is no
            // longer open through it. A database or lock file that was there before is kept.
            QFile::remove(file);
            if (!locksExisted)
                QFile::remove(locks);
        }
        throw;
    }
    QStringList names;
    for (const auto& def : definitions)
        names << def.name;
    return names;
}

QStringList createDatabaseOf(const QString& dictionaryFolder, const QString& alias,
                             const QString& targetFolder) {
    TdmBaseDatos module;
    module.ConectaDiccionario(callerFolder(dictionaryFolder));
    return module.CreaTablas(alias, callerFolder(targetFolder));
}

}  // namespace sa::dbcreate
