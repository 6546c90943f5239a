#pragma once
// The change log of a store: every change to a table that the web store mirrors is
// followed by an entry in that table's log, so that the next transmission sends only
// what changed. StoreAdmin, ErpSync and WebSync each keep their own TdtmBitacora.
//
// Layout. The logs are tables of the store database, named "B" + the logged table's
// name, created from the data dictionary (DbCreate):
//   keyed logs         the key as text in the first column, MOVIMIENTO, ULTIMAACT
//                      (BCATEGORIAS also IMAGEN); one row per key (primary index)
//   BPRODUCTOS         key (CVE_PRODUCTO, CVE_CATEGORIA), category 0 being the product
//                      itself; MOVIMIENTO, PRECIO, PRODUCTO, ULTIMAACT, IMAGEN
//   BENVIOS, BCCRUZADAS, BPCRUZADOS   their composite keys, MOVIMIENTO, ULTIMAACT
//   whole-table logs   BPOLITICAS, BPAGOS, BVENDEDORES, BESQIMPUESTOS, BPARTIDAS: a
//                      single row whose MOVIMIENTO (Boolean) true means "send it all"
// MOVIMIENTO holds '+' added, '-' deleted, '*' changed, '$' price changed (product
// log only). ULTIMAACT is the local time of the write.
//
// Invariants. A key has at most one pending entry: each writer merges the new
// movement with the entry already pending for its key by the rules of
// Consolidacion.h, so that the web store receives the net effect. A whole-table log
// has at most one row. Each merge is one transaction on the log's database (a
// savepoint when the caller has one open): the lookup, the delete and the append
// happen together or not at all, so two stations logging the same key at once are
// serialised and neither duplicates nor loses an entry. A caller that wraps its own
// change and the log entry in one tabledb::Transaction gets both or neither: every
// failure of a merge is thrown, never swallowed.
//
// Binding. The twenty log tables are bound to one store database (bind) and opened
// with AbreBitacoras; a caller may use them directly (cached updates of a detail
// window, the price marking over BPRODUCTOS). The rebuild (ReconstruyeBitacoras)
// works on its own private session and its own set of log tables, and leaves the
// caller's binding and tables as they were.
//
// Versions. ULTIMAACT is the entry's version as well as its time: the transmission
// packages the pending entries and, once the package is published, clears each entry
// only while it still holds the time packaged. So every merge that finds an entry
// pending leaves for its key an entry with a later time than the pending one's (now,
// or a millisecond past it), also when the movement stays as it was ("*" on "*"): a
// change merged between packaging and publishing survives the send and goes in the
// next package. The same holds for the single row of a whole-table log. Packaging turns
// each '+' entry it packages into '*' under the same time: the web store replaces the
// row for either, and a deletion merged afterwards then leaves a '-' to send rather
// than dropping an addition the package is about to publish. The rebuild
// (ReconstruyeBitacoras) logs rows that did not change and leaves an entry it finds
// pending as it was, time included.
//
// The module shows nothing: it returns or throws, and the caller reports. A
// TdtmBitacora and the database it is bound to are used by one thread at a time.

#include "tabledb/TableDb.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <chrono>
#include <memory>
#include "error/Error.h"

#include <stdexcept>

