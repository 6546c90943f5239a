/*
 * Tests the connection through which report queries read a store: what it offers, what it refuses
 * and where it stops. A fixture first writes a small store through an ordinary connection, which
 * closes before a test opens its ReportSource on the same folder. Queries then go through Ejecuta,
 * which either returns a table or throws. Where a write was attempted, a separate connection
 * checks afterwards that the store is unchanged. The later tests give a source small limits and
 * expect it to go on working after a stop.
 */
#include "reportes/ReportSource.h"
#include "tabledb/TableDb.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace sa::storeadmin;
using namespace sa::tabledb;

namespace {

// The first field becomes the primary key, so campos must not be empty.
TableDef tabla(const QString& nombre, const QList<FieldDef>& campos) {
    TableDef d;
    d.name = nombre;
    d.fields = campos;
    IndexDef primario;
    primario.fields = {campos[0].name};
    primario.options.primary = true;
    d.indexes = {primario};
    return d;
}

// A store with a few products, a customer with a password, and a users table that
// reports must never see.
class ReadOnlyReportSource : public ::testing::Test {
protected:
    void SetUp() override {
        // Local to this function, so the writing connection is closed before any test opens the
        // store for reading.
        Database db(sesion, carpeta, Database::Mode::OpenOrCreate);
        db.createTables({tabla(QStringLiteral("PRODUCTOS"),
                               {{QStringLiteral("CVE_PRODUCTO"), FieldType::String, 16},
                                {QStringLiteral("DESCRIP_CORT"), FieldType::String, 60},
                                {QStringLiteral("PRECIO"), FieldType::Currency, 0},
                                {QStringLiteral("IMP_TOT1"), FieldType::Currency, 0},
                                {QStringLiteral("SUSPENDIDO"), FieldType::Boolean, 0}}),
                         tabla(QStringLiteral("CLIENTES"),
                               {{QStringLiteral("CVE_CLIENTE"), FieldType::String, 5},
                                {QStringLiteral("NOMBRE"), FieldType::String, 60},
                                {QStringLiteral("CONTRASENA"), FieldType::String, 16}}),
                         tabla(QStringLiteral("Usuarios"),
                               {{QStringLiteral("CVE_USUARIO"), FieldType::String, 5},
                                {QStringLiteral("CLAVE"), FieldType::String, 60}})});
        Table p(db, QStringLiteral("PRODUCTOS"));
        p.open();
        // Gives P1 to P3 at 10.25, 20.50 and 30.75, with only P2 suspended, so the middle row
        // differs from its neighbours in each value that is set.
        for (int i = 1; i <= 3; ++i) {
            p.append();
            p.setValue(QStringLiteral("CVE_PRODUCTO"), QStringLiteral("P%1").arg(i));
            p.setValue(QStringLiteral("DESCRIP_CORT"), QStringLiteral("Producto %1").arg(i));
            p.setValue(QStringLiteral("PRECIO"), 10.25 * i);
            p.setValue(QStringLiteral("SUSPENDIDO"), i == 2);
            p.post();
        }
        Table c(db, QStringLiteral("CLIENTES"));
        c.open();
        c.append();
        c.setValue(QStringLiteral("CVE_CLIENTE"), QStringLiteral("C1"));
        c.setValue(QStringLiteral("NOMBRE"), QStringLiteral("Ana"));
        // This text and the CLAVE value below are the ones revela searches for; change them
        // together with it.
        c.setValue(QStringLiteral("CONTRASENA"), QStringLiteral("secreta"));
        c.post();
        Table u(db, QStringLiteral("Usuarios"));
        u.open();
        u.append();
        u.setValue(QStringLiteral("CVE_USUARIO"), QStringLiteral("000"));
        u.setValue(QStringLiteral("CLAVE"), QStringLiteral("hash-de-ana"));
        u.post();
        // Views a store may hold: neither may carry what its tables keep from reports.
        Query(db, QStringLiteral("CREATE VIEW V_USR AS SELECT * FROM Usuarios")).exec();
        // The password column appears here as PISTA, so a check that looks only at the names in a
        // query or its result would let it through.
        Query(db, QStringLiteral("CREATE VIEW V_CLI AS SELECT NOMBRE, CONTRASENA AS PISTA "
                                 "FROM CLIENTES"))
            .exec();
    }

