#pragma once
// Backups of a store as ZIP archives, and their restore and reinstall (no widgets: the
// windows of storeadmin/content/respaldo and the file control window drive these).
//
// Archive layout. Every file of the store folder and its subfolders is a member under
// its path relative to the store folder ("/" separators), except the files named
// "*.LCK", "*.NET" and "*.ZIP" (any case), the lock sidecars "tablas.locks" and
// ".<name>.lock" (win/FileLock.h), SQLite's own "-journal", "-wal" and "-shm" files,
// symbolic links and anything that is not a plain file. Each database file
// "tablas.sqlite" (the store's, its Envio folder's) is stored as a consistent snapshot
// taken with SQLite's backup API, never as a copy of the live file. The member
// "Tiendas.DAT" at the top holds a one-table export of the registry table TIENDAS
// with only the store's own row (the deleted rows vacuumed away); a file of that name
// in the store folder is not stored beside it. The archive comment identifies the
// store (BackupComment). Members are deflated at level 6; with a password every
// member is encrypted with AES-256.
//
// Writing. The archive is written into a temporary file beside it and renamed into
// place when complete: a cancelled or failed backup leaves an existing archive of
// that name as it was and writes nothing. A file that cannot be read is reported
// and left out; the backup goes on.
//
// Reading. Before anything is written every member name is checked: absolute paths
// ("/x", "C:x", "\\x"), ".." parts, empty names, members stored as symbolic links
// (Unix mode in the external attributes), two members of one name (compared without
// regard to case, "./" parts dropped) and a file where another member needs a folder
// refuse the whole archive. So does a member that expands past its bound (the
// registry copy 16 MiB, any other file 16 GiB; above 1 MiB no more than 200 times its
// stored size, but for the databases, whose erased pages are zeros), and a member is
// read as a stream, never whole into memory, and never past its size. The file system
// must have room for what is extracted before anything is written. Extracted files
// get the installation's modes (0666 less the umask; databases also writable by the
// folder's group), never the permission bits the archive gives.
// A restore without an absolute target folder is refused.
// A restore extracts into a new sibling folder of the target
// (".<name>.restaurando-XXXXXX"), checks every member's CRC and size and each
// database with SQLite's quick check, syncs the files, and only then exchanges that
// folder with the target in one rename(2) (RENAME_EXCHANGE) and removes the old
// contents. The target's own backups (its *.zip files, which no backup holds) are
// linked into the new contents first, so that a restore never takes them away. A
// restore that fails or is stopped at any point before the exchange leaves the target
// folder untouched.
// The target must not be in use by any station (its in-use marker, LockService.h).
//
// Registration. RegistraTiendaReinstalada writes the registry row of the store
// number given, from the registry copy of the backup, and never any other row.

#include "error/Error.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace sa::tabledb {
class Database;
class Session;
}  // namespace sa::tabledb

