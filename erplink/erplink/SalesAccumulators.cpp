// The sales accumulators: Acumula (ErpLink.h).
//
// The accumulators file (dictionary file 42) holds after its control record one
// 203-byte record per month, in date order from January of its first year: five
// groups of five doubles (at 0, 40, 80, 120 and 160), then day 1, the month and the
// year - 1900 in the last three bytes. Month m of year y is record
// (y - first year) * 12 + m. A sale adds its amount, discount, financial discount,
// taxes and commission to the doubles at 120 to 152 of its month; the other doubles
// stay as they are.
//
// Months are added under the reservation of record 0, each decided from the control
// record read under it, so that stations never add the same month twice; the record
// update that adds one takes the same reservation and lets go of it, so the
// reservation is taken again and the control record read again before each further
// month. A sale is added to its month under that month's own reservation, so that no
// addition is lost.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "erpbase/Base.h"
#include "erpfiles/ZubActualiza.h"
#include "erpfiles/ZubDat.h"
#include "erpfiles/ZubFil.h"
#include "erpfiles/ZubUtil.h"
#include "erplibshared/LstZubFil.h"
#include "erplink/ErpLink.h"

namespace sa::erplink {

namespace {

constexpr std::size_t kMes = 203;
constexpr int kDiaMes = 200, kMesMes = 201, kAnioMes = 202;
constexpr int kMesesPorAnio = 12;

// Header offsets of a sales document.
constexpr int kImporte = 37, kImpuesto1 = 45, kImpuesto2 = 53, kDescuento = 61,
              kDescuentoFinanciero = 69, kComision = 77;
constexpr int kFechaDocto = 28;

double doble(const char* record, int at) {
    double value = 0;
    std::memcpy(&value, record + at, sizeof value);
    return value;
}

// Holds the reservation of record 0 of a file while it lives.
class Reserva {
public:
    explicit Reserva(ZubFil* file) : m_file(file), m_held(file->Reserva(0, 1, 0)) {}
    ~Reserva() {
        if (m_held)
            m_file->Reserva(0, 0, 0);
    }
    Reserva(const Reserva&) = delete;
    Reserva& operator=(const Reserva&) = delete;
    bool tomada() const { return m_held; }

private:
    ZubFil* m_file;
    bool m_held;
};

bool lee(ZubFil* file, unsigned record, std::vector<char>& buffer) {
    buffer.assign(std::max<std::size_t>(kMes, static_cast<std::size_t>(file->LongReg())), 0);
    return file->Lee(record, buffer.data(), 1, 0) == 0;
}

// The first year of the file (the year byte of record 1) and its month count, read
// under the reservation.
struct Meses {
    int cuenta = 0;
    int primero = 0;
};

bool readMonths(ZubFil* file, int esteAnio, Meses& meses) {
    std::vector<char> registro;
    if (!lee(file, 0, registro))
        return false;
    std::int32_t cuenta = 0;
    std::memcpy(&cuenta, registro.data(), sizeof cuenta);
    meses.cuenta = cuenta > 0 ? cuenta : 0;
    if (meses.cuenta == 0) {
        meses.primero = esteAnio - 2;
        return true;
    }
    if (!lee(file, 1, registro))
        return false;
    meses.primero = static_cast<unsigned char>(registro[kAnioMes]);
    return true;
}

}  // namespace

ZubFil* listedFile(short n) {
    if (Base::LstArchs == nullptr || n < 0 || n >= Base::LstArchs->Count())
        return nullptr;
    return Base::LstArchs->SacaLst(static_cast<unsigned short>(n));
}

std::uint8_t Acumula(const char* header) {
    acumulaVentas(header);
    return 1;
}

std::array<double, kCifrasAcumuladas> cifrasAcumuladas(const char* header) {
    return {doble(header, kImporte), doble(header, kDescuento), doble(header, kDescuentoFinanciero),
            doble(header, kImpuesto1) + doble(header, kImpuesto2), doble(header, kComision)};
}

unsigned mesAcumulado(const char* header) {
    ZubFil* file = listedFile(kAcumulados);
    auto* datos = dynamic_cast<ZubDat*>(file);
    if (header == nullptr || datos == nullptr)
        return 0;
    const int mes = static_cast<unsigned char>(header[kFechaDocto + 1]);
    const int anio = static_cast<unsigned char>(header[kFechaDocto + 2]);
    if (mes < 1 || mes > kMesesPorAnio)
        return 0;
    StFechaHora hoy{};
    GetFechaYHora(hoy);

    // Adds the months the document's year needs, one per turn, each decided and
    // written under the reservation.
    Meses meses;
    for (;;) {
        Reserva reserva(file);
        if (!reserva.tomada() || !readMonths(file, hoy.anio, meses))
            return 0;
        if (anio < meses.primero)
            return 0;
        const int ultimo = meses.primero + meses.cuenta / kMesesPorAnio - 1;
        if (anio <= ultimo)
            break;
        // The next month after the ones there: record cuenta + 1.
        std::vector<char> nuevo(static_cast<std::size_t>(file->LongReg()), 0);
        if (nuevo.size() < kMes)
            return 0;
        const int siguiente = meses.cuenta;
        nuevo[kDiaMes] = 1;
        nuevo[kMesMes] = static_cast<char>(siguiente % kMesesPorAnio + 1);
        nuevo[kAnioMes] = static_cast<char>(meses.primero + siguiente / kMesesPorAnio);
        // The update takes the same reservation (and lets go of it when done).
        if (g_actualiza(datos, nullptr, 0, nuevo.data(), nullptr, 0, ZUB_ACT_ALTA, 0, nullptr) == 0)
            return 0;
    }
    const unsigned registro = static_cast<unsigned>((anio - meses.primero) * kMesesPorAnio + mes);
    return registro <= static_cast<unsigned>(meses.cuenta) ? registro : 0;
}

bool acumulaVentas(const char* header) {
    ZubFil* file = listedFile(kAcumulados);
    const unsigned registro = mesAcumulado(header);
    if (registro == 0 || !file->Reserva(registro, 1, 0))
        return false;
    const std::array<double, kCifrasAcumuladas> cifras = cifrasAcumuladas(header);
    std::vector<char> acumulado;
    bool sumado = false;
    if (lee(file, registro, acumulado)) {
        for (int i = 0; i < kCifrasAcumuladas; ++i) {
            const int at = kAcumuladoVentas + 8 * i;
            const double suma = doble(acumulado.data(), at) + cifras[static_cast<std::size_t>(i)];
            std::memcpy(acumulado.data() + at, &suma, sizeof suma);
        }
        sumado = file->Esc(registro, acumulado.data(), 1, 0) == 0;
    }
    file->Reserva(registro, 0, 0);
    return sumado;
}

}  // namespace sa::erplink
