/*
 * Lays the store that the zone tests work on and reads it back. creaTienda makes an empty store
 * with its key counters and a registry of stores; llenaZonas then adds one scheme, ten zones and
 * four shipment types. Tests on a full installation skip creaTienda and empty the tables
 * themselves before calling llenaZonas. filas turns a query into a set of strings that can be
 * compared whole.
 */
#include "TiendaZonas.h"

#include "StoreFixture.h"
#include "testsupport/TestSupport.h"

#include <QStringList>

#include <tuple>

using namespace sa::tabledb;
using changelog_test::addRow;

namespace zonas_test {

void creaTienda(const std::filesystem::path& folder, const std::filesystem::path& registro) {
    changelog_test::createStoreTables(sa::test::sourceDir() / "data", folder);
    Session sesion(QStringLiteral("Consecutivos"));
    {
        Database db(sesion, QString::fromStdString(folder.string()));
        TableDef def;
        def.name = QStringLiteral("CONSECUTIVOS");
        def.fields = {{QStringLiteral("TABLA"), FieldType::String, 31},
                      {QStringLiteral("CONSECUTIVO"), FieldType::Integer, 0}};
        def.indexes = {
            IndexDef::fromText(QString(), QStringLiteral("TABLA"), QStringLiteral("01"))};
        db.createTable(def);
        Table t(db, def.name);
        t.open();
        // The counters start above the seeded keys, which reach 9 for zones and 13 for shipment
        // types, so new keys do not collide with them.
        addRow(t, {{"TABLA", "ZONAS"}, {"CONSECUTIVO", 20}});
        addRow(t, {{"TABLA", "ENVIOS"}, {"CONSECUTIVO", 20}});
        addRow(t, {{"TABLA", "ZONADEF"}, {"CONSECUTIVO", 1}});
    }
    // The registry database is opened inside this folder, so the folder must exist first.
    std::filesystem::create_directories(registro);
    Database reg(sesion, QString::fromStdString(registro.string()), Database::Mode::OpenOrCreate);
    TableDef def;
    def.name = QStringLiteral("TIENDAS");
    def.fields = {{QStringLiteral("CVE_TIENDA"), FieldType::Integer, 0},
                  {QStringLiteral("NUM_NIVELES"), FieldType::Integer, 0}};
    def.indexes = {
        IndexDef::fromText(QString(), QStringLiteral("CVE_TIENDA"), QStringLiteral("01"))};
    reg.createTable(def);
    Table t(reg, def.name);
    t.open();
    addRow(t, {{"CVE_TIENDA", 1}, {"NUM_NIVELES", 3}});
}

void llenaZonas(Database& db) {
    Table def(db, QStringLiteral("ZONADEF"));
    def.open();
    addRow(def, {{"CVE_DEF", "1"},
                 {"TXT_ZONA1", "País"},
                 {"TXT_ZONA2", "Estado"},
                 {"TXT_ZONA3", "Ciudad"}});
    Table z(db, QStringLiteral("ZONAS"));
    z.open();
    // Parents come before their children, and the digit in TNODO is the depth, from 0 for the root
    // to 3 for towns. Just two zones set taxes, México ("P", 2) and Jalisco ("T", 3); the rest
    // have "F", so Zapopan resolves to Jalisco and Manzanillo to México.
    for (auto [clave, padre, nombre, tnodo, aplica, monto] :
         {std::tuple{"ZONAS", "", "Zonas", "N0N", "F", 15},
          {"1", "ZONAS", "México", "N1N", "P", 2},
          {"2", "1", "Jalisco", "N2N", "T", 3},
          {"3", "1", "Colima", "N2N", "F", 0},
          {"4", "2", "Guadalajara", "N3S", "F", 0},
          {"5", "2", "Zapopan", "N3S", "F", 0},
          {"6", "3", "Manzanillo", "N3S", "F", 0},
          {"7", "ZONAS", "Perú", "N1N", "F", 0},
          {"8", "7", "Otro", "N2N", "F", 0},
          {"9", "8", "Otro", "N3S", "F", 0}})
        addRow(z, {{"CVE_ZONA", QString::fromLatin1(clave)},
                   {"CVE_PADRE", QString::fromLatin1(padre)},
                   {"TEXTO", QString::fromUtf8(nombre)},
                   {"TNODO", QString::fromLatin1(tnodo)},
                   {"CVE_DEF", "1"},
                   {"IMP_APLICA", QString::fromLatin1(aplica)},
                   {"IMP_ARITMETICA", "E"},
                   {"IMP_MONTO", monto}});
    Table e(db, QStringLiteral("ENVIOS"));
    e.open();
    // Terrestre is defined twice on purpose, in México and in Jalisco, to show that the nearer
    // definition wins for the towns of Jalisco.
    for (auto [zona, clave, nombre] : {std::tuple{"1", "10", "Terrestre"},
                                       {"2", "11", "Terrestre"},
                                       {"1", "12", "Aérea"},
                                       {"4", "13", "Mensajería"}})
        addRow(e, {{"CVE_ZONA", QString::fromLatin1(zona)},
                   {"CVE_TFLETE", QString::fromLatin1(clave)},
                   {"TEXTO", QString::fromUtf8(nombre)},
                   {"FORMULA", "10"},
                   {"FORMULAE", "0"},
                   {"TXTFORMULAE", "0"}});
}

std::set<std::string> filas(Database& db, const QString& sql) {
    Query q(db, sql);
    q.open();
    // A set drops the order and repeated rows, so a test that needs a number must select COUNT(*).
    // No rows give an empty set.
    std::set<std::string> r;
    for (bool hay = q.first(); hay; hay = q.next()) {
        QStringList partes;
        // Columns follow the order of the query and are trimmed, giving for instance "3|Colima".
        for (const QString& c : q.columnNames())
            partes << q.field(c).asString().trimmed();
        r.insert(partes.join(u'|').toStdString());
    }
    return r;
}

}  // namespace zonas_test
