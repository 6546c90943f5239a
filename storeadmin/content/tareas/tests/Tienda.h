#pragma once
// The tasks' tests: the example store of an installation built in a temporary folder,
// opened by the central data module; this process's message endpoint with a main
// window that answers as StoreAdmin's does (the categorization's result, the store's
// address) and records what it gets; dialogs that answer from a script.

#include "ipc/Messages.h"
#include "ipc/SharedRecords.h"
#include "messages/testing/ScriptedMessages.h"
#include "principal/MPrincipal.h"
#include "tareas/TareasTienda.h"
#include "tareas/VentanaPrincipalTareas.h"
#include "testsupport/TestSupport.h"
#include "winipc/WindowMessages.h"

#include <memory>
#include <optional>
#include <vector>

namespace tareas_test {

using namespace sa::storeadmin;

inline constexpr const char* kDireccion = "http://tiendas.example/ejemplo";

struct DialogosGuion : DialogosTareas {
    bool multialmacen = true;
    bool inventario = true;
    std::optional<bool> precios = false;
    bool envio = true;
    bool clientes = true;
    bool traduccion = true;
    std::vector<int> categorias;  // the category each import was given
    std::vector<bool> preciosTraduccion;
    int llamadas = 0;

    bool VerificaMultialmacen() override {
        ++llamadas;
        return multialmacen;
    }
    bool ImportaInventario(int categoria) override {
        ++llamadas;
        categorias.push_back(categoria);
        return inventario;
    }
    std::optional<bool> Precios(bool enTraduccion) override {
        ++llamadas;
        preciosTraduccion.push_back(enTraduccion);
        return precios;
    }
    bool EstableceEnvio() override {
        ++llamadas;
        return envio;
    }
    bool ImportaClientes() override {
        ++llamadas;
        return clientes;
    }
    bool TraduceInventario() override {
        ++llamadas;
        return traduccion;
    }
    bool TraduceClientes() override {
        ++llamadas;
        return traduccion;
    }
    bool TraducePedidos() override {
        ++llamadas;
        return traduccion;
    }
};

// The main window of this process: window 1 of its endpoint, and slot 0 of the
// handle table.
class PrincipalFalsa {
public:
    explicit PrincipalFalsa(TdtmPrincipal& dtm);
    ~PrincipalFalsa();

    // What WM_CLASIFICAR_INVENTARIO answers with WM_CLASIFICACION_TERMINADA.
    int resultadoClasificacion = 1;
    std::vector<sa::win::Message> recibidos;
    // Lets posted messages arrive.
    void procesa();

private:
    TdtmPrincipal& m_dtm;
    sa::win::MessageEndpoint m_endpoint;
    HandleTable m_manijas;
};

// The host's side of the main window: records the window told about.
struct PrincipalRegistrada : VentanaPrincipalTareas {
    using VentanaPrincipalTareas::VentanaPrincipalTareas;
    std::vector<sa::win::WindowHandle> asistentes;
    void PonVentanaAsistente(sa::win::WindowHandle v) override { asistentes.push_back(v); }
};

class Instalacion {
public:
    Instalacion();
    ~Instalacion();
    TdtmPrincipal& dtm() { return *m_dtm; }
    QString carpetaPrograma() const;
    // The example store's folder (TIENDAS.DIR_LOCAL).
    QString carpetaTienda();
    // Lays the categories 9 (under 7) and 7 (the root "Catálogo") into the example
    // store, which has none.
    void ponCategorias();

private:
    sa::test::TempDir m_inst{"inst"};
    std::unique_ptr<TdtmPrincipal> m_dtm;
};

}  // namespace tareas_test
