/*
 * Keeps a web store in one folder: a table database with affiliates, incoming orders, packages and
 * a catalogue, plus the files of published packages. Orders flow one way: colocaPedido queues
 * their rows, paqueteEntrante gathers the oldest into a package, and confirmaEntrega closes it or
 * returns some orders to the queue. Published rows flow the other way: publicaTexto writes and
 * records a file, and tomaPublicados applies it to the catalogue just before the catalogue is
 * read. Both directions share one number sequence per affiliate in PAQUETES, told apart by SENTIDO
 * ('R' or 'E'), with ENTREGADO marking a finished package.
 */
#include "webstore/WebStore.h"

#include "win/AtomicFile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <algorithm>
#include <filesystem>
#include <mutex>

namespace sa::webstore {
namespace {

using tabledb::Currency;
using tabledb::Database;
using tabledb::FieldDef;
using tabledb::FieldType;
using tabledb::IndexDef;
using tabledb::Query;
using tabledb::TableDef;
using tabledb::Transaction;

// Rounds of derivaClave. The number isn't stored beside the hashes, so changing it makes the
// hashes already kept stop matching their passwords.
constexpr int kIteraciones = 20000;

FieldDef texto(const char* name, int size) {
    return FieldDef{QLatin1String(name), FieldType::String, size};
}
FieldDef de(const char* name, FieldType type) {
    return FieldDef{QLatin1String(name), type, type == FieldType::Memo ? 240 : 0};
}
// The index gets no name here, unlike porPaquete; the fields' order is the key's order.
IndexDef primario(const QStringList& fields) {
    IndexDef index;
    index.fields = fields;
    index.options.primary = true;
    index.options.unique = true;
    return index;
}

// The waiting rows of an affiliate by package, in their order, with their web order:
// handing out a package reads the oldest rows of none (in the index's order, stopping
// early), gives the rows of some orders a package (their orders read from the index,
// not from each waiting row) and then reads the rows of one; the table keeps every row
// delivered.
IndexDef porPaquete() {
    IndexDef index;
    index.name = QStringLiteral("PORPAQUETE");
    // The first two fields are matched by equality, so NUMERO must come third to serve both the
    // ordering and the upper limit on row numbers.
    index.fields = {QStringLiteral("AFILIADO"), QStringLiteral("PAQUETE"), QStringLiteral("NUMERO"),
                    QStringLiteral("PEDIDO")};
    return index;
}

// The whole schema. crea makes the tables that are missing and leaves existing ones alone, so a
// column added here doesn't reach a store whose table already exists through crea.
QList<TableDef> definiciones() {
    // SAL and HASH hold Base64: 16 bytes of salt take 24 characters and 32 bytes of hash take 44,
    // within the 32 and 64 given. DATOS and MARCAS hold encoded blocks.
    TableDef afiliados{
        QStringLiteral("AFILIADOS"),
        {texto("CLAVE", 30), texto("SAL", 32), texto("HASH", 64), de("PUERTO", FieldType::Integer),
         texto("DIR_VIRTUAL", 255), de("DATOS", FieldType::Memo), de("MARCAS", FieldType::Memo),
         de("CONTADOR", FieldType::Integer)},
        {primario({QStringLiteral("CLAVE")})}};
    // A null PAQUETE means that the row is waiting. NUMERO, given by the database, keeps the order
    // in which the rows were placed.
    TableDef entrantes{QStringLiteral("ENTRANTES"),
                       {de("NUMERO", FieldType::AutoInc), texto("AFILIADO", 30), texto("PEDIDO", 9),
                        texto("TABLA", 31), texto("CLAVE", 255), de("DATOS", FieldType::Memo),
                        de("PAQUETE", FieldType::Integer)},
                       {primario({QStringLiteral("NUMERO")}), porPaquete()}};
    // The key leaves out SENTIDO, so a number can't be used once in each direction; whoever takes
    // a new number must look at the packages of both. ARCHIVO is filled for 'E' packages.
    TableDef paquetes{QStringLiteral("PAQUETES"),
                      {texto("AFILIADO", 30), de("NUMERO", FieldType::Integer), texto("SENTIDO", 1),
                       de("FECHA", FieldType::DateTime), de("REGISTROS", FieldType::Integer),
                       texto("ARCHIVO", 255), de("ENTREGADO", FieldType::Boolean)},
                      {primario({QStringLiteral("AFILIADO"), QStringLiteral("NUMERO")})}};
    TableDef catalogo{
        QStringLiteral("CATALOGO"),
        {texto("AFILIADO", 30), texto("TABLA", 31), texto("CLAVE", 255),
         de("DATOS", FieldType::Memo), de("ULTIMAACT", FieldType::DateTime)},
        {primario({QStringLiteral("AFILIADO"), QStringLiteral("TABLA"), QStringLiteral("CLAVE")})}};
    return {afiliados, entrantes, paquetes, catalogo};
}

// PBKDF2-HMAC-SHA256 (RFC 8018), one block: the web store keeps no password in the clear.
QByteArray derivaClave(const QString& contrasena, const QByteArray& sal) {
    // The password's UTF-8 bytes are the HMAC key in each round; the salt enters the first message
    // alone. The result is 32 bytes, one SHA-256 output.
    const QByteArray clave = contrasena.toUtf8();
    // The four bytes are the block number 1, high byte first, as the standard appends it to the
    // salt. The explicit length is needed because the literal begins with zero bytes, where a
    // plain C string would end.
    QByteArray u = QMessageAuthenticationCode::hash(sal + QByteArray("\0\0\0\1", 4), clave,
                                                    QCryptographicHash::Sha256);
    QByteArray t = u;
    // Starts at 1 because the call above was the first round: 20000 HMACs in all, 19999 of them
    // here.
    for (int i = 1; i < kIteraciones; ++i) {
        u = QMessageAuthenticationCode::hash(u, clave, QCryptographicHash::Sha256);
        // The key is the XOR of all the rounds' outputs, not just the last output.
        for (qsizetype j = 0; j < t.size(); ++j)
            t[j] = static_cast<char>(t[j] ^ u[j]);
    }
    return t;
}

// Looks at every byte even after a difference, so the time taken doesn't tell where the two values
// part. Different lengths are answered at once.
bool mismosBytes(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// Passwords already found correct in this process, as a web server keeps a session: the
// key derivation is slow on purpose (against guessing from a stolen hash), and a
// transmission run asks for it at every step. An entry names the stored salt and hash
// it was checked against, so a changed password never matches it; it keeps a digest of
// the salted password, not the password. Only answers "correct" are kept.
class Verificadas {
public:
    // All three parts must match. After cambiaContrasena the stored salt and hash are others, so
    // old entries simply stop being found and leave as new ones push them out.
    bool contiene(const QString& sal, const QString& hash, const QByteArray& huella) {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const Entrada& e : m_entradas)
            if (e.sal == sal && e.hash == hash && mismosBytes(e.huella, huella))
                return true;
        return false;
    }
    void agrega(const QString& sal, const QString& hash, const QByteArray& huella) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The entry added first goes first, however recently it was used: the seventeenth password
        // drops the first.
        if (m_entradas.size() >= kMaximo)
            m_entradas.removeFirst();
        m_entradas.append({sal, hash, huella});
    }

private:
    struct Entrada {
        QString sal;
        QString hash;
        QByteArray huella;
    };
    static constexpr qsizetype kMaximo = 16;
    // Guards m_entradas, since verificadas() gives the same object to every WebStore of the
    // process, whatever its thread.
    std::mutex m_mutex;
    QList<Entrada> m_entradas;
};

// One list for the whole process, built at the first call; the language makes that first
// construction happen once even with several threads.
Verificadas& verificadas() {
    static Verificadas v;
    return v;
}

// A single SHA-256, so a repeated check costs one hash in place of the 20000 rounds. With the salt
// in front, equal passwords of two affiliates give different digests.
QByteArray huella(const QByteArray& sal, const QString& contrasena) {
    return QCryptographicHash::hash(sal + contrasena.toUtf8(), QCryptographicHash::Sha256);
}

// Local time to the millisecond, in the same pattern that tomaPublicados uses when it copies a
// package's date to the catalogue.
QString ahora() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

// The check behind this file's errors. Inside a Transaction the throw leaves the method before its
// commit(). The message is built by the caller even when the condition holds.
void requiere(bool condicion, const QString& texto) {
    if (!condicion)
        throw WebStoreError(texto);
}

// The affiliate data as kept: the password travels in the affiliate block, and the web
// store keeps only its hash.
Bloque sinContrasena(const Bloque& datos) {
    // Works on a copy, so the caller's block keeps its password lines. altaAfiliado and conecta
    // both pass through here before writing DATOS.
    Bloque guardados = datos;
    guardados.remove(QStringLiteral("contrasena"));
    guardados.remove(QStringLiteral("contrasena_nueva"));
    return guardados;
}

// The oldest waiting orders of an affiliate, at most kPedidosPorPaquete, leaving out
// the orders `apartados`: the orders of the first waiting rows by number, each once, and
// the number of the last of their rows. An order's rows are placed in one transaction,
// so their numbers follow one another: every row of these orders is among the rows read
// up to that number. The rows are read in growing batches until that many orders are
// found or none are left.
struct PedidosMasAntiguos {
    QStringList pedidos;
    long long hasta = 0;
};

PedidosMasAntiguos pedidosMasAntiguos(Database& db, const QString& clave,
                                      const QSet<QString>& apartados) {
    PedidosMasAntiguos r;
    Query q(db, QStringLiteral("SELECT PEDIDO, NUMERO FROM ENTRANTES WHERE AFILIADO = :a AND "
                               "PAQUETE IS NULL ORDER BY NUMERO LIMIT :l"));
    q.bind(QStringLiteral("a"), clave);
    // The limit grows from 8 to 32 to 128 times kPedidosPorPaquete and so on, so a short queue
    // costs one small read and large or set-aside orders cost a few more.
    for (long long limite = 8LL * kPedidosPorPaquete;; limite *= 4) {
        q.bind(QStringLiteral("l"), limite);
        q.open();
        // Each attempt reads again from the first waiting row, so what the smaller batch found
        // must be dropped.
        r = PedidosMasAntiguos();
        long long leidos = 0;
        for (bool ok = q.first(); ok && !q.eof(); ok = q.next()) {
            // Rows of set-aside orders count too. Unless the walk stopped early, a count below the
            // limit then means that the waiting rows have run out.
            ++leidos;
            const QString pedido = q.field(0).asString();
            if (apartados.contains(pedido))
                continue;
            if (!r.pedidos.contains(pedido)) {
                // The first row of one order too many ends the walk before `hasta` takes its
                // number.
                if (r.pedidos.size() == kPedidosPorPaquete)
                    break;
                r.pedidos << pedido;
            }
            // Rows of set-aside orders may lie below this number. With rows 1-3 of order 5, 4-6 of
            // order 6 set aside and 7-9 of order 7, `hasta` is 9, and the caller must still filter
            // by order to leave 4-6 waiting.
            r.hasta = q.field(1).asInteger();
        }
        if (r.pedidos.size() == kPedidosPorPaquete || leidos < limite)
            return r;
    }
}

const char* const kPlantillas[][2] = {
    {"Body.html", "<html><body><h1>{tienda}</h1>{contenido}</body></html>\n"},
    {"ConfirmTexto.html", "<html><body><p>Gracias por su pedido {pedido}.</p></body></html>\n"},
    {"QSomos.html", "<html><body><p>{descripcion}</p></body></html>\n"},
};

}  // namespace

