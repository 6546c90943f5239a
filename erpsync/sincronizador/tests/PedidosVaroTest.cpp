// The orders-and-payments set of a run, against a fixture ERP read through
// StoreAdmin's ERP interface object (the build's ERP stack copied into the fixture's
// program folder) and a store created from the shipped dictionary; and, for the
// failures the fixture cannot make, against a scripted ERP.
//
// The fixture company holds order P1, invoiced by F1 (charge 52.20, payment 20.00
// in the receivables), and order P2 without a later document.
#include "sincronizador/HiloMonitorVaro.h"
#include "sincronizador/InterfazErp.h"
#include "sincronizador/PedidosVaro.h"

#include "changelog/MBitacora.h"
#include "dbcreate/BaseDatos.h"
#include "erpfixture/ErpFixture.h"
#include "erpfixture/SalesDocuments.h"
#include "ipc/SharedRecords.h"
#include "messages/testing/ScriptedMessages.h"
#include "mkinstall/Installation.h"
#include "mkinstall/RegistryStep.h"
#include "settings/StoreAdminIni.h"
#include "settings/TiendaIni.h"
#include "tabledb/TableDb.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QDate>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

namespace fs = std::filesystem;
using namespace sa::erpsync;
using namespace sa::tabledb;

namespace {

// The path goes through its narrow form, which fromStdString reads as UTF-8.
QString q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// The ERP libraries that SetUp copies from the build's binary folder into the fixture's ERP
// folder. copy_file throws when a name is missing there, so an incomplete build stops the test
// before its body runs.
const char* const kStack[] = {"libErpFiles.so", "libErpBase.so",      "libErpProc.so",
                              "libErpEnv.so",   "libErpLibShared.so", "libErpLink.so"};

// The ERP number of document n as the ERP writes it.
QString numero(int n) {
    // Right-aligned in seven characters and padded with blanks: 1 gives six blanks and "1". The
    // blanks are part of the key, so a number written any other way would not match the ERP's.
    return QStringLiteral("%1").arg(n, 7);
}

// One store order as agrega writes it. The defaults describe an order already recorded in the ERP
// (state 3) with no later document and no web payment.
struct Pedido {
    QString clave;
    QString doc;
    int estatus = 3;
    double total = 52.2;
    QString remision;
    QString factura;
    bool devuelta = false;
    double pago = 0;  // the web payment; 0 = none
};

// The returned flag is not a parameter and stays false, so a test that expects FACT_DEVUELTA true
// can only get it from the run.
Pedido pedido(const char* clave, const QString& doc, int estatus, double total,
              const QString& remision = {}, const QString& factura = {}, double pago = 0) {
    Pedido p;
    p.clave = QString::fromLatin1(clave);
    p.doc = doc;
    p.estatus = estatus;
    p.total = total;
    p.remision = remision;
    p.factura = factura;
    p.pago = pago;
    return p;
}

// The member order matters: the paths are built from `dir`, so it comes first, and destruction
// runs backwards, so the database goes before the session it was opened on and the temporary
// folder goes last.
struct TiendaYErp : ::testing::Test {
    sa::test::TempDir dir{"pedidosvaro"};
    fs::path erp = dir / "erp";
    fs::path datos = erp / "datos01";
    fs::path programa = dir / "bin";
    fs::path registro = dir / "Tiendas";
    fs::path tienda = registro / "Tienda1";
    sa::ui::ScriptedMessages cajas;
    std::unique_ptr<sa::storeadmin::OpenStoreBlock> bloque;
    std::unique_ptr<Session> sesion;
    std::unique_ptr<Database> bd;

    // The steps depend on one another: the ERP stack and data first, then the program folder's
    // settings, then the stores registry, which createDatabaseOf is given as the source for the
    // store, and last the session and the database opened on it.
    void SetUp() override {
        fs::create_directories(erp);
        for (const char* name : kStack)
            fs::copy_file(sa::test::buildBinDir() / name, erp / name);
        sa::erpfixture::Options fixture;
        fixture.programDir = erp;
        fixture.dataDir = datos;
        fixture.company = 1;
        sa::erpfixture::build(fixture);

        fs::create_directories(programa);
        // corre expects the worker to answer Version30, and the statuses these tests look for
        // belong to the 3.x pass.
        sa::storeadmin::StoreAdminIni(q(programa) + u'/').SetVersionReal(QStringLiteral("30"));
        fs::create_directories(tienda);
        sa::install::buildRegistryDatabase(sa::install::defaultDataDir(), registro);
        sa::dbcreate::createDatabaseOf(q(registro), QStringLiteral("Ventas15Tiendas"), q(tienda));
        // Kept in a member so that the block with the login is still there when a test connects
        // after SetUp has returned.
        bloque = std::make_unique<sa::storeadmin::OpenStoreBlock>();
        bloque->writeErpLogin("ADMIN", "secreto");
        sesion = std::make_unique<Session>(QStringLiteral("prueba"));
        bd = std::make_unique<Database>(*sesion, q(tienda));
    }

