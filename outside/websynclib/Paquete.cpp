// Steps 4 and 5: the change log packaged into the transmission tables, and the package
// published on the web store.
//
// Package layout (the store's Envio folder, dictionary definition WEBEnviar):
//   PAQENVIO    NUM_PAQUETE, FECHA, TIPO ('C' changes, 'P' prices only, 'T' the whole
//               store), ESTADO ('A' built, 'E' sent), REGISTROS, ARCHIVO (the
//               published file on the web store, once sent)
//   PAQDETALLE  one row per package row: NUM_PAQUETE, TABLA and CLAVE (the row's table
//               and its key fields joined by ";"), MOVIMIENTO ('+', '*', '$' replace the
//               row, '-' removes it, '!' empties the table before the rows that
//               follow, '=' only clears a log entry), ULTIMAACT, DATOS: an encoded
//               block of the row's fields, plus for a row that stands for a change-log
//               entry "#bitacora" (the log), "#k1", "#k2", ... (the entry's key) and
//               "#ultimaact" (the entry's time as the log holds it); "#clave" holds the
//               row's whole key, which CLAVE may hold cut
// After publishing, a log entry is deleted only when its movement and time are still
// those packaged: a station that logged the key again meanwhile keeps its entry for
// the next package.

#include "websynclib/Comun.h"

#include "win/IniFile.h"
#include "win/WinPaths.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <QHash>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <map>
#include <optional>

namespace sa::websynclib {
namespace {

using tabledb::Database;
using tabledb::Query;
using tabledb::Table;
using tabledb::Transaction;
using webstore::Renglon;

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
        e.movimiento = textoDeCampo(campo(iMovimiento, movimiento));
        // As stored, so that clearing the log compares it with the column itself.
        e.ultimaAct = campo(iUltimaAct, ultimaAct).asString();
        if (conPrecio)
            e.precio = campo(iPrecio, precio).asBoolean();
        entradas << std::move(e);
    });
    return entradas;
}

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
        QSet<QString> buscadas;
        for (const QStringList& valores : claves)
            if (std::optional<QString> k = claveNormal(tipos, valores))
                buscadas.insert(*k);
        Leida& leida = m_leidas[tabla.toUpper()];
        leida.campos = campos;
        leida.tipos = tipos;
        leida.renglones.clear();
        leida.renglones.reserve(buscadas.size());
        Query q(m_db, QStringLiteral("SELECT * FROM %1").arg(tabla));
        // The table is walked row by row; only the rows asked for are kept. Its
        // columns are found at the first row.
        QList<std::pair<QString, int>> transmitibles;
        QList<int> indicesClave;
        bool columnasVistas = false;
        QStringList valores;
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
            // A key is taken out of those asked for when its row is found, so a key is
            // looked up once and a second row with the same key is not kept.
            const std::optional<QString> k = claveNormal(tipos, valores);
            if (!k || !buscadas.remove(*k))
                return;
            Bloque datos;
            datos.reserve(transmitibles.size());
            for (const auto& [nombre, i] : transmitibles) {
                const tabledb::Field campo = q.field(i);
                if (!campo.isNull())
                    datos.append(nombre, textoDeCampo(campo));
            }
            leida.renglones.insert(*k, std::move(datos));
        });
    }

    // The row of `tabla` whose `campos` hold `valores`, as a block; nothing when absent.
    std::optional<Bloque> renglon(const QString& tabla, const QStringList& campos,
                                  const QStringList& valores) {
        auto leida = m_leidas.constFind(tabla.toUpper());
        if (leida != m_leidas.constEnd() && mismosCampos(leida->campos, campos)) {
            const std::optional<QString> k = claveNormal(leida->tipos, valores);
            if (!k)
                return std::nullopt;
            auto r = leida->renglones.constFind(*k);
            if (r == leida->renglones.constEnd())
                return std::nullopt;
            return *r;
        }
        return lee(tabla, campos, valores);
    }

