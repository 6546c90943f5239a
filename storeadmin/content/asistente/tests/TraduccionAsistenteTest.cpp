// The new-store wizard in translation mode under offscreen: a version-1.0 store
// (written by the old-format fixture and migrated in place, as start-up does) is
// registered in the stores registry and translated to the end on an installation with
// a fixture ERP company; the new store then holds the 1.0 store's products,
// customers and orders. Each case runs with the 1.0 installation in a folder of its
// own and in the program folder itself (the 1.0 store's folder is then the new
// store's, and the 1.0 store is read from beside it).
#include "asistente/FWTienda.h"
#include "changelog/MBitacora.h"
#include "dbtranslate/TraduccionDatos.h"
#include "empresaerp/BloqueEmpresaVaro.h"
#include "erpfixture/ErpFixture.h"
#include "interfaz/Interfaz.h"
#include "messages/testing/ScriptedMessages.h"
#include "mkinstall/Installation.h"
#include "oldfixture/Instalacion10.h"
#include "principal/MPrincipal.h"
#include "settings/ArchivosIni.h"
#include "settings/StoreAdminIni.h"
#include "tabledb/TableDb.h"
#include "tareas/FmeDecidirTarea.h"
#include "testsupport/TestSupport.h"
#include "traduccion/OpcionTraduccion.h"
#include "ui/Help.h"
#include "ui/testing/RecordingHelp.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

using namespace sa::storeadmin;
using sa::test::TempDir;
using sa::ui::Answer;
using T = Tarea;
namespace fs = std::filesystem;

namespace {

QString q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// SetUp copies these libraries from the build folder into the ERP program folder. copy_file throws
// when one is absent, so a case stops in SetUp rather than later inside the wizard.
const char* const kPila[] = {"libErpFiles.so", "libErpBase.so",      "libErpProc.so",
                             "libErpEnv.so",   "libErpLibShared.so", "libErpLink.so"};

// The window title and the folder that the first case expects spell this number out as 7, so a
// change here has to reach those literals too.
constexpr int kTienda = 7;

// The migration in tienda10Registrada needs an object to report to; this one drops every notice,
// as no case checks them.
class SinAvisos : public sa::dbtranslate::AvisosTraduccion {
public:
    void Registra(const QString&) override {}
    void Estado(const QString&) override {}
    void Avance(int, bool) override {}
};

// Where the 1.0 installation is.
enum class Lugar { CarpetaPropia, CarpetaPrograma };

// Each case builds a whole installation in its own temporary folder. inst is declared first
// because the paths below it are initialised from it, and bitacora and eliminar come before
// principal because principal is handed pointers to them.
struct TraduccionAsistente : ::testing::TestWithParam<Lugar> {
    TempDir inst{"inst"};
    fs::path bin = inst / "bin";
    fs::path erp = inst / "varo";
    fs::path datos = inst / "varo/Empresa01";
    fs::path v10;
    // usaTienda sets the number together with tienda10 and nueva; the three must agree, since the
    // row, the folders and the searches all go by them.
    int numero = kTienda;
    fs::path tienda10;
    // With the 1.0 installation in the program folder this is the same path as tienda10; otherwise
    // the two are separate folders.
    fs::path nueva;
    sa::ui::ScriptedMessages cajas;
    sa::changelog::TdtmBitacora bitacora;
    TdtmEliminar eliminar;
    std::unique_ptr<TdtmPrincipal> principal;
    // The fixture owns the ERP interface; the wizard only receives a raw pointer to it from the
    // connection callback.
    std::unique_ptr<TInterfaz> interfaz;

