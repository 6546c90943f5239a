#pragma once
// VisitantesData: what the visitors frame reads and changes of the open store's web
// visitors, without widgets: the list with its calculated zone, the deletion of
// visitors, the writing of a visitor into the ERP as a customer ("Grabar en Varo")
// and the mail addresses.
//
// Layout: the store's tables are opened on the store database the caller gives, the
// store's row (TIENDAS) on the stores registry. Every write goes through a row put in
// edit (the row lock); posts and deletes are retried while the engine reports an
// error (AccesoWeb.h). A visitor's deletion removes its phonetic keys (VISFON), its
// row and writes its BVISITANTES entry in one transaction, so either all three happen
// or none. Writing a visitor into the ERP hands its pending orders to the new customer
// and logs the visitor and each order it changed in the posting's own transaction, with
// the customer's row and the visitor's change: a failure leaves none of it, and
// writing the visitor again finishes it on the ERP customer already written.
// Boxes go through the message service with the system's texts.

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace sa::tabledb {
class Database;
class Table;
}  // namespace sa::tabledb

namespace sa::storeadmin {

struct FilaVisitante {
    QString clave;  // CVE_VISITANTE
    QString nombre;
    QString cveCliente;  // empty until written into the ERP
    QString correo;      // EMAIL
    QString direccion;
    QString poblacion;
    QString cp;
    QDate fechaRegistro;
    int accesos = 0;
    QString zona;  // ZONACALCULADO
    bool grabado() const { return !cveCliente.isEmpty(); }
};

// The calculated zone of a person: the texts of its zone keys of levels 1 to
// `niveles` that ZONAS has, joined with "-".
QString ZonaCalculada(sa::tabledb::Table& zonas, int niveles, const QString claves[3]);

class VisitantesData {
public:
    VisitantesData(sa::tabledb::Database& registro, sa::tabledb::Database& tienda, int numTienda);
    ~VisitantesData();
    VisitantesData(const VisitantesData&) = delete;
    VisitantesData& operator=(const VisitantesData&) = delete;

    sa::tabledb::Database& Tienda() { return m_tienda; }
    sa::tabledb::Database& Registro() { return m_registro; }
    int NumTienda() const { return m_numTienda; }

    std::vector<FilaVisitante> Lista();
    int NumNiveles();

    // "Eliminar": asks for each (key, name) in turn; answers how many were deleted.
    int Elimina(const QList<QPair<QString, QString>>& visitantes);
    bool TienePedidos(const QString& visitante);

    // "Grabar en Varo" (steps from the question on): asks when the store wants it,
    // posts the visitor as an ERP customer, hands its pending orders over and logs.
    // `desdeDetalle` selects the detail window's texts. True when written.
    bool GrabaEnVaro(const QString& visitante, bool desdeDetalle);

    // The mail of the selected addresses: the store's address, the body text.
    QString CorreoTienda();
    QString CuerpoCorreo();

private:
    sa::tabledb::Table& tabla(const char* nombre);
    void eliminaUno(const QString& visitante);
    void entregaPedidos(const QString& visitante);

    sa::tabledb::Database& m_registro;
    sa::tabledb::Database& m_tienda;
    int m_numTienda;
    std::vector<std::pair<QString, std::unique_ptr<sa::tabledb::Table>>> m_tablas;
};

namespace visitantes {
inline constexpr const char* kRegistroBloqueado =
    "No se pudo abrir el registro del visitante debido a que\n\rse encuentra bloqueado por "
    "otro usuario en la red.";
inline constexpr const char* kTienePedidos =
    "El visitante no puede ser eliminado, ya que tiene pedidos asociados";
inline constexpr const char* kPregunta =
    "¿Desea enviar el visitante como cliente a su Tolvane-Varo?";
inline constexpr const char* kFacturados =
    "Todos los pedidos relacionados con este visitante hechos hasta antes de transmitir este "
    "cambio a la WEB, serán facturados como cliente MOSTRADOR y los que realice posteriormente "
    "serán facturados como cliente";
inline constexpr const char* kGrabado =
    "El visitante ha sido grabado en Tolvane-Varo como cliente.";
inline constexpr const char* kNoSeGrabo = "No se grabó el visitante en Tolvane-Varo.";
inline constexpr const char* kErrorBitacora =
    "Ocurrio un error al grabar el movimiento en la bitacora.";
inline constexpr int kEstatusPendiente = 1;
}  // namespace visitantes

}  // namespace sa::storeadmin
