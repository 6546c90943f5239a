#pragma once
// TfmePedidos: the orders frame. A grid of the store's web orders of one listing mode
// (all orders in the main window's orders tab; one customer's, visitor's or seller's
// in their detail windows), zone tabs over it, and the actions on the selected orders:
// detail, payments, recording in the ERP, cancelling, deleting, copy, save, search.
//
// The frame holds no table itself: its data object (PedidosData) is made from the
// open store each time the frame starts (IniciarPedidos) and dropped by CierraTablas,
// before the store database closes. Actions are enabled by HabilitaAccionesPedidos
// from the host's nine rights. The order and payments windows are modal, so at most
// one of each is open from a frame.

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "pedidos/AccionesPedidos.h"
#include "pedidos/PedidosData.h"

class QAction;
class QLabel;
class QMenu;
class QStandardItemModel;
class QTabBar;
class QTableView;
class QToolBar;

namespace sa::storeadmin {

class TdtmPrincipal;

class TfmePedidos : public QWidget {
public:
    // Makes the data object of the open store `tienda`.
    using FuenteDatos = std::function<std::unique_ptr<PedidosData>(int tienda)>;
    static FuenteDatos FuenteDe(TdtmPrincipal& dtm);

    TfmePedidos(FuenteDatos fuente, QWidget* parent = nullptr);
    TfmePedidos(TdtmPrincipal& dtm, QWidget* parent = nullptr);
    ~TfmePedidos() override;

    void AsignaModo(ModoPedidos modo);
    void AsignaClave(const QString& clave);
    void IniciarPedidos(int tienda);
    // The nine flags in the host's order: 60, 61, 62, 63, 100, 140, 142, 64, 65.
    void AsignaDerechos(const QList<bool>& derechos);
    void HabilitaAcciones();
    void CierraTablas();
    void Refresca();

    QMenu* Menu() const { return m_menu; }
    QTableView* Rejilla() const { return m_rejilla; }
    QTabBar* Zonas() const { return m_zonas; }
    const std::vector<FilaPedido>& Filas() const { return m_filas; }
    PedidosData* Datos() const { return m_datos.get(); }
    // The frame's actions by their caption ("Detalle...", "Grabar en Varo", ...).
    QAction* Accion(const QString& texto) const;
    // Selects the rows (grid order).
    void Selecciona(const QList<int>& filas);

    // The windows the frame opens; tests replace them to drive them without a loop.
    std::function<void(TfmePedidos&, const QString& pedido)> abreDetalle;
    std::function<void(TfmePedidos&, const QString& pedido)> abrePagos;

    // Actions.
    void Detalle();
    void Pagos();
    void GrabarEnVaro();
    void CancelarPedido();
    void Eliminar();
    void Copiar();
    void GuardarComo();
    void Buscar();
    void Restaurar();

    // The focused order's key; empty when none.
    QString PedidoActual() const;
    DerechosPedidos Derechos() const { return m_derechos; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QAction* accion(const char* texto, void (TfmePedidos::*metodo)(), const char* atajo = nullptr);
    void llenaRejilla();
    QList<int> seleccionadas() const;
    QString textoCelda(const FilaPedido& f, int columna) const;

    FuenteDatos m_fuente;
    std::unique_ptr<PedidosData> m_datos;
    ModoPedidos m_modo = ModoPedidos::Todos;
    QString m_clave;
    int m_tienda = -1;
    int m_niveles = 0;
    QString m_simbolo;
    DerechosPedidos m_derechos;
    std::vector<FilaPedido> m_filas;
    QToolBar* m_barra = nullptr;
    QTabBar* m_zonas = nullptr;
    QTableView* m_rejilla = nullptr;
    QStandardItemModel* m_modelo = nullptr;
    QLabel* m_pista = nullptr;
    QMenu* m_menu = nullptr;
    std::vector<QAction*> m_acciones;
    bool m_llenando = false;
};

// The amount formats of the grid: symbol + " ###,###,###,##0.00".
QString FormatoImporte(const QString& simbolo, double importe);

}  // namespace sa::storeadmin
