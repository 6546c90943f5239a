// The open-store dialog's controller on an installation built in a temporary folder:
// the list, opening each kind of node, deleting (with another process holding a
// store), the ERP-folder change, and the first run (example store, user reports, the
// stores of a version-1.0 installation).
#include "abretienda/OpenStoreController.h"

#include "abretienda/FAbrirTn.h"

#include "TiendaPrueba.h"
#include "changelog/MBitacora.h"
#include "ipc/Messages.h"
#include "messages/testing/ScriptedMessages.h"
#include "settings/StoreAdminIni.h"
#include "settings/StoreAdminRegistry.h"
#include "testsupport/ChildProcess.h"
#include "winqt/RegistryKey.h"

#include <gtest/gtest.h>

#include <fstream>

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QTreeWidget>

#include <deque>
#include <functional>

namespace fs = std::filesystem;
using namespace sa::storeadmin;
using namespace sa::storeadmin::prueba;
using namespace sa::tabledb;
using sa::ui::Answer;

namespace {

// Scripted replacement for the modal dialogs. A test queues login results in accesos and reads
// back in pedidos and directorios what the controller asked for, so a missing call can be checked
// as well as a wrong one.
class FakeDialogs : public StoreDialogs {
public:
    std::optional<QString> Acceso(Table&, int tienda, LoginMode modo) override {
        // The request is recorded before the answer is looked up, so a refused login still counts
        // in pedidos.
        pedidos.push_back({tienda, modo});
        // An empty queue means a cancelled login. A test that queues nothing therefore exercises
        // the refusal path, and front() is not called on an empty deque.
        if (accesos.empty())
            return std::nullopt;
        auto r = accesos.front();
        accesos.pop_front();
        return r;
    }
    // Records the store even when the answer is a refusal, so an empty directorios proves that the
    // dialog was not asked for at all.
    bool DatosTolvaneVaro(int tienda) override {
        directorios.push_back(tienda);
        return aceptaDirectorios;
    }
    // One entry per expected login, taken from the front. An entry holding nullopt is a cancelled
    // login, the same result as an empty queue.
    std::deque<std::optional<QString>> accesos;
    std::vector<std::pair<int, LoginMode>> pedidos;
    std::vector<int> directorios;
    bool aceptaDirectorios = false;
};

// Fixture with a fresh installation, a data module wired to test doubles, and scripted message
// boxes. The members are initialised in declaration order, so puntero has to stay above ventana,
// which is built from it.
struct Dialogo : ::testing::Test {
    Instalacion inst;
    sa::ui::ScriptedMessages cajas;
    TdtmPrincipal* puntero = nullptr;
    FakeMainWindow ventana{puntero};
    FakeDialogs dialogos;
    sa::changelog::TdtmBitacora bitacora;
    TdtmEliminar eliminar;
    std::unique_ptr<TdtmPrincipal> dtm;

    // The data module is made here and not in a member initialiser, because it needs the
    // installation folder first. The window, the log and the delete module are handed over as raw
    // pointers to fixture members, so they must outlive dtm.
    void SetUp() override {
        dtm = std::make_unique<TdtmPrincipal>(inst.carpetaPrograma());
        puntero = dtm.get();
        dtm->PonVentanaPrincipal(&ventana);
        dtm->PonBitacora(&bitacora);
        dtm->PonEliminar(&eliminar);
        // The first start's box about the administrator is not what these tests see.
        dtm->AbreUsuarios();
        cajas.clear();
    }
    // Destroys the data module while the window, log and delete objects whose addresses it
    // received still exist.
    void TearDown() override { dtm.reset(); }
    // Builds a controller, which at once runs the first-run set-up if it is pending and fills the
    // list. Registry rows, scripted answers and registry keys must be in place before this call.
    std::unique_ptr<OpenStoreController> dialogo() {
        return std::make_unique<OpenStoreController>(*dtm, ventana, dialogos);
    }
    // Turns a store number into the node position that the controller's actions expect. Number -1
    // finds the "Crear nueva tienda..." node at 0, while a result of -1 means the store is not
    // listed; such a result must not be used to index Nodos().
    static int indice(const OpenStoreController& d, int numero) {
        for (int i = 0; i < d.Nodos().size(); ++i)
            if (d.Nodos()[i].numero == numero)
                return i;
        return -1;
    }
    // The box texts in the order shown since the last cajas.clear(). Comparing the whole list
    // makes an unexpected extra box fail the test.
    QStringList textos() const {
        QStringList t;
        for (const auto& c : cajas.boxes())
            t << c.text;
        return t;
    }
    // Computes the conventional folder of a store, "Tienda" plus its number under the registry
    // folder. It creates nothing on disk.
    fs::path carpeta(int numero) const {
        return inst.registro / ("Tienda" + std::to_string(numero));
    }
};

}  // namespace