// Can be run again on an existing store: it adds the folders, tables and templates that are
// missing and keeps the rest. It must have run before a WebStore is constructed on the folder.
void WebStore::crea(const QString& folder) {
    QDir dir(folder);
    // mkpath(".") makes the folder itself; it also succeeds for a folder that exists.
    requiere(dir.mkpath(QStringLiteral(".")) && dir.mkpath(QStringLiteral("plantillas")) &&
                 dir.mkpath(QStringLiteral("sitios")),
             QStringLiteral("No se pudo crear la tienda virtual en %1").arg(folder));
    tabledb::Session session(QStringLiteral("CreaTiendaWeb"));
    Database db(session, dir.absolutePath(), Database::Mode::OpenOrCreate);
    QList<TableDef> faltan;
    for (const TableDef& def : definiciones())
        if (!db.tableExists(def.name))
            faltan << def;
    if (!faltan.isEmpty())
        db.createTables(faltan);
    for (const auto& [nombre, contenido] : kPlantillas) {
        std::filesystem::path file =
            std::filesystem::path(dir.filePath(QStringLiteral("plantillas")).toStdString()) /
            nombre;
        // A template already there is kept, so texts edited by hand survive another run.
        if (!std::filesystem::exists(file))
            win::writeFileAtomically(file, contenido);
    }
}