    std::unique_ptr<InterfazVaro> conecta() {
        // creaInterfazErp answers a factory, called here with the company number, its data folder
        // and the ERP's program folder. Company 1 is the one SetUp builds. The caller owns the
        // object and decides when the connection ends.
        return creaInterfazErp(programa / "STOREADMIN.Ini")(1, q(datos), q(erp));
    }

    // The store database the helpers below work on: the fixture's store unless said.
    Database* otraBase = nullptr;
    // A null otraBase means the fixture's own store. A test that points it elsewhere puts it back
    // to null afterwards; otherwise the next helper would read and write the other store.
    Database& base() { return otraBase ? *otraBase : *bd; }

    // Adds the order and, when it has one, its web payment. SALDO starts equal to TOTAL and
    // COBRADO at 3, the values of an order with nothing collected, so a different balance
    // afterwards was written by the run.
    void agrega(const Pedido& p) {
        Table t(base(), QStringLiteral("PEDIDOS"));
        t.open();
        t.append();
        t.setValue(QStringLiteral("CVE_PEDIDO"), p.clave);
        t.setValue(QStringLiteral("CVE_DOC"), p.doc);
        t.setValue(QStringLiteral("CVE_ESTATUS"), p.estatus);
        t.setValue(QStringLiteral("TOTAL"), p.total);
        t.setValue(QStringLiteral("SALDO"), p.total);
        t.setValue(QStringLiteral("COBRADO"), 3);
        t.setValue(QStringLiteral("CVE_MONEDA"), QStringLiteral("1"));
        t.setValue(QStringLiteral("TCAMBIO"), 1.0);
        t.setValue(QStringLiteral("CVE_REMISION"), p.remision);
        t.setValue(QStringLiteral("CVE_FACTURA"), p.factura);
        t.setValue(QStringLiteral("FACT_DEVUELTA"), p.devuelta);
        t.post();
        // 0 is the literal default, so the exact comparison is enough. The payment gets the fixed
        // number 1, which means one payment per order here.
        if (p.pago != 0) {
            Table pagos(base(), QStringLiteral("PAGOS"));
            pagos.open();
            pagos.append();
            pagos.setValue(QStringLiteral("CVE_PEDIDO"), p.clave);
            pagos.setValue(QStringLiteral("CVE_PAGO"), 1);
            pagos.setValue(QStringLiteral("MONTO"), p.pago);
            pagos.post();
        }
    }

    // A missing order answers a marker text instead of failing here. As a number it converts to 0,
    // which is no status these tests expect, and as text it is not empty, so checks for cleared
    // keys fail too.
    QVariant campo(const QString& clave, const char* nombre) {
        Table t(base(), QStringLiteral("PEDIDOS"));
        t.open();
        if (!t.findKey({clave}))
            return QStringLiteral("<sin pedido>");
        return t.value(QString::fromLatin1(nombre));
    }

    // -1 stands for a missing order; the tests expect no negative amount, so it cannot pass for a
    // real balance.
    double importe(const QString& clave, const char* nombre) {
        Table t(base(), QStringLiteral("PEDIDOS"));
        t.open();
        return t.findKey({clave}) ? t.field(QString::fromLatin1(nombre)).asFloat() : -1;
    }

    // The pending change-log entry of the order; empty when none.
    QString movimiento(const QString& clave) {
        // Reads the first entry of the order. No row gives an empty string, which compares equal
        // to QString(), so the same helper serves to check for "*" and for no entry.
        Query c(base(), QStringLiteral("select MOVIMIENTO from BPEDIDOS where CVE_PEDIDO = :c"));
        c.bind(QStringLiteral(":c"), clave);
        c.open();
        return c.first() && !c.eof() ? c.field(QStringLiteral("MOVIMIENTO")).asString() : QString();
    }

