#pragma once
// ClientesData: what the customers frame and its detail window read and change of the
// open store's customers (CLIENTES), without widgets: the list with its calculated
// zone, the deletion of customers, the mail addresses, the store's data the detail
// shows, and the web-access rules of a customer.
//
// Layout. The store's tables (CLIENTES, CLIEFON, PEDIDOS, VISITANTES, VENDEDORES,
// ZONAS, CONFIGURACION, MONEDAS, BCLIENTES) are opened on the store database given;
// the store's row (TIENDAS) on the stores registry. Every value is bound.
//
// Invariants. A customer's deletion removes its phonetic keys (CLIEFON), its row and
// writes its BCLIENTES '-' entry in one transaction: all three or none. A customer
// with an order that is not cancelled is never deleted, nor one whose visitor row
// still exists. Deletes are retried while the engine reports an error, a bounded
// number of times (kIntentosBorrar), so a row held elsewhere never makes the deletion
// wait without end.
//
// Web access. The web store reads the password in clear from the transmitted row, so
// CONTRASENA keeps it as typed; it never goes to the screen: the password boxes show
// a placeholder (asterisks, a character the boxes refuse as typed), and only a box
// whose text has no asterisk replaces the stored value. An access key must be unique
// among customers, visitors and sellers without regard to case; only a new or
// changed key is checked, so keys already stored are left as they are.

#include "accesoweb/AccesoWeb.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace sa::tabledb {
class Database;
class Table;
}  // namespace sa::tabledb

namespace sa::storeadmin {

namespace clientes {
// The ERP's counter-sale customer: it never gets web access.
inline constexpr const char* kMostrador = "MOSTR";
// The web-access texts and limits the customers window shares with the visitors and
// sellers windows.
using accesoweb::kClaveCorta;
using accesoweb::kClaveEnUso;
using accesoweb::kContrasenaCorta;
using accesoweb::kCorreoInvalido;
using accesoweb::kIntentosBorrar;
using accesoweb::kIntentosGrabar;
using accesoweb::kMarcador;
using accesoweb::kNoCoinciden;
using accesoweb::kNoSePudoGrabar;
inline constexpr int kLargoClave = accesoweb::kLargoMaximo;
inline constexpr const char* kContrasenaIgualClave = accesoweb::kIgualesVendedor;
inline constexpr const char* kNoSePudoAbrir =
    "No se pudo abrir el registro del cliente debido a que\n\rse encuentra bloqueado por otro "
    "usuario en la red.";
inline constexpr const char* kNoHaySeleccion = "Advertencia: No hay cliente seleccionado";
inline constexpr const char* kSeleccioneBorrar =
    "Advertencia: Necesita seleccionar el registro a borrar";
inline constexpr const char* kTienePedidos =
    "Se le informa que: El cliente no puede ser eliminado, ya que tiene pedidos asociados";
inline constexpr const char* kEsVisitante =
    "Se le informa que: Primero necesita borrar el cliente de visitantes.";
inline constexpr const char* kNoHayParaBuscar = "No hay clientes para buscar.";
inline constexpr const char* kSinCorreoUno =
    "El cliente seleccionado no tiene una cuenta de correo electrónico.";
inline constexpr const char* kSinCorreoVarios =
    "Ninguno de los clientes seleccionados tiene una cuenta de correo electrónico.";
inline constexpr const char* kCorreoSinSeleccion = "Advertencia: No hay cliente seleccionado.";
}  // namespace clientes

// One row of the customers grid.
struct FilaCliente {
    QString clave;  // CVE_CLIENTE as stored (right-aligned)
    QString nombre;
    QString correo;
    QString direccion;
    QString clasificacion;
    QString cp;
    QString zona;  // ZONACALCULADO
};

// The customers' calculated zone: the texts of the zone keys of levels 1 to
// `niveles` that `textos` (CVE_ZONA -> TEXTO) has, joined with "-".
QString ZonaCalculadaCliente(const std::function<QString(const QString&)>& texto, int niveles,
                             const QString claves[3]);

class ClientesData {
public:
    ClientesData(sa::tabledb::Database& registro, sa::tabledb::Database& tienda, int numTienda);
    ~ClientesData();
    ClientesData(const ClientesData&) = delete;
    ClientesData& operator=(const ClientesData&) = delete;

    sa::tabledb::Database& Tienda() { return m_tienda; }
    sa::tabledb::Database& Registro() { return m_registro; }
    int NumTienda() const { return m_numTienda; }

    // The list in key order, with the calculated zone.
    std::vector<FilaCliente> Lista();
    // TIENDAS.NUM_NIVELES (0 when empty).
    int NumNiveles();
    // The TEXTO and CVE_PADRE of a ZONAS row; false when there is none.
    bool Zona(const QString& clave, QString& texto, QString& padre);
    // The store currency's symbol and exchange rate (MONEDAS row of TIENDAS.CVE_MONEDA);
    // false when there is none.
    bool Moneda(QString& simbolo, double& tipoCambio);

    // "Eliminar": asks for each (key, name) in turn; answers the keys deleted.
    QStringList Elimina(const QList<QPair<QString, QString>>& clientes);
    // An order of the customer that is not cancelled.
    bool TienePedidos(const QString& cliente);
    // A visitor row that the customer came from (its CVE_ANTERIOR).
    bool TieneVisitante(const QString& cliente);
    // Deletes one customer with its phonetic keys and its log entry, in one transaction.
    // Throws when it cannot (nothing is then changed); false when the customer was no
    // longer there (another station deleted it).
    bool EliminaUno(const QString& cliente);

    // The store's address and the mail body text.
    QString CorreoTienda();
    QString CuerpoCorreo();

    // Whether another customer, a visitor or a seller has `clave` as access key,
    // without regard to case; a blank key is never in use.
    bool ClaveEnUso(const QString& clave, const QString& cliente);

    // How many times posts and deletes are tried (tests lower them).
    void PonIntentos(int grabar, int borrar) {
        m_intentosGrabar = grabar;
        m_intentosBorrar = borrar;
    }
    int IntentosGrabar() const { return m_intentosGrabar; }

private:
    sa::tabledb::Database& m_registro;
    sa::tabledb::Database& m_tienda;
    int m_numTienda;
    int m_intentosGrabar = clientes::kIntentosGrabar;
    int m_intentosBorrar = clientes::kIntentosBorrar;
};

}  // namespace sa::storeadmin
