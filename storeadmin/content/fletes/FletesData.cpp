/*
 * Reads and saves the freight settings of a store and keeps its products in step with them. The
 * settings live in the store's row, which the caller passes in, while products, placements and the
 * change log live in the store database. Guarda ties both together: it imports the chosen product
 * from the ERP if needed, hides it from the listing, shows the former one again and then writes
 * the row. Because the row is not covered by the database transaction, Guarda puts it back itself
 * when the commit fails.
 */
#include "fletes/FletesData.h"

#include "changelog/MBitacora.h"
#include "consultaerp/CursorVaro.h"
#include "fonetico/ClavesFoneticas.h"
#include "mapeo/Varo25.h"
#include "messages/MessageService.h"
#include "principal/MEliminacion.h"
#include "settings/StoreAdminIni.h"
#include "settings/TiendaIni.h"
#include "tabledb/TableDb.h"
#include "win/Cp1252.h"

#include <cmath>
#include <cstring>

namespace sa::storeadmin {

using namespace sa::tabledb;
namespace p = sa::mapeo::producto;

namespace {

// The category that holds the freight product (and takes a former one back).
constexpr int kCategoriaFlete = 1;
// The freight product's listing: not shown in the web store.
constexpr int kListadoOculto = 3;
constexpr char kMovFlete = 'f';

// Drops only the blanks at the end, which are the padding of a stored key; blanks in front are
// kept.
QString recortada(const QString& s) {
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == u' ')
        --n;
    return s.left(n);
}

// Builds the fixed 16-byte key of the ERP record. The cut is made after the conversion to code
// page 1252, where a character is one byte, and shorter keys are filled with blanks: "FLETE" gets
// 11 of them.
std::string claveVaro(const QString& clave) {
    std::string bytes = sa::win::cp1252::fromUtf8(clave.toStdString()).bytes.substr(0, 16);
    bytes.resize(16, ' ');
    return bytes;
}

// Every change-log table the cascaded deletes and the placements write.
struct Bitacora {
    // Binds the log to the database and opens the three tables up front; the destructor unbinds
    // it, so an instance must not outlive the database.
    explicit Bitacora(Database& db) {
        b.bind(db);
        for (auto t : {changelog::Bitacora::Producto, changelog::Bitacora::Ccruzada,
                       changelog::Bitacora::Pcruzado})
            b.tabla(t).open();
    }
    ~Bitacora() { b.unbind(); }
    changelog::TdtmBitacora b;
};

}  // namespace

// The cursor is borrowed and may be null, in which case products already in the store still work
// but none can be imported.
FletesData::FletesData(Database& tienda, CursorVaro* cursor, LectorExistencia existencia,
                       QString carpetaPrograma, QString carpetaTienda)
    : m_tienda(tienda),
      m_cursor(cursor),
      m_existencia(std::move(existencia)),
      m_carpetaPrograma(std::move(carpetaPrograma)),
      m_carpetaTienda(std::move(carpetaTienda)) {}

// Pads to the 16 characters the store's row keeps; a longer key is cut.
QString FletesData::ClaveRellena(const QString& clave) {
    return clave.left(16).leftJustified(16, u' ');
}

// Gives 0 when there is no configuration row, which importa takes as "no warehouse chosen".
short FletesData::Almacen() {
    Query q(m_tienda, QStringLiteral("SELECT NUMALMACEN FROM CONFIGURACION"));
    q.open();
    return q.first() ? static_cast<short>(q.field(0).asInteger()) : 0;
}

bool FletesData::Autoprecio() {
    Query q(m_tienda, QStringLiteral("SELECT AUTOPRECIO FROM CONFIGURACION"));
    q.open();
    return q.first() && q.field(0).asBoolean();
}

// A blank key is answered without a query. The comparison uses the key without blanks on either
// side.
bool FletesData::ExisteProducto(const QString& clave) {
    const QString k = recortada(clave).trimmed();
    if (k.isEmpty())
        return false;
    Query q(m_tienda, QStringLiteral("SELECT 1 FROM PRODUCTOS WHERE CVE_PRODUCTO = ?"));
    q.bind(1, k);
    q.open();
    return !q.isEmpty();
}

