#include "tareas/TareasTienda.h"

#include "messages/MessageService.h"
#include "principal/MPrincipal.h"
#include "settings/TiendaIni.h"
#include "tabledb/TableDb.h"
#include "tareas/VentanaPrincipalTareas.h"

#include <QCoreApplication>

#include <exception>

namespace sa::storeadmin {

using T = Tarea;

TareasTienda::TareasTienda(TdtmPrincipal& dtm, DialogosTareas& dialogos,
                           VentanaPrincipalTareas& principal)
    : m_dtm(dtm), m_dialogos(dialogos), m_principal(principal) {}

void TareasTienda::Inicia(int tienda, bool traduccion, sa::win::WindowHandle ventana) {
    m_tienda = tienda;
    m_traduccion = traduccion;
    m_ventana = ventana;
    m_clasificacion = 0;
    m_estados = {};
    estado(T::Clasificacion).habilitada = false;
    estado(T::Transmision).habilitada = false;
    estado(T::Pedidos).habilitada = false;
    estado(T::Pedidos).visible = traduccion;
    if (traduccion)
        for (Tarea t : {T::Precios, T::Envio, T::Clientes})
            estado(t).habilitada = false;
    cambio();
}

void TareasTienda::hecha(Tarea tarea) {
    estado(tarea).hecha = true;
}

void TareasTienda::cambio() {
    if (AlCambiar)
        AlCambiar();
}

int TareasTienda::primeraCategoria() {
    // The first row of CATEGORIAS is the root "Catálogo" that the creation made.
    tabledb::Table& categorias = m_dtm.tblCategorias();
    if (!categorias.isOpen())
        categorias.open();
    else
        categorias.refresh();
    return categorias.first() ? categorias.field(QStringLiteral("CVE_CATEGORIA")).asInteger() : 0;
}

QString TareasTienda::carpetaTienda() {
    // DIR_LOCAL of the store's TIENDAS row; the open store's folder when it is empty.
    QString carpeta;
    if (m_dtm.BuscaTienda(m_tienda))
        carpeta = m_dtm.tblTienda().field(QStringLiteral("DIR_LOCAL")).asString().trimmed();
    return carpeta.isEmpty() ? m_dtm.DirTienda() : carpeta;
}

bool TareasTienda::eligeOrigen(Tarea tarea) {
    if (!m_traduccion || !EligeOrigen)
        return true;
    const std::optional<bool> importar = EligeOrigen(tarea);
    if (!importar)
        return false;
    ImportarDeVaro = *importar;
    return true;
}

void TareasTienda::btnImportarInventariosClick() {
    if (!eligeOrigen(T::Inventario))
        return;
    bool importado = false;
    if (m_traduccion && !ImportarDeVaro) {
        importado = m_dialogos.TraduceInventario();
    } else {
        if (!m_dialogos.VerificaMultialmacen())
            return;
        importado = m_dialogos.ImportaInventario(primeraCategoria());
    }
    if (!importado)
        return;
    hecha(T::Inventario);
    estado(T::Clasificacion).habilitada = true;
    if (m_traduccion)
        estado(T::Precios).habilitada = true;
    else
        estado(T::Transmision).habilitada = true;
    cambio();
}

void TareasTienda::btnClasificarInventariosClick() {
    // The main window runs the categorization and answers WM_CLASIFICACION_TERMINADA to
    // this page before the send returns (same process, same thread).
    sa::win::sendMessage(m_principal.Ventana(), WM_CLASIFICAR_INVENTARIO, m_ventana,
                         m_clasificacion != 0 ? 1 : 0);
    cambio();
}

void TareasTienda::btnPreciosClick() {
    const std::optional<bool> releer = m_dialogos.Precios(m_traduccion);
    if (!releer)
        return;
    if (*releer)
        pideSoloInventario();
    hecha(T::Precios);
    if (m_traduccion)
        estado(T::Envio).habilitada = true;
    cambio();
}

void TareasTienda::pideSoloInventario() {
    if (AlEsperar)
        AlEsperar(true);
    try {
        TiendaIni(carpetaTienda()).SetSoloInventario(true);
    } catch (const std::exception&) {
        // ErpSync is asked all the same: without the flag its round is a full one.
    }
    m_sincronizacion = EnviaACompanero(Program::ErpSync, WM_SINCRONIZAR, 1, 0, EsperaCompanero);
    if (AlEsperar)
        AlEsperar(false);
    // A companion that runs but never answered is told to the user; the flag stays in
    // Tienda.ini, so its next round still reads the inventory.
    if (m_sincronizacion->entrega == EntregaCompanero::SinRespuesta)
        ui::showWarning(
            QStringLiteral("ErpSync no respondió a la solicitud de sincronización.\r\n"
                           "El inventario se leerá en su próxima sincronización."));
}

void TareasTienda::btnEstablecerEnviosClick() {
    if (!m_dialogos.EstableceEnvio())
        return;
    hecha(T::Envio);
    if (m_traduccion)
        estado(T::Clientes).habilitada = true;
    cambio();
}

void TareasTienda::btnImportarClientesClick() {
    if (!eligeOrigen(T::Clientes))
        return;
    const bool importados = m_traduccion && !ImportarDeVaro ? m_dialogos.TraduceClientes()
                                                            : m_dialogos.ImportaClientes();
    if (!importados)
        return;
    hecha(T::Clientes);
    if (m_traduccion)
        estado(T::Pedidos).habilitada = true;
    cambio();
}

void TareasTienda::btnTraducirPedidosClick() {
    // The transmission ends the translation: it is offered whatever the copy found.
    bool traducidos = false;
    try {
        traducidos = m_dialogos.TraducePedidos();
    } catch (...) {
        estado(T::Transmision).habilitada = true;
        cambio();
        throw;
    }
    // Translated or not there to translate (the 1.0 store lacks its order files, which
    // was said), the task is over: its label reads done, and without the files its
    // button has nothing more to offer.
    hecha(T::Pedidos);
    if (!traducidos)
        estado(T::Pedidos).habilitada = false;
    estado(T::Transmision).habilitada = true;
    cambio();
}

void TareasTienda::btnTransmisionClick() {
    if (m_traduccion) {
        if (ConfirmaTransmision && !ConfirmaTransmision())
            return;
        if (AlHabilitarCancelar)
            AlHabilitarCancelar(false);
    }
    m_principal.PonVentanaAsistente(m_ventana);
    sa::win::postMessage(m_principal.Ventana(), WM_TRANSMITIR_TIENDA,
                         static_cast<std::uint64_t>(m_tienda),
                         static_cast<std::int64_t>(m_ventana));
    // WebSync comes to the front when it already runs; the main window starts it
    // otherwise, from the request just posted.
    try {
        HandleTable manijas;
        if (const auto webSync = manijas.window(Program::WebSync))
            sa::win::postMessage(webSync, WM_BRING_TO_FRONT);
    } catch (const std::exception&) {
        // No handle table: WebSync cannot be running.
    }
    QCoreApplication::processEvents();
    cambio();
}

std::int64_t TareasTienda::Mensaje(const sa::win::Message& m) {
    switch (m.message) {
        case WM_CLASIFICACION_TERMINADA:
            m_clasificacion = static_cast<int>(m.wParam);
            if (m_clasificacion != 0)
                hecha(T::Clasificacion);
            break;
        case WM_TRANSMISION_CANCELADA:
            estado(T::Transmision).habilitada = true;
            break;
        case WM_RESULTADO_TRANSMISION:
            resultadoTransmision(m.wParam == 1);
            break;
        default:
            return 0;
    }
    cambio();
    return 0;
}

void TareasTienda::resultadoTransmision(bool exito) {
    if (!exito) {
        if (AlHabilitarCancelar)
            AlHabilitarCancelar(true);
        return;
    }
    tabledb::Table& tiendas = m_dtm.tblTienda();
    tiendas.refresh();
    TiendaEnInternet tienda;
    if (m_dtm.BuscaTienda(m_tienda))
        tienda.nombre = tiendas.field(QStringLiteral("NOMBRE_TIENDA")).asString();
    // The main window puts the store's address (the example store's for store 0) into
    // the central data module before the send returns.
    sa::win::sendMessage(m_principal.Ventana(), WM_DIRECCION_TIENDA,
                         static_cast<std::uint64_t>(m_tienda));
    tienda.direccion = m_dtm.DireccionWeb;
    tienda.administracion = m_principal.DireccionAdministracion();
    m_principal.PonVentanaAsistente(0);
    if (AlPublicar)
        AlPublicar(tienda);
}

}  // namespace sa::storeadmin
