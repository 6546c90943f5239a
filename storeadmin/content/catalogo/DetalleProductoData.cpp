/*
 * Serves the product detail window: it reads PRODUCTOS and its related tables, collects edits in
 * memory and writes them on request. LeeProducto remembers in m_leidos what the window was shown;
 * Graba builds an entry of m_ediciones from that base, and Aplica hands each entry to
 * escribeProducto, then the cross-selling to m_cruzados, within one transaction. The base kept
 * beside each edit decides which columns are written and whether another station got there first.
 * The maps are keyed by the product key without trailing blanks, so a key has to pass through
 * recortada before it is looked up.
 */
#include "catalogo/DetalleProductoData.h"

#include "catalogo/ListaPrecios.h"
#include "changelog/MBitacora.h"
#include "error/Error.h"
#include "tabledb/TableDb.h"

#include <utility>

namespace sa::storeadmin {

using namespace sa::tabledb;
namespace Mov = changelog::Movimiento;

namespace {

// Shown when the engine reports RecordLocked; Aplica swaps the engine's message for this one and
// passes the original text along.
const char* const kBloqueado = "El registro esta siendo usado por otro usuario";
const char* const kModificado =
    "Otro usuario modificó este producto mientras usted lo editaba. Sus cambios a este "
    "producto no se grabaron; se muestra como quedó.";
// Used in two cases: the product's key is no longer found when its turn to be written comes, and
// the engine reports RecordChanged.
const char* const kNoUbicado = "No ubicó el registro";

// Drops trailing blanks only: "AB1  " gives "AB1", " AB1" stays as it is, and a key of blanks
// gives an empty string. Padded and unpadded forms of a key thus meet in the same map entry.
QString recortada(const QString& clave) {
    qsizetype n = clave.size();
    while (n > 0 && clave.at(n - 1) == u' ')
        --n;
    return clave.left(n);
}

// Compares what the window can edit and leaves out the rest (key, short description, line, stock,
// tax scheme, currency), so a stock movement does not count as an edit. imagenReescrita is
// included although it is no column: a picture file written again under the same name must still
// produce a pending change. A new editable field has to be added here and also in leeFila, Graba,
// cambiadoPorOtro and escribeProducto.
bool mismosEditables(const DatosProducto& a, const DatosProducto& b) {
    return a.peso == b.peso && a.volumen == b.volumen && a.cantidadMinima == b.cantidadMinima &&
           a.cantidadMaxima == b.cantidadMaxima && a.precio == b.precio && a.listado == b.listado &&
           a.descripcion1 == b.descripcion1 && a.descripcion2 == b.descripcion2 &&
           a.verCruzados == b.verCruzados && a.omitirImagen == b.omitirImagen &&
           a.imagenCatalogo == b.imagenCatalogo &&
           a.predeterminadoCatalogo == b.predeterminadoCatalogo &&
           a.altoCatalogo == b.altoCatalogo && a.anchoCatalogo == b.anchoCatalogo &&
           a.imagenDetalle == b.imagenDetalle &&
           a.predeterminadoDetalle == b.predeterminadoDetalle && a.altoDetalle == b.altoDetalle &&
           a.anchoDetalle == b.anchoDetalle && a.imagenReescrita == b.imagenReescrita;
}

// Posts the row being edited. If that fails, the edit is cancelled before the same exception goes
// on, so the table is not left in the middle of an edit.
void graba(Table& t) {
    try {
        t.post();
    } catch (...) {
        t.cancel();
        throw;
    }
}

}  // namespace

// m_cruzados works on the same database object, which is what lets its writes fall inside the
// transaction that Aplica opens on m_tienda.
DetalleProductoData::DetalleProductoData(Database& tienda, int categoria)
    : m_tienda(tienda), m_categoria(categoria), m_cruzados(tienda) {}

DetalleProductoData::~DetalleProductoData() = default;

// --- reading ---------------------------------------------------------------------------

namespace {

// The window's fields of the row the cursor stands on.
DatosProducto leeFila(Table& t) {
    auto texto = [&](const char* campo) { return t.field(QString::fromLatin1(campo)).asString(); };
    auto numero = [&](const char* campo) { return t.field(QString::fromLatin1(campo)).asFloat(); };
    auto si = [&](const char* campo) { return t.field(QString::fromLatin1(campo)).asBoolean(); };
    DatosProducto d;
    d.clave = texto("CVE_PRODUCTO");
    d.descripcion = texto("DESCRIP_CORT");
    d.linea = texto("CVE_LINEA");
    d.existencia = numero("EXISTENCIA");
    d.esquema = texto("CVEESQIMP");
    d.moneda = texto("NUM_MONED");
    d.peso = numero("PESO_KG");
    d.volumen = numero("VOLUMEN");
    d.cantidadMinima = numero("CANTIDAD_MIN");
    d.cantidadMaxima = numero("CANTIDAD_MAX");
    // Read as Currency rather than through numero, so the price does not pass through a
    // floating-point value on its way to the comparisons.
    d.precio = t.field(QStringLiteral("PRECIO_VENTAS")).asCurrency();
    d.listado = static_cast<int>(t.field(QStringLiteral("LISTADO")).asInteger());
    d.descripcion1 = texto("DESCRIP_LAR1");
    d.descripcion2 = texto("DESCRIP_LAR2");
    d.verCruzados = si("VER_PCRUZADOS");
    d.omitirImagen = si("OMITIR_IMAGEN");
    auto entero = [&](const char* campo) {
        return static_cast<int>(t.field(QString::fromLatin1(campo)).asInteger());
    };
    d.imagenCatalogo = texto("IMAGEN_C");
    d.predeterminadoCatalogo = si("PREDETERMINADO_C");
    d.altoCatalogo = entero("ALTOIMG_C");
    d.anchoCatalogo = entero("ANCHOIMG_C");
    d.imagenDetalle = texto("IMAGEN_D");
    d.predeterminadoDetalle = si("PREDETERMINADO_D");
    d.altoDetalle = entero("ALTOIMG_D");
    d.anchoDetalle = entero("ANCHOIMG_D");
    // imagenReescrita keeps its default of false, since no column holds it; only the window can
    // set it.
    return d;
}

}  // namespace

// Opens the table anew for each call and ignores pending edits, so callers get the stored row and
// can tell whether the product still exists.
std::optional<DatosProducto> DetalleProductoData::leeGuardado(const QString& clave) {
    Table t(m_tienda, QStringLiteral("PRODUCTOS"));
    t.open();
    if (!t.findKey({recortada(clave)}))
        return std::nullopt;
    return leeFila(t);
}

// Without pending edits, the stored row is returned and becomes the new base in m_leidos. With
// pending edits the base is left alone, because moving it would hide a conflict from
// cambiadoPorOtro; the answer is then the edited copy, whose read-only fields such as the stock
// date from when the base was read.
std::optional<DatosProducto> DetalleProductoData::LeeProducto(const QString& clave) {
    const QString llave = recortada(clave);
    const auto it = m_ediciones.find(llave);
    const std::optional<DatosProducto> guardado = leeGuardado(clave);
    if (it != m_ediciones.end()) {
        // Still there? A product another station removed is not shown, even with
        // changes pending (they could not be applied).
        if (!guardado)
            return std::nullopt;
        return it->second.editado;
    }
    // What the window shows now is what its changes start from.
    if (guardado)
        m_leidos[llave] = *guardado;
    else
        m_leidos.erase(llave);
    return guardado;
}

std::optional<Moneda> DetalleProductoData::LeeMoneda(const QString& clave) {
    Query q(m_tienda, QStringLiteral("SELECT NUM_MONED, SIMBOLO, DESCR, TCAMBIO, FULTCAMB FROM "
                                     "MONEDAS WHERE NUM_MONED = ?"));
    q.bind(1, recortada(clave));
    q.open();
    if (!q.first())
        return std::nullopt;
    // The values fill Moneda by position, so the column order of the SELECT and the member order
    // of the struct must change together.
    return Moneda{q.field(0).asString(), q.field(1).asString(), q.field(2).asString(),
                  q.field(3).asFloat(), q.field(4).asDate()};
}

std::optional<QString> DetalleProductoData::DescripcionEsquema(const QString& esquema) {
    Query q(m_tienda, QStringLiteral("SELECT DESCRIPESQ FROM ESQIMPUESTOS WHERE CVEESQIMPU = ?"));
    q.bind(1, recortada(esquema));
    q.open();
    if (!q.first())
        return std::nullopt;
    return q.field(0).asString();
}

std::optional<QString> DetalleProductoData::NombreCategoria(int categoria) {
    Query q(m_tienda, QStringLiteral("SELECT NOMBRE FROM CATEGORIAS WHERE CVE_CATEGORIA = ?"));
    q.bind(1, categoria);
    q.open();
    if (!q.first())
        return std::nullopt;
    return q.field(0).asString();
}

// Names come in order of category key, not alphabetically. The inner join leaves out a placement
// whose category has no row in CATEGORIAS, and the category the window was opened on is excluded.
QStringList DetalleProductoData::OtrasCategorias(const QString& producto) {
    Query q(m_tienda, QStringLiteral("SELECT c.NOMBRE FROM CATRIAPROD m JOIN CATEGORIAS c ON "
                                     "c.CVE_CATEGORIA = m.CVE_CATEGORIA WHERE m.CVE_PRODUCTO = ? "
                                     "AND m.CVE_CATEGORIA <> ? ORDER BY m.CVE_CATEGORIA"));
    q.bind(1, recortada(producto));
    q.bind(2, m_categoria);
    q.open();
    QStringList nombres;
    for (bool hay = q.first(); hay; hay = q.next())
        nombres << q.field(0).asString();
    return nombres;
}

// A CONFIGURACION table without rows answers false, so the price then counts as typed.
bool DetalleProductoData::AutoPrecio() {
    Query q(m_tienda, QStringLiteral("SELECT AUTOPRECIO FROM CONFIGURACION LIMIT 1"));
    q.open();
    return q.first() && q.field(0).asBoolean();
}

bool DetalleProductoData::EstaEnCategoria(const QString& producto, int categoria) {
    Query q(m_tienda, QStringLiteral("SELECT 1 FROM CATRIAPROD WHERE CVE_PRODUCTO = ? AND "
                                     "CVE_CATEGORIA = ? LIMIT 1"));
    q.bind(1, recortada(producto));
    q.bind(2, categoria);
    q.open();
    return !q.isEmpty();
}

// --- changes ---------------------------------------------------------------------------

void DetalleProductoData::Graba(const DatosProducto& datos) {
    // Of the values passed in, only the key and the editable fields are used; the read-only ones
    // stay as they were in the base.
    const QString clave = recortada(datos.clave);
    auto it = m_ediciones.find(clave);
    if (it == m_ediciones.end()) {
        // The changes start from the values the window was shown, not from the row as
        // it is now: a field another station changed meanwhile is then seen as changed
        // under the window (escribeProducto), never silently put back.
        std::optional<DatosProducto> base;
        if (const auto leido = m_leidos.find(clave); leido != m_leidos.end())
            base = leido->second;
        else
            base = leeGuardado(clave);
        // The second read is needed because the base may come from m_leidos, which still knows a
        // product that another station has since deleted.
        if (!base || !leeGuardado(clave))
            throw sa::UserError("No se encontró el producto.");
        // Leaving the window's values untouched creates no entry, so HayPendientes does not turn
        // true for a product that was merely looked at.
        if (mismosEditables(*base, datos))
            return;
        // Both halves start as the base; only editado changes from here on, and original stays as
        // the reference for the conflict check.
        it = m_ediciones.emplace(clave, Edicion{*base, *base}).first;
    }
    DatosProducto& editado = it->second.editado;
    editado.peso = datos.peso;
    editado.volumen = datos.volumen;
    editado.cantidadMinima = datos.cantidadMinima;
    editado.cantidadMaxima = datos.cantidadMaxima;
    editado.precio = datos.precio;
    editado.listado = datos.listado;
    editado.descripcion1 = datos.descripcion1;
    editado.descripcion2 = datos.descripcion2;
    editado.verCruzados = datos.verCruzados;
    editado.omitirImagen = datos.omitirImagen;
    editado.imagenCatalogo = datos.imagenCatalogo;
    editado.predeterminadoCatalogo = datos.predeterminadoCatalogo;
    editado.altoCatalogo = datos.altoCatalogo;
    editado.anchoCatalogo = datos.anchoCatalogo;
    editado.imagenDetalle = datos.imagenDetalle;
    editado.predeterminadoDetalle = datos.predeterminadoDetalle;
    editado.altoDetalle = datos.altoDetalle;
    editado.anchoDetalle = datos.anchoDetalle;
    // Once written again, the file stays new for this pending change.
    editado.imagenReescrita = editado.imagenReescrita || datos.imagenReescrita;
    // An edit that returns to its starting values stops being pending. With a weight read as 2,
    // changed to 3 and then back to 2, the entry is erased and nothing is written or logged for
    // it. A picture rewritten since the base was read keeps the entry alive, because the flag set
    // above is not lowered.
    if (mismosEditables(it->second.original, editado)) {
        m_ediciones.erase(it);
        return;
    }
    // In this mode a failed write surfaces here as an exception from Graba, so its callers must be
    // ready for the same errors as those of Aplica.
    if (m_inmediato)
        Aplica();
}

bool DetalleProductoData::HayPendientes() const {
    return !m_ediciones.empty() || m_cruzados.HayPendientes();
}

// Cross-selling changes go straight to the object that Cruzados() hands out, so this class does
// not notice them and has to be told. Product edits need no such call, as Graba applies them
// itself.
void DetalleProductoData::CambioHecho() {
    if (m_inmediato)
        Aplica();
}

namespace {

// Whether a field the window changed was changed by another station too since the
// window read it (the row `g` as the lock holds it now, `o` as read, `n` as edited).
bool cambiadoPorOtro(const DatosProducto& g, const DatosProducto& o, const DatosProducto& n) {
    // A conflict needs both sides to have moved away from the value read. Read 5, edited 7, stored
    // 6: conflict. Read 5, not edited, stored 6: no conflict, and the 6 stands. Read 5 with both
    // edited and stored at 7 also counts as a conflict, although the two agree.
    auto choca = [](const auto& guardado, const auto& leido, const auto& editado) {
        return editado != leido && guardado != leido;
    };
    return choca(g.peso, o.peso, n.peso) || choca(g.volumen, o.volumen, n.volumen) ||
           choca(g.cantidadMinima, o.cantidadMinima, n.cantidadMinima) ||
           choca(g.cantidadMaxima, o.cantidadMaxima, n.cantidadMaxima) ||
           choca(g.precio, o.precio, n.precio) || choca(g.listado, o.listado, n.listado) ||
           choca(g.descripcion1, o.descripcion1, n.descripcion1) ||
           choca(g.descripcion2, o.descripcion2, n.descripcion2) ||
           choca(g.verCruzados, o.verCruzados, n.verCruzados) ||
           choca(g.omitirImagen, o.omitirImagen, n.omitirImagen) ||
           choca(g.imagenCatalogo, o.imagenCatalogo, n.imagenCatalogo) ||
           choca(g.predeterminadoCatalogo, o.predeterminadoCatalogo, n.predeterminadoCatalogo) ||
           choca(g.altoCatalogo, o.altoCatalogo, n.altoCatalogo) ||
           choca(g.anchoCatalogo, o.anchoCatalogo, n.anchoCatalogo) ||
           choca(g.imagenDetalle, o.imagenDetalle, n.imagenDetalle) ||
           choca(g.predeterminadoDetalle, o.predeterminadoDetalle, n.predeterminadoDetalle) ||
           choca(g.altoDetalle, o.altoDetalle, n.altoDetalle) ||
           choca(g.anchoDetalle, o.anchoDetalle, n.anchoDetalle);
}

// Writes the fields the window changed and logs the change. The row is read again
// under its lock first: a field changed here that another station changed too since
// the window read it refuses the whole write (ProductoModificado).
void escribeProducto(Table& productos, const QString& clave, const DatosProducto& o,
                     const DatosProducto& n, changelog::TdtmBitacora& bitacora) {
    if (!productos.findKey({clave}))
        throw sa::UserError(kNoUbicado);
    // Editing has to start before leeFila runs: comparing first and locking afterwards would leave
    // a gap in which another station could change the row unseen.
    productos.edit();
    if (cambiadoPorOtro(leeFila(productos), o, n)) {
        productos.cancel();
        throw ProductoModificado(clave);
    }
    auto pon = [&](const char* campo, const QVariant& valor) {
        productos.setValue(QString::fromLatin1(campo), valor);
    };
    // Each column is compared with the value read, not with the row under the cursor, so a column
    // the window did not touch is not assigned and keeps what another station stored.
    if (n.peso != o.peso)
        pon("PESO_KG", n.peso);
    if (n.volumen != o.volumen)
        pon("VOLUMEN", n.volumen);
    if (n.cantidadMinima != o.cantidadMinima)
        pon("CANTIDAD_MIN", n.cantidadMinima);
    if (n.cantidadMaxima != o.cantidadMaxima)
        pon("CANTIDAD_MAX", n.cantidadMaxima);
    if (n.precio != o.precio)
        productos.field(QStringLiteral("PRECIO_VENTAS")).setCurrency(n.precio);
    if (n.listado != o.listado)
        pon("LISTADO", n.listado);
    if (n.descripcion1 != o.descripcion1)
        pon("DESCRIP_LAR1", n.descripcion1.left(255));
    if (n.descripcion2 != o.descripcion2)
        pon("DESCRIP_LAR2", n.descripcion2.left(255));
    if (n.verCruzados != o.verCruzados)
        pon("VER_PCRUZADOS", n.verCruzados);
    if (n.omitirImagen != o.omitirImagen)
        pon("OMITIR_IMAGEN", n.omitirImagen);
    if (n.imagenCatalogo != o.imagenCatalogo)
        pon("IMAGEN_C", n.imagenCatalogo);
    if (n.predeterminadoCatalogo != o.predeterminadoCatalogo)
        pon("PREDETERMINADO_C", n.predeterminadoCatalogo);
    if (n.altoCatalogo != o.altoCatalogo)
        pon("ALTOIMG_C", n.altoCatalogo);
    if (n.anchoCatalogo != o.anchoCatalogo)
        pon("ANCHOIMG_C", n.anchoCatalogo);
    if (n.imagenDetalle != o.imagenDetalle)
        pon("IMAGEN_D", n.imagenDetalle);
    if (n.predeterminadoDetalle != o.predeterminadoDetalle)
        pon("PREDETERMINADO_D", n.predeterminadoDetalle);
    if (n.altoDetalle != o.altoDetalle)
        pon("ALTOIMG_D", n.altoDetalle);
    if (n.anchoDetalle != o.anchoDetalle)
        pon("ANCHOIMG_D", n.anchoDetalle);
    // The row is posted before its log entry is made; if the post throws, no entry is registered
    // for this product.
    graba(productos);
    // The web store fetches the pictures again only when one changed and is shown.
    const bool imagen =
        !n.omitirImagen && (n.imagenReescrita || n.imagenCatalogo != o.imagenCatalogo ||
                            n.imagenDetalle != o.imagenDetalle);
    // The entry is made even when no picture changed; imagen only tells the two cases apart. A new
    // picture size alone leaves it false.
    bitacora.RegistraProducto(clave, Mov::Cambio, imagen);
}

}  // namespace

// Writes what is pending and, on success, switches the window to immediate mode. Calling it with
// nothing pending makes that switch too. If the write throws, the last line is not reached, so a
// failed first apply leaves the window still holding its changes back.
void DetalleProductoData::Aplica() {
    if (HayPendientes()) {
        try {
            changelog::TdtmBitacora bitacora;
            bitacora.bind(m_tienda);
            for (auto b : {changelog::Bitacora::Producto, changelog::Bitacora::Subcategoria,
                           changelog::Bitacora::Pcruzado, changelog::Bitacora::Ccruzada})
                bitacora.tabla(b).open();
            Table productos(m_tienda, QStringLiteral("PRODUCTOS"));
            productos.open();
            // Declared inside the try block, so on an exception the transaction object is already
            // destroyed when a handler below runs. The tables are opened before it, so a failure
            // to open them happens before any write.
            Transaction transaccion(m_tienda);
            for (const auto& [clave, edicion] : m_ediciones)
                escribeProducto(productos, clave, edicion.original, edicion.editado, bitacora);
            // Shares the transaction with the products: a failure here also prevents the commit of
            // the product rows written just above. The map of new group keys that it returns is
            // not needed here.
            m_cruzados.Escribe(bitacora);
            transaccion.commit();
        } catch (const ProductoModificado& e) {
            // Nothing was written. The refused product's changes go, so that the window
            // shows it as the other station left it; the rest stays pending.
            m_ediciones.erase(e.Clave());
            // Forgetting the base as well makes a later Graba start from the stored row instead of
            // the outdated values that caused the refusal.
            m_leidos.erase(e.Clave());
            throw;
        } catch (const tabledb::Error& e) {
            // The engine's failures that the user can act on get the window's texts;
            // any other failure keeps its own.
            if (e.code() == ErrorCode::RecordLocked)
                throw sa::UserError(kBloqueado, static_cast<int>(e.code()), e.what());
            if (e.code() == ErrorCode::RecordChanged)
                throw sa::UserError(kNoUbicado, static_cast<int>(e.code()), e.what());
            throw;
        }
        // What was written is what later changes of this window start from.
        for (const auto& [clave, edicion] : m_ediciones)
            m_leidos[clave] = edicion.editado;
        // Cleared only after the loop above has copied the edited values, and after the commit, so
        // that a failure leaves the entries available for another attempt.
        m_ediciones.clear();
        m_cruzados.Aplicado();
    }
    m_inmediato = true;
}

// Leaves m_leidos and the immediate mode as they are: the next LeeProducto refreshes the base, and
// a window that has applied once goes on writing at once.
void DetalleProductoData::Descarta() {
    m_ediciones.clear();
    m_cruzados.Descarta();
}

ProductoModificado::ProductoModificado(QString clave)
    : sa::UserError(kModificado), m_clave(std::move(clave)) {}

// Zero stands for "cannot be worked out" as well as for a price that really is zero, so callers
// cannot tell them apart from the result. With both currencies present, a price of 10 at a product
// rate of 20 and a store rate of 1 gives 200.
Currency PrecioEnMonedaTienda(Currency precio, const std::optional<Moneda>& producto,
                              const std::optional<Moneda>& tienda) {
    if (!producto || !tienda)
        return Currency();
    return ConviertePrecio(precio, producto->tasa, tienda->tasa).value_or(Currency());
}

}  // namespace sa::storeadmin
