#pragma once
// TfrmConfiguracion ("Configuración"): the modal dialog in which the open store's
// settings are edited. Tab "Parámetros" has nine pages (Registro, Transmisión, Datos
// Varo, Pedidos, Inventario, Clientes, Correo, Pagos, Impuestos y envíos), tab "Diseño"
// four (Información, Logotipo, Plantillas, Editar Plantillas); each tab is a list of
// items, a gradient band with the page's title and a stack of pages.
//
// What it reads and writes is ConfiguracionTienda (configuracion/ConfiguracionTienda.h):
// the controls are filled from the settings read at creation and "&Aceptar" hands the
// edited settings back in one go: the registry row is taken first, the template, the
// logo and the templates' sending switch set in it, the freight product (the freight
// frame) saved inside the store database's transaction with its settings set in the
// same row, and the row posted before that transaction commits. A failure is shown,
// naming the part that was not saved, and the dialog stays open. Pages that load from the ERP or
// fill slowly (Pedidos, Inventario, Impuestos y envíos and the design pages) are filled on their
// first selection; the settings of Pedidos, Clientes and Impuestos y envíos are written only when
// their pages were filled.
//
// Writes that happen at once: the warehouse number (on leaving its box, after the
// question), the price dialog's choice, a payment type edited, the tray-icon messages
// to the companions. Because the warehouse and the prices are stored before the dialog
// ends, the inventory-only synchronization is asked of ErpSync whenever the dialog ends
// after such a change, by "&Aceptar" or not.
//
// The dialog talks to the companions and to the main window through Servicios, so
// tests record the messages instead of sending them.
//
// The class's code is split by tab: its frame, selection, keys and ending in
// FConfiguracion.cpp, tab "Parámetros" in FConfiguracionParametros.cpp, tab "Diseño"
// in FConfiguracionDiseno.cpp; the controls it shares with its dialogs are in
// configuracion/ControlesConfiguracion.h.

#include "configuracion/ConfiguracionTienda.h"
#include "creacion/Plantillas.h"
#include "ipc/SharedRecords.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTableWidget;
class QTabWidget;

namespace sa::ui {
class TNetGradient;
}

namespace sa::storeadmin {

class CursorInterfaz;
class TConsulta;
class TdtmPrincipal;
class TfmeFletes;
class TfmeImagen;
class TfmeQuienesSomos;
class TInterfaz;

class TfrmConfiguracion : public QDialog {
public:
    static constexpr int kAyuda = 18;
    static constexpr int kAyudaDiseno = 16;

    enum Pagina {
        Registro,
        Transmision,
        DatosVaro,
        Pedidos,
        Inventario,
        Clientes,
        Correo,
        Pagos,
        Fletes
    };
    enum PaginaDiseno { Informacion, Logotipo, PlantillasPag, EditarPlantillas };

    struct Servicios {
        // The ERP interface object of the store's company; throws when there is no
        // connection.
        std::function<TInterfaz&()> interfaz;
        // A message to a companion's window (sent when `envia`, else posted); a
        // companion that is not running gets nothing.
        std::function<void(Program, std::uint32_t, std::uint64_t, bool envia)> companero;
        // Whether a companion is running, and starting it.
        std::function<bool(Program)> corriendo;
        std::function<void(Program)> arranca;
        // WM_REFRESCAR_ZONAS to the main window.
        std::function<void()> refrescaZonas;
        // Opening a file with the plain text editor or with the desktop's handler of
        // the file, and starting a program.
        std::function<void(const QString&)> blocDeNotas;
        std::function<void(const QString&)> abreDocumento;
        std::function<bool(const QString&, const QStringList&)> arrancaPrograma;
        // Running the modal dialogs this one opens (their result); tests answer them.
        std::function<int(QDialog&)> ejecuta;
    };
    // The services over the real companions, the main window's `refrescaZonas` and
    // the desktop.
    static Servicios ServiciosPredeterminados(TdtmPrincipal& dtm,
                                              std::function<void()> refrescaZonas);

    // On the open store of `dtm`; throws when no store is open.
    TfrmConfiguracion(TdtmPrincipal& dtm, Servicios servicios, QWidget* parent = nullptr);
    ~TfrmConfiguracion() override;

