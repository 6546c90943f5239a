// ErpProc's flat procedures (ErpProc.h).
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>
#include <vector>

#include "erpbase/Base.h"
#include "erpproc/Empresa.h"
#include "erpproc/ErpProc.h"
#include "erpproc/ErpProcResources.h"
#include "erplibshared/LstZubFil.h"
#include "erplibshared/VaroCpto.h"
#include "erplibshared/VaroLib.h"
#include "erplibshared/VaroUtil.h"
#include "erpfiles/ZubActualiza.h"
#include "erpfiles/ZubDat.h"
#include "erpfiles/ZubIdx.h"

using namespace sa::erpproc;

namespace {

// One text handed out: its number and the text, kept until LimpiaErrores.
struct BloqueError {
    std::int32_t numero = 0;
    char texto[ERP_TEXTO_ERROR] = {};
};
// Callers hold pointers into these blocks. Adding at the end of a deque leaves its existing
// elements where they are, so texts handed out earlier stay valid; a vector would move them as it
// grows.
std::deque<BloqueError> g_mensajes;

// Answered when not even a block for the text can be had.
char g_sinMemoria[] = "Error Desconocido";

// Runs a procedure that answers an error number; no exception leaves it: no memory is
// 125, any other failure of the file layer 139.
template <typename Proc>
int numero(Proc proc) {
    try {
        return proc();
    } catch (const std::bad_alloc&) {
        return ERP_ERR_MEMORIA;
    } catch (...) {
        return ERP_ERR_ARCHIVOS;
    }
}

constexpr fech kSinFecha{0, 0, 0};
// Sums of doubles rarely come back to exactly zero, so a balance up to this size counts as settled
// in ValidaDoctoPadre.
constexpr double kSaldoMinimo = 0.00001;

// Record offsets.
constexpr int kStatusCuenta = 5;       // customer or supplier status
// Offsets count bytes from the start of the raw record. This double takes bytes 244 to 251, well
// inside the kRegCliente minimum that leeCliente demands; a new offset must stay below the minimum
// of its record in the same way.
constexpr int kLimiteCredito = 244;    // customer's credit limit, double
constexpr int kStatusVenta = 15;       // sales document status
constexpr int kPlazosVenta = 187;      // sales document instalments, int16
constexpr int kStatusCompra = 22;      // purchase document status
constexpr int kPlazosCompra = 143;     // purchase document instalments, int16
constexpr int kImpuestoProducto = 83;  // product tax percentage, float
constexpr int kPrecioProducto = 117;   // product price, double
constexpr int kExistencia = 28;        // warehouse stock, double
constexpr std::size_t kRegCliente = 580;
constexpr std::size_t kRegDocto = 260;
constexpr std::size_t kRegProducto = 361;
constexpr std::size_t kRegExistencia = 149;

template <typename T>
T campo(const std::vector<char>& registro, int at) {
    // The offsets follow the packed record and need not suit the alignment of T, so the bytes are
    // copied instead of read through a cast pointer. Nothing checks the length here: the record
    // must have been read with a minimum that covers at + sizeof(T).
    T value;
    std::memcpy(&value, registro.data() + at, sizeof value);
    return value;
}

// Needs a record of at least sizeof(reg_cxc_cxp) bytes, the minimum its callers pass to lee.
reg_cxc_cxp movimiento(const std::vector<char>& registro) {
    return campo<reg_cxc_cxp>(registro, 0);
}

// Finds key exactly in index and reads the record it names from data: 0, `noHallada`
// when the index definitely does not hold the key, or 153 when the index or the record
// cannot be read (an index page or a record past a file cut short, a damaged page), so
// that no caller takes a failed read for a missing record.
int buscaYLee(ZubFil* index, ZubFil* data, const char* key, std::vector<char>& registro,
              std::size_t minimo, int noHallada) {
    unsigned record = 0;
    if (!index->Busca(key, &record, 0))
        return index->StatFile() != 0 ? ERP_ERR_ARCHIVO_DANADO : noHallada;
    // After a 0 the callers read fixed offsets from registro without further checks, so minimo
    // must reach past the last field they use.
    return lee(data, record, registro, minimo) ? 0 : ERP_ERR_ARCHIVO_DANADO;
}

// Copies a text field up to its first zero byte and fills the rest with zeros.
void copiaTexto(char* to, const char* from, std::size_t n) {
    // Both loops share i, so the second starts where the text ended: "AB" into a field of 5 gives
    // A, B and three zeros. A text that fills n bytes gets no terminator.
    std::size_t i = 0;
    for (; i < n && from[i] != 0; ++i)
        to[i] = from[i];
    for (; i < n; ++i)
        to[i] = 0;
}

// There is no default branch, so a compiler that warns about enum switches can point out a cause
// added later. The return after the switch answers for a value outside the enumerators.
int causaANumero(ZubActCausa causa) {
    switch (causa) {
        case ZubActCausa::Hecho:
            return 0;
        case ZubActCausa::SinReserva:
            return ERP_ERR_RESERVAR;
        case ZubActCausa::SinMemoria:
            return ERP_ERR_MEMORIA;
        // Two causes share one number, so a caller of G_Actualiza cannot tell a changed record
        // from one without access.
        case ZubActCausa::Modificado:
        case ZubActCausa::SinAcceso:
            return ERP_ERR_MODIFICADO;
        case ZubActCausa::NoLeido:
            return ERP_ERR_ARCHIVO_DANADO;
        case ZubActCausa::LlaveRechazada:
            return ERP_ERR_ALTA_LLAVE;
        case ZubActCausa::LlaveNoBorrada:
            return ERP_ERR_BAJA;
        case ZubActCausa::NoEscrito:
            return ERP_ERR_GRABAR;
    }
    return ERP_ERR_GRABAR;
}

}  // namespace

