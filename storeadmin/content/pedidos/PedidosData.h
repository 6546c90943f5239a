#pragma once
// PedidosData: what the orders frame and the order window read and change of the open
// store's web orders, without widgets. It lists the orders of one mode (one customer,
// one visitor, all, one seller) and zone tab with their calculated columns, records a
// new order in the ERP through the posting (GrabaPedidoVaro) and marks it "recorded",
// cancels an order and deletes orders with their lines and payment.
//
// Layout: the store's tables are opened on the database the caller gives (the open
// store); the state texts come from the stores registry's PEDIDOESTAT. Every write is
// a row put in edit (the row lock) and posted; posts are tried up to 99 times while
// the engine reports a lock, as everywhere in StoreAdmin. A cancel or a delete writes
// its BPEDIDOS change-log entry ('*' and '-') in the same transaction as the row.
// Boxes go through the message service with the system's texts.

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace sa::tabledb {
class Database;
class Table;
}  // namespace sa::tabledb

namespace sa::storeadmin {

// The listing modes of the frame.
enum class ModoPedidos { Cliente = 0, Visitante = 1, Todos = 2, Vendedor = 3 };

// One row of the orders grid with its calculated columns.
struct FilaPedido {
    QString cvePedido;
    QString cveDoc;
    int estatus = 0;
    QString descripcion;  // PEDIDOESTAT.DESCRIPCION
    QString edoPago;      // EDOPAGO_CALCULADO
    QString cveCliente;
    QString cveVisitante;
    QString nombre;  // NOMBRECALCULADO
    QDate fechaElab;
    QString tipoPago;  // CXCCALCULADO
    int cveTPago = 0;
    int cobrado = 0;
    double importeTotal = 0;  // IMPORTETOTAL_CALCULADO
    double pagos = 0;         // PAGOVAROCALCULADOS
    double saldo = 0;         // SALDOCALCULADO
    QString zonas[3];         // ZONAS1..ZONAS3
    bool mostrador() const;
};

class PedidosData {
public:
    PedidosData(sa::tabledb::Database& registro, sa::tabledb::Database& tienda, int numTienda,
                QString dirRegistro, QString dirTienda);
    ~PedidosData();
    PedidosData(const PedidosData&) = delete;
    PedidosData& operator=(const PedidosData&) = delete;

    int NumTienda() const { return m_numTienda; }
    sa::tabledb::Database& Tienda() { return m_tienda; }
    sa::tabledb::Database& Registro() { return m_registro; }

    void AsignaModo(ModoPedidos modo, const QString& clave);
    ModoPedidos Modo() const { return m_modo; }
    bool ListaTodos() const { return m_modo == ModoPedidos::Todos; }

    // The store's row: NUM_NIVELES, the currency symbol (trimmed) and the zone tabs
    // ("Ver todas las zonas" then the deepest level's zones sorted; none when the
    // store charges no freight).
    int NumNiveles();
    QString Simbolo();
    QStringList PestanasZona();

    // The orders of the mode; `zona` is the selected tab's text (empty: every zone).
    std::vector<FilaPedido> Lista(const QString& zona = {});
    std::optional<FilaPedido> Lee(const QString& pedido);

    // "Grabar en Varo": true when the order was recorded and set to state 3.
    bool GrabaEnVaro(const QString& pedido);
    // "Cancelar pedido": asks, then sets state 6 and logs the order.
    bool Cancela(const QString& pedido);
    // "Eliminar": asks for each (key, name) in turn; answers how many were deleted.
    int Elimina(const QList<QPair<QString, QString>>& pedidos);
    // The state text of a state.
    QString DescripcionEstatus(int estatus);
    // The titles of the three zone columns: the names the store's zone scheme gives its
    // levels (ZONADEF), "Zona 1" to "Zona 3" where it names none.
    QStringList TitulosZona();

    // "Enviar correo": the buyers' addresses of these orders (the customer's EMAIL, the
    // visitor's for a counter sale), blank ones left out; the store's own address
    // (TIENDAS.CORREO) and the text of its order mails (CONFIGURACION.CORREOPEDIDOS).
    QStringList Correos(const std::vector<FilaPedido>& filas);
    QString CorreoTienda();
    QString CorreoPedidos();

private:
    void llena(FilaPedido& f);
    sa::tabledb::Table& tabla(const char* nombre);
    void eliminaUno(const QString& pedido);

    sa::tabledb::Database& m_registro;
    sa::tabledb::Database& m_tienda;
    int m_numTienda;
    QString m_dirRegistro;
    QString m_dirTienda;
    ModoPedidos m_modo = ModoPedidos::Todos;
    QString m_clave;
    std::vector<std::pair<QString, std::unique_ptr<sa::tabledb::Table>>> m_tablas;
};

namespace pedidos {
inline constexpr const char* kNoSeGrabo = "No se grabó el pedido en TOLVANE-VARO.";
inline constexpr const char* kCanceladoPorOtro =
    "El pedido no se pudo grabar porque ha sido cancelado por otro usuario.";
inline constexpr const char* kRegistroBloqueado =
    "No se pudo abrir el registro del pedido debido a que\n\rse encuentra bloqueado por otro "
    "usuario en la red.";
inline constexpr const char* kNoSePudoGrabar =
    "No se pudo grabar, el registro se encuentra bloqueado por otro usuario en la red.";
inline constexpr const char* kNoSePudoBorrar =
    "No se pudo borrar, el registro se encuentra bloqueado por otro usuario en la red.";
inline constexpr const char* kPreguntaCancelar = "El pedido será cancelado. ¿Desea continuar?";
inline constexpr const char* kYaGrabado =
    "El pedido ya sido grabado por otro usuario, no se puede cancelar.";
inline constexpr const char* kSeleccioneRegistro =
    "Advertencia: Necesita seleccionar el registro a borrar";
inline constexpr const char* kVerTodasLasZonas = "Ver todas las zonas";
}  // namespace pedidos

}  // namespace sa::storeadmin