    // The dialog on the open store, modal; its result. Failures to build it are shown.
    static int Ejecuta(TdtmPrincipal& dtm, QWidget* parent, std::function<void()> refrescaZonas);

    // The two lists' selection (as a click on an item).
    void SeleccionaParametro(int pagina);
    void SeleccionaDiseno(int pagina);
    // "&Aceptar": true when everything was saved and the dialog closed.
    bool Acepta();
    // "&Cancelar" (also Escape and the close box).
    void reject() override;
    // Leaving the warehouse box towards `destino`: true when a new number was saved.
    bool NumAlmacenExit(QWidget* destino);
    // "&Mantenimiento de precios", "&Editar tipo de pago", the companions' buttons.
    void MantenimientoPrecios();
    void EditaTipoPago();
    void ContrasenaClick();
    void ConfiguraTransmision();
    void ConfiguraSincronizacion();
    // The design tab's file actions on the selected template files.
    void AbreConBlocDeNotas();
    void AbreConEditorHtml();

    // What the dialog holds.
    const AjustesTienda& AjustesLeidos() const { return m_ajustes; }
    AjustesTienda AjustesEditados() const;
    const PaginasVisitadas& Visitadas() const { return m_visitadas; }
    bool PreciosCambiados() const { return m_preciosCambiados; }
    bool PlantillaCambiada() const { return m_plantillaCambiada; }

