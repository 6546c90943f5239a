// Steps 4 and 5: the change log packaged into the store's Envio folder, and the package
// published on the web store.
//
// A built package is a row of PAQENVIO (the transmission table of the Envio folder,
// dictionary definition WEBEnviar): NUM_PAQUETE, FECHA, TIPO ('C' changes, 'P' prices
// only, 'T' the whole store), ESTADO ('A' built, 'E' sent), REGISTROS, ARCHIVO (the
// published file on the web store, once sent); and its file
// Envio/paquete-armado.txt, put in place before the row is recorded and deleted once
// the package is sent (building a package replaces the one built and not sent). The
// file holds, in UTF-8 with CR LF line ends:
//   the rows, in the web store's package form (webstore/WebStore.h): for each row the
//     lines "#tabla=", "#clave=", "#movimiento=" (values encoded), the row's fields
//     (Bloque::encoded()) and an empty line. Movements: '+', '*' replace the row,
//     '$' (prices only) sets the prices it carries, '-' removes it, '!' empties the
//     table before the rows that follow
//   the line "#marcas"
//   the marks of every change-log entry the package carries, each a block of encoded
//     lines ended by an empty line: "#bitacora" (the log), "#k1", "#k2", ... (the
//     entry's key) and "#ultimaact" (the entry's time as the log holds it). An entry
//     whose row is not sent (sending everything lists every entry) has only its marks.
// Packaging turns each '+' entry it packages into '*' (same time): a row it publishes
// and the store deletes before sending must leave a '-' for the next package, which the
// merges do for a pending '*' and not for a pending '+'. Sending everything publishes
// every row of a table: its '+' entries are turned first, then the log and the table
// are read in one snapshot, and the '+' entries that snapshot still holds (written
// since) are turned afterwards; one whose row was deleted meanwhile (the merges dropped
// the entry) gets the '-' the merges would have left.
// A prices-only package sends the prices of the products the web store has: a pending
// '+' is a product it has not got yet, whose prices go with its whole row.
// Sending passes the rows on as they stand. After publishing, a log entry is deleted
// only when its movement and time are still those packaged: a station that logged the
// key again meanwhile keeps its entry for the next package.

#include "websynclib/Comun.h"

#include "win/AtomicFile.h"
#include "win/IniFile.h"
#include "win/WinPaths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <optional>

namespace sa::websynclib {
namespace {

using tabledb::Database;
using tabledb::Query;
using tabledb::Table;
using tabledb::Transaction;

struct Bitacora {
    const char* log;
    const char* tabla;
    bool completa;  // a whole-table log: its single row means "send the whole table"
};

// Each log and the table it follows. Whole-table logs follow the store's settings
// tables; BPAGOS is the log of the payment types (TPAGOS), whose information texts
// have their own keyed log.
constexpr std::array<Bitacora, 20> kBitacoras = {{
    {"BPRODUCTOS", "PRODUCTOS", false},
    {"BCATEGORIAS", "CATEGORIAS", false},
    {"BMONEDAS", "MONEDAS", false},
    {"BLINEAS", "LINEAS", false},
    {"BPEDIDOS", "PEDIDOS", false},
    {"BCLIENTES", "CLIENTES", false},
    {"BCCRUZADAS", "CCRUZADAS", false},
    {"BPCRUZADOS", "PCRUZADOS", false},
    {"BSUBCATEGORIAS", "SUBCATEGORIAS", false},
    {"BCONCCXC", "CONCCXC", false},
    {"BZONAS", "ZONAS", false},
    {"BENVIOS", "ENVIOS", false},
    {"BTINFOPAGOS", "TINFOPAGOS", false},
    {"BZONADEF", "ZONADEF", false},
    {"BVISITANTES", "VISITANTES", false},
    {"BPOLITICAS", "POLITICAS", true},
    {"BPAGOS", "TPAGOS", true},
    {"BVENDEDORES", "VENDEDORES", true},
    {"BESQIMPUESTOS", "ESQIMPUESTOS", true},
    {"BPARTIDAS", "PARTIDAS", true},
}};

const QStringList kNoClave = {QStringLiteral("MOVIMIENTO"), QStringLiteral("ULTIMAACT"),
                              QStringLiteral("IMAGEN"), QStringLiteral("PRECIO"),
                              QStringLiteral("PRODUCTO")};
const QStringList kPrecios = {QStringLiteral("CVE_PRODUCTO"),  QStringLiteral("PRECIO"),
                              QStringLiteral("PRECIO_VENTAS"), QStringLiteral("PRECIO_MINIMO"),
                              QStringLiteral("PRECIO2"),       QStringLiteral("PRECIO3"),
                              QStringLiteral("PRECIO4")};

// One change-log entry as read.
struct Entrada {
    QStringList campos;   // the log's key fields
    QStringList valores;  // their values as text
    QString movimiento;
    QString ultimaAct;  // the entry's time as the log holds it
    bool precio = false;
};

// The key fields of a log: every field but the movement, the time and the flags.
QStringList camposClave(const tabledb::TableDef& def) {
    QStringList campos;
    for (const tabledb::FieldDef& f : def.fields)
        if (!kNoClave.contains(f.name, Qt::CaseInsensitive))
            campos << f.name;
    return campos;
}

QString ahora() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QList<Entrada> leeBitacora(Database& db, const Bitacora& b) {
    QList<Entrada> entradas;
    if (!db.tableExists(QLatin1String(b.log)))
        return entradas;
    const tabledb::TableDef def = db.tableDef(QLatin1String(b.log));
    Query q(db, QStringLiteral("SELECT * FROM %1").arg(QLatin1String(b.log)));
    const QStringList campos = camposClave(def);
    const QString movimiento = QStringLiteral("MOVIMIENTO");
    const QString ultimaAct = QStringLiteral("ULTIMAACT");
    const QString precio = QStringLiteral("PRECIO");
    const bool conPrecio = def.fieldIndex(precio) >= 0;
    // Columns are found once for the whole log, at its first row, not by name for every
    // entry; a column that is missing is still asked for by name, which reports it.
    bool columnasVistas = false;
    QList<int> indices;
    int iMovimiento = -1, iUltimaAct = -1, iPrecio = -1;
    Entrada anterior;
    const auto campo = [&](int indice, const QString& nombre) {
        return indice >= 0 ? q.field(indice) : q.field(nombre);
    };
    // The log is walked row by row, never held whole in memory.
    q.forEachRow([&] {
        if (!columnasVistas) {
            const QStringList columnas = q.columnNames();
            const auto columna = [&](const QString& nombre) -> int {
                for (qsizetype i = 0; i < columnas.size(); ++i)
                    if (columnas[i].compare(nombre, Qt::CaseInsensitive) == 0)
                        return static_cast<int>(i);
                return -1;
            };
            for (const QString& c : campos)
                indices << columna(c);
            iMovimiento = columna(movimiento);
            iUltimaAct = columna(ultimaAct);
            iPrecio = conPrecio ? columna(precio) : -1;
            columnasVistas = true;
        }
        Entrada e;
        e.campos = campos;
        e.valores.reserve(campos.size());
        for (qsizetype i = 0; i < campos.size(); ++i)
            e.valores << textoDeCampo(campo(indices[i], campos[i]));
        // Movements and times come in runs: an entry shares the text of the one before
        // when it is the same, rather than holding a copy of its own.
        const QString mov = textoDeCampo(campo(iMovimiento, movimiento));
        e.movimiento = mov == anterior.movimiento ? anterior.movimiento : mov;
        // As stored, so that clearing the log compares it with the column itself.
        const QString hora = campo(iUltimaAct, ultimaAct).asString();
        e.ultimaAct = hora == anterior.ultimaAct ? anterior.ultimaAct : hora;
        anterior.movimiento = e.movimiento;
        anterior.ultimaAct = e.ultimaAct;
        if (conPrecio)
            e.precio = campo(iPrecio, precio).asBoolean();
        entradas << std::move(e);
    });
    return entradas;
}

// Runs `lee` inside one read of the database: every statement it runs sees the database
// as it stood when the read began, whatever other stations write meanwhile. A connection
// keeps one read transaction while any of its statements is open, and the statement
// here stays open on its one row until `lee` returns.
void enUnaLectura(Database& db, const std::function<void()>& lee) {
    Query abierta(db, QStringLiteral("SELECT COUNT(*) AS N FROM sqlite_master"));
    bool leido = false;
    abierta.forEachRow([&] {
        lee();
        leido = true;
    });
    if (!leido)
        throw sa::Error("the database of " + db.folder().toStdString() +
                        " answered no row to read under");
}

// Adds a field of a row to the row's encoded text; an empty field travels as no line.
void anadeCampo(QString& datos, const QString& nombre, const tabledb::Field& campo) {
    if (!campo.isNull())
        Bloque::appendEncoded(datos, nombre, textoDeCampo(campo));
}

// One row of a package: what the web store gets, and the marks of the change-log entry
// the row stands for. A row of movement '=' only clears its entry: the web store never
// sees it.
struct RenglonPaquete {
    QString tabla;
    QString clave;
    QString movimiento;
    QString datos;   // Bloque::encoded() of the row's fields
    QString marcas;  // the entry's marks, encoded; empty for a row of no entry
};

// The line between a package file's rows and its marks: no row's line can be it, as
// each of those holds "=".
constexpr char kSeparador[] = "#marcas\r\n";

// Writes a built package's file as its rows come: the rows, in the form the web store
// takes (WebStore.h), go to the file through a buffer at once; the marks are kept and
// follow the separator at the end, each block followed by an empty line. The file is
// put in place whole by termina(); a writer given up leaves the old file as it was.
class EscritorPaquete {
public:
    explicit EscritorPaquete(const QString& archivo)
        : m_archivo(archivo.toStdString()), m_utf8(QStringEncoder::Utf8) {
        m_buffer.reserve(kBuffer + 64 * 1024);
    }

