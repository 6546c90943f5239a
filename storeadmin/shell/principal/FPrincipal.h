#pragma once
// TfrmPrincipal: StoreAdmin's main window, for now the plain shell that the start-up
// needs; the actions, menus, tool bar and module frames come with the main window's
// own work, which replaces this class.
//
// What it does:
// - creation: the open-store record's ERP login cleared (SharedRecords.h), no store
//   open, the caption "TOLVANE Mercalo Comercio Electrónico";
// - first show: its handle (this process) into slot 0 of the handle table, window 1
//   registered with the process's message endpoint, WM_ABRIR_TIENDA posted to itself,
//   and the notice program, ErpSync and WebSync started from the program folder when
//   they are there (a failure is ignored);
// - WM_ABRIR_TIENDA: opens the example store (the store chooser comes with the
//   open-store dialog): the login dialog in normal mode; refused or cancelled, the
//   store stays closed and the user is told; accepted, the user's rights are read,
//   the status bar names the user, the store's in-use counter and the registry's
//   TiendaActiva are written and the central data module opens the store;
// - WM_TIENDA_CONECTADA: the open-store record names the store; WM_CERRAR_TIENDA:
//   the store is closed; the restore command of a second start (InstanciaUnica.h)
//   brings the window forward;
// - closing: WM_TERMINAR sent to the companions that run, pending events handled, a
//   500 ms pause, then the open store closed (counter, TiendaActiva "-1", record
//   cleared, WM_TIENDA_CERRADA posted to the companions, database closed).
//
// It is the central data module's VentanaPrincipal: sent messages are handled at
// once, posted ones from the event loop, and the caption is the application's title.

#include "MPrincipal.h"
#include "SharedRecords.h"

#include <QMainWindow>

class QLabel;

namespace sa::storeadmin {

class TfrmPrincipal : public QMainWindow, public VentanaPrincipal {
public:
    TfrmPrincipal(TdtmPrincipal& dtm, const QString& carpetaPrograma, QWidget* parent = nullptr);
    ~TfrmPrincipal() override;

    // VentanaPrincipal
    std::int64_t EnviaMensaje(std::uint32_t mensaje, std::uint64_t wParam,
                              std::int64_t lParam) override;
    void PublicaMensaje(std::uint32_t mensaje, std::uint64_t wParam, std::int64_t lParam) override;
    void PonTitulo(const QString& titulo) override;

    // The window's message handler (window 1 of the process's endpoint).
    std::int64_t Mensaje(const sa::win::Message& mensaje);

    void actTiendaAbrirExecute();
    void actCerrarTiendaExecute();

    bool TiendaAbierta() const { return m_tiendaAbierta; }
    QLabel* PanelUsuario() const { return m_panelUsuario; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormShow();
    void FormCloseQuery();
    void HabilitaAcciones(bool tiendaAbierta);
    void IniciaProgramas();
    void TiendaConectada(int tienda);

    TdtmPrincipal& m_dtm;
    QString m_carpetaPrograma;
    HandleTable m_handles;
    OpenStoreBlock m_memoria;
    bool m_mostrada = false;
    bool m_tiendaAbierta = false;
    QLabel* m_panelAyuda;
    QLabel* m_panelErpSync;
    QLabel* m_panelWebSync;
    QLabel* m_panelUsuario;
};

}  // namespace sa::storeadmin
