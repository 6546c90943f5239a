#include "posteo/GrabaPago.h"

#include <cmath>
#include <cstring>
#include <optional>

#include "changelog/MBitacora.h"
#include "interfaz/Interfaz.h"
#include "messages/MessageService.h"
#include "posteo/DatosTienda.h"
#include "posteo/PosteosVaro.h"
#include "posteo/RegistrosVaro.h"
#include "principal/MPrincipal.h"
#include "redondeo/Matematicas.h"
#include "tabledb/TableDb.h"

namespace sa::storeadmin {

using sa::tabledb::Table;

namespace {

std::chrono::year_month_day fecha(const QDate& d) {
    return std::chrono::year_month_day{std::chrono::year{d.year()},
                                       std::chrono::month{static_cast<unsigned>(d.month())},
                                       std::chrono::day{static_cast<unsigned>(d.day())}};
}

// The exchange rate of the ERP currency whose number is `moneda`, from the ERP's
// currency file; nothing when the file cannot be opened (after the box) or has no
// such currency.
std::optional<float> tipoCambioVaro(TInterfaz& erp, const QString& moneda) {
    std::optional<float> tasa;
    erp.setArchivo(9);
    bool abierto = false;
    try {
        abierto = erp.AbreArchivo();
    } catch (const InterfazError&) {
        sa::ui::showError(QString::fromUtf8(posteo::kSinMonedas));
        return std::nullopt;
    }
    if (abierto) {
        erp.Primero();
        do {
            const char* r = erp.LeeRegistro();
            if (r == nullptr)
                break;
            if (QString::fromLatin1(r, 2).trimmed() == moneda.trimmed()) {
                tasa = campo::LeeFlotante(r, 26);
                break;
            }
        } while (erp.Siguiente());
    }
    erp.CierraArchivo();
    return tasa;
}

constexpr int kCobrado = 1;

// Gives the order row's lock back at the end: it was changed only when the result
// was posted.
struct LiberaPedido {
    Table& pedidos;
    ~LiberaPedido() {
        try {
            if (pedidos.state() == sa::tabledb::TableState::Edit)
                pedidos.cancel();
        } catch (...) {
        }
    }
};

// A receivable movement of this customer on this invoice with this amount, dated
// `dia`: the one an earlier attempt wrote. A read that fails throws.
bool buscaMovimientoEnVaro(TInterfaz& erp, const MovCxC& m, std::chrono::year_month_day dia) {
    bool encontrado = false;
    MovCxC fechaBuscada{};
    campo::Fecha(fechaBuscada.data(), 40, dia);
    erp.setArchivo(5);
    if (erp.AbreArchivo()) {
        erp.Primero();
        do {
            const char* r = erp.LeeRegistro();
            if (r == nullptr)
                break;
            if (std::memcmp(r, m.data(), 5) == 0 && r[6] == m[6] &&
                std::memcmp(r + 23, m.data() + 23, 9) == 0 &&
                std::memcmp(r + 40, fechaBuscada.data() + 40, 3) == 0 &&
                Igual2Dec(campo::LeeDoble(r, 32), campo::LeeDoble(m.data(), 32))) {
                encontrado = true;
                break;
            }
        } while (erp.Siguiente());
    }
    erp.CierraArchivo();
    return encontrado;
}

}  // namespace

int GrabaPagoVaro(sa::tabledb::Database& registro, sa::tabledb::Database& tienda, int numTienda,
                  const QString& pedido, double importe, sa::tabledb::Currency tipoCambio,
                  const QString& moneda, const std::function<void()>& verifica) {
    Table pedidos(tienda, QStringLiteral("PEDIDOS"));
    Table pagos(tienda, QStringLiteral("PAGOS"));
    Table tiendas(registro, QStringLiteral("TIENDAS"));
    pedidos.open();
    pagos.open();
    if (!pedidos.findKey({pedido}) || !pagos.findKey({pedido}))
        return -1;
    const TiendaVaro datos = LeeTiendaVaro(tiendas, numTienda);
    auto valor = [&](const char* campo) { return pedidos.field(QLatin1String(campo)); };

    MovCxC m;
    IniciaMovCxCVaro(m);
    const QString cliente = valor("CVE_CLIENTE").asString();
    campo::Clave(m.data(), 0, 5, cliente.toStdString());
    m[5] = 'A';
    m[6] = static_cast<char>(pagos.field(QStringLiteral("CVE_CXC")).asInteger());
    const std::string factura = Recorta(valor("CVE_FACTURA").asString());
    campo::TextoDerecha(m.data(), 7, 7, factura);
    campo::Clave(m.data(), 14, 9, valor("CVE_DOC").asString().toStdString());
    campo::TextoDerecha(m.data(), 23, 9, factura);
    campo::Doble(m.data(), 32, importe);
    campo::Fecha(m.data(), 40, Hoy());
    campo::Fecha(m.data(), 43, Hoy());
    campo::Flotante(m.data(), 56, 0.0f);
    const bool mostrador = cliente.trimmed() == QStringLiteral("MOSTR");
    const QString vendedor = (!mostrador && datos.venPedCli) || (mostrador && datos.venPedVis)
                                 ? datos.cveVendedor
                                 : valor("CVE_VEND").asString();
    campo::Clave(m.data(), 60, 5, vendedor.toStdString());
    campo::TextoDerecha(m.data(), 65, 2, Recorta(moneda));
    m[79] = 'S';
    const double tasa = tipoCambio.toDouble();
    campo::Flotante(m.data(), 67, static_cast<float>(tasa));
    // An invoice without a rate (0) counts as one at 1, as the payments window shows
    // it: the ERP takes this amount for the movement's, and an infinite one would
    // become the customer's balance.
    campo::Doble(m.data(), 71, tasa > 0.0 ? importe / tasa : importe);

    TInterfaz& erp = AseguraInterfaz(datos.empresa, datos.dirExeVaro, datos.dirBdVaro);
    TPosteosVaro marca(tienda, QString::fromLatin1(posteo::kPago), pedido);

    // The order row is held from here to the store's result, so that no other station
    // holds it when the credit is already in the ERP.
    try {
        pedidos.edit();
    } catch (const sa::tabledb::RecordLockedError&) {
        throw EUsuarioRed(posteo::kRegistroBloqueado);
    }
    LiberaPedido libera{pedidos};
    // The store's result: the order collected and logged, and the mark removed, in one
    // transaction.
    auto cobrado = [&] {
        sa::changelog::TdtmBitacora bitacora(tienda);
        bitacora.tblPedido().open();
        sa::tabledb::Transaction tx(tienda);
        pedidos.setValue(QStringLiteral("COBRADO"), kCobrado);
        pedidos.post();
        bitacora.RegistraPedido(pedido, '*');
        marca.Termina();
        tx.commit();
    };

    if (const std::optional<PosteoPendiente> pendiente = marca.Pendiente()) {
        if (buscaMovimientoEnVaro(erp, m, fecha(pendiente->inicio.date()))) {
            cobrado();
            return 0;
        }
        marca.Descarta();
    }

    // Checked with the order held, so that nothing the check saw changes before the
    // write: another station recording this payment waits for the order.
    if (verifica)
        verifica();
    marca.Inicia();
    int resultado = 0;
    if (AntesDeEscrituraErp())
        AntesDeEscrituraErp()();
    bool grabado = GrabaMovCxCVaro(datos.empresa, datos.dirExeVaro, datos.dirBdVaro, m, resultado);
    while (!grabado && resultado == ERPLINK_ERR_RATE) {
        // The currency's rate changed in the ERP: take it from there and write again,
        // once per refusal; a rate that does not change ends it.
        const std::optional<float> nueva = tipoCambioVaro(erp, moneda);
        if (!nueva || *nueva == campo::LeeFlotante(m.data(), 67))
            break;
        campo::Flotante(m.data(), 67, *nueva);
        if (AntesDeEscrituraErp())
            AntesDeEscrituraErp()();
        grabado = GrabaMovCxCVaro(datos.empresa, datos.dirExeVaro, datos.dirBdVaro, m, resultado);
    }
    if (!grabado) {
        marca.Descarta();
        return resultado;
    }
    if (TrasEscrituraErp())
        TrasEscrituraErp()();
    cobrado();
    return 0;
}

int GrabaPagoVaro(TdtmPrincipal& principal, int numTienda, const QString& pedido, double importe,
                  sa::tabledb::Currency tipoCambio, const QString& moneda,
                  const std::function<void()>& verifica) {
    if (principal.BDStoreAdmin() == nullptr || principal.BDStoreAdminTiendas() == nullptr)
        return -1;
    return GrabaPagoVaro(*principal.BDStoreAdmin(), *principal.BDStoreAdminTiendas(), numTienda,
                         pedido, importe, tipoCambio, moneda, verifica);
}

}  // namespace sa::storeadmin