TEST_F(Dialogo, TheListShowsEveryStoreWithItsColumns) {
    inst.agregaTienda(1, carpeta(1), {{"ULTIMO_PEDIDO", QStringLiteral("       12")}});
    // The last argument false registers the row without making its folder, which is what produces
    // "No existe" in the path column below.
    inst.agregaTienda(2, carpeta(2), {}, false);
    inst.agregaTienda(3, carpeta(3), {{"TRADUCIDO", QStringLiteral("0")}});
    inst.agregaTienda(4, carpeta(4), {{"HABILITADA", false}});
    // Null values, unlike the explicit false and "0" of stores 3 and 4. The node must come out
    // with an empty status, so a null may not be read as disabled or untranslated.
    inst.agregaTienda(5, carpeta(5), {{"HABILITADA", QVariant()}, {"TRADUCIDO", QVariant()}});
    auto d = dialogo();

    const QList<StoreNode>& n = d->Nodos();
    // Seven nodes: the new-store node, the example store 0 that the installation brings, and the
    // five stores added above. Node position is therefore store number plus one.
    ASSERT_EQ(n.size(), 7);
    EXPECT_EQ(n[0].numero, -1);
    EXPECT_EQ(n[0].nombre, QStringLiteral("Crear nueva tienda..."));
    EXPECT_TRUE(n[0].traducido.isEmpty());

    // The example store: its HABILITADA and TRADUCIDO were never set.
    EXPECT_EQ(n[1].numero, 0);
    EXPECT_EQ(n[1].nombre, QStringLiteral("0.-Tienda Ejemplo, S.A. de C.V."));
    EXPECT_EQ(n[1].ruta, QDir::toNativeSeparators(q(inst.registro / "TiendaEjemplo")));
    EXPECT_EQ(n[1].traducido, QString());
    EXPECT_EQ(n[1].web, QStringLiteral("http://tienda0"));

    EXPECT_EQ(n[2].nombre, QStringLiteral("1.-Tienda 1"));
    EXPECT_EQ(n[2].carpeta, q(carpeta(1)));
    EXPECT_EQ(n[2].ruta, q(carpeta(1)));
    EXPECT_EQ(n[2].creada, QStringLiteral("05/ene/2024"));
    // A store without its database (or without orders) has no last order, whatever
    // the registry's seed says.
    EXPECT_EQ(n[2].ultimoPedido, QString());
    EXPECT_EQ(n[2].web, QStringLiteral("http://tienda1"));
    EXPECT_EQ(n[2].traducido, QString());

    EXPECT_EQ(n[3].ruta, QStringLiteral("No existe"));
    EXPECT_EQ(n[4].traducido, QStringLiteral("Tienda No Traducida"));
    EXPECT_EQ(n[5].traducido, QStringLiteral("Tienda Inhabilitada"));
    EXPECT_EQ(n[6].traducido, QString());

    // The address of every store was asked of the main window.
    EXPECT_EQ(ventana.de(WM_DIRECCION_TIENDA).size(), 6u);
    EXPECT_TRUE(cajas.boxes().empty()) << textos().join(u'|').toStdString();
}

// "Último pedido" names the store's last order as its database holds it, and nothing
// for a store that has none yet.
TEST_F(Dialogo, TheLastOrderColumnNamesTheStoresLastOrderOrNothing) {
    const fs::path sinPedidos = inst.agregaTiendaCompleta(1);
    const fs::path conPedidos = inst.agregaTiendaCompleta(2);
    // The session and the database live for one pass of the loop, so both are closed again before
    // the dialog reads the same store.
    for (const fs::path& c : {sinPedidos, conPedidos}) {
        sa::tabledb::Session s(QStringLiteral("prueba"));
        Database bd(s, q(c));
        // Starts from an empty orders table, so the result does not depend on any orders the
        // prepared store may bring.
        Query(bd, QStringLiteral("DELETE FROM PEDIDOS")).exec();
        // The keys are text, padded on the left to nine characters. With the padding "12" sorts
        // after "7", because a blank sorts before "1"; without it "7" would sort last. The column
        // is expected to show the key without its blanks.
        if (c == conPedidos)
            for (const char* clave : {"        7", "       12"})
                Query(bd, QStringLiteral("INSERT INTO PEDIDOS (CVE_PEDIDO) VALUES ('%1')")
                              .arg(QLatin1String(clave)))
                    .exec();
    }
    auto d = dialogo();
    EXPECT_EQ(d->Nodos()[indice(*d, 1)].ultimoPedido, QString());
    EXPECT_EQ(d->Nodos()[indice(*d, 2)].ultimoPedido, QStringLiteral("Último pedido 12"));
}

// The list keeps every column in sight, each store's ERP-folders button whole, also with
// long store names and folders and a last order: names, folders and addresses are
// shortened instead (whole in their tips).
TEST_F(Dialogo, TheListKeepsEveryColumnInSight) {
    for (int n : {1, 2}) {
        const fs::path c = inst.agregaTiendaCompleta(n);
        inst.cambia(n, QStringLiteral("NOMBRE_TIENDA"),
                    QStringLiteral("Distribuidora del Bajío Número %1, S.A. de C.V.").arg(n));
        sa::tabledb::Session s(QStringLiteral("prueba"));
        Database bd(s, q(c));
        Query(bd, QStringLiteral("INSERT INTO PEDIDOS (CVE_PEDIDO) VALUES ('       12')")).exec();
    }
    // This test uses the real form instead of the bare controller, because column widths and item
    // widgets exist only there.
    TfrmAbrirTienda w(*dtm, ventana, dialogos);
    w.resize(1180, 440);
    w.show();
    // Lets the pending show, resize and layout events run. Geometry read before that would not be
    // the one the user sees.
    QApplication::processEvents();
    QTreeWidget* arbol = w.dxTreeList1();
    const QHeaderView* cabecera = arbol->header();
    const int visible = arbol->viewport()->width();
    // The right edge of a column is its position in the viewport plus its width. If every edge is
    // within the viewport width, no column needs horizontal scrolling.
    for (int c = 0; c < arbol->columnCount(); ++c)
        EXPECT_LE(cabecera->sectionViewportPosition(c) + cabecera->sectionSize(c), visible) << c;
    // Position of the button column, between the web address (4) and the status (6). It has no
    // text field in StoreNode, as it holds a widget.
    const int directorios = 5;
    int botones = 0;
    // itemWidget returns null for a row without a button, so the declaration in the condition
    // skips such rows.
    for (int i = 0; i < arbol->topLevelItemCount(); ++i)
        if (QWidget* boton = arbol->itemWidget(arbol->topLevelItem(i), directorios)) {
            ++botones;
            EXPECT_GE(cabecera->sectionSize(directorios), boton->sizeHint().width());
        }
    // Stores 0, 1 and 2 have a button; the new-store node has none. The count also keeps the width
    // check above from passing without having examined a button.
    EXPECT_EQ(botones, 3);
    // Item 2 is store 1, after the new-store node and the example store. The tip must hold the
    // full name even where the cell shows a shortened one.
    EXPECT_EQ(arbol->topLevelItem(2)->toolTip(0),
              QStringLiteral("1.-Distribuidora del Bajío Número 1, S.A. de C.V."));
}