// ---- Texts ------------------------------------------------------------------------------

char* GetUlError(int number) {
    try {
        // A new block for each call keeps earlier texts intact when several are shown together.
        // The blocks add up until LimpiaErrores runs.
        BloqueError& bloque = g_mensajes.emplace_back();
        bloque.numero = number;
        // An answer of 0 from loadText means there is no text for this number, and the general
        // text takes its place, cut to the block if it is longer.
        if (loadText(number, bloque.texto, sizeof bloque.texto) == 0)
            std::snprintf(bloque.texto, sizeof bloque.texto, "%s", ERP_ERR_DESCONOCIDO);
        return bloque.texto;
    } catch (...) {
        // This static buffer needs no allocation and is not touched by LimpiaErrores. It is shared
        // by the callers that get it, so none of them should write to it.
        return g_sinMemoria;
    }
}

// Ends the life of the texts GetUlError placed in blocks: pointers to them must not be used after
// this call. The second step asks the deque to give its spare memory back as well.
void LimpiaErrores() {
    g_mensajes.clear();
    g_mensajes.shrink_to_fit();
}

// ---- Record update ----------------------------------------------------------------------

int G_Actualiza(ZubFil* data, ZubFil* index, unsigned record, char* recordImage, char* key,
                short keyLength, short operation, short numbering, void* oldImage) {
    return numero([&] {
        // A dynamic_cast of a null pointer gives null, so a null data file and one of another type
        // both end in ERP_ERR_RESERVAR.
        auto* datos = dynamic_cast<ZubDat*>(data);
        auto* indice = dynamic_cast<ZubIdx*>(index);
        if (datos == nullptr)
            return ERP_ERR_RESERVAR;
        // A null index is accepted and passed on as null. Just an index that is there but is not a
        // ZubIdx is refused, before anything is written.
        if (index != nullptr && indice == nullptr)
            return ERP_ERR_ALTA_LLAVE;
        return causaANumero(ZubActualiza(datos, indice, record, recordImage, key, keyLength,
                                         operation, numbering, oldImage)
                                .causa);
    });
}

