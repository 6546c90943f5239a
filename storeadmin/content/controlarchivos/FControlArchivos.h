#pragma once
// TfrmControlArchivos: "Control de Archivos de Tiendas." (help topic 30), the window
// in which the administrator works on one store's tables and folders at a time: the
// registered stores on the left; on the right, under a band with the store's caption,
// its information page or its tables, backups (TPaginaRespaldos) and transmission
// tables (the lists' view styles: VistasLista.h). From the tool bar: open a store for
// control, the physical and the logical verification of the selected tables
// (TfrmVerificacion), backup and restore, the rebuild of the transmission tables, the
// clean-up of the old engine's temporary files, the repair of the reservations left
// on the selected store's ERP tables on a server, and the options. The data side is
// TControlArchivos (controlarchivos): the store opened for control is held there (its
// in-use marker taken exclusively, ENRESTAURACION set) until another store is opened
// for control or the window closes.
//
// The main window opens it while it holds file control's lock file, so one station at
// a time has it. The view styles, the window's size and the automatic-repair option
// are kept per user under Software\Tolvane\StoreAdmin\Control_Archivos.

#include "controlarchivos/ControlArchivos.h"
#include "controlarchivos/VerificacionTablas.h"
#include "respaldo/ComandosRespaldo.h"

#include <QDialog>
#include <QMap>

#include <functional>
#include <memory>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QToolBar;
class QAction;

namespace sa::ui {
class TNetGradient;
}

namespace sa::storeadmin {

class TPaginaRespaldos;
class TfrmVerificacion;

class TfrmControlArchivos : public QDialog {
public:
    // `registro` is the stores registry's database; `tiendaAbierta` the store
    // StoreAdmin has open (-1: none), which cannot be controlled. The store folders
    // are opened through a session of the window's own, made anew after a restore
    // (which replaces a store's folder as a whole).
    TfrmControlArchivos(tabledb::Database& registro, const QString& carpetaPrograma,
                        int tiendaAbierta, QWidget* parent = nullptr);
    ~TfrmControlArchivos() override;

    // The commands.
    void AbrirTiendaExecute();
    void VerificacionFisicaExecute();
    void VerificacionLogicaExecute();
    void RespaldarExecute();
    void RestaurarExecute();
    void ReinstalarClick();
    void ReconstruirClick();
    bool LimpiarArchivosTemporales();
    // "Corregir reservas": the reservations that stations which stopped left on the
    // selected store's ERP tables kept on a server are cleared where their holder is
    // proven gone (TControlArchivos::ReparaReservasErp), and the count is told.
    void CorregirReservasClick();
    void OpcionesClick();
    void SeleccionarTodo();
    void VistasClick();

    // How a verification window is run: shown modally, unless a test runs it.
    void PonEjecutorVerificacion(std::function<void(TfrmVerificacion&)> ejecutor) {
        m_ejecutor = std::move(ejecutor);
    }
    // The file and password dialogs of the backup commands (tests give theirs).
    void PonDialogosRespaldo(const BackupDialogs& dialogos) { m_dialogos = dialogos; }

    // What the window shows.
    QListWidget* ListaTiendas() const { return m_listaTiendas; }
    QListWidget* ListaTablas() const { return m_listaTablas; }
    QListWidget* ListaRespaldos() const;
    QListWidget* ListaTransmision() const { return m_listaTransmision; }
    QTabWidget* PaginasTablas() const { return m_tabs; }
    bool MuestraTablas() const;
    int Controlada() const { return m_controlada; }
    bool ReparaAutomatico() const { return m_reparaAutomatico; }
    QString Banda() const;
    QString Ruta() const;
    QStringList Informacion() const;
    QString Detalle(const QString& etiqueta) const;
    QAction* Accion(const QString& texto) const;
    TControlArchivos& Control() { return *m_control; }

protected:
    void done(int resultado) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void construye();
    void protegido(const std::function<void()>& comando);
    void cargarRegistro();
    void guardarRegistro();
    void llenarListaTiendas();
    void seleccionaTienda();
    // Makes store `indice` the controlled one and lists its tables (false when the
    // listing was cancelled).
    bool listaTablasDe(int indice);
    void llenarListaRespaldos();
    void muestraDetallesTabla();
    void habilitaBotones();
    void verifica(TVerificacionTablas::Tipo tipo);
    // Both checks over every table of the controlled store (after a restore).
    void verificaTodo();
    // Refreshes the store list, selects store `clave` and opens it for control.
    void abreParaControl(int clave);
    void renuevaSesion();
    // The controlled store, held for control; nothing when none or it cannot be held.
    std::optional<StoreUnderControl> tiendaTomada();
    QString carpetaControlada() const;

    tabledb::Database& m_registro;
    std::unique_ptr<tabledb::Session> m_sesion;
    std::unique_ptr<TControlArchivos> m_control;
    BackupDialogs m_dialogos;
    QString m_carpetaPrograma;
    int m_tiendaAbierta;
    QList<TiendaRegistrada> m_tiendas;
    int m_controlada = -1;
    bool m_reparaAutomatico = false;
    int m_vistaTiendas = 1;  // 0 large icons, 1 small icons, 2 details
    int m_vistaTablas = 1;
    std::function<void(TfrmVerificacion&)> m_ejecutor;
    bool m_guardado = false;

    QToolBar* m_barra = nullptr;
    QListWidget* m_listaTiendas = nullptr;
    ui::TNetGradient* m_banda = nullptr;
    QStackedWidget* m_paginas = nullptr;
    QLabel* m_ubicacion = nullptr;
    QListWidget* m_informacion = nullptr;
    QTabWidget* m_tabs = nullptr;
    QListWidget* m_listaTablas = nullptr;
    QLabel* m_rutaTablas = nullptr;
    QLabel* m_tablaActual = nullptr;
    QMap<QString, QLabel*> m_detalles;
    TPaginaRespaldos* m_respaldos = nullptr;
    QListWidget* m_listaTransmision = nullptr;
    QLabel* m_tituloTransmision = nullptr;
    QLabel* m_carpetaTransmision = nullptr;
    QLabel* m_numeroTransmision = nullptr;
    QPushButton* m_reconstruir = nullptr;
};

}  // namespace sa::storeadmin
