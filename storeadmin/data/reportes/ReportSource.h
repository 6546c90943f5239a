#pragma once
// ReportSource: the read-only connection that user reports and the report designer
// read the open store through, and what the designer offers of it.
//
// The connection opens the store's database file read-only (no locks are taken and
// SQLite is told query_only as well), so a report's query, whatever its text, can
// only read: a statement that would write fails and the store stays as it was. On
// top of that the connection's authorizer lets a statement do nothing but read
// (no ATTACH, no PRAGMA but the table database's schema queries, no load_extension).
//
// Two things never reach a report: the users table (`Usuarios`, which holds the
// access keys and password hashes) and password columns (a column whose name holds
// "CONTRASENA" or "PASSWORD", in any case). The designer does not offer them; a query
// that names them is refused before it runs (ReportQueryError), and the columns of a
// "SELECT *" that are password columns are dropped from the result. Names are not
// enough (a view, a common table expression's column list or a compound SELECT
// renames a column), so the authorizer, which sees the real table and column behind
// each value, refuses any read of the users table and reads a password column as
// empty. A query that does not begin with SELECT or WITH, or that holds a second
// statement after a semicolon, is refused before it runs as well.
//
// A report's run is bounded, so that no report file freezes or exhausts the program:
// its query may return at most ReportLimits::filas rows and run at most
// ReportLimits::tiempo (SQLite's progress handler interrupts it), no text or blob it
// makes or reads may be longer than kMaxBytesValor, and its rows may hold at most
// ReportLimits::bytes of values. Its text is checked first: a query longer than
// kMaxLargoConsulta characters is refused before anything reads it (SQLite takes no
// longer statement either). SQLite's own working memory is bounded as well: the
// connection keeps its temporary tables and sorts (DISTINCT, ORDER BY, subqueries) in
// files of the temporary folder beyond a small cache, which may hold at most
// ReportLimits::temporal together (tabledb's TemporaryStoreBound), and SQLite's heap may
// grow by at most ReportLimits::memoria during the run (its hard heap limit, tabledb's
// EngineHeapBound: an allocation past it fails the query). A run past a bound
// stops with ReportLimitError, whose text says which; the connection stays usable for
// the next report.
//
// The designer's tables are the ones the report designer offers, in its order, as
// far as the store has them; a field keeps its name, except the display labels
// "IEPS" for IMP_TOT1 and "IVA" for IMP_TOT2.

#include "error/Error.h"
#include "tabledb/Database.h"
#include "tabledb/Definitions.h"
#include "tabledb/Session.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <chrono>

namespace sa::storeadmin {

// A query a report may not run, or one the database refused.
class ReportQueryError : public sa::Error {
public:
    using sa::Error::Error;
};

// A report's query stopped at one of its bounds; the text (the system's Spanish)
// says which, as the box shows it.
class ReportLimitError : public sa::UserError {
public:
    using sa::UserError::UserError;
};

// How far a report's query may go (StoreAdminIni's report settings give them).
struct ReportLimits {
    int filas = 100000;
    std::chrono::milliseconds tiempo = std::chrono::seconds(30);
    qint64 bytes = qint64(256) << 20;     // the values of all rows, as held in memory
    qint64 memoria = qint64(256) << 20;   // what SQLite's heap may grow by during the run
    qint64 temporal = qint64(512) << 20;  // what its temporary files may hold together
};
inline constexpr int kMaxBytesValor = 32 << 20;
inline constexpr qsizetype kMaxLargoConsulta = 1000000;

// The rows of a report's query: values as the report formats them (texts, qint64,
// double for money and decimal numbers, QDate, bool; an empty field is a null QVariant).
struct ReportTable {
    QStringList columnas;
    QList<sa::tabledb::FieldType> tipos;
    QList<QVariantList> filas;
    int columna(const QString& nombre) const;  // -1 when missing; case does not matter
};

struct OfferedField {
    QString nombre;    // the field's name
    QString etiqueta;  // what the designer shows
    sa::tabledb::FieldType tipo = sa::tabledb::FieldType::Unknown;
};

class ReportSource {
public:
    // The tables the designer offers, in its order (names as the designer lists them).
    static const QStringList& TablasDesigner();
    // Whether a table or a column is kept from reports.
    static bool TablaReservada(const QString& tabla);
    static bool CampoReservado(const QString& campo);
    // The display label of a field ("IEPS" for IMP_TOT1, "IVA" for IMP_TOT2).
    static QString EtiquetaCampo(const QString& campo);
    // Throws ReportQueryError when `consulta` names the users table or a password
    // column, does not begin with SELECT or WITH, or holds more than one statement.
    static void VerificaConsulta(const QString& consulta);

    // Opens the database of the store in `carpetaTienda` read-only; throws the table
    // database's error when it cannot be opened.
    explicit ReportSource(const QString& carpetaTienda, ReportLimits limites = {});
    ~ReportSource();
    ReportSource(const ReportSource&) = delete;
    ReportSource& operator=(const ReportSource&) = delete;

    // The designer's tables that the store has, as the store names them.
    QStringList TablasDisponibles() const;
    // The fields of a table the designer offers (no password columns); empty for a
    // reserved or missing table.
    QList<OfferedField> CamposDisponibles(const QString& tabla) const;

    // Runs a report's query; ReportQueryError when it is refused or fails,
    // ReportLimitError when it goes past its bounds.
    ReportTable Ejecuta(const QString& consulta);

    sa::tabledb::Database& database() { return m_db; }

private:
    sa::tabledb::Session m_session;
    sa::tabledb::Database m_db;
    ReportLimits m_limites;
};

}  // namespace sa::storeadmin
