/*
 * Builds a throwaway store database and fills it with a fixed catalogue, then turns query results
 * into values a test can compare. creaTienda must run first, because llenaCatalogo opens tables
 * that have to exist already. filas only reads, and works on whatever database the caller has
 * open.
 */
#include "TiendaCatalogo.h"

#include "StoreFixture.h"
#include "testsupport/TestSupport.h"

#include <QStringList>

#include <tuple>

using namespace sa::tabledb;
using changelog_test::addRow;

namespace catalogo_test {

// The session, database and table opened here are locals, so they end with the function and the
// caller opens the folder anew.
void creaTienda(const std::filesystem::path& folder) {
    changelog_test::createStoreTables(sa::test::sourceDir() / "data", folder);
    Session sesion(QStringLiteral("Consecutivos"));
    Database db(sesion, QString::fromStdString(folder.string()));
    TableDef def;
    def.name = QStringLiteral("CONSECUTIVOS");
    def.fields = {{QStringLiteral("TABLA"), FieldType::String, 31},
                  {QStringLiteral("CONSECUTIVO"), FieldType::Integer, 0}};
    def.indexes = {IndexDef::fromText(QString(), QStringLiteral("TABLA"), QStringLiteral("01"))};
    db.createTable(def);
    Table t(db, def.name);
    t.open();
    // The counter stands above the keys 1 to 6 that llenaCatalogo writes, so keys counted upward
    // from it cannot meet one of them.
    addRow(t, {{"TABLA", "CATEGORIAS"}, {"CONSECUTIVO", 10}});
}

void llenaCatalogo(Database& db) {
    Table cat(db, QStringLiteral("CATEGORIAS"));
    cat.open();
    // The first tuple fixes the element type and the other brace lists convert to it. Parents come
    // before their children, and PADRE 0 marks the root. "Abrigos" has a higher key but a lower
    // ORDEN than "Camisas", so sorting by key and by ORDEN give different results.
    for (auto [clave, padre, nombre, orden] : {std::tuple{1, 0, "Catálogo", 0},
                                               {2, 1, "Ropa", 100},
                                               {3, 2, "Camisas", 200},
                                               {4, 2, "Abrigos", 100},
                                               {5, 1, "Ofertas", 200},
                                               {6, 4, "Largos", 100}})
        addRow(cat, {{"CVE_CATEGORIA", clave},
                     {"PADRE", padre},
                     {"NOMBRE", QString::fromUtf8(nombre)},
                     {"ORDEN", orden}});
    Table prod(db, QStringLiteral("PRODUCTOS"));
    prod.open();
    for (const char* clave : {"P1", "P2", "P3", "P4", "P5", "P6", "FLETE"})
        addRow(prod, {{"CVE_PRODUCTO", QString::fromLatin1(clave)},
                      {"DESCRIP_CORT", QStringLiteral("Producto ") + QString::fromLatin1(clave)},
                      {"CVE_LINEA", "L1"}});
    Table lin(db, QStringLiteral("LINEAS"));
    lin.open();
    addRow(lin, {{"CLV_LIN", "L1"}, {"DESC_LIN", "Línea uno"}});
    Table mem(db, QStringLiteral("CATRIAPROD"));
    mem.open();
    for (auto [c, clave, orden] : {std::tuple{3, "P1", 100},
                                   {3, "P2", 200},
                                   {3, "P3", 300},
                                   {4, "P4", 100},
                                   {6, "P5", 100},
                                   {5, "P6", 500},
                                   {5, "FLETE", 600}})
        addRow(
            mem,
            {{"CVE_CATEGORIA", c}, {"CVE_PRODUCTO", QString::fromLatin1(clave)}, {"ORDEN", orden}});
    Table pcr(db, QStringLiteral("PCRUZADOS"));
    pcr.open();
    addRow(pcr, {{"CVE_PRODUCTO", "P2"},
                 {"CVE_SUBCATEGORIA", 7},
                 {"CVE_PCATEGORIA", 3},
                 {"CVE_PCRUZADO", "P1"}});
    Table ccr(db, QStringLiteral("CCRUZADAS"));
    ccr.open();
    addRow(ccr, {{"CVE_PRODUCTO", "P2"}, {"CVE_SUBCATEGORIA", 8}, {"CVE_CATEGORIA", 4}});
}

// A set drops row order and merges equal rows, so neither can be checked through it. A row holding
// P1 and L1 becomes "P1|L1".
std::set<std::string> filas(Database& db, const QString& sql) {
    Query q(db, sql);
    q.open();
    std::set<std::string> r;
    for (bool hay = q.first(); hay; hay = q.next()) {
        QStringList partes;
        for (int i = 0; i < q.columnNames().size(); ++i)
            partes << q.field(i).asString();
        r.insert(partes.join(u'|').toStdString());
    }
    return r;
}

}  // namespace catalogo_test
