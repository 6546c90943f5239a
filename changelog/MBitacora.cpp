#include "changelog/MBitacora.h"

#include "changelog/Consolidacion.h"
#include "changelog/MBitacoraTables.h"

#include <QDateTime>

#include <optional>

namespace sa::changelog {

using tabledb::Table;
using tabledb::TableState;
using tabledb::Transaction;

namespace {

const char* const kNombres[kBitacoras] = {
    "BPRODUCTOS", "BCATEGORIAS", "BPOLITICAS",  "BMONEDAS",      "BLINEAS",
    "BPEDIDOS",   "BCLIENTES",   "BCCRUZADAS",  "BPCRUZADOS",    "BSUBCATEGORIAS",
    "BCONCCXC",   "BPAGOS",      "BZONAS",      "BENVIOS",       "BTINFOPAGOS",
    "BZONADEF",   "BVISITANTES", "BVENDEDORES", "BESQIMPUESTOS", "BPARTIDAS",
};

// A field of the logs, found by name once and then by its position, which is checked
// by name on each use: the position found in one log may not hold in the next.
class Campo {
public:
    explicit Campo(const char* name) : m_name(QLatin1String(name)) {}
    tabledb::Field operator()(Table& bitacora) {
        if (m_index >= 0 && m_index < bitacora.fieldCount()) {
            tabledb::Field field = bitacora.field(m_index);
            if (field.name() == m_name)
                return field;
        }
        tabledb::Field field = bitacora.field(m_name);
        m_index = field.index();
        return field;
    }

private:
    QString m_name;
    int m_index = -1;
};

// The local time of a write. Turning the clock into local time costs more than a
// merge's lookup, so the result is kept for the millisecond it stands for.
QDateTime ahora() {
    thread_local qint64 millisecond = -1;
    thread_local QDateTime local;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now != millisecond) {
        millisecond = now;
        local = QDateTime::fromMSecsSinceEpoch(now);
    }
    return local;
}

// The time of a write that keeps or replaces the entry pending for a key: now, and in
// any case later than the pending entry's own time. The transmission clears an entry
// it sent only while the entry still holds the time it packaged, so an entry merged
// after packaging must never keep that time, not even within one millisecond (the
// stored times have no finer grain) nor when the pending time lies ahead of the clock.
QDateTime despuesDe(const QDateTime& pendiente) {
    const QDateTime ahoraMismo = ahora();
    if (pendiente.isValid() && ahoraMismo <= pendiente)
        return pendiente.addMSecs(1);
    return ahoraMismo;
}

QString movimientoTexto(char movimiento) {
    static const QString alta = QStringLiteral("+"), baja = QStringLiteral("-"),
                         cambio = QStringLiteral("*"), precio = QStringLiteral("$");
    switch (movimiento) {
        case Movimiento::Alta:
            return alta;
        case Movimiento::Baja:
            return baja;
        case Movimiento::Cambio:
            return cambio;
        case Movimiento::Precio:
            return precio;
        default:
            return QString(QChar::fromLatin1(movimiento));
    }
}

// A row in edit or insert that a failure interrupted is given up, so that its lock
// is released and the next move does not post it.
void abandona(Table& bitacora) noexcept {
    try {
        if (bitacora.isOpen() &&
            (bitacora.state() == TableState::Edit || bitacora.state() == TableState::Insert))
            bitacora.cancel();
    } catch (...) {
    }
}

// One merge, one transaction, unless the rebuild's batch transaction already covers
// it. With no transaction open it begins one before the lookup, so that two stations
// merging the same key leave one entry. Inside the caller's transaction the lookup is
// already kept from other stations (the caller holds the write lock), and a step that
// makes one write needs no level of its own: a write that fails leaves nothing. A step
// that deletes and then appends (replace) first takes a level of its own (a savepoint
// inside the caller's), so that a failure between its writes takes the delete back; so
// does every merge into a log in cached updates, whose copy follows its levels.
// Uncommitted, it rolls its level back and gives up the row it left in edit.
class MergeTransaction {
public:
    MergeTransaction(Table& bitacora, bool enLote) : m_bitacora(bitacora), m_enLote(enLote) {
        if (!enLote && (!bitacora.database().inTransaction() || bitacora.cachedUpdates()))
            m_transaction.emplace(bitacora.database());
    }
    ~MergeTransaction() {
        if (!m_done)
            abandona(m_bitacora);
    }
    MergeTransaction(const MergeTransaction&) = delete;
    MergeTransaction& operator=(const MergeTransaction&) = delete;
    // Before a step that writes twice.
    void dosEscrituras() {
        if (!m_enLote && !m_transaction)
            m_transaction.emplace(m_bitacora.database());
    }
    void commit() {
        if (m_transaction)
            m_transaction->commit();
        m_done = true;
    }

private:
    Table& m_bitacora;
    bool m_enLote;
    std::optional<Transaction> m_transaction;
    bool m_done = false;
};

// Positions the log on the entry pending for `clave` (primary index values).
bool buscaPendiente(Table& bitacora, const QVariantList& clave) {
    const tabledb::IndexDef* primary = bitacora.definition().primaryIndex();
    if (primary && (!bitacora.indexName().isEmpty() || bitacora.indexFields() != primary->fields))
        bitacora.setIndexName(QString());
    return bitacora.findKey(clave);
}

// The pending entry stays as it is under a new time (despuesDe), so that a
// transmission that packaged it before this merge leaves it for the next package. The
// rebuild does not renew: it logs rows that did not change, and an entry it finds
// pending is sent or kept as it was.
void renueva(Table& bitacora, tabledb::Field ultimaAct, const QDateTime& version) {
    bitacora.edit();
    ultimaAct.setDateTime(version);
    bitacora.post();
}

}  // namespace