    void SetUp() override {
        // The order matters: the installation creates bin before principal is built on it, and the
        // ERP folder must exist before the libraries are copied into it.
        sa::install::buildInstallation(
            {inst.path(), sa::test::buildBinDir(), sa::install::defaultDataDir(), false});
        fs::create_directories(erp);
        for (const char* nombre : kPila)
            fs::copy_file(sa::test::buildBinDir() / nombre, erp / nombre);
        sa::erpfixture::Options o;
        o.programDir = erp;
        o.dataDir = datos;
        sa::erpfixture::build(o);
        v10 = GetParam() == Lugar::CarpetaPropia ? inst / "v10" : bin;
        usaTienda(kTienda);
        // Only a 1.0 installation elsewhere needs its folder written in the settings; in the other
        // variant v10 is bin and nothing is written.
        if (GetParam() == Lugar::CarpetaPropia)
            StoreAdminIni(q(bin)).SetVentas10(q(v10));
        principal = std::make_unique<TdtmPrincipal>(q(bin));
        principal->PonBitacora(&bitacora);
        principal->PonEliminar(&eliminar);
        // Drops any message shown during set-up, so that the cases count only their own.
        cajas.clear();
    }
    void TearDown() override {
        // Left to the destructor, the members would go in reverse order of declaration, interfaz
        // before principal. Resetting them here makes principal go first, while what it points to
        // is still alive.
        principal.reset();
        interfaz.reset();
    }

    // Must run before tienda10Registrada, which writes to these paths. For n = 21 in the
    // own-folder variant they are v10/Tiendas/Tienda21 and bin/Tiendas/Tienda21.
    void usaTienda(int n) {
        numero = n;
        tienda10 = v10 / "Tiendas" / ("Tienda" + std::to_string(n));
        nueva = bin / "Tiendas" / ("Tienda" + std::to_string(n));
    }
    // The 1.0 store on disk (migrated unless told) and its row as the open-store dialog
    // registers it.
    void tienda10Registrada(bool migrada = true) {
        // The fixture writes the store in the old format. With migrada false it stays that way,
        // which is how the failed-connection case gets a store that cannot be read.
        sa::oldfixture::EscribeTienda10(q(tienda10), numero);
        if (migrada) {
            SinAvisos avisos;
            sa::dbtranslate::TraduccionDatos migracion(q(v10), avisos);
            // The migration is called once per folder: the empty suffix is the store's own folder,
            // and the other two are subfolders given separately.
            for (const char* sub : {"", "/Envio", "/PaqEntrante"})
                migracion.TraduceDirectorio(q(tienda10) + sub);
        }
        sa::tabledb::Table& t = principal->tblTienda();
        // A case may register several stores, and the table stays open between calls, so it is
        // opened only the first time.
        if (!t.isOpen())
            t.open();
        t.append();
        // Fields that the table does not have are skipped without an error; a misspelt name here
        // would show up only in a later check of its value.
        auto pon = [&](const char* campo, const QVariant& valor) {
            if (t.hasField(campo))
                t.setValue(campo, valor);
        };
        pon("CVE_TIENDA", numero);
        pon("NOMBRE_TIENDA", QStringLiteral("Tienda de la versión uno"));
        pon("CORREO", QStringLiteral("uno@viejo.mx"));
        pon("RESPONSABLE", QStringLiteral("Ana Pérez"));
        pon("CVE_ASOCIADO", QStringLiteral("vieja"));
        // The row starts out pointing at the 1.0 folder. Creation changes it to nueva, and after a
        // failure or a cancellation it must still be tienda10.
        pon("DIR_LOCAL", q(tienda10));
        pon("SERVIDOR", QStringLiteral("ftp.viejo.example"));
        pon("CVE_MONEDA", QStringLiteral("1 "));
        pon("BUSQXPROD", true);
        pon("BUSQXGIRO", false);
        pon("CVE_PLANTILLA", QStringLiteral("Azul"));
        pon("CVE_VENDEDOR", QStringLiteral("V01"));
        // The outcome case watches this port: it stays at 11004 except when the transmission
        // connected but was not received, where it becomes 11001.
        pon("PUERTO", 11004);
        pon("VERSIONVARO", QStringLiteral("30"));
        pon("TRADUCIDO", QStringLiteral("0"));
        pon("HABILITADA", true);
        t.post();
    }

