/*
 * Runs the list of user reports against a real table in a temporary folder, with message boxes
 * replaced by scripted answers. Rows go in through the list, and the results are read back through
 * it or straight from the table that both share. The tests cover how many reports may carry the
 * menu mark, how a row's values are stored, and which boxes deleting a row or looking up a report
 * file brings up.
 */
#include "messages/testing/ScriptedMessages.h"
#include "reportes/ReportList.h"
#include "tabledb/TableDb.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace sa::storeadmin;
using namespace sa::tabledb;

namespace {

// RepUsr of a stores registry, and the list over it.
class UserReportList : public ::testing::Test {
protected:
    // Returns a value only so that it can run as the initializer of a member, before the table
    // below is constructed.
    bool creaTabla() {
        TableDef d;
        d.name = QStringLiteral("RepUsr");
        d.fields = {{QStringLiteral("NUMERO"), FieldType::AutoInc, 0},
                    {QStringLiteral("NOMBRE"), FieldType::String, 30},
                    {QStringLiteral("VERENPANTALLA"), FieldType::String, 1},
                    {QStringLiteral("VERENMENU"), FieldType::String, 1},
                    {QStringLiteral("FORMATO"), FieldType::String, 255}};
        IndexDef primario;
        primario.fields = {QStringLiteral("NUMERO")};
        primario.options.primary = true;
        d.indexes = {primario};
        db.createTable(d);
        return true;
    }

    // `total` reports, the first `enMenu` of them marked for the menu.
    std::vector<int> llena(int total, int enMenu) {
        // Numbers come back in insertion order, so index i belongs to report "Ri", and it is
        // marked exactly when i is below enMenu: llena(11, 10) leaves only n[10] unmarked.
        std::vector<int> numeros;
        for (int i = 0; i < total; ++i)
            numeros.push_back(lista.Agrega({0, QStringLiteral("R%1").arg(i),
                                            QStringLiteral("/r%1.QR2").arg(i), i < enMenu, true}));
        return numeros;
    }

    // Declaration order is construction order here: the database needs the folder and the session,
    // RepUsr must be created before tabla names it, and the list works on tabla.
    sa::test::TempDir dir{"registro"};
    Session sesion{QStringLiteral("Sesion15")};
    Database db{sesion, QString::fromStdString(dir.path().string()), Database::Mode::OpenOrCreate};
    bool creada = creaTabla();
    Table tabla{db, QStringLiteral("RepUsr")};
    ReportList lista{tabla};
    sa::ui::ScriptedMessages cajas;
};

}  // namespace

TEST_F(UserReportList, TheMenuMarkOfANewReportFollowsHowManyAreMarked) {
    // Marked rows decide, not the total: 10 reports with 9 marked still allow another mark, while
    // 10 marked refuse it whether there are 10 or 12 reports.
    const struct {
        int total, enMenu;
        bool habilitado;
    } casos[] = {{0, 0, true}, {9, 9, true}, {10, 9, true}, {10, 10, false}, {12, 10, false}};
    for (const auto& c : casos) {
        // The cases share one database, so the rows of the previous case have to go first; first()
        // returns false once the table is empty.
        while (tabla.first())
            tabla.deleteRecord();
        llena(c.total, c.enMenu);
        EXPECT_EQ(lista.MenuHabilitadoNuevo(), c.habilitado) << c.total << " " << c.enMenu;
    }
}

TEST_F(UserReportList, WithTenMarkedOnlyAMarkedReportKeepsItsMenuMark) {
    const std::vector<int> n = llena(11, 10);
    // An already marked report adds nothing to the ten, so it may keep its mark; n[10] would
    // become the eleventh.
    EXPECT_TRUE(lista.MenuHabilitadoModificar(n[0]));
    EXPECT_FALSE(lista.MenuHabilitadoModificar(n[10]));
}

TEST_F(UserReportList, NewAndChangedRowsKeepTheirFourValues) {
    const int n =
        lista.Agrega({0, QStringLiteral("Ventas"), QStringLiteral("/a.QR2"), true, false});
    auto r = lista.Fila(n);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->nombre, QStringLiteral("Ventas"));
    EXPECT_EQ(r->MENUCAL(), QStringLiteral("Si"));
    EXPECT_EQ(r->PANTALLACAL(), QStringLiteral("No"));
    // Read from the shared table, past the list: the flags are stored as the letters T and F,
    // while the list shows Si and No.
    EXPECT_EQ(tabla.field(QStringLiteral("VERENMENU")).asString(), QStringLiteral("T"));
    EXPECT_EQ(tabla.field(QStringLiteral("VERENPANTALLA")).asString(), QStringLiteral("F"));
    // Both flags flip, so two swapped columns would be noticed. The 0 inside the record is not the
    // row's number; n picks the row.
    lista.Modifica(n, {0, QStringLiteral("Ventas 2"), QStringLiteral("/b.QR2"), false, true});
    r = lista.Fila(n);
    EXPECT_EQ(r->nombre, QStringLiteral("Ventas 2"));
    EXPECT_EQ(r->formato, QStringLiteral("/b.QR2"));
    EXPECT_FALSE(r->enMenu);
    EXPECT_TRUE(r->enPantalla);
    EXPECT_EQ(lista.Filas().size(), 1);
}

TEST_F(UserReportList, DeletingFromAnEmptyListAsksNothing) {
    EXPECT_FALSE(lista.Elimina(1));
    EXPECT_EQ(cajas.count(), 0u);
}

TEST_F(UserReportList, DeletingAsksFirstAndNoKeepsTheRow) {
    const std::vector<int> n = llena(2, 0);
    // The answer has to be queued before the call, because Elimina asks while it runs.
    cajas.answer(sa::ui::Answer::No);
    EXPECT_FALSE(lista.Elimina(n[1]));
    EXPECT_EQ(lista.Filas().size(), 2);
    EXPECT_EQ(cajas.last().text,
              QStringLiteral("¿Esta seguro que desea borrar el registro actual?"));
    EXPECT_EQ(cajas.last().caption, QStringLiteral("Reportes del usuario"));
    cajas.answer(sa::ui::Answer::Yes);
    EXPECT_TRUE(lista.Elimina(n[1]));
    const QList<UserReport> filas = lista.Filas();
    ASSERT_EQ(filas.size(), 1);
    EXPECT_EQ(filas[0].numero, n[0]);
}

TEST_F(UserReportList, AMissingReportFileIsAWarningAndNoFile) {
    sa::test::TempDir carpeta("archivos");
    const std::filesystem::path existe = carpeta / "Existe.QR2";
    // The temporary stream closes at the end of this statement, so the file is on disk before the
    // lookup.
    std::ofstream(existe) << "{}";
    const int a =
        lista.Agrega({0, QStringLiteral("A"), QString::fromStdString(existe.string()), true, true});
    const int b =
        lista.Agrega({0, QStringLiteral("B"), QStringLiteral("/no/existe.QR2"), true, true});
    EXPECT_EQ(lista.Archivo(a), QString::fromStdString(existe.string()));
    // Still zero after both additions: a report whose file is missing can be added without a box,
    // and only looking up its file warns.
    EXPECT_EQ(cajas.count(), 0u);
    EXPECT_FALSE(lista.Archivo(b));
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text, QStringLiteral("No existe el archivo en la ruta especificada"));
    EXPECT_EQ(cajas.last().caption, QStringLiteral("Advertencia"));
}