struct TdtmBitacora::Campos {
    Campo cveProducto{"CVE_PRODUCTO"};
    Campo cveCategoria{"CVE_CATEGORIA"};
    Campo movimiento{"MOVIMIENTO"};
    Campo ultimaAct{"ULTIMAACT"};
    Campo imagen{"IMAGEN"};
    Campo precio{"PRECIO"};
    Campo producto{"PRODUCTO"};
};

QString nombreBitacora(Bitacora bitacora) {
    return QString::fromLatin1(kNombres[static_cast<int>(bitacora)]);
}

TdtmBitacora::Tables::Tables(tabledb::Database& store) : database(&store) {
    for (int i = 0; i < kBitacoras; ++i)
        tables[static_cast<std::size_t>(i)] =
            std::make_unique<Table>(store, nombreBitacora(static_cast<Bitacora>(i)));
}

TdtmBitacora::Tables::~Tables() = default;

void TdtmBitacora::Tables::closeAll() {
    for (auto& table : tables)
        table->close();
}

TdtmBitacora::TdtmBitacora() : m_campos(std::make_unique<Campos>()) {}

TdtmBitacora::TdtmBitacora(tabledb::Database& store) : TdtmBitacora() {
    bind(store);
}

TdtmBitacora::~TdtmBitacora() = default;

void TdtmBitacora::bind(tabledb::Database& store) {
    unbind();
    m_tables = std::make_unique<Tables>(store);
    m_current = m_tables.get();
}

void TdtmBitacora::unbind() {
    if (m_tables)
        m_tables->closeAll();
    m_current = nullptr;
    m_tables.reset();
}

bool TdtmBitacora::isBound() const {
    return m_current != nullptr;
}

TdtmBitacora::Tables& TdtmBitacora::tables() {
    if (!m_current)
        throw BitacoraError(QStringLiteral("the change log is not bound to a store database"));
    return *m_current;
}

Table& TdtmBitacora::tabla(Bitacora bitacora) {
    return *tables().tables[static_cast<std::size_t>(bitacora)];
}

void TdtmBitacora::AbreBitacoras() {
    for (int i = 0; i < kBitacoras; ++i)
        if (static_cast<Bitacora>(i) != Bitacora::Partidas)
            tabla(static_cast<Bitacora>(i)).open();
}

