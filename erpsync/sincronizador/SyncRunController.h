#pragma once
// SyncRunController: the run control of ErpSync's window (TForm1, Form1.h): the claims
// on the store's ErpSync.dat, the user's sets, the start and end of a run (the
// worker), the lock between stations, suspend and resume, and the schedule dialog.
//
// The window owns it and calls it; it reaches back to the window only through
// `SyncRunWindow`, the few services of the open store that a run needs (which store is
// open, the ERP interface object, the status line and the messages to StoreAdmin and
// to the window itself), and drives the controls of the run that the window lays out
// (`SyncRunControls`). It keeps the tables ErpSync.dat and Configuracion of the open
// store, from `AbreTablas` to `CierraTablas`.
//
// Runs:
// - each set (ERP file) is claimed by one user in the store's ErpSync.dat from the
//   store's opening to its closing; the user's wanted sets are kept in Tienda.ini
//   (Usuario_<user>);
// - a run started by the button or the timer holds the lock file
//   <program folder>USRControl1.ctl (TUSRControl) until it ends, so one station at a
//   time runs; a run asked for by StoreAdmin's WM_SINCRONIZAR does not take it;
// - a run is under way exactly while the status box reads "Sincronizando"; the result
//   line says how the last run ended (at what time, and that the store is up to date
//   with the ERP, or that nothing was marked, or that it was stopped), so that a run
//   that found nothing to bring still shows that it ran;
// - a request of StoreAdmin's (WM_SINCRONIZAR) that arrives while a run is under way
//   is noted (AnotaSolicitud) and run once that run is over, an inventory-only request
//   before a normal one; a suspend keeps it until the resume, and closing the store
//   drops it (the next opening reads the store's own [TEMP] SOLO_INV again);
// - a run reads [TEMP] SOLO_INV of the open store's own Tienda.ini (its folder
//   DIR_LOCAL, where StoreAdmin writes it) and erases it;
// - before each run the warehouse number is read again from the store's
//   Configuracion, and the products set runs only when the ERP keeps stock per
//   warehouse or the store takes none (SincroMultiAlmacen; when the ERP stopped,
//   the user is asked whether the store drops its warehouse too);
// - the run itself is the worker THiloMonitorVaro (HiloMonitorVaro.h); its notices
//   come back to the window's thread as queued calls, and it is stopped (interrupted
//   and waited for) before the store closes or the ERP object goes;
// - the ERP interface object is the window's and is freed at the end of each run;
// - the schedule dialog TForm2 (Form2.h) is made for each use of "C&onfigurar..." as a
//   child of the window and disposed of afterwards; it writes the store's
//   [TRAY_Mercalo_Varo] Auto, Manual, Intervalo and PatronTiempo, which the store's
//   opening reads back (LeerUsuarios). Closing the store or a suspend closes it
//   unapplied.

#include "sincronizador/InterfazVaro.h"
#include "winipc/WindowMessages.h"

#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace sa::tabledb {
class Database;
class Table;
}  // namespace sa::tabledb

namespace sa::storeadmin {
class TUSRControl;
}

namespace sa::tray {
class TTrayBarIcon;
}

namespace sa::erpsync {

class TForm2;
class THiloMonitorVaro;

// The status box's texts: a run is under way exactly while it reads "Sincronizando".
inline const QString kDetenido = QStringLiteral("Detenido");
inline const QString kSincronizando = QStringLiteral("Sincronizando");

// The ten synchronized ERP files in set order, with their list captions.
inline constexpr std::array<int, 10> kArchivosSincronizados = {3, 4, 8, 9, 1, 7, 10, 6, 13, 30};

// What a run asks of the window; every member is set by the window.
struct SyncRunWindow {
    std::function<int()> openStore;                   // the open store's number, -1 when none
    std::function<QString()> storeFolder;             // the open store's folder
    std::function<bool()> varoBuffer25;               // STOREADMIN.Ini's BUFFERVARO25
    std::function<InterfazVaro*()> erp;               // the ERP interface object, null when none
    std::function<bool()> connectErp;                 // makes it for the open store; may throw
    std::function<void()> releaseErp;                 // frees it (disconnects)
    std::function<void()> closeStore;                 // closes the store as WM_TIENDA_CERRADA does
    std::function<void(const QString&)> writeStatus;  // the status line for StoreAdmin
    std::function<void(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam)>
        postToStoreAdmin;
    std::function<void(std::uint32_t message, std::uint64_t wParam)> postToSelf;
    // Handles a window message now, on the window's thread.
    std::function<void(const sa::win::Message&)> handleMessage;
};

// The window's controls that a run drives; they belong to the window.
struct SyncRunControls {
    QWidget* window = nullptr;  // parent of the schedule dialog
    QTreeWidget* sets = nullptr;
    QLineEdit* status = nullptr;
    QLabel* result = nullptr;  // how the last run ended (may be absent)
    QPushButton* syncButton = nullptr;
    QPushButton* configButton = nullptr;
    QTimer* timer = nullptr;
    sa::tray::TTrayBarIcon* tray = nullptr;
};

class SyncRunController {
public:
    SyncRunController(const QString& carpetaPrograma, SyncRunWindow window,
                      SyncRunControls controls);
    ~SyncRunController();
    SyncRunController(const SyncRunController&) = delete;
    SyncRunController& operator=(const SyncRunController&) = delete;

