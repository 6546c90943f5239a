// The run control on its own: the window's services are recording stand-ins and the
// controls plain widgets, with no store database, so a run's start and end are seen
// only through what it asks of the window.
#include "sincronizador/SyncRunController.h"

#include "ipc/Messages.h"
#include "messages/testing/ScriptedMessages.h"
#include "settings/TiendaIni.h"
#include "testsupport/TestSupport.h"
#include "trayicon/TBIcn.h"
#include "trayicon/testing/FakeTrayBackend.h"

#include <gtest/gtest.h>
#include <QDate>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QTime>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

using namespace sa::erpsync;
using namespace sa::storeadmin;

namespace {

class ErpDePrueba : public InterfazVaro {
public:
    int NumEmpresa() const override { return 1; }
    const QString& DirBdVaro() const override { return m_dir; }
    const QString& DirExeVaro() const override { return m_dir; }
    bool Conectada() const override { return true; }

private:
    QString m_dir;
};

using Aviso = std::tuple<std::uint32_t, std::uint64_t, std::int64_t>;

// The window as the run control sees it: an open store and what was asked of it. The
// program folder is `dir`; the store is kept outside its "Tiendas" folder.
struct Ventana {
    sa::test::TempDir dir{"corridas"};
    std::filesystem::path carpetaTienda = dir.path() / "Almacenes" / "TiendaDeRopa";
    int tienda = 7;
    std::unique_ptr<InterfazVaro> erp;
    bool conecta = false;
    std::vector<std::string> llamadas;
    std::vector<Aviso> aStoreAdmin;
    std::vector<std::uint32_t> aSiMismo;
    std::vector<std::uint64_t> parametrosASiMismo;
    std::vector<QString> estados;

    SyncRunWindow servicios() {
        SyncRunWindow w;
        w.openStore = [this] { return tienda; };
        w.storeFolder = [this] { return QString::fromStdString(carpetaTienda.string()); };
        w.varoBuffer25 = [] { return false; };
        w.erp = [this] { return erp.get(); };
        w.connectErp = [this] {
            llamadas.push_back("connectErp");
            return conecta;
        };
        w.releaseErp = [this] {
            llamadas.push_back("releaseErp");
            erp.reset();
        };
        w.closeStore = [this] { llamadas.push_back("closeStore"); };
        w.writeStatus = [this](const QString& linea) { estados.push_back(linea); };
        w.postToStoreAdmin = [this](std::uint32_t m, std::uint64_t wp, std::int64_t lp) {
            aStoreAdmin.emplace_back(m, wp, lp);
        };
        w.postToSelf = [this](std::uint32_t m, std::uint64_t wp) {
            aSiMismo.push_back(m);
            parametrosASiMismo.push_back(wp);
        };
        w.handleMessage = [this](const sa::win::Message&) { llamadas.push_back("handleMessage"); };
        return w;
    }
};

struct Corridas : testing::Test {
    sa::ui::ScriptedMessages boxes;
    Ventana ventana;
    QWidget window;
    QTreeWidget* sets = new QTreeWidget(&window);
    QLineEdit* status = new QLineEdit(QStringLiteral("Detenido"), &window);
    QLabel* result = new QLabel(&window);
    QPushButton* syncButton = new QPushButton(QStringLiteral("&Sincronizar"), &window);
    QPushButton* configButton = new QPushButton(&window);
    QTimer* timer = new QTimer(&window);
    sa::tray::TTrayBarIcon tray{sa::tray::FakeTrayBackend::make().first};
    std::unique_ptr<SyncRunController> corridas;

    void SetUp() override {
        std::filesystem::create_directories(ventana.carpetaTienda);
        for (int k = 0; k < 10; ++k) {
            auto* item = new QTreeWidgetItem(sets, {QStringLiteral("Archivo")});
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Unchecked);
        }
        SyncRunControls controles;
        controles.window = &window;
        controles.sets = sets;
        controles.status = status;
        controles.result = result;
        controles.syncButton = syncButton;
        controles.configButton = configButton;
        controles.timer = timer;
        controles.tray = &tray;
        corridas = std::make_unique<SyncRunController>(
            QString::fromStdString(ventana.dir.path().string()), ventana.servicios(), controles);
    }
};

TEST_F(Corridas, WithoutAnErpConnectionARunClosesTheStoreAndLeavesStoreAdminIdle) {
    corridas->IniFinSincro(0);

    EXPECT_EQ(ventana.llamadas, (std::vector<std::string>{"connectErp", "closeStore"}));
    EXPECT_EQ(ventana.aStoreAdmin, (std::vector<Aviso>{{WM_SINCRONIZAR, kSincronizadorOcupado, 0},
                                                       {WM_SINCRONIZAR, kSincronizadorLibre, 0}}));
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().text, QStringLiteral("No hay conexión con Varo"));
    EXPECT_FALSE(corridas->Sincronizando());
    EXPECT_EQ(syncButton->text(), QStringLiteral("&Sincronizar"));
}