void TdtmBitacora::CierraBitacoras() {
    if (m_current)
        m_current->closeAll();
}

// --- writers -------------------------------------------------------------------------

void TdtmBitacora::RegistraProducto(const QString& producto, char movimiento, bool imagen) {
    ConsolidaMovProducto(0, producto, imagen, movimiento);
}

void TdtmBitacora::RegistraProductoCategoria(int categoria, const QString& producto,
                                             char movimiento) {
    ConsolidaMovProducto(categoria, producto, true, movimiento);
}

void TdtmBitacora::RegistraCategoria(int categoria, char movimiento, bool imagen) {
    m_imagenCategoria = imagen;
    try {
        ConsolidaMovimiento(tblCategoria(), QString::number(categoria), movimiento);
    } catch (...) {
        m_imagenCategoria = false;
        throw;
    }
    m_imagenCategoria = false;
}

void TdtmBitacora::RegistraPedido(const QString& pedido, char movimiento) {
    ConsolidaMovimiento(tblPedido(), pedido, movimiento);
}

void TdtmBitacora::RegistraCliente(const QString& cliente, char movimiento) {
    ConsolidaMovimiento(tblCliente(), cliente, movimiento);
}

void TdtmBitacora::RegistraVisitante(const QString& visitante, char movimiento) {
    ConsolidaMovimiento(tblVisitante(), visitante, movimiento);
}

void TdtmBitacora::RegistraMoneda(const QString& moneda, char movimiento) {
    ConsolidaMovimiento(tblMoneda(), moneda, movimiento);
}

void TdtmBitacora::RegistraLinea(const QString& linea, char movimiento) {
    ConsolidaMovimiento(tblLinea(), linea, movimiento);
}

void TdtmBitacora::RegistraSubcategoria(int grupo, char movimiento) {
    ConsolidaMovimiento(tblSubcategoria(), QString::number(grupo), movimiento);
}

void TdtmBitacora::RegistraConcCxc(int concepto, char movimiento) {
    ConsolidaMovimiento(tblConccxc(), QString::number(concepto), movimiento);
}

void TdtmBitacora::RegistraZona(const QString& zona, char movimiento) {
    ConsolidaMovimiento(tblZona(), zona, movimiento);
}

void TdtmBitacora::RegistraZonaDef(const QString& definicion, char movimiento) {
    ConsolidaMovimiento(tblZonaDef(), definicion, movimiento);
}

void TdtmBitacora::RegistraInfoPago(const QString& tipoPago, char movimiento) {
    ConsolidaMovimiento(tblInfoPago(), tipoPago, movimiento);
}

void TdtmBitacora::RegistraEnvio(const QString& zona, const QString& tipoFlete, char movimiento) {
    ConsolidaMovEnvio(zona, tipoFlete, movimiento);
}

void TdtmBitacora::RegistraCCruzada(const QString& producto, int grupo, char movimiento,
                                    int categoria) {
    ConsolidaMovCCruzada(producto, grupo, movimiento, categoria);
}

void TdtmBitacora::RegistraPCruzado(const QString& producto, int grupo, char movimiento,
                                    const QString& pcruzado, int pcategoria) {
    ConsolidaMovPCruzado(producto, grupo, movimiento, pcruzado, pcategoria);
}

// --- whole-table logs ----------------------------------------------------------------

namespace {
// The single row of a whole-table log marked "send it all"; an empty log gets it.
// Inside one transaction, so that two stations marking an empty log at once leave
// one row.
void marcaTabla(Table& bitacora, bool enLote) {
    MergeTransaction paso(bitacora, enLote);
    const bool hayFila = bitacora.first();
    tabledb::Field ultimaAct = bitacora.field(QStringLiteral("ULTIMAACT"));
    const QDateTime version = despuesDe(hayFila ? ultimaAct.asDateTime() : QDateTime());
    bitacora.edit();  // on an empty table this starts the row
    bitacora.field(QStringLiteral("MOVIMIENTO")).setBoolean(true);
    ultimaAct.setDateTime(version);
    bitacora.post();
    paso.commit();
}
}  // namespace

