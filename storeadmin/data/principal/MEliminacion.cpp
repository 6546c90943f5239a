/*
 * Removes products from categories and whole category trees from a store, together with the
 * cross-sell rows that depend on them, and logs what goes. Callers bind a database with AbreTablas
 * and set members such as Categoria and Producto, which the operations read and also change as
 * they work. Each public operation holds a Uso, which keeps the log tables open until the
 * outermost one ends. Categories are walked parent first, each in its own transaction, and their
 * products go through the same quitaProducto as a single removal.
 */
#include "principal/MEliminacion.h"

#include "tabledb/TableDb.h"

#include <QList>

#include <vector>

namespace sa::storeadmin {

using namespace sa::tabledb;
using changelog::Movimiento::Baja;

namespace {

// Undoes DuplicaApostrofes: "D''1" becomes "D'1". Keys are passed to findKey and to bound
// parameters, where a doubled apostrophe would not match the stored key.
QString sinDuplicar(const QString& clave) {
    return QString(clave).replace(QStringLiteral("''"), QStringLiteral("'"));
}

// Keys compare as the table database stores them: without trailing blanks.
QString recortada(const QString& clave) {
    qsizetype n = clave.size();
    while (n > 0 && clave.at(n - 1) == u' ')
        --n;
    return clave.left(n);
}

int entero(Query& q, const char* campo) {
    return static_cast<int>(q.field(QLatin1String(campo)).asInteger());
}

QString texto(Query& q, const char* campo) {
    return q.field(QLatin1String(campo)).asString();
}

}  // namespace

struct TdtmEliminar::Tablas {
    explicit Tablas(Database& db)
        : productos(db, QStringLiteral("PRODUCTOS")),
          membresias(db, QStringLiteral("CATRIAPROD")),
          ccruzadas(db, QStringLiteral("CCRUZADAS")),
          categorias(db, QStringLiteral("CATEGORIAS")),
          pcruzados(db, QStringLiteral("PCRUZADOS")),
          foneticas(db, QStringLiteral("INVFON")) {}
    Table productos, membresias, ccruzadas, categorias, pcruzados, foneticas;

