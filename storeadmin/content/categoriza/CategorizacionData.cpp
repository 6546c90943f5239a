/*
 * Sorts a store's products into a category tree by cutting each product or line key into level
 * segments, where every path of segments is one category. Muestra grows such a tree in memory from
 * a few products and writes nothing, while Aplica creates the categories and memberships in the
 * database and logs them. Both read through Productos and descend with hijo and agrega. Aplica
 * works in a fixed order inside one transaction: empty the old contents, make sure a root exists,
 * place the products, commit.
 */
#include "categoriza/CategorizacionData.h"

#include "catalogo/CatalogueData.h"
#include "changelog/MBitacora.h"
#include "principal/MEliminacion.h"
#include "tabledb/TableDb.h"

#include <map>

namespace sa::storeadmin {

using namespace sa::tabledb;
namespace Mov = changelog::Movimiento;

namespace {

const QString kCatalogo = QStringLiteral("Catálogo");
const QString kOfertas = QStringLiteral("Ofertas");
// The category the catalogue's log counts a product out of before placing it.
constexpr int kCategoriaInicial = 1;

// Leading blanks stay, so " A1  " becomes " A1" and the remaining characters keep their positions.
QString sinBlancosFinales(const QString& s) {
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == u' ')
        --n;
    return s.left(n);
}

// The child of `nodo` whose segment is `segmento`, or -1.
int hijo(const ArbolCategorias& arbol, int nodo, const QString& segmento) {
    // Looks at direct children only, so the same segment under two parents stands for two
    // different categories.
    for (int h : arbol.nodos[static_cast<std::size_t>(nodo)].hijos)
        if (arbol.nodos[static_cast<std::size_t>(h)].segmento == segmento)
            return h;
    return -1;
}

// Returns an index, not a reference, because a later push_back may move the nodes. A negative
// padre makes a root, which enters no child list. The padre already in nodo is overwritten, so
// callers pass -1 there.
int agrega(ArbolCategorias& arbol, int padre, NodoCategoria nodo) {
    nodo.padre = padre;
    arbol.nodos.push_back(std::move(nodo));
    const int indice = static_cast<int>(arbol.nodos.size()) - 1;
    if (padre >= 0)
        arbol.nodos[static_cast<std::size_t>(padre)].hijos.push_back(indice);
    return indice;
}

}  // namespace

// The key is trimmed at both ends because Productos compares it with TRIM(CVE_PRODUCTO). A blank
// key ends up empty, and then no product is left out.
CategorizacionData::CategorizacionData(Database& tienda, const QString& flete)
    : m_tienda(tienda), m_flete(sinBlancosFinales(flete).trimmed()) {}

// Reads the products in the order they will be placed, without the freight product. A limite of 0
// or less reads them all.
std::vector<ProductoMuestra> CategorizacionData::Productos(MetodoCategorizacion metodo,
                                                           int limite) {
    QString sql = QStringLiteral("SELECT CVE_PRODUCTO, CVE_LINEA FROM PRODUCTOS");
    if (!m_flete.isEmpty())
        sql += QStringLiteral(" WHERE TRIM(CVE_PRODUCTO) <> ?");
    sql += metodo == MetodoCategorizacion::PorLinea
               ? QStringLiteral(" ORDER BY CVE_LINEA, CVE_PRODUCTO")
               : QStringLiteral(" ORDER BY CVE_PRODUCTO");
    // The limit counts rows after the freight product is filtered out, so it takes no place in a
    // sample.
    if (limite > 0)
        sql += QStringLiteral(" LIMIT ") + QString::number(limite);
    Query q(m_tienda, sql);
    // Must test the same condition as the WHERE clause above, since the placeholder exists only
    // then.
    if (!m_flete.isEmpty())
        q.bind(1, m_flete);
    q.open();
    std::vector<ProductoMuestra> productos;
    for (bool hay = q.first(); hay; hay = q.next())
        productos.push_back(
            {sinBlancosFinales(q.field(0).asString()), sinBlancosFinales(q.field(1).asString())});
    return productos;
}