    // The hooks are set before PonTraduccion puts the wizard in translation mode for the current
    // store, so tienda10Registrada must already have run. The wizard holds a reference to
    // principal and must be destroyed before the fixture.
    std::unique_ptr<TfrmWNuevaTienda> asistente() {
        auto w = std::make_unique<TfrmWNuevaTienda>(*principal);
        // Each connection replaces interfaz: the new object is built first, then the previous one
        // is deleted, so a pointer from an earlier call is no longer valid.
        w->PonConectaVaro([this](short empresa, const QString& exe, const QString& bd) {
            interfaz = std::make_unique<TInterfaz>(empresa, exe.toStdString(), bd.toStdString(),
                                                   bin / "STOREADMIN.Ini");
            return interfaz.get();
        });
        w->Bloque()->PonActualizaDlls({});
        // The translation's choice dialogs answer with their first item (translate).
        w->PonMuestraDialogo([](QDialog&) { return QDialog::Accepted; });
        w->PonTraduccion(numero);
        return w;
    }
    // Searches the widget's descendants by object name and type. A miss is recorded as a failure
    // that names the child, so renaming a widget in the form has to be followed here.
    template <class W>
    W* hijo(QWidget& w, const char* nombre) {
        auto* h = w.findChild<W*>(QString::fromLatin1(nombre));
        EXPECT_NE(h, nullptr) << nombre;
        return h;
    }
    // Walks from the opening page to page 3, filling in the ERP data on page 1. A failed ASSERT
    // leaves only this function, not the case that called it, so the case goes on with its own
    // checks.
    void hastaPagina3(TfrmWNuevaTienda& w) {
        w.btnSiguienteClick();
        ASSERT_EQ(w.Pagina(), 1);
        w.Bloque()->PonDirExeVaro(q(erp));
        // The ERP folder is verified before a company is chosen and its data folder given; the
        // wizard then accepts the step to page 2.
        ASSERT_TRUE(w.Bloque()->VerificaRutaVaro(true));
        w.Bloque()->SeleccionaEmpresa(1);
        w.Bloque()->PonDirBdVaro(q(datos));
        w.btnSiguienteClick();
        // On failure the last message shown explains why the page did not change; the count is
        // checked first because there may be none.
        ASSERT_EQ(w.Pagina(), 2) << (cajas.count() ? cajas.last().text.toStdString() : "");
        w.btnSiguienteClick();
        ASSERT_EQ(w.Pagina(), 3) << (cajas.count() ? cajas.last().text.toStdString() : "");
    }
    // Opens a table of its own on the current store database at each call, so the count does not
    // depend on a cursor or a buffer left by an earlier one.
    long long filas(const char* tabla) {
        sa::tabledb::Table t(*principal->BDStoreAdminTiendas(), tabla);
        t.open();
        return t.recordCount();
    }
    QString campoTienda(const char* campo) {
        // The wizard changes the row through its own path, so the table is reread before the
        // search. Trimming keeps padding in the field from upsetting the comparisons.
        principal->tblTienda().refresh();
        EXPECT_TRUE(principal->BuscaTienda(numero));
        return principal->tblTienda().field(campo).asString().trimmed();
    }
};

}  // namespace

