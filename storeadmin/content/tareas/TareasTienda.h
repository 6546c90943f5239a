#pragma once
// TareasTienda: the tasks that turn a freshly created (or translated) store into a
// working one, the behaviour of the wizard's tasks page without its widgets: import
// the inventory, classify it, choose the price, set the freight, import the customers
// and transmit the store to the hosted web store.
//
// Each task starts a dialog that belongs elsewhere (DialogosTareas) or asks the main
// window (window messages, VentanaPrincipalTareas), reads whether it did something,
// marks its task done and unlocks the tasks that depend on it. A done task stays done
// (its label is bold); a task cancelled or doing nothing changes nothing.
//
// Unlocking. New store: inventory done -> classification and transmission enabled.
// Translation: inventory done -> prices; prices -> freight; freight -> customers;
// customers -> orders (shown in translation only); the orders' translation, whatever
// it found, enables the transmission. Classification is done when the
// main window answers WM_CLASIFICACION_TERMINADA with a non-zero result.
//
// Prices. When the price dialog says the products' prices must be read again, the
// store's Tienda.ini gets [TEMP] SOLO_INV = true and ErpSync is sent WM_SINCRONIZAR 1
// (an inventory-only round) with a bounded wait. ErpSync not running, or not answering
// within the wait, leaves the flag in Tienda.ini for its next round; the outcome is
// kept (UltimaSincronizacion) and a companion that never answered is logged.
//
// Transmission. WM_TRANSMITIR_TIENDA is posted to the main window with the store
// number and this page's window; WebSync answers WM_TRANSMISION_CANCELADA to that
// window, and the main window forwards WM_RESULTADO_TRANSMISION to it. A failed result
// makes the wizard closable again (AlHabilitarCancelar); a successful one asks the main
// window for the store's address and hands the store's name and addresses to the host
// (AlPublicar), which shows them. GUI thread only.

#include "ipc/Messages.h"
#include "tareas/MensajeCompanero.h"
#include "winipc/WindowMessages.h"

#include <QString>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace sa::storeadmin {

class TdtmPrincipal;
class VentanaPrincipalTareas;

enum class Tarea { Inventario, Clasificacion, Precios, Envio, Clientes, Transmision, Pedidos };
inline constexpr int kNumTareas = 7;

struct EstadoTarea {
    bool hecha = false;  // the label is bold
    bool habilitada = true;
    bool visible = true;
    bool operator==(const EstadoTarea&) const = default;
};

// The dialogs the tasks start. Each answers what the task needs to know.
class DialogosTareas {
public:
    virtual ~DialogosTareas() = default;
    // The ERP's multi-warehouse setting agrees with the store's (it may ask to
    // synchronize it); false: the import does not start.
    virtual bool VerificaMultialmacen() = 0;
    // The product import into category `categoria`: whether it imported at least one
    // product.
    virtual bool ImportaInventario(int categoria) = 0;
    // The price choice: nothing when cancelled; on OK whether the products' prices
    // must be read again from the ERP.
    virtual std::optional<bool> Precios(bool traduccion) = 0;
    // The freight dialog: whether it ended with OK.
    virtual bool EstableceEnvio() = 0;
    // The customer import: whether it imported at least one customer.
    virtual bool ImportaClientes() = 0;
    // Translation of a version-1.0 store, when the data is not imported from the ERP:
    // whether the inventory / the customers were translated; the orders' translation.
    virtual bool TraduceInventario() = 0;
    virtual bool TraduceClientes() = 0;
    virtual bool TraducePedidos() = 0;
};

// What page 5 shows after a successful first transmission.
struct TiendaEnInternet {
    QString nombre;          // NOMBRE_TIENDA
    QString direccion;       // the store's address (the example store's for store 0)
    QString administracion;  // the affiliate administration address
};

class TareasTienda {
public:
    TareasTienda(TdtmPrincipal& dtm, DialogosTareas& dialogos, VentanaPrincipalTareas& principal);

    // Showing the page (tshDecidirTareaShow): the store the tasks work on, the mode,
    // and this page's window (the answer address of the messages).
    void Inicia(int tienda, bool traduccion, sa::win::WindowHandle ventana);

    void btnImportarInventariosClick();
    void btnClasificarInventariosClick();
    void btnPreciosClick();
    void btnEstablecerEnviosClick();
    void btnImportarClientesClick();
    void btnTransmisionClick();
    void btnTraducirPedidosClick();

    // The page's window messages: WM_CLASIFICACION_TERMINADA, WM_RESULTADO_TRANSMISION,
    // WM_TRANSMISION_CANCELADA.
    std::int64_t Mensaje(const sa::win::Message& mensaje);

    const EstadoTarea& Estado(Tarea tarea) const {
        return m_estados[static_cast<std::size_t>(tarea)];
    }
    int Tienda() const { return m_tienda; }
    bool Traduccion() const { return m_traduccion; }
    sa::win::WindowHandle Ventana() const { return m_ventana; }
    int ClasificacionHecha() const { return m_clasificacion; }
    // The last inventory-only request to ErpSync (nothing before the first).
    const std::optional<RespuestaCompanero>& UltimaSincronizacion() const {
        return m_sincronizacion;
    }

    // Translation: whether the user chose to import the data from the ERP rather than
    // translate it.
    bool ImportarDeVaro = false;
    // Translation: asked before the inventory and the customers tasks whether to import
    // from the ERP (true) or translate (false); nothing: the user cancelled and the
    // task does nothing. Its answer becomes ImportarDeVaro.
    std::function<std::optional<bool>(Tarea tarea)> EligeOrigen;
    // The wait for ErpSync's answer.
    std::chrono::milliseconds EsperaCompanero = sa::win::kSendTimeout;

    // Called after every change of the state.
    std::function<void()> AlCambiar;
    // The wizard's close button: disabled while a translation transmits, enabled again
    // when a transmission failed.
    std::function<void(bool habilitado)> AlHabilitarCancelar;
    // Translation: asked before transmitting; false keeps the page as it is.
    std::function<bool()> ConfirmaTransmision;
    // The hourglass around the request to ErpSync.
    std::function<void(bool ocupado)> AlEsperar;
    // A successful transmission: the host shows page 5.
    std::function<void(const TiendaEnInternet&)> AlPublicar;

private:
    EstadoTarea& estado(Tarea tarea) { return m_estados[static_cast<std::size_t>(tarea)]; }
    void hecha(Tarea tarea);
    bool eligeOrigen(Tarea tarea);
    void cambio();
    int primeraCategoria();
    QString carpetaTienda();
    void pideSoloInventario();
    void resultadoTransmision(bool exito);

    TdtmPrincipal& m_dtm;
    DialogosTareas& m_dialogos;
    VentanaPrincipalTareas& m_principal;
    std::array<EstadoTarea, kNumTareas> m_estados{};
    int m_tienda = -1;
    bool m_traduccion = false;
    sa::win::WindowHandle m_ventana = 0;
    int m_clasificacion = 0;
    std::optional<RespuestaCompanero> m_sincronizacion;
};

}  // namespace sa::storeadmin