WebStore::WebStore(const QString& folder)
    : m_folder(QDir(folder).absolutePath()),
      m_session(std::make_unique<tabledb::Session>(QStringLiteral("TiendaWeb"))) {
    // Opening never creates a store: without the database file it fails as an unreachable server
    // would. The blank name is refused separately because QDir turns an empty path into the
    // current directory, where a database might happen to be.
    requiere(!folder.trimmed().isEmpty() &&
                 QFileInfo::exists(QDir(m_folder).filePath(QLatin1String(Database::kFileName))),
             QStringLiteral("No hay comunicación con el servidor %1").arg(folder));
    m_db = std::make_unique<Database>(*m_session, m_folder);
}

WebStore::~WebStore() = default;

// The key becomes one folder name under "sitios" and, after a "/", the virtual folder. It must
// therefore be a single path component: blank keys, ".", "..", both separators and control
// characters are refused.
bool WebStore::claveValida(const QString& clave) {
    if (clave.trimmed().isEmpty() || clave == u"." || clave == u"..")
        return false;
    return std::none_of(clave.begin(), clave.end(), [](QChar c) {
        return c == u'/' || c == u'\\' || c.category() == QChar::Other_Control;
    });
}

bool WebStore::existeAfiliado(const QString& clave) {
    return afiliado(clave).has_value();
}

// Returns nothing for an unknown key. The salt and hash aren't selected, so they don't travel in
// the Afiliado; contrasenaCorrecta reads them on its own.
std::optional<Afiliado> WebStore::afiliado(const QString& clave) {
    Query q(*m_db, QStringLiteral("SELECT CLAVE, PUERTO, DIR_VIRTUAL, DATOS, MARCAS FROM "
                                  "AFILIADOS WHERE CLAVE = :c"));
    q.bind(QStringLiteral("c"), clave);
    q.open();
    if (q.isEmpty())
        return std::nullopt;
    Afiliado a;
    a.clave = q.field(QStringLiteral("CLAVE")).asString();
    a.puerto = static_cast<int>(q.field(QStringLiteral("PUERTO")).asInteger());
    a.dirVirtual = q.field(QStringLiteral("DIR_VIRTUAL")).asString();
    a.datos = Bloque::parseEncoded(q.field(QStringLiteral("DATOS")).asString());
    a.marcas = Bloque::parseEncoded(q.field(QStringLiteral("MARCAS")).asString());
    return a;
}

void WebStore::altaAfiliado(const QString& clave, const QString& contrasena, const Bloque& datos) {
    requiere(!clave.trimmed().isEmpty(), QStringLiteral("La clave de afiliado está vacía"));
    requiere(claveValida(clave), QStringLiteral("La clave de afiliado no es válida"));
    // Opened before the existence check so that the check and the insertion belong to one
    // transaction.
    Transaction t(*m_db);
    requiere(!existeAfiliado(clave), QStringLiteral("La clave de afiliado ya existe"));
    // Sixteen fresh random bytes for each affiliate, from the system's generator; bounded(256)
    // gives 0 to 255, a whole byte.
    QByteArray sal(16, '\0');
    for (char& c : sal)
        c = static_cast<char>(QRandomGenerator::system()->bounded(256));
    Query q(*m_db, QStringLiteral("INSERT INTO AFILIADOS (CLAVE, SAL, HASH, PUERTO, DIR_VIRTUAL, "
                                  "DATOS, CONTADOR) VALUES (:c, :s, :h, :p, :d, :b, 0)"));
    q.bind(QStringLiteral("c"), clave);
    q.bind(QStringLiteral("s"), QString::fromLatin1(sal.toBase64()));
    q.bind(QStringLiteral("h"), QString::fromLatin1(derivaClave(contrasena, sal).toBase64()));
    // This port marks an affiliate that has not connected yet; conecta replaces it with
    // kPuertoConectado.
    q.bind(QStringLiteral("p"), kPuertoNuevo);
    // Left empty until conecta fills it. Meanwhile publicaTexto falls back to the key as the
    // folder's name.
    q.bind(QStringLiteral("d"), QString());
    q.bind(QStringLiteral("b"), sinContrasena(datos).encoded());
    q.exec();
    t.commit();
}

// Tries the cheap way first: a digest of the salted password is looked up among those already
// verified, and the slow derivation runs only on a miss.
bool WebStore::contrasenaCorrecta(const QString& clave, const QString& contrasena) {
    Query q(*m_db, QStringLiteral("SELECT SAL, HASH FROM AFILIADOS WHERE CLAVE = :c"));
    q.bind(QStringLiteral("c"), clave);
    q.open();
    // An unknown affiliate gets the same answer as a wrong password, not an error.
    if (q.isEmpty())
        return false;
    const QString salGuardada = q.field(QStringLiteral("SAL")).asString();
    const QString hashGuardado = q.field(QStringLiteral("HASH")).asString();
    const QByteArray sal = QByteArray::fromBase64(salGuardada.toLatin1());
    const QByteArray hash = QByteArray::fromBase64(hashGuardado.toLatin1());
    const QByteArray h = huella(sal, contrasena);
    // The salt and hash are passed as the text just read from the table, so an entry counts only
    // while the stored values are the ones it was checked against.
    if (verificadas().contiene(salGuardada, hashGuardado, h))
        return true;
    if (!mismosBytes(derivaClave(contrasena, sal), hash))
        return false;
    // Reached after a full derivation that matched; a wrong password leaves no entry and costs the
    // derivation each time.
    verificadas().agrega(salGuardada, hashGuardado, h);
    return true;
}

// Takes a new salt too, so even setting the same password again changes the stored hash. It
// doesn't ask for the old password; that check belongs to the caller.
void WebStore::cambiaContrasena(const QString& clave, const QString& contrasena) {
    QByteArray sal(16, '\0');
    for (char& c : sal)
        c = static_cast<char>(QRandomGenerator::system()->bounded(256));
    Query q(*m_db, QStringLiteral("UPDATE AFILIADOS SET SAL = :s, HASH = :h WHERE CLAVE = :c"));
    q.bind(QStringLiteral("c"), clave);
    q.bind(QStringLiteral("s"), QString::fromLatin1(sal.toBase64()));
    q.bind(QStringLiteral("h"), QString::fromLatin1(derivaClave(contrasena, sal).toBase64()));
    // exec() gives the number of rows changed: 0 means that no affiliate has this key.
    requiere(q.exec() == 1, QStringLiteral("La clave de afiliado no existe"));
}

