/*
 * Runs the three store commands (back up, restore in place, reinstall from an archive) as chains
 * of questions that can stop at an early exit, before handing the work to the backup functions.
 * File and password prompts go through BackupDialogs, so a caller's function can replace the real
 * dialog. Both restore paths share the extraction step, which owns the progress window and turns a
 * BackupError into a message box and a false result. Registration comes after extraction, because
 * it reads the registry copy that the extraction reports. Temporary registry copies are plain
 * files that the commands delete themselves on the paths that handle them.
 */
#include "respaldo/ComandosRespaldo.h"

#include "messages/MessageService.h"
#include "respaldo/DialogoContrasenia.h"
#include "respaldo/OpcionRespaldo.h"
#include "respaldo/Respaldo.h"
#include "respaldo/Restaurar.h"
#include "tabledb/TableDb.h"
#include "ui/Help.h"
#include "ui/SRDlgs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace sa::storeadmin {

namespace {

const QString kFiltro = QStringLiteral("Archivos de respaldo|*.zip");
const QString kCompleto = QStringLiteral("Proceso de reinstalación completo.");
const QString kNoRegistrada = QStringLiteral("La tienda reinstalada no se registró correctamente.");

// Returns the chosen path, or an empty string on cancel, which the caller takes as the end of the
// command. A path from the `save` function is returned untouched, without the extension step
// below.
QString guardar(QWidget* parent, const BackupDialogs& d, const QString& carpeta,
                const QString& nombre) {
    if (d.save)
        return d.save(parent, carpeta, nombre);
    ui::TBotonSaveDialog dialogo;
    dialogo.Filter = kFiltro;
    dialogo.InitialDir = carpeta;
    dialogo.FileName = nombre;
    dialogo.DefaultExt = QStringLiteral("zip");
    dialogo.setTextoBoton(QStringLiteral("Ayuda"));
    dialogo.OnClickBoton = [](ui::TBotonOpenDialog&) { ui::MuestraAyuda(kAyudaRespaldo); };
    if (!dialogo.Execute(parent))
        return {};
    QString archivo = dialogo.FileName;
    // Only a name without any suffix is completed: "tienda5" becomes "tienda5.zip", while
    // "copia.dat" stays as typed. Doing it here means the caller's overwrite question tests the
    // final name.
    if (QFileInfo(archivo).suffix().isEmpty())
        archivo += QStringLiteral(".zip");
    return archivo;
}

QString abrir(QWidget* parent, const BackupDialogs& d, const QString& carpeta) {
    if (d.open)
        return d.open(parent, carpeta);
    ui::TBotonOpenDialog dialogo;
    dialogo.Filter = kFiltro;
    dialogo.InitialDir = carpeta;
    dialogo.Title = QStringLiteral("Abrir");
    dialogo.setTextoBoton(QStringLiteral("Ayuda"));
    dialogo.OnClickBoton = [](ui::TBotonOpenDialog&) { ui::MuestraAyuda(kAyudaRestaurar); };
    return dialogo.Execute(parent) ? dialogo.FileName : QString();
}

// No value means the dialog was cancelled, which the caller must keep apart from a password.
std::optional<QString> contraseniaNueva(QWidget* parent, const BackupDialogs& d) {
    if (d.newPassword)
        return d.newPassword(parent);
    TfrmDialogoContrasenia dialogo(TfrmDialogoContrasenia::Uso::Respaldo, parent);
    if (dialogo.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialogo.Contrasenia();
}

// The password requests of an extraction: the first asks with the restore dialog;
// the later ones (the archive tries a password more than once) ask nothing more and
// try the same password again, so a wrong password ends the extraction with
// "Contraseña incorrecto.". `recordada`, when given, keeps the password typed and is
// tried first without asking (the reinstall reads the archive twice: the
// identification, then the extraction).
PasswordSource fuenteContrasenia(QWidget* parent, const BackupDialogs& d,
                                 std::optional<QString>* recordada = nullptr) {
    // The typed password sits behind a shared pointer so that copies of the returned function see
    // the same value from one attempt to the next. `d` and `recordada` are held by reference and
    // pointer, so both must outlive the returned function.
    auto escrita = std::make_shared<std::optional<QString>>();
    return [parent, &d, recordada, escrita](int intento) -> std::optional<QString> {
        // A remembered password wins on every attempt, the first included. In a reinstall, the
        // identification stores "abc" here; the extraction then builds a new source with an empty
        // `escrita`, finds "abc" and opens no dialog.
        if (recordada && *recordada)
            return *recordada;
        if (intento > 0)
            return *escrita;
        if (d.password) {
            *escrita = d.password(parent);
        } else {
            TfrmDialogoContrasenia dialogo(TfrmDialogoContrasenia::Uso::Restauracion, parent);
            if (dialogo.exec() == QDialog::Accepted)
                *escrita = dialogo.Contrasenia();
        }
        // After a cancel this stores no value, so a later source sharing `recordada` would ask
        // again instead of reusing an answer.
        if (recordada)
            *recordada = *escrita;
        return *escrita;
    };
}

// The boxes of a failed extraction or identification; `ventana` gets the final label.
void reportaFalla(const BackupError& e, TfrmRestaurar* ventana) {
    // This label stands for each failure except a wrong password, which replaces it with the
    // error's own text. A cancelled extraction shows no box, yet its window still ends with this
    // label.
    QString etiqueta = QStringLiteral("La restauración no pudo completarse.");
    switch (e.failure()) {
        case BackupFailure::NoPassword:
            ui::showError(e.text());
            break;
        case BackupFailure::WrongPassword:
            etiqueta = e.text();  // "Contraseña incorrecto."
            ui::showError(
                QStringLiteral("Error : Contraseña Inválida.\r\nNo se reinstaló la tienda."));
            break;
        case BackupFailure::Invalid:
            ui::showWarning(e.text());
            break;
        case BackupFailure::Cancelled:
            break;
        case BackupFailure::InUse:
            ui::showInformation(e.text());
            break;
        case BackupFailure::Failed:
            ui::showError(e.text());
            break;
    }
    // The identification step has no progress window and passes null, so only the box is shown
    // there.
    if (ventana)
        ventana->Termina(etiqueta);
}

// Only builds the path. It is the same on each call, so identification and extraction work in one
// folder, and so do successive commands.
QString carpetaTrabajo() {
    return QDir(QDir::tempPath()).filePath(QStringLiteral("StoreAdmin/ControlArchivos/Reinstalar"));
}

// Extracts with the restore window; false (after the boxes) when it failed.
bool extrae(QWidget* parent, tabledb::Session& session, const RestoreRequest& pedido,
            const BackupDialogs& d, RestoreReport& hecho,
            std::optional<QString>* recordada = nullptr) {
    TfrmRestaurar ventana(parent);
    ventana.setWindowModality(Qt::ApplicationModal);
    ventana.show();
    ventana.Inicia(QStringLiteral("Reinstalando archivos..."));
    bool bien = false;
    try {
        // The password dialog gets the progress window as its parent, since that window is
        // application modal and already on screen. The callback's answer is a constant true,
        // unlike the backup's, which passes on what its window returns.
        hecho = ExtraeRespaldo(session, pedido, fuenteContrasenia(&ventana, d, recordada),
                               [&](const QString& miembro, int porcentaje) {
                                   ventana.Avance(miembro, porcentaje);
                                   return true;
                               });
        ventana.Termina(QStringLiteral("La restauración ha finalizado."));
        bien = true;
    } catch (const BackupError& e) {
        reportaFalla(e, &ventana);
    }
    // The window stays open for reading after a failure as well as after a success. Without the
    // wait it disappears when this function returns, as it is a local object.
    if (d.waitForClose)
        ventana.exec();
    return bien;
}

}  // namespace

bool RespaldaTienda(QWidget* parent, tabledb::Session& session, tabledb::Database& registry,
                    const StoreUnderControl& store, bool protect, const BackupDialogs& dialogs) {
    QString carpeta;
    try {
        carpeta = BackupFolder(store.folder);
    } catch (const BackupError& e) {
        ui::showError(e.text());
        return false;
    }
    // The date is read once and used for both the suggested file name and the request, so the two
    // agree even if midnight passes while the dialogs are open.
    const QDate hoy = QDate::currentDate();
    const QString archivo =
        guardar(parent, dialogs, carpeta, DefaultBackupFileName(store.key, hoy));
    if (archivo.isEmpty())
        return false;
    if (QFileInfo::exists(archivo)) {
        ui::MessageRequest r;
        r.kind = ui::MessageKind::Warning;
        r.caption = ui::captions::Warning;
        r.text = QStringLiteral("El archivo ya existe,¿Desea reemplazarlo?");
        r.buttons = ui::buttons::YesNo;
        if (ui::showMessage(r) != ui::Answer::Yes)
            return false;
    }
    BackupRequest pedido;
    pedido.storeFolder = store.folder;
    pedido.storeKey = store.key;
    pedido.storeName = store.name;
    pedido.archive = archivo;
    pedido.date = hoy;
    if (protect) {
        // Without the password the backup is not made: it would be written unprotected.
        const std::optional<QString> contrasenia = contraseniaNueva(parent, dialogs);
        if (!contrasenia)
            return false;
        pedido.password = *contrasenia;
    }

    // The window appears only after the file, overwrite and password questions are settled, so
    // leaving at any of them has nothing to close.
    TfrmOpcionRespaldo ventana(parent);
    ventana.setWindowModality(Qt::ApplicationModal);
    ventana.show();
    ventana.Inicia();
    bool escrito = false;
    try {
        const BackupReport hecho =
            BackupStore(session, registry, pedido, [&](const QString& miembro, int porcentaje) {
                // The window's answer goes back to BackupStore; a backup that ends as Cancelled is
                // handled below without a box.
                return ventana.Avance(miembro, porcentaje);
            });
        // Entries listed as failed do not make the backup fail: they are added to the window and
        // the command still returns true.
        for (const QString& falla : hecho.failed)
            ventana.AgregaFalla(falla);
        escrito = true;
    } catch (const BackupError& e) {
        if (e.failure() != BackupFailure::Cancelled)
            ui::showError(e.text());
    } catch (const sa::Error&) {
        ui::showError(QStringLiteral("Error al crear el respaldo."));
    }
    ventana.Termina();
    // Only a written backup keeps its window open, so that the failed entries can be read. After
    // an error the box has already told the user, and the window goes away on return.
    if (escrito && dialogs.waitForClose)
        ventana.exec();
    return escrito;
}

bool RestauraTienda(QWidget* parent, tabledb::Session& session, tabledb::Database& registry,
                    const StoreUnderControl& store, const std::function<void()>& verifica,
                    const BackupDialogs& dialogs) {
    // The open dialog starts in the store's backup folder if that exists, otherwise in the store
    // folder itself.
    const QString respaldos = QDir(store.folder).filePath(QString::fromLatin1(kCarpetaRespaldo));
    const QString archivo =
        abrir(parent, dialogs, QFileInfo(respaldos).isDir() ? respaldos : store.folder);
    if (archivo.isEmpty())
        return false;
    if (ui::ask(QStringLiteral("A continuación se reinstalarán las tablas de ") + store.name +
                    QStringLiteral("a partir del último respaldo. ¿Deseas continuar?"),
                ui::buttons::YesNo, ui::captions::Warning) != ui::Answer::Yes)
        return false;
    RestoreReport hecho;
    if (!extrae(parent, session, RestoreRequest{archivo, store.folder, carpetaTrabajo()}, dialogs,
                hecho))
        return false;
    if (verifica)
        verifica();
    Registration registro;
    try {
        // The row written is the controlled store's, whichever store the backup was
        // made of; the window keeps holding the store's control flag.
        registro =
            RegistraTiendaReinstalada(registry, hecho.registryCopy, store.key, store.folder, true);
    } catch (const sa::Error&) {
        // On an error the copy is removed here and `registro` keeps its initial state, from which
        // the message below is chosen.
        QFile::remove(hecho.registryCopy);
    }
    ui::showInformation(registro.registered ? kCompleto : kNoRegistrada);
    // The result speaks of the files, not of the registry row: they have been replaced by now, so
    // it is true even when the registration failed and the message says so.
    return true;
}

int ReinstalaTienda(QWidget* parent, tabledb::Session& session, tabledb::Database& registry,
                    const QString& programFolder, const QString& registryFolder,
                    const std::function<void(int key)>& instalada, const BackupDialogs& dialogs) {
    const QString archivo = abrir(parent, dialogs, programFolder);
    if (archivo.isEmpty())
        return -1;
    if (ui::ask(
            QStringLiteral("A continuación se identificará la tienda en base al respaldo.¿Deseas "
                           "continuar?"),
            ui::buttons::YesNo, ui::captions::Warning) != ui::Answer::Yes)
        return -1;
    RegistryCopy copia;
    // Shared by the identification and the extraction, so the user types the password once for
    // both. It must live until the extraction ends.
    std::optional<QString> contrasenia;
    try {
        copia = IdentificaRespaldo(archivo, carpetaTrabajo(),
                                   fuenteContrasenia(parent, dialogs, &contrasenia));
    } catch (const BackupError& e) {
        // The failure kind alone does not pick the box: this exact text is shown as information,
        // and other Invalid errors go through reportaFalla as a warning. Rewording the message
        // where it is thrown would change the box shown here.
        if (e.failure() == BackupFailure::Invalid &&
            e.text() == QStringLiteral("El respaldo no es válido."))
            ui::showInformation(e.text());
        else
            reportaFalla(e, nullptr);
        return -1;
    }
    if (copia.empty)
        return -1;
    // Zero and negative keys stop here, before the key is used to search the registry or to number
    // a folder.
    if (copia.key <= 0) {
        ui::showError(
            QStringLiteral("El respaldo es inválido. La clave de la tienda es nula o \r\n"
                           "contiene un valor fuera de rango."));
        return -1;
    }
    if (ui::ask(QStringLiteral("El respaldo pertenece a la tienda :\r\n") +
                    QString::number(copia.key) + QStringLiteral(".- ") + copia.name +
                    QStringLiteral("\r\n¿La información es correcta?"),
                ui::buttons::YesNo, ui::captions::Question) != ui::Answer::Yes)
        return -1;

    // These values carry the user's choice to the extraction. `nueva` tells a new folder from an
    // existing store's, `deControl` takes the starting number from the registry's counter instead
    // of the backup, and `avisaCarpeta` allows the notice about a taken folder.
    int clave = copia.key;
    QString carpeta;
    bool nueva = true;
    bool deControl = false;
    int desde = copia.key;
    bool avisaCarpeta = false;
    try {
        const RegisteredStore existente = FindRegisteredStore(registry, copia.key);
        if (existente.exists) {
            const ui::Answer r = ui::ask(
                QStringLiteral(
                    "La tienda ya existe, si reinstala la tienda en el directorio existente toda "
                    "la "
                    "\r\ninformación actual de la tienda se perderá.\r\nOprima 'Si', si desea "
                    "reinstalar el respaldo en la UBICACIÓN ACTUAL.\r\nOprima 'No', si desea "
                    "instalar "
                    "y registrar el respaldo como una NUEVA \r\nTIENDA; manteniendo así, los datos "
                    "de "
                    "la tienda actual.\r\nOprima 'Cancelar' si desea ABORTAR la operación."),
                ui::buttons::YesNoCancel, ui::captions::Question);
            // Yes keeps the backup's key and the registered folder and skips the numbering below.
            // No leaves `nueva` true and takes a number from the counter, since the backup's own
            // key is in use.
            if (r == ui::Answer::Yes) {
                nueva = false;
                carpeta = existente.folder;
            } else if (r == ui::Answer::No) {
                deControl = true;
            } else {
                return -1;
            }
        } else {
            const ui::Answer r = ui::ask(
                QStringLiteral(
                    "Se recomienda mantener la clave de cada tienda cuando se les \r\nrespalda y/o "
                    "reinstala para asegurar la persistencia de la información \r\nentre "
                    "diferentes "
                    "equipos.\r\nSi no desea mantenerla, el sistema le asignará una nueva clave de "
                    "\r\nacuerdo a la disposición actual de las tiendas.\r\n¿Desea mantener la "
                    "clave "
                    "actual de la tienda?"),
                ui::buttons::YesNo, ui::captions::Question);
            deControl = r != ui::Answer::Yes;
            // The notice matters only to a user who asked to keep the key, since the store may
            // then get another number than the one expected.
            avisaCarpeta = !deControl;
        }
        if (nueva) {
            if (deControl)
                desde = NextStoreNumber(registry);
            // The search starts at `desde` and may settle on a different number, so `clave` and
            // `carpeta` must both come from its result.
            const NewStore libre = FreeStoreNumber(registry, registryFolder, desde);
            clave = libre.key;
            carpeta = libre.folder;
            if (avisaCarpeta && libre.firstFolderTaken)
                ui::showInformation(
                    QStringLiteral("Ya existe una carpeta con el nombre: \r\nTienda") +
                    QString::number(desde));
            if (ui::ask(QStringLiteral("La tienda se instalará en : \r\n") +
                            QDir::toNativeSeparators(carpeta) +
                            QStringLiteral("\r\n¿Desea continuar?"),
                        ui::buttons::YesNo, ui::captions::Question) != ui::Answer::Yes) {
                QDir().rmdir(carpeta);  // only the empty folder made for it
                ui::showInformation(QStringLiteral("No se realizó proceso de instalación."));
                QFile::remove(copia.file);
                return -1;
            }
            // The counter moves past the number really taken: if it gave 8 and the search settled
            // on 9, it becomes 10. This waits for the user's consent, so declining leaves the
            // counter as it was. A kept key does not touch it.
            if (deControl)
                SetNextStoreNumber(registry, clave + 1);
        }
    } catch (const BackupError& e) {
        ui::showError(e.text());
        QFile::remove(copia.file);
        return -1;
    } catch (const sa::Error&) {
        ui::showError(kNoRegistrada);
        QFile::remove(copia.file);
        return -1;
    }

    RestoreReport hecho;
    if (!extrae(parent, session, RestoreRequest{archivo, carpeta, carpetaTrabajo()}, dialogs, hecho,
                &contrasenia)) {
        // Only a folder made for this install is a candidate for removal, never an existing
        // store's. QDir::rmdir refuses a folder with content, so extracted files are not deleted
        // by it.
        if (nueva)
            QDir().rmdir(carpeta);
        QFile::remove(copia.file);
        return -1;
    }
    Registration registro;
    try {
        registro = RegistraTiendaReinstalada(registry, hecho.registryCopy, clave, carpeta);
    } catch (const sa::Error&) {
        QFile::remove(hecho.registryCopy);
    }
    // The identification's copy is a separate path from `hecho.registryCopy` and is no longer
    // needed whatever the registration gave, so it goes before the result is tested.
    QFile::remove(copia.file);
    // Here, unlike in the in-place restore, a failed registration makes the whole command return
    // -1, and `instalada` is not called.
    if (!registro.registered) {
        ui::showInformation(kNoRegistrada);
        return -1;
    }
    if (registro.missingAffiliateKey)
        ui::showWarning(QStringLiteral(
            "Falta clave de afiliado. Sin ella es imposible enviar o recibir información \r\ndel "
            "Web. Para corregirlo, consulte con su administrador."));
    // The callback gets the number finally used, which may differ from the backup's, and it
    // finishes before the completion message appears.
    if (instalada)
        instalada(clave);
    ui::showInformation(kCompleto);
    return clave;
}

}  // namespace sa::storeadmin