    // Whether a query's rows hold the customer's password or the user's hash; a refused
    // query holds nothing.
    static bool revela(ReportSource& fuente, const QString& sql) {
        // A refusal, a dropped column and a row without the two texts all count as not revealed;
        // callers care about the outcome, not about which defence gave it.
        ReportTable t;
        try {
            t = fuente.Ejecuta(sql);
        } catch (const ReportQueryError&) {
            return false;
        }
        // Looks for the texts inside each cell of each row, so a value joined to other text is
        // found too.
        for (const QVariantList& fila : t.filas)
            for (const QVariant& v : fila)
                if (v.toString().contains(QLatin1String("secreta")) ||
                    v.toString().contains(QLatin1String("hash-de-ana")))
                    return true;
        return false;
    }

    long long productos() {
        // Opens its own connection, so the count comes from the stored data and not from the state
        // of the source under test.
        Database db(sesion, carpeta);
        Query q(db, QStringLiteral("SELECT COUNT(*) AS N FROM PRODUCTOS"));
        q.open();
        return q.field(0).asInteger();
    }

    // The folder path is taken from dir, so dir must stay declared before it.
    sa::test::TempDir dir{"tienda"};
    QString carpeta = QString::fromStdString(dir.path().string());
    Session sesion{QStringLiteral("Prueba")};
};

}  // namespace

TEST_F(ReadOnlyReportSource, TheDesignerOffersNeitherTheUsersTableNorPasswordColumns) {
    ReportSource fuente(carpeta);
    const QStringList tablas = fuente.TablasDisponibles();
    EXPECT_TRUE(tablas.contains(QStringLiteral("PRODUCTOS")));
    EXPECT_TRUE(tablas.contains(QStringLiteral("CLIENTES")));
    // Exactly one entry, so a table found by more than one route must not be listed twice.
    EXPECT_EQ(tablas.count(QStringLiteral("PRODUCTOS")), 1);
    EXPECT_FALSE(tablas.contains(QStringLiteral("Usuarios"), Qt::CaseInsensitive));
    // Asking for the hidden table by name gives an empty list, not an exception.
    EXPECT_TRUE(fuente.CamposDisponibles(QStringLiteral("Usuarios")).isEmpty());
    QStringList campos;
    for (const OfferedField& f : fuente.CamposDisponibles(QStringLiteral("CLIENTES")))
        campos << f.nombre;
    EXPECT_EQ(campos, (QStringList{QStringLiteral("CVE_CLIENTE"), QStringLiteral("NOMBRE")}));
    QStringList etiquetas;
    for (const OfferedField& f : fuente.CamposDisponibles(QStringLiteral("PRODUCTOS")))
        etiquetas << f.etiqueta;
    // Fields carry a readable label beside their name: IMP_TOT1 is offered as IEPS, and the raw
    // name must not appear as a label.
    EXPECT_TRUE(etiquetas.contains(QStringLiteral("IEPS")));
    EXPECT_FALSE(etiquetas.contains(QStringLiteral("IMP_TOT1")));
}

TEST_F(ReadOnlyReportSource, AQueryReadsTheStoreWithValuesOfTheirTypes) {
    ReportSource fuente(carpeta);
    const ReportTable t = fuente.Ejecuta(QStringLiteral(
        "SELECT CVE_PRODUCTO, PRECIO, SUSPENDIDO FROM PRODUCTOS ORDER BY CVE_PRODUCTO"));
    EXPECT_EQ(t.columnas, (QStringList{QStringLiteral("CVE_PRODUCTO"), QStringLiteral("PRECIO"),
                                       QStringLiteral("SUSPENDIDO")}));
    ASSERT_EQ(t.filas.size(), 3);
    EXPECT_EQ(t.filas[1][0].toString(), QStringLiteral("P2"));
    // Row 1 is P2 because of the ORDER BY, so the price is 10.25 * 2 = 20.5.
    EXPECT_DOUBLE_EQ(t.filas[1][1].toDouble(), 20.5);
    // SQLite has no boolean storage type, so the bool has to come from the column's declared type;
    // a plain integer would print as a number instead of Sí or No.
    EXPECT_EQ(t.filas[1][2].metaType().id(), QMetaType::Bool);
    EXPECT_TRUE(t.filas[1][2].toBool());
}

