/*
 * Runs the store configuration dialog: it reads the store's settings once, shows them in two tabs
 * of pages and writes them back when accepted. The constructor fills most controls, while some
 * pages are filled when they are selected, and the `Lleno` flags let Acepta leave unopened pages
 * out of the save. List rows drive the page stacks, so lists, stacks and the kParametros and
 * kDiseno tables share one order. Outside effects, such as messages to ErpSync and WebSync, go
 * through the Servicios functions, which a caller can replace.
 */
#include "configuracion/FConfiguracion.h"

#include "configuracion/ControlesConfiguracion.h"
#include "consultaerp/Consulta.h"
#include "consultaerp/CursorVaro.h"
#include "fletes/FmeFletes.h"
#include "imagenes/FmeMostradorImagen.h"
#include "interfaz/Interfaz.h"
#include "ipc/Messages.h"
#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "posteo/DatosTienda.h"
#include "posteo/RegistrosVaro.h"
#include "principal/MPrincipal.h"
#include "tabledb/TableDb.h"
#include "textos/FmeQuienesSomos.h"
#include "ui/DesktopOpener.h"
#include "ui/Help.h"
#include "ui/NetGradient.h"
#include "winipc/Launch.h"
#include "winqt/QtPaths.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

namespace sa::storeadmin {

using controles::creaBanda;
using controles::creaLista;
using controles::kDiseno;
using controles::kParametros;

namespace {

// Any value other than ErpSync yields WebSync. The caller looks the name up in the program folder
// without regard to case.
QString programaCompanero(Program p) {
    return p == Program::ErpSync ? QStringLiteral("ErpSync") : QStringLiteral("WebSync");
}

}  // namespace

// ---------------------------------------------------------------------------
// Services.

TfrmConfiguracion::Servicios TfrmConfiguracion::ServiciosPredeterminados(
    TdtmPrincipal& dtm, std::function<void()> refrescaZonas) {
    Servicios s;
    // The lambda keeps a reference to `dtm`, which must outlive the services. It looks the current
    // store up again on each call, so the ERP folders come from that store's row as it is then.
    s.interfaz = [&dtm]() -> TInterfaz& {
        if (!dtm.BuscaTienda(dtm.TiendaActual()))
            throw sa::UserError("Error: no hay conexión con BD Varo");
        const TiendaVaro t = LeeTiendaVaro(dtm.tblTienda(), dtm.TiendaActual());
        return AseguraInterfaz(t.empresa, t.dirExeVaro, t.dirBdVaro);
    };
    // `envia` chooses sendMessage over postMessage. A companion without a registered window is
    // skipped silently, so callers get no sign that the message was not delivered.
    s.companero = [](Program p, std::uint32_t mensaje, std::uint64_t w, bool envia) {
        try {
            HandleTable manijas;
            if (const auto ventana = manijas.window(p)) {
                if (envia)
                    sa::win::sendMessage(ventana, mensaje, w, 0);
                else
                    sa::win::postMessage(ventana, mensaje, w, 0);
            }
        } catch (const std::exception&) {
            // Without the handle table no companion runs: the message goes nowhere.
        }
    };
    // A handle table that cannot be read counts as "not running", which makes the callers below
    // try to start the program.
    s.corriendo = [](Program p) {
        try {
            return HandleTable().window(p) != 0;
        } catch (const std::exception&) {
            return false;
        }
    };
    const QString carpeta = dtm.CarpetaPrograma();
    // The folder is captured by value, so this function does not depend on `dtm`. A missing or
    // non-executable program is passed over without a message.
    s.arranca = [carpeta](Program p) {
        const QString ruta = sa::win::resolvedNoCase(carpeta + u'/' + programaCompanero(p));
        if (!QFileInfo(ruta).isExecutable())
            return;
        try {
            sa::win::startCompanion(sa::win::toStdString(ruta));
        } catch (const std::exception&) {
            // A companion that cannot start gets no message.
        }
    };
    s.refrescaZonas = std::move(refrescaZonas);
    s.blocDeNotas = [](const QString& archivo) { ui::openDocument(archivo); };
    s.abreDocumento = [](const QString& archivo) { ui::openDocument(archivo); };
    s.arrancaPrograma = [](const QString& programa, const QStringList& argumentos) {
        return QProcess::startDetached(programa, argumentos);
    };
    s.ejecuta = [](QDialog& d) { return d.exec(); };
    return s;
}

// The constructor throws when no store is open; the error is shown here and the result is
// Rejected, the same as a cancelled dialog for the caller.
int TfrmConfiguracion::Ejecuta(TdtmPrincipal& dtm, QWidget* parent,
                               std::function<void()> refrescaZonas) {
    try {
        TfrmConfiguracion dialogo(dtm, ServiciosPredeterminados(dtm, std::move(refrescaZonas)),
                                  parent);
        return dialogo.exec();
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
        return QDialog::Rejected;
    }
}

// ---------------------------------------------------------------------------
// Creation.

TfrmConfiguracion::TfrmConfiguracion(TdtmPrincipal& dtm, Servicios servicios, QWidget* parent)
    : QDialog(parent), m_dtm(dtm), m_servicios(std::move(servicios)) {
    setObjectName(QStringLiteral("frmConfiguracion"));
    setWindowTitle(QStringLiteral("Configuración"));
    // BuscaTienda has to succeed before any field is read: it places tblTienda on the current
    // store, and DIR_LOCAL and the settings below are taken from that table.
    if (!m_dtm.BDStoreAdminTiendas() || !m_dtm.BuscaTienda(m_dtm.TiendaActual()))
        throw sa::UserError("No hay una tienda abierta.");
    tabledb::Table& tiendas = m_dtm.tblTienda();
    m_dirTienda = tiendas.field(QStringLiteral("DIR_LOCAL")).asString();
    m_datos =
        std::make_unique<ConfiguracionTienda>(tiendas, *m_dtm.BDStoreAdminTiendas(), m_dirTienda);
    m_ajustes = m_datos->Lee();
    // Kept apart from m_ajustes so that pideSoloInventario can compare the warehouse at opening
    // with the one stored when the dialog ends.
    m_almacenAlAbrir = m_ajustes.numAlmacen;

    auto* capa = new QVBoxLayout(this);
    m_pestanas = new QTabWidget(this);
    m_pestanas->setObjectName(QStringLiteral("pgcConfiguracion"));

    auto* parametros = new QWidget;
    auto* capaParametros = new QHBoxLayout(parametros);
    m_listaParametros = creaLista(kParametros, std::size(kParametros), parametros);
    m_listaParametros->setObjectName(QStringLiteral("lvParametros"));
    capaParametros->addWidget(m_listaParametros);
    auto* derecha = new QVBoxLayout;
    m_banda = creaBanda(parametros);
    derecha->addWidget(m_banda);
    m_paginas = new QStackedWidget(parametros);
    // The order of these calls gives each page its index, which also selects its row in
    // kParametros and its case in SeleccionaParametro. A page added or moved here must move in
    // those places too.
    m_paginas->addWidget(paginaRegistro());
    m_paginas->addWidget(paginaTransmision());
    m_paginas->addWidget(paginaDatosVaro());
    m_paginas->addWidget(paginaPedidos());
    m_paginas->addWidget(paginaInventario());
    m_paginas->addWidget(paginaClientes());
    m_paginas->addWidget(paginaCorreo());
    m_paginas->addWidget(paginaPagos());
    // Only an empty page with a layout for now. SeleccionaParametro calls llenaFletes when it is
    // chosen, so m_fletes may still be unset when the dialog is accepted.
    m_paginaFletes = new QWidget;
    new QVBoxLayout(m_paginaFletes);
    m_paginas->addWidget(m_paginaFletes);
    derecha->addWidget(m_paginas, 1);
    capaParametros->addLayout(derecha, 1);
    m_pestanas->addTab(parametros, QStringLiteral("Parámetros"));

    auto* diseno = new QWidget;
    auto* capaDiseno = new QHBoxLayout(diseno);
    m_listaDiseno = creaLista(kDiseno, std::size(kDiseno), diseno);
    m_listaDiseno->setObjectName(QStringLiteral("lvDiseno"));
    capaDiseno->addWidget(m_listaDiseno);
    auto* derechaDiseno = new QVBoxLayout;
    m_bandaDiseno = creaBanda(diseno);
    derechaDiseno->addWidget(m_bandaDiseno);
    m_paginasDiseno = new QStackedWidget(diseno);
    // These indexes follow kDiseno in the same way: page 1 takes its caption and help anchor from
    // kDiseno[1], "Logotipo".
    m_paginasDiseno->addWidget(paginaInformacion());
    m_paginasDiseno->addWidget(paginaLogotipo());
    m_paginasDiseno->addWidget(paginaPlantillas());
    m_paginasDiseno->addWidget(paginaEditarPlantillas());
    derechaDiseno->addWidget(m_paginasDiseno, 1);
    capaDiseno->addLayout(derechaDiseno, 1);
    m_pestanas->addTab(diseno, QStringLiteral("Diseño"));
    capa->addWidget(m_pestanas, 1);

    const controles::BotonesDialogo botones =
        controles::AgregaBotones(capa, this, [this] { ayuda(); });
    m_aceptar = botones.aceptar;
    connect(m_aceptar, &QPushButton::clicked, this, [this] { Acepta(); });
    connect(botones.cancelar, &QPushButton::clicked, this, [this] { reject(); });

    // Brings the new tab's list back to the page its stack is showing and gives it the focus, so
    // the arrow keys work at once. If the row is already right, no change signal follows and the
    // page is not filled again.
    connect(m_pestanas, &QTabWidget::currentChanged, this, [this](int tab) {
        QListWidget* lista = tab == 0 ? m_listaParametros : m_listaDiseno;
        QStackedWidget* paginas = tab == 0 ? m_paginas : m_paginasDiseno;
        lista->setCurrentRow(paginas->currentIndex());
        lista->setFocus();
    });

    // The settings read at creation go into the controls.
    const AjustesTienda& a = m_ajustes;
    m_venPedCli->setChecked(a.venPedCli);
    m_venPedVis->setChecked(a.venPedVis);
    m_cobraVentas->setChecked(a.cobraVentas);
    m_cobraVaro->setChecked(a.cobraVaro);
    // With neither option stored, the dialog opens with m_cobraVentas checked, and accepting it
    // unchanged stores cobraVentas as true.
    if (!a.cobraVentas && !a.cobraVaro)
        m_cobraVentas->setChecked(true);
    m_iconoErpSync->setChecked(a.iconoErpSync);
    m_iconoWebSync->setChecked(a.iconoWebSync);
    m_prioridad->setChecked(a.prioridad);
    m_transmiteTodo->setChecked(a.transmiteTodo);
    m_grabaClientes->setChecked(a.grabaClientesAutomatico);
    m_observaciones->setChecked(a.asignarObservaciones);
    m_tiendaEnPed->setChecked(a.tiendaEnPed);
    // One boolean feeds two opposite buttons; AjustesEditados reads back only the first.
    // m_tiendaEnPed can be changed only while secPedidos is false, but its stored tick stays
    // visible.
    m_secPedidosVaro->setChecked(a.secPedidos);
    m_secPedidosPropio->setChecked(!a.secPedidos);
    m_tiendaEnPed->setEnabled(!a.secPedidos);
    m_vendedor->setText(a.cveVendedor);
    m_soloClientes->setChecked(a.soloClientes);
    m_secClientesVaro->setChecked(a.secClientes);
    m_secClientesPropio->setChecked(!a.secClientes);
    m_confirmarVisi->setChecked(a.confirmarVisi);
    m_envPoliticas->setChecked(a.envPoliticas);
    m_correo[0]->setPlainText(a.correoClientes);
    m_correo[1]->setPlainText(a.correoPedidos);
    m_correo[2]->setPlainText(a.correoVendedores);
    m_busqXProd->setChecked(a.busqXProd);
    m_busqXGiro->setChecked(a.busqXGiro);
    m_venderSinExistencias->setChecked(a.venderSinExistencias);
    m_almacen->setValue(a.numAlmacen);
    aplicaVendedor();
    // At opening the check keeps its stored value; only the radios' clicks clear it.
    m_grabaClientes->setEnabled(m_cobraVaro->isChecked());
    llenaRegistro();
    llenaPagos();

    // The controls that act at once are connected only now, so that filling them
    // sends nothing.
    connect(m_iconoWebSync, &QCheckBox::clicked, this, [this](bool marcado) {
        m_servicios.companero(Program::WebSync, WM_ICONO_TRANSMISOR, marcado ? 1 : 0, true);
        // Records that the user touched this box; Graba receives m_visitadas along with the
        // settings. The `clicked` signal is used because it does not fire for setChecked, only for
        // the user's action or a programmed click.
        m_visitadas.iconoWebSync = true;
    });
    connect(m_iconoErpSync, &QCheckBox::clicked, this, [this](bool marcado) {
        m_servicios.companero(Program::ErpSync, WM_ICONO_SINCRONIZADOR, marcado ? 1 : 0, false);
        m_visitadas.iconoErpSync = true;
    });

    m_pestanas->setCurrentIndex(0);
    m_paginas->setCurrentIndex(0);
    m_paginasDiseno->setCurrentIndex(0);
    resize(900, 670);
}

TfrmConfiguracion::~TfrmConfiguracion() = default;

// ---------------------------------------------------------------------------
// Selection and keys.

void TfrmConfiguracion::SeleccionaParametro(int pagina) {
    // Also drops the -1 that the list reports when it has no current row. The list's change
    // handler is connected in showEvent, so before the first showing a call for another row only
    // moves the selection, and showEvent then resets it to 0.
    if (pagina < 0 || pagina >= m_paginas->count())
        return;
    if (m_listaParametros->currentRow() != pagina) {
        // The list's change handler comes back here.
        m_listaParametros->setCurrentRow(pagina);
        return;
    }
    m_paginas->setCurrentIndex(pagina);
    m_banda->setCaption(QString::fromUtf8(kParametros[pagina].titulo));
    // These pages are refilled on every selection, so whatever their fill methods read can be
    // fresh. Pages under `default` keep what the constructor put in them.
    switch (pagina) {
        case Registro:
            llenaRegistro();
            break;
        case Pedidos:
            llenaPedidos();
            break;
        case Inventario:
            llenaInventario();
            break;
        case Clientes:
            llenaClientes();
            break;
        case Fletes:
            llenaFletes();
            break;
        default:
            break;
    }
}

// Works in two passes like SeleccionaParametro: asked for 2 while the list is on 0, it only moves
// the row; the change handler calls it again with 2, and this time the page, caption and contents
// change.
void TfrmConfiguracion::SeleccionaDiseno(int pagina) {
    if (pagina < 0 || pagina >= m_paginasDiseno->count())
        return;
    if (m_listaDiseno->currentRow() != pagina) {
        m_listaDiseno->setCurrentRow(pagina);
        return;
    }
    m_paginasDiseno->setCurrentIndex(pagina);
    m_bandaDiseno->setCaption(QString::fromUtf8(kDiseno[pagina].titulo));
    switch (pagina) {
        case Logotipo:
            llenaLogotipo();
            break;
        case PlantillasPag:
            llenaPlantillas();
            break;
        case EditarPlantillas:
            llenaEditarPlantillas();
            break;
        default:
            break;
    }
}

// Qt calls this on every showing, so m_mostrado limits the setup to the first. Connecting the
// lists any earlier would start filling pages while the dialog was still being built.
void TfrmConfiguracion::showEvent(QShowEvent* evento) {
    QDialog::showEvent(evento);
    if (m_mostrado)
        return;
    m_mostrado = true;
    connect(m_listaParametros, &QListWidget::currentRowChanged, this,
            [this](int fila) { SeleccionaParametro(fila); });
    connect(m_listaDiseno, &QListWidget::currentRowChanged, this,
            [this](int fila) { SeleccionaDiseno(fila); });
    // Setting row 0 when it is already current emits nothing. Going through -1, which
    // SeleccionaParametro ignores, makes the second call a real change, so page 0 gets its caption
    // and contents.
    m_listaParametros->setCurrentRow(-1);
    m_listaParametros->setCurrentRow(0);
    // A failure to load the texts is shown, and the dialog still opens with its other pages
    // usable.
    try {
        m_textos->actInicio();
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
    }
    m_listaDiseno->setCurrentRow(-1);
    m_listaDiseno->setCurrentRow(0);
    m_pestanas->setCurrentIndex(0);
    m_listaParametros->setFocus();
}

// Swallows printable characters typed into m_vendedor, so the seller's key cannot be typed by
// hand. Backspace, and keys with no text or a control character such as Tab, still reach the
// field.
bool TfrmConfiguracion::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto == m_vendedor && evento->type() == QEvent::KeyPress) {
        auto* tecla = static_cast<QKeyEvent*>(evento);
        if (tecla->key() != Qt::Key_Backspace && !tecla->text().isEmpty() &&
            tecla->text().at(0).isPrint())
            return true;
    }
    return QDialog::eventFilter(objeto, evento);
}

