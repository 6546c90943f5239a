/*
 * Runs the one window of the synchronizer as a small state machine driven by window messages.
 * Mensaje receives them, from StoreAdmin or posted by the form to itself, and opens a store,
 * closes it, or passes the request to the run controller. abreTienda reads the shared open-store
 * record, finds that store's row and builds session, databases, ERP object and tables in that
 * order; CierraTienda takes them down again and also serves as the clean-up of a failed opening.
 * m_tienda, m_abriendo and m_sincronizarPendiente decide what a message may do. The controller
 * sees the form only through the callbacks set up in construyeControles.
 */
#include "sincronizador/Form1.h"

#include "changelog/MBitacora.h"
#include "ipc/Messages.h"
#include "ipc/SharedRecords.h"
#include "messages/MessageService.h"
#include "principal/MEliminacion.h"
#include "settings/StoreAdminIni.h"
#include "settings/StoreAdminRegistry.h"
#include "sincronizador/IconosSincronizador.h"
#include "tabledb/TableDb.h"
#include "ui/Help.h"
#include "utils/DefinesMerc.h"
#include "winqt/QtPaths.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <unistd.h>

namespace sa::erpsync {

using namespace sa::storeadmin;
using sa::tabledb::Database;
using sa::tabledb::Table;

namespace {

// One list row per name, in this order. The row position is not the code that muestraError takes:
// "Clientes" is row 0 here but code 3 there.
const char* const kListaArchivos[] = {"Clientes",
                                      "Inventarios",
                                      "Líneas de inventarios",
                                      "Monedas",
                                      "Pedidos",
                                      "Políticas",
                                      "Conceptos CxC",
                                      "Vendedores",
                                      "Esquema Impuestos",
                                      "Descripcion Impuestos"};

// The three failures of an opening that the user is told about.
class AperturaError : public sa::UserError {
public:
    using sa::UserError::UserError;
};

// The opening of a store linked to no ERP, which ends quietly.
class SinErp : public sa::Error {
public:
    // This text is not shown: abreTienda's catch recognises the type and opens neither the window
    // nor a box.
    SinErp() : sa::Error("the store is linked to no ERP") {}
};

// Brings a folder from the stores table to the form Qt expects: " C:\Varo\Datos " becomes
// "C:/Varo/Datos". A trailing slash stays.
QString ruta(const QString& valor) {
    QString r = valor.trimmed();
    r.replace(u'\\', u'/');
    return r;
}

// "/datos//" becomes "/datos", while a lone "/" is kept because the loop stops at one character.
QString sinBarraFinal(QString r) {
    while (r.size() > 1 && r.endsWith(u'/'))
        r.chop(1);
    return r;
}

// The parent owns the box and deletes it, so callers keep a plain pointer.
QLineEdit* cajaSoloLectura(QWidget* parent) {
    auto* caja = new QLineEdit(parent);
    caja->setReadOnly(true);
    return caja;
}

// The tooltip repeats the text so that a path wider than the fixed-size window can still be read
// whole.
void ponTexto(QLineEdit* caja, const QString& texto) {
    caja->setText(texto);
    caja->setToolTip(texto);
}

}  // namespace

// The controls and the run controller are built before the window is registered, because Mensaje
// and limpiaCajas both use m_corridas.
TForm1::TForm1(const QString& carpetaPrograma, std::unique_ptr<sa::tray::TrayBackend> tray,
               CreaInterfazVaro creaInterfaz, QWidget* parent)
    : QDialog(parent),
      m_carpetaPrograma(carpetaPrograma),
      m_creaInterfaz(std::move(creaInterfaz)),
      m_handles(std::make_unique<HandleTable>()),
      m_memoria(std::make_unique<OpenStoreBlock>()),
      m_tray(std::make_unique<sa::tray::TTrayBarIcon>(std::move(tray))) {
    construyeControles();
    construyeTray();

    // 1. This window in slot 1: StoreAdmin now finds ErpSync running.
    auto* endpoint = sa::win::MessageEndpoint::instance();
    // Without an endpoint no message could reach the form, so construction fails instead of
    // leaving a window that StoreAdmin cannot talk to.
    if (!endpoint)
        throw std::logic_error("ErpSync's window needs the process's message endpoint");
    endpoint->registerWindow(sa::win::kMainWindow,
                             [this](const sa::win::Message& m) { return Mensaje(m); });
    m_handles->setOwnSlot(Program::ErpSync, static_cast<std::uint32_t>(::getpid()));

    // 2. The tray icon when the user's flag asks for it.
    if (LeeGrabaBandera(QString::fromLatin1(kBanderaErpSync), kModoLee, false))
        muestraIcono(true);

    // 3. No store yet. 4. StoreAdmin may have one open already.
    limpiaCajas();
    // The opening goes through the same message that StoreAdmin sends, so Mensaje is its single
    // entry and catches what escapes from it.
    if (m_memoria->read().storeOpen)
        publicaASiMismo(WM_TIENDA_ABIERTA);

    // 5.
    try {
        m_bufferVaro25 = StoreAdminIni(m_carpetaPrograma).BufferVaro25();
    } catch (const std::exception&) {
        // An ini that cannot be read leaves the option off and does not stop the program from
        // starting.
        m_bufferVaro25 = false;
    }
}

// Unregistering comes first: the registered handler captures this form, and a message must not
// reach it while its store is being taken down.
TForm1::~TForm1() {
    if (auto* endpoint = sa::win::MessageEndpoint::instance())
        endpoint->unregisterWindow(sa::win::makeWindowHandle(static_cast<std::uint32_t>(::getpid()),
                                                             sa::win::kMainWindow));
    // An exception that left a destructor would end the process, so failures are swallowed here.
    // Testing m_sesion as well as m_tienda also covers a session that exists without a store
    // number.
    try {
        // After "Salir" the store is closed already and StoreAdmin was told.
        if (m_tienda >= 0 || m_sesion)
            CierraTienda();
    } catch (const std::exception&) {
    }
    // A separate try, so that the slot is emptied even when closing the store has failed.
    try {
        m_handles->clearOwnSlot(Program::ErpSync);
    } catch (const std::exception&) {
    }
}

// The widgets belong to their Qt parents; the members only point at them. The run controller is
// made last because it receives pointers to the finished controls.
void TForm1::construyeControles() {
    setWindowTitle(kCaptionSincronizador);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* principal = new QVBoxLayout(this);

    auto* monitoreo = new QHBoxLayout;
    monitoreo->addWidget(new QLabel(QStringLiteral("Monitoreo"), this));
    m_edtEstado = cajaSoloLectura(this);
    m_edtEstado->setObjectName(QStringLiteral("edtEstado"));
    // This text is also state: Mensaje compares it with kDetenido to decide whether a
    // synchronization can start at once or must wait behind a run.
    m_edtEstado->setText(kDetenido);
    monitoreo->addWidget(m_edtEstado, 1);
    principal->addLayout(monitoreo);

    auto* pestanas = new QTabWidget(this);
    auto* informacion = new QWidget(pestanas);
    auto* rejilla = new QGridLayout(informacion);
    m_edit1 = cajaSoloLectura(informacion);
    m_edit2 = cajaSoloLectura(informacion);
    m_edit3 = cajaSoloLectura(informacion);
    m_edtDirTienda = cajaSoloLectura(informacion);
    const std::pair<const char*, QLineEdit*> filas[] = {{"Clave:", m_edit1},
                                                        {"Nombre:", m_edit2},
                                                        {"Directorio BD Varo:", m_edit3},
                                                        {"Directorio BD tienda:", m_edtDirTienda}};
    int fila = 0;
    for (const auto& [etiqueta, caja] : filas) {
        rejilla->addWidget(new QLabel(QString::fromUtf8(etiqueta), informacion), fila, 0);
        rejilla->addWidget(caja, fila, 1);
        ++fila;
    }
    // After the loop fila is 4, an empty row; giving it the stretch keeps the four filled rows
    // together at the top.
    rejilla->setRowStretch(fila, 1);
    pestanas->addTab(informacion, QStringLiteral("Información de la tienda"));

    m_listView1 = new QTreeWidget(pestanas);
    m_listView1->setObjectName(QStringLiteral("ListView1"));
    m_listView1->setColumnCount(3);
    m_listView1->setHeaderLabels({QStringLiteral("Archivo"), QStringLiteral("Última actualización"),
                                  QStringLiteral("Usuario")});
    m_listView1->setRootIsDecorated(false);
    m_listView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (const char* archivo : kListaArchivos) {
        auto* item = new QTreeWidgetItem(m_listView1, {QString::fromUtf8(archivo)});
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // The boxes are set before itemChanged is connected further down, so filling the list does
        // not call m_corridas, which does not exist yet.
        item->setCheckState(0, Qt::Unchecked);
    }
    m_listView1->header()->resizeSection(0, 170);
    m_listView1->header()->resizeSection(1, 150);
    // The list, like the two buttons below, stays disabled until an opening succeeds or a
    // WM_PERFILES_SINCRONIZACION message enables it.
    m_listView1->setEnabled(false);
    pestanas->addTab(m_listView1, QStringLiteral("Archivos monitoreados en Varo"));
    principal->addWidget(pestanas, 1);
    m_lblResultado = new QLabel(this);
    m_lblResultado->setObjectName(QStringLiteral("lblResultado"));
    m_lblResultado->setWordWrap(true);
    principal->addWidget(m_lblResultado);

    auto* botones = new QHBoxLayout;
    m_btnSincronizar = new QPushButton(QStringLiteral("&Sincronizar"), this);
    m_btnConfig = new QPushButton(QStringLiteral("C&onfigurar..."), this);
    m_button1 = new QPushButton(QStringLiteral("&Cerrar"), this);
    m_btnAyuda = new QPushButton(QStringLiteral("A&yuda"), this);
    for (QPushButton* b : {m_btnSincronizar, m_btnConfig, m_button1, m_btnAyuda}) {
        // In a dialog Qt would otherwise let Enter press one of these buttons, and could start a
        // synchronization by accident.
        b->setAutoDefault(false);
        botones->addWidget(b);
    }
    m_btnSincronizar->setEnabled(false);
    m_btnConfig->setEnabled(false);
    principal->addLayout(botones);

    // The lambdas read m_corridas when the click comes, not now, so connecting before the
    // controller is created is fine.
    connect(m_btnSincronizar, &QPushButton::clicked, this,
            [this] { m_corridas->btnSincronizarClick(); });
    connect(m_btnConfig, &QPushButton::clicked, this, [this] { m_corridas->VerConfig(); });
    connect(m_button1, &QPushButton::clicked, this, [this] { close(); });
    connect(m_btnAyuda, &QPushButton::clicked, this,
            [] { sa::ui::AbreAyuda(sa::ui::kMainHelpFile, kAyudaSincronizador); });

    m_timer1 = new QTimer(this);
    // An interval of 0 would fire on every pass of the event loop. The timer is therefore not
    // started here; abreTienda sets the real interval first.
    m_timer1->setInterval(0);
    connect(m_timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(m_listView1, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item, int columna) {
                // The check box is in column 0; changes to the date and user columns are not
                // choices of the user.
                if (columna == 0)
                    m_corridas->ListView1Change(item);
            });

    // The runs, which reach this form only through these services.
    SyncRunWindow ventana;
    // Each callback reads the member at the moment of the call. The controller thus sees the
    // current store and ERP object even after ConectaVaro has replaced the latter, and should not
    // keep the pointer from erp() across a reconnection.
    ventana.openStore = [this] { return m_tienda; };
    ventana.storeFolder = [this] { return m_dirTienda; };
    ventana.varoBuffer25 = [this] { return m_bufferVaro25; };
    ventana.erp = [this] { return m_interfaz.get(); };
    ventana.connectErp = [this] { return ConectaVaro(); };
    ventana.releaseErp = [this] { m_interfaz.reset(); };
    ventana.closeStore = [this] { CierraTienda(); };
    ventana.writeStatus = [this](const QString& linea) { escribeEstado(linea); };
    ventana.postToStoreAdmin = [this](std::uint32_t message, std::uint64_t wParam,
                                      std::int64_t lParam) {
        publicaAStoreAdmin(message, wParam, lParam);
    };
    ventana.postToSelf = [this](std::uint32_t message, std::uint64_t wParam) {
        publicaASiMismo(message, wParam);
    };
    ventana.handleMessage = [this](const sa::win::Message& message) { Mensaje(message); };
    // Plain pointers without ownership: the widgets and the tray icon remain the form's.
    SyncRunControls controles;
    controles.window = this;
    controles.sets = m_listView1;
    controles.status = m_edtEstado;
    controles.result = m_lblResultado;
    controles.syncButton = m_btnSincronizar;
    controles.configButton = m_btnConfig;
    controles.timer = m_timer1;
    controles.tray = m_tray.get();
    m_corridas =
        std::make_unique<SyncRunController>(m_carpetaPrograma, std::move(ventana), controles);

    // A fixed-size dialog; the focus starts on "Cerrar", not in a read-only box.
    resize(520, 300);
    setFixedSize(size());
    m_button1->setFocus();
}

// Prepares the icon but does not show it; muestraIcono does that when the user's flag or a message
// asks for it.
void TForm1::construyeTray() {
    m_popup = new QMenu(this);
    m_popup->addAction(QStringLiteral("Información"), this, [this] { VerInformacion(); });
    m_popup->addSeparator();
    m_popup->addAction(QStringLiteral("Salir"), this, [this] { Salir1Click(); });
    m_tray->SetTip(kCaptionSincronizador);
    m_tray->SetIcon(iconoSincronizador());
    m_tray->SetAniIconsList(cuadrosSincronizador());
    m_tray->SetPopupMenu(m_popup);
    m_tray->AutoPopup = true;
    m_tray->AutoPopupOn = sa::tray::TMouseButtonStat::bsDown;
    m_tray->OnLDblClk = [this](sa::tray::TrayMessage&, QPoint&) { VerInformacion(); };
    setWindowIcon(iconoSincronizador());
}

// ---------------------------------------------------------------------------
// Messages.

std::int64_t TForm1::Mensaje(const sa::win::Message& m) {
    // The result is 0 for handled, unknown and failed messages alike, so a sender learns nothing
    // from it.
    try {
        switch (m.message) {
            case WM_TIENDA_ABIERTA:
                abreTienda();
                break;
            case WM_TIENDA_CERRADA:
                CierraTienda();
                break;
            case WM_TERMINAR:
                Salir1Click();
                break;
            case WM_SINCRONIZAR:
                // The request is only noted while an opening is in progress; abreTienda posts it
                // again once the store is ready.
                if (m_abriendo) {
                    m_sincronizarPendiente = true;
                } else if (m_tienda < 0) {
                    // With no store open, the opening is asked for first and the request waits in
                    // the flag. The flag also makes a store linked to no ERP report its missing
                    // folder instead of ending quietly. The wParam of the request is not kept: it
                    // comes back later as 0.
                    m_sincronizarPendiente = true;
                    publicaASiMismo(WM_TIENDA_ABIERTA);
                } else if (m_edtEstado->text() == kDetenido) {
                    m_corridas->IniFinSincro(m.wParam);
                } else {
                    // A run is under way: this one follows it.
                    m_corridas->AnotaSolicitud(m.wParam);
                }
                break;
            case WM_PERFILES_SINCRONIZACION:
                m_btnSincronizar->setEnabled(m.wParam != 0);
                // A zero lParam leaves the configuration button and the list as they are; it does
                // not disable them.
                if (m.lParam != 0) {
                    m_btnConfig->setEnabled(true);
                    m_listView1->setEnabled(true);
                }
                break;
            case WM_ICONO_SINCRONIZADOR:
                muestraIcono(m.wParam == 1);
                break;
            case WM_ERROR_SINCRONIZACION:
                // Closing sets m_tienda to -1, so a later WM_SINCRONIZAR goes through a new
                // opening before anything runs.
                VerInformacion();
                muestraError(static_cast<int>(m.wParam));
                CierraTienda();
                break;
            case WM_CONFIGURAR_SINCRONIZACION:
                configurar();
                break;
            case WM_SINCRONIZACION_TERMINADA:
                m_corridas->SincronizacionTerminada();
                break;
            case WM_SUSPENDER_SINCRONIZACION:
                m_corridas->SuspendeSincronizacion();
                break;
            case WM_REANUDAR_SINCRONIZACION:
                m_corridas->ReanudaSincronizacion();
                break;
            case WM_MOSTRAR_SINCRONIZADOR:
            case WM_BRING_TO_FRONT:
                // WM_BRING_TO_FRONT raises the window only if it is already showing;
                // WM_MOSTRAR_SINCRONIZADOR also brings it out of hiding.
                if (m.message == WM_MOSTRAR_SINCRONIZADOR || isVisible())
                    VerInformacion();
                break;
            default:
                return 0;
        }
    } catch (const std::exception&) {
        // A failure in a handler leaves the program running, as the application's
        // exception handler did; the openings report their own failures.
    }
    return 0;
}

// Repeated requests do nothing, since the icon is created only when absent and deleted only when
// present.
void TForm1::muestraIcono(bool mostrar) {
    if (mostrar && !m_tray->Shown())
        m_tray->CreateIcon();
    else if (!mostrar && m_tray->Shown())
        m_tray->DeleteIcon();
}

// The codes have gaps: 4 names inventories, while 5, which has no case, gets the general text of
// the default branch.
void TForm1::muestraError(int archivo) {
    QString texto;
    switch (archivo) {
        case 1:
            texto = QStringLiteral("Ocurrió un error al sincronizar pedidos");
            break;
        case 3:
            texto = QStringLiteral("Ocurrió un error al sincronizar clientes");
            break;
        case 4:
            texto = QStringLiteral("Ocurrió un error al sincronizar inventarios");
            break;
        case 6:
            texto = QStringLiteral("Ocurrió un error al sincronizar vendedores");
            break;
        case 7:
            texto = QStringLiteral("Ocurrió un error al sincronizar políticas");
            break;
        case 8:
            texto = QStringLiteral("Ocurrió un error al sincronizar lineas de productos");
            break;
        case 9:
            texto = QStringLiteral("Ocurrió un error al sincronizar monedas");
            break;
        case 10:
            texto = QStringLiteral("Ocurrió un error al sincronizar conceptos de CXC");
            break;
        case 13:
            texto = QStringLiteral("Ocurrió un error al sincronizar esquema de impuestos");
            break;
        case 30:
            texto = QStringLiteral("Ocurrió un error al sincronizar descripción de impuestos");
            break;
        default:
            texto = QStringLiteral(
                "Ha ocurrido una excepción en Sincronizador Varo\rSe suspenderá la sincronización");
            break;
    }
    // A plain box: no icon, the program's title as caption.
    sa::ui::showMessage({sa::ui::MessageKind::None, kCaptionSincronizador, texto});
}

void TForm1::configurar() {
    if (m_corridas->ConfigAbierta()) {
        // The schedule dialog is brought forward with the window, and takes the focus.
        VerInformacion();
        m_corridas->TraeConfig();
        return;
    }
    VerInformacion();
    // The button's state stands for permission: when it is disabled, the window is shown but the
    // schedule dialog is not opened.
    if (m_btnConfig->isEnabled())
        m_corridas->VerConfig();
}

// When the handle table gives no StoreAdmin window the message is dropped, so callers need not
// check whether it is running.
void TForm1::publicaAStoreAdmin(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) {
    if (const auto w = m_handles->window(Program::StoreAdmin))
        sa::win::postMessage(w, message, wParam, lParam);
}

// The address is built from the process id and the main window number, the same pair under which
// the destructor unregisters the form.
void TForm1::publicaASiMismo(std::uint32_t message, std::uint64_t wParam) {
    sa::win::postMessage(
        sa::win::makeWindowHandle(static_cast<std::uint32_t>(::getpid()), sa::win::kMainWindow),
        message, wParam, 0);
}

void TForm1::escribeEstado(const QString& linea) {
    // The text is written before the message goes out, so that StoreAdmin finds the new line when
    // it reacts.
    m_memoria->writeErpSyncStatus(sa::win::toStdString(linea));
    publicaAStoreAdmin(WM_ESTADO_SINCRONIZADOR, 0);
}

// ---------------------------------------------------------------------------
// The window.

void TForm1::VerInformacion() {
    show();
    // Clears only the minimized bit and keeps the other window states; show() alone would leave a
    // minimized window minimized.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Never closes: only hides.
    event->ignore();
    hide();
}

// QDialog calls this for Esc. The base version is not called, so the dialog is hidden without
// finishing with a result.
void TForm1::reject() {
    hide();
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        sa::ui::AbreAyuda(sa::ui::kMainHelpFile, kAyudaSincronizador);
        return;
    }
    QDialog::keyPressEvent(event);
}