TEST_F(Dialogo, OpeningANodeDependsOnWhatTheStoreIs) {
    inst.agregaTienda(1, carpeta(1));
    inst.agregaTienda(2, carpeta(2), {}, false);
    inst.agregaTienda(3, carpeta(3), {{"TRADUCIDO", QStringLiteral("0")}});
    inst.agregaTienda(4, carpeta(4), {{"HABILITADA", false}});
    // One row per kind of node: how the dialog closes, which store is left selected, the box shown
    // and the message posted. In the message the last two values are the translation flag and the
    // store number, so store 3 gives 1 and 3, and a plain new store gives 0 and 0.
    const struct {
        int numero;
        DialogClose cierre;
        int seleccion;
        QString caja;
        std::optional<Mensaje> nueva;  // WM_NUEVA_TIENDA posted
    } casos[] = {
        {-1, DialogClose::Cancelar, -1, {}, Mensaje{false, WM_NUEVA_TIENDA, 0, 0}},
        {0, DialogClose::Aceptar, 0, {}, std::nullopt},
        {1, DialogClose::Aceptar, 1, {}, std::nullopt},
        {2, DialogClose::Ninguno, -1, "La ruta de esta tienda no existe.", std::nullopt},
        {3, DialogClose::Cancelar, -1, {}, Mensaje{false, WM_NUEVA_TIENDA, 1, 3}},
        {4, DialogClose::Ninguno, -1, "La Tienda esta inhabilitada.", std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.numero);
        cajas.clear();
        ventana.mensajes.clear();
        // A new controller for each case, so the selection starts at -1 again and a store accepted
        // in one case cannot show up as the selection of the next.
        auto d = dialogo();
        EXPECT_EQ(d->Abre(indice(*d, c.numero)), c.cierre);
        EXPECT_EQ(d->Seleccion(), c.seleccion);
        EXPECT_EQ(textos(), c.caja.isEmpty() ? QStringList() : QStringList{c.caja});
        if (!c.caja.isEmpty()) {
            EXPECT_EQ(cajas.last().caption, QStringLiteral("Mercalo2.0 Error"));
        }
        // Filters by message, because listing the stores has already sent a WM_DIRECCION_TIENDA
        // for each of them.
        const auto nuevas = ventana.de(WM_NUEVA_TIENDA);
        if (c.nueva) {
            // A fatal check, since the next line reads element 0.
            ASSERT_EQ(nuevas.size(), 1u);
            EXPECT_EQ(nuevas[0], *c.nueva);
        } else {
            EXPECT_TRUE(nuevas.empty());
        }
    }
}

// Walks the refusals of Elimina and two successful deletions. The boxes expected in each case also
// fix the order of the guards: those for a store on the web or already open come before the
// question, those about the folder come between the question and the login.
TEST_F(Dialogo, DeletingAStoreHasItsGuards) {
    // The two blanks before the number belong to the message and are compared literally.
    const QString abierta = QStringLiteral("La tienda  %1 se encuentra abierta");
    struct Caso {
        int numero;
        std::function<void()> prepara;
        // Left empty where the store must be refused before the user is asked anything.
        std::vector<Answer> respuestas;  // to the question, when it is asked
        std::optional<QString> acceso;   // the login, when it is asked
        QStringList cajas;
        bool eliminada;
    };
    const QString instalada = QStringLiteral(
        "Esta tienda se encuentra instalada en el WEB, por lo tanto no puede \r\nser eliminada.");
    const auto pregunta = [](int n) {
        return QStringLiteral("¿Está seguro que desea eliminar la tienda %1 ?").arg(n);
    };
    const Caso casos[] = {
        {11,
         [&] {
             // A virtual directory together with an existing folder counts as installed on the
             // web, and the deletion is refused without a question.
             inst.agregaTienda(11, carpeta(11), {{"DIR_VIRTUAL", "mitienda"}});
         },
         {},
         std::nullopt,
         {instalada},
         false},
        {12,
         [&] {
             // The same virtual directory, but the folder does not exist. The web guard does not
             // apply and the store can be deleted.
             inst.agregaTienda(12, carpeta(12), {{"DIR_VIRTUAL", "mitienda"}}, false);
         },
         {Answer::Yes},
         QStringLiteral("000"),
         {pregunta(12)},
         true},
        {13,
         [&] {
             inst.agregaTiendaCompleta(13);
             // Here the store is held open by this very program's data module, not by another
             // station. The refusal comes before the question, so no answer is scripted.
             dtm->AbreTienda(13);
         },
         {},
         std::nullopt,
         {abierta.arg(13)},
         false},
        {14,
         [&] { inst.agregaTienda(14, inst.registro / "Otra"); },
         {Answer::Yes},
         std::nullopt,
         {pregunta(14),
          QStringLiteral("La estructura del directorio \"") + q(inst.registro / "Otra") +
              QStringLiteral("\" no corresponde con la de las tiendas de TOLVANE-Mercalo Comercio "
                             "Electrónico.")},
         false},
        {15,
         [&] { inst.agregaTienda(15, carpeta(15)); },
         {Answer::No},
         std::nullopt,
         {pregunta(15)},
         false},
        {16,
         [&] { inst.agregaTienda(16, carpeta(16)); },
         {Answer::Yes},
         std::nullopt,
         {pregunta(16), QStringLiteral("Para eliminar una tienda es necesario introducir\r\nun "
                                       "usuario y contraseña validos.")},
         false},
        {17,
         [&] {
             // An empty path in the row. The box about the path appears and not the one about the
             // login, although the scripted login is a cancellation, so the path is checked before
             // the login.
             inst.agregaTienda(17, carpeta(17), {{"DIR_LOCAL", QString()}});
         },
         {Answer::Yes},
         std::nullopt,
         {pregunta(17), QStringLiteral("No se encontró la ruta de la tienda")},
         false},
        {18,
         [&] {
             inst.agregaTienda(18, carpeta(18));
             // A file inside the folder makes sure that a folder with contents is removed too, not
             // just an empty one.
             sa::test::writeFile(carpeta(18) / "Imagenes" / "foto.jpg", "x");
             // Opens and closes the in-use counter once, which leaves an ENUSO entry for store 18.
             // The check after the deletion then shows that the entry goes with the store.
             StoreAdminIni(inst.carpetaPrograma()).CreaEnUso(18);
             StoreAdminIni(inst.carpetaPrograma()).CierraEnUso(18);
         },
         {Answer::Yes},
         QStringLiteral("000"),
         {pregunta(18)},
         true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.numero);
        c.prepara();
        cajas.clear();
        // Each answer is tied to a piece of the question's text, so a different box would not use
        // it up by accident.
        for (Answer r : c.respuestas)
            cajas.answer(r, QStringLiteral("eliminar la tienda"));
        dialogos.pedidos.clear();
        // Assigning replaces the whole queue. Cases that are refused before the login leave their
        // entry unused, and it must not reach the next case.
        dialogos.accesos = {c.acceso};
        // Built after prepara(), because the list is read from the registry when the controller is
        // made.
        auto d = dialogo();
        const int nodo = indice(*d, c.numero);
        ASSERT_GE(nodo, 0);
        EXPECT_EQ(d->Elimina(nodo), c.eliminada);
        EXPECT_EQ(textos(), c.cajas);
        // Registry row, list node and returned value must agree: a refused deletion leaves both in
        // place, a successful one removes both.
        EXPECT_EQ(inst.existeTienda(c.numero), !c.eliminada);
        EXPECT_EQ(indice(*d, c.numero) >= 0, !c.eliminada);
        if (c.eliminada) {
            EXPECT_FALSE(fs::exists(carpeta(c.numero)));
            EXPECT_FALSE(StoreAdminIni(inst.carpetaPrograma())
                             .ini()
                             .valueExists(QStringLiteral("ENUSO"),
                                          QStringLiteral("Tienda%1").arg(c.numero)));
            // Only the administrator deletes, in the login of the new-store mode.
            ASSERT_EQ(dialogos.pedidos.size(), 1u);
            EXPECT_EQ(dialogos.pedidos[0].second, LoginMode::NuevaTienda);
        }
    }
    // No scripted answer is left over, so every question that was expected was really asked.
    EXPECT_EQ(cajas.pending(), 0u);
}