namespace sa::changelog {

// Movement codes as the callers pass them.
namespace Movimiento {
inline constexpr char Alta = '+';
inline constexpr char Baja = '-';
inline constexpr char Cambio = '*';
inline constexpr char Precio = '$';
// '+' at the level of the whole product ('f' too), for the product writers.
inline constexpr char AltaProducto = 'F';
}  // namespace Movimiento

// A failure of the change log. message() is the text the caller shows; detail() says
// what the table database reported, when it was its failure.
class BitacoraError : public sa::UserError {
public:
    explicit BitacoraError(const QString& message, const QString& detail = QString())
        : sa::UserError(message.toStdString(), std::nullopt, detail.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// The logs, in the order of the module's table components.
enum class Bitacora {
    Producto,      // BPRODUCTOS
    Categoria,     // BCATEGORIAS
    Politica,      // BPOLITICAS
    Moneda,        // BMONEDAS
    Linea,         // BLINEAS
    Pedido,        // BPEDIDOS
    Cliente,       // BCLIENTES
    Ccruzada,      // BCCRUZADAS
    Pcruzado,      // BPCRUZADOS
    Subcategoria,  // BSUBCATEGORIAS
    Conccxc,       // BCONCCXC
    Pagos,         // BPAGOS
    Zona,          // BZONAS
    Envio,         // BENVIOS
    InfoPago,      // BTINFOPAGOS
    ZonaDef,       // BZONADEF
    Visitante,     // BVISITANTES
    Vendedores,    // BVENDEDORES
    Esqimpuestos,  // BESQIMPUESTOS
    Partidas,      // BPARTIDAS
};
inline constexpr int kBitacoras = 20;
// The log's table name ("BPRODUCTOS").
QString nombreBitacora(Bitacora bitacora);

// The folder of store `numeroTienda` (decimal): the folder its row of the stores
// registry in `carpetaRegistro` names (TIENDAS.DIR_LOCAL), whatever the case of its
// names on disk; <carpetaPrograma>tiendas/Tienda<n> when no registry is there or its
// row names no folder. Throws when the registry cannot be read or the folder does not
// exist.
QString CarpetaTienda(const QString& carpetaRegistro, const QString& numeroTienda,
                      const QString& carpetaPrograma);

// How the rebuild commits: a batch ends after `batchTime` (or `batchRows` rows, 0 for
// no limit), and the next one starts after `pause`, which gives another station's
// waiting writer the database between two batches.
struct RebuildBatches {
    std::chrono::milliseconds batchTime{100};
    int batchRows = 0;
    std::chrono::milliseconds pause{30};
};

class TdtmBitacora {
public:
    TdtmBitacora();
    explicit TdtmBitacora(tabledb::Database& store);
    ~TdtmBitacora();
    TdtmBitacora(const TdtmBitacora&) = delete;
    TdtmBitacora& operator=(const TdtmBitacora&) = delete;

    // Points the log tables at a store database (closing those open); they stay
    // closed until AbreBitacoras. unbind() closes and forgets them.
    void bind(tabledb::Database& store);
    void unbind();
    bool isBound() const;

    // Opens the nineteen logs other than BPARTIDAS; closes every log.
    void AbreBitacoras();
    void CierraBitacoras();

    // The table components (bound tables; throws BitacoraError when unbound).
    tabledb::Table& tabla(Bitacora bitacora);
    tabledb::Table& tblProducto() { return tabla(Bitacora::Producto); }
    tabledb::Table& tblCategoria() { return tabla(Bitacora::Categoria); }
    tabledb::Table& tblPolitica() { return tabla(Bitacora::Politica); }
    tabledb::Table& tblMoneda() { return tabla(Bitacora::Moneda); }
    tabledb::Table& tblLinea() { return tabla(Bitacora::Linea); }
    tabledb::Table& tblPedido() { return tabla(Bitacora::Pedido); }
    tabledb::Table& tblCliente() { return tabla(Bitacora::Cliente); }
    tabledb::Table& tblCcruzada() { return tabla(Bitacora::Ccruzada); }
    tabledb::Table& tblPcruzado() { return tabla(Bitacora::Pcruzado); }
    tabledb::Table& tblSubcategoria() { return tabla(Bitacora::Subcategoria); }
    tabledb::Table& tblConccxc() { return tabla(Bitacora::Conccxc); }
    tabledb::Table& tblPagos() { return tabla(Bitacora::Pagos); }
    tabledb::Table& tblZona() { return tabla(Bitacora::Zona); }
    tabledb::Table& tblEnvio() { return tabla(Bitacora::Envio); }
    tabledb::Table& tblInfoPago() { return tabla(Bitacora::InfoPago); }
    tabledb::Table& tblZonaDef() { return tabla(Bitacora::ZonaDef); }
    tabledb::Table& tblVisitante() { return tabla(Bitacora::Visitante); }
    tabledb::Table& tblVendedores() { return tabla(Bitacora::Vendedores); }
    tabledb::Table& tblEsqimpuestos() { return tabla(Bitacora::Esqimpuestos); }
    tabledb::Table& tblPartidas() { return tabla(Bitacora::Partidas); }

    // Writers: each merges `movimiento` into its log (Consolidacion.h). A movement
    // other than '+', '-', '*' ('$', 'F', 'f' for products) changes nothing.
    void RegistraProducto(const QString& producto, char movimiento, bool imagen);
    void RegistraProductoCategoria(int categoria, const QString& producto, char movimiento);
    void RegistraCategoria(int categoria, char movimiento, bool imagen);
    void RegistraPedido(const QString& pedido, char movimiento);
    void RegistraCliente(const QString& cliente, char movimiento);
    void RegistraVisitante(const QString& visitante, char movimiento);
    void RegistraMoneda(const QString& moneda, char movimiento);
    void RegistraLinea(const QString& linea, char movimiento);
    void RegistraSubcategoria(int grupo, char movimiento);
    void RegistraConcCxc(int concepto, char movimiento);
    void RegistraZona(const QString& zona, char movimiento);
    void RegistraZonaDef(const QString& definicion, char movimiento);
    void RegistraInfoPago(const QString& tipoPago, char movimiento);
    void RegistraEnvio(const QString& zona, const QString& tipoFlete, char movimiento);
    void RegistraCCruzada(const QString& producto, int grupo, char movimiento, int categoria);
    void RegistraPCruzado(const QString& producto, int grupo, char movimiento,
                          const QString& pcruzado, int pcategoria);

    // Whole-table logs: the table's single row marked to be sent, with the time.
    void RegistraPoliticas();
    void RegistraPagos();
    void RegistraVendedores();
    void RegistraEsqImpuestos();
    void RegistraPartidas();

    // The merges, on any keyed log of a store database (the order posting passes its
    // own BPEDIDOS), each in one transaction on that table's database.
    void ConsolidaMovimiento(tabledb::Table& bitacora, const QString& clave, char movimiento);
    void ConsolidaMovProducto(int categoria, const QString& producto, bool imagen, char movimiento);
    void ConsolidaMovEnvio(const QString& zona, const QString& tipoFlete, char movimiento);
    void ConsolidaMovCCruzada(const QString& producto, int grupo, char movimiento, int categoria);
    void ConsolidaMovPCruzado(const QString& producto, int grupo, char movimiento,
                              const QString& pcruzado, int pcategoria);

    // Row writers: append one row and post it, without merging (the merges call
    // them; a key that is pending already fails with the engine's key violation).
    // ULTIMAACT is `ultimaAct`, or the time of the write when it is null.
    // GrabaMovimiento fails with "Ocurrio un error al grabar el movimiento en la
    // bitacora.", GrabaMovProducto with "Error en el producto <key> de la categoría
    // <n>"; the others let the engine's error through.
    void GrabaMovProducto(int categoria, const QString& producto, bool imagen, bool esProducto,
                          char movimiento, const QDateTime& ultimaAct = QDateTime());
    void GrabaMovimiento(tabledb::Table& bitacora, const QString& clave, char movimiento,
                         const QDateTime& ultimaAct = QDateTime());
    void GrabaMovCCruzada(const QString& producto, int grupo, char movimiento, int categoria,
                          const QDateTime& ultimaAct = QDateTime());
    void GrabaMovPCruzado(const QString& producto, int grupo, char movimiento,
                          const QString& pcruzado, int pcategoria,
                          const QDateTime& ultimaAct = QDateTime());
    void GrabaMovEnvio(const QString& zona, const QString& tipoFlete, char movimiento,
                       const QDateTime& ultimaAct = QDateTime());

    // Logs every row of every mirrored table of store `numeroTienda` as an addition,
    // through the merges, in a private session over the store's folder as
    // CarpetaTienda finds it from the stores registry `carpetaRegistro` and StoreAdmin's
    // program folder `carpetaPrograma` (offset 2308 of the open-store record; "\"
    // separators and any case of the folder names are accepted). Commits in batches;
    // true when every table was walked, false on any failure (lastRebuildError()
    // says what failed). The caller's binding and tables are left as they were.
    bool ReconstruyeBitacoras(const QString& carpetaRegistro, const QString& numeroTienda,
                              const QString& carpetaPrograma);
    const QString& lastRebuildError() const { return m_rebuildError; }
    void setRebuildBatches(const RebuildBatches& batches) { m_batches = batches; }

    struct Tables;
    struct Rebuild;
    struct Campos;

private:
    Tables& tables();
    std::unique_ptr<Campos> m_campos;  // positions of the fields the writers set
    bool m_imagenCategoria = false;    // the image flag of the category being logged
    std::unique_ptr<Tables> m_tables;
    Tables* m_current = nullptr;  // the caller's tables, or the rebuild's own
    bool m_inBatch = false;       // merges run inside the rebuild's batch transaction
    RebuildBatches m_batches;
    QString m_rebuildError;
};

}  // namespace sa::changelog