    // Runs the worker over the orders set alone and waits for it.
    struct Corrida {
        std::vector<int> errores;
        std::vector<int> datos;
        int fines = 0;
    };
    // The usual case, a run over the fixture's own store; the overload below takes the folder for
    // tests with a second store.
    Corrida corre(InterfazVaro& erpObj) { return corre(erpObj, tienda); }
    // Runs the real worker thread instead of calling PedidosVaro directly, so error codes, change
    // notices, the stamp and the end notice are tested along with the set itself.
    Corrida corre(InterfazVaro& erpObj, const fs::path& carpetaTienda) {
        ConfiguracionHilo c;
        c.dirTienda = q(carpetaTienda);
        c.carpetaPrograma = q(programa) + u'/';
        // Ten switches, one for each set; index 4 is the orders set. With the others off, the
        // notices collected below come from the orders alone.
        c.mascara = {false, false, false, false, true, false, false, false, false, false};
        Corrida r;
        // The callbacks run while the worker does, so each takes this lock before touching `r`.
        std::mutex m;
        AvisosHilo avisos;
        avisos.Error = [&](int codigo) {
            std::lock_guard l(m);
            r.errores.push_back(codigo);
        };
        avisos.DatosCambiados = [&](int tipo) {
            std::lock_guard l(m);
            r.datos.push_back(tipo);
        };
        avisos.Fin = [&] {
            std::lock_guard l(m);
            ++r.fines;
        };
        THiloMonitorVaro hilo(c, erpObj, avisos);
        // Checked before the start: on another version the worker would take the other pass, and
        // the failure would only show later as a wrong status.
        EXPECT_TRUE(hilo.Version30());
        hilo.Inicia();
        // The callbacks hold `r` and `m` by reference, so the thread must have ended before this
        // function returns and they go out of scope.
        hilo.wait();
        return r;
    }
};

TEST_F(TiendaYErp, OneRunCopiesStateInvoicePaymentAndBalanceWithChangeLogEntries) {
    // Invoiced in full from the order, the invoice not returned.
    sa::erpfixture::changeSalesHeader(datos, 1, 'P', 1,
                                      [](char* h) { h[sa::erpfixture::kDocLiga] = 1; });
    // On an invoice, link byte 2 reads as not returned; 1 would mark it returned and lead to
    // another status, as the table of the status pass below shows.
    sa::erpfixture::changeSalesHeader(datos, 1, 'F', 1,
                                      [](char* h) { h[sa::erpfixture::kDocLiga] = 2; });
    // The web payment equals the invoice, 52.20, so it gives no reason of its own to mark the
    // order; the balance checked below then comes from the ERP's payment.
    agrega(pedido("W1", numero(1), 3, 52.2, {}, {}, 52.2));
    agrega(pedido("W2", numero(2), 3, 120.0));
    auto erpObj = conecta();

    const auto r = corre(*erpObj);
    EXPECT_TRUE(r.errores.empty());
    EXPECT_EQ(r.fines, 1);
    // Comparing the whole list checks the number of notices as well as their type: two of type 1
    // in one run.
    EXPECT_EQ(r.datos, (std::vector<int>{1, 1}));

    EXPECT_EQ(campo(QStringLiteral("W1"), "CVE_ESTATUS").toInt(), 5);
    EXPECT_EQ(campo(QStringLiteral("W1"), "CVE_FACTURA").toString(), numero(1));
    EXPECT_EQ(campo(QStringLiteral("W1"), "FECHA_FACT").toDate(), QDate(2024, 3, 5));
    EXPECT_FALSE(campo(QStringLiteral("W1"), "FACT_DEVUELTA").toBool());
    // 52.20 invoiced, 20.00 paid in the ERP: 32.20 left, partly collected.
    EXPECT_NEAR(importe(QStringLiteral("W1"), "SALDO"), 32.2, 1e-9);
    // 2 is partly collected: 32.20 is still open, which is neither zero nor the full 52.20.
    EXPECT_EQ(campo(QStringLiteral("W1"), "COBRADO").toInt(), 2);
    EXPECT_EQ(movimiento(QStringLiteral("W1")), QStringLiteral("*"));
    // Recorded with no later document and nothing to undo: untouched, not logged.
    EXPECT_EQ(campo(QStringLiteral("W2"), "CVE_ESTATUS").toInt(), 3);
    EXPECT_EQ(movimiento(QStringLiteral("W2")), QString());
    // The set's stamp.
    EXPECT_FALSE(sa::storeadmin::TiendaIni(q(tienda))
                     .ini()
                     .readString(QStringLiteral("TRAY_Mercalo_Varo"),
                                 QStringLiteral("Fecha_Pedidos"), QString())
                     .isEmpty());

    // A second run finds everything in step: no write, no entry.
    {
        // Without this, movimiento would still find the first run's "*" and the check for no new
        // entry would mean nothing.
        Query borra(*bd, QStringLiteral("delete from BPEDIDOS"));
        borra.exec();
    }
    // The same connection serves both runs, so the second also shows that a finished run leaves
    // the ERP object usable.
    const auto otra = corre(*erpObj);
    EXPECT_TRUE(otra.errores.empty());
    EXPECT_TRUE(otra.datos.empty());
    EXPECT_EQ(movimiento(QStringLiteral("W1")), QString());
    EXPECT_EQ(cajas.count(), 0u);
}

TEST_F(TiendaYErp, OneProcessServesStoresOnTwoErpFoldersInTurn) {
    // Store 2 works with a second ERP folder, a copy of the first whose invoice 1 was
    // paid 30.00 instead of 20.00. ErpSync connects for each run and frees the object
    // after it; the process keeps the link it loaded first.
    const fs::path erp2 = dir / "erp2";
    const fs::path datos2 = erp2 / "datos01";
    fs::create_directories(erp2);
    for (const char* name : kStack)
        fs::copy_file(sa::test::buildBinDir() / name, erp2 / name);
    sa::erpfixture::Options fixture;
    fixture.programDir = erp2;
    fixture.dataDir = datos2;
    sa::erpfixture::build(fixture);
    // The result is the number of records changed. Exactly one must be, or the 22.20 expected from
    // the second ERP further down would have no basis.
    ASSERT_EQ(sa::erpfixture::changeRecords(datos2, 1, "CUEN", 89,
                                            [](char* r) {
                                                double importe;
                                                // Copied byte by byte because a double inside a
                                                // packed record need not be aligned.
                                                std::memcpy(&importe, r + 32, 8);
                                                // The exact comparison holds because 20.0 has an
                                                // exact binary form. False leaves the record out of
                                                // the count.
                                                if (importe != 20.0)
                                                    return false;
                                                importe = 30.0;
                                                std::memcpy(r + 32, &importe, 8);
                                                return true;
                                            }),
              1);
    const fs::path tienda2 = registro / "Tienda2";
    fs::create_directories(tienda2);
    sa::dbcreate::createDatabaseOf(q(registro), QStringLiteral("Ventas15Tiendas"), q(tienda2));
    // Both store databases are opened on the fixture's one session.
    Database bd2(*sesion, q(tienda2));

    // Order 1 invoiced in full by invoice 1 in both ERPs.
    for (const fs::path& d : {datos, datos2}) {
        // Both ERPs get the same links, so the two runs can differ only in the payment, 20.00
        // against 30.00.
        sa::erpfixture::changeSalesHeader(d, 1, 'P', 1,
                                          [](char* h) { h[sa::erpfixture::kDocLiga] = 1; });
        sa::erpfixture::changeSalesHeader(d, 1, 'F', 1,
                                          [](char* h) { h[sa::erpfixture::kDocLiga] = 2; });
    }
    // Puts W1 back to state 3 with the full 52.20 open and no invoice, so the next run has to work
    // out the balance again and cannot pass on what an earlier one left.
    const auto pendiente = [&](Database& base) {
        otraBase = &base;
        Query(base, QStringLiteral("delete from PEDIDOS")).exec();
        agrega(pedido("W1", numero(1), 3, 52.2));
        otraBase = nullptr;
    };
    // The run of one store on one ERP folder: its orders set ends without an error,
    // and the balance of W1 is what that ERP's payment leaves.
    const auto corrida = [&](const fs::path& erpDir, const fs::path& datosDir,
                             const fs::path& carpetaTienda, Database& base) {
        // A new object for each run, created with that run's own ERP folders.
        auto erpObj = creaInterfazErp(programa / "STOREADMIN.Ini")(1, q(datosDir), q(erpDir));
        const Corrida r = corre(*erpObj, carpetaTienda);
        // Freed before the store is read and before the next call connects, so no two connections
        // overlap.
        erpObj.reset();
        otraBase = &base;
        const int estatus = campo(QStringLiteral("W1"), "CVE_ESTATUS").toInt();
        const double saldo = importe(QStringLiteral("W1"), "SALDO");
        otraBase = nullptr;
        // The streamed front() is evaluated only when the check fails, that is, when the list is
        // not empty, so it is not called on an empty vector.
        EXPECT_TRUE(r.errores.empty()) << r.errores.front();
        EXPECT_EQ(estatus, 5);
        return saldo;
    };

    pendiente(*bd);
    pendiente(bd2);
    EXPECT_NEAR(corrida(erp, datos, tienda, *bd), 32.2, 1e-9);
    // 52.20 less the second ERP's 30.00 leaves 22.20. An answer of 32.20 here would mean that the
    // first folder was still being read.
    EXPECT_NEAR(corrida(erp2, datos2, tienda2, bd2), 22.2, 1e-9);
    // Back to the first store and folder: the change must work in both directions, not only from
    // the first ERP to the second.
    pendiente(*bd);
    EXPECT_NEAR(corrida(erp, datos, tienda, *bd), 32.2, 1e-9);
    EXPECT_EQ(cajas.count(), 0u);
}

TEST_F(TiendaYErp, ACancelledErpOrderGoesBackToPendingAndLosesItsErpKeys) {
    sa::erpfixture::changeSalesHeader(datos, 1, 'P', 2,
                                      [](char* h) { h[sa::erpfixture::kDocEstado] = 'C'; });
    // Starts in state 4 with a remission and an invoice stored, so the checks below show that they
    // are cleared and were not empty from the beginning.
    agrega(pedido("W2", numero(2), 4, 120.0, numero(7), numero(8)));
    auto erpObj = conecta();

    const auto r = corre(*erpObj);
    EXPECT_TRUE(r.errores.empty());
    EXPECT_EQ(campo(QStringLiteral("W2"), "CVE_ESTATUS").toInt(), 1);
    EXPECT_TRUE(campo(QStringLiteral("W2"), "CVE_DOC").toString().isEmpty());
    EXPECT_TRUE(campo(QStringLiteral("W2"), "CVE_REMISION").toString().isEmpty());
    EXPECT_TRUE(campo(QStringLiteral("W2"), "CVE_FACTURA").toString().isEmpty());
    // The whole total is owed again, and COBRADO 3 goes with it: nothing collected.
    EXPECT_NEAR(importe(QStringLiteral("W2"), "SALDO"), 120.0, 1e-9);
    EXPECT_EQ(campo(QStringLiteral("W2"), "COBRADO").toInt(), 3);
    EXPECT_EQ(movimiento(QStringLiteral("W2")), QStringLiteral("*"));
}

// A scripted ERP: documents by key; a key in `fallan` makes its read fail.
class ErpGuionado : public InterfazVaro {
public:
    // Keyed by the type letter and the seven-character number, the form that both pon and
    // LeeDocumento build.
    std::map<std::string, std::string> documentos;
    std::set<std::string> fallan;
    std::atomic<int> lecturas{0};