    QTabWidget* Pestanas() const { return m_pestanas; }
    QListWidget* ListaParametros() const { return m_listaParametros; }
    QListWidget* ListaDiseno() const { return m_listaDiseno; }
    QStackedWidget* PaginasParametros() const { return m_paginas; }
    QStackedWidget* PaginasDiseno() const { return m_paginasDiseno; }
    ui::TNetGradient* Banda() const { return m_banda; }
    ui::TNetGradient* BandaDiseno() const { return m_bandaDiseno; }
    QSpinBox* Almacen() const { return m_almacen; }
    TConsulta* Vendedor() const { return m_vendedor; }
    QCheckBox* AsignaClientes() const { return m_venPedCli; }
    QCheckBox* AsignaVisitantes() const { return m_venPedVis; }
    QRadioButton* SoloAqui() const { return m_cobraVentas; }
    QRadioButton* AquiYVaro() const { return m_cobraVaro; }
    QCheckBox* VisitantesComoClientes() const { return m_grabaClientes; }
    QCheckBox* IconoErpSync() const { return m_iconoErpSync; }
    QCheckBox* IconoWebSync() const { return m_iconoWebSync; }
    QCheckBox* TiendaEnPedido() const { return m_tiendaEnPed; }
    QRadioButton* ConsecutivoVaroPedidos() const { return m_secPedidosVaro; }
    QRadioButton* ConsecutivoPropioPedidos() const { return m_secPedidosPropio; }
    QTableWidget* RejillaPagos() const { return m_pagos; }
    QListWidget* ArchivosPlantillas() const { return m_archivos; }
    QListWidget* ListaPlantillas() const { return m_listaPlantillas; }
    TfmeFletes* MarcoFletes() const { return m_fletes; }
    TfmeImagen* MarcoImagen() const { return m_imagen; }
    TfmeQuienesSomos* MarcoTextos() const { return m_textos; }
    QPlainTextEdit* CorreoClientes() const { return m_correo[0]; }

protected:
    void showEvent(QShowEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    QWidget* paginaRegistro();
    QWidget* paginaTransmision();
    QWidget* paginaDatosVaro();
    QWidget* paginaPedidos();
    QWidget* paginaInventario();
    QWidget* paginaClientes();
    QWidget* paginaCorreo();
    QWidget* paginaPagos();
    QWidget* paginaInformacion();
    QWidget* paginaLogotipo();
    QWidget* paginaPlantillas();
    QWidget* paginaEditarPlantillas();

    void llenaRegistro();
    void llenaPedidos();
    void llenaInventario();
    void llenaClientes();
    void llenaFletes();
    void llenaLogotipo();
    void llenaPlantillas();
    void llenaEditarPlantillas();
    void llenaPagos();
    void eligePlantilla(int indice);
    void aplicaVendedor();
    void aplicaRegistroPedidos();
    TInterfaz* interfaz();
    void pideSoloInventario();
    void ayuda();
    int ejecuta(QDialog& dialogo);
    QStringList archivosElegidos() const;
    void termina();

    TdtmPrincipal& m_dtm;
    Servicios m_servicios;
    std::unique_ptr<ConfiguracionTienda> m_datos;
    AjustesTienda m_ajustes;
    PaginasVisitadas m_visitadas;
    QString m_dirTienda;
    int m_almacenAlAbrir = 0;
    bool m_preciosCambiados = false;
    bool m_terminado = false;
    bool m_inventarioLleno = false;
    bool m_fletesLleno = false;
    bool m_logoLleno = false;
    bool m_plantillasLleno = false;
    bool m_editarLleno = false;
    bool m_mostrado = false;

    // Tab Diseño's template data.
    std::vector<Plantilla> m_plantillas;
    QString m_plantillaActual;
    QString m_descripcionActual;
    int m_plantillaElegida = -1;
    bool m_plantillaCambiada = false;
    EstiloPlantilla m_estilo;

    TInterfaz* m_erp = nullptr;
    std::unique_ptr<CursorInterfaz> m_cursor;

    QTabWidget* m_pestanas = nullptr;
    QListWidget* m_listaParametros = nullptr;
    QListWidget* m_listaDiseno = nullptr;
    QStackedWidget* m_paginas = nullptr;
    QStackedWidget* m_paginasDiseno = nullptr;
    ui::TNetGradient* m_banda = nullptr;
    ui::TNetGradient* m_bandaDiseno = nullptr;
    QPushButton* m_aceptar = nullptr;

    QLabel* m_regNombre = nullptr;
    QLabel* m_regAfiliado = nullptr;
    QLabel* m_regMoneda = nullptr;
    QLabel* m_regCorreo = nullptr;
    QLabel* m_regGiro = nullptr;
    QLabel* m_regRfc = nullptr;
    QLabel* m_regDescripcion = nullptr;
    QCheckBox* m_iconoWebSync = nullptr;
    QCheckBox* m_transmiteTodo = nullptr;
    QCheckBox* m_iconoErpSync = nullptr;
    QCheckBox* m_prioridad = nullptr;
    QRadioButton* m_cobraVentas = nullptr;
    QRadioButton* m_cobraVaro = nullptr;
    QCheckBox* m_grabaClientes = nullptr;
    QRadioButton* m_secPedidosVaro = nullptr;
    QRadioButton* m_secPedidosPropio = nullptr;
    QCheckBox* m_tiendaEnPed = nullptr;
    TConsulta* m_vendedor = nullptr;
    QCheckBox* m_venPedCli = nullptr;
    QCheckBox* m_venPedVis = nullptr;
    QCheckBox* m_observaciones = nullptr;
    QSpinBox* m_almacen = nullptr;
    QCheckBox* m_venderSinExistencias = nullptr;
    QCheckBox* m_busqXProd = nullptr;
    QCheckBox* m_busqXGiro = nullptr;
    QCheckBox* m_soloClientes = nullptr;
    QRadioButton* m_secClientesVaro = nullptr;
    QRadioButton* m_secClientesPropio = nullptr;
    QCheckBox* m_confirmarVisi = nullptr;
    QCheckBox* m_envPoliticas = nullptr;
    QPlainTextEdit* m_correo[3] = {};
    QTableWidget* m_pagos = nullptr;
    QWidget* m_paginaFletes = nullptr;
    TfmeFletes* m_fletes = nullptr;
    TfmeQuienesSomos* m_textos = nullptr;
    TfmeImagen* m_imagen = nullptr;
    QLabel* m_logoAncho = nullptr;
    QLabel* m_logoAlto = nullptr;
    QListWidget* m_listaPlantillas = nullptr;
    QLabel* m_vistaPlantilla = nullptr;
    QListWidget* m_archivos = nullptr;
    QLabel* m_carpetaPlantillas = nullptr;
    QCheckBox* m_envioPlantillas = nullptr;
};

}  // namespace sa::storeadmin
