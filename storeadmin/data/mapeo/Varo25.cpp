// The ERP unit's mappers (see Varo25.h).
#include "mapeo/Varo25.h"

#include "mapeo/RegistroErp.h"
#include "tabledb/TableDb.h"

#include <cstdint>
#include <exception>

namespace sa::mapeo {

using sa::tabledb::Table;
namespace r = registro;

namespace {

// Turns raw ERP records, handed in as bare pointers, into new rows of the store's tables. A mapper
// first tests the pointer, then copies the record's fixed length into a string, from which fields
// are read by byte offset. Products, customers and sellers are filled here column by column, while
// policies, lines, currencies, concepts and tax schemes are passed on to the catalogue routines. A
// false answer doesn't tell a row that was already there from a failed append.
QString col(const char* c) {
    return QString::fromLatin1(c);
}

double real(const std::string& reg, int at) {
    return r::numero<double>(reg, at);
}

double sencillo(const std::string& reg, int at) {
    return static_cast<double>(r::numero<float>(reg, at));
}

QString caracter(const std::string& reg, int at) {
    return r::texto(reg, at, 1);
}

// Swallows the failure of the cancel itself, so callers can go on to answer false or rethrow the
// first exception.
void cancela(Table& tabla) {
    try {
        tabla.cancel();
    } catch (const std::exception&) {
    }
}

// Appends, fills and posts one row; false, the row cancelled, when any step fails.
template <typename Llena>
bool agrega(Table& tabla, Llena llena) {
    // Append is inside the try, so its failure also ends as false. llena only sets values; the
    // post comes after it, when the whole row is filled.
    try {
        tabla.append();
        llena();
        tabla.post();
        return true;
    } catch (const std::exception&) {
        cancela(tabla);
        return false;
    }
}

// The length is passed because records may hold NUL bytes, at which a plain C-string copy would
// stop. The pointer must have at least `largo` readable bytes.
std::string copia(const char* registro, std::size_t largo) {
    return std::string(registro, largo);
}

}  // namespace

// The result has exactly two characters: "1" becomes "1 ", "USD" becomes "US" and an empty text
// becomes two blanks.
QString Codigo2(const QString& valor) {
    return valor.trimmed().left(2).leftJustified(2, u' ');
}

// Copies just the 16 key bytes, so the rest of the record need not be there. The pointer must not
// be null.
QString ClaveProducto(const char* registro) {
    return r::texto(copia(registro, producto::kLargoClave), 0, producto::kLargoClave);
}

bool AgregaProducto(Table& tabla, const char* registro, int listaPrecio) {
    if (!registro)
        return false;
    namespace p = producto;
    // This outer try covers the key lookup, which runs before agrega and its own catch.
    try {
        const std::string reg = copia(registro, p::kLargo);
        const QString clave = r::texto(reg, p::kClave, p::kLargoClave);
        if (tabla.findKey({clave}))
            return false;
        // A list outside 0 to 4 falls back to 0, the public price, which also keeps the offset
        // below inside the price fields.
        const int lista = listaPrecio >= 0 && listaPrecio <= 4 ? listaPrecio : 0;
        return agrega(tabla, [&] {
            tabla.setValue(col("CVE_PRODUCTO"), clave);
            tabla.setValue(col("DESCRIP_CORT"),
                           r::texto(reg, p::kDescripcion, p::kLargoDescripcion));
            tabla.setValue(col("PRECIO"), real(reg, p::kPrecio));
            // List 3 reads 117 + 24 = 141, the same bytes as kPrecio4, and list 4 reads 149, the
            // minimum price.
            tabla.setValue(col("PRECIO_VENTAS"), real(reg, p::kPrecio + 8 * lista));
            tabla.setValue(col("PRECIO_MINIMO"), real(reg, p::kPrecioMinimo));
            tabla.setValue(col("IMAGEN_C"), col(kImagenChica));
            tabla.setValue(col("IMAGEN_D"), col(kImagenGrande));
            tabla.setValue(col("IMPUESTO1"), sencillo(reg, p::kImpuesto1));
            tabla.setValue(col("IMPUESTO2"), sencillo(reg, p::kImpuesto2));
            tabla.setValue(col("SUSPENDIDO"), false);
            tabla.setValue(col("EXISTENCIA"), real(reg, p::kExistencia));
            tabla.setValue(col("CVE_LINEA"), r::texto(reg, p::kLinea, p::kLargoLinea));
            tabla.setValue(col("VER_PCRUZADOS"), true);
            tabla.setValue(col("DISPO_ENLINEA"), true);
            tabla.setValue(col("LISTADO"), 0);
            tabla.setValue(col("OMITIR_IMAGEN"), false);
            // texto drops trailing blanks, so Codigo2 pads the code back to two characters.
            tabla.setValue(col("NUM_MONED"), Codigo2(r::texto(reg, p::kMoneda, 2)));
            tabla.setValue(col("TIPOPROD"), caracter(reg, p::kTipo));
            // Not every products table has these columns. The one test on CVEESQIMP decides for
            // all four, so they must come together.
            if (tabla.hasField(col("CVEESQIMP"))) {
                tabla.setValue(col("CVEESQIMP"), r::texto(reg, p::kEsquema, 2));
                tabla.setValue(col("PRECIO2"), real(reg, p::kPrecio2));
                tabla.setValue(col("PRECIO3"), real(reg, p::kPrecio3));
                tabla.setValue(col("PRECIO4"), real(reg, p::kPrecio4));
            }
            tabla.setValue(col("PESO_KG"), real(reg, p::kPeso));
            tabla.setValue(col("VOLUMEN"), real(reg, p::kVolumen));
        });
    } catch (const std::exception&) {
        return false;
    }
}

bool AgregaCliente(Table& tabla, const char* registro, bool sinCorreo) {
    if (!registro)
        return false;
    try {
        const std::string reg = copia(registro, cliente::kLargo);
        const QString clave = r::texto(reg, 0, 5);
        if (tabla.findKey({clave}))
            return false;
        return agrega(tabla, [&] {
            tabla.setValue(col("CVE_CLIENTE"), clave);
            // The counter-sale customer takes its key as its name, whatever the record holds in
            // bytes 6 to 65.
            tabla.setValue(col("NOMBRE"), clave == col(kClienteMostrador) ? col(kClienteMostrador)
                                                                          : r::texto(reg, 6, 60));
            // A lower-case 's' counts too. Both flags start equal, and any other character leaves
            // the customer active.
            const bool suspendido = caracter(reg, 5).toUpper() == u"S";
            tabla.setValue(col("SUSPENDIDOVARO"), suspendido);
            tabla.setValue(col("SUSPENDIDO"), suspendido);
            tabla.setValue(col("RFC"), r::texto(reg, 66, 15));
            tabla.setValue(col("DIRECCION"), r::texto(reg, 81, 40));
            tabla.setValue(col("POBLACION"), r::texto(reg, 121, 30));
            tabla.setValue(col("CP"), r::texto(reg, 151, 5));
            tabla.setValue(col("TELEFONO"), r::texto(reg, 156, 25));
            tabla.setValue(col("FAX"), r::texto(reg, 292, 25));
            tabla.setValue(col("CLASIFICACION"), r::texto(reg, 225, 5));
            tabla.setValue(col("DESCUENTO"), sencillo(reg, 240));
            const double saldo = real(reg, 252);
            const double limite = real(reg, 244);
            tabla.setValue(col("SALDO"), saldo);
            tabla.setValue(col("COLONIA"), r::texto(reg, 272, 20));
            // The days are a 2-byte signed integer, so they must be read as int16_t: a wider type
            // would take in the bytes that follow.
            tabla.setValue(col("DIASCREDITO"), static_cast<int>(r::numero<std::int16_t>(reg, 230)));
            tabla.setValue(col("LIM_CREDITO"), limite);
            // Credit needs a limit strictly above the balance: 1000 against 1000 gives false, and
            // so does 0 against 0.
            tabla.setValue(col("CREDITO"), limite > saldo);
            tabla.setValue(col("EMAIL"), sinCorreo ? QString() : r::texto(reg, 317, 60));
            // As with products, one column stands for the group: without CVE_VEND the other two
            // are not set either.
            if (tabla.hasField(col("CVE_VEND"))) {
                tabla.setValue(col("CVE_VEND"), r::texto(reg, 235, 5));
                tabla.setValue(col("RETXFLETE"), caracter(reg, 545));
                tabla.setValue(col("PORCRETEN"), sencillo(reg, 548));
            }
        });
    } catch (const std::exception&) {
        return false;
    }
}

bool AgregaPolitica(Table& tabla, const char* registro) {
    // The && stops at a null pointer before copia would read from it. No try is needed for the
    // append, as the catalogue routine turns its failure into false.
    return registro && catalogo::AgregaPolitica(tabla, copia(registro, catalogo::politica::kLargo));
}

bool AgregaLinea(Table& tabla, const char* registro) {
    if (!registro)
        return false;
    // The catalogue routine looks the key up outside its own catch, so a failing lookup is turned
    // into false here. The currency and concept mappers below do the same.
    try {
        return catalogo::AgregaLinea(tabla, copia(registro, catalogo::linea::kLargo));
    } catch (const std::exception&) {
        return false;
    }
}

bool AgregaMoneda(Table& tabla, const char* registro) {
    if (!registro)
        return false;
    try {
        return catalogo::AgregaMoneda(tabla, copia(registro, catalogo::moneda::kLargo));
    } catch (const std::exception&) {
        return false;
    }
}

bool AgregaConceptoCxC(Table& tabla, const char* registro) {
    if (!registro)
        return false;
    try {
        return catalogo::AgregaConceptoCxC(tabla, copia(registro, catalogo::concepto::kLargo));
    } catch (const std::exception&) {
        return false;
    }
}

bool AgregaVendedor(Table& tabla, const char* registro) {
    if (!registro)
        return false;
    const std::string reg = copia(registro, vendedor::kLargo);
    // Tested before the key lookup, so a removed seller answers true whether or not the store has
    // its row, and an existing row is left as it is.
    if (reg[5] == 'B')
        return true;
    const QString clave = r::texto(reg, 0, 5);
    if (tabla.findKey({clave}))
        return false;
    // Append stands before the try, so its failure goes straight to the caller with no cancel.
    tabla.append();
    try {
        tabla.setValue(col("CVE_VEND"), clave);
        tabla.setValue(col("NOMBRE"), r::texto(reg, 6, 30));
        tabla.setValue(col("SUSPENDIDO"), false);
        tabla.setValue(col("CORREO"), r::texto(reg, 45, 60));
        tabla.post();
    } catch (...) {
        // cancela lets no standard exception out, so the rethrow below passes on the failure of
        // the fill or the post.
        cancela(tabla);
        throw;
    }
    return true;
}

// The 62 bytes copied are just those the catalogue routine reads, up to the fourth tax's "applies"
// byte.
bool AgregaEsquemaImpuestos(Table& tabla, const char* registro) {
    return registro &&
           catalogo::AgregaEsquemaImpuestos(tabla, copia(registro, catalogo::esquema::kLargo));
}

}  // namespace sa::mapeo