// A store that fails to close does not keep the program from ending. After a normal close,
// m_tienda is -1 and the session is gone, so the destructor does not close again.
void TForm1::Salir1Click() {
    try {
        CierraTienda();
    } catch (const std::exception&) {
    }
    if (m_tray->Shown())
        m_tray->DeleteIcon();
    m_handles->clearOwnSlot(Program::ErpSync);
    QCoreApplication::quit();
}

// ---------------------------------------------------------------------------
// Opening and closing a store.

void TForm1::limpiaCajas() {
    ponTexto(m_edit1, QStringLiteral("Ninguna"));
    for (QLineEdit* caja : {m_edit2, m_edit3, m_edtDirTienda})
        ponTexto(caja, QStringLiteral("Ninguno"));
    // ponTexto has just copied the placeholder into the tooltips too; they are emptied because
    // "Ninguno" is no path worth showing.
    for (QLineEdit* caja : {m_edit1, m_edit2, m_edit3, m_edtDirTienda})
        caja->setToolTip(QString());
    m_corridas->LimpiaLista();
}

void TForm1::abreTienda() {
    // A second opening inside the first would replace the session and tables it is working with,
    // so it is dropped.
    if (m_abriendo)
        return;
    // 1.
    m_abriendo = true;
    publicaAStoreAdmin(WM_SINCRONIZAR, kSincronizadorOcupado);
    CierraTienda();
    // 2.
    const OpenStoreRecord registro = m_memoria->read();
    // Declared outside the try so that the catch can release the table before CierraTienda
    // destroys the database and session it was opened on.
    std::unique_ptr<Table> tiendas;
    try {
        // 3. The session's private folder, cleared of the engine's old lock files.
        const QString privada = QDir::tempPath() + QStringLiteral("/StoreAdmin/ErpSync");
        QDir().mkpath(privada);
        BorraArchivosBloqueo(privada);
        m_sesion =
            std::make_unique<sa::tabledb::Session>(QStringLiteral("SesionSincro15"), privada);
        // Up to 15 retries at 100 ms each, so a locked table can hold up the opening for about 1.5
        // seconds before it fails.
        m_sesion->setLockRetries({15, std::chrono::milliseconds(100)});

        // 4. The store's row.
        const QString carpetaRegistro = QString::fromStdString(registro.storesFolder);
        m_registro = std::make_unique<Database>(*m_sesion, carpetaRegistro);
        tiendas = std::make_unique<Table>(*m_registro, QStringLiteral("TIENDAS"));
        tiendas->open();
        tiendas->setIndexName(QString());
        if (!tiendas->findKey({registro.storeNumber})) {
            m_edit1->setText(QStringLiteral("Inválida"));
            m_edit1->setToolTip(QString());
            // The reverse of the order of creation: the table before its database, the database
            // before its session.
            tiendas.reset();
            m_registro.reset();
            m_sesion.reset();
            m_abriendo = false;
            return;
        }

        // 5.
        m_dirTienda = sinBarraFinal(ruta(tiendas->field(QStringLiteral("DIR_LOCAL")).asString()));
        // These two copies are the ones checked and given to the ERP object; the box below shows
        // DIR_BDVARO exactly as the row holds it.
        const QString dirBd = ruta(tiendas->field(QStringLiteral("DIR_BDVARO")).asString());
        const QString dirExe = ruta(tiendas->field(QStringLiteral("DIR_EXEVARO")).asString());
        ponTexto(m_edit1, QString::number(registro.storeNumber));
        ponTexto(m_edit2, tiendas->field(QStringLiteral("NOMBRE_TIENDA")).asString());
        ponTexto(m_edit3, tiendas->field(QStringLiteral("DIR_BDVARO")).asString());
        ponTexto(m_edtDirTienda, m_dirTienda);

        // 6. A store linked to no ERP (the example store) has nothing to synchronize;
        // StoreAdmin has said so when it opened it, so the box waits for a
        // synchronization that is asked for.
        if (dirExe.isEmpty() && dirBd.isEmpty() && !m_sincronizarPendiente)
            throw SinErp();
        // Reached with both folders empty only if a synchronization is pending. If just one is
        // empty, its own message appears: with DIR_EXEVARO empty and DIR_BDVARO filled, the
        // executable's folder is reported.
        if (dirExe.isEmpty() || !QFileInfo(dirExe).isDir())
            throw AperturaError("No existe el directorio del ejecutable Varo");
        if (dirBd.isEmpty() || !QFileInfo(dirBd).isDir())
            throw AperturaError("No existe el directorio de la base de datos Varo");

        // 7. The connection may ask for the ERP login.
        if (registro.noErpLogin)
            VerInformacion();

        // 8.
        if (!m_interfaz)
            m_interfaz = m_creaInterfaz(
                static_cast<int>(tiendas->field(QStringLiteral("NUM_EMPRESA")).asInteger()), dirBd,
                dirExe);
        if (m_interfaz)
            m_tienda = registro.storeNumber;

        // 9. 10. The store's database and its tables.
        m_bdTienda = std::make_unique<Database>(*m_sesion, m_dirTienda);
        // The marker and the modules of CreaTablasHilo come after m_bdTienda, since the modules
        // are built on that database.
        m_marcaTienda = std::make_unique<sa::tabledb::InUseMarker>(*m_sesion, m_dirTienda);
        CreaTablasHilo();
        if (!m_corridas->AbreTablas(*m_bdTienda))
            throw AperturaError("No existe archivo ErpSync.dat");

        // 11.
        m_corridas->LeeTienda();

        // 12.
        m_btnSincronizar->setEnabled(true);
        m_btnConfig->setEnabled(true);
        m_listView1->setEnabled(true);
        // The interval is in milliseconds. Without the automatic schedule the timer stays stopped,
        // as CierraTienda left it.
        if (m_corridas->Automatico()) {
            m_timer1->setInterval(m_corridas->Intervalo());
            m_timer1->start();
        }

        // 13.
        publicaAStoreAdmin(WM_SINCRONIZAR, kSincronizadorLibre);
        // The window may have been brought up for the ERP login; it goes back to being hidden.
        hide();
        // Posted instead of run directly because m_abriendo is still true here, and Mensaje would
        // only note the request again.
        if (m_sincronizarPendiente)
            publicaASiMismo(WM_SINCRONIZAR, 0);
        m_sincronizarPendiente = false;

        // 14.
        tiendas.reset();
        m_abriendo = false;
    } catch (const std::exception& e) {
        tiendas.reset();
        // Set before CierraTienda so that it skips GrabaIniUsuario and BorrarUsuario, which it
        // calls only for a store number of 0 or more; the tables they may need might never have
        // been opened.
        m_tienda = -1;
        try {
            CierraTienda();
        } catch (const std::exception&) {
        }
        const bool sinErp = dynamic_cast<const SinErp*>(&e) != nullptr;
        if (!sinErp)
            VerInformacion();
        // The box is shown while the window is still up, and the window is hidden afterwards.
        if (dynamic_cast<const AperturaError*>(&e))
            sa::ui::showError(QString::fromUtf8(e.what()));
        hide();
        publicaAStoreAdmin(WM_SINCRONIZAR, kSincronizadorLibre);
        // A synchronization asked for meanwhile has had its answer.
        m_sincronizarPendiente = false;
        m_abriendo = false;
    }
}