// Takes the first row in placement order. The result is empty when there are no products, and also
// when that row's line is blank.
QString CategorizacionData::Ejemplo(MetodoCategorizacion metodo) {
    const auto primero = Productos(metodo, 1);
    if (primero.empty())
        return QString();
    return metodo == MetodoCategorizacion::PorLinea ? primero[0].linea : primero[0].clave;
}

bool CategorizacionData::HayCategorias() {
    Query q(m_tienda, QStringLiteral("SELECT 1 FROM CATEGORIAS LIMIT 1"));
    q.open();
    return !q.isEmpty();
}

// The root is taken to be the category with the lowest key. MIN over an empty table yields NULL,
// which becomes 0, and Aplica reads 0 as "no root yet".
int CategorizacionData::raiz() {
    Query q(m_tienda, QStringLiteral("SELECT MIN(CVE_CATEGORIA) FROM CATEGORIAS"));
    q.open();
    return q.first() && !q.field(0).isNull() ? static_cast<int>(q.field(0).asInteger()) : 0;
}

// Numbers the nodes below the root with a running counter instead of real keys. "Ofertas" takes 1,
// so products cut into A, 01 and A, 02 give A the number 2, 01 the number 3 and 02 the number 4.
ArbolCategorias CategorizacionData::Muestra(const MatrizNiveles& matriz,
                                            MetodoCategorizacion metodo) {
    ArbolCategorias arbol;
    agrega(arbol, -1, {-1, raiz(), QString(), kCatalogo, 0, {}});
    int contador = 1;
    agrega(arbol, 0,
           {-1, contador++, QString(), QStringLiteral("Categoría (") + kOfertas + u')', 1, {}});
    // A custom categorization derives nothing from keys, so its preview ends with the root and
    // "Ofertas".
    if (metodo == MetodoCategorizacion::Personalizada)
        return arbol;
    for (const ProductoMuestra& p : Productos(metodo, kMuestra)) {
        const QStringList segmentos =
            matriz.SeparaPorNiveles(metodo == MetodoCategorizacion::PorLinea ? p.linea : p.clave);
        int nodo = 0;
        for (int i = 0; i < segmentos.size(); ++i) {
            const int h = hijo(arbol, nodo, segmentos[i]);
            nodo = h >= 0 ? h
                          : agrega(arbol, nodo,
                                   {-1,
                                    contador++,
                                    segmentos[i],
                                    QStringLiteral("Categoría (") + segmentos[i] + u')',
                                    i + 1,
                                    {}});
        }
    }
    return arbol;
}

