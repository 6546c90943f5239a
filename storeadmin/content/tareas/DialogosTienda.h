#pragma once
// DialogosTienda: the system's own dialogs behind the tasks after a store's creation,
// each on the open store of the central data module: the product import
// (TfrmImpInventario), the price choice (TfrmPrecios, with its note on version-1.0
// formulas only in a translation), the freight dialog (TfrmEstablecerEnvio), the
// customer import (TfrmImpClientes). The multi-warehouse check asks the ERP interface
// object the host gives (the wizard's), else the program's one for the store's
// company. A product or customer import counts as done when a run took place and the
// store then holds products (other than the freight product) or customers.
//
// The translation's own tasks are supplied by their host (Traduce...); until one is,
// its task shows "No disponible en esta versión" and does nothing.

#include "tareas/TareasTienda.h"

#include <functional>
#include <optional>

class QWidget;

namespace sa::storeadmin {

class TInterfaz;
class TdtmPrincipal;

class DialogosTienda : public DialogosTareas {
public:
    DialogosTienda(TdtmPrincipal& dtm, QWidget* padre) : m_dtm(dtm), m_padre(padre) {}

    // The wizard's ERP interface object (not owned); nullptr: the program's one.
    void PonInterfaz(TInterfaz* interfaz) { m_interfaz = interfaz; }

    // The translation's own tasks (a version-1.0 store's data).
    std::function<bool(QWidget* padre)> TraduceInventarioDialogo;
    std::function<bool(QWidget* padre)> TraduceClientesDialogo;
    std::function<bool(QWidget* padre)> TraducePedidosDialogo;

    bool VerificaMultialmacen() override;
    bool ImportaInventario(int categoria) override;
    std::optional<bool> Precios(bool traduccion) override;
    bool EstableceEnvio() override;
    bool ImportaClientes() override;
    bool TraduceInventario() override;
    bool TraduceClientes() override;
    bool TraducePedidos() override;

private:
    bool hayClientes();

    TdtmPrincipal& m_dtm;
    QWidget* m_padre;
    TInterfaz* m_interfaz = nullptr;
};

}  // namespace sa::storeadmin