// Ctrl+PageUp acts only on the second tab and Ctrl+PageDown only on the first; at either end the
// key goes on to QDialog, which also handles Escape and Enter.
void TfrmConfiguracion::keyPressEvent(QKeyEvent* evento) {
    if (evento->modifiers() & Qt::ControlModifier) {
        if (evento->key() == Qt::Key_PageUp && m_pestanas->currentIndex() == 1) {
            m_pestanas->setCurrentIndex(0);
            return;
        }
        if (evento->key() == Qt::Key_PageDown && m_pestanas->currentIndex() == 0) {
            m_pestanas->setCurrentIndex(1);
            return;
        }
    }
    QDialog::keyPressEvent(evento);
}

void TfrmConfiguracion::ayuda() {
    // Help follows the page on view: on "Parámetros" with page 6, the anchor is
    // kParametros[6].ancla, "Tienda__Correo". The max guards the array index, since an empty stack
    // reports -1.
    if (m_pestanas->currentIndex() == 0) {
        const int i = std::max(0, m_paginas->currentIndex());
        ui::showWindowHelp(kAyuda, QString::fromLatin1(kParametros[i].ancla));
        return;
    }
    const int i = std::max(0, m_paginasDiseno->currentIndex());
    ui::showWindowHelp(kAyudaDiseno, QString::fromLatin1(kDiseno[i].ancla));
}

