/*
 * Keeps the marks of postings begun and not finished, one row per kind and store key in
 * POSTEOSVARO. Inicia and Anota commit at once, so what they record outlives a station that stops
 * during the ERP write. Termina leaves the commit to its caller, and Descarta wraps it in a
 * transaction for when there is no store result to record.
 */
#include "posteo/PosteosVaro.h"

#include "tabledb/TableDb.h"

namespace sa::storeadmin {

using sa::tabledb::Table;

namespace {
const QString kTabla = QStringLiteral("POSTEOSVARO");
const QString kDocumento = QStringLiteral("DOCUMENTO");
const QString kRegistros = QStringLiteral("REGISTROS");

// A store made before the mark recorded the document or the ERP file's count has the
// table without those columns: the first posting adds them, keeping the rows (a mark
// left behind by a station of that time then lacks them, and what it has decides its
// adoption, as it did then).
void aseguraColumnas(sa::tabledb::Database& tienda) {
    sa::tabledb::TableDef def = tienda.tableDef(kTabla);
    auto tiene = [&def](const QString& nombre) {
        for (const auto& campo : def.fields)
            if (campo.name.compare(nombre, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    // With both columns present the table is left alone, so the restructuring happens once per
    // store at most.
    const bool documento = tiene(kDocumento), registros = tiene(kRegistros);
    if (documento && registros)
        return;
    if (!documento)
        def.fields.push_back({kDocumento, sa::tabledb::FieldType::String, 30});
    if (!registros)
        def.fields.push_back({kRegistros, sa::tabledb::FieldType::Integer, 0});
    tienda.restructureTable(def);
}

// No count is stored as null and not as 0, because 0 is a real count: that of an empty ERP file.
void escribeRegistros(Table& t, std::optional<std::int32_t> registros) {
    if (registros)
        t.field(kRegistros).setInteger(*registros);
    else
        t.field(kRegistros).clear();
}
}  // namespace

TPosteosVaro::TPosteosVaro(sa::tabledb::Database& tienda, const QString& tipo, const QString& clave)
    : m_tienda(tienda), m_tipo(tipo), m_clave(clave) {}

std::optional<PosteoPendiente> TPosteosVaro::Pendiente() {
    Table t(m_tienda, kTabla);
    t.open();
    if (!t.findKey({m_tipo, m_clave}))
        return std::nullopt;
    // Reading does not add the columns, so a table that still lacks them gives an empty document
    // and no count.
    PosteoPendiente p{t.field(QStringLiteral("INICIO")).asDateTime(),
                      t.hasField(kDocumento) ? t.field(kDocumento).asString().trimmed() : QString(),
                      {}};
    if (t.hasField(kRegistros) && !t.field(kRegistros).isNull())
        p.registros = static_cast<std::int32_t>(t.field(kRegistros).asInteger());
    return p;
}

void TPosteosVaro::Inicia(const QString& documento, std::optional<std::int32_t> registros) {
    // Done before the transaction opens; the row written below needs both columns.
    aseguraColumnas(m_tienda);
    sa::tabledb::Transaction tx(m_tienda);
    Table t(m_tienda, kTabla);
    t.open();
    // The old row is deleted and the new one added in one transaction, so a failure between the
    // two does not lose the earlier mark.
    if (t.findKey({m_tipo, m_clave}))
        t.deleteRecord();
    t.append();
    t.setValue(QStringLiteral("TIPO"), m_tipo);
    t.setValue(QStringLiteral("CLAVE"), m_clave);
    t.field(QStringLiteral("INICIO")).setDateTime(QDateTime::currentDateTime());
    t.setValue(kDocumento, documento);
    escribeRegistros(t, registros);
    t.post();
    tx.commit();
}

void TPosteosVaro::Anota(const QString& documento, std::optional<std::int32_t> registros) {
    sa::tabledb::Transaction tx(m_tienda);
    Table t(m_tienda, kTabla);
    t.open();
    // Inicia must have run first. It also guarantees the columns written here, which are not
    // checked again.
    if (!t.findKey({m_tipo, m_clave}))
        throw sa::tabledb::Error(sa::tabledb::ErrorCode::InvalidState,
                                 QStringLiteral("no posting begun for ") + m_tipo + u' ' + m_clave);
    t.edit();
    t.setValue(kDocumento, documento);
    escribeRegistros(t, registros);
    t.post();
    tx.commit();
}

void TPosteosVaro::Termina() {
    Table t(m_tienda, kTabla);
    t.open();
    // A missing row is accepted, so Descarta can also follow an Inicia that failed.
    if (t.findKey({m_tipo, m_clave}))
        t.deleteRecord();
}

void TPosteosVaro::Descarta() {
    sa::tabledb::Transaction tx(m_tienda);
    Termina();
    tx.commit();
}

// Returns a reference so that a test can assign the function. It starts empty, and calling an
// empty std::function throws, so callers test it first.
std::function<void()>& TrasEscrituraErp() {
    static std::function<void()> aviso;
    return aviso;
}

std::function<void()>& AntesDeEscrituraErp() {
    static std::function<void()> aviso;
    return aviso;
}

}  // namespace sa::storeadmin
