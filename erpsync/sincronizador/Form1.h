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
//   is dropped, a WM_SINCRONIZAR is remembered and posted to itself at its end; one
//   that arrives during a run is noted by the run control and run after it;
// - closing the window only hides it; the program ends only through "Salir" or
//   WM_TERMINAR.
//
// Runs are the SyncRunController's (SyncRunController.h), which this form owns: the
// claims on the store's ErpSync.dat, the user's sets, the worker, the lock between
// stations and the schedule dialog. The form hands it the run's controls and reaches
// it from its messages, buttons and timer; it reaches the form back only through
// SyncRunWindow.

#include "sincronizador/InterfazVaro.h"
#include "sincronizador/SyncRunController.h"
#include "trayicon/TBIcn.h"
#include "winipc/WindowMessages.h"

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class QTreeWidget;

namespace sa::changelog {
class TdtmBitacora;
}
namespace sa::tabledb {
class Database;
class InUseMarker;
class Session;
}  // namespace sa::tabledb

namespace sa::storeadmin {
class HandleTable;
class OpenStoreBlock;
class TdtmEliminar;
}  // namespace sa::storeadmin

namespace sa::erpsync {

inline const QString kCaptionSincronizador = QStringLiteral("Sincronizador Varo");
inline constexpr int kAyudaSincronizador = 95;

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
    bool Sincronizando() const { return m_corridas->Sincronizando(); }
    const std::array<bool, 10>& Mascara() const { return m_corridas->Mascara(); }
    const QString& Usuario() const { return m_corridas->Usuario(); }
    // The timer's handler, for the owner and tests.
    void Timer1Timer() { m_corridas->Timer1Timer(); }
    // The schedule: runs start on Timer1 every Intervalo() ms while Automatico().
    bool Automatico() const { return m_corridas->Automatico(); }
    int Intervalo() const { return m_corridas->Intervalo(); }
    const QTimer* Timer1() const { return m_timer1; }
    // Milliseconds of n units: "Segundos", "Minutos", anything else hours.
    static int TotalMiliSegundos(int n, const QString& unidad) {
        return SyncRunController::TotalMiliSegundos(n, unidad);
    }
    sa::tray::TTrayBarIcon& Tray() { return *m_tray; }
    QLineEdit* edtEstado() const { return m_edtEstado; }
    QLabel* lblResultado() const { return m_lblResultado; }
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
    void publicaAStoreAdmin(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam = 0);
    void publicaASiMismo(std::uint32_t message, std::uint64_t wParam = 0);
    void muestraIcono(bool mostrar);
    void configurar();

    // The change-log and cascaded-delete modules of the store's database.
    void CreaTablasHilo();

    QString m_carpetaPrograma;
    CreaInterfazVaro m_creaInterfaz;
    std::unique_ptr<sa::storeadmin::HandleTable> m_handles;
    std::unique_ptr<sa::storeadmin::OpenStoreBlock> m_memoria;
    std::unique_ptr<sa::tray::TTrayBarIcon> m_tray;

    // The open store.
    int m_tienda = -1;
    QString m_dirTienda;
    std::unique_ptr<InterfazVaro> m_interfaz;
    std::unique_ptr<sa::tabledb::Session> m_sesion;
    std::unique_ptr<sa::tabledb::Database> m_registro;
    std::unique_ptr<sa::tabledb::Database> m_bdTienda;
    std::unique_ptr<sa::tabledb::InUseMarker> m_marcaTienda;
    std::unique_ptr<sa::changelog::TdtmBitacora> m_bitacora;
    std::unique_ptr<sa::storeadmin::TdtmEliminar> m_eliminar;
    // After the ERP object, which a run uses: a run's worker goes first.
    std::unique_ptr<SyncRunController> m_corridas;

    bool m_abriendo = false;
    bool m_sincronizarPendiente = false;
    bool m_bufferVaro25 = false;

    QLineEdit* m_edtEstado = nullptr;
    QLabel* m_lblResultado = nullptr;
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
