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
#include "ipc/Messages.h"
#include "messages/testing/ScriptedMessages.h"
#include "principal/MEliminacion.h"
#include "principal/MPrincipal.h"
#include "settings/StoreAdminRegistry.h"
#include "settings/TiendaIni.h"
#include "tabledb/TableDb.h"
#include "ui/NetGradient.h"
#include "winqt/RegistryKey.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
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

constexpr int kTienda = 8;

struct Enviado {
    Program programa;
    std::uint32_t mensaje;
    std::uint64_t w;
    bool envia;
    bool operator==(const Enviado&) const = default;
};

struct DialogoConfiguracion : TiendaAbierta {
    DialogoConfiguracion() : TiendaAbierta(kTienda) {}

    std::vector<Enviado> enviados;
    int refrescos = 0;
    std::vector<QString> dialogos;
    std::function<int(QDialog&)> respuesta = [](QDialog&) { return int(QDialog::Rejected); };

    TfrmConfiguracion::Servicios servicios() {
        TfrmConfiguracion::Servicios s;
        s.interfaz = []() -> TInterfaz& {
            throw sa::UserError("Error: no hay conexión con BD Varo");
        };
        s.companero = [this](Program p, std::uint32_t m, std::uint64_t w, bool envia) {
            enviados.push_back({p, m, w, envia});
        };
        s.corriendo = [](Program) { return false; };
        s.arranca = [](Program) {};
        s.refrescaZonas = [this] { ++refrescos; };
        s.blocDeNotas = [](const QString&) {};
        s.abreDocumento = [](const QString&) {};
        s.arrancaPrograma = [](const QString&, const QStringList&) { return false; };
        s.ejecuta = [this](QDialog& d) {
            dialogos.push_back(d.objectName());
            return respuesta(d);
        };
        return s;
    }
    std::unique_ptr<TfrmConfiguracion> abre() {
        auto d = std::make_unique<TfrmConfiguracion>(*dtm, servicios());
        d->show();
        return d;
    }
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
    const bool cobraVaro = !d->AquiYVaro()->isChecked();
    (cobraVaro ? d->AquiYVaro() : d->SoloAqui())->setChecked(true);
    d->CorreoClientes()->setPlainText(QString(300, u'a'));
    EXPECT_EQ(d->CorreoClientes()->toPlainText().size(), 255);
    ASSERT_TRUE(d->Acepta());
    EXPECT_EQ(configuracion(QStringLiteral("COBRA_VARO")).toBool(), cobraVaro);
    EXPECT_EQ(configuracion(QStringLiteral("CORREO_CPO")).toString(), QString(255, u'a'));
    EXPECT_EQ(refrescos, 1);
    EXPECT_EQ(sincronizaciones(), 0);
    EXPECT_EQ(inst.valor(kTienda, QStringLiteral("MOV")).toString(), QStringLiteral("*"));
}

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

