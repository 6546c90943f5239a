// TForm1's run control: the claims on ErpSync.dat, the user's sets, the start and end
// of a run (the worker), the lock between stations, suspend and resume, and the
// schedule dialog.
#include "sincronizador/Form1.h"

#include "ipc/Messages.h"
#include "ipc/SharedRecords.h"
#include "ipc/USRControl.h"
#include "messages/MessageService.h"
#include "settings/TiendaIni.h"
#include "sincronizador/Form2.h"
#include "sincronizador/HiloMonitorVaro.h"
#include "tabledb/TableDb.h"
#include "winipc/WindowMessages.h"
#include "winqt/QtPaths.h"

#include <QLocale>

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <limits>

namespace sa::erpsync {

using namespace sa::storeadmin;
using sa::tabledb::Table;

namespace {

// Decides who may synchronize each of the ten sets, starts a run and brings it to its end. The
// USUARIO column of ErpSync.dat holds the claims; LeerUsuarios copies them to the list, and
// MarcarArchivos turns the list into the mask for a run. A click or the timer takes the station
// lock, then IniFinSincro calls CorreHilo, which builds the worker. The worker's notices are
// queued to the form's thread, and SincronizacionTerminada closes the run and releases the lock.
// The text of the state box is itself the run flag, so the moment it changes matters.
const QString kDetenido = QStringLiteral("Detenido");
const QString kSincronizando = QStringLiteral("Sincronizando");
const QString kSeccion = QStringLiteral("TRAY_Mercalo_Varo");
constexpr int kColumnaFecha = 1;
constexpr int kColumnaUsuario = 2;

// How the "Falta registro de ..." text names each set.
const char* const kNombresFalta[] = {"clientes",
                                     "inventarios",
                                     "lineas",
                                     "monedas",
                                     "pedidos",
                                     "politicas",
                                     "conceptos CxC",
                                     "vendedores",
                                     "esquemas de impuestos",
                                     "descripcion de impuestos"};

// A type of its own lets ListView1Change show this failure to the user while it drops the others
// without a message.
class RegistroFaltante : public sa::UserError {
public:
    using sa::UserError::UserError;
};

// Finds the set's row of ErpSync.dat; a missing row is the "Falta registro" failure.
void buscaArchivo(Table& tabla, int set, bool listaEsquema = false) {
    // The refresh comes first so that claims written by other stations are seen. On return the
    // table stands on the set's row, which the callers' field reads and escribeUsuario rely on.
    tabla.refresh();
    if (!tabla.findKey({kArchivosSincronizados[static_cast<std::size_t>(set)]})) {
        const QString nombre = listaEsquema && set == 8 ? QStringLiteral("esquema de impuestos")
                                                        : QString::fromUtf8(kNombresFalta[set]);
        throw RegistroFaltante(
            QStringLiteral("Falta registro de %1 en ErpSync.dat").arg(nombre).toStdString());
    }
}

// Writes the current row, so buscaArchivo or findKey must have placed the table first. An empty
// user releases the claim.
bool escribeUsuario(Table& tabla, const QString& usuario) {
    try {
        tabla.edit();
        tabla.setValue(QStringLiteral("USUARIO"), usuario);
        tabla.post();
        return true;
    } catch (const std::exception&) {
        // A failed edit or post is cancelled so the table does not stay in edit mode; a failing
        // cancel changes nothing for the caller, who gets false either way.
        try {
            tabla.cancel();
        } catch (const std::exception&) {
        }
        return false;
    }
}

}  // namespace

// The unit must match exactly: a text other than "Segundos" or "Minutos" counts as hours. 30
// "Minutos" gives 1,800,000 ms; 597 hours would be 2,149,200,000 and is cut to 2,147,483,647; a
// negative number gives 0.
int TForm1::TotalMiliSegundos(int n, const QString& unidad) {
    qint64 unidadMs = 3600000;
    if (unidad == QLatin1String("Segundos"))
        unidadMs = 1000;
    else if (unidad == QLatin1String("Minutos"))
        unidadMs = 60000;
    // A number edited by hand into Tienda.ini may be out of any sensible range: the
    // product is kept within what a timer takes instead of wrapping around.
    return static_cast<int>(std::clamp<qint64>(n * unidadMs, 0, std::numeric_limits<int>::max()));
}

// There is no separate flag: changing the text of the state box switches IniFinSincro between its
// start and its stop branch.
bool TForm1::Sincronizando() const {
    return m_edtEstado->text() == kSincronizando;
}

void TForm1::QueArchivosSincronizar() {
    // 1.
    m_numAlmacen = 0;
    // An empty configuration table or a failure to read it leaves warehouse 0, and the method goes
    // on to the marks.
    try {
        m_tblConfiguracion->open();
        m_tblConfiguracion->first();
        if (!m_tblConfiguracion->eof())
            m_numAlmacen = static_cast<int>(
                m_tblConfiguracion->field(QStringLiteral("NUMALMACEN")).asInteger());
        m_tblConfiguracion->close();
    } catch (const std::exception&) {
        m_numAlmacen = 0;
    }
    // 2.
    const QString porOmision =
        m_bufferVaro25 ? QStringLiteral("1111111000") : QStringLiteral("1111111111");
    // The default applies when the user has no stored marks; with m_bufferVaro25 it leaves out
    // sets 7 to 9, the same ones MarcarArchivos masks off.
    const QString mascara =
        TiendaIni(m_dirTienda)
            .ini()
            .readString(kSeccion, QStringLiteral("Usuario_") + m_usuario, porOmision);
    // 3.
    for (int k = 0; k < 10; ++k) {
        // A missing row throws out of the loop, so the sets before it keep the claims and marks
        // they have just received.
        buscaArchivo(*m_tblErpSync, k);
        // Positions past the end of a short text count as unmarked: "101" marks sets 0 and 2 and
        // no other.
        bool quiere = k < mascara.size() && mascara.at(k) == u'1';
        // Only a free row is claimed, and a refused write drops the mark. A row that already names
        // a user is left alone; MarcarArchivos settles the mask by the listed names before a run.
        if (quiere && m_tblErpSync->field(QStringLiteral("USUARIO")).asString().trimmed().isEmpty())
            quiere = escribeUsuario(*m_tblErpSync, m_usuario);
        m_mascara[static_cast<std::size_t>(k)] = quiere;
    }
}

// With conConfiguracion the schedule is read again too, but the timer is not touched here:
// ReanudaSincronizacion starts it from these two fields.
void TForm1::LeerUsuarios(bool conConfiguracion) {
    if (conConfiguracion) {
        TiendaIni tiendaIni(m_dirTienda);
        const sa::win::QtIniFile& ini = tiendaIni.ini();
        // The keys the schedule dialog writes (Form2.h).
        m_automatico = ini.readBool(kSeccion, QStringLiteral("Auto"), false);
        m_intervalo = TotalMiliSegundos(
            ini.readInteger(kSeccion, QStringLiteral("Intervalo"), 1),
            ini.readString(kSeccion, QStringLiteral("PatronTiempo"), QStringLiteral("Minutos")));
        // A timer without interval never fired; a QTimer would fire on every pass of
        // the event loop and start one run after another.
        if (m_intervalo <= 0)
            m_automatico = false;
    }
    if (!m_tblErpSync)
        return;
    const bool antes = m_listaPorCodigo;
    // Changing an item's text can reach ListView1Change, which would take it for the user's own
    // mark and write claims. The old value is put back instead of false, so an outer caller's
    // guard survives.
    m_listaPorCodigo = true;
    m_tblErpSync->refresh();
    for (int k = 0; k < 10; ++k) {
        if (!m_tblErpSync->findKey({kArchivosSincronizados[static_cast<std::size_t>(k)]})) {
            if (k == 9)
                break;
            continue;
        }
        m_listView1->topLevelItem(k)->setText(
            kColumnaUsuario, m_tblErpSync->field(QStringLiteral("USUARIO")).asString().trimmed());
    }
    m_listaPorCodigo = antes;
}

// Rebuilds check boxes and mask from the user names shown in the list, so LeerUsuarios should have
// filled them before. Without a current user nothing is marked, even where the name column is
// empty too.
void TForm1::MarcarArchivos() {
    const bool antes = m_listaPorCodigo;
    m_listaPorCodigo = true;
    for (int k = 0; k < 10; ++k) {
        QTreeWidgetItem* fila = m_listView1->topLevelItem(k);
        const bool mio = !m_usuario.isEmpty() && fila->text(kColumnaUsuario) == m_usuario;
        fila->setCheckState(0, mio ? Qt::Checked : Qt::Unchecked);
        // With m_bufferVaro25, set 7 held by this user shows a check mark but stays out of the
        // mask, so the run skips it.
        m_mascara[static_cast<std::size_t>(k)] = mio && !(m_bufferVaro25 && k >= 7);
    }
    m_listaPorCodigo = antes;
}

// Shows the times the worker stamps after each set; a set without a stored time gets an empty
// cell.
void TForm1::LeerFechasIni() {
    if (m_dirTienda.isEmpty())
        return;
    const bool antes = m_listaPorCodigo;
    m_listaPorCodigo = true;
    TiendaIni tiendaIni(m_dirTienda);
    const sa::win::QtIniFile& ini = tiendaIni.ini();
    for (int k = 0; k < 10; ++k)
        m_listView1->topLevelItem(k)->setText(
            kColumnaFecha,
            ini.readString(
                kSeccion,
                QString::fromLatin1(THiloMonitorVaro::kFechas[static_cast<std::size_t>(k)]),
                QString()));
    m_listaPorCodigo = antes;
}

void TForm1::GrabaIniUsuario() {
    if (m_dirTienda.isEmpty() || m_usuario.isEmpty())
        return;
    // Builds the text QueArchivosSincronizar reads back, one character per set: clients and lines
    // alone give "1010000000". The first nine come from the mask and the tenth is written as 0.
    QString texto;
    for (int k = 0; k < 9; ++k)
        texto += m_mascara[static_cast<std::size_t>(k)] ? u'1' : u'0';
    texto += u'0';
    try {
        TiendaIni(m_dirTienda)
            .ini()
            .writeString(kSeccion, QStringLiteral("Usuario_") + m_usuario, texto);
    } catch (const std::exception&) {
    }
}

// Frees the rows that carry this user's name and leaves those of other users as they are. A
// missing row is skipped, while the first refused write ends the loop and brings up the message
// below.
void TForm1::BorrarUsuario() {
    if (!m_tblErpSync)
        return;
    try {
        m_tblErpSync->refresh();
        for (int k = 0; k < 10; ++k) {
            if (!m_tblErpSync->findKey({kArchivosSincronizados[static_cast<std::size_t>(k)]}))
                continue;
            if (m_tblErpSync->field(QStringLiteral("USUARIO")).asString().trimmed() == m_usuario &&
                !escribeUsuario(*m_tblErpSync, QString()))
                throw std::runtime_error("release refused");
        }
    } catch (const std::exception&) {
        sa::ui::showError(QStringLiteral(
            "Otros usuarios no podrán sincronizar\rlos archivos que usted sincronizó"));
    }
}

void TForm1::ListView1Change(QTreeWidgetItem* item) {
    // Changes made by the code itself, and those made while the list is disabled or no table
    // exists, must not touch the claims.
    if (m_listaPorCodigo || !m_listView1->isEnabled() || !m_tblErpSync)
        return;
    const int k = m_listView1->indexOfTopLevelItem(item);
    if (k < 0 || k >= 10)
        return;
    try {
        // 1.
        buscaArchivo(*m_tblErpSync, k, true);
        // The mark goes into the mask before the owner is known; the branches below take it back
        // through desmarca when the set cannot be claimed.
        const bool marcado = item->checkState(0) == Qt::Checked;
        // 2.
        m_mascara[static_cast<std::size_t>(k)] = marcado && !(m_bufferVaro25 && k >= 7);
        const QString otro = m_tblErpSync->field(QStringLiteral("USUARIO")).asString().trimmed();
        // Unchecking the item would call this handler again, so the guard is up while it happens;
        // mask and check box are cleared together.
        const auto desmarca = [&] {
            const bool antes = m_listaPorCodigo;
            m_listaPorCodigo = true;
            item->setCheckState(0, Qt::Unchecked);
            m_listaPorCodigo = antes;
            m_mascara[static_cast<std::size_t>(k)] = false;
        };
        if (!otro.isEmpty() && otro != m_usuario) {
            // 3.
            if (marcado) {
                sa::ui::showInformation(
                    QStringLiteral("Usuario %1 está sincronizando este archivo").arg(otro));
                desmarca();
            }
        } else if (otro == m_usuario && !otro.isEmpty() && !marcado) {
            // 4.
            if (escribeUsuario(*m_tblErpSync, QString()))
                item->setText(kColumnaUsuario, QString());
            else
                LeerUsuarios(true);
        } else if (otro.isEmpty() && marcado) {
            // 5.
            if (escribeUsuario(*m_tblErpSync, m_usuario)) {
                item->setText(kColumnaUsuario, m_usuario);
            } else {
                // The refused write may mean that another user's name is now in the row. Reading
                // all names again first lets the message show the name the list now holds.
                LeerUsuarios(true);
                sa::ui::showInformation(QStringLiteral("Usuario %1 sincronizará este archivo")
                                            .arg(item->text(kColumnaUsuario)));
                desmarca();
            }
        }
    } catch (const std::exception& e) {
        if (dynamic_cast<const RegistroFaltante*>(&e))
            sa::ui::showError(QString::fromUtf8(e.what()));
    }
}

// ---------------------------------------------------------------------------
// Runs.

void TForm1::btnSincronizarClick() {
    // A click that comes while an earlier one is still being served is ignored. The flag stays set
    // after a good start, until SincronizacionTerminada or a failed start clears it.
    if (m_inicioPorClick)
        return;
    m_inicioPorClick = true;
    // The lock is taken before connecting. From here each path must either hand it on to a run or
    // release it.
    if (!m_usrControl->Lock()) {
        sa::ui::showMessage({sa::ui::MessageKind::Information,
                             QStringLiteral("Mercalo2.0 Información"),
                             QStringLiteral("Otro usuario se encuentra sincronizando, "
                                            "intentelo mas tarde.")});
        // The button stays usable for the next try.
        m_inicioPorClick = false;
        return;
    }
    bool conectado = m_interfaz != nullptr;
    if (!conectado) {
        try {
            conectado = ConectaVaro();
        } catch (const std::exception&) {
            conectado = false;
        }
    }
    // IniFinSincro takes over the lock: it releases it if the start fails, and otherwise
    // SincronizacionTerminada does.
    if (conectado) {
        IniFinSincro(0);
    } else {
        CierraTienda();
        m_usrControl->Unlock();
        m_inicioPorClick = false;
    }
}

void TForm1::Timer1Timer() {
    // A tick without an open store, or during a run, is dropped; without the second test
    // IniFinSincro would take its stop branch and end the run.
    if (m_tienda < 0 || Sincronizando())
        return;
    // A failed connection is not reported here. CorreHilo tries once more and throws if that fails
    // too, and IniFinSincro then shows the error and releases the lock.
    if (!m_interfaz) {
        try {
            ConectaVaro();
        } catch (const std::exception&) {
        }
    }
    if (m_usrControl->Lock())
        IniFinSincro(0);
    else
        sa::ui::showMessage({sa::ui::MessageKind::Information,
                             QStringLiteral("Mercalo2.0 Información"),
                             QStringLiteral("Otro usuario se encuentra sincronizando, "
                                            "intentelo mas tarde.")});
}

// One entry for both directions: the state text decides between start and stop, and modo counts
// only for a start. The caller must hold the station lock when starting. A stop does not release
// it; that is left to SincronizacionTerminada.
void TForm1::IniFinSincro(std::uint64_t modo) {
    if (!Sincronizando()) {
        // Start.
        publicaAStoreAdmin(WM_SINCRONIZAR, kSincronizadorOcupado);
        bool soloInventario = false;
        try {
            const QString archivo =
                QDir(m_carpetaPrograma).filePath(QStringLiteral("Tiendas/Tienda%1").arg(m_tienda));
            TiendaIni ini(archivo);
            soloInventario =
                ini.ini().readBool(QStringLiteral("TEMP"), QStringLiteral("SOLO_INV"), false);
            // The section is erased once read, so a request for inventory alone serves one run and
            // the next goes back to the full mask.
            ini.ini().eraseSection(QStringLiteral("TEMP"));
        } catch (const std::exception&) {
            soloInventario = false;
        }
        try {
            CorreHilo(soloInventario ? 1 : modo);
        } catch (const std::exception& e) {
            // Only failures worded for the user are shown. Whatever the failure, StoreAdmin is
            // told the synchronizer is free and the lock and click flag are given back, since no
            // end notice will follow.
            if (dynamic_cast<const sa::UserError*>(&e))
                sa::ui::showError(QString::fromUtf8(e.what()));
            publicaAStoreAdmin(WM_SINCRONIZAR, kSincronizadorLibre);
            m_usrControl->Unlock();
            m_inicioPorClick = false;
        }
        return;
    }
    // Stop.
    detieneHilo();
    if (m_tray->Shown() && m_tray->Animating())
        m_tray->StopAnimation(true);
    publicaAStoreAdmin(WM_SINCRONIZAR, kSincronizadorLibre);
    m_edtEstado->setText(kDetenido);
    m_btnSincronizar->setText(QStringLiteral("&Sincronizar"));
    LeerUsuarios(false);
}

void TForm1::CorreHilo(std::uint64_t modo) {
    // 1.
    if (m_tray->Shown()) {
        try {
            const auto& cuadros = m_tray->AniIconsList();
            // The frames are numbered from 0, so five icons animate from 0 to 4; with a single
            // icon there is nothing to animate. A failure here does not stop the run.
            if (!m_tray->Animating() && cuadros && cuadros->size() > 1)
                m_tray->StartAnimation(0, static_cast<int>(cuadros->size()) - 1, 0, 150, true);
        } catch (const std::exception&) {
        }
        escribeEstado(QStringLiteral("Sincronizando con Varo"));
    }
    // 2. The products set belongs to another part of the worker; its multi-warehouse
    // question is asked there.
    MarcarArchivos();
    // 3.
    if (!m_interfaz) {
        bool conectado = false;
        try {
            conectado = ConectaVaro();
        } catch (const std::exception&) {
        }
        if (!conectado) {
            CierraTienda();
            throw sa::UserError("No hay conexión con Varo");
        }
    }
    // A copy is narrowed, so an inventory-only run (modo 1, set 1 alone) leaves the user's own
    // marks in m_mascara untouched.
    std::array<bool, 10> mascara = m_mascara;
    if (modo == 1)
        mascara = {false, true, false, false, false, false, false, false, false, false};
    const bool alguno = std::find(mascara.begin(), mascara.end(), true) != mascara.end();
    if (!alguno) {
        sa::ui::showMessage({sa::ui::MessageKind::Warning, QStringLiteral("Mercalo2.0 Precaución"),
                             QStringLiteral("No hay archivos marcados para monitorear.")});
        // With nothing to do no worker is made, but the state below still becomes "Sincronizando",
        // so the posted end notice takes the same closing path as a real run.
        publicaASiMismo(WM_SINCRONIZACION_TERMINADA);
    } else {
        ConfiguracionHilo config;
        config.dirTienda = m_dirTienda;
        config.carpetaPrograma = m_carpetaPrograma;
        config.mascara = mascara;
        config.numAlmacen = m_numAlmacen;
        config.productosPermitidos = true;
        QPointer<TForm1> yo(this);
        // The worker calls these notices on its own thread, where widgets must not be touched, so
        // each is queued to the form. They must not block: detieneHilo does not deliver the form's
        // events while it waits, and both threads would hang.
        const auto enVentana = [yo](std::function<void(TForm1&)> f) {
            QMetaObject::invokeMethod(
                yo.data(),
                [yo, f = std::move(f)] {
                    if (yo)
                        f(*yo);
                },
                Qt::QueuedConnection);
        };
        AvisosHilo avisos;
        avisos.Error = [enVentana](int codigo) {
            enVentana([codigo](TForm1& f) {
                f.Mensaje({WM_ERROR_SINCRONIZACION, static_cast<std::uint64_t>(codigo), 0});
            });
        };
        avisos.DatosCambiados = [enVentana](int tipo) {
            enVentana([tipo](TForm1& f) {
                if (const auto w = f.m_handles->window(Program::StoreAdmin))
                    sa::win::postMessage(w, WM_DATOS_CAMBIADOS, 0, tipo);
            });
        };
        avisos.Fin = [enVentana] {
            enVentana([](TForm1& f) { f.Mensaje({WM_SINCRONIZACION_TERMINADA, 0, 0}); });
        };
        // Queued ahead of the worker's box, which the message service hands to this
        // thread after it: the form shows itself first.
        avisos.MuestraSincronizador = [enVentana] {
            enVentana([](TForm1& f) { f.Mensaje({WM_MOSTRAR_SINCRONIZADOR, 0, 0}); });
        };
        // The worker keeps a reference to *m_interfaz, so the interface must not be reset until
        // the worker is gone.
        m_hilo = std::make_unique<THiloMonitorVaro>(config, *m_interfaz, std::move(avisos));
        m_hilo->Inicia();
    }
    // 4.
    m_edtEstado->setText(kSincronizando);
    m_btnSincronizar->setText(QStringLiteral("&Detener"));
}

void TForm1::detieneHilo() {
    if (!m_hilo)
        return;
    // This only asks: the worker stops when it next checks, so the wait below has no time limit.
    m_hilo->requestInterruption();
    // The worker may be waiting for a box on this thread (the ERP libraries' boxes go
    // through the message service, which asks the application object): those requests
    // are served while waiting, and nothing else, so no handler of this window runs
    // in the middle of a stop.
    while (!m_hilo->wait(QDeadlineTimer(20)))
        if (QCoreApplication* app = QCoreApplication::instance())
            QCoreApplication::sendPostedEvents(app, QEvent::MetaCall);
    m_hilo.reset();
}

void TForm1::SincronizacionTerminada() {
    // 1.
    if (Sincronizando()) {
        // The end notice is sent from inside run(), so the thread may still be finishing and has
        // to be waited for.
        detieneHilo();
        // The state still reads "Sincronizando", so this call takes the stop branch; its own
        // detieneHilo finds no worker and returns at once.
        IniFinSincro(0);
        LeerFechasIni();
        // Released last, once no worker refers to it; the next run connects again.
        m_interfaz.reset();
    }
    // 2.
    m_usrControl->Unlock();
    m_inicioPorClick = false;
    // 3.
    const QLocale local;
    const QDateTime ahora = QDateTime::currentDateTime();
    escribeEstado((QStringLiteral("Mercalo Sincronizado ") +
                   local.toString(ahora.time(), QLocale::ShortFormat) + u' ' +
                   local.toString(ahora.date(), QLocale::ShortFormat))
                      .left(255));
}

// Stops the timer before the worker, so no new run is due afterwards, and keeps both buttons
// disabled until ReanudaSincronizacion.
void TForm1::SuspendeSincronizacion() {
    publicaAStoreAdmin(WM_SINCRONIZAR, kSincronizadorOcupado);
    CierraConfig();
    m_timer1->stop();
    detieneHilo();
    if (m_tray->Shown() && m_tray->Animating())
        m_tray->StopAnimation(true);
    m_edtEstado->setText(kDetenido);
    m_btnSincronizar->setText(QStringLiteral("&Sincronizar"));
    m_btnSincronizar->setEnabled(false);
    m_btnConfig->setEnabled(false);
}

void TForm1::ReanudaSincronizacion() {
    if (m_automatico && m_tienda >= 0) {
        // Starting the timer anew means the first automatic run comes after one full interval, not
        // at once.
        m_timer1->setInterval(m_intervalo);
        m_timer1->start();
    }
    m_btnSincronizar->setEnabled(true);
    m_btnConfig->setEnabled(true);
    publicaAStoreAdmin(WM_SINCRONIZAR, kSincronizadorLibre);
}

void TForm1::VerConfig() {
    if (isVisible()) {
        raise();
        activateWindow();
    }
    m_configAbierta = true;
    // A dialog of its own for each use, which a store closing while it is shown
    // closes (CierraConfig).
    QPointer<TForm2> dialogo = new TForm2(this);
    m_form2 = dialogo;
    // Without an open store there is no file to read, so the dialog shows its built-in values and
    // its result is not applied.
    if (m_tienda >= 0) {
        dialogo->IniOut1().setFileName(sa::win::withTrailingSlashQ(m_dirTienda) +
                                       QStringLiteral("Tienda.Ini"));
        dialogo->IniOut1().Load();
    }
    const int resultado = dialogo->exec();
    // The store may have closed while the dialog was shown: then nothing is applied.
    if (dialogo && m_tienda >= 0 && resultado == QDialog::Accepted) {
        if (dialogo->RadioButton3()->isChecked()) {
            // The dialog's number is 1 to 99, so the interval is above zero: 2 "Horas" gives
            // 7,200,000 ms. It takes effect at once, before the settings are saved.
            m_intervalo =
                TotalMiliSegundos(dialogo->UpDown1()->value(), dialogo->ComboBox1()->currentText());
            m_timer1->setInterval(m_intervalo);
            m_timer1->start();
            m_automatico = true;
        } else {
            m_timer1->stop();
            m_timer1->setInterval(0);
            m_automatico = false;
        }
        dialogo->IniOut1().Save();
    }
    m_configAbierta = false;
    delete dialogo.data();
}

// Rejecting makes the exec() in VerConfig return something other than Accepted, so an open dialog
// closes without applying or saving.
void TForm1::CierraConfig() {
    if (m_form2)
        m_form2->reject();
    m_configAbierta = false;
}

}  // namespace sa::erpsync