// Replaces the affiliate's whole data block, not field by field: a line absent from `datos` is
// gone afterwards. The marks, the password and the order counter stay as they are.
Afiliado WebStore::conecta(const QString& clave, const Bloque& datos) {
    requiere(claveValida(clave), QStringLiteral("La clave de afiliado no es válida"));
    const Bloque guardados = sinContrasena(datos);
    Query q(*m_db, QStringLiteral("UPDATE AFILIADOS SET PUERTO = :p, DIR_VIRTUAL = :d, DATOS = :b "
                                  "WHERE CLAVE = :c"));
    q.bind(QStringLiteral("c"), clave);
    q.bind(QStringLiteral("p"), kPuertoConectado);
    // For key CLIE2 this is "/CLIE2"; publicaTexto strips the slash to get the folder's name.
    q.bind(QStringLiteral("d"), QStringLiteral("/") + clave);
    q.bind(QStringLiteral("b"), guardados.encoded());
    requiere(q.exec() == 1, QStringLiteral("La clave de afiliado no existe"));
    // Read back so that the caller receives the record as stored; the update above has just
    // matched this row.
    return *afiliado(clave);
}

void WebStore::ponMarca(const QString& clave, const QString& marca, const QString& valor) {
    // The marks are one encoded text, read, changed and written whole. Without the transaction,
    // two stations adding a mark at once could lose one of them.
    Transaction t(*m_db);
    std::optional<Afiliado> a = afiliado(clave);
    requiere(a.has_value(), QStringLiteral("La clave de afiliado no existe"));
    a->marcas.set(marca, valor);
    Query q(*m_db, QStringLiteral("UPDATE AFILIADOS SET MARCAS = :m WHERE CLAVE = :c"));
    q.bind(QStringLiteral("c"), clave);
    q.bind(QStringLiteral("m"), a->marcas.encoded());
    q.exec();
    t.commit();
}

// An unknown affiliate gives an empty block, the same as one without marks.
Bloque WebStore::marcas(const QString& clave) {
    std::optional<Afiliado> a = afiliado(clave);
    return a ? a->marcas : Bloque();
}

// Takes marks away as it hands them out, so each is delivered once. An empty `solo` takes all of
// them; otherwise the one named, whatever its case, and the others stay.
Bloque WebStore::tomaMarcas(const QString& clave, const QString& solo) {
    Transaction t(*m_db);
    Bloque todas = marcas(clave);
    Bloque tomadas;
    Bloque quedan;
    for (const auto& [marca, valor] : todas.lines()) {
        if (solo.isEmpty() || marca.compare(solo, Qt::CaseInsensitive) == 0)
            tomadas.set(marca, valor);
        else
            quedan.set(marca, valor);
    }
    // With nothing to take, neither the marks nor the password are touched.
    if (!tomadas.isEmpty()) {
        Query q(*m_db, QStringLiteral("UPDATE AFILIADOS SET MARCAS = :m WHERE CLAVE = :c"));
        q.bind(QStringLiteral("c"), clave);
        q.bind(QStringLiteral("m"), quedan.encoded());
        q.exec();
        // A new password waits as a mark and takes effect here, when that mark is taken. It shares
        // the transaction with the removal, so the mark can't disappear without the change being
        // made.
        const QString nueva = tomadas.value(QStringLiteral("contrasena_nueva"));
        if (!nueva.isEmpty())
            cambiaContrasena(clave, nueva);
    }
    t.commit();
    return tomadas;
}

QString WebStore::colocaPedido(const QString& clave, const PedidoWeb& pedido) {
    // Covers the counter and every row, so an order is stored whole or not at all, and two orders
    // placed at once don't get the same number.
    Transaction t(*m_db);
    Query c(*m_db, QStringLiteral("SELECT CONTADOR FROM AFILIADOS WHERE CLAVE = :c"));
    c.bind(QStringLiteral("c"), clave);
    c.open();
    requiere(!c.isEmpty(), QStringLiteral("La clave de afiliado no existe"));
    // CONTADOR holds the last number given. It starts at 0, so an affiliate's first order is "1".
    const long long numero = c.field(QStringLiteral("CONTADOR")).asInteger() + 1;
    // The store reads an order's key as its number (its ERP document is numbered from
    // it), so the keys are plain numbers of at most nine digits.
    requiere(numero <= 999999999, QStringLiteral("Se agotaron los números de pedido"));
    Query u(*m_db, QStringLiteral("UPDATE AFILIADOS SET CONTADOR = :n WHERE CLAVE = :c"));
    u.bind(QStringLiteral("c"), clave);
    u.bind(QStringLiteral("n"), numero);
    u.exec();
    const QString cve = QString::number(numero);

    // One statement serves all the rows, bound anew each time. NUMERO grows with each insertion,
    // so the order of the calls below (visitor, header, items, payments) is the order in which
    // paqueteEntrante returns the rows.
    Query ins(*m_db, QStringLiteral("INSERT INTO ENTRANTES (AFILIADO, PEDIDO, TABLA, CLAVE, DATOS) "
                                    "VALUES (:a, :p, :t, :k, :d)"));
    auto agrega = [&](const char* tabla, const QString& claveRenglon, const Bloque& datos) {
        ins.bind(QStringLiteral("a"), clave);
        ins.bind(QStringLiteral("p"), cve);
        ins.bind(QStringLiteral("t"), QLatin1String(tabla));
        ins.bind(QStringLiteral("k"), claveRenglon);
        ins.bind(QStringLiteral("d"), datos.encoded());
        ins.exec();
    };
    if (pedido.visitante) {
        // The visitor's key becomes the row's key, so it can't be empty. An order without a
        // visitor is accepted.
        const QString v = pedido.visitante->value(QStringLiteral("CVE_VISITANTE"));
        requiere(!v.isEmpty(), QStringLiteral("El visitante no tiene clave"));
        agrega("VISITANTES", v, *pedido.visitante);
    }
    Bloque encabezado = pedido.encabezado;
    // set() overwrites any order number that the caller left in the block; the same is done for
    // items and payments.
    encabezado.set(QStringLiteral("CVE_PEDIDO"), cve);
    agrega("PEDIDOS", cve, encabezado);
    for (const Bloque& p : pedido.partidas) {
        Bloque partida = p;
        partida.set(QStringLiteral("CVE_PEDIDO"), cve);
        // Order 12 with product A7 gives "12;A7". A product repeated in an order gives equal keys,
        // and both rows are kept, because this table's primary key is NUMERO.
        agrega("PARTIDAS", cve + u';' + partida.value(QStringLiteral("CVE_PRODUCTO")), partida);
    }
    // Counts every payment, with or without a key of its own, so a missing key is the payment's
    // position: blank, "X", blank become 1, X and 3.
    int n = 0;
    for (const Bloque& p : pedido.pagos) {
        Bloque pago = p;
        pago.set(QStringLiteral("CVE_PEDIDO"), cve);
        if (pago.value(QStringLiteral("CVE_PAGO")).isEmpty())
            pago.set(QStringLiteral("CVE_PAGO"), QString::number(n + 1));
        ++n;
        agrega("PAGOS", cve + u';' + pago.value(QStringLiteral("CVE_PAGO")), pago);
    }
    t.commit();
    return cve;
}