    void agrega(const RenglonPaquete& r) {
        ++m_renglones;
        m_soloIni = m_soloIni && r.tabla == u"INI";
        if (!r.marcas.isEmpty()) {
            anexa(m_marcas, r.marcas);
            anexa(m_marcas, u"\r\n");
        }
        if (r.movimiento == u"=")
            return;
        m_fila.clear();
        webstore::WebStore::anexaRenglon(m_fila, r.tabla, r.clave, r.movimiento, r.datos);
        escribe(m_fila);
    }

    // Rows added, those that only clear a log entry included.
    int renglones() const { return m_renglones; }
    // Whether every row added is an INI file's (none added: true).
    bool soloIni() const { return m_soloIni; }

    void termina() {
        m_buffer += kSeparador;
        m_buffer += m_marcas;
        vacia();
        m_archivo.commit();
    }

private:
    static constexpr qsizetype kBuffer = 1 << 20;

    // Adds `texto` to `destino` in UTF-8.
    void anexa(QByteArray& destino, QStringView texto) {
        const qsizetype antes = destino.size();
        destino.resize(antes + m_utf8.requiredSpace(texto.size()));
        char* fin = m_utf8.appendToBuffer(destino.data() + antes, texto);
        destino.truncate(fin - destino.constData());
    }

    void escribe(QStringView texto) {
        anexa(m_buffer, texto);
        if (m_buffer.size() >= kBuffer)
            vacia();
    }

    void vacia() {
        m_archivo.write(
            std::string_view(m_buffer.constData(), static_cast<std::size_t>(m_buffer.size())));
        m_buffer.clear();
    }

    win::AtomicFileWriter m_archivo;
    QStringEncoder m_utf8;
    QByteArray m_buffer;
    QString m_fila;
    QByteArray m_marcas;
    int m_renglones = 0;
    bool m_soloIni = true;
};

// The rows of the store's tables that a package carries, read for one package. Table
// definitions and the statements of single-row reads are made once per table, not once
// per log entry. A log with many entries has its table read once instead: the rows whose
// primary key an entry names are kept by key and looked up from there (prepara), which
// finds exactly what the single-row read finds, as the primary index is unique.
class Lector {
public:
    explicit Lector(Database& db) : m_db(db) {}

    bool existe(const QString& tabla) {
        const QString k = tabla.toUpper();
        auto it = m_existe.find(k);
        if (it == m_existe.end())
            it = m_existe.insert(k, m_db.tableExists(tabla));
        return *it;
    }

    const tabledb::TableDef& definicion(const QString& tabla) {
        const QString k = tabla.toUpper();
        auto it = m_defs.find(k);
        if (it == m_defs.end())
            it = m_defs.insert(k, m_db.tableDef(tabla));
        return *it;
    }