    int NumEmpresa() const override { return 1; }
    const QString& DirBdVaro() const override { return m_vacio; }
    const QString& DirExeVaro() const override { return m_vacio; }
    bool Conectada() const override { return true; }
    // Fails when nothing has been scripted, so even a case about an order the ERP lacks has to
    // script some other document.
    bool AbreDocumentos() override { return !documentos.empty(); }
    // Three distinct results: a key in `fallan` throws, an unknown key answers nullopt, and the
    // rest answer the header. The failing keys are looked up first, so a document that exists can
    // still be unreadable.
    std::optional<std::string> LeeDocumento(char tipo, const QString& n) override {
        ++lecturas;
        // leftJustified pads on the right, so a number must arrive already right-aligned, as
        // numero writes it; a bare "1" would become a different key.
        const std::string clave = tipo + n.leftJustified(7, u' ').toStdString();
        if (fallan.count(clave))
            throw sa::UserError("Error de lectura en Varo");
        const auto i = documentos.find(clave);
        if (i == documentos.end())
            return std::nullopt;
        return i->second;
    }
    // Zero for each document: in the scripted tests nothing has been collected in the ERP, and
    // balances rest on the invoice alone.
    double LeeSaldoCxC(const std::string&) override { return 0; }
    bool VsDocto() override { return true; }