// Can be called with no store, or with one half opened: the pointers are tested or simply reset,
// and the steps that need a store number check m_tienda. The timer stops first so that no
// scheduled run begins during the closing.
void TForm1::CierraTienda() {
    // 1.
    m_timer1->stop();
    if (m_tienda >= 0)
        m_corridas->GrabaIniUsuario();
    m_corridas->CierraConfig();
    // 2.
    m_btnSincronizar->setEnabled(false);
    m_btnConfig->setEnabled(false);
    m_listView1->setEnabled(false);
    // The test is needed because Mensaje uses the same call when no run is on; here it must act
    // only on a run under way, and before the ERP object that the run uses is released.
    if (m_corridas->Sincronizando())
        m_corridas->IniFinSincro(0);
    // 3.
    limpiaCajas();
    // 4. Freeing the ERP object disconnects.
    m_interfaz.reset();
    // 5.
    if (m_tienda >= 0)
        m_corridas->BorrarUsuario();
    // Not earlier: GrabaIniUsuario and BorrarUsuario both depend on the store number, and
    // BorrarUsuario must also come before CierraTablas.
    m_tienda = -1;
    // 6.
    if (m_bitacora)
        m_bitacora->CierraBitacoras();
    // Both modules were built on *m_bdTienda, so they close and go before that database is reset.
    m_bitacora.reset();
    if (m_eliminar)
        m_eliminar->CierraTablas();
    m_eliminar.reset();
    // 7. The tables, the databases and the session go; so do the lock files of its
    // private folder.
    m_corridas->CierraTablas();
    m_marcaTienda.reset();
    m_bdTienda.reset();
    m_registro.reset();
    // The folder's name is copied while the session still exists, because the lock files are
    // removed only after the session has ended.
    QString privada;
    if (m_sesion)
        privada = m_sesion->privateFolder();
    m_sesion.reset();
    if (!privada.isEmpty())
        BorraArchivosBloqueo(privada);
    // 8.
    escribeEstado(QString());
}