TEST_F(ReadOnlyReportSource, QueriesNamingTheUsersTableOrAPasswordAreRefused) {
    ReportSource fuente(carpeta);
    // The names come in other cases, in double quotes, in brackets, and in a WHERE clause whose
    // column is never returned. The last entry, only blanks, is refused as no query at all.
    for (const char* sql : {"SELECT * FROM Usuarios", "select CLAVE from \"usuarios\"",
                            "SELECT CONTRASENA FROM CLIENTES", "SELECT [contrasena] FROM CLIENTES",
                            "SELECT NOMBRE FROM CLIENTES WHERE Contrasena = 'x'", "   "})
        EXPECT_THROW(fuente.Ejecuta(QString::fromUtf8(sql)), ReportQueryError) << sql;
    // A word inside a text or a comment is no name.
    EXPECT_NO_THROW(
        fuente.Ejecuta(QStringLiteral("SELECT 'Usuarios' AS T FROM CLIENTES -- contrasena\n")));
}

TEST_F(ReadOnlyReportSource, PasswordColumnsOfAStarSelectAreDropped) {
    ReportSource fuente(carpeta);
    // The star names no forbidden column, so the query runs, and the password has to be removed
    // from its result.
    const ReportTable t = fuente.Ejecuta(QStringLiteral("SELECT * FROM CLIENTES"));
    EXPECT_EQ(t.columnas, (QStringList{QStringLiteral("CVE_CLIENTE"), QStringLiteral("NOMBRE")}));
    ASSERT_EQ(t.filas.size(), 1);
    // The cell must go along with its heading; otherwise cells and columnas would no longer line
    // up.
    EXPECT_EQ(t.filas[0].size(), 2);
}

TEST_F(ReadOnlyReportSource, TheConnectionRefusesEveryWrite) {
    ReportSource fuente(carpeta);
    // The WITH entry starts like a reading query and only later turns into a DELETE, so the first
    // word alone cannot decide.
    for (const char* sql :
         {"DELETE FROM PRODUCTOS", "UPDATE PRODUCTOS SET PRECIO = 0",
          "INSERT INTO PRODUCTOS (CVE_PRODUCTO) VALUES ('X')", "DROP TABLE PRODUCTOS",
          "CREATE TABLE OTRA (A INTEGER)", "WITH x AS (SELECT 1) DELETE FROM PRODUCTOS",
          "PRAGMA query_only = OFF"})
        EXPECT_THROW(fuente.Ejecuta(QString::fromUtf8(sql)), ReportQueryError) << sql;
    // The connection itself refuses, and query_only cannot be switched off through it.
    EXPECT_THROW(Query(fuente.database(), QStringLiteral("DELETE FROM PRODUCTOS")).exec(),
                 std::exception);
    EXPECT_THROW(Query(fuente.database(), QStringLiteral("PRAGMA query_only = OFF")).exec(),
                 std::exception);
    EXPECT_THROW(Query(fuente.database(), QStringLiteral("DELETE FROM PRODUCTOS")).exec(),
                 std::exception);
    EXPECT_EQ(productos(), 3);
    // Checked through a fresh connection, which would see the table if CREATE had reached the
    // file.
    Database db(sesion, carpeta);
    EXPECT_FALSE(db.tableExists(QStringLiteral("OTRA")));
}

TEST_F(ReadOnlyReportSource, NoQueryReadsAPasswordOrTheUsersTableUnderAnotherName) {
    ReportSource fuente(carpeta);
    // These take the forbidden data without naming it. A WITH list renames the columns by
    // position, and a UNION takes its headings from the first SELECT, so the password arrives as c
    // or as an unnamed third column. The constants 1, 2, 3 match the three columns of CLIENTES.
    // The views hide the table or the column behind a name of their own.
    for (const char* sql :
         {"WITH t(a, b, c) AS (SELECT * FROM CLIENTES) SELECT c FROM t",
          "SELECT 1, 2, 3 UNION ALL SELECT * FROM CLIENTES",
          "SELECT x.* FROM (SELECT 1, 2, 3 UNION ALL SELECT * FROM CLIENTES) AS x",
          "SELECT * FROM V_USR", "SELECT v.* FROM V_USR AS v",
          "SELECT c.NOMBRE, v.* FROM CLIENTES c JOIN V_USR v ON 1 = 1", "SELECT PISTA FROM V_CLI",
          "SELECT * FROM V_CLI"})
        EXPECT_FALSE(revela(fuente, QString::fromUtf8(sql))) << sql;
    // What such a query may read besides stays readable.
    const ReportTable t = fuente.Ejecuta(QStringLiteral("SELECT NOMBRE FROM V_CLI"));
    // Uses the same view whose PISTA must stay hidden, so a view is not refused as a whole for one
    // column.
    ASSERT_EQ(t.filas.size(), 1);
    EXPECT_EQ(t.filas[0][0].toString(), QStringLiteral("Ana"));
}