TEST_F(DialogoConfiguracion, AWarehouseChangeAsksForTheInventoryAlsoWhenTheDialogIsCancelled) {
    struct Caso {
        const char* nombre;
        bool acepta;
    };
    for (const Caso& c : {Caso{"cancelar", false}, Caso{"aceptar", true}}) {
        SCOPED_TRACE(c.nombre);
        enviados.clear();
        auto d = abre();
        const int antes = configuracion(QStringLiteral("NUMALMACEN")).toInt();
        d->Almacen()->setEnabled(true);
        d->Almacen()->setValue(antes + 1);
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
    QPushButton cancelar;
    cancelar.setObjectName(QStringLiteral("btnCancelar"));
    EXPECT_FALSE(d->NumAlmacenExit(&cancelar));
    EXPECT_EQ(cajas.count(), 0u);
    // Answering No puts the stored number back.
    cajas.answer(sa::ui::Answer::No);
    EXPECT_FALSE(d->NumAlmacenExit(nullptr));
    EXPECT_EQ(d->Almacen()->value(), antes);
    d->reject();
    EXPECT_EQ(sincronizaciones(), 0);
}

TEST_F(DialogoConfiguracion, TheTrayChecksTellTheCompanionsAtOnceAndAreSaved) {
    auto d = abre();
    const bool erp = !d->IconoErpSync()->isChecked();
    d->IconoErpSync()->click();
    d->IconoWebSync()->click();
    const bool web = d->IconoWebSync()->isChecked();
    ASSERT_GE(enviados.size(), 2u);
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
    const std::vector<Enviado> esperado = {
        {Program::WebSync, WM_CONFIGURAR_TRANSMISION, 0, false},
        {Program::ErpSync, WM_CONFIGURAR_SINCRONIZACION, 0, false},
        {Program::WebSync, WM_CAMBIAR_CONTRASENA, 1, false}};
    EXPECT_EQ(enviados, esperado);
    d->reject();
}

TEST_F(DialogoConfiguracion, APriceChangeAsksForTheInventoryWhenCancelled) {
    auto d = abre();
    respuesta = [](QDialog& dialogo) {
        auto& precios = static_cast<TfrmPrecios&>(dialogo);
        precios.Lista()->setCurrentIndex(2);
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
    for (const Caso& c :
         {Caso{0, 0, false}, Caso{0, 1, true}, Caso{3, 3, true}, Caso{2, 0, true}}) {
        TiendaIni(q(dir / "t")).SetPrecio(PrecioStoreAdmin(c.guardado));
        TfrmPrecios precios(tiendas, q(dir / "t"), {});
        EXPECT_EQ(precios.Lista()->currentIndex(), c.guardado);
        precios.Lista()->setCurrentIndex(c.elegido);
        precios.Acepta();
        EXPECT_EQ(precios.PreciosCambiados(), c.cambian) << c.guardado << " " << c.elegido;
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
    TiendaIni(q(dir / "t")).SetPrecio(PrecioStoreAdmin(0));
    TiendaIni(q(dir / "t")).SetActualizaPrecio(false);
    sa::ui::ScriptedMessages cajas;
    TfrmPrecios precios(tiendas, q(dir / "t"), [](Table&) { throw sa::Error("locked"); });
    precios.Lista()->setCurrentIndex(2);
    precios.ConImpuestos()->setChecked(!precios.ConImpuestos()->isChecked());
    precios.Acepta();
    // The failure is shown and nothing of the choice is kept: a later cancel of the
    // dialog must not leave a new price in Tienda.ini that nobody asked to apply.
    EXPECT_EQ(cajas.count(), 1u);
    EXPECT_NE(precios.result(), QDialog::Accepted);
    EXPECT_EQ(TiendaIni(q(dir / "t")).Precio(), PrecioStoreAdmin(0));
    EXPECT_FALSE(TiendaIni(q(dir / "t")).ActualizaPrecio());
    EXPECT_NE(tiendas.state(), sa::tabledb::TableState::Edit);
}

TEST_F(DialogoConfiguracion, ThePaymentTypeEditorSavesTheTypeAndTheGridShowsIt) {
    TiposPago tipos(*dtm->BDStoreAdminTiendas(), nullptr);
    for (int clave = 1; clave <= 6; ++clave) {
        TipoPago t;
        t.clave = clave;
        t.tipoPago = QStringLiteral("Tipo %1").arg(clave);
        tipos.Graba(t);
    }
    auto d = abre();
    ASSERT_GT(d->RejillaPagos()->rowCount(), 2);
    respuesta = [](QDialog& dialogo) {
        auto& editor = static_cast<TfrmDialogoPagos&>(dialogo);
        editor.Habilitado()->setChecked(!editor.Habilitado()->isChecked());
        return editor.Acepta() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
    d->RejillaPagos()->selectRow(2);
    const QString antes = d->RejillaPagos()->item(2, 1)->text();
    d->EditaTipoPago();
    EXPECT_NE(d->RejillaPagos()->item(2, 1)->text(), antes);
    d->reject();
}

TEST_F(DialogoConfiguracion, ChoosingTheCurrentTemplateAgainDoesNotReapplyIt) {
    for (const char* estilo : {"Estilo1", "Estilo2"}) {
        const auto carpetaEstilo = inst.bin / "Plantillas" / estilo;
        std::filesystem::create_directories(carpetaEstilo);
        sa::test::writeFile(carpetaEstilo / "estilo.ini",
                            std::string("[Estilo]\r\nDescripcion=Plantilla ") + estilo +
                                "\r\n[Proporciones]\r\nLogo=2\r\nAltoLogo=40\r\nAnchoLogo=90\r\n");
    }
    std::filesystem::create_directories(carpeta / "Plantillas");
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

TEST_F(DialogoConfiguracion, AFailedAcceptNamesThePartAndKeepsTheDialogOpen) {
    auto d = abre();
    sa::tabledb::Session otra(QStringLiteral("OtraEstacionDialogo"));
    sa::tabledb::Database registro(otra, q(inst.registro));
    Table tiendas(registro, QStringLiteral("TIENDAS"));
    tiendas.open();
    ASSERT_TRUE(tiendas.findKey({kTienda}));
    tiendas.edit();
    cajas.clear();
    EXPECT_FALSE(d->Acepta());
    tiendas.cancel();
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_NE(
        cajas.last().text.indexOf(QStringLiteral("no se pudo grabar el registro de la tienda")),
        -1);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(refrescos, 0);
    // Once the row is free, the same dialog saves.
    EXPECT_TRUE(d->Acepta());
    EXPECT_EQ(refrescos, 1);
}

TEST_F(DialogoConfiguracion, TheTemplateFilesOpenOneAtATimeWithAnArgumentList) {
    std::filesystem::create_directories(carpeta / "Plantillas");
    for (const char* f : {"a.html", "b.htm", "leeme.txt", "estilo.css"})
        sa::test::writeFile(carpeta / "Plantillas" / f, "x");
    QStringList abiertos;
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
    nombres.sort();
    EXPECT_EQ(nombres, (QStringList{QStringLiteral("ConfirmTexto.html"), QStringLiteral("a.html"),
                                    QStringLiteral("b.htm"), QStringLiteral("leeme.txt")}));
    // Nothing chosen, or two files: nothing opens.
    archivos->clearSelection();
    d.AbreConBlocDeNotas();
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
    sa::win::RegistryKey::create(sa::win::RootKey::ClassesRoot, QStringLiteral(".html"))
        .writeString(QString(), QStringLiteral("htmlfile"));
    archivos->clearSelection();
    archivos->findItems(QStringLiteral("a.html"), Qt::MatchExactly).first()->setSelected(true);
    d.AbreConEditorHtml();
    d.AbreConBlocDeNotas();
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
    d->Vendedor()->end(false);
    QKeyEvent letra(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(d->Vendedor(), &letra);
    EXPECT_EQ(d->Vendedor()->text(), QStringLiteral("V1"));
    QKeyEvent borra(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    QApplication::sendEvent(d->Vendedor(), &borra);
    EXPECT_EQ(d->Vendedor()->text(), QStringLiteral("V"));
    d->reject();
}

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
        TfrmDialogoPagos editor(tipos, *dtm->BDStoreAdminTiendas(), 1, cobraMural,
                                QStringLiteral("http://servicio/pls/sec/docs_afil.rec_pago"));
        EXPECT_EQ(editor.Habilitado()->isEnabled(), cobraMural);
        EXPECT_TRUE(editor.Nombre()->isReadOnly());
        EXPECT_EQ(editor.Pestanas()->count(), 1);
    }
    TfrmDialogoPagos banco(tipos, *dtm->BDStoreAdminTiendas(), 6, false, QString());
    EXPECT_EQ(banco.Pestanas()->count(), 2);
}