// Counts orders whose delivery isn't confirmed yet: those waiting and those in a package still
// open. Each order has one PEDIDOS row, so counting these rows counts orders.
Espera WebStore::espera(const QString& clave) {
    Espera e;
    Query q(*m_db,
            QStringLiteral("SELECT DATOS FROM ENTRANTES E WHERE AFILIADO = :a AND "
                           "TABLA = 'PEDIDOS' AND (PAQUETE IS NULL OR NOT EXISTS (SELECT 1 "
                           "FROM PAQUETES P WHERE P.AFILIADO = E.AFILIADO AND "
                           "P.NUMERO = E.PAQUETE AND P.SENTIDO = 'R' AND P.ENTREGADO = 1))"));
    q.bind(QStringLiteral("a"), clave);
    q.open();
    for (bool ok = q.first(); ok && !q.eof(); ok = q.next()) {
        ++e.pedidos;
        Bloque d = Bloque::parseEncoded(q.field(QStringLiteral("DATOS")).asString());
        // A TOTAL that is missing or can't be read adds a default Currency, so the order still
        // counts without stopping the sum.
        e.cantidad =
            e.cantidad + Currency::parse(d.value(QStringLiteral("TOTAL"))).value_or(Currency());
    }
    return e;
}

std::optional<PaqueteEntrante> WebStore::paqueteEntrante(const QString& clave,
                                                         const QSet<QString>& apartados) {
    Transaction t(*m_db);
    // The oldest open package comes first. Until confirmaEntrega closes it, each call returns that
    // same package, so a transfer cut short can be repeated. `apartados` doesn't apply to it, only
    // to the making of a new one.
    Query abierto(*m_db,
                  QStringLiteral("SELECT MIN(NUMERO) AS N FROM PAQUETES WHERE AFILIADO = :a "
                                 "AND SENTIDO = 'R' AND (ENTREGADO IS NULL OR ENTREGADO = 0)"));
    abierto.bind(QStringLiteral("a"), clave);
    abierto.open();
    // An aggregate without a group gives one row even when nothing matches, with a null in it.
    // Numbers begin at 1, so 0 can stand for "no open package".
    long long numero = abierto.field(0).isNull() ? 0 : abierto.field(0).asInteger();
    if (numero == 0) {
        Query ultimo(*m_db,
                     QStringLiteral("SELECT MAX(NUMERO) AS N FROM PAQUETES WHERE AFILIADO = :a"));
        ultimo.bind(QStringLiteral("a"), clave);
        ultimo.open();
        // The maximum is over both directions: if the last package was publication 4, this one is
        // 5.
        numero = (ultimo.field(0).isNull() ? 0 : ultimo.field(0).asInteger()) + 1;
        // Whole orders, the oldest first, at most kPedidosPorPaquete of them: the store
        // applies a package in one transaction, which must stay short. The oldest orders
        // are the first ones met walking the waiting rows in order; the walk reads as
        // few rows as it can rather than grouping every waiting row for each package.
        const auto [pedidos, hasta] = pedidosMasAntiguos(*m_db, clave, apartados);
        // Nothing has been written up to this point, so leaving without commit() loses nothing.
        if (pedidos.isEmpty())
            return std::nullopt;
        // The rows up to the last of those orders' rows (their index range), of those
        // orders.
        QString sql = QStringLiteral(
            "UPDATE ENTRANTES SET PAQUETE = ? WHERE AFILIADO = ? AND "
            "PAQUETE IS NULL AND NUMERO <= ? AND PEDIDO IN (");
        // One placeholder for each order: three orders give "?, ?, ?", bound at positions 4, 5 and
        // 6, after the package, the affiliate and the last row number. The marks and the binds
        // below must keep the same count.
        for (qsizetype i = 0; i < pedidos.size(); ++i)
            sql += i ? QStringLiteral(", ?") : QStringLiteral("?");
        Query marca(*m_db, sql + u')');
        marca.bind(1, numero);
        marca.bind(2, clave);
        marca.bind(3, hasta);
        for (qsizetype i = 0; i < pedidos.size(); ++i)
            marca.bind(static_cast<int>(i) + 4, pedidos[i]);
        const long long registros = marca.exec();
        if (registros == 0)
            return std::nullopt;
        // The package is recorded as open (ENTREGADO 0) in the same transaction that gave it its
        // rows, so rows don't point to a package that has no record.
        Query alta(*m_db, QStringLiteral("INSERT INTO PAQUETES (AFILIADO, NUMERO, SENTIDO, FECHA, "
                                         "REGISTROS, ENTREGADO) VALUES (:a, :n, 'R', :f, :r, 0)"));
        alta.bind(QStringLiteral("a"), clave);
        alta.bind(QStringLiteral("n"), numero);
        alta.bind(QStringLiteral("f"), ahora());
        alta.bind(QStringLiteral("r"), registros);
        alta.exec();
    }
    // A new package and a repeated one are read the same way, from the rows marked with its
    // number, so both calls deliver the same content in the same order.
    Query renglones(*m_db, QStringLiteral("SELECT TABLA, CLAVE, DATOS, PEDIDO FROM ENTRANTES WHERE "
                                          "AFILIADO = :a AND PAQUETE = :n ORDER BY NUMERO"));
    renglones.bind(QStringLiteral("a"), clave);
    renglones.bind(QStringLiteral("n"), numero);
    renglones.open();
    PaqueteEntrante p;
    p.numero = static_cast<int>(numero);
    // The movement is left empty: it has a meaning for published rows, not for orders.
    for (bool ok = renglones.first(); ok && !renglones.eof(); ok = renglones.next())
        p.renglones << Renglon{renglones.field(0).asString(), renglones.field(1).asString(),
                               QString(), Bloque::parseEncoded(renglones.field(2).asString()),
                               renglones.field(3).asString()};
    t.commit();
    return p;
}

