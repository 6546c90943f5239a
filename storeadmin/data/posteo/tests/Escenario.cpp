/*
 * Builds a complete posting scenario on disk: ERP libraries and data first, then the stores
 * registry from its TSV schema, then the store's database, and last the rows that tie them
 * together. The keys and folders written in one place are looked up from another, so they have to
 * agree: the registry row names the ERP folders, and the order names the customer, currency and
 * products. Small helpers append or change single rows and serve the tests as well. Connecting the
 * global ERP object is a separate step that needs the scenario already built.
 */
#include "Escenario.h"

#include "StoreFixture.h"
#include "dbcreate/Diccionario.h"
#include "erpfixture/ErpFixture.h"
#include "interfaz/Interfaz.h"
#include "testsupport/TestSupport.h"

#include <QDate>
#include <QFile>
#include <QStringList>

#include <stdexcept>

namespace fs = std::filesystem;
using namespace sa::tabledb;

namespace posteo_test {

namespace {

// Copied as a set into the scenario's own program folder, so a test can delete one of them there
// without touching the build.
const char* const kPila[] = {"libErpFiles.so", "libErpBase.so",      "libErpProc.so",
                             "libErpEnv.so",   "libErpLibShared.so", "libErpLink.so"};

// One TSV file of a dictionary: its header and rows.
struct Tsv {
    QStringList campos;
    QList<QStringList> filas;
    // Columns are found by header name, not position. An unknown column gives index -1, and
    // value() answers an empty string for it, as it does for a row that is too short; num() then
    // yields 0 instead of failing.
    QString en(const QStringList& fila, const char* campo) const {
        return fila.value(campos.indexOf(QLatin1String(campo)));
    }
    int num(const QStringList& fila, const char* campo) const { return en(fila, campo).toInt(); }
};

Tsv lee(const fs::path& archivo) {
    QFile f(QString::fromStdString(archivo.string()));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + archivo.string());
    Tsv t;
    const QStringList lineas = QString::fromUtf8(f.readAll()).split(u'\n');
    for (qsizetype i = 0; i < lineas.size(); ++i) {
        QString l = lineas[i];
        if (l.endsWith(u'\r'))
            l.chop(1);
        if (i == 0)
            t.campos = l.split(u'\t');
        else if (!l.isEmpty())
            t.filas << l.split(u'\t');
    }
    return t;
}

// The registry's tables from its shipped schema.
void creaRegistro(const fs::path& esquema, const fs::path& carpeta) {
    // The four TSV files fill one in-memory dictionary, whose entries refer to each other by
    // database and table number, so all four are loaded before the definitions are derived from
    // it. A file that cannot be read throws from lee().
    sa::dbcreate::Dictionary d;
    Tsv t = lee(esquema / "DATABASE.tsv");
    for (const auto& f : t.filas)
        d.databases << sa::dbcreate::DictionaryDatabase{t.num(f, "CVE_BASEDEDATOS"),
                                                        t.en(f, "RUTA_ALIAS")};
    t = lee(esquema / "TABLAS.tsv");
    for (const auto& f : t.filas)
        d.tables << sa::dbcreate::DictionaryTable{t.num(f, "CVE_BASEDEDATOS"),
                                                  t.num(f, "CVE_TABLA"), t.en(f, "NOMBRE"),
                                                  t.en(f, "DESCRIPCION_LARGA")};
    t = lee(esquema / "CAMPOS.tsv");
    for (const auto& f : t.filas)
        d.fields << sa::dbcreate::DictionaryField{
            t.num(f, "CVE_BASEDEDATOS"), t.num(f, "CVE_TABLA"), t.num(f, "CVE_CAMPO"),
            t.en(f, "NOMBRE"),           t.num(f, "TIPO"),      t.num(f, "LONGITUD")};
    t = lee(esquema / "INDICES.tsv");
    for (const auto& f : t.filas)
        d.indexes << sa::dbcreate::DictionaryIndex{t.num(f, "CVE_BASEDEDATOS"),
                                                   t.num(f, "CVE_TABLA"), t.en(f, "NOMBRE"),
                                                   t.en(f, "CAMPOS"), t.en(f, "OPCIONES")};
    fs::create_directories(carpeta);
    Session s(QStringLiteral("CreaRegistro"));
    Database bd(s, QString::fromStdString(carpeta.string()), Database::Mode::OpenOrCreate);
    bd.createTables(sa::dbcreate::definitionsOf(d, QStringLiteral("Ventas15")));
}

}  // namespace

