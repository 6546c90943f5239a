/*
 * Turns the text of a search box into bound SQL and gives the matching rows back as text. A fixed
 * table, read through Descripcion, says for each kind which table, key and columns to use, and
 * both searches build their SQL from it. BuscaClave chooses between a product join, a LIKE pattern
 * and a padded exact key, while BuscaFonetica goes from words to codes, from codes to keys and
 * from keys to rows. The rows of both come through consulta. An empty optional means there is
 * nothing new to show, whereas a result without rows is an answer in itself.
 */
#include "busqueda/BusquedaTienda.h"

#include "fonetico/ClavesFoneticas.h"
#include "posteo/RegistrosVaro.h"
#include "messages/MessageService.h"
#include "tabledb/TableDb.h"

#include <array>

namespace sa::storeadmin {

using namespace sa::tabledb;

namespace {

// Decodes as UTF-8 so that the accented letters in the captions below come out right.
QString s(const char* texto) {
    return QString::fromUtf8(texto);
}

// The position of each entry is the numeric value of its TipoBusqueda, so reordering either side
// pairs a kind with the wrong table. The values are positional too and follow the field order of
// DescripcionBusqueda. The columns of a kind must include its key field, because tabla and the
// dialog look the key up by its place among them.
std::array<DescripcionBusqueda, 6> descripciones() {
    std::array<DescripcionBusqueda, 6> d;
    d[0] = {s("Buscar clientes"),
            s("CLIENTES"),
            s("CVE_CLIENTE"),
            s("Clave de cliente"),
            5,
            false,
            s("Nombre del cliente"),
            s("CLIEFON"),
            {{s("Clave de cliente"), s("CVE_CLIENTE")},
             {s("Nombre o razón social del cliente"), s("NOMBRE")},
             {s("Dirección"), s("DIRECCION")}},
            9,
            false};
    d[1] = {s("Buscar visitantes"),
            s("VISITANTES"),
            s("CVE_VISITANTE"),
            s("Clave de visitante"),
            5,
            false,
            s("Nombre del visitante"),
            s("VISFON"),
            {{s("Clave de visitante"), s("CVE_VISITANTE")},
             {s("Nombre o razón social del visitante"), s("NOMBRE")},
             {s("Dirección"), s("DIRECCION")}},
            91,
            false};
    // Without a phonetic label the dialog hides the phonetic page, and without a phonetic table
    // BuscaFonetica returns nothing.
    d[2] = {s("Buscar pedidos"),
            s("PEDIDOS"),
            s("CVE_PEDIDO"),
            s("Orden en la tienda virtual"),
            9,
            false,
            QString(),
            QString(),
            {{s("Número de orden"), s("CVE_PEDIDO")},
             {s("Fecha de elaboración"), s("FECHA_ELAB")},
             {s("Clave de cliente"), s("CVE_CLIENTE")}},
            160,
            false};
    // NOMBRE is here the category's name, not a product field: product rows come from
    // selectProductos, which joins the categories and gives that column this alias.
    d[3] = {s("Buscar productos y servicios en inventario"),
            s("PRODUCTOS"),
            s("CVE_PRODUCTO"),
            s("Clave de &producto"),
            16,
            true,
            s("Descripción corta del producto"),
            s("INVFON"),
            {{s("Categoría"), s("NOMBRE")},
             {s("Clave de producto"), s("CVE_PRODUCTO")},
             {s("Línea"), s("CVE_LINEA")},
             {s("Descripción corta"), s("DESCRIP_CORT")}},
            10,
            false};
    // Same table as the previous kind, but several rows can be chosen and the category is not a
    // column. The category of each row still reaches the caller through
    // ResultadoBusqueda::categorias.
    d[4] = {s("Buscar productos y servicios en inventario"),
            s("PRODUCTOS"),
            s("CVE_PRODUCTO"),
            s("Clave de Producto "),
            16,
            true,
            QString(),
            QString(),
            {{s("Clave de producto"), s("CVE_PRODUCTO")},
             {s("Línea"), s("CVE_LINEA")},
             {s("Descripción corta"), s("DESCRIP_CORT")}},
            0,
            true};
    d[5] = {s("Buscar vendedores"),
            s("VENDEDORES"),
            s("CVE_VEND"),
            s("Clave del vendedor"),
            5,
            false,
            QString(),
            QString(),
            {{s("Clave de vendedor"), s("CVE_VEND")},
             {s("Nombre del vendedor"), s("NOMBRE")},
             {s("Correo electrónico"), s("CORREO")}},
            176,
            false};
    return d;
}

bool esProducto(TipoBusqueda tipo) {
    return tipo == TipoBusqueda::Productos || tipo == TipoBusqueda::VariosProductos;
}

// Also true for an empty text, so callers that must tell "empty" from "only wildcards" test
// isEmpty themselves.
bool soloComodines(const QString& texto) {
    for (QChar c : texto)
        if (c != u'?')
            return false;
    return true;
}

// A text with LIKE's own wildcards and the escape character taken literally.
QString escapada(const QString& texto) {
    QString r;
    r.reserve(texto.size());
    for (QChar c : texto) {
        // The backslash is escaped along with the wildcards, or one in the text would act on the
        // character after it. For example, a_b becomes a\_b. Unlike in PatronLike, a "?" stays as
        // it is.
        if (c == u'%' || c == u'_' || c == u'\\')
            r += u'\\';
        r += c;
    }
    return r;
}

// Cuts trailing spaces only. Leading ones belong to a right-aligned key: "AB   " becomes "AB", but
// "   12" stays whole.
QString recortada(const QString& texto) {
    qsizetype n = texto.size();
    while (n > 0 && texto.at(n - 1) == u' ')
        --n;
    return texto.left(n);
}

const QString kSinClave = s("Es necesario proporcionar una clave de producto y/o línea");
const QString kNoExiste = s("Ese producto no existe en el inventario.");
const QString kSinCoincidencias =
    s("No se ha encontrado ningún registro que coincida con los caracteres ingresados.");

}  // namespace

const DescripcionBusqueda& Descripcion(TipoBusqueda tipo) {
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // can be held.
    static const std::array<DescripcionBusqueda, 6> tabla = descripciones();
    const int i = static_cast<int>(tipo);
    // A value outside 0 to 5 gets the entry of Productos (3), the same fallback that the dialog
    // uses.
    return tabla.at(i >= 0 && i < 6 ? static_cast<std::size_t>(i) : 3u);
}

// With largo 5, "A?" gives "A%%" and "A_1" gives "A\_1%". A text that fills the box gets no
// closing "%", so "?" in its last place is what lets it match longer keys.
QString PatronLike(const QString& texto, int largo) {
    QString r;
    r.reserve(texto.size() + 1);
    for (QChar c : texto) {
        if (c == u'?')
            r += u'%';
        else if (c == u'%' || c == u'_' || c == u'\\')
            r += u'\\', r += c;
        else
            r += c;
    }
    // The length that counts is the box's: escapes do not make the text longer.
    if (texto.size() < largo)
        r += u'%';
    return r;
}

// Without "?" the text is compared exactly as given, with no padding and no implied prefix search.
// The "?" in the returned SQL is the parameter mark, not the user's wildcard.
Condicion CondicionClave(const QString& campo, const QString& texto, int largo) {
    if (!texto.contains(u'?'))
        return {campo + QStringLiteral(" = ?"), texto};
    return {campo + QStringLiteral(" LIKE ? ESCAPE '\\'"), PatronLike(texto, largo)};
}

// For customers "12" becomes "   12" and "AB" becomes "AB   "; for orders "123" gets six spaces in
// front. Both product kinds fall to the default and are only trimmed.
QString ClaveRellena(TipoBusqueda tipo, const QString& texto) {
    const QString t = texto.trimmed();
    int ancho = 5;
    bool derecha = true;
    switch (tipo) {
        case TipoBusqueda::Clientes:
        case TipoBusqueda::Vendedores:
            // The same rule that aligned the key when it was stored (posting writes
            // customer and seller keys that read as integers right-aligned).
            derecha = ClaveNumerica(t.toStdString());
            break;
        case TipoBusqueda::Pedidos:
            ancho = 9;
            break;
        case TipoBusqueda::Visitantes:
            break;
        default:
            return t;
    }
    // Cut first, since justifying does not shorten a text that is already too long.
    const QString corta = t.left(ancho);
    return derecha ? corta.rightJustified(ancho, u' ') : corta.leftJustified(ancho, u' ');
}

// "Ana" passes because of its "n", while "Aea" does not. The list holds only unaccented vowels, so
// an accented one or a space after the first character also counts as a non-vowel.
bool FoneticaPermitida(const QString& texto) {
    if (texto.size() < 2)
        return false;
    for (qsizetype i = 1; i < texto.size(); ++i)
        if (!QStringLiteral("aeiouAEIOU").contains(texto.at(i)))
            return true;
    return false;
}

// Keeps a reference to the database, which must outlive this object.
BusquedaTienda::BusquedaTienda(Database& tienda, TipoBusqueda tipo)
    : m_tienda(tienda), m_tipo(tipo) {}

QStringList BusquedaTienda::Campos() const {
    QStringList r;
    for (const ColumnaBusqueda& c : Datos().columnas)
        r << c.campo;
    return r;
}

// Parameters are bound by position, so valores must follow the order of the "?" marks in the SQL.
// The query must also return every field that Campos names, since cells are read by name.
ResultadoBusqueda BusquedaTienda::consulta(const QString& sql,
                                           const std::vector<QVariant>& valores) {
    Query q(m_tienda, sql);
    for (std::size_t i = 0; i < valores.size(); ++i)
        q.bind(static_cast<int>(i) + 1, valores[i]);
    q.open();
    const QStringList campos = Campos();
    ResultadoBusqueda r;
    for (bool hay = q.first(); hay; hay = q.next()) {
        QStringList fila;
        for (const QString& campo : campos)
            fila << q.field(campo).asString();
        r.filas.push_back(fila);
        // Filled in step with filas, so the same index serves both. For the other kinds categorias
        // stays empty, and readers have to check its size.
        if (esProducto(m_tipo))
            r.categorias.push_back(q.field(QStringLiteral("CVE_CATEGORIA")).asInteger());
    }
    return r;
}

// The kind's whole table in key order, on the row of `clave` (the first row when it
// is not there).
ResultadoBusqueda BusquedaTienda::tabla(const QString& clave) {
    const DescripcionBusqueda& d = Datos();
    ResultadoBusqueda r =
        consulta(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(d.tabla, d.campoClave), {});
    const int columnaClave = static_cast<int>(Campos().indexOf(d.campoClave));
    // Trailing spaces are ignored on both sides, so a left-aligned key matches whether or not the
    // database returns its padding. With an empty or unmatched key, actual keeps its 0.
    const QString buscada = recortada(clave);
    for (std::size_t i = 0; i < r.filas.size(); ++i)
        if (!buscada.isEmpty() && recortada(r.filas[i].at(columnaClave)) == buscada) {
            r.actual = static_cast<int>(i);
            break;
        }
    return r;
}

// Ends before the WHERE so that both searches can add their own. The joins are inner: a product
// without a category does not appear, and one in two categories gives two rows.
QString BusquedaTienda::selectProductos() const {
    return QStringLiteral(
        "SELECT c.NOMBRE AS NOMBRE, p.CVE_PRODUCTO AS CVE_PRODUCTO, p.CVE_LINEA AS CVE_LINEA, "
        "p.DESCRIP_CORT AS DESCRIP_CORT, c.CVE_CATEGORIA AS CVE_CATEGORIA "
        "FROM PRODUCTOS p JOIN CATRIAPROD m ON m.CVE_PRODUCTO = p.CVE_PRODUCTO "
        "JOIN CATEGORIAS c ON c.CVE_CATEGORIA = m.CVE_CATEGORIA ");
}

std::optional<ResultadoBusqueda> BusquedaTienda::BuscaClave(const QString& clave,
                                                            const QString& linea) {
    const DescripcionBusqueda& d = Datos();
    if (esProducto(m_tipo)) {
        if (clave.isEmpty() && linea.isEmpty()) {
            ui::showWarning(kSinClave);
            return std::nullopt;
        }
        // A line box holding only "?", as the dialog first fills it, does not restrict the search.
        const bool cuentaLinea = !linea.isEmpty() && !soloComodines(linea);
        QStringList condiciones;
        std::vector<QVariant> valores;
        // Adds the SQL and its value together, which keeps marks and values in the same order for
        // consulta.
        auto agrega = [&](const Condicion& c) {
            condiciones << c.sql;
            valores.push_back(c.valor);
        };
        if (cuentaLinea) {
            if (!clave.isEmpty() && !soloComodines(clave))
                agrega(CondicionClave(QStringLiteral("p.CVE_PRODUCTO"), clave, d.largoClave));
            // The 5 is the maximum length of the dialog's line box and has to change with it, as
            // it decides whether the pattern gets a closing "%".
            agrega(CondicionClave(QStringLiteral("p.CVE_LINEA"), linea, 5));
        } else {
            agrega(CondicionClave(QStringLiteral("p.CVE_PRODUCTO"), clave, d.largoClave));
        }
        ResultadoBusqueda r = consulta(selectProductos() + QStringLiteral("WHERE ") +
                                           condiciones.join(QStringLiteral(" AND ")) +
                                           QStringLiteral(" ORDER BY p.CVE_PRODUCTO"),
                                       valores);
        if (r.empty()) {
            ui::showWarning(kNoExiste);
            return std::nullopt;
        }
        return r;
    }
    // The pattern uses the text as typed, without the padding of ClaveRellena. When nothing
    // matches, an empty result is returned rather than nothing, so the dialog clears its grid.
    if (clave.contains(u'?'))  // pattern search
        return consulta(QStringLiteral("SELECT * FROM %1 WHERE %2 LIKE ? ESCAPE '\\' ORDER BY %2")
                            .arg(d.tabla, d.campoClave),
                        {PatronLike(clave, d.largoClave)});
    if (clave.isEmpty())
        return tabla(QString());
    const QString buscada = ClaveRellena(m_tipo, clave);
    Query existe(m_tienda,
                 QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(d.tabla, d.campoClave));
    existe.bind(1, buscada);
    existe.open();
    const bool encontrada = existe.first() && existe.field(0).asInteger() > 0;
    // Visitors and orders go on instead: an unknown key shows their whole table with the first row
    // selected.
    if (!encontrada && (m_tipo == TipoBusqueda::Clientes || m_tipo == TipoBusqueda::Vendedores))
        return std::nullopt;
    return tabla(encontrada ? buscada : QString());
}

std::optional<ResultadoBusqueda> BusquedaTienda::BuscaFonetica(const QString& texto) {
    const DescripcionBusqueda& d = Datos();
    if (texto.trimmed().isEmpty() || d.tablaFonetica.isEmpty())
        return std::nullopt;
    QStringList codigos;
    ObtenCodigosFoneticos(texto, codigos);
    // Words that sound alike can give the same code, and a repeated one would only add a redundant
    // condition.
    codigos.removeDuplicates();
    QStringList condiciones;
    std::vector<QVariant> valores;
    for (const QString& codigo : codigos) {
        condiciones << QStringLiteral("CVE_FONE LIKE ? ESCAPE '\\'");
        // Each code is searched as a prefix, and one match is enough because the conditions are
        // joined by OR.
        valores.push_back(escapada(codigo) + u'%');
    }
    // If the text yields no codes there is no WHERE, and every key in the phonetic table is taken.
    const QString claves =
        QStringLiteral("SELECT DISTINCT %1 FROM %2%3")
            .arg(esProducto(m_tipo) ? QStringLiteral("CVE_PRODUCTO") : d.campoClave,
                 d.tablaFonetica,
                 condiciones.isEmpty()
                     ? QString()
                     : QStringLiteral(" WHERE ") + condiciones.join(QStringLiteral(" OR ")));
    // The keys go in as a subquery, so a row whose name matches several codes is not repeated. Its
    // marks are the only ones in the statement, hence valores can be passed unchanged.
    const QString sql = esProducto(m_tipo)
                            ? selectProductos() + QStringLiteral(
                                                      "WHERE p.CVE_PRODUCTO IN (%1) ORDER BY "
                                                      "p.CVE_PRODUCTO")
                                                      .arg(claves)
                            : QStringLiteral("SELECT * FROM %1 WHERE %2 IN (%3) ORDER BY %2")
                                  .arg(d.tabla, d.campoClave, claves);
    ResultadoBusqueda r = consulta(sql, valores);
    if (r.empty()) {
        ui::showInformation(kSinCoincidencias);
        return std::nullopt;
    }
    return r;
}

}  // namespace sa::storeadmin
