// File control's stores, control flag, clean-up and table lists.
#include "TiendaPrueba.h"

#include "controlarchivos/ControlArchivos.h"
#include "testsupport/ChildProcess.h"

#include <QFile>

#include <fstream>

using namespace sa::storeadmin;
using namespace sa::tabledb;
using sa::ui::Answer;
namespace fs = std::filesystem;

using ControlArchivos = TiendaPrueba;

// The fixture registers two stores, and store 2 has TRADUCIDO '0', so one entry is expected.
TEST_F(ControlArchivos, OnlyMigratedStoresAreListed) {
    TControlArchivos control(*sesion, *bdRegistro);
    const QList<TiendaRegistrada> tiendas = control.Tiendas();
    ASSERT_EQ(tiendas.size(), 1);
    EXPECT_EQ(tiendas[0].Titulo(), QStringLiteral("1. Tienda Uno"));
    EXPECT_EQ(tiendas[0].carpeta, q(tienda));
}

// The other process holds the store through an InUseMarker. Control must be refused while it lives
// and granted once it has ended.
TEST_F(ControlArchivos, TheControlFlagIsRefusedWhileAnotherProcessHasTheStoreOpen) {
    sa::test::ChildProcess estacion(CONTROL_ESTACION, {"tienda", tienda.string()});
    // The station prints this after it has the marker, so the attempt below cannot run too early.
    ASSERT_EQ(estacion.readLine(), "listo");
    {
        TControlArchivos control(*sesion, *bdRegistro);
        EXPECT_FALSE(control.TomaTienda(1));
        // -1 stands for no store taken.
        EXPECT_EQ(control.TiendaTomada(), -1);
        ASSERT_EQ(cajas.count(), 1u);
        EXPECT_EQ(cajas.last().text, QStringLiteral("La tienda está en uso."));
        // A refused attempt must not leave the flag set in the registry.
        EXPECT_FALSE(bandera(1));
        // Deleting files proves nothing: the clean-up succeeds and the store stays in use.
        EXPECT_TRUE(TControlArchivos::LimpiaArchivosTemporales(q(tienda)));
        EXPECT_FALSE(control.TomaTienda(1));
    }
    // End of input lets the station leave its read loop and release the marker. Waiting for its
    // exit makes sure of that before the next attempt.
    estacion.closeInput();
    ASSERT_EQ(estacion.wait(), 0);

    TControlArchivos control(*sesion, *bdRegistro);
    EXPECT_TRUE(control.TomaTienda(1));
    EXPECT_TRUE(bandera(1));
    control.LiberaTienda();
    EXPECT_FALSE(bandera(1));
}

// Taking a store holds its marker and sets its flag, and the destructor must undo both, since
// LiberaTienda is not called here.
TEST_F(ControlArchivos, WhileAStoreIsControlledNoProgramCanOpenItAndTheFlagGoesWithTheWindow) {
    {
        TControlArchivos control(*sesion, *bdRegistro);
        ASSERT_TRUE(control.TomaTienda(1));
        EXPECT_TRUE(TControlArchivos::TiendaEnUso(q(tienda)));
        Session otra(QStringLiteral("Otra"));
        // No pause between lock attempts, so the expected refusals come at once.
        otra.setLockRetries({1, std::chrono::milliseconds(0)});
        EXPECT_THROW(InUseMarker(otra, q(tienda)), TableInUseError);
        // A second window (another session) is refused as well.
        TControlArchivos segunda(otra, *bdRegistro);
        EXPECT_FALSE(segunda.TomaTienda(1));
        // The refused second window must not clear the flag that belongs to the first.
        EXPECT_TRUE(bandera(1));
    }
    // Both controls have been destroyed by now, and the flag and the marker must have gone with
    // them.
    EXPECT_FALSE(bandera(1));
    EXPECT_FALSE(TControlArchivos::TiendaEnUso(q(tienda)));
}

// The flag alone does not block a store. With no marker held, the leftover flag is taken over
// without a message box.
TEST_F(ControlArchivos, AFlagLeftByAWindowThatEndedIsTakenOverWhenNobodyHoldsTheStore) {
    ponBandera(1, true);
    TControlArchivos control(*sesion, *bdRegistro);
    EXPECT_TRUE(control.TomaTienda(1));
    EXPECT_EQ(cajas.count(), 0u);
    EXPECT_EQ(control.TiendaTomada(), 1);
}