TEST_F(ReadOnlyReportSource, OnlyOneSelectRunsAndNothingButReading) {
    ReportSource fuente(carpeta);
    // Second statements are caught even after an empty one, as in ";;". The other entries are
    // single statements that would open another file, load code or write.
    for (const char* sql :
         {"SELECT 1 AS A; PRAGMA query_only = OFF", "SELECT 1 AS A; DELETE FROM PRODUCTOS",
          "SELECT 1 AS A;; SELECT 2", "ATTACH DATABASE 'otra.db' AS otra",
          "SELECT load_extension('libotra')",
          "WITH x AS (SELECT 1) INSERT INTO PRODUCTOS (CVE_PRODUCTO) SELECT 'X' FROM x"})
        EXPECT_THROW(fuente.Ejecuta(QString::fromUtf8(sql)), ReportQueryError) << sql;
    // A closing semicolon, blanks or a comment after it are no second statement.
    EXPECT_NO_THROW(fuente.Ejecuta(QStringLiteral("SELECT NOMBRE FROM CLIENTES; -- fin\n")));
    // Starting with WITH is no reason to refuse: this one only reads and ends by itself after 1, 2
    // and 3.
    EXPECT_NO_THROW(fuente.Ejecuta(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                       "i < 3) SELECT i FROM n")));
    EXPECT_EQ(productos(), 3);
}

// A report file's query is read-only but may be endless or huge: each stops at its
// bound with the box's text, and the connection serves the next report as before.
TEST_F(ReadOnlyReportSource, AQueryPastItsBoundsStopsAndTheNextReportRuns) {
    using namespace std::chrono_literals;
    // Has no WHERE, so the counter never ends; each case appends the SELECT that decides which
    // bound is met first.
    const QString sinFin =
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) ");
    // Returns a single row, so the row bound can never stop it; the time bound has to act while
    // SQLite is still counting.
    QString cruce = QStringLiteral("SELECT COUNT(*) FROM PRODUCTOS p0");
    for (int i = 1; i < 24; ++i)
        cruce += QStringLiteral(", PRODUCTOS p%1").arg(i);  // 3^24 rows
    // Each case makes one bound tight and leaves the others wide or at their defaults, so the text
    // tells which one acted. The big values add up to 100 * 100000 bytes, about 10 MB, against 1
    // MB. The three blobs of 30 MB need 90 MB within one row, past the 64 MB heap bound. The last
    // case keeps about 25 MB apart with a wide heap bound but only 2 MB of temporary space.
    const struct {
        const char* nombre;
        QString sql;
        // Filled by position: rows, time, bytes of result, SQLite memory, temporary space.
        ReportLimits limites;
        const char* texto;
    } casos[] = {
        {"endless rows",
         sinFin + QStringLiteral("SELECT i FROM n"),
         {50, 60s},
         "Su consulta devuelve más de 50 renglones."},
        {"endless count",
         sinFin + QStringLiteral("SELECT COUNT(*) FROM n"),
         {1000, 50ms},
         "Su consulta tardó más de 0.05 segundos."},
        {"cross join", cruce, {1000, 50ms}, "Su consulta tardó más de 0.05 segundos."},
        {"big values",
         sinFin + QStringLiteral("SELECT randomblob(100000) FROM n LIMIT 100"),
         {1000, 60s, 1 << 20},
         "Su consulta devuelve más datos de los que un reporte puede mostrar."},
        {"SQLite's working memory",
         sinFin + QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT i || randomblob(200) "
                                 "FROM (SELECT i FROM n LIMIT 30000))"),
         {1000, 60s, 1 << 20, 1 << 20},
         "Su consulta necesita más memoria de la que un reporte puede usar."},
        {"values past SQLite's heap bound in one step",
         QStringLiteral("SELECT randomblob(30000000), randomblob(30000000), randomblob(30000000)"),
         {1000, 60s, qint64(1) << 30, 64 << 20},
         "Su consulta necesita más memoria de la que un reporte puede usar."},
        {"SQLite's temporary files",
         sinFin + QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT i || randomblob(250) "
                                 "FROM (SELECT i FROM n LIMIT 100000))"),
         {1000, 60s, qint64(1) << 30, 256 << 20, 2 << 20},
         "Su consulta necesita más espacio temporal del que un reporte puede usar."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        ReportSource fuente(carpeta, c.limites);
        try {
            fuente.Ejecuta(c.sql);
            // Records the failure without leaving the test, so the query after it and the
            // remaining cases still run.
            ADD_FAILURE() << "no stop";
        } catch (const ReportLimitError& e) {
            EXPECT_EQ(QString::fromStdString(e.what()),
                      QStringLiteral("No es posible visualizar el reporte.\r\n") +
                          QString::fromUtf8(c.texto));
        }
        // Runs on the very source that was just stopped and under the same limits, so a timer or
        // counter left over from the stopped query would show here.
        const ReportTable t = fuente.Ejecuta(QStringLiteral("SELECT CVE_PRODUCTO FROM PRODUCTOS"));
        EXPECT_EQ(t.filas.size(), 3);
    }
    // A value that doubles until it is huge fails as soon as it is longer than a value
    // may be, long before it fills the memory.
    ReportSource fuente(carpeta);
    // Lengths go 1, 2, 4 and so on; the thirtieth doubling would already pass a thousand million
    // characters.
    EXPECT_THROW(fuente.Ejecuta(QStringLiteral(
                     "WITH RECURSIVE s(t) AS (SELECT 'x' UNION ALL SELECT t || t FROM s) "
                     "SELECT length(t) FROM s")),
                 ReportQueryError);
    EXPECT_EQ(fuente.Ejecuta(QStringLiteral("SELECT CVE_PRODUCTO FROM PRODUCTOS")).filas.size(), 3);
    // Exactly as many rows as allowed are no stop.
    ReportSource justa(carpeta, {3, 60s});
    // Three rows against a bound of 3: the stop belongs to the row after the last one allowed, not
    // to reaching the number.
    EXPECT_EQ(justa.Ejecuta(QStringLiteral("SELECT CVE_PRODUCTO FROM PRODUCTOS")).filas.size(), 3);
}