    // Reads `tabla` once for the keys `claves` (each the values of `campos`), when
    // `campos` are its primary index; otherwise leaves the rows to single reads.
    void prepara(const QString& tabla, const QStringList& campos,
                 const QList<QStringList>& claves) {
        const tabledb::TableDef& def = definicion(tabla);
        const tabledb::IndexDef* primario = def.primaryIndex();
        if (!primario || primario->fields.size() != campos.size())
            return;
        QList<tabledb::FieldType> tipos;
        for (qsizetype i = 0; i < campos.size(); ++i) {
            if (primario->fields[i].compare(campos[i], Qt::CaseInsensitive) != 0)
                return;
            const tabledb::FieldDef* f = def.field(campos[i]);
            if (!f || !(tabledb::isIntegerType(f->type) || tabledb::isFixedTextType(f->type)))
                return;
            tipos << f->type;
        }
        Leida& leida = m_leidas[tabla.toUpper()];
        leida.campos = campos;
        leida.tipos = tipos;
        leida.vacia(claves.size());
        // The keys asked for, each without a row until the walk finds it.
        for (const QStringList& valores : claves)
            if (std::optional<QString> k = claveNormal(tipos, valores))
                leida.agrega(*k);
        Query q(m_db, QStringLiteral("SELECT * FROM %1").arg(tabla));
        // The table is walked row by row; only the rows asked for are kept. Its
        // columns are found at the first row.
        QList<std::pair<QString, int>> transmitibles;
        QList<int> indicesClave;
        bool columnasVistas = false;
        QStringList valores;
        qsizetype largo = 0;
        q.forEachRow([&] {
            if (!columnasVistas) {
                const QStringList columnas = q.columnNames();
                for (const tabledb::FieldDef& f : def.fields)
                    if (campoTransmitible(f.type))
                        transmitibles << std::pair{f.name, indiceDe(columnas, f.name)};
                for (const QString& c : campos)
                    indicesClave << indiceDe(columnas, c);
                columnasVistas = true;
            }
            valores.clear();
            bool nula = false;
            for (int i : indicesClave) {
                const tabledb::Field campo = q.field(i);
                nula = nula || campo.isNull();
                valores << textoDeCampo(campo);
            }
            if (nula)
                return;
            // Only a key asked for and not found yet: a second row with the same key is
            // not kept.
            const std::optional<QString> k = claveNormal(tipos, valores);
            if (!k)
                return;
            const qsizetype buscada = leida.busca(*k);
            if (buscada < 0 || leida.renglones[buscada].has_value())
                return;
            QString datos;
            datos.reserve(largo);
            for (const auto& [nombre, i] : transmitibles)
                anadeCampo(datos, nombre, q.field(i));
            // The next row's text is made in one go as well, at this row's length.
            largo = std::max(largo, datos.size());
            leida.renglones[buscada] = std::move(datos);
        });
    }

    // The row of `tabla` whose `campos` hold `valores`, its transmitted fields encoded
    // (Bloque::encoded()); nothing when absent.
    std::optional<QString> renglon(const QString& tabla, const QStringList& campos,
                                   const QStringList& valores) {
        auto leida = m_leidas.constFind(tabla.toUpper());
        if (leida != m_leidas.constEnd() && mismosCampos(leida->campos, campos)) {
            const std::optional<QString> k = claveNormal(leida->tipos, valores);
            if (!k)
                return std::nullopt;
            const qsizetype r = leida->buscaEnOrden(*k);
            if (r < 0)
                return std::nullopt;
            return leida->renglones[r];  // nothing when no row has the key
        }
        return lee(tabla, campos, valores);
    }

private:
    // The keys asked for of one table and their rows. The keys are found by their hash
    // in a small table of numbers (keys of one hash chained through `siguiente`), which
    // keeps a lookup to one comparison of texts where a table of texts makes several.
    struct Leida {
        QStringList campos;
        QList<tabledb::FieldType> tipos;
        QList<QString> claves;  // by claveNormal
        // The rows asked for, encoded, in the order of `claves`; nothing for a key no
        // row has.
        QList<std::optional<QString>> renglones;
        QList<qsizetype> siguiente;
        QHash<size_t, qsizetype> primera;
        mutable qsizetype cursor = 0;

        void vacia(qsizetype cuantas) {
            cursor = 0;
            claves.clear();
            renglones.clear();
            siguiente.clear();
            primera.clear();
            claves.reserve(cuantas);
            renglones.reserve(cuantas);
            siguiente.reserve(cuantas);
            primera.reserve(cuantas);
        }

        // The keys are asked for again in the order they were added (the log's): the
        // key after the last one found is tried first.
        qsizetype buscaEnOrden(const QString& clave) const {
            if (cursor < claves.size() && claves[cursor] == clave)
                return cursor++;
            const qsizetype i = busca(clave);
            if (i >= 0)
                cursor = i + 1;
            return i;
        }

        qsizetype busca(const QString& clave) const {
            const auto it = primera.constFind(qHash(clave));
            for (qsizetype i = it == primera.constEnd() ? -1 : *it; i >= 0; i = siguiente[i])
                if (claves[i] == clave)
                    return i;
            return -1;
        }

        void agrega(const QString& clave) {
            if (busca(clave) >= 0)
                return;
            const size_t h = qHash(clave);
            const auto it = primera.constFind(h);
            siguiente << (it == primera.constEnd() ? -1 : *it);
            primera.insert(h, claves.size());
            claves << clave;
            renglones << std::nullopt;
        }
    };

    static int indiceDe(const QStringList& columnas, const QString& nombre) {
        for (qsizetype i = 0; i < columnas.size(); ++i)
            if (columnas[i].compare(nombre, Qt::CaseInsensitive) == 0)
                return static_cast<int>(i);
        throw sa::Error("the query has no column " + nombre.toStdString());
    }

    static bool mismosCampos(const QStringList& a, const QStringList& b) {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (a[i].compare(b[i], Qt::CaseInsensitive) != 0)
                return false;
        return true;
    }

    // A key as the database compares it: integers by value, texts without their
    // trailing blanks (as they are bound and as their columns collate). Nothing for a
    // key no row can hold (an empty text binds as an empty field, which equals none).
    static std::optional<QString> claveNormal(const QList<tabledb::FieldType>& tipos,
                                              const QStringList& valores) {
        QString k;
        qsizetype largo = 0;
        for (const QString& v : valores)
            largo += v.size() + 8;
        k.reserve(largo);
        for (qsizetype i = 0; i < tipos.size(); ++i) {
            const QString v = valores.value(i);
            if (tabledb::isIntegerType(tipos[i])) {
                k += QString::number(QStringView(v).trimmed().toLongLong());
            } else {
                qsizetype fin = v.size();
                while (fin > 0 && v[fin - 1] == u' ')
                    --fin;
                if (fin == 0)
                    return std::nullopt;
                // With its length, so that no text can pass for two key fields.
                k += QString::number(fin);
                k += u':';
                k += QStringView(v).left(fin);
            }
            k += u';';
        }
        return k;
    }