    // Milliseconds of n units: "Segundos", "Minutos", anything else hours.
    static int TotalMiliSegundos(int n, const QString& unidad);

    // The store's tables of the runs, opened on its database with the user of this
    // session; false when the store has no ErpSync.dat. `CierraTablas` lets them go.
    bool AbreTablas(sa::tabledb::Database& bdTienda);
    void CierraTablas();
    // The opening's reading: the sets to run, who claims each, the user's marks and
    // the stamps of the last runs.
    void LeeTienda();
    // The list without marks, stamps or users.
    void LimpiaLista();

    bool Sincronizando() const;
    const std::array<bool, 10>& Mascara() const { return m_mascara; }
    const QString& Usuario() const { return m_usuario; }
    bool Automatico() const { return m_automatico; }
    int Intervalo() const { return m_intervalo; }
    bool ConfigAbierta() const { return m_configAbierta; }

    void QueArchivosSincronizar();
    void LeerUsuarios(bool conConfiguracion);
    void MarcarArchivos();
    void LeerFechasIni();
    void GrabaIniUsuario();
    void BorrarUsuario();
    void ListView1Change(QTreeWidgetItem* item);

    void btnSincronizarClick();
    void Timer1Timer();
    // Starts a run when none is under way (modo 1: the products set alone), else
    // stops it.
    void IniFinSincro(std::uint64_t modo);
    // StoreAdmin's WM_SINCRONIZAR (modo 1: inventory only) while a run is under way.
    void AnotaSolicitud(std::uint64_t modo);
    bool HaySolicitud() const { return m_solicitudInventario || m_solicitudCompleta; }
    // Whether the products set may run; asks the user when the ERP stopped keeping
    // stock per warehouse while the store still takes one. Throws "No hay conexión
    // con Varo" without an ERP object, and the failure to write the answer.
    bool SincroMultiAlmacen();
    int NumAlmacen() const { return m_numAlmacen; }
    void SincronizacionTerminada();
    void SuspendeSincronizacion();
    void ReanudaSincronizacion();
    void VerConfig();
    void TraeConfig();    // brings the schedule dialog forward when it is shown
    void CierraConfig();  // closes the schedule dialog when it is shown

private:
    void CorreHilo(std::uint64_t modo);
    void detieneHilo();
    // Posts the request noted during a run, when a run may start now.
    void correSolicitud();

    QString m_carpetaPrograma;
    SyncRunWindow m_window;
    SyncRunControls m_controls;
    std::unique_ptr<sa::storeadmin::TUSRControl> m_usrControl;
    std::unique_ptr<sa::tabledb::Table> m_tblErpSync;
    std::unique_ptr<sa::tabledb::Table> m_tblConfiguracion;
    std::unique_ptr<THiloMonitorVaro> m_hilo;

    QString m_usuario;
    int m_numAlmacen = 0;
    bool m_automatico = false;
    int m_intervalo = 0;
    std::array<bool, 10> m_mascara{};
    // The run under way found no set to run (its end says so).
    bool m_sinArchivos = false;
    bool m_listaPorCodigo = false;  // the list's checks are being set by the program
    bool m_inicioPorClick = false;
    bool m_solicitudInventario = false;  // noted during a run (AnotaSolicitud)
    bool m_solicitudCompleta = false;
    bool m_suspendido = false;
    bool m_configAbierta = false;
    QPointer<TForm2> m_form2;  // the schedule dialog while VerConfig shows it
};

}  // namespace sa::erpsync