// Closes a package that the store has applied, except for the orders in `devueltos`, which go back
// to waiting.
void WebStore::confirmaEntrega(const QString& clave, int numero, const QStringList& devueltos) {
    Transaction t(*m_db);
    Query devuelve(*m_db, QStringLiteral("UPDATE ENTRANTES SET PAQUETE = NULL WHERE AFILIADO = :a "
                                         "AND PAQUETE = :n AND PEDIDO = :p"));
    // A returned order keeps its old row numbers, so it stands ahead of newer orders in the next
    // package unless the caller sets it aside. Matching the package too leaves alone an order that
    // isn't in this one.
    for (const QString& pedido : devueltos) {
        devuelve.bind(QStringLiteral("a"), clave);
        devuelve.bind(QStringLiteral("n"), numero);
        devuelve.bind(QStringLiteral("p"), pedido);
        devuelve.exec();
    }
    // The number of rows changed isn't checked: an unknown number, or one of a published package,
    // changes nothing here and raises no error.
    Query q(*m_db, QStringLiteral("UPDATE PAQUETES SET ENTREGADO = 1 WHERE AFILIADO = :a AND "
                                  "NUMERO = :n AND SENTIDO = 'R'"));
    q.bind(QStringLiteral("a"), clave);
    q.bind(QStringLiteral("n"), numero);
    q.exec();
    t.commit();
}

// Confirms one package and fetches the next in a single step. Orders just returned should also be
// in `apartados` if they aren't wanted back at once, since their low numbers make them the oldest.
std::optional<PaqueteEntrante> WebStore::confirmaYSigue(const QString& clave, int numero,
                                                        const QStringList& devueltos,
                                                        const QSet<QString>& apartados) {
    // The transactions of both calls below run inside this one, which is the last to commit.
    Transaction t(*m_db);
    confirmaEntrega(clave, numero, devueltos);
    std::optional<PaqueteEntrante> siguiente = paqueteEntrante(clave, apartados);
    t.commit();
    return siguiente;
}

// Encodes each row's fields and hands on; the other two forms take text already encoded.
int WebStore::publica(const QString& clave, const QList<Renglon>& renglones, bool reinicia) {
    QList<RenglonCodificado> codificados;
    codificados.reserve(renglones.size());
    for (const Renglon& r : renglones)
        codificados << RenglonCodificado{r.tabla, r.clave, r.movimiento, r.datos.encoded()};
    return publicaCodificados(clave, codificados, reinicia);
}

int WebStore::publicaCodificados(const QString& clave, const QList<RenglonCodificado>& renglones,
                                 bool reinicia) {
    // The file's text is made in one buffer of about its final size: a package is large.
    qsizetype largo = 0;
    // The 40 covers the fixed part of a row: "#tabla=" and "#clave=" take 7 each, "#movimiento="
    // 12, and four line ends 8, 34 in all. Values with escapes need more, and the buffer then
    // grows by itself.
    for (const RenglonCodificado& r : renglones)
        largo += r.tabla.size() + r.clave.size() + r.movimiento.size() + r.datos.size() + 40;
    QString contenido;
    contenido.reserve(largo);
    for (const RenglonCodificado& r : renglones)
        anexaRenglon(contenido, r.tabla, r.clave, r.movimiento, r.datos);
    return publicaTexto(clave, contenido.toUtf8(), reinicia);
}

// Appends one row in the package form. `datos` goes in as it is, so it must be what encoded()
// gives, each line ended by CR LF; without that last line end, the one added here would close the
// field line instead of making the empty line that ends the row.
void WebStore::anexaRenglon(QString& texto, QStringView tabla, QStringView clave,
                            QStringView movimiento, QStringView datos) {
    Bloque::appendEncoded(texto, u"#tabla", tabla);
    Bloque::appendEncoded(texto, u"#clave", clave);
    Bloque::appendEncoded(texto, u"#movimiento", movimiento);
    texto += datos;
    texto += QLatin1String("\r\n");
}

namespace {

// The number of rows of a package's text, when it has the form of a package file (see
// WebStore.h): each row its three head lines, its field lines and an empty line, in
// UTF-8. Nothing for any other text.
std::optional<int> renglonesDelTexto(QByteArrayView texto) {
    // Checked before the lines, since everything below looks at bytes. An empty text passes and
    // counts as 0 rows.
    if (!texto.isValidUtf8())
        return std::nullopt;
    static constexpr std::string_view kCabeza[] = {"#tabla=", "#clave=", "#movimiento="};
    int renglones = 0;
    // 0 to 2 is the head line expected next; 3 means that the head is complete and field lines may
    // follow.
    int linea = 0;  // of the current row
    qsizetype i = 0;
    while (i < texto.size()) {
        const qsizetype fin = texto.indexOf('\n', i);
        // `fin == i` is a lone LF. It has to be refused before looking at the byte in front of it,
        // which would belong to the previous line, or lie before the text when i is 0.
        if (fin < 0 || fin == i || texto[fin - 1] != '\r')
            return std::nullopt;
        // Leaves out the CR as well: in "#tabla=A" plus CR LF, `fin` is 9 and the slice has 8
        // bytes.
        const QByteArrayView l = texto.sliced(i, fin - 1 - i);
        if (l.isEmpty()) {
            // An empty line ends a row, so it can't come before the three heads. A row with no
            // field lines is accepted, as a removal may have none.
            if (linea < 3)
                return std::nullopt;
            ++renglones;
            linea = 0;
        } else if (linea < 3) {
            // The heads must come in this order and in lower case, which is stricter than
            // renglonesDelArchivo, where order and case don't matter.
            if (!l.startsWith(QByteArrayView(kCabeza[linea].data(),
                                             static_cast<qsizetype>(kCabeza[linea].size()))))
                return std::nullopt;
            ++linea;
        } else {
            // A field needs a name before its "=": -1 is a line without one, 0 a line that begins
            // with it. A "#" is kept for the heads.
            if (l.startsWith('#') || l.indexOf('=') <= 0)
                return std::nullopt;
        }
        i = fin + 1;
    }
    // Text left after the last empty line is a row cut short, and the whole text is refused.
    if (linea != 0)
        return std::nullopt;
    return renglones;
}

}  // namespace

