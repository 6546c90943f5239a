// The sellers set (see VendedoresVaro.h).
#include "sincronizador/VendedoresVaro.h"

#include "changelog/MBitacora.h"
#include "sincronizador/RegistroVaro.h"
#include "tabledb/TableDb.h"

#include <vector>

namespace sa::erpsync {

using sa::tabledb::Database;
using sa::tabledb::Query;
using sa::tabledb::Table;
namespace r = registro;

namespace {
constexpr short kEntidad = 6;
constexpr std::size_t kLargo = 105;
// Offsets count from zero within the record: the name takes bytes 6 to 35 and the mail 45 to 104,
// so the mail ends exactly at kLargo (45 + 60 = 105).
constexpr int kEstado = 5, kNombre = 6, kLargoNombre = 30, kCorreo = 45, kLargoCorreo = 60;

struct Fila {
    QString clave, nombre, correo;
};
}  // namespace

VendedoresVaro::VendedoresVaro(Database& tienda, sa::changelog::TdtmBitacora& bitacora,
                               InterfazVaro& erp, std::function<bool()> detener)
    : m_tienda(tienda), m_bitacora(bitacora), m_erp(erp), m_detener(std::move(detener)) {}

// Works from the store's rows towards the ERP, so a seller that exists only in the ERP is not
// added here. The first pass updates rows and gathers keys to delete; the second deletes them.
// Returns true only if at least one update or deletion was committed.
bool VendedoresVaro::SincronizaVendedores() {
    const bool conRegistros = m_erp.AbreEntidad(kEntidad);
    const CierraEntidadAlSalir cierra(m_erp);

    // The rows are copied out and the query closed before the table is edited, so no cursor is
    // open over rows being changed or deleted.
    std::vector<Fila> filas;
    {
        Query q(m_tienda, QStringLiteral("select CVE_VEND, NOMBRE, CORREO from VENDEDORES "
                                         "order by CVE_VEND"));
        q.open();
        for (q.first(); !q.eof(); q.next())
            filas.push_back({q.field(0).asString(), q.field(1).asString(), q.field(2).asString()});
        q.close();
    }

    Table vendedores(m_tienda, QStringLiteral("VENDEDORES"));
    vendedores.open();
    bool cambio = false;
    std::vector<QString> borrar, candidatos;
    for (const Fila& f : filas) {
        // A stop ends only this pass: deletions gathered so far are still carried out below, and
        // rows not reached are in neither list.
        if (m_detener())
            break;
        // Without ERP records no lookup is made, so each row reached becomes a candidate.
        const std::optional<std::string> registro =
            conRegistros ? m_erp.LeePorClave(r::clave(f.clave, 5), kLargo) : std::nullopt;
        if (!registro) {
            candidatos.push_back(f.clave);
            continue;
        }
        if ((*registro)[kEstado] == 'B') {
            borrar.push_back(f.clave);
            continue;
        }
        // The store's values are laid over a copy of the record, so the comparison is made in the
        // record's fixed-width form and only these two fields can differ.
        std::string copia = *registro;
        r::ponTexto(copia, kNombre, kLargoNombre, f.nombre);
        r::ponTexto(copia, kCorreo, kLargoCorreo, f.correo);
        if (copia == *registro)
            continue;
        try {
            // The row and its change-log mark go in together or not at all.
            sa::tabledb::Transaction uno(m_tienda);
            if (!vendedores.findKey({f.clave}))
                continue;
            vendedores.edit();
            vendedores.setValue(QStringLiteral("NOMBRE"),
                                r::texto(*registro, kNombre, kLargoNombre));
            vendedores.setValue(QStringLiteral("CORREO"),
                                r::texto(*registro, kCorreo, kLargoCorreo));
            vendedores.post();
            m_bitacora.RegistraVendedores();
            uno.commit();
            // Set after the commit, so a failed row is not reported as a change.
            cambio = true;
        } catch (const std::exception&) {
            // Drops the pending edit so that the next row can use the same table object.
            try {
                vendedores.cancel();
            } catch (const std::exception&) {
            }
        }
    }
    // A key the index did not find is gone only when the whole file lacks it too; an
    // ERP file without records holds no seller at all.
    if (!candidatos.empty()) {
        const std::set<std::string> claves =
            conRegistros ? m_erp.Claves(5) : std::set<std::string>();
        for (const QString& c : candidatos)
            if (!claves.contains(r::clave(c, 5)))
                borrar.push_back(c);
    }
    for (const QString& c : borrar) {
        // One transaction per seller: a failure leaves that row in place and the rest go on.
        try {
            sa::tabledb::Transaction uno(m_tienda);
            if (!vendedores.findKey({c}))
                continue;
            vendedores.deleteRecord();
            m_bitacora.RegistraVendedores();
            uno.commit();
            cambio = true;
        } catch (const std::exception&) {
        }
    }
    vendedores.close();
    return cambio;
}

}  // namespace sa::erpsync
