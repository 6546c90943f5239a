// The store configuration dialog under offscreen: its pages and bands, the settings
// it hands back on "&Aceptar", the inventory request after a warehouse change however
// the dialog ends, the companions' messages, the seller rules, the payment-type editor
// and the price dialog.
#include "TiendaAbierta.h"

#include "changelog/MBitacora.h"
#include "configuracion/FConfiguracion.h"
#include "configuracion/FDialogoPagos.h"
#include "configuracion/FPrecios.h"
#include "configuracion/TiposPago.h"
#include "consultaerp/Consulta.h"
#include "fletes/FmeFletes.h"
#include "imagenes/FmeMostradorImagen.h"
#include "interfaz/Interfaz.h"
#include "ipc/Messages.h"
#include "messages/testing/ScriptedMessages.h"
#include "principal/MEliminacion.h"
#include "principal/MPrincipal.h"
#include "settings/StoreAdminRegistry.h"
#include "settings/TiendaIni.h"
#include "tabledb/TableDb.h"
#include "testsupport/ChildProcess.h"
#include "textos/FmeQuienesSomos.h"
#include "ui/NetGradient.h"
#include "winqt/RegistryKey.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace sa::storeadmin;
using namespace sa::storeadmin::prueba;
using sa::tabledb::Table;

namespace {

// The lock test near the end passes this same key to its helper process as the text "8"; both have
// to change together.
constexpr int kTienda = 8;

// One message as the dialog asked for it to be sent to a companion program. The defaulted
// comparison covers every field, so a test that matches a record also checks the envia flag.
struct Enviado {
    Program programa;
    std::uint32_t mensaje;
    std::uint64_t w;
    bool envia;
    bool operator==(const Enviado&) const = default;
};

// Runs the dialog over an open store while its services only record what it asks for: messages in
// enviados, zone refreshes in refrescos and the object names of child dialogs in dialogos. A test
// plays the user of a child dialog by replacing respuesta.
struct DialogoConfiguracion : TiendaAbierta {
    DialogoConfiguracion() : TiendaAbierta(kTienda) {}
    void TearDown() override {
        // The ERP connection was opened on folders of the installation, so it is released before
        // the base tears the store down.
        erp.reset();
        TiendaAbierta::TearDown();
    }

    // The installation's ERP company, for the pages that need it; none by default.
    std::unique_ptr<TInterfaz> erp;
    // To be called before the dialog visits a page that needs the ERP. The assertion leaves only
    // this helper: if the connection fails, the test itself goes on and the visit to the page
    // reports it.
    void conectaErp() {
        erp = std::make_unique<TInterfaz>(1, (inst.inst / "erp").string() + '/',
                                          (inst.inst / "erp" / "datos01").string() + '/',
                                          inst.bin / "STOREADMIN.Ini");
        ASSERT_TRUE(erp->Conectado());
    }

    std::vector<Enviado> enviados;
    int refrescos = 0;
    std::vector<QString> dialogos;
    // Unless a test replaces it, a child dialog counts as cancelled without having been shown.
    std::function<int(QDialog&)> respuesta = [](QDialog&) { return int(QDialog::Rejected); };

    // The handlers keep a pointer to the fixture, so a dialog built with them must end before the
    // fixture does; the tests hold it in a local variable for that reason.
    TfrmConfiguracion::Servicios servicios() {
        TfrmConfiguracion::Servicios s;
        // Looks at erp at each call, so conectaErp() takes effect even on services already handed
        // out. Without a connection it throws the text that the orders-page test expects in its
        // box.
        s.interfaz = [this]() -> TInterfaz& {
            if (!erp)
                throw sa::UserError("Error: no hay conexión con BD Varo");
            return *erp;
        };
        s.companero = [this](Program p, std::uint32_t m, std::uint64_t w, bool envia) {
            enviados.push_back({p, m, w, envia});
        };
        // No companion is ever reported as running and starting one does nothing, so the tests see
        // only the messages that companero collects.
        s.corriendo = [](Program) { return false; };
        s.arranca = [](Program) {};
        s.refrescaZonas = [this] { ++refrescos; };
        s.blocDeNotas = [](const QString&) {};
        s.abreDocumento = [](const QString&) {};
        s.arrancaPrograma = [](const QString&, const QStringList&) { return false; };
        // Stands in for running the child dialog modally: it notes the name, lets respuesta act on
        // the dialog and hands its answer back as the result. No event loop is entered, so the
        // whole exchange is over when the call returns.
        s.ejecuta = [this](QDialog& d) {
            dialogos.push_back(d.objectName());
            return respuesta(d);
        };
        return s;
    }
    // Shown without exec(), so the test keeps control and drives the open dialog directly.
    std::unique_ptr<TfrmConfiguracion> abre() {
        auto d = std::make_unique<TfrmConfiguracion>(*dtm, servicios());
        d->show();
        return d;
    }
    // Products of the store's catalogue, each listed (LISTADO 0).
    void agregaProductos(std::initializer_list<const char*> claves) {
        Table productos(*dtm->BDStoreAdminTiendas(), QStringLiteral("PRODUCTOS"));
        productos.open();
        for (const char* clave : claves) {
            productos.append();
            productos.setValue(QStringLiteral("CVE_PRODUCTO"), QString::fromLatin1(clave));
            productos.setValue(QStringLiteral("DESCRIP_CORT"),
                               QStringLiteral("Producto ") + QString::fromLatin1(clave));
            productos.setValue(QStringLiteral("LISTADO"), 0);
            productos.post();
        }
    }
    // Reads through a table opened for this call, so the answer comes from the database and not
    // from a cursor of the dialog. An unknown key gives an invalid QVariant, whose toInt() is 0,
    // the same as a listed product; ask only for products that agregaProductos() added.
    QVariant listado(const char* clave) {
        Table productos(*dtm->BDStoreAdminTiendas(), QStringLiteral("PRODUCTOS"));
        productos.open();
        return productos.findKey({QString::fromLatin1(clave)})
                   ? productos.value(QStringLiteral("LISTADO"))
                   : QVariant();
    }
    // The freight as the registry row holds it: "[key]|charge|zones".
    QString flete() {
        // One string lets a single comparison cover the three fields: product P1, charged and with
        // zones, reads "[P1]|1|true". The key is trimmed so that padding in the field does not
        // matter.
        return QStringLiteral("[%1]|%2|%3")
            .arg(inst.valor(kTienda, QStringLiteral("CVE_FLETE")).toString().trimmed())
            .arg(inst.valor(kTienda, QStringLiteral("TIPO_FLETE")).toInt())
            .arg(inst.valor(kTienda, QStringLiteral("USAR_ZONAS")).toBool() ? "true" : "false");
    }
    // Goes through the button so that its connection is tested along with the saving. A failed
    // assertion returns only from this helper, so callers also check the dialog's result or the
    // stored data.
    static void pulsaAceptar(QDialog& d) {
        auto* aceptar = d.findChild<QPushButton*>(QStringLiteral("btnAceptar"));
        ASSERT_NE(aceptar, nullptr);
        ASSERT_EQ(aceptar->text(), QStringLiteral("&Aceptar"));
        aceptar->click();
    }
    // Counts only exact matches: the synchronizer, the value 1 and the flag true. Other messages,
    // such as those of the tray icons, do not disturb the number.
    int sincronizaciones() const {
        int n = 0;
        for (const Enviado& e : enviados)
            n += e == Enviado{Program::ErpSync, WM_SINCRONIZAR, 1, true};
        return n;
    }
};

}  // namespace