// Puts importa in a transaction of its own. importa opens none itself, so that Guarda can run it
// inside the transaction that also covers the other product changes.
bool FletesData::ImportaProducto(const QString& clave) {
    if (ExisteProducto(clave))
        return true;
    Transaction transaccion(m_tienda);
    const bool hay = importa(clave);
    transaccion.commit();
    return hay;
}

// Copies one product from the ERP into PRODUCTOS with its phonetic keys and a log entry, and with
// its long description if the program is set to bring it. False means that there was no key,
// cursor or matching record, or that the product was not added.
bool FletesData::importa(const QString& clave) {
    const QString k = recortada(clave).trimmed();
    if (k.isEmpty() || !m_cursor)
        return false;
    struct Cierra {
        CursorVaro& c;
        // A destructor that lets an exception out ends the program, so a failed close is swallowed
        // here.
        ~Cierra() {
            try {
                c.Cierra();
            } catch (const std::exception&) {
                // Closing a cursor that failed: nothing more to undo.
            }
        }
    };
    // Closes whatever an earlier use left open; from the next line on, the guard closes the cursor
    // on every way out.
    m_cursor->Cierra();
    Cierra cierra{*m_cursor};
    if (!m_cursor->Abre(p::kEntidad))
        return false;
    // The exact key: positioning alone would hand out the next product.
    if (!m_cursor->LeePorClave(claveVaro(k)))
        return false;
    // Works on its own copy of the record, since the stock figure in it may be replaced below.
    std::string registro(m_cursor->Registro(), p::kLargo);
    // With a warehouse chosen, its stock replaces the figure of the record. If there is no reader,
    // or it returns false, the record keeps its own figure.
    if (const short almacen = Almacen(); almacen != 0 && m_existencia) {
        double existencia = 0;
        if (m_existencia(registro.substr(p::kClave, p::kLargoClave), almacen, existencia))
            std::memcpy(registro.data() + p::kExistencia, &existencia, sizeof existencia);
    }
    const bool observaciones = StoreAdminIni(m_carpetaPrograma).AsignarObservacionesProducto();
    const int lista = static_cast<int>(TiendaIni(m_carpetaTienda).Precio());
    QString observacion;
    if (observaciones) {
        std::int32_t numero = 0;
        // Copied byte by byte because the number need not be aligned within the record. Zero means
        // there is no note to fetch.
        std::memcpy(&numero, registro.data() + p::kObservacion, sizeof numero);
        if (numero != 0)
            if (const char* texto = m_cursor->Observacion(numero))
                observacion = QString::fromStdString(sa::win::cp1252::toUtf8(texto)).left(255);
    }
    Table productos(m_tienda, QStringLiteral("PRODUCTOS"));
    productos.open();
    if (!sa::mapeo::AgregaProducto(productos, registro.data(), lista))
        return false;
    // The key is taken from the record and not from the argument, so that the later steps use the
    // one that was stored.
    const QString nueva = sa::mapeo::ClaveProducto(registro.data());
    TablaFoneticaAbierta claves(productos, static_cast<int>(TipoFonetica::Productos));
    AgregaClavesFoneticas(productos.field(QStringLiteral("DESCRIP_CORT")).asString(), nueva);
    Bitacora bitacora(m_tienda);
    bitacora.b.RegistraProductoCategoria(kCategoriaFlete, nueva, kMovFlete);
    // The row is looked up again before the edit, so the note goes to the new product wherever the
    // table is positioned by now.
    if (!observacion.isEmpty() && productos.findKey({nueva})) {
        productos.edit();
        productos.setValue(QStringLiteral("DESCRIP_LAR1"), observacion);
        productos.post();
    }
    return true;
}