// ---- Company parameters -----------------------------------------------------------------

bool Vs_Docto(unsigned char receivables) {
    // Turns a nonzero byte into true, so callers may pass values other than 1.
    return porDocumento(receivables != 0);
}

char* GetParam_Emp() {
    // Hands out the shared parameter array itself and not a copy: a write through the pointer
    // changes what later calls read, such as the multi-warehouse flag in Existe_Almacen.
    return VaroLib::parm;
}

// ---- Checks and queries -----------------------------------------------------------------

int ValidaDoctoPadre(const char* customerKey, char* reference) {
    return numero([&] {
        // A company that does not keep receivables by document has no parent to check: the answer
        // is 0 and reference stays as it was.
        if (!porDocumento(true))
            return 0;
        // At most nine characters go into ten zeroed bytes, so refer ends in a zero even when the
        // caller's field has no terminator.
        char refer[10] = {};
        if (reference != nullptr)
            std::memcpy(refer, reference, ::strnlen(reference, 9));
        u_bcos_der(refer);
        // Whether the reference is empty is noted before JustCad rewrites the field, because the
        // test looks at its first byte.
        const bool vacia = refer[0] == 0;
        JustCad(refer, 9, 2, 2);
        // The caller gets the adjusted reference back as nine bytes without a terminator, also
        // when the procedure then answers an error. The buffer must therefore have room for nine
        // bytes, even if the text passed in is shorter.
        if (reference != nullptr)
            std::memcpy(reference, refer, 9);
        ZubFil* indice = archivo(kIdxCxc);
        ZubFil* cxc = archivo(kCxc);
        if (indice == nullptr || cxc == nullptr)
            return ERP_ERR_ARCHIVOS;
        // Five characters of customer and nine of reference make the 14 bytes compared below. Both
        // are padded on the left: customer "2" with reference "6/1" gives "    2      6/1".
        char key[kLlave] = {};
        std::snprintf(key, sizeof key, "%5.5s%9.9s", customerKey ? customerKey : "", refer);
        unsigned record = 0;
        // The result of Busca is not used. What decides is whether the entry it stopped at begins
        // with the 14 bytes of the key, since several movements can share that beginning.
        indice->Busca(key, &record, 0);
        if (vacia || record == 0 || std::memcmp(entradaActual(), key, 14) != 0)
            return ERP_ERR_SIN_CXC;
        VaroCpto* cptos = conceptos(true);
        double saldo = 0;
        std::vector<char> registro;
        // Walks the neighbouring entries with the same customer and reference. Charges add and
        // other concepts subtract: a charge of 100 with payments of 30 and 20 leaves 50. Mueve
        // puts the next record number into record for the following turn.
        while (std::memcmp(entradaActual(), key, 14) == 0) {
            if (!lee(cxc, record, registro, sizeof(reg_cxc_cxp)))
                break;
            const reg_cxc_cxp m = movimiento(registro);
            saldo += esCargo(cptos, m.concepto) ? m.importe : -m.importe;
            if (!indice->Mueve(&record, 1))
                break;
        }
        // Zero, a tiny remainder and an overpaid reference all count as settled: 0.000004 and -20
        // are refused, 50 passes. Written as negated comparisons, the test also refuses a sum that
        // is not a number.
        if (!(std::fabs(saldo) > kSaldoMinimo) || !(saldo > 0))
            return ERP_ERR_SALDADO;
        return 0;
    });
}

