/*
 * Reads and saves payment types, which are spread over two tables with the same key. Lee joins
 * both rows into one TipoPago. Graba first reads the partner of a card type and decides whether it
 * must be switched off, then writes both tables and the log entries inside one transaction, and
 * rebuilds BUFFER1 with Buffer1 for the edited type and its partner. The log is optional: with a
 * null m_bitacora the save runs without entries.
 */
#include "configuracion/TiposPago.h"

#include "changelog/MBitacora.h"
#include "tabledb/TableDb.h"

namespace sa::storeadmin {

using tabledb::Table;

namespace {

const QString kTPagos = QStringLiteral("TPAGOS");
const QString kTInfoPagos = QStringLiteral("TINFOPAGOS");
const QString kClave = QStringLiteral("CVE_TPAGO");

}  // namespace

int ParejaTarjeta(int clave) {
    if (clave == 1)
        return 2;
    if (clave == 2)
        return 1;
    return 0;
}

QString Buffer1(bool habilitado, int cveCxc, const QString& tipoPago) {
    // Flag, concept and name make up at most 1 + 3 + 251 = 255 characters for concepts up to 999.
    // Concept 7 becomes "007", and any negative one becomes "-01", which keeps the name starting
    // at the fifth character.
    const QString concepto = cveCxc < 0 ? QStringLiteral("-01")
                                        : QStringLiteral("%1").arg(cveCxc, 3, 10, QLatin1Char('0'));
    return QString(habilitado ? u'1' : u'0') + concepto + tipoPago.left(251);
}

TiposPago::TiposPago(tabledb::Database& tienda, changelog::TdtmBitacora* bitacora)
    : m_tienda(tienda), m_bitacora(bitacora) {}

std::optional<TipoPago> TiposPago::Lee(int clave) const {
    Table pagos(m_tienda, kTPagos);
    pagos.open();
    // A type without its TPAGOS row does not exist for the caller. A missing TINFOPAGOS row is
    // tolerated further down and just leaves the extra texts empty.
    if (!pagos.locate(kClave, {clave}))
        return std::nullopt;
    TipoPago t;
    t.clave = clave;
    t.tipoPago = pagos.field(QStringLiteral("TIPO_PAGO")).asString();
    t.habilitado = pagos.field(QStringLiteral("HABILITADO")).asBoolean();
    t.seActivaEn = pagos.field(QStringLiteral("SEACTIVAEN")).asString();
    const auto cxc = pagos.field(QStringLiteral("CVE_CXC"));
    // A null concept is read as -1, the same value a new TipoPago starts with.
    t.cveCxc = cxc.isNull() ? -1 : static_cast<int>(cxc.asInteger());
    Table info(m_tienda, kTInfoPagos);
    info.open();
    if (info.locate(kClave, {clave})) {
        auto s = [&](const char* campo) {
            return info.field(QString::fromLatin1(campo)).asString();
        };
        t.leyenda = s("LEYENDA");
        t.numContrato = s("NUM_CONTRATO");
        t.nombreResp = s("NOMBRE_RESP");
        t.dirResp = s("DIR_RESP");
        t.telResp = s("TEL_RESP");
        t.puestoResp = s("PUESTO_RESP");
        t.nomBanco = s("NOM_BANCO");
    }
    return t;
}

bool TiposPago::Graba(const TipoPago& tipo, const std::function<void()>& avisaPareja) {
    const int pareja = ParejaTarjeta(tipo.clave);
    // The partner is read before anything changes. This copy decides on the warning and later
    // supplies the name and concept for the partner's BUFFER1.
    std::optional<TipoPago> datosPareja = pareja ? Lee(pareja) : std::nullopt;
    // Needs both flags on. Saving a type as disabled therefore leaves the partner's HABILITADO as
    // it is.
    const bool deshabilitaPareja = tipo.habilitado && datosPareja && datosPareja->habilitado;
    if (deshabilitaPareja && avisaPareja)
        avisaPareja();

    // The warning has already run, so the transaction is not open while the callback works. An
    // exception from here on skips the commit() at the end.
    tabledb::Transaction transaccion(m_tienda);
    Table pagos(m_tienda, kTPagos);
    pagos.open();
    if (!pagos.locate(kClave, {tipo.clave})) {
        pagos.append();
        pagos.setValue(kClave, tipo.clave);
    } else {
        pagos.edit();
    }
    pagos.setValue(QStringLiteral("TIPO_PAGO"), tipo.tipoPago);
    pagos.setValue(QStringLiteral("HABILITADO"), tipo.habilitado);
    pagos.setValue(QStringLiteral("CVE_CXC"), tipo.cveCxc);
    pagos.post();
    if (deshabilitaPareja) {
        // Lee found this row above; deshabilitaPareja cannot be true otherwise.
        pagos.locate(kClave, {pareja});
        pagos.edit();
        pagos.setValue(QStringLiteral("HABILITADO"), false);
        pagos.post();
        // Keeps the copy in step with the row just posted, so that grabaInfo writes "0" as the
        // first character of the partner's BUFFER1.
        datosPareja->habilitado = false;
        if (m_bitacora) {
            m_bitacora->RegistraInfoPago(QStringLiteral("1"), '*');
            m_bitacora->RegistraInfoPago(QStringLiteral("2"), '*');
        }
    }

    Table info(m_tienda, kTInfoPagos);
    info.open();
    // With completo false, LEYENDA and the bank data of the row stay untouched and BUFFER1 alone
    // is rewritten. That is how the partner is saved.
    auto grabaInfo = [&](const TipoPago& t, bool completo) {
        if (!info.locate(kClave, {t.clave})) {
            info.append();
            info.setValue(kClave, t.clave);
        } else {
            info.edit();
        }
        if (completo) {
            info.setValue(QStringLiteral("LEYENDA"), t.leyenda.left(255));
            // Bank data is written for type 6 alone; for other types these fields of t are
            // ignored.
            if (t.clave == 6) {
                info.setValue(QStringLiteral("NUM_CONTRATO"), t.numContrato);
                info.setValue(QStringLiteral("NOMBRE_RESP"), t.nombreResp);
                info.setValue(QStringLiteral("DIR_RESP"), t.dirResp);
                info.setValue(QStringLiteral("TEL_RESP"), t.telResp);
                info.setValue(QStringLiteral("PUESTO_RESP"), t.puestoResp);
                info.setValue(QStringLiteral("NOM_BANCO"), t.nomBanco);
            }
        }
        // The partner's flag is the partner's own state, not the opposite of the
        // edited type's: disabling one card type must not announce the other.
        info.setValue(QStringLiteral("BUFFER1"), Buffer1(t.habilitado, t.cveCxc, t.tipoPago));
        info.post();
    };
    grabaInfo(tipo, true);
    // Runs whenever the partner exists, even when its flag did not change. BUFFER1 is then rebuilt
    // from the state that was read.
    if (datosPareja)
        grabaInfo(*datosPareja, false);
    if (m_bitacora) {
        m_bitacora->RegistraPagos();
        m_bitacora->RegistraInfoPago(QString::number(tipo.clave), '*');
    }
    transaccion.commit();
    return deshabilitaPareja;
}

void TiposPago::AjustaConceptoNulo() {
    Table conceptos(m_tienda, QStringLiteral("CONCCXC"));
    conceptos.open();
    if (!conceptos.locate(QStringLiteral("NUM_CPTO"), {-1}))
        return;
    // Leaving here when the type is already "A" avoids a needless write, so repeated calls are
    // harmless.
    if (conceptos.field(QStringLiteral("TIPO")).asString().trimmed() == QLatin1String("A"))
        return;
    conceptos.edit();
    conceptos.setValue(QStringLiteral("TIPO"), QStringLiteral("A"));
    conceptos.post();
}

}  // namespace sa::storeadmin