double FletesData::ordenEnRaiz() {
    // The highest ORDEN among the placements of category 0, as the freight product's
    // placement has always been numbered.
    Query q(m_tienda, QStringLiteral("SELECT MAX(ORDEN) FROM CATRIAPROD WHERE CVE_CATEGORIA=0"));
    q.open();
    // MAX over no rows still returns one row, holding null, so both cases end in 0.
    return q.first() && !q.field(0).isNull() ? q.field(0).asFloat() : 0.0;
}

// Leaves the freight product with a single placement, in category 1, and takes it out of the
// listing. It must run inside the caller's transaction, because between the removals and the
// append the product has no placement at all.
void FletesData::ocultaFlete(const QString& clave) {
    // Its placements go through the cascaded deletes, which log each removal.
    QList<int> categorias;
    {
        // The categories are collected and the query is closed before anything is removed, since
        // the removals change the table being read.
        Query q(m_tienda,
                QStringLiteral("SELECT CVE_CATEGORIA FROM CATRIAPROD WHERE CVE_PRODUCTO = ?"));
        q.bind(1, clave);
        q.open();
        for (bool hay = q.first(); hay; hay = q.next())
            categorias << static_cast<int>(q.field(0).asInteger());
    }
    TdtmEliminar eliminar;
    eliminar.AbreTablas(m_tienda);
    struct Cierra {
        TdtmEliminar& e;
        ~Cierra() { e.CierraTablas(); }
    } cierra{eliminar};
    // Only the placements are to go; the product row is still needed for the change of LISTADO at
    // the end.
    eliminar.EliminarProducto = false;
    eliminar.Producto = TdtmEliminar::DuplicaApostrofes(clave);
    for (int categoria : categorias) {
        eliminar.Categoria = categoria;
        eliminar.QuitaProductoDeCategoria();
    }
    Table membresias(m_tienda, QStringLiteral("CATRIAPROD"));
    membresias.open();
    membresias.append();
    membresias.setValue(QStringLiteral("CVE_CATEGORIA"), kCategoriaFlete);
    membresias.setValue(QStringLiteral("CVE_PRODUCTO"), clave);
    // Read after the removals, so the product's own former place in category 0 does not count. If
    // it stood there at 9 and the next highest is 4, it gets 4.
    membresias.setValue(QStringLiteral("ORDEN"), ordenEnRaiz());
    membresias.post();
    Bitacora bitacora(m_tienda);
    bitacora.b.RegistraProductoCategoria(kCategoriaFlete, clave, kMovFlete);
    Table productos(m_tienda, QStringLiteral("PRODUCTOS"));
    productos.open();
    if (productos.findKey({clave})) {
        productos.edit();
        productos.setValue(QStringLiteral("LISTADO"), kListadoOculto);
        productos.post();
    }
}

// Returns a former freight product to the listing. Its other placements are left alone, and one in
// category 1 is added only when missing, so no duplicate arises. A key without a product changes
// nothing.
void FletesData::muestraAnterior(const QString& clave) {
    Table productos(m_tienda, QStringLiteral("PRODUCTOS"));
    productos.open();
    if (!productos.findKey({clave}))
        return;
    productos.edit();
    productos.setValue(QStringLiteral("LISTADO"), 0);
    productos.post();
    Table membresias(m_tienda, QStringLiteral("CATRIAPROD"));
    membresias.open();
    if (!membresias.findKey({kCategoriaFlete, clave})) {
        membresias.append();
        membresias.setValue(QStringLiteral("CVE_CATEGORIA"), kCategoriaFlete);
        membresias.setValue(QStringLiteral("CVE_PRODUCTO"), clave);
        membresias.setValue(QStringLiteral("ORDEN"), ordenEnRaiz());
        membresias.post();
    }
    Bitacora bitacora(m_tienda);
    bitacora.b.RegistraProductoCategoria(kCategoriaFlete, clave, kMovFlete);
}