TEST_P(TraduccionAsistente, AVersion10StoreTranslatedToTheEndBringsItsProductsCustomersAndOrders) {
    tienda10Registrada();
    auto w = asistente();
    EXPECT_EQ(w->windowTitle(),
              QStringLiteral("Traducción de la Tienda: 7-Tienda de la versión uno"));
    EXPECT_TRUE(w->Traduccion());
    hastaPagina3(*w);
    // The store keeps its name, affiliate key and e-mail, fixed.
    EXPECT_EQ(hijo<QLineEdit>(*w, "edtTienda")->text(), QStringLiteral("Tienda de la versión uno"));
    EXPECT_FALSE(hijo<QLineEdit>(*w, "edtTienda")->isEnabled());
    EXPECT_EQ(hijo<QLineEdit>(*w, "edtCorreoElectronico")->text(), QStringLiteral("uno@viejo.mx"));
    EXPECT_EQ(hijo<QPushButton>(*w, "btnSiguiente")->text(), QStringLiteral("T&raducir tienda"));
    EXPECT_FALSE(hijo<QComboBox>(*w, "cmbMonedas")->isEnabled());
    EXPECT_EQ(w->CarpetaTraducida().carpeta, principal->CarpetaPrograma() + "/Tiendas/Tienda7");
    // Only in the program folder do the old and new stores share the path bin/Tiendas/Tienda7.
    // There the 1.0 folder is set aside under the same name plus kSufijoApartada10, and the
    // translation reads it from there.
    EXPECT_EQ(w->CarpetaTraducida().apartada, GetParam() == Lugar::CarpetaPrograma);
    // The 1.0 store's pictures came along.
    EXPECT_TRUE(fs::is_directory(nueva / "Imagenes"));

    w->btnSiguienteClick();
    ASSERT_EQ(w->Pagina(), 4) << (cajas.count() ? cajas.last().text.toStdString() : "");
    EXPECT_EQ(w->CreadaClave(), kTienda);
    // The tasks page in translation keeps "&Cancelar" until the transmission.
    EXPECT_EQ(hijo<QPushButton>(*w, "btnCancelar")->text(), QStringLiteral("&Cancelar"));
    // The creation copied the zones and kept the row's own data.
    EXPECT_EQ(filas("ZONAS"), sa::oldfixture::Contenido10::kZonas);
    EXPECT_EQ(campoTienda("DIR_LOCAL"), q(nueva));
    EXPECT_EQ(campoTienda("CVE_ASOCIADO"), QStringLiteral("vieja"));
    // Creating the store does not end the translation: the mark stays at 0 until the wizard is
    // closed on page 5.
    EXPECT_EQ(campoTienda("TRADUCIDO"), QStringLiteral("0"));

    TareasTienda& tareas = w->Tareas()->Tareas();
    EXPECT_TRUE(tareas.Traduccion());
    // The tasks run in the page's order. Importing the inventory also completes the classification
    // and enables the prices; the transmission is checked as enabled once the orders are done.
    tareas.btnImportarInventariosClick();
    EXPECT_TRUE(tareas.Estado(T::Inventario).hecha);
    EXPECT_TRUE(tareas.Estado(T::Clasificacion).hecha);
    EXPECT_TRUE(tareas.Estado(T::Precios).habilitada);
    tareas.btnImportarClientesClick();
    EXPECT_TRUE(tareas.Estado(T::Clientes).hecha);
    tareas.btnTraducirPedidosClick();
    EXPECT_TRUE(tareas.Estado(T::Pedidos).hecha);
    EXPECT_TRUE(tareas.Estado(T::Transmision).habilitada);
    EXPECT_EQ(filas("PRODUCTOS"), sa::oldfixture::Contenido10::kProductos);
    EXPECT_EQ(filas("CATEGORIAS"), sa::oldfixture::Contenido10::kCategorias);
    EXPECT_EQ(filas("CLIENTES"), sa::oldfixture::Contenido10::kClientes);
    EXPECT_EQ(filas("VISITANTES"), sa::oldfixture::Contenido10::kVisitantes);
    EXPECT_EQ(filas("PEDIDOS"), sa::oldfixture::Contenido10::kPedidos);
    EXPECT_EQ(filas("PARTIDAS"), sa::oldfixture::Contenido10::kPartidas);
    EXPECT_EQ(filas("PAGOS"), sa::oldfixture::Contenido10::kPagos);
    {
        sa::tabledb::Table pedidos(*principal->BDStoreAdminTiendas(), "PEDIDOS");
        pedidos.open();
        // The field below is read from the current row, so the case stops here if no order came
        // across.
        ASSERT_TRUE(pedidos.first());
        // V01 is the seller in the store's registered row, so the translated orders take theirs
        // from it.
        EXPECT_EQ(pedidos.field("CVE_VEND").asString().trimmed(), QStringLiteral("V01"));
    }

    // Transmitting asks first; "No" changes nothing.
    cajas.answer(Answer::No);
    tareas.btnTransmisionClick();
    EXPECT_TRUE(cajas.last().text.startsWith(QStringLiteral("IMPORTANTE: Al concluir")));
    // A transmission that completed: page 5, and Finalizar ends the translation.
    TraduceIni(q(nueva)).SetSecuencia(QString::fromLatin1(TraduceIni::kComplet), true);
    // No transmission has run: the flag written to the new store's Traduce.ini and this direct
    // call bring the wizard to page 5.
    tareas.AlPublicar({QStringLiteral("Tienda de la versión uno"), QStringLiteral("http://t/"),
                       QStringLiteral("http://t/admin")});
    ASSERT_EQ(w->Pagina(), 5);
    EXPECT_EQ(hijo<QPushButton>(*w, "btnCancelar")->text(), QStringLiteral("&Finalizar"));
    // On page 5 closing finishes instead of cancelling: no question is expected, the store is
    // marked as translated and it becomes the current one.
    w->close();
    EXPECT_FALSE(w->Cancelada());
    EXPECT_EQ(campoTienda("TRADUCIDO"), QStringLiteral("1"));
    EXPECT_EQ(principal->TiendaActual(), kTienda);
    EXPECT_EQ(filas("PRODUCTOS"), sa::oldfixture::Contenido10::kProductos);
    // The 1.0 store's own files were never deleted.
    const fs::path leida = GetParam() == Lugar::CarpetaPrograma
                               ? fs::path(tienda10.string() + kSufijoApartada10)
                               : tienda10;
    EXPECT_TRUE(fs::exists(leida / "Tienda.ini"));
}

