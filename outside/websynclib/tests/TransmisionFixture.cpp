/*
 * Turns the dictionary's TSV files into real tables, so each test starts with an empty store
 * database and an affiliate ready to transmit. The constructor fixes the order: store tables
 * first, then the open database, then the web store. After that, placeOrder fills the web side and
 * addProduct the store side, while count and value read the store back through the shared db. The
 * call helpers put their arguments in a Texto, let the export replace it and copy out the reply.
 * VentanaDePrueba feeds scripted answers to the library's callbacks through a raw pointer to
 * itself.
 */
#include "TransmisionFixture.h"

#include "changelog/MBitacora.h"
#include "dbcreate/Diccionario.h"

#include <QFile>
#include <QStringList>

#include <cstdlib>
#include <cstring>

namespace fs = std::filesystem;
using namespace sa::tabledb;

namespace websync_test {

namespace {

// A parsed TSV file; columns are found by header name, so their order in the file does not matter.
struct TableFile {
    QStringList fields;
    QList<QStringList> rows;
    // An unknown column gives index -1 and a short row has no such index; in both cases value()
    // returns an empty string, which number() turns into 0. A misspelt column name therefore
    // raises no error here.
    QString at(const QStringList& row, const char* field) const {
        return row.value(fields.indexOf(QLatin1String(field)));
    }
    int number(const QStringList& row, const char* field) const { return at(row, field).toInt(); }
};

// Splits on tabs alone, with no quoting or escapes. Throws if the file cannot be opened, so a
// missing dictionary fails the test during setup.
TableFile read(const fs::path& file) {
    QFile f(qpath(file));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + file.string());
    TableFile t;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        // Files with CRLF endings would otherwise keep the carriage return in the last column's
        // name and values, and at() would not find that column.
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (i == 0)
            t.fields = line.split(u'\t');
        else if (!line.isEmpty())
            t.rows << line.split(u'\t');
    }
    return t;
}

// Uses malloc because these texts cross the C interface, where either side may release them with
// free; the extra byte is the terminating zero.
char* duplicate(const std::string& text) {
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

}  // namespace