// What a report's query sorts or keeps apart (DISTINCT here: some 25 MB of rows that it
// reduces to a count) goes to temporary files beyond a small cache, not into SQLite's
// heap, which every connection of the program shares.
TEST_F(ReadOnlyReportSource, AQuerySortingMuchKeepsItOutOfTheHeap) {
    ReportSource fuente(carpeta);
    // The baseline is subtracted later, because SQLite's counter covers all connections of the
    // process, including what this one already holds.
    const long long antes = sqlite3_memory_used();
    // A nonzero argument resets the peak to the current use, so earlier tests do not count; the
    // call with 0 further down only reads it.
    sqlite3_memory_highwater(1);
    const ReportTable t = fuente.Ejecuta(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
        "SELECT COUNT(*) AS N FROM (SELECT DISTINCT i || randomblob(250) FROM n)"));
    ASSERT_EQ(t.filas.size(), 1);
    // The full count shows that all rows went through the sort, so the low peak is not due to a
    // query cut short.
    EXPECT_EQ(t.filas[0][0].toLongLong(), 100000);
    // 12 << 20 is about 12.6 million bytes, roughly half of what the rows take, so holding them
    // all in the heap would fail here.
    EXPECT_LT(sqlite3_memory_highwater(0) - antes, 12 << 20);
}

// A query's text is bounded before anything reads it: past the bound it is refused,
// whatever it holds (a comment here, that would run).
TEST_F(ReadOnlyReportSource, AQueryTextPastItsBoundIsRefusedBeforeItRuns) {
    ReportSource fuente(carpeta);
    QString consulta = QStringLiteral("SELECT CVE_PRODUCTO FROM PRODUCTOS --");
    // The query ends in "--", so the filler is a comment and changes only the length, bringing it
    // to 1000 below the bound.
    consulta += QString(kMaxLargoConsulta - 1000 - consulta.size(), u'x');
    EXPECT_EQ(fuente.Ejecuta(consulta).filas.size(), 3);
    // Adding 1001 puts the text exactly one character past the bound, though the SQL itself is the
    // same as the one that just ran.
    consulta += QString(1001, u'x');
    try {
        fuente.Ejecuta(consulta);
        ADD_FAILURE() << "ran";
    } catch (const ReportQueryError& e) {
        // The message is checked because other refusals throw the same type; only this text shows
        // that the length was the reason.
        EXPECT_NE(std::string(e.what()).find("longer than 1000000"), std::string::npos);
    }
}
