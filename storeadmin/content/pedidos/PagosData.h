#pragma once
// PagosData: the payments window's work without widgets: the web payment of one
// order, the ERP's receivable movements of its invoice, and recording the payment as
// a credit against the ERP invoice (GrabaPagoVaro) after checking that amount,
// invoice and currency agree.
//
// The ERP connection is the program's global `Interfaz` for the store's company
// (AseguraInterfaz); this object closes only the cursor it opens, and the payments
// window (FPagos.h) frees the connection when it closes.
// The card's security code is never handed out in clear (CodigoSeguridad masks it).

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include "pedidos/MovimientosCxc.h"

namespace sa::tabledb {
class Database;
}

namespace sa::storeadmin {

struct PagoWeb {
    bool existe = false;
    QString tipoPago;
    int cveTPago = 0;
    QDate fecha;
    QDate fechaProceso;
    double monto = 0;  // MontoCalculado
    QString trjNumero;
    QString trjEmisor;
    QString trjTipo;
    QString trjNombre;
    QString trjVencimiento;
    QString codigoSeguridad;  // masked
};

// A movement with the texts the grid shows.
struct MovimientoMostrado {
    MovimientoCxc mov;
    QString tipoPago;  // the concept's DESCR
    QString simbolo;   // of the movement's currency
};

// The confirmation dialog: shows the three lines and lets the user choose the
// receivable concept (`cveCxc`, starting at the payment type's); true for Yes.
using ConfirmaAbono = std::function<bool(const QStringList& lineas, int& cveCxc)>;

class PagosData {
public:
    PagosData(sa::tabledb::Database& registro, sa::tabledb::Database& tienda, int numTienda,
              QString pedido);

    PagoWeb Pago();
    int Cobrado();
    int Estatus();
    // Payment types 1 and 2 are cards.
    bool ConTarjeta();

    // Loads the ERP movements of the order's invoice (orders in states 5 and 7).
    // Answers whether the record button may be used.
    bool CargaMovimientosVaro(bool varo25);
    const std::vector<MovimientoMostrado>& Movimientos() const { return m_movimientos; }
    bool GrabarHabilitado() const { return m_grabarHabilitado; }

    // "&Grabar el abono en Varo": true when the ERP took the credit and the order is
    // marked collected.
    bool GrabaAbono(const ConfirmaAbono& confirma);

private:
    sa::tabledb::Database& m_registro;
    sa::tabledb::Database& m_tienda;
    int m_numTienda;
    QString m_pedido;
    std::vector<MovimientoMostrado> m_movimientos;
    bool m_grabarHabilitado = false;
};

// The card security code as shown: "****" whatever it holds, empty when there is none.
QString EnmascaraCodigo(const QString& codigo);

namespace pagos {
inline constexpr const char* kConceptoNoEncontrado =
    "El concepto asociado al pago en TOLVANE-VARO no se encontró en el\n\rcatálogo de CxC de "
    "Mercalo Comercio Electrónico, por lo que será\n\rnecesario ejecutar la sincronización con "
    "Varo.";
inline constexpr const char* kFraccionado =
    "El pago no puede ser registrado, se tiene que registrar desde TOLVANE-VARO.";
inline constexpr const char* kSinArchivo =
    "No se pudo abrir el archivo de facturas de TOLVANE-VARO.";
inline constexpr const char* kSinArchivo2 =
    "El abono no puede ser registrado porque no se abrió el archivo de facturas en TOLVANE-VARO.";
inline constexpr const char* kSinFactura =
    "El abono no puede ser registrado porque no se encontró la factura en TOLVANE-VARO.";
inline constexpr const char* kMontoDistinto =
    "El abono no puede ser registrado, porque el monto del pedido no coincide con el monto de la "
    "factura en TOLVANE-VARO.";
inline constexpr const char* kSinMoneda =
    "La moneda con la que fué facturado el pedido en TOLVANE-VARO no se\n\rencontró en el "
    "catálogo de monedas de Mercalo Comercio Electrónico,\n\rpor lo que será necesario ejecutar "
    "la sincronización con Varo.";
inline constexpr const char* kYaAplicado =
    "El abono no puede ser registrado en TOLVANE-VARO porque ya fué aplicado por otro usuario.";
inline constexpr const char* kRegistrado = "El pago ha sido registrado en TOLVANE-VARO como abono.";
inline constexpr const char* kSaldada =
    "El pago no fué grabado, en TOLVANE-VARO, porque la factura ya está saldada.";
inline constexpr const char* kNoSeGrabo = "No se grabó el pago en TOLVANE-VARO.";
inline constexpr const char* kSinConcepto =
    "No ha seleccionado un concepto de CxC para realizar el abono.";
}  // namespace pagos

}  // namespace sa::storeadmin
