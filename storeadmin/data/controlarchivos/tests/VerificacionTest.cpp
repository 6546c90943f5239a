// The physical and logical checks and repairs of store tables, and their runs over
// several tables.
#include "TiendaPrueba.h"

#include "controlarchivos/ControlArchivos.h"
#include "controlarchivos/VerificacionTablas.h"
#include "testsupport/ChildProcess.h"

using namespace sa::storeadmin;
using namespace sa::tabledb;
using sa::ui::Answer;
namespace fs = std::filesystem;

namespace {

// What the window would show.
struct VistaPrueba : TVerificacionTablas::Vista {
    // Tables and detail lines are kept in order, while mensaje holds only the latest text, so
    // after a run it is the closing message.
    QStringList tablas, detalles;
    QString mensaje;
    void MuestraTabla(const QString& t) override { tablas << t; }
    void Barra(int, int) override {}
    void Mensaje(const QString& t) override { mensaje = t; }
    void Detalle(const QString& l) override { detalles << l; }
    void ProcesaEventos() override {}
};

// The option and the view belong to the fixture, so a test can read them after the run and several
// runs share them.
struct Verificacion : TiendaPrueba {
    bool automatico = false;
    VistaPrueba vista;

    // The run refers to automatico and vista, so a Yes to all can be seen in the fixture.
    TVerificacionTablas corrida(TVerificacionTablas::Tipo tipo) {
        return {tipo, *sesion, *bdRegistro, q(tienda), automatico, vista};
    }

    long long renglones(const QString& tabla) {
        Database db(*sesion, q(tienda));
        Table t(db, tabla);
        t.open();
        return t.recordCount();
    }
    bool existe(const QString& tabla) { return Database(*sesion, q(tienda)).tableExists(tabla); }
};

}  // namespace

// The damaged table stands between two sound ones, so the run has to go on past a repair.
TEST_F(Verificacion, ADamagedTableIsFoundAndRepaired) {
    llenaLineas(20);
    danaLineas();
    // One scripted answer is enough, as only LINEAS is damaged. The text makes sure the question
    // is about that table.
    cajas.answer(Answer::YesToAll, QStringLiteral("La tabla LINEAS tiene errores."));
    auto run = corrida(TVerificacionTablas::Tipo::Fisica);
    run.Ejecuta(
        {QStringLiteral("CONFIGURACION"), QStringLiteral("LINEAS"), QStringLiteral("MONEDAS")});

    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().caption, QStringLiteral("Información de Tabla LINEAS"));
    // Yes to all must turn on the caller's option and not just a copy inside the run.
    EXPECT_TRUE(automatico);
    // One line for each table, in the order given. For LINEAS the repair's message has replaced
    // the check's.
    EXPECT_EQ(vista.detalles,
              (QStringList{"Verificación realizada. La tabla CONFIGURACION no tiene errores.",
                           "Reconstrucción de tabla LINEAS realizada.",
                           "Verificación realizada. La tabla MONEDAS no tiene errores."}));
    EXPECT_EQ(vista.mensaje, QStringLiteral("La verificación física de las tablas ha terminado."));
    // A new check looks at the file itself instead of trusting the repair's message, and the count
    // below shows that no row was lost.
    EXPECT_EQ(VerificacionFisica(*sesion, q(tienda), QStringLiteral("LINEAS")).estado,
              ResultadoVerificacion::Estado::Sana);
    EXPECT_EQ(renglones(QStringLiteral("LINEAS")), 20);
}

// A single table takes the branch without detail lines, and its question has no Yes to all.
TEST_F(Verificacion, OneDamagedTableAnsweredNoIsNotRepairedAndWritesNoDetails) {
    llenaLineas(20);
    danaLineas();
    cajas.answer(Answer::No);
    corrida(TVerificacionTablas::Tipo::Fisica).Ejecuta({QStringLiteral("LINEAS")});
    EXPECT_TRUE(vista.detalles.isEmpty());
    // The damage must still be there: after a No nothing may have been written to the table.
    EXPECT_EQ(VerificacionFisica(*sesion, q(tienda), QStringLiteral("LINEAS")).estado,
              ResultadoVerificacion::Estado::Danada);
}

// The damaged table comes first, so MONEDAS must never be shown.
TEST_F(Verificacion, CancelOnTheFirstDamagedTableStopsTheRun) {
    llenaLineas(20);
    danaLineas();
    cajas.answer(Answer::Cancel);
    auto run = corrida(TVerificacionTablas::Tipo::Fisica);
    run.Ejecuta({QStringLiteral("LINEAS"), QStringLiteral("MONEDAS")});
    EXPECT_EQ(vista.tablas, QStringList{QStringLiteral("LINEAS")});
    EXPECT_EQ(vista.mensaje, QStringLiteral("Verificación cancelada por el usuario"));
    EXPECT_TRUE(run.Cancelado());
}

