/*
 * Carries a web order step by step from the store to the ERP and back, for tests that check the
 * whole path. Installing, placing, synchronizing, posting and invoicing are separate functions,
 * and the caller decides their order; the installation must be created first. The steps pass data
 * on through the files of the installation: each opens the connections it needs and lets them go,
 * so the next one may rewrite those files. The last three functions read the outcome from the ERP
 * and from the store's tables.
 */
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
#include <QProcess>
#include <QStringList>

#include <cstring>
#include <mutex>
#include <stdexcept>

namespace fs = std::filesystem;
using namespace sa::tabledb;

namespace camino {

namespace {

// The order key as the ERP header carries it: "%7.7s" of the trimmed key.
std::string clave7(const QString& pedido) {
    // "12" becomes five blanks and "12". Longer keys are cut to their first seven characters
    // beforehand, because rightJustified pads but does not shorten by default.
    return pedido.trimmed().left(7).rightJustified(7, u' ').toStdString();
}

}  // namespace

// The demo store is written into the installation, so the installation has to be built first, from
// the same options.
void creaInstalacion(const Instalacion& i) {
    sa::install::Options o{i.raiz, sa::test::buildBinDir(), sa::install::defaultDataDir(), false};
    sa::install::buildInstallation(o);
    sa::install::Report r;
    sa::install::writeDemoStore(o, r);
}

QString colocaPedido(const Instalacion& i, const QStringList& argumentos) {
    // As a buyer places it: through the web store's own tool.
    QProcess tool;
    QStringList todos{QStringLiteral("pedido"), Instalacion::q(i.web()), QLatin1String(kAfiliado)};
    todos << argumentos;
    tool.start(QString::fromStdString((sa::test::buildBinDir() / "webstore").string()), todos);
    // A timeout of one minute, a crash and a non-zero exit code all throw with the tool's error
    // text, so a returned key means that the order was accepted.
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit ||
        tool.exitCode() != 0)
        throw std::runtime_error("webstore pedido failed: " +
                                 tool.readAllStandardError().toStdString());
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

// The plain case: one unit of the first fixture product at 45.00, without taxes, for customer "
// 1".
QString colocaPedido(const Instalacion& i) {
    const sa::erpfixture::Product& p = sa::erpfixture::fixtureProducts().at(0);
    return colocaPedido(i, {QStringLiteral("--partida"),
                            QStringLiteral("%1:1:45.00").arg(QString::fromStdString(p.key)),
                            QStringLiteral("--cliente"), QStringLiteral("    1")});
}

// Returns 0 without posting when the order's status is not 1. An order that does not exist gives
// the same 0, because its empty QVariant converts to 0. `trasEscritura` is handed to the posting
// code as its hook, while `despues` is run here.
int postea(const Instalacion& i, const QString& pedido, const std::function<void()>& trasEscritura,
           const std::function<void()>& despues) {
    // As the orders frame: only a new order is offered for recording.
    if (campoPedido(i, pedido, "CVE_ESTATUS").toInt() != 1)
        return 0;
    // Assigned before each posting, so an empty function replaces the hook of an earlier call.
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
    // Runs only after a successful posting and with the ERP connection already released, so it may
    // work on the ERP files itself.
    if (r == 0 && despues)
        despues();
    return r;
}

int factura(const Instalacion& i, const QString& documento, double pagado) {
    const QDate hoy = QDate::currentDate();
    return sa::erpfixture::invoiceOrder({i.erp(), i.datos(), 1}, documento.toStdString(), pagado,
                                        hoy.day(), hoy.month(), hoy.year());
}

// Runs one monitor thread to its end and returns how many errors it announced; 0 means that none
// was reported.
int sincroniza(const Instalacion& i) {
    // The login is written before the ERP interface is created, and the block stays alive until
    // the thread has finished.
    sa::storeadmin::OpenStoreBlock bloque;
    bloque.writeErpLogin("ADMIN", "secreto");
    auto erp = sa::erpsync::creaInterfazErp(i.ini())(1, Instalacion::q(i.datos()),
                                                     Instalacion::q(i.erp()));
    sa::erpsync::ConfiguracionHilo c;
    c.dirTienda = Instalacion::q(i.tienda());
    c.carpetaPrograma = Instalacion::q(i.bin()) + u'/';
    // Only the fifth entry is switched on.
    c.mascara = {false, false, false, false, true, false, false, false, false, false};
    int errores = 0;
    std::mutex m;
    sa::erpsync::AvisosHilo avisos;
    // The count is locked because the notice may come from the monitor thread.
    avisos.Error = [&](int) {
        std::lock_guard l(m);
        ++errores;
    };
    avisos.DatosCambiados = [](int) {};
    avisos.Fin = [] {};
    sa::erpsync::THiloMonitorVaro hilo(c, *erp, avisos);
    hilo.Inicia();
    // The notices hold references to this function's locals, so it must not return before the
    // thread ends. After the wait the count can be read without the lock.
    hilo.wait();
    return errores;
}

// Counts the matching ERP records, so a caller can tell an order posted once from one posted twice
// or not at all. A failed connection throws; a file that does not open counts as 0.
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
            // A match starts with "1P" and holds the order key in the seven bytes from offset 21.
            // Those bytes are compared with their padding, which is why the key was padded the
            // same way.
            if (d && d[0] == '1' && d[1] == 'P' && std::string(d + 21, 7) == clave)
                ++n;
        } while (erp.Siguiente());
    }
    erp.CierraArchivo();
    return n;
}

// An absent order gives an invalid QVariant. The table is opened anew on each call, so the value
// is the one stored at that moment.
QVariant campoPedido(const Instalacion& i, const QString& pedido, const char* campo) {
    Session s(QStringLiteral("Camino"));
    Database tienda(s, Instalacion::q(i.tienda()));
    Table pedidos(tienda, QStringLiteral("PEDIDOS"));
    pedidos.open();
    if (!pedidos.findKey({pedido}))
        return QVariant();
    return pedidos.value(QLatin1String(campo));
}

// `sql` must contain the parameter :p, which receives the order key, and give a number in its
// first column, as a count does. Only the first row is read.
long long cuenta(const Instalacion& i, const char* sql, const QString& pedido) {
    Session s(QStringLiteral("Camino"));
    Database tienda(s, Instalacion::q(i.tienda()));
    Query consulta(tienda, QString::fromLatin1(sql));
    consulta.bind(QStringLiteral(":p"), pedido);
    consulta.open();
    return consulta.field(0).asInteger();
}

}  // namespace camino
