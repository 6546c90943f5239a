/*
 * Builds on disk the sample data the customer tests run against, and turns query results into sets
 * of text that can be compared. creaTienda fills a store folder first and a separate registry
 * folder second, through one Session; filas reads rows back from an open Database. Keys tie rows
 * of different tables together, so changing one row can alter what another stands for.
 */
#include "TiendaClientes.h"

#include "StoreFixture.h"
#include "testsupport/TestSupport.h"

#include <QStringList>

#include <tuple>

using namespace sa::tabledb;
using changelog_test::addRow;

namespace clientes_test {

// Creates the store tables from the source tree's data folder first, since the block below only
// opens tables and adds rows. TIENDAS is the one table defined here by hand.
void creaTienda(const std::filesystem::path& folder, const std::filesystem::path& registro) {
    changelog_test::createStoreTables(sa::test::sourceDir() / "data", folder);
    Session sesion(QStringLiteral("TiendaClientes"));
    {
        // The inner block closes the store's tables and Database before the registry is opened on
        // the same session; each Table is declared after db and so destroyed before it.
        Database db(sesion, QString::fromStdString(folder.string()));
        Table z(db, QStringLiteral("ZONAS"));
        z.open();
        addRow(z, {{"CVE_ZONA", "ZONAS"}, {"TEXTO", "Zonas"}, {"TNODO", "N0N"}});
        // CVE_PADRE links a zone to its parent: 4 leads to 2, 2 to 1, and 1 to the root row
        // "ZONAS", which is given no parent.
        addRow(z,
               {{"CVE_ZONA", "1"}, {"CVE_PADRE", "ZONAS"}, {"TEXTO", "México"}, {"TNODO", "N1N"}});
        addRow(z, {{"CVE_ZONA", "2"}, {"CVE_PADRE", "1"}, {"TEXTO", "Jalisco"}, {"TNODO", "N2N"}});
        addRow(z,
               {{"CVE_ZONA", "4"}, {"CVE_PADRE", "2"}, {"TEXTO", "Guadalajara"}, {"TNODO", "N3S"}});
        Table m(db, QStringLiteral("MONEDAS"));
        m.open();
        addRow(m, {{"NUM_MONED", "1"}, {"SIMBOLO", "$"}, {"TCAMBIO", 1.0}});
        addRow(m, {{"NUM_MONED", "2"}, {"SIMBOLO", "US$"}, {"TCAMBIO", 20.0}});
        Table c(db, QStringLiteral("CLIENTES"));
        c.open();
        // Customer keys are padded on the left to five characters: four spaces and "1" here, while
        // "MOSTR" fills the width.
        addRow(c, {{"CVE_CLIENTE", "    1"},
                   {"NOMBRE", "Ana"},
                   {"EMAIL", "ana@a.mx"},
                   {"CVE_ACCESO", "anakey"},
                   {"CONTRASENA", "secreto1"},
                   {"SALDO", 100.0},
                   {"CVE_NIVEL1_E", "1"},
                   {"CVE_NIVEL2_E", "2"},
                   {"CVE_NIVEL3_E", "4"}});
        addRow(c, {{"CVE_CLIENTE", "    2"}, {"NOMBRE", "Beto"}});
        addRow(c, {{"CVE_CLIENTE", "    3"}, {"NOMBRE", "Carla"}, {"EMAIL", "carla@c.mx"}});
        addRow(c, {{"CVE_CLIENTE", "    4"},
                   {"NOMBRE", "Diego"},
                   {"EMAIL", "diego@d.mx"},
                   {"CVE_ANTERIOR", "V0001"}});
        addRow(c, {{"CVE_CLIENTE", "    5"}, {"NOMBRE", "Elena"}});
        addRow(c, {{"CVE_CLIENTE", "MOSTR"}, {"NOMBRE", "Mostrador"}});
        Table f(db, QStringLiteral("CLIEFON"));
        f.open();
        addRow(f, {{"CVE_CLIENTE", "    3"}, {"CVE_FONE", "KRL"}});
        addRow(f, {{"CVE_CLIENTE", "    3"}, {"CVE_FONE", "KRLA"}});
        addRow(f, {{"CVE_CLIENTE", "    5"}, {"CVE_FONE", "ELN"}});
        Table p(db, QStringLiteral("PEDIDOS"));
        p.open();
        addRow(p, {{"CVE_PEDIDO", "P1"}, {"CVE_CLIENTE", "    2"}, {"CVE_ESTATUS", 1}});
        addRow(p, {{"CVE_PEDIDO", "P2"}, {"CVE_CLIENTE", "    3"}, {"CVE_ESTATUS", 6}});
        Table v(db, QStringLiteral("VISITANTES"));
        v.open();
        addRow(v, {{"CVE_VISITANTE", "V0001"}, {"CVE_ACCESO", "VisKey"}});
        Table vd(db, QStringLiteral("VENDEDORES"));
        vd.open();
        addRow(vd, {{"CVE_VEND", "   V1"}, {"CVE_ACCESO", "VendKey"}});
        Table conf(db, QStringLiteral("CONFIGURACION"));
        conf.open();
        addRow(conf, {{"CORREO_CPO", "Hola & adiós"}});
    }
    std::filesystem::create_directories(registro);
    Database reg(sesion, QString::fromStdString(registro.string()), Database::Mode::OpenOrCreate);
    TableDef def;
    def.name = QStringLiteral("TIENDAS");
    def.fields = {{QStringLiteral("CVE_TIENDA"), FieldType::Integer, 0},
                  {QStringLiteral("NUM_NIVELES"), FieldType::Integer, 0},
                  {QStringLiteral("CORREO"), FieldType::String, 255},
                  {QStringLiteral("CVE_MONEDA"), FieldType::String, 2}};
    def.indexes = {
        IndexDef::fromText(QString(), QStringLiteral("CVE_TIENDA"), QStringLiteral("01"))};
    reg.createTable(def);
    Table t(reg, def.name);
    t.open();
    // CVE_MONEDA "2" picks the MONEDAS row with rate 20.0, and the three levels match the depth of
    // zones 1, 2 and 4.
    addRow(t, {{"CVE_TIENDA", 1},
               {"NUM_NIVELES", 3},
               {"CORREO", "tienda@ejemplo.mx"},
               {"CVE_MONEDA", "2"}});
}

// Joins a row's fields in column order, so NUM_MONED and SIMBOLO of the first currency give "1|$".
// The set drops row order and merges equal rows: its size can be below the row count.
std::set<std::string> filas(Database& db, const QString& sql) {
    std::set<std::string> r;
    Query q(db, sql);
    q.forEachRow([&] {
        QStringList campos;
        for (int i = 0; i < q.columnNames().size(); ++i)
            campos << q.field(i).asString();
        r.insert(campos.join(QLatin1Char('|')).toStdString());
    });
    return r;
}

}  // namespace clientes_test
