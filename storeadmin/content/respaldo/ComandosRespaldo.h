#pragma once
// The file control window's backup commands with their dialogs: "Respaldar..."
// (RespaldosExecute), "Reinstalar..." over the controlled store (RestaurarExecute) and
// "Reinstalar ..." from any backup (ReinstallClick). The work itself is the data
// module respaldo/Respaldo.h; here are the file dialogs, the questions and messages
// (through the message service), the password dialogs and the progress windows
// TfrmOpcionRespaldo and TfrmRestaurar.
//
// What stays with the caller (the file control window): the clean-up of the store's
// temporary files before a backup, holding the store's control flag, the physical and
// logical verification after a restore or reinstall with their messages ("Por
// seguridad de la información reinstalada, ..."; the `verifica` and `instalada`
// callbacks run at the point where the commands call for them), refreshing its
// lists, and reopening the store's databases (a restore replaces the store folder
// as a whole: connections opened before it still see the old files).

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace sa::tabledb {
class Database;
class Session;
}  // namespace sa::tabledb

namespace sa::storeadmin {

// The dialogs the commands show; an empty member is the real one (tests give theirs).
struct BackupDialogs {
    // The save dialog of a backup: the chosen file, or empty when cancelled.
    std::function<QString(QWidget* parent, const QString& folder, const QString& name)> save;
    // The open dialog of a restore or reinstall: the chosen file, or empty.
    std::function<QString(QWidget* parent, const QString& folder)> open;
    // TfrmDialogoContrasenia (Respaldo): the new password, or nothing when cancelled.
    std::function<std::optional<QString>(QWidget* parent)> newPassword;
    // TfrmDialogoContrasenia (Restauracion): the password typed, or nothing when
    // cancelled.
    std::function<std::optional<QString>(QWidget* parent)> password;
    // Whether the progress windows wait for "Cerrar" when the work ends.
    bool waitForClose = true;
};

// The store a command works on.
struct StoreUnderControl {
    int key = 0;     // CVE_TIENDA
    QString name;    // NOMBRE_TIENDA
    QString folder;  // DIR_LOCAL, without a trailing separator
};

// "Respaldar...": backup of the controlled store. `protect` is the "Proteger con
// contraseña" option (CONTROL_ARCHIVOS CONTRASENA of STOREADMIN.Ini): the password
// dialog is shown and cancelling it cancels the backup. Returns true when an archive
// was written (the backups list needs a refresh).
bool RespaldaTienda(QWidget* parent, tabledb::Session& session, tabledb::Database& registry,
                    const StoreUnderControl& store, bool protect,
                    const BackupDialogs& dialogs = {});

// "Reinstalar...": restores the controlled store from one of its backups and writes
// that store's registry row (its number and folder, never the backup's). `verifica`
// runs between the extraction and the registration (the physical and logical
// verification of every table). Returns true when the store was restored.
bool RestauraTienda(QWidget* parent, tabledb::Session& session, tabledb::Database& registry,
                    const StoreUnderControl& store, const std::function<void()>& verifica,
                    const BackupDialogs& dialogs = {});

// "Reinstalar ...": installs any backup, identified by its registry copy, over the
// registered store of the same number or as a new store. `programFolder` is where
// the open dialog starts; `registryFolder` the folder of the stores registry, in
// which new store folders are made. After a registration `instalada` is called with
// the store's number (the window refreshes, opens it for control and verifies it);
// then "Proceso de reinstalación completo." is shown. Returns the store's number, or
// -1 when nothing was installed.
int ReinstalaTienda(QWidget* parent, tabledb::Session& session, tabledb::Database& registry,
                    const QString& programFolder, const QString& registryFolder,
                    const std::function<void(int key)>& instalada,
                    const BackupDialogs& dialogs = {});

}  // namespace sa::storeadmin