// The tray icon animates from the start of a run: a start that fails leaves it still.
TEST_F(Corridas, ARunThatCannotStartLeavesTheTrayIconStill) {
    const auto color = [](Qt::GlobalColor c) {
        QPixmap p(16, 16);
        p.fill(c);
        return QIcon(p);
    };
    tray.SetIcon(color(Qt::black));
    tray.SetAniIconsList(QList<QIcon>{color(Qt::red), color(Qt::green), color(Qt::blue)});
    tray.CreateIcon();
    ASSERT_TRUE(tray.Shown());

    corridas->IniFinSincro(0);
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().text, QStringLiteral("No hay conexión con Varo"));
    EXPECT_FALSE(corridas->Sincronizando());
    EXPECT_FALSE(tray.Animating());
}

TEST_F(Corridas, ARunWithNoSetMarkedEndsAtOnceAndHandsTheErpObjectBack) {
    ventana.erp = std::make_unique<ErpDePrueba>();
    corridas->IniFinSincro(0);

    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().text, QStringLiteral("No hay archivos marcados para monitorear."));
    EXPECT_EQ(ventana.aSiMismo, std::vector<std::uint32_t>{WM_SINCRONIZACION_TERMINADA});
    EXPECT_TRUE(corridas->Sincronizando());
    EXPECT_EQ(syncButton->text(), QStringLiteral("&Detener"));

    // The end the window is told of, as its message handler passes it on.
    corridas->SincronizacionTerminada();
    EXPECT_FALSE(corridas->Sincronizando());
    EXPECT_EQ(syncButton->text(), QStringLiteral("&Sincronizar"));
    EXPECT_EQ(ventana.llamadas, std::vector<std::string>{"releaseErp"});
    EXPECT_EQ(ventana.erp, nullptr);
    EXPECT_EQ(ventana.aStoreAdmin, (std::vector<Aviso>{{WM_SINCRONIZAR, kSincronizadorOcupado, 0},
                                                       {WM_SINCRONIZAR, kSincronizadorLibre, 0}}));
    ASSERT_EQ(ventana.estados.size(), 1u);
    EXPECT_TRUE(ventana.estados[0].startsWith(QStringLiteral("Mercalo Sincronizado ")))
        << ventana.estados[0].toStdString();
}

// A run says how it ended in the window, also when it brought nothing (a round with
// nothing to do then still shows that it ran): at what time, and that the store is up
// to date with the ERP; a run with nothing marked says so, and a stopped one that it
// was stopped.
TEST_F(Corridas, EachRunSaysInTheWindowHowItEnded) {
    // The run's end, with the time it ended at (read on either side of the end, which
    // may fall across a minute).
    const QLocale local =
        QLocale().language() == QLocale::C ? QLocale(QLocale::Spanish, QLocale::Mexico) : QLocale();
    const auto termina = [this, &local](const QString& plantilla) {
        const QString antes = local.toString(QTime::currentTime(), QLocale::ShortFormat);
        corridas->SincronizacionTerminada();
        const QString despues = local.toString(QTime::currentTime(), QLocale::ShortFormat);
        EXPECT_TRUE(result->text() == plantilla.arg(antes) ||
                    result->text() == plantilla.arg(despues))
            << result->text().toStdString();
    };
    const QString tienda = QString::fromStdString(ventana.carpetaTienda.string());
    // Nothing marked.
    ventana.erp = std::make_unique<ErpDePrueba>();
    corridas->IniFinSincro(0);
    EXPECT_EQ(result->text(), QStringLiteral("Sincronizando con Varo..."));
    termina(QStringLiteral(
        "Sincronización terminada a las %1: no hay archivos marcados para sincronizar."));
    // An inventory-only round, which runs its set and ends by itself.
    TiendaIni(tienda).SetSoloInventario(true);
    ventana.erp = std::make_unique<ErpDePrueba>();
    corridas->IniFinSincro(0);
    ASSERT_TRUE(corridas->Sincronizando());
    termina(QStringLiteral("Sincronización terminada a las %1: la tienda está al día con Varo."));
    // Stopped by the user: its end notice comes after the stop.
    TiendaIni(tienda).SetSoloInventario(true);
    ventana.erp = std::make_unique<ErpDePrueba>();
    corridas->IniFinSincro(0);
    ASSERT_TRUE(corridas->Sincronizando());
    corridas->IniFinSincro(0);
    termina(QStringLiteral("Sincronización detenida a las %1."));
}

TEST_F(Corridas, TheEndOfARunIsWrittenInSpanishWhereTheSystemHasNoLanguage) {
    const QLocale anterior;
    QLocale::setDefault(QLocale::c());
    ventana.erp = std::make_unique<ErpDePrueba>();
    corridas->IniFinSincro(0);
    const QDate antes = QDate::currentDate();
    corridas->SincronizacionTerminada();
    const QDate despues = QDate::currentDate();
    QLocale::setDefault(anterior);

    ASSERT_EQ(ventana.estados.size(), 1u);
    const QString estado = ventana.estados[0];
    const QLocale mexico(QLocale::Spanish, QLocale::Mexico);
    EXPECT_TRUE(estado.endsWith(u' ' + mexico.toString(antes, QLocale::ShortFormat)) ||
                estado.endsWith(u' ' + mexico.toString(despues, QLocale::ShortFormat)))
        << estado.toStdString();
    for (int mes = 1; mes <= 12; ++mes)
        EXPECT_FALSE(estado.contains(QLocale::c().monthName(mes, QLocale::ShortFormat)))
            << estado.toStdString();
}