    // The cursors are reused within an operation, so a filter, range or index left by an earlier
    // step is cleared before the next search.
    static void abre(Table& t) {
        if (!t.isOpen())
            t.open();
        t.clearFilter();
        t.cancelRange();
        t.setIndexName(QString());
    }
};

// Constructor and destructor are defined here because m_tablas owns a Tablas, whose full
// definition is known only from this point.
TdtmEliminar::TdtmEliminar() = default;
TdtmEliminar::~TdtmEliminar() = default;

// Despite the name no table is opened: this only binds the database, which must outlive the
// binding. Whatever was bound before is let go first, so no cursor on the old database remains.
void TdtmEliminar::AbreTablas(Database& tienda) {
    CierraTablas();
    m_tienda = &tienda;
    m_bitacora.bind(tienda);
}

void TdtmEliminar::CierraTablas() {
    m_bitacora.unbind();
    m_tablas.reset();
    m_tienda = nullptr;
}

// The cursors of an operation: open from its start to its end only, so that between
// operations no table of the store is held open (file control and restructures of
// another station need them free).
class TdtmEliminar::Uso {
public:
    // m_uso counts nested operations, and only the outermost opens the log tables.
    // EliminaCategoria, for example, calls QuitaProductosDeCategoria, whose own Uso finds the
    // count above zero and opens nothing.
    explicit Uso(TdtmEliminar& m) : m_m(m) {
        if (m_m.m_uso++ > 0)
            return;
        try {
            for (auto b : {changelog::Bitacora::Producto, changelog::Bitacora::Categoria,
                           changelog::Bitacora::Ccruzada, changelog::Bitacora::Pcruzado})
                m_m.m_bitacora.tabla(b).open();
        } catch (...) {
            // The destructor does not run when a constructor throws, so the count has to be taken
            // back here. Otherwise the next operation would believe the log tables were already
            // open.
            termina();
            throw;
        }
    }
    ~Uso() { termina(); }
    Uso(const Uso&) = delete;
    Uso& operator=(const Uso&) = delete;

private:
    void termina() {
        if (--m_m.m_uso > 0)
            return;
        m_m.m_tablas.reset();
        m_m.m_bitacora.CierraBitacoras();
    }
    TdtmEliminar& m_m;
};

Database& TdtmEliminar::tienda() {
    if (!m_tienda)
        throw tabledb::Error(tabledb::ErrorCode::InvalidState,
                             QStringLiteral("no store database is bound"));
    return *m_tienda;
}

// The cursors are created on first use within an operation and dropped by the last Uso. tienda()
// comes first, so an unbound module throws before anything is created.
TdtmEliminar::Tablas& TdtmEliminar::tablas() {
    Database& db = tienda();
    if (!m_tablas)
        m_tablas = std::make_unique<Tablas>(db);
    return *m_tablas;
}

QString TdtmEliminar::DuplicaApostrofes(const QString& texto) {
    return QString(texto).replace(QStringLiteral("'"), QStringLiteral("''"));
}

// --- memberships -----------------------------------------------------------------------

void TdtmEliminar::QuitaProductoDeCategoria() {
    const Uso uso(*this);
    quitaProducto(Categoria, sinDuplicar(Producto));
}

// Removes one membership, and the product's own cross-sells only when it was the last. For a
// product in categories 3 and 5, leaving 3 drops just the offers of it under 3, and leaving 5
// afterwards also clears its PCRUZADOS and CCRUZADAS rows and, with EliminarProducto set, the
// product itself.
void TdtmEliminar::quitaProducto(int categoria, const QString& clave) {
    Tablas& t = tablas();
    Table& membresias = t.membresias;
    Tablas::abre(membresias);
    // Without this membership nothing is deleted or logged, even if the product has no other
    // category.
    if (!membresias.findKey({categoria, clave}))
        return;
    // The key as stored, for the entries of every row that goes.
    const QString guardada = membresias.field(QStringLiteral("CVE_PRODUCTO")).asString();
    Transaction transaccion(tienda());
    membresias.deleteRecord();
    // Cross-sells of other products that offer this product in this category.
    eliminaPCruzados(QStringLiteral("CVE_PCATEGORIA=? AND CVE_PCRUZADO=?"), {categoria, guardada});
    // This runs after the deletion, so the row just removed is not counted. One remaining row is
    // enough to keep the product.
    Query quedan(tienda(), QStringLiteral("SELECT 1 FROM CATRIAPROD WHERE CVE_PRODUCTO=? LIMIT 1"));
    quedan.bind(1, guardada);
    quedan.open();
    if (quedan.isEmpty()) {
        eliminaPCruzados(QStringLiteral("CVE_PRODUCTO=?"), {guardada});
        eliminaCCruzadas(QStringLiteral("CVE_PRODUCTO=?"), {guardada});
        if (EliminarProducto) {
            Table& productos = t.productos;
            Tablas::abre(productos);
            if (productos.findKey({guardada})) {
                // A store may lack INVFON, and then the product is deleted without that step.
                if (tienda().tableExists(QStringLiteral("INVFON"))) {
                    Tablas::abre(t.foneticas);
                    t.foneticas.setRange({guardada}, {guardada});
                    // Each deletion shrinks the range, so the loop returns to the first row until
                    // none is left.
                    while (!t.foneticas.isEmpty() && t.foneticas.first())
                        t.foneticas.deleteRecord();
                    t.foneticas.cancelRange();
                }
                productos.deleteRecord();
                m_bitacora.RegistraProducto(guardada, Baja, false);
            }
        }
    }
    m_bitacora.RegistraProductoCategoria(categoria, guardada, Baja);
    transaccion.commit();
}

// The condition is joined to the SQL text as it stands, so it must be fixed text with one '?' per
// value, in the same order. The values themselves are only bound.
void TdtmEliminar::eliminaPCruzados(const QString& condicion, const QVariantList& valores) {
    Query q(tienda(), QStringLiteral("SELECT CVE_PRODUCTO, CVE_SUBCATEGORIA, CVE_PCATEGORIA, "
                                     "CVE_PCRUZADO FROM PCRUZADOS WHERE ") +
                          condicion);
    for (int i = 0; i < valores.size(); ++i)
        q.bind(i + 1, valores[i]);
    q.open();
    Table& pcruzados = tablas().pcruzados;
    Tablas::abre(pcruzados);
    // The query only supplies keys, and each row is found again in the table cursor before it is
    // deleted. A row no longer there is skipped without a log entry.
    for (bool hay = q.first(); hay; hay = q.next()) {
        const QString producto = texto(q, "CVE_PRODUCTO");
        const int grupo = entero(q, "CVE_SUBCATEGORIA");
        const int pcategoria = entero(q, "CVE_PCATEGORIA");
        const QString pcruzado = texto(q, "CVE_PCRUZADO");
        if (!pcruzados.findKey({producto, grupo, pcategoria, pcruzado}))
            continue;
        pcruzados.deleteRecord();
        m_bitacora.RegistraPCruzado(producto, grupo, Baja, pcruzado, pcategoria);
    }
}

void TdtmEliminar::eliminaCCruzadas(const QString& condicion, const QVariantList& valores) {
    Query q(tienda(),
            QStringLiteral("SELECT CVE_PRODUCTO, CVE_SUBCATEGORIA, CVE_CATEGORIA FROM CCRUZADAS "
                           "WHERE ") +
                condicion);
    for (int i = 0; i < valores.size(); ++i)
        q.bind(i + 1, valores[i]);
    q.open();
    Table& ccruzadas = tablas().ccruzadas;
    Tablas::abre(ccruzadas);
    // As with PCRUZADOS, the key parts are copied before the deletion because the log entry needs
    // them.
    for (bool hay = q.first(); hay; hay = q.next()) {
        const QString producto = texto(q, "CVE_PRODUCTO");
        const int grupo = entero(q, "CVE_SUBCATEGORIA");
        const int categoria = entero(q, "CVE_CATEGORIA");
        if (!ccruzadas.findKey({producto, grupo, categoria}))
            continue;
        ccruzadas.deleteRecord();
        m_bitacora.RegistraCCruzada(producto, grupo, Baja, categoria);
    }
}

void TdtmEliminar::QuitaProductosDeCategoria() {
    const Uso uso(*this);
    // Kept in a local because the member is set again on each pass and restored at the end.
    const int categoria = Categoria;
    Query q(tienda(), QStringLiteral("SELECT CVE_PRODUCTO FROM CATRIAPROD WHERE CVE_CATEGORIA=? "
                                     "ORDER BY CVE_PRODUCTO"));
    q.bind(1, categoria);
    q.open();
    const QString flete = recortada(Flete);
    // The keys are collected before the first removal, since quitaProducto deletes from the same
    // table that the query reads.
    std::vector<QString> claves;
    claves.reserve(static_cast<std::size_t>(q.recordCount()));
    for (bool hay = q.first(); hay; hay = q.next())
        claves.push_back(texto(q, "CVE_PRODUCTO"));
    for (const QString& clave : claves) {
        // The product named in Flete keeps its membership. Trailing blanks do not count, so "ENV "
        // matches "ENV", and an empty Flete exempts nothing.
        if (!flete.isEmpty() && recortada(clave) == flete)
            continue;
        // The member holds the doubled form that QuitaProductoDeCategoria expects, while
        // quitaProducto takes the plain key.
        Producto = DuplicaApostrofes(clave);
        Categoria = categoria;
        quitaProducto(categoria, clave);
    }
    Categoria = categoria;
}

void TdtmEliminar::EliminaCCruzadasDeCategoria() {
    const Uso uso(*this);
    eliminaCCruzadas(QStringLiteral("CVE_CATEGORIA=?"), {Categoria});
}

// --- categories ------------------------------------------------------------------------

void TdtmEliminar::EliminaCategoria() {
    const Uso uso(*this);
    // The outermost call starts a new walk; the nested ones share its memory of the
    // categories already taken up.
    if (m_nivel == 0)
        m_tomadas.clear();
    ++m_nivel;
    try {
        eliminaCategoria(Categoria);
    } catch (...) {
        // The level must come back down on failure too, or the next outermost call would keep the
        // old m_tomadas and skip the categories in it.
        --m_nivel;
        throw;
    }
    --m_nivel;
}

// Tries again at once, and only for a locked row; other errors pass to the caller. The first try
// counts, so an IntentosBorrado of 3 means three tries before false.
bool TdtmEliminar::borraCategoria(Table& categorias) {
    for (int intento = 1;; ++intento) {
        try {
            categorias.deleteRecord();
            return true;
        } catch (const tabledb::RecordLockedError&) {
            if (intento >= IntentosBorrado)
                return false;
        }
    }
}

void TdtmEliminar::eliminaCategoria(int categoria) {
    // Each category is taken up once per walk, which also ends loops in the tree: if 4 is the
    // parent of 7 and 7 of 4, the second arrival at 4 returns here.
    if (!m_tomadas.insert(categoria).second)
        return;
    Table& categorias = tablas().categorias;
    Tablas::abre(categorias);
    if (!categorias.findKey({categoria}))
        return;
    {
        Transaction transaccion(tienda());
        // When the row stays locked, the category keeps its products and cross-sells and nothing
        // is committed, but its subcategories are still processed below.
        if (borraCategoria(categorias)) {
            // The two calls that follow take their category from this member, not from an
            // argument.
            Categoria = categoria;
            EliminaCCruzadasDeCategoria();
            QuitaProductosDeCategoria();
            m_bitacora.RegistraCategoria(categoria, Baja, false);
            transaccion.commit();
        }
    }
    // The parent's transaction has ended by now, so an error among the children does not undo the
    // parent's removal.
    EliminaSubcategorias(categoria);
    Categoria = categoria;
}

// Recurses through eliminaCategoria, depth first in key order: with 2 and 5 under 1 and 3 under 2,
// removing 1 visits 1, 2, 3, 5.
void TdtmEliminar::EliminaSubcategorias(int padre) {
    const Uso uso(*this);
    // The children's keys first: each is taken up once, whether or not it goes.
    Query q(tienda(), QStringLiteral("SELECT CVE_CATEGORIA FROM CATEGORIAS WHERE PADRE=? ORDER BY "
                                     "CVE_CATEGORIA"));
    q.bind(1, padre);
    q.open();
    QList<int> hijos;
    for (bool hay = q.first(); hay; hay = q.next())
        hijos << entero(q, "CVE_CATEGORIA");
    // The level is zero only when a caller starts here directly. Inside a walk the memory must
    // survive, or a loop in the tree would never end.
    if (m_nivel == 0)
        m_tomadas.clear();
    ++m_nivel;
    try {
        for (int hijo : hijos) {
            Categoria = hijo;
            eliminaCategoria(hijo);
        }
    } catch (...) {
        --m_nivel;
        throw;
    }
    --m_nivel;
    // The walk leaves the last child in the member, so the parent is put back for the caller.
    Categoria = padre;
}

}  // namespace sa::storeadmin