TEST_F(Dialogo, AStoreThatAnotherProcessHoldsOpenIsNotDeleted) {
    inst.agregaTienda(20, carpeta(20));
    sa::test::ChildProcess estacion(fs::path(STOREADMIN_ESTACION), {carpeta(20).string()});
    // The station prints "ready" after it has taken the marker. Waiting for that line removes the
    // race between its start and the deletion below.
    ASSERT_EQ(estacion.readLine(), "ready");

    cajas.answer(Answer::Yes, QStringLiteral("eliminar la tienda"));
    dialogos.accesos = {QStringLiteral("000")};
    auto d = dialogo();
    EXPECT_FALSE(d->Elimina(indice(*d, 20)));
    // Only the last box is compared, as the confirmation question may come before it.
    EXPECT_EQ(cajas.last().text, QStringLiteral("La tienda  20 se encuentra abierta"));
    EXPECT_EQ(cajas.last().caption, QStringLiteral("Mercalo2.0 Error"));
    EXPECT_TRUE(fs::exists(carpeta(20)));
    EXPECT_TRUE(inst.existeTienda(20));

    // Once the other station lets the store go, it can be deleted.
    estacion.closeInput();
    // Closing the input ends the station's read loop and its marker is released on the way out.
    // Waiting for exit code 0 makes sure this has happened before the second attempt.
    ASSERT_EQ(estacion.wait(), 0);
    cajas.answer(Answer::Yes, QStringLiteral("eliminar la tienda"));
    dialogos.accesos = {QStringLiteral("000")};
    // The same controller is used without listing again, so whether a store is held open has to be
    // determined at the moment of deletion and not remembered from the list.
    EXPECT_TRUE(d->Elimina(indice(*d, 20)));
    EXPECT_FALSE(fs::exists(carpeta(20)));
    EXPECT_FALSE(inst.existeTienda(20));
}

TEST_F(Dialogo, ChangingTheErpFoldersNeedsTheAdministratorAndClosesTheStoreAgain) {
    // Store 21 needs its complete database, because changing its folders opens it. Store 22 is
    // turned away earlier and a plain row is enough.
    inst.agregaTiendaCompleta(21);
    inst.agregaTienda(22, carpeta(22), {{"TRADUCIDO", QStringLiteral("0")}});
    auto d = dialogo();

    // A store waiting for its translation is translated first.
    d->CambiaDirectorios(indice(*d, 22));
    EXPECT_EQ(textos(), QStringList{"Antes de cambiar los datos de la tienda deberá traducirla."});
    // No login was requested, so the translation check comes before it.
    EXPECT_TRUE(dialogos.pedidos.empty());

    // Refused login: the warning, no dialog, and the store closed again.
    cajas.clear();
    ventana.mensajes.clear();
    d->CambiaDirectorios(indice(*d, 21));
    EXPECT_EQ(textos(), QStringList{"Para cambiar los directorios es necesario introducir\r\nun "
                                    "usuario y contraseña validos."});
    ASSERT_EQ(dialogos.pedidos.size(), 1u);
    EXPECT_EQ(dialogos.pedidos[0].second, LoginMode::NuevaTienda);
    EXPECT_TRUE(dialogos.directorios.empty());
    // Two closings in this order: first one sent with -1, which as an unsigned 64-bit value has
    // all bits set, then one posted for store 21. The leading flag of Mensaje tells sent (true)
    // from posted (false).
    EXPECT_EQ(ventana.de(WM_CERRAR_TIENDA),
              (std::vector<Mensaje>{{true, WM_CERRAR_TIENDA, static_cast<std::uint64_t>(-1), 0},
                                    {false, WM_CERRAR_TIENDA, 21, 0}}));

    // Accepted: the store opens as the wizard opens it, the dialog runs, and the store
    // is closed again.
    cajas.clear();
    ventana.mensajes.clear();
    dialogos.accesos = {QStringLiteral("000")};
    dialogos.aceptaDirectorios = true;
    d->CambiaDirectorios(indice(*d, 21));
    EXPECT_EQ(dialogos.directorios, std::vector<int>{21});
    EXPECT_EQ(textos(), QStringList{"El cambio se ha realizado exitósamente."});
    // The closing is posted and not sent, so the store is still the current one when
    // CambiaDirectorios returns.
    EXPECT_EQ(dtm->TiendaActual(), 21);
    EXPECT_EQ(ventana.de(WM_TIENDA_CONECTADA),
              (std::vector<Mensaje>{{false, WM_TIENDA_CONECTADA, 21, 1}}));
    // Compares the last closing only; the cancelled attempt above has already checked the full
    // sequence.
    EXPECT_EQ(ventana.de(WM_CERRAR_TIENDA).back(), (Mensaje{false, WM_CERRAR_TIENDA, 21, 0}));
}

