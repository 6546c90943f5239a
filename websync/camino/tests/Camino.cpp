#include "Camino.h"

#include "erpfixture/ErpFixture.h"
#include "erpfixture/SalesDocuments.h"
#include "interfaz/Interfaz.h"
#include "ipc/SharedRecords.h"
#include "mkinstall/DemoStep.h"
#include "mkinstall/Installation.h"
#include "posteo/GrabaPedido.h"
#include "posteo/PosteosVaro.h"
#include "sincronizador/HiloMonitorVaro.h"
#include "sincronizador/InterfazErp.h"
#include "tabledb/TableDb.h"
#include "testsupport/TestSupport.h"
#include "webstore/WebStore.h"

#include <QDate>

#include <cstring>
#include <mutex>
#include <stdexcept>

namespace fs = std::filesystem;
using namespace sa::tabledb;

namespace camino {

namespace {

// The order key as the ERP header carries it: "%7.7s" of the trimmed key.
std::string clave7(const QString& pedido) {
    return pedido.trimmed().left(7).rightJustified(7, u' ').toStdString();
}

}  // namespace

void creaInstalacion(const Instalacion& i) {
    sa::install::Options o{i.raiz, sa::test::buildBinDir(), sa::install::defaultDataDir(), false};
    sa::install::buildInstallation(o);
    sa::install::Report r;
    sa::install::writeDemoStore(o, r);
}

QString colocaPedido(const Instalacion& i) {
    const sa::erpfixture::Product& p = sa::erpfixture::fixtureProducts().at(0);
    sa::webstore::PedidoWeb pedido;
    const QString hoy = QDate::currentDate().toString(Qt::ISODate);
    pedido.encabezado.set(QStringLiteral("CVE_CLIENTE"), QStringLiteral("    1"));
    pedido.encabezado.set(QStringLiteral("FECHA_ELAB"), hoy);
    pedido.encabezado.set(QStringLiteral("SUBTOTAL"), QStringLiteral("45.00"));
    pedido.encabezado.set(QStringLiteral("IVA"), QStringLiteral("7.20"));
    pedido.encabezado.set(QStringLiteral("TOTAL"), QStringLiteral("52.20"));
    pedido.encabezado.set(QStringLiteral("SALDO"), QStringLiteral("52.20"));
    pedido.encabezado.set(QStringLiteral("CVE_MONEDA"), QStringLiteral("1"));
    pedido.encabezado.set(QStringLiteral("TCAMBIO"), QStringLiteral("1"));
    sa::webstore::Bloque partida;
    partida.set(QStringLiteral("CVE_PRODUCTO"), QString::fromStdString(p.key));
    partida.set(QStringLiteral("CANTIDAD"), QStringLiteral("1"));
    partida.set(QStringLiteral("COSTO"), QStringLiteral("45.00"));
    partida.set(QStringLiteral("IMPUESTO_4"), QStringLiteral("16"));
    partida.set(QStringLiteral("IMP4APLICA_A"), QStringLiteral("1"));
    pedido.partidas << partida;
    sa::webstore::Bloque pago;
    pago.set(QStringLiteral("CVE_TPAGO"), QStringLiteral("1"));
    pago.set(QStringLiteral("MONTO"), QStringLiteral("52.20"));
    pago.set(QStringLiteral("FECHA"), hoy);
    pedido.pagos << pago;
    sa::webstore::WebStore web(Instalacion::q(i.web()));
    return web.colocaPedido(QLatin1String(kAfiliado), pedido);
}

int postea(const Instalacion& i, const QString& pedido, const std::function<void()>& trasEscritura,
           const std::function<void()>& despues) {
    // As the orders frame: only a new order is offered for recording.
    if (campoPedido(i, pedido, "CVE_ESTATUS").toInt() != 1)
        return 0;
    sa::storeadmin::TrasEscrituraErp() = trasEscritura;
    QString mensaje;
    int r = -1;
    try {
        r = sa::storeadmin::GrabaPedidoVaro(kTienda, pedido, Instalacion::q(i.tiendas()),
                                            Instalacion::q(i.tienda()), mensaje, false);
    } catch (...) {
        sa::storeadmin::Interfaz.reset();
        throw;
    }
    // The posting keeps the program's ERP connection; the ERP files are left alone
    // for the next step, which may rewrite them.
    sa::storeadmin::Interfaz.reset();
    if (r == 0 && despues)
        despues();
    return r;
}

void factura(const Instalacion& i, const QString& documento) {
    const std::string numero = documento.rightJustified(7, u' ').toStdString();
    const int cambiados = sa::erpfixture::changeSalesHeaders(i.datos(), 1, [&](char* h) {
        if (h[1] == 'P' && std::memcmp(h + 2, numero.data(), 7) == 0) {
            h[sa::erpfixture::kDocLiga] = 1;
            h[sa::erpfixture::kDocSiguiente] = 'F';
            std::memcpy(h + sa::erpfixture::kDocSiguiente + 1, "      1", 7);
            return true;
        }
        // The invoice stands (a link byte of 0 or 1 would say it was returned).
        if (h[1] == 'F' && std::memcmp(h + 2, "      1", 7) == 0) {
            h[sa::erpfixture::kDocLiga] = 2;
            return true;
        }
        return false;
    });
    if (cambiados != 2)
        throw std::runtime_error("the order's ERP document or invoice 1 is missing");
}

int sincroniza(const Instalacion& i) {
    sa::storeadmin::OpenStoreBlock bloque;
    bloque.writeErpLogin("ADMIN", "secreto");
    auto erp = sa::erpsync::creaInterfazErp(i.ini())(1, Instalacion::q(i.datos()),
                                                     Instalacion::q(i.erp()));
    sa::erpsync::ConfiguracionHilo c;
    c.dirTienda = Instalacion::q(i.tienda());
    c.carpetaPrograma = Instalacion::q(i.bin()) + u'/';
    c.mascara = {false, false, false, false, true, false, false, false, false, false};
    int errores = 0;
    std::mutex m;
    sa::erpsync::AvisosHilo avisos;
    avisos.Error = [&](int) {
        std::lock_guard l(m);
        ++errores;
    };
    avisos.DatosCambiados = [](int) {};
    avisos.Fin = [] {};
    sa::erpsync::THiloMonitorVaro hilo(c, *erp, avisos);
    hilo.Inicia();
    hilo.wait();
    return errores;
}

int documentosErp(const Instalacion& i, const QString& pedido) {
    const std::string clave = clave7(pedido);
    sa::storeadmin::TInterfaz erp(1, i.erp().string() + '/', i.datos().string() + '/', i.ini());
    if (!erp.Conectado())
        throw std::runtime_error("no ERP connection");
    int n = 0;
    erp.setArchivo(1);
    if (erp.AbreArchivo()) {
        erp.Primero();
        do {
            const char* d = erp.LeeRegistro();
            if (d && d[0] == '1' && d[1] == 'P' && std::string(d + 21, 7) == clave)
                ++n;
        } while (erp.Siguiente());
    }
    erp.CierraArchivo();
    return n;
}

QVariant campoPedido(const Instalacion& i, const QString& pedido, const char* campo) {
    Session s(QStringLiteral("Camino"));
    Database tienda(s, Instalacion::q(i.tienda()));
    Table pedidos(tienda, QStringLiteral("PEDIDOS"));
    pedidos.open();
    if (!pedidos.findKey({pedido}))
        return QVariant();
    return pedidos.value(QLatin1String(campo));
}

long long cuenta(const Instalacion& i, const char* sql, const QString& pedido) {
    Session s(QStringLiteral("Camino"));
    Database tienda(s, Instalacion::q(i.tienda()));
    Query consulta(tienda, QString::fromLatin1(sql));
    consulta.bind(QStringLiteral(":p"), pedido);
    consulta.open();
    return consulta.field(0).asInteger();
}

}  // namespace camino
