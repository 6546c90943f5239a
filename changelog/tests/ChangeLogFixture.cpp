/*
 * Builds a store database on disk for a test and reads or writes its log rows through tables of
 * its own, beside the log object under test. The constructor creates the store's tables first,
 * then the session, the database on it and the log on that database. Each helper call opens a
 * fresh table on that shared database. The start time noted at the end of construction lets
 * entry() tell rows stamped during the test from those seed() dates in 2001.
 */
#include "ChangeLogFixture.h"

#include <ostream>

using namespace sa::tabledb;

namespace changelog_test {

QString qpath(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

std::ostream& operator<<(std::ostream& out, const Entry& e) {
    return out << "{'" << e.movimiento << "' precio=" << e.precio << " producto=" << e.producto
               << " imagen=" << e.imagen << " fresh=" << e.fresh << "}";
}

QDateTime seededTime() {
    return QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6));
}

ChangeLogTest::ChangeLogTest() {
    createStoreTables(sa::test::sourceDir() / "data", folder);
    session = std::make_unique<Session>(QStringLiteral("Sesion15Tiendas"));
    db = std::make_unique<Database>(*session, qpath(folder));
    log = std::make_unique<sa::changelog::TdtmBitacora>(*db);
    log->AbreBitacoras();
    // ULTIMAACT keeps milliseconds; a second back covers any rounding.
    started = QDateTime::currentDateTime().addSecs(-1);
}

ChangeLogTest::~ChangeLogTest() {
    // The log holds on to the database, so it goes first; the session outlives both, as it is
    // destroyed with the members.
    log.reset();
    db.reset();
}

std::optional<Entry> ChangeLogTest::entry(const char* table, const QVariantList& key) {
    Table t(*db, QLatin1String(table));
    t.open();
    const bool keyed = t.definition().primaryIndex() != nullptr;
    // Without a primary index there is nothing to search by, so the key is ignored and an empty
    // table gives no entry.
    if (keyed ? !t.findKey(key) : !t.first())
        return std::nullopt;
    Entry e;
    // MOVIMIENTO is read as text in a keyed log but as a Boolean in a whole-table one.
    if (keyed)
        e.movimiento = t.field(QStringLiteral("MOVIMIENTO")).asString().toStdString();
    else
        e.movimiento = t.field(QStringLiteral("MOVIMIENTO")).asBoolean() ? "true" : "false";
    // Not every log has these three flags; one that is absent stays false in the entry.
    if (t.hasField(QStringLiteral("PRECIO")))
        e.precio = t.field(QStringLiteral("PRECIO")).asBoolean();
    if (t.hasField(QStringLiteral("PRODUCTO")))
        e.producto = t.field(QStringLiteral("PRODUCTO")).asBoolean();
    if (t.hasField(QStringLiteral("IMAGEN")))
        e.imagen = t.field(QStringLiteral("IMAGEN")).asBoolean();
    e.fresh = t.field(QStringLiteral("ULTIMAACT")).asDateTime() >= started;
    return e;
}

long long ChangeLogTest::count(const char* table) {
    Table t(*db, QLatin1String(table));
    t.open();
    return t.recordCount();
}

std::vector<std::string> ChangeLogTest::dump(bool withTime) {
    std::vector<std::string> rows;
    for (int i = 0; i < sa::changelog::kBitacoras; ++i) {
        const QString name = sa::changelog::nombreBitacora(static_cast<sa::changelog::Bitacora>(i));
        Table t(*db, name);
        t.open();
        if (!t.first())
            continue;
        do {
            QString row = name;
            for (int f = 0; f < t.fieldCount(); ++f) {
                Field field = t.field(f);
                // The time differs from run to run, so leaving it out lets two dumps be compared.
                if (field.name() == QLatin1String("ULTIMAACT") && !withTime)
                    continue;
                row += u'|';
                if (field.type() == FieldType::Boolean)
                    row += field.asBoolean() ? u'T' : u'F';
                else
                    row += field.asString();
            }
            rows.push_back(row.toStdString());
        } while (t.next());
    }
    return rows;
}

void ChangeLogTest::seed(const char* table, const QVariantList& key, const char* movimiento,
                         bool producto, bool precio, bool imagen) {
    Table t(*db, QLatin1String(table));
    t.open();
    const IndexDef* primary = t.definition().primaryIndex();
    t.append();
    // Key values are matched to the index fields by position, so the key must not hold more values
    // than the index has fields.
    for (qsizetype i = 0; i < key.size(); ++i)
        t.field(primary->fields[i]).setValue(key[i]);
    t.field(QStringLiteral("MOVIMIENTO")).setString(QLatin1String(movimiento));
    t.field(QStringLiteral("ULTIMAACT")).setDateTime(seededTime());
    // A flag the log has no field for is dropped without an error.
    if (t.hasField(QStringLiteral("PRODUCTO")))
        t.field(QStringLiteral("PRODUCTO")).setBoolean(producto);
    if (t.hasField(QStringLiteral("PRECIO")))
        t.field(QStringLiteral("PRECIO")).setBoolean(precio);
    if (t.hasField(QStringLiteral("IMAGEN")))
        t.field(QStringLiteral("IMAGEN")).setBoolean(imagen);
    t.post();
}

}  // namespace changelog_test
