#pragma once
// The main window's controller on an installation built in a temporary folder, with
// the dialogs and the module frames replaced by doubles that record what they are
// asked and answer from a script.

#include "abretienda/tests/TiendaPrueba.h"
#include "changelog/MBitacora.h"
#include "frmprincipal/MainWindowController.h"
#include "messages/testing/ScriptedMessages.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sa::storeadmin::prueba {

class FakeServices : public MainWindowServices {
public:
    std::optional<int> AbrirTienda() override;
    std::optional<QString> Acceso(sa::tabledb::Table& usuarios, int tienda,
                                  LoginMode modo) override;
    bool DatosTolvaneVaro(int tienda) override;
    bool ActualizaDllsVaro(const QString& dirExeVaro, const QString& version) override;
    bool AsistenteDisponible() const override { return asistente; }
    WizardResult NuevaTienda(bool traducir, int tiendaATraducir) override;
    int Clasificacion(int tienda, std::int64_t parametro, const QList<bool>& derechos) override;
    void MuestraVentana(ModalWindow ventana) override;
    bool ImportacionInventarioDisponible() const override { return importacion; }
    bool VistaPreviaReporte(const QString& formato) override;
    void ImprimeReporte(const QString& formato) override;
    void TiendaCambiada() override { ++cambiosDeTienda; }

    std::deque<std::optional<int>> aperturas;    // answers of the open-store dialog
    std::function<void()> falloApertura;         // when set, the dialog fails with it
    std::deque<std::optional<QString>> accesos;  // answers of the login
    // Typed access keys and passwords, checked as the login dialog checks them (its
    // refusal box shown, then the dialog cancelled); used before `accesos`.
    std::deque<std::pair<QString, QString>> tecleos;
    std::vector<std::pair<int, LoginMode>> pedidosAcceso;
    std::vector<int> directorios;
    std::vector<std::pair<QString, QString>> actualizaciones;
    bool asistente = false;
    WizardResult resultado;  // the wizard opens the store it reports created
    TdtmPrincipal* dtm = nullptr;
    std::vector<std::pair<bool, int>> asistentes;
    int clasificacion = 0;
    std::vector<std::tuple<int, std::int64_t, QList<bool>>> clasificaciones;
    std::vector<ModalWindow> ventanas;
    int cambiosDeTienda = 0;                     // notices that the open store changed
    std::function<void(ModalWindow)> alMostrar;  // runs while the window is shown
    std::vector<QString> vistas, impresiones;    // the reports previewed and printed
    bool vistaPosible = true;
    bool importacion = true;  // the catalogue's inventory import exists
};

class FakeModule : public StoreModule {
public:
    void Inicia(int tienda) override { llamadas.push_back("Inicia " + std::to_string(tienda)); }
    void AsignaDerechos(const QList<bool>& d) override {
        derechos = d;
        llamadas.push_back("AsignaDerechos");
    }
    void HabilitaAcciones() override { llamadas.push_back("HabilitaAcciones"); }
    void EnfocaRejilla() override { llamadas.push_back("EnfocaRejilla"); }
    void Refresca() override { ++refrescos; }
    void AsignaModo(int modo, const QString& clave) override {
        llamadas.push_back("AsignaModo " + std::to_string(modo) + " '" + clave.toStdString() + "'");
    }
    void CierraTablas() override { llamadas.push_back("CierraTablas"); }
    void HabilitaMenu(bool habilitado, int items) override {
        llamadas.push_back("HabilitaMenu " + std::to_string(habilitado) + ' ' +
                           std::to_string(items));
    }
    QWidget* Marco() override { return nullptr; }

    std::vector<std::string> llamadas;
    QList<bool> derechos;
    int refrescos = 0;
};

struct Principal : ::testing::Test {
    Instalacion inst;
    sa::ui::ScriptedMessages cajas;
    FakeServices servicios;
    sa::changelog::TdtmBitacora bitacora;
    TdtmEliminar eliminar;
    std::unique_ptr<TdtmPrincipal> dtm;
    std::unique_ptr<MainWindowController> c;
    std::map<Module, std::unique_ptr<FakeModule>> modulos;
    int modulosCreados = 0;

    void SetUp() override;
    void TearDown() override;

    // Lets the posted messages be handled.
    static void procesa();
    // Store `numero`, a copy of the example store linked to the installation's ERP.
    std::filesystem::path agregaTiendaConErp(int numero);
    // Opens a store through the open-store flow as the administrator "000".
    void abre(int tienda);
    FakeModule* modulo(Module m) {
        auto i = modulos.find(m);
        return i == modulos.end() ? nullptr : i->second.get();
    }
    QStringList textos() const;
    int enUso(int tienda) const;
    std::optional<QString> tiendaActiva() const;
};

}  // namespace sa::storeadmin::prueba
