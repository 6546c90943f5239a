// TFrmWebSync: the transmission run and what surrounds it (the change-log rebuild, the
// password question, the station lock, the compaction, the endings), the entries that
// start a run, the monitor poll and the template reception.
#include "transmisor/FrmWebSync.h"

#include "changelog/MBitacora.h"
#include "dbcreate/Diccionario.h"
#include "ipc/Messages.h"
#include "ipc/SharedRecords.h"
#include "messages/MessageService.h"
#include "settings/TiendaIni.h"
#include "tabledb/TableDb.h"
#include "transmisor/BloqueoEstacion.h"
#include "transmisor/SesionPrivada.h"
#include "transmisor/TfrmProgreso.h"
#include "win/IniFile.h"
#include "winqt/QtPaths.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <utility>

namespace sa::websync {

using namespace sa::storeadmin;
using webstore::Bloque;

namespace {

// The error branch of ejecutaRun recognises a cancelled run by finding "cancelado" in the
// exception text, case-sensitive. If this wording loses that word, a cancellation is reported to
// StoreAdmin as a transmission error.
const QString kCancelado = QStringLiteral("Proceso cancelado por el usuario");
const QString kTextoPlantillasSinMarca = QStringLiteral(
    "No se pudo marcar el envío de plantillas en el registro de tiendas; las plantillas no "
    "se enviaron.");

// Restores a flag at the end of a scope, however the scope ends.
class Restaura {
public:
    Restaura(bool& flag, bool valor) : m_flag(flag), m_valor(valor) {}
    ~Restaura() { m_flag = m_valor; }
    Restaura(const Restaura&) = delete;
    Restaura& operator=(const Restaura&) = delete;

private:
    bool& m_flag;
    bool m_valor;
};

}  // namespace

// Reports one step in three places: the title of the progress window, the status text in shared
// memory, and a message to StoreAdmin that carries only the step code. The text is written before
// the message goes out, so whoever reads it on receiving the message finds the new one.
void TFrmWebSync::ponEstado(const QString& texto, int paso) {
    m_progreso->PonTitulo(texto);
    try {
        m_memoria->writeWebSyncStatus(sa::win::toStdString(texto));
    } catch (const std::exception&) {
        // The status line is StoreAdmin's convenience; the run goes on without it.
    }
    aStoreAdmin(WM_ESTADO_TRANSMISION, static_cast<std::uint64_t>(paso), 0, true);
}

// Does nothing while m_traduce is empty, so the steps of a run can call it without testing first.
// ejecutaRun drops m_traduce in its ending.
void TFrmWebSync::pasoTraduce(const QString& seccion, const QString& llave, const QString& valor) {
    if (m_traduce)
        m_traduce->writeString(sa::win::toStdString(seccion), sa::win::toStdString(llave),
                               sa::win::toStdString(valor));
}

void TFrmWebSync::pasoTraduceBool(const QString& seccion, const QString& llave, bool valor) {
    if (m_traduce)
        m_traduce->writeBool(sa::win::toStdString(seccion), sa::win::toStdString(llave), valor);
}

// A missing m_traduce and a key that was never written both read as false.
bool TFrmWebSync::traduceBool(const QString& seccion, const QString& llave) const {
    return m_traduce &&
           m_traduce->readBool(sa::win::toStdString(seccion), sa::win::toStdString(llave), false);
}

// Index of the last animation frame, counted from 0: a list of 4 icons gives 3. Without an icon
// list the animation is limited to frame 0.
int TFrmWebSync::ultimoCuadro() const {
    return m_tray->AniIconsList() ? static_cast<int>(m_tray->AniIconsList()->size()) - 1 : 0;
}

// ---------------------------------------------------------------------------
// The entries.

void TFrmWebSync::EnviarPrecios() {
    m_soloPrecios = true;
    Transmite();
}

void TFrmWebSync::EnviarPlantillas() {
    // The stores folder and the store number used below come from shared memory, so they are read
    // again before the row is looked up.
    LeeMemoriaCompartida();
    if (m_registro->storesFolder.empty())
        return;
    try {
        // The private session and the table live only inside this try block. They are released
        // before Transmite starts, and an error of the run itself cannot be reported as a failure
        // to mark the row.
        SesionPrivada sesion(QStringLiteral("plant"));
        tabledb::Table tiendas(sesion.abre(carpetaTiendas()), QStringLiteral("TIENDAS"));
        tiendas.open();
        if (tiendas.findKey({m_registro->storeNumber})) {
            tiendas.edit();
            tiendas.setValue(QStringLiteral("ENVIO_PLANTILLAS"), true);
            tiendas.setValue(QStringLiteral("MOV"), QStringLiteral("*"));
            tiendas.post();
        }
    } catch (const std::exception& e) {
        // The stores registry could not be opened, or the store's row not marked:
        // nothing is transmitted, and the user is told.
        EscribeLog(QStringLiteral("Error al ejecutar consulta. ") + QString::fromUtf8(e.what()) +
                   QStringLiteral("\r\n"));
        sa::ui::showError(kTextoPlantillasSinMarca);
        return;
    }
    Transmite();
}

void TFrmWebSync::ReiniciarTienda() {
    // Must be set before Transmite, which runs the whole transmission before returning. The ending
    // of ejecutaRun puts the flag back to false.
    m_enviaTodo = true;
    Transmite();
}

// ---------------------------------------------------------------------------
// The run.

bool TFrmWebSync::reconstruyeBitacoras() {
    // The result tells Transmite whether it may go on: true when no rebuild was asked for or the
    // rebuild succeeded, false when the run must stop. By then the user has already seen a box, so
    // the caller shows nothing more.
    LeeMemoriaCompartida();
    const QString numero = QString::number(m_registro->storeNumber);
    // Used for failures to find out whether a rebuild was asked for. The detail goes to the log
    // only; the box shows the same fixed text as a failed rebuild.
    const auto fallaReconstruccion = [this](const QString& detalle) {
        EscribeLog(QStringLiteral("Error al reconstruir las bitacoras. ") + detalle +
                   QStringLiteral("\r\n"));
        sa::ui::showError(
            QStringLiteral("Error al reconstruir las bitacoras.Intente transmitir nuevamente."));
    };
    std::unique_ptr<TiendaIni> ini;
    try {
        // The store's own Tienda.ini, where StoreAdmin asks: in the folder the stores
        // registry names for it, which need not be under the program folder.
        QString programa = QString::fromStdString(m_registro->programFolder);
        if (programa.isEmpty())
            programa = m_carpetaPrograma;
        ini = std::make_unique<TiendaIni>(
            sa::changelog::CarpetaTienda(carpetaTiendas(), numero, programa));
        // Only a missing Tienda.ini means that nothing was asked. One that cannot be
        // read may hold the request: sending from the change log as it stands could
        // leave changes behind, so the run stops and the request is read next time.
        if (!QFileInfo::exists(ini->path()))
            return true;
        QFile archivo(ini->path());
        // Opened only as a test that the file can be read; nothing is read through this handle.
        // The test has to come before TransmiteTodo is asked.
        if (!archivo.open(QIODevice::ReadOnly)) {
            fallaReconstruccion(QStringLiteral("Tienda.ini cannot be read: ") + ini->path() +
                                QStringLiteral(": ") + archivo.errorString());
            return false;
        }
        if (!ini->TransmiteTodo())
            return true;
    } catch (const std::exception& e) {
        fallaReconstruccion(QString::fromUtf8(e.what()));
        return false;
    }
    sa::changelog::TdtmBitacora bitacora;
    const bool hecho =
        bitacora.ReconstruyeBitacoras(QString::fromStdString(m_registro->storesFolder), numero,
                                      QString::fromStdString(m_registro->programFolder));
    if (!hecho) {
        // The request stays: the next run rebuilds again instead of sending from a
        // partial change log.
        sa::ui::showError(
            QStringLiteral("Error al reconstruir las bitacoras.Intente transmitir nuevamente."));
        return false;
    }
    // The request is cleared only after a successful rebuild. Moving this line above the rebuild
    // would lose the request whenever the rebuild fails.
    ini->SetTransmiteTodo(false);
    try {
        SesionPrivada sesion(QStringLiteral("Td"), QStringLiteral("StoreAdmin/EnviaTodo"));
        tabledb::Table tiendas(sesion.abre(carpetaTiendas()), QStringLiteral("TIENDAS"));
        tiendas.open();
        if (tiendas.findKey({m_registro->storeNumber})) {
            tiendas.edit();
            tiendas.setValue(QStringLiteral("MOV"), QStringLiteral("*"));
            tiendas.post();
        }
    } catch (const std::exception& e) {
        EscribeLog(QStringLiteral("Error al ejecutar consulta. ") + QString::fromUtf8(e.what()));
    }
    return true;
}

void TFrmWebSync::Transmite() {
    // 1.
    if (m_transmitiendo || m_consultando) {
        // Message boxes, the password dialog and processEvents let other events in while a run or
        // a poll is under way, so a second request can arrive here. It is refused with a beep and
        // is not queued.
        QApplication::beep();
        return;
    }
    // 2.
    if (!reconstruyeBitacoras())
        return;
    // 3. A run that step 1 asks to restart starts again from the example-store check.
    do {
        // Reset before each pass, because ejecutaRun can return early without touching it; a 2
        // left from the previous pass would then repeat the loop for ever. The change-log rebuild
        // stays outside the loop and is not repeated on a restart.
        m_resultado = 0;
        ejecutaRun();
    } while (m_resultado >= 2);
}

// One pass of the run. The outcome is left in m_resultado: 0 for refused, failed or cancelled, 1
// for completed, 2 or more to make Transmite start another pass. The inner try turns errors into
// the status the user and StoreAdmin see; the outer one catches the two endings that have already
// shown their own box. Both lead on to step 18, which undoes what steps 5 and 6 changed.
void TFrmWebSync::ejecutaRun() {
    // 4.
    LeeMemoriaCompartida();
    // Checked before any button is disabled or the timer stopped, so this return has nothing to
    // restore.
    if (m_cveTienda.trimmed() == u"0") {
        sa::ui::showInformation(QStringLiteral("No puede transmitir la tienda ejemplo"));
        return;
    }
    // 5.
    ponEstado(QStringLiteral(" Intentando conexión..."), 2);
    habilitaTransmision(false);
    m_btnComprobar->setEnabled(false);
    // Paired with the same message carrying 1 in step 18. A return added between the two would
    // leave StoreAdmin with transmission disabled.
    aStoreAdmin(WM_HABILITAR_TRANSMISION, 0);
    repaint();

    // 6.
    m_transmitiendo = true;
    // Remembered so that the ending restarts the timer only if it was running. While it is stopped
    // the run still polls once, by calling Timer1Timer directly in step 4.
    const bool temporizador = m_timer1->isActive();
    m_timer1->stop();
    if (m_tray->Shown() && !m_tray->Animating())
        try {
            // The animation is only decoration, so a failure to start it is ignored and the run
            // continues.
            m_tray->StartAnimation(0, ultimoCuadro(), 0, 150, true);
        } catch (const std::exception&) {
        }
    QString errorDesbloqueo;
    try {
        // 7.
        if (!enLinea()) {
            sa::ui::showError(
                QStringLiteral("No se detectó una conexión a internet.\r\nNo se "
                               "podrá continuar con la transmisión."));
            // This throw has to stay outside the inner try. Inside it, the handler for
            // std::exception would catch it first, blank the progress title and report a
            // transmission error to StoreAdmin.
            throw std::logic_error("");  // straight to the ending, nothing more to say
        }
        // 8.
        LeeMemoriaCompartida();
        if (!m_ventanaStoreAdmin) {
            sa::ui::showError(QStringLiteral("No hay tienda abierta en StoreAdmin"));
            throw std::logic_error("");
        }
        try {
            // 9.
            m_contrasena.pendiente = true;
            CambiarContrasena(0, 0);
            if (m_contrasena.pendiente) {
                if (m_ventanaCancelacion)
                    sa::win::postMessage(static_cast<sa::win::WindowHandle>(m_ventanaCancelacion),
                                         WM_TRANSMISION_CANCELADA, 0, 0);
                throw sa::UserError(kCancelado.toStdString());
            }
            // 10.
            if (m_mostrarAvance) {
                m_progreso->show();
                m_progreso->raise();
            }
            m_progreso->Image1()->show();
            m_progreso->Image2()->hide();
            // 11.
            BloqueaEstacion(carpetaBloqueo(), m_servicios.estacion.isEmpty()
                                                  ? NombreEstacion()
                                                  : m_servicios.estacion);
            // 12.
            const QString envio =
                sa::win::resolvedNoCase(carpetaTienda() + QStringLiteral("/envio"));
            const QString error =
                CompactaTablasEnvio(QString::fromStdString(m_registro->storesFolder),
                                    QStringLiteral("WEBEnviar"), envio);
            // A failed compaction does not stop the run. CompactaTablasEnvio returns its error as
            // text, which only goes to the log.
            if (!error.isEmpty())
                EscribeLog(QStringLiteral("Error en la compactacion de tablas") + error);
            // 13.
            m_progreso->InicioTransmision();
            m_progreso->lblProgreso()->clear();
            // 14.
            m_pedidosRechazados.clear();
            IntentaConexion();
            // 15. Steps 2 to 5.
            const auto paso = [&](const QString& texto, int codigo, const char* numero) {
                LeeMemoriaCompartida();
                ponEstado(texto, codigo);
                pasoTraduce(QStringLiteral("PASO"), QStringLiteral("NUM"), QLatin1String(numero));
            };
            // When m_conectoEnCorrida is set, both this step and the second reading of the results
            // after completion are skipped.
            if (!m_conectoEnCorrida) {
                paso(QStringLiteral("2/7 - Esperando resultados..."), 2, "2");
                m_progreso->PonAvance(10, 5);
                MuestraResultados();
            }
            paso(QStringLiteral("3/7 - Recibiendo información..."), 0, "3");
            RecibePaquete();
            paso(QStringLiteral("4/7 - Empaquetando información..."), 4, "4");
            m_progreso->PonAvance(15, 10);
            // The poll handles its own errors, so a failed one does not end the run. Because
            // m_transmitiendo is set, it cannot start another transmission either.
            Timer1Timer();
            ArmaPaquete();
            paso(QStringLiteral("5/7 - Transmitiendo información..."), 5, "5");
            TransmitePaquete();
            // Set as soon as the package has been sent, before the rejected orders are tested. A
            // run that ends because of those orders therefore has both TRANS and TRANSERROR set.
            pasoTraduceBool(QStringLiteral("SECUENCIA"), QStringLiteral("TRANS"), true);
            // Web orders left waiting on the web store: the run is not complete.
            if (!m_pedidosRechazados.isEmpty())
                throw sa::UserError(std::exchange(m_pedidosRechazados, QString()).toStdString());
            // Reached only on success. After an error the progress window stays open with the
            // error as its title, whatever the user chose about closing it.
            if (m_progreso->CerrarAlTerminar())
                m_progreso->hide();
            // This would overwrite a request to restart. A restart therefore only takes effect
            // when the pass leaves through an exception, where the handler keeps a value of 2 or
            // more.
            m_resultado = 1;
            // 16.
            LeeMemoriaCompartida();
            if (m_traduce) {
                pasoTraduceBool(QStringLiteral("SECUENCIA"), QStringLiteral("COMPLET"), true);
                pasoTraduce(QStringLiteral("PASO"), QStringLiteral("NUM"), QStringLiteral("7"));
                aStoreAdmin(WM_RESULTADO_TRANSMISION, 1, 0, true);
            }
            ponEstado(QStringLiteral("7/7 - Transmisión completada."), 7);
            LeeDatosTienda();
            // The figures read in step 2 were the web's before this run received and sent.
            if (!m_conectoEnCorrida) {
                // Has its own try because the transmission is already complete. Without it, a
                // failure to refresh the figures would reach the outer handler, which would set
                // the result to 0 and announce an error.
                try {
                    MuestraResultados();
                } catch (const std::exception& e) {
                    ponMensaje(QString());
                    EscribeLog(QString::fromUtf8(e.what()));
                }
            }
        } catch (const std::exception& e) {
            // 17.
            const QString mensaje = QString::fromUtf8(e.what());
            m_progreso->PonTitulo(mensaje, mensaje);
            LeeMemoriaCompartida();
            // A cancellation changes only the status text. TRANSERROR is not written and no result
            // message is sent, unlike for an error.
            if (mensaje.contains(QStringLiteral("cancelado"))) {
                m_memoria->writeWebSyncStatus(
                    sa::win::toStdString(QStringLiteral("7/7 - Transmisión Cancelada.")));
            } else {
                m_memoria->writeWebSyncStatus(
                    sa::win::toStdString(QStringLiteral("7/7 - Error en transmisión.")));
                if (m_traduce) {
                    pasoTraduceBool(QStringLiteral("SECUENCIA"), QStringLiteral("TRANSERROR"),
                                    true);
                    // The value says only whether CONECT had been set, so an error after
                    // connecting sends 1, just as a completed run does. TRANSERROR, written just
                    // before, tells the two apart.
                    aStoreAdmin(
                        WM_RESULTADO_TRANSMISION,
                        traduceBool(QStringLiteral("SECUENCIA"), QStringLiteral("CONECT")) ? 1 : 0,
                        0, true);
                }
            }
            aStoreAdmin(WM_ESTADO_TRANSMISION, 10, 0, true);
            // Keeps a request to restart, which is 2 or more; anything lower becomes a failure,
            // including the 1 of a run that broke while it was being announced as complete.
            if (m_resultado < 2)
                m_resultado = 0;
        }
    } catch (const std::logic_error&) {
        // No connection, no open store: their boxes were shown.
    }
    // 18.
    m_progreso->FinTransmision();
    habilitaTransmision(true);
    m_btnComprobar->setEnabled(true);
    m_enviaTodo = false;
    m_transmitiendo = false;
    if (temporizador)
        m_timer1->start();
    // Settings accepted during the run. No poll at once: it could start another run
    // from inside this one's ending; the timer polls at the new interval.
    if (m_ajustesPendientes) {
        // Copied and cleared before being applied, so the same settings cannot be applied a second
        // time by a later ending.
        const AjustesWebSync ajustes = *m_ajustesPendientes;
        m_ajustesPendientes.reset();
        aplicaAjustes(ajustes, false);
    }
    aStoreAdmin(WM_HABILITAR_TRANSMISION, 1);
    if (m_tray->Animating())
        m_tray->StopAnimation(true);
    try {
        DesbloqueaEstacion(carpetaBloqueo(), m_servicios.estacion.isEmpty() ? NombreEstacion()
                                                                            : m_servicios.estacion);
    } catch (const std::exception& e) {
        // Kept for later instead of shown at once, so that the box does not hold up the rest of
        // the ending.
        errorDesbloqueo = QString::fromUtf8(e.what());
    }
    QCoreApplication::processEvents();
    // Kept while the password question is still unanswered. Once it is dropped, the pasoTraduce
    // calls do nothing and traduceBool answers false.
    if (!m_contrasena.pendiente)
        m_traduce.reset();
    if (!errorDesbloqueo.isEmpty()) {
        // A lock that could not be released turns a completed run (1) into a failed one. It also
        // cancels a restart (2), since Transmite repeats only for 2 or more.
        m_resultado = 0;
        sa::ui::showError(errorDesbloqueo);
    }
}

// Returns an empty text on success and the error text otherwise; exceptions do not reach the
// caller. The tables are treated one by one, so an error halfway leaves the earlier ones
// restructured and the later ones as they were.
QString TFrmWebSync::CompactaTablasEnvio(const QString& carpetaDiccionario, const QString& alias,
                                         const QString& carpetaEnvio) {
    try {
        // 1.
        QDir().mkpath(carpetaEnvio);
        // 2. 3. 4. Each table of the definition that exists in the transmission folder
        // takes the dictionary's fields again (types through DbCreate's mapping).
        SesionPrivada sesion(QStringLiteral("DicDatos"));
        tabledb::Database diccionario(sesion.sesion(), sa::win::resolvedNoCase(carpetaDiccionario));
        const dbcreate::Dictionary d = dbcreate::readDictionary(diccionario);
        QList<tabledb::TableDef> definiciones;
        try {
            definiciones = dbcreate::definitionsOf(d, alias);
        } catch (const dbcreate::DbCreateError&) {
            // Replaces the dictionary's own error with a fixed text, which the outer handler
            // returns. Other errors keep their own wording.
            throw sa::UserError("Tabla no encontrada");
        }
        tabledb::Database envio(sesion.sesion(), carpetaEnvio,
                                tabledb::Database::Mode::OpenOrCreate);
        // Tables named in the definition but absent from the folder are skipped, not created.
        // Tables in the folder that the definition does not name are left alone.
        for (const tabledb::TableDef& definicion : definiciones)
            if (envio.tableExists(definicion.name))
                envio.restructureTable(definicion);
        return QString();
    } catch (const std::exception& e) {
        // 5.
        return QString::fromUtf8(e.what());
    }
}

// ---------------------------------------------------------------------------
// The password question.

std::optional<QString> TFrmWebSync::leeRecordarContrasena() {
    // An empty optional means the setting could not be read, which the caller must tell apart from
    // a stored answer.
    try {
        return Bloque::parse(
                   ConsultaBD(carpetaTienda(),
                              QStringLiteral("select recordarcontrasena from configuracion")))
            .value(QStringLiteral("recordarcontrasena"));
    } catch (const std::exception&) {
        return std::nullopt;  // ConsultaBD has logged it
    }
}

// Decides whether to ask for the password and in which mode. A solicitud of 1 forces a change; 2,
// or having no stored password, gives Alta. Otherwise the stored password is used silently if it
// is to be remembered, and asked for in mode Entrada if not. For example, the call (0, 0) made by
// a run returns without a dialog when the setting is "T", and opens it when the setting is "F" or
// cannot be read.
void TFrmWebSync::CambiarContrasena(std::uint64_t solicitud, std::int64_t claveExiste) {
    // 1.
    LeeDatosTienda();
    // 2.
    QString mensaje;
    if (claveExiste == 1) {
        mensaje = kClaveYaExiste;
        m_contrasena.saltaSiguiente = true;
    }
    // 3. 4. 5.
    TfrmContrasena::Modo modo = TfrmContrasena::Modo::Alta;
    if (solicitud == 1) {
        modo = TfrmContrasena::Modo::CambioForzado;
    } else if (!m_contrasena.contrasena.isEmpty() && solicitud != 2) {
        // A setting that cannot be read does not count as "remember": the password is
        // asked for.
        const QString recordar = leeRecordarContrasena().value_or(QStringLiteral("F"));
        // Only a value starting with F leads to the question. saltaSiguiente skips it once even
        // then, and is cleared here so that the next call asks again.
        if (!recordar.startsWith(u'F') || m_contrasena.saltaSiguiente) {
            m_contrasena.pendiente = false;
            m_contrasena.saltaSiguiente = false;
            return;
        }
        modo = TfrmContrasena::Modo::Entrada;
    }
    // 6.
    show();
    m_dlgContrasena->Prepara(modo, mensaje);
    // Centres the dialog by subtracting its own middle from that of the usable screen area. With
    // an area of 1920 x 1040 starting at 0,0 and a dialog of 400 x 300, the centres are 959,519
    // and 199,149, so its corner goes to 760,370.
    if (const QScreen* pantalla = m_dlgContrasena->screen())
        m_dlgContrasena->move(pantalla->availableGeometry().center() -
                              m_dlgContrasena->rect().center());
    // This method can be entered again while the dialog is open. The second call only prepares the
    // dialog anew and returns without waiting for the answer.
    if (!m_dlgContrasena->isVisible())
        m_dlgContrasena->exec();
    QCoreApplication::processEvents();
}

// ---------------------------------------------------------------------------
// One poll of the web-order monitor.

void TFrmWebSync::fallaMonitoreo(const QString& texto) {
    m_txtMonitoreo->setText(texto);
    m_txtMonitoreo->setToolTip(texto);
    // Written once while it lasts: the timer would otherwise repeat it at every tick.
    if (texto != m_fallaMonitoreo)
        EscribeLog(QStringLiteral("Monitoreo de pedidos: ") + texto + QStringLiteral("\r\n"));
    // Timer1Timer clears this text when a poll gets a readable answer, so the same failure is
    // logged again if it comes back after a good poll.
    m_fallaMonitoreo = texto;
}

// Starts a run when the waiting orders reach the configured threshold, counted in orders or in
// money depending on the setting. Values that are not numbers throw, and Timer1Timer shows the
// text as a poll failure.
void TFrmWebSync::transmisionAutomatica(const Bloque& respuesta, int pedidos) {
    // A poll made by a running transmission (its step 4) starts nothing.
    if (!m_ajustes.transmitir || m_transmitiendo)
        return;
    bool ok = false;
    bool alcanza = false;
    if (m_ajustes.tipo == TipoUnidad::Pedidos) {
        const int umbral = m_ajustes.unidades.trimmed().toInt(&ok);
        if (!ok)
            throw sa::UserError(
                ("'" + m_ajustes.unidades + "' is not a valid integer value").toStdString());
        // Reaching the threshold is enough. A setting below kUnidadesMinimo is raised to it, so a
        // 0 or a negative number cannot lower the limit any further.
        alcanza = std::max(umbral, kUnidadesMinimo) <= pedidos;
    } else {
        const std::optional<tabledb::Currency> umbral =
            tabledb::Currency::parse(m_ajustes.unidades.trimmed());
        const std::optional<tabledb::Currency> cantidad =
            tabledb::Currency::parse(respuesta.value(QStringLiteral("cantidad")).trimmed());
        if (!umbral)
            throw sa::UserError(
                ("'" + m_ajustes.unidades + "' is not a valid floating point value").toStdString());
        if (!cantidad)
            throw sa::UserError(("'" + respuesta.value(QStringLiteral("cantidad")) +
                                 "' is not a valid floating point value")
                                    .toStdString());
        // Written as "not less than" so that an equal amount counts: with a threshold of 500, an
        // amount of 500 starts the run and 499.99 does not.
        alcanza = !(*cantidad < *umbral);
    }
    if (!alcanza)
        return;
    // The poll's own request: the poll is marked ended first so that it is not refused.
    m_consultando = false;
    Mensaje({WM_TRANSMITIR, 0, 0});
}

// One poll, called by the timer and by step 4 of a run. It asks the library for changes and
// pending orders, stores a password changed on the web, shows the result in the form and the tray,
// and may start a transmission. Its errors end up in the monitor text instead of reaching the
// caller.
void TFrmWebSync::Timer1Timer() {
    // 1.
    if (!m_monitoreando || m_consultando || m_puerto == u"11004" ||
        !(m_btnSincronizar->isEnabled() || m_derechoConsulta)) {
        m_txtMonitoreo->setText(QStringLiteral("desactivado"));
        m_tray->SetTip(kTituloWebSync);
        return;
    }
    // 2.
    m_monitoreando = false;
    m_consultando = true;
    // Ends the poll however the method is left. It compares the count of settings changes taken at
    // the start with the current one: if it was 3 and is now 4, the settings were changed during
    // the poll and their value of m_monitoreando is kept; if it is still 3, monitoring is switched
    // on again.
    struct Fin {
        TFrmWebSync& f;
        unsigned cambios;
        ~Fin() {
            f.m_consultando = false;
            // Settings applied meanwhile (during a transmission this poll started, or a
            // store closed) decide the flag.
            if (cambios == f.m_cambiosMonitoreo)
                f.m_monitoreando = true;
        }
    } fin{*this, m_cambiosMonitoreo};
    m_txtMonitoreo->setText(QStringLiteral("consultando..."));
    try {
        // 3.
        const QString base = QString::fromStdString(m_registro->programFolder);
        // The block holds one key=value pair per line. For store 12 the first line is
        // rutatienda=tiendas\tienda12\log, a relative path, while the folders that follow are
        // taken from the registry and the store.
        QString bloque = QStringLiteral("rutatienda=tiendas\\tienda") + m_cveTienda +
                         QStringLiteral("\\log\r\nnetdir=") +
                         QString::fromStdString(m_registro->storesFolder) +
                         QStringLiteral("\r\ndir_base=") + base + QStringLiteral("\r\ndir_local=") +
                         carpetaTienda() + QStringLiteral("\r\n");
        // 4. A failure inside the library comes back as WS_FALLA with its text in the
        // block.
        QString texto;
        if (m_libreria.MonitoreaCambiosWeb(texto, m_contrasena.clave, m_contrasena.contrasena,
                                           m_servcomm, QStringLiteral("11005"), bloque) == WS_FALLA)
            throw sa::UserError(bloque.trimmed().isEmpty()
                                    ? "Error desconocido en la librería de transmisión"
                                    : bloque.trimmed().toStdString());
        const Bloque respuesta = Bloque::parse(texto);
        // 5.
        bool cambios = false;
        // One non-empty field is enough to announce that the store's data changed. Only the new
        // password is acted on here, by saving it before the notice is shown.
        for (const char* marca : {"url_nuevo", "dir_virtual_nuevo", "descripcion_nueva",
                                  "correo_nuevo", "giro_nuevo", "rfc_nuevo", "contrasena_nueva"})
            cambios = cambios || !respuesta.value(QLatin1String(marca)).isEmpty();
        if (cambios) {
            aStoreAdmin(WM_HABILITAR_TRANSMISION, 1);
            QString aviso = QStringLiteral(
                "   Se recibieron actualizaciones de los datos del afiliado desde Tradevo.");
            const QString nueva = respuesta.value(QStringLiteral("contrasena_nueva"));
            if (!nueva.isEmpty()) {
                aviso += QStringLiteral(
                    "\r\n   Se cambio la contraseña desde Tradevo,\r\n y se ha "
                    "actualizado en Varo Comercio Electrónico.");
                guardaContrasenaDelWeb(nueva);
            }
            sa::ui::showMessage(
                {sa::ui::MessageKind::Information, QStringLiteral("Monitoreo de pedidos"), aviso});
        }
        // 6.
        bool ok = true;
        const QString textoPedidos = respuesta.value(QStringLiteral("pedidos"));
        // A missing or empty count means no orders, but text that is not a whole number is an
        // error, so a damaged answer is not shown as "sin pedidos en web".
        const int pedidos = textoPedidos.isEmpty() ? 0 : textoPedidos.trimmed().toInt(&ok);
        if (!ok)
            throw sa::UserError(
                ("'" + textoPedidos + "' is not a valid integer value").toStdString());
        m_fallaMonitoreo.clear();
        if (pedidos > 0) {
            const QString linea =
                u' ' + QString::number(pedidos) +
                (pedidos == 1 ? QStringLiteral(" pedido (") : QStringLiteral(" pedidos (")) +
                m_simbolo + u' ' + respuesta.value(QStringLiteral("cantidad")) + u' ' +
                m_descMoneda + QStringLiteral(") ") + respuesta.value(QStringLiteral("paquetes"));
            m_txtMonitoreo->setText(linea);
            m_txtMonitoreo->setToolTip(linea);
            // An animation already running is left alone, so a poll made during a transmission
            // does not replace the one of the run.
            if (m_tray->Shown() && !m_tray->Animating())
                try {
                    m_tray->StartAnimation(0, ultimoCuadro(), 3, 150, true);
                } catch (const std::exception&) {
                }
            transmisionAutomatica(respuesta, pedidos);
        } else {
            // Tells an empty answer, taken as no communication with the server, from an answer
            // that arrived and reports no orders.
            m_txtMonitoreo->setText(texto.isEmpty()
                                        ? QStringLiteral("No hay comunicación con el servidor")
                                        : QStringLiteral("sin pedidos en web"));
            m_txtMonitoreo->setToolTip(QString());
        }
    } catch (const std::exception& e) {
        fallaMonitoreo(QString::fromUtf8(e.what()));
    }
    // 7.
    m_tray->SetTip((kTituloWebSync + QStringLiteral(" - ") + m_txtMonitoreo->text()).left(63));
    if (m_tray->Shown())
        m_tray->UpdateIcon();
}

// ---------------------------------------------------------------------------
// Templates.

void TFrmWebSync::RecibePlantillas() {
    // 1.
    if (m_transmitiendo) {
        sa::ui::showInformation(QStringLiteral("En transmisión"));
        return;
    }
    // 2.
    if (m_tray->Shown() && !m_tray->Animating())
        try {
            m_tray->StartAnimation(0, ultimoCuadro(), 0, 150, true);
        } catch (const std::exception&) {
        }
    // Stops the icon on every way out from here on. That is why the checks below can simply
    // return, where ejecutaRun has to throw to reach its ending.
    struct Fin {
        sa::tray::TTrayBarIcon& t;
        ~Fin() {
            if (t.Animating())
                t.StopAnimation(true);
        }
    } fin{*m_tray};
    if (!enLinea()) {
        sa::ui::showError(
            QStringLiteral("No se detectó una conexión a internet.\r\nNo se podrá "
                           "continuar con la transmisión."));
        return;
    }
    // 3.
    LeeMemoriaCompartida();
    if (!m_ventanaStoreAdmin) {
        sa::ui::showError(QStringLiteral(
            "StoreAdmin no esta activo, transmision independiente no implementada aun"));
        return;
    }
    // 4. 5.
    try {
        // The window appears only if progress is to be shown, but its title and bar are updated
        // either way.
        if (m_mostrarAvance)
            m_progreso->show();
        m_progreso->PonTitulo(QStringLiteral("Solicitando creación del paquete de plantillas"));
        m_progreso->pbTransmision()->setValue(10);
        PidePlantillas();
        m_progreso->PonTitulo(QStringLiteral("Recibiendo información del WEB"));
        m_progreso->pbTransmision()->setValue(40);
        m_progreso->PonTitulo(QStringLiteral("Procesando plantillas"));
        m_progreso->pbTransmision()->setValue(80);
        m_progreso->PonTitulo(QStringLiteral("Transmisión Finalizada."));
        m_progreso->pbTransmision()->setValue(100);
        if (m_progreso->CerrarAlTerminar())
            m_progreso->hide();
    } catch (const std::exception& e) {
        // The error becomes the window's title. The line that hides the window has been skipped,
        // so if it was shown it stays open with the message.
        m_progreso->PonTitulo(QString::fromUtf8(e.what()));
    }
}

}  // namespace sa::websync
