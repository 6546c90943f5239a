// The main window's smaller duties: the store lock, the user-reports submenu, the
// file control entry and the suite's assistance and update services (see the
// header's paragraph "The smaller duties").
#include "frmprincipal/MainWindowController.h"

#include "ipc/Messages.h"
#include "ipc/USRControl.h"
#include "login/Perfiles.h"
#include "messages/MessageService.h"
#include "tabledb/TableDb.h"
#include "ui/DesktopOpener.h"
#include "winipc/Launch.h"
#include "winqt/QtPaths.h"

#include <QFileInfo>

#include <climits>
#include <vector>

namespace sa::storeadmin {

using namespace sa::tabledb;
using A = Action;

namespace {

const char* const kBloquearBoton = "Bloquear tienda";
const char* const kDesbloquearBoton = "Desbloquear tienda";
const char* const kDesbloquearMenu = "Desbloquear tienda...";

// The rights that unlocking enables again, each on the actions it governs.
const A kPorDerechoAlDesbloquear[] = {
    A::ControlArchivos, A::Reportes,        A::ReportesUsuario, A::TiendaNueva,   A::Opciones,
    A::Configuracion,   A::TiendaEnviarWEB, A::Transmitir2,     A::EnvPlantillas, A::EnvPrecios,
    A::RecibPlantillas, A::MonitorearVaro,  A::ReporUsuario,    A::Usuarios,      A::ConfigInt,
};

// The file control lock among the stations of an installation.
constexpr int kBloqueoControlArchivos = 2;

// The suite's common services library and the assistance centre's item code.
const char* const kComunes = "libCommonUi.so";
const char* const kObtenComunDirOwl = "_ObtenComunDirOwl";
constexpr std::int32_t kCentroAsistencia = 40;
using ObtenComunDirOwl = std::int32_t(char* buffer, std::int32_t codigo);
// The buffer the library fills: 262 characters; a path that does not fit answers a
// non-zero result and is not copied.
constexpr std::size_t kLargoRutaComun = 262;

// A one-character flag of a table read as a Boolean: "T" or "Y", in either case.
bool marcado(const Field& campo) {
    const QString valor = campo.asString();
    return !valor.isEmpty() && QStringLiteral("TtYy").contains(valor.front());
}

Table& abierta(Table& t) {
    if (!t.isOpen())
        t.open();
    t.refresh();
    t.setIndexName(QString());
    return t;
}

}  // namespace

// ---------------------------------------------------------------------------
// The store lock.

void MainWindowController::tbtnActivaTiendaClick() {
    if (Bloqueada())
        desbloquea();
    else
        bloquea();
    cambio();
}

void MainWindowController::bloquea() {
    m_paginaBloqueada = m_pagina;
    m_tituloBloqueado = m_tituloBanda;
    m_tituloBanda = QString::fromUtf8(kTituloBloqueado);
    estado(A::BloquearTiendaBoton).texto = QString::fromUtf8(kDesbloquearBoton);
    estado(A::BloquearTiendaMenu).texto = QString::fromUtf8(kDesbloquearMenu);
    m_pagina = Page::Bloqueo;
    for (const ActionDescription& d : Descripciones())
        if (DesactivadaPorBloqueo(d.accion))
            estado(d.accion).habilitada = false;
    habilitaMenuModulo(m_paginaBloqueada, false);
    aplicaBloqueo();
    estado(A::CambiarContrasena).visible = false;
}

void MainWindowController::aplicaBloqueo() {
    for (StoreModule* marco : m_modulos)
        if (marco)
            marco->Bloquea(Bloqueada());
}

void MainWindowController::desbloquea() {
    const int tienda = m_dtm.TiendaActual();
    if (!m_dtm.BuscaTienda(tienda))
        return;
    m_dtm.AbreUsuarios();
    Table& usuarios = m_dtm.tblUsuarios();
    const std::optional<QString> usuario = m_servicios.Acceso(usuarios, tienda, LoginMode::Normal);
    if (!usuario)
        return;
    AsignaTablaPerfiles(&usuarios);
    LeePerfiles(*usuario);
    if (usuarios.findKey({*usuario}))
        m_paneles[3] =
            QStringLiteral("Usuario: ") + usuarios.field(QStringLiteral("CLAVEACCESO")).asString();
    quitaBloqueo();
    AplicaPerfiles();
    for (A a : kPorDerechoAlDesbloquear)
        habilitaPorDerecho(a);
    estado(A::CambiarContrasena).visible = derecho(perfil::CambiarContrasena);
    for (A a : {A::CerrarTienda, A::TiendaAbrir, A::Procesos})
        habilita(a, true);
    for (const ModuleDescription& m : DescripcionesModulos())
        habilita(m.accion, true);
    enviaDerechosCompanions();
    for (const ModuleDescription& m : DescripcionesModulos())
        if (m.pagina == m_pagina && m.modulo != Module::Inventarios && m.modulo != Module::Envios)
            if (StoreModule* marco = Marco(m.modulo))
                marco->EnfocaRejilla();
}

void MainWindowController::quitaBloqueo() {
    if (!Bloqueada())
        return;
    m_pagina = m_paginaBloqueada;
    m_tituloBanda = m_tituloBloqueado;
    estado(A::BloquearTiendaBoton).texto = QString::fromUtf8(kBloquearBoton);
    estado(A::BloquearTiendaMenu).texto = QString::fromUtf8(kBloquearBoton);
    aplicaBloqueo();
}

void MainWindowController::AplicaPerfiles() {
    for (const ModuleDescription& d : DescripcionesModulos()) {
        StoreModule* marco = d.pagina == m_pagina ? Marco(d.modulo) : nullptr;
        if (!marco)
            continue;
        QList<bool> derechos;
        for (int posicion : d.derechos)
            derechos << derecho(posicion);
        marco->AsignaDerechos(derechos);
        habilitaMenuModulo(d.pagina, true);
        marco->HabilitaAcciones();
        if (d.modulo == Module::Clientes || d.modulo == Module::Visitantes ||
            d.modulo == Module::Vendedores)
            marco->Inicia(m_dtm.TiendaActual());
    }
    publicaA(Program::ErpSync, WM_PERFILES_SINCRONIZACION, derecho(perfil::Sincronizar) ? 1 : 0,
             derecho(perfil::ConfigurarSincronizacion) ? 1 : 0);
}

void MainWindowController::habilitaMenuModulo(Page pagina, bool habilitado) {
    for (const ModuleDescription& d : DescripcionesModulos())
        if (d.pagina == pagina)
            if (StoreModule* marco = Marco(d.modulo))
                marco->HabilitaMenu(habilitado, d.modulo == Module::Envios ? 1 : 2);
}

int MainWindowController::ContextoAyuda() const {
    if (!m_paginasVisibles)
        return 0;
    for (const ModuleDescription& d : DescripcionesModulos())
        if (d.pagina == m_pagina)
            return Descripcion(d.accion).ayuda;
    return 0;
}

// ---------------------------------------------------------------------------
// The user reports.

void MainWindowController::CargaReportesUsuario() {
    for (MenuReport& r : m_reportes)
        r.visible = false;
    try {
        Table& t = abierta(m_dtm.tblRepUsr());
        std::size_t libre = 0;
        for (bool hay = t.first(); hay && libre < m_reportes.size(); hay = t.next()) {
            if (!marcado(t.field(QStringLiteral("VERENMENU"))))
                continue;
            MenuReport& r = m_reportes[libre++];
            r.visible = true;
            r.texto = t.field(QStringLiteral("NOMBRE")).asString();
            r.etiqueta = kBaseEtiquetaReporte +
                         static_cast<int>(t.field(QStringLiteral("NUMERO")).asInteger());
        }
    } catch (const std::exception&) {
        ui::showWarning(
            QStringLiteral("Probablemente la tabla de reportes se encuentre dañada o bloqueada"));
    }
    cambio();
}

void MainWindowController::Reporte0Click(int item) {
    if (item < 0 || item >= kNumReportesMenu)
        return;
    const MenuReport reporte = Reporte(item);
    if (!reporte.visible)
        return;
    try {
        Table& t = abierta(m_dtm.tblRepUsr());
        if (!t.findKey({reporte.etiqueta - kBaseEtiquetaReporte}))
            return;
        const QString formato = t.field(QStringLiteral("FORMATO")).asString().trimmed();
        const QString archivo = formato.isEmpty()
                                    ? QString()
                                    : sa::win::resolvedNoCase(sa::win::normalizedPath(formato));
        if (archivo.isEmpty() || !QFileInfo(archivo).isFile()) {
            ui::showWarning(QStringLiteral("No existe el archivo en la ruta especificada"));
            return;
        }
        if (!marcado(t.field(QStringLiteral("VERENPANTALLA")))) {
            m_servicios.ImprimeReporte(archivo);
            return;
        }
        bool vista = false;
        try {
            vista = m_servicios.VistaPreviaReporte(archivo);
        } catch (const std::exception&) {
            vista = false;
        }
        if (!vista)
            ui::showError(QStringLiteral("No es posible visualizar el reporte."));
    } catch (const std::exception& e) {
        muestraError(e);
    }
}

// ---------------------------------------------------------------------------
// The file control entry.

int MainWindowController::tiendasEnUso() {
    Table& t = abierta(m_dtm.tblTienda());
    const Bookmark marca = t.bookmark();
    int enUso = 0;
    for (bool hay = t.first(); hay; hay = t.next()) {
        const QString carpeta = sa::win::withoutTrailingSlashQ(
            sa::win::normalizedPath(t.field(QStringLiteral("DIR_LOCAL")).asString().trimmed()));
        if (!carpeta.isEmpty() && InUseMarker::isInUse(carpeta))
            ++enUso;
    }
    t.gotoBookmark(marca);
    return enUso;
}

void MainWindowController::ControlArchivosClick() {
    bool cerrada = false;
    if (m_dtm.TiendaActual() >= 0) {
        if (ui::ask(QStringLiteral("Debe cerrar la tienda actual.\n\r¿Desea cerrarla ahora?")) !=
            ui::Answer::Yes) {
            ui::showInformation(
                QStringLiteral("Debe cerrar su tienda para tener acceso a control de archivos."));
            return;
        }
        estado(A::CerrarTienda).habilitada = true;
        actCerrarTiendaExecute();
        if (m_dtm.TiendaActual() >= 0)
            return;
        cerrada = true;
    }
    if (m_dtm.CreandoTienda) {
        actCerrarTiendaExecute();
        cerrada = true;
    }
    // The companions heard of the close by a posted notice, which they may not have
    // handled yet; until they do, they still hold the store. The notice sent once more
    // returns only when each has let it go (a companion closes only what is open).
    if (cerrada)
        for (const Program companero : {Program::ErpSync, Program::WebSync})
            if (const auto w = ventana(companero))
                sa::win::sendMessage(w, WM_TIENDA_CERRADA);

    // Whether a store is open is asked of the stores themselves: every program that
    // holds one open keeps its in-use marker, on this station or another.
    if (tiendasEnUso() != 0) {
        ui::showInformation(
            QStringLiteral("Existen otras tiendas abiertas, asegurese de cerrar "
                           "todas las tiendas e intentelo nuevamente."));
        return;
    }
    TUSRControl control;
    control.SetPathName(m_carpetaPrograma);
    control.SetId(kBloqueoControlArchivos);
    if (!control.Lock()) {
        ui::showInformation(QStringLiteral(
            "Control de archivos esta siendo ejecutado por otro usuario, intentelo más tarde."));
        return;
    }
    // The lock goes with the window, also when the window fails.
    struct Libera {
        TUSRControl& control;
        ~Libera() { control.Unlock(); }
    } libera{control};
    m_servicios.MuestraVentana(ModalWindow::ControlArchivos);
}

// ---------------------------------------------------------------------------
// The suite's services.

void MainWindowController::CentrodeasistenciaTOLVANE1Click() {
    // A missing library is one that cannot be loaded.
    const QString ruta =
        sa::win::resolvedNoCase(m_carpetaPrograma + u'/' + QString::fromLatin1(kComunes));
    std::optional<sa::win::SharedLibrary> comunes;
    try {
        comunes.emplace(sa::win::toStdString(ruta));
    } catch (const std::exception&) {
        ui::showError(QStringLiteral("Error al cargar el centro de asistencia TOLVANE"));
        return;
    }
    ObtenComunDirOwl* obten = comunes->function<ObtenComunDirOwl>(kObtenComunDirOwl);
    if (!obten)
        return;
    std::vector<char> buffer(kLargoRutaComun, '\0');
    const std::int32_t resultado = obten(buffer.data(), kCentroAsistencia);
    buffer.back() = '\0';
    if (resultado != 0) {
        ui::showError(QStringLiteral("No se logro iniciar el centro de asistencia TOLVANE"));
        return;
    }
    // The page lies in the suite's common-files folder, outside the program folder: the
    // common library names it from the machine's settings, so it is no text from data.
    ui::openInstallationDocument(sa::win::normalizedPath(QString::fromUtf8(buffer.data())));
}

void MainWindowController::Serviciodeactualizacinenlnea1Click() {
    const QString programa =
        sa::win::resolvedNoCase(m_carpetaPrograma + QStringLiteral("/SuiteLauncher"));
    if (!QFileInfo(programa).isExecutable()) {
        MuestraNoDisponible();
        return;
    }
    try {
        sa::win::startProgram(sa::win::toStdString(programa), {QStringLiteral("merc1_50.ver")});
    } catch (const std::exception&) {
        // The launcher is the suite's; without it the item does nothing.
    }
}

}  // namespace sa::storeadmin
