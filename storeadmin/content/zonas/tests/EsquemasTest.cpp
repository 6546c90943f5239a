// The zone-scheme wizard's data: the predefined schemes of a small ESQUEMAS.INI, a
// scheme defined from it and defined again, and the rename of the levels.
#include "TiendaZonas.h"

#include "testsupport/ChildProcess.h"
#include "testsupport/TestSupport.h"
#include "zonas/EsquemasZonas.h"
#include "zonas/ZonasData.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace sa::storeadmin;
using namespace sa::tabledb;
using zonas_test::filas;
using S = std::set<std::string>;

namespace {

// The entries of levels 2 and 3 start with the three-digit key of their parent: 005Jalisco hangs
// from key 5, and 001Guadalajara from key 01, so the codes are matched as numbers. The other
// entries are deliberate edge cases: a count of four with no section for the second, level counts
// above 3 and below 0, and parents that are unknown or not numeric.
const char* const kEsquemas = R"([ZONASCLASIFICACION]
Esquemas=4
[ESQUEMA1]
Nombre=América
Niveles=3
Nivel1=País
Nivel2=Estado
Nivel3=Ciudad
[ESQUEMA1_N1]
5=México
7=Perú
[ESQUEMA1_N2]
01=005Jalisco
02=009Nadie
03=abcMalo
[ESQUEMA1_N3]
1=001Guadalajara
2=001Zapopan
[ESQUEMA3]
Niveles=5
[ESQUEMA4]
Nombre=Vacío
Niveles=-1
[ESQUEMA4_N1]
1=Nunca
)";

// Writes a tree as one line so that it can be compared whole: the children stand in parentheses
// before the semicolon of their parent, as in "México(Jalisco;);".
std::string arbol(const std::vector<NodoEsquema>& nodos) {
    std::string r;
    for (const NodoEsquema& n : nodos) {
        r += n.nombre.toStdString();
        if (!n.hijos.empty())
            r += "(" + arbol(n.hijos) + ")";
        r += ";";
    }
    return r;
}

// Keeps the store and the registry as two databases on one session, because defining a scheme
// touches both.
struct Esquemas : ::testing::Test {
    sa::test::TempDir dir{"esquemas"};
    std::unique_ptr<Session> sesion;
    std::unique_ptr<Database> db;
    std::unique_ptr<Database> registro;
    QString archivo;
    void SetUp() override {
        zonas_test::creaTienda(dir / "tienda", dir / "registro");
        sesion = std::make_unique<Session>(QStringLiteral("Prueba"));
        db = std::make_unique<Database>(*sesion, QString::fromStdString((dir / "tienda").string()));
        registro = std::make_unique<Database>(*sesion,
                                              QString::fromStdString((dir / "registro").string()));
        zonas_test::llenaZonas(*db);
        archivo = QString::fromStdString((dir / "ESQUEMAS.INI").string());
        QFile f(archivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kEsquemas);
    }
};

TEST_F(Esquemas, TheFileGivesItsSchemesWithOtroWhereALevelHasNoEntries) {
    const auto esquemas = LeeEsquemas(archivo);
    ASSERT_EQ(esquemas.size(), 3u);  // ESQUEMA2 is missing
    EXPECT_EQ(esquemas[0].nombre, "América");
    EXPECT_EQ(esquemas[0].niveles, 3);
    // Perú has no entry coded 007 at level 2, so it gets an "Otro" there and another below it,
    // which lets each branch reach the last level.
    EXPECT_EQ(esquemas[0].nombres[1], "Estado");
    // "abcMalo" has no numeric parent code and is skipped; "Nadie" names no parent.
    EXPECT_EQ(arbol(esquemas[0].zonas),
              "México(Jalisco(Guadalajara;Zapopan;););"
              "Perú(Otro(Otro;););");
    // A scheme without a name takes the number of its section, 3, and not its place in the list,
    // which is 2.
    EXPECT_EQ(esquemas[1].nombre, "Predefinido 3");
    // The 5 in the file is cut to three levels, and the -1 of the last scheme is raised to 0.
    EXPECT_EQ(esquemas[1].niveles, 3);
    EXPECT_EQ(esquemas[1].nombres[0], "Nueva Zona");
    EXPECT_EQ(esquemas[2].niveles, 0);
    // With no levels, the entry under ESQUEMA4_N1 is not read.
    EXPECT_TRUE(esquemas[2].zonas.empty());
    EXPECT_TRUE(LeeEsquemas(archivo + "x").empty());
}