TEST_F(DialogoConfiguracion, EachListItemShowsItsPageAndBandTitle) {
    auto d = abre();
    struct Caso {
        int pagina;
        const char* titulo;
    };
    // Pedidos and Inventario need the ERP: without it their box is shown.
    cajas.clear();
    // Pages 3 and 4 are left out for that reason; the others have to open with no ERP connected.
    for (const Caso& c : {Caso{0, "Registro"}, Caso{1, "Transmisión"}, Caso{2, "Varo"},
                          Caso{5, "Clientes y visitantes"}, Caso{6, "Correo"},
                          Caso{7, "Tipos de pago"}, Caso{8, "Impuestos y envíos"}}) {
        d->ListaParametros()->setCurrentRow(c.pagina);
        EXPECT_EQ(d->PaginasParametros()->currentIndex(), c.pagina);
        EXPECT_EQ(d->Banda()->Caption(), QString::fromUtf8(c.titulo));
    }
    EXPECT_NE(d->MarcoFletes(), nullptr);
    d->Pestanas()->setCurrentIndex(1);
    struct CasoDiseno {
        int pagina;
        const char* titulo;
    };
    // Page 0 goes last, so that selecting it is a real change of row even if the list starts
    // there.
    for (const CasoDiseno& c :
         {CasoDiseno{1, "Logotipo de la tienda"}, CasoDiseno{2, "Plantillas"},
          CasoDiseno{3, "Edición"}, CasoDiseno{0, "Información de la tienda"}}) {
        d->ListaDiseno()->setCurrentRow(c.pagina);
        EXPECT_EQ(d->PaginasDiseno()->currentIndex(), c.pagina);
        EXPECT_EQ(d->BandaDiseno()->Caption(), QString::fromUtf8(c.titulo));
    }
    EXPECT_NE(d->MarcoTextos(), nullptr);
    d->reject();
}

// conectaErp() is not called, so the service throws when the page is entered. The error has to end
// in exactly one box, and the page must not count as visited.
TEST_F(DialogoConfiguracion, WithoutTheErpTheOrdersPageSaysSoAndStaysUnfilled) {
    auto d = abre();
    cajas.clear();
    d->ListaParametros()->setCurrentRow(TfrmConfiguracion::Pedidos);
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text, QStringLiteral("Error: no hay conexión con BD Varo"));
    EXPECT_FALSE(d->Visitadas().pedidos);
    d->reject();
}

TEST_F(DialogoConfiguracion, AcceptWritesWhatTheControlsHoldAndRefreshesTheZones) {
    auto d = abre();
    d->ListaParametros()->setCurrentRow(TfrmConfiguracion::Clientes);
    // Chooses whichever radio is off, so the value expected in COBRA_VARO differs from the one the
    // dialog opened with. A save that wrote nothing would be noticed.
    const bool cobraVaro = !d->AquiYVaro()->isChecked();
    (cobraVaro ? d->AquiYVaro() : d->SoloAqui())->setChecked(true);
    // 300 characters go in and 255 stay: the memo itself cuts the text before saving, and the same
    // 255 are then expected in the table.
    d->CorreoClientes()->setPlainText(QString(300, u'a'));
    EXPECT_EQ(d->CorreoClientes()->toPlainText().size(), 255);
    ASSERT_TRUE(d->Acepta());
    EXPECT_EQ(configuracion(QStringLiteral("COBRA_VARO")).toBool(), cobraVaro);
    EXPECT_EQ(configuracion(QStringLiteral("CORREO_CPO")).toString(), QString(255, u'a'));
    EXPECT_EQ(refrescos, 1);
    // Neither the warehouse nor a price changed, so accepting must not ask for the inventory.
    EXPECT_EQ(sincronizaciones(), 0);
    EXPECT_EQ(inst.valor(kTienda, QStringLiteral("MOV")).toString(), QStringLiteral("*"));
}

// What the freight page shows is what "&Aceptar" stores: the freight product in the
// registry row, its switch in the catalogue (hidden, the former one listed again),
// "Cobrar &Flete" and "&Mostrar zonas geográficas...".
TEST_F(DialogoConfiguracion, AceptarStoresTheFreightPageAndSwitchesTheProducts) {
    // The cases are a chain, each starting from what the one before saved. The first replaces
    // FLETE by P1, the second keeps P1 and only stops charging, so no product is listed again, and
    // the third replaces P1 by P2.
    agregaProductos({"FLETE", "P1", "P2"});
    inst.cambia(kTienda, QStringLiteral("CVE_FLETE"), QStringLiteral("FLETE"));
    inst.cambia(kTienda, QStringLiteral("TIPO_FLETE"), 1);
    inst.cambia(kTienda, QStringLiteral("USAR_ZONAS"), false);
    struct Caso {
        const char* clave;
        bool cobrar, zonas;
        const char* guardado;
        const char* anterior;  // listed again
    };
    for (const Caso& c : {Caso{"P1", true, true, "[P1]|1|true", "FLETE"},
                          Caso{"P1", false, true, "[P1]|0|true", nullptr},
                          Caso{"P2", true, false, "[P2]|1|false", "P1"}}) {
        SCOPED_TRACE(c.guardado);
        auto d = abre();
        d->ListaParametros()->setCurrentRow(TfrmConfiguracion::Fletes);
        TfmeFletes* marco = d->MarcoFletes();
        ASSERT_NE(marco, nullptr);
        // Charging is on while the product is entered and only then takes the value of the case.
        // This matters for the third case, whose dialog opens with the charge that the second one
        // turned off.
        marco->Cobrar()->setChecked(true);
        marco->Producto()->setText(QString::fromLatin1(c.clave));
        marco->Cobrar()->setChecked(c.cobrar);
        marco->Zonas()->setChecked(c.zonas);
        cajas.clear();
        pulsaAceptar(*d);
        EXPECT_EQ(cajas.count(), 0u) << (cajas.count() ? cajas.last().text.toStdString() : "");
        EXPECT_EQ(d->result(), QDialog::Accepted);
        EXPECT_EQ(flete(), QString::fromLatin1(c.guardado));
        // 3 marks the freight product as hidden, whether or not it is charged: the second case
        // stores a charge of 0 and P1 still has to read 3.
        EXPECT_EQ(listado(c.clave).toInt(), 3);
        if (c.anterior) {
            EXPECT_EQ(listado(c.anterior).toInt(), 0);
        }
        EXPECT_EQ(inst.valor(kTienda, QStringLiteral("MOV")).toString(), QStringLiteral("*"));
    }
}