    // A header: state letter, link byte, following document.
    void pon(char tipo, int n, char estado, char liga, char siguiente = ' ', int sig = 0) {
        // Zero-filled, so the amounts not set below read as 0; a test that needs amounts writes
        // them into the stored header afterwards.
        std::string h(kLargoDocumento, '\0');
        h[0] = '1';
        h[1] = tipo;
        std::memcpy(h.data() + 2, numero(n).toLatin1().constData(), 7);
        h[15] = estado;
        h[28] = 5;
        h[29] = 3;
        h[30] = 124;
        h[127] = liga;
        // A blank letter means no following document; its number is then left as zero bytes.
        h[168] = siguiente;
        if (siguiente != ' ')
            std::memcpy(h.data() + 169, numero(sig).toLatin1().constData(), 7);
        // Scripting the same type and number again replaces the earlier header.
        documentos[tipo + numero(n).toStdString()] = h;
    }

private:
    // The two folder getters return a reference, so the empty string has to live as long as the
    // object.
    QString m_vacio;
};

TEST_F(TiendaYErp, AnErpReadErrorDeletesNothing) {
    // W1's order was cancelled in the ERP; W2's cannot be read; W3's follows.
    ErpGuionado erpObj;
    // All three orders are cancelled in the ERP, so a run that went on past the failure would
    // reset W3 as well and be caught below.
    erpObj.pon('P', 1, 'C', 1);
    erpObj.pon('P', 2, 'C', 1);
    erpObj.pon('P', 3, 'C', 1);
    // A key listed here fails although its document was scripted: the order exists but cannot be
    // read, which must not be taken for missing or cancelled.
    erpObj.fallan.insert('P' + numero(2).toStdString());
    agrega(pedido("W1", numero(1), 3, 10.0));
    agrega(pedido("W2", numero(2), 5, 20.0, {}, numero(2)));
    agrega(pedido("W3", numero(3), 5, 30.0, {}, numero(3)));

    const auto r = corre(erpObj);
    // The set fails with the orders' code; what came before the failure is kept.
    EXPECT_EQ(r.errores, (std::vector<int>{1}));
    // The end notice comes once for a failed run too, so whoever waits for it is released.
    EXPECT_EQ(r.fines, 1);
    EXPECT_EQ(campo(QStringLiteral("W1"), "CVE_ESTATUS").toInt(), 1);
    // The order whose read failed, and those after it, keep their ERP keys.
    for (const char* clave : {"W2", "W3"}) {
        SCOPED_TRACE(clave);
        EXPECT_EQ(campo(QString::fromLatin1(clave), "CVE_ESTATUS").toInt(), 5);
        EXPECT_FALSE(campo(QString::fromLatin1(clave), "CVE_DOC").toString().isEmpty());
        EXPECT_FALSE(campo(QString::fromLatin1(clave), "CVE_FACTURA").toString().isEmpty());
        EXPECT_EQ(movimiento(QString::fromLatin1(clave)), QString());
    }
    // No stamp for a set that failed.
    EXPECT_TRUE(sa::storeadmin::TiendaIni(q(tienda))
                    .ini()
                    .readString(QStringLiteral("TRAY_Mercalo_Varo"),
                                QStringLiteral("Fecha_Pedidos"), QString())
                    .isEmpty());
}

TEST_F(TiendaYErp, AReadThatFailsBetweenTwoWritesOfAnOrderLeavesNoneOfThem) {
    // The order's remission is new (first write) and the remission itself cannot be
    // read (before the second): the order keeps its old remission and no entry.
    ErpGuionado erpObj;
    // Order 1 points to remission 4 with a whole link. The order itself reads well; the failure
    // comes one step later, at the remission.
    erpObj.pon('P', 1, 'A', 1, 'R', 4);
    erpObj.fallan.insert('R' + numero(4).toStdString());
    agrega(pedido("W1", numero(1), 3, 10.0));

    const auto r = corre(erpObj);
    EXPECT_EQ(r.errores, (std::vector<int>{1}));
    // Still 3: the write already made for the new remission was undone together with the rest of
    // the order.
    EXPECT_EQ(campo(QStringLiteral("W1"), "CVE_ESTATUS").toInt(), 3);
    EXPECT_TRUE(campo(QStringLiteral("W1"), "CVE_REMISION").toString().isEmpty());
    EXPECT_EQ(movimiento(QStringLiteral("W1")), QString());

    // Readable again: remission then invoice, both links whole, in one run.
    erpObj.fallan.clear();
    // Remission 4 now leads to invoice 9 with whole links, so one run takes the order from 3 to 7
    // and stores both numbers.
    erpObj.pon('R', 4, 'A', 1, 'F', 9);
    erpObj.pon('F', 9, 'A', 2);
    const auto otra = corre(erpObj);
    EXPECT_TRUE(otra.errores.empty());
    EXPECT_EQ(campo(QStringLiteral("W1"), "CVE_ESTATUS").toInt(), 7);
    EXPECT_EQ(campo(QStringLiteral("W1"), "CVE_REMISION").toString(), numero(4));
    EXPECT_EQ(campo(QStringLiteral("W1"), "CVE_FACTURA").toString(), numero(9));
}

TEST_F(TiendaYErp, ARunInterruptedMidwayLeavesEveryOrderWholeOrUntouched) {
    // Enough orders for more than one batch; the stop comes in the middle of the
    // second batch. Every order needs two writes (remission, then its invoice).
    ErpGuionado erpObj;
    // One batch and a half, so the run has to begin a second batch that it cannot fill.
    const int total = PedidosVaro::kBatch + PedidosVaro::kBatch / 2;
    {
        // One transaction around the many inserts, so that they are committed together and not one
        // by one.
        Transaction t(*bd);
        for (int n = 1; n <= total; ++n) {
            erpObj.pon('P', n, 'A', 1, 'R', n);
            erpObj.pon('R', n, 'A', 1, 'F', n);
            erpObj.pon('F', n, 'A', 2);
            // Four digits with leading zeros keep the text order of the keys equal to the numeric
            // order: W0002 comes before W0010. The temporary byte array lasts until the end of the
            // full expression, and pedido copies it before then.
            agrega(pedido(QStringLiteral("W%1").arg(n, 4, 10, QChar(u'0')).toLatin1().constData(),
                          numero(n), 3, 10.0));
        }
        t.commit();
    }
    // The set is called directly here and not through the worker, because the test has to decide
    // the exact moment of the stop. The change logs must be opened first.
    sa::changelog::TdtmBitacora bitacora(*bd);
    bitacora.AbreBitacoras();
    int visitados = 0;
    // Seventeen orders into the second batch. This stays inside the scripted orders as long as
    // half a batch is more than 17.
    const int alto = PedidosVaro::kBatch + 17;
    // Answers false for the first `alto` calls and true from then on. The counts below rely on the
    // set asking once per order, before it works on it; a second question per order would halve
    // the number completed.
    PedidosVaro set(*bd, bitacora, erpObj, [&] { return visitados++ >= alto; });
    // True although the run was stopped: orders had already been changed by then.
    EXPECT_TRUE(set.SincronizaPedidos30());

    // An order with only one of its two writes, or without its log entry, fits neither count, so a
    // half-written order makes the sums below fail.
    int completos = 0, intactos = 0;
    for (int n = 1; n <= total; ++n) {
        const QString clave = QStringLiteral("W%1").arg(n, 4, 10, QChar(u'0'));
        const int estatus = campo(clave, "CVE_ESTATUS").toInt();
        const QString remision = campo(clave, "CVE_REMISION").toString();
        const QString factura = campo(clave, "CVE_FACTURA").toString();
        if (estatus == 7 && remision == numero(n) && factura == numero(n) &&
            movimiento(clave) == QStringLiteral("*"))
            ++completos;
        else if (estatus == 3 && remision.isEmpty() && factura.isEmpty() &&
                 movimiento(clave).isEmpty())
            ++intactos;
    }
    // The orders already done in the unfinished batch count as well: the stop keeps them and does
    // not undo the batch.
    EXPECT_EQ(completos, alto);
    EXPECT_EQ(intactos, total - alto);
}

}  // namespace

