#pragma once
// TFrmWebSync: WebSync's one main window, hidden at rest behind its tray icon. It
// follows the store StoreAdmin has open (the open-store record "MemCompartida" and the
// window messages of ipc/Messages.h), binds the transmission library
// (LibreriaTransmision.h), keeps the day's transmission log, and runs the transmission:
// the password question, the station lock, the compaction of the transmission tables,
// the five numbered library steps, the status line StoreAdmin shows and the messages
// that tell StoreAdmin what changed.
//
// Layout: window 1 of the process's message endpoint is this form and slot 2 of the
// handle table "MemHandles" holds the process id from start-up to the end; the progress
// window has a number of its own. The status line at offset 2725 of the open-store
// record is written only here, and only those bytes (OpenStoreBlock::writeWebSyncStatus).
// The day's log is <base>tiendas/tienda<n>/log/transmision-dd-mm-yyyy.log.
//
// Invariants:
// - one run at a time: a request during a run or a monitor poll beeps; the run holds
//   the station lock of the store folder from before its first library step to its
//   ending, and its ending always runs (commands enabled again, StoreAdmin told,
//   lock released when this station holds it);
// - the change-log rebuild that StoreAdmin asks for ("TODO" of Tienda.ini) is cleared
//   only when the rebuild succeeded, so a failed rebuild is tried again by the next run
//   and no change is ever sent from a partial log;
// - no password and no request block is ever written to the log;
// - the web-order monitor polls on its timer (the interval of the settings) while a
//   store is open and no transmission runs; a poll that fails shows the failure in the
//   monitor field and writes it to the log once, never a box, so that a failure that
//   lasts does not bring a box up at every tick;
// - settings accepted while a transmission runs are kept and applied when it ends.
//
// Seams for tests: what goes to StoreAdmin's window goes through Servicios::storeAdmin
// (by default the window of slot 0), the online test through Servicios::enLinea, the
// station's name through Servicios::estacion.

#include "transmisor/ConfiguracionWebSync.h"
#include "transmisor/LibreriaTransmision.h"
#include "transmisor/TfrmConfigurar.h"
#include "transmisor/TfrmContrasena.h"
#include "trayicon/TBIcn.h"
#include "webstore/Bloque.h"
#include "winipc/WindowMessages.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class QAction;

namespace sa::storeadmin {
class HandleTable;
class OpenStoreBlock;
struct OpenStoreRecord;
}  // namespace sa::storeadmin
namespace sa::win {
class IniFile;
}

namespace sa::websync {

class TfrmProgreso;

inline constexpr int kAyudaWebSync = 96;
inline const QString kTituloWebSync = QStringLiteral("Transmisión a la tienda virtual");

class TFrmWebSync : public QDialog {
public:
    struct Servicios {
        // A message to StoreAdmin's main window: posted (`envia` false) or sent. Empty:
        // to the window of slot 0.
        std::function<void(std::uint32_t mensaje, std::uint64_t w, std::int64_t l, bool envia)>
            storeAdmin;
        // Whether the transmission server can be reached. Empty: a local web store
        // folder always can; anything else needs a network interface that is up.
        std::function<bool()> enLinea;
        // This station's name in the station lock. Empty: the host name.
        QString estacion;
    };

    // `carpetaPrograma`: WebSync's own folder (the library's folder when the record
    // names no base folder). The form takes window 1 of the process's message endpoint
    // (which must exist) and slot 2 of the handle table; `tray` is the icon's backend.
    TFrmWebSync(const QString& carpetaPrograma, std::unique_ptr<sa::tray::TrayBackend> tray,
                Servicios servicios = {}, QWidget* parent = nullptr);
    ~TFrmWebSync() override;

    std::int64_t Mensaje(const sa::win::Message& message);

    // Start-up (WM_INICIAR_TRANSMISOR, once).
    void IniciaTransmisor();
    void TiendaAbierta();
    void TiendaCerrada();
    void LeeMemoriaCompartida();
    void LeeDatosTienda();
    void EscribeLog(const QString& texto);
    QString RutaLog() const;
    // The first row of `consulta` on the database of `carpeta` as "name=value" CR LF
    // lines, empty when there is none; a failure is logged and thrown.
    QString ConsultaBD(const QString& carpeta, const QString& consulta);
    // One statement with bound values; false after logging when it fails.
    bool EjecutaSentencia(const QString& carpeta, const QString& sentencia,
                          const QVariantMap& valores = {});
    bool BorraTemporales(const QString& carpeta);
    void CargaLibreriaTransmision();

