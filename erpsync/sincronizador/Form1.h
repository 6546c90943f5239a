#pragma once
// TForm1: ErpSync's one window, hidden at rest, with its tray icon. It follows the
// store that StoreAdmin has open (the open-store record "MemCompartida" and the
// window messages of ipc/Messages.h), opens that store's database in a session of its
// own, holds the ERP interface object while a store is open, and tells StoreAdmin
// whether it is busy (WM_SINCRONIZAR 1) or idle (2) and when its status line changed.
//
// Layout: window 1 of the process's message endpoint is this form; slot 1 of the
// handle table "MemHandles" holds the process id from the form's creation to "Salir".
// The status line at offset 2981 of the open-store record is written only here.
//
// Invariants:
// - a store is open (TiendaAbierta() >= 0) exactly while its session, store database,
//   in-use marker, change-log and cascaded-delete modules and ERP object exist; every
//   failure of an opening ends with all of them gone and StoreAdmin told it is idle;
// - an opening never runs inside another: a WM_TIENDA_ABIERTA that arrives during one
//   is dropped, a WM_SINCRONIZAR is remembered and posted to itself at its end;
// - closing the window only hides it; the program ends only through "Salir" or
//   WM_TERMINAR.
//
// Runs (Form1Sincronizacion.cpp):
// - each set (ERP file) is claimed by one user in the store's ErpSync.dat from the
//   store's opening to its closing; the user's wanted sets are kept in Tienda.ini
//   (Usuario_<user>);
// - a run started by the button or the timer holds the lock file
//   <program folder>USRControl1.ctl (TUSRControl) until it ends, so one station at a
//   time runs; a run asked for by StoreAdmin's WM_SINCRONIZAR does not take it;
// - the run itself is the worker THiloMonitorVaro (HiloMonitorVaro.h); its notices
//   come back to this window's thread as queued calls, and it is stopped (interrupted
//   and waited for) before the store closes or the ERP object goes;
// - the ERP interface object comes from the factory (InterfazVaro.h; the program
//   passes StoreAdmin's TInterfaz, InterfazErp.h) and is freed at the end of each run;
// - the schedule dialog TForm2 (Form2.h) is made for each use of "C&onfigurar..." as a
//   child of this window and disposed of afterwards; it writes the store's
//   [TRAY_Mercalo_Varo] Auto, Manual, Intervalo and PatronTiempo, which the store's
//   opening reads back (LeerUsuarios). Closing the store or a suspend closes it
//   unapplied.

#include "sincronizador/InterfazVaro.h"
#include "trayicon/TBIcn.h"
#include "winipc/WindowMessages.h"

#include <QDialog>
#include <QPointer>

#include <array>
#include <memory>

class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace sa::changelog {
class TdtmBitacora;
}
namespace sa::tabledb {
class Database;
class InUseMarker;
class Session;
class Table;
}  // namespace sa::tabledb

namespace sa::storeadmin {
class HandleTable;
class OpenStoreBlock;
class TdtmEliminar;
class TUSRControl;
}  // namespace sa::storeadmin

namespace sa::erpsync {

class TForm2;
class THiloMonitorVaro;

inline const QString kCaptionSincronizador = QStringLiteral("Sincronizador Varo");
inline constexpr int kAyudaSincronizador = 95;
// The ten synchronized ERP files in set order, with their list captions.
inline constexpr std::array<int, 10> kArchivosSincronizados = {3, 4, 8, 9, 1, 7, 10, 6, 13, 30};

class TForm1 : public QDialog {
public:
    // `carpetaPrograma`: where STOREADMIN.Ini and the help are. The form takes window 1
    // of the process's message endpoint (which must exist) and slot 1 of the handle
    // table; `tray` is the tray icon's backend.
    TForm1(const QString& carpetaPrograma, std::unique_ptr<sa::tray::TrayBackend> tray,
           CreaInterfazVaro creaInterfaz = creaInterfazPendiente(), QWidget* parent = nullptr);
    ~TForm1() override;

    // The window messages of ErpSync (see the table in the .cpp).
    std::int64_t Mensaje(const sa::win::Message& message);

    // "Información" and the tray's double click: shows the window in front.
    void VerInformacion();
    // "Salir": closes the store, removes the tray icon, empties slot 1, ends the loop.
    void Salir1Click();
    void CierraTienda();
    // With the session active: the ERP object of the record's store; false when its
    // row is missing.
    bool ConectaVaro();

