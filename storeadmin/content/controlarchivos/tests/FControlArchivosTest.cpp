// The file control window under offscreen: stores, control, verification, options.
#include "TiendaPrueba.h"

#include "bde/BdeEngine.h"
#include "bde/tests/BdeTestSupport.h"
#include "controlarchivos/FControlArchivos.h"
#include "controlarchivos/FVerificacion.h"
#include "erpfiles/ArchControl.h"
#include "erpfiles/BaseLib.h"
#include "erpfixture/ErpFixture.h"
#include "ipc/SharedRecords.h"
#include "winqt/RegistryKey.h"

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

using namespace sa::storeadmin;
using namespace sa::tabledb;
using sa::ui::Answer;

namespace {

// Compared character for character, the \r\n included, so a change of wording in the window has to
// be made here too.
const QString kAvisoFisica = QStringLiteral(
    "Por seguridad de la información reinstalada, \r\na continuación se ejecutará la "
    "verficación física.");
const QString kAvisoLogica = QStringLiteral(
    "Por seguridad de la información reinstalada, \r\na continuación se ejecutará la "
    "verficación lógica.");

struct VentanaControlArchivos : TiendaPrueba {
    // The boxes "Por seguridad de la información reinstalada, ..." shown, in order.
    QStringList textosPorSeguridad() const {
        // Picks the warnings out of all the boxes shown, so a test can check their order without
        // depending on the questions and results that come up between them.
        QStringList textos;
        for (const auto& b : cajas.boxes())
            if (b.text.startsWith(QStringLiteral("Por seguridad")))
                textos << b.text;
        return textos;
    }
    // `tiendaAbierta` is the number of the store taken as already open; the default, -1, matches
    // no store of these tests.
    std::unique_ptr<TfrmControlArchivos> ventana(int tiendaAbierta = -1) {
        auto v = std::make_unique<TfrmControlArchivos>(*bdRegistro, q(dir.path()), tiendaAbierta);
        v->show();
        return v;
    }
    // Counts the tables through a TControlArchivos of its own, which is gone when the function
    // returns. The expected number thus follows the fixture's data and not a figure written here.
    int tablasDelDiccionario() {
        TControlArchivos c(*sesion, *bdRegistro);
        return static_cast<int>(
            c.Tablas(q(tienda), QStringLiteral("Ventas15Tiendas"), false).tablas.size());
    }
};

}  // namespace

TEST_F(VentanaControlArchivos,
       AStoreOpenedForControlShowsItsTablesAndIsReleasedWhenTheWindowCloses) {
    const int esperadas = tablasDelDiccionario();
    auto v = ventana();
    ASSERT_EQ(v->ListaTiendas()->count(), 1);
    EXPECT_EQ(v->ListaTiendas()->item(0)->text(), QStringLiteral("1. Tienda Uno"));
    EXPECT_EQ(v->Informacion(),
              (QStringList{"Clave de Tienda: 1", "", "Usuarios activos en el sistema:"}));
    EXPECT_FALSE(v->MuestraTablas());

    v->AbrirTiendaExecute();
    EXPECT_TRUE(v->MuestraTablas());
    // This is not the store's number, which is 1: the only store stands at row 0 of the list.
    EXPECT_EQ(v->Controlada(), 0);
    EXPECT_EQ(v->Banda(), QStringLiteral("1. Tienda Uno"));
    EXPECT_EQ(v->ListaTablas()->count(), esperadas);
    EXPECT_GT(v->ListaTransmision()->count(), 0);
    EXPECT_EQ(v->Ruta(), q(tienda));
    // The flag of store 1 stays up while the window controls it, and accept() below must lower it
    // again.
    EXPECT_TRUE(bandera(1));
    EXPECT_EQ(cajas.count(), 0u);

    // The tabs decide which commands are enabled.
    EXPECT_TRUE(v->Accion(QStringLiteral("Verificación física."))->isEnabled());
    EXPECT_FALSE(v->Accion(QStringLiteral("Respaldar."))->isEnabled());
    // Nothing is called between the change of tab and the checks, so the change itself has to
    // update the commands. Each of the first two commands is checked both on its own tab and away
    // from it.
    v->PaginasTablas()->setCurrentIndex(1);
    EXPECT_TRUE(v->Accion(QStringLiteral("Respaldar."))->isEnabled());
    EXPECT_FALSE(v->Accion(QStringLiteral("Verificación física."))->isEnabled());
    v->PaginasTablas()->setCurrentIndex(2);
    EXPECT_TRUE(v->Accion(QStringLiteral("Reconstruir"))->isEnabled());

    v->accept();
    EXPECT_FALSE(bandera(1));
}