// Falls back to the dialog's own exec when the services carry no `ejecuta`, so a Servicios with
// that member empty still works here.
int TfrmConfiguracion::ejecuta(QDialog& dialogo) {
    return m_servicios.ejecuta ? m_servicios.ejecuta(dialogo) : dialogo.exec();
}

// Unlike the two methods below, this does not start WebSync first; with the default services the
// message is dropped if the program is not running.
void TfrmConfiguracion::ContrasenaClick() {
    m_servicios.companero(Program::WebSync, WM_CAMBIAR_CONTRASENA, 1, false);
}

// The start must come before the message, because the default `companero` discards what it cannot
// deliver to a window. ConfiguraSincronizacion follows the same order for ErpSync.
void TfrmConfiguracion::ConfiguraTransmision() {
    if (!m_servicios.corriendo(Program::WebSync))
        m_servicios.arranca(Program::WebSync);
    m_servicios.companero(Program::WebSync, WM_CONFIGURAR_TRANSMISION, 0, false);
}

void TfrmConfiguracion::ConfiguraSincronizacion() {
    if (!m_servicios.corriendo(Program::ErpSync))
        m_servicios.arranca(Program::ErpSync);
    m_servicios.companero(Program::ErpSync, WM_CONFIGURAR_SINCRONIZACION, 0, false);
}