// Reads the row the table is positioned on. Only TIPO_FLETE 1 means that freight is charged; every
// other value reads as not charged.
AjustesFletes FletesData::Lee(Table& tiendas) {
    AjustesFletes a;
    a.clave = recortada(tiendas.field(QStringLiteral("CVE_FLETE")).asString());
    a.usarZonas = tiendas.field(QStringLiteral("USAR_ZONAS")).asBoolean();
    a.cobrar = tiendas.field(QStringLiteral("TIPO_FLETE")).asInteger() == 1;
    return a;
}

// Returns false only when freight is to be charged without a product, and then nothing has been
// touched; other failures throw. The order matters: take the store's row, change the products,
// write the row, and commit last.
bool FletesData::Guarda(const AjustesFletes& ajustes, Table& tiendas,
                        const std::function<void(Table&)>& grabaTienda) {
    const QString clave = recortada(ajustes.clave).trimmed();
    if (ajustes.cobrar && clave.isEmpty()) {
        ui::showInformation(QString::fromUtf8(kSinServicioFlete));
        return false;
    }
    // The former key must be read now, because `asigna` overwrites it further down.
    const QString anterior =
        recortada(tiendas.field(QStringLiteral("CVE_FLETE")).asString()).trimmed();
    // The store's row is taken first: a row held by another station refuses the save
    // before any product changes. A caller that holds the row already posts it itself
    // with its own changes, before its transaction on the store database commits.
    const bool delLlamador = tiendas.state() == TableState::Edit;
    // Kept so that the row can be restored by hand if the commit fails.
    const AjustesFletes antes = Lee(tiendas);
    if (!delLlamador)
        tiendas.edit();
    // Cancels our edit when an exception leaves the function early. After a normal post the table
    // is no longer in edit and this does nothing, and a row held by the caller is never cancelled
    // here.
    struct SueltaFila {
        Table& t;
        bool suelta;
        ~SueltaFila() {
            if (suelta && t.state() == TableState::Edit)
                t.cancel();
        }
    } suelta{tiendas, !delLlamador};
    const auto asigna = [&](const AjustesFletes& a, const QString& k) {
        tiendas.setValue(QStringLiteral("CVE_FLETE"), ClaveRellena(k));
        tiendas.setValue(QStringLiteral("USAR_ZONAS"), a.usarZonas);
        // Charging needs a key, so a set without one is stored as 0. This also holds when the
        // former settings are put back.
        tiendas.setValue(QStringLiteral("TIPO_FLETE"), a.cobrar && !k.isEmpty() ? 1 : 0);
    };
    // Our own hold of the row ends in a post, whatever `grabaTienda` does: a row left
    // in edit would be cancelled on leaving and the settings lost.
    const auto graba = [&] {
        if (grabaTienda)
            grabaTienda(tiendas);
        if (tiendas.state() == TableState::Edit)
            tiendas.post();
    };
    Transaction transaccion(m_tienda);
    if (!clave.isEmpty()) {
        // Existence is asked again after the import, because importa may have found nothing; only
        // a product that is in the store can be hidden.
        if (!ExisteProducto(clave))
            importa(clave);
        if (ExisteProducto(clave))
            ocultaFlete(clave);
    }
    // With an unchanged key this step would show again the product that was just hidden, so it
    // runs only when the key differs.
    if (!anterior.isEmpty() && anterior != clave && ExisteProducto(anterior))
        muestraAnterior(anterior);
    asigna(ajustes, clave);
    // A row held by the caller gets the new values but stays in edit for the caller to post.
    if (!delLlamador)
        graba();
    try {
        transaccion.commit();
    } catch (...) {
        // The products stay as they were: so does the store's row. A failure of that
        // write too is only logged: the commit's error is the one the user is told.
        try {
            if (delLlamador) {
                asigna(antes, antes.clave.trimmed());
            } else {
                // Our row was already posted above, so it has to be taken again before the former
                // values can be written.
                if (tiendas.state() != TableState::Edit)
                    tiendas.edit();
                asigna(antes, antes.clave.trimmed());
                graba();
            }
        } catch (const std::exception& e) {
            qWarning("freight settings not put back: %s", e.what());
        }
        throw;
    }
    return true;
}