namespace sa::storeadmin {

inline constexpr const char* kMiembroRegistro = "Tiendas.DAT";
inline constexpr const char* kCarpetaRespaldo = "Respaldo";

// Why a backup, restore or identification ended early.
enum class BackupFailure {
    Cancelled,      // the progress callback asked to stop
    NoPassword,     // the password request was cancelled
    WrongPassword,  // every password tried was wrong
    Invalid,        // no ZIP, damaged, unsafe member names, no registry copy
    InUse,          // the target store is open somewhere
    Failed,         // the file system refused (the text says what)
};

// The text is the system's own Spanish text for the situation (shown as it is); the
// detail is what the lower layer said.
class BackupError : public sa::UserError {
public:
    BackupError(BackupFailure failure, const QString& text, const QString& detail = QString());
    BackupFailure failure() const { return m_failure; }
    QString text() const { return QString::fromStdString(what()); }

private:
    BackupFailure m_failure;
};

// Progress: the member being stored or written, and the whole work in per cent.
// Returning false stops the work (BackupFailure::Cancelled).
using BackupProgress = std::function<bool(const QString& member, int percent)>;

// Where the password of an encrypted archive comes from. `attempt` counts from 0;
// after a wrong password the source is asked again with the next attempt, at most
// kPasswordAttempts times in all. std::nullopt cancels.
inline constexpr int kPasswordAttempts = 3;
using PasswordSource = std::function<std::optional<QString>(int attempt)>;

// The archive comment: the lines "Fecha de respaldo : <weekday> <date> , ",
// "Respaldo de las tablas de : ", "Clave de Tienda = <key> , ", "Nombre de la Tienda =
// <name> , ", "Ruta de la Tienda = <folder> ." separated by CR LF. `date` is written
// in the system's short date format with "/" separators.
QString BackupComment(int key, const QString& name, const QString& folder, const QDate& date);
// "Tienda_<key>_<date>.zip", the date in the short format with "_" separators.
QString DefaultBackupFileName(int key, const QDate& date);
// <store folder>/Respaldo, created when missing; BackupError "No puedo crear el
// directorio <store folder>Respaldo" when it cannot be.
QString BackupFolder(const QString& storeFolder);

struct BackupRequest {
    QString storeFolder;  // DIR_LOCAL of the store
    int storeKey = 0;     // CVE_TIENDA
    QString storeName;    // NOMBRE_TIENDA
    QString archive;      // the ZIP to write (replaced when it exists)
    QString password;     // empty: not encrypted
    QDate date = QDate::currentDate();
};

struct BackupReport {
    QStringList stored;         // member names, in the archive's order
    QStringList failed;         // files that could not be read (left out)
    bool registryCopy = false;  // Tiendas.DAT was stored
};

// Writes the backup of a store. `registry` is the stores registry's database (its
// TIENDAS table gives the registry copy; a registry copy that cannot be made leaves
// Tiendas.DAT out). Throws BackupError (Cancelled when `progress` says stop; Failed
// when the archive cannot be written); nothing is written then.
BackupReport BackupStore(tabledb::Session& session, tabledb::Database& registry,
                         const BackupRequest& request, const BackupProgress& progress = {});

struct BackupContents {
    QString comment;
    QStringList members;     // in the archive's order
    bool encrypted = false;  // some member is encrypted
    bool hasRegistryCopy = false;
};
// Lists an archive without extracting. Throws BackupError(Invalid) for a file that is
// no readable ZIP.
BackupContents InspectBackup(const QString& archive);
// The number of entries of an archive ("Número de archivos del respaldo"); -1 when it
// cannot be read.
int BackupMemberCount(const QString& archive);

// The registry copy of a backup, written into a work folder.
struct RegistryCopy {
    QString file;  // <work folder>/tiendas.dat, an export file of TIENDAS
    int key = 0;   // CVE_TIENDA of its first row with TRADUCIDO > '0' (0 when none)
    QString name;  // NOMBRE_TIENDA of that row
    bool empty = true;
};

// IdentificaRespaldo: extracts the member Tiendas.DAT as "tiendas.dat" into
// `workFolder` (created when missing, the file replaced) and reads it. Throws
// BackupError: Invalid "El respaldo no es válido." without the member; NoPassword,
// WrongPassword; Failed "No se pudo crear el directorio temporal." or "No se puede
// crear <work folder>Tiendas.dat".
RegistryCopy IdentificaRespaldo(const QString& archive, const QString& workFolder,
                                const PasswordSource& password);

struct RestoreRequest {
    QString archive;
    // The folder that becomes the backup's contents: an existing store folder (replaced
    // as a whole) or a folder to install into (created when missing).
    QString targetFolder;
    // When not empty, Tiendas.DAT is also written as "tiendas.dat" into this folder
    // (created when missing) for RegistraTiendaReinstalada; it never goes into the
    // target folder.
    QString registryCopyFolder;
};

struct RestoreReport {
    QStringList extracted;  // member names written
    QString registryCopy;   // the registry copy written, or empty
};

// ExtraeRespaldo: restores a backup into its target as described above. Throws
// BackupError: Invalid ("Error al cargar el respaldo." for a damaged or unsafe
// archive), NoPassword ("Es necesario introducir la contraseña para extraer el
// respaldo."), WrongPassword ("Contraseña incorrecto."), InUse ("La tienda está en
// uso."), Cancelled, Failed. The target is then exactly as before.
RestoreReport ExtraeRespaldo(tabledb::Session& session, const RestoreRequest& request,
                             const PasswordSource& password, const BackupProgress& progress = {});

// What RegistraTiendaReinstalada did.
struct Registration {
    bool registered = false;           // false: missing or empty copy, nothing written
    bool missingAffiliateKey = false;  // PUERTO 11001 without CVE_ASOCIADO
};

// RegistraTiendaReinstalada: writes the registry row of store `key` (appended when
// missing) from the first row with TRADUCIDO > '0' of the registry copy `copyFile`:
// every field of TIENDAS that the copy also has takes the copy's value, except
// DIR_LOCAL := `folder`, CVE_TIENDA := `key`, ENDESCARGA := false and ENRESTAURACION
// := false, or, with keepControlFlag, the row's present ENRESTAURACION (the file
// control window holding the store). MOV becomes "*". The copy is deleted afterwards.
Registration RegistraTiendaReinstalada(tabledb::Database& registry, const QString& copyFile,
                                       int key, const QString& folder,
                                       bool keepControlFlag = false);

// A number and folder for a store installed from a backup.
struct NewStore {
    int key = 0;
    QString folder;                 // <registry folder>/Tienda<key>, created
    bool firstFolderTaken = false;  // the first candidate's folder already existed
};
// From `from` upwards, the first number without a folder <registry folder>/Tienda<n>
// and without a TIENDAS row; creates its folder (BackupError Failed "No se pudo crear
// el directorio." + registry folder when it cannot).
NewStore FreeStoreNumber(tabledb::Database& registry, const QString& registryFolder, int from);
// CONTROL.CONTROLTIENDA, the next number to give, and its update.
int NextStoreNumber(tabledb::Database& registry);
void SetNextStoreNumber(tabledb::Database& registry, int next);
// Whether the registry has a store with this number, and its DIR_LOCAL (trimmed, "\"
// turned into "/", as the main window opens it) and name.
struct RegisteredStore {
    bool exists = false;
    QString folder;
    QString name;
};
RegisteredStore FindRegisteredStore(tabledb::Database& registry, int key);

}  // namespace sa::storeadmin
