// Validity checks of fields: a value required, a minimum, a maximum and a default.
#include "TestTables.h"

#include <gtest/gtest.h>

using namespace tabledb_test;

namespace {

// Limits and default are passed as texts whatever the field's type; an empty text leaves that
// check or default out.
FieldDef campo(const char* nombre, FieldType tipo, int tamano, bool requerido, const char* minimo,
               const char* maximo, const char* defecto) {
    FieldDef f{QString::fromUtf8(nombre), tipo, tamano};
    f.required = requerido;
    f.minimum = QString::fromUtf8(minimo);
    f.maximum = QString::fromUtf8(maximo);
    f.defaultValue = QString::fromUtf8(defecto);
    return f;
}

// A table with checks on fields of many types, shared by the tests below. Each default lies within
// its own field's limits, such as 5 between 1 and 9 for NIVEL, so a row with only CLAVE filled in
// can be posted. NIVEL has to stay at position 1, where a test changes it by index.
TableDef revisada() {
    TableDef def;
    def.name = QStringLiteral("REVISADA");
    def.fields = {
        campo("CLAVE", FieldType::String, 8, true, "", "", ""),
        campo("NIVEL", FieldType::Smallint, 0, false, "1", "9", "5"),
        campo("NOMBRE", FieldType::String, 20, false, "B", "Y", "Nuevo 'uno'"),
        campo("MONTO", FieldType::Float, 0, false, "-2.5", "1000", "0.25"),
        campo("PRECIO", FieldType::Currency, 0, false, "0", "", ""),
        campo("ACTIVO", FieldType::Boolean, 0, false, "", "", "True"),
        campo("ALTA", FieldType::Date, 0, false, "2000-01-01", "", "CURRENT_DATE"),
        campo("HORA", FieldType::Time, 0, false, "08:00", "18:30:15.250", "09:15"),
        campo("MOMENTO", FieldType::DateTime, 0, false, "", "2030-12-31 23:59", ""),
        // A text that looks like a tag of a check, in a value and in a name.
        campo("x\" CONSTRAINT \"tdb$min$4e4956454c$32", FieldType::String, 40, false, "", "",
              "a' CONSTRAINT \"tdb$max$4e4956454c$30\" '"),
    };
    // The tests call findKey() with a single CLAVE value, so the key consists of this field alone.
    def.indexes = {IndexDef::fromText(QString(), QStringLiteral("CLAVE"), QStringLiteral("0"))};
    return def;
}

}  // namespace

TEST(ValidityChecks, ReadBackExactlyAsTheyWereCreatedAndKeptByRestructureAndExport) {
    Scratch s;
    const TableDef def = revisada();
    s.db->createTable(def);
    EXPECT_EQ(s.db->tableDef(def.name).fields, def.fields);

    // Only the maximum of NIVEL changes, from 9 to 7. Comparing all fields then shows both that
    // the new limit was taken and that the other checks survived.
    TableDef otra = def;
    otra.fields[1].maximum = QStringLiteral("7");
    s.db->restructureTable(otra);
    EXPECT_EQ(s.db->tableDef(def.name).fields, otra.fields);

    const QString archivo = s.folder + QStringLiteral("/revisada.dat");
    s.db->exportTable(def.name, archivo);
    // A second database that has never held the table, so the checks it reports can only have come
    // through the exported file.
    Scratch t;
    t.db->importTable(archivo);
    EXPECT_EQ(t.db->tableDef(def.name).fields, otra.fields);
}