int Existe_Almacen(char warehouse, const char* productKey, double* stock) {
    return numero([&] {
        // With this parameter at 'N' the procedure stops before it opens a file.
        if (VaroLib::parm[kParmMultiAlmacen] == 'N')
            return ERP_ERR_MULTIALMACEN;
        ZubFil* indice = archivo(kIdxAlmacenProducto);
        if (indice == nullptr)
            return ERP_ERR_ARCHIVOS;
        char key[kLlave] = {};
        key[0] = warehouse;
        // Without a product the question is just whether the warehouse has an entry in the index,
        // so the search uses the single leading character and stock is left alone.
        if (productKey == nullptr) {
            unsigned record = 0;
            return buscaPrimera(indice, key, 1, 1, &record) ? 0 : ERP_ERR_ALMACEN;
        }
        // The product follows the warehouse character, padded on the left to 16: warehouse '1' and
        // product "AB" give '1', fourteen blanks and "AB", 17 bytes in all.
        std::snprintf(key + 1, sizeof key - 1, "%16.16s", productKey);
        ZubFil* existencias = archivo(kExistencias);
        if (existencias == nullptr)
            return ERP_ERR_ARCHIVOS;
        std::vector<char> registro;
        if (int error = buscaYLee(indice, existencias, key, registro, kRegExistencia,
                                  ERP_ERR_PRODUCTO_ALMACEN))
            return error;
        // Written after a good read alone, so on an error the caller's variable keeps its former
        // value.
        if (stock != nullptr)
            *stock = campo<double>(registro, kExistencia);
        return 0;
    });
}

namespace {

// Reads the customer; 0, 110 (not in the index), 139 or 153 (a failed read).
int leeCliente(const char* customerKey, std::vector<char>& registro) {
    // There is no numero wrapper here: an exception travels up to the numero of the public
    // procedure that called.
    ZubFil* indice = archivo(kIdxClientes);
    ZubFil* clientes = archivo(kClientes);
    if (indice == nullptr || clientes == nullptr)
        return ERP_ERR_ARCHIVOS;
    char key[kLlave];
    llave(key, customerKey, 5);
    return buscaYLee(indice, clientes, key, registro, kRegCliente, ERP_ERR_CLIENTE);
}

}  // namespace

int Obten_Cliente(const char* customerKey, char* buffer) {
    return numero([&] {
        std::vector<char> cliente;
        if (int error = leeCliente(customerKey, cliente))
            return error;
        // With a null buffer the call serves as a check that the customer exists and can be read.
        if (buffer == nullptr)
            return 0;
        // Source offset in the record, length, and destination offset in the caller's buffer.
        struct Campo {
            int desde, largo, hacia;
        };
        // The first entry moves record bytes 6 to 65 to buffer bytes 4 to 63. The furthest one
        // ends at 319 + 30, so the buffer needs at least 349 bytes. Bytes between the fields keep
        // what the caller had there, and a text that fills its field has no terminator.
        constexpr Campo kCampos[] = {{6, 60, 4},    {66, 15, 164},  {81, 40, 179}, {272, 20, 239},
                                     {151, 5, 269}, {156, 25, 280}, {121, 30, 319}};
        for (const Campo& c : kCampos)
            copiaTexto(buffer + c.hacia, cliente.data() + c.desde,
                       static_cast<std::size_t>(c.largo));
        // These nine bytes are copied as they are, past a zero byte too, unlike the texts above.
        // They end at 318, just before the field at 319.
        std::memcpy(buffer + 310, cliente.data() + 308, 9);
        return 0;
    });
}

// Does not answer 0: an active customer is reported with ERP_ERR_CLIENTE_ACTIVO, and callers must
// compare with that number as Cliente_Valido does.
int StatusClie(const char* customerKey) {
    return numero([&] {
        std::vector<char> cliente;
        if (int error = leeCliente(customerKey, cliente))
            return error;
        // The cast keeps bytes above 127 from reaching toupper as negative values, for which its
        // behaviour is undefined.
        const auto status = static_cast<unsigned char>(cliente[kStatusCuenta]);
        return std::toupper(status) == 'A' ? ERP_ERR_CLIENTE_ACTIVO : ERP_ERR_CLIENTE_INACTIVO;
    });
}

