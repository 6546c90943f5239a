#pragma once
// The simulated web store: the other end of the transmission, kept in a local folder
// (the store's server setting names it), so that every transmission step runs and is
// tested without a network.
//
// Layout of the folder W:
//   W/tablas.sqlite      the web store's own tables (table database):
//     AFILIADOS  CLAVE (affiliate key), SAL and HASH (the transmission password as a
//                salted PBKDF2-SHA256 hash, never in the clear), PUERTO (11004 until the
//                first connection, then 11001), DIR_VIRTUAL ("/" + key), DATOS (the
//                affiliate data as the stores sent it), MARCAS (change markers made on
//                the web: "url_nuevo", ..., "contrasena_nueva"), CONTADOR (last web
//                order number)
//     ENTRANTES  rows waiting for the store: TABLA (PEDIDOS, PARTIDAS, PAGOS, CLIENTES,
//                VISITANTES), CLAVE, PEDIDO (the web order they came with), DATOS (the
//                row's fields, an encoded Bloque), PAQUETE (the package that carries
//                them; empty until a store asks)
//     PAQUETES   AFILIADO, NUMERO, SENTIDO ('R' web to store, 'E' store to web), FECHA,
//                REGISTROS, ARCHIVO, ENTREGADO (toward the store: confirmed by it;
//                from the store: taken into the catalogue)
//     CATALOGO   the published catalogue: AFILIADO, TABLA, CLAVE, DATOS, ULTIMAACT
//   W/plantillas/        the templates a store fetches
//   W/sitios/<dir>/      the published packages of an affiliate, one file each: for
//                        each row, the lines "#tabla=", "#clave=" and "#movimiento="
//                        (values encoded), the row's fields (Bloque::encoded()) and an
//                        empty line; CR LF ends every line
//
// Invariants. Placing a web order (its header, lines, payments and new visitor) is one
// transaction. A package toward the store is made once from the waiting rows and
// handed out again until the store confirms it, so a store that died after applying
// it gets it again (and applies it idempotently); confirmed packages are never handed
// out again. Publishing a package records it (ENTREGADO 0) after its file has been
// written atomically; like a server taking in uploads, the web store applies the rows
// of recorded packages to the catalogue, in their order, before the catalogue is read,
// each package with its record (ENTREGADO 1) in one transaction.
// Checking a password derives its key (slow on purpose) once per process and stored
// hash: a password found correct is remembered as a salted digest, as a session.
// Everything here is plain data: the module shows nothing and throws WebStoreError.

#include "webstore/Bloque.h"

#include "error/Error.h"
#include "tabledb/TableDb.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace sa::webstore {

// A failure of the web store; its text is what the transmission reports.
class WebStoreError : public sa::UserError {
public:
    explicit WebStoreError(const QString& text) : sa::UserError(text.toStdString()) {}
};

inline constexpr int kPuertoNuevo = 11004;
inline constexpr int kPuertoConectado = 11001;
// The most web orders one package toward the store carries.
inline constexpr int kPedidosPorPaquete = 25;

// One row crossing between the store and the web store.
struct Renglon {
    QString tabla;       // the store's table name
    QString clave;       // its key as text (fields joined by ";")
    QString movimiento;  // packages from the store: '+', '-', '*', '$'
    Bloque datos;        // field name = value
    QString pedido{};    // packages toward the store: the web order the row came with
};

// A row of a package from the store whose fields are already in their encoded form
// (Bloque::encoded()): what a package carries, published without decoding it first.
struct RenglonCodificado {
    QString tabla;
    QString clave;
    QString movimiento;
    QString datos;  // Bloque::encoded() of the row's fields
};

struct Afiliado {
    QString clave;
    int puerto = kPuertoNuevo;
    QString dirVirtual;
    Bloque datos;
    Bloque marcas;
};

// A web order as a buyer places it.
struct PedidoWeb {
    Bloque encabezado;                // fields of PEDIDOS (CVE_PEDIDO is given by the store)
    QList<Bloque> partidas;           // fields of PARTIDAS
    QList<Bloque> pagos;              // fields of PAGOS
    std::optional<Bloque> visitante;  // a visitor who registered with the order
};

struct Espera {
    int pedidos = 0;
    tabledb::Currency cantidad;  // sum of the orders' TOTAL
};

struct PaqueteEntrante {
    int numero = 0;
    QList<Renglon> renglones;
};

