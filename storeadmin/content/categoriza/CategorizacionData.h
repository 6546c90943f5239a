#pragma once
// CategorizacionData: the automatic categorization on the open store's database. It
// reads the products in the method's order (by key, or by line then key), builds the
// category tree that the level matrix gives them (the preview of the first 16
// products writes nothing), and applies it: the categories (CATEGORIAS) with the
// products placed in them (CATRIAPROD), with their change-log entries.
//
// Invariants. The store's freight product (TIENDAS.CVE_FLETE) is never classified.
// An apply is one transaction: emptying the catalogue (re-categorization, through the
// cascaded deletes, which log each removal) or emptying the root, every category
// made and every product placed, with their log entries; an error or a cancel from
// the progress callback rolls all of it back, so the store is as it was before.
// Categories are named as the catalogue names them (CatalogueData::AgregaCategoria).

#include "categoriza/MatrizNiveles.h"

#include "error/Error.h"

#include <QString>

#include <functional>
#include <vector>

namespace sa::tabledb {
class Database;
}

namespace sa::storeadmin {

// The categorization was cancelled; nothing of it stays.
class CategorizacionCancelada : public sa::Error {
public:
    CategorizacionCancelada() : sa::Error("the categorization was cancelled") {}
};

struct ProductoMuestra {
    QString clave;
    QString linea;
};

// A node of the tree: the root is nodos[0] (padre -1).
struct NodoCategoria {
    int padre = -1;
    int clave = 0;  // category number (preview: a counter)
    QString segmento;
    QString titulo;
    int nivel = 0;  // 0 the root; 1.. the levels
    std::vector<int> hijos;
};

struct ArbolCategorias {
    std::vector<NodoCategoria> nodos;
};

class CategorizacionData {
public:
    // `flete`: the store's freight product key (blank: none).
    CategorizacionData(tabledb::Database& tienda, const QString& flete);

    static constexpr int kMuestra = 16;

    // The products in the method's order without the freight product; `limite` 0 for
    // all of them.
    std::vector<ProductoMuestra> Productos(MetodoCategorizacion metodo, int limite = 0);
    // The first product's key (or line): the example text of the level editor.
    QString Ejemplo(MetodoCategorizacion metodo);
    bool HayCategorias();

    // The tree the matrix gives the first kMuestra products; nothing is written.
    ArbolCategorias Muestra(const MatrizNiveles& matriz, MetodoCategorizacion metodo);

    struct Resultado {
        int raiz = 0;
        int ofertas = 0;  // the new "Ofertas" category (re-categorization), else 0
        int productos = 0;
    };
    // Called before each product: (products done, total); false cancels.
    using Avance = std::function<bool(int, int)>;
    // Applies the categorization in one transaction (see the header). Throws
    // CategorizacionCancelada when `avance` answers false, after rolling back.
    Resultado Aplica(const MatrizNiveles& matriz, MetodoCategorizacion metodo, bool recategorizar,
                     const Avance& avance = {});

private:
    int raiz();

    tabledb::Database& m_tienda;
    QString m_flete;
};

}  // namespace sa::storeadmin