TEST_F(Dialogo, ThePopUpMenuNamesTheFocusedStore) {
    auto d = dialogo();
    const StoreMenu con = d->Menu(indice(*d, 0));
    EXPECT_EQ(con.abrir, QStringLiteral("Abrir (0.-Tienda Ejemplo, S.A. de C.V.) "));
    EXPECT_EQ(con.eliminar, QStringLiteral("Eliminar (0.-Tienda Ejemplo, S.A. de C.V.) "));
    EXPECT_TRUE(con.habilitado);
    // Position -1 stands for no focused node: the items keep general texts and are disabled. The
    // blank at the end of each text is part of it.
    const StoreMenu sin = d->Menu(-1);
    EXPECT_EQ(sin.abrir, QStringLiteral("Abrir tienda "));
    EXPECT_EQ(sin.eliminar, QStringLiteral("Eliminar tienda "));
    EXPECT_FALSE(sin.habilitado);
}

TEST_F(Dialogo, TheFirstRunPointsTheExampleStoreAtItsFolderAndSeedsTheReports) {
    InstallKey registro(inst.carpetaPrograma());
    // Precondition of the whole test: without the "1" the controller would skip the set-up and the
    // checks below would say nothing about it.
    ASSERT_EQ(registro.PrimeraVez(), QStringLiteral("1"));
    // A deliberately wrong folder, so that the correction made by the first run can be seen.
    inst.cambia(0, QStringLiteral("DIR_LOCAL"), QStringLiteral("/otra/parte"));

    // The returned controller is dropped at once; the set-up is done entirely in its constructor.
    dialogo();
    EXPECT_EQ(registro.PrimeraVez(), QStringLiteral("0"));
    EXPECT_EQ(inst.valor(0, QStringLiteral("DIR_LOCAL")).toString(),
              q(inst.bin / "Tiendas/TiendaEjemplo"));
    Table& reportes = dtm->tblRepUsr();
    // The rows were written while the dialog was being made, so the table is read again before
    // walking it.
    reportes.refresh();
    QStringList filas;
    // first() and next() report whether there is a row, which ends the loop and also copes with an
    // empty table. Each row becomes name|flags|format, the two flags side by side, so "TT" means
    // shown both on screen and in the menu.
    for (bool hay = reportes.first(); hay; hay = reportes.next())
        filas << reportes.value(QStringLiteral("NOMBRE")).toString() + u'|' +
                     reportes.value(QStringLiteral("VERENPANTALLA")).toString() +
                     reportes.value(QStringLiteral("VERENMENU")).toString() + u'|' +
                     reportes.value(QStringLiteral("FORMATO")).toString();
    const QString r = q(inst.bin / "Reportes") + u'/';
    EXPECT_EQ(filas, (QStringList{"Inventario filtrado|TT|" + r + "Invent_filtro.QR2",
                                  "Inventario|TT|" + r + "Inventario.QR2",
                                  "Pedidos|TT|" + r + "Pedidos.QR2",
                                  "Pedidos por cliente|TT|" + r + "PedXCliente.QR2",
                                  "Vendedores|TT|" + r + "Vendedores.QR2"}));

    // Later runs leave both alone.
    inst.cambia(0, QStringLiteral("DIR_LOCAL"), QStringLiteral("/otra/parte"));
    dialogo();
    EXPECT_EQ(inst.valor(0, QStringLiteral("DIR_LOCAL")).toString(), QStringLiteral("/otra/parte"));
    reportes.refresh();
    // Still five: seeding again on a later run would have doubled the rows.
    EXPECT_EQ(reportes.recordCount(), 5);
}

namespace {

// A version-1.0 installation: its stores registry with a table "Tiendas", and its
// STOREADMIN.Ini.
void creaVersion10(const fs::path& carpeta) {
    fs::create_directories(carpeta / "Tiendas");
    // Session, database and table are local, so all are closed when the function returns. The
    // import opens this table exclusively and would be refused if one stayed open.
    Session sesion(QStringLiteral("Version10"));
    Database db(sesion, q(carpeta / "Tiendas"), Database::Mode::OpenOrCreate);
    TableDef def;
    def.name = QStringLiteral("Tiendas");
    def.fields = {{QStringLiteral("CVE_TIENDA"), FieldType::Integer, 0},
                  {QStringLiteral("NOMBRE_TIENDA"), FieldType::String, 80},
                  {QStringLiteral("DIR_LOCAL"), FieldType::String, 255},
                  {QStringLiteral("RESPONSABLE"), FieldType::String, 90},
                  {QStringLiteral("BUFFER1"), FieldType::String, 20}};
    IndexDef primario;
    primario.fields = {QStringLiteral("CVE_TIENDA")};
    primario.options.primary = true;
    def.indexes = {primario};
    db.createTable(def);
    Table t(db, QStringLiteral("Tiendas"));
    t.open();
    // Three rows for three outcomes: 0 is the old example store, 1 collides with a store that the
    // test registers, and 7 is free.
    const struct {
        int numero;
        const char* nombre;
    } filas[] = {{0, "Ejemplo 1.0"}, {1, "Vieja uno"}, {7, "Vieja siete"}};
    for (const auto& f : filas) {
        t.append();
        t.setValue(QStringLiteral("CVE_TIENDA"), f.numero);
        t.setValue(QStringLiteral("NOMBRE_TIENDA"), QString::fromUtf8(f.nombre));
        t.setValue(QStringLiteral("DIR_LOCAL"),
                   q(carpeta / "Tiendas" / ("Tienda" + std::to_string(f.numero))));
        t.setValue(QStringLiteral("RESPONSABLE"), QStringLiteral("Encargado %1").arg(f.numero));
        t.setValue(QStringLiteral("BUFFER1"), QStringLiteral("no se copia"));
        t.post();
    }
    // ESTADO is left out of the section on purpose; the import test checks what the new settings
    // hold for a key the old ones lack.
    sa::test::writeFile(carpeta / "STOREADMIN.Ini",
                        "[NUEVATIENDA_REGISTRO]\nRFC=XAXX010101000\nPAIS=484\n"
                        "[TOLVANE_VARO]\nDIREXEVARO=/opt/varo/\n"
                        "[Configuracion]\nSERVIDOR=tiendas.ejemplo\n");
}

void registraDesinstalacion(const fs::path& carpeta) {
    // Writes the uninstall command through which the old installation is found. The first "f" in
    // the text has to be the one of the "-f" option, since the folder is taken from what follows
    // it.
    sa::win::RegistryKey::create(sa::win::RootKey::LocalMachine,
                                 QString::fromUtf8(kLlaveDesinstalacion))
        .writeString(QStringLiteral("UninstallString"),
                     QStringLiteral("C:\\WINDOWS\\IsUninst.exe -f\"") + q(carpeta) +
                         QStringLiteral("/Uninst.isu\""));
}

}  // namespace