private:
    struct Leida {
        QStringList campos;
        QList<tabledb::FieldType> tipos;
        QHash<QString, Bloque> renglones;  // by claveNormal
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
        for (qsizetype i = 0; i < tipos.size(); ++i) {
            const QString v = valores.value(i);
            if (tabledb::isIntegerType(tipos[i])) {
                k += QString::number(v.trimmed().toLongLong());
            } else {
                qsizetype fin = v.size();
                while (fin > 0 && v[fin - 1] == u' ')
                    --fin;
                if (fin == 0)
                    return std::nullopt;
                // With its length, so that no text can pass for two key fields.
                k += QString::number(fin) + u':' + v.left(fin);
            }
            k += u';';
        }
        return k;
    }

    std::optional<Bloque> lee(const QString& tabla, const QStringList& campos,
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
        Bloque datos;
        for (const tabledb::FieldDef& f : def.fields)
            if (campoTransmitible(f.type) && !q->field(f.name).isNull())
                datos.append(f.name, textoDeCampo(q->field(f.name)));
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

void marcaEntrada(Bloque& datos, const Bitacora& b, const Entrada& e) {
    // Room for the marks and for the "#clave" that the package adds.
    datos.reserve(datos.lines().size() + e.valores.size() + 3);
    datos.append(QStringLiteral("#bitacora"), QLatin1String(b.log));
    for (qsizetype i = 0; i < e.valores.size(); ++i)
        datos.append(nombreK(i), e.valores[i]);
    datos.append(QStringLiteral("#ultimaact"), e.ultimaAct);
}

// Every row of a table, after a row that empties it on the web store.
void tablaCompleta(Database& db, const QString& tabla, QList<Renglon>& renglones,
                   const std::optional<Bloque>& marcaLog) {
    if (!db.tableExists(tabla))
        return;
    Renglon vacia{tabla, QString(), QStringLiteral("!"), marcaLog.value_or(Bloque())};
    renglones << vacia;
    const tabledb::TableDef def = db.tableDef(tabla);
    const tabledb::IndexDef* primario = def.primaryIndex();
    Query q(db, QStringLiteral("SELECT * FROM %1").arg(tabla));
    q.open();
    int n = 0;
    for (bool ok = q.first(); ok && !q.eof(); ok = q.next()) {
        Bloque datos;
        for (const tabledb::FieldDef& f : def.fields)
            if (campoTransmitible(f.type) && !q.field(f.name).isNull())
                datos.append(f.name, textoDeCampo(q.field(f.name)));
        QStringList clave;
        if (primario)
            for (const QString& f : primario->fields)
                clave << datos.value(f);
        else
            clave << QString::number(++n);
        renglones << Renglon{tabla, clave.join(u';'), QStringLiteral("+"), datos};
    }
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

// From this many entries on, a log's tables are read once rather than row by row.
constexpr qsizetype kLecturaCompleta = 64;

// The entries a prices-only package carries.
QList<Entrada> soloDePrecios(const QList<Entrada>& entradas) {
    QList<Entrada> r;
    for (const Entrada& e : entradas)
        if (e.precio && e.valores.value(1) == u"0")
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
Renglon renglonDeEntrada(Lector& lector, const Bitacora& b, const Entrada& e, bool soloPrecios) {
    const auto [tabla, campos, valores] = destinoDeEntrada(b, e);
    Renglon r{tabla, valores.join(u';'), e.movimiento, Bloque()};
    std::optional<Bloque> datos;
    if (e.movimiento != u"-" && lector.existe(tabla))
        datos = lector.renglon(tabla, campos, valores);
    if (!datos) {
        r.movimiento = QStringLiteral("-");
        for (qsizetype i = 0; i < campos.size(); ++i)
            r.datos.set(campos[i], valores[i]);
    } else if (soloPrecios) {
        r.movimiento = QStringLiteral("$");
        for (const QString& f : kPrecios)
            if (datos->contains(f))
                r.datos.set(f, datos->value(f));
    } else {
        r.datos = *datos;
    }
    marcaEntrada(r.datos, b, e);
    return r;
}

// The INI files named in section "Inis" of the base folder's storeadmin.ini that the
// store folder holds, each as one row.
void archivosIni(const QString& carpetaBase, const QString& tienda, QList<Renglon>& renglones) {
    if (carpetaBase.isEmpty())
        return;
    const std::filesystem::path ini = win::resolveNoCase(
        std::filesystem::path(rutaLocal(carpetaBase).toStdString()) / "storeadmin.ini");
    if (!std::filesystem::exists(ini))
        return;
    win::IniFile archivo(ini);
    for (const auto& [clave, nombre] : archivo.readSectionValues("Inis")) {
        const QString nombreArchivo = QString::fromStdString(nombre).trimmed();
        if (nombreArchivo.isEmpty() || nombreArchivo.contains(u'/') ||
            nombreArchivo.contains(u'\\'))
            continue;
        QFile f(subcarpeta(tienda, nombreArchivo));
        if (!f.exists() || !f.open(QIODevice::ReadOnly))
            continue;
        Bloque datos;
        datos.set(QStringLiteral("contenido"), QString::fromUtf8(f.readAll()));
        renglones << Renglon{QStringLiteral("INI"), nombreArchivo.toUpper(), QStringLiteral("*"),
                             datos};
    }
}

QString carpetaEnvio(const QString& tienda) {
    return subcarpeta(tienda, QStringLiteral("Envio"));
}

void requiereTablasEnvio(Database& envio) {
    for (const char* t : {"PAQENVIO", "PAQDETALLE"})
        if (!envio.tableExists(QLatin1String(t)))
            throw sa::UserError(std::string("No existe la tabla de transmisión ") + t);
}

void borraPaquete(Database& envio, long long numero) {
    for (const char* t : {"PAQDETALLE", "PAQENVIO"}) {
        Query q(envio,
                QStringLiteral("DELETE FROM %1 WHERE NUM_PAQUETE = :n").arg(QLatin1String(t)));
        q.bind(QStringLiteral("n"), numero);
        q.exec();
    }
}

}  // namespace

int armaPaquete(const QString& carpetaTienda, const QString& carpetaBase, const Bloque& bloque,
                Progreso& progreso) {
    const bool todo = bloque.value(QStringLiteral("EnviarTodo")) == u"1";
    const bool precios = !todo && bloque.value(QStringLiteral("EnviarPrecios")) == u"1";
    const QString tienda = rutaLocal(carpetaTienda);
    tabledb::Session session(QStringLiteral("ArmaPaquete"));
    Database db(session, tienda);
    Database envio(session, carpetaEnvio(tienda));
    requiereTablasEnvio(envio);

    QList<Renglon> renglones;
    Lector lector(db);
    int paso = 0;
    for (const Bitacora& b : kBitacoras) {
        progreso.revisaCancelacion();
        progreso.avance(100 * paso++ / static_cast<int>(kBitacoras.size()),
                        QStringLiteral("Empaquetando %1").arg(QLatin1String(b.tabla)));
        if (precios && QLatin1String(b.log) != u"BPRODUCTOS")
            continue;
        const QList<Entrada> entradas = leeBitacora(db, b);
        if (todo) {
            std::optional<Bloque> marca;
            for (const Entrada& e : entradas) {
                Bloque datos;
                marcaEntrada(datos, b, e);
                if (b.completa)
                    marca = datos;
                else
                    renglones << Renglon{QLatin1String(b.tabla), e.valores.join(u';'),
                                         QStringLiteral("="), datos};
            }
            tablaCompleta(db, QLatin1String(b.tabla), renglones, marca);
            if (QLatin1String(b.log) == u"BPRODUCTOS")
                tablaCompleta(db, QStringLiteral("CATRIAPROD"), renglones, std::nullopt);
            continue;
        }
        if (!b.completa)
            preparaEntradas(lector, b, precios ? soloDePrecios(entradas) : entradas);
        for (const Entrada& e : entradas) {
            if (b.completa) {
                Bloque marca;
                marcaEntrada(marca, b, e);
                tablaCompleta(db, QLatin1String(b.tabla), renglones, marca);
            } else if (!precios || (e.precio && e.valores.value(1) == u"0")) {
                renglones << renglonDeEntrada(lector, b, e, precios);
            }
        }
    }
    if (!precios)
        archivosIni(carpetaBase, tienda, renglones);

    progreso.revisaCancelacion();
    Transaction t(envio);
    // A package built before and never sent is replaced: the change log still holds
    // everything it carried.
    Query viejos(envio, QStringLiteral("SELECT NUM_PAQUETE FROM PAQENVIO WHERE ESTADO = 'A'"));
    viejos.open();
    QList<long long> borrar;
    for (bool ok = viejos.first(); ok && !viejos.eof(); ok = viejos.next())
        borrar << viejos.field(0).asInteger();
    for (long long n : borrar)
        borraPaquete(envio, n);
    const bool soloIni = std::all_of(renglones.begin(), renglones.end(),
                                     [](const Renglon& r) { return r.tabla == u"INI"; });
    if (renglones.isEmpty() || (soloIni && !todo)) {
        // Nothing changed: no package (the INI files travel with the next changes).
        t.commit();
        progreso.memo(QStringLiteral("Sin cambios por transmitir"));
        return 0;
    }
    Query ultimo(envio, QStringLiteral("SELECT MAX(NUM_PAQUETE) AS N FROM PAQENVIO"));
    ultimo.open();
    const long long numero = (ultimo.field(0).isNull() ? 0 : ultimo.field(0).asInteger()) + 1;
    Query paquete(envio, QStringLiteral("INSERT INTO PAQENVIO (NUM_PAQUETE, FECHA, TIPO, ESTADO, "
                                        "REGISTROS) VALUES (:n, :f, :t, 'A', :r)"));
    paquete.bind(QStringLiteral("n"), numero);
    paquete.bind(QStringLiteral("f"), ahora());
    paquete.bind(QStringLiteral("t"), todo      ? QStringLiteral("T")
                                      : precios ? QStringLiteral("P")
                                                : QStringLiteral("C"));
    paquete.bind(QStringLiteral("r"), static_cast<qlonglong>(renglones.size()));
    paquete.exec();
    Table detalle(envio, QStringLiteral("PAQDETALLE"));
    detalle.open();
    // The fields are found once: a field stands for its column in whatever row is current.
    tabledb::Field fNumero = detalle.field(QStringLiteral("NUM_PAQUETE"));
    tabledb::Field fTabla = detalle.field(QStringLiteral("TABLA"));
    tabledb::Field fClave = detalle.field(QStringLiteral("CLAVE"));
    tabledb::Field fMovimiento = detalle.field(QStringLiteral("MOVIMIENTO"));
    tabledb::Field fUltimaAct = detalle.field(QStringLiteral("ULTIMAACT"));
    tabledb::Field fDatos = detalle.field(QStringLiteral("DATOS"));
    const QString kUltimaAct = QStringLiteral("#ultimaact");
    const QString kClave = QStringLiteral("#clave");
    for (Renglon& r : renglones) {
        detalle.append();
        fNumero.setInteger(numero);
        fTabla.setString(r.tabla);
        fClave.setString(r.clave);
        fMovimiento.setString(r.movimiento);
        ponCampo(fUltimaAct, r.datos.value(kUltimaAct));
        // CLAVE is for people reading the table; the key that is published travels in
        // DATOS, whole whatever its length. The row is not needed afterwards.
        r.datos.append(kClave, r.clave);
        fDatos.setString(r.datos.encoded());
        detalle.post();
    }
    t.commit();
    progreso.memo(
        QStringLiteral("Paquete %1 armado: %2 renglones").arg(numero).arg(renglones.size()));
    progreso.avance(100, QString());
    return static_cast<int>(renglones.size());
}

namespace {

// Deletes from the change log the entries the package carried, unless written again:
// an entry goes only while it still holds the time packaged. The comparison is the
// delete's own condition, so the log is not read again, and the write transaction
// holds the log from the first delete to the commit.
int limpiaBitacora(Database& db, const QList<Bloque>& marcas) {
    int borradas = 0;
    // The marks by log, sorted out in one pass over the package.
    QHash<QString, QList<const Bloque*>> porBitacora;
    for (const Bloque& m : marcas)
        porBitacora[m.value(QStringLiteral("#bitacora"))] << &m;
    const QString kUltimaAct = QStringLiteral("#ultimaact");
    Transaction t(db);
    for (const Bitacora& b : kBitacoras) {
        const QList<const Bloque*> deEsta = porBitacora.value(QLatin1String(b.log));
        if (deEsta.isEmpty() || !db.tableExists(QLatin1String(b.log)))
            continue;
        const tabledb::TableDef def = db.tableDef(QLatin1String(b.log));
        if (def.fieldIndex(QStringLiteral("ULTIMAACT")) < 0)
            throw sa::Error("the change log " + std::string(b.log) + " has no field ULTIMAACT");
        // One statement for the whole log: its entries all have the same key fields.
        const QStringList campos = camposClave(def);
        QList<tabledb::FieldType> tipos;
        QStringList nombresK;
        QString sql = QStringLiteral("DELETE FROM %1 WHERE ").arg(QLatin1String(b.log));
        for (qsizetype i = 0; i < campos.size(); ++i) {
            sql += campos[i] + QStringLiteral(" = ? AND ");
            tipos << def.field(campos[i])->type;
            nombresK << nombreK(i);
        }
        sql += QStringLiteral("ULTIMAACT IS ?");
        Query borra(db, sql);
        const int posicionUltimaAct = static_cast<int>(campos.size()) + 1;
        for (const Bloque* m : deEsta) {
            // A mark whose key has another number of fields names no entry of this log.
            if (!m->contains(nombresK.value(campos.size() - 1, kUltimaAct)) ||
                m->contains(nombreK(campos.size())))
                continue;
            for (qsizetype i = 0; i < campos.size(); ++i)
                borra.bind(static_cast<int>(i) + 1, valorDeClave(tipos[i], m->value(nombresK[i])));
            const QString ultimaAct = m->value(kUltimaAct);
            // An empty time is an empty field, which only IS NULL finds.
            borra.bind(posicionUltimaAct, ultimaAct.isEmpty() ? QVariant() : QVariant(ultimaAct));
            borradas += static_cast<int>(borra.exec());
        }
    }
    t.commit();
    return borradas;
}

// A name's hash that ignores case, for finding a name given twice in a row's text.
size_t hashDeNombre(QStringView nombre) {
    size_t h = 1469598103934665603ull;
    for (QChar c : nombre)
        h = (h ^ c.toCaseFolded().unicode()) * 1099511628211ull;
    return h;
}

// Splits a package row's DATOS (an encoded block) into its fields, still encoded, and
// its marks ("#..."), decoded. The fields' lines are taken as they stand when they are
// what Bloque::encoded() makes of them (each name once, values in their one escaped
// form); any other text is decoded and encoded again, which gives the same block.
void separaMarcas(const QString& texto, QString& campos, Bloque& marcas) {
    QString textoMarcas;
    campos.reserve(texto.size());
    QVarLengthArray<size_t, 64> nombres;
    bool tal = true;
    for (QStringView linea : QStringView(texto).split(u'\n')) {
        if (linea.endsWith(u'\r'))
            linea.chop(1);
        const qsizetype igual = linea.indexOf(u'=');
        if (igual <= 0)
            continue;
        if (linea.startsWith(u'#')) {
            textoMarcas += linea;
            textoMarcas += u'\n';
            continue;
        }
        const size_t h = hashDeNombre(linea.left(igual));
        if (linea.mid(igual + 1).contains(u'\\') || linea.mid(igual + 1).contains(u'\r') ||
            std::find(nombres.begin(), nombres.end(), h) != nombres.end()) {
            tal = false;
            break;
        }
        nombres.append(h);
        campos += linea;
        campos += QLatin1String("\r\n");
    }
    if (tal) {
        marcas = Bloque::parseEncoded(textoMarcas);
        return;
    }
    const Bloque datos = Bloque::parseEncoded(texto);
    Bloque soloCampos;
    marcas = Bloque();
    for (const auto& [nombre, valor] : datos.lines())
        (nombre.startsWith(u'#') ? marcas : soloCampos).append(nombre, valor);
    campos = soloCampos.encoded();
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
    tabledb::Session session(QStringLiteral("TransmitePaquete"));
    Database envio(session, carpetaEnvio(tienda));
    requiereTablasEnvio(envio);
    Query abierto(envio, QStringLiteral("SELECT MAX(NUM_PAQUETE) AS N FROM PAQENVIO WHERE "
                                        "ESTADO = 'A'"));
    abierto.open();
    const long long numero = abierto.field(0).isNull() ? 0 : abierto.field(0).asInteger();

    QList<webstore::RenglonCodificado> renglones;
    QList<Bloque> marcas;
    if (numero != 0) {
        Query detalle(envio,
                      QStringLiteral("SELECT TABLA, CLAVE, MOVIMIENTO, DATOS FROM PAQDETALLE "
                                     "WHERE NUM_PAQUETE = :n"));
        detalle.bind(QStringLiteral("n"), numero);
        const QString kClave = QStringLiteral("#clave");
        const QString kBitacora = QStringLiteral("#bitacora");
        // The package is walked row by row, never held whole in memory twice. The
        // row's fields go on to the web store as they are encoded.
        detalle.forEachRow([&] {
            webstore::RenglonCodificado r{detalle.field(0).asString(), detalle.field(1).asString(),
                                          detalle.field(2).asString(), QString()};
            // The marks of the change log stay home: clearing the log needs only them.
            Bloque marca;
            separaMarcas(detalle.field(3).asString(), r.datos, marca);
            if (marca.contains(kClave))
                r.clave = marca.value(kClave);
            if (marca.contains(kBitacora))
                marcas << std::move(marca);
            if (r.movimiento != u"=")
                renglones << std::move(r);
        });
    }
    Bloque respuesta;
    respuesta.set(QStringLiteral("error"), QString());
    if (numero != 0 || reinicia) {
        progreso.avance(30, QStringLiteral("Publicando el paquete %1").arg(numero));
        progreso.revisaCancelacion();
        const int publicado = web->publicaCodificados(c.clave, renglones, reinicia);
        puntoDeEscritura("envio:web");
        progreso.memo(QStringLiteral("Paquete %1 publicado en la tienda virtual (%2 renglones)")
                          .arg(publicado)
                          .arg(renglones.size()));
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
        }
        puntoDeEscritura("envio:paquete");
        progreso.memo(QStringLiteral("Entradas de la bitácora transmitidas: %1").arg(borradas));
        enviados = static_cast<int>(renglones.size());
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
