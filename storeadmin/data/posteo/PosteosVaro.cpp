#include "posteo/PosteosVaro.h"

#include "tabledb/TableDb.h"

namespace sa::storeadmin {

using sa::tabledb::Table;

namespace {
const QString kTabla = QStringLiteral("POSTEOSVARO");
const QString kDocumento = QStringLiteral("DOCUMENTO");

// A store made before the mark recorded the document has the table without that
// column: the first posting adds it, keeping the rows (a mark left behind by a station
// of that time then has no document, and only the contents decide its adoption).
void aseguraDocumento(sa::tabledb::Database& tienda) {
    sa::tabledb::TableDef def = tienda.tableDef(kTabla);
    for (const auto& campo : def.fields)
        if (campo.name.compare(kDocumento, Qt::CaseInsensitive) == 0)
            return;
    def.fields.push_back({kDocumento, sa::tabledb::FieldType::String, 30});
    tienda.restructureTable(def);
}
}  // namespace

TPosteosVaro::TPosteosVaro(sa::tabledb::Database& tienda, const QString& tipo, const QString& clave)
    : m_tienda(tienda), m_tipo(tipo), m_clave(clave) {}

std::optional<PosteoPendiente> TPosteosVaro::Pendiente() {
    Table t(m_tienda, kTabla);
    t.open();
    if (!t.findKey({m_tipo, m_clave}))
        return std::nullopt;
    return PosteoPendiente{
        t.field(QStringLiteral("INICIO")).asDateTime(),
        t.hasField(kDocumento) ? t.field(kDocumento).asString().trimmed() : QString()};
}

void TPosteosVaro::Inicia(const QString& documento) {
    aseguraDocumento(m_tienda);
    sa::tabledb::Transaction tx(m_tienda);
    Table t(m_tienda, kTabla);
    t.open();
    if (t.findKey({m_tipo, m_clave}))
        t.deleteRecord();
    t.append();
    t.setValue(QStringLiteral("TIPO"), m_tipo);
    t.setValue(QStringLiteral("CLAVE"), m_clave);
    t.field(QStringLiteral("INICIO")).setDateTime(QDateTime::currentDateTime());
    t.setValue(kDocumento, documento);
    t.post();
    tx.commit();
}

void TPosteosVaro::Anota(const QString& documento) {
    sa::tabledb::Transaction tx(m_tienda);
    Table t(m_tienda, kTabla);
    t.open();
    if (!t.findKey({m_tipo, m_clave}))
        throw sa::tabledb::Error(sa::tabledb::ErrorCode::InvalidState,
                                 QStringLiteral("no posting begun for ") + m_tipo + u' ' + m_clave);
    t.edit();
    t.setValue(kDocumento, documento);
    t.post();
    tx.commit();
}

void TPosteosVaro::Termina() {
    Table t(m_tienda, kTabla);
    t.open();
    if (t.findKey({m_tipo, m_clave}))
        t.deleteRecord();
}

void TPosteosVaro::Descarta() {
    sa::tabledb::Transaction tx(m_tienda);
    Termina();
    tx.commit();
}

std::function<void()>& TrasEscrituraErp() {
    static std::function<void()> aviso;
    return aviso;
}

std::function<void()>& AntesDeEscrituraErp() {
    static std::function<void()> aviso;
    return aviso;
}

}  // namespace sa::storeadmin