// A lock held by another session prevents the check. The result must be neither sound nor damaged,
// because a damaged one would be offered for repair.
TEST_F(Verificacion, ATableInUseCountsAsNotVerifiedRatherThanSound) {
    Session otra(QStringLiteral("Otra"));
    Database db(otra, q(tienda));
    Table ocupada(db, QStringLiteral("LINEAS"));
    ocupada.openExclusive();
    // No pause between lock attempts, so the test does not wait for a lock that stays held.
    sesion->setLockRetries({1, std::chrono::milliseconds(0)});

    corrida(TVerificacionTablas::Tipo::Fisica)
        .Ejecuta({QStringLiteral("LINEAS"), QStringLiteral("MONEDAS")});
    ASSERT_EQ(cajas.count(), 1u);  // the error; no question: nothing is offered for repair
    EXPECT_EQ(cajas.last().text,
              QStringLiteral("Ha ocurrido un error en el proceso de verificación física"));
    // LINEAS comes first, and its line says that it was not verified. The run does not stop there.
    EXPECT_EQ(vista.detalles.front(), QStringLiteral("La Tabla LINEAS no pudo verificarse."));
}

// A missing table counts as needing repair, but the physical rebuild has nothing to work from and
// reports failure.
TEST_F(Verificacion, AMissingTableNeedsRepairThatCannotBeDone) {
    Database(*sesion, q(tienda)).dropTable(QStringLiteral("LINEAS"));
    const ResultadoVerificacion v =
        VerificacionFisica(*sesion, q(tienda), QStringLiteral("LINEAS"));
    EXPECT_TRUE(v.NecesitaReparar());
    EXPECT_EQ(v.mensaje, QStringLiteral("Verificación realizada. La tabla LINEAS no existe."));
    EXPECT_EQ(ReconstruccionFisica(*sesion, q(tienda), QStringLiteral("LINEAS")).mensaje,
              QStringLiteral("La reconstrucción de la tabla LINEAS no pudo ser realizada."));
}

// The dictionary gives LINEAS a 5-character key, a 30-character text and one index. Each case
// replaces the table with a variant and names the state the check must return.
TEST_F(Verificacion, TheLogicalCheckComparesFieldsAndIndexesWithTheDictionary) {
    struct Caso {
        const char* que;
        TableDef tabla;
        ResultadoVerificacion::Estado estado;
    };
    const IndexDef primario =
        IndexDef::fromText(QString(), QStringLiteral("CLV_LIN"), QStringLiteral("01"));
    // The extra field passes because the check walks the dictionary's fields. The text of 20 fails
    // against 30, the integer fails on its type, and the table without indexes fails because 0 >=
    // 1 is false.
    const Caso casos[] = {
        {"as the dictionary",
         {QStringLiteral("LINEAS"),
          {{QStringLiteral("CLV_LIN"), FieldType::String, 5},
           {QStringLiteral("DESC_LIN"), FieldType::String, 30}},
          {primario}},
         ResultadoVerificacion::Estado::Sana},
        {"an extra field",
         {QStringLiteral("LINEAS"),
          {{QStringLiteral("CLV_LIN"), FieldType::String, 5},
           {QStringLiteral("DESC_LIN"), FieldType::String, 30},
           {QStringLiteral("OTRO"), FieldType::Integer, 0}},
          {primario}},
         ResultadoVerificacion::Estado::Sana},
        {"a text of another size",
         {QStringLiteral("LINEAS"),
          {{QStringLiteral("CLV_LIN"), FieldType::String, 5},
           {QStringLiteral("DESC_LIN"), FieldType::String, 20}},
          {primario}},
         ResultadoVerificacion::Estado::Danada},
        {"a field of another type",
         {QStringLiteral("LINEAS"),
          {{QStringLiteral("CLV_LIN"), FieldType::String, 5},
           {QStringLiteral("DESC_LIN"), FieldType::Integer, 0}},
          {primario}},
         ResultadoVerificacion::Estado::Danada},
        {"no index",
         {QStringLiteral("LINEAS"),
          {{QStringLiteral("CLV_LIN"), FieldType::String, 5},
           {QStringLiteral("DESC_LIN"), FieldType::String, 30}},
          {}},
         ResultadoVerificacion::Estado::Danada},
    };
    for (const Caso& c : casos) {
        {
            // The database closes with this block, before the check opens the same table.
            Database db(*sesion, q(tienda));
            db.dropTable(QStringLiteral("LINEAS"));
            db.createTable(c.tabla);
        }
        // The case's description is added to a failure, as all the cases share this one
        // expectation.
        EXPECT_EQ(TVerificacionLogica(*sesion, *bdRegistro)
                      .Verifica(q(tienda), QStringLiteral("LINEAS"))
                      .estado,
                  c.estado)
            << c.que;
    }
}

