// The customers set (see ClientesVaro.h).
#include "sincronizador/ClientesVaro.h"

#include "changelog/MBitacora.h"
#include "settings/TiendaIni.h"
#include "sincronizador/RegistroVaro.h"
#include "tabledb/Currency.h"
#include "tabledb/TableDb.h"

#include <vector>

namespace sa::erpsync {

using sa::tabledb::Currency;
using sa::tabledb::Database;
using sa::tabledb::Query;
using sa::tabledb::Table;
namespace r = registro;

namespace {
// Walks the store's customers, rewrites the rows that differ from their ERP record and deletes
// those the ERP no longer holds. The comparison works on bytes: the row's values are laid over a
// copy of the ERP record, and an unchanged copy means an unchanged row. Rows are handled one by
// one, each in a transaction that also carries its log entry, so one failure does not undo the
// others. Keys not found on the way are set aside and judged only after the walk, against the full
// set of ERP keys.
constexpr short kEntidad = 3;
constexpr std::size_t kLargo = 580;
// Byte offsets in the record. The numeric fields are read and written with the types used below:
// float for the discount and retention percentages, double for limit and balance, 16 bits for the
// credit days, 32 for the observation number.
constexpr int kEstado = 5, kDiasCredito = 230, kDescuento = 240, kLimite = 244, kSaldo = 252;
constexpr int kObservacion = 268, kPorcRetencion = 548;
const QString kMostrador = QStringLiteral("MOSTR");

// The text columns with their offset and width in the record.
struct Texto {
    const char* columna;
    int at, largo;
};
// The plain texts, compared and copied under no condition. The four that follow stand apart
// because the name has a substitute for the counter customer and the others depend on a setting or
// on the ERP's version.
constexpr Texto kTextos[] = {{"RFC", 66, 15},      {"DIRECCION", 81, 40}, {"POBLACION", 121, 30},
                             {"CP", 151, 5},       {"TELEFONO", 156, 25}, {"CLASIFICACION", 225, 5},
                             {"COLONIA", 272, 20}, {"FAX", 292, 25}};
constexpr Texto kNombre{"NOMBRE", 6, 60};
constexpr Texto kEmail{"EMAIL", 317, 60};
constexpr Texto kVendedor{"CVE_VEND", 235, 5};
constexpr Texto kRetencion{"RETXFLETE", 545, 1};

QString col(const char* c) {
    return QString::fromLatin1(c);
}

// The record as compared: a counter customer without an ERP name is taken as named
// "MOSTR", the name the store gives it, so that it is not rewritten on every run.
std::string comparable(std::string registro, const QString& clave) {
    if (clave.trimmed() == kMostrador && r::texto(registro, kNombre.at, kNombre.largo).isEmpty())
        r::ponTexto(registro, kNombre.at, kNombre.largo, kMostrador);
    return registro;
}
}  // namespace

// The store, the log and the ERP link are kept as references and must outlive this object.
ClientesVaro::ClientesVaro(Database& tienda, sa::changelog::TdtmBitacora& bitacora,
                           InterfazVaro& erp, QString dirTienda, bool conVendedor,
                           std::function<bool()> detener)
    : m_tienda(tienda),
      m_bitacora(bitacora),
      m_erp(erp),
      m_dirTienda(std::move(dirTienda)),
      m_conVendedor(conVendedor),
      m_detener(std::move(detener)) {}

bool ClientesVaro::SincronizaClientes() {
    if (!m_erp.AbreEntidad(kEntidad))
        return false;
    const CierraEntidadAlSalir cierra(m_erp);
    const bool prioridad = sa::storeadmin::TiendaIni(m_dirTienda).Prioridad();

    // The keys are collected and the query closed before any row is edited, so the changes cannot
    // disturb the walk.
    std::vector<QString> claves;
    {
        Query q(m_tienda, QStringLiteral("select CVE_CLIENTE from CLIENTES order by CVE_CLIENTE"));
        q.open();
        for (q.first(); !q.eof(); q.next())
            claves.push_back(q.field(0).asString());
        q.close();
    }
    Table clientes(m_tienda, QStringLiteral("CLIENTES"));
    clientes.open();
    bool cambio = false;
    std::vector<QString> candidatos;
    for (const QString& clave : claves) {
        // A stop ends the lookups only: rows already committed stay, and the candidates gathered
        // so far still go through the second pass.
        if (m_detener())
            break;
        const std::optional<std::string> leido = m_erp.LeePorClave(r::clave(clave, 5), kLargo);
        if (!leido) {
            candidatos.push_back(clave);
            continue;
        }
        const std::string registro = comparable(*leido, clave);
        // The observation text is read before the row is touched, outside the row's
        // trap: a text the ERP cannot read throws and fails the set, so that no row is
        // ever blanked for it.
        std::optional<QString> observaciones;
        if (prioridad) {
            const auto numero = r::numero<std::int32_t>(registro, kObservacion);
            // Number 0 means the customer has no observation; the optional then stays empty.
            if (numero != 0)
                observaciones =
                    QString::fromStdString(sa::win::cp1252::toUtf8(m_erp.LeeObservacion(numero)));
        }
        try {
            // The row and its change-log entry go in together or not at all.
            sa::tabledb::Transaction uno(m_tienda);
            // The row may have gone since the keys were read. Leaving here drops the transaction
            // without a commit.
            if (!clientes.findKey({clave}))
                continue;
            bool obsDistintas = false;
            const QString obsFila = clientes.field(QStringLiteral("OBSERVACIONES")).asString();
            // Without an ERP observation the row differs as soon as it holds any text. Texts that
            // differ only in upper and lower case count as equal.
            if (prioridad)
                obsDistintas = observaciones
                                   ? observaciones->compare(obsFila, Qt::CaseInsensitive) != 0
                                   : !obsFila.isEmpty();

            // The record comparison rule over the compared fields.
            std::string copia = registro;
            const auto pon = [&](const Texto& t) {
                r::ponTexto(copia, t.at, t.largo, clientes.field(col(t.columna)).asString());
            };
            pon(kNombre);
            for (const Texto& t : kTextos)
                pon(t);
            pon(kVendedor);
            pon(kRetencion);
            if (prioridad)
                pon(kEmail);
            copia[kEstado] =
                clientes.field(QStringLiteral("SUSPENDIDOVARO")).asBoolean() ? 'S' : 'A';
            // Narrowed to float because the record holds four bytes. A percentage copied earlier
            // was widened from such a float, so narrowing it gives back the same bytes.
            r::ponNumero(copia, kDescuento,
                         static_cast<float>(clientes.field(QStringLiteral("DESCUENTO")).asFloat()));
            r::ponNumero(copia, kPorcRetencion,
                         static_cast<float>(clientes.field(QStringLiteral("PORCRETEN")).asFloat()));
            r::ponNumero(copia, kLimite, clientes.field(QStringLiteral("LIM_CREDITO")).asFloat());
            r::ponNumero(copia, kDiasCredito,
                         static_cast<std::int16_t>(
                             clientes.field(QStringLiteral("DIASCREDITO")).asInteger()));
            // The balance is a currency of four decimals in the store.
            const double saldo = clientes.field(QStringLiteral("SALDO")).asFloat();
            // Compared after rounding to currency: 100.00001 in the ERP and 100 in the store both
            // become 100.0000, so the record's bytes stay and the row is not rewritten. Only a
            // real difference puts the store's balance into the copy.
            if (Currency::fromDouble(saldo) !=
                Currency::fromDouble(r::numero<double>(registro, kSaldo)))
                r::ponNumero(copia, kSaldo, saldo);
            if (copia == registro && !obsDistintas)
                continue;

            const auto asigna = [&](const Texto& t) {
                clientes.setValue(col(t.columna), r::texto(registro, t.at, t.largo));
            };
            clientes.edit();
            asigna(kNombre);
            // Either case of the letter suspends, and both suspension columns receive the same
            // value, so an earlier value of SUSPENDIDO is overwritten.
            const bool suspendido = QChar::fromLatin1(registro[kEstado]).toUpper() == u'S';
            clientes.setValue(QStringLiteral("SUSPENDIDOVARO"), suspendido);
            clientes.setValue(QStringLiteral("SUSPENDIDO"), suspendido);
            for (const Texto& t : kTextos)
                asigna(t);
            asigna(kEmail);
            clientes.setValue(QStringLiteral("DESCUENTO"),
                              static_cast<double>(r::numero<float>(registro, kDescuento)));
            clientes.setValue(QStringLiteral("SALDO"), r::numero<double>(registro, kSaldo));
            clientes.setValue(QStringLiteral("DIASCREDITO"),
                              r::numero<std::int16_t>(registro, kDiasCredito));
            clientes.setValue(QStringLiteral("LIM_CREDITO"), r::numero<double>(registro, kLimite));
            if (m_conVendedor) {
                asigna(kVendedor);
                asigna(kRetencion);
                clientes.setValue(QStringLiteral("PORCRETEN"),
                                  static_cast<double>(r::numero<float>(registro, kPorcRetencion)));
            }
            // An absent observation clears the column, which matches the comparison above and
            // keeps the next run from finding a difference again.
            if (prioridad)
                clientes.setValue(QStringLiteral("OBSERVACIONES"),
                                  observaciones.value_or(QString()));
            clientes.post();
            m_bitacora.RegistraCliente(clave, sa::changelog::Movimiento::Cambio);
            uno.commit();
            // Set after the commit, so a row that failed is not reported as a change.
            cambio = true;
        } catch (const std::exception&) {
            // A failed assignment or post can leave the table in edit state, which would get in
            // the way of the next row. A failure of the cancel itself is ignored so that the walk
            // goes on.
            try {
                clientes.cancel();
            } catch (const std::exception&) {
            }
        }
    }

    // A key the index did not find is gone only when the whole file lacks it too.
    if (!candidatos.empty()) {
        // The complete walk is made only when there is a candidate. It stands outside the traps
        // below, so a failure here leaves the method before the first deletion.
        const std::set<std::string> enErp = m_erp.Claves(5);
        for (const QString& c : candidatos) {
            // Padded the same way as for the lookup, since the set holds keys of 5 characters and
            // an unpadded one would seem to be missing.
            if (enErp.contains(r::clave(c, 5)))
                continue;
            // One transaction per deletion: a row that cannot be deleted stays with no log entry,
            // and the next candidate is still tried.
            try {
                sa::tabledb::Transaction uno(m_tienda);
                if (!clientes.findKey({c}))
                    continue;
                clientes.deleteRecord();
                m_bitacora.RegistraCliente(c, sa::changelog::Movimiento::Baja);
                uno.commit();
                cambio = true;
            } catch (const std::exception&) {
            }
        }
    }
    clientes.close();
    return cambio;
}

}  // namespace sa::erpsync
