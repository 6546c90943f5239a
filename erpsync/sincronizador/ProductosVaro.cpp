// The products-and-stock set (see ProductosVaro.h).
#include "sincronizador/ProductosVaro.h"

#include "changelog/MBitacora.h"
#include "error/Error.h"
#include "principal/MEliminacion.h"
#include "settings/TiendaIni.h"
#include "sincronizador/RegistroVaro.h"
#include "tabledb/Currency.h"
#include "tabledb/TableDb.h"
#include "win/Cp1252.h"

#include <QDateTime>

#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace sa::erpsync {

using sa::tabledb::Database;
using sa::tabledb::Query;
using sa::tabledb::Table;
using sa::tabledb::Transaction;
namespace p = producto;

namespace {

double real(const std::string& r, int at) {
    return registro::numero<double>(r, at);
}
void ponReal(std::string& r, int at, double v) {
    registro::ponNumero(r, at, v);
}
using registro::ponTexto;
using registro::texto;

// A price as the store keeps it (a currency of four decimals): the ERP's double is
// left as it is when the store holds it rounded, so that a price that is not exact
// in binary is not found changed on every run.
void ponPrecio(std::string& r, int at, double v) {
    if (sa::tabledb::Currency::fromDouble(real(r, at)) != sa::tabledb::Currency::fromDouble(v))
        ponReal(r, at, v);
}

// A two-character code trimmed, then left-aligned in two characters ("%-2.2s").
using sa::mapeo::Codigo2;

void normalizaCodigo(std::string& r, int at) {
    char* campo = r.data() + at;
    // A code of printable ASCII, blanks and NULs (the usual) is normalised in place
    // with the same result as the general way below.
    const auto simple = [](char c) { return c == ' ' || (c > ' ' && c < 0x7F) || c == '\0'; };
    if (simple(campo[0]) && simple(campo[1])) {
        char a = campo[0], b = campo[1];
        if (a == '\0')
            b = '\0';
        if (a == ' ' || a == '\0')
            a = b, b = ' ';
        campo[0] = a == '\0' ? ' ' : a;
        campo[1] = b == '\0' ? ' ' : b;
        return;
    }
    ponTexto(r, at, 2, Codigo2(texto(r, at, 2)));
}

// A product row as the walk needs it.
struct Fila {
    QString clave, descripcion, linea, moneda, esquema, tipo, largo;
    double precio = 0, precio2 = 0, precio3 = 0, precio4 = 0, minimo = 0, existencia = 0;
    double peso = 0, volumen = 0, ventas = 0;
};

// The products in key order, read in one pass without keeping the query's rows; the
// long description only when it is compared.
std::vector<Fila> leeProductos(Database& tienda, bool conEsquema, bool largos) {
    QString sql = QStringLiteral(
        "select CVE_PRODUCTO, DESCRIP_CORT, CVE_LINEA, NUM_MONED, TIPOPROD, PRECIO, "
        "PRECIO_MINIMO, EXISTENCIA, PESO_KG, VOLUMEN, PRECIO_VENTAS");
    if (largos)
        sql += QStringLiteral(", DESCRIP_LAR1");
    if (conEsquema)
        sql += QStringLiteral(", CVEESQIMP, PRECIO2, PRECIO3, PRECIO4");
    Query q(tienda, sql + QStringLiteral(" from PRODUCTOS order by CVE_PRODUCTO"));
    std::vector<Fila> filas;
    q.forEachRow([&] {
        Fila f;
        f.clave = q.field(0).asString();
        f.descripcion = q.field(1).asString();
        f.linea = q.field(2).asString();
        f.moneda = q.field(3).asString();
        f.tipo = q.field(4).asString();
        f.precio = q.field(5).asFloat();
        f.minimo = q.field(6).asFloat();
        f.existencia = q.field(7).asFloat();
        f.peso = q.field(8).asFloat();
        f.volumen = q.field(9).asFloat();
        f.ventas = q.field(10).asFloat();
        int siguiente = 11;
        if (largos)
            f.largo = q.field(siguiente++).asString();
        if (conEsquema) {
            f.esquema = q.field(siguiente).asString();
            f.precio2 = q.field(siguiente + 1).asFloat();
            f.precio3 = q.field(siguiente + 2).asFloat();
            f.precio4 = q.field(siguiente + 3).asFloat();
        }
        filas.push_back(std::move(f));
    });
    return filas;
}

// The record comparison rule: a copy of the ERP record with the row's compared fields
// laid in equals the record (its codes normalised). Weight and volume are compared
// only when they are copied (`largos`); otherwise a product whose weight differs
// would be rewritten and logged on every run without ever changing.
bool comparaProducto(const Fila& f, const std::string& registro, bool conEsquema, bool largos) {
    std::string original = registro;
    normalizaCodigo(original, p::kMoneda);
    normalizaCodigo(original, p::kEsquema);
    std::string copia = original;
    ponTexto(copia, p::kDescripcion, p::kLargoDescripcion, f.descripcion);
    ponPrecio(copia, p::kPrecio, f.precio);
    ponPrecio(copia, p::kPrecioMinimo, f.minimo);
    ponReal(copia, p::kExistencia, f.existencia);
    ponTexto(copia, p::kLinea, p::kLargoLinea, f.linea);
    ponTexto(copia, p::kMoneda, 2, f.moneda);
    ponTexto(copia, p::kTipo, 1, f.tipo.isEmpty() ? QStringLiteral(" ") : f.tipo.left(1));
    if (conEsquema) {
        // Without the column the store keeps no scheme nor prices 2 to 4 of its own.
        ponTexto(copia, p::kEsquema, 2, f.esquema);
        ponPrecio(copia, p::kPrecio2, f.precio2);
        ponPrecio(copia, p::kPrecio3, f.precio3);
        ponPrecio(copia, p::kPrecio4, f.precio4);
    }
    if (largos) {
        ponReal(copia, p::kPeso, f.peso);
        ponReal(copia, p::kVolumen, f.volumen);
    }
    return copia == original;
}

// The ERP's stock per warehouse (entity 11): records led by the product key (16) and
// the warehouse byte.
constexpr short kEntidadExistencias = 11;
constexpr std::size_t kLargoClaveExistencia = 17;

// A write of the store that failed: the product is skipped, the set goes on.
class EscrituraFallida : public sa::Error {
public:
    using sa::Error::Error;
};

}  // namespace