void TdtmBitacora::RegistraPoliticas() {
    marcaTabla(tblPolitica(), m_inBatch);
}

void TdtmBitacora::RegistraPagos() {
    marcaTabla(tblPagos(), m_inBatch);
}

void TdtmBitacora::RegistraVendedores() {
    marcaTabla(tblVendedores(), m_inBatch);
}

void TdtmBitacora::RegistraEsqImpuestos() {
    marcaTabla(tblEsqimpuestos(), m_inBatch);
}

void TdtmBitacora::RegistraPartidas() {
    marcaTabla(tblPartidas(), m_inBatch);
}

// --- merges --------------------------------------------------------------------------

void TdtmBitacora::ConsolidaMovimiento(Table& bitacora, const QString& clave, char movimiento) {
    if (reglas::consolidaMovimiento(reglas::Pendiente::Ninguno, movimiento).paso ==
        reglas::Paso::Nada)
        return;  // not a movement of this log: nothing to look up
    MergeTransaction paso(bitacora, m_inBatch);
    reglas::Pendiente pendiente = reglas::Pendiente::Ninguno;
    QDateTime version;  // the time of what the merge leaves for a pending key
    if (buscaPendiente(bitacora, {clave})) {
        pendiente = reglas::pendiente(m_campos->movimiento(bitacora).asString());
        version = despuesDe(m_campos->ultimaAct(bitacora).asDateTime());
    }
    const reglas::Regla regla = reglas::consolidaMovimiento(pendiente, movimiento);
    switch (regla.paso) {
        case reglas::Paso::Agrega:
            GrabaMovimiento(bitacora, clave, regla.movimiento);
            break;
        case reglas::Paso::Borra:
            bitacora.deleteRecord();
            break;
        case reglas::Paso::Reemplaza:
            paso.dosEscrituras();
            bitacora.deleteRecord();
            GrabaMovimiento(bitacora, clave, regla.movimiento, version);
            break;
        case reglas::Paso::Nada:
            if (pendiente != reglas::Pendiente::Ninguno && !m_inBatch)
                renueva(bitacora, m_campos->ultimaAct(bitacora), version);
            break;
        default:
            break;
    }
    paso.commit();
}

void TdtmBitacora::ConsolidaMovProducto(int categoria, const QString& producto, bool imagen,
                                        char movimiento) {
    bool esProducto = categoria == 0;
    if (reglas::esAltaDeProducto(movimiento)) {
        movimiento = Movimiento::Alta;
        esProducto = true;
    }
    if (reglas::consolidaMovProducto(reglas::PendienteProducto::Ninguno, movimiento).paso ==
        reglas::Paso::Nada)
        return;
    Table& bitacora = tblProducto();
    MergeTransaction paso(bitacora, m_inBatch);
    reglas::PendienteProducto pendiente = reglas::PendienteProducto::Ninguno;
    QDateTime version;  // the time of what the merge leaves for a pending key
    if (buscaPendiente(bitacora, {producto, categoria})) {
        pendiente = reglas::pendienteProducto(m_campos->movimiento(bitacora).asString(),
                                              m_campos->producto(bitacora).asBoolean());
        version = despuesDe(m_campos->ultimaAct(bitacora).asDateTime());
    }
    const reglas::Regla regla = reglas::consolidaMovProducto(pendiente, movimiento);
    switch (regla.paso) {
        case reglas::Paso::Agrega:
            GrabaMovProducto(categoria, producto, imagen, esProducto, regla.movimiento);
            break;
        case reglas::Paso::Borra:
            bitacora.deleteRecord();
            break;
        case reglas::Paso::ReemplazaConImagen:
            if (categoria != 0)
                imagen = m_campos->imagen(bitacora).asBoolean();
            [[fallthrough]];
        case reglas::Paso::Reemplaza:
            paso.dosEscrituras();
            bitacora.deleteRecord();
            GrabaMovProducto(categoria, producto, imagen, esProducto, regla.movimiento, version);
            break;
        case reglas::Paso::MarcaPrecio:
            bitacora.edit();
            m_campos->precio(bitacora).setBoolean(true);
            m_campos->ultimaAct(bitacora).setDateTime(version);
            bitacora.post();
            break;
        case reglas::Paso::CambiaMovimiento:
            bitacora.edit();
            m_campos->movimiento(bitacora).setString(movimientoTexto(regla.movimiento));
            m_campos->ultimaAct(bitacora).setDateTime(version);
            bitacora.post();
            break;
        case reglas::Paso::Nada:
            if (pendiente != reglas::PendienteProducto::Ninguno && !m_inBatch)
                renueva(bitacora, m_campos->ultimaAct(bitacora), version);
            break;
    }
    paso.commit();
}

