/*
 * Runs report queries against a store's database and lists what the designer may offer from it. A
 * query passes a check of its words, then executes on a connection whose column filter applies the
 * same reserved names to the real tables and columns. During execution, time, memory, temporary
 * space, row count and value size are limited, and each accepted row is copied into a ReportTable
 * that no longer depends on the connection. Failures leave as one of two error types: a refused or
 * failed query, or a limit reached.
 */
#include "reportes/ReportSource.h"

#include "tabledb/Errors.h"
#include "tabledb/Query.h"

#include <QDir>
#include <QElapsedTimer>
#include <QUuid>

namespace sa::storeadmin {

using sa::tabledb::FieldType;

namespace {

// The identifiers of an SQL text: bare words and quoted names ("x", [x], `x`);
// string literals and comments are skipped. `masDeUna` tells whether anything but
// blanks, comments and semicolons follows the first semicolon (a second statement).
QStringList identificadores(const QString& sql, bool& masDeUna) {
    QStringList out;
    masDeUna = false;
    bool terminada = false;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    // Reads from just after the opening mark at i up to fin and leaves i past the closing one.
    // Without a closing mark it takes the rest of the text, and the outer loop then ends.
    auto hasta = [&](QChar fin) {
        const qsizetype inicio = ++i;
        while (i < n && sql[i] != fin)
            ++i;
        const QString palabra = sql.mid(inicio, i - inicio);
        ++i;
        return palabra;
    };
    while (i < n) {
        const QChar c = sql[i];
        const bool comentario = (c == u'-' && i + 1 < n && sql[i + 1] == u'-') ||
                                (c == u'/' && i + 1 < n && sql[i + 1] == u'*');
        // Tested before the branches below, so whatever kind of token follows the semicolon
        // counts. "SELECT 1; -- fin" is still one statement, while "SELECT 1; SELECT 2" sets
        // masDeUna.
        if (terminada && !c.isSpace() && c != u';' && !comentario)
            masDeUna = true;
        if (c == u';') {
            terminada = true;
            ++i;
        } else if (c == u'\'') {
            // The literal's content is discarded, so a value such as 'Usuarios' in a comparison is
            // not taken for a table name. A doubled quote inside a literal reads as two adjacent
            // literals, with the same result.
            hasta(u'\'');
        } else if (c == u'"') {
            out << hasta(u'"');
        } else if (c == u'[') {
            out << hasta(u']');
        } else if (c == u'`') {
            out << hasta(u'`');
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype fin = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = fin < 0 ? n : fin + 2;
        } else if (c.isLetterOrNumber() || c == u'_') {
            // Keywords and numbers are collected too; the caller relies on the first entry being
            // the statement's leading keyword.
            const qsizetype inicio = i;
            while (i < n && (sql[i].isLetterOrNumber() || sql[i] == u'_'))
                ++i;
            out << sql.mid(inicio, i - inicio);
        } else {
            ++i;
        }
    }
    return out;
}

// Converts by the column's declared type, so that a column gives the same kind of value in each
// row, whatever its content. Null becomes an empty QVariant, which the formatter prints as an
// empty cell and the totals skip.
QVariant valorReporte(sa::tabledb::Field f, FieldType tipo) {
    if (f.isNull())
        return {};
    switch (tipo) {
        case FieldType::Smallint:
        case FieldType::Integer:
        case FieldType::Word:
        case FieldType::AutoInc:
        case FieldType::Largeint:
            return QVariant::fromValue<qint64>(f.asInteger());
        case FieldType::Float:
            return f.asFloat();
        case FieldType::Currency:
        case FieldType::BCD:
            // Totals and formatting work on doubles, so exact decimals are converted here.
            return f.asCurrency().toDouble();
        case FieldType::Boolean:
            return f.asBoolean();
        case FieldType::Date:
            return f.asDate();
        case FieldType::DateTime:
            return f.asDateTime();
        case FieldType::String:
        case FieldType::FixedChar:
        case FieldType::WideString:
        case FieldType::Memo:
            return f.asString();
        default:
            break;
    }
    return f.value();
}

// What a value of a report's rows holds in memory, near enough.
qint64 bytesDe(const QVariant& valor) {
    // A flat 32 bytes per value plus its content, at two bytes per UTF-16 unit for text: ten
    // characters count as 52. The flat part makes rows of nulls or numbers count towards the limit
    // too.
    switch (valor.typeId()) {
        case QMetaType::QString:
            return 32 + 2 * static_cast<qint64>(valor.toString().size());
        case QMetaType::QByteArray:
            return 32 + static_cast<qint64>(valor.toByteArray().size());
        default:
            return 32;
    }
}

}  // namespace

// With duplicate names the first column wins.
int ReportTable::columna(const QString& nombre) const {
    for (int i = 0; i < columnas.size(); ++i)
        if (columnas[i].compare(nombre, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const QStringList& ReportSource::TablasDesigner() {
    // The order is the one shown to the user. The list holds "Productos" and "PRODUCTOS" as well
    // as the reserved users table; TablasDisponibles removes the repeat and the reserved name.
    static const QStringList tablas{
        QStringLiteral("Productos"), QStringLiteral("Categorias"),    QStringLiteral("CatriaProd"),
        QStringLiteral("CCRUZADAS"), QStringLiteral("Clientes"),      QStringLiteral("Conccxc"),
        QStringLiteral("Envios"),    QStringLiteral("EsqImpuestos"),  QStringLiteral("Lineas"),
        QStringLiteral("Monedas"),   QStringLiteral("Pagos"),         QStringLiteral("Partidas"),
        QStringLiteral("PCRUZADOS"), QStringLiteral("Pedidos"),       QStringLiteral("POLITICAS"),
        QStringLiteral("PRODUCTOS"), QStringLiteral("SUBCATEGORIAS"), QStringLiteral("TInfoPagos"),
        QStringLiteral("Tpagos"),    QStringLiteral("VENDEDORES"),    QStringLiteral("VISITANTES"),
        QStringLiteral("Zonadef"),   QStringLiteral("Zonas"),         QStringLiteral("Tiendas"),
        QStringLiteral("Usuarios")};
    return tablas;
}

bool ReportSource::TablaReservada(const QString& tabla) {
    // The whole name must match, unlike the column test below, which looks for a fragment anywhere
    // in the name.
    return tabla.trimmed().compare(QLatin1String("Usuarios"), Qt::CaseInsensitive) == 0;
}

bool ReportSource::CampoReservado(const QString& campo) {
    return campo.contains(QLatin1String("CONTRASENA"), Qt::CaseInsensitive) ||
           campo.contains(QLatin1String("CONTRASEÑA"), Qt::CaseInsensitive) ||
           campo.contains(QLatin1String("PASSWORD"), Qt::CaseInsensitive);
}

QString ReportSource::EtiquetaCampo(const QString& campo) {
    if (campo.compare(QLatin1String("IMP_TOT1"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("IEPS");
    if (campo.compare(QLatin1String("IMP_TOT2"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("IVA");
    return campo;
}

void ReportSource::VerificaConsulta(const QString& consulta) {
    // Bounded before anything walks it: every check below holds the text's words.
    if (consulta.size() > kMaxLargoConsulta)
        throw ReportQueryError("a report's query is longer than " +
                               std::to_string(kMaxLargoConsulta) + " characters");
    if (consulta.trimmed().isEmpty())
        throw ReportQueryError("the report has no query");
    bool masDeUna = false;
    const QStringList palabras = identificadores(consulta, masDeUna);
    if (masDeUna)
        throw ReportQueryError("a report's query is one statement");
    // Comments yield no words, so a query may start with one, while a text made only of comments
    // ends up here with an empty list. The emptiness test must come first, because palabras[0]
    // needs an element.
    if (palabras.isEmpty() ||
        (palabras[0].compare(QLatin1String("SELECT"), Qt::CaseInsensitive) != 0 &&
         palabras[0].compare(QLatin1String("WITH"), Qt::CaseInsensitive) != 0))
        throw ReportQueryError("a report's query is a SELECT");
    // Each word is tested whatever its role, so an alias called "password" is refused as well,
    // even if the column behind it is harmless.
    for (const QString& palabra : palabras) {
        if (TablaReservada(palabra))
            throw ReportQueryError("reports do not read the users table");
        if (CampoReservado(palabra))
            throw ReportQueryError("reports do not read password columns (" +
                                   palabra.toStdString() + ")");
    }
}

// The database is opened within the session, so m_session must stay declared before m_db: members
// are built in declaration order. The random identifier gives each source its own session name, so
// several can exist at once.
ReportSource::ReportSource(const QString& carpetaTienda, ReportLimits limites)
    : m_session(QStringLiteral("Reportes-") + QUuid::createUuid().toString(QUuid::Id128)),
      m_db(sa::tabledb::Database::openFile(
          m_session,
          QDir(carpetaTienda).filePath(QString::fromLatin1(sa::tabledb::Database::kFileName)),
          true)),
      m_limites(limites) {
    m_db.keepTemporariesOnDisk();
    // A report reads and nothing else. The connection puts every column a statement
    // reads to this filter with its real table and column, whatever alias, view,
    // common table expression or compound SELECT names it: the users table is refused
    // and a password column reads as empty.
    m_db.restrictToReading([](const QString& tabla, const QString& campo) {
        using Acceso = sa::tabledb::Database::ColumnAccess;
        if (TablaReservada(tabla))
            return Acceso::Refuse;
        return CampoReservado(campo) ? Acceso::ReadAsEmpty : Acceso::Read;
    });
}

// Members are destroyed in reverse order, so the database goes before the session it was opened
// in.
ReportSource::~ReportSource() = default;

QStringList ReportSource::TablasDisponibles() const {
    const QStringList existentes = m_db.tableNames();
    QStringList out;
    // The outer loop sets the designer's order, and the inner one picks up the store's own
    // spelling of the name. Comparing without case against what is already in the list keeps a
    // table listed under two spellings from appearing twice.
    for (const QString& t : TablasDesigner()) {
        if (TablaReservada(t))
            continue;
        for (const QString& e : existentes)
            if (e.compare(t, Qt::CaseInsensitive) == 0 && !out.contains(e, Qt::CaseInsensitive))
                out << e;
    }
    return out;
}

QList<OfferedField> ReportSource::CamposDisponibles(const QString& tabla) const {
    QList<OfferedField> out;
    // Existence is tested before the definition is requested, so an unknown table gives an empty
    // list.
    if (TablaReservada(tabla) || !m_db.tableExists(tabla))
        return out;
    for (const sa::tabledb::FieldDef& f : m_db.tableDef(tabla).fields)
        if (!CampoReservado(f.name))
            out.append({f.name, EtiquetaCampo(f.name), f.type});
    return out;
}

ReportTable ReportSource::Ejecuta(const QString& consulta) {
    VerificaConsulta(consulta);
    ReportTable t;
    // The clock runs from here: SQLite's steps and the reading of the rows alike.
    QElapsedTimer reloj;
    reloj.start();
    const qint64 limite = m_limites.tiempo.count();
    // Stays true once set. The callback and the row reader both consult it, and the error handler
    // uses it to tell an interruption for time from another failure.
    bool vencido = false;
    m_db.boundStatements(
        [&] {
            vencido = vencido || reloj.hasExpired(limite);
            return vencido;
        },
        kMaxBytesValor);
    // Removes the time callback however this function is left. The callback refers to local
    // variables, so it must not outlive them on a connection that goes on to serve other reports.
    // The value size limit is kept. Being declared after those variables, this object is destroyed
    // before them.
    struct Libera {
        sa::tabledb::Database& db;
        ~Libera() { db.boundStatements({}, kMaxBytesValor); }
    } libera{m_db};
    // SQLite's heap is the program's: what other connections take meanwhile counts too,
    // which is no harm for a bound this far above what they hold.
    const sa::tabledb::EngineHeapBound memoriaAcotada(m_limites.memoria);
    // Lives outside the try block because the handler asks it whether the limit was exceeded.
    const sa::tabledb::TemporaryStoreBound temporalAcotado(m_limites.temporal);
    const auto memoria = [] {
        return ReportLimitError(
            "No es posible visualizar el reporte.\r\nSu consulta necesita más memoria de la "
            "que un reporte puede usar.");
    };
    const auto espacio = [] {
        return ReportLimitError(
            "No es posible visualizar el reporte.\r\nSu consulta necesita más espacio "
            "temporal del que un reporte puede usar.");
    };
    const auto tardo = [&] {
        // Six significant digits drop needless zeros: 30000 ms reads "30 segundos", 1500 ms "1.5
        // segundos" and 1000 ms "1 segundo".
        const double segundos = static_cast<double>(limite) / 1000.0;
        return ReportLimitError(
            (QStringLiteral("No es posible visualizar el reporte.\r\n"
                            "Su consulta tardó más de %1 %2.")
                 .arg(QString::number(segundos, 'g', 6),
                      segundos == 1 ? QStringLiteral("segundo") : QStringLiteral("segundos")))
                .toStdString());
    };
    try {
        // Created inside the try block so that a statement that fails to prepare is translated by
        // the same handlers as one that fails while running.
        sa::tabledb::Query q(m_db, consulta);
        // Query positions of the columns that are kept. t.columnas and t.tipos run parallel to
        // this list, not to the query: if column 1 of 0 to 2 is dropped, visibles is {0, 2} and
        // t.tipos[1] describes query column 2.
        QList<int> visibles;
        qint64 bytes = 0;
        q.forEachRow(
            [&] {
                // Tested before the row is added, so a result of exactly the permitted size
                // passes. With a limit of 100000, row 100001 raises the error.
                if (t.filas.size() >= m_limites.filas)
                    throw ReportLimitError(
                        QStringLiteral("No es posible visualizar el reporte.\r\n"
                                       "Su consulta devuelve más de %1 renglones.")
                            .arg(m_limites.filas)
                            .toStdString());
                // The clock is read again for each row because the callback runs only while the
                // engine is working, and time spent copying values counts too.
                if (vencido || reloj.hasExpired(limite))
                    throw tardo();
                QVariantList fila;
                fila.reserve(visibles.size());
                for (int k = 0; k < visibles.size(); ++k) {
                    fila << valorReporte(q.field(visibles[k]), t.tipos[k]);
                    bytes += bytesDe(fila.back());
                }
                // The total covers all rows so far including this one, which is discarded if it
                // crosses the limit.
                if (bytes > m_limites.bytes)
                    throw ReportLimitError(
                        "No es posible visualizar el reporte.\r\nSu consulta devuelve más "
                        "datos de los que un reporte puede mostrar.");
                t.filas << fila;
            },
            [&] {
                // This step fills visibles, so it has to run before the first row is read;
                // otherwise rows would come out empty.
                const QStringList nombres = q.columnNames();
                for (int i = 0; i < nombres.size(); ++i) {
                    // Drops the column by the name the result gives it. A renamed password column
                    // stays in the result, but the connection's filter has already emptied its
                    // values.
                    if (CampoReservado(nombres[i]))
                        continue;
                    visibles << i;
                    t.columnas << nombres[i];
                    t.tipos << q.field(i).type();
                }
            });
    } catch (const ReportQueryError&) {
        // This error and the next already carry their final type and text, so they pass unchanged
        // instead of being translated by the general handler below.
        throw;
    } catch (const ReportLimitError&) {
        throw;
    } catch (const std::exception& e) {
        // SQLite refused the memory past the bound, or interrupted the statement because
        // its time was up.
        const auto* tabla = dynamic_cast<const sa::tabledb::Error*>(&e);
        // The order decides which message is shown when several limits are hit: memory, then
        // temporary space, then time. These causes must be tested before the generic error, or the
        // user would see a failed query instead of the limit that stopped it.
        if (tabla && tabla->code() == sa::tabledb::ErrorCode::OutOfMemory)
            throw memoria();
        if (temporalAcotado.exceeded())
            throw espacio();
        if (vencido)
            throw tardo();
        // The engine's own message is passed along as detail, since the fixed text does not say
        // what was wrong with the query.
        throw ReportQueryError("the report's query failed", std::nullopt, e.what());
    }
    return t;
}

}  // namespace sa::storeadmin
