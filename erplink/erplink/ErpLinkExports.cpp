// The exports of libErpLink.so (ErpLinkApi.h): each runs its procedure and answers its
// failure value when anything is thrown, so that no exception leaves the library.
#include <cstdint>
#include <new>

#include "erpfiles/BaseLib.h"
#include "erplibshared/VaroLib.h"
#include "erplink/CompanyConnection.h"
#include "erplink/ErpLink.h"
#include "erplink/ErpLinkApi.h"
#include "erpproc/ErpProc.h"

using namespace sa::erplink;

namespace {

// The caller names R explicitly, so whatever the procedure returns is converted to the export's
// type inside the try. The wrapper suits exports whose record has no error field, or that have no
// record at all: the failure value is all that the caller learns.
template <typename R, typename F>
R guarded(R failure, F&& procedure) noexcept {
    try {
        return procedure();
    } catch (...) {
        return failure;
    }
}

// A procedure that sets an error number in its record: no memory is 125, any other
// failure 139.
template <typename Record, typename F>
std::int32_t withErrorNumber(Record& record, F&& procedure) noexcept {
    // Only the number is set on an exception. A message pointer in the record keeps the value it
    // had, because several of the records passed here have no such field. The bad_alloc clause
    // must stay ahead of the catch-all, or lack of memory would also be reported as 139.
    try {
        return procedure();
    } catch (const std::bad_alloc&) {
        record.error = ERP_ERR_MEMORIA;
    } catch (...) {
        record.error = ERP_ERR_ARCHIVOS;
    }
    return 0;
}

// The parameters are read again before each look, so a change made in the company's settings is
// seen by the next query. The bounds test matters because EsSecuencial adds a number chosen by its
// caller to the offset; outside the area the answer is false.
bool parameterIs(int at, char value) {
    reloadParameters();
    return at >= 0 && at < VARO_PARM_SIZE && VaroLib::parm[at] == value;
}

}  // namespace