namespace {

TEST_F(TiendaYErp, TheStatusPassFollowsEachOrdersChainOfErpDocuments) {
    // One row of the table: the ERP's documents, the order's state before the pass, and what it
    // must be afterwards.
    struct Caso {
        const char* que;
        // Chooses the pass: true for SincronizaPedidos30, false for SincronizaPedidos.
        bool version30;
        std::function<void(ErpGuionado&)> erp;
        int estatus;  // before
        QString remision, factura;
        // after
        int estatusFinal;
        QString remisionFinal, facturaFinal;
        bool devuelta;
        // Serves twice: it is the answer expected from the pass and tells whether a "*" entry must
        // exist.
        bool registrado;
    };
    const QString r4 = numero(4), f9 = numero(9);
    const std::vector<Caso> casos = {
        {"invoiced directly, whole link",
         true,
         [](ErpGuionado& e) {
             // Link byte 1 on the order means invoiced whole and 2 on the invoice means not
             // returned: 3 becomes 5.
             e.pon('P', 1, 'A', 1, 'F', 9);
             e.pon('F', 9, 'A', 2);
         },
         3,
         {},
         {},
         5,
         {},
         f9,
         false,
         true},
        {"invoiced directly, partial link",
         true,
         [](ErpGuionado& e) {
             // Link byte 0 on the order means invoiced in part: the same chain ends in 8 instead
             // of 5.
             e.pon('P', 1, 'A', 0, 'F', 9);
             e.pon('F', 9, 'A', 2);
         },
         3,
         {},
         {},
         8,
         {},
         f9,
         false,
         true},
        {"link byte 2: the 3.x pass leaves the order",
         true,
         [](ErpGuionado& e) {
             e.pon('P', 1, 'A', 2, 'F', 9);
             e.pon('F', 9, 'A', 2);
         },
         3,
         {},
         {},
         3,
         {},
         {},
         false,
         false},
        {"link byte 2: the pass before 3 takes it as partial",
         false,
         [](ErpGuionado& e) {
             // The same documents as the case above; only the pass differs. Here link byte 2
             // counts as partial and gives 8, while the 3.x pass leaves 3.
             e.pon('P', 1, 'A', 2, 'F', 9);
             e.pon('F', 9, 'A', 2);
         },
         3,
         {},
         {},
         8,
         {},
         f9,
         false,
         true},
        {"a remission invoiced later, both links whole",
         true,
         [](ErpGuionado& e) {
             e.pon('P', 1, 'A', 1, 'R', 4);
             e.pon('R', 4, 'A', 1, 'F', 9);
             e.pon('F', 9, 'A', 2);
         },
         4,
         r4,
         {},
         7,
         r4,
         f9,
         false,
         true},
        {"that invoice returned", true,
         [](ErpGuionado& e) {
             // Link byte 1 on the invoice means returned: 7 becomes 12 and the flag is set, while
             // both numbers stay.
             e.pon('P', 1, 'A', 1, 'R', 4);
             e.pon('R', 4, 'A', 1, 'F', 9);
             e.pon('F', 9, 'A', 1);
         },
         7, r4, f9, 12, r4, f9, true, true},
        {"a remission whose invoice was cancelled",
         true,
         [](ErpGuionado& e) {
             // The remission no longer names a following document and invoice 9 is cancelled
             // ('C'): the order goes back from 7 to 4, loses the invoice and keeps the remission.
             e.pon('P', 1, 'A', 1, 'R', 4);
             e.pon('R', 4, 'A', 1);
             e.pon('F', 9, 'C', 2);
         },
         7,
         r4,
         f9,
         4,
         r4,
         {},
         false,
         true},
        {"recorded with no later document, a remission stored",
         true,
         [](ErpGuionado& e) { e.pon('P', 1, 'A', 1); },
         4,
         r4,
         {},
         3,
         {},
         {},
         false,
         true},
        {"links and flags already in step",
         true,
         [](ErpGuionado& e) {
             // The documents of the first case, but the order already holds their result, so the
             // pass must write nothing and answer false.
             e.pon('P', 1, 'A', 1, 'F', 9);
             e.pon('F', 9, 'A', 2);
         },
         5,
         {},
         f9,
         5,
         {},
         f9,
         false,
         false},
        {"no such order in the ERP",
         true,
         [](ErpGuionado& e) { e.pon('P', 2, 'A', 1); },
         5,
         {},
         f9,
         5,
         {},
         f9,
         false,
         false},
    };
    sa::changelog::TdtmBitacora bitacora(*bd);
    bitacora.AbreBitacoras();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        // Both tables are emptied before each case, since each one reuses the key W1 and would
        // otherwise find the previous case's entry.
        Query(*bd, QStringLiteral("delete from PEDIDOS")).exec();
        Query(*bd, QStringLiteral("delete from BPEDIDOS")).exec();
        agrega(pedido("W1", numero(1), c.estatus, 10.0, c.remision, c.factura));
        ErpGuionado erpObj;
        c.erp(erpObj);
        PedidosVaro set(*bd, bitacora, erpObj, [] { return false; });
        // The conditional runs just one of the two passes, so each row is judged on a single pass.
        EXPECT_EQ(c.version30 ? set.SincronizaPedidos30() : set.SincronizaPedidos(), c.registrado);
        EXPECT_EQ(campo(QStringLiteral("W1"), "CVE_ESTATUS").toInt(), c.estatusFinal);
        EXPECT_EQ(campo(QStringLiteral("W1"), "CVE_REMISION").toString(), c.remisionFinal);
        EXPECT_EQ(campo(QStringLiteral("W1"), "CVE_FACTURA").toString(), c.facturaFinal);
        EXPECT_EQ(campo(QStringLiteral("W1"), "FACT_DEVUELTA").toBool(), c.devuelta);
        EXPECT_EQ(movimiento(QStringLiteral("W1")), c.registrado ? QStringLiteral("*") : QString());
    }
}

