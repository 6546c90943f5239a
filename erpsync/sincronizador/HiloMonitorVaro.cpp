// The worker thread of a run (see HiloMonitorVaro.h).
#include "sincronizador/HiloMonitorVaro.h"

#include "changelog/MBitacora.h"
#include "settings/StoreAdminIni.h"
#include "settings/TiendaIni.h"
#include "sincronizador/ClientesVaro.h"
#include "sincronizador/EsquemasImpuestosVaro.h"
#include "sincronizador/PedidosVaro.h"
#include "sincronizador/ProductosVaro.h"
#include "sincronizador/ReferenciasVaro.h"
#include "sincronizador/VendedoresVaro.h"
#include "tabledb/TableDb.h"

#include <QDateTime>
#include <QLocale>

namespace sa::erpsync {

using sa::tabledb::Database;

// Runs the marked sets one after another on a thread of its own, with its own session on the
// store. run() walks the mask in order, sincroniza() hands each set to the class that does the
// work, and a finished set gets its time written to Tienda.ini under its kFechas key. Failures and
// data changes go out through the callbacks, which are called on this thread, and Fin closes each
// run. Mask, kFechas, kCodigos and the Set values share one index, so they must keep the same
// order.
const std::array<const char*, 10> THiloMonitorVaro::kFechas = {
    "Fecha_Clientes",         "Fecha_Inventarios",        "Fecha_Lineas",    "Fecha_Monedas",
    "Fecha_Pedidos",          "Fecha_Politicas",          "Fecha_ConcepCxC", "Fecha_Vendedores",
    "Fecha_EsquemaImpuestos", "Fecha_DecripcionImpuestos"};
// The code passed to the Error notice, by set: a failure in orders (set 4) reports 1, one in tax
// descriptions (set 9) reports 30. Code 0 is kept for a run that fails as a whole.
const std::array<int, 10> THiloMonitorVaro::kCodigos = {3, 4, 8, 9, 1, 7, 10, 6, 13, 30};

namespace {
// The sets in the order of the mask.
enum Set {
    // These values are compared with the loop index of run(), so a set moved here must move in the
    // mask and both tables too.
    kSetClientes,
    kSetProductos,
    kSetLineas,
    kSetMonedas,
    kSetPedidos,
    kSetPoliticas,
    kSetConceptos,
    kSetVendedores,
    kSetEsquemas,
    kSetDescripcionImpuestos,
};
// WM_DATOS_CAMBIADOS kinds.
constexpr int kDatosPedidos = 1;
// A numbering apart from kCodigos: clients are 2 here but 3 as an error code.
constexpr int kDatosClientes = 2;
constexpr int kDatosProductos = 4;
constexpr int kDatosVendedores = 5;

// Time format and month name follow the system locale, so the stamp is text for display;
// LeerFechasIni puts it in the list as it stands.
QString estampa() {
    const QDateTime ahora = QDateTime::currentDateTime();
    const QLocale local;
    return local.toString(ahora.time(), QLocale::ShortFormat) + u' ' +
           local.toString(ahora.date(), QStringLiteral("dd/MMM/yyyy"));
}
}  // namespace

// erp is held by reference and must outlive the thread. The settings are read here, before the
// thread starts, and stay fixed for the run.
THiloMonitorVaro::THiloMonitorVaro(ConfiguracionHilo configuracion, InterfazVaro& erp,
                                   AvisosHilo avisos)
    : m_config(std::move(configuracion)), m_erp(erp), m_avisos(std::move(avisos)) {
    try {
        const sa::storeadmin::StoreAdminIni ini(m_config.carpetaPrograma);
        m_bufferVaro25 = ini.BufferVaro25();
        const QString version = ini.VersionReal();
        m_version30 = version.startsWith(u'3');
        // Compares the first character only: "3..." sets both flags, "4..." sets this one but not
        // m_version30, and "2..." sets neither.
        m_clientesConVendedor =
            !version.isEmpty() && version.front() > u'2' && version.front() <= u'9';
    } catch (const std::exception&) {
        // Unreadable settings count as all false, so sets 7 to 9 are not held back and orders take
        // the methods without the 30 suffix.
        m_bufferVaro25 = false;
        m_version30 = false;
        m_clientesConVendedor = false;
    }
}

THiloMonitorVaro::~THiloMonitorVaro() {
    Detiene();
}

void THiloMonitorVaro::Inicia() {
    start(QThread::IdlePriority);
}

// Waits without limit and serves no events, so a worker waiting for a box on the calling thread
// would block it; TForm1::detieneHilo therefore ends the thread first and destroys the object
// afterwards.
void THiloMonitorVaro::Detiene() {
    requestInterruption();
    wait();
}

void THiloMonitorVaro::run() {
    try {
        // The worker's own session and connection on the store.
        sa::tabledb::Session sesion(QStringLiteral("HiloMonitorVaro"));
        // 15 retries 100 ms apart let a lock held by another station last about 1.5 seconds before
        // the operation fails.
        sesion.setLockRetries({15, std::chrono::milliseconds(100)});
        Database tienda(sesion, m_config.dirTienda);
        sa::changelog::TdtmBitacora bitacora(tienda);
        // Outside the per-set try: if this fails no set runs and the run reports code 0.
        bitacora.AbreBitacoras();

        for (int k = 0; k < 10; ++k) {
            if (detener())
                break;
            if (!m_config.mascara[static_cast<std::size_t>(k)])
                continue;
            if (k == 1 && !m_config.productosPermitidos)
                continue;
            if (k >= 7 && m_bufferVaro25)
                continue;
            if (detener())
                break;
            try {
                // False leaves the set's earlier time in place. The stamp is inside the same try,
                // so failing to write it is reported under the set's code as well.
                if (!sincroniza(k, tienda, bitacora))
                    continue;
                sa::storeadmin::TiendaIni(m_config.dirTienda)
                    .ini()
                    .writeString(QStringLiteral("TRAY_Mercalo_Varo"),
                                 QString::fromLatin1(kFechas[static_cast<std::size_t>(k)]),
                                 estampa());
            } catch (const std::exception&) {
                // The loop goes on after a failure, so one bad set does not keep the later ones
                // from running.
                if (m_avisos.Error)
                    m_avisos.Error(kCodigos[static_cast<std::size_t>(k)]);
            }
        }
        bitacora.CierraBitacoras();
    } catch (const std::exception&) {
        // The store could not be opened on this thread: the run reports the general
        // failure.
        if (m_avisos.Error)
            m_avisos.Error(0);
    }
    // Sent after success, stop or failure alike, since the form frees its lock on it. The session
    // and the store connection are already closed here, as they belong to the block above.
    if (m_avisos.Fin)
        m_avisos.Fin();
}

bool THiloMonitorVaro::sincroniza(int set, Database& tienda,
                                  sa::changelog::TdtmBitacora& bitacora) {
    const auto detiene = [this] { return detener(); };
    // The data notice goes out only when the set reports a change.
    const auto avisa = [this](bool cambio, int tipo) {
        if (cambio && m_avisos.DatosCambiados)
            m_avisos.DatosCambiados(tipo);
    };
    ReferenciasVaro referencias(tienda, bitacora, m_erp, detiene);
    switch (set) {
        case kSetClientes: {
            ClientesVaro clientes(tienda, bitacora, m_erp, m_config.dirTienda,
                                  m_clientesConVendedor, detiene);
            avisa(clientes.SincronizaClientes(), kDatosClientes);
            return true;
        }
        case kSetProductos:
            sincronizaInventario(tienda, bitacora);
            return true;
        case kSetLineas:
            referencias.SincronizaLineas();
            return true;
        case kSetMonedas:
            referencias.SincronizaMonedas();
            return true;
        case kSetPedidos:
            sincronizaPedidos(tienda, bitacora);
            return true;
        case kSetPoliticas:
            referencias.SincronizaPoliticas();
            return true;
        case kSetConceptos:
            referencias.SincronizaConceptosCxC();
            return true;
        case kSetVendedores: {
            VendedoresVaro vendedores(tienda, bitacora, m_erp, detiene);
            avisa(vendedores.SincronizaVendedores(), kDatosVendedores);
            return true;
        }
        case kSetEsquemas:
            // The result is passed on, so this set can finish without a new time. The callback
            // lets it bring the form up before it asks the user something.
            return EsquemasImpuestosVaro(tienda, bitacora, m_erp, detiene,
                                         m_avisos.MuestraSincronizador)
                .SincronizaEsquemasImpuestos();
        case kSetDescripcionImpuestos:
            EsquemasImpuestosVaro(tienda, bitacora, m_erp, detiene, m_avisos.MuestraSincronizador)
                .SincronizaDescripcionImpuestos();
            return true;
        default:
            return false;
    }
}

// Order states go first, then payments, with a check for a stop in between. Each step sends its
// own notice, so one run can send kind 1 twice.
void THiloMonitorVaro::sincronizaPedidos(Database& tienda, sa::changelog::TdtmBitacora& bitacora) {
    PedidosVaro set(tienda, bitacora, m_erp, [this] { return detener(); });
    const bool estados = m_version30 ? set.SincronizaPedidos30() : set.SincronizaPedidos();
    if (estados && m_avisos.DatosCambiados)
        m_avisos.DatosCambiados(kDatosPedidos);
    if (detener())
        return;
    const bool pagos = m_version30 ? set.SincronizaPagos30() : set.SincronizaPagos();
    if (pagos && m_avisos.DatosCambiados)
        m_avisos.DatosCambiados(kDatosPedidos);
}

void THiloMonitorVaro::sincronizaInventario(Database& tienda,
                                            sa::changelog::TdtmBitacora& bitacora) {
    // numAlmacen is 0 when the form could not read a warehouse from the configuration table.
    ProductosVaro set(tienda, bitacora, m_erp, m_config.dirTienda, m_config.numAlmacen,
                      [this] { return detener(); });
    if (set.SincronizaInventario() && m_avisos.DatosCambiados)
        m_avisos.DatosCambiados(kDatosProductos);
}

}  // namespace sa::erpsync