// The old table differs from the dictionary in two ways: its key has 10 characters instead of 5,
// and DESC_LIN is an integer instead of text. Both losses must be reported.
TEST_F(Verificacion, ARebuildReportsAFieldThatChangedTypeAndATextThatNoLongerFits) {
    {
        Database db(*sesion, q(tienda));
        db.dropTable(QStringLiteral("LINEAS"));
        db.createTable(
            {QStringLiteral("LINEAS"),
             {{QStringLiteral("CLV_LIN"), FieldType::String, 10},
              {QStringLiteral("DESC_LIN"), FieldType::Integer, 0}},
             {IndexDef::fromText(QString(), QStringLiteral("CLV_LIN"), QStringLiteral("01"))}});
        Table t(db, QStringLiteral("LINEAS"));
        t.open();
        // "A1" fits in 5 characters and "LARGA12345" does not, so one text is cut. Both rows have
        // a value in DESC_LIN, so two are emptied.
        for (const auto& [clave, desc] : {std::pair{"A1", 7}, std::pair{"LARGA12345", 8}}) {
            t.append();
            t.setValue(QStringLiteral("CLV_LIN"), QString::fromLatin1(clave));
            t.setValue(QStringLiteral("DESC_LIN"), desc);
            t.post();
        }
    }
    TVerificacionLogica logica(*sesion, *bdRegistro);
    const ResultadoReparacion r = logica.Reconstruye(q(tienda), QStringLiteral("LINEAS"));
    ASSERT_TRUE(r.hecha);
    EXPECT_EQ(r.mensaje, QStringLiteral("La Tabla LINEAS ha sido reconstruida."));
    EXPECT_EQ(r.avisos,
              (QStringList{"Tabla LINEAS: en el campo CLV_LIN 1 textos no cabían en 5 caracteres y "
                           "se recortaron.",
                           "Tabla LINEAS: el campo DESC_LIN cambió de tipo y quedó vacío en 2 "
                           "registros."}));
    // The rebuild succeeded, so the only box is the warning, and it must name the table that keeps
    // the old values.
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().kind, sa::ui::MessageKind::Warning);
    EXPECT_TRUE(cajas.last().text.contains(QStringLiteral("_OLDLINEAS")));
    EXPECT_EQ(logica.Verifica(q(tienda), QStringLiteral("LINEAS")).estado,
              ResultadoVerificacion::Estado::Sana);
    EXPECT_EQ(renglones(QStringLiteral("LINEAS")), 2);
    EXPECT_EQ(renglones(QStringLiteral("_OLDLINEAS")), 2);  // the values are kept there
    // Neither the work table nor the new table under its temporary name may remain after a
    // finished rebuild.
    EXPECT_FALSE(existe(QString::fromLatin1(kTablaCabezas)));
    EXPECT_FALSE(existe(QStringLiteral("LINEAS_New")));

    // A second rebuild keeps only the latest old copy.
    ASSERT_TRUE(logica.Reconstruye(q(tienda), QStringLiteral("LINEAS")).hecha);
    Database db(*sesion, q(tienda));
    // The second rebuild started from the repaired table, so the old copy now has DESC_LIN as
    // text. An integer here would mean that the first copy had been kept.
    EXPECT_EQ(db.tableDef(QStringLiteral("_OLDLINEAS")).field(QStringLiteral("DESC_LIN"))->type,
              FieldType::String);
}

