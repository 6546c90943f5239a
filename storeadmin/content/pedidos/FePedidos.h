#pragma once
// TfmePedidos: the orders frame. A grid of the store's web orders of one listing mode
// (all orders in the main window's orders tab; one customer's, visitor's or seller's
// in their detail windows), zone tabs over it, and the actions on the selected orders:
// detail, payments, recording in the ERP, cancelling, deleting, the buyer's data,
// e-mail to the buyers, copy, save, search and "Restaurar".
//
// Layout, top to bottom: the tool bar; the zone tabs (when the store charges freight
// by zone); the group panel, where a column's header dragged (or "Agrupar por esta
// columna" of the header's menu) groups the orders by that column, showing
// "Para ordenar, arrastre aqui la cabecera de la columna" while nothing is grouped;
// the grid; the footer with the list's totals under their columns: the number of
// orders ("n Pedido(s)") and "Total= ", "Pago= " and "Saldo= " with the store's
// currency. A group row spans the grid and reads "<column>: <value>" with the same
// totals of its orders; a double click or Enter on it folds or unfolds its orders.
//
// The frame holds no table itself: its data object (PedidosData) is made from the
// open store each time the frame starts (IniciarPedidos) and dropped by CierraTablas,
// before the store database closes. Actions are enabled by HabilitaAccionesPedidos
// from the host's nine rights. The order and payments windows are modal, so at most
// one of each is open from a frame. The grid's layout (columns' order and widths, the
// grouping) is kept per user under "Pedidos\Listado" (GridLayout.h): shown when the
// frame is made, brought back by "Restaurar", kept when the frame goes if the user
// changed it.
//
// Rows: Filas() lists the orders in the order the grid shows them (grouped ones
// together); the frame's row numbers (Selecciona, the selection) count orders only,
// never group rows.

#include <QWidget>

#include <functional>
#include <memory>
#include <set>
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
class PanelAgrupar;
class PiePedidos;

class TfmePedidos : public QWidget {
public:
    // The grid's columns, in their own order (the user may show them in another).
    enum Columna {
        ColDoc,
        ColEstatus,
        ColEdoPago,
        ColPedido,
        ColCliente,
        ColNombre,
        ColElaborado,
        ColTipoPago,
        ColTotal,
        ColPagos,
        ColSaldo,
        ColZona1,
        ColZona2,
        ColZona3,
        NumColumnas
    };
    // The registry key of the grid's layout and the fields that name its columns.
    static const QString kLlaveListado;
    static QStringList CamposColumnas();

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
    QToolBar* Barra() const { return m_barra; }
    QTableView* Rejilla() const { return m_rejilla; }
    QTabBar* Zonas() const { return m_zonas; }
    QWidget* PanelAgrupacion() const;
    const std::vector<FilaPedido>& Filas() const { return m_filas; }
    PedidosData* Datos() const { return m_datos.get(); }
    // The frame's actions by their caption ("Detalle...", "Grabar en Varo", ...).
    QAction* Accion(const QString& texto) const;
    // Selects the orders (their positions in Filas()).
    void Selecciona(const QList<int>& filas);

    // Grouping by columns, outermost first; none groups nothing.
    void Agrupa(const QList<int>& columnas);
    const QList<int>& Agrupacion() const { return m_agrupar; }
    // The grid's row of an order (its position in Filas()), and whether a grid row is
    // a group row; a group row's fold.
    int RenglonDe(int fila) const;
    bool EsGrupo(int renglon) const;
    void PliegaGrupo(int renglon, bool plegado);
    // The footer's text under a column (empty where it shows none).
    QString Pie(int columna) const;

    // The windows the frame opens; tests replace them to drive them without a loop.
    std::function<void(TfmePedidos&, const QString& pedido)> abreDetalle;
    std::function<void(TfmePedidos&, const QString& pedido)> abrePagos;
    // "Ver Datos del Cliente ...": the customer's window, or the visitor's for a
    // counter sale. The host sets them (those windows embed this frame themselves).
    std::function<void(TfmePedidos&, const QString& cliente)> abreCliente;
    std::function<void(TfmePedidos&, const QString& visitante)> abreVisitante;

    // Actions.
    void Detalle();
    void Pagos();
    void GrabarEnVaro();
    void CancelarPedido();
    void Eliminar();
    void VerDatosCliente();
    void EnviarCorreo();
    void Copiar();
    void GuardarComo();
    void Buscar();
    void Restaurar();

    // The focused order's key; empty when none (or a group row has the focus).
    QString PedidoActual() const;
    DerechosPedidos Derechos() const { return m_derechos; }

    // Keeps the grid's layout now when the user changed it or one was kept (also done
    // when the frame goes).
    void GuardaListado();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* accion(const char* texto, void (TfmePedidos::*metodo)(), const char* atajo = nullptr);
    void llenaRejilla();
    void ordenaPorGrupos();
    void agregaGrupos(int nivel, std::size_t desde, std::size_t hasta, const QString& ruta);
    void agregaPedido(std::size_t fila);
    void aplicaPliegues();
    void ajustaColumnas();
    void muestraListado();
    void menuCabecera(const QPoint& punto);
    QList<int> seleccionadas() const;
    int filaDeRenglon(int renglon) const;
    QString textoCelda(const FilaPedido& f, int columna) const;
    QString totales(std::size_t desde, std::size_t hasta) const;
    std::vector<FilaPedido> filasSeleccionadas() const;

    // One row of the grid: an order (its position in m_filas) or a group.
    struct Renglon {
        int fila = -1;  // -1: a group row
        int nivel = 0;  // a group's depth, from 0
        QString ruta;   // a group's values joined, to remember its fold
    };

    FuenteDatos m_fuente;
    std::unique_ptr<PedidosData> m_datos;
    ModoPedidos m_modo = ModoPedidos::Todos;
    QString m_clave;
    int m_tienda = -1;
    int m_niveles = 0;
    QString m_simbolo;
    DerechosPedidos m_derechos;
    std::vector<FilaPedido> m_filas;
    std::vector<Renglon> m_renglones;
    std::vector<int> m_renglonDeFila;
    QList<int> m_agrupar;
    std::set<QString> m_plegados;
    QToolBar* m_barra = nullptr;
    QTabBar* m_zonas = nullptr;
    PanelAgrupar* m_panel = nullptr;
    QTableView* m_rejilla = nullptr;
    QStandardItemModel* m_modelo = nullptr;
    PiePedidos* m_pie = nullptr;
    QMenu* m_menu = nullptr;
    std::vector<QAction*> m_acciones;
    bool m_llenando = false;
    bool m_anchosDelUsuario = false;  // the user or a kept layout sized the columns
    bool m_listadoCambiado = false;   // the user changed the layout since it was kept
    int m_seccionArrastrada = -1;     // a header pressed, which may be dragged up
    QPoint m_puntoArrastre;
};

// The amount formats of the grid: symbol + " ###,###,###,##0.00".
QString FormatoImporte(const QString& simbolo, double importe);
// The count of the footer and the groups: "###,###,###,## Pedido(s)".
QString FormatoCuentaPedidos(int pedidos);

}  // namespace sa::storeadmin