TEST_F(Corridas, AnInventoryOnlyRequestInTheStoresOwnFolderRunsTheProductsSetOnceAndIsErased) {
    // The store is kept outside <program>/Tiendas: StoreAdmin writes the request into
    // the store's own Tienda.ini (its DIR_LOCAL).
    const QString carpeta = QString::fromStdString(ventana.carpetaTienda.string());
    TiendaIni(carpeta).SetSoloInventario(true);
    // A file where the store is not kept is not the store's.
    const auto tienda7 = ventana.dir.path() / "Tiendas" / "Tienda7";
    std::filesystem::create_directories(tienda7);
    const QString ajena = QString::fromStdString(tienda7.string());
    TiendaIni(ajena).SetSoloInventario(true);
    ventana.erp = std::make_unique<ErpDePrueba>();

    // No set of the user's is marked: only the request makes this run.
    corridas->IniFinSincro(0);
    EXPECT_EQ(boxes.count(), 0u) << boxes.last().text.toStdString();
    EXPECT_TRUE(ventana.aSiMismo.empty());
    EXPECT_TRUE(corridas->Sincronizando());
    EXPECT_FALSE(TiendaIni(carpeta).ini().sectionExists(QStringLiteral("TEMP")));
    EXPECT_TRUE(TiendaIni(ajena).ini().sectionExists(QStringLiteral("TEMP")));

    corridas->IniFinSincro(0);
    EXPECT_FALSE(corridas->Sincronizando());
    EXPECT_FALSE(TiendaIni(carpeta).TomaSoloInventario());
}

// Requests of StoreAdmin's that came while a run was under way: each is run after the
// run, inventory-only first, one run at a time; a suspend holds them until the
// resume; closing the store drops them.
TEST_F(Corridas, RequestsNotedDuringARunAreRunAfterIt) {
    struct Caso {
        const char* que;
        std::vector<std::uint64_t> pedidos;  // WM_SINCRONIZAR's wParam, in order
        bool suspende;                       // suspended while the run is under way
        bool cierra;                         // the store closes while it is under way
        std::vector<std::uint64_t> despues;  // WM_SINCRONIZAR posted to itself, in order
    };
    const std::vector<Caso> casos = {
        {"none", {}, false, false, {}},
        {"a normal round", {0}, false, false, {0}},
        {"an inventory-only round", {1}, false, false, {1}},
        {"both, inventory first", {0, 1, 1}, false, false, {1, 0}},
        {"held by a suspend", {1}, true, false, {1}},
        {"dropped by the closing", {1, 0}, false, true, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        boxes.clear();
        ventana.aSiMismo.clear();
        ventana.parametrosASiMismo.clear();
        ventana.erp = std::make_unique<ErpDePrueba>();
        // A run with nothing marked: under way until its end notice is handled.
        corridas->IniFinSincro(0);
        ASSERT_TRUE(corridas->Sincronizando());
        ventana.aSiMismo.clear();
        ventana.parametrosASiMismo.clear();
        for (std::uint64_t modo : c.pedidos)
            corridas->AnotaSolicitud(modo);
        if (c.cierra)
            corridas->CierraTablas();
        if (c.suspende) {
            corridas->SuspendeSincronizacion();
            corridas->SincronizacionTerminada();
            EXPECT_TRUE(ventana.aSiMismo.empty()) << "nothing runs while suspended";
            corridas->ReanudaSincronizacion();
        } else {
            corridas->SincronizacionTerminada();
        }
        std::vector<std::uint64_t> corridos;
        // The window hands each posted request back to the run control, and each of
        // those runs ends in turn.
        while (!ventana.aSiMismo.empty()) {
            ASSERT_EQ(ventana.aSiMismo.back(), WM_SINCRONIZAR);
            const std::uint64_t modo = ventana.parametrosASiMismo.back();
            corridos.push_back(modo);
            ventana.aSiMismo.clear();
            ventana.parametrosASiMismo.clear();
            ventana.erp = std::make_unique<ErpDePrueba>();
            corridas->IniFinSincro(modo);
            ASSERT_TRUE(corridas->Sincronizando());
            // The worker of an inventory-only run (no store database here) ends by
            // itself; its end notice is what the window passes on.
            ventana.aSiMismo.clear();
            ventana.parametrosASiMismo.clear();
            corridas->SincronizacionTerminada();
            ASSERT_LE(corridos.size(), 3u);
        }
        EXPECT_EQ(corridos, c.despues);
        EXPECT_FALSE(corridas->HaySolicitud());
        EXPECT_FALSE(corridas->Sincronizando());
    }
}

}  // namespace
