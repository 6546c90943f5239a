// The readers' entries (ErpLink.h): ProcesoLectura (operation 11) with one reader kept
// per entity, LeePedido and LeeProducto (operations 2 and 4), and LeeCXC_CXP and
// LeeCXC_CXP2 (operations 18 and 21) with the receivable reader that each call
// replaces and disconnection deletes.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "erpbase/Base.h"
#include "erpfiles/ZubFil.h"
#include "erplibshared/VaroLib.h"
#include "erplink/ErpLink.h"
#include "erplink/LecturaDatos.h"
#include "erplink/RecordFields.h"
#include "erplink/RecordLengths.h"
#include "erpproc/ErpProc.h"

namespace sa::erplink {

namespace {

constexpr short kEntidades = 13;
constexpr short kEntidadCxc = 5;
constexpr std::size_t kLlave = 100;
constexpr int kNumeroVenta = 2, kClienteVenta = 9, kTipoSiguiente = 168, kDoctoSiguiente = 169;
constexpr int kCuenta = 0, kConcepto = 6, kReferencia = 23, kImporte = 32;
constexpr int kConceptoCargo = 1;
constexpr int kRecientes = 3;
constexpr const char* kMostrador = "MOSTR";

std::array<std::unique_ptr<LecturaDatos>, kEntidades + 1>& lectores() {
    static std::array<std::unique_ptr<LecturaDatos>, kEntidades + 1> kept;
    return kept;
}

std::unique_ptr<LecturaDatos>& lectorCxc() {
    static std::unique_ptr<LecturaDatos> reader;
    return reader;
}

template <typename Record>
void reporta(Record& record, int number) {
    record.error = number;
    record.message = GetUlError(number);
}

std::string texto(const char* record, int at, int width) {
    return std::string(record + at, static_cast<std::size_t>(width));
}

// A read of the sales documents or the receivables that failed (a file cut short, a
// damaged index page): the walk reports it as 153 instead of taking it for the end.
struct LecturaFallida {};

// An index search that found nothing because the index could not be read.
void revisa(ZubFil* index) {
    if (index->StatFile() != 0)
        throw LecturaFallida{};
}

// A sales document by its type letter and 7-character number: its record number, and
// its header in buffer. False when the index does not hold it; a failed read throws
// LecturaFallida.
bool documento(char type, const std::string& number, unsigned& record, std::vector<char>& buffer) {
    ZubFil* indice = listedFile(kIdxVentas);
    ZubFil* ventas = listedFile(kVentas);
    if (indice == nullptr || ventas == nullptr)
        throw LecturaFallida{};
    char llave[kLlave] = {};
    std::snprintf(llave, sizeof llave, "%c%7.7s", type, number.c_str());
    record = 0;
    if (!indice->Busca(llave, &record, 0) || record == 0) {
        revisa(indice);
        return false;
    }
    buffer.assign(static_cast<std::size_t>(std::max<short>(ventas->LongReg(), 260)), 0);
    if (ventas->Lee(record, buffer.data(), 1, 1) != 0)
        throw LecturaFallida{};
    return true;
}

// The receivables of one invoice: its charge first, then the customer's movements of
// the invoice that follow it in the receivable index. A failed read throws
// LecturaFallida: a movement left out would change the balance handed out.
std::vector<std::vector<char>> movimientos(const std::string& customer, const std::string& invoice,
                                           bool porDocumento) {
    std::vector<std::vector<char>> lista;
    ZubFil* indice = porDocumento ? listedFile(kIdxCxc) : Base::indiceCxc;
    ZubFil* cxc = listedFile(25);
    if (indice == nullptr || cxc == nullptr)
        throw LecturaFallida{};
    const std::string documento = "  " + invoice;
    const std::size_t largo = static_cast<std::size_t>(std::max<short>(cxc->LongReg(), 89));
    auto lee = [&](unsigned record, std::vector<char>& buffer) {
        buffer.assign(largo, 0);
        if (cxc->Lee(record, buffer.data(), 1, 0) != 0)
            throw LecturaFallida{};
        return true;
    };
    char llave[kLlave] = {};
    std::size_t prefijo = 0;
    if (porDocumento) {
        std::snprintf(llave, sizeof llave, "%5.5s  %7.7s%c", customer.c_str(), invoice.c_str(),
                      kConceptoCargo);
        prefijo = 15;
    } else {
        std::snprintf(llave, sizeof llave, "%5.5s", customer.c_str());
        prefijo = 5;
    }
    unsigned registro = 0;
    bool hallado = indice->BuscaPrimeraParcial(llave, &registro, porDocumento ? 2 : 1);
    if (!hallado)
        revisa(indice);
    if (!hallado && registro != 0)
        hallado = std::memcmp(ZubFil::X_ent, llave, prefijo) == 0;
    std::vector<char> m;
    while (hallado && registro != 0 && lee(registro, m)) {
        if (texto(m.data(), kCuenta, 5) != customer)
            break;
        const bool delDocumento = texto(m.data(), kReferencia, 9) == documento;
        if (lista.empty()) {
            if (delDocumento)
                lista.push_back(m);
            else if (porDocumento)
                break;
        } else if (delDocumento) {
            if (!(customer == kMostrador && field<double>(m.data(), kImporte) == 0))
                lista.push_back(m);
        } else if (porDocumento) {
            break;
        }
        if (!indice->Mueve(&registro, 1)) {
            revisa(indice);
            break;
        }
    }
    return lista;
}

}  // namespace

std::int32_t ProcesoLectura(PARAM_LECTURA& p) {
    if (p.entity < 1 || p.entity > kEntidades) {
        p.record = nullptr;
        return 0;
    }
    std::unique_ptr<LecturaDatos>& lector = lectores()[static_cast<std::size_t>(p.entity)];
    if (p.action == 1) {
        if (lector)
            return 1;
        try {
            lector = std::make_unique<LecturaDatos>(p.entity, true);
        } catch (const std::bad_alloc&) {
            reporta(p, ERPLINK_ERR_MEMORY);
            return 0;
        }
        if (const int error = lector->PreparaLectura(p.subkind); error != 0) {
            // A later action 1 starts again.
            lector.reset();
            reporta(p, error);
            return 0;
        }
        return 1;
    }
    if (p.action == 2) {
        lector.reset();
        return 1;
    }
    if (!lector)
        return 0;
    LecturaDatos& r = *lector;
    switch (p.action) {
        case 3:
        case 7: {
            if (p.action == 7) {
                if (!r.tieneIndice())
                    return 0;
                if (!r.Busca(p.key)) {
                    reporta(p, ERPLINK_ERR_NOT_FOUND);
                    return 0;
                }
            }
            if (const int error = r.LeeActual(); error != 0) {
                reporta(p, error);
                return 0;
            }
            p.record = r.imagen();
            if (r.esDocumento())
                p.lines = r.partidas();
            return 1;
        }
        case 4:
            return r.Siguiente() ? 1 : 0;
        case 5:
            return r.Primero() ? 1 : 0;
        case 6: {
            // A text that could not be read is an error, never an empty observation.
            const int error = r.LeeObservacion(p.lines);
            p.observation = const_cast<char*>(r.observacion());
            if (error != 0) {
                reporta(p, error);
                return 0;
            }
            return r.tieneObservaciones() ? 1 : 0;
        }
        case 9:
            return r.LeeControl(p.control) ? 1 : 0;
        case 10:
            return r.Anterior() ? 1 : 0;
        case 11:
            return r.Ultimo() ? 1 : 0;
        case 12:
            p.number = static_cast<std::int32_t>(r.registro());
            return 1;
        case 13:
            p.number = r.cuenta();
            return 1;
        case 16:
            if (!r.tieneIndice() || !r.Busca(p.key))
                return 0;
            p.number = static_cast<std::int32_t>(r.registro());
            return 1;
        case 17:
        case 18:
            if (!r.tieneIndice() || !r.BuscaParcial(p.key, p.action == 18))
                return 0;
            p.number = static_cast<std::int32_t>(r.registro());
            return 1;
        default:
            return 0;
    }
}

namespace {

// Operations 2 and 4: one record by key; the image stays the caller's to read until
// the next call of the same operation.
std::int32_t leeUno(short entity, PARAM_CONSULTA& c, std::vector<char>& kept) {
    LecturaDatos lector(entity, false);
    if (const int error = lector.PreparaLectura(c.subkind); error != 0) {
        reporta(c, error);
        return 0;
    }
    if (!lector.Busca(c.key)) {
        reporta(c, ERPLINK_ERR_NOT_FOUND);
        return 0;
    }
    if (const int error = lector.LeeActual(); error != 0) {
        reporta(c, error);
        return 0;
    }
    kept = lector.tomaImagen();
    c.record = kept.data();
    c.error = 0;
    return 1;
}

}  // namespace

std::int32_t LeePedido(PARAM_CONSULTA& c) {
    static std::vector<char> pedido;
    return leeUno(1, c, pedido);
}

std::int32_t LeeProducto(PARAM_CONSULTA& c) {
    static std::vector<char> producto;
    return leeUno(4, c, producto);
}

namespace {
std::int32_t leeCxc(PARAM_DOCTO& d, double* total);
}  // namespace

std::int32_t LeeCXC_CXP(PARAM_DOCTO& d, double* total) {
    // The amounts are added into a copy, so that a walk cut by a failed read leaves
    // the caller's total as it was.
    double suma = total != nullptr ? *total : 0;
    try {
        const std::int32_t resultado = leeCxc(d, total != nullptr ? &suma : nullptr);
        if (resultado != 0 && total != nullptr)
            *total = suma;
        return resultado;
    } catch (const LecturaFallida&) {
        d.receivables = nullptr;
        reporta(d, ERPLINK_ERR_DAMAGED);
        return 0;
    }
}

namespace {

std::int32_t leeCxc(PARAM_DOCTO& d, double* total) {
    std::unique_ptr<LecturaDatos>& lector = lectorCxc();
    lector.reset();
    d.receivables = nullptr;
    lector = std::make_unique<LecturaDatos>(kEntidadCxc, false);
    if (const int error = lector->PreparaLectura(static_cast<short>(d.subkind)); error != 0) {
        reporta(d, error);
        return 0;
    }
    const char* pedido = static_cast<const char*>(d.record);
    const std::string cliente = texto(pedido, kClienteVenta, 5);
    unsigned registro = 0;
    std::vector<char> docto;
    if (!documento('P', texto(pedido, kNumeroVenta, 7), registro, docto)) {
        reporta(d, ERPLINK_ERR_NOT_FOUND);
        return 0;
    }
    // The documents that came from the order, each naming the next; the last three
    // met end a chain that loops.
    std::vector<std::string> facturas;
    std::vector<unsigned> recientes{registro};
    for (;;) {
        const char tipo = docto[kTipoSiguiente];
        if (tipo == 'P')
            break;
        if (!documento(tipo, texto(docto.data(), kDoctoSiguiente, 7), registro, docto) ||
            std::find(recientes.begin(), recientes.end(), registro) != recientes.end())
            break;
        if (docto[1] == 'F')
            facturas.push_back(texto(docto.data(), kNumeroVenta, 7));
        recientes.push_back(registro);
        if (recientes.size() > kRecientes)
            recientes.erase(recientes.begin());
    }
    const bool porDocumento = Vs_Docto(1);
    const short largo = length(callerLengths(), Largo::Cxc);
    std::vector<std::vector<char>> copiados;
    bool masQueElCargo = false;
    for (const std::string& factura : facturas) {
        const auto lista = movimientos(cliente, factura, porDocumento);
        for (std::size_t i = 1; i < lista.size(); ++i) {
            masQueElCargo = true;
            if (static_cast<unsigned char>(lista[i][kConcepto]) == kConceptoCargo)
                continue;
            copiados.push_back(lista[i]);
            if (total != nullptr)
                *total += field<double>(lista[i].data(), kImporte);
        }
    }
    if (!masQueElCargo) {
        reporta(d, ERPLINK_ERR_NO_RECEIVABLES);
        return 0;
    }
    // The records, then one of zero bytes; the reader owns them until it is replaced.
    std::vector<char>& arreglo = lector->receivables();
    arreglo.assign((copiados.size() + 1) * static_cast<std::size_t>(largo), 0);
    for (std::size_t i = 0; i < copiados.size(); ++i)
        std::memcpy(arreglo.data() + i * static_cast<std::size_t>(largo), copiados[i].data(),
                    static_cast<std::size_t>(largo));
    d.receivables = arreglo.data();
    d.error = 0;
    return static_cast<std::int32_t>(std::max<std::size_t>(copiados.size(), 1));
}

}  // namespace

std::int32_t LeeCXC_CXP2(PARAM_DOCTO& d) {
    std::unique_ptr<LecturaDatos>& lector = lectorCxc();
    lector.reset();
    lector = std::make_unique<LecturaDatos>(kEntidadCxc, false);
    if (const int error = lector->PreparaLectura(static_cast<short>(d.subkind)); error != 0) {
        reporta(d, error);
        return 0;
    }
    const char* registro = static_cast<const char*>(d.record);
    LecturaDatos ventas(1, false);
    char llave[kLlave] = {};
    std::snprintf(llave, sizeof llave, "%c%7.7s", registro[1],
                  texto(registro, kNumeroVenta, 7).c_str());
    if (ventas.PreparaLectura(0) != 0 || !ventas.Busca(llave)) {
        reporta(d, ERPLINK_ERR_NOT_FOUND);
        return 0;
    }
    ventas.LeeActual();
    if (d.receivables == nullptr) {
        reporta(d, ERPLINK_ERR_NO_RECEIVABLES);
        return ERPLINK_ERR_NO_RECEIVABLES;
    }
    // The caller's own pointer does not fit the 32-bit result: found is 1.
    return 1;
}

void deleteReceivablesReader() {
    lectorCxc().reset();
}

}  // namespace sa::erplink