TEST_F(Esquemas, ASchemeIsDefinedAndDefinedAgainKeepingTheFixedShipment) {
    // Written with plain SQL, so the log starts empty and an entry for EFIJO could only come from
    // Define.
    Query(*db, QStringLiteral("INSERT INTO ENVIOS (CVE_ZONA, CVE_TFLETE, TEXTO, FORMULA) "
                              "VALUES ('ZONAS', 'EFIJO', 'Fijo', '5')"))
        .exec();
    const auto esquemas = LeeEsquemas(archivo);
    EsquemasZonas esquema(*db, *registro, 1);
    esquema.Define(esquemas[0].niveles, esquemas[0].nombres, esquemas[0].zonas);
    EXPECT_EQ(filas(*db, "SELECT CVE_TFLETE FROM ENVIOS"), (S{"EFIJO"}));
    // The definition is replaced and not edited: row 1 goes and row 2 comes, as the two log
    // entries further down confirm.
    EXPECT_EQ(filas(*db, "SELECT CVE_DEF, TXT_ZONA1, TXT_ZONA2, TXT_ZONA3 FROM ZONADEF"),
              (S{"2|País|Estado|Ciudad"}));
    // Keys are given parent first and then its children: México 21, Jalisco 22, its cities 23 and
    // 24, then Perú 25. In TNODO the digit is the level, and the last letter is S on the deepest
    // level and N above it.
    EXPECT_EQ(filas(*db,
                    "SELECT CVE_ZONA, CVE_PADRE, TEXTO, TNODO, IMP_APLICA, IMP_MONTO FROM "
                    "ZONAS"),
              (S{"ZONAS||Zonas|N0N|F|15", "21|ZONAS|México|N1N|F|0", "22|21|Jalisco|N2N|F|0",
                 "23|22|Guadalajara|N3S|F|0", "24|22|Zapopan|N3S|F|0", "25|ZONAS|Perú|N1N|F|0",
                 "26|25|Otro|N2N|F|0", "27|26|Otro|N3S|F|0"}));
    EXPECT_EQ(filas(*db, "SELECT CVE_ZONA, CVE_TFLETE, MOVIMIENTO FROM BENVIOS"),
              (S{"1|10|-", "2|11|-", "1|12|-", "4|13|-"}));
    EXPECT_EQ(filas(*db, "SELECT CVE_DEF, MOVIMIENTO FROM BZONADEF"), (S{"1|-", "2|+"}));
    // The root, deleted and added again, keeps a single pending entry.
    const S log = filas(*db, "SELECT CVE_ZONA, MOVIMIENTO FROM BZONAS");
    // Nine old zones deleted, seven new ones added and the root counted once: 9 + 7 + 1 = 17.
    EXPECT_EQ(log.size(), 17u);
    EXPECT_TRUE(log.count("21|+"));
    EXPECT_TRUE(log.count("5|-"));
    ZonasData zonas(*db, *registro, 1);
    EXPECT_EQ(zonas.NumNiveles(), 3);

    // Defined again as a custom two-level scheme: only the root stays.
    const QString nombres[3] = {"Región", "Distrito", ""};
    // A custom scheme passes no nodes; the user adds the zones later.
    esquema.Define(2, nombres, {});
    EXPECT_EQ(filas(*db, "SELECT CVE_ZONA, TNODO FROM ZONAS"), (S{"ZONAS|N0N"}));
    EXPECT_EQ(filas(*db, "SELECT TXT_ZONA1, TXT_ZONA2, TXT_ZONA3 FROM ZONADEF"),
              (S{"Región|Distrito|"}));
    EXPECT_EQ(filas(*db, "SELECT CVE_TFLETE FROM ENVIOS"), (S{"EFIJO"}));
    EXPECT_EQ(zonas.NumNiveles(), 2);
    // A scheme without levels still keeps the store at one level.
    esquema.Define(0, nombres, {});
    EXPECT_EQ(zonas.NumNiveles(), 1);
}