ProductosVaro::ProductosVaro(Database& tienda, sa::changelog::TdtmBitacora& bitacora,
                             InterfazVaro& erp, QString dirTienda, int numAlmacen,
                             std::function<bool()> detener)
    : m_tienda(tienda),
      m_bitacora(bitacora),
      m_erp(erp),
      m_dirTienda(std::move(dirTienda)),
      m_numAlmacen(numAlmacen),
      m_detener(std::move(detener)) {}

std::string ProductosVaro::ClaveVaro(const QString& clave) {
    return registro::clave(clave, p::kLargoClave);
}

bool ProductosVaro::SincronizaInventario() {
    if (!m_erp.AbreEntidad(p::kEntidad))
        return false;
    const CierraEntidadAlSalir cierra(m_erp);

    sa::storeadmin::TiendaIni ini(m_dirTienda);
    const int lista = static_cast<int>(ini.Precio());
    const int desplazamiento = p::kPrecio + 8 * std::clamp(lista, 0, 4);
    const bool actualizaPrecio = ini.ActualizaPrecio();
    const bool prioridad = ini.Prioridad();
    bool autoPrecio = false;
    {
        Query q(m_tienda, QStringLiteral("select AUTOPRECIO from CONFIGURACION"));
        q.open();
        if (!q.eof())
            autoPrecio = q.field(0).asBoolean();
        q.close();
    }

    Table productos(m_tienda, QStringLiteral("PRODUCTOS"));
    productos.open();
    const bool conEsquema = productos.hasField(QStringLiteral("CVEESQIMP"));
    const std::vector<Fila> filas = leeProductos(m_tienda, conEsquema, prioridad);

    bool cambio = false;
    std::vector<QString> sinExistencia;  // definitely gone from the ERP or its warehouse
    std::vector<QString> candidatos;     // keys the index did not find
    std::vector<QString> sinAlmacen;     // keys the warehouse's index did not find
    std::optional<Transaction> lote;
    bool fallo = false;  // a product's write or removal failed
    int enLote = 0;
    const auto termina = [&] {
        if (lote)
            lote->commit();
        lote.reset();
        enLote = 0;
    };

    try {
        for (const Fila& f : filas) {
            if (m_detener())
                break;
            const std::string clave = ClaveVaro(f.clave);
            std::optional<std::string> registro = m_erp.LeePorClave(clave, p::kLargo);
            if (!registro) {
                candidatos.push_back(f.clave);
                continue;
            }
            if (m_numAlmacen != 0) {
                const std::optional<double> existencia =
                    m_erp.ExistenciaAlmacen(clave, static_cast<short>(m_numAlmacen));
                if (!existencia) {
                    sinAlmacen.push_back(f.clave);
                    continue;
                }
                ponReal(*registro, p::kExistencia, *existencia);
            }
            std::optional<QString> largo;
            bool largoDistinto = false;
            if (prioridad) {
                const std::int32_t numero =
                    registro::numero<std::int32_t>(*registro, p::kObservacion);
                if (numero != 0) {
                    largo = QString::fromStdString(
                        sa::win::cp1252::toUtf8(m_erp.LeeObservacion(numero)));
                    largoDistinto = largo->compare(f.largo, Qt::CaseInsensitive) != 0;
                } else {
                    largoDistinto = !f.largo.isEmpty();
                }
            }
            const double precioErp = real(*registro, desplazamiento);
            const bool precioCambiado = sa::tabledb::Currency::fromDouble(f.ventas) !=
                                        sa::tabledb::Currency::fromDouble(precioErp);
            const bool igual = comparaProducto(f, *registro, conEsquema, prioridad);
            if (igual && !actualizaPrecio && !largoDistinto)
                continue;

            if (!lote)
                lote.emplace(m_tienda);
            try {
                // The row and its change-log entries go in together or not at all: a
                // failed entry must not leave a change the web store never hears of.
                Transaction uno(m_tienda);
                if (!productos.findKey({f.clave}))
                    throw EscrituraFallida("the product is no longer in the store");
                const std::string& r = *registro;
                productos.edit();
                productos.setValue(QStringLiteral("DESCRIP_CORT"),
                                   texto(r, p::kDescripcion, p::kLargoDescripcion));
                productos.setValue(QStringLiteral("PRECIO"), real(r, p::kPrecio));
                productos.setValue(QStringLiteral("PRECIO_MINIMO"), real(r, p::kPrecioMinimo));
                productos.setValue(QStringLiteral("IMPUESTO1"),
                                   static_cast<double>(registro::numero<float>(r, p::kImpuesto1)));
                productos.setValue(QStringLiteral("IMPUESTO2"),
                                   static_cast<double>(registro::numero<float>(r, p::kImpuesto2)));
                productos.setValue(QStringLiteral("EXISTENCIA"), real(r, p::kExistencia));
                productos.setValue(QStringLiteral("CVE_LINEA"),
                                   texto(r, p::kLinea, p::kLargoLinea));
                productos.setValue(QStringLiteral("TIPOPROD"), texto(r, p::kTipo, 1));
                productos.setValue(QStringLiteral("PRECIO_VENTAS"), precioErp);
                productos.setValue(QStringLiteral("NUM_MONED"), Codigo2(texto(r, p::kMoneda, 2)));
                if (prioridad) {
                    productos.setValue(QStringLiteral("DESCRIP_LAR1"), largo.value_or(QString()));
                    productos.setValue(QStringLiteral("PESO_KG"), real(r, p::kPeso));
                    productos.setValue(QStringLiteral("VOLUMEN"), real(r, p::kVolumen));
                }
                if (conEsquema) {
                    productos.setValue(QStringLiteral("CVEESQIMP"),
                                       Codigo2(texto(r, p::kEsquema, 2)));
                    productos.setValue(QStringLiteral("PRECIO2"), real(r, p::kPrecio2));
                    productos.setValue(QStringLiteral("PRECIO3"), real(r, p::kPrecio3));
                    productos.setValue(QStringLiteral("PRECIO4"), real(r, p::kPrecio4));
                }
                productos.post();
                if (autoPrecio && (precioCambiado || actualizaPrecio))
                    marcaPrecioCambiado(f.clave);
                m_bitacora.RegistraProducto(f.clave, sa::changelog::Movimiento::Precio, false);
                m_bitacora.RegistraProducto(f.clave, sa::changelog::Movimiento::Cambio, false);
                uno.commit();
                cambio = true;
            } catch (const std::exception&) {
                fallo = true;
                try {
                    productos.cancel();
                } catch (const std::exception&) {
                }
                continue;
            }
            if (++enLote >= kBatch)
                termina();
        }
        termina();

        // Products the index did not find are gone only when a complete walk of the
        // ERP file does not hold them either; a walk that fails removes nothing.
        if (!candidatos.empty()) {
            const std::set<std::string> claves = m_erp.Claves(p::kLargoClave);
            for (const QString& c : candidatos)
                if (!claves.contains(ClaveVaro(c)))
                    sinExistencia.push_back(c);
        }
        // Likewise a product without stock in the store's warehouse: only when a complete
        // walk of the ERP's stock file holds no record of it in that warehouse.
        if (!sinAlmacen.empty() && !m_detener()) {
            std::set<std::string> existencias;
            if (m_erp.AbreEntidad(kEntidadExistencias))
                existencias = m_erp.Claves(kLargoClaveExistencia);
            for (const QString& c : sinAlmacen)
                if (!existencias.contains(ClaveVaro(c) + static_cast<char>(m_numAlmacen)))
                    sinExistencia.push_back(c);
        }
    } catch (...) {
        termina();
        throw;
    }

    for (const QString& c : sinExistencia) {
        if (m_detener())
            break;
        try {
            eliminaProducto(c);
            cambio = true;
        } catch (const std::exception&) {
            fallo = true;
        }
    }
    productos.close();

    // A forced price update is done only when every product took it.
    if (actualizaPrecio && !fallo)
        ini.SetActualizaPrecio(false);
    return cambio;
}