// Gathers what the detail dialog shows. The left joins keep the product even when its tax scheme
// or currency has no row, and the currency numbers are compared without blanks because their
// padding may differ. An unknown key gives an empty result.
std::optional<DetalleFlete> FletesData::Detalle(const QString& clave, const QString& monedaTienda) {
    const QString k = recortada(clave).trimmed();
    Query q(m_tienda,
            QStringLiteral("SELECT p.CVE_PRODUCTO, p.DESCRIP_CORT, p.CVE_LINEA, p.CVEESQIMP, "
                           "e.DESCRIPESQ, p.PRECIO_VENTAS, p.NUM_MONED, m.SIMBOLO, m.DESCR, "
                           "m.TCAMBIO FROM PRODUCTOS p "
                           "LEFT JOIN ESQIMPUESTOS e ON e.CVEESQIMPU = p.CVEESQIMP "
                           "LEFT JOIN MONEDAS m ON TRIM(m.NUM_MONED) = TRIM(p.NUM_MONED) "
                           "WHERE p.CVE_PRODUCTO = ?"));
    q.bind(1, k);
    q.open();
    if (!q.first())
        return std::nullopt;
    DetalleFlete d;
    d.clave = q.field(0).asString();
    d.descripcion = q.field(1).asString();
    d.linea = q.field(2).asString();
    d.esquema = q.field(3).asString();
    d.descripcionEsquema = q.field(4).asString();
    {
        // A currency field: its units are read through the table.
        Table productos(m_tienda, QStringLiteral("PRODUCTOS"));
        productos.open();
        if (productos.findKey({k}))
            d.precio = productos.field(QStringLiteral("PRECIO_VENTAS")).asCurrency().toDouble();
    }
    d.monedaProducto = q.field(6).asString();
    d.simboloProducto = q.field(7).asString().trimmed();
    d.descripcionMonedaProducto = q.field(8).asString();
    d.tcProducto = q.field(9).asFloat();
    Query t(m_tienda, QStringLiteral("SELECT SIMBOLO, DESCR, TCAMBIO FROM MONEDAS "
                                     "WHERE TRIM(NUM_MONED) = ?"));
    t.bind(1, monedaTienda.trimmed());
    t.open();
    // If the store's currency is not found, these fields keep the defaults of DetalleFlete.
    if (t.first()) {
        d.simboloTienda = t.field(0).asString().trimmed();
        d.descripcionMonedaTienda = t.field(1).asString();
        d.tcTienda = t.field(2).asFloat();
    }
    d.autoprecio = Autoprecio();
    return d;
}

// Saves the store price of a product and logs it. A key without a product returns before the
// commit, with nothing changed.
void FletesData::GuardaPrecio(const QString& clave, double precio) {
    const QString k = recortada(clave).trimmed();
    Transaction transaccion(m_tienda);
    Table productos(m_tienda, QStringLiteral("PRODUCTOS"));
    productos.open();
    if (!productos.findKey({k}))
        return;
    const Currency nuevo = Currency::fromDouble(precio);
    // Compares the fixed-point units and not the doubles, so a price that is equal once converted
    // does not rewrite the row. The log entry below is made in both cases.
    if (productos.field(QStringLiteral("PRECIO_VENTAS")).asCurrency().units() != nuevo.units()) {
        productos.edit();
        productos.field(QStringLiteral("PRECIO_VENTAS")).setCurrency(nuevo);
        productos.post();
    }
    Bitacora bitacora(m_tienda);
    bitacora.b.RegistraProductoCategoria(kCategoriaFlete, k, kMovFlete);
    transaccion.commit();
}

// Converts through the rates: 250 at a product rate of 1 and a store rate of 20 gives 12.5. A
// store rate of zero, or a result that overflows or is not a number, gives 0 so that the dialog
// can always show an amount.
double FletesData::PrecioCalculado(double precio, double tcProducto, double tcTienda) {
    if (tcTienda == 0)
        return 0;
    const double r = precio * tcProducto / tcTienda;
    return std::isfinite(r) ? r : 0;
}

}  // namespace sa::storeadmin
