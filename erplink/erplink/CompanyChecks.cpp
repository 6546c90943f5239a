// Checks and updates on the open company: AutorizaCre, CuantasFactsAsoc,
// ExisteAliasSQL and GActualiza (ErpLink.h).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "erpbase/Base.h"
#include "erpfiles/BaseLib.h"
#include "erpfiles/ZubActualiza.h"
#include "erpfiles/ZubDat.h"
#include "erpfiles/ZubFil.h"
#include "erpfiles/ZubIdx.h"
#include "erplibshared/Llaves.h"
#include "erplibshared/VaroLib.h"
#include "erplink/CompanyConnection.h"
#include "erplink/ErpLink.h"
#include "erpproc/ErpProc.h"

namespace sa::erplink {

namespace {

// Room of a search key: more than any index's key, zero-filled after it.
constexpr std::size_t kLlave = 100;
// Least buffer sizes for lee. They reach past the offsets read below, so a file with shorter
// records yields zeros there instead of a read beyond the buffer.
constexpr std::size_t kRegDocto = 260;
constexpr std::size_t kRegCliente = 580;

// Record offsets.
constexpr int kTipoDocto = 1;
constexpr int kClienteDocto = 9;
constexpr int kImporte = 37, kDescuento = 61, kDescuentoFinanciero = 69;
constexpr int kTipoSiguiente = 168, kDoctoSiguiente = 169;
constexpr int kPlazos = 187;
constexpr int kLimiteCredito = 244, kSaldoCliente = 252;
constexpr double kTolerancia = 0.00001;

// Fields sit at odd offsets in the record, so the value is copied out bytewise rather than read
// through a cast pointer.
template <typename T>
T campo(const char* record, int at) {
    T value;
    std::memcpy(&value, record + at, sizeof value);
    return value;
}

// Reads one record into a zero-filled buffer as long as the file's record or the minimum,
// whichever is larger. The caller must have checked the file for null.
bool lee(ZubFil* file, unsigned record, std::vector<char>& buffer, std::size_t minimum) {
    buffer.assign(std::max(minimum, static_cast<std::size_t>(std::max<short>(file->LongReg(), 0))),
                  0);
    return file->Lee(record, buffer.data(), 1, 0) == 0;
}

// The sales document "%c%7.7s" of a type and a 7-character number (not terminated).
void documentKey(char* key, char type, const char* number) {
    // The copy supplies the terminator that the number lacks in its record.
    char numero[8] = {};
    std::memcpy(numero, number, 7);
    std::memset(key, 0, kLlave);
    std::snprintf(key, kLlave, "%c%7.7s", type, numero);
}

// CuantasFactsAsoc's failures leave their text as ErpProc's last message.
std::int32_t noInvoices(int number) {
    // Called for its effect on the last message; the text it returns is not needed here.
    GetUlError(number);
    return 0;
}

}  // namespace

// Gives 1 when the document would take the customer over the credit limit. 0 means that it fits,
// but also that there is no limit, no such customer, another document type or no open files, so a
// caller cannot tell these apart.
std::uint8_t AutorizaCre(const char* header) {
    ZubFil* indice = listedFile(kIdxClientes);
    ZubFil* clientes = listedFile(kClientes);
    if (header == nullptr || indice == nullptr || clientes == nullptr)
        return 0;
    char key[kLlave] = {};
    std::memcpy(key, header + kClienteDocto, 5);
    unsigned record = 0;
    std::vector<char> cliente;
    if (!indice->Busca(key, &record, 0) || !lee(clientes, record, cliente, kRegCliente))
        return 0;
    const unsigned char tipo = static_cast<unsigned char>(header[kTipoDocto]);
    if (tipo != 0 && tipo != 1)
        return 0;
    const double importe = campo<double>(header, kImporte) -
                           campo<double>(header, kDescuentoFinanciero) -
                           campo<double>(header, kDescuento);
    const double limite = campo<double>(cliente.data(), kLimiteCredito);
    const double saldo = campo<double>(cliente.data(), kSaldoCliente);
    // With limit 1000 and balance 900, a document of 150 gives 1 and one of 100 gives 0. The
    // tolerance keeps rounding residue from counting as an excess, and a limit of zero or less
    // turns the check off.
    return limite > 0 && saldo + importe - limite > kTolerancia ? 1 : 0;
}

// Follows the chain of documents that starts at an order and counts the invoices in it. Each
// record names its successor by type and number, which are looked up again in the sales index.
std::int32_t CuantasFactsAsoc(const char* orderNumber) {
    ZubFil* indice = listedFile(kIdxVentas);
    ZubFil* ventas = listedFile(kVentas);
    if (indice == nullptr || ventas == nullptr)
        return noInvoices(ERP_ERR_ARCHIVOS);
    char numero[8] = {};
    // Takes at most seven characters, so a shorter number must be terminated. The format below
    // pads on the left: "123" is searched as 'P', four blanks and "123". A null number searches
    // for seven blanks.
    if (orderNumber != nullptr)
        std::memcpy(numero, orderNumber, ::strnlen(orderNumber, 7));
    char key[kLlave] = {};
    std::snprintf(key, sizeof key, "%c%7.7s", 'P', numero);
    unsigned record = 0;
    std::vector<char> docto;
    if (!indice->Busca(key, &record, 0) || !lee(ventas, record, docto, kRegDocto))
        return noInvoices(140);
    // The last three documents of the walk, so that a chain that loops ends.
    std::vector<unsigned> recientes{record};
    // The order itself is not counted; the walk begins at its successor, and an order without one
    // fails with 140.
    documentKey(key, docto[kTipoSiguiente], docto.data() + kDoctoSiguiente);
    if (!indice->Busca(key, &record, 0))
        return noInvoices(140);
    std::int32_t facturas = 0;
    while (lee(ventas, record, docto, kRegDocto)) {
        if (docto[kTipoDocto] == 'F')
            ++facturas;
        // One such document voids the whole count, even when invoices were already counted.
        if (campo<std::int16_t>(docto.data(), kPlazos) > 0)
            return noInvoices(147);
        recientes.push_back(record);
        if (recientes.size() > 3)
            recientes.erase(recientes.begin());
        const char siguiente = docto[kTipoSiguiente];
        // A link to an order ends the walk normally, and the invoices counted so far stand.
        if (siguiente == 'P')
            break;
        documentKey(key, siguiente, docto.data() + kDoctoSiguiente);
        if (!indice->Busca(key, &record, 0) ||
            std::find(recientes.begin(), recientes.end(), record) != recientes.end())
            break;
    }
    return facturas > 0 ? facturas : noInvoices(ERP_ERR_SIN_CXC_DOCTO);
}

std::uint8_t ExisteAliasSQL(short company) {
    // Declared before the process-wide company, folder and dictionary settings are overwritten
    // below, so that it covers every return.
    CompanyConnection::RestoreOnExit restoreOnExit;
    BaseLib::UsrDat = kUsuarios;
    BaseLib::EmpDat = company;
    dataFolderFromParameters();
    auto folder = appPathsFolder();
    if (!folder || !setProgramFolder(*folder) || !loadDictionary())
        return 0;
    if (!ObtenParamVaro(company))
        return 0;
    // Repeated because the parameters now loaded are those of the company asked about.
    dataFolderFromParameters();
    if (!BaseLib::LoadConfig())
        return 0;
    // One entry of a kind outside these four is enough for 1; the direction of the walk does not
    // affect the answer.
    for (short n = static_cast<short>(BaseLib::TotArchs - 1); n >= 0; --n) {
        const unsigned char kind = BaseLib::arch_sys[n].tipo;
        if (kind != ZUB_DRV_TOLVANE && kind != ZUB_DRV_NO_CONFIG && kind != ZUB_DRV_PARADOX &&
            kind != ZUB_DRV_DBASE)
            return 1;
    }
    return 0;
}

namespace {

// What GActualiza works on for one record kind.
struct Clase {
    short datos;
    short indice;  // -1: the receivable index in use
    // Builds the key from the record; null when the key is simply the record's first bytes.
    char* (*llave)(char*, short, const void*);
};

// Gives llave_cuen, which takes its arguments in another order, the signature that Clase expects.
char* llaveCuenta(char* out, short, const void* record) {
    return llave_cuen(out, record, 1);
}

// An unknown kind returns false and leaves clase as it was.
bool kindOf(short kind, Clase& clase) {
    switch (kind) {
        case 1:
            clase = {24, 2, llave_fact};
            return true;
        case 2:
            clase = {29, 7, llave_comp};
            return true;
        case 3:
            clase = {22, 0, llave_5};
            return true;
        case 4:
            clase = {27, 5, llave_16};
            return true;
        case 5:
            clase = {25, -1, llaveCuenta};
            return true;
        case 6:
            clase = {30, 8, nullptr};
            return true;
        case 11:
            clase = {31, 9, nullptr};
            return true;
        case 12:
            clase = {38, 18, nullptr};
            return true;
        default:
            return false;
    }
}

// The type's position among the numbered documents of its kind, or -1.
int typePosition(short kind, char type) {
    if (kind == 1) {
        switch (type) {
            case 'F':
                return 0;
            case 'C':
            case 'R':
                return 1;
            case 'P':
                return 2;
            case 'D':
                return 4;
            default:
                return -1;
        }
    }
    switch (type) {
        case 'O':
        case 'R':
            return 0;
        case 'D':
            return 4;
        default:
            return -1;
    }
}

// Tells whether the company's parameters ask for automatic numbering of this record. A sales
// document of type 'D' looks at the fourth byte after kParmSecVentas. An unknown type gives
// position -1, and the test on it comes first so that the byte before the table is not consulted.
bool numbersTheKind(short kind, const char* record) {
    switch (kind) {
        case 1:
        case 2: {
            const int position = typePosition(kind, record[kTipoDocto]);
            const int at = (kind == 1 ? kParmSecVentas : kParmSecOtros) + position;
            return position >= 0 && VaroLib::parm[at] == 'S';
        }
        case 3:
            return VaroLib::parm[kParmClientes] == 'S';
        case 6:
            return VaroLib::parm[kParmVendedores] == 'S';
        default:
            return false;
    }
}

}  // namespace

// Inserts, changes or deletes one record together with its index key. fileLayer selects both the
// function that does the work and the failure value: 0 for g_actualiza, 141 for G_Actualiza.
std::int32_t GActualiza(short kind, void* oldImage, char* record, short operation, bool fileLayer) {
    const std::int32_t noHecho = fileLayer ? 0 : 141;
    Clase clase{};
    if (record == nullptr || !kindOf(kind, clase))
        return noHecho;
    ZubFil* datos = listedFile(clase.datos);
    // Receivables have two possible indexes: dictionary file 3 when kept by document, otherwise
    // the connection's own, which is null while no company is open.
    ZubFil* indice = clase.indice >= 0                     ? listedFile(clase.indice)
                     : VaroLib::parm[kParmCxcDocto] == 'S' ? listedFile(kIdxCxc)
                                                           : Base::indiceCxc;
    if (datos == nullptr || indice == nullptr)
        return noHecho;

    bool numera = numbersTheKind(kind, record);
    if (numera) {
        std::vector<char> control;
        // Numbering needs a readable control record whose first number is at least 1; failing
        // that, the record is still written, without numbering.
        numera = lee(datos, 0, control, 4) && campo<std::int32_t>(control.data(), 0) >= 1;
    }
    // The index's key width is its dictionary entry's (the receivable index by date,
    // too, is entry 3 made over the shorter key).
    const short entrada = clase.indice >= 0 ? clase.indice : kIdxCxc;
    if (BaseLib::arch_sys == nullptr || entrada >= BaseLib::TotArchs)
        return noHecho;
    const short ancho = BaseLib::arch_sys[entrada].longitud;
    char key[kLlave] = {};
    // Kinds 6, 11 and 12 have no key builder and use the leading bytes of the record. The clamp to
    // 99 keeps a zero at the end of the key.
    if (clase.llave != nullptr)
        clase.llave(key, 0, record);
    else
        std::memcpy(
            key, record,
            static_cast<std::size_t>(std::clamp<short>(ancho, 0, static_cast<short>(kLlave - 1))));
    // A change or a delete names the record its key leads to; an insert makes a new one.
    unsigned numero = 0;
    // An insert skips the search, so an existing record with the same key is not taken as its
    // target. Number 0 is also what a change or delete passes on when its key is not found.
    if (operation == ZUB_ACT_ALTA || !indice->Busca(key, &numero, 0))
        numero = 0;
    const short numeracion = numera ? 1 : 0;
    if (fileLayer) {
        // g_actualiza takes the concrete data and index classes, so files of another class end
        // here with 0.
        auto* data = dynamic_cast<ZubDat*>(datos);
        auto* index = dynamic_cast<ZubIdx*>(indice);
        if (data == nullptr || index == nullptr)
            return 0;
        return static_cast<std::int32_t>(
            g_actualiza(data, index, numero, record, key, ancho, operation, numeracion, oldImage));
    }
    return G_Actualiza(datos, indice, numero, record, key, ancho, operation, numeracion, oldImage);
}

}  // namespace sa::erplink