TEST_F(Dialogo, TheFirstRunRegistersTheStoresOfAVersion10Installation) {
    sa::test::TempDir v10{"v10"};
    creaVersion10(v10.path());
    registraDesinstalacion(v10.path());
    // Registers store 1 beforehand so that old store 1 collides with it and the replacement
    // question is asked.
    inst.agregaTienda(1, carpeta(1), {{"NOMBRE_TIENDA", QStringLiteral("Nueva uno")}});
    cajas.answer(Answer::Yes, QStringLiteral("La tienda 1.-Vieja uno coincide con una de sus "
                                             "tiendas creadas en la versión 2.0."));

    auto d = dialogo();
    EXPECT_EQ(cajas.pending(), 0u);
    // Store 0 of version 1.0 is never taken; store 1 replaced the row asked about;
    // store 7 is new. Both wait for their translation.
    EXPECT_EQ(inst.valor(0, QStringLiteral("NOMBRE_TIENDA")).toString(),
              QStringLiteral("Tienda Ejemplo, S.A. de C.V."));
    for (int n : {1, 7}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(inst.valor(n, QStringLiteral("RESPONSABLE")).toString(),
                  QStringLiteral("Encargado %1").arg(n));
        // This column and the three checked next do not exist in the old table, so their values
        // are supplied by the import and not copied from the row.
        EXPECT_EQ(inst.valor(n, QStringLiteral("TRADUCIDO")).toString(), QStringLiteral("0"));
        EXPECT_EQ(inst.valor(n, QStringLiteral("PUERTO")).toInt(), 11004);
        EXPECT_EQ(inst.valor(n, QStringLiteral("VERSIONVARO")).toString(), QStringLiteral("30"));
        EXPECT_TRUE(inst.valor(n, QStringLiteral("HABILITADA")).toBool());
        EXPECT_EQ(d->Nodos()[indice(*d, n)].traducido, QStringLiteral("Tienda No Traducida"));
    }
    EXPECT_EQ(inst.valor(1, QStringLiteral("NOMBRE_TIENDA")).toString(),
              QStringLiteral("Vieja uno"));
    // The control table may or may not be open at this point, so it is opened only if needed and
    // then refreshed to see what the import wrote.
    Table& control = dtm->tblControl();
    if (!control.isOpen())
        control.open();
    control.refresh();
    control.first();
    // One above the highest imported store: 7 + 1 = 8. A counter left lower could hand out a
    // number that is already in use.
    EXPECT_EQ(control.value(QStringLiteral("CONTROLTIENDA")).toInt(), 8);

    StoreAdminIni ini(inst.carpetaPrograma());
    EXPECT_EQ(ini.ini().readString(QStringLiteral("NUEVATIENDA_REGISTRO"), QStringLiteral("RFC")),
              QStringLiteral("XAXX010101000"));
    EXPECT_EQ(
        ini.ini().readInteger(QStringLiteral("NUEVATIENDA_REGISTRO"), QStringLiteral("PAIS"), -1),
        484);
    // The read default is -1, so a result of 0 proves that a zero is stored and not that the key
    // is missing.
    EXPECT_EQ(
        ini.ini().readInteger(QStringLiteral("NUEVATIENDA_REGISTRO"), QStringLiteral("ESTADO"), -1),
        0);
    EXPECT_EQ(ini.DirExeVaro(), QStringLiteral("/opt/varo/"));
    EXPECT_EQ(ini.VersionReal(), QStringLiteral("30"));
    EXPECT_FALSE(ini.BufferVaro25());
    // The old installation folder is kept with its final separator, as CarpetaDesinstalacion
    // returns it.
    EXPECT_EQ(ini.Ventas10(), q(v10.path()) + u'/');
    EXPECT_EQ(ini.Servidor(), QStringLiteral("tiendas.ejemplo"));
}

TEST_F(Dialogo, ARefusedImportOfVersion10StoresKeepsTheFirstRunPending) {
    sa::test::TempDir v10{"v10"};
    creaVersion10(v10.path());
    registraDesinstalacion(v10.path());
    // Another station has the 1.0 table open: it cannot be opened exclusively.
    Session otra(QStringLiteral("Otra"));
    Database db(otra, q(v10 / "Tiendas"));
    Table abierta(db, QStringLiteral("Tiendas"));
    abierta.open();
    cajas.answer(Answer::Cancel,
                 QStringLiteral("No se pudo abrir la tabla Tiendas de la versión 1.0."));

    try {
        dialogo();
        // FAIL() returns from the test instead of throwing, so the catch below cannot swallow it.
        FAIL() << "the dialog was made";
    } catch (const AbrirTiendaError& e) {
        EXPECT_EQ(e.Mensaje(), QStringLiteral("No se ha podido obtener la información de sus "
                                              "tiendas de la version 1.0"));
    }
    EXPECT_EQ(cajas.last().helpContext, 200);
    // The key keeps its "1", so the next start tries the import again instead of losing the old
    // stores.
    EXPECT_EQ(InstallKey(inst.carpetaPrograma()).PrimeraVez(), QStringLiteral("1"));
    // Store 7 has no counterpart in the new registry, so its absence shows that nothing was
    // imported before the refusal.
    EXPECT_FALSE(inst.existeTienda(7));
}