void agrega(Table& tabla, std::initializer_list<std::pair<const char*, QVariant>> campos) {
    // Opening on demand lets a caller append several rows through one Table, as the two currencies
    // below do; the second call finds it open.
    if (!tabla.isOpen())
        tabla.open();
    tabla.append();
    for (const auto& [campo, valor] : campos)
        tabla.setValue(QLatin1String(campo), valor);
    tabla.post();
}

void cambia(Database& bd, const char* tabla, const QVariantList& clave,
            std::initializer_list<std::pair<const char*, QVariant>> campos) {
    Table t(bd, QLatin1String(tabla));
    t.open();
    // The key values go in primary key order. A missing row throws, so a test with a wrong key
    // stops here and does not carry on with unchanged data.
    if (!t.findKey(clave))
        throw std::runtime_error(std::string("no row in ") + tabla);
    t.edit();
    for (const auto& [campo, valor] : campos)
        t.setValue(QLatin1String(campo), valor);
    t.post();
}

void creaEscenario(const Carpetas& c) {
    // The program folder has to exist before the libraries are copied. copy_file without options
    // refuses to overwrite, so a second call on the same root throws: each scenario needs a fresh
    // folder.
    fs::create_directories(c.erp());
    for (const char* nombre : kPila)
        fs::copy_file(sa::test::buildBinDir() / nombre, c.erp() / nombre);
    sa::erpfixture::Options erp;
    erp.programDir = c.erp();
    erp.dataDir = c.datos();
    // The same company number appears in the store's NUM_EMPRESA and in conectaErp(); the three
    // have to change together.
    erp.company = 1;
    sa::erpfixture::build(erp);

    creaRegistro(sa::test::sourceDir() / "data/registry/schema", c.registro());
    changelog_test::createStoreTables(sa::test::sourceDir() / "data", c.tienda());

    // Locals are destroyed in reverse order, so the tables go before their databases, and the
    // databases before this session.
    Session s(QStringLiteral("Escenario"));
    Database registro(s, c.q(c.registro()));
    Table tiendas(registro, QStringLiteral("TIENDAS"));
    // The postings take their ERP company and folders from this row. Two scenarios under different
    // roots share company 1 and differ in the folders alone.
    agrega(tiendas, {{"CVE_TIENDA", kTienda},
                     {"NOMBRE_TIENDA", QStringLiteral("Tienda 3")},
                     {"DIR_LOCAL", c.q(c.tienda())},
                     {"NUM_EMPRESA", 1},
                     {"DIR_EXEVARO", c.q(c.erp())},
                     {"DIR_BDVARO", c.q(c.datos())},
                     {"SEC_PEDIDOS", false},
                     {"TIENDAENPED", true},
                     {"VENPEDCLI", false},
                     {"VENPEDVIS", false},
                     {"CVE_VENDEDOR", QStringLiteral("2")},
                     {"CVE_FLETE", QStringLiteral("FLETE")},
                     {"CVE_MONEDA", QStringLiteral("1")}});

    Database tienda(s, c.q(c.tienda()));
    Table t(tienda, QStringLiteral("CONFIGURACION"));
    agrega(t, {{"CVE_ADMINISTRADOR", QStringLiteral("000")}, {"SEC_CLIENTES", false}});
    Table monedas(tienda, QStringLiteral("MONEDAS"));
    agrega(monedas, {{"NUM_MONED", QStringLiteral("1")},
                     {"DESCR", QStringLiteral("Pesos")},
                     {"SIMBOLO", QStringLiteral("$")},
                     {"TCAMBIO", 1.0}});
    agrega(monedas, {{"NUM_MONED", QStringLiteral("2")},
                     {"DESCR", QStringLiteral("Dólares")},
                     {"SIMBOLO", QStringLiteral("US$")},
                     {"TCAMBIO", 17.5}});
    Table productos(tienda, QStringLiteral("PRODUCTOS"));
    agrega(productos,
           {{"CVE_PRODUCTO", QStringLiteral("A001")}, {"TIPOPROD", QStringLiteral("P")}});
    agrega(productos,
           {{"CVE_PRODUCTO", QStringLiteral("B002")}, {"TIPOPROD", QStringLiteral("S")}});
    Table clientes(tienda, QStringLiteral("CLIENTES"));
    // The key is right-aligned in five characters, as the ERP holds a numeric customer key: "1"
    // becomes four blanks and a 1. The order below has to spell it the same way.
    agrega(clientes, {{"CVE_CLIENTE", QStringLiteral("    1")},
                      {"NOMBRE", QStringLiteral("Abarrotes La Esperanza")},
                      {"LIM_CREDITO", 0.0},
                      {"SALDO", 0.0},
                      {"PORCRETEN", 0.0}});
    Table tpagos(tienda, QStringLiteral("TPAGOS"));
    // Both payment types carry receivable concept 10, the one the tests look for in the ERP's
    // movements.
    agrega(tpagos, {{"CVE_TPAGO", 1}, {"TIPO_PAGO", QStringLiteral("Efectivo")}, {"CVE_CXC", 10}});
    agrega(tpagos, {{"CVE_TPAGO", 5}, {"TIPO_PAGO", QStringLiteral("Crédito")}, {"CVE_CXC", 10}});
    Table pedidos(tienda, QStringLiteral("PEDIDOS"));
    // The amounts follow from the two lines below: 2 x 10.00 + 1 x 25.00 = 45.00, 16 percent of
    // that is 7.20, and the total is 52.20. No ERP document or invoice key is set, so a test that
    // posts a payment directly first fills them in with cambia().
    agrega(pedidos, {{"CVE_PEDIDO", kPedido},
                     {"CVE_CLIENTE", QStringLiteral("    1")},
                     {"CVE_ESTATUS", 1},
                     {"FECHA_ELAB", QDate(2024, 3, 20)},
                     {"SUBTOTAL", 45.0},
                     {"IVA", 7.2},
                     {"TOTAL", 52.2},
                     {"CVE_MONEDA", QStringLiteral("1")},
                     {"TCAMBIO", 1.0},
                     {"OBSERVACIONES", QStringLiteral("Entregar por la tarde")},
                     {"NOMBRE_E", QStringLiteral("Juan Pérez")},
                     {"DIRECCION_E", QStringLiteral("Hidalgo 12")},
                     {"COLONIA_E", QStringLiteral("Centro")},
                     {"POBLACION_E", QStringLiteral("Puebla")}});
    Table partidas(tienda, QStringLiteral("PARTIDAS"));
    // This line also carries very small rates in taxes 1 and 2, which the order's totals leave
    // out; the second line does not set those fields, so both cases are present.
    agrega(partidas, {{"CVE_PEDIDO", kPedido},
                      {"CVE_PRODUCTO", QStringLiteral("A001")},
                      {"CANTIDAD", 2.0},
                      {"COSTO", 10.0},
                      {"IMPUESTO_1", 0.01},
                      {"IMPUESTO_2", 0.02},
                      {"IMP2APLICA_A", QStringLiteral("2")},
                      {"IMPUESTO_4", 16.0},
                      {"IMP4APLICA_A", QStringLiteral("1")}});
    agrega(partidas, {{"CVE_PEDIDO", kPedido},
                      {"CVE_PRODUCTO", QStringLiteral("B002")},
                      {"CANTIDAD", 1.0},
                      {"COSTO", 25.0},
                      {"IMPUESTO_4", 16.0},
                      {"IMP4APLICA_A", QStringLiteral("1")}});
    Table pagos(tienda, QStringLiteral("PAGOS"));
    // One payment covers the whole total of 52.20, and its concept repeats the one of payment type
    // 1.
    agrega(pagos, {{"CVE_PEDIDO", kPedido},
                   {"CVE_PAGO", 1},
                   {"CVE_TPAGO", 1},
                   {"MONTO", 52.2},
                   {"CVE_CXC", 10}});
    Table visitantes(tienda, QStringLiteral("VISITANTES"));
    // Once posted, the tests look for this visitor in the ERP under the customer key "W  37": a W
    // and the number right-aligned in four characters.
    agrega(visitantes, {{"CVE_VISITANTE", kVisitante},
                        {"NOMBRE", QStringLiteral("JUAN PEREZ TORRES")},
                        {"CVE_ACCESO", QStringLiteral("juanp")},
                        {"CONTRASENA", QStringLiteral("secreto")},
                        {"RFC", QStringLiteral("PETJ800101AB1")},
                        {"DIRECCION", QStringLiteral("Hidalgo 12")},
                        {"COLONIA", QStringLiteral("Centro")},
                        {"POBLACION", QStringLiteral("Puebla")},
                        {"CP", QStringLiteral("72000")},
                        {"TELEFONO", QStringLiteral("222 123 4567")},
                        {"EMAIL", QStringLiteral("juan@example.com")},
                        {"DESCUENTO", 5.0}});
}

void conectaErp(const Carpetas& c) {
    // The new object is built before the assignment frees any previous one, so both exist for a
    // moment. Unlike AseguraInterfaz(), this replaces the connection without comparing folders,
    // and it passes the scenario's own ini path.
    sa::storeadmin::Interfaz = std::make_unique<sa::storeadmin::TInterfaz>(
        1, c.erp().string(), c.datos().string(), c.ini());
}

}  // namespace posteo_test
