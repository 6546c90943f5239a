// The writers' entries (ErpLink.h): GrabaRegistroVaro (operations 6, 7, 8 and 10),
// ValidaGrabaCXC (operations 9 and 26) and ProcesoEscritura (operation 12 and its
// export) with the writer kept per kind from its action 1 to its action 2.
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "erpfiles/ZubFil.h"
#include "erplink/ErpLink.h"
#include "erplink/GrabaVaro.h"
#include "erplink/RecordFields.h"
#include "erpproc/ErpProc.h"

namespace sa::erplink {

namespace {

constexpr short kMonedas = 39;
// Byte offsets in the receivable's record image. The currency is a two-character text at 65, and
// the rate, a float, follows directly at 67.
constexpr int kConcepto = 6, kReferencia = 23, kMoneda = 65, kTasa = 67, kConRefer = 79;
constexpr int kTasaMoneda = 26;

void reporta(PARAM_DOCTO& record, int number) {
    record.error = number;
    record.message = GetUlError(number);
}

// One slot per kind, indexed by the kind itself, so slot 0 stays empty. The array lasts as long as
// the process, which is what keeps a writer between calls.
std::array<std::unique_ptr<GrabaVaro>, 6>& escritores() {
    static std::array<std::unique_ptr<GrabaVaro>, 6> kept;
    return kept;
}

// The current rate of the currency that a number text names; false when there is no
// such currency.
bool tasaDeMoneda(const char* number, float& rate) {
    ZubFil* monedas = listedFile(kMonedas);
    // The text has no terminator of its own, as the rate's bytes follow it, so exactly two
    // characters are copied first. "02" gives 2; blanks give 0 and are refused below.
    const int n = std::atoi(std::string(number, 2).c_str());
    if (monedas == nullptr || n < 1)
        return false;
    // At least 40 bytes, so that the float at 26 to 29 lies inside the buffer even if the record
    // length is shorter.
    std::vector<char> registro(static_cast<std::size_t>(std::max<short>(monedas->LongReg(), 40)));
    // Record 0 is the control record, and its first int32 is the highest number accepted: with 4
    // there, currency 5 is refused. The currency's number is then used as its record number.
    if (monedas->Lee(0, registro.data(), 1, 0) != 0 || n > field<std::int32_t>(registro.data(), 0))
        return false;
    if (monedas->Lee(static_cast<unsigned>(n), registro.data(), 1, 0) != 0)
        return false;
    rate = field<float>(registro.data(), kTasaMoneda);
    return true;
}

// Operation 9's receivable takes its currency's rate while the write runs.
class CurrencyRate {
public:
    // The switch belongs to the GrabaVaro class, not to one writer. The destructor turns it off
    // even when the write throws, so that later writes do not inherit it.
    explicit CurrencyRate(bool on) { GrabaVaro::setTakesCurrencyRate(on); }
    ~CurrencyRate() { GrabaVaro::setTakesCurrencyRate(false); }
    CurrencyRate(const CurrencyRate&) = delete;
    CurrencyRate& operator=(const CurrencyRate&) = delete;
};

}  // namespace

std::int32_t GrabaRegistroVaro(short kind, PARAM_DOCTO& record, short lineStride) {
    auto escritor = std::make_unique<GrabaVaro>(kind, &record);
    // Set before Prepara and Graba, so both run with the stride in place.
    escritor->setLineStride(lineStride);
    if (!escritor->Prepara()) {
        reporta(record, ERPLINK_ERR_EMPTY);
        return 0;
    }
    const std::int32_t resultado = escritor->Graba();
    // The error is cleared on success only; after a failed write the field stays as Graba left it.
    if (resultado != 0)
        record.error = 0;
    return resultado;
}

std::int32_t ValidaGrabaCXC(PARAM_DOCTO& record, bool checkRate) {
    char* m = static_cast<char*>(record.record);
    if (m == nullptr)
        return 0;
    if (checkRate) {
        float tasa = 0;
        // The rates must be equal as floats, with no tolerance: 18.5 against 18.51 is refused. An
        // unknown currency gets the same error number.
        if (!tasaDeMoneda(m + kMoneda, tasa) || tasa != field<float>(m, kTasa)) {
            reporta(record, ERPLINK_ERR_RATE);
            return 0;
        }
    }
    // Read as unsigned, so concepts 128 to 255 are not taken for negative numbers.
    if (static_cast<unsigned char>(m[kConcepto]) < 1) {
        reporta(record, ERPLINK_ERR_NO_CONCEPT);
        return 0;
    }
    if (std::toupper(static_cast<unsigned char>(m[kConRefer])) == 'S') {
        if (const int error = ValidaDoctoPadre(m, m + kReferencia); error != 0) {
            reporta(record, error);
            return 0;
        }
    }
    // Must stay alive across the call below, since the writer is made and run inside it.
    CurrencyRate rate(checkRate);
    return GrabaRegistroVaro(5, record);
}

std::int32_t ProcesoEscritura(PARAM_DOCTO& record) {
    if (record.kind < 1 || record.kind > 5)
        return 0;
    std::unique_ptr<GrabaVaro>& escritor = escritores()[static_cast<std::size_t>(record.kind)];
    switch (record.action) {
        case 1: {
            // A second action 1 keeps the first writer, still tied to the first call's record; the
            // new record is not adopted.
            if (escritor)
                return 1;
            auto nuevo = std::make_unique<GrabaVaro>(record.kind, &record);
            // The new writer goes into its slot only after Prepara succeeds, so a failure leaves
            // the slot empty and action 1 can be tried again.
            if (!nuevo->Prepara()) {
                reporta(record, ERPLINK_ERR_EMPTY);
                return 0;
            }
            escritor = std::move(nuevo);
            return 1;
        }
        case 2:
            if (!escritor)
                return 1;
            escritor.reset();
            return 0;
        case 8:
            return escritor ? escritor->Graba() : 0;
        default:
            return 0;
    }
}

}  // namespace sa::erplink