extern "C" {

// The operation code alone decides which record type the untyped pointer is cast to, so a caller
// must pair them as the header lists. A null record answers 0 before any cast, except for the
// disconnection, which needs no record.
std::int32_t EjecutaQueryVaro(std::int16_t operation, void* record, double* out) {
    switch (operation) {
        case ERPLINK_OP_READ_SALES_DOCUMENT:
        case ERPLINK_OP_READ_PRODUCT: {
            if (record == nullptr)
                return 0;
            auto& consulta = *static_cast<PARAM_CONSULTA*>(record);
            return withErrorNumber(consulta, [&] {
                return operation == ERPLINK_OP_READ_PRODUCT ? LeeProducto(consulta)
                                                            : LeePedido(consulta);
            });
        }
        case ERPLINK_OP_WRITE_SALES_DOCUMENT:
        case ERPLINK_OP_WRITE_PURCHASE_DOCUMENT:
        case ERPLINK_OP_WRITE_CUSTOMER:
        case ERPLINK_OP_WRITE_PRODUCT: {
            if (record == nullptr)
                return 0;
            // Indexed by the operation minus 6, so it depends on codes 6 to 10 staying
            // consecutive: 6 gives kind 1, 7 gives 2, 8 gives 3 and 10 gives 4. The 0 only fills
            // the place of operation 9, which has its own case below and goes to kind 5.
            static constexpr short kKinds[] = {1, 2, 3, 0, 4};
            const short kind = kKinds[operation - ERPLINK_OP_WRITE_SALES_DOCUMENT];
            auto& docto = *static_cast<PARAM_DOCTO*>(record);
            // A sales document's lines come at their 163 meaningful bytes each.
            const short paso = kind == 1 ? kPasoPartidasVenta : 0;
            // Only the low byte of the writer's result is the answer: 0x0101 becomes 1, and 0x0100
            // would become 0.
            return withErrorNumber(docto,
                                   [&] { return GrabaRegistroVaro(kind, docto, paso) & 0xFF; });
        }
        case ERPLINK_OP_WRITE_RECEIVABLE:
        case ERPLINK_OP_WRITE_RECEIVABLE_NO_RATE_CHECK: {
            if (record == nullptr)
                return 0;
            auto& docto = *static_cast<PARAM_DOCTO*>(record);
            // Both operations share one procedure; the flag is true for 9, which compares the
            // exchange rate, and false for 26, which does not.
            return withErrorNumber(docto, [&] {
                return ValidaGrabaCXC(docto, operation == ERPLINK_OP_WRITE_RECEIVABLE) & 0xFF;
            });
        }
        case ERPLINK_OP_READER_ACTION:
            // The leading :: picks the export below, which takes a pointer and has its own
            // exception wrapper, so none is needed around this call.
            return record == nullptr ? 0 : ::ProcesoLectura(static_cast<PARAM_LECTURA*>(record));
        case ERPLINK_OP_WRITER_ACTION:
            return record == nullptr ? 0 : ::ProcesoEscritura(static_cast<PARAM_DOCTO*>(record));
        case ERPLINK_OP_INVOICE_RECEIVABLES:
        case ERPLINK_OP_FIND_SALES_DOCUMENT: {
            if (record == nullptr)
                return 0;
            auto& docto = *static_cast<PARAM_DOCTO*>(record);
            // The out argument is passed on for operation 18 only; operation 21 ignores it.
            return withErrorNumber(docto, [&] {
                return operation == ERPLINK_OP_INVOICE_RECEIVABLES ? LeeCXC_CXP(docto, out)
                                                                   : LeeCXC_CXP2(docto);
            });
        }
        case ERPLINK_OP_CONNECT: {
            if (record == nullptr)
                return 0;
            auto& conexion = *static_cast<PARAM_CONEXION*>(record);
            return withErrorNumber(conexion,
                                   [&] { return CompanyConnection::instance().connect(conexion); });
        }
        case ERPLINK_OP_DISCONNECT:
            // Disconnecting answers 1 even when it throws, and the record is never looked at, so
            // it may be null.
            return guarded<std::int32_t>(1, [] {
                CompanyConnection::instance().disconnect();
                return 1;
            });
        case ERPLINK_OP_COMPANY_NAMES:
            if (record == nullptr)
                return 0;
            return ::DameNomEmpresas(static_cast<PARAM_NOM_EMPRESAS*>(record));
        case ERPLINK_OP_COMPANY_DATA: {
            if (record == nullptr)
                return 0;
            auto& empresa = *static_cast<PARAM_EMPRESA*>(record);
            // This record is packed and its error number lies at offset 169, which is not a
            // multiple of four. Assigning it through the struct member lets the compiler deal with
            // the unaligned address; a plain int32 pointer to it would not.
            return guarded<std::int32_t>(0, [&]() -> std::int32_t {
                try {
                    return LeeDatosEmpresa(empresa);
                } catch (const std::bad_alloc&) {
                    empresa.error = ERP_ERR_MEMORIA;
                } catch (...) {
                    empresa.error = ERP_ERR_ARCHIVOS;
                }
                return 0;
            });
        }
        case ERPLINK_OP_COMPANY_COUNT: {
            if (record == nullptr)
                return 0;
            auto& empresas = *static_cast<PARAM_EMPRESAS*>(record);
            return withErrorNumber(empresas, [&] { return CuentaEmpresasVaro(empresas); });
        }
        case ERPLINK_OP_WRITE_INVOICE: {
            if (record == nullptr)
                return 0;
            auto& docto = *static_cast<PARAM_DOCTO*>(record);
            // The full result is passed on here, without the cut to the low byte that the
            // single-record writers get.
            return withErrorNumber(docto, [&] { return GrabaFacturaVaro(docto); });
        }
        case ERPLINK_OP_COST_MOVEMENT:
            if (record == nullptr)
                return 0;
            // The movement is a raw record image with no error field known here, so an exception
            // answers 0 and sets no number.
            return guarded<std::int32_t>(
                0, [&] { return CosteaMovimientoVaro(static_cast<char*>(record), out); });
        default:
            return 0;
    }
}

std::int32_t DameNomEmpresas(PARAM_NOM_EMPRESAS* record) {
    if (record == nullptr)
        return 0;
    // Taken before the call so that an exception answers the count the caller passed in, even if
    // the procedure had already changed the field. A record that arrives with 3 then answers 3.
    const std::int32_t before = record->count;
    return guarded<std::int32_t>(before, [&] { return sa::erplink::DameNomEmpresas(*record); });
}

std::int32_t ProcesoLectura(PARAM_LECTURA* record) {
    if (record == nullptr)
        return 0;
    return withErrorNumber(*record, [&] { return sa::erplink::ProcesoLectura(*record); });
}

std::int32_t ProcesoEscritura(PARAM_DOCTO* record) {
    if (record == nullptr)
        return 0;
    return withErrorNumber(*record, [&] { return sa::erplink::ProcesoEscritura(*record); });
}

// Kind 1 looks in the sales block and any other kind in the second block, with the position added
// to the block's start. A sum that falls outside the whole parameter area answers 0.
std::int32_t EsSecuencial(std::int16_t position, std::int16_t kind) {
    return guarded<std::int32_t>(0, [&] {
        return parameterIs((kind == 1 ? kParmSecVentas : kParmSecOtros) + position, 'S') ? 1 : 0;
    });
}

// The comparison is exact, here and in the three queries that follow: a capital S means yes, and
// anything else, a small s included, means no.
std::int32_t Multimoneda() {
    return guarded<std::int32_t>(0, [] { return parameterIs(kParmMonedas, 'S') ? 1 : 0; });
}

std::int32_t ClienteSec() {
    return guarded<std::int32_t>(0, [] { return parameterIs(kParmClientes, 'S') ? 1 : 0; });
}

std::int32_t MultiAlmacen() {
    return guarded<std::int32_t>(0, [] { return parameterIs(kParmAlmacenes, 'S') ? 1 : 0; });
}

std::int32_t RedoMontos() {
    return guarded<std::int32_t>(0, [] { return parameterIs(kParmRedondeo, 'S') ? 1 : 0; });
}

// The argument is accepted to keep the signature and is ignored; Vs_Docto is asked with a fixed 1,
// and its answer is reduced to 1 or 0.
std::int32_t vs_docto(std::int32_t) {
    return guarded<std::int32_t>(0, [] {
        reloadParameters();
        return Vs_Docto(1) ? 1 : 0;
    });
}

std::int32_t ExisteAlmacen(std::int16_t warehouse) {
    // The range is tested before the cast to char, because narrowing could turn a wrong number
    // into a valid one: 300 would become 44.
    if (warehouse < 0 || warehouse > 99)
        return ERPLINK_ERR_WAREHOUSE;
    // Zero is the good answer here, so an exception must answer a non-zero number. The stock is
    // read into a local and dropped, as the caller asks only about the warehouse.
    return guarded<std::int32_t>(ERP_ERR_ARCHIVOS, [&] {
        reloadParameters();
        double stock = 0;
        return Existe_Almacen(static_cast<char>(warehouse), nullptr, &stock);
    });
}

std::int32_t ExisteAlmacenP(std::int16_t warehouse, const char* productKey, double* stock) {
    if (productKey == nullptr || warehouse < 0 || warehouse > 99)
        return ERPLINK_ERR_WAREHOUSE;
    return guarded<std::int32_t>(ERP_ERR_ARCHIVOS, [&] {
        reloadParameters();
        // The store programs read 1 as "found, stock filled in".
        const int answer = Existe_Almacen(static_cast<char>(warehouse), productKey, stock);
        // Existe_Almacen's 0 becomes 1 while other numbers, such as 121, pass unchanged. Success
        // is therefore 1 in this export but 0 in ExisteAlmacen.
        return answer == 0 ? ERPLINK_WAREHOUSE_FOUND : answer;
    });
}

char* GetParamEmp() {
    return GetParam_Emp();
}

std::int32_t ObtenCliente(const char* customerKey, char* buffer) {
    return Obten_Cliente(customerKey, buffer);
}

std::int32_t ClienteValido(const char* customerKey, const char* productKey,
                           const char* documentNumber, std::uint8_t checkStatus) {
    return Cliente_Valido(customerKey, productKey, documentNumber, checkStatus);
}

std::int32_t TotalizaFact(const char* customerKey, const char* documentNumber, double* total) {
    return TotalizaFactura(customerKey, documentNumber, total, nullptr, 1);
}

std::int32_t CXCxClie(const char* customerKey, NodoSaldo** entries) {
    return CXC_xClie(customerKey, entries);
}

double CXCSaldo(const char* customerKey, const char* documentNumber) {
    return CXC_Saldo(customerKey, documentNumber);
}

// The company number is narrowed to a short, so it must fit one: 65537 would arrive as 1.
std::uint8_t ObtenParamVaro(std::int32_t company) {
    return guarded<std::uint8_t>(
        0, [&] { return sa::erplink::ObtenParamVaro(static_cast<short>(company)) ? 1 : 0; });
}

// The failure value is 1, the same as the normal answer, so the result does not show whether the
// procedure threw.
std::uint8_t Acumula(const void* header) {
    return guarded<std::uint8_t>(
        1, [&] { return sa::erplink::Acumula(static_cast<const char*>(header)); });
}

std::uint8_t AutorizaCre(const void* header) {
    return guarded<std::uint8_t>(
        0, [&] { return sa::erplink::AutorizaCre(static_cast<const char*>(header)); });
}

// The last two arguments are ignored. A 0 may mean either no invoices or a failure.
std::int32_t CuantasFactsAsoc(const char* orderNumber, std::int32_t, std::int32_t) {
    return guarded<std::int32_t>(0, [&] { return sa::erplink::CuantasFactsAsoc(orderNumber); });
}

std::uint8_t ExisteAliasSQL(std::int32_t company) {
    return guarded<std::uint8_t>(
        0, [&] { return sa::erplink::ExisteAliasSQL(static_cast<short>(company)); });
}

std::int32_t GActualiza(std::int16_t kind, void* oldImage, char* record, std::int16_t operation,
                        std::int32_t useFileLayer) {
    // Only the low byte counts: 0x0100 selects ErpProc's update, not the file layer's.
    const bool fileLayer = (useFileLayer & 0xFF) != 0;
    // The two paths report failure in opposite ways, so the value for an exception follows the
    // path: 0 for the file layer, an error number for ErpProc.
    return guarded<std::int32_t>(fileLayer ? 0 : ERP_ERR_ARCHIVOS, [&] {
        return sa::erplink::GActualiza(kind, oldImage, record, operation, fileLayer);
    });
}

}  // extern "C"
