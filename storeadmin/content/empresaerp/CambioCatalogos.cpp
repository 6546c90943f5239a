/*
 * Copies five catalogues from an ERP company into a store database, in two separate stages.
 * LeeCatalogosEmpresa drains one entity after another through a single cursor into raw
 * fixed-length records held in memory. ReemplazaCatalogos then empties the store's tables and
 * hands those records to the mappers, writing the change log beside the rows. Both stages meet
 * only in CatalogosEmpresa, so the cursor is no longer needed once writing starts.
 */
#include "empresaerp/CambioCatalogos.h"

#include "changelog/MBitacora.h"
#include "consultaerp/CursorVaro.h"
#include "mapeo/CatalogosVaro.h"
#include "mapeo/Varo25.h"
#include "tabledb/TableDb.h"

#include <functional>

namespace sa::storeadmin {

using sa::tabledb::Table;
namespace cat = sa::mapeo::catalogo;

namespace {

// Each record is copied with its explicit length, so zero bytes inside it survive. The first one
// is taken before Siguiente is asked, so a true Abre has to mean there is a record. A false Abre
// gives an empty list.
std::vector<std::string> leeEntidad(CursorVaro& cursor, short entidad, std::size_t largo) {
    std::vector<std::string> registros;
    if (cursor.Abre(entidad)) {
        cursor.Primero();
        do
            registros.emplace_back(cursor.Registro(), largo);
        while (cursor.Siguiente());
    }
    cursor.Cierra();
    return registros;
}

// Deletes every row of `tabla`, calling `registra` with each row before it goes.
void vacia(Table& tabla, const std::function<void(Table&)>& registra) {
    tabla.open();
    tabla.refresh();
    // Going back to the first row after each delete avoids relying on where the delete leaves the
    // table; the loop ends when no first row is left.
    while (tabla.first()) {
        registra(tabla);
        tabla.deleteRecord();
    }
}

}  // namespace

CatalogosEmpresa LeeCatalogosEmpresa(CursorVaro& cursor) {
    CatalogosEmpresa c;
    c.lineas = leeEntidad(cursor, cat::linea::kEntidad, cat::linea::kLargo);
    c.monedas = leeEntidad(cursor, cat::moneda::kEntidad, cat::moneda::kLargo);
    c.conceptos = leeEntidad(cursor, cat::concepto::kEntidad, cat::concepto::kLargo);
    c.vendedores = leeEntidad(cursor, sa::mapeo::vendedor::kEntidad, sa::mapeo::vendedor::kLargo);
    c.esquemas = leeEntidad(cursor, cat::esquema::kEntidad, cat::esquema::kLargo);
    return c;
}

QStringList ReemplazaCatalogos(sa::tabledb::Database& tienda, const CatalogosEmpresa& nuevos) {
    QStringList avisos;
    sa::tabledb::Transaction transaccion(tienda);
    changelog::TdtmBitacora bitacora(tienda);
    bitacora.AbreBitacoras();

    Table lineas(tienda, QStringLiteral("LINEAS"));
    Table monedas(tienda, QStringLiteral("MONEDAS"));
    Table conceptos(tienda, QStringLiteral("CONCCXC"));
    Table vendedores(tienda, QStringLiteral("VENDEDORES"));
    Table esquemas(tienda, QStringLiteral("ESQIMPUESTOS"));

    const char baja = changelog::Movimiento::Baja;
    const char alta = changelog::Movimiento::Alta;
    // All five tables are emptied before anything is added, so a key both companies use is logged
    // '-' and then '+', and ends as present.
    vacia(lineas, [&](Table& t) {
        bitacora.RegistraLinea(t.field(QStringLiteral("CLV_LIN")).asString().trimmed(), baja);
    });
    vacia(monedas, [&](Table& t) {
        bitacora.RegistraMoneda(t.field(QStringLiteral("NUM_MONED")).asString().trimmed(), baja);
    });
    vacia(conceptos, [&](Table& t) {
        bitacora.RegistraConcCxc(static_cast<int>(t.field(QStringLiteral("NUM_CPTO")).asInteger()),
                                 baja);
    });
    // These two logs are marked for the whole table, not by key, so the callback only has to
    // remember that some row was deleted.
    bool vendedoresBorrados = false;
    vacia(vendedores, [&](Table&) { vendedoresBorrados = true; });
    bool esquemasBorrados = false;
    vacia(esquemas, [&](Table&) { esquemasBorrados = true; });

    // Only a record the mapper reports as added gets its '+' entry, while the warning below
    // depends on whether the ERP gave records at all.
    for (const std::string& r : nuevos.lineas)
        if (cat::AgregaLinea(lineas, r))
            bitacora.RegistraLinea(cat::ClaveLinea(r), alta);
    if (nuevos.lineas.empty())
        avisos << QString::fromUtf8(catalogos::kSinLineas);

    for (const std::string& r : nuevos.monedas)
        if (cat::AgregaMoneda(monedas, r))
            bitacora.RegistraMoneda(cat::ClaveMoneda(r), alta);
    if (nuevos.monedas.empty())
        avisos << QString::fromUtf8(catalogos::kSinMonedas);

    for (const std::string& r : nuevos.conceptos)
        if (cat::AgregaConceptoCxC(conceptos, r))
            bitacora.RegistraConcCxc(cat::ClaveConcepto(r), alta);
    if (nuevos.conceptos.empty())
        avisos << QString::fromUtf8(catalogos::kSinConceptos);
    // Looked up after the new concepts are in, so a company that brings its own -1 does not get a
    // second one.
    if (!conceptos.findKey({catalogos::kConceptoNinguno})) {
        conceptos.append();
        conceptos.setValue(QStringLiteral("NUM_CPTO"), catalogos::kConceptoNinguno);
        conceptos.setValue(QStringLiteral("DESCR"), QStringLiteral("Ninguno"));
        conceptos.setValue(QStringLiteral("TIPO"), QStringLiteral("A"));
        conceptos.setValue(QStringLiteral("CON_REFER"), QStringLiteral("S"));
        conceptos.post();
        // Logged like the others: the old "Ninguno" was logged as deleted above, and
        // the web store must not lose it.
        bitacora.RegistraConcCxc(catalogos::kConceptoNinguno, alta);
    }

    for (const std::string& r : nuevos.vendedores)
        sa::mapeo::AgregaVendedor(vendedores, r.c_str());
    // Old rows gone are reason enough to mark the log: with 3 old sellers and 0 new ones it is
    // marked, with none on either side it is not.
    if (vendedoresBorrados || !nuevos.vendedores.empty())
        bitacora.RegistraVendedores();
    if (nuevos.vendedores.empty())
        avisos << QString::fromUtf8(catalogos::kSinVendedores);

    for (const std::string& r : nuevos.esquemas)
        cat::AgregaEsquemaImpuestos(esquemas, r);
    if (esquemasBorrados || !nuevos.esquemas.empty())
        bitacora.RegistraEsqImpuestos();
    if (nuevos.esquemas.empty())
        avisos << QString::fromUtf8(catalogos::kSinEsquemas);

    transaccion.commit();
    return avisos;
}

}  // namespace sa::storeadmin
