// The tax-scheme and tax-names sets (see EsquemasImpuestosVaro.h).
#include "sincronizador/EsquemasImpuestosVaro.h"

#include "changelog/MBitacora.h"
#include "error/Error.h"
#include "messages/MessageService.h"
#include "sincronizador/CatalogosVaro.h"
#include "tabledb/TableDb.h"

#include <vector>

namespace sa::erpsync {

using sa::tabledb::Database;
using sa::tabledb::Table;
using sa::tabledb::Transaction;
namespace esquema = catalogo::esquema;

namespace {
// Replaces the store's tax schemes with those read from the ERP and then passes the table to the
// ERP link for the tax names. The records are held in memory before the table is locked, and the
// refill is one transaction. The names come last because they work on the rows just committed, and
// they can also be refreshed alone.
const QString kTabla = QStringLiteral("ESQIMPUESTOS");
}

EsquemasImpuestosVaro::EsquemasImpuestosVaro(Database& tienda,
                                             sa::changelog::TdtmBitacora& bitacora,
                                             InterfazVaro& erp, std::function<bool()> detener,
                                             std::function<void()> muestraSincronizador)
    : m_tienda(tienda),
      m_bitacora(bitacora),
      m_erp(erp),
      m_detener(std::move(detener)),
      m_muestraSincronizador(std::move(muestraSincronizador)) {}

bool EsquemasImpuestosVaro::SincronizaEsquemasImpuestos() {
    std::vector<std::string> registros;
    {
        // Read whole before the table is touched.
        const bool conRegistros = m_erp.AbreEntidad(esquema::kEntidad);
        const CierraEntidadAlSalir cierra(m_erp);
        if (conRegistros)
            registros = m_erp.Registros(esquema::kLargo);
    }

    Table esquemas(m_tienda, kTabla);
    try {
        esquemas.openExclusive();
    } catch (const sa::tabledb::TableInUseError&) {
        // The callback may be empty; it runs before the message so that the form is in front when
        // the box appears.
        if (m_muestraSincronizador)
            m_muestraSincronizador();
        sa::ui::showMessage({sa::ui::MessageKind::Warning, QStringLiteral("Advertencia!!"),
                             QString::fromUtf8(kEsquemasEnUso)});
        return false;
    }
    {
        Transaction todo(m_tienda);
        // Asked before the emptying, since afterwards the answer would be lost. An empty table
        // refilled from no records marks no change in the log.
        const bool habia = !esquemas.isEmpty();
        esquemas.emptyTable();
        for (const std::string& registro : registros) {
            // Stopped midway: the rollback leaves the rows as they were.
            if (m_detener())
                return false;
            // A refused record throws, which leaves the block before the commit, so a partial set
            // of schemes is not kept.
            if (!catalogo::AgregaEsquemaImpuestos(esquemas, registro))
                throw sa::Error("a tax scheme of the ERP could not be added to the store");
        }
        // A stop asked during the last append: nothing of the rebuild stays either.
        if (m_detener())
            return false;
        if (habia || !registros.empty())
            m_bitacora.RegistraEsqImpuestos();
        todo.commit();
    }
    // Releases the exclusive hold; the next step opens the same table again through its own
    // object.
    esquemas.close();

    SincronizaDescripcionImpuestos();
    return true;
}

void EsquemasImpuestosVaro::SincronizaDescripcionImpuestos() {
    Table esquemas(m_tienda, kTabla);
    esquemas.open();
    // The open table is handed over by address for the names to be written into its rows, so it is
    // closed only after the call.
    if (!m_erp.LeeParametrosEmpresa(&esquemas))
        throw sa::Error("the ERP link hands out no company parameters");
    esquemas.close();
}

}  // namespace sa::erpsync