// This rebuild writes in one transaction. A process killed before the commit must leave the store
// as if the rebuild had never begun.
TEST_F(Verificacion, ARebuildWhoseProcessEndsHalfWayLeavesTheOldTable) {
    llenaLineas(2000);
    // Kept to compare the whole definition afterwards, not just the number of rows.
    const TableDef antes = Database(*sesion, q(tienda)).tableDef(QStringLiteral("LINEAS"));
    {
        sa::test::ChildProcess estacion(
            CONTROL_ESTACION, {"reconstruye", registro.string(), tienda.string(), "LINEAS"});
        // The station prints this from the progress callback at 50 percent or more and then waits
        // for input, so it is stopped in the middle of the rebuild.
        ASSERT_EQ(estacion.readLine(std::chrono::seconds(60)), "mitad");
        // The process gets no chance to clean up, so the recovery depends on the database alone.
        estacion.kill9();
    }
    Database db(*sesion, q(tienda));
    EXPECT_EQ(db.tableDef(QStringLiteral("LINEAS")), antes);
    EXPECT_EQ(renglones(QStringLiteral("LINEAS")), 2000);
    // The new table, the old copy and the work table were all part of the lost transaction, so
    // none of them may exist.
    for (const char* resto : {"LINEAS_New", "_OLDLINEAS", kTablaCabezas})
        EXPECT_FALSE(db.tableExists(QString::fromLatin1(resto))) << resto;
    EXPECT_TRUE(db.verifyTable(QStringLiteral("LINEAS")).ok);

    // The next rebuild goes through.
    EXPECT_TRUE(TVerificacionLogica(*sesion, *bdRegistro)
                    .Reconstruye(q(tienda), QStringLiteral("LINEAS"))
                    .hecha);
    EXPECT_EQ(renglones(QStringLiteral("LINEAS")), 2000);
}

// With rows committed in batches an interrupted rebuild does leave traces, but the original table
// must stay whole and a later rebuild must cope with the remains.
TEST_F(Verificacion, ARebuildInBatchesWhoseProcessEndsHalfWayLeavesTheTableForTheNextOne) {
    llenaLineas(2000);
    const TableDef antes = Database(*sesion, q(tienda)).tableDef(QStringLiteral("LINEAS"));
    {
        sa::test::ChildProcess estacion(
            CONTROL_ESTACION, {"reconstruyeLotes", registro.string(), tienda.string(), "LINEAS"});
        ASSERT_EQ(estacion.readLine(std::chrono::seconds(60)), "mitad");
        estacion.kill9();
    }
    {
        Database db(*sesion, q(tienda));
        // LINEAS keeps its definition and no old copy exists, so the exchange of the tables had
        // not taken place when the process ended.
        EXPECT_EQ(db.tableDef(QStringLiteral("LINEAS")), antes);
        EXPECT_FALSE(db.tableExists(QStringLiteral("_OLDLINEAS")));
        EXPECT_TRUE(db.verifyTable(QStringLiteral("LINEAS")).ok);
        // The batches committed before the end stay in the new table.
        EXPECT_TRUE(db.tableExists(QStringLiteral("LINEAS_New")));
    }
    // The committed batches are copies: all 2000 rows are still in the original table.
    EXPECT_EQ(renglones(QStringLiteral("LINEAS")), 2000);

    // The work table and the new table left behind are replaced by the next rebuild.
    const ResultadoReconstruccion r = TReconstruccionLogica(*sesion, *bdRegistro, QString())
                                          .ReconstruccionLogica(q(tienda), QStringLiteral("LINEAS"),
                                                                EscrituraReconstruccion::PorLotes);
    EXPECT_EQ(r.estado, ResultadoReconstruccion::Estado::Hecha);
    EXPECT_EQ(renglones(QStringLiteral("LINEAS")), 2000);
    // The old copy appears only now, after a rebuild that reached its end.
    EXPECT_EQ(renglones(QStringLiteral("_OLDLINEAS")), 2000);
    for (const char* resto : {"LINEAS_New", kTablaCabezas})
        EXPECT_FALSE(existe(QString::fromLatin1(resto))) << resto;
}

// Guards against false alarms: tables created from the dictionary must pass the physical check as
// well as the comparison with that same dictionary.
TEST_F(Verificacion, EveryTableOfAStoreJustCreatedPassesBothChecks) {
    TControlArchivos control(*sesion, *bdRegistro);
    QStringList tablas;
    for (const TablaListada& t :
         control.Tablas(q(tienda), QStringLiteral("Ventas15Tiendas"), false).tablas)
        tablas << t.nombre;
    // Without this an empty or very short list would let the loops below pass while checking next
    // to nothing.
    ASSERT_GT(tablas.size(), 20);
    for (auto tipo : {TVerificacionTablas::Tipo::Fisica, TVerificacionTablas::Tipo::Logica}) {
        // The view is shared by both runs, so the lines of the physical one are dropped before the
        // logical one starts.
        vista.detalles.clear();
        corrida(tipo).Ejecuta(tablas);
        // No box at all: neither an error nor an offer to repair.
        EXPECT_EQ(cajas.count(), 0u);
        // Only the ending is compared, because the physical and the logical messages begin
        // differently.
        for (const QString& linea : vista.detalles)
            EXPECT_TRUE(linea.endsWith(QStringLiteral("no tiene errores."))) << linea.toStdString();
    }
}