void ProductosVaro::eliminaProducto(const QString& clave) {
    std::vector<int> categorias;
    {
        Query q(m_tienda,
                QStringLiteral("select CVE_CATEGORIA from CATRIAPROD where CVE_PRODUCTO = :p"));
        q.bind(QStringLiteral("p"), clave.trimmed());
        q.open();
        for (q.first(); !q.eof(); q.next())
            categorias.push_back(q.field(0).asInteger());
        q.close();
    }
    sa::storeadmin::TdtmEliminar eliminar;
    eliminar.AbreTablas(m_tienda);
    for (const int categoria : categorias) {
        eliminar.Producto = sa::storeadmin::TdtmEliminar::DuplicaApostrofes(clave.trimmed());
        eliminar.Categoria = categoria;
        eliminar.EliminarProducto = true;
        eliminar.QuitaProductoDeCategoria();
    }
    eliminar.CierraTablas();
}

void ProductosVaro::marcaPrecioCambiado(const QString& clave) {
    Table bitacora(m_tienda, QStringLiteral("BPRODUCTOS"));
    bitacora.open();
    const QDateTime ahora = QDateTime::currentDateTime();
    if (bitacora.locate(QStringLiteral("CVE_PRODUCTO"), {clave})) {
        if (bitacora.value(QStringLiteral("MOVIMIENTO")).toString() != QLatin1String("*"))
            return;
        bitacora.edit();
        bitacora.setValue(QStringLiteral("PRECIO"), true);
        bitacora.setValue(QStringLiteral("ULTIMAACT"), ahora);
        bitacora.post();
        return;
    }
    bitacora.append();
    bitacora.setValue(QStringLiteral("CVE_PRODUCTO"), clave);
    bitacora.setValue(QStringLiteral("CVE_CATEGORIA"), 0);
    bitacora.setValue(QStringLiteral("MOVIMIENTO"), QStringLiteral("*"));
    bitacora.setValue(QStringLiteral("PRODUCTO"), true);
    bitacora.setValue(QStringLiteral("ULTIMAACT"), ahora);
    bitacora.setValue(QStringLiteral("IMAGEN"), false);
    bitacora.post();
}

}  // namespace sa::erpsync