// Without recategorizar the existing categories stay, and a custom run then only makes sure there
// is a root. If avance returns false, CategorizacionCancelada leaves the method before the commit.
CategorizacionData::Resultado CategorizacionData::Aplica(const MatrizNiveles& matriz,
                                                         MetodoCategorizacion metodo,
                                                         bool recategorizar, const Avance& avance) {
    const bool automatica = metodo != MetodoCategorizacion::Personalizada;
    Resultado resultado;
    // Declared outside the inner block, so the tables and helpers in that block are closed before
    // the commit, and also before the transaction ends on an exception.
    Transaction transaccion(m_tienda);
    {
        CatalogueData catalogo(m_tienda, m_flete);
        TdtmEliminar eliminar;
        eliminar.AbreTablas(m_tienda);
        changelog::TdtmBitacora bitacora;
        bitacora.bind(m_tienda);
        bitacora.tblProducto().open();
        // Closes the tables on a normal exit and on a throw alike. Being declared after eliminar
        // and bitacora, it is destroyed before them, while its references are still valid.
        struct Cierra {
            TdtmEliminar& e;
            changelog::TdtmBitacora& b;
            ~Cierra() {
                e.CierraTablas();
                b.unbind();
            }
        } cierra{eliminar, bitacora};
        eliminar.Flete = m_flete;
        // The products are read again below to be placed, so emptying the categories must leave
        // them in PRODUCTOS.
        eliminar.EliminarProducto = false;

        // Emptying: the root's products, then (re-categorization) every category with
        // its subtree and a new root.
        if (recategorizar || automatica) {
            if (const int r = raiz(); r > 0) {
                eliminar.Categoria = r;
                eliminar.QuitaProductosDeCategoria();
            }
        }
        if (recategorizar) {
            // The keys are collected and the query closed before deleting, so no cursor is open on
            // a table being changed. A listed key may already have gone with its parent's subtree
            // when its turn comes.
            std::vector<int> claves;
            Query q(m_tienda, QStringLiteral("SELECT CVE_CATEGORIA FROM CATEGORIAS "
                                             "ORDER BY CVE_CATEGORIA"));
            q.open();
            for (bool hay = q.first(); hay; hay = q.next())
                claves.push_back(static_cast<int>(q.field(0).asInteger()));
            q.close();
            for (int clave : claves) {
                eliminar.Categoria = clave;
                eliminar.EliminaCategoria();
            }
        }
        if (recategorizar || raiz() == 0)
            catalogo.AgregaCategoria(kCatalogo, 0, true);
        // Read again because the root may be either the one just added or one that was there
        // before.
        resultado.raiz = raiz();
        if (recategorizar)
            resultado.ofertas = catalogo.AgregaCategoria(kOfertas, resultado.raiz, true);

        if (!automatica) {
            if (recategorizar) {
                // Every product in no category goes into the new root.
                Query sin(m_tienda,
                          QStringLiteral("SELECT p.CVE_PRODUCTO FROM PRODUCTOS p WHERE NOT EXISTS "
                                         "(SELECT 1 FROM CATRIAPROD m WHERE m.CVE_PRODUCTO = "
                                         "p.CVE_PRODUCTO) ORDER BY p.CVE_PRODUCTO"));
                sin.open();
                // Collected first because the loop below adds rows to CATRIAPROD, which this query
                // reads.
                QStringList claves;
                for (bool hay = sin.first(); hay; hay = sin.next())
                    claves << sin.field(0).asString();
                sin.close();
                Table membresias(m_tienda, QStringLiteral("CATRIAPROD"));
                membresias.open();
                double orden = 0;
                {
                    Query q(m_tienda, QStringLiteral("SELECT MAX(ORDEN) FROM CATRIAPROD WHERE "
                                                     "CVE_CATEGORIA=?"));
                    q.bind(1, resultado.raiz);
                    q.open();
                    // MAX is NULL for a category without products, so numbering starts at 0 and
                    // the first product gets 100.
                    orden = q.first() && !q.field(0).isNull() ? q.field(0).asFloat() : 0;
                }
                int hechos = 0;
                for (const QString& clave : claves) {
                    // Asked before each product with the number already done: for three products
                    // it sees 0, 1 and 2, not 3.
                    if (avance && !avance(hechos, static_cast<int>(claves.size())))
                        throw CategorizacionCancelada();
                    orden += 100;
                    membresias.append();
                    membresias.setValue(QStringLiteral("CVE_CATEGORIA"), resultado.raiz);
                    membresias.setValue(QStringLiteral("CVE_PRODUCTO"), clave);
                    membresias.setValue(QStringLiteral("ORDEN"), orden);
                    membresias.post();
                    bitacora.RegistraProductoCategoria(resultado.raiz, clave, Mov::Alta);
                    ++hechos;
                }
                resultado.productos = hechos;
            }
        } else {
            // The line names of a one-level categorization by line.
            std::map<QString, QString> lineas;
            // With more levels a segment may be just part of a line code and would not match a key
            // of LINEAS.
            const bool nombresDeLinea =
                metodo == MetodoCategorizacion::PorLinea && matriz.niveles == 1;
            if (nombresDeLinea) {
                Query q(m_tienda, QStringLiteral("SELECT CLV_LIN, DESC_LIN FROM LINEAS"));
                q.open();
                for (bool hay = q.first(); hay; hay = q.next())
                    lineas[sinBlancosFinales(q.field(0).asString())] =
                        sinBlancosFinales(q.field(0).asString()) + QStringLiteral(".- ") +
                        sinBlancosFinales(q.field(1).asString());
            }
            // Mirrors the categories made in this run, with their real keys. It starts with the
            // root alone; categories already in the table are not loaded into it.
            ArbolCategorias arbol;
            agrega(arbol, -1, {-1, resultado.raiz, QString(), kCatalogo, 0, {}});
            Table membresias(m_tienda, QStringLiteral("CATRIAPROD"));
            membresias.open();
            std::map<int, double> ordenes;  // highest ORDEN of each category touched
            // Queries a category's highest ORDEN on first use and then counts in the map, which
            // already includes the rows posted by this loop. A category standing at 300 hands out
            // 400, then 500; an empty one starts at 100.
            auto siguienteOrden = [&](int categoria) {
                auto it = ordenes.find(categoria);
                if (it == ordenes.end()) {
                    Query q(m_tienda, QStringLiteral("SELECT MAX(ORDEN) FROM CATRIAPROD WHERE "
                                                     "CVE_CATEGORIA=?"));
                    q.bind(1, categoria);
                    q.open();
                    it =
                        ordenes
                            .emplace(categoria,
                                     q.first() && !q.field(0).isNull() ? q.field(0).asFloat() : 0.0)
                            .first;
                }
                it->second += 100;
                return it->second;
            };
            const std::vector<ProductoMuestra> productos = Productos(metodo);
            int hechos = 0;
            for (const ProductoMuestra& p : productos) {
                if (avance && !avance(hechos, static_cast<int>(productos.size())))
                    throw CategorizacionCancelada();
                const QStringList segmentos = matriz.SeparaPorNiveles(
                    metodo == MetodoCategorizacion::PorLinea ? p.linea : p.clave);
                // Each product starts at the root and goes down one level per segment, creating
                // only what is missing. After A, 01, a product with A, 02 adds just 02 under A. A
                // product without segments stays in the root.
                int nodo = 0;
                for (int i = 0; i < segmentos.size(); ++i) {
                    const QString& s = segmentos[i];
                    int h = hijo(arbol, nodo, s);
                    if (h < 0) {
                        QString nombre = s;
                        if (nombresDeLinea)
                            if (auto it = lineas.find(s); it != lineas.end())
                                nombre = it->second;
                        const int clave = catalogo.AgregaCategoria(
                            nombre, arbol.nodos[static_cast<std::size_t>(nodo)].clave, true);
                        // The node keeps the bare segment even when the category got a line's
                        // longer name, because hijo matches later products by segment.
                        h = agrega(arbol, nodo, {-1, clave, s, s, i + 1, {}});
                    }
                    nodo = h;
                }
                const int categoria = arbol.nodos[static_cast<std::size_t>(nodo)].clave;
                // The log shows a move: out of the starting category here, into the new one once
                // the membership is posted.
                bitacora.RegistraProductoCategoria(kCategoriaInicial, p.clave, Mov::Baja);
                membresias.append();
                membresias.setValue(QStringLiteral("CVE_CATEGORIA"), categoria);
                membresias.setValue(QStringLiteral("CVE_PRODUCTO"), p.clave);
                membresias.setValue(QStringLiteral("ORDEN"), siguienteOrden(categoria));
                membresias.post();
                bitacora.RegistraProductoCategoria(categoria, p.clave, Mov::Alta);
                ++hechos;
            }
            resultado.productos = hechos;
        }
    }
    transaccion.commit();
    return resultado;
}

}  // namespace sa::storeadmin