TEST_F(TiendaYErp, AWebPaymentThatDiffersFromTheInvoiceMarksTheOrderPartlyCollected) {
    // The invoice's amounts: 45.00 + 7.20 of tax; the web took 50.00.
    ErpGuionado erpObj;
    erpObj.pon('P', 1, 'A', 1, 'F', 9);
    erpObj.pon('F', 9, 'A', 2);
    // Taken after pon, because operator[] on a key not yet scripted would create an empty string,
    // and the copies below would write past its end.
    auto& factura = erpObj.documentos['F' + numero(9).toStdString()];
    const double subtotal = 45.0, impuesto = 7.2, tasa = 1.0;
    std::memcpy(factura.data() + 37, &subtotal, 8);
    std::memcpy(factura.data() + 53, &impuesto, 8);
    std::memcpy(factura.data() + 177, " 1", 2);
    std::memcpy(factura.data() + 179, &tasa, 8);
    // 50.00 against the invoice's 45.00 + 7.20 = 52.20: the amounts differ, so COBRADO becomes 2,
    // while the balance stays at 52.20.
    agrega(pedido("W1", numero(1), 5, 52.2, {}, numero(9), 50.0));
    // The same ERP order and invoice with a matching payment; W1 and W2 differ in nothing but the
    // amount paid on the web.
    agrega(pedido("W2", numero(1), 5, 52.2, {}, numero(9), 52.2));
    sa::changelog::TdtmBitacora bitacora(*bd);
    bitacora.AbreBitacoras();
    PedidosVaro set(*bd, bitacora, erpObj, [] { return false; });
    // Called alone, so the missing entries checked below are the payments pass's own behaviour and
    // are not mixed with what the orders pass logs.
    EXPECT_TRUE(set.SincronizaPagos30());
    EXPECT_EQ(campo(QStringLiteral("W1"), "COBRADO").toInt(), 2);
    EXPECT_NEAR(importe(QStringLiteral("W1"), "SALDO"), 52.2, 1e-9);
    EXPECT_EQ(movimiento(QStringLiteral("W1")), QString()) << "no change-log entry";
    // The matching payment: nothing collected in the ERP yet, the balance stays whole.
    EXPECT_EQ(campo(QStringLiteral("W2"), "COBRADO").toInt(), 3);
    EXPECT_EQ(movimiento(QStringLiteral("W2")), QString());
}

}  // namespace