TEST_F(VentanaControlArchivos, TheStoreThatStoreAdminHasOpenCannotBeControlled) {
    // Store 1 is passed as already open, so control must be refused with a single box, leaving the
    // tables hidden and the flag down.
    auto v = ventana(1);
    v->AbrirTiendaExecute();
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text,
              QStringLiteral("La tienda Tienda Uno\r\n actualmente está en uso. Cierre la tienda "
                             "e inténtelo nuevamente."));
    EXPECT_FALSE(v->MuestraTablas());
    EXPECT_FALSE(bandera(1));
}

TEST_F(VentanaControlArchivos, ThePhysicalVerificationOfEveryTableRepairsTheDamagedOne) {
    // The table is filled and damaged before the window exists, so the damage is already there
    // when control starts. The ASSERT below also shows that a damaged table does not stop the
    // store from being opened.
    llenaLineas(20);
    danaLineas();
    auto v = ventana();
    v->AbrirTiendaExecute();
    ASSERT_TRUE(v->MuestraTablas());
    QStringList detalles;
    QString mensaje;
    // Puts the verification form in the test's hands: the callback shows it, runs it and closes
    // it. The results are copied into locals because `f` is used only within the callback, while
    // the checks come after it.
    v->PonEjecutorVerificacion([&](TfrmVerificacion& f) {
        f.show();
        f.Ejecuta();
        // Once the run ends, the close button has replaced the cancel button. isVisible() is true
        // only when the parent window is shown as well, which is why f.show() comes first.
        EXPECT_TRUE(f.BotonCerrar()->isVisible());
        EXPECT_FALSE(f.BotonCancelar()->isVisible());
        detalles = f.Detalles();
        mensaje = f.Mensaje();
        f.BotonCerrar()->click();
    });
    // Queued before the run, because the question comes up in the middle of it. YesToAll does more
    // than repair this table: ReparaAutomatico() is expected to be on afterwards.
    cajas.answer(Answer::YesToAll, QStringLiteral("La tabla LINEAS tiene errores."));
    v->SeleccionarTodo();
    v->VerificacionFisicaExecute();
    EXPECT_EQ(cajas.count(), 1u);
    // The whole list was selected, so there is one line of detail for each table in it, the sound
    // ones included.
    EXPECT_EQ(detalles.size(), v->ListaTablas()->count());
    EXPECT_TRUE(detalles.contains(QStringLiteral("Reconstrucción de tabla LINEAS realizada.")));
    EXPECT_EQ(mensaje, QStringLiteral("La verificación física de las tablas ha terminado."));
    EXPECT_TRUE(v->ReparaAutomatico());
    // Checks the table again without the window, so the repair is proved on the store's data and
    // not by the form's own message.
    EXPECT_EQ(VerificacionFisica(*sesion, q(tienda), QStringLiteral("LINEAS")).estado,
              ResultadoVerificacion::Estado::Sana);

    // The option is kept for the user when the window closes.
    v->accept();
    EXPECT_EQ(
        sa::win::RegistryKey(sa::win::RootKey::CurrentUser,
                             QStringLiteral("Software\\Tolvane\\StoreAdmin\\Control_Archivos"))
            .readBool(QStringLiteral("RepararAutomaticamente")),
        true);
}