int WebStore::publicaTexto(const QString& clave, const QByteArray& texto, bool reinicia,
                           int* renglones) {
    // The whole text is checked before anything is written, so a malformed package leaves no file
    // and no record.
    const std::optional<int> cuantos = renglonesDelTexto(texto);
    requiere(cuantos.has_value(), QStringLiteral("El paquete no tiene la forma de un paquete"));
    // Filled before the affiliate is looked up, so the caller has the count even if a later step
    // throws.
    if (renglones)
        *renglones = *cuantos;
    std::optional<Afiliado> a = afiliado(clave);
    requiere(a.has_value(), QStringLiteral("La clave de afiliado no existe"));
    // Numbering, file and record under one write transaction, so that two stations
    // publishing at once never take the same number.
    Transaction t(*m_db);
    // No filter on SENTIDO: packages of orders take numbers from the same sequence.
    Query ultimo(*m_db,
                 QStringLiteral("SELECT MAX(NUMERO) AS N FROM PAQUETES WHERE AFILIADO = :a"));
    ultimo.bind(QStringLiteral("a"), clave);
    ultimo.open();
    const int numero =
        static_cast<int>((ultimo.field(0).isNull() ? 0 : ultimo.field(0).asInteger()) + 1);

    // The package file first: a package recorded in PAQUETES always has its file.
    // The affiliate's folder: its virtual folder without the leading "/", else its key;
    // either must be one plain name, or the file would land outside the sites.
    QString sitio = a->dirVirtual;
    while (sitio.startsWith(u'/'))
        sitio.remove(0, 1);
    // An empty virtual folder, as before the first connection, also ends here and gives way to the
    // key.
    if (!claveValida(sitio))
        sitio = clave;
    requiere(claveValida(sitio), QStringLiteral("La clave de afiliado no es válida"));
    QDir dir(m_folder);
    const QString carpeta = QStringLiteral("sitios/") + sitio;
    requiere(dir.mkpath(carpeta), QStringLiteral("No se pudo publicar en %1").arg(carpeta));
    const QString archivo = archivoPaquete(numero);
    // If a later step fails, the file stays without a record; the number wasn't used up, so the
    // next publication may take it and the same file name.
    win::writeFileAtomically(
        std::filesystem::path(dir.filePath(carpeta + u'/' + archivo).toStdString()),
        std::string_view(texto.constData(), static_cast<std::size_t>(texto.size())));

    // This must come before the insertion below: the update closes every 'E' package of the
    // affiliate without looking at the number, and would close the new one too, which then would
    // not reach the catalogue.
    if (reinicia) {
        // The catalogue starts again from this package: the packages before it, taken
        // in or not, are no longer part of it.
        Query q(*m_db, QStringLiteral("DELETE FROM CATALOGO WHERE AFILIADO = :a"));
        q.bind(QStringLiteral("a"), clave);
        q.exec();
        Query previos(*m_db, QStringLiteral("UPDATE PAQUETES SET ENTREGADO = 1 WHERE AFILIADO = "
                                            ":a AND SENTIDO = 'E'"));
        previos.bind(QStringLiteral("a"), clave);
        previos.exec();
    }
    // Recorded as not yet taken into the catalogue (ENTREGADO 0): that is done before
    // the catalogue is next read, as a server takes in what was uploaded to it.
    Query alta(*m_db, QStringLiteral("INSERT INTO PAQUETES (AFILIADO, NUMERO, SENTIDO, FECHA, "
                                     "REGISTROS, ARCHIVO, ENTREGADO) VALUES (:a, :n, 'E', :f, :r, "
                                     ":x, 0)"));
    alta.bind(QStringLiteral("a"), clave);
    alta.bind(QStringLiteral("n"), numero);
    alta.bind(QStringLiteral("f"), ahora());
    alta.bind(QStringLiteral("r"), static_cast<qlonglong>(*cuantos));
    // Relative to the store's folder; tomaPublicados joins it to m_folder, so the store can be
    // moved with its packages.
    alta.bind(QStringLiteral("x"), carpeta + u'/' + archivo);
    alta.exec();
    t.commit();
    return numero;
}

namespace {

// The rows of a published package's file, as publicaCodificados writes it: each row its
// head ("#tabla", "#clave", "#movimiento", encoded), its encoded fields as they were
// given, and an empty line.
QList<RenglonCodificado> renglonesDelArchivo(const QString& texto, const QString& archivo) {
    // Reads the rows back without decoding their fields: only the three heads are decoded, and the
    // fields are cut out as one piece of encoded text ready for the catalogue.
    QList<RenglonCodificado> renglones;
    const QStringView todo(texto);
    RenglonCodificado r;
    bool abierto = false;
    // Where the current row's field lines begin in the text; -1 until the first of them is met.
    qsizetype inicioDatos = -1;
    qsizetype i = 0;
    while (i < todo.size()) {
        const qsizetype fin = todo.indexOf(QLatin1String("\r\n"), i);
        requiere(fin >= 0, QStringLiteral("El paquete publicado %1 está dañado").arg(archivo));
        const QStringView linea = todo.mid(i, fin - i);
        if (linea.isEmpty()) {
            // An empty line with no row open is passed over, so extra empty lines don't make empty
            // rows.
            if (abierto) {
                // `i` is the start of the empty line, so the piece keeps the line end of its last
                // field: "A=1" comes out with its CR LF, as encoded() writes it.
                if (inicioDatos >= 0)
                    r.datos = texto.mid(inicioDatos, i - inicioDatos);
                renglones << std::move(r);
                // After the move the contents of `r` aren't defined, and a head missing from the
                // next row must not inherit this row's value.
                r = RenglonCodificado();
            }
            abierto = false;
            inicioDatos = -1;
        } else {
            abierto = true;
            const qsizetype igual = linea.indexOf(u'=');
            // Head lines count until the first field line; a "#" name other than the three is
            // ignored.
            if (inicioDatos < 0 && linea.startsWith(u'#') && igual > 0) {
                const QStringView nombre = linea.left(igual);
                if (nombre.compare(u"#tabla", Qt::CaseInsensitive) == 0)
                    r.tabla = Bloque::decodedValue(linea.mid(igual + 1));
                else if (nombre.compare(u"#clave", Qt::CaseInsensitive) == 0)
                    r.clave = Bloque::decodedValue(linea.mid(igual + 1));
                else if (nombre.compare(u"#movimiento", Qt::CaseInsensitive) == 0)
                    r.movimiento = Bloque::decodedValue(linea.mid(igual + 1));
            } else if (inicioDatos < 0) {
                // The start of the line, name included; later field lines need no work, as the cut
                // runs up to the empty line.
                inicioDatos = i;
            }
        }
        i = fin + 2;
    }
    // A row still open at the end means that the file lost its tail.
    requiere(!abierto, QStringLiteral("El paquete publicado %1 está dañado").arg(archivo));
    return renglones;
}

}  // namespace