    std::optional<QString> lee(const QString& tabla, const QStringList& campos,
                               const QStringList& valores) {
        const tabledb::TableDef& def = definicion(tabla);
        const QString clave = tabla.toUpper() + u'\x1f' + campos.join(u'\x1f').toUpper();
        std::unique_ptr<Query>& q = m_consultas[clave];
        if (!q) {
            QString sql = QStringLiteral("SELECT * FROM %1 WHERE ").arg(tabla);
            for (qsizetype i = 0; i < campos.size(); ++i) {
                if (def.fieldIndex(campos[i]) < 0)
                    throw sa::Error("the table " + tabla.toStdString() + " has no field " +
                                    campos[i].toStdString());
                sql += (i ? QStringLiteral(" AND ") : QString()) + campos[i] +
                       QStringLiteral(" = :p%1").arg(i);
            }
            q = std::make_unique<Query>(m_db, sql);
        }
        for (qsizetype i = 0; i < campos.size(); ++i)
            q->bind(QStringLiteral("p%1").arg(i),
                    valorDeClave(def.field(campos[i])->type, valores[i]));
        q->open();
        if (q->isEmpty())
            return std::nullopt;
        QString datos;
        for (const tabledb::FieldDef& f : def.fields)
            if (campoTransmitible(f.type))
                anadeCampo(datos, f.name, q->field(f.name));
        q->close();
        return datos;
    }