TEST_F(VentanaControlArchivos, TheLogicalVerificationOfOneSoundTableSaysSo) {
    auto v = ventana();
    v->AbrirTiendaExecute();
    // The exact match relies on the table list starting in small icons, where a row's text is its
    // bare name. In the details style AplicaVista adds the description to the text, and a row that
    // has one would not be found.
    const auto items = v->ListaTablas()->findItems(QStringLiteral("LINEAS"), Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    v->ListaTablas()->setCurrentItem(items.front());
    EXPECT_EQ(v->Detalle(QStringLiteral("Campos:")), QStringLiteral("2"));
    QString mensaje;
    v->PonEjecutorVerificacion([&](TfrmVerificacion& f) {
        f.Ejecuta();
        mensaje = f.Mensaje();
        // A sound table leaves no line of detail and raises no box, so the closing message and the
        // value 100 are what show that the run reached its end.
        EXPECT_TRUE(f.Detalles().isEmpty());
        EXPECT_EQ(f.Valor(0), 100);
    });
    v->VerificacionLogicaExecute();
    EXPECT_EQ(mensaje, QStringLiteral("La verificación lógica de las tablas ha terminado."));
    EXPECT_EQ(cajas.count(), 0u);
}

TEST_F(VentanaControlArchivos, TheVistasButtonGoesFromDetailsToLargeIcons) {
    auto v = ventana();
    v->VistasClick();  // small icons -> details
    // Small icons use ListMode too, so this check alone does not prove that the style changed. The
    // next one does: had the first click done nothing, the second would stop at details, still in
    // ListMode, and not reach IconMode.
    EXPECT_EQ(v->ListaTiendas()->viewMode(), QListView::ListMode);
    v->VistasClick();  // details -> large icons
    EXPECT_EQ(v->ListaTiendas()->viewMode(), QListView::IconMode);
}

TEST_F(VentanaControlArchivos, ClosingKeepsTheTicksOfTheViewMenusBesideTheStyles) {
    auto v = ventana();
    v->VistasClick();  // small icons -> details
    v->accept();
    // Read after accept(), since the values are expected as a result of closing the window.
    const sa::win::RegistryKey clave(
        sa::win::RootKey::CurrentUser,
        QStringLiteral("Software\\Tolvane\\StoreAdmin\\Control_Archivos"));
    // Three groups of three keys with one tick in each. The click moved the "Tienda" group to
    // details, while the "Tablas" group and the one without a suffix stay at small icons. The keys
    // are matched as spelled, so "Smalls" in one group and "Pekenios" in the others both have to
    // stay.
    const struct {
        const char* nombre;
        bool marcada;
    } casos[] = {
        {"VistaIconosGrandes_PopupMenu", false},
        {"VistaIconosSmalls_PopupMenu", true},
        {"VistaDetalles_PopupMenu", false},
        {"VistaIconosGrandesTienda_PopupMenu", false},
        {"VistaIconosPekeniosTienda_PopupMenu", false},
        {"VistaDetallesTienda_PopupMenu", true},
        {"VistaIconosGrandesTablas_PopupMenu", false},
        {"VistaIconosPekeniosTablas_PopupMenu", true},
        {"VistaDetallesTablas_PopupMenu", false},
    };
    // The key is added to the message because the nine checks share one line, and a failure would
    // not otherwise tell which one it was.
    for (const auto& c : casos)
        EXPECT_EQ(clave.readBool(QString::fromLatin1(c.nombre)), c.marcada) << c.nombre;
    // The style itself is kept by name beside the ticks: kDetalles is 2, which NombreDeEstilo
    // turns into "vsReport".
    EXPECT_EQ(clave.readString(QStringLiteral("VistaTiendas")), QStringLiteral("vsReport"));
}

TEST_F(VentanaControlArchivos, ABackupOfTheControlledStoreIsListedAndRestoredWithBothChecks) {
    llenaLineas(12);
    auto v = ventana();
    v->AbrirTiendaExecute();
    ASSERT_TRUE(v->MuestraTablas());
    const QString archivo = q(tienda / "Respaldo" / "copia.zip");
    sa::storeadmin::BackupDialogs dialogos;
    dialogos.waitForClose = false;
    // Both dialogs give the same path, so the restore reads the very file that the backup has just
    // written.
    dialogos.save = [&](QWidget*, const QString&, const QString&) { return archivo; };
    dialogos.open = [&](QWidget*, const QString&) { return archivo; };
    v->PonDialogosRespaldo(dialogos);
    QStringList corridas;
    // The form is run without being shown, and its closing messages pile up in `corridas`, which
    // records how many checks ran and in which order.
    v->PonEjecutorVerificacion([&](TfrmVerificacion& f) {
        f.Ejecuta();
        corridas << f.Mensaje();
    });

    v->PaginasTablas()->setCurrentIndex(1);
    v->RespaldarExecute();
    ASSERT_EQ(v->ListaRespaldos()->count(), 1);
    EXPECT_EQ(v->ListaRespaldos()->item(0)->text(), QStringLiteral("copia.zip"));

    {
        // Emptying the table means that the 12 rows counted at the end can come only from the
        // backup. The inner scope ends this Database before the restore, so the test holds nothing
        // on the store while its data is replaced.
        Database db(*sesion, q(tienda));
        db.emptyTable(QStringLiteral("LINEAS"));
    }
    // Drops the boxes of the backup, so that textosPorSeguridad() finds those of the restore
    // alone.
    cajas.clear();
    cajas.answer(Answer::Yes);
    v->RestaurarExecute();
    // The physical check comes before the logical one, and each has its own warning, in the same
    // order.
    EXPECT_EQ(corridas, (QStringList{"La verificación física de las tablas ha terminado.",
                                     "La verificación lógica de las tablas ha terminado."}));
    EXPECT_EQ(textosPorSeguridad(), (QStringList{kAvisoFisica, kAvisoLogica}));
    Database db(*sesion, q(tienda));
    Table t(db, QStringLiteral("LINEAS"));
    t.open();
    EXPECT_EQ(t.recordCount(), 12);
    // The restore must leave the store under control: the flag is still up and the store still
    // counts as in use until the window closes.
    EXPECT_TRUE(bandera(1));
    EXPECT_TRUE(sa::storeadmin::TControlArchivos::TiendaEnUso(q(tienda)));
    v->accept();
    EXPECT_FALSE(bandera(1));
}

// A reinstall over the store under control: the store is identified, put back in its
// folder and registered, opened for control, both checks run after their boxes, and it
// is opened for control again, so that its flag keeps StoreAdmin out.
TEST_F(VentanaControlArchivos,
       AReinstallOverTheControlledStoreKeepsItsFlagAndWarnsBeforeEachCheck) {
    llenaLineas(5);
    auto v = ventana();
    v->AbrirTiendaExecute();
    ASSERT_TRUE(bandera(1));
    const QString archivo = q(tienda / "Respaldo" / "copia.zip");
    sa::storeadmin::BackupDialogs dialogos;
    dialogos.waitForClose = false;
    dialogos.save = [&](QWidget*, const QString&, const QString&) { return archivo; };
    dialogos.open = [&](QWidget*, const QString&) { return archivo; };
    v->PonDialogosRespaldo(dialogos);
    QStringList corridas;
    v->PonEjecutorVerificacion([&](TfrmVerificacion& f) {
        f.Ejecuta();
        corridas << f.Mensaje();
    });
    v->PaginasTablas()->setCurrentIndex(1);
    // Makes the backup that the reinstall below will read; both dialogs point at the same
    // copia.zip.
    v->RespaldarExecute();
    // Temporary files of the old engine in the selected store's folder go first, before
    // the backup is chosen.
    sa::test::writeFile(tienda / "PARADOX.LCK", "x");
    // Starts as true, so the check below fails both when the file is still there as the dialog
    // opens and when the dialog is never asked for.
    bool lckAlElegir = true;
    dialogos.open = [&](QWidget*, const QString&) {
        lckAlElegir = std::filesystem::exists(tienda / "PARADOX.LCK");
        return archivo;
    };
    // The changed dialogs are handed over again, so the test does not rely on the window seeing a
    // later change to `dialogos`.
    v->PonDialogosRespaldo(dialogos);

    cajas.clear();
    // Each answer is tied to a piece of its question: whether to identify the store, whether "1.-
    // Tienda Uno" is the right one, and whether to go on although it already exists.
    cajas.answer(Answer::Yes, QStringLiteral("se identificará la tienda"))
        .answer(Answer::Yes, QStringLiteral("1.- Tienda Uno"))
        .answer(Answer::Yes, QStringLiteral("La tienda ya existe"));
    v->ReinstalarClick();
    EXPECT_FALSE(lckAlElegir);
    EXPECT_EQ(corridas, (QStringList{"La verificación física de las tablas ha terminado.",
                                     "La verificación lógica de las tablas ha terminado."}));
    EXPECT_EQ(textosPorSeguridad(), (QStringList{kAvisoFisica, kAvisoLogica}));
    // The closing box must be the last of all, after the warnings of both checks.
    EXPECT_EQ(cajas.last().text, QStringLiteral("Proceso de reinstalación completo."));
    // The store was already controlled before the reinstall and has to end that way, with its
    // tables shown and its flag up, although its files were replaced in between.
    EXPECT_TRUE(bandera(1));
    EXPECT_TRUE(v->MuestraTablas());
    EXPECT_TRUE(sa::storeadmin::TControlArchivos::TiendaEnUso(q(tienda)));
    v->accept();
    EXPECT_FALSE(bandera(1));
}

// A table that file control cannot open is named in the box, never the store.
TEST_F(VentanaControlArchivos, ATableThatCannotBeOpenedIsNamed) {
    // The table is dropped from the registry database and not from the store, before the window is
    // built. Opening store 1 then fails on a table that is not its own, and the box must name that
    // table.
    bdRegistro->dropTable(QStringLiteral("CAMPOS"));
    auto v = ventana();
    v->AbrirTiendaExecute();
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text, QStringLiteral("Error en apertura de la tabla CAMPOS."));
    EXPECT_FALSE(v->MuestraTablas());
}