class WebStore {
public:
    // Creates an empty web store in `folder` (made when missing), with the templates.
    static void crea(const QString& folder);
    // Opens the web store of `folder`; fails when there is none.
    explicit WebStore(const QString& folder);
    ~WebStore();
    WebStore(const WebStore&) = delete;
    WebStore& operator=(const WebStore&) = delete;

    const QString& folder() const { return m_folder; }

    // Whether `clave` may be an affiliate key: one plain name, since the affiliate's
    // folder of published packages is named after it. Never empty, "." or "..", and
    // never holding a slash, a backslash or a control character.
    static bool claveValida(const QString& clave);

    bool existeAfiliado(const QString& clave);
    std::optional<Afiliado> afiliado(const QString& clave);
    // A new affiliate with port 11004; fails when the key exists or is no plain name.
    void altaAfiliado(const QString& clave, const QString& contrasena, const Bloque& datos);
    bool contrasenaCorrecta(const QString& clave, const QString& contrasena);
    void cambiaContrasena(const QString& clave, const QString& contrasena);
    // Marks the affiliate connected (port 11001, virtual folder "/" + key) and keeps
    // the affiliate data the store sent.
    Afiliado conecta(const QString& clave, const Bloque& datos);
    // Change markers made on the web. tomaMarcas hands them out (all of them, or only
    // `solo`) and clears them; a password changed on the web ("contrasena_nueva") takes
    // effect when it is handed out, in the same transaction.
    void ponMarca(const QString& clave, const QString& marca, const QString& valor);
    Bloque marcas(const QString& clave);
    Bloque tomaMarcas(const QString& clave, const QString& solo = QString());

    // Places a web order; returns its key (its number, at most nine digits).
    QString colocaPedido(const QString& clave, const PedidoWeb& pedido);
    Espera espera(const QString& clave);
    // The package of waiting rows for the store: the unconfirmed one, else a new one
    // made from the rows of the oldest waiting orders (at most kPedidosPorPaquete
    // orders, each whole) other than the orders `apartados` (web order keys: those the
    // store handed back earlier in the same reception, which would otherwise fill every
    // package and keep the orders behind them waiting); nothing when nothing else waits.
    std::optional<PaqueteEntrante> paqueteEntrante(const QString& clave,
                                                   const QSet<QString>& apartados = {});
    // Confirms package `numero`. The rows of the orders `devueltos` (web order keys),
    // which the store could not take, leave the package and wait again for a later one.
    void confirmaEntrega(const QString& clave, int numero, const QStringList& devueltos = {});
    // Confirms package `numero` and hands out the next one (as paqueteEntrante) in one
    // transaction: a store receiving several packages writes the web store once each.
    std::optional<PaqueteEntrante> confirmaYSigue(const QString& clave, int numero,
                                                  const QStringList& devueltos = {},
                                                  const QSet<QString>& apartados = {});

    // Publishes a package of the store: writes its file and records it, in one
    // transaction; `reinicia` empties the affiliate's catalogue first. The package's rows
    // are taken into the catalogue before the catalogue is next read (a '-' row removes,
    // '!' empties its table, '$' sets the fields it carries, any other replaces).
    // Returns the package number.
    int publica(const QString& clave, const QList<Renglon>& renglones, bool reinicia);
    // The same for rows whose fields are already encoded.
    int publicaCodificados(const QString& clave, const QList<RenglonCodificado>& renglones,
                           bool reinicia);
    // The same for a package already in the form of a package file (below), as UTF-8;
    // a text of any other form is refused and nothing is published. `renglones`, when
    // given, gets the number of its rows.
    int publicaTexto(const QString& clave, const QByteArray& texto, bool reinicia,
                     int* renglones = nullptr);
    std::optional<Bloque> catalogo(const QString& clave, const QString& tabla,
                                   const QString& claveRenglon);
    long long renglonesCatalogo(const QString& clave);
    int paquetesPublicados(const QString& clave);

    QString carpetaPlantillas() const;
    // The file name of published package `numero` ("paquete-000001.txt").
    static QString archivoPaquete(int numero);
    // Adds to `texto` one row in the form of a package file: its three head lines, its
    // fields `datos` (Bloque::encoded()) and the empty line that ends it.
    static void anexaRenglon(QString& texto, QStringView tabla, QStringView clave,
                             QStringView movimiento, QStringView datos);

private:
    // Takes the affiliate's published packages not yet taken into the catalogue, in
    // their order, each with its record, in one transaction.
    void tomaPublicados(const QString& clave);

    QString m_folder;
    std::unique_ptr<tabledb::Session> m_session;
    std::unique_ptr<tabledb::Database> m_db;
};

}  // namespace sa::webstore
