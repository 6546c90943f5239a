// The reference-table sets (see ReferenciasVaro.h).
#include "sincronizador/ReferenciasVaro.h"

#include "changelog/MBitacora.h"
#include "sincronizador/CatalogosVaro.h"
#include "tabledb/TableDb.h"

#include <set>
#include <vector>

namespace sa::erpsync {

using sa::tabledb::Database;
using sa::tabledb::Query;
using sa::tabledb::Table;
using sa::tabledb::Transaction;
namespace c = catalogo;
namespace mov = sa::changelog::Movimiento;

// A keyed reference table and how its rows and records meet.
struct ReferenciasVaro::Catalogo {
    // Number of the ERP file that AbreEntidad opens; largo is the record length then asked of
    // Registros.
    short entidad;
    std::size_t largo;
    QString tabla;
    QString columnaClave;
    // Makes the key in the type findKey takes; its toString form is what the walk notes among the
    // keys seen.
    std::function<QVariant(const std::string&)> clave;
    // True when the row under the cursor already agrees with the record: such a row is neither
    // written nor logged.
    bool (*compara)(Table&, const std::string&);
    // Has to do the whole write on the row found, as the walk calls neither edit nor post around
    // it.
    void (*asigna)(Table&, const std::string&);
    // False when no row was added; the record then gives no log entry and does not count as a
    // change.
    bool (*agrega)(Table&, const std::string&);
    std::function<void(const QVariant& clave, char movimiento)> registra;
    // Rows the table may hold beyond the file's records before surplus rows go.
    int margen = 0;
    // Run after the walk, before the surplus rows go; adds the keys it keeps.
    std::function<void(Database&, Table&, std::set<QString>&)> propias;
};

namespace {

// Drops a half-made edit so that the next row does not start in the middle of one. It runs inside
// catch blocks, so a failure of cancel itself is swallowed; let out, it would end the set.
void cancela(Table& t) {
    try {
        t.cancel();
    } catch (const std::exception&) {
    }
}

// The receivable concept -1 "Ninguno", which the store keeps for payments without
// one; not logged (the web store has it of its own).
void conceptoNinguno(Database& tienda, Table& conceptos, std::set<QString>& vistos) {
    const QString ninguno = QStringLiteral("Ninguno");
    try {
        Transaction uno(tienda);
        if (conceptos.findKey({-1})) {
            // The row is written only when its text differs, so an ordinary run finds it and
            // leaves it alone.
            if (conceptos.field(QStringLiteral("DESCR")).asString() != ninguno) {
                conceptos.edit();
                conceptos.setValue(QStringLiteral("DESCR"), ninguno);
                conceptos.post();
            }
        } else {
            conceptos.append();
            conceptos.setValue(QStringLiteral("NUM_CPTO"), -1);
            conceptos.setValue(QStringLiteral("DESCR"), ninguno);
            conceptos.setValue(QStringLiteral("TIPO"), QStringLiteral("A"));
            conceptos.post();
        }
        uno.commit();
    } catch (const std::exception&) {
        cancela(conceptos);
    }
    // Added even when the write above failed, since an existing row -1 must not be taken for a
    // surplus one. The text must equal what the key query of sincronizaPorClave gives for that
    // row.
    vistos.insert(QStringLiteral("-1"));
}

}  // namespace

ReferenciasVaro::ReferenciasVaro(Database& tienda, sa::changelog::TdtmBitacora& bitacora,
                                 InterfazVaro& erp, std::function<bool()> detener)
    : m_tienda(tienda), m_bitacora(bitacora), m_erp(erp), m_detener(std::move(detener)) {}

// Answers true once at least one change was committed. Opening and reading the ERP file lie
// outside the try blocks, so their failures end the set, while a failure on one row is caught in
// its own turn of the loop.
bool ReferenciasVaro::sincronizaPorClave(const Catalogo& catalogo) {
    // A file without records leaves the table as it is, unlike SincronizaPoliticas, which then
    // deletes its rows.
    if (!m_erp.AbreEntidad(catalogo.entidad))
        return false;
    const CierraEntidadAlSalir cierra(m_erp);
    const std::vector<std::string> registros = m_erp.Registros(catalogo.largo);

    Table tabla(m_tienda, catalogo.tabla);
    tabla.open();
    bool cambio = false;
    std::set<QString> vistos;
    for (const std::string& registro : registros) {
        if (m_detener()) {
            // The keys seen so far are not the file's: nothing may be deleted.
            tabla.close();
            return cambio;
        }
        const QVariant clave = catalogo.clave(registro);
        // Noted before the write is tried, so that a record whose row cannot be written still
        // keeps that row from being deleted below.
        vistos.insert(clave.toString());
        try {
            // The row and its change-log entry go in together or not at all.
            Transaction uno(m_tienda);
            char movimiento = 0;
            if (tabla.findKey({clave})) {
                if (!catalogo.compara(tabla, registro)) {
                    catalogo.asigna(tabla, registro);
                    movimiento = mov::Cambio;
                }
            } else if (catalogo.agrega(tabla, registro)) {
                movimiento = mov::Alta;
            }
            // An equal row, or a record that agrega did not add, leaves here without a commit.
            if (movimiento == 0)
                continue;
            catalogo.registra(clave, movimiento);
            uno.commit();
            cambio = true;
        } catch (const std::exception&) {
            cancela(tabla);
        }
    }
    // Has to come before the count and the key query: it may add a row, and its key must already
    // be in vistos when the surplus is gathered.
    if (catalogo.propias)
        catalogo.propias(m_tienda, tabla, vistos);

    // With 5 concepts in the file and a margin of 1, a table of 6 rows is left alone; at 7 rows
    // the keys are compared and those not seen go.
    if (tabla.recordCount() > static_cast<long long>(registros.size()) + catalogo.margen) {
        std::vector<QVariant> sobran;
        {
            // The surplus keys are gathered first and the query closed, so that no row is deleted
            // while the query still walks the table.
            Query q(m_tienda,
                    QStringLiteral("select %1 from %2").arg(catalogo.columnaClave, catalogo.tabla));
            q.open();
            for (q.first(); !q.eof(); q.next())
                if (!vistos.contains(q.field(0).asString()))
                    sobran.push_back(q.field(0).value());
            q.close();
        }
        for (const QVariant& clave : sobran) {
            try {
                Transaction uno(m_tienda);
                // A row that is gone by now needs neither a deletion nor a log entry.
                if (!tabla.findKey({clave}))
                    continue;
                tabla.deleteRecord();
                catalogo.registra(clave, mov::Baja);
                uno.commit();
                cambio = true;
            } catch (const std::exception&) {
            }
        }
    }
    tabla.close();
    return cambio;
}

// No margin and no rows of the store's own: keys are compared as soon as the table outnumbers the
// file.
bool ReferenciasVaro::SincronizaLineas() {
    return sincronizaPorClave(
        {c::linea::kEntidad,
         c::linea::kLargo,
         QStringLiteral("LINEAS"),
         QStringLiteral("CLV_LIN"),
         [](const std::string& r) { return QVariant(c::ClaveLinea(r)); },
         &c::ComparaLinea,
         &c::AsignaLinea,
         &c::AgregaLinea,
         [this](const QVariant& k, char m) { m_bitacora.RegistraLinea(k.toString(), m); },
         0,
         {}});
}

bool ReferenciasVaro::SincronizaMonedas() {
    return sincronizaPorClave(
        {c::moneda::kEntidad,
         c::moneda::kLargo,
         QStringLiteral("MONEDAS"),
         QStringLiteral("NUM_MONED"),
         [](const std::string& r) { return QVariant(c::ClaveMoneda(r)); },
         &c::ComparaMoneda,
         &c::AsignaMoneda,
         &c::AgregaMoneda,
         [this](const QVariant& k, char m) { m_bitacora.RegistraMoneda(k.toString(), m); },
         0,
         {}});
}

// The margin of 1 and conceptoNinguno belong together: one leaves row -1 out of the count, the
// other puts its key among those seen. This log takes the key as a number, not as text.
bool ReferenciasVaro::SincronizaConceptosCxC() {
    return sincronizaPorClave(
        {c::concepto::kEntidad, c::concepto::kLargo, QStringLiteral("CONCCXC"),
         QStringLiteral("NUM_CPTO"),
         [](const std::string& r) { return QVariant(c::ClaveConcepto(r)); }, &c::ComparaConceptoCxC,
         &c::AsignaConceptoCxC, &c::AgregaConceptoCxC,
         [this](const QVariant& k, char m) { m_bitacora.RegistraConcCxc(k.toInt(), m); }, 1,
         &conceptoNinguno});
}

// Pairs rows and records by position. With 3 rows and 5 records, the rows take records 0 to 2 and
// records 3 and 4 are added; with 5 rows and 2 records, the last three rows are deleted.
bool ReferenciasVaro::SincronizaPoliticas() {
    // A refusal of the ERP fails the set here, before the table is touched; an ERP
    // file without records holds no policy at all.
    const bool conRegistros = m_erp.AbreEntidad(c::politica::kEntidad);
    const CierraEntidadAlSalir cierra(m_erp);
    const std::vector<std::string> registros =
        conRegistros ? m_erp.Registros(c::politica::kLargo) : std::vector<std::string>();

    Table politicas(m_tienda, QStringLiteral("POLITICAS"));
    politicas.open();
    politicas.first();
    bool cambio = false;
    std::size_t k = 0;  // the record that goes with the current row
    while (!politicas.eof()) {
        if (m_detener()) {
            politicas.close();
            return cambio;
        }
        if (k < registros.size()) {
            const std::string& registro = registros[k++];
            if (!c::ComparaPolitica(politicas, registro)) {
                try {
                    Transaction uno(m_tienda);
                    c::AsignaPolitica(politicas, registro);
                    m_bitacora.RegistraPoliticas();
                    uno.commit();
                    cambio = true;
                } catch (const std::exception&) {
                    cancela(politicas);
                }
            }
            // The cursor moves on even when the row could not be written, because k has already
            // advanced; staying would shift the later pairs.
            politicas.next();
            continue;
        }
        // A row beyond the file's records; the cursor goes to the following row.
        bool borrada = false;
        // The flag tells where the cursor stands after a failure: if the deletion itself failed it
        // is still on the row and must be moved, or the loop would try the same row for ever.
        try {
            Transaction uno(m_tienda);
            politicas.deleteRecord();
            borrada = true;
            m_bitacora.RegistraPoliticas();
            uno.commit();
            cambio = true;
        } catch (const std::exception&) {
            if (!borrada)
                politicas.next();
        }
    }
    // Starts at the first record that found no row; k already equals the record count when the
    // table had at least as many rows.
    for (; k < registros.size(); ++k) {
        if (m_detener())
            break;
        try {
            Transaction uno(m_tienda);
            if (!c::AgregaPolitica(politicas, registros[k]))
                continue;
            m_bitacora.RegistraPoliticas();
            uno.commit();
            cambio = true;
        } catch (const std::exception&) {
        }
    }
    politicas.close();
    return cambio;
}

}  // namespace sa::erpsync
