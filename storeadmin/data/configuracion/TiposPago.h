#pragma once
// TiposPago: the store's payment types (TPAGOS, key CVE_TPAGO 1-6) with their extra
// data (TINFOPAGOS, same key), as the payment-type editor reads and saves them.
//
// TINFOPAGOS.BUFFER1 is what the web store reads: one flag character ('1' enabled,
// '0' not), the receivables concept as three digits ("-01" below 0), then the first
// 251 characters of TIPO_PAGO. Types 1 (the hosted service's card) and 2 (the store's
// own card) are partners: at most one of them is enabled. Enabling one disables the
// other (the caller warns first) and logs both. Each type's flag is its own state
// after the save, the partner's included.
//
// Saving is one transaction on the store database: both rows of the edited type, the
// partner's rows when it is a card type, and the change-log entries.

#include <QString>

#include <functional>
#include <optional>

namespace sa::tabledb {
class Database;
}
namespace sa::changelog {
class TdtmBitacora;
}

namespace sa::storeadmin {

inline constexpr const char* kTiposTarjetaExclusivos =
    "Los tipos de pago de tarjeta de crédito de Tradevo \r\ny tarjeta de crédito no pueden ser "
    "ambos admitidos.";
inline constexpr const char* kHabilitarTradevo =
    "Este tipo de pago sólo se puede habilitar hasta que se\r\ndé de alta en Tradevo";

struct TipoPago {
    int clave = 0;  // CVE_TPAGO
    QString tipoPago;
    bool habilitado = false;
    QString seActivaEn;
    int cveCxc = -1;
    QString leyenda;
    // Bank data (type 6).
    QString numContrato, nombreResp, dirResp, telResp, puestoResp, nomBanco;
    bool operator==(const TipoPago&) const = default;
};

// The partner of a card type (2 for 1, 1 for 2), 0 for the others.
int ParejaTarjeta(int clave);
// BUFFER1 of a type.
QString Buffer1(bool habilitado, int cveCxc, const QString& tipoPago);

class TiposPago {
public:
    TiposPago(tabledb::Database& tienda, changelog::TdtmBitacora* bitacora);

    std::optional<TipoPago> Lee(int clave) const;
    // Saves the type; `avisaPareja` is called (before anything is written) when
    // enabling a card type disables its partner. Answers whether the partner was
    // disabled. Throws the table database's error; nothing is kept then.
    bool Graba(const TipoPago& tipo, const std::function<void()>& avisaPareja = {});

    // The receivables concepts' row of no concept (NUM_CPTO -1) takes TIPO "A" when it
    // has another type, at once.
    void AjustaConceptoNulo();

private:
    tabledb::Database& m_tienda;
    changelog::TdtmBitacora* m_bitacora;
};

}  // namespace sa::storeadmin