// ---------------------------------------------------------------------------
// Ending.

AjustesTienda TfrmConfiguracion::AjustesEditados() const {
    // Starting from a copy keeps every setting that is not read from a control below. numAlmacen
    // is one of them: it comes from m_ajustes, not from the m_almacen box.
    AjustesTienda a = m_ajustes;
    a.busqXProd = m_busqXProd->isChecked();
    a.busqXGiro = m_busqXGiro->isChecked();
    a.venderSinExistencias = m_venderSinExistencias->isChecked();
    a.cveVendedor = m_vendedor->text().trimmed();
    a.secPedidos = m_secPedidosVaro->isChecked();
    a.venPedCli = m_venPedCli->isChecked();
    a.venPedVis = m_venPedVis->isChecked();
    a.tiendaEnPed = m_tiendaEnPed->isChecked();
    a.soloClientes = m_soloClientes->isChecked();
    a.envPoliticas = m_envPoliticas->isChecked();
    a.cobraVentas = m_cobraVentas->isChecked();
    a.cobraVaro = m_cobraVaro->isChecked();
    a.secClientes = m_secClientesVaro->isChecked();
    a.confirmarVisi = m_confirmarVisi->isChecked();
    a.correoClientes = m_correo[0]->toPlainText();
    a.correoPedidos = m_correo[1]->toPlainText();
    a.correoVendedores = m_correo[2]->toPlainText();
    a.asignarObservaciones = m_observaciones->isChecked();
    a.prioridad = m_prioridad->isChecked();
    a.transmiteTodo = m_transmiteTodo->isChecked();
    a.grabaClientesAutomatico = m_grabaClientes->isChecked();
    a.iconoErpSync = m_iconoErpSync->isChecked();
    a.iconoWebSync = m_iconoWebSync->isChecked();
    return a;
}