// Reads the row again through its own database and table, since abreTienda releases its table when
// it finishes. With no session or no matching row it returns false and leaves the current ERP
// object untouched.
bool TForm1::ConectaVaro() {
    if (!m_sesion)
        return false;
    const OpenStoreRecord registro = m_memoria->read();
    Database registroTiendas(*m_sesion, QString::fromStdString(registro.storesFolder));
    Table tiendas(registroTiendas, QStringLiteral("TIENDAS"));
    tiendas.open();
    tiendas.setIndexName(QString());
    if (!tiendas.findKey({registro.storeNumber}))
        return false;
    // The link holds one company: the old connection ends before the new one is made.
    m_interfaz.reset();
    m_interfaz =
        m_creaInterfaz(static_cast<int>(tiendas.field(QStringLiteral("NUM_EMPRESA")).asInteger()),
                       ruta(tiendas.field(QStringLiteral("DIR_BDVARO")).asString()),
                       ruta(tiendas.field(QStringLiteral("DIR_EXEVARO")).asString()));
    // A factory that returns null leaves the form without a connection, as the old one has already
    // been released.
    return m_interfaz != nullptr;
}

// Needs m_bdTienda to be set, as it is dereferenced without a test. Modules from an earlier call
// are closed first, so calling it again replaces them.
void TForm1::CreaTablasHilo() {
    if (m_bitacora)
        m_bitacora->CierraBitacoras();
    m_bitacora.reset();
    if (m_eliminar)
        m_eliminar->CierraTablas();
    m_eliminar.reset();
    m_bitacora = std::make_unique<sa::changelog::TdtmBitacora>(*m_bdTienda);
    m_bitacora->AbreBitacoras();
    m_eliminar = std::make_unique<TdtmEliminar>();
    m_eliminar->AbreTablas(*m_bdTienda);
}

}  // namespace sa::erpsync
