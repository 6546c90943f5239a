#include "FPrincipal.h"

#include "FAcceso.h"
#include "InstanciaUnica.h"
#include "Launch.h"
#include "MessageService.h"
#include "Messages.h"
#include "Perfiles.h"
#include "QtPaths.h"
#include "RegistroStoreAdmin.h"
#include "StoreAdminIni.h"
#include "TableDb.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>
#include <QThread>

#include <unistd.h>

namespace sa::storeadmin {
namespace {

const QString kTitulo = QStringLiteral("TOLVANE Mercalo Comercio Electrónico");
// The store the shell opens until the open-store dialog chooses one.
constexpr int kTiendaEjemplo = 0;

std::uint32_t procesoPropio() {
    return static_cast<std::uint32_t>(::getpid());
}

QLabel* panel(QStatusBar* barra, int proporcion) {
    auto* etiqueta = new QLabel(barra);
    etiqueta->setMinimumWidth(40);
    barra->addWidget(etiqueta, proporcion);
    return etiqueta;
}

}  // namespace

TfrmPrincipal::TfrmPrincipal(TdtmPrincipal& dtm, const QString& carpetaPrograma, QWidget* parent)
    : QMainWindow(parent), m_dtm(dtm), m_carpetaPrograma(carpetaPrograma) {
    setObjectName(QStringLiteral("frmPrincipal"));
    resize(739, 462);
    auto* fondo = new QWidget(this);
    fondo->setObjectName(QStringLiteral("pgTiendaActual"));
    setCentralWidget(fondo);
    // Status panels: the hint (40 %), ErpSync's and WebSync's status, the user.
    QStatusBar* barra = statusBar();
    barra->setObjectName(QStringLiteral("StatusBar1"));
    m_panelAyuda = panel(barra, 2);
    m_panelErpSync = panel(barra, 1);
    m_panelWebSync = panel(barra, 1);
    m_panelUsuario = panel(barra, 1);
    m_panelUsuario->setText(QStringLiteral("Usuario:"));

    m_memoria.writeMainWindowCreated();
    HabilitaAcciones(false);
}

TfrmPrincipal::~TfrmPrincipal() {
    if (auto* endpoint = sa::win::MessageEndpoint::instance();
        endpoint && endpoint->hasWindow(sa::win::kMainWindow))
        endpoint->unregisterWindow(
            sa::win::makeWindowHandle(procesoPropio(), sa::win::kMainWindow));
}

std::int64_t TfrmPrincipal::EnviaMensaje(std::uint32_t mensaje, std::uint64_t wParam,
                                         std::int64_t lParam) {
    return Mensaje({mensaje, wParam, lParam});
}

void TfrmPrincipal::PublicaMensaje(std::uint32_t mensaje, std::uint64_t wParam,
                                   std::int64_t lParam) {
    QMetaObject::invokeMethod(
        this,
        [this, mensaje, wParam, lParam] {
            Mensaje({mensaje, wParam, lParam});
        },
        Qt::QueuedConnection);
}

void TfrmPrincipal::PonTitulo(const QString& titulo) {
    setWindowTitle(titulo);
    PonTituloAplicacion(titulo);
}

std::int64_t TfrmPrincipal::Mensaje(const sa::win::Message& m) {
    if (AtiendeActivacion(*this, m))
        return 0;
    switch (m.message) {
        case WM_ABRIR_TIENDA:
            actTiendaAbrirExecute();
            break;
        case WM_TIENDA_CONECTADA:
            TiendaConectada(static_cast<int>(m.wParam));
            break;
        case WM_CERRAR_TIENDA:
            actCerrarTiendaExecute();
            break;
        default:
            break;
    }
    return 0;
}

void TfrmPrincipal::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!m_mostrada) {
        m_mostrada = true;
        FormShow();
    }
}

void TfrmPrincipal::FormShow() {
    m_handles.setOwnSlot(Program::StoreAdmin, procesoPropio());
    if (auto* endpoint = sa::win::MessageEndpoint::instance())
        endpoint->registerWindow(sa::win::kMainWindow,
                                 [this](const sa::win::Message& m) { return Mensaje(m); });
    PublicaMensaje(WM_ABRIR_TIENDA, 0, 0);
    IniciaProgramas();
}

void TfrmPrincipal::IniciaProgramas() {
    const struct {
        const char* programa;
        QStringList argumentos;
    } programas[] = {
        {"SuiteNotice", {QStringLiteral("merc1_50.ver")}}, {"ErpSync", {}}, {"WebSync", {}}};
    for (const auto& p : programas) {
        const QString ruta =
            sa::win::resolvedNoCase(m_carpetaPrograma + u'/' + QString::fromLatin1(p.programa));
        if (!QFileInfo(ruta).isExecutable())
            continue;
        try {
            sa::win::startProgram(sa::win::toStdString(ruta), p.argumentos);
        } catch (const std::exception&) {
            // A companion that cannot be started is left out.
        }
    }
}

