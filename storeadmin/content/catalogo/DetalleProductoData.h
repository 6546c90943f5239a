#pragma once
// DetalleProductoData: what the product detail window reads and changes in the open
// store's database. It reads a product with its currency, tax scheme and categories,
// keeps the window's changes pending (the edited products and, through CruzadosData,
// the cross-selling) and applies them.
//
// Layout it keeps. For each product edited in this window: the values as read and as
// edited. A product read again while its changes are pending is answered with them.
//
// Invariants. Aplica writes every pending change of PRODUCTOS, SUBCATEGORIAS,
// PCRUZADOS and CCRUZADAS with its change-log entries (BPRODUCTOS, BSUBCATEGORIAS,
// BPCRUZADOS, BCCRUZADAS) in one transaction: all or none. A failure leaves every
// change pending and is thrown as the text the window shows: a row held by another
// station "El registro esta siendo usado por otro usuario", a product deleted by
// another station "No ubicó el registro". Descarta drops what is pending. After the
// first apply the window works without holding changes back: each later change is
// applied at once (Inmediato()); Descarta then drops only what has not been written.
// Only the fields the window changed are written, so another station's changes to
// the other fields of the row stand; and a field the window changed that another
// station changed too since the window showed the product refuses the apply
// (ProductoModificado): the last writer never overwrites a change it did not see.
// The refused product's pending changes are dropped, so the window shows it again as
// stored; the other pending changes stay. The change-log entry of a product carries the
// image flag when a picture changed (its name, or its file written again) and the web
// store shows it (OMITIR_IMAGEN clear).

#include "catalogo/CruzadosData.h"
#include "error/Error.h"
#include "tabledb/Currency.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

namespace sa::tabledb {
class Database;
}

namespace sa::storeadmin {

// The fields of PRODUCTOS that the window shows.
struct DatosProducto {
    QString clave;        // CVE_PRODUCTO
    QString descripcion;  // DESCRIP_CORT
    QString linea;        // CVE_LINEA
    double existencia = 0;
    QString esquema;  // CVEESQIMP
    QString moneda;   // NUM_MONED
    // Editable.
    double peso = 0;     // PESO_KG
    double volumen = 0;  // VOLUMEN
    double cantidadMinima = 0;
    double cantidadMaxima = 0;
    tabledb::Currency precio;  // PRECIO_VENTAS, in the product's currency
    int listado = 0;           // LISTADO: 0 to 3, empty reads 0
    QString descripcion1, descripcion2;
    bool verCruzados = false;   // VER_PCRUZADOS
    bool omitirImagen = false;  // OMITIR_IMAGEN
    // The pictures (page "Imagen catálogo": IMAGEN_C, PREDETERMINADO_C, ALTOIMG_C,
    // ANCHOIMG_C; page "Imagen detalle": the same with _D).
    QString imagenCatalogo;
    bool predeterminadoCatalogo = false;
    int altoCatalogo = 0;
    int anchoCatalogo = 0;
    QString imagenDetalle;
    bool predeterminadoDetalle = false;
    int altoDetalle = 0;
    int anchoDetalle = 0;
    // Not a field: a picture's file was written again in this window, so the web store
    // has to fetch it again even when its name stayed the same.
    bool imagenReescrita = false;
    bool operator==(const DatosProducto&) const = default;
};

// An apply refused because another station changed, since this window read it, a
// field of the product that the window changed too. Nothing was written.
class ProductoModificado : public sa::UserError {
public:
    explicit ProductoModificado(QString clave);
    const QString& Clave() const { return m_clave; }

private:
    QString m_clave;
};

struct Moneda {
    QString clave;  // NUM_MONED
    QString simbolo;
    QString descripcion;
    double tasa = 0;  // TCAMBIO
    QDate fecha;      // FULTCAMB
};

class DetalleProductoData {
public:
    // `categoria`: the category the window was opened on.
    DetalleProductoData(tabledb::Database& tienda, int categoria);
    ~DetalleProductoData();
    DetalleProductoData(const DetalleProductoData&) = delete;
    DetalleProductoData& operator=(const DetalleProductoData&) = delete;

    // The product, with the changes pending for it; nothing when it does not exist.
    std::optional<DatosProducto> LeeProducto(const QString& clave);
    std::optional<Moneda> LeeMoneda(const QString& clave);
    // ESQIMPUESTOS.DESCRIPESQ; nothing when the scheme does not exist.
    std::optional<QString> DescripcionEsquema(const QString& esquema);
    // CATEGORIAS.NOMBRE; nothing when the category does not exist.
    std::optional<QString> NombreCategoria(int categoria);
    // The names of the other categories the product is placed in.
    QStringList OtrasCategorias(const QString& producto);
    // CONFIGURACION.AUTOPRECIO: the StoreAdmin price is worked out, not typed.
    bool AutoPrecio();
    // True when the product is placed in `categoria`.
    bool EstaEnCategoria(const QString& producto, int categoria);
    int Categoria() const { return m_categoria; }

    // The window's values of a product: kept pending when they differ from the
    // stored ones (written at once after the first apply).
    void Graba(const DatosProducto& datos);
    bool HayPendientes() const;
    void Aplica();
    void Descarta();
    bool Inmediato() const { return m_inmediato; }
    // After a cross-selling change: applies it at once when the window no longer
    // holds changes back.
    void CambioHecho();

    CruzadosData& Cruzados() { return m_cruzados; }

private:
    struct Edicion {
        DatosProducto original;
        DatosProducto editado;
    };
    std::optional<DatosProducto> leeGuardado(const QString& clave);

    tabledb::Database& m_tienda;
    int m_categoria;
    std::map<QString, Edicion> m_ediciones;
    // Each product as the window last read (or wrote) it: what its changes start from.
    std::map<QString, DatosProducto> m_leidos;
    CruzadosData m_cruzados;
    bool m_inmediato = false;
};

// The price in the store's currency: price × product rate ÷ store rate, 0 when it
// cannot be worked out.
tabledb::Currency PrecioEnMonedaTienda(tabledb::Currency precio,
                                       const std::optional<Moneda>& producto,
                                       const std::optional<Moneda>& tienda);

}  // namespace sa::storeadmin