// Answers one of two questions. With a document number it asks whether that invoice of the
// customer is paid off; without one it asks whether the product, with tax, still fits in the
// customer's credit limit.
int Cliente_Valido(const char* customerKey, const char* productKey, const char* documentNumber,
                   unsigned char checkStatus) {
    return numero([&] {
        if (checkStatus) {
            const int status = StatusClie(customerKey);
            if (status != ERP_ERR_CLIENTE_ACTIVO)
                return status;
        }
        const char* cliente = customerKey ? customerKey : "";
        ZubFil* cxc = archivo(kCxc);
        ZubFil* indiceCxcs = indiceCxc();
        if (cxc == nullptr || indiceCxcs == nullptr)
            return ERP_ERR_ARCHIVOS;
        char docto[8] = {};
        if (documentNumber != nullptr)
            std::memcpy(docto, documentNumber, ::strnlen(documentNumber, 7));
        // Seven blanks mean the same as a null pointer: no document, so the credit check further
        // down applies.
        if (documentNumber != nullptr && std::memcmp(docto, "       ", 7) != 0) {
            ZubFil* indice = archivo(kIdxVentasCuenta);
            ZubFil* ventas = archivo(kVentas);
            if (indice == nullptr || ventas == nullptr)
                return ERP_ERR_ARCHIVOS;
            char key[kLlave] = {};
            // Customer in five characters, the letter F and the number in seven: customer "1" and
            // invoice "5" give "    1F      5". The number starts at byte 6, which is why key + 6
            // is compared below.
            std::snprintf(key, sizeof key, "%5.5s%c%7.7s", cliente, 'F', docto);
            std::vector<char> factura;
            if (int error = buscaYLee(indice, ventas, key, factura, kRegDocto, ERP_ERR_FACTURAS))
                return error;
            if (factura[kStatusVenta] == 'C')
                return ERP_ERR_DOCTO_CANCELADO;
            SaldoInsoluto saldos;
            double saldo = 0, cargos = 0;
            TotalizaSaldo(cxc, indiceCxcs, cliente, 10, SALDO_SELECCION_TODO, nullptr, &saldos,
                          &saldo, &cargos, 1, kSinFecha, kSinFecha, kSinFecha);
            // The exact comparison with 0.0 works because the balances in the entries are rounded
            // to cents. If no entry of this invoice stands at zero, the credit error follows.
            for (const NodoSaldo* n = saldos.Primero(); n != nullptr; n = n->sig)
                if (std::memcmp(n->docto, key + 6, 7) == 0 && n->saldo == 0.0)
                    return 0;
            return ERP_ERR_CREDITO;
        }
        Resumen totales;
        SaldoInsoluto saldos;
        double saldo = 0, cargos = 0;
        TotalizaSaldo(cxc, indiceCxcs, cliente, SALDO_MODO_TOTALES, SALDO_SELECCION_TODO, &totales,
                      &saldos, &saldo, &cargos, 1, kSinFecha, kSinFecha, kSinFecha);
        ZubFil* indiceProductos = archivo(kIdxProductos);
        ZubFil* productos = archivo(kProductos);
        if (indiceProductos == nullptr || productos == nullptr)
            return ERP_ERR_ARCHIVOS;
        char key[kLlave];
        llave(key, productKey, 16);
        std::vector<char> producto, registroCliente;
        if (int error = buscaYLee(indiceProductos, productos, key, producto, kRegProducto,
                                  ERP_ERR_PRODUCTO_ALMACEN))
            return error;
        if (int error = leeCliente(cliente, registroCliente))
            return error;
        const double precio = campo<double>(producto, kPrecioProducto);
        const double impuesto = campo<float>(producto, kImpuestoProducto);
        const double limite = campo<double>(registroCliente, kLimiteCredito);
        // The tax is a percentage. A price of 100 with 16 percent is 116; on a balance of 850 that
        // makes 966 and fits a limit of 1000, while on a balance of 900 it makes 1016 and is
        // refused. Reaching the limit exactly is allowed.
        if (precio + precio * impuesto * 0.01 + saldo > limite)
            return ERP_ERR_CREDITO;
        return 0;
    });
}