namespace {
// The merge shared by the shipment and cross-sell logs; `graba` appends a row.
template <typename Graba>
void consolidaCompuesta(Table& bitacora, const QVariantList& clave, char movimiento, bool enLote,
                        Graba graba) {
    if (reglas::consolidaMovEnvio(reglas::Pendiente::Ninguno, movimiento).paso ==
        reglas::Paso::Nada)
        return;
    MergeTransaction paso(bitacora, enLote);
    reglas::Pendiente pendiente = reglas::Pendiente::Ninguno;
    QDateTime version;  // the time of what the merge leaves for a pending key
    if (buscaPendiente(bitacora, clave)) {
        pendiente = reglas::pendiente(bitacora.field(QStringLiteral("MOVIMIENTO")).asString());
        version = despuesDe(bitacora.field(QStringLiteral("ULTIMAACT")).asDateTime());
    }
    const reglas::Regla regla = reglas::consolidaMovEnvio(pendiente, movimiento);
    switch (regla.paso) {
        case reglas::Paso::Agrega:
            graba(regla.movimiento, QDateTime());
            break;
        case reglas::Paso::Borra:
            bitacora.deleteRecord();
            break;
        case reglas::Paso::Reemplaza:
            paso.dosEscrituras();
            bitacora.deleteRecord();
            graba(regla.movimiento, version);
            break;
        case reglas::Paso::Nada:
            if (pendiente != reglas::Pendiente::Ninguno && !enLote)
                renueva(bitacora, bitacora.field(QStringLiteral("ULTIMAACT")), version);
            break;
        default:
            break;
    }
    paso.commit();
}
}  // namespace

void TdtmBitacora::ConsolidaMovEnvio(const QString& zona, const QString& tipoFlete,
                                     char movimiento) {
    consolidaCompuesta(tblEnvio(), {zona, tipoFlete}, movimiento, m_inBatch,
                       [&](char m, const QDateTime& t) { GrabaMovEnvio(zona, tipoFlete, m, t); });
}

void TdtmBitacora::ConsolidaMovCCruzada(const QString& producto, int grupo, char movimiento,
                                        int categoria) {
    consolidaCompuesta(
        tblCcruzada(), {producto, grupo, categoria}, movimiento, m_inBatch,
        [&](char m, const QDateTime& t) { GrabaMovCCruzada(producto, grupo, m, categoria, t); });
}

void TdtmBitacora::ConsolidaMovPCruzado(const QString& producto, int grupo, char movimiento,
                                        const QString& pcruzado, int pcategoria) {
    consolidaCompuesta(tblPcruzado(), {producto, grupo, pcategoria, pcruzado}, movimiento,
                       m_inBatch, [&](char m, const QDateTime& t) {
                           GrabaMovPCruzado(producto, grupo, m, pcruzado, pcategoria, t);
                       });
}

// --- row writers ---------------------------------------------------------------------

