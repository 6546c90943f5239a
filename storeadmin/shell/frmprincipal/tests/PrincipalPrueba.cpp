/*
 * Drives the real MainWindowController over a temporary installation while scripted doubles stand
 * in for its dialogs and module frames. FakeServices records each request it gets and takes the
 * open-store and login answers from queues, where an empty queue acts as a cancelled dialog.
 * Answers must therefore be queued before the action that consumes them, as abre() does. SetUp
 * builds the data module before the controller that refers to it, and TearDown releases them in
 * the opposite order.
 */
#include "PrincipalPrueba.h"

#include "settings/StoreAdminIni.h"
#include "settings/StoreAdminRegistry.h"

#include <QCoreApplication>

namespace fs = std::filesystem;

namespace sa::storeadmin::prueba {

std::optional<int> FakeServices::AbrirTienda() {
    // The hook runs before the queue is touched, so when it throws, the queued answer stays for
    // the next call.
    if (falloApertura)
        falloApertura();
    if (aperturas.empty())
        return std::nullopt;
    auto r = aperturas.front();
    aperturas.pop_front();
    return r;
}

std::optional<QString> FakeServices::Acceso(sa::tabledb::Table& usuarios, int tienda,
                                            LoginMode modo) {
    pedidosAcceso.push_back({tienda, modo});
    // Typed credentials go before `accesos` and through the real LoginCheck. One pair is used up
    // per request, accepted or not, and `accesos` is left as it was.
    if (!tecleos.empty()) {
        const auto [clave, contrasena] = tecleos.front();
        tecleos.pop_front();
        const LoginAnswer r =
            sa::storeadmin::LoginCheck(usuarios).Acepta(modo, clave, contrasena, tienda);
        if (r.aceptado)
            return r.usuario;
        sa::ui::showMessage(r.aviso);
        return std::nullopt;
    }
    if (accesos.empty())
        return std::nullopt;
    // Copied out before pop_front destroys the element. A queued nullopt is used up as one
    // cancelled login.
    const bool acepta = accesos.front().has_value();
    const QString usuario = acepta ? *accesos.front() : QString();
    accesos.pop_front();
    if (!acepta)
        return std::nullopt;
    return usuario;
}

bool FakeServices::DatosTolvaneVaro(int tienda) {
    directorios.push_back(tienda);
    return false;
}

bool FakeServices::ActualizaDllsVaro(const QString& dirExeVaro, const QString& version) {
    actualizaciones.push_back({dirExeVaro, version});
    return false;
}

void FakeServices::MuestraVentana(ModalWindow ventana) {
    ventanas.push_back(ventana);
    if (alMostrar)
        alMostrar(ventana);
}

bool FakeServices::VistaPreviaReporte(const QString& formato) {
    vistas.push_back(formato);
    return vistaPosible;
}

void FakeServices::ImprimeReporte(const QString& formato) {
    impresiones.push_back(formato);
}

WizardResult FakeServices::NuevaTienda(bool traducir, int tiendaATraducir) {
    asistentes.push_back({traducir, tiendaATraducir});
    if (resultado.creada && dtm) {
        dtm->CreandoTienda = true;
        dtm->AbreTienda(resultado.tienda);
    }
    return resultado;
}

int FakeServices::Clasificacion(int tienda, std::int64_t parametro, const QList<bool>& derechos) {
    clasificaciones.push_back({tienda, parametro, derechos});
    return clasificacion;
}

void Principal::SetUp() {
    dtm = std::make_unique<TdtmPrincipal>(inst.carpetaPrograma());
    servicios.dtm = dtm.get();
    c = std::make_unique<MainWindowController>(*dtm, inst.carpetaPrograma(), servicios);
    // The controller gets a raw pointer and `modulos` keeps the ownership. Making the same module
    // again destroys its earlier double, so pointers taken from modulo() would dangle.
    c->SetModuleFactory([this](Module m) -> StoreModule* {
        ++modulosCreados;
        auto& p = modulos[m];
        p = std::make_unique<FakeModule>();
        return p.get();
    });
    dtm->PonVentanaPrincipal(c.get());
    dtm->PonBitacora(&bitacora);
    dtm->PonEliminar(&eliminar);
    dtm->AbreUsuarios();
    // Drops the boxes of the setup, so that a test counts from zero.
    cajas.clear();
}

void Principal::TearDown() {
    // The data module outlives the controller here, so its pointer to the window is cleared first.
    dtm->PonVentanaPrincipal(nullptr);
    c.reset();
    dtm.reset();
}

void Principal::procesa() {
    // Several rounds, because handling one message may post another.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

fs::path Principal::agregaTiendaConErp(int numero) {
    const fs::path carpeta = inst.agregaTiendaCompleta(numero);
    inst.cambia(numero, QStringLiteral("DIR_EXEVARO"), q(inst.inst / "erp") + u'/');
    inst.cambia(numero, QStringLiteral("DIR_BDVARO"), q(inst.inst / "erp/datos01") + u'/');
    inst.cambia(numero, QStringLiteral("VERSIONVARO"), QStringLiteral("30"));
    inst.cambia(numero, QStringLiteral("SERVIDOR"), QStringLiteral("tiendas.ejemplo"));
    return carpeta;
}

void Principal::abre(int tienda) {
    servicios.aperturas.push_back(tienda);
    servicios.accesos.push_back(QStringLiteral("000"));
    c->actTiendaAbrirExecute();
    procesa();
}

QStringList Principal::textos() const {
    QStringList t;
    for (const auto& b : cajas.boxes())
        t << b.text;
    return t;
}

int Principal::enUso(int tienda) const {
    return StoreAdminIni(inst.carpetaPrograma()).EnUso(tienda);
}

std::optional<QString> Principal::tiendaActiva() const {
    return InstallKey(inst.carpetaPrograma()).TiendaActiva();
}

}  // namespace sa::storeadmin::prueba