TEST_P(TraduccionAsistente,
       AFailedConnectionShowsTheMessageCreatesNothingAndCancellingPutsAllBack) {
    // Never migrated: the 1.0 folder holds no database to connect to.
    tienda10Registrada(false);
    auto w = asistente();
    hastaPagina3(*w);
    w->btnSiguienteClick();
    EXPECT_EQ(w->Pagina(), 3);
    // No store was created, so the key keeps the value -1; in the successful case it is the
    // store's number.
    EXPECT_EQ(w->CreadaClave(), -1);
    // The failure shows two messages in a row, the cause and then the halt. The size check
    // protects the index below: with two boxes, count - 2 is box 0, the cause.
    ASSERT_GE(cajas.count(), 2);
    EXPECT_EQ(cajas.boxes()[cajas.count() - 2].text,
              QStringLiteral("No se logro la conexión con la base de datos"));
    EXPECT_EQ(cajas.last().text, QStringLiteral("Traducción de tienda detenida"));
    // Nothing created: the row as it was, no store database in the new folder.
    EXPECT_EQ(campoTienda("DIR_LOCAL"), q(tienda10));
    EXPECT_EQ(campoTienda("TRADUCIDO"), QStringLiteral("0"));
    EXPECT_NE(principal->TiendaActual(), kTienda);
    // Cancelling asks in translation's words and puts the 1.0 store back.
    cajas.answer(Answer::Yes);
    w->close();
    EXPECT_EQ(cajas.last().text,
              QStringLiteral("Sí cancela ahora la traducción deberá repetir todo el proceso "
                             "nuevamente.\n\r¿Realmente desea cancelar la traducción de la "
                             "tienda?"));
    EXPECT_TRUE(w->Cancelada());
    EXPECT_EQ(campoTienda("DIR_LOCAL"), q(tienda10));
    EXPECT_EQ(campoTienda("CVE_PLANTILLA"), QStringLiteral("Azul"));
    EXPECT_TRUE(fs::exists(tienda10 / "Tienda.ini"));
    // In the program folder this shows that the set-aside folder went back to its old name; in the
    // other variant no such folder should ever appear.
    EXPECT_FALSE(fs::exists(tienda10.string() + kSufijoApartada10));
    // In the program folder nueva is the 1.0 store's own path, which has to exist after
    // cancelling, so its absence can be checked only in the other variant.
    if (GetParam() == Lugar::CarpetaPropia) {
        EXPECT_FALSE(fs::exists(nueva));
    }
}

