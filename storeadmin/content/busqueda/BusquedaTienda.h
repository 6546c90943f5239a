#pragma once
// BusquedaTienda: the searches of the search dialog over the open store's database,
// without widgets. Six kinds (TipoBusqueda): customers, visitors, orders, products,
// several products and sellers. Each kind has a table and a key field; a key search
// reads the key box ("?" is a wildcard for any run of characters) and, for products,
// the line box; a phonetic search reads the words of a name (customers, visitors,
// products) and looks their codes up in the kind's phonetic key table.
//
// Invariants. What the user types never becomes query text: it is bound. Inside a
// LIKE pattern only "?" is a wildcard; a "%", "_" or "\" typed by the user is matched
// as itself (escaped, with ESCAPE '\'). A key typed without "?" is compared for
// equality after the kind's padding (five characters right-aligned when it reads as
// a number, left-aligned otherwise, for customers and sellers; always right-aligned
// for visitors, and in nine for orders).
//
// Results are plain rows (the kind's columns as text) plus, for products, the
// category of each row; a product placed in several categories gives one row per
// category. The object keeps nothing open between calls.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

namespace sa::tabledb {
class Database;
}

namespace sa::storeadmin {

enum class TipoBusqueda {
    Clientes = 0,
    Visitantes = 1,
    Pedidos = 2,
    Productos = 3,
    VariosProductos = 4,
    Vendedores = 5
};

struct ColumnaBusqueda {
    QString titulo;
    QString campo;
};

// What a kind shows and searches.
struct DescripcionBusqueda {
    QString titulo;            // the dialog's caption
    QString tabla;             // the kind's table
    QString campoClave;        // its key field
    QString etiquetaClave;     // the key label
    int largoClave = 5;        // the key box's maximum length (its "?" mask at start)
    bool conLinea = false;     // the line box is shown (products)
    QString etiquetaFonetica;  // empty: no phonetic page
    QString tablaFonetica;
    std::vector<ColumnaBusqueda> columnas;  // on the key page, in order
    int ayuda = 0;                          // help context (0: none)
    bool variasFilas = false;
};

const DescripcionBusqueda& Descripcion(TipoBusqueda tipo);

// The LIKE pattern of a box: each "?" becomes "%", the user's "%", "_" and "\" are
// escaped with "\", and a "%" is appended when the text is shorter than `largo`.
QString PatronLike(const QString& texto, int largo);

// A condition on `campo` for the text of a box, with the value to bind for its "?".
struct Condicion {
    QString sql;
    QVariant valor;
};
Condicion CondicionClave(const QString& campo, const QString& texto, int largo);

// The key that a key search without "?" looks for (the kind's padding).
QString ClaveRellena(TipoBusqueda tipo, const QString& texto);

// True when the phonetic search may run on `texto`: at least two characters and a
// character after the first that is not a vowel.
bool FoneticaPermitida(const QString& texto);

struct ResultadoBusqueda {
    std::vector<QStringList> filas;
    std::vector<int> categorias;  // products: the category of each row
    int actual = 0;               // the row to select
    bool empty() const { return filas.empty(); }
};

class BusquedaTienda {
public:
    BusquedaTienda(tabledb::Database& tienda, TipoBusqueda tipo);

    TipoBusqueda Tipo() const { return m_tipo; }
    const DescripcionBusqueda& Datos() const { return Descripcion(m_tipo); }
    // The fields of the result columns, in the order of the key page.
    QStringList Campos() const;

    // The key search. Nothing when it shows nothing new: a warning was shown
    // (products without key and line, a product that does not exist) or, for customers
    // and sellers, the key was not found.
    std::optional<ResultadoBusqueda> BuscaClave(const QString& clave, const QString& linea = {});
    // The phonetic search (customers, visitors, products). Nothing when the text is
    // blank or nothing matched ("No se ha encontrado ningún registro ...").
    std::optional<ResultadoBusqueda> BuscaFonetica(const QString& texto);

private:
    ResultadoBusqueda consulta(const QString& sql, const std::vector<QVariant>& valores);
    ResultadoBusqueda tabla(const QString& clave);
    QString selectProductos() const;

    tabledb::Database& m_tienda;
    TipoBusqueda m_tipo;
};

}  // namespace sa::storeadmin