// Gives the caller an array of the customer's open charges, taken from malloc's heap, so the
// caller must release it with free. On an error *entries is not written.
int CXC_xClie(const char* customerKey, NodoSaldo** entries) {
    return numero([&] {
        ZubFil* indice = archivo(kIdxClientes);
        ZubFil* cxc = archivo(kCxc);
        ZubFil* indiceCxcs = indiceCxc();
        if (indice == nullptr || cxc == nullptr || indiceCxcs == nullptr)
            return ERP_ERR_ARCHIVOS;
        char key[kLlave];
        llave(key, customerKey, 5);
        unsigned record = 0;
        if (!indice->Busca(key, &record, 0))
            return ERP_ERR_CLIENTE;
        SaldoInsoluto saldos;
        double saldo = 0, cargos = 0;
        TotalizaSaldo(cxc, indiceCxcs, key, 10, SALDO_SELECCION_TODO, nullptr, &saldos, &saldo,
                      &cargos, 1, kSinFecha, kSinFecha, kSinFecha);
        VaroCpto* cptos = conceptos(true);
        // These pointers lead into the nodes of saldos and hold while that list lives, so the
        // copies must be made before the return.
        std::vector<const NodoSaldo*> abiertos;
        for (const NodoSaldo* n = saldos.Primero(); n != nullptr; n = n->sig)
            if (n->saldo > 0 && esCargo(cptos, n->concepto))
                abiertos.push_back(n);
        if (entries == nullptr)
            return 0;
        // One element more than needed, zeroed by calloc, marks the end. A customer with nothing
        // open still gets an array, made of that end element alone.
        auto* arreglo =
            static_cast<NodoSaldo*>(std::calloc(abiertos.size() + 1, sizeof(NodoSaldo)));
        if (arreglo == nullptr)
            return ERP_ERR_MEMORIA;
        for (std::size_t i = 0; i < abiertos.size(); ++i) {
            arreglo[i] = *abiertos[i];
            // The list the entries came from goes with this call.
            arreglo[i].sig = nullptr;
        }
        *entries = arreglo;
        return 0;
    });
}

// The return value is the balance itself, so there is no room for an error number: files not open,
// no movement found and an exception all give 0, the same as a settled document.
double CXC_Saldo(const char* customerKey, const char* documentNumber) {
    try {
        ZubFil* indice = indiceCxc();
        ZubFil* cxc = archivo(kCxc);
        if (indice == nullptr || cxc == nullptr)
            return 0;
        char key[kLlave] = {};
        // Two blanks stand before the seven-character number, filling the nine places of the
        // reference: customer "2" and document "3" give "    2        3". The number therefore
        // begins at byte 7.
        std::snprintf(key, sizeof key, "%5.5s  %7.7s", customerKey ? customerKey : "",
                      documentNumber ? documentNumber : "");
        const char* cuenta = key;
        const char* docto = key + 7;
        unsigned record = 0;
        std::vector<char> registro;
        if (!buscaPrimera(indice, key, 14, 2, &record) ||
            !lee(cxc, record, registro, sizeof(reg_cxc_cxp)))
            return 0;
        // The first movement found is taken as the charge, without looking at its concept, and
        // later ones of the document are taken off it: 100 followed by 30 and 70 ends at 0.
        double saldo = movimiento(registro).importe;
        while (indice->Mueve(&record, 1) && lee(cxc, record, registro, sizeof(reg_cxc_cxp))) {
            const reg_cxc_cxp m = movimiento(registro);
            const bool mismoDocto = std::memcmp(m.docto, docto, 7) == 0;
            if (mismoDocto)
                saldo -= m.importe;
            if (!mismoDocto || std::memcmp(m.cuenta, cuenta, 5) != 0)
                break;
        }
        return saldo;
    } catch (...) {
        return 0;
    }
}