// While the store keeps its own template, its informative texts are its own, never the
// template's copies; another template brings that template's texts.
TEST_P(TraduccionAsistente, TheStoresOwnTemplateKeepsItsOwnInformativeTexts) {
    // A GIF of one pixel (the templates' preview), byte by byte.
    const std::string gif(
        "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
        "\x21\xf9\x04\x01\x00\x00\x00\x00\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00"
        "\x02\x02\x44\x01\x00\x3b",
        43);
    // Each template's text is its own name, so the content read later tells which source it was
    // copied from: Azul, Roja or the store's Propios.
    for (const std::string nombre : {"Azul", "Roja"}) {
        const fs::path d = bin / "Plantillas" / nombre;
        fs::create_directories(d);
        sa::test::writeFile(d / "estilo.ini", "[Estilo]\r\nDescripcion=" + nombre + "\r\n");
        // The string is built with its length, 43, because it contains zero bytes; without it the
        // constructor would stop at the first one, after 7 bytes.
        sa::test::writeFile(d / "preliminar.gif", gif);
        sa::test::writeFile(d / "EsqQSomos.html", nombre + "\r\n");
    }
    tienda10Registrada();
    // Written after the migration and before the wizard is built, so the store's text differs from
    // that of the Azul template it is registered with.
    sa::test::writeFile(tienda10 / "Plantillas/EsqQSomos.html", "Propios\r\n");
    auto w = asistente();
    auto* lista = hijo<QComboBox>(*w, "cmbEstiloPlantilla");
    // The checks below need Azul to be the store's own template, so the case stops if the row's
    // template was not selected.
    ASSERT_EQ(lista->currentText(), QStringLiteral("Azul"));
    hastaPagina3(*w);
    const fs::path textos =
        fs::path(w->Reservada().carpeta.toStdString()) / "Plantillas/QuienesSomos/EsqQSomos.html";
    // Traced through the list: Azul at the start gives Propios, Roja gives Roja, and Azul again
    // gives Propios, not the Azul text of the template's folder.
    EXPECT_EQ(sa::test::readFile(textos), "Propios\r\n");
    lista->setCurrentIndex(lista->findText(QStringLiteral("Roja")));
    EXPECT_EQ(sa::test::readFile(textos), "Roja\r\n");
    lista->setCurrentIndex(lista->findText(QStringLiteral("Azul")));
    EXPECT_EQ(sa::test::readFile(textos), "Propios\r\n");
    cajas.answer(Answer::Yes);
    w->close();
}

INSTANTIATE_TEST_SUITE_P(Lugares, TraduccionAsistente,
                         ::testing::Values(Lugar::CarpetaPropia, Lugar::CarpetaPrograma),
                         [](const ::testing::TestParamInfo<Lugar>& i) {
                             // The names end each test's full name, as in
                             // AVersion10Store.../OwnFolder; gtest accepts only letters, digits
                             // and underscores there. The suite also covers the TEST_P cases
                             // defined further down.
                             return i.param == Lugar::CarpetaPropia ? std::string("OwnFolder")
                                                                    : std::string("ProgramFolder");
                         });

