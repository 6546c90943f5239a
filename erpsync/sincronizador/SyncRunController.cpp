/*
 * Drives synchronization runs from the window's thread: it keeps the list of ten sets, records in
 * the ErpSync table which user has claimed each one, and starts and stops the worker that does the
 * copying. A run starts from the button, the timer or a stored request, takes the lock between
 * stations, and goes through IniFinSincro to CorreHilo. The worker's notices come back as queued
 * calls, and SincronizacionTerminada stops it, frees the lock and passes on a waiting request.
 * Whether a run is under way is read from the status label's text. AbreTablas must succeed before
 * LeeTienda is called.
 */
#include "sincronizador/SyncRunController.h"

#include "ipc/Messages.h"
#include "ipc/SharedRecords.h"
#include "ipc/USRControl.h"
#include "messages/MessageService.h"
#include "settings/TiendaIni.h"
#include "sincronizador/Form2.h"
#include "sincronizador/HiloMonitorVaro.h"
#include "tabledb/TableDb.h"
#include "trayicon/TBIcn.h"
#include "winipc/WindowMessages.h"
#include "winqt/QtPaths.h"

#include <QLocale>

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <limits>

#include <pwd.h>
#include <unistd.h>

namespace sa::erpsync {

using namespace sa::storeadmin;
using sa::tabledb::Table;

namespace {

// Section of Tienda.ini that holds the users' masks, the schedule and the dates of the sets.
const QString kSeccion = QStringLiteral("TRAY_Mercalo_Varo");
// Column 0 of the list carries the check box; these two hold text filled in by LeerFechasIni and
// LeerUsuarios.
constexpr int kColumnaFecha = 1;
constexpr int kColumnaUsuario = 2;

// How the "Falta registro de ..." text names each set.
const char* const kNombresFalta[] = {"clientes",
                                     "inventarios",
                                     "lineas",
                                     "monedas",
                                     "pedidos",
                                     "politicas",
                                     "conceptos CxC",
                                     "vendedores",
                                     "esquemas de impuestos",
                                     "descripcion de impuestos"};

// A type of its own lets ListView1Change show this failure and pass over the others.
class RegistroFaltante : public sa::UserError {
public:
    using sa::UserError::UserError;
};

// Finds the set's row of ErpSync.dat; a missing row is the "Falta registro" failure.
void buscaArchivo(Table& tabla, int set, bool listaEsquema = false) {
    // Refreshed before the search because callers read USUARIO next, and another station may have
    // changed it.
    tabla.refresh();
    if (!tabla.findKey({kArchivosSincronizados[static_cast<std::size_t>(set)]})) {
        const QString nombre = listaEsquema && set == 8 ? QStringLiteral("esquema de impuestos")
                                                        : QString::fromUtf8(kNombresFalta[set]);
        throw RegistroFaltante(
            QStringLiteral("Falta registro de %1 en ErpSync.dat").arg(nombre).toStdString());
    }
}

// Claims the current row with a name, or frees it with an empty one. It answers false instead of
// throwing, and cancels the edit so that the table can be used for the next row.
bool escribeUsuario(Table& tabla, const QString& usuario) {
    try {
        tabla.edit();
        tabla.setValue(QStringLiteral("USUARIO"), usuario);
        tabla.post();
        return true;
    } catch (const std::exception&) {
        try {
            tabla.cancel();
        } catch (const std::exception&) {
        }
        return false;
    }
}

// The lock between stations is held by another station's run.
void avisaOtraEstacion() {
    sa::ui::showMessage({sa::ui::MessageKind::Information, QStringLiteral("Mercalo2.0 Información"),
                         QStringLiteral("Otro usuario se encuentra sincronizando, "
                                        "intentelo mas tarde.")});
}

QString usuarioDelSistema() {
    // GetUserNameA: the login name, at most 255 characters.
    QString nombre = qEnvironmentVariable("USER");
    if (nombre.isEmpty())
        nombre = qEnvironmentVariable("LOGNAME");
    // Without either (a service, a sandbox) the account's own name: an empty name
    // would claim nothing in ErpSync.dat, where empty means free.
    if (nombre.isEmpty())
        if (const passwd* cuenta = ::getpwuid(::geteuid()))
            nombre = QString::fromLocal8Bit(cuenta->pw_name);
    return nombre.left(255);
}

}  // namespace

// The lock is only prepared here; btnSincronizarClick and Timer1Timer take it when a run is to
// start.
SyncRunController::SyncRunController(const QString& carpetaPrograma, SyncRunWindow window,
                                     SyncRunControls controls)
    : m_carpetaPrograma(carpetaPrograma),
      m_window(std::move(window)),
      m_controls(controls),
      m_usrControl(std::make_unique<TUSRControl>()) {
    // The lock between stations: <program folder>USRControl1.ctl.
    m_usrControl->SetPathName(m_carpetaPrograma);
    m_usrControl->SetId(1);
}

// Out of line, where the worker, the lock and the tables are complete. The window
// closes its store, which stops a run, before it lets the controller go.
SyncRunController::~SyncRunController() = default;

// Any unit other than seconds or minutes counts as hours. 5 "Minutos" give 300000; 1000 hours
// would give 3600000000, beyond an int, and are cut to 2147483647; a negative number gives 0,
// which LeerUsuarios treats as no schedule.
int SyncRunController::TotalMiliSegundos(int n, const QString& unidad) {
    qint64 unidadMs = 3600000;
    if (unidad == QLatin1String("Segundos"))
        unidadMs = 1000;
    else if (unidad == QLatin1String("Minutos"))
        unidadMs = 60000;
    // A number edited by hand into Tienda.ini may be out of any sensible range: the
    // product is kept within what a timer takes instead of wrapping around.
    return static_cast<int>(std::clamp<qint64>(n * unidadMs, 0, std::numeric_limits<int>::max()));
}

// Answers false for a store without the ErpSync table. m_tblErpSync is then not created, and
// LeerUsuarios, BorrarUsuario and ListView1Change test for that. Configuracion is only created
// here; its readers open it.
bool SyncRunController::AbreTablas(sa::tabledb::Database& bdTienda) {
    m_usuario = usuarioDelSistema();
    m_tblConfiguracion = std::make_unique<Table>(bdTienda, QStringLiteral("Configuracion"));
    if (!bdTienda.tableExists(QStringLiteral("ErpSync")))
        return false;
    m_tblErpSync = std::make_unique<Table>(bdTienda, QStringLiteral("ErpSync"));
    m_tblErpSync->open();
    return true;
}

void SyncRunController::CierraTablas() {
    m_tblErpSync.reset();
    m_tblConfiguracion.reset();
    // What was asked of the store that closes goes with it.
    m_solicitudInventario = false;
    m_solicitudCompleta = false;
    m_suspendido = false;
}

// The order matters: the sets are claimed first, the owners are then read into the list, and the
// boxes are ticked by comparing that column with this user. QueArchivosSincronizar uses both
// tables without testing them, so AbreTablas must have answered true.
void SyncRunController::LeeTienda() {
    QueArchivosSincronizar();
    LeerUsuarios(true);
    MarcarArchivos();
    LeerFechasIni();
}

void SyncRunController::LimpiaLista() {
    // While the flag is up ListView1Change ignores the list; otherwise unticking a box here would
    // free this user's claim in ErpSync. The former value is put back, not false, so that a caller
    // that raised the flag keeps it.
    const bool antes = m_listaPorCodigo;
    m_listaPorCodigo = true;
    for (int i = 0; i < m_controls.sets->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_controls.sets->topLevelItem(i);
        item->setCheckState(0, Qt::Unchecked);
        item->setText(kColumnaFecha, QString());
        item->setText(kColumnaUsuario, QString());
    }
    m_listaPorCodigo = antes;
}

// The label is the only record of a run under way, so whatever writes it must use kSincronizando
// and kDetenido.
bool SyncRunController::Sincronizando() const {
    return m_controls.status->text() == kSincronizando;
}

void SyncRunController::QueArchivosSincronizar() {
    // 1.
    m_numAlmacen = 0;
    // Without a readable configuration the store counts as having no warehouse. SincroMultiAlmacen
    // reads the number again before a run.
    try {
        m_tblConfiguracion->open();
        m_tblConfiguracion->first();
        if (!m_tblConfiguracion->eof())
            m_numAlmacen = static_cast<int>(
                m_tblConfiguracion->field(QStringLiteral("NUMALMACEN")).asInteger());
        m_tblConfiguracion->close();
    } catch (const std::exception&) {
        m_numAlmacen = 0;
    }
    // 2.
    const QString porOmision =
        m_window.varoBuffer25() ? QStringLiteral("1111111000") : QStringLiteral("1111111111");
    // A user without a stored mask gets the default: all ten sets, or the first seven when
    // varoBuffer25 is true.
    const QString mascara =
        TiendaIni(m_window.storeFolder())
            .ini()
            .readString(kSeccion, QStringLiteral("Usuario_") + m_usuario, porOmision);
    // 3.
    for (int k = 0; k < 10; ++k) {
        // A missing row throws out of the method, so the sets after it are neither claimed nor
        // given a mask value.
        buscaArchivo(*m_tblErpSync, k);
        // A mask shorter than ten characters counts as 0 for the sets it does not reach.
        bool quiere = k < mascara.size() && mascara.at(k) == u'1';
        // Only a free set is claimed, and a failed claim drops it from the mask. One that another
        // user holds keeps its mask value here until MarcarArchivos works it out again from the
        // owner shown in the list.
        if (quiere && m_tblErpSync->field(QStringLiteral("USUARIO")).asString().trimmed().isEmpty())
            quiere = escribeUsuario(*m_tblErpSync, m_usuario);
        m_mascara[static_cast<std::size_t>(k)] = quiere;
    }
}

// With conConfiguracion the schedule is read too; without it only the owners are. The timer itself
// is not touched here: VerConfig and ReanudaSincronizacion set it.
void SyncRunController::LeerUsuarios(bool conConfiguracion) {
    if (conConfiguracion) {
        TiendaIni tiendaIni(m_window.storeFolder());
        const sa::win::QtIniFile& ini = tiendaIni.ini();
        // The keys the schedule dialog writes (Form2.h).
        m_automatico = ini.readBool(kSeccion, QStringLiteral("Auto"), false);
        m_intervalo = TotalMiliSegundos(
            ini.readInteger(kSeccion, QStringLiteral("Intervalo"), 1),
            ini.readString(kSeccion, QStringLiteral("PatronTiempo"), QStringLiteral("Minutos")));
        // A timer without interval never fired; a QTimer would fire on every pass of
        // the event loop and start one run after another.
        if (m_intervalo <= 0)
            m_automatico = false;
    }
    if (!m_tblErpSync)
        return;
    const bool antes = m_listaPorCodigo;
    m_listaPorCodigo = true;
    m_tblErpSync->refresh();
    for (int k = 0; k < 10; ++k) {
        // A set without a row keeps the text the list already showed; unlike buscaArchivo, this
        // reading does not fail.
        if (!m_tblErpSync->findKey({kArchivosSincronizados[static_cast<std::size_t>(k)]})) {
            if (k == 9)
                break;
            continue;
        }
        m_controls.sets->topLevelItem(k)->setText(
            kColumnaUsuario, m_tblErpSync->field(QStringLiteral("USUARIO")).asString().trimmed());
    }
    m_listaPorCodigo = antes;
}

// Works from the user column of the list, not from the table, so LeerUsuarios should have filled
// it before.
void SyncRunController::MarcarArchivos() {
    const bool antes = m_listaPorCodigo;
    m_listaPorCodigo = true;
    for (int k = 0; k < 10; ++k) {
        QTreeWidgetItem* fila = m_controls.sets->topLevelItem(k);
        // A free set shows an empty owner, so an empty user name would match it; the first test
        // prevents that.
        const bool mio = !m_usuario.isEmpty() && fila->text(kColumnaUsuario) == m_usuario;
        fila->setCheckState(0, mio ? Qt::Checked : Qt::Unchecked);
        // With varoBuffer25, sets 7 to 9 stay out of the run even when this user holds them and
        // their box is ticked.
        m_mascara[static_cast<std::size_t>(k)] = mio && !(m_window.varoBuffer25() && k >= 7);
    }
    m_listaPorCodigo = antes;
}

void SyncRunController::LeerFechasIni() {
    if (m_window.storeFolder().isEmpty())
        return;
    const bool antes = m_listaPorCodigo;
    m_listaPorCodigo = true;
    TiendaIni tiendaIni(m_window.storeFolder());
    const sa::win::QtIniFile& ini = tiendaIni.ini();
    // A set that has no date in the file gets an empty cell, which also clears a date left by
    // another store.
    for (int k = 0; k < 10; ++k)
        m_controls.sets->topLevelItem(k)->setText(
            kColumnaFecha,
            ini.readString(
                kSeccion,
                QString::fromLatin1(THiloMonitorVaro::kFechas[static_cast<std::size_t>(k)]),
                QString()));
    m_listaPorCodigo = antes;
}

// Stores this user's choice under the key from which QueArchivosSincronizar reads it back. A
// failed write is ignored: the choice is not kept, but nothing else depends on it here.
void SyncRunController::GrabaIniUsuario() {
    if (m_window.storeFolder().isEmpty() || m_usuario.isEmpty())
        return;
    QString texto;
    // Position k of the text is set k. With only clientes and lineas chosen the result is
    // "1010000000".
    for (int k = 0; k < 9; ++k)
        texto += m_mascara[static_cast<std::size_t>(k)] ? u'1' : u'0';
    texto += u'0';
    try {
        TiendaIni(m_window.storeFolder())
            .ini()
            .writeString(kSeccion, QStringLiteral("Usuario_") + m_usuario, texto);
    } catch (const std::exception&) {
    }
}

// Frees the sets this user holds and leaves other users' claims alone.
void SyncRunController::BorrarUsuario() {
    if (!m_tblErpSync)
        return;
    try {
        m_tblErpSync->refresh();
        for (int k = 0; k < 10; ++k) {
            if (!m_tblErpSync->findKey({kArchivosSincronizados[static_cast<std::size_t>(k)]}))
                continue;
            // A refused write is thrown so that it ends in the same handler as a table failure;
            // the loop stops there, and the remaining claims stay in place.
            if (m_tblErpSync->field(QStringLiteral("USUARIO")).asString().trimmed() == m_usuario &&
                !escribeUsuario(*m_tblErpSync, QString()))
                throw std::runtime_error("release refused");
        }
    } catch (const std::exception&) {
        sa::ui::showError(QStringLiteral(
            "Otros usuarios no podrán sincronizar\rlos archivos que usted sincronizó"));
    }
}

// Answers a tick or untick made by the user by claiming or freeing the set in ErpSync. Changes
// made by code, a disabled list and a store without ErpSync are ignored.
void SyncRunController::ListView1Change(QTreeWidgetItem* item) {
    if (m_listaPorCodigo || !m_controls.sets->isEnabled() || !m_tblErpSync)
        return;
    // The position in the list is the set number used for the mask and the table key, so the rows
    // must stay in that order.
    const int k = m_controls.sets->indexOfTopLevelItem(item);
    if (k < 0 || k >= 10)
        return;
    try {
        // 1.
        buscaArchivo(*m_tblErpSync, k, true);
        const bool marcado = item->checkState(0) == Qt::Checked;
        // 2.
        m_mascara[static_cast<std::size_t>(k)] = marcado && !(m_window.varoBuffer25() && k >= 7);
        const QString otro = m_tblErpSync->field(QStringLiteral("USUARIO")).asString().trimmed();
        // Takes the tick back without coming in here again: the flag silences the list while the
        // box changes, and the mask is corrected by hand because this handler will not do it.
        const auto desmarca = [&] {
            const bool antes = m_listaPorCodigo;
            m_listaPorCodigo = true;
            item->setCheckState(0, Qt::Unchecked);
            m_listaPorCodigo = antes;
            m_mascara[static_cast<std::size_t>(k)] = false;
        };
        if (!otro.isEmpty() && otro != m_usuario) {
            // 3.
            if (marcado) {
                // The set belongs to someone else, so the tick is refused. Unticking such a set
                // writes nothing, as there is no claim of this user to free.
                sa::ui::showInformation(
                    QStringLiteral("Usuario %1 está sincronizando este archivo").arg(otro));
                desmarca();
            }
        } else if (otro == m_usuario && !otro.isEmpty() && !marcado) {
            // 4.
            if (escribeUsuario(*m_tblErpSync, QString()))
                item->setText(kColumnaUsuario, QString());
            else
                LeerUsuarios(true);
        } else if (otro.isEmpty() && marcado) {
            // 5.
            if (escribeUsuario(*m_tblErpSync, m_usuario)) {
                item->setText(kColumnaUsuario, m_usuario);
            } else {
                // The claim failed, perhaps because another station was quicker; the owners are
                // read again first so that the message can name the one now in the table.
                LeerUsuarios(true);
                sa::ui::showInformation(QStringLiteral("Usuario %1 sincronizará este archivo")
                                            .arg(item->text(kColumnaUsuario)));
                desmarca();
            }
        }
    } catch (const std::exception& e) {
        // Other failures, such as a table that cannot be read, pass without a box.
        if (dynamic_cast<const RegistroFaltante*>(&e))
            sa::ui::showError(QString::fromUtf8(e.what()));
    }
}

// ---------------------------------------------------------------------------
// Runs.

void SyncRunController::btnSincronizarClick() {
    // The flag stays up from the click until the run has ended or failed to start, so a second
    // click in between does not reach the lock.
    if (m_inicioPorClick)
        return;
    m_inicioPorClick = true;
    if (!m_usrControl->Lock()) {
        avisaOtraEstacion();
        // The button stays usable for the next try.
        m_inicioPorClick = false;
        return;
    }
    // The ERP is connected only after the lock is held; an existing connection is used again.
    bool conectado = m_window.erp() != nullptr;
    if (!conectado) {
        try {
            conectado = m_window.connectErp();
        } catch (const std::exception&) {
            conectado = false;
        }
    }
    if (conectado) {
        // The lock stays held when this returns with a run started. SincronizacionTerminada frees
        // it, or IniFinSincro itself when the start fails.
        IniFinSincro(0);
    } else {
        // Without the ERP the store is closed, and both the lock and the flag are given back,
        // since no run will end to do it.
        m_window.closeStore();
        m_usrControl->Unlock();
        m_inicioPorClick = false;
    }
}

void SyncRunController::Timer1Timer() {
    // A negative number means that no store is open. A tick of the timer during a run is dropped,
    // not kept for later.
    if (m_window.openStore() < 0 || Sincronizando())
        return;
    // A failure here is passed over because CorreHilo tries once more, and reports it if there is
    // still no connection.
    if (!m_window.erp()) {
        try {
            m_window.connectErp();
        } catch (const std::exception&) {
        }
    }
    if (m_usrControl->Lock())
        IniFinSincro(0);
    else
        avisaOtraEstacion();
}

// Starts a run when none is under way and stops the current one otherwise; modo matters only for a
// start. The caller must already hold the lock for a start. Stopping does not free it: that is
// left to SincronizacionTerminada.
void SyncRunController::IniFinSincro(std::uint64_t modo) {
    if (!Sincronizando()) {
        // Start.
        m_window.postToStoreAdmin(WM_SINCRONIZAR, kSincronizadorOcupado, 0);
        // A request left in Tienda.ini wins over the caller's modo: a full run asked for with 0
        // becomes 1, the products alone. If the file cannot be read, modo stands.
        bool soloInventario = false;
        try {
            // The open store's own file, wherever the store is kept: StoreAdmin writes
            // the request there. Read and erased in one update, so that a request
            // StoreAdmin writes meanwhile is not erased unread.
            if (!m_window.storeFolder().isEmpty())
                soloInventario = TiendaIni(m_window.storeFolder()).TomaSoloInventario();
        } catch (const std::exception&) {
            soloInventario = false;
        }
        try {
            CorreHilo(soloInventario ? 1 : modo);
        } catch (const std::exception& e) {
            // No run started: the tray icon CorreHilo set animating shows still again.
            if (m_controls.tray->Shown() && m_controls.tray->Animating())
                m_controls.tray->StopAnimation(true);
            // Failures of other types show no box, but the start is undone for them as well.
            if (dynamic_cast<const sa::UserError*>(&e))
                sa::ui::showError(QString::fromUtf8(e.what()));
            // Takes back the busy notice sent above, which StoreAdmin would otherwise keep
            // believing, and gives up the lock so that other stations can run.
            m_window.postToStoreAdmin(WM_SINCRONIZAR, kSincronizadorLibre, 0);
            m_usrControl->Unlock();
            m_inicioPorClick = false;
        }
        return;
    }
    // Stop.
    detieneHilo();
    if (m_controls.tray->Shown() && m_controls.tray->Animating())
        m_controls.tray->StopAnimation(true);
    m_window.postToStoreAdmin(WM_SINCRONIZAR, kSincronizadorLibre, 0);
    // Written after detieneHilo has returned, so the label does not say stopped while the worker
    // is still alive.
    m_controls.status->setText(kDetenido);
    m_controls.syncButton->setText(QStringLiteral("&Sincronizar"));
    LeerUsuarios(false);
}

// Prepares and starts the worker, or ends the run at once when there is nothing to do. It throws
// when no run can start, and IniFinSincro then undoes the busy state.
void SyncRunController::CorreHilo(std::uint64_t modo) {
    // 1.
    if (m_controls.tray->Shown()) {
        try {
            // Animation needs at least two frames; with 4 of them the indexes run from 0 to 3. A
            // failure of the tray icon does not hold up the run.
            const auto& cuadros = m_controls.tray->AniIconsList();
            if (!m_controls.tray->Animating() && cuadros && cuadros->size() > 1)
                m_controls.tray->StartAnimation(0, static_cast<int>(cuadros->size()) - 1, 0, 150,
                                                true);
        } catch (const std::exception&) {
        }
        m_window.writeStatus(QStringLiteral("Sincronizando con Varo"));
    }
    // 2. The connection of step 3 first: without one the store closes, and the
    // multi-warehouse check then finds its ERP object.
    MarcarArchivos();
    if (!m_window.erp()) {
        bool conectado = false;
        try {
            conectado = m_window.connectErp();
        } catch (const std::exception&) {
        }
        // The store is closed before the failure is thrown, and IniFinSincro shows the text.
        if (!conectado) {
            m_window.closeStore();
            throw sa::UserError("No hay conexión con Varo");
        }
    }
    // Asked before the mask is used, because it may put a question to the user, change the
    // warehouse number or throw. Its answer travels to the worker in the configuration.
    const bool productosPermitidos = SincroMultiAlmacen();
    // 3.
    std::array<bool, 10> mascara = m_mascara;
    // The products alone, whatever this user has ticked.
    if (modo == 1)
        mascara = {false, true, false, false, false, false, false, false, false, false};
    const bool alguno = std::find(mascara.begin(), mascara.end(), true) != mascara.end();
    // Kept for SincronizacionTerminada, which words the result differently when nothing was
    // ticked.
    m_sinArchivos = !alguno;
    if (!alguno) {
        sa::ui::showMessage({sa::ui::MessageKind::Warning, QStringLiteral("Mercalo2.0 Precaución"),
                             QStringLiteral("No hay archivos marcados para monitorear.")});
        // The end is posted, not called, so that the status below is set first;
        // SincronizacionTerminada then finds a run under way and closes it in the usual way.
        m_window.postToSelf(WM_SINCRONIZACION_TERMINADA, 0);
    } else {
        // The worker gets its settings as values filled in here, so later changes to the mask or
        // the warehouse number do not reach a run already started.
        ConfiguracionHilo config;
        config.dirTienda = m_window.storeFolder();
        config.carpetaPrograma = m_carpetaPrograma;
        config.mascara = mascara;
        config.numAlmacen = m_numAlmacen;
        config.productosPermitidos = productosPermitidos;
        // The notices are handled on the window's thread, and only while the window is.
        QPointer<QWidget> ventana(m_controls.window);
        // Wraps a notice so that it runs later on the window's thread. The pointer is tested again
        // when the call arrives, since the window may have gone while it was queued.
        const auto enVentana = [ventana](std::function<void()> f) {
            QMetaObject::invokeMethod(
                ventana.data(),
                [ventana, f = std::move(f)] {
                    if (ventana)
                        f();
                },
                Qt::QueuedConnection);
        };
        // Copied into locals so that the notices capture these functions and not the controller.
        const auto mensaje = m_window.handleMessage;
        const auto aStoreAdmin = m_window.postToStoreAdmin;
        AvisosHilo avisos;
        avisos.Error = [enVentana, mensaje](int codigo) {
            enVentana([mensaje, codigo] {
                mensaje({WM_ERROR_SINCRONIZACION, static_cast<std::uint64_t>(codigo), 0});
            });
        };
        // The kind of data changed goes in the last parameter of the message to StoreAdmin.
        avisos.DatosCambiados = [enVentana, aStoreAdmin](int tipo) {
            enVentana([aStoreAdmin, tipo] { aStoreAdmin(WM_DATOS_CAMBIADOS, 0, tipo); });
        };
        avisos.Fin = [enVentana, mensaje] {
            enVentana([mensaje] { mensaje({WM_SINCRONIZACION_TERMINADA, 0, 0}); });
        };
        // Queued ahead of the worker's box, which the message service hands to this
        // thread after it: the form shows itself first.
        avisos.MuestraSincronizador = [enVentana, mensaje] {
            enVentana([mensaje] { mensaje({WM_MOSTRAR_SINCRONIZADOR, 0, 0}); });
        };
        // The worker is handed the window's own ERP object, so it must be stopped before that
        // object is released; SincronizacionTerminada keeps that order.
        m_hilo = std::make_unique<THiloMonitorVaro>(config, *m_window.erp(), std::move(avisos));
        // The worker may finish before the lines below have run, but its end notice is queued and
        // waits until this thread returns to its event loop, when the status is already set.
        m_hilo->Inicia();
    }
    // 4.
    m_controls.status->setText(kSincronizando);
    m_controls.syncButton->setText(QStringLiteral("&Detener"));
    if (m_controls.result)
        m_controls.result->setText(QStringLiteral("Sincronizando con Varo..."));
}

// Answers whether the products may be synchronized. It is false only when the ERP no longer
// handles several warehouses, the store still has a warehouse number and the user declines to
// clear it.
bool SyncRunController::SincroMultiAlmacen() {
    // 1.
    InterfazVaro* erp = m_window.erp();
    if (!erp) {
        bool conectado = false;
        try {
            conectado = m_window.connectErp();
        } catch (const std::exception&) {
        }
        erp = conectado ? m_window.erp() : nullptr;
        if (!erp)
            throw sa::UserError("No hay conexión con Varo");
    }
    // 2. Read again for each run: the store's configuration may have changed the
    // warehouse since the opening.
    int numero = 0;
    // Without the table, or with an empty one, the number stays 0, which means no warehouse.
    if (m_tblConfiguracion) {
        if (!m_tblConfiguracion->isOpen())
            m_tblConfiguracion->open();
        m_tblConfiguracion->refresh();
        if (m_tblConfiguracion->first())
            numero = static_cast<int>(
                m_tblConfiguracion->field(QStringLiteral("NUMALMACEN")).asInteger());
    }
    m_numAlmacen = numero;
    // 3. A store without a warehouse asks nothing of the ERP.
    if (numero == 0 || erp->EsMultialmacen())
        return true;
    // 4.
    m_window.handleMessage({WM_MOSTRAR_SINCRONIZADOR, 0, 0});
    // The window was brought up first so that the question appears over it. Any answer but yes
    // keeps the store's warehouse and bars the products from this run.
    if (sa::ui::ask(QStringLiteral("Se ha deshabilitado el manejo de multialmacén de Tolvane-Varo."
                                   "\r\n¿Desea sincronizar este parámetro con StoreAdmin?"),
                    sa::ui::buttons::YesNo, sa::ui::captions::ErpSync,
                    sa::ui::MessageKind::Question) != sa::ui::Answer::Yes)
        return false;
    // Yes clears the warehouse in the store itself, so the question does not come back at the next
    // run.
    try {
        m_tblConfiguracion->edit();
        m_tblConfiguracion->setValue(QStringLiteral("NUMALMACEN"), 0);
        m_tblConfiguracion->post();
    } catch (const std::exception&) {
        try {
            // Only a table still in edit has something to cancel; closing it makes the next
            // reading open it afresh.
            if (m_tblConfiguracion->state() == sa::tabledb::TableState::Edit)
                m_tblConfiguracion->cancel();
            m_tblConfiguracion->close();
        } catch (const std::exception&) {
        }
        sa::ui::showError(
            QStringLiteral("Error al intentar sincronizar el parámetro de multialmacén"));
        m_window.closeStore();
        // The failure goes on to CorreHilo's caller, so no worker starts on a store whose
        // warehouse setting could not be brought in line.
        throw;
    }
    m_numAlmacen = 0;
    return true;
}

// Notes a request to be run later. Repeated requests of one kind merge into one, because only a
// flag is kept.
void SyncRunController::AnotaSolicitud(std::uint64_t modo) {
    if (modo == 1)
        m_solicitudInventario = true;
    else
        m_solicitudCompleta = true;
}

void SyncRunController::correSolicitud() {
    // The requests stay noted when it returns here; SincronizacionTerminada and
    // ReanudaSincronizacion call it again.
    if (m_suspendido || m_window.openStore() < 0 || Sincronizando())
        return;
    // One at a time: the next waits for the end of the run this one starts.
    if (m_solicitudInventario) {
        // The flag is lowered before the message is posted, so one request starts one run. With
        // both noted, the products go first and the full run follows when that one ends.
        m_solicitudInventario = false;
        m_window.postToSelf(WM_SINCRONIZAR, 1);
    } else if (m_solicitudCompleta) {
        m_solicitudCompleta = false;
        m_window.postToSelf(WM_SINCRONIZAR, 0);
    }
}

// Returns only when the worker has ended, and does nothing when there is none, so it may be called
// twice in a row.
void SyncRunController::detieneHilo() {
    if (!m_hilo)
        return;
    // This only asks; the worker goes on until it tests for the request, hence the wait below. The
    // notices CorreHilo made are addressed to the window, not to the application object, so they
    // stay queued meanwhile.
    m_hilo->requestInterruption();
    // The worker may be waiting for a box on this thread (the ERP libraries' boxes go
    // through the message service, which asks the application object): those requests
    // are served while waiting, and nothing else, so no handler of this window runs
    // in the middle of a stop.
    while (!m_hilo->wait(QDeadlineTimer(20)))
        if (QCoreApplication* app = QCoreApplication::instance())
            QCoreApplication::sendPostedEvents(app, QEvent::MetaCall);
    m_hilo.reset();
}

// Closes a run, both when the worker finished and when the user had stopped it before; in the
// second case the status already says stopped and the first block is skipped.
void SyncRunController::SincronizacionTerminada() {
    // A run that was still under way ended by itself; one that is not was stopped.
    const bool completa = Sincronizando();
    // 1.
    if (Sincronizando()) {
        // The label still says a run is under way, so the next call takes the stop branch of
        // IniFinSincro and does not start another. The ERP object is released last, when no worker
        // uses it any more.
        detieneHilo();
        IniFinSincro(0);
        LeerFechasIni();
        m_window.releaseErp();
    }
    // 2.
    m_usrControl->Unlock();
    m_inicioPorClick = false;
    // 3. The system's short formats; a system without a language of its own (the "C"
    // locale) would name the month in English in the middle of a Spanish status line.
    const QLocale local =
        QLocale().language() == QLocale::C ? QLocale(QLocale::Spanish, QLocale::Mexico) : QLocale();
    // Taken once, so that the status line and the result text give the same time.
    const QDateTime ahora = QDateTime::currentDateTime();
    m_window.writeStatus((QStringLiteral("Mercalo Sincronizado ") +
                          local.toString(ahora.time(), QLocale::ShortFormat) + u' ' +
                          local.toString(ahora.date(), QLocale::ShortFormat))
                             .left(255));
    // The window says how the run ended, also when it found nothing to bring.
    if (m_controls.result) {
        const QString hora = local.toString(ahora.time(), QLocale::ShortFormat);
        m_controls.result->setText(
            !completa       ? QStringLiteral("Sincronización detenida a las %1.").arg(hora)
            : m_sinArchivos ? QStringLiteral("Sincronización terminada a las %1: no hay archivos "
                                             "marcados para sincronizar.")
                                  .arg(hora)
                            : QStringLiteral("Sincronización terminada a las %1: la tienda está al "
                                             "día con Varo.")
                                  .arg(hora));
    }
    // 4. What StoreAdmin asked for meanwhile.
    correSolicitud();
}

// Stops a run and holds back new ones until ReanudaSincronizacion. The flag goes up first so that
// correSolicitud keeps any request noted from now on.
void SyncRunController::SuspendeSincronizacion() {
    m_suspendido = true;
    m_window.postToStoreAdmin(WM_SINCRONIZAR, kSincronizadorOcupado, 0);
    // The schedule dialog is rejected, not accepted, so VerConfig does not apply its values and
    // start the timer again during the suspension.
    CierraConfig();
    m_controls.timer->stop();
    detieneHilo();
    if (m_controls.tray->Shown() && m_controls.tray->Animating())
        m_controls.tray->StopAnimation(true);
    m_controls.status->setText(kDetenido);
    m_controls.syncButton->setText(QStringLiteral("&Sincronizar"));
    m_controls.syncButton->setEnabled(false);
    m_controls.configButton->setEnabled(false);
}

// Undoes the suspension. The timer starts only for a store that is open and has an automatic
// schedule; a run stopped by the suspension is not taken up again from here.
void SyncRunController::ReanudaSincronizacion() {
    if (m_automatico && m_window.openStore() >= 0) {
        m_controls.timer->setInterval(m_intervalo);
        m_controls.timer->start();
    }
    m_controls.syncButton->setEnabled(true);
    m_controls.configButton->setEnabled(true);
    m_window.postToStoreAdmin(WM_SINCRONIZAR, kSincronizadorLibre, 0);
    // Has to be lowered before the call below, which would otherwise return at once and leave the
    // requests waiting.
    m_suspendido = false;
    correSolicitud();
}

void SyncRunController::VerConfig() {
    if (m_controls.window->isVisible()) {
        m_controls.window->raise();
        m_controls.window->activateWindow();
    }
    m_configAbierta = true;
    // A dialog of its own for each use, which a store closing while it is shown
    // closes (CierraConfig).
    QPointer<TForm2> dialogo = new TForm2(m_controls.window);
    // Kept in the member too, so that TraeConfig and CierraConfig can reach the dialog while exec
    // is running.
    m_form2 = dialogo;
    // With no store open there is no file to load, and nothing will be applied at the end either.
    if (m_window.openStore() >= 0) {
        dialogo->IniOut1().setFileName(sa::win::withTrailingSlashQ(m_window.storeFolder()) +
                                       QStringLiteral("Tienda.Ini"));
        dialogo->IniOut1().Load();
    }
    const int resultado = dialogo->exec();
    // The store may have closed while the dialog was shown: then nothing is applied.
    if (dialogo && m_window.openStore() >= 0 && resultado == QDialog::Accepted) {
        if (dialogo->RadioButton3()->isChecked()) {
            // Used at once for the timer, and written to the file by Save below, so the next
            // LeerUsuarios(true) reads the same schedule.
            m_intervalo =
                TotalMiliSegundos(dialogo->UpDown1()->value(), dialogo->ComboBox1()->currentText());
            m_controls.timer->setInterval(m_intervalo);
            m_controls.timer->start();
            m_automatico = true;
        } else {
            // The schedule is off: the timer stops now, and m_automatico keeps
            // ReanudaSincronizacion from starting it again.
            m_controls.timer->stop();
            m_controls.timer->setInterval(0);
            m_automatico = false;
        }
        dialogo->IniOut1().Save();
    }
    m_configAbierta = false;
    // If the dialog went away while it was shown, the pointer is null and the deletion does
    // nothing.
    delete dialogo.data();
}

// Brings an open schedule dialog to the front; without one it does nothing.
void SyncRunController::TraeConfig() {
    if (m_form2) {
        m_form2->raise();
        m_form2->activateWindow();
    }
}

// Rejecting ends the exec in VerConfig, which then skips the settings and deletes the dialog
// itself.
void SyncRunController::CierraConfig() {
    if (m_form2)
        m_form2->reject();
    m_configAbierta = false;
}

}  // namespace sa::erpsync