// Each setting of tab "Parámetros", changed on its page as the user does and saved with
// the dialog's own "&Aceptar", is what the store holds afterwards: in the registry row,
// in CONFIGURACION, in Tienda.ini or in the user's flags. As a table: the page, the
// change (which answers the value to expect) and where it is read back.
TEST_F(DialogoConfiguracion, EachSettingOfItsPagesIsStoredByAceptar) {
    // The Pedidos and Inventario pages need the connection; without it their box would stop the
    // test at the count check in the loop.
    conectaErp();
    using D = TfrmConfiguracion;
    // Uses click() and not setChecked(), so that the clicked signal is sent as for a user and a
    // disabled box would not change, hence the check that it is enabled. The answer is the state
    // after the click, always the opposite of the one the dialog opened with.
    const auto casilla = [](D& d, const char* nombre) {
        auto* c = d.findChild<QCheckBox*>(QString::fromLatin1(nombre));
        EXPECT_NE(c, nullptr) << nombre;
        if (!c)
            return QVariant();
        EXPECT_TRUE(c->isEnabled()) << nombre;
        c->click();
        return QVariant(c->isChecked());
    };
    // Of two radios, the one that is off is chosen: true when it is the first.
    const auto radio = [](D& d, const char* primero, const char* segundo) {
        auto* a = d.findChild<QRadioButton*>(QString::fromLatin1(primero));
        auto* b = d.findChild<QRadioButton*>(QString::fromLatin1(segundo));
        EXPECT_TRUE(a && b) << primero;
        if (!a || !b)
            return QVariant();
        // Clicking the radio that is off guarantees a change. With the first one on, the second is
        // chosen and false is expected in the store; with the first one off, true is expected.
        QRadioButton* elegido = a->isChecked() ? b : a;
        elegido->click();
        return QVariant(elegido == a);
    };
    // This reader, config and ini look the value up at each call. They are used after the dialog
    // has saved, so they answer what was stored and not what the controls show.
    const auto tienda = [this](const char* campo) {
        return inst.valor(kTienda, QString::fromLatin1(campo));
    };
    const auto config = [this](const char* campo) {
        return configuracion(QString::fromLatin1(campo));
    };
    const auto ini = [this] { return TiendaIni(q(carpeta)); };
    // cambia works on the open dialog and answers the value that must end up stored; lee fetches
    // the stored one after the click on "&Aceptar".
    struct Caso {
        const char* nombre;
        int pagina;
        std::function<QVariant(D&)> cambia;
        std::function<QVariant()> lee;
    };
    // All the cases run over the same store, each with a new dialog, so one starts from what the
    // earlier ones left; a case that depends on another control sets that control itself.
    // LUGAR_AUT clicks the same box as SOLO_CLIENTES: it expects 0 when the click leaves the box
    // checked and 2 when it leaves it unchecked.
    const Caso casos[] = {
        {"TODO", D::Transmision, [&](D& d) { return casilla(d, "chkTransmiteTodo"); },
         [&] { return QVariant(ini().TransmiteTodo()); }},
        {"WEBSYNC", D::Transmision, [&](D& d) { return casilla(d, "chkIconoTransmision"); },
         [] { return QVariant(LeeGrabaBandera(QStringLiteral("WEBSYNC"), kModoLee, false)); }},
        {"Prioridad", D::DatosVaro, [&](D& d) { return casilla(d, "chkPrioridad"); },
         [&] { return QVariant(ini().Prioridad()); }},
        {"ERPSYNC", D::DatosVaro, [&](D& d) { return casilla(d, "chkIconoSincronizacion"); },
         [] { return QVariant(LeeGrabaBandera(QStringLiteral("ERPSYNC"), kModoLee, false)); }},
        {"COBRA_VARO", D::Pedidos, [&](D& d) { return radio(d, "rbCobraVaro", "rbCobraVentas"); },
         [&] { return QVariant(config("COBRA_VARO").toBool()); }},
        {"GrabaClientesAutomatico", D::Pedidos,
         [&](D& d) {
             // Sets the radio explicitly, because the COBRA_VARO case may have left the other one
             // chosen and casilla() expects an enabled box.
             d.AquiYVaro()->click();
             return casilla(d, "chkGrabaClientes");
         },
         [&] { return QVariant(ini().GrabaClientesAutomatico()); }},
        {"SEC_PEDIDOS", D::Pedidos,
         [&](D& d) { return radio(d, "rbSecPedidosVaro", "rbSecPedidosPropio"); },
         [&] { return QVariant(tienda("SEC_PEDIDOS").toBool()); }},
        {"TIENDAENPED", D::Pedidos,
         [&](D& d) {
             // The store's own numbering is what enables the store mark in the order, and the
             // SEC_PEDIDOS case may have left the other numbering chosen.
             d.ConsecutivoPropioPedidos()->click();
             return casilla(d, "chkTiendaEnPed");
         },
         [&] { return QVariant(tienda("TIENDAENPED").toBool()); }},
        {"CVE_VENDEDOR", D::Pedidos,
         [&](D& d) {
             // The seller goes first, since the two assignments are cleared and disabled without
             // one. They get different values so that a swap of the two fields would show.
             d.Vendedor()->setText(QStringLiteral("V7"));
             d.AsignaClientes()->setChecked(true);
             d.AsignaVisitantes()->setChecked(false);
             return QVariant(QStringLiteral("V7|1|0"));
         },
         [&] {
             // Joins the three fields of the row in the form that the change answers: seller V7,
             // customers assigned and visitors not, gives "V7|1|0".
             return QVariant(QStringLiteral("%1|%2|%3")
                                 .arg(tienda("CVE_VENDEDOR").toString().trimmed())
                                 .arg(tienda("VENPEDCLI").toBool() ? 1 : 0)
                                 .arg(tienda("VENPEDVIS").toBool() ? 1 : 0));
         }},
        {"AsignarObservaciones", D::Inventario,
         [&](D& d) { return casilla(d, "chkAsignarObservaciones"); },
         [&] { return QVariant(ini().AsignarObservaciones(false)); }},
        {"VENDER_SINEXISTENCIAS", D::Inventario,
         [&](D& d) { return casilla(d, "chkVenderSinExistencias"); },
         [&] { return QVariant(tienda("VENDER_SINEXISTENCIAS").toBool()); }},
        {"BUSQXPROD", D::Inventario, [&](D& d) { return casilla(d, "chkBusqXProd"); },
         [&] { return QVariant(tienda("BUSQXPROD").toBool()); }},
        {"BUSQXGIRO", D::Inventario, [&](D& d) { return casilla(d, "chkBusqXGiro"); },
         [&] { return QVariant(tienda("BUSQXGIRO").toBool()); }},
        {"SOLO_CLIENTES", D::Clientes, [&](D& d) { return casilla(d, "chkSoloClientes"); },
         [&] { return QVariant(tienda("SOLO_CLIENTES").toBool()); }},
        {"LUGAR_AUT", D::Clientes,
         [&](D& d) { return QVariant(casilla(d, "chkSoloClientes").toBool() ? 0 : 2); },
         [&] { return QVariant(tienda("LUGAR_AUT").toInt()); }},
        {"SEC_CLIENTES", D::Clientes,
         [&](D& d) { return radio(d, "rbSecClientesVaro", "rbSecClientesPropio"); },
         [&] { return QVariant(config("SEC_CLIENTES").toBool()); }},
        {"CONFIRMARVISI", D::Clientes, [&](D& d) { return casilla(d, "chkConfirmarVisi"); },
         [&] { return QVariant(config("CONFIRMARVISI").toBool()); }},
        {"ENV_POLITICAS", D::Clientes, [&](D& d) { return casilla(d, "chkEnvPoliticas"); },
         [&] { return QVariant(tienda("ENV_POLITICAS").toBool()); }},
        {"CORREO_CPO", D::Correo,
         [&](D& d) {
             // setPlainText() replaces the whole memo, so the fixed text is itself the expected
             // value, whatever the store held before. The two cases after this one work alike.
             d.findChild<QPlainTextEdit*>(QStringLiteral("memCorreoClientes"))
                 ->setPlainText(QStringLiteral("Estimado cliente"));
             return QVariant(QStringLiteral("Estimado cliente"));
         },
         [&] { return QVariant(config("CORREO_CPO").toString()); }},
        {"CORREOPEDIDOS", D::Correo,
         [&](D& d) {
             d.findChild<QPlainTextEdit*>(QStringLiteral("memCorreoPedidos"))
                 ->setPlainText(QStringLiteral("Su pedido"));
             return QVariant(QStringLiteral("Su pedido"));
         },
         [&] { return QVariant(config("CORREOPEDIDOS").toString()); }},
        {"CORREOVENDEDORES", D::Correo,
         [&](D& d) {
             d.findChild<QPlainTextEdit*>(QStringLiteral("memCorreoVendedores"))
                 ->setPlainText(QStringLiteral("Nuevo pedido asignado"));
             return QVariant(QStringLiteral("Nuevo pedido asignado"));
         },
         [&] { return QVariant(config("CORREOVENDEDORES").toString()); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        auto d = abre();
        cajas.clear();
        d->ListaParametros()->setCurrentRow(c.pagina);
        // A box at this point means that the page could not be filled. The assertion ends the
        // whole test before a control of an unfilled page is changed and saved.
        ASSERT_EQ(cajas.count(), 0u) << cajas.last().text.toStdString();
        // Taken before the click on "&Aceptar", since the expected value comes from the controls
        // as the change leaves them.
        const QVariant esperado = c.cambia(*d);
        pulsaAceptar(*d);
        EXPECT_EQ(cajas.count(), 0u) << (cajas.count() ? cajas.last().text.toStdString() : "");
        EXPECT_EQ(d->result(), QDialog::Accepted);
        EXPECT_EQ(c.lee(), esperado);
    }
}

// Tab "Diseño", saved by the same "&Aceptar": the template chosen (copied into the
// store's Plantillas, its key in the registry row), the logo (written into Imagenes, its
// name and size in the row), the informative text edited and "&Enviar plantillas...".
TEST_F(DialogoConfiguracion, TheDesignTabIsStoredByAceptar) {
    // Template keys are five characters, as the installation's folders are named.
    for (const char* estilo : {"00071", "00072"}) {
        const auto carpetaEstilo = inst.bin / "Plantillas" / estilo;
        std::filesystem::create_directories(carpetaEstilo);
        sa::test::writeFile(carpetaEstilo / "estilo.ini",
                            std::string("[Estilo]\r\nClave=") + estilo +
                                "\r\nDescripcion=Plantilla " + estilo +
                                "\r\n[Proporciones]\r\nLogo=2\r\nAltoLogo=40\r\nAnchoLogo=90\r\n");
        // The page holds the key of its template, so the copy in the store tells which of the two
        // was applied.
        sa::test::writeFile(carpetaEstilo / "portada.html", std::string("<p>") + estilo + "</p>");
    }
    std::filesystem::create_directories(carpeta / "Plantillas");
    // The store starts with 00071, which makes the second row a real change: choosing the current
    // template again would not apply it.
    sa::test::writeFile(carpeta / "Plantillas" / "estilo.ini",
                        "[Estilo]\r\nClave=00071\r\nDescripcion=Plantilla 00071\r\n");
    // The sides differ, so that width and height stored the wrong way round would be noticed.
    QImage logo(60, 30, QImage::Format_RGB32);
    logo.fill(qRgb(20, 90, 160));
    // Kept outside the store's folder, so the file found later in Imagenes can only have been
    // written by the dialog.
    const auto archivoLogo = carpeta.parent_path() / "milogo.jpg";
    ASSERT_TRUE(logo.save(q(archivoLogo), "JPEG"));

    // The template and the logo.
    {
        auto d = abre();
        d->Pestanas()->setCurrentIndex(1);
        d->ListaDiseno()->setCurrentRow(TfrmConfiguracion::PlantillasPag);
        ASSERT_EQ(d->ListaPlantillas()->count(), 2);
        d->ListaPlantillas()->setCurrentRow(1);
        d->ListaDiseno()->setCurrentRow(TfrmConfiguracion::Logotipo);
        // The first callback takes the place of the file chooser and answers the logo's path. It
        // has to be set before the button's method runs, or that path would never reach the frame.
        d->MarcoImagen()->SetDialogos([&](const QString&) { return q(archivoLogo); }, nullptr,
                                      nullptr);
        d->MarcoImagen()->SpeedButton1Click();
        cajas.clear();
        pulsaAceptar(*d);
        EXPECT_EQ(cajas.count(), 0u) << (cajas.count() ? cajas.last().text.toStdString() : "");
        EXPECT_EQ(d->result(), QDialog::Accepted);
        EXPECT_EQ(inst.valor(kTienda, QStringLiteral("CVE_PLANTILLA")).toString(),
                  QStringLiteral("00072"));
        EXPECT_EQ(sa::test::readFile(carpeta / "Plantillas" / "portada.html"), "<p>00072</p>");
        const QString nombre = inst.valor(kTienda, QStringLiteral("LOGOTIPO")).toString();
        // The case of the letters is left open here, and the next check looks for the file under
        // the name exactly as the row holds it.
        EXPECT_EQ(nombre.toLower(), QStringLiteral("milogo.jpg"));
        EXPECT_TRUE(std::filesystem::exists(carpeta / "Imagenes" / nombre.toStdString()));
        EXPECT_EQ(inst.valor(kTienda, QStringLiteral("ANCHO")).toInt(), 60);
        EXPECT_EQ(inst.valor(kTienda, QStringLiteral("ALTO")).toInt(), 30);
    }
    // The informative text and the templates' sending.
    {
        // A new dialog over what the first block saved; the text and the sending of templates are
        // stored without choosing a template or a logo again.
        auto d = abre();
        d->Pestanas()->setCurrentIndex(1);
        d->ListaDiseno()->setCurrentRow(TfrmConfiguracion::Informacion);
        TfmeQuienesSomos* textos = d->MarcoTextos();
        textos->Selecciona(1);
        textos->Memo()->setPlainText(QStringLiteral("<p>Gracias por su compra</p>"));
        d->ListaDiseno()->setCurrentRow(TfrmConfiguracion::EditarPlantillas);
        auto* envio = d->findChild<QCheckBox*>(QStringLiteral("chkEnvioPlantillas"));
        ASSERT_NE(envio, nullptr);
        envio->click();
        // The expected value is noted after the click and before saving, so the test holds
        // whatever state the box opens in.
        const bool enviar = envio->isChecked();
        cajas.clear();
        pulsaAceptar(*d);
        EXPECT_EQ(cajas.count(), 0u) << (cajas.count() ? cajas.last().text.toStdString() : "");
        EXPECT_EQ(inst.valor(kTienda, QStringLiteral("ENVIO_PLANTILLAS")).toBool(), enviar);
        // Saved as the web store's text files are: lines ending CR LF.
        EXPECT_EQ(sa::test::readFile(carpeta / "Plantillas" / "Mensaje.html"),
                  "<p>Gracias por su compra</p>\r\n");
    }
}

// The payment-type editor's own "&Aceptar", opened from the "Pagos" page, stores the
// type; the grid shows what is stored.
TEST_F(DialogoConfiguracion, ThePaymentTypeEditorsAceptarStoresTheType) {
    // The six types are stored before the dialog opens, so the grid of the "Pagos" page has rows
    // to select.
    TiposPago tipos(*dtm->BDStoreAdminTiendas(), nullptr);
    for (int clave = 1; clave <= 6; ++clave) {
        TipoPago t;
        t.clave = clave;
        t.tipoPago = QStringLiteral("Tipo %1").arg(clave);
        tipos.Graba(t);
    }
    auto d = abre();
    d->ListaParametros()->setCurrentRow(TfrmConfiguracion::Pagos);
    bool habilitado = false;
    // Called through ejecuta while btnEditarPago is being clicked. The cast is unchecked and
    // relies on that button opening no other class of dialog.
    respuesta = [&](QDialog& dialogo) {
        auto& editor = static_cast<TfrmDialogoPagos&>(dialogo);
        editor.show();
        editor.Habilitado()->click();
        habilitado = editor.Habilitado()->isChecked();
        pulsaAceptar(editor);
        return editor.result();
    };
    d->RejillaPagos()->selectRow(2);
    // The type's key is taken from the data of the row's first cell, so the test does not assume
    // which type the third row shows.
    const int clave = d->RejillaPagos()->item(2, 0)->data(Qt::UserRole).toInt();
    d->findChild<QPushButton*>(QStringLiteral("btnEditarPago"))->click();
    // Opened after the editor has closed, to compare the stored value itself; the grid is then
    // checked against the same expected state.
    Table pagos(*dtm->BDStoreAdminTiendas(), QStringLiteral("TPAGOS"));
    pagos.open();
    ASSERT_TRUE(pagos.findKey({clave}));
    EXPECT_EQ(pagos.field(QStringLiteral("HABILITADO")).asBoolean(), habilitado);
    EXPECT_EQ(d->RejillaPagos()->item(2, 1)->text(),
              habilitado ? QStringLiteral("Sí") : QStringLiteral("No"));
    d->reject();
}

// The price dialog's own "&Aceptar", opened by "&Mantenimiento de precios", stores the
// price chosen in Tienda.ini and "&Publicar los precios... con impuestos" in the row.
TEST_F(DialogoConfiguracion, ThePriceDialogsAceptarStoresThePriceAndTheTaxes) {
    auto d = abre();
    bool conIva = false;
    // Plays the user inside the price dialog. The state of the tax box is copied out here because
    // the dialog may no longer exist when the checks below run.
    respuesta = [&](QDialog& dialogo) {
        auto& precios = static_cast<TfrmPrecios&>(dialogo);
        precios.show();
        precios.Lista()->setCurrentIndex(3);
        precios.ConImpuestos()->click();
        conIva = precios.ConImpuestos()->isChecked();
        pulsaAceptar(precios);
        return precios.result();
    };
    // The price dialog is opened, answered and closed inside this click, so conIva already has its
    // value on the next line.
    d->findChild<QPushButton*>(QStringLiteral("btnPrecios"))->click();
    EXPECT_TRUE(d->PreciosCambiados());
    // The index chosen in the combo, 3, is the number stored, so the enumerator is built from it
    // directly.
    EXPECT_EQ(TiendaIni(q(carpeta)).Precio(), PrecioStoreAdmin(3));
    EXPECT_EQ(inst.valor(kTienda, QStringLiteral("PRE_CON_IVA")).toBool(), conIva);
    d->reject();
}

// Two pairs of radios each govern a check: where customers are recorded, and whose order numbers
// are used. The radios are set with setChecked(), which sends toggled but not clicked, so the
// dialog has to react to the state and not only to the mouse.
TEST_F(DialogoConfiguracion, RecordingInBothProgramsEnablesTheVisitorsCheck) {
    auto d = abre();
    d->SoloAqui()->setChecked(true);
    EXPECT_FALSE(d->VisitantesComoClientes()->isEnabled());
    EXPECT_FALSE(d->VisitantesComoClientes()->isChecked());
    d->AquiYVaro()->setChecked(true);
    EXPECT_TRUE(d->VisitantesComoClientes()->isEnabled());
    d->ConsecutivoVaroPedidos()->setChecked(true);
    EXPECT_FALSE(d->TiendaEnPedido()->isEnabled());
    d->ConsecutivoPropioPedidos()->setChecked(true);
    EXPECT_TRUE(d->TiendaEnPedido()->isEnabled());
    d->reject();
}

// Both assignments are turned on first, so that clearing the seller has something to undo.
// Disabling them would not be enough: a check left on would still be saved.
TEST_F(DialogoConfiguracion, ClearingTheSellerClearsAndDisablesBothAssignments) {
    auto d = abre();
    d->Vendedor()->setText(QStringLiteral("V1"));
    d->AsignaClientes()->setChecked(true);
    d->AsignaVisitantes()->setChecked(true);
    d->Vendedor()->clear();
    EXPECT_FALSE(d->AsignaClientes()->isChecked());
    EXPECT_FALSE(d->AsignaClientes()->isEnabled());
    EXPECT_FALSE(d->AsignaVisitantes()->isChecked());
    EXPECT_FALSE(d->AsignaVisitantes()->isEnabled());
    d->reject();
}

// The new number is stored when the field is left and confirmed, before the dialog ends.
// Cancelling does not take it back, so the inventory has to be asked for in both endings, and only
// once.
TEST_F(DialogoConfiguracion, AWarehouseChangeAsksForTheInventoryAlsoWhenTheDialogIsCancelled) {
    struct Caso {
        const char* nombre;
        bool acepta;
    };
    for (const Caso& c : {Caso{"cancelar", false}, Caso{"aceptar", true}}) {
        SCOPED_TRACE(c.nombre);
        // The records are shared by the two rounds and cleared so that each counts its own
        // request. The stored number is read again too, since the first round has already raised
        // it by one.
        enviados.clear();
        auto d = abre();
        const int antes = configuracion(QStringLiteral("NUMALMACEN")).toInt();
        d->Almacen()->setEnabled(true);
        d->Almacen()->setValue(antes + 1);
        // The answer is queued beforehand because the question is asked inside NumAlmacenExit().
        // The nullptr means that no particular control receives the focus, so the exit is not
        // taken for a cancel.
        cajas.answer(sa::ui::Answer::Yes, QStringLiteral("almacén"));
        EXPECT_TRUE(d->NumAlmacenExit(nullptr));
        EXPECT_EQ(configuracion(QStringLiteral("NUMALMACEN")).toInt(), antes + 1);
        if (c.acepta)
            ASSERT_TRUE(d->Acepta());
        else
            d->reject();
        EXPECT_EQ(sincronizaciones(), 1);
    }
}

TEST_F(DialogoConfiguracion, LeavingTheWarehouseTowardsCancelNeitherAsksNorSaves) {
    auto d = abre();
    const int antes = configuracion(QStringLiteral("NUMALMACEN")).toInt();
    d->Almacen()->setValue(antes + 2);
    // A loose button is enough: the dialog tells where the focus goes by the object name, not by
    // the widget itself.
    QPushButton cancelar;
    cancelar.setObjectName(QStringLiteral("btnCancelar"));
    EXPECT_FALSE(d->NumAlmacenExit(&cancelar));
    EXPECT_EQ(cajas.count(), 0u);
    // Answering No puts the stored number back.
    cajas.answer(sa::ui::Answer::No);
    // The number typed is still in the control after the first exit, so this second one, not bound
    // for the cancel button, does ask.
    EXPECT_FALSE(d->NumAlmacenExit(nullptr));
    EXPECT_EQ(d->Almacen()->value(), antes);
    d->reject();
    // No number was stored in either exit, so there is nothing to synchronize.
    EXPECT_EQ(sincronizaciones(), 0);
}

TEST_F(DialogoConfiguracion, TheTrayChecksTellTheCompanionsAtOnceAndAreSaved) {
    auto d = abre();
    // The state expected after the click is worked out before it for one icon and read after it
    // for the other; both give the new state of the check.
    const bool erp = !d->IconoErpSync()->isChecked();
    d->IconoErpSync()->click();
    d->IconoWebSync()->click();
    const bool web = d->IconoWebSync()->isChecked();
    // Guards the two indexed reads below; further messages after them are allowed.
    ASSERT_GE(enviados.size(), 2u);
    // The message carries 1 when the icon is to be shown and 0 when not. The flag differs between
    // the companions: false for the synchronizer and true for the transmitter.
    EXPECT_EQ(enviados[0],
              (Enviado{Program::ErpSync, WM_ICONO_SINCRONIZADOR, erp ? 1u : 0u, false}));
    EXPECT_EQ(enviados[1], (Enviado{Program::WebSync, WM_ICONO_TRANSMISOR, web ? 1u : 0u, true}));
    ASSERT_TRUE(d->Acepta());
    EXPECT_EQ(LeeGrabaBandera(QStringLiteral("ERPSYNC"), kModoLee, false), erp);
    EXPECT_EQ(LeeGrabaBandera(QStringLiteral("WEBSYNC"), kModoLee, false), web);
}

TEST_F(DialogoConfiguracion, TheCompanionButtonsStartAndAskThem) {
    auto d = abre();
    d->ConfiguraTransmision();
    d->ConfiguraSincronizacion();
    d->ContrasenaClick();
    // Comparing whole vectors also checks the order and that no other message was sent.
    const std::vector<Enviado> esperado = {
        {Program::WebSync, WM_CONFIGURAR_TRANSMISION, 0, false},
        {Program::ErpSync, WM_CONFIGURAR_SINCRONIZACION, 0, false},
        {Program::WebSync, WM_CAMBIAR_CONTRASENA, 1, false}};
    EXPECT_EQ(enviados, esperado);
    d->reject();
}

// The price dialog writes to Tienda.ini when it is accepted, so cancelling the configuration
// afterwards cannot undo the choice. The request has to go out even so, or the store would keep
// its old prices.
TEST_F(DialogoConfiguracion, APriceChangeAsksForTheInventoryWhenCancelled) {
    auto d = abre();
    respuesta = [](QDialog& dialogo) {
        auto& precios = static_cast<TfrmPrecios&>(dialogo);
        precios.Lista()->setCurrentIndex(2);
        // Called without showing the dialog or clicking its button. On success Acepta() ends in
        // accept(), so result() already holds the answer.
        precios.Acepta();
        return precios.result();
    };
    d->MantenimientoPrecios();
    EXPECT_TRUE(d->PreciosCambiados());
    EXPECT_EQ(TiendaIni(q(carpeta)).Precio(), PrecioStoreAdmin(2));
    d->reject();
    EXPECT_EQ(sincronizaciones(), 1);
}

TEST(TfrmPrecios, ChoosingThePublicPriceAgainChangesNothing) {
    // As a table: (stored, chosen) → prices changed.
    struct Caso {
        int guardado, elegido;
        bool cambian;
    };
    sa::test::TempDir dir("precios");
    sa::tabledb::Session sesion(QStringLiteral("Precios"));
    Instalacion inst;
    inst.agregaTienda(3, dir / "t");
    sa::tabledb::Database registro(sesion, q(inst.registro));
    Table tiendas(registro, QStringLiteral("TIENDAS"));
    tiendas.open();
    ASSERT_TRUE(tiendas.findKey({3}));
    sa::ui::ScriptedMessages cajas;
    // Any list other than the public price counts as a change even when chosen again, hence {3, 3}
    // is true. Only 0 over 0 is false, and going back from 2 to 0 is a change.
    for (const Caso& c :
         {Caso{0, 0, false}, Caso{0, 1, true}, Caso{3, 3, true}, Caso{2, 0, true}}) {
        TiendaIni(q(dir / "t")).SetPrecio(PrecioStoreAdmin(c.guardado));
        // Has to come after SetPrecio(), since the constructor reads the stored price. With no
        // callback Acepta() would post the row itself, but the tax switch is not touched here and
        // the row is not written.
        TfrmPrecios precios(tiendas, q(dir / "t"), {});
        EXPECT_EQ(precios.Lista()->currentIndex(), c.guardado);
        precios.Lista()->setCurrentIndex(c.elegido);
        precios.Acepta();
        EXPECT_EQ(precios.PreciosCambiados(), c.cambian) << c.guardado << " " << c.elegido;
        // Expected from the first case on, where the prices did not change: the mark in Tienda.ini
        // does not depend on PreciosCambiados().
        EXPECT_TRUE(TiendaIni(q(dir / "t")).ActualizaPrecio());
    }
}

TEST(TfrmPrecios, AStoreRowThatCannotBeSavedLeavesThePriceChoiceAsItWas) {
    sa::test::TempDir dir("precios");
    sa::tabledb::Session sesion(QStringLiteral("Precios"));
    Instalacion inst;
    inst.agregaTienda(3, dir / "t");
    sa::tabledb::Database registro(sesion, q(inst.registro));
    Table tiendas(registro, QStringLiteral("TIENDAS"));
    tiendas.open();
    ASSERT_TRUE(tiendas.findKey({3}));
    // Both settings start from known values, so that a write of either during the failed accept
    // would be seen.
    TiendaIni(q(dir / "t")).SetPrecio(PrecioStoreAdmin(0));
    TiendaIni(q(dir / "t")).SetActualizaPrecio(false);
    sa::ui::ScriptedMessages cajas;
    // The callback throws after Acepta() has put the row in edit, as a row locked by someone else
    // would.
    TfrmPrecios precios(tiendas, q(dir / "t"), [](Table&) { throw sa::Error("locked"); });
    precios.Lista()->setCurrentIndex(2);
    // The switch has to differ from its starting value; otherwise Acepta() skips the row, the
    // callback never runs and the accept succeeds.
    precios.ConImpuestos()->setChecked(!precios.ConImpuestos()->isChecked());
    precios.Acepta();
    // The failure is shown and nothing of the choice is kept: a later cancel of the
    // dialog must not leave a new price in Tienda.ini that nobody asked to apply.
    EXPECT_EQ(cajas.count(), 1u);
    EXPECT_NE(precios.result(), QDialog::Accepted);
    EXPECT_EQ(TiendaIni(q(dir / "t")).Precio(), PrecioStoreAdmin(0));
    EXPECT_FALSE(TiendaIni(q(dir / "t")).ActualizaPrecio());
    // The table outlives the dialog, so the failed accept has to cancel the edit it began.
    EXPECT_NE(tiendas.state(), sa::tabledb::TableState::Edit);
}

// Covers the same path as the editor test above, but through the methods and not the buttons.
TEST_F(DialogoConfiguracion, ThePaymentTypeEditorSavesTheTypeAndTheGridShowsIt) {
    TiposPago tipos(*dtm->BDStoreAdminTiendas(), nullptr);
    for (int clave = 1; clave <= 6; ++clave) {
        TipoPago t;
        t.clave = clave;
        t.tipoPago = QStringLiteral("Tipo %1").arg(clave);
        tipos.Graba(t);
    }
    auto d = abre();
    // The third row is used below, so fewer than three rows would make item() answer null.
    ASSERT_GT(d->RejillaPagos()->rowCount(), 2);
    respuesta = [](QDialog& dialogo) {
        auto& editor = static_cast<TfrmDialogoPagos&>(dialogo);
        editor.Habilitado()->setChecked(!editor.Habilitado()->isChecked());
        // Acepta() only saves; it is the button's handler that closes the editor. Called directly
        // it leaves result() untouched, so its bool is turned into the dialog's answer here.
        return editor.Acepta() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
    d->RejillaPagos()->selectRow(2);
    const QString antes = d->RejillaPagos()->item(2, 1)->text();
    d->EditaTipoPago();
    EXPECT_NE(d->RejillaPagos()->item(2, 1)->text(), antes);
    d->reject();
}

// The choice is compared with the template the store uses, not with the row chosen last: going
// from row 0 to 1 is a change, and going back to 0 is none again.
TEST_F(DialogoConfiguracion, ChoosingTheCurrentTemplateAgainDoesNotReapplyIt) {
    for (const char* estilo : {"Estilo1", "Estilo2"}) {
        const auto carpetaEstilo = inst.bin / "Plantillas" / estilo;
        std::filesystem::create_directories(carpetaEstilo);
        sa::test::writeFile(carpetaEstilo / "estilo.ini",
                            std::string("[Estilo]\r\nDescripcion=Plantilla ") + estilo +
                                "\r\n[Proporciones]\r\nLogo=2\r\nAltoLogo=40\r\nAnchoLogo=90\r\n");
    }
    std::filesystem::create_directories(carpeta / "Plantillas");
    // Clave names the template in use; it is what makes the list open on row 0 and what later
    // choices are measured against.
    sa::test::writeFile(carpeta / "Plantillas" / "estilo.ini",
                        "[Estilo]\r\nClave=Estilo1\r\nDescripcion=Plantilla Estilo1\r\n");
    auto d = abre();
    d->Pestanas()->setCurrentIndex(1);
    d->ListaDiseno()->setCurrentRow(TfrmConfiguracion::PlantillasPag);
    ASSERT_EQ(d->ListaPlantillas()->count(), 2);
    EXPECT_EQ(d->ListaPlantillas()->currentRow(), 0);
    EXPECT_FALSE(d->PlantillaCambiada());
    d->ListaPlantillas()->setCurrentRow(1);
    EXPECT_TRUE(d->PlantillaCambiada());
    d->ListaPlantillas()->setCurrentRow(0);
    EXPECT_FALSE(d->PlantillaCambiada());
    ASSERT_TRUE(d->Acepta());
    EXPECT_NE(inst.valor(kTienda, QStringLiteral("CVE_PLANTILLA")).toString(),
              QStringLiteral("Estilo2"));
}

// Another station holding the store's registry row refuses the whole "&Aceptar":
// nothing of the store database, the catalogue or the row changes, the box names the
// registry row, and the dialog stays open; once the row is free the same dialog saves.
TEST_F(DialogoConfiguracion, ARegistryRowHeldByAnotherStationRefusesTheWholeAccept) {
    agregaProductos({"FLETE", "P1"});
    inst.cambia(kTienda, QStringLiteral("CVE_FLETE"), QStringLiteral("FLETE"));
    inst.cambia(kTienda, QStringLiteral("TIPO_FLETE"), 1);
    auto d = abre();
    // Values from each place that the accept writes are noted or known beforehand: CONFIGURACION,
    // the registry row and the catalogue. After the refusal all of them must read the same.
    const QVariant correo = configuracion(QStringLiteral("CORREO_CPO"));
    const QVariant busqXProd = inst.valor(kTienda, QStringLiteral("BUSQXPROD"));
    d->ListaParametros()->setCurrentRow(TfrmConfiguracion::Correo);
    d->CorreoClientes()->setPlainText(QStringLiteral("Estimado cliente"));
    d->ListaParametros()->setCurrentRow(TfrmConfiguracion::Fletes);
    d->MarcoFletes()->Producto()->setText(QStringLiteral("P1"));
    d->MarcoFletes()->Zonas()->setChecked(true);
    // Set by its object name without visiting its page, which needs the ERP and would show a box
    // here.
    d->findChild<QCheckBox*>(QStringLiteral("chkBusqXProd"))->setChecked(!busqXProd.toBool());

    // A separate process holds the row, as another station would. Its "ready" line is awaited, so
    // the accept cannot run before the lock is in place.
    sa::test::ChildProcess estacion(TABLEDB_LOCK_HELPER,
                                    {inst.registro.string(), "edit", "TIENDAS", "8"});
    ASSERT_EQ(estacion.readLine(), "ready");
    cajas.clear();
    pulsaAceptar(*d);
    // One box for the whole accept: the failure is not reported again for each part that was left
    // unsaved.
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_NE(
        cajas.last().text.indexOf(QStringLiteral("no se pudo grabar el registro de la tienda")),
        -1);
    EXPECT_NE(cajas.last().text.indexOf(QStringLiteral("No se grabó ningún cambio")), -1);
    EXPECT_TRUE(d->isVisible());
    // The zones are refreshed only after a complete save, so the counter is still 0 here and
    // reaches 1 with the second attempt.
    EXPECT_EQ(refrescos, 0);
    EXPECT_EQ(configuracion(QStringLiteral("CORREO_CPO")), correo);
    EXPECT_EQ(listado("P1").toInt(), 0);
    EXPECT_EQ(listado("FLETE").toInt(), 0) << "untouched";
    EXPECT_EQ(flete(), QStringLiteral("[FLETE]|1|false"));
    EXPECT_EQ(inst.valor(kTienda, QStringLiteral("BUSQXPROD")), busqXProd);

    // Closing its input lets the helper end, and waiting for it makes sure that the row is free
    // before the second click.
    estacion.closeInput();
    ASSERT_EQ(estacion.wait(), 0);
    cajas.clear();
    // The controls are not touched between the two clicks, so this also checks that the refused
    // accept kept the user's entries.
    pulsaAceptar(*d);
    EXPECT_EQ(cajas.count(), 0u);
    EXPECT_EQ(refrescos, 1);
    EXPECT_EQ(configuracion(QStringLiteral("CORREO_CPO")).toString(),
              QStringLiteral("Estimado cliente"));
    EXPECT_EQ(listado("P1").toInt(), 3);
    EXPECT_EQ(flete(), QStringLiteral("[P1]|1|true"));
    EXPECT_EQ(inst.valor(kTienda, QStringLiteral("BUSQXPROD")).toBool(), !busqXProd.toBool());
}

TEST_F(DialogoConfiguracion, TheTemplateFilesOpenOneAtATimeWithAnArgumentList) {
    std::filesystem::create_directories(carpeta / "Plantillas");
    for (const char* f : {"a.html", "b.htm", "leeme.txt", "estilo.css"})
        sa::test::writeFile(carpeta / "Plantillas" / f, "x");
    QStringList abiertos;
    // Starts from the fixture's services and replaces the two that open files, so the list tells
    // which way each one went: "bloc:" for the text editor, "escritorio:" for the desktop's own
    // handler.
    auto s = servicios();
    s.blocDeNotas = [&](const QString& f) {
        abiertos << QStringLiteral("bloc:") + QFileInfo(f).fileName();
    };
    s.abreDocumento = [&](const QString& f) {
        abiertos << QStringLiteral("escritorio:") + QFileInfo(f).fileName();
    };
    TfrmConfiguracion d(*dtm, s);
    d.show();
    d.Pestanas()->setCurrentIndex(1);
    d.ListaDiseno()->setCurrentRow(TfrmConfiguracion::EditarPlantillas);
    QListWidget* archivos = d.ArchivosPlantillas();
    QStringList nombres;
    for (int i = 0; i < archivos->count(); ++i)
        nombres << archivos->item(i)->text();
    // Sorted here so that the order shown in the list does not matter. The sort is case-sensitive,
    // which puts ConfirmTexto.html before a.html. That file is listed although the test does not
    // create it, and estilo.css is not listed.
    nombres.sort();
    EXPECT_EQ(nombres, (QStringList{QStringLiteral("ConfirmTexto.html"), QStringLiteral("a.html"),
                                    QStringLiteral("b.htm"), QStringLiteral("leeme.txt")}));
    // Nothing chosen, or two files: nothing opens.
    archivos->clearSelection();
    d.AbreConBlocDeNotas();
    // Selects the four files at once; the method must do nothing unless exactly one is chosen.
    archivos->selectAll();
    d.AbreConBlocDeNotas();
    EXPECT_TRUE(abiertos.isEmpty());
    // A .txt file does not go to the HTML editor; without one, an HTML file goes to the
    // text editor.
    archivos->clearSelection();
    archivos->findItems(QStringLiteral("leeme.txt"), Qt::MatchExactly).first()->setSelected(true);
    d.AbreConEditorHtml();
    EXPECT_TRUE(abiertos.isEmpty());
    // No file type for ".html" on this desktop: its own handler opens the file.
    archivos->clearSelection();
    archivos->findItems(QStringLiteral("a.html"), Qt::MatchExactly).first()->setSelected(true);
    d.AbreConEditorHtml();
    EXPECT_EQ(abiertos, QStringList{QStringLiteral("escritorio:a.html")});
    abiertos.clear();
    // Registers a type for ".html". The desktop's handler is then no longer used, and as no HTML
    // editor is found, the file goes to the text editor.
    sa::win::RegistryKey::create(sa::win::RootKey::ClassesRoot, QStringLiteral(".html"))
        .writeString(QString(), QStringLiteral("htmlfile"));
    archivos->clearSelection();
    archivos->findItems(QStringLiteral("a.html"), Qt::MatchExactly).first()->setSelected(true);
    d.AbreConEditorHtml();
    d.AbreConBlocDeNotas();
    // One entry for each of the two calls: the first fell back to the text editor and the second
    // asked for it directly.
    EXPECT_EQ(abiertos,
              (QStringList{QStringLiteral("bloc:a.html"), QStringLiteral("bloc:a.html")}));
    d.reject();
}

TEST_F(DialogoConfiguracion, TheSellerKeyIsNotTypedOnlyErased) {
    auto d = abre();
    d->Vendedor()->setText(QStringLiteral("V1"));
    // As when the ERP cursor is there.
    d->Vendedor()->setEnabled(true);
    d->Vendedor()->setFocus();
    // Puts the cursor after the last character without selecting, so that Backspace removes only
    // the "1" and leaves "V".
    d->Vendedor()->end(false);
    // The events are sent straight to the field, so the test does not depend on the window having
    // the keyboard focus.
    QKeyEvent letra(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(d->Vendedor(), &letra);
    EXPECT_EQ(d->Vendedor()->text(), QStringLiteral("V1"));
    QKeyEvent borra(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    QApplication::sendEvent(d->Vendedor(), &borra);
    EXPECT_EQ(d->Vendedor()->text(), QStringLiteral("V"));
    d->reject();
}

// The keys are sent to the dialog and not to the tab widget, so its own handling is what is
// tested: Page Down goes from tab 0 to 1 and Page Up back to 0.
TEST_F(DialogoConfiguracion, CtrlPageKeysSwitchTheTabs) {
    auto d = abre();
    QKeyEvent abajo(QEvent::KeyPress, Qt::Key_PageDown, Qt::ControlModifier);
    QApplication::sendEvent(d.get(), &abajo);
    EXPECT_EQ(d->Pestanas()->currentIndex(), 1);
    QKeyEvent arriba(QEvent::KeyPress, Qt::Key_PageUp, Qt::ControlModifier);
    QApplication::sendEvent(d.get(), &arriba);
    EXPECT_EQ(d->Pestanas()->currentIndex(), 0);
    d->reject();
}

TEST_F(DialogoConfiguracion, TheServiceCardCanBeEnabledOnlyWhenTheStoreChargesThroughTheService) {
    TiposPago tipos(*dtm->BDStoreAdminTiendas(), nullptr);
    TipoPago t;
    t.clave = 1;
    t.tipoPago = QStringLiteral("Tarjeta Tradevo");
    tipos.Graba(t);
    for (bool cobraMural : {false, true}) {
        // The editor is built directly and not through the configuration dialog, so that both
        // values of cobraMural can be given for the same stored type.
        TfrmDialogoPagos editor(tipos, *dtm->BDStoreAdminTiendas(), 1, cobraMural,
                                QStringLiteral("http://servicio/pls/sec/docs_afil.rec_pago"));
        EXPECT_EQ(editor.Habilitado()->isEnabled(), cobraMural);
        EXPECT_TRUE(editor.Nombre()->isReadOnly());
        // Only "General" is a tab here; the bank fields of this type exist but are hidden, so they
        // do not count.
        EXPECT_EQ(editor.Pestanas()->count(), 1);
    }
    // Type 6 adds the "Bancos" tab. The false and the empty address have no effect on it, since
    // the editor uses cobraMural and shows the link only for type 1.
    TfrmDialogoPagos banco(tipos, *dtm->BDStoreAdminTiendas(), 6, false, QString());
    EXPECT_EQ(banco.Pestanas()->count(), 2);
}