TEST(ValidityChecks, AValueOutsideAFieldsChecksIsRefused) {
    // Limits are inclusive: 1 and 9 pass for NIVEL while 0 and 10 fail, and HORA accepts
    // 18:30:15.250 but not one millisecond more. Texts compare by order, so "Ana" falls before "B"
    // and "Zoe" after "Y". A required field refuses an empty text just as it refuses null.
    const struct {
        const char* campo;
        QVariant valor;
        bool aceptado;
    } casos[] = {
        {"NIVEL", 1, true},
        {"NIVEL", 9, true},
        {"NIVEL", 0, false},
        {"NIVEL", 10, false},
        {"NOMBRE", QStringLiteral("Beto"), true},
        {"NOMBRE", QStringLiteral("Ana"), false},
        {"NOMBRE", QStringLiteral("Zoe"), false},
        {"MONTO", -2.5, true},
        {"MONTO", -2.51, false},
        {"PRECIO", -0.01, false},
        {"ALTA", QDate(1999, 12, 31), false},
        {"HORA", QTime(7, 59), false},
        {"HORA", QTime(18, 30, 15, 250), true},
        {"HORA", QTime(18, 30, 15, 251), false},
        {"MOMENTO", QDateTime(QDate(2031, 1, 1), QTime(0, 0)), false},
        {"CLAVE", QVariant(), false},
        {"CLAVE", QString(), false},
    };
    Scratch s;
    s.db->createTable(revisada());
    Table t(*s.db, QStringLiteral("REVISADA"));
    t.open();
    int n = 0;
    for (const auto& c : casos) {
        t.append();
        // A new key for each row, K1, K2 and so on, keeps a duplicate key from being the reason
        // for a refusal. It is set before the tested value so that the CLAVE cases can overwrite
        // it.
        t.setValue(QStringLiteral("CLAVE"), QStringLiteral("K%1").arg(++n));
        t.field(QString::fromUtf8(c.campo)).setValue(c.valor);
        if (c.aceptado) {
            EXPECT_NO_THROW(t.post()) << c.campo << " " << c.valor.toString().toStdString();
        } else {
            try {
                t.post();
                ADD_FAILURE() << c.campo << " " << c.valor.toString().toStdString();
            } catch (const Error& e) {
                EXPECT_EQ(e.code(), ErrorCode::InvalidValue) << c.campo;
                // The refused row is still pending after the failed post; cancelling drops it
                // before the next append.
                t.cancel();
            }
        }
    }
}

// Row A leaves its other fields untouched and must receive the defaults; row B clears NIVEL, and
// posting must not put the 5 back.
TEST(ValidityChecks, ANewRowStartsWithTheDefaultsAndAClearedFieldStaysEmpty) {
    Scratch s;
    s.db->createTable(revisada());
    Table t(*s.db, QStringLiteral("REVISADA"));
    t.open();
    t.append();
    t.setValue(QStringLiteral("CLAVE"), QStringLiteral("A"));
    t.post();
    t.append();
    t.setValue(QStringLiteral("CLAVE"), QStringLiteral("B"));
    t.field(QStringLiteral("NIVEL")).clear();
    t.post();

    // Asserted, not just expected, because the reads below depend on standing on this row.
    ASSERT_TRUE(t.findKey({QStringLiteral("A")}));
    EXPECT_EQ(t.field(QStringLiteral("NIVEL")).asInteger(), 5);
    EXPECT_EQ(t.field(QStringLiteral("NOMBRE")).asString(), QStringLiteral("Nuevo 'uno'"));
    EXPECT_DOUBLE_EQ(t.field(QStringLiteral("MONTO")).asFloat(), 0.25);
    EXPECT_TRUE(t.field(QStringLiteral("ACTIVO")).asBoolean());
    EXPECT_EQ(t.field(QStringLiteral("ALTA")).asDate(), QDate::currentDate());
    EXPECT_EQ(t.field(QStringLiteral("HORA")).asTime(), QTime(9, 15));
    // A minimum without a default leaves the field null, and the null passes the check because the
    // field is not required.
    EXPECT_TRUE(t.field(QStringLiteral("PRECIO")).isNull());
    ASSERT_TRUE(t.findKey({QStringLiteral("B")}));
    EXPECT_TRUE(t.field(QStringLiteral("NIVEL")).isNull());
}

TEST(ValidityChecks, AValueThatDoesNotFitTheFieldIsRefusedAtCreation) {
    // Each field has one text its type cannot take: 1.5 is no whole number, and 31/12/2001 is not
    // in the year-first form. CURRENT_DATE is accepted as the default of a date in revisada(), but
    // not as a minimum nor for a time.
    const FieldDef casos[] = {
        campo("N", FieldType::Integer, 0, false, "uno", "", ""),
        campo("N", FieldType::Integer, 0, false, "", "1.5", ""),
        campo("N", FieldType::Memo, 0, false, "", "", "texto"),
        campo("N", FieldType::Date, 0, false, "CURRENT_DATE", "", ""),
        campo("N", FieldType::Date, 0, false, "", "", "31/12/2001"),
        campo("N", FieldType::Time, 0, false, "", "", "CURRENT_DATE"),
        campo("N", FieldType::Boolean, 0, false, "", "", "Si"),
        campo("N", FieldType::AutoInc, 0, false, "1", "", ""),
    };
    for (const FieldDef& f : casos) {
        // A fresh database for each case, since they all use the same table name and the last
        // check looks for it.
        Scratch s;
        try {
            s.db->createTable({QStringLiteral("MALA"), {f}, {}});
            ADD_FAILURE() << fieldTypeName(f.type).toStdString();
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), ErrorCode::NotSupported) << fieldTypeName(f.type).toStdString();
        }
        EXPECT_FALSE(s.db->tableExists(QStringLiteral("MALA")));
    }
}