QString qpath(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// Loads the whole dictionary, which covers several databases, and leaves it to definitionsOf to
// pick the tables of this alias.
void createTables(const QString& alias, const fs::path& folder) {
    const fs::path dict = sa::test::sourceDir() / "data" / "dictionary";
    sa::dbcreate::Dictionary d;
    // The same variable takes each file in turn, so every loop must finish before the next read
    // replaces the header its rows are looked up by.
    TableFile t = read(dict / "DATABASE.tsv");
    for (const auto& row : t.rows)
        d.databases << sa::dbcreate::DictionaryDatabase{t.number(row, "CVE_BASEDEDATOS"),
                                                        t.at(row, "RUTA_ALIAS")};
    t = read(dict / "TABLAS.tsv");
    for (const auto& row : t.rows)
        d.tables << sa::dbcreate::DictionaryTable{t.number(row, "CVE_BASEDEDATOS"),
                                                  t.number(row, "CVE_TABLA"), t.at(row, "NOMBRE"),
                                                  t.at(row, "DESCRIPCION_LARGA")};
    t = read(dict / "CAMPOS.tsv");
    for (const auto& row : t.rows)
        d.fields << sa::dbcreate::DictionaryField{t.number(row, "CVE_BASEDEDATOS"),
                                                  t.number(row, "CVE_TABLA"),
                                                  t.number(row, "CVE_CAMPO"),
                                                  t.at(row, "NOMBRE"),
                                                  t.number(row, "TIPO"),
                                                  t.number(row, "LONGITUD")};
    t = read(dict / "INDICES.tsv");
    for (const auto& row : t.rows)
        d.indexes << sa::dbcreate::DictionaryIndex{t.number(row, "CVE_BASEDEDATOS"),
                                                   t.number(row, "CVE_TABLA"), t.at(row, "NOMBRE"),
                                                   t.at(row, "CAMPOS"), t.at(row, "OPCIONES")};
    fs::create_directories(folder);
    // Declared before the database so that it is destroyed after it; both are closed on return,
    // and the fixture then opens its own pair.
    Session session(QStringLiteral("Creacion"));
    Database db(session, qpath(folder), Database::Mode::OpenOrCreate);
    db.createTables(sa::dbcreate::definitionsOf(d, alias));
}

Texto::Texto(const std::string& text) : m_text(duplicate(text)) {}
// Frees whatever the pointer holds now, which may be a text the export put there in place of the
// first one.
Texto::~Texto() {
    std::free(m_text);
}

// The tables must exist before db opens the folder, and the web store must be created before it is
// opened. The affiliate is registered before it is connected.
TransmisionTest::TransmisionTest() {
    createTables(QStringLiteral("Ventas15Tiendas"), tienda);
    createTables(QStringLiteral("WEBEnviar"), tienda / "Envio");
    session = std::make_unique<Session>(QStringLiteral("Prueba"));
    db = std::make_unique<Database>(*session, qpath(tienda));
    sa::webstore::WebStore::crea(qpath(webDir));
    web = std::make_unique<sa::webstore::WebStore>(qpath(webDir));
    web->altaAfiliado(QLatin1String(kClave), QLatin1String(kContrasena), {});
    web->conecta(QLatin1String(kClave), {});
    AsignaMemoDll(nullptr);
}

// A registration's contexto points to a local of the test body, which is gone by now, so the
// library must not keep it for the next test.
TransmisionTest::~TransmisionTest() {
    AsignaMemoDll(nullptr);
}

// The amounts agree: 2 x 100.00 + 1 x 50.00 gives the subtotal 250.00, and the single payment
// covers the total of 290.00. Only the visitor varies between calls, so orders differ by it and by
// the returned key.
QString TransmisionTest::placeOrder(const char* visitante) {
    sa::webstore::PedidoWeb p;
    auto set = [](sa::webstore::Bloque& b, const char* n, const QString& v) {
        b.set(QLatin1String(n), v);
    };
    sa::webstore::Bloque v;
    set(v, "CVE_VISITANTE", QLatin1String(visitante));
    set(v, "NOMBRE", QStringLiteral("Lucía Peña"));
    set(v, "EMAIL", QStringLiteral("lucia@example.com"));
    p.visitante = v;
    set(p.encabezado, "CVE_VISITANTE", QLatin1String(visitante));
    set(p.encabezado, "CVE_ESTATUS", QStringLiteral("9"));  // the store decides: pending
    set(p.encabezado, "FECHA_ELAB", QStringLiteral("2026-12-01"));
    set(p.encabezado, "OBSERVACIONES", QStringLiteral("Entregar por la tarde\r\ntocar el timbre"));
    set(p.encabezado, "SUBTOTAL", QStringLiteral("250.00"));
    set(p.encabezado, "TOTAL", QStringLiteral("290.00"));
    sa::webstore::Bloque l1, l2, pago;
    set(l1, "CVE_PRODUCTO", QStringLiteral("P1"));
    set(l1, "CANTIDAD", QStringLiteral("2"));
    set(l1, "COSTO", QStringLiteral("100.00"));
    set(l2, "CVE_PRODUCTO", QStringLiteral("P2"));
    set(l2, "CANTIDAD", QStringLiteral("1"));
    set(l2, "COSTO", QStringLiteral("50.00"));
    set(pago, "CVE_TPAGO", QStringLiteral("1"));
    set(pago, "MONTO", QStringLiteral("290.00"));
    set(pago, "FECHA", QStringLiteral("2026-12-01"));
    p.partidas << l1 << l2;
    p.pagos << pago;
    return web->colocaPedido(QLatin1String(kClave), p);
}

// Adds or edits, so a second call with the same key changes the description and resets the price.
// The log entry carries the given movement, '+' by default even when the row already existed.
void TransmisionTest::addProduct(const char* clave, const char* descripcion, char movimiento) {
    Table productos(*db, QStringLiteral("PRODUCTOS"));
    productos.open();
    if (productos.findKey({QString::fromUtf8(clave)}))
        productos.edit();
    else
        productos.append();
    productos.setValue(QStringLiteral("CVE_PRODUCTO"), QString::fromUtf8(clave));
    productos.setValue(QStringLiteral("DESCRIP_CORT"), QString::fromUtf8(descripcion));
    // Currency counts ten-thousandths: 1234500 units are 123.4500, the text the tests expect in
    // the catalogue.
    productos.field(QStringLiteral("PRECIO")).setCurrency(Currency::fromUnits(1234500));
    productos.post();
    sa::changelog::TdtmBitacora log(*db);
    log.AbreBitacoras();
    log.RegistraProducto(QString::fromUtf8(clave), movimiento, false);
}

long long TransmisionTest::count(const char* table) {
    Query q(*db, QStringLiteral("SELECT COUNT(*) AS N FROM %1").arg(QLatin1String(table)));
    q.open();
    return q.field(0).asInteger();
}

std::string TransmisionTest::value(const char* table, const char* keyField, const char* key,
                                   const char* field) {
    Query q(*db, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :k")
                     .arg(QLatin1String(field), QLatin1String(table), QLatin1String(keyField)));
    q.bind(QStringLiteral("k"), QString::fromUtf8(key));
    q.open();
    if (q.isEmpty())
        return "<none>";
    return q.field(0).asString().toStdString();
}

int TransmisionTest::recibe(std::string& reply, const std::string& srv) {
    Texto bloque("Netdir=" + base.string() +
                 "/Tiendas\r\nHandleDlgProgreso=5\r\ncontrasena_nueva=\r\n");
    // A named copy keeps the characters behind c_str() alive during the call.
    const std::string s = srv.empty() ? servidor() : srv;
    int r = RecibePaqueteDll(kClave, kContrasena, s.c_str(), "11001", tienda.c_str(), base.c_str(),
                             bloque.ref());
    reply = bloque.str();
    return r;
}

// Whatever is passed in extra becomes further lines of the block, so it must end in a line break,
// as in "EnviarTodo=1\r\n".
int TransmisionTest::arma(std::string& reply, const std::string& extra) {
    Texto bloque("Netdir=" + base.string() + "/Tiendas\r\nHandleDlgProgreso=5\r\n" + extra);
    int r = ArmarPaqueteDll(tienda.c_str(), base.c_str(), bloque.ref());
    reply = bloque.str();
    return r;
}

// This export has no store folder parameter; the folder travels in the block as dir_local.
int TransmisionTest::transmite(std::string& reply, const std::string& srv,
                               const std::string& extra) {
    Texto bloque("NetDir=" + base.string() + "/Tiendas\r\nHandleDlgProgreso=5\r\ndir_local=" +
                 tienda.string() + "\r\n" + extra);
    const std::string s = srv.empty() ? servidor() : srv;
    int r =
        TransmitirPaqueteDll(kClave, kContrasena, s.c_str(), "11001", base.c_str(), bloque.ref());
    reply = bloque.str();
    return r;
}

namespace {

VentanaDePrueba* ventana(void* contexto) {
    return static_cast<VentanaDePrueba*>(contexto);
}

}  // namespace

// The returned structure points to this object, which must stay in place and alive while
// registered. The lambdas capture nothing, as plain function pointers require, and reach the
// object through the context.
WsVentanaProgreso VentanaDePrueba::registro() {
    WsVentanaProgreso r{};
    r.tamano = sizeof(r);
    r.contexto = this;
    r.escribeMemo = [](void* c, const char* linea) { ventana(c)->memo.push_back(linea); };
    r.consultaCancelacion = [](void* c, uint64_t) {
        VentanaDePrueba* v = ventana(c);
        // n is the number of queries before this one. With cancelarTras at 0 the first query
        // cancels; setting it to the current consultas, say 4, makes the next one (n = 4) cancel.
        const int n = v->consultas++;
        return v->cancelarTras >= 0 && n >= v->cancelarTras ? 1 : 0;
    };
    r.cambiaContrasena = [](void* c, uint64_t, int, int claveExiste, char** clave,
                            char** contrasena) {
        VentanaDePrueba* v = ventana(c);
        ++v->pedidosDeContrasena;
        v->ultimaClaveExiste = claveExiste;
        // The request is already counted, but both texts stay untouched and 0 tells the library
        // that the user gave no answer.
        if (!v->responde)
            return 0;
        // The caller's texts are replaced in place, so the old ones are freed first and the new
        // ones come from malloc for their owner to free.
        std::free(*clave);
        *clave = duplicate(v->respuestaClave);
        std::free(*contrasena);
        *contrasena = duplicate(v->respuestaContrasena);
        return 1;
    };
    r.avance = [](void*, uint64_t, int, const char*) {};
    return r;
}

}  // namespace websync_test