// What Finalizar makes of the transmission's outcome (Traduce.ini [SECUENCIA]).
TEST_P(TraduccionAsistente, FinalizarFollowsTheTransmissionsOutcome) {
    // One outcome of the transmission: the flags to write to Traduce.ini, then what the store's
    // row, the wizard and the message boxes must show after closing.
    struct Caso {
        const char* nombre;
        std::vector<const char*> banderas;
        const char* traducido;
        int puerto;
        bool cancelada;
        const char* aviso;  // start of the warning shown; nullptr: none
    };
    // Connecting is enough to mark the store as translated, even when interrupted; cancelled and
    // failed leave it at 0 and count as a cancelled wizard. The complete case also has the
    // connection flag, yet shows no warning.
    const Caso casos[] = {
        {"complete", {TraduceIni::kComplet, TraduceIni::kConect}, "1", 11004, false, nullptr},
        {"connected, not received",
         {TraduceIni::kConect},
         "1",
         11001,
         false,
         "Debido a que se interrumpió la transmisión"},
        {"connected and received",
         {TraduceIni::kConect, TraduceIni::kRecep},
         "1",
         11004,
         false,
         "Debido a que se interrumpió la transmisión"},
        {"cancelled",
         {TraduceIni::kTransCancel},
         "0",
         11004,
         true,
         "Debido a que cancelo la transmisión"},
        {"failed",
         {TraduceIni::kTransError},
         "0",
         11004,
         true,
         "Debido a un error en la transmisión"},
    };
    int n = 20;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The rounds use stores 21 to 25, each with its own folders and row, so nothing left by
        // one outcome reaches the next.
        usaTienda(++n);
        tienda10Registrada();
        auto w = asistente();
        hastaPagina3(*w);
        w->btnSiguienteClick();
        ASSERT_EQ(w->Pagina(), 4) << (cajas.count() ? cajas.last().text.toStdString() : "");
        // The flags go into the new store's folder, which is why they are written after the
        // creation, and before the close that reads the outcome.
        TraduceIni secuencia(q(nueva));
        for (const char* bandera : c.banderas)
            secuencia.SetSecuencia(QString::fromLatin1(bandera), true);
        w->Tareas()->Tareas().AlPublicar({});
        ASSERT_EQ(w->Pagina(), 5);
        // Messages from the earlier steps are dropped, so the counts below cover only what closing
        // shows.
        cajas.clear();
        w->close();
        EXPECT_EQ(w->Cancelada(), c.cancelada);
        EXPECT_EQ(campoTienda("TRADUCIDO"), QString::fromLatin1(c.traducido));
        EXPECT_EQ(campoTienda("PUERTO").toInt(), c.puerto);
        if (c.aviso) {
            ASSERT_EQ(cajas.count(), 1u);
            EXPECT_TRUE(cajas.last().text.startsWith(QString::fromUtf8(c.aviso)))
                << cajas.last().text.toStdString();
        } else {
            EXPECT_EQ(cajas.count(), 0u);
        }
        // All the rounds share principal, so its current store and its creation flag are reset
        // before the next wizard is built.
        principal->AbreTienda(-1);
        principal->CreandoTienda = false;
    }
}

TEST_P(TraduccionAsistente, HelpAndTheGuideLinkOpenTheTranslationsPages) {
    tienda10Registrada();
    // This folder is a setting outside the fixture and would outlast the case, so it is emptied
    // again on the last line.
    sa::ui::setHelpProgramFolder(q(bin));
    sa::ui::RecordingHelp ayuda;
    auto w = asistente();
    auto* boton = hijo<QPushButton>(*w, "btnAyuda");
    boton->click();
    // The signal is emitted by hand with the link's target, as a click on the label's link would
    // do.
    emit hijo<QLabel>(*w, "Label10bis")->linkActivated(QStringLiteral("179"));
    hastaPagina3(*w);
    boton->click();
    // In order: the button on the opening page, the guide link with its target 179, and the button
    // again on page 3, which has its own page, 174.
    EXPECT_EQ(ayuda.pages(), (QStringList{"179.htm", "179.htm", "174.htm"}));
    // Closing before page 5 asks whether to cancel the translation, so the answer has to be ready
    // first.
    cajas.answer(Answer::Yes);
    w->close();
    sa::ui::setHelpProgramFolder(QString());
}
