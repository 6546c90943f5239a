/*
 * Reads and changes a store's category tree and the placing of products in its categories. Reads
 * run their own queries, while edits go through two shared table handles that each method resets
 * before use. An edit made here posts its rows and its change-log entries inside one transaction,
 * so both are committed together. Public methods such as MueveProducto open the transaction, and
 * their lower-case twins do the work, so that pastes and category copies can group many of them.
 * Deletions are handed to m_eliminar through its fields. The freight product is left out of
 * listings, moves, copies and removals.
 */
#include "catalogo/CatalogueData.h"

#include "accesoweb/AccesoWeb.h"
#include "error/Error.h"
#include "principal/Consecutivos.h"
#include "tabledb/TableDb.h"

#include <QElapsedTimer>

#include <algorithm>
#include <optional>
#include <set>

namespace sa::storeadmin {

using namespace sa::tabledb;
namespace Mov = changelog::Movimiento;

namespace {

constexpr int kLotePegado = 100;  // ms of one paste batch
// Longer names are cut to this length, not refused.
constexpr int kLargoNombre = 60;  // CATEGORIAS.NOMBRE

// Strips trailing blanks only, because leading ones are part of a key: " P1" and "P1" stay
// different, "P1  " and "P1" become equal. A text of blanks alone becomes empty.
QString recortada(const QString& clave) {
    qsizetype n = clave.size();
    while (n > 0 && clave.at(n - 1) == u' ')
        --n;
    return clave.left(n);
}

// Brings a shared table back to a known state, since an earlier user may have left a filter, range
// or index on it that would hide rows from findKey. The callers here leave indice out, and their
// findKey calls pass the key fields in the default order, such as category then product.
void abre(Table& t, const QString& indice = QString()) {
    if (!t.isOpen())
        t.open();
    t.clearFilter();
    t.cancelRange();
    t.setIndexName(indice);
}

// Posts a row in edit or insert; a failed post leaves nothing in edit behind.
void graba(Table& t) {
    // The exception is passed on after the cancel, so the caller never reaches its commit. Without
    // the cancel, the shared table would still be in edit for the next method.
    try {
        t.post();
    } catch (...) {
        t.cancel();
        throw;
    }
}

// MAX over no rows yields one row with a null, which counts as 0 here, so the first entry of an
// empty category gets 0 + 100. The SQL must have exactly one parameter, the key.
double maximo(Database& db, const QString& sql, int clave) {
    Query q(db, sql);
    q.bind(1, clave);
    q.open();
    return q.first() && !q.field(0).isNull() ? q.field(0).asFloat() : 0.0;
}

}  // namespace

// The two handles shared by the edits. Each has a single current record, so a findKey in one
// method moves it for every other user of the same table.
struct CatalogueData::Tablas {
    explicit Tablas(Database& db)
        : categorias(db, QStringLiteral("CATEGORIAS")),
          membresias(db, QStringLiteral("CATRIAPROD")) {}
    Table categorias, membresias;
};

// flete is stored without trailing blanks, so that esFlete can compare it directly and the queries
// can bind it. The change log is bound to the store before its tables are opened.
CatalogueData::CatalogueData(Database& tienda, const QString& flete)
    : m_tienda(tienda), m_flete(recortada(flete)), m_t(std::make_unique<Tablas>(tienda)) {
    abre(m_t->categorias);
    abre(m_t->membresias);
    m_bitacora.bind(tienda);
    for (auto b : {changelog::Bitacora::Producto, changelog::Bitacora::Categoria,
                   changelog::Bitacora::Ccruzada, changelog::Bitacora::Pcruzado})
        m_bitacora.tabla(b).open();
    m_eliminar.AbreTablas(tienda);
    m_eliminar.Flete = m_flete;
}

// Runs before the members are destroyed, so the handles in m_t still exist while the deleter and
// the change log let go of their tables.
CatalogueData::~CatalogueData() {
    m_eliminar.CierraTablas();
    m_bitacora.unbind();
}

// Without the isEmpty test, a store with no freight product would treat a blank key as freight,
// since both would be empty.
bool CatalogueData::esFlete(const QString& clave) const {
    return !m_flete.isEmpty() && recortada(clave) == m_flete;
}

// --- reading ---------------------------------------------------------------------------

std::vector<CategoryRow> CatalogueData::Categorias(CategoryOrder orden) {
    // Sorting by PADRE first keeps siblings together, and the key breaks ties so that the order is
    // stable. A child can still come before its parent: if 3 lies under 7 and 7 under 8, row 3 is
    // returned first. Whoever builds a tree from this can't rely on the parent being there
    // already.
    Query q(m_tienda,
            QStringLiteral("SELECT CVE_CATEGORIA, PADRE, NOMBRE, ORDEN, IMAGEN_C FROM CATEGORIAS "
                           "ORDER BY PADRE, ") +
                (orden == CategoryOrder::PorNombre
                     ? QStringLiteral("NOMBRE COLLATE TDB_NOCASE, CVE_CATEGORIA")
                     : QStringLiteral("ORDEN, CVE_CATEGORIA")));
    q.open();
    std::vector<CategoryRow> filas;
    filas.reserve(static_cast<std::size_t>(q.recordCount()));
    for (bool hay = q.first(); hay; hay = q.next())
        filas.push_back({static_cast<int>(q.field(0).asInteger()),
                         static_cast<int>(q.field(1).asInteger()), q.field(2).asString(),
                         q.field(3).asFloat(), q.field(4).asString()});
    return filas;
}

std::vector<ProductRow> CatalogueData::Productos(int categoria) {
    // The left joins keep a placement whose product or line row doesn't exist; its description,
    // line or image then comes back empty instead of the row vanishing.
    QString sql = QStringLiteral(
        "SELECT m.CVE_PRODUCTO, m.ORDEN, p.DESCRIP_CORT, p.CVE_LINEA, l.DESC_LIN, p.IMAGEN_C "
        "FROM CATRIAPROD m LEFT JOIN PRODUCTOS p ON p.CVE_PRODUCTO = m.CVE_PRODUCTO "
        "LEFT JOIN LINEAS l ON l.CLV_LIN = p.CVE_LINEA WHERE m.CVE_CATEGORIA = ?");
    // The second parameter exists only when there is a freight key, so the same test has to guard
    // the bind below.
    if (!m_flete.isEmpty())
        sql += QStringLiteral(" AND m.CVE_PRODUCTO <> ?");
    sql += QStringLiteral(" ORDER BY m.ORDEN, m.CVE_PRODUCTO");
    Query q(m_tienda, sql);
    q.bind(1, categoria);
    if (!m_flete.isEmpty())
        q.bind(2, m_flete);
    q.open();
    std::vector<ProductRow> filas;
    filas.reserve(static_cast<std::size_t>(q.recordCount()));
    for (bool hay = q.first(); hay; hay = q.next())
        filas.push_back({q.field(0).asString(), q.field(1).asFloat(), q.field(2).asString(),
                         q.field(3).asString(), q.field(4).asString(), q.field(5).asString()});
    return filas;
}

bool CatalogueData::ExisteProdEnInv() {
    // Asks for one row at most, as only existence matters. A store that holds nothing but the
    // freight product counts as empty.
    Query q(m_tienda,
            m_flete.isEmpty()
                ? QStringLiteral("SELECT 1 FROM PRODUCTOS LIMIT 1")
                : QStringLiteral("SELECT 1 FROM PRODUCTOS WHERE CVE_PRODUCTO <> ? LIMIT 1"));
    if (!m_flete.isEmpty())
        q.bind(1, m_flete);
    q.open();
    return !q.isEmpty();
}

int CatalogueData::Padre(int categoria) {
    // -1 means the category doesn't exist, while 0 is a real value for one without a parent.
    // Callers therefore test for less than zero.
    Query q(m_tienda, QStringLiteral("SELECT PADRE FROM CATEGORIAS WHERE CVE_CATEGORIA = ?"));
    q.bind(1, categoria);
    q.open();
    return q.first() ? static_cast<int>(q.field(0).asInteger()) : -1;
}

double CatalogueData::maxOrdenProductos(int categoria) {
    return maximo(m_tienda,
                  QStringLiteral("SELECT MAX(ORDEN) FROM CATRIAPROD WHERE CVE_CATEGORIA=?"),
                  categoria);
}

double CatalogueData::maxOrdenCategorias(int padre) {
    return maximo(m_tienda, QStringLiteral("SELECT MAX(ORDEN) FROM CATEGORIAS WHERE PADRE=?"),
                  padre);
}

// --- categories ------------------------------------------------------------------------

int CatalogueData::AgregaCategoria(const QString& nombre, int padre, bool mostrado) {
    // Adds a category with default settings. If the table already holds a row, the name is wrapped
    // as "Categoría (name)" and then cut to 60; the wrapping takes 12 characters, so names of up
    // to 48 keep their closing bracket.
    Table& categorias = m_t->categorias;
    abre(categorias);
    // The new category goes last under its parent: a highest ORDEN of 300 gives 400. With padre 0
    // it simply gets 0.
    const double orden = padre > 0 ? maxOrdenCategorias(padre) + 100 : 0;
    Transaction transaccion(m_tienda);
    const int clave = ObtenConsecutivo(QStringLiteral("CVE_CATEGORIA"), categorias);
    // Zero or less means that no key was drawn. Throwing here leaves the transaction uncommitted
    // and nothing appended.
    if (clave <= 0)
        throw sa::Error("no consecutive key could be drawn for CATEGORIAS");
    // Has to be read before the append, while the table still shows whether any category existed.
    const bool primera = categorias.isEmpty();
    categorias.append();
    categorias.setValue(QStringLiteral("CVE_CATEGORIA"), clave);
    categorias.setValue(QStringLiteral("PADRE"), padre);
    // LISTADO is inverted: 0 means shown and 1 hidden. LeeCategoria and escribeCategoria use the
    // same reading.
    categorias.setValue(QStringLiteral("LISTADO"), mostrado ? 0 : 1);
    // Only the very first category of a store (the root) keeps its plain name.
    categorias.setValue(
        QStringLiteral("NOMBRE"),
        (primera ? nombre : QStringLiteral("Categoría (") + nombre + u')').left(kLargoNombre));
    categorias.setValue(QStringLiteral("ORDEN"), orden);
    categorias.setValue(QStringLiteral("OMITIR_IMAGEN"), false);
    categorias.setValue(QStringLiteral("PREDETERMINADO_C"), true);
    categorias.setValue(QStringLiteral("IMAGEN_C"), QStringLiteral("Imagenes/Vineta2.jpg"));
    categorias.setValue(QStringLiteral("APLICA_PRODUCTOS"), false);
    // -1 goes with APLICA_PRODUCTOS false: no listing mode is imposed on the products.
    categorias.setValue(QStringLiteral("LISTADO_PRODUCTOS"), -1);
    graba(categorias);
    // Logged after the post and before the commit, so that an entry is never committed without its
    // row.
    m_bitacora.RegistraCategoria(clave, Mov::Alta, true);
    transaccion.commit();
    return clave;
}

std::optional<CategoryDetail> CatalogueData::LeeCategoria(int clave) {
    Query q(m_tienda, QStringLiteral("SELECT NOMBRE, LISTADO, DESCRIPCION, APLICA_PRODUCTOS, "
                                     "LISTADO_PRODUCTOS, OMITIR_IMAGEN, IMAGEN_C, ALTOIMG_C, "
                                     "ANCHOIMG_C FROM CATEGORIAS WHERE CVE_CATEGORIA = ?"));
    q.bind(1, clave);
    q.open();
    // An unknown key gives an empty optional rather than a detail full of defaults.
    if (!q.first())
        return std::nullopt;
    CategoryDetail d;
    d.nombre = q.field(0).asString();
    d.mostrar = q.field(1).asInteger() == 0;
    d.descripcion = q.field(2).asString();
    d.aplica = q.field(3).asBoolean();
    // The stored mode counts only while it applies; otherwise -1 is returned, whatever the column
    // holds.
    d.modo = d.aplica ? static_cast<int>(q.field(4).asInteger()) : -1;
    d.omitirImagen = q.field(5).asBoolean();
    d.imagen = q.field(6).asString();
    d.altoImagen = static_cast<int>(q.field(7).asInteger());
    d.anchoImagen = static_cast<int>(q.field(8).asInteger());
    return d;
}

bool CatalogueData::TieneProductos(int clave) {
    // Counts direct placements only, not those in subcategories. The freight product counts too,
    // so the answer can be true where Productos lists nothing.
    Query q(m_tienda, QStringLiteral("SELECT COUNT(*) FROM CATRIAPROD WHERE CVE_CATEGORIA = ?"));
    q.bind(1, clave);
    q.open();
    return q.first() && q.field(0).asInteger() > 0;
}

namespace {

// Fills the fields but doesn't post. The table must already be in insert or edit, and the caller
// posts afterwards.
void escribeCategoria(Table& t, const CategoryDetail& d) {
    t.setValue(QStringLiteral("NOMBRE"), d.nombre.left(kLargoNombre));
    t.setValue(QStringLiteral("LISTADO"), d.mostrar ? 0 : 1);
    t.setValue(QStringLiteral("DESCRIPCION"), d.descripcion.left(255));
    t.setValue(QStringLiteral("APLICA_PRODUCTOS"), d.aplica);
    // Keeps mode and flag consistent: a mode left in d while aplica is false is stored as -1.
    t.setValue(QStringLiteral("LISTADO_PRODUCTOS"), d.aplica ? d.modo : -1);
    t.setValue(QStringLiteral("OMITIR_IMAGEN"), d.omitirImagen);
}

// Both callers skip this when imagen is empty. A new category then gets the default picture, and
// an edited one keeps the image columns it has.
void escribeImagen(Table& t, const CategoryDetail& d) {
    t.setValue(QStringLiteral("IMAGEN_C"), d.imagen);
    t.setValue(QStringLiteral("PREDETERMINADO_C"), true);
    t.setValue(QStringLiteral("ALTOIMG_C"), d.altoImagen);
    t.setValue(QStringLiteral("ANCHOIMG_C"), d.anchoImagen);
}

}  // namespace

int CatalogueData::AltaCategoria(int padre, const CategoryDetail& datos) {
    // Checked before any key is drawn. The trimming serves the test only, so blanks around a real
    // name are stored as given.
    if (datos.nombre.trimmed().isEmpty())
        throw sa::UserError(kSinNombreCategoria);
    Table& categorias = m_t->categorias;
    abre(categorias);
    // Unlike AgregaCategoria, this numbers categories under parent 0 as well: the first gets 100,
    // the next 200.
    const double orden = maxOrdenCategorias(padre) + 100;
    Transaction transaccion(m_tienda);
    const int clave = ObtenConsecutivo(QStringLiteral("CVE_CATEGORIA"), categorias);
    if (clave <= 0)
        throw sa::Error("no consecutive key could be drawn for CATEGORIAS");
    categorias.append();
    categorias.setValue(QStringLiteral("CVE_CATEGORIA"), clave);
    categorias.setValue(QStringLiteral("PADRE"), padre);
    categorias.setValue(QStringLiteral("ORDEN"), orden);
    categorias.setValue(QStringLiteral("PREDETERMINADO_C"), true);
    if (datos.imagen.isEmpty())
        categorias.setValue(QStringLiteral("IMAGEN_C"), QStringLiteral("Imagenes/VINETA2.JPG"));
    else
        escribeImagen(categorias, datos);
    escribeCategoria(categorias, datos);
    GrabaConReintentos(categorias);
    // A new category has no image remembered, so its image goes unless omitted.
    m_bitacora.RegistraCategoria(clave, Mov::Alta, !datos.omitirImagen);
    transaccion.commit();
    return clave;
}

void CatalogueData::GrabaCategoria(int clave, const CategoryDetail& datos,
                                   const QString& imagenAlMostrar) {
    if (datos.nombre.trimmed().isEmpty())
        throw sa::UserError(kSinNombreCategoria);
    Table& categorias = m_t->categorias;
    abre(categorias);
    Transaction transaccion(m_tienda);
    // If the category no longer exists, the method ends silently: nothing is written or logged,
    // and no error tells the caller.
    if (!categorias.findKey({clave}))
        return;
    // Turns a failed edit into a message for the user and passes the original text along with it.
    try {
        categorias.edit();
    } catch (const std::exception& e) {
        throw sa::UserError("Ocurrió un error al editar la categoría.", std::nullopt, e.what());
    }
    escribeCategoria(categorias, datos);
    if (!datos.imagen.isEmpty())
        escribeImagen(categorias, datos);
    GrabaConReintentos(categorias);
    if (datos.aplica) {
        // The freight product keeps its own mode: forcing a listing mode on it would
        // show it in the web store as a product.
        const QString sinFlete =
            m_flete.isEmpty() ? QString() : QStringLiteral(" AND CVE_PRODUCTO <> ?");
        // Reaches the products placed directly in this category, not those of its subcategories.
        // The mode belongs to the product itself, so it changes in every other category that holds
        // the product too.
        Query cambia(m_tienda, QStringLiteral("UPDATE PRODUCTOS SET LISTADO = ? WHERE CVE_PRODUCTO "
                                              "IN (SELECT CVE_PRODUCTO FROM CATRIAPROD WHERE "
                                              "CVE_CATEGORIA = ?)") +
                                   sinFlete);
        cambia.bind(1, datos.modo);
        cambia.bind(2, clave);
        if (!m_flete.isEmpty())
            cambia.bind(3, m_flete);
        cambia.exec();
        // The update doesn't say which rows it touched, so they are looked up by category and new
        // mode. This also finds products that already had that mode, and they are logged as well.
        // The parameters are in the opposite order here: category first, then mode.
        Query cambiados(
            m_tienda,
            QStringLiteral("SELECT DISTINCT p.CVE_PRODUCTO FROM PRODUCTOS p JOIN "
                           "CATRIAPROD m ON m.CVE_PRODUCTO = p.CVE_PRODUCTO WHERE "
                           "m.CVE_CATEGORIA = ? AND p.LISTADO = ?") +
                (m_flete.isEmpty() ? QString() : QStringLiteral(" AND p.CVE_PRODUCTO <> ?")));
        cambiados.bind(1, clave);
        cambiados.bind(2, datos.modo);
        if (!m_flete.isEmpty())
            cambiados.bind(3, m_flete);
        cambiados.open();
        for (bool hay = cambiados.first(); hay; hay = cambiados.next())
            m_bitacora.RegistraProducto(cambiados.field(0).asString(), Mov::Cambio, false);
    }
    // The image is flagged for the log only if it isn't omitted and differs from the one the
    // caller passes as shown at the start.
    const bool imagen = !datos.omitirImagen && datos.imagen != imagenAlMostrar;
    m_bitacora.RegistraCategoria(clave, Mov::Cambio, imagen);
    transaccion.commit();
}

// Pastes origen under destino as a move or a copy. It answers false without changing anything if
// both are the same, if origen already lies directly under destino, or if either doesn't exist.
// The same-parent rule holds for copies too.
bool CatalogueData::PegaCategoria(int origen, int destino, bool mover) {
    if (origen == destino || Padre(origen) == destino || Padre(origen) < 0 || Padre(destino) < 0)
        return false;
    // The target's ancestors: the source among them means the target lies inside it.
    std::set<int> vistos;
    // With 4 containing 9, pasting 4 into 9 visits 9 and then 4, finds the source and refuses. A
    // move would cut the branch off in a ring, and a copy would keep meeting its own new
    // categories. The set ends the walk if the stored parents already form a ring.
    for (int c = destino; c > 0 && vistos.insert(c).second; c = Padre(c))
        if (c == origen)
            return false;
    if (mover)
        MueveCategoria(destino, origen);
    else
        CopiaCategoria(destino, origen);
    return true;
}

int CatalogueData::CopiaCategoria(int padre, int origen) {
    Query q(m_tienda, QStringLiteral("SELECT NOMBRE FROM CATEGORIAS WHERE CVE_CATEGORIA=?"));
    q.bind(1, origen);
    q.open();
    // 0 tells the caller that the source doesn't exist; a real copy returns its new key, which is
    // above 0.
    if (!q.first())
        return 0;
    return copiaCategoria(padre, origen, q.field(0).asString());
}

int CatalogueData::copiaCategoria(int padre, int origen, const QString& nombre) {
    int copia = 0;
    {
        // One transaction covers one category and its products, not the whole branch. If a deeper
        // copy fails, the levels above it stay committed. AgregaCategoria opens its own
        // transaction inside this one, so transactions have to nest.
        Transaction transaccion(m_tienda);
        copia = AgregaCategoria(QStringLiteral("Copia de ") + nombre, padre, true);
        Query productos(m_tienda, QStringLiteral("SELECT CVE_PRODUCTO FROM CATRIAPROD WHERE "
                                                 "CVE_CATEGORIA=? ORDER BY ORDEN, CVE_PRODUCTO"));
        productos.bind(1, origen);
        productos.open();
        // Products are added in listing order and each goes behind the last, so the copies are
        // numbered 100, 200, 300 whatever the source had. copiaProducto leaves out the freight
        // product.
        for (bool hay = productos.first(); hay; hay = productos.next())
            copiaProducto(productos.field(0).asString(), copia);
        transaccion.commit();
    }
    // The children in the web's order, so the copies get their ORDEN in that order.
    Query hijos(m_tienda, QStringLiteral("SELECT CVE_CATEGORIA, NOMBRE FROM CATEGORIAS WHERE "
                                         "PADRE=? ORDER BY ORDEN, CVE_CATEGORIA"));
    hijos.bind(1, origen);
    hijos.open();
    // The children are collected before any is copied, because the recursion adds rows to the very
    // table this query reads.
    std::vector<std::pair<int, QString>> lista;
    for (bool hay = hijos.first(); hay; hay = hijos.next())
        lista.emplace_back(static_cast<int>(hijos.field(0).asInteger()), hijos.field(1).asString());
    // When a category is copied under itself, the new copy is already committed and shows up among
    // the children; it must not be copied again.
    for (const auto& [hijo, nombreHijo] : lista)
        if (hijo != copia)
            copiaCategoria(copia, hijo, nombreHijo);
    return copia;
}

// Only PADRE changes, and the subcategories come along because they refer to their parent by key.
// ORDEN stays as it was and may equal that of a new sibling. There is no check for rings here;
// PegaCategoria does that before calling.
void CatalogueData::MueveCategoria(int destino, int origen) {
    Table& categorias = m_t->categorias;
    abre(categorias);
    if (!categorias.findKey({origen}))
        return;
    Transaction transaccion(m_tienda);
    categorias.edit();
    categorias.setValue(QStringLiteral("PADRE"), destino);
    graba(categorias);
    m_bitacora.RegistraCategoria(origen, Mov::Cambio, false);
    transaccion.commit();
}

// Swaps a category with the sibling above or below it. Returns false if it doesn't exist or is
// already at that end.
bool CatalogueData::MueveOrdenCategoria(int categoria, bool arriba) {
    const int padre = Padre(categoria);
    if (padre < 0)
        return false;
    Query q(m_tienda, QStringLiteral("SELECT CVE_CATEGORIA, ORDEN FROM CATEGORIAS WHERE PADRE=? "
                                     "ORDER BY ORDEN, CVE_CATEGORIA"));
    q.bind(1, padre);
    q.open();
    std::vector<std::pair<int, double>> hermanos;
    for (bool hay = q.first(); hay; hay = q.next())
        hermanos.emplace_back(static_cast<int>(q.field(0).asInteger()), q.field(1).asFloat());
    const auto it = std::find_if(hermanos.begin(), hermanos.end(),
                                 [&](const auto& h) { return h.first == categoria; });
    if (it == hermanos.end())
        return false;
    const std::size_t i = static_cast<std::size_t>(it - hermanos.begin());
    if (arriba ? i == 0 : i + 1 >= hermanos.size())
        return false;
    const std::size_t j = arriba ? i - 1 : i + 1;
    Table& categorias = m_t->categorias;
    abre(categorias);
    Transaction transaccion(m_tienda);
    // Needs the open transaction around it. A key that can't be found is skipped without an error.
    auto pon = [&](int clave, double orden) {
        if (!categorias.findKey({clave}))
            return;
        categorias.edit();
        categorias.setValue(QStringLiteral("ORDEN"), orden);
        graba(categorias);
        m_bitacora.RegistraCategoria(clave, Mov::Cambio, true);
    };
    // The list is sorted by ORDEN, so comparing neighbours finds every repeated value. Exchanging
    // two equal numbers would move nothing, hence the renumbering first.
    bool repetidos = false;
    for (std::size_t k = 1; k < hermanos.size(); ++k)
        repetidos = repetidos || hermanos[k].second == hermanos[k - 1].second;
    if (repetidos)
        for (std::size_t k = 0; k < hermanos.size(); ++k) {
            // Orders 0, 0, 200 become 100, 200, 300. To move the second one up, the swap then
            // gives the first 200 and the second 100. The list is updated along with the table,
            // because the swap takes its values from the list.
            const double nuevo = 100.0 * static_cast<double>(k + 1);
            if (hermanos[k].second != nuevo) {
                pon(hermanos[k].first, nuevo);
                hermanos[k].second = nuevo;
            }
        }
    const double mio = hermanos[i].second;
    pon(hermanos[j].first, mio);
    pon(hermanos[i].first, hermanos[j].second);
    transaccion.commit();
    return true;
}

std::vector<std::pair<QString, QString>> CatalogueData::ProductosSoloEn(int categoria) {
    // Finds the products that would be left in no category if this branch went: every placement
    // they have lies inside it. With 9 under 4, a product in 4 and 9 is listed for 4, but one that
    // is also in 2 is not. UNION drops keys already found, so the recursion ends even if the
    // parents form a ring.
    QString sql = QStringLiteral(
        "WITH RECURSIVE arbol(c) AS (SELECT ? UNION SELECT k.CVE_CATEGORIA FROM CATEGORIAS k "
        "JOIN arbol a ON k.PADRE = a.c) "
        "SELECT DISTINCT m.CVE_PRODUCTO, p.DESCRIP_CORT FROM CATRIAPROD m "
        "LEFT JOIN PRODUCTOS p ON p.CVE_PRODUCTO = m.CVE_PRODUCTO "
        "WHERE m.CVE_CATEGORIA IN (SELECT c FROM arbol) AND NOT EXISTS (SELECT 1 FROM "
        "CATRIAPROD o WHERE o.CVE_PRODUCTO = m.CVE_PRODUCTO AND o.CVE_CATEGORIA NOT IN "
        "(SELECT c FROM arbol))");
    if (!m_flete.isEmpty())
        sql += QStringLiteral(" AND m.CVE_PRODUCTO <> ?");
    sql += QStringLiteral(" ORDER BY m.CVE_PRODUCTO");
    Query q(m_tienda, sql);
    q.bind(1, categoria);
    if (!m_flete.isEmpty())
        q.bind(2, m_flete);
    q.open();
    std::vector<std::pair<QString, QString>> productos;
    for (bool hay = q.first(); hay; hay = q.next())
        productos.emplace_back(q.field(0).asString(), q.field(1).asString());
    return productos;
}

void CatalogueData::EliminaCategoria(int categoria) {
    // EliminaCategoria takes its input from these fields. QuitaProducto uses the same object, so
    // they are set anew before each call.
    m_eliminar.EliminarProducto = true;
    m_eliminar.Categoria = categoria;
    m_eliminar.EliminaCategoria();
}

// --- products --------------------------------------------------------------------------

void CatalogueData::registraCruzados(const QString& clave, int grupoNegado, char movimiento) {
    // Logs the product's crossed products and crossed categories without changing either table. A
    // grupoNegado other than 0 replaces the subcategory in every entry: leaving category 12 is
    // logged under -12. With 0, each row keeps its own.
    Query p(m_tienda, QStringLiteral("SELECT CVE_SUBCATEGORIA, CVE_PCRUZADO, CVE_PCATEGORIA FROM "
                                     "PCRUZADOS WHERE CVE_PRODUCTO=?"));
    p.bind(1, clave);
    p.open();
    for (bool hay = p.first(); hay; hay = p.next())
        m_bitacora.RegistraPCruzado(
            clave, grupoNegado ? grupoNegado : static_cast<int>(p.field(0).asInteger()), movimiento,
            p.field(1).asString(), static_cast<int>(p.field(2).asInteger()));
    Query c(m_tienda, QStringLiteral("SELECT CVE_SUBCATEGORIA, CVE_CATEGORIA FROM CCRUZADAS "
                                     "WHERE CVE_PRODUCTO=?"));
    c.bind(1, clave);
    c.open();
    for (bool hay = c.first(); hay; hay = c.next())
        m_bitacora.RegistraCCruzada(
            clave, grupoNegado ? grupoNegado : static_cast<int>(c.field(0).asInteger()), movimiento,
            static_cast<int>(c.field(1).asInteger()));
}

void CatalogueData::MueveProducto(const QString& clave, int origen, int destino) {
    Transaction transaccion(m_tienda);
    mueveProducto(clave, origen, destino);
    transaccion.commit();
}

// Doesn't open a transaction, so the caller must hold one: MueveProducto for a single product,
// PegaProductos for a batch.
void CatalogueData::mueveProducto(const QString& clave, int origen, int destino) {
    if (esFlete(clave) || origen == destino)
        return;
    Table& membresias = m_t->membresias;
    abre(membresias);
    const double maximoDestino = maxOrdenProductos(destino);
    // The order of the two searches matters. The second leaves the table on the source row, which
    // is the one deleted or edited below.
    const bool yaEsta = membresias.findKey({destino, clave});
    if (!membresias.findKey({origen, clave}))
        return;
    // The key as stored is read before the row can be deleted, and is then used for all the log
    // entries.
    const QString guardada = membresias.field(QStringLiteral("CVE_PRODUCTO")).asString();
    registraCruzados(guardada, -origen, Mov::Baja);
    if (yaEsta) {
        // The target keeps its own placement; the source one goes.
        membresias.deleteRecord();
        m_bitacora.RegistraProductoCategoria(origen, guardada, Mov::Baja);
        return;
    }
    m_bitacora.RegistraProductoCategoria(origen, guardada, Mov::Baja);
    registraCruzados(guardada, 0, Mov::Alta);
    membresias.edit();
    const double viejo = membresias.field(QStringLiteral("ORDEN")).asFloat();
    membresias.setValue(QStringLiteral("CVE_CATEGORIA"), destino);
    // The product goes behind all those in the target: with a maximum of 300, an old ORDEN of 200
    // gives 500, and an old 0 gives 400. Products moved one after another keep their sequence, as
    // the maximum is read again each time.
    membresias.setValue(QStringLiteral("ORDEN"), maximoDestino + (viejo != 0 ? viejo : 100));
    graba(membresias);
    m_bitacora.RegistraProductoCategoria(destino, guardada, Mov::Alta);
}

void CatalogueData::CopiaProducto(const QString& clave, int destino) {
    Transaction transaccion(m_tienda);
    copiaProducto(clave, destino);
    transaccion.commit();
}

// Needs the caller's transaction, like mueveProducto. A product already in the target is left
// alone, with its ORDEN unchanged and nothing logged.
void CatalogueData::copiaProducto(const QString& clave, int destino) {
    if (esFlete(clave))
        return;
    Table& membresias = m_t->membresias;
    abre(membresias);
    if (membresias.findKey({destino, clave}))
        return;
    const double maximoDestino = maxOrdenProductos(destino);
    registraCruzados(clave, 0, Mov::Alta);
    membresias.append();
    membresias.setValue(QStringLiteral("CVE_CATEGORIA"), destino);
    membresias.setValue(QStringLiteral("CVE_PRODUCTO"), clave);
    membresias.setValue(QStringLiteral("ORDEN"), maximoDestino + 100);
    graba(membresias);
    m_bitacora.RegistraProductoCategoria(destino, clave, Mov::Alta);
}

void CatalogueData::PegaProductos(const QList<PendingProduct>& productos, int destino, bool mover) {
    // Empty while no batch is open. An empty product list therefore never starts a transaction.
    std::optional<Transaction> lote;
    QElapsedTimer reloj;
    for (const PendingProduct& p : productos) {
        if (!lote) {
            lote.emplace(m_tienda);
            reloj.start();
        }
        if (mover)
            mueveProducto(p.clave, p.categoria, destino);
        else
            copiaProducto(p.clave, destino);
        // The time is checked after each product, so a batch holds at least one and may run past
        // the limit. Batches already committed stay if a later product throws.
        if (reloj.elapsed() >= kLotePegado) {
            lote->commit();
            lote.reset();
        }
    }
    // Commits the last batch, which ended before its time was up.
    if (lote)
        lote->commit();
}

bool CatalogueData::MueveOrdenProducto(int categoria, const QString& clave, bool arriba) {
    if (esFlete(clave))
        return false;
    // Productos leaves out the freight product, so the neighbour is the one the user sees. The
    // freight row keeps its ORDEN through the renumbering below.
    const std::vector<ProductRow> filas = Productos(categoria);
    const auto it = std::find_if(filas.begin(), filas.end(), [&](const ProductRow& f) {
        // Trailing blanks are ignored on both sides, so a padded key still finds its row.
        return recortada(f.clave) == recortada(clave);
    });
    if (it == filas.end())
        return false;
    const std::size_t i = static_cast<std::size_t>(it - filas.begin());
    if (arriba ? i == 0 : i + 1 >= filas.size())
        return false;
    const std::size_t j = arriba ? i - 1 : i + 1;
    // A working copy of the numbers, since filas is const and the renumbering has to be visible to
    // the swap.
    std::vector<double> orden;
    for (const ProductRow& f : filas)
        orden.push_back(f.orden);
    Table& membresias = m_t->membresias;
    abre(membresias);
    Transaction transaccion(m_tienda);
    auto pon = [&](const QString& producto, double valor) {
        if (!membresias.findKey({categoria, producto}))
            return;
        membresias.edit();
        membresias.setValue(QStringLiteral("ORDEN"), valor);
        graba(membresias);
        m_bitacora.RegistraProductoCategoria(categoria, producto, Mov::Cambio);
    };
    bool repetidos = false;
    for (std::size_t k = 1; k < orden.size(); ++k)
        repetidos = repetidos || orden[k] == orden[k - 1];
    // With 100, 100, 100 the first row already fits and isn't written; the others become 200 and
    // 300. Moving the last one up then gives it 200 and the middle one 300.
    if (repetidos)
        for (std::size_t k = 0; k < orden.size(); ++k) {
            const double nuevo = 100.0 * static_cast<double>(k + 1);
            if (orden[k] != nuevo) {
                pon(filas[k].clave, nuevo);
                orden[k] = nuevo;
            }
        }
    pon(filas[j].clave, orden[i]);
    pon(filas[i].clave, orden[j]);
    transaccion.commit();
    return true;
}

void CatalogueData::QuitaProducto(int categoria, const QString& clave) {
    if (esFlete(clave))
        return;
    // As in EliminaCategoria, the fields must be set before the call. The key goes through
    // DuplicaApostrofes here, while the queries in this class bind it as it is.
    m_eliminar.EliminarProducto = true;
    m_eliminar.Categoria = categoria;
    m_eliminar.Producto = TdtmEliminar::DuplicaApostrofes(clave);
    m_eliminar.QuitaProductoDeCategoria();
}

}  // namespace sa::storeadmin