// Called on accepting and on cancelling alike, because it looks at the number stored now and not
// at the controls. If the dialog opened with warehouse 1 and 3 is stored by the end,
// PideSoloInventario gets 1 and 3 and decides. `guardado` starts at the opening value, so a failed
// read looks like no change.
void TfrmConfiguracion::pideSoloInventario() {
    int guardado = m_almacenAlAbrir;
    try {
        guardado = m_datos->AlmacenGuardado();
    } catch (const std::exception&) {
        // Unreadable now: only the price change can ask.
    }
    if (ConfiguracionTienda::PideSoloInventario(m_almacenAlAbrir, guardado, m_preciosCambiados))
        m_servicios.companero(Program::ErpSync, WM_SINCRONIZAR, 1, true);
}

bool TfrmConfiguracion::Acepta() {
    // The warehouse box may still hold a number not yet confirmed.
    if (m_almacen->hasFocus())
        NumAlmacenExit(m_aceptar);
    // These functions are handed to Graba, which receives them with the settings. They capture
    // `this` and read the controls when they run, not when they are set.
    PasosAdicionales pasos;
    // If the freight page was never filled, enBaseTienda stays empty and the stored freight fields
    // are not touched from here.
    if (m_fletesLleno && m_fletes) {
        pasos.enBaseTienda = [this](tabledb::Table& tiendas) {
            AjustesFletes f;
            f.clave = m_fletes->Producto()->text();
            f.cobrar = m_fletes->Cobrar()->isChecked();
            f.usarZonas = m_fletes->Zonas()->isChecked();
            // Freight charged without a product is refused with its box and nothing of
            // the freight is written; the other settings are. The row is held in edit:
            // its freight fields are posted with the others.
            m_fletes->Datos().Guarda(f, tiendas);
        };
    }
    pasos.enRegistroTienda = [this](tabledb::Table& tiendas) {
        // Applying a newly chosen template takes precedence: ENVIO_PLANTILLAS is written from its
        // check box only when no template is applied and the editing page was filled. The test for
        // 0 or more protects the index into m_plantillas.
        if (m_plantillaCambiada && m_plantillaElegida >= 0)
            AplicaPlantilla(m_dtm, m_plantillaElegida, m_plantillas[m_plantillaElegida].carpeta);
        else if (m_editarLleno)
            tiendas.setValue(QStringLiteral("ENVIO_PLANTILLAS"), m_envioPlantillas->isChecked());
        // The logo's three fields are written together or not at all: the page must have been
        // filled, the name must not be blank and the picture must have loaded.
        if (m_logoLleno && !m_imagen->Nombre().trimmed().isEmpty() &&
            !m_imagen->Imagen().imagen.isNull()) {
            const ImageFields campos = m_imagen->AsignaCampos();
            // Stores the file name without its folders: in "imagenes/logo.png" the last slash is
            // at 8, so the text from 9 on, "logo.png", remains. With no slash, lastIndexOf gives
            // -1 and the whole text is kept from 0.
            tiendas.setValue(QStringLiteral("LOGOTIPO"),
                             campos.imagen.mid(campos.imagen.lastIndexOf(u'/') + 1));
            tiendas.setValue(QStringLiteral("ANCHO"), m_imagen->Imagen().imagen.width());
            tiendas.setValue(QStringLiteral("ALTO"), m_imagen->Imagen().imagen.height());
        }
    };
    try {
        // On a ConfiguracionError the dialog stays open with the user's entries, and none of the
        // steps after this one run.
        m_datos->Graba(AjustesEditados(), m_visitadas, pasos);
    } catch (const ConfiguracionError& e) {
        ui::showError(ui::boxText(e));
        return false;
    }
    // Must follow Graba, so that the comparison sees the warehouse number as it stands after
    // saving.
    pideSoloInventario();
    // The settings are already saved by now, so an error in the texts is only shown and the dialog
    // still closes as accepted.
    try {
        m_textos->actAceptar();
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
    }
    if (m_servicios.refrescaZonas)
        m_servicios.refrescaZonas();
    // Keeps a later reject() from running the cancelling steps on texts that were just accepted.
    m_terminado = true;
    QDialog::accept();
    return true;
}

// Reached from the Cancel button and from Escape, and also when the window is closed, since
// QDialog routes that here. The flag is set before the work begins, so a second call goes straight
// to QDialog::reject and the texts are cancelled at most once.
void TfrmConfiguracion::reject() {
    if (!m_terminado) {
        m_terminado = true;
        pideSoloInventario();
        try {
            m_textos->actCancelar();
        } catch (const std::exception& e) {
            ui::showError(ui::boxText(e));
        }
    }
    QDialog::reject();
}

}  // namespace sa::storeadmin