int TotalizaFactura(const char* accountKey, const char* documentNumber, double* total,
                    LstZubFil* list, unsigned char sales) {
    return numero([&] {
        // The list replaces Base::LstArchs before the files are looked up, and it stays there
        // after the return.
        if (list != nullptr)
            Base::LstArchs = list;
        // One flag chooses the whole family of files, the key letter and the record offsets. They
        // must change together, or offsets of one record would be applied to the other.
        const bool ventas = sales != 0;
        ZubFil* indiceCuenta = archivo(ventas ? kIdxClientes : kIdxProveedores);
        ZubFil* cuentas = archivo(ventas ? kClientes : kProveedores);
        ZubFil* indiceDocto = archivo(ventas ? kIdxVentasCuenta : kIdxComprasCuenta);
        ZubFil* doctos = archivo(ventas ? kVentas : kCompras);
        ZubFil* indiceMovs = ventas ? indiceCxc() : archivo(kIdxCxp);
        ZubFil* movs = archivo(ventas ? kCxc : kCxp);
        if (!indiceCuenta || !cuentas || !indiceDocto || !doctos || !indiceMovs || !movs)
            return ERP_ERR_ARCHIVOS;
        const char* cuenta = accountKey ? accountKey : "";
        char key[kLlave];
        llave(key, cuenta, 5);
        std::vector<char> registro;
        if (int error =
                buscaYLee(indiceCuenta, cuentas, key, registro, kRegCliente, ERP_ERR_CLIENTE))
            return error;
        // The account status has to be tested here, because the next read puts the document into
        // the same registro.
        if (std::toupper(static_cast<unsigned char>(registro[kStatusCuenta])) == 'S')
            return ERP_ERR_CLIENTE_SUSPENDIDO;
        char llaveDocto[kLlave] = {};
        std::snprintf(llaveDocto, sizeof llaveDocto, "%5.5s%c%7.7s", cuenta, ventas ? 'F' : 'C',
                      documentNumber ? documentNumber : "");
        if (int error =
                buscaYLee(indiceDocto, doctos, llaveDocto, registro, kRegDocto, ERP_ERR_FACTURAS))
            return error;
        if (registro[ventas ? kStatusVenta : kStatusCompra] == 'C')
            return ERP_ERR_FACTURA_CANCELADA;
        const std::int16_t plazos =
            campo<std::int16_t>(registro, ventas ? kPlazosVenta : kPlazosCompra);

        SaldoInsoluto saldos;
        double saldo = 0, cargos = 0;
        TotalizaSaldo(movs, indiceMovs, cuenta, 10, SALDO_SELECCION_TODO, nullptr, &saldos, &saldo,
                      &cargos, sales, kSinFecha, kSinFecha, kSinFecha);
        const char* docto = llaveDocto + 6;
        // A byte offset into NodoSaldo where the seven characters of the number are compared: 0
        // for sales, 7 for purchases with instalments, 9 for those without. A change in the layout
        // of that struct breaks this comparison without a compile error.
        const int en = ventas ? 0 : (plazos != 0 ? 7 : 9);
        double sinTotal = 0;
        // The balances are added to what *total already holds, so the caller sets the starting
        // value. With a null pointer the sum goes to a local and is dropped.
        if (total == nullptr)
            total = &sinTotal;
        int coincidencias = 0;
        for (const NodoSaldo* n = saldos.Primero(); n != nullptr; n = n->sig) {
            if (std::memcmp(reinterpret_cast<const char*>(n) + en, docto, 7) != 0)
                continue;
            *total += n->saldo;
            // Without a list or without instalments the first match ends the walk. Otherwise
            // matches are counted up to plazos: with 3, three are counted and a fourth is still
            // added before the return.
            if (list == nullptr || plazos == 0 || coincidencias >= plazos)
                return 0;
            ++coincidencias;
        }
        // The walk ended after some of the instalments: their balances are in the total.
        return coincidencias > 0 ? 0 : ERP_ERR_SIN_CXC;
    });
}