TEST_F(Dialogo, AVersion10StoresTableThatCannotBeReadIsAskedAboutNotReportedMissing) {
    sa::test::TempDir v10{"v10"};
    std::filesystem::create_directories(v10 / "Tiendas");
    // A database file that is not one: damaged, or another program's.
    std::ofstream(v10 / "Tiendas" / "tablas.sqlite") << std::string(4096, 'x');
    registraDesinstalacion(v10.path());
    cajas.answer(Answer::Cancel,
                 QStringLiteral("No se pudo abrir la tabla Tiendas de la versión 1.0."));
    // The user's Cancel, not the damaged file by itself, becomes the exception that prevents the
    // dialog.
    EXPECT_THROW(dialogo(), AbrirTiendaError);
    // One box in total: a file that exists but cannot be read must not also be reported as
    // missing.
    EXPECT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().helpContext, 200);
    // Cancelled: the import is offered again at the next start.
    EXPECT_EQ(InstallKey(inst.carpetaPrograma()).PrimeraVez(), QStringLiteral("1"));
}

TEST_F(Dialogo, AVersion10InstallationWithoutItsStoresTableIsReported) {
    sa::test::TempDir v10{"v10"};
    // The folder exists but has no Tiendas subfolder, so there is nothing to retry. The user is
    // told and the dialog is still made.
    registraDesinstalacion(v10.path());
    auto d = dialogo();
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text, QStringLiteral("La tabla Tiendas.dat de Mercalo Comercio "
                                                "Electrónico 1.0 no existe.\n\rImposible obtener "
                                                "la información de sus tiendas."));
    EXPECT_EQ(cajas.last().helpContext, 200);
    // Unlike a cancelled import, this one counts as done and the box does not return at each
    // start.
    EXPECT_EQ(InstallKey(inst.carpetaPrograma()).PrimeraVez(), QStringLiteral("0"));
    // The new-store node and the example store.
    EXPECT_EQ(d->Nodos().size(), 2);
}

TEST(CarpetaDesinstalacion, IsTheTextAfterTheFirstFUpToTheLastSeparator) {
    // In the first case the text after the first "f" begins with a quote, which is dropped; the
    // backslashes become slashes and the text is cut after the last one, giving
    // "C:/Archivos/Mercalo/". The last two give an empty result: one has no "f", the other has no
    // separator after it.
    const struct {
        const char* comando;
        const char* carpeta;
    } casos[] = {
        {R"(C:\WINDOWS\IsUninst.exe -f"C:\Archivos\Mercalo\Uninst.isu")", "C:/Archivos/Mercalo/"},
        {R"(-f/opt/mercalo/uninst.isu)", "/opt/mercalo/"},
        {R"(sin la letra)", ""},
        {R"(-fUninst.isu)", ""},
    };
    for (const auto& c : casos)
        EXPECT_EQ(OpenStoreController::CarpetaDesinstalacion(QString::fromUtf8(c.comando)),
                  QString::fromUtf8(c.carpeta))
            << c.comando;
}

// Checks the first and last month, the leading zero of the day, and that an invalid date gives an
// empty text instead of a malformed one.
TEST(FechaCorta, WritesTheSpanishMonthAbbreviation) {
    EXPECT_EQ(FechaCorta(QDate(2024, 1, 5)), QStringLiteral("05/ene/2024"));
    EXPECT_EQ(FechaCorta(QDate(1999, 12, 31)), QStringLiteral("31/dic/1999"));
    EXPECT_EQ(FechaCorta(QDate()), QString());
}

// ---- a creation that dies half-way ------------------------------------------------------

namespace {

// Store `numero` created in a process of its own that dies right after its `corte`-th
// write (0: never). The writes a whole creation made when `corte` is 0; -1 when the
// process died (or failed: then the test fails too).
long creaHasta(const Instalacion& inst, int numero, long corte) {
    // The creation runs in a process of its own because it has to die without running any
    // clean-up, which could not be tried inside the test's process.
    sa::test::ChildProcess p(STOREADMIN_CREACION_CORTE,
                             {inst.bin.string(), std::to_string(numero), std::to_string(corte)});
    const std::optional<std::string> linea = p.readLine(std::chrono::seconds(60));
    // Waits for the end of the process before judging its output, so the caller finds the folder
    // in its final state.
    p.wait(std::chrono::seconds(60));
    if (!linea)
        return -1;
    // rfind with position 0 tests for a prefix. From "FIN 37" the text after the first four
    // characters gives 37 writes.
    if (linea->rfind("FIN ", 0) == 0)
        return std::stol(linea->substr(4));
    ADD_FAILURE() << "store " << numero << " cut at " << corte << ": " << *linea;
    return -1;
}

// The reserved folder as the wizard leaves it before "Crear tienda": the pictures and
// the informative texts being edited.
void reservaCarpeta(const fs::path& carpeta) {
    // Creates the subfolders together with the store folder, but no ".creacion" marker: the
    // creation puts that there itself.
    fs::create_directories(carpeta / "Imagenes");
    fs::create_directories(carpeta / "Plantillas/QuienesSomos");
    sa::test::writeFile(carpeta / "Plantillas/QuienesSomos/EsqQSomos.html", "Somos\r\n");
}

}  // namespace

// A creation killed at each of its writes, then a restart: before the stores are listed
// a half-made store is gone (no registry row, nothing the creation wrote, each one told
// in a box) and cannot be opened, and a store whose creation got to its end is listed
// whole and opens. Shard `GetParam()` of kTramos takes every kTramos-th write.
class CreacionCortada : public Dialogo, public ::testing::WithParamInterface<int> {};
// Splits the cuts among four test instances. With 10 writes, instance 0 takes 1, 5 and 9, instance
// 1 takes 2, 6 and 10, instance 2 takes 3 and 7, instance 3 takes 4 and 8, so each write is cut
// exactly once.
constexpr int kTramos = 4;

