#pragma once
// THiloMonitorVaro: the worker thread of one synchronization run.
//
// It walks the ten sets of the run's mask in their fixed order: customers (0,
// ClientesVaro.h), products (1, ProductosVaro.h), product lines (2), currencies (3),
// orders and payments (4, PedidosVaro.h), price policies (5), receivable concepts (6)
// (ReferenciasVaro.h), sellers (7, VendedoresVaro.h), tax schemes (8) and tax names (9)
// (EsquemasImpuestosVaro.h). The thread runs at idle priority with its own database
// session and connection on the store folder and its own change-log module bound to
// it; the ERP interface object is the form's, which leaves it alone while a run is
// under way.
//
// Stopping is cooperative: QThread's interruption request is tested before each set,
// again right before running it, and between the records of a walk. A set that fails
// is reported with its code (WM_ERROR_SINCRONIZACION's wParam) and the run goes on
// with the next set. A set that completes writes its stamp (Tienda.ini
// [TRAY_Mercalo_Varo] Fecha_..., through the INI class's locked write); the tax-scheme
// set only when it rebuilt its table. Every notice to the window thread goes through
// the Avisos callbacks, which the owner delivers on its own thread; the one box of a
// run (the tax-scheme table in use) goes through the message service, which hands it
// to the window thread. `Fin` is called once whenever the thread ends, whatever the
// reason.

#include "sincronizador/InterfazVaro.h"

#include <QThread>

#include <array>
#include <functional>

namespace sa::changelog {
class TdtmBitacora;
}
namespace sa::tabledb {
class Database;
}

namespace sa::erpsync {

// The notices of a run; called on the worker's thread.
struct AvisosHilo {
    std::function<void(int codigo)> Error;         // a set failed
    std::function<void(int tipo)> DatosCambiados;  // WM_DATOS_CAMBIADOS kind
    std::function<void()> Fin;                     // the run ended
    // WM_MOSTRAR_SINCRONIZADOR: bring the form forward before the worker's box.
    std::function<void()> MuestraSincronizador;
};

struct ConfiguracionHilo {
    QString dirTienda;        // the store folder
    QString carpetaPrograma;  // where STOREADMIN.Ini is
    std::array<bool, 10> mascara{};
    bool productosPermitidos = true;
    int numAlmacen = 0;
};

class THiloMonitorVaro : public QThread {
public:
    // Reads BUFFERVARO25 and VERSIONREAL from STOREADMIN.Ini before it starts.
    THiloMonitorVaro(ConfiguracionHilo configuracion, InterfazVaro& erp, AvisosHilo avisos);
    ~THiloMonitorVaro() override;

    // Starts at idle priority.
    void Inicia();
    // Asks it to stop and waits for it.
    void Detiene();

    bool Version30() const { return m_version30; }

    // The stamp keys of Tienda.ini by set.
    static const std::array<const char*, 10> kFechas;
    // The set codes reported on failure.
    static const std::array<int, 10> kCodigos;

protected:
    void run() override;

private:
    bool detener() const { return isInterruptionRequested(); }
    // Runs set k; answers whether its stamp is written.
    bool sincroniza(int set, sa::tabledb::Database& tienda, sa::changelog::TdtmBitacora& bitacora);
    void sincronizaPedidos(sa::tabledb::Database& tienda, sa::changelog::TdtmBitacora& bitacora);
    void sincronizaInventario(sa::tabledb::Database& tienda, sa::changelog::TdtmBitacora& bitacora);

    ConfiguracionHilo m_config;
    InterfazVaro& m_erp;
    AvisosHilo m_avisos;
    bool m_bufferVaro25 = false;
    bool m_version30 = false;
    // VERSIONREAL begins with a digit above '2': customers carry seller and retention.
    bool m_clientesConVendedor = false;
};

}  // namespace sa::erpsync