// Brings the catalogue up to date with what has been published. Each package is applied and marked
// in one transaction, so it isn't applied twice; when nothing is pending the cost is one query.
void WebStore::tomaPublicados(const QString& clave) {
    Transaction t(*m_db);
    // In order of number, so that where two packages carry the same row, the later one prevails.
    Query pendientes(*m_db, QStringLiteral("SELECT NUMERO, ARCHIVO, FECHA FROM PAQUETES WHERE "
                                           "AFILIADO = :a AND SENTIDO = 'E' AND (ENTREGADO IS "
                                           "NULL OR ENTREGADO = 0) ORDER BY NUMERO"));
    pendientes.bind(QStringLiteral("a"), clave);
    pendientes.open();
    if (pendientes.isEmpty())
        return;
    // A row published again replaces the one of the same key (the primary index's): its
    // data are rewritten in place, which leaves the index as it is; a new key is added.
    // '-' removes the row, '!' empties its table of the affiliate's rows, '$' (prices
    // sent alone) sets the fields it carries in the row and keeps the others.
    Query borra(*m_db, QStringLiteral("DELETE FROM CATALOGO WHERE AFILIADO = ? AND TABLA = ? "
                                      "AND CLAVE = ?"));
    Query vacia(*m_db, QStringLiteral("DELETE FROM CATALOGO WHERE AFILIADO = ? AND TABLA = ?"));
    Query actual(*m_db, QStringLiteral("SELECT DATOS FROM CATALOGO WHERE AFILIADO = ? AND "
                                       "TABLA = ? AND CLAVE = ?"));
    Query cambia(*m_db, QStringLiteral("UPDATE CATALOGO SET DATOS = ?, ULTIMAACT = ? WHERE "
                                       "AFILIADO = ? AND TABLA = ? AND CLAVE = ?"));
    Query pone(*m_db, QStringLiteral("INSERT INTO CATALOGO (AFILIADO, TABLA, CLAVE, DATOS, "
                                     "ULTIMAACT) VALUES (?, ?, ?, ?, ?)"));
    Query tomado(*m_db, QStringLiteral("UPDATE PAQUETES SET ENTREGADO = 1 WHERE AFILIADO = ? AND "
                                       "NUMERO = ? AND SENTIDO = 'E'"));
    for (bool ok = pendientes.first(); ok && !pendientes.eof(); ok = pendientes.next()) {
        const QString archivo = pendientes.field(1).asString();
        QFile f(QDir(m_folder).filePath(archivo));
        // A package that can't be opened stops the whole run before commit(), not just its own
        // rows.
        requiere(!archivo.contains(QStringLiteral("..")) && f.open(QIODevice::ReadOnly),
                 QStringLiteral("No se encontró el paquete publicado %1").arg(archivo));
        const QList<RenglonCodificado> renglones =
            renglonesDelArchivo(QString::fromUtf8(f.readAll()), archivo);
        // The date on which the package was published, not the moment at which it is taken in.
        const QString fecha =
            pendientes.field(2).asDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        // The order of the rows matters: a "!" followed by rows of the same table empties it and
        // fills it again, while a "!" after them would remove them.
        for (const RenglonCodificado& r : renglones) {
            if (r.movimiento == u"-") {
                borra.bind(1, clave);
                borra.bind(2, r.tabla);
                borra.bind(3, r.clave);
                borra.exec();
                continue;
            }
            if (r.movimiento == u"!") {
                vacia.bind(1, clave);
                vacia.bind(2, r.tabla);
                vacia.exec();
                continue;
            }
            QString datos = r.datos;
            // A stored row with DESCRIPCION=Pan and PRECIO=10 that receives PRECIO=12 ends with
            // Pan and 12. If there is no stored row, the fields received become the whole row.
            if (r.movimiento == u"$") {
                actual.bind(1, clave);
                actual.bind(2, r.tabla);
                actual.bind(3, r.clave);
                actual.open();
                if (!actual.isEmpty()) {
                    Bloque fila = Bloque::parseEncoded(actual.field(0).asString());
                    const Bloque precios = Bloque::parseEncoded(r.datos);
                    for (const auto& [nombre, valor] : precios.lines())
                        fila.set(nombre, valor);
                    datos = fila.encoded();
                }
                // The reading is closed before the same row is rewritten below and before the next
                // "$" binds it again.
                actual.close();
            }
            cambia.bind(1, datos);
            cambia.bind(2, fecha);
            cambia.bind(3, clave);
            cambia.bind(4, r.tabla);
            cambia.bind(5, r.clave);
            // An update that changes no row means that the key is new, and the insertion follows.
            if (cambia.exec() > 0)
                continue;
            pone.bind(1, clave);
            pone.bind(2, r.tabla);
            pone.bind(3, r.clave);
            pone.bind(4, datos);
            pone.bind(5, fecha);
            pone.exec();
        }
        // Marked after its last row; a package without rows is marked too, so it doesn't stay
        // pending.
        tomado.bind(1, clave);
        tomado.bind(2, static_cast<qlonglong>(pendientes.field(0).asInteger()));
        tomado.exec();
    }
    t.commit();
}

// Nothing is returned when the row doesn't exist, which differs from a row whose block is empty.
// As pending packages are applied first, this reading can write to the database and can throw for
// a missing or damaged package file.
std::optional<Bloque> WebStore::catalogo(const QString& clave, const QString& tabla,
                                         const QString& claveRenglon) {
    tomaPublicados(clave);
    Query q(*m_db, QStringLiteral("SELECT DATOS FROM CATALOGO WHERE AFILIADO = :a AND TABLA = :t "
                                  "AND CLAVE = :k"));
    q.bind(QStringLiteral("a"), clave);
    q.bind(QStringLiteral("t"), tabla);
    q.bind(QStringLiteral("k"), claveRenglon);
    q.open();
    if (q.isEmpty())
        return std::nullopt;
    return Bloque::parseEncoded(q.field(0).asString());
}

// Counts the rows of all the affiliate's tables together, after applying what is pending.
long long WebStore::renglonesCatalogo(const QString& clave) {
    tomaPublicados(clave);
    Query q(*m_db, QStringLiteral("SELECT COUNT(*) AS N FROM CATALOGO WHERE AFILIADO = :a"));
    q.bind(QStringLiteral("a"), clave);
    q.open();
    return q.field(0).asInteger();
}

// Counts the records of publications, taken in or not, including those made before a restart of
// the catalogue. It doesn't apply pending packages, since that wouldn't change the count.
int WebStore::paquetesPublicados(const QString& clave) {
    Query q(*m_db, QStringLiteral("SELECT COUNT(*) AS N FROM PAQUETES WHERE AFILIADO = :a AND "
                                  "SENTIDO = 'E'"));
    q.bind(QStringLiteral("a"), clave);
    q.open();
    return static_cast<int>(q.field(0).asInteger());
}

// Padded with zeros to six digits: 7 gives "paquete-000007.txt". A longer number is written whole.
// The affiliate isn't in the name, so its own folder is what keeps equal numbers apart.
QString WebStore::archivoPaquete(int numero) {
    return QStringLiteral("paquete-%1.txt").arg(numero, 6, 10, QLatin1Char('0'));
}

QString WebStore::carpetaPlantillas() const {
    return QDir(m_folder).filePath(QStringLiteral("plantillas"));
}

}  // namespace sa::webstore