// The ERP company of store 1 keeps its sellers and product lines on a server (SQLite's
// ODBC driver under an alias typed MSSQL). A station killed while it held the
// sellers' reservation left it; this process, which runs, holds the lines'.
TEST_F(VentanaControlArchivos, CorrectingReservationsClearsOnlyThoseWhoseHolderIsGone) {
    namespace fx = sa::erpfixture;
    namespace bt = sa::bde::test;
    const std::filesystem::path erp = dir / "erp", datos = erp / "datos01";
    std::filesystem::create_directories(erp);
    // The libraries go into the same folder that DIR_EXEVARO of store 1 will name below.
    for (const char* name : {"libErpFiles.so", "libErpBase.so", "libErpProc.so", "libErpEnv.so",
                             "libErpLibShared.so", "libErpLink.so"})
        std::filesystem::copy_file(sa::test::buildBinDir() / name, erp / name);
    bt::configureAliases(dir.path(),
                         {{"ERPMS", "MSSQL", bt::sqliteSource(dir / "erp.db"), "ADMIN", {}}});
    fx::writeProgram(erp);
    fx::writeCompany({erp, datos, 1}, {fx::kVendedores, fx::kLineas},
                     {ZUB_DRV_MSSQL, "ERPMS", "ADMIN", "secreto"});
    {
        // Ties store 1 to company 1 and to its program and data folders. The scope ends the Table
        // once the row is posted, before the window is created.
        sa::tabledb::Table t(*bdRegistro, QStringLiteral("TIENDAS"));
        t.open();
        ASSERT_TRUE(t.locate(QStringLiteral("CVE_TIENDA"), {1}));
        t.edit();
        t.setValue(QStringLiteral("NUM_EMPRESA"), 1);
        t.setValue(QStringLiteral("DIR_EXEVARO"), q(erp));
        t.setValue(QStringLiteral("DIR_BDVARO"), q(datos));
        t.post();
    }
    OpenStoreBlock bloque;
    // The same user and password that writeCompany was given, set before the correction runs.
    bloque.writeErpLogin("ADMIN", "secreto");

    // Takes the reservation of a control table as a station does.
    auto reserva = [](const char* control, std::unique_ptr<ArchControl>& holder) {
        // The ArchControl is handed out through `holder`, so it outlives the lambda and the caller
        // decides when the reservation is given up. False comes back if the alias, the opening or
        // the reservation fails.
        sa::bde::Database* db = nullptr;
        if (sa::bde::openAlias("ERPMS", "secreto", &db) != 0)
            return false;
        holder = std::make_unique<ArchControl>(db, ZUB_DRV_MSSQL, control, 9, 0);
        return holder->Abre(ZUB_MODE_SHARED_RW) == 0 && holder->Reserva(1, 0);
    };
    // Forked before `ours` opens its connection, because a SQLite connection must not be carried
    // across a fork. The child opens one of its own.
    const pid_t station = ::fork();
    ASSERT_GE(station, 0);
    if (station == 0) {
        std::unique_ptr<ArchControl> held;
        // _Exit runs no destructors, so `held` cannot give the reservation back as it would on a
        // normal return. The exit code tells the parent whether the reservation had been taken at
        // all.
        std::_Exit(reserva("VEND01H", held) ? 0 : 1);  // killed while it held it
    }
    int status = 0;
    // Waiting also reaps the child. Until then its process number would still exist as a zombie,
    // and the holder could pass for a running one.
    ASSERT_EQ(::waitpid(station, &status, 0), station);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::unique_ptr<ArchControl> ours;
    ASSERT_TRUE(reserva("CLIN01H", ours));

    auto bloqueo = [&](const char* control) {
        // Reads the column over a read-only connection of its own, past the table engine, so it
        // sees what is stored in the database. A result of -1 means that no row was read, which
        // cannot be mistaken for free (0) or reserved (1).
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2((dir / "erp.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
                  SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        const std::string sql = std::string("SELECT BLOQUEO FROM ") + control;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK);
        int valor = -1;
        if (st && sqlite3_step(st) == SQLITE_ROW)
            valor = sqlite3_column_int(st, 0);
        // The statement has to be finalized before the close, because sqlite3_close refuses a
        // connection that still has one. Finalizing a null statement does nothing.
        sqlite3_finalize(st);
        sqlite3_close(db);
        return valor;
    };
    // Both must be reserved at the start; otherwise a reservation that was never taken would look
    // like a corrected one.
    ASSERT_EQ(bloqueo("VEND01H"), 1);
    ASSERT_EQ(bloqueo("CLIN01H"), 1);

    auto v = ventana();
    v->Control().PonArchivoIni(dir / "STOREADMIN.Ini");
    QAction* corregir = v->Accion(QStringLiteral("Corregir reservas"));
    ASSERT_NE(corregir, nullptr);
    // The command is enabled although no store has been opened for control.
    EXPECT_TRUE(corregir->isEnabled());
    corregir->trigger();
    EXPECT_EQ(bloqueo("VEND01H"), 0) << "its holder is gone";
    EXPECT_EQ(bloqueo("CLIN01H"), 1) << "its holder runs";
    // One box for the corrected file and one for the total. The total is 1 and not 2, since
    // CLIN01H was left alone.
    ASSERT_EQ(cajas.count(), 2u);
    EXPECT_EQ(cajas.boxes()[0].text, QStringLiteral("Archivo VEND01H, error corregido"));
    EXPECT_EQ(
        cajas.boxes()[1].text,
        QStringLiteral("Reservas corregidas en los archivos del ERP de la tienda Tienda Uno: 1."));

    // Once cleared, nothing is left to correct while the live holder keeps its own.
    cajas.clear();
    corregir->trigger();
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text,
              QStringLiteral("No hay reservas por corregir en los archivos del ERP de la tienda "
                             "Tienda Uno."));
    EXPECT_EQ(bloqueo("CLIN01H"), 1);
    // The correction leaves a live holder's reservation in place, so the test gives up its own
    // before closing the table.
    ASSERT_TRUE(ours->Reserva(0, 0));
    ours->Cierra(0);
}