    Database& m_db;
    QHash<QString, bool> m_existe;
    QHash<QString, tabledb::TableDef> m_defs;
    QHash<QString, Leida> m_leidas;
    std::map<QString, std::unique_ptr<Query>> m_consultas;
};

// The marks of the change log, added to a row: names "#..." no field of a row can have.
// "#k1", "#k2", ...: the names of an entry's key values in its mark.
QString nombreK(qsizetype i) {
    static const QString kPrimeros[] = {QStringLiteral("#k1"), QStringLiteral("#k2"),
                                        QStringLiteral("#k3"), QStringLiteral("#k4")};
    return i < 4 ? kPrimeros[i] : QStringLiteral("#k%1").arg(i + 1);
}

// The marks of a change-log entry, encoded: its log, its key values and its time.
QString marcasDe(const Bitacora& b, const Entrada& e) {
    QString marcas;
    Bloque::appendEncoded(marcas, u"#bitacora", QString::fromLatin1(b.log));
    for (qsizetype i = 0; i < e.valores.size(); ++i)
        Bloque::appendEncoded(marcas, nombreK(i), e.valores[i]);
    Bloque::appendEncoded(marcas, u"#ultimaact", e.ultimaAct);
    return marcas;
}

// Every row of a table, after a row that empties it on the web store; `marcas` are
// those of the whole-table log entry that asked for it, if any.
void tablaCompleta(Database& db, const QString& tabla, EscritorPaquete& paquete,
                   const QString& marcas) {
    if (!db.tableExists(tabla))
        return;
    paquete.agrega(RenglonPaquete{tabla, QString(), QStringLiteral("!"), QString(), marcas});
    const tabledb::TableDef def = db.tableDef(tabla);
    const tabledb::IndexDef* primario = def.primaryIndex();
    Query q(db, QStringLiteral("SELECT * FROM %1").arg(tabla));
    q.open();
    int n = 0;
    for (bool ok = q.first(); ok && !q.eof(); ok = q.next()) {
        QString datos;
        for (const tabledb::FieldDef& f : def.fields)
            if (campoTransmitible(f.type))
                anadeCampo(datos, f.name, q.field(f.name));
        QStringList clave;
        if (primario)
            for (const QString& f : primario->fields) {
                // The key as the row's text has it: a binary or empty field is none.
                const tabledb::FieldDef* campo = def.field(f);
                clave << (campo && campoTransmitible(campo->type)
                              ? textoDeCampo(q.field(campo->name))
                              : QString());
            }
        else
            clave << QString::number(++n);
        paquete.agrega(RenglonPaquete{tabla, clave.join(u';'), QStringLiteral("+"),
                                      std::move(datos), QString()});
    }
}

// A '+' entry once packaged becomes '*', keeping its time. For the web store both
// replace the row; but the merges drop a pending '+' that a deletion meets (the row
// never reached the web store, so nothing is sent), which is wrong once this package
// publishes the row: the row would stay on the web store for good. A pending '*' that a
// deletion meets leaves a '-' for the next package instead. The time stays, so that
// sending this package still clears the entry. With `entradas`, the '+' entries read
// for this package; without, every '+' entry of the log (a package that sends whole
// tables publishes every row they hold).
void marcaAltasEmpaquetadas(Database& db, const Bitacora& b, const QList<Entrada>* entradas) {
    if (b.completa || !db.tableExists(QLatin1String(b.log)))
        return;
    if (!entradas) {
        Transaction t(db);
        Query(db, QStringLiteral("UPDATE %1 SET MOVIMIENTO = '*' WHERE MOVIMIENTO = '+'")
                      .arg(QLatin1String(b.log)))
            .exec();
        t.commit();
        return;
    }
    const bool hayAltas = std::any_of(entradas->begin(), entradas->end(),
                                      [](const Entrada& e) { return e.movimiento == u"+"; });
    if (!hayAltas)
        return;
    const tabledb::TableDef def = db.tableDef(QLatin1String(b.log));
    const QStringList campos = camposClave(def);
    QList<tabledb::FieldType> tipos;
    QString sql = QStringLiteral("UPDATE %1 SET MOVIMIENTO = '*' WHERE ").arg(QLatin1String(b.log));
    for (const QString& c : campos) {
        sql += c + QStringLiteral(" = ? AND ");
        tipos << def.field(c)->type;
    }
    sql += QStringLiteral("MOVIMIENTO = '+'");
    Transaction t(db);
    Query marca(db, sql);
    for (const Entrada& e : *entradas) {
        if (e.movimiento != u"+" || e.valores.size() != campos.size())
            continue;
        for (qsizetype i = 0; i < campos.size(); ++i)
            marca.bind(static_cast<int>(i) + 1, valorDeClave(tipos[i], e.valores[i]));
        marca.exec();
    }
    t.commit();
}

// The table, key fields and key values of the row a keyed log entry stands for.
struct Destino {
    QString tabla;
    QStringList campos;
    QStringList valores;
};

Destino destinoDeEntrada(const Bitacora& b, const Entrada& e) {
    if (QLatin1String(b.log) == u"BPRODUCTOS" && e.valores.size() == 2 && e.valores[1] != u"0")
        // A product placed in a category.
        return {QStringLiteral("CATRIAPROD"),
                {QStringLiteral("CVE_CATEGORIA"), QStringLiteral("CVE_PRODUCTO")},
                {e.valores[1], e.valores[0]}};
    if (QLatin1String(b.log) == u"BPRODUCTOS")
        return {QLatin1String(b.tabla), {QStringLiteral("CVE_PRODUCTO")}, {e.valores.value(0)}};
    return {QLatin1String(b.tabla), e.campos, e.valores};
}

// Whether the row a keyed log entry stands for is in the store.
bool existeDestino(Database& db, const Bitacora& b, const Entrada& e) {
    const Destino d = destinoDeEntrada(b, e);
    if (!db.tableExists(d.tabla))
        return false;
    const tabledb::TableDef def = db.tableDef(d.tabla);
    QString sql = QStringLiteral("SELECT COUNT(*) AS N FROM %1 WHERE ").arg(d.tabla);
    for (qsizetype i = 0; i < d.campos.size(); ++i) {
        if (def.fieldIndex(d.campos[i]) < 0)
            throw sa::Error("the table " + d.tabla.toStdString() + " has no field " +
                            d.campos[i].toStdString());
        sql += (i ? QStringLiteral(" AND ") : QString()) + d.campos[i] + QStringLiteral(" = ?");
    }
    Query q(db, sql);
    for (qsizetype i = 0; i < d.campos.size(); ++i)
        q.bind(static_cast<int>(i) + 1,
               valorDeClave(def.field(d.campos[i])->type, d.valores.value(i)));
    q.open();
    return q.field(0).asInteger() > 0;
}

// After a read that published every row of the table (sending everything): the '+'
// entries that read found, written after marcaAltasEmpaquetadas turned the others,
// become '*' as well, in one transaction. An entry the merges dropped since because its
// row was deleted (a pending '+' meeting a deletion) leaves the '-' that a pending '*'
// would have left, when no other entry took its key and the row is gone: the package
// publishes the row, and the next one must remove it. That entry's time follows the
// time packaged, so that sending this package does not clear it.
void marcaAltasLeidas(Database& db, const Bitacora& b, const QList<Entrada>& entradas) {
    if (b.completa)
        return;
    QList<const Entrada*> altas;
    for (const Entrada& e : entradas)
        if (e.movimiento == u"+")
            altas << &e;
    if (altas.isEmpty())
        return;
    const QString log = QLatin1String(b.log);
    const tabledb::TableDef def = db.tableDef(log);
    const QStringList campos = camposClave(def);
    QList<tabledb::FieldType> tipos;
    QString donde;
    for (const QString& c : campos) {
        donde += c + QStringLiteral(" = ? AND ");
        tipos << def.field(c)->type;
    }
    const bool conProducto = def.fieldIndex(QStringLiteral("PRODUCTO")) >= 0;
    QString columnas =
        campos.join(QStringLiteral(", ")) + QStringLiteral(", MOVIMIENTO, ULTIMAACT");
    QString valores =
        QString(QStringLiteral("?, ")).repeated(campos.size()) + QStringLiteral("'-', ?");
    if (conProducto) {
        columnas += QStringLiteral(", PRODUCTO");
        valores += QStringLiteral(", ?");
    }
    const int posicionHora = static_cast<int>(campos.size()) + 1;
    Transaction t(db);
    Query marca(
        db,
        QStringLiteral("UPDATE %1 SET MOVIMIENTO = '*' WHERE %2MOVIMIENTO = '+'").arg(log, donde));
    Query hay(db, QStringLiteral("SELECT COUNT(*) AS N FROM %1 WHERE %2 1 = 1").arg(log, donde));
    Query baja(db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(log, columnas, valores));
    const auto clave = [&](Query& q, const Entrada& e) {
        for (qsizetype i = 0; i < campos.size(); ++i)
            q.bind(static_cast<int>(i) + 1, valorDeClave(tipos[i], e.valores[i]));
    };
    for (const Entrada* e : altas) {
        if (e->valores.size() != campos.size())
            continue;
        clave(marca, *e);
        if (marca.exec() > 0)
            continue;
        clave(hay, *e);
        hay.open();
        const bool conEntrada = hay.field(0).asInteger() > 0;
        hay.close();
        if (conEntrada || existeDestino(db, b, *e))
            continue;
        const QDateTime empaquetada =
            QDateTime::fromString(e->ultimaAct, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        QDateTime hora = QDateTime::currentDateTime();
        if (empaquetada.isValid() && hora <= empaquetada)
            hora = empaquetada.addMSecs(1);
        clave(baja, *e);
        baja.bind(posicionHora, hora);
        if (conProducto)
            baja.bind(posicionHora + 1, e->valores.value(1) == u"0");
        baja.exec();
    }
    t.commit();
}

// From this many entries on, a log's tables are read once rather than row by row.
constexpr qsizetype kLecturaCompleta = 64;

// Whether a prices-only package carries the entry: a product's own entry with changed
// prices, of a product the web store has. A pending addition is not carried: the web
// store would make a product of its prices alone, and a deletion before the next
// package drops the addition (the merges), which would leave that product there for
// good; its prices go with its whole row in the next package.
bool llevaPrecios(const Entrada& e) {
    return e.precio && e.valores.value(1) == u"0" && e.movimiento != u"+";
}

// The entries a prices-only package carries.
QList<Entrada> soloDePrecios(const QList<Entrada>& entradas) {
    QList<Entrada> r;
    for (const Entrada& e : entradas)
        if (llevaPrecios(e))
            r << e;
    return r;
}

// Reads at once the rows that the entries of a long log stand for.
void preparaEntradas(Lector& lector, const Bitacora& b, const QList<Entrada>& entradas) {
    if (entradas.size() < kLecturaCompleta)
        return;
    std::map<QString, std::pair<QStringList, QList<QStringList>>> porTabla;
    for (const Entrada& e : entradas) {
        if (e.movimiento == u"-")
            continue;
        Destino d = destinoDeEntrada(b, e);
        auto& [campos, claves] = porTabla[d.tabla + u'|' + d.campos.join(u';').toUpper()];
        campos = d.campos;
        claves << d.valores;
    }
    // Two sets of key fields for one table cannot share its read: those stay row by row.
    QSet<QString> tablas;
    QSet<QString> repetidas;
    for (const auto& [clave, valor] : porTabla) {
        const QString tabla = clave.section(u'|', 0, 0);
        if (tablas.contains(tabla))
            repetidas.insert(tabla);
        tablas.insert(tabla);
    }
    for (const auto& [clave, valor] : porTabla) {
        const QString tabla = clave.section(u'|', 0, 0);
        if (!repetidas.contains(tabla) && lector.existe(tabla))
            lector.prepara(tabla, valor.first, valor.second);
    }
}

// The web store's row for one keyed log entry.
RenglonPaquete renglonDeEntrada(Lector& lector, const Bitacora& b, const Entrada& e,
                                bool soloPrecios) {
    const auto [tabla, campos, valores] = destinoDeEntrada(b, e);
    RenglonPaquete r{tabla, valores.join(u';'), e.movimiento, QString(), marcasDe(b, e)};
    std::optional<QString> datos;
    if (e.movimiento != u"-" && lector.existe(tabla))
        datos = lector.renglon(tabla, campos, valores);
    if (!datos) {
        r.movimiento = QStringLiteral("-");
        Bloque clave;
        for (qsizetype i = 0; i < campos.size(); ++i)
            clave.set(campos[i], valores[i]);
        r.datos = clave.encoded();
    } else if (soloPrecios) {
        r.movimiento = QStringLiteral("$");
        const Bloque fila = Bloque::parseEncoded(*datos);
        Bloque precios;
        for (const QString& f : kPrecios)
            if (fila.contains(f))
                precios.set(f, fila.value(f));
        r.datos = precios.encoded();
    } else {
        r.datos = std::move(*datos);
    }
    return r;
}

// The prices of a product a prices-only package sends. Only a price change ('$') is
// sent whole by them: an addition or a change of other fields keeps its entry (no
// marks), so that the next package sends the whole row.
RenglonPaquete renglonDePrecios(Lector& lector, const Bitacora& b, const Entrada& e) {
    RenglonPaquete r = renglonDeEntrada(lector, b, e, true);
    if (e.movimiento != u"$")
        r.marcas.clear();
    return r;
}

// The INI files named in section "Inis" of the base folder's storeadmin.ini that the
// store folder holds, each as one row.
void archivosIni(const QString& carpetaBase, const QString& tienda, EscritorPaquete& paquete) {
    if (carpetaBase.isEmpty())
        return;
    const std::filesystem::path ini = win::resolveNoCase(
        std::filesystem::path(rutaLocal(carpetaBase).toStdString()) / "storeadmin.ini");
    // Only a missing file names no INI files. One that is there and cannot be read may
    // name some: the package would leave them out without a word.
    std::error_code error;
    const std::optional<std::string> bytes = win::readWholeFile(ini, error);
    if (!bytes) {
        if (error == std::errc::no_such_file_or_directory)
            return;
        throw sa::UserError(
            QStringLiteral("No se pudo leer el archivo %1: %2")
                .arg(QString::fromStdString(ini.string()), QString::fromStdString(error.message()))
                .toStdString());
    }
    const win::IniDocument archivo = win::IniDocument::parse(*bytes, win::Encoding::Utf8);
    for (const auto& [clave, nombre] : archivo.entries("Inis")) {
        const QString nombreArchivo = QString::fromStdString(nombre).trimmed();
        if (nombreArchivo.isEmpty() || nombreArchivo.contains(u'/') ||
            nombreArchivo.contains(u'\\'))
            continue;
        QFile f(subcarpeta(tienda, nombreArchivo));
        if (!f.exists())
            continue;
        // A file that is there and cannot be read fails the package: sent as it could be
        // read, it would replace the web store's copy with nothing.
        QByteArray contenido;
        if (f.open(QIODevice::ReadOnly))
            contenido = f.readAll();
        if (!f.isOpen() || f.error() != QFileDevice::NoError)
            throw sa::UserError(QStringLiteral("No se pudo leer el archivo %1: %2")
                                    .arg(f.fileName(), f.errorString())
                                    .toStdString());
        QString datos;
        Bloque::appendEncoded(datos, u"contenido", QString::fromUtf8(contenido));
        paquete.agrega(RenglonPaquete{QStringLiteral("INI"), nombreArchivo.toUpper(),
                                      QStringLiteral("*"), std::move(datos), QString()});
    }
}

QString carpetaEnvio(const QString& tienda) {
    return subcarpeta(tienda, QStringLiteral("Envio"));
}

// The file of the built package in the Envio folder: there is at most one package built
// and not sent, and building one replaces it.
QString archivoArmado(const QString& envio) {
    return QDir(envio).filePath(QStringLiteral("paquete-armado.txt"));
}

void requiereTablasEnvio(Database& envio) {
    if (!envio.tableExists(QStringLiteral("PAQENVIO")))
        throw sa::UserError("No existe la tabla de transmisión PAQENVIO");
}

}  // namespace

int armaPaquete(const QString& carpetaTienda, const QString& carpetaBase, const Bloque& bloque,
                Progreso& progreso) {
    const bool todo = bloque.value(QStringLiteral("EnviarTodo")) == u"1";
    const bool precios = !todo && bloque.value(QStringLiteral("EnviarPrecios")) == u"1";
    const QString tienda = rutaLocal(carpetaTienda);
    const QString carpeta = carpetaEnvio(tienda);
    tabledb::Session session(QStringLiteral("ArmaPaquete"));
    Database db(session, tienda);
    Database envio(session, carpeta);
    requiereTablasEnvio(envio);

    // The file is made beside the one it replaces and put in place below, before the
    // package is recorded: a package recorded as built always has its file. A build
    // that died before putting its file in place left its temporary file there; the
    // station lock makes this build the store's only one.
    win::AtomicFileWriter::removeLeftovers(archivoArmado(carpeta).toStdString());
    EscritorPaquete paquete(archivoArmado(carpeta));
    Lector lector(db);
    int paso = 0;
    for (const Bitacora& b : kBitacoras) {
        progreso.revisaCancelacion();
        progreso.avance(100 * paso++ / static_cast<int>(kBitacoras.size()),
                        QStringLiteral("Empaquetando %1").arg(QLatin1String(b.tabla)));
        if (precios && QLatin1String(b.log) != u"BPRODUCTOS")
            continue;
        if (todo) {
            // Every row of the table is published: no entry of a row may stay a '+'
            // (marcaAltasEmpaquetadas). The entries are turned before the read, and the
            // log and the table are read in one snapshot, so the '+' entries read are
            // exactly those written since, turned once the read is over.
            marcaAltasEmpaquetadas(db, b, nullptr);
            puntoDeEscritura("armado:altas");
            QList<Entrada> entradas;
            enUnaLectura(db, [&] {
                entradas = leeBitacora(db, b);
                QString marcaCompleta;
                for (const Entrada& e : entradas) {
                    if (b.completa)
                        marcaCompleta = marcasDe(b, e);
                    else
                        paquete.agrega(RenglonPaquete{QLatin1String(b.tabla), e.valores.join(u';'),
                                                      QStringLiteral("="), QString(),
                                                      marcasDe(b, e)});
                }
                tablaCompleta(db, QLatin1String(b.tabla), paquete, marcaCompleta);
                if (QLatin1String(b.log) == u"BPRODUCTOS")
                    tablaCompleta(db, QStringLiteral("CATRIAPROD"), paquete, QString());
            });
            puntoDeEscritura("armado:lectura");
            marcaAltasLeidas(db, b, entradas);
            continue;
        }
        const QList<Entrada> entradas = leeBitacora(db, b);
        // Before the rows are read: a row deleted from here on leaves a '-' entry, and a
        // row deleted before its read goes in this package as a '-'.
        if (!precios)
            marcaAltasEmpaquetadas(db, b, &entradas);
        if (!b.completa)
            preparaEntradas(lector, b, precios ? soloDePrecios(entradas) : entradas);
        for (const Entrada& e : entradas) {
            if (b.completa)
                tablaCompleta(db, QLatin1String(b.tabla), paquete, marcasDe(b, e));
            else if (!precios)
                paquete.agrega(renglonDeEntrada(lector, b, e, false));
            else if (llevaPrecios(e))
                paquete.agrega(renglonDePrecios(lector, b, e));
        }
    }
    if (!precios)
        archivosIni(carpetaBase, tienda, paquete);

    progreso.revisaCancelacion();
    // Nothing changed: no package (the INI files travel with the next changes).
    const bool hayPaquete = paquete.renglones() > 0 && (!paquete.soloIni() || todo);
    long long numero = 0;
    Transaction t(envio);
    // A package built before and never sent is replaced: the change log still holds
    // everything it carried.
    Query viejos(envio, QStringLiteral("DELETE FROM PAQENVIO WHERE ESTADO = 'A'"));
    viejos.exec();
    if (hayPaquete) {
        Query ultimo(envio, QStringLiteral("SELECT MAX(NUM_PAQUETE) AS N FROM PAQENVIO"));
        ultimo.open();
        numero = (ultimo.field(0).isNull() ? 0 : ultimo.field(0).asInteger()) + 1;
        paquete.termina();
        puntoDeEscritura("armado:archivo");
        Query alta(envio, QStringLiteral("INSERT INTO PAQENVIO (NUM_PAQUETE, FECHA, TIPO, ESTADO, "
                                         "REGISTROS) VALUES (:n, :f, :t, 'A', :r)"));
        alta.bind(QStringLiteral("n"), numero);
        alta.bind(QStringLiteral("f"), ahora());
        alta.bind(QStringLiteral("t"), todo      ? QStringLiteral("T")
                                       : precios ? QStringLiteral("P")
                                                 : QStringLiteral("C"));
        alta.bind(QStringLiteral("r"), static_cast<qlonglong>(paquete.renglones()));
        alta.exec();
    }
    t.commit();
    if (!hayPaquete) {
        // The file of a package replaced, or sent and left behind, goes once its record
        // is gone.
        QFile::remove(archivoArmado(carpeta));
        progreso.memo(QStringLiteral("Sin cambios por transmitir"));
        return 0;
    }
    progreso.memo(
        QStringLiteral("Paquete %1 armado: %2 renglones").arg(numero).arg(paquete.renglones()));
    progreso.avance(100, QString());
    return paquete.renglones();
}

void Marcas::pon(QStringView nombre, QString valor, qsizetype camposClave) {
    if (nombre.compare(u"#bitacora", Qt::CaseInsensitive) == 0) {
        bitacora = std::move(valor);
        conBitacora = true;
    } else if (nombre.compare(u"#ultimaact", Qt::CaseInsensitive) == 0) {
        ultimaAct = std::move(valor);
        conUltimaAct = true;
    } else if (nombre.size() > 2 && (nombre[1] == u'k' || nombre[1] == u'K')) {
        bool ok = false;
        const int n = nombre.mid(2).toInt(&ok);
        // Only the names the package writes: "#k" and a number from 1, as written.
        if (!ok || n < 1 || nombreK(n - 1).compare(nombre, Qt::CaseInsensitive) != 0)
            return;
        // The key list is as long as the highest mark: never beyond the log's key
        // fields, which the package file does not choose.
        if (n > camposClave && camposClave >= 0)
            throw MarcasDanadas("the mark " + nombre.toString().toStdString() + " is beyond the " +
                                std::to_string(camposClave) + " key fields of the change log " +
                                bitacora.toStdString());
        if (camposClave < 0)
            return;
        if (claves.size() < n)
            claves.resize(n);
        claves[n - 1] = std::move(valor);
    }
}

QList<Marcas> leeMarcas(const QString& texto, const QHash<QString, qsizetype>& camposClave) {
    QList<Marcas> marcas;
    // A block's lines are set once its end is reached: its log, wherever it stands in
    // the block, bounds its key marks.
    QList<std::pair<QStringView, QStringView>> lineas;
    const auto cierra = [&] {
        Marcas actual;
        qsizetype campos = -1;
        for (auto it = lineas.crbegin(); it != lineas.crend(); ++it)
            if (it->first.compare(u"#bitacora", Qt::CaseInsensitive) == 0) {
                actual.pon(it->first, Bloque::decodedValue(it->second), campos);
                campos = camposClave.value(actual.bitacora, -1);
                break;
            }
        for (const auto& [nombre, valor] : lineas)
            actual.pon(nombre, Bloque::decodedValue(valor), campos);
        if (actual.conBitacora)
            marcas << std::move(actual);
        lineas.clear();
    };
    for (QStringView linea : QStringView(texto).split(u'\n')) {
        if (linea.endsWith(u'\r'))
            linea.chop(1);
        if (linea.isEmpty()) {
            cierra();
            continue;
        }
        const qsizetype igual = linea.indexOf(u'=');
        if (igual > 0)
            lineas.emplaceBack(linea.left(igual), linea.mid(igual + 1));
    }
    cierra();
    return marcas;
}

namespace {

[[noreturn]] void paqueteDanado(long long numero, const std::string& detalle = {}) {
    throw sa::UserError(
        QStringLiteral("El archivo del paquete %1 está dañado").arg(numero).toStdString(),
        std::nullopt, detalle);
}

// The key fields of each change log the store has, by its name.
QHash<QString, qsizetype> camposClaveDeBitacoras(tabledb::Session& session, const QString& tienda) {
    Database db(session, tienda);
    QHash<QString, qsizetype> campos;
    for (const Bitacora& b : kBitacoras)
        if (db.tableExists(QLatin1String(b.log)))
            campos.insert(QLatin1String(b.log),
                          camposClave(db.tableDef(QLatin1String(b.log))).size());
    return campos;
}

// Deletes from the change log the entries the package carried, unless written again:
// an entry goes only while it still holds the time packaged. The comparison is the
// delete's own condition, so the log is not read again, and the write transaction
// holds the log from the first delete to the commit.
int limpiaBitacora(Database& db, const QList<Marcas>& marcas) {
    int borradas = 0;
    // The marks by log, sorted out in one pass over the package.
    QHash<QString, QList<const Marcas*>> porBitacora;
    for (const Marcas& m : marcas)
        porBitacora[m.bitacora] << &m;
    Transaction t(db);
    for (const Bitacora& b : kBitacoras) {
        const QList<const Marcas*> deEsta = porBitacora.value(QLatin1String(b.log));
        if (deEsta.isEmpty() || !db.tableExists(QLatin1String(b.log)))
            continue;
        const tabledb::TableDef def = db.tableDef(QLatin1String(b.log));
        if (def.fieldIndex(QStringLiteral("ULTIMAACT")) < 0)
            throw sa::Error("the change log " + std::string(b.log) + " has no field ULTIMAACT");
        // One statement for the whole log: its entries all have the same key fields.
        const QStringList campos = camposClave(def);
        QList<tabledb::FieldType> tipos;
        QString sql = QStringLiteral("DELETE FROM %1 WHERE ").arg(QLatin1String(b.log));
        for (qsizetype i = 0; i < campos.size(); ++i) {
            sql += campos[i] + QStringLiteral(" = ? AND ");
            tipos << def.field(campos[i])->type;
        }
        sql += QStringLiteral("ULTIMAACT IS ?");
        Query borra(db, sql);
        const int posicionUltimaAct = static_cast<int>(campos.size()) + 1;
        for (const Marcas* m : deEsta) {
            // A mark whose key has another number of fields names no entry of this log;
            // a log without key fields asks for the time alone.
            if (m->claves.size() != campos.size() || (campos.isEmpty() && !m->conUltimaAct))
                continue;
            for (qsizetype i = 0; i < campos.size(); ++i)
                borra.bind(static_cast<int>(i) + 1, valorDeClave(tipos[i], m->claves[i]));
            // An empty time is an empty field, which only IS NULL finds.
            borra.bind(posicionUltimaAct,
                       m->ultimaAct.isEmpty() ? QVariant() : QVariant(m->ultimaAct));
            borradas += static_cast<int>(borra.exec());
        }
    }
    t.commit();
    return borradas;
}

}  // namespace

Bloque transmitePaquete(const Credenciales& c, const QString& carpetaBase, const Bloque& bloque,
                        Progreso& progreso, int& enviados) {
    (void)carpetaBase;
    enviados = 0;
    const QString nueva = bloque.value(QStringLiteral("contrasena_nueva"));
    const bool reinicia = bloque.value(QStringLiteral("IniciaTienda")) == u"1";
    std::unique_ptr<webstore::WebStore> web = abreWeb(c, progreso);
    autentica(*web, c, nueva, progreso);
    progreso.revisaCancelacion();

    const QString tienda = rutaLocal(bloque.value(QStringLiteral("dir_local")));
    const QString carpeta = carpetaEnvio(tienda);
    tabledb::Session session(QStringLiteral("TransmitePaquete"));
    Database envio(session, carpeta);
    requiereTablasEnvio(envio);
    Query abierto(envio, QStringLiteral("SELECT MAX(NUM_PAQUETE) AS N FROM PAQENVIO WHERE "
                                        "ESTADO = 'A'"));
    abierto.open();
    const long long numero = abierto.field(0).isNull() ? 0 : abierto.field(0).asInteger();

    // The rows go to the web store as the package file holds them; the marks of the
    // change log stay home: clearing the log needs only them.
    QByteArray filas;
    QList<Marcas> marcas;
    if (numero != 0) {
        QFile archivo(archivoArmado(carpeta));
        if (!archivo.open(QIODevice::ReadOnly))
            throw sa::UserError(QStringLiteral("No se encontró el archivo del paquete %1")
                                    .arg(numero)
                                    .toStdString());
        filas = archivo.readAll();
        const QByteArray separador(kSeparador);
        const qsizetype corte =
            filas.startsWith(separador) ? 0 : filas.indexOf(QByteArray("\n") + separador);
        if (corte < 0)
            paqueteDanado(numero);
        const qsizetype inicioMarcas = corte == 0 ? separador.size() : corte + 1 + separador.size();
        try {
            marcas = leeMarcas(
                QString::fromUtf8(filas.constData() + inicioMarcas, filas.size() - inicioMarcas),
                camposClaveDeBitacoras(session, tienda));
        } catch (const MarcasDanadas& e) {
            paqueteDanado(numero, e.what());
        }
        filas.truncate(corte == 0 ? 0 : corte + 1);
    }
    Bloque respuesta;
    respuesta.set(QStringLiteral("error"), QString());
    if (numero != 0 || reinicia) {
        progreso.avance(30, QStringLiteral("Publicando el paquete %1").arg(numero));
        progreso.revisaCancelacion();
        int publicados = 0;
        const int publicado = web->publicaTexto(c.clave, filas, reinicia, &publicados);
        puntoDeEscritura("envio:web");
        // Named by its number in the store, as its building named it; the web store's own
        // number is its file's (PAQENVIO.ARCHIVO).
        progreso.memo(
            numero != 0 ? QStringLiteral("Paquete %1 publicado en la tienda virtual (%2 renglones)")
                              .arg(numero)
                              .arg(publicados)
                        : QStringLiteral("Tienda virtual vaciada para recibir la tienda completa"));
        // Only now, with the package on the web store, the change log lets go of it.
        Database db(session, tienda);
        const int borradas = limpiaBitacora(db, marcas);
        puntoDeEscritura("envio:bitacora");
        if (numero != 0) {
            Query enviado(envio, QStringLiteral("UPDATE PAQENVIO SET ESTADO = 'E', ARCHIVO = :a "
                                                "WHERE NUM_PAQUETE = :n"));
            enviado.bind(QStringLiteral("n"), numero);
            enviado.bind(QStringLiteral("a"), webstore::WebStore::archivoPaquete(publicado));
            enviado.exec();
            puntoDeEscritura("envio:enviado");
            // A sent package keeps its record; its file is no longer needed.
            QFile::remove(archivoArmado(carpeta));
        }
        puntoDeEscritura("envio:paquete");
        progreso.memo(QStringLiteral("Entradas de la bitácora transmitidas: %1").arg(borradas));
        enviados = publicados;
    } else {
        progreso.memo(QStringLiteral("Sin paquete por transmitir"));
    }
    if (bloque.value(QStringLiteral("EnviaCorreo")) == u"1")
        web->conecta(c.clave, bloque);
    if (!nueva.isEmpty()) {
        if (!web->contrasenaCorrecta(c.clave, nueva))
            web->cambiaContrasena(c.clave, nueva);
        respuesta.set(QStringLiteral("contrasena_nueva"), nueva);
    }
    progreso.avance(100, QString());
    return respuesta;
}

}  // namespace sa::websynclib