void TfrmPrincipal::HabilitaAcciones(bool tiendaAbierta) {
    centralWidget()->setVisible(tiendaAbierta);
    if (!tiendaAbierta) {
        PonTitulo(kTitulo);
        m_tiendaAbierta = false;
    }
}

void TfrmPrincipal::actTiendaAbrirExecute() {
    actCerrarTiendaExecute();
    const int n = kTiendaEjemplo;
    try {
        sa::tabledb::Table& tiendas = m_dtm.tblTienda();
        if (!tiendas.isOpen())
            tiendas.open();
        if (!tiendas.findKey({n}))
            return;

        m_dtm.AbreUsuarios();
        sa::tabledb::Table& usuarios = m_dtm.tblUsuarios();
        TfrmAcceso acceso(usuarios, n, this);
        if (acceso.exec() != QDialog::Accepted) {
            m_tiendaAbierta = false;
            sa::ui::showInformation(
                QStringLiteral("Para abrir una tienda es necesario introducir\r\nuna clave de "
                               "usuario y contraseña válidos."));
            return;
        }
        AsignaTablaPerfiles(&usuarios);
        LeePerfiles(acceso.Usuario());
        if (usuarios.findKey({acceso.Usuario()}))
            m_panelUsuario->setText(QStringLiteral("Usuario: ") +
                                    usuarios.field(QStringLiteral("CLAVEACCESO")).asString());
        StoreAdminIni(m_carpetaPrograma).AbreEnUso(n);
        RegistroInstalacion(m_carpetaPrograma).SetTiendaActiva(n);
        m_tiendaAbierta = true;
        m_dtm.CreandoTienda = false;
        try {
            m_dtm.AbreTienda(n);
        } catch (...) {
            // The store stayed closed: nothing may count it as open.
            StoreAdminIni(m_carpetaPrograma).CierraEnUso(n);
            RegistroInstalacion(m_carpetaPrograma).CierraTiendaActiva();
            throw;
        }
    } catch (const ErrorPrincipal& e) {
        m_tiendaAbierta = false;
        sa::ui::showError(e.Mensaje());
    } catch (const std::exception& e) {
        m_tiendaAbierta = false;
        sa::ui::showError(QString::fromUtf8(e.what()));
    }
}

void TfrmPrincipal::TiendaConectada(int tienda) {
    if (tienda != m_dtm.TiendaActual())
        return;
    ConnectedStore conectada;
    conectada.storeNumber = tienda;
    conectada.storesFolder = sa::win::toStdString(m_dtm.DirRegistro());
    conectada.privateFolder = sa::win::toStdString(m_dtm.DirPrivado());
    conectada.registrySession = "Sesion15";
    conectada.registryDatabase = "Ventas15";
    conectada.storeDatabase = "Ventas15Tiendas";
    conectada.programFolder = sa::win::toStdString(sa::win::withTrailingSlashQ(m_carpetaPrograma));
    try {
        m_memoria.writeStoreConnected(conectada);
    } catch (const ESharedMemory& e) {
        sa::ui::showError(QString::fromUtf8(e.what()));
    }
    HabilitaAcciones(true);
}

void TfrmPrincipal::actCerrarTiendaExecute() {
    const int tienda = m_dtm.TiendaActual();
    if (tienda < 0)
        return;
    try {
        StoreAdminIni(m_carpetaPrograma).CierraEnUso(tienda);
        RegistroInstalacion(m_carpetaPrograma).CierraTiendaActiva();
    } catch (const std::exception& e) {
        sa::ui::showError(QString::fromUtf8(e.what()));
    }
    m_memoria.writeStoreClosed();
    for (Program companion : {Program::ErpSync, Program::WebSync})
        if (const auto ventana = m_handles.window(companion))
            sa::win::postMessage(ventana, WM_TIENDA_CERRADA);
    m_dtm.AbreTienda(-1);
    HabilitaAcciones(false);
    m_panelUsuario->setText(QStringLiteral("Usuario:"));
}

void TfrmPrincipal::FormCloseQuery() {
    for (Program companion : {Program::ErpSync, Program::WebSync})
        if (const auto ventana = m_handles.window(companion))
            sa::win::sendMessage(ventana, WM_TERMINAR);
    QApplication::processEvents();
    QThread::msleep(500);
    actCerrarTiendaExecute();
}

void TfrmPrincipal::closeEvent(QCloseEvent* event) {
    FormCloseQuery();
    event->accept();
}

}  // namespace sa::storeadmin