TEST_P(CreacionCortada, AStoreKilledAtAnyWriteIsWholeOrGoneBeforeTheStoresAreListed) {
    reservaCarpeta(carpeta(99));
    // A whole creation, run first, measures how many writes there are to cut. Its store 99 also
    // serves as the finished neighbour that the recovery must leave alone.
    const long total = creaHasta(inst, 99, 0);
    // A result of -1 would leave the list of cuts empty and the loops below would check nothing.
    ASSERT_GT(total, 0);
    ASSERT_TRUE(inst.existeTienda(99));

    std::vector<std::pair<int, long>> cortes;  // store, write
    // Each cut gets a store number of its own, so all the half-made stores are present together
    // when the stores are listed.
    int numero = 100;
    for (long escritura = 1 + GetParam(); escritura <= total; escritura += kTramos)
        cortes.emplace_back(numero++, escritura);
    // Releases the data module while the other processes work on the same installation. It is made
    // again afterwards, as at a program start.
    dtm.reset();
    for (const auto& [tienda, escritura] : cortes) {
        reservaCarpeta(carpeta(tienda));
        creaHasta(inst, tienda, escritura);
    }
    // A creation cut after it marked its folder leaves a half-made store behind.
    int marcadas = 0;
    // Counted before the dialog is made, because the listing removes the markers. The number is
    // compared later with the boxes shown.
    for (const auto& corte : cortes)
        if (fs::exists(carpeta(corte.first) / ".creacion"))
            ++marcadas;

    // The restart: the program's data module, then the open-store dialog.
    dtm = std::make_unique<TdtmPrincipal>(inst.carpetaPrograma());
    puntero = dtm.get();
    dtm->PonVentanaPrincipal(&ventana);
    dtm->PonBitacora(&bitacora);
    dtm->PonEliminar(&eliminar);
    cajas.clear();
    auto d = dialogo();
    // Copied before the stores are opened below, so that a box caused by opening one can be told
    // apart from those of the recovery.
    const QStringList avisos = textos();
    int enteras = 0;
    for (const auto& [tienda, escritura] : cortes) {
        SCOPED_TRACE("store " + std::to_string(tienda) + " cut at write " +
                     std::to_string(escritura) + " of " + std::to_string(total));
        const int i = indice(*d, tienda);
        const fs::path c = carpeta(tienda);
        EXPECT_FALSE(fs::exists(c / ".creacion"));
        if (i >= 0) {
            // Listed: whole, and it opens.
            ++enteras;
            EXPECT_TRUE(inst.existeTienda(tienda));
            EXPECT_TRUE(fs::exists(c / "Tienda.ini"));
            EXPECT_TRUE(fs::exists(c / "Plantillas/EsqQSomos.html"));
            EXPECT_NO_THROW(dtm->AbreTienda(tienda));
            dtm->AbreTienda(-1);
            continue;
        }
        // Gone: no row, and nothing the creation wrote in the reserved folder.
        EXPECT_FALSE(inst.existeTienda(tienda));
        EXPECT_FALSE(fs::exists(c / "tablas.sqlite"));
        EXPECT_FALSE(fs::exists(c / "Tienda.ini"));
        EXPECT_FALSE(fs::exists(c / "Envio"));
        EXPECT_THROW(dtm->AbreTienda(tienda), std::exception);
    }
    // Every half-made store that was taken away is said in a box, and only those.
    int dichas = 0;
    // Recognises the recovery's boxes by a fixed part of their text, as the store number differs
    // in each.
    for (const QString& a : avisos)
        if (a.contains(QStringLiteral("se interrumpió antes de terminar")))
            ++dichas;
    // Guards against an empty success: if no cut left a marker behind, the equality below would
    // hold with zero on both sides.
    EXPECT_GT(marcadas, 0);
    EXPECT_EQ(dichas, marcadas);
    // An upper limit and not an equality: a creation cut before it marked its folder is not listed
    // either, but there is nothing to undo and no box is shown.
    EXPECT_LE(dichas, static_cast<int>(cortes.size()) - enteras);
    EXPECT_EQ(textos().size(), avisos.size());
    // The store created whole before is untouched.
    EXPECT_GE(indice(*d, 99), 0);
}

// Range excludes its end, so the parameters are 0 to 3, one for each share of the writes.
INSTANTIATE_TEST_SUITE_P(Tramos, CreacionCortada, ::testing::Range(0, kTramos));

// A store whose creation runs on (its process alive, another station) is left alone
// and out of the list until it is whole; opening it meanwhile is refused.
TEST_F(Dialogo, AStoreStillBeingCreatedIsNotListedAndCannotBeOpened) {
    const fs::path c = carpeta(70);
    reservaCarpeta(c);
    // The creation half-way (its registry row written), its process alive.
    const long total = creaHasta(inst, 69, 0);
    ASSERT_GT(total, 10);
    // A negative cut makes the process report "PUNTO" at that write and stay alive, where a
    // positive one makes it die there. With 40 writes it would stop at the 20th.
    sa::test::ChildProcess vivo(STOREADMIN_CREACION_CORTE,
                                {inst.bin.string(), "70", std::to_string(-(total / 2))});
    ASSERT_EQ(vivo.readLine(std::chrono::seconds(60)), std::optional<std::string>("PUNTO"));
    ASSERT_TRUE(fs::exists(c / ".creacion"));
    // Confirms that the row already exists at the half-way point. Otherwise the store's absence
    // from the list would prove nothing.
    ASSERT_TRUE(inst.existeTienda(70));
    auto d = dialogo();
    EXPECT_EQ(cajas.count(), 0u);
    EXPECT_EQ(indice(*d, 70), -1);
    // Marker and row are still there after the listing, so the store was hidden and not undone
    // while its creator is alive.
    EXPECT_TRUE(fs::exists(c / ".creacion"));
    EXPECT_TRUE(inst.existeTienda(70));
    try {
        dtm->AbreTienda(70);
        ADD_FAILURE() << "opened";
    } catch (const PrincipalError& e) {
        EXPECT_EQ(e.Mensaje(), QStringLiteral("La tienda 70 se está creando o su creación no "
                                              "terminó; no puede abrirse."));
    }
    // Once that process is gone, the next listing takes the half store away.
    vivo.kill9();
    // Listing again on the same controller is enough to trigger the recovery; no restart of the
    // program is needed.
    d->LlenaArbol();
    EXPECT_EQ(indice(*d, 70), -1);
    EXPECT_FALSE(inst.existeTienda(70));
    // Exactly one box in the whole test: the refused opening above was reported by an exception
    // and not by a box.
    EXPECT_EQ(textos(), QStringList{QStringLiteral("La creación de la tienda 70 se interrumpió "
                                                   "antes de terminar; se eliminó lo que se "
                                                   "había creado.")});
}