TEST_F(Esquemas, RenamingChangesOnlyTheLevelNames) {
    EsquemasZonas esquema(*db, *registro, 1);
    const QString nombres[3] = {"Nación", "Provincia", "Municipio"};
    esquema.Renombra(nombres);
    EXPECT_EQ(filas(*db, "SELECT CVE_DEF, TXT_ZONA1, TXT_ZONA2, TXT_ZONA3 FROM ZONADEF"),
              (S{"1|Nación|Provincia|Municipio"}));
    // The row keeps key 1 and is logged as changed, unlike Define, which deletes it and adds
    // another.
    EXPECT_EQ(filas(*db, "SELECT CVE_DEF, MOVIMIENTO FROM BZONADEF"), (S{"1|*"}));
    EXPECT_EQ(filas(*db, "SELECT COUNT(*) FROM ZONAS"), (S{"10"}));
    EXPECT_EQ(filas(*db, "SELECT COUNT(*) FROM ENVIOS"), (S{"4"}));
}

// Define must be all or nothing across two databases: if the store's row in the registry can't be
// taken, the zones, the definition and the log have to stay as they were.
TEST_F(Esquemas, AStoreRowHeldByAnotherStationRefusesTheSchemeAndChangesNothing) {
    const S zonasAntes = filas(*db, "SELECT CVE_ZONA, TEXTO FROM ZONAS");
    const S definicionAntes = filas(*db, "SELECT * FROM ZONADEF");
    ZonasData zonas(*db, *registro, 1);
    const int nivelesAntes = zonas.NumNiveles();
    // A second process is used so that the row is held by another session, as it would be from
    // another station.
    sa::test::ChildProcess estacion(TABLEDB_LOCK_HELPER,
                                    {(dir / "registro").string(), "edit", "TIENDAS", "1"});
    // Waits until the row is really held; without this Define could run first and succeed.
    ASSERT_EQ(estacion.readLine(), "ready");

    const auto esquemas = LeeEsquemas(archivo);
    EsquemasZonas esquema(*db, *registro, 1);
    EXPECT_ANY_THROW(esquema.Define(esquemas[0].niveles, esquemas[0].nombres, esquemas[0].zonas));
    EXPECT_EQ(filas(*db, "SELECT CVE_ZONA, TEXTO FROM ZONAS"), zonasAntes);
    EXPECT_EQ(filas(*db, "SELECT * FROM ZONADEF"), definicionAntes);
    // The log counts too: deletions left pending here would be for zones that still exist.
    EXPECT_TRUE(filas(*db, "SELECT * FROM BZONAS").empty());
    EXPECT_EQ(zonas.NumNiveles(), nivelesAntes);

    // Once the other station lets the row go, the same scheme is defined whole.
    estacion.closeInput();
    // The helper must have ended before the next Define, or the row might still be held.
    ASSERT_EQ(estacion.wait(), 0);
    esquema.Define(2, esquemas[0].nombres, {});
    EXPECT_EQ(filas(*db, "SELECT CVE_ZONA FROM ZONAS"), (S{"ZONAS"}));
    EXPECT_EQ(zonas.NumNiveles(), 2);
}

}  // namespace