    // State, for the owner and tests.
    int TiendaAbierta() const { return m_tienda; }
    bool Abriendo() const { return m_abriendo; }
    bool BufferVaro25() const { return m_bufferVaro25; }
    const InterfazVaro* Interfaz() const { return m_interfaz.get(); }
    bool Sincronizando() const;
    const std::array<bool, 10>& Mascara() const { return m_mascara; }
    const QString& Usuario() const { return m_usuario; }
    // The timer's handler, for the owner and tests.
    void Timer1Timer();
    // The schedule: runs start on Timer1 every Intervalo() ms while Automatico().
    bool Automatico() const { return m_automatico; }
    int Intervalo() const { return m_intervalo; }
    const QTimer* Timer1() const { return m_timer1; }
    // Milliseconds of n units: "Segundos", "Minutos", anything else hours.
    static int TotalMiliSegundos(int n, const QString& unidad);
    sa::tray::TTrayBarIcon& Tray() { return *m_tray; }
    QLineEdit* edtEstado() const { return m_edtEstado; }
    QLineEdit* Edit1() const { return m_edit1; }
    QLineEdit* Edit2() const { return m_edit2; }
    QLineEdit* Edit3() const { return m_edit3; }
    QLineEdit* edtDirTienda() const { return m_edtDirTienda; }
    QTreeWidget* ListView1() const { return m_listView1; }
    QPushButton* btnSincronizar() const { return m_btnSincronizar; }
    QPushButton* btnConfig() const { return m_btnConfig; }
    QPushButton* btnAyuda() const { return m_btnAyuda; }
    QPushButton* Button1() const { return m_button1; }
    QMenu* PopupMenu1() const { return m_popup; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void construyeControles();
    void construyeTray();
    void abreTienda();
    void limpiaCajas();
    void muestraError(int archivo);
    void escribeEstado(const QString& linea);
    void publicaAStoreAdmin(std::uint32_t message, std::uint64_t wParam);
    void publicaASiMismo(std::uint32_t message, std::uint64_t wParam = 0);
    void muestraIcono(bool mostrar);
    void configurar();

    // Run control of the synchronization (claims, the user's sets, the runs, the
    // schedule dialog); for now they do nothing (see the module header).
    void CreaTablasHilo();
    void QueArchivosSincronizar();
    void LeerUsuarios(bool conConfiguracion);
    void MarcarArchivos();
    void LeerFechasIni();
    void GrabaIniUsuario();
    void BorrarUsuario();
    void IniFinSincro(std::uint64_t modo);
    void SincronizacionTerminada();
    void SuspendeSincronizacion();
    void ReanudaSincronizacion();
    void VerConfig();
    void CierraConfig();  // closes the schedule dialog when it is shown
    void btnSincronizarClick();
    void CorreHilo(std::uint64_t modo);
    void detieneHilo();
    void ListView1Change(QTreeWidgetItem* item);
    void finDeCorrida();

    QString m_carpetaPrograma;
    CreaInterfazVaro m_creaInterfaz;
    std::unique_ptr<sa::storeadmin::HandleTable> m_handles;
    std::unique_ptr<sa::storeadmin::OpenStoreBlock> m_memoria;
    std::unique_ptr<sa::tray::TTrayBarIcon> m_tray;

    // The open store.
    int m_tienda = -1;
    QString m_dirTienda;
    QString m_usuario;
    int m_numAlmacen = 0;
    bool m_automatico = false;
    int m_intervalo = 0;
    std::unique_ptr<InterfazVaro> m_interfaz;
    std::unique_ptr<sa::tabledb::Session> m_sesion;
    std::unique_ptr<sa::tabledb::Database> m_registro;
    std::unique_ptr<sa::tabledb::Database> m_bdTienda;
    std::unique_ptr<sa::tabledb::InUseMarker> m_marcaTienda;
    std::unique_ptr<sa::tabledb::Table> m_tblErpSync;
    std::unique_ptr<sa::tabledb::Table> m_tblConfiguracion;
    std::unique_ptr<sa::changelog::TdtmBitacora> m_bitacora;
    std::unique_ptr<sa::storeadmin::TdtmEliminar> m_eliminar;
    std::unique_ptr<sa::storeadmin::TUSRControl> m_usrControl;
    std::unique_ptr<THiloMonitorVaro> m_hilo;
    std::array<bool, 10> m_mascara{};
    bool m_listaPorCodigo = false;  // the list's checks are being set by the program

    bool m_abriendo = false;
    bool m_sincronizarPendiente = false;
    bool m_inicioPorClick = false;
    bool m_configAbierta = false;
    QPointer<TForm2> m_form2;  // the schedule dialog while VerConfig shows it
    bool m_bufferVaro25 = false;

    QLineEdit* m_edtEstado = nullptr;
    QLineEdit* m_edit1 = nullptr;
    QLineEdit* m_edit2 = nullptr;
    QLineEdit* m_edit3 = nullptr;
    QLineEdit* m_edtDirTienda = nullptr;
    QTreeWidget* m_listView1 = nullptr;
    QPushButton* m_btnSincronizar = nullptr;
    QPushButton* m_btnConfig = nullptr;
    QPushButton* m_button1 = nullptr;
    QPushButton* m_btnAyuda = nullptr;
    QMenu* m_popup = nullptr;
    QTimer* m_timer1 = nullptr;
};

}  // namespace sa::erpsync