    // The transmission run and its entries.
    void Transmite();
    void EnviarPrecios();
    void EnviarPlantillas();
    void ReiniciarTienda();
    // WM_RECIBIR_PLANTILLAS.
    void RecibePlantillas();
    // WM_CAMBIAR_CONTRASENA: whether a dialog was due; the answer is in
    // Contrasena().pendiente.
    void CambiarContrasena(std::uint64_t solicitud, std::int64_t claveExiste);
    // One poll of the web-order monitor; its failures end up in the monitor field and
    // the log, none escapes.
    void Timer1Timer();
    // "C&onfigurar...": the settings dialog, modal, or in front when already shown.
    void Configurar();
    // Settings accepted in the dialog: applied now, or when the running transmission
    // ends. Watching on (with the transmit command enabled) sets the timer's interval
    // and polls at once; off shows "desactivado".
    void AplicaAjustes(const AjustesWebSync& ajustes);
    // "&Información ...": the window in front, or the password dialog when visible.
    void VerInformacion();
    void Salir();

    // The compaction of the transmission tables: empty on success, else the failure.
    QString CompactaTablasEnvio(const QString& carpetaDiccionario, const QString& alias,
                                const QString& carpetaEnvio);

    // State, for tests.
    bool Transmitiendo() const { return m_transmitiendo; }
    bool Monitoreando() const { return m_monitoreando; }
    bool MostrarAvance() const { return m_mostrarAvance; }
    void SetMostrarAvance(bool valor) { m_mostrarAvance = valor; }
    const EstadoContrasena& Contrasena() const { return m_contrasena; }
    const AjustesWebSync& Ajustes() const { return m_ajustes; }
    bool HayAjustesPendientes() const { return m_ajustesPendientes.has_value(); }
    TfrmConfigurar& DialogoConfigurar() { return *m_configurar; }
    const QTimer* Timer1() const { return m_timer1; }
    TfrmProgreso& Progreso() { return *m_progreso; }
    TfrmContrasena& DialogoContrasena() { return *m_dlgContrasena; }
    LibreriaTransmision& Libreria() { return m_libreria; }
    sa::tray::TTrayBarIcon& Tray() { return *m_tray; }
    QPushButton* btnSincronizar() const { return m_btnSincronizar; }
    QPushButton* btnConfigurar() const { return m_btnConfigurar; }
    QPushButton* btnComprobar() const { return m_btnComprobar; }
    QPushButton* btnEnvPlant() const { return m_btnEnvPlant; }
    QPushButton* btnEnvPrec() const { return m_btnEnvPrec; }
    QPushButton* btnRecibirPlant() const { return m_btnRecibirPlant; }
    QLineEdit* txtMonitoreo() const { return m_txtMonitoreo; }
    QLineEdit* txtClaveT() const { return m_txtClaveT; }
    QLineEdit* txtNombreT() const { return m_txtNombreT; }
    QLabel* lblUrl() const { return m_lblUrl; }
    QLabel* lblMensaje() const { return m_lblMensaje; }
    QMenu* PopupMenu() const { return m_popup; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;
    void showEvent(QShowEvent* event) override;

private:
    struct Paso;
    void construyeControles();
    void construyeTray();
    void habilitaTransmision(bool habilitado);
    void muestraIcono(bool mostrar);
    bool enLinea() const;
    int ultimoCuadro() const;
    void aStoreAdmin(std::uint32_t mensaje, std::uint64_t w = 0, std::int64_t l = 0,
                     bool envia = false);
    void ponEstado(const QString& texto, int paso);
    void pasoTraduce(const QString& seccion, const QString& llave, const QString& valor);
    void pasoTraduceBool(const QString& seccion, const QString& llave, bool valor);
    bool traduceBool(const QString& seccion, const QString& llave) const;
    bool reconstruyeBitacoras();
    void aplicaAjustes(const AjustesWebSync& ajustes, bool sondea);
    void fallaMonitoreo(const QString& texto);
    void transmisionAutomatica(const webstore::Bloque& respuesta, int pedidos);
    bool borraRegistros();
    void ejecutaRun();
    QString bloqueAfiliado(const QVariantMap& fila) const;
    QString lineaHandle() const;
    QString lineaRutaTienda() const;
    QString carpetaTiendas() const;  // <base>tiendas, in the case it is spelt on disk
    // The open store's folder (its DIR_LOCAL once read; before, the folder its number
    // names: <base>tiendas/tienda<n>, and for the lock <stores folder>/tienda<n>).
    QString carpetaPropia() const;  // DIR_LOCAL of the open store, or empty
    QString carpetaTienda() const;
    QString carpetaBloqueo() const;
    // The store's "remember the password" setting; nothing when it cannot be read (the
    // failure is logged).
    std::optional<QString> leeRecordarContrasena();
    QVariantMap leeFila(const QString& prefijo);
    void escribeFila(const QString& prefijo, const QVariantMap& valores);
    // A password the web store gave back for the one pending: held and stored
    // (scrambled) in the store's row, the pending one cleared.
    void guardaContrasenaNueva(const QString& prefijo, const QString& nueva);
    // A password changed on the web, seen by the monitor: held and stored (scrambled)
    // in the store's row, where every later run and a restarted WebSync read it; a
    // change the user has pending stays pending.
    void guardaContrasenaDelWeb(const QString& nueva);

    // The steps.
    void IntentaConexion();
    void ObtenResultados(webstore::Bloque& bloque);
    // The web store's figures for the open store (step 2's reply) into the information
    // window; they belong to that store and are cleared when another is open.
    void MuestraResultados();
    void ponMensaje(const QString& mensaje);
    // Forgets the open store's data and empties its labels.
    void olvidaDatosTienda();
    void RecibePaquete();
    void ArmaPaquete();
    void TransmitePaquete();
    void PidePlantillas();

    QString m_carpetaPrograma;
    Servicios m_servicios;
    std::unique_ptr<sa::storeadmin::HandleTable> m_handles;
    std::unique_ptr<sa::storeadmin::OpenStoreBlock> m_memoria;
    std::unique_ptr<sa::storeadmin::OpenStoreRecord> m_registro;
    std::unique_ptr<sa::tray::TTrayBarIcon> m_tray;
    LibreriaTransmision m_libreria;
    std::unique_ptr<TfrmProgreso> m_progreso;
    std::unique_ptr<TfrmContrasena> m_dlgContrasena;
    std::unique_ptr<TfrmConfigurar> m_configurar;
    std::unique_ptr<sa::win::IniFile> m_traduce;

    // Store data.
    EstadoContrasena m_contrasena;
    QString m_servcomm;
    QString m_puerto;
    QString m_cveTienda;
    QString m_mensajeDe;  // the store whose figures lblMensaje shows
    QString m_nombreTienda;
    QString m_moneda;
    QString m_simbolo;
    QString m_descMoneda;
    QString m_dirLocal;
    int m_dirLocalDe = -1;  // the store number m_dirLocal was read for
    sa::win::WindowHandle m_ventanaStoreAdmin = 0;

    // Flags.
    bool m_iniciado = false;
    bool m_transmitiendo = false;
    bool m_consultando = false;
    bool m_monitoreando = false;
    bool m_mostrarAvance = true;
    bool m_enviaTodo = false;
    bool m_soloPrecios = false;
    bool m_primeraConexion = true;    // the next connection is the first since start-up
    bool m_conectoEnCorrida = false;  // step 1 connected in this run
    bool m_conectoEnProceso = false;  // a step 1 connected in this process
    bool m_derechoConsulta = false;
    int m_resultado = 0;
    QString m_mov;
    // Why web orders stayed on the web store (step 3): the run still sends the store's
    // changes and then ends as failed with this text.
    QString m_pedidosRechazados;
    QString m_dirTraduccion;
    std::int64_t m_ventanaCancelacion = 0;
    QString m_sufijoDia;
    // The settings in effect, and those accepted during a run.
    AjustesWebSync m_ajustes;
    std::optional<AjustesWebSync> m_ajustesPendientes;
    // Counts the changes of the monitoring flag by the settings or a closed store: a
    // poll (or "Co&nsultar") restores the flag at its end only when none came meanwhile,
    // e.g. during the transmission the poll started.
    unsigned m_cambiosMonitoreo = 0;
    // The failure the monitor last wrote to the log; cleared by a poll that works.
    QString m_fallaMonitoreo;

    QLineEdit* m_txtMonitoreo = nullptr;
    QLineEdit* m_txtClaveT = nullptr;
    QLineEdit* m_txtNombreT = nullptr;
    QLabel* m_lblDireccion = nullptr;
    QLabel* m_lblUrl = nullptr;
    QLabel* m_lblMensaje = nullptr;
    QPushButton* m_btnEnvPlant = nullptr;
    QPushButton* m_btnEnvPrec = nullptr;
    QPushButton* m_btnReiniciarTiend = nullptr;
    QPushButton* m_btnRecibirPlant = nullptr;
    QPushButton* m_btnComprobar = nullptr;
    QPushButton* m_btnSincronizar = nullptr;
    QPushButton* m_btnConfigurar = nullptr;
    QPushButton* m_btnEstado = nullptr;
    QPushButton* m_button1 = nullptr;
    QMenu* m_popup = nullptr;
    QAction* m_transmitir1 = nullptr;
    QAction* m_configurar1 = nullptr;
    QTimer* m_timer1 = nullptr;
};

}  // namespace sa::websync