void TdtmBitacora::GrabaMovProducto(int categoria, const QString& producto, bool imagen,
                                    bool esProducto, char movimiento, const QDateTime& ultimaAct) {
    Table& bitacora = tblProducto();
    try {
        bitacora.append();
        m_campos->cveProducto(bitacora).setString(producto);
        m_campos->cveCategoria(bitacora).setInteger(categoria);
        m_campos->movimiento(bitacora).setString(movimientoTexto(movimiento));
        if (movimiento == Movimiento::Cambio || movimiento == Movimiento::Precio)
            m_campos->precio(bitacora).setBoolean(true);
        m_campos->producto(bitacora).setBoolean(esProducto);
        m_campos->ultimaAct(bitacora).setDateTime(ultimaAct.isValid() ? ultimaAct : ahora());
        m_campos->imagen(bitacora).setBoolean(imagen);
        bitacora.post();
    } catch (const std::exception& e) {
        abandona(bitacora);
        throw BitacoraError(QStringLiteral("Error en el producto %1 de la categoría %2")
                                .arg(producto)
                                .arg(categoria),
                            QString::fromUtf8(e.what()));
    }
}

void TdtmBitacora::GrabaMovimiento(Table& bitacora, const QString& clave, char movimiento,
                                   const QDateTime& ultimaAct) {
    try {
        bitacora.append();
        bitacora.field(0).setString(clave);
        m_campos->movimiento(bitacora).setString(movimientoTexto(movimiento));
        m_campos->ultimaAct(bitacora).setDateTime(ultimaAct.isValid() ? ultimaAct : ahora());
        if (bitacora.name().compare(QLatin1String("BCATEGORIAS"), Qt::CaseInsensitive) == 0)
            m_campos->imagen(bitacora).setBoolean(m_imagenCategoria);
        bitacora.post();
    } catch (const std::exception& e) {
        abandona(bitacora);
        throw BitacoraError(
            QStringLiteral("Ocurrio un error al grabar el movimiento en la bitacora."),
            QString::fromUtf8(e.what()));
    }
}

namespace {
void grabaFilaCompuesta(Table& bitacora, const QList<std::pair<QString, QVariant>>& campos,
                        char movimiento, const QDateTime& ultimaAct) {
    try {
        bitacora.append();
        for (const auto& [nombre, valor] : campos)
            bitacora.field(nombre).setValue(valor);
        bitacora.field(QStringLiteral("ULTIMAACT"))
            .setDateTime(ultimaAct.isValid() ? ultimaAct : ahora());
        bitacora.field(QStringLiteral("MOVIMIENTO")).setString(movimientoTexto(movimiento));
        bitacora.post();
    } catch (...) {
        abandona(bitacora);
        throw;
    }
}
}  // namespace

void TdtmBitacora::GrabaMovCCruzada(const QString& producto, int grupo, char movimiento,
                                    int categoria, const QDateTime& ultimaAct) {
    grabaFilaCompuesta(tblCcruzada(),
                       {{QStringLiteral("CVE_PRODUCTO"), producto},
                        {QStringLiteral("CVE_SUBCATEGORIA"), grupo},
                        {QStringLiteral("CVE_CATEGORIA"), categoria}},
                       movimiento, ultimaAct);
}

void TdtmBitacora::GrabaMovPCruzado(const QString& producto, int grupo, char movimiento,
                                    const QString& pcruzado, int pcategoria,
                                    const QDateTime& ultimaAct) {
    grabaFilaCompuesta(tblPcruzado(),
                       {{QStringLiteral("CVE_PRODUCTO"), producto},
                        {QStringLiteral("CVE_SUBCATEGORIA"), grupo},
                        {QStringLiteral("CVE_PCATEGORIA"), pcategoria},
                        {QStringLiteral("CVE_PCRUZADO"), pcruzado}},
                       movimiento, ultimaAct);
}

void TdtmBitacora::GrabaMovEnvio(const QString& zona, const QString& tipoFlete, char movimiento,
                                 const QDateTime& ultimaAct) {
    grabaFilaCompuesta(
        tblEnvio(), {{QStringLiteral("CVE_ZONA"), zona}, {QStringLiteral("CVE_TFLETE"), tipoFlete}},
        movimiento, ultimaAct);
}

}  // namespace sa::changelog
