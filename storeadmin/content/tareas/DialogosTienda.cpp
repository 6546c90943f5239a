/*
 * Runs the dialogs behind the store tasks and reduces each outcome to what the task list needs.
 * Most methods answer done or not done, while the price dialog also tells a cancellation from an
 * acceptance without changes. Both imports look at the store's data after the run, so one that
 * leaves the store without products or customers does not count.
 */
#include "tareas/DialogosTienda.h"

#include "clientes/FImportaClientes.h"
#include "configuracion/FPrecios.h"
#include "fletes/FEstablecerEnvio.h"
#include "importa/FImpInventario.h"
#include "interfaz/Interfaz.h"
#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "posteo/DatosTienda.h"
#include "posteo/RegistrosVaro.h"
#include "principal/MPrincipal.h"
#include "tabledb/TableDb.h"

#include <QDialog>

#include <exception>

namespace sa::storeadmin {
namespace {

// Calling an empty std::function throws, so a task without a dialog is caught here and reported as
// not done.
template <typename F>
bool ofrecido(const F& dialogo, QWidget* padre) {
    if (!dialogo) {
        ui::showNotAvailable();
        return false;
    }
    return dialogo(padre);
}

}  // namespace

bool DialogosTienda::VerificaMultialmacen() {
    try {
        TInterfaz* erp = m_interfaz;
        if (!erp) {
            const TiendaVaro tienda = LeeTiendaVaro(m_dtm.tblTienda(), m_dtm.TiendaActual());
            erp = &AseguraInterfaz(tienda.empresa, tienda.dirExeVaro, tienda.dirBdVaro);
        }
        return m_dtm.VerificaMultialmacen(*erp);
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
        return false;
    }
}

bool DialogosTienda::ImportaInventario(int categoria) {
    // The import reports its own failures.
    if (!sa::storeadmin::ImportaInventario(m_dtm, categoria, m_padre))
        return false;
    try {
        return m_dtm.ExisteProdEnInv();
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
        return false;
    }
}

std::optional<bool> DialogosTienda::Precios(bool traduccion) {
    try {
        // The store has to be found first, since DIR_LOCAL is read from the table below.
        if (!m_dtm.BuscaTienda(m_dtm.TiendaActual()))
            return std::nullopt;
        tabledb::Table& tiendas = m_dtm.tblTienda();
        QString carpeta = tiendas.field(QStringLiteral("DIR_LOCAL")).asString().trimmed();
        if (carpeta.isEmpty())
            carpeta = m_dtm.DirTienda();
        TfrmPrecios dialogo(
            tiendas, carpeta, [this](tabledb::Table&) { m_dtm.GrabaTienda(); }, m_padre);
        dialogo.MuestraNota(traduccion);
        // nullopt stands for a cancelled dialog; an accepted one returns true or false, depending
        // on whether prices changed.
        if (dialogo.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialogo.PreciosCambiados();
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
        return std::nullopt;
    }
}

bool DialogosTienda::EstableceEnvio() {
    return TfrmEstablecerEnvio::Ejecuta(m_dtm, m_padre) == QDialog::Accepted;
}

bool DialogosTienda::hayClientes() {
    try {
        tabledb::Table& clientes = m_dtm.tblClientes();
        // A table that is already open is refreshed, so the emptiness test does not rest on an
        // earlier read.
        if (!clientes.isOpen())
            clientes.open();
        else
            clientes.refresh();
        return !clientes.isEmpty();
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
        return false;
    }
}

bool DialogosTienda::ImportaClientes() {
    // Without the qualification the name would find this method instead of the free function.
    if (!sa::storeadmin::ImportaClientes(m_dtm, m_dtm.TiendaActual(), m_padre))
        return false;
    return hayClientes();
}

bool DialogosTienda::TraduceInventario() {
    return ofrecido(TraduceInventarioDialogo, m_padre);
}

bool DialogosTienda::TraduceClientes() {
    return ofrecido(TraduceClientesDialogo, m_padre);
}

bool DialogosTienda::TraducePedidos() {
    return ofrecido(TraducePedidosDialogo, m_padre);
}

}  // namespace sa::storeadmin
