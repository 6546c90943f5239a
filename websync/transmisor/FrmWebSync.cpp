// TFrmWebSync: the window, its tray icon, the messages, start-up, the open store, the
// store's data, the log and the binding of the library. The run is in
// FrmWebSyncTransmite.cpp, its library steps in FrmWebSyncPasos.cpp.
#include "transmisor/FrmWebSync.h"

#include "contrasena/CodificaContrasena.h"
#include "ipc/Messages.h"
#include "ipc/SharedRecords.h"
#include "messages/MessageService.h"
#include "settings/StoreAdminIni.h"
#include "settings/StoreAdminRegistry.h"
#include "tabledb/TableDb.h"
#include "transmisor/ConfiguracionWebSync.h"
#include "transmisor/IconosWebSync.h"
#include "transmisor/SesionPrivada.h"
#include "transmisor/TfrmProgreso.h"
#include "ui/Help.h"
#include "utils/DefinesMerc.h"
#include "win/IniFile.h"
#include "winqt/QtPaths.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QNetworkInterface>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include <unistd.h>

namespace sa::websync {

using namespace sa::storeadmin;

namespace {

const QString kDesactivado = QStringLiteral("desactivado");
const QString kTextoDatosIlegibles =
    QStringLiteral("No se pudieron leer los datos de la tienda en el registro de tiendas.");

QLineEdit* cajaSoloLectura(QWidget* parent, const char* nombre) {
    auto* caja = new QLineEdit(parent);
    caja->setReadOnly(true);
    caja->setObjectName(QString::fromLatin1(nombre));
    return caja;
}

// The tooltip repeats the text so that a value longer than the box can still be read.
void ponTexto(QLineEdit* caja, const QString& texto) {
    caja->setText(texto);
    caja->setToolTip(texto);
}

// A field as the engine's AsString gave it: booleans "True"/"False".
QString textoCampo(const tabledb::Field& campo) {
    // A null field and an empty text give the same result, so the lines ConsultaBD builds do not
    // tell them apart.
    if (campo.isNull())
        return QString();
    if (campo.type() == tabledb::FieldType::Boolean)
        return campo.asBoolean() ? QStringLiteral("True") : QStringLiteral("False");
    return campo.asString();
}

}  // namespace

// Builds the controls and the tray, then the dialogs, and only then registers for messages:
// Mensaje uses m_progreso and m_configurar without testing them, so no message may arrive before
// they exist. The dialogs get callbacks that capture this form and read its members when called,
// so they see the current state and not that of construction.
TFrmWebSync::TFrmWebSync(const QString& carpetaPrograma,
                         std::unique_ptr<sa::tray::TrayBackend> tray, Servicios servicios,
                         QWidget* parent)
    : QDialog(parent),
      m_carpetaPrograma(carpetaPrograma),
      m_servicios(std::move(servicios)),
      m_handles(std::make_unique<HandleTable>()),
      m_memoria(std::make_unique<OpenStoreBlock>()),
      m_registro(std::make_unique<OpenStoreRecord>()),
      m_tray(std::make_unique<sa::tray::TTrayBarIcon>(std::move(tray))) {
    construyeControles();
    construyeTray();

    TfrmProgreso::Dueno dueno;
    dueno.rutaLog = [this] { return RutaLog(); };
    dueno.escribeLog = [this](const QString& t) { EscribeLog(t); };
    // Dereferences m_progreso, which is assigned only after TfrmProgreso's constructor has
    // returned, so that constructor must not call this. The test is needed because a library that
    // failed to load is only logged and the form goes on without it.
    dueno.primeraActivacion = [this] {
        if (m_libreria.Cargada())
            m_libreria.AsignaMemo(&m_progreso->Ventana());
    };
    dueno.cambiaContrasena = [this](int solicitud, bool claveExiste, QString& clave,
                                    QString& contrasena) {
        // The flag goes up before the call and is read after it. Still up means the callback
        // answers false, and the caller's clave and contrasena stay as they were.
        m_contrasena.pendiente = true;
        CambiarContrasena(static_cast<std::uint64_t>(solicitud), claveExiste ? 1 : 0);
        if (m_contrasena.pendiente)
            return false;
        clave = m_contrasena.clave;
        contrasena = m_contrasena.contrasena;
        return true;
    };
    dueno.transmitir = [] {
        // Message 1135 to the main window, which has no handler for it.
        sa::win::postMessage(
            sa::win::makeWindowHandle(static_cast<std::uint32_t>(::getpid()), sa::win::kMainWindow),
            WM_USER + 111, 0, 0);
    };
    m_progreso = std::make_unique<TfrmProgreso>(std::move(dueno));
    m_dlgContrasena = std::make_unique<TfrmContrasena>(
        m_contrasena, [this](const QString& sql, const QVariantMap& valores) {
            // The store number is added here, at the time of the call, so the dialog's statements
            // can name :tienda without knowing which store is open. It replaces a value of that
            // name passed by the dialog.
            QVariantMap v = valores;
            v.insert(QStringLiteral("tienda"), m_registro->storeNumber);
            EjecutaSentencia(carpetaTiendas(), sql, v);
        });

    TfrmConfigurar::Dueno configurar;
    configurar.monitoreando = [this] { return m_monitoreando; };
    configurar.aplica = [this](const AjustesWebSync& a) { AplicaAjustes(a); };
    configurar.escribeLog = [this](const QString& t) { EscribeLog(t); };
    // A setting that cannot be read stays as it is stored.
    configurar.recordarContrasena = [this] { return leeRecordarContrasena(); };
    // The statement has no where clause: it sets the flag in every row of the open store's
    // configuracion table.
    configurar.grabaRecordarContrasena = [this](bool recordar) {
        EjecutaSentencia(carpetaTienda(),
                         QStringLiteral("update configuracion set recordarcontrasena = :valor"),
                         {{QStringLiteral("valor"), recordar}});
    };
    configurar.borraRegistros = [this] { return borraRegistros(); };
    configurar.limpiaMemo = [this] { m_progreso->memoTrans()->clear(); };
    // Enters through Mensaje instead of calling CambiarContrasena, so the start-up check and the
    // error box there cover this path too.
    configurar.cambiaContrasena = [this] { Mensaje({WM_CAMBIAR_CONTRASENA, 1, 0}); };
    m_configurar = std::make_unique<TfrmConfigurar>(std::move(configurar));

    auto* endpoint = sa::win::MessageEndpoint::instance();
    // The process must create its endpoint before this window. Without one no message could
    // arrive, not even the posted start-up, so construction fails at once.
    if (!endpoint)
        throw std::logic_error("WebSync's window needs the process's message endpoint");
    endpoint->registerWindow(sa::win::kMainWindow,
                             [this](const sa::win::Message& m) { return Mensaje(m); });
    // The slot holds this process's id, the counterpart of the StoreAdmin slot that aStoreAdmin
    // looks up. Salir and the destructor clear it.
    m_handles->setOwnSlot(Program::WebSync, static_cast<std::uint32_t>(::getpid()));

    // FormCreate: the start-up runs from the event loop.
    sa::win::postMessage(
        sa::win::makeWindowHandle(static_cast<std::uint32_t>(::getpid()), sa::win::kMainWindow),
        WM_INICIAR_TRANSMISOR, 0, 0);
}

// Unregisters first, so that no message reaches a form being taken apart. An exception from
// clearing the slot is swallowed because one that leaves a destructor ends the program. The
// library is released in the body, while the progress window whose memo it may have been given
// still exists; the members are destroyed afterwards.
TFrmWebSync::~TFrmWebSync() {
    if (auto* endpoint = sa::win::MessageEndpoint::instance())
        endpoint->unregisterWindow(sa::win::makeWindowHandle(static_cast<std::uint32_t>(::getpid()),
                                                             sa::win::kMainWindow));
    try {
        m_handles->clearOwnSlot(Program::WebSync);
    } catch (const std::exception&) {
    }
    m_libreria.Libera();
}

void TFrmWebSync::construyeControles() {
    setWindowTitle(kTituloWebSync);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setObjectName(QStringLiteral("FrmWebSync"));
    auto* principal = new QVBoxLayout(this);

    auto* cabecera = new QHBoxLayout;
    auto* imagen = new QLabel(this);
    imagen->setPixmap(iconoWebSync(true).pixmap(48, 48));
    cabecera->addWidget(imagen);
    auto* leyenda = new QLabel(
        QStringLiteral("Módulo que le permite mantener actualizada la información de su Varo "
                       "Comercio Electrónico con su tienda virtual en Tradevo.  "),
        this);
    leyenda->setWordWrap(true);
    cabecera->addWidget(leyenda, 1);
    principal->addLayout(cabecera);

    auto* monitoreo = new QHBoxLayout;
    monitoreo->addWidget(new QLabel(QStringLiteral("Monitoreo de pedidos"), this));
    m_txtMonitoreo = cajaSoloLectura(this, "txtMonitoreo");
    m_txtMonitoreo->setText(kDesactivado);
    monitoreo->addWidget(m_txtMonitoreo, 1);
    principal->addLayout(monitoreo);

    auto* pestanas = new QTabWidget(this);
    // "Información de la tienda virtual".
    auto* info = new QWidget(pestanas);
    auto* infoLayout = new QVBoxLayout(info);
    auto* marco = new QGroupBox(info);
    auto* rejilla = new QGridLayout(marco);
    m_txtClaveT = cajaSoloLectura(marco, "txtClaveT");
    m_txtNombreT = cajaSoloLectura(marco, "txtNombreT");
    m_lblDireccion = new QLabel(marco);
    m_lblUrl = new QLabel(marco);
    m_lblUrl->setObjectName(QStringLiteral("lblUrl"));
    // The address comes from stored data; plain text keeps the label from reading it as markup.
    m_lblUrl->setTextFormat(Qt::PlainText);
    m_lblUrl->setEnabled(false);
    rejilla->addWidget(new QLabel(QStringLiteral("Clave de la tienda :"), marco), 0, 0);
    rejilla->addWidget(m_txtClaveT, 0, 1);
    rejilla->addWidget(new QLabel(QStringLiteral("Nombre de la tienda :"), marco), 1, 0);
    rejilla->addWidget(m_txtNombreT, 1, 1);
    rejilla->addWidget(m_lblDireccion, 2, 0);
    rejilla->addWidget(m_lblUrl, 2, 1);
    infoLayout->addWidget(marco);
    m_lblMensaje = new QLabel(info);
    m_lblMensaje->setObjectName(QStringLiteral("lblMensaje"));
    m_lblMensaje->setWordWrap(true);
    infoLayout->addWidget(m_lblMensaje);
    infoLayout->addStretch(1);
    pestanas->addTab(info, QStringLiteral("Información de la tienda virtual"));

    // "Envío".
    auto* envio = new QWidget(pestanas);
    auto* envioLayout = new QVBoxLayout(envio);
    auto* grupoEnvio = new QGroupBox(QStringLiteral("Envío personalizado"), envio);
    auto* envioRejilla = new QGridLayout(grupoEnvio);
    m_btnEnvPlant = new QPushButton(QStringLiteral("En&viar"), grupoEnvio);
    m_btnEnvPlant->setToolTip(
        QStringLiteral("Envia las plantillas  almacenadas localmente en su Varo Comercio "
                       "Electrónico, a su tienda virtual en el web"));
    m_btnEnvPrec = new QPushButton(QStringLiteral("Env&iar"), grupoEnvio);
    m_btnEnvPrec->setToolTip(QStringLiteral(
        "Transmite solo los precios que han sido modificados en los productos, para una rapida "
        "actualización de su tienda virtual."));
    m_btnReiniciarTiend = new QPushButton(QStringLiteral("&Transmitir toda la tienda"), grupoEnvio);
    m_btnReiniciarTiend->hide();
    envioRejilla->addWidget(
        new QLabel(QStringLiteral("Enviar plantillas a la tienda virtual"), grupoEnvio), 0, 0);
    envioRejilla->addWidget(m_btnEnvPlant, 0, 1);
    envioRejilla->addWidget(
        new QLabel(QStringLiteral("Enviar sólo precios a la tienda virtual "), grupoEnvio), 1, 0);
    envioRejilla->addWidget(m_btnEnvPrec, 1, 1);
    envioLayout->addWidget(grupoEnvio);
    envioLayout->addStretch(1);
    pestanas->addTab(envio, QStringLiteral("Envío"));

    // "Recepción".
    auto* recepcion = new QWidget(pestanas);
    auto* recepcionLayout = new QVBoxLayout(recepcion);
    auto* grupoRecepcion = new QGroupBox(QStringLiteral("Recepción personalizada"), recepcion);
    auto* recRejilla = new QGridLayout(grupoRecepcion);
    auto* textoPlantillas = new QLabel(
        QStringLiteral("Recibir plantillas de la tienda virtual. Este procedimiento le permitirá "
                       "traer las plantillas gratuitas o compradas ya instaladas en su tienda "
                       "virtual, a su Varo Comercio Electrónico"),
        grupoRecepcion);
    textoPlantillas->setWordWrap(true);
    m_btnRecibirPlant = new QPushButton(QStringLiteral("&Recibir"), grupoRecepcion);
    m_btnRecibirPlant->setToolTip(
        QStringLiteral("Obtiene las plantillas de su tienda virtual en el web, y las deposita "
                       "localmente en su Varo Comercio Electrónico."));
    auto* textoConsulta = new QLabel(QStringLiteral("Consultar la cantidad y monto de los pedidos "
                                                    "que se encuentran en la tienda virtual"),
                                     grupoRecepcion);
    textoConsulta->setWordWrap(true);
    m_btnComprobar = new QPushButton(QStringLiteral("Co&nsultar"), grupoRecepcion);
    m_btnComprobar->setEnabled(false);
    recRejilla->addWidget(textoPlantillas, 0, 0);
    recRejilla->addWidget(m_btnRecibirPlant, 0, 1, Qt::AlignTop);
    recRejilla->addWidget(textoConsulta, 1, 0);
    recRejilla->addWidget(m_btnComprobar, 1, 1, Qt::AlignTop);
    recRejilla->setColumnStretch(0, 1);
    recepcionLayout->addWidget(grupoRecepcion);
    recepcionLayout->addStretch(1);
    pestanas->addTab(recepcion, QStringLiteral("Recepción"));
    principal->addWidget(pestanas, 1);

    auto* botones = new QHBoxLayout;
    m_btnSincronizar = new QPushButton(QStringLiteral("&Transmitir"), this);
    m_btnConfigurar = new QPushButton(QStringLiteral("C&onfigurar..."), this);
    m_btnEstado = new QPushButton(QStringLiteral("&Estado..."), this);
    m_button1 = new QPushButton(QStringLiteral("&Cerrar"), this);
    for (QPushButton* b : {m_btnSincronizar, m_btnConfigurar, m_btnEstado, m_button1}) {
        // A push button inside a QDialog is auto-default unless told otherwise, and Enter would
        // then press it; these four, the one that starts a transmission among them, opt out.
        b->setAutoDefault(false);
        botones->addWidget(b);
    }
    // Both stay off until TiendaAbierta or a WM_PERFILES_TRANSMISION message enables them. The
    // state of m_btnSincronizar is more than looks: aplicaAjustes reads it to decide whether the
    // monitor may be switched on.
    m_btnSincronizar->setEnabled(false);
    m_btnConfigurar->setEnabled(false);
    principal->addLayout(botones);

    connect(m_btnSincronizar, &QPushButton::clicked, this, [this] { Transmite(); });
    connect(m_btnConfigurar, &QPushButton::clicked, this, [this] { Configurar(); });
    connect(m_btnEstado, &QPushButton::clicked, this, [this] {
        show();
        m_progreso->show();
        // Subtracting the window's own centre turns the screen's centre into a top left corner: a
        // 1920x1040 area has its centre at 959,519 and a 400x300 window at 199,149, so the window
        // goes to 760,370.
        if (const QScreen* pantalla = m_progreso->screen())
            m_progreso->move(pantalla->availableGeometry().center() - m_progreso->rect().center());
        m_progreso->raise();
        m_progreso->activateWindow();
    });
    connect(m_button1, &QPushButton::clicked, this, [this] { hide(); });
    connect(m_btnReiniciarTiend, &QPushButton::clicked, this, [this] { ReiniciarTienda(); });
    connect(m_btnComprobar, &QPushButton::clicked, this, [this] {
        // Runs one poll with m_monitoreando raised, then puts the old value back only if
        // m_cambiosMonitoreo did not move. For example, with the monitor on and the counter at 4,
        // a store closed during the poll makes it 5, and the false that TiendaCerrada set stays
        // instead of being overwritten with true.
        const bool antes = m_monitoreando;
        const unsigned cambios = m_cambiosMonitoreo;
        m_monitoreando = true;
        Timer1Timer();
        // Settings accepted during a transmission this poll started have the last word.
        if (cambios == m_cambiosMonitoreo)
            m_monitoreando = antes;
    });
    // Posting lets the click handler return before the work begins, and brings the work through
    // Mensaje with its start-up check and error box.
    const auto aSiMismo = [](std::uint32_t mensaje) {
        sa::win::postMessage(
            sa::win::makeWindowHandle(static_cast<std::uint32_t>(::getpid()), sa::win::kMainWindow),
            mensaje, 0, 0);
    };
    connect(m_btnEnvPlant, &QPushButton::clicked, this,
            [aSiMismo] { aSiMismo(WM_ENVIAR_PLANTILLAS); });
    connect(m_btnEnvPrec, &QPushButton::clicked, this, [aSiMismo] { aSiMismo(WM_ENVIAR_PRECIOS); });
    connect(m_btnRecibirPlant, &QPushButton::clicked, this,
            [aSiMismo] { aSiMismo(WM_RECIBIR_PLANTILLAS); });

    m_timer1 = new QTimer(this);
    // Only a starting value, equal to what the default text "30" gives; IniciaTransmisor and
    // aplicaAjustes replace it. The timer does not run yet: TiendaAbierta starts it.
    m_timer1->setInterval(30000);
    // A failing poll reports itself in the monitor field and the log: no box comes up
    // at every tick.
    connect(m_timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

    resize(520, 330);
    setFixedSize(size());
}

// Prepares the icon without showing it. It appears through muestraIcono, either from the stored
// flag at start-up or on a WM_ICONO_TRANSMISOR message, so its picture, menu and tip have to be
// ready before that.
void TFrmWebSync::construyeTray() {
    m_popup = new QMenu(this);
    m_popup->addAction(QStringLiteral("&Información ..."), this, [this] { VerInformacion(); });
    // Clicks the button instead of repeating its work, so window and tray share one handler.
    m_popup->addAction(QStringLiteral("&Estado ..."), this, [this] { m_btnEstado->click(); });
    m_configurar1 =
        m_popup->addAction(QStringLiteral("&Configurar ..."), this, [this] { Configurar(); });
    m_popup->addSeparator();
    m_transmitir1 =
        m_popup->addAction(QStringLiteral("&Transmitir"), this, [this] { Transmite(); });
    m_popup->addSeparator();
    m_popup->addAction(QStringLiteral("S&alir"), this, [this] { Salir(); });
    m_configurar1->setEnabled(false);
    m_transmitir1->setEnabled(false);
    m_tray->SetTip(kTituloWebSync);
    m_tray->SetIcon(iconoWebSync(false));
    m_tray->SetAniIconsList(cuadrosWebSync());
    m_tray->SetPopupMenu(m_popup);
    m_tray->AutoPopup = true;
    m_tray->AutoPopupOn = sa::tray::TMouseButtonStat::bsDown;
    m_tray->OnLDblClk = [this](sa::tray::TrayMessage&, QPoint&) { VerInformacion(); };
    setWindowIcon(iconoWebSync(true));
}

// ---------------------------------------------------------------------------
// Messages.

std::int64_t TFrmWebSync::Mensaje(const sa::win::Message& m) {
    // A message that arrives before the start-up runs the start-up first, since the handlers count
    // on the settings and the store's data. The start message posted by the constructor then finds
    // m_iniciado set and does nothing. WM_TERMINAR is exempt because leaving needs none of that.
    // An exception from a handler ends in an error box here and does not travel on into the
    // endpoint.
    try {
        if (!m_iniciado && m.message != WM_INICIAR_TRANSMISOR && m.message != WM_TERMINAR)
            IniciaTransmisor();
        switch (m.message) {
            case WM_INICIAR_TRANSMISOR:
                IniciaTransmisor();
                break;
            case WM_TIENDA_ABIERTA:
                TiendaAbierta();
                break;
            case WM_TIENDA_CERRADA:
                TiendaCerrada();
                break;
            case WM_TERMINAR:
                Salir();
                break;
            case WM_TRANSMITIR:
                // Transmite takes no argument, so the sender's lParam travels in this member. Runs
                // started from the button or the tray menu do not set it.
                m_ventanaCancelacion = m.lParam;
                Transmite();
                m_ventanaCancelacion = 0;
                break;
            case WM_CONFIGURAR_TRANSMISION:
                // A request that comes while the dialog is open is dropped here; the same request
                // from the tray menu raises the dialog, because Configurar does that itself.
                if (!m_configurar->isVisible())
                    Configurar();
                break;
            case WM_ICONO_TRANSMISOR:
                // Only a wParam of 1 shows the icon, any other value hides it. The choice is also
                // stored, and IniciaTransmisor reads it back to show the icon at the next start.
                muestraIcono(m.wParam == 1);
                LeeGrabaBandera(QString::fromLatin1(kBanderaWebSync), kModoGraba, m.wParam == 1);
                break;
            case WM_ENVIAR_PRECIOS:
                EnviarPrecios();
                break;
            case WM_ENVIAR_PLANTILLAS:
                EnviarPlantillas();
                break;
            case WM_RECIBIR_PLANTILLAS:
                RecibePlantillas();
                break;
            case WM_CAMBIAR_CONTRASENA:
                CambiarContrasena(m.wParam, m.lParam);
                break;
            case WM_PERFILES_TRANSMISION:
                // The two parameters are independent rights: wParam for transmitting, lParam for
                // configuring. Button and menu entry must change together, or the tray would offer
                // what the window refuses.
                m_btnSincronizar->setEnabled(m.wParam != 0);
                m_transmitir1->setEnabled(m.wParam != 0);
                m_btnConfigurar->setEnabled(m.lParam != 0);
                m_configurar1->setEnabled(m.lParam != 0);
                break;
            case WM_PERFILES_PLANTILLAS:
                m_btnEnvPlant->setEnabled(m.wParam != 0);
                m_btnRecibirPlant->setEnabled(m.lParam != 0);
                break;
            case WM_PERFILES_PRECIOS:
                m_btnEnvPrec->setEnabled(m.wParam != 0);
                m_btnComprobar->setEnabled(m.lParam != 0);
                // The button's state also changes as stores open and close, so the right is kept
                // in a field of its own.
                m_derechoConsulta = m.lParam != 0;
                break;
            case WM_BRING_TO_FRONT:
                // Raised when shown (with the progress window or the password dialog in
                // front); a hidden window stays hidden.
                if (isVisible())
                    VerInformacion();
                if (m_progreso->isVisible()) {
                    m_progreso->raise();
                    m_progreso->activateWindow();
                }
                break;
            default:
                return 0;
        }
    } catch (const std::exception& e) {
        // What escaped a handler is shown as the application's default error box did.
        sa::ui::showError(QString::fromUtf8(e.what()));
    }
    // Every path answers 0, the one after an error included, so a sender cannot tell from the
    // answer whether its request worked.
    return 0;
}

// A storeAdmin service given to the constructor takes the message whole, and the real window is
// then not looked up. Without such a service and without a StoreAdmin window the message is
// dropped and the caller is not told.
void TFrmWebSync::aStoreAdmin(std::uint32_t mensaje, std::uint64_t w, std::int64_t l, bool envia) {
    if (m_servicios.storeAdmin) {
        m_servicios.storeAdmin(mensaje, w, l, envia);
        return;
    }
    // Looked up at each call instead of taken from m_ventanaStoreAdmin, which is only as recent as
    // the last read of the shared memory; a StoreAdmin started since then is found too.
    const sa::win::WindowHandle ventana = m_handles->window(Program::StoreAdmin);
    if (!ventana)
        return;
    if (envia)
        sa::win::sendMessage(ventana, mensaje, w, l);
    else
        sa::win::postMessage(ventana, mensaje, w, l);
}

// Tests the present state first, so a repeated request neither creates a second icon nor deletes
// one that is not there.
void TFrmWebSync::muestraIcono(bool mostrar) {
    if (mostrar && !m_tray->Shown())
        m_tray->CreateIcon();
    else if (!mostrar && m_tray->Shown())
        m_tray->DeleteIcon();
}

// Asks the service first, then the form of the address, then the network interfaces. Backslashes
// are turned round before the test, so "\web\tienda" counts as a folder like "/web/tienda", while
// a host name goes on to the interfaces. One interface that is up, running and not the loopback is
// enough; whether the web store answers is not tested.
bool TFrmWebSync::enLinea() const {
    if (m_servicios.enLinea)
        return m_servicios.enLinea();
    // The simulated web store is a folder: it is reached without a network.
    if (QDir::isAbsolutePath(QString(m_servcomm).replace(u'\\', u'/')))
        return true;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        const auto f = i.flags();
        if (f.testFlag(QNetworkInterface::IsUp) && f.testFlag(QNetworkInterface::IsRunning) &&
            !f.testFlag(QNetworkInterface::IsLoopBack))
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Start-up, the open store.

void TFrmWebSync::IniciaTransmisor() {
    if (m_iniciado)
        return;
    // Set before the work, not after it: a message handled while a box below is open would
    // otherwise pass the check in Mensaje and begin a second start-up. It also means that a
    // start-up cut short by an exception is not tried again.
    m_iniciado = true;
    // 1.
    if (const QScreen* pantalla = screen())
        move(pantalla->availableGeometry().center() - rect().center());
    // The day of the start, fixed here; RutaLog works out the current day on each call instead.
    m_sufijoDia = QDate::currentDate().toString(QStringLiteral("-dd-MM-yyyy"));
    // 2.
    if (!BorraTemporales(QDir::tempPath() + QStringLiteral("/StoreAdmin/WebSync")))
        sa::ui::showInformation(QStringLiteral(
            "Algunas tablas se encuentran bloqueadas\r\nPor favor reinicie y ejecute la utileria "
            "Control de Archivos en el menu Utilerías/Control de Archivos de Varo Comercio "
            "Electronico"));
    // 3.
    try {
        if (ConfiguracionWebSync::ExisteLlave()) {
            const std::optional<bool> monitorea =
                ConfiguracionWebSync::LeeBool("monitorea_pedidos");
            const std::optional<bool> avance = ConfiguracionWebSync::LeeBool("mostrar_avance");
            // The two flags count as a pair. If either is missing or not a number, both are
            // rewritten: a stored monitorea_pedidos of 1 beside a missing mostrar_avance becomes
            // 0, and the monitor starts switched off.
            if (monitorea && avance) {
                m_monitoreando = *monitorea;
                m_mostrarAvance = *avance;
            } else {
                ConfiguracionWebSync::GrabaBool("monitorea_pedidos", false);
                ConfiguracionWebSync::GrabaBool("mostrar_avance", true);
                m_monitoreando = false;
                m_mostrarAvance = true;
            }
        } else {
            ConfiguracionWebSync::EscribeValoresIniciales();
            m_monitoreando = false;
            m_mostrarAvance = true;
        }
    } catch (const std::exception& e) {
        EscribeLog(kTextoLlaveRegistro + QString::fromUtf8(e.what()));
    }
    // The monitor's settings as stored, its interval among them.
    try {
        m_ajustes = ConfiguracionWebSync::LeeAjustes();
    } catch (const std::exception& e) {
        EscribeLog(kTextoLlaveRegistro + QString::fromUtf8(e.what()));
    }
    // LeeAjustes has read these two again by itself; the values settled above take precedence, so
    // that m_ajustes agrees with the members the rest of the form uses.
    m_ajustes.monitorea = m_monitoreando;
    m_ajustes.mostrarAvance = m_mostrarAvance;
    m_timer1->setInterval(m_ajustes.intervaloMs());
    // 4.
    LeeDatosTienda();
    // 5.
    m_progreso->memoTrans()->clear();
    // Has to follow step 4. RutaLog needs the shared record, and the folder may come from the
    // store's row; with no store known the path is empty and the memo stays blank. Otherwise
    // today's log is loaded, so a restart during the day keeps its earlier lines in view.
    if (const QString ruta = RutaLog(); !ruta.isEmpty()) {
        QFile log(ruta);
        if (log.open(QIODevice::ReadOnly))
            m_progreso->CargaMemo(QString::fromUtf8(log.readAll()));
    }
    // 6.
    m_transmitiendo = false;
    const bool icono = LeeGrabaBandera(QString::fromLatin1(kBanderaWebSync), kModoLee, false);
    // Comes after step 4 because enLinea looks at m_servcomm, and before muestraIcono so that the
    // icon appears with the right picture.
    m_tray->SetIcon(iconoWebSync(enLinea()));
    if (icono)
        muestraIcono(true);
    // 7. The window is in slot 2 since the form was made.
    CargaLibreriaTransmision();
}

void TFrmWebSync::TiendaAbierta() {
    // Refreshes the record first, since what follows depends on which store it names. Without a
    // StoreAdmin window only the icon changes, to the offline picture. While a transmission runs,
    // the buttons, the timer and the monitor flag are left to that run, but the store's data is
    // read again all the same.
    LeeMemoriaCompartida();
    if (m_ventanaStoreAdmin) {
        if (!m_transmitiendo) {
            habilitaTransmision(true);
            m_timer1->start();
            try {
                // The stored setting decides again at each opening, since TiendaCerrada put the
                // flag down. A value that is missing or cannot be read counts as off. The timer
                // above is started in either case.
                m_monitoreando = ConfiguracionWebSync::LeeBool("monitorea_pedidos").value_or(false);
            } catch (const std::exception&) {
                m_monitoreando = false;
            }
        }
        m_lblUrl->setEnabled(true);
        // Must come before the next two lines: it fills m_servcomm, which enLinea examines, and
        // m_puerto, which decides whether the query button is enabled.
        LeeDatosTienda();
        m_tray->SetIcon(iconoWebSync(enLinea()));
        m_btnComprobar->setEnabled(m_puerto != u"11004");
    } else {
        m_tray->SetIcon(iconoWebSync(false));
    }
    if (m_tray->Shown())
        m_tray->UpdateIcon();
}

// Undoes what TiendaAbierta enabled and empties what is shown. The values taken from the store's
// row stay in their members until the next LeeDatosTienda; olvidaDatosTienda is the method that
// drops those as well.
void TFrmWebSync::TiendaCerrada() {
    habilitaTransmision(false);
    m_btnComprobar->setEnabled(false);
    for (QLineEdit* caja : {m_txtClaveT, m_txtNombreT})
        ponTexto(caja, QString());
    m_lblDireccion->clear();
    m_lblUrl->clear();
    m_lblUrl->setToolTip(QString());
    m_lblUrl->setEnabled(false);
    ponMensaje(QString());
    m_monitoreando = false;
    // Tells a poll started by the query button that the flag was changed on purpose, so its
    // handler does not switch the monitor back on for a closed store.
    ++m_cambiosMonitoreo;
    m_timer1->stop();
}

// Keeps each button in step with its tray entry. Because aplicaAjustes takes an enabled
// m_btnSincronizar as leave to monitor, a false here also keeps the monitor from being switched on
// through the settings.
void TFrmWebSync::habilitaTransmision(bool habilitado) {
    m_transmitir1->setEnabled(habilitado);
    m_configurar1->setEnabled(habilitado);
    m_btnSincronizar->setEnabled(habilitado);
    m_btnConfigurar->setEnabled(habilitado);
}

// Takes a copy of the shared record. The folder methods, the queries and the log path work from
// this copy, so a store changed by StoreAdmin has no effect on them until the next call.
void TFrmWebSync::LeeMemoriaCompartida() {
    m_ventanaStoreAdmin = m_handles->window(Program::StoreAdmin);
    *m_registro = m_memoria->read();
}

// Folder of the TIENDAS table, the list of stores, as opposed to the folder of one store.
// StoreAdmin's program folder comes first; before the shared record has one, the folder given to
// the constructor serves.
QString TFrmWebSync::carpetaTiendas() const {
    QString base = QString::fromStdString(m_registro->programFolder);
    if (base.isEmpty())
        base = m_carpetaPrograma;
    return sa::win::resolvedNoCase(sa::win::withTrailingSlashQ(base) + QStringLiteral("tiendas"));
}

QString TFrmWebSync::carpetaPropia() const {
    // DIR_LOCAL is good only for the store it was read for. If the record has moved from store 3
    // to store 4 and the row of 4 is not read yet, the answer is empty and the callers build the
    // folder from the number.
    if (m_dirLocalDe != m_registro->storeNumber)
        return {};
    QString carpeta = sa::win::normalizedPath(m_dirLocal.trimmed());
    // The loop stops at one character, so the root "/" is not cut down to nothing.
    while (carpeta.size() > 1 && carpeta.endsWith(u'/'))
        carpeta.chop(1);
    return carpeta.isEmpty() ? QString() : sa::win::resolvedNoCase(carpeta);
}

QString TFrmWebSync::carpetaTienda() const {
    // The store's own folder once its row is read: the example store lives in
    // "TiendaEjemplo", not in the folder its number would name.
    if (const QString propia = carpetaPropia(); !propia.isEmpty())
        return propia;
    // Until the row is read the folder follows from the number: store 7 is "tienda7" inside the
    // stores' folder.
    return sa::win::resolvedNoCase(carpetaTiendas() + QStringLiteral("/tienda") +
                                   QString::number(m_registro->storeNumber));
}

// Agrees with carpetaTienda once the store's row is read. Before that it starts from the stores
// folder named in the shared record and not from the program folder, so the two can then differ.
QString TFrmWebSync::carpetaBloqueo() const {
    if (const QString propia = carpetaPropia(); !propia.isEmpty())
        return propia;
    return sa::win::resolvedNoCase(
        sa::win::withTrailingSlashQ(QString::fromStdString(m_registro->storesFolder)) +
        QStringLiteral("tienda") + QString::number(m_registro->storeNumber));
}

// Returns the open store's row as texts under upper-case column names, which lets LeeDatosTienda
// ask for "CVE_TIENDA" whatever case the table uses. Nulls become empty texts. No such row gives
// an empty map, while a failed read throws, and the caller treats the two differently. The session
// is declared before the query so that it outlives it.
QVariantMap TFrmWebSync::leeFila(const QString& prefijo) {
    QVariantMap fila;
    SesionPrivada sesion(prefijo);
    tabledb::Query q(sesion.abre(carpetaTiendas()),
                     QStringLiteral("select * from TIENDAS where CVE_TIENDA = :n"));
    q.bind(QStringLiteral("n"), m_registro->storeNumber);
    q.open();
    if (q.isEmpty())
        return fila;
    for (const QString& columna : q.columnNames()) {
        const tabledb::Field campo = q.field(columna);
        fila.insert(columna.toUpper(),
                    campo.type() == tabledb::FieldType::Boolean
                        ? QVariant(textoCampo(campo))
                        : QVariant(campo.isNull() ? QString() : campo.asString()));
    }
    return fila;
}

void TFrmWebSync::escribeFila(const QString& prefijo, const QVariantMap& valores) {
    SesionPrivada sesion(prefijo);
    tabledb::Database& bd = sesion.abre(carpetaTiendas());
    tabledb::Table tiendas(bd, QStringLiteral("TIENDAS"));
    tiendas.open();
    // A store without a row is left without one: the values are dropped and no row is added. When
    // there is a row, the new values go in between edit and post, so an exception from setValue
    // leaves before the post.
    if (!tiendas.findKey({m_registro->storeNumber}))
        return;
    tiendas.edit();
    for (auto i = valores.cbegin(); i != valores.cend(); ++i)
        tiendas.setValue(i.key(), i.value());
    tiendas.post();
}

// Works in three steps, each needing the one before: the shared record names the store, its
// TIENDAS row gives keys, address and folder, and that folder holds the MONEDAS table for the
// currency. Only a failed read of the row is shown to the user; a failed currency query is logged
// and the store remains usable.
void TFrmWebSync::LeeDatosTienda() {
    // 1.
    LeeMemoriaCompartida();
    if (m_registro->storesFolder.empty())
        return;
    // 2.
    QVariantMap fila;
    try {
        fila = leeFila(QStringLiteral("Pq"));
    } catch (const std::exception& e) {
        EscribeLog(QStringLiteral("Error al ejecutar consulta. ") + QString::fromUtf8(e.what()));
        // What was read before is another moment's, maybe another store's: none of it is
        // shown or used, and the user is told.
        olvidaDatosTienda();
        ponMensaje(kTextoDatosIlegibles);
        sa::ui::showError(kTextoDatosIlegibles);
        return;
    }
    if (fila.isEmpty())
        return;
    const auto texto = [&](const char* campo) {
        return fila.value(QLatin1String(campo)).toString();
    };
    // A password that cannot be decoded becomes an empty one, so that it does not cost the rest of
    // the row, whose fields are still read below.
    const auto descifra = [&](const char* campo) {
        try {
            return CodificaContrasena(texto(campo), ModoContrasena::Decodifica);
        } catch (const std::exception&) {
            return QString();
        }
    };
    m_contrasena.clave = texto("CVE_ASOCIADO");
    m_contrasena.contrasena = descifra("CONTRASENA");
    m_contrasena.contrasenaNueva = descifra("CONTRASENA_NUEVA");
    m_servcomm = texto("SERVCOMM");
    m_puerto = texto("PUERTO");
    m_moneda = texto("CVE_MONEDA");
    m_cveTienda = texto("CVE_TIENDA");
    m_nombreTienda = texto("NOMBRE_TIENDA");
    m_dirLocal = texto("DIR_LOCAL");
    // Set together with m_dirLocal, to tie the folder to its store. From here on carpetaTienda
    // answers with the store's own folder, which the currency query below already relies on.
    m_dirLocalDe = m_registro->storeNumber;
    ponTexto(m_txtClaveT, m_cveTienda);
    ponTexto(m_txtNombreT, m_nombreTienda);
    // The last result belongs to one store. Reading store 3 again keeps its message; reading store
    // 4 after it clears the line.
    if (m_mensajeDe != m_cveTienda)
        ponMensaje(QString());
    m_lblDireccion->setText(QStringLiteral("Dirección de su tienda virtual  :"));
    // The example store is not transmitted: its address is the service's example store,
    // as the store list shows it.
    QString url = sa::storeadmin::DireccionWebTienda(texto("SERVIDOR"));
    if (url.isEmpty() && m_cveTienda.trimmed() == u"0")
        url = sa::storeadmin::StoreAdminIni(m_carpetaPrograma).TiendaEjemplo();
    m_lblUrl->setText(url);
    m_lblUrl->setToolTip(m_lblUrl->text());
    // 3.
    try {
        SesionPrivada sesion(QStringLiteral("tmp") + QString::number(m_registro->storeNumber) +
                             QStringLiteral("Consulta"));
        tabledb::Query q(sesion.abre(carpetaTienda()),
                         QStringLiteral("select DESCR, SIMBOLO from MONEDAS where NUM_MONED = :m"));
        q.bind(QStringLiteral("m"), m_moneda);
        q.open();
        // The test comes before the fields because there is no row to read them from otherwise; a
        // currency missing from the table leaves both texts empty instead of showing those of an
        // earlier one.
        m_simbolo = q.isEmpty() ? QString() : q.field(QStringLiteral("SIMBOLO")).asString();
        m_descMoneda = q.isEmpty() ? QString() : q.field(QStringLiteral("DESCR")).asString();
    } catch (const std::exception& e) {
        EscribeLog(QStringLiteral("Error al ejecutar consulta. ") + QString::fromUtf8(e.what()));
    }
}

// Runs the text as given and returns the row it opens on, one "column=value" line each: columns A
// with 1 and B with null give "A=1", CR LF, "B=", CR LF. Further rows are not read. An empty
// answer therefore means no row, and a caller must be ready for an exception when the query fails.
QString TFrmWebSync::ConsultaBD(const QString& carpeta, const QString& consulta) {
    try {
        QString c = carpeta.trimmed();
        // Trailing separators of either kind are cut, for callers that pass a folder ending in
        // one; a lone "/" is kept.
        while (c.size() > 1 && (c.endsWith(u'\\') || c.endsWith(u'/')))
            c.chop(1);
        SesionPrivada sesion(QStringLiteral("tmp") + QString::number(m_registro->storeNumber) +
                             QStringLiteral("Consulta"));
        tabledb::Query q(sesion.abre(sa::win::resolvedNoCase(c)), consulta);
        q.open();
        QString r;
        if (q.isEmpty())
            return r;
        for (const QString& columna : q.columnNames())
            r += columna + u'=' + textoCampo(q.field(columna)) + QStringLiteral("\r\n");
        return r;
    } catch (const std::exception& e) {
        // Logged, and still a failure: an answer read from nothing would pass for "no
        // such row".
        EscribeLog(QStringLiteral("Error al ejecutar consulta. ") + QString::fromUtf8(e.what()));
        throw;
    }
}

// Unlike ConsultaBD it does not let a failure out: the error goes to the log and the answer is
// false, so a caller that cares has to test it. Values are bound by name, so a quote inside a text
// needs no escaping in the statement. A true says that the statement ran, not that it touched a
// row.
bool TFrmWebSync::EjecutaSentencia(const QString& carpeta, const QString& sentencia,
                                   const QVariantMap& valores) {
    try {
        SesionPrivada sesion(QStringLiteral("tmp") + QString::number(m_registro->storeNumber) +
                             QStringLiteral("Consulta"));
        tabledb::Query q(sesion.abre(sa::win::resolvedNoCase(carpeta.trimmed())), sentencia);
        for (auto i = valores.cbegin(); i != valores.cend(); ++i)
            q.bind(i.key(), i.value());
        q.exec();
        return true;
    } catch (const std::exception& e) {
        EscribeLog(QStringLiteral("Error al ejecutar consulta. ") + QString::fromUtf8(e.what()));
        return false;
    }
}

bool TFrmWebSync::BorraTemporales(const QString& carpeta) {
    QDir dir(carpeta);
    // A folder that was never created has nothing to delete and counts as success, so a first
    // start brings up no warning.
    if (!dir.exists())
        return true;
    bool todo = true;
    for (const QFileInfo& f :
         dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        if (f.isDir() && !f.isSymLink())
            todo = QDir(f.filePath()).removeRecursively() && todo;
        else
            todo = QFile::remove(f.filePath()) && todo;
    }
    return todo;
}

// Zero alone does not mean that no store is open, because the example store has that number; only
// an empty stores folder beside it gives the empty path. The day is taken at each call, so a
// process that runs past midnight goes on in a new file.
QString TFrmWebSync::RutaLog() const {
    if (m_registro->storesFolder.empty() && m_registro->storeNumber == 0)
        return QString();
    return carpetaTienda() + QStringLiteral("/log/transmision") +
           QDate::currentDate().toString(QStringLiteral("-dd-MM-yyyy")) + QStringLiteral(".log");
}

// The block serves both ways: it carries the folders to ObtenResultados, and the text to show is
// then read from it under "mensaje". ponMensaje ties that text to the present store.
void TFrmWebSync::MuestraResultados() {
    webstore::Bloque b;
    b.set(QStringLiteral("ConEncabezado"), QStringLiteral("1"));
    b.set(QStringLiteral("netdir"), QString::fromStdString(m_registro->storesFolder));
    b.set(QStringLiteral("dirLocal"), carpetaTienda());
    ObtenResultados(b);
    ponMensaje(b.value(QStringLiteral("mensaje")));
}

// Drops all that came from a store's row, so that one store's password or address is not used for
// another. pendiente and saltaSiguiente are carried across: the callback given to the progress
// window reads pendiente after CambiarContrasena returns, and a failed read in between must not
// alter its answer.
void TFrmWebSync::olvidaDatosTienda() {
    const bool pendiente = m_contrasena.pendiente;
    const bool saltaSiguiente = m_contrasena.saltaSiguiente;
    m_contrasena = EstadoContrasena();
    m_contrasena.pendiente = pendiente;
    m_contrasena.saltaSiguiente = saltaSiguiente;
    for (QString* dato : {&m_servcomm, &m_puerto, &m_moneda, &m_cveTienda, &m_nombreTienda,
                          &m_dirLocal, &m_simbolo, &m_descMoneda})
        dato->clear();
    // A value no store has; 0 would match the example store. carpetaPropia then answers empty and
    // the folders are built from the number again.
    m_dirLocalDe = -1;
    for (QLineEdit* caja : {m_txtClaveT, m_txtNombreT})
        ponTexto(caja, QString());
    m_lblDireccion->clear();
    m_lblUrl->clear();
    m_lblUrl->setToolTip(QString());
}

// Remembers whose message is shown, for the check in LeeDatosTienda. After olvidaDatosTienda there
// is no store key, so the notice of unreadable data belongs to no store, and the next row read
// with success clears it.
void TFrmWebSync::ponMensaje(const QString& mensaje) {
    m_lblMensaje->setText(mensaje);
    m_lblMensaje->setToolTip(mensaje);
    m_mensajeDe = mensaje.isEmpty() ? QString() : m_cveTienda;
}

// Reports no failure of its own, as it is called from catch blocks: with no store known, or a file
// that does not open, the text is dropped. Path and file are taken anew each time, so a change of
// store or of day applies from the next text on. The folder is made when missing, since a new
// store may have no log folder yet.
void TFrmWebSync::EscribeLog(const QString& texto) {
    const QString ruta = RutaLog();
    if (ruta.isEmpty())
        return;
    QDir().mkpath(QFileInfo(ruta).path());
    QFile log(ruta);
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append))
        return;  // the line is lost, as the Part says
    log.write(texto.toUtf8());
}

// Deletes the transmission logs of all days, today's included, and leaves other files in the
// folder alone. It goes on after a file that cannot be deleted and then answers false; a missing
// folder is a success.
bool TFrmWebSync::borraRegistros() {
    QDir log(sa::win::resolvedNoCase(carpetaTienda() + QStringLiteral("/log")));
    if (!log.exists())
        return true;
    // The name is matched without regard to case, as the file system of the system did.
    log.setNameFilters({QStringLiteral("transmision*.log")});
    bool todos = true;
    for (const QFileInfo& f : log.entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        todos = QFile::remove(f.filePath()) && todos;
    return todos;
}

// Called last in the start-up because programFolder comes from the record that LeeDatosTienda has
// read. A failed load goes to the log and the window works on without the library, which is why
// its users ask Cargada first.
void TFrmWebSync::CargaLibreriaTransmision() {
    QString base = QString::fromStdString(m_registro->programFolder);
    if (base.isEmpty())
        base = sa::win::withTrailingSlashQ(m_carpetaPrograma);
    try {
        m_libreria.Carga(base);
    } catch (const std::exception& e) {
        EscribeLog(QStringLiteral("Error: al cargar la librería WebSync.dll. ") +
                   QString::fromUtf8(e.what()));
    }
}

// ---------------------------------------------------------------------------
// The window.

void TFrmWebSync::VerInformacion() {
    // An open password dialog comes first: it is raised in place of this window, which would
    // otherwise cover the box waiting for an answer.
    if (m_dlgContrasena->isVisible()) {
        m_dlgContrasena->raise();
        m_dlgContrasena->activateWindow();
        return;
    }
    show();
    // Clears only the minimized bit and keeps the other states; show alone would leave a minimized
    // window minimized.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

// exec handles events until the dialog closes, so a second request can arrive while the first is
// still inside it; that one only raises the dialog. The main window is shown first because the
// dialog is centred on its frame, and adjustSize precedes move because the centring uses the final
// size.
void TFrmWebSync::Configurar() {
    if (m_configurar->isVisible()) {
        m_configurar->raise();
        m_configurar->activateWindow();
        return;
    }
    VerInformacion();
    m_configurar->adjustSize();
    m_configurar->move(frameGeometry().center() - m_configurar->rect().center());
    m_configurar->exec();
}

// The entry for the settings dialog; the method with the lower-case initial does the work. During
// a transmission only the latest settings are kept, a second acceptance replacing the first.
void TFrmWebSync::AplicaAjustes(const AjustesWebSync& ajustes) {
    if (m_transmitiendo) {
        // The run stopped the timer and restores it at its end; the new settings are
        // applied then, instead of switching the monitor off for good.
        m_ajustesPendientes = ajustes;
        return;
    }
    aplicaAjustes(ajustes, true);
}

// With sondea false the settings are applied without polling at once. The counter goes up before
// anything else can poll, so a query button poll still under way leaves the flag as it is set
// here.
void TFrmWebSync::aplicaAjustes(const AjustesWebSync& ajustes, bool sondea) {
    m_ajustes = ajustes;
    m_mostrarAvance = ajustes.mostrarAvance;
    ++m_cambiosMonitoreo;
    // The setting alone is not enough: with transmission disabled, as after TiendaCerrada, the
    // other branch is taken and the monitor stays off even if the settings ask for it.
    if (ajustes.monitorea && m_btnSincronizar->isEnabled()) {
        // Watching switched on: the open store is read again first.
        if (!m_monitoreando)
            TiendaAbierta();
        m_timer1->setInterval(ajustes.intervaloMs());
        // Has to stay after TiendaAbierta, which overwrites the flag with the registry's value,
        // and before the poll, which is to run with the monitor on.
        m_monitoreando = true;
        if (sondea)
            Timer1Timer();
    } else {
        // The timer is not touched here; the flag, the field and the tray tip are what change.
        m_monitoreando = false;
        m_txtMonitoreo->setText(kDesactivado);
        m_txtMonitoreo->setToolTip(QString());
        m_tray->SetTip(QStringLiteral("Sincronizador WEB "));
        if (m_tray->Shown())
            m_tray->UpdateIcon();
    }
}

// Removes the icon and clears the slot before the event loop ends, so that neither the tray nor
// another program still points to a window on its way out. Together with WM_TERMINAR, which leads
// here, this is how the program is left; closing the window does not do it.
void TFrmWebSync::Salir() {
    m_timer1->stop();
    if (m_tray->Shown())
        m_tray->DeleteIcon();
    m_handles->clearOwnSlot(Program::WebSync);
    QCoreApplication::quit();
}

void TFrmWebSync::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The pointer is tested because the dialog is made late in the constructor. A visible password
    // dialog is put back in front each time this window appears over it.
    if (m_dlgContrasena && m_dlgContrasena->isVisible())
        m_dlgContrasena->raise();
}

void TFrmWebSync::closeEvent(QCloseEvent* event) {
    // The event is refused so that Qt does not close the window; it is only hidden, and the
    // transmitter keeps working behind the tray icon.
    event->ignore();
    hide();
}

// Escape reaches a QDialog as reject, so it is made to do the same as the close button.
void TFrmWebSync::reject() {
    hide();
}

// F1 is used up here. Other keys must go on to QDialog, which turns Escape into reject.
void TFrmWebSync::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        sa::ui::AbreAyuda(sa::ui::kMainHelpFile, kAyudaWebSync);
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace sa::websync