TEST_F(ControlArchivos, TheCleanUpDeletesOnlyTheOldEnginesLockFiles) {
    // Upper and lower case are mixed on purpose: the clean-up must match these names whatever
    // their case. Each file closes at the end of its turn in the loop.
    for (const char* nombre : {"PRODUCTOS.LCK", "a.lck", "Red.NET"}) {
        QFile f(q(tienda / nombre));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const Database abierta(*sesion, q(tienda));  // its SQLite files stay while open
    // The listing is taken while the database is open, so it includes SQLite's own side files.
    // Removing just the three names from it gives the exact expected result, and any other
    // deletion makes the comparison fail.
    std::vector<std::string> antes = sa::test::listTree(tienda);
    EXPECT_TRUE(TControlArchivos::LimpiaArchivosTemporales(q(tienda)));
    std::erase_if(antes, [](const std::string& n) {
        return n == "PRODUCTOS.LCK" || n == "a.lck" || n == "Red.NET";
    });
    EXPECT_EQ(sa::test::listTree(tienda), antes);
    EXPECT_TRUE(fs::exists(tienda / "tablas.sqlite"));
    EXPECT_TRUE(fs::exists(tienda / "tablas.locks"));
}

// Two tables are missing but one answer is scripted: Yes to all on LINEAS must create MONEDAS
// without a second question.
TEST_F(ControlArchivos, MissingTablesAreOfferedAndYesToAllCreatesEveryOne) {
    {
        Database db(*sesion, q(tienda));
        db.dropTable(QStringLiteral("LINEAS"));
        db.dropTable(QStringLiteral("MONEDAS"));
    }
    TControlArchivos control(*sesion, *bdRegistro);
    cajas.answer(Answer::YesToAll, QStringLiteral("LINEAS no existe. ¿Desea crearla ? "));
    const ListaTablas lista = control.Tablas(q(tienda), QStringLiteral("Ventas15Tiendas"));
    EXPECT_FALSE(lista.cancelada);
    EXPECT_EQ(cajas.count(), 1u);
    Database db(*sesion, q(tienda));
    EXPECT_TRUE(db.tableExists(QStringLiteral("LINEAS")));
    EXPECT_TRUE(db.tableExists(QStringLiteral("MONEDAS")));
    QStringList nombres;
    // Upper case makes the search below independent of how the listing writes the names.
    for (const TablaListada& t : lista.tablas)
        nombres << t.nombre.toUpper();
    EXPECT_TRUE(nombres.contains(QStringLiteral("LINEAS")));
    EXPECT_TRUE(nombres.contains(QStringLiteral("MONEDAS")));
}

TEST_F(ControlArchivos, ADatabaseThatCannotBeReadIsNamedAndNoTableIsOffered) {
    // Another program's file, or a damaged one, where the store's database should be.
    fs::remove(tienda / "tablas.sqlite");
    // The side files go too, so that nothing of the former database is left beside the new file.
    fs::remove(tienda / "tablas.sqlite-wal");
    fs::remove(tienda / "tablas.sqlite-shm");
    // 8192 bytes of 'x' have no SQLite header, so the file cannot be read as a database. The
    // temporary stream closes at the end of this statement, which writes the content out.
    std::ofstream(tienda / "tablas.sqlite") << std::string(8192, 'x');
    TControlArchivos control(*sesion, *bdRegistro);
    EXPECT_THROW(control.Tablas(q(tienda), QStringLiteral("Ventas15Tiendas")), ErrorBaseDatos);
    EXPECT_EQ(cajas.count(), 0u) << "no table is offered for creation";
    std::ifstream f(tienda / "tablas.sqlite");
    // The failed listing must leave the foreign file byte for byte as it was.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), std::string(8192, 'x'));
}

TEST_F(ControlArchivos, CancelOnAMissingTableStopsTheListing) {
    // The temporary Database closes at the end of the statement, before the listing opens the
    // store.
    Database(*sesion, q(tienda)).dropTable(QStringLiteral("LINEAS"));
    TControlArchivos control(*sesion, *bdRegistro);
    cajas.answer(Answer::Cancel);
    EXPECT_TRUE(control.Tablas(q(tienda), QStringLiteral("Ventas15Tiendas")).cancelada);
    EXPECT_FALSE(Database(*sesion, q(tienda)).tableExists(QStringLiteral("LINEAS")));
}

// One row is put into the first transmission table, so a rebuild that kept the old tables would
// show up as a record count of 1.
TEST_F(ControlArchivos, TheTransmissionTablesAreMadeAgainEmpty) {
    TControlArchivos control(*sesion, *bdRegistro);
    const ListaTablas envio =
        control.Tablas(CarpetaEnvio(q(tienda)), QStringLiteral("WEBEnviar"), false);
    ASSERT_FALSE(envio.tablas.isEmpty());
    const QString primera = envio.tablas.front().nombre;
    {
        // The table and database close with this block, before the transmission tables are made
        // again.
        Database db(*sesion, CarpetaEnvio(q(tienda)));
        Table t(db, primera);
        t.open();
        t.append();
        // Whichever table comes first is used, so the type of its first field is not known
        // beforehand; a text or a number is stored to suit it.
        t.field(0).setValue(t.field(0).type() == FieldType::String ? QVariant(QStringLiteral("1"))
                                                                   : QVariant(1));
        t.post();
    }
    EXPECT_TRUE(control.ReconstruirTablasEnvios(q(tienda), QStringLiteral("Tienda Uno")));
    EXPECT_EQ(cajas.last().text,
              QStringLiteral("Las tablas de envío de la tienda: Tienda Uno fueron reconstruidas."));
    Database db(*sesion, CarpetaEnvio(q(tienda)));
    Table t(db, primera);
    t.open();
    EXPECT_EQ(t.recordCount(), 0);
    // The same number of tables must come back, not only the one that was filled.
    EXPECT_EQ(
        control.Tablas(CarpetaEnvio(q(tienda)), QStringLiteral("WEBEnviar"), false).tablas.size(),
        envio.tablas.size());
}

TEST_F(ControlArchivos, TheDetailsOfATableCountItsFieldsIndexesAndRows) {
    llenaLineas(7);
    TControlArchivos control(*sesion, *bdRegistro);
    const DetallesTabla d = control.Detalles(q(tienda), QStringLiteral("LINEAS"));
    EXPECT_EQ(d.campos, 2);
    EXPECT_EQ(d.indices, 1);
    EXPECT_EQ(d.registros, 7);
    // LINEAS has two text fields of 5 and 30 characters; with the one extra the record size is 36.
    EXPECT_EQ(d.tamanoRegistro, 1 + 5 + 30);
    EXPECT_GT(d.tamanoBloque, 0);
}

// Marker and flag are separate: the marker keeps other programs out, the flag records the control
// in the registry. A restore needs the first released and the second kept.
TEST_F(ControlArchivos, ForARestoreTheMarkerIsGivenBackWhileTheFlagStaysSet) {
    TControlArchivos control(*sesion, *bdRegistro);
    ASSERT_TRUE(control.TomaTienda(1));
    control.SueltaMarcador();
    EXPECT_FALSE(TControlArchivos::TiendaEnUso(q(tienda)));
    EXPECT_TRUE(bandera(1));
    {
        sa::test::ChildProcess estacion(CONTROL_ESTACION, {"tienda", tienda.string()});
        ASSERT_EQ(estacion.readLine(), "listo");
        // The station holds the store, so the marker cannot be taken back. The store still counts
        // as taken, which allows another try later.
        EXPECT_FALSE(control.RetomaMarcador());
        EXPECT_EQ(control.TiendaTomada(), 1);
    }
    Session nueva(QStringLiteral("Nueva"));
    // The marker may be taken back on another session than the one the control was built with.
    // LiberaTienda below releases it while that session still exists.
    EXPECT_TRUE(control.RetomaMarcador(&nueva));
    EXPECT_TRUE(control.TieneMarcador());
    EXPECT_TRUE(TControlArchivos::TiendaEnUso(q(tienda)));
    control.LiberaTienda();
    EXPECT_FALSE(TControlArchivos::TiendaEnUso(q(tienda)));
    EXPECT_FALSE(bandera(1));
}
