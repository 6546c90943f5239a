/*
 * Lists the store's sellers, copies the ERP's sellers into the store and looks up the mail texts,
 * over tables opened on first use and kept for the life of the object. The import has two stages:
 * one reaches the ERP from the data in the store's row, the other walks a cursor and appends.
 * Failures while connecting or walking are shown in a box, and the caller gets a count.
 */
#include "vendedores/VendedoresData.h"

#include "changelog/MBitacora.h"
#include "erpversion/Varo25.h"
#include "interfaz/Interfaz.h"
#include "mapeo/Varo25.h"
#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "posteo/DatosTienda.h"
#include "posteo/RegistrosVaro.h"
#include "settings/StoreAdminIni.h"
#include "tabledb/TableDb.h"

namespace sa::storeadmin {

using sa::tabledb::Table;
namespace ui = sa::ui;

namespace {

QString texto(Table& t, const char* campo) {
    return t.field(QLatin1String(campo)).asString();
}

}  // namespace

bool FuenteInterfaz::Abre() {
    m_erp.CierraArchivo();
    m_erp.setArchivo(entidad::Vendedores);
    return m_erp.AbreArchivo();
}

const char* FuenteInterfaz::Registro() {
    return m_erp.LeeRegistro();
}

bool FuenteInterfaz::Siguiente() {
    return m_erp.Siguiente();
}

void FuenteInterfaz::Cierra() {
    m_erp.CierraArchivo();
}

// A missing version counts as 25 and text that is no number as 0, so both refuse the import, as do
// settings that cannot be read.
bool ImportacionPermitida(const QString& carpetaPrograma) {
    try {
        const StoreAdminIni ini(carpetaPrograma);
        return !ini.BufferVaro25() && ini.VersionReal(QStringLiteral("25")).trimmed().toInt() >= 30;
    } catch (const std::exception&) {
        return false;
    }
}

VendedoresData::VendedoresData(sa::tabledb::Database& registro, sa::tabledb::Database& tienda,
                               int numTienda, QString carpetaPrograma)
    : m_registro(registro),
      m_tienda(tienda),
      m_numTienda(numTienda),
      m_carpetaPrograma(std::move(carpetaPrograma)) {}

VendedoresData::~VendedoresData() = default;

// Reopens a table found closed. Each Table lives behind a unique_ptr, so references handed out
// earlier stay valid when the vector grows. TIENDAS comes from the register database, other names
// from the store's.
Table& VendedoresData::tabla(const char* nombre) {
    const QString n = QLatin1String(nombre);
    for (auto& [clave, t] : m_tablas)
        if (clave == n) {
            if (!t->isOpen())
                t->open();
            return *t;
        }
    sa::tabledb::Database& bd = n == QLatin1String("TIENDAS") ? m_registro : m_tienda;
    m_tablas.emplace_back(n, std::make_unique<Table>(bd, n));
    Table& t = *m_tablas.back().second;
    t.open();
    return t;
}

std::vector<FilaVendedor> VendedoresData::Lista() {
    Table& v = tabla("VENDEDORES");
    // The table is shared with the import, so the filter is cleared and the rows reread before
    // walking it.
    v.clearFilter();
    v.refresh();
    std::vector<FilaVendedor> filas;
    for (bool hay = v.first(); hay; hay = v.next())
        filas.push_back({texto(v, "CVE_VEND"), texto(v, "NOMBRE"), texto(v, "CORREO")});
    return filas;
}

int VendedoresData::Importa(FuenteVendedores& fuente) {
    Table& v = tabla("VENDEDORES");
    v.clearFilter();
    v.refresh();
    // Counted on the table: the mapper also answers true for a deleted seller it
    // skips.
    const auto antes = v.recordCount();
    // With 10 rows before and 12 after the reread, the answer is 2.
    auto agregados = [&] {
        v.refresh();
        return static_cast<int>(v.recordCount() - antes);
    };
    auto marcaBitacora = [&] {
        changelog::TdtmBitacora bitacora(m_tienda);
        bitacora.tblVendedores().open();
        bitacora.RegistraVendedores();
    };
    try {
        // False means no records, not a failure: the log stays unmarked.
        if (!fuente.Abre()) {
            fuente.Cierra();
            ui::showWarning(QString::fromUtf8(vendedores::kSinRegistros));
            return 0;
        }
        // Opening already stands on the first record, so it is read before advancing.
        do
            sa::mapeo::AgregaVendedor(v, fuente.Registro());
        while (fuente.Siguiente());
        fuente.Cierra();
        marcaBitacora();
    } catch (const std::exception& e) {
        // The failure may have come before the close above. An error in this second close is
        // swallowed, so that the first one is shown.
        try {
            fuente.Cierra();
        } catch (const std::exception&) {
        }
        // The sellers added before the failure stay: the web store must hear of them.
        if (agregados() > 0) {
            try {
                marcaBitacora();
            } catch (const std::exception& e2) {
                // Goes only to the program's log, leaving the box to the import's own error.
                qWarning("Bitácora de vendedores sin marcar: %s", e2.what());
            }
        }
        ui::showError(ui::boxText(e));
    }
    return agregados();
}

int VendedoresData::Importa() {
    TInterfaz* erp = nullptr;
    try {
        Table& tiendas = tabla("TIENDAS");
        tiendas.refresh();
        const TiendaVaro t = LeeTiendaVaro(tiendas, m_numTienda);
        erp = &AseguraInterfaz(t.empresa, t.dirExeVaro, t.dirBdVaro);
        // The throw lands in the catch below, so a missing connection and a failed lookup end in
        // the same box; the cause goes to the program's log.
        if (!erp->Conectado())
            throw InterfazError(interfaz::kSinConexion);
    } catch (const std::exception& e) {
        qWarning("Sin conexión para importar vendedores: %s", e.what());
        ui::showError(QString::fromUtf8(interfaz::kSinConexion));
        return 0;
    }
    FuenteInterfaz fuente(*erp);
    return Importa(fuente);
}

QString VendedoresData::CorreoTienda() {
    Table& t = tabla("TIENDAS");
    t.refresh();
    return t.findKey({m_numTienda}) ? texto(t, "CORREO").trimmed() : QString();
}

QString VendedoresData::CuerpoCorreo() {
    Table& conf = tabla("CONFIGURACION");
    conf.refresh();
    // Only the first configuration row is read; an empty table gives an empty text.
    return conf.first() ? texto(conf, "CORREOVENDEDORES") : QString();
}

}  // namespace sa::storeadmin
