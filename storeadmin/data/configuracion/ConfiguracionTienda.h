#pragma once
// ConfiguracionTienda: what the store configuration dialog reads and writes, without
// widgets. The settings of one store live in four places: its CONFIGURACION row (the
// store database), its TIENDAS row (the stores registry), its Tienda.ini and two flags
// of the current user's registry key (the companions' tray icons).
//
// Writing ("&Aceptar") goes in this order and stops at the first failure, which it
// reports as a ConfiguracionError naming the part that failed:
//   1. the TIENDAS row of the stores registry is taken (put in edit) before anything
//      changes: a row held by another station refuses the whole change; its fields
//      are set (MOV "*" included, so the row goes with the next transmission) with
//      the host's own fields (template, logo);
//   2. the store database, one transaction: CONFIGURACION (the orders radios through
//      the settings list TcfgModulo, the customers' numbering when that page was
//      visited, the e-mail scripts, the visitor confirmation, CVE_ADMINISTRADOR as read
//      at opening) and the host's own step on that database (the freight product,
//      which sets its fields in the row held since step 1); the TIENDAS row is posted
//      before that transaction commits. A failure of either rolls the store database
//      back and leaves the row as it was (put back when the commit fails after the
//      post): nothing of steps 1 and 2 is kept;
//   3. the tray-icon flags that were clicked;
//   4. Tienda.ini.
// Settings of pages that were never filled (orders, customers, freight) are left as
// they are.
//
// The inventory-only synchronization is asked for whenever the dialog ends, by
// "&Aceptar" or not, if the stored warehouse differs from the one read at opening (the
// warehouse box saves at once) or the price dialog said the prices changed.

#include "error/Error.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

namespace sa::tabledb {
class Database;
class Table;
}  // namespace sa::tabledb

namespace sa::storeadmin {

struct AjustesTienda {
    // TIENDAS
    QString cveGiro;
    bool busqXProd = false;
    bool busqXGiro = false;
    bool venderSinExistencias = false;
    QString cveVendedor;  // empty: none (null)
    bool secPedidos = false;
    bool venPedCli = false;
    bool venPedVis = false;
    bool tiendaEnPed = false;
    bool soloClientes = false;  // LUGAR_AUT 0 when true, else 2
    bool envPoliticas = false;
    // CONFIGURACION
    bool cobraVentas = true;
    bool cobraVaro = false;
    bool secClientes = false;
    bool confirmarVisi = false;
    QString correoClientes;    // CORREO_CPO
    QString correoPedidos;     // CORREOPEDIDOS
    QString correoVendedores;  // CORREOVENDEDORES
    QString cveAdministrador;
    int numAlmacen = 0;
    bool cobraMural = false;  // read only: the service's card may be enabled
    // Tienda.ini
    bool asignarObservaciones = false;  // [IMPORTARPRODUCTOS]
    bool prioridad = false;             // [TRAY_Mercalo_Varo]
    bool transmiteTodo = false;         // [TRANSMISION] TODO
    bool grabaClientesAutomatico = false;
    // The current user's registry
    bool iconoErpSync = true;
    bool iconoWebSync = true;

    bool operator==(const AjustesTienda&) const = default;
};

// Which pages were filled or which controls were used: their settings are written.
struct PaginasVisitadas {
    bool pedidos = false;
    bool clientes = false;
    bool iconoErpSync = false;
    bool iconoWebSync = false;
};

// The host's steps inside "&Aceptar".
struct PasosAdicionales {
    // Runs inside the store database's transaction (after CONFIGURACION): the freight
    // product. The TIENDAS row it is given is in edit; the fields it sets there are
    // posted before that transaction commits. A throw rolls the whole change back.
    std::function<void(tabledb::Table& tiendas)> enBaseTienda;
    // Sets more fields of the TIENDAS row in edit (template, logo) before its post.
    std::function<void(tabledb::Table& tiendas)> enRegistroTienda;
};

class ConfiguracionError : public sa::UserError {
public:
    enum class Parte { BaseTienda, RegistroTienda, Banderas, TiendaIni };
    ConfiguracionError(Parte parte, const QString& detalle);
    Parte parte() const { return m_parte; }
    // The text shown to the user for a part.
    static QString Texto(Parte parte);

private:
    Parte m_parte;
};

class ConfiguracionTienda {
public:
    // `tiendas`: the stores registry's TIENDAS, open and positioned on the store's row;
    // `tienda`: the store's database; `carpetaTienda`: DIR_LOCAL (holds Tienda.ini).
    ConfiguracionTienda(tabledb::Table& tiendas, tabledb::Database& tienda, QString carpetaTienda);

    AjustesTienda Lee() const;
    // Throws ConfiguracionError (see the header's order).
    void Graba(const AjustesTienda& ajustes, const PaginasVisitadas& visitadas,
               const PasosAdicionales& pasos = {});

    // CONFIGURACION.NUMALMACEN as stored now (0 when the row is missing).
    int AlmacenGuardado() const;
    // Saves a new warehouse number at once (the warehouse box's exit).
    void GrabaAlmacen(int almacen);

    // Whether ErpSync is to be asked for an inventory-only synchronization when the
    // dialog ends, either way.
    static bool PideSoloInventario(int almacenAlAbrir, int almacenGuardado, bool preciosCambiados);

private:
    void asignaRegistroTienda(const AjustesTienda& a, const PaginasVisitadas& v,
                              const PasosAdicionales& pasos);
    void grabaBaseTienda(const AjustesTienda& a, const PaginasVisitadas& v,
                         const PasosAdicionales& pasos, const std::vector<QVariant>& filaAntes);
    std::vector<QVariant> copiaFila();
    void devuelveFila(const std::vector<QVariant>& antes);

    tabledb::Table& m_tiendas;
    tabledb::Database& m_tienda;
    QString m_carpetaTienda;
};

}  // namespace sa::storeadmin
