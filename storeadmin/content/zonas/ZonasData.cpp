/*
 * Reads and edits a store's zone tree, following parent keys upward to find inherited taxes and
 * shipment types, and downward to collect what a deletion takes with it. Zone lookups share one
 * table object whose position moves with each search, so rows are copied into FilaZona before the
 * next lookup. Tree edits open their log tables first, then start a transaction, change the rows,
 * log them and commit. The number of levels lives apart from this, in the registry database.
 */
#include "zonas/ZonasData.h"

#include "changelog/MBitacora.h"
#include "error/Error.h"
#include "principal/Consecutivos.h"
#include "tabledb/TableDb.h"
#include "zonas/ImpuestosZona.h"

#include <QSet>

#include <algorithm>

namespace sa::storeadmin {

using namespace sa::tabledb;
namespace Mov = changelog::Movimiento;

namespace {

QString texto(Table& t, const char* campo) {
    return t.field(QString::fromLatin1(campo)).asString().trimmed();
}
QString texto(Query& q, const char* campo) {
    return q.field(QString::fromLatin1(campo)).asString().trimmed();
}

// The table object is reused by later calls, so a failed post must cancel the pending edit before
// the error goes on to the caller.
void graba(Table& t) {
    try {
        t.post();
    } catch (...) {
        t.cancel();
        throw;
    }
}

FilaZona leeFila(Table& t) {
    FilaZona f;
    f.clave = texto(t, "CVE_ZONA");
    f.padre = texto(t, "CVE_PADRE");
    f.texto = texto(t, "TEXTO");
    f.tnodo = texto(t, "TNODO");
    f.cveDef = texto(t, "CVE_DEF");
    f.impAplica = texto(t, "IMP_APLICA");
    f.impAritmetica = texto(t, "IMP_ARITMETICA");
    f.impMonto = t.field(QStringLiteral("IMP_MONTO")).asFloat();
    for (int i = 0; i < 4; ++i)
        f.impApli[i] = t.field(QStringLiteral("IMP_%1APLI").arg(i + 1)).asBoolean();
    return f;
}

bool mismoNombre(const QString& a, const QString& b) {
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// IMP_MONTO as the sentence shows it: the whole number when it has no fraction.
QString numero(double monto) {
    // Format 'g' drops trailing zeros: 3.0 shows as "3" and 2.5 as "2.5". The test for zero also
    // turns a negative zero into a plain "0".
    return monto == 0 ? QStringLiteral("0") : QString::number(monto, 'g', 15);
}

}  // namespace

// The second character is the level: "N2S" gives 2. A TNODO that is too short or has no digit
// there counts as level 0, the same as the root.
int FilaZona::nivel() const {
    return tnodo.size() >= 2 && tnodo.at(1).isDigit() ? tnodo.at(1).digitValue() : 0;
}

// With three levels, a parent of level 0 yields N1N, N2N, N3S; with two levels, a parent of level
// 1 yields just N2S. A parent already at the last level yields an empty list, because the loop
// never starts. Larger level counts are cut to 3.
QStringList CadenaDeZonas(int nivelPadre, int numNiveles) {
    QStringList cadena;
    numNiveles = std::clamp(numNiveles, 0, 3);
    for (int nivel = nivelPadre + 1; nivel <= numNiveles; ++nivel)
        cadena << QStringLiteral("N%1%2").arg(nivel).arg(QChar(nivel == numNiveles ? u'S' : u'N'));
    return cadena;
}

// The zone table is created here but not opened; zonas() opens it on first use.
ZonasData::ZonasData(Database& tienda, Database& registro, int numTienda)
    : m_tienda(tienda),
      m_registro(registro),
      m_numTienda(numTienda),
      m_zonas(std::make_unique<Table>(tienda, QString::fromLatin1(kZonaRaiz))),
      m_bitacora(std::make_unique<changelog::TdtmBitacora>(tienda)) {}

ZonasData::~ZonasData() = default;

// Gives the shared table in a known state: open, with no filter, range or named index left from
// earlier use, so that findKey can take a CVE_ZONA value. It does not keep a position for the
// caller, who must search again after calling it.
Table& ZonasData::zonas() {
    if (!m_zonas->isOpen())
        m_zonas->open();
    m_zonas->clearFilter();
    m_zonas->cancelRange();
    m_zonas->setIndexName(QString());
    return *m_zonas;
}

int ZonasData::NumNiveles() {
    Query q(m_registro, QStringLiteral("SELECT NUM_NIVELES FROM TIENDAS WHERE CVE_TIENDA=?"));
    q.bind(1, m_numTienda);
    q.open();
    return q.first() ? static_cast<int>(q.field(0).asInteger()) : 0;
}

void ZonasData::PonNumNiveles(int niveles) {
    Table t(m_registro, QStringLiteral("TIENDAS"));
    t.open();
    // A store without a registry row is left alone, as no row is created for it. The value written
    // is held to 1..3, although NumNiveles can still answer 0 for a missing row.
    if (!t.findKey({m_numTienda}))
        return;
    t.edit();
    t.setValue(QStringLiteral("NUM_NIVELES"), std::clamp(niveles, 1, 3));
    graba(t);
}

std::optional<DefinicionZonas> ZonasData::Definicion() {
    Query q(m_tienda, QStringLiteral("SELECT * FROM ZONADEF"));
    q.open();
    // The first row is the one used; an empty ZONADEF means that the store has no scheme.
    if (!q.first())
        return std::nullopt;
    DefinicionZonas d;
    d.cveDef = texto(q, "CVE_DEF");
    d.nombres[0] = texto(q, "TXT_ZONA1");
    d.nombres[1] = texto(q, "TXT_ZONA2");
    d.nombres[2] = texto(q, "TXT_ZONA3");
    return d;
}

QString ZonasData::Encabezado() {
    const auto d = Definicion();
    if (!d)
        return QString::fromUtf8(zonas::kZonasNoDefinidas);
    QStringList partes;
    for (const QString& n : d->nombres)
        if (!n.isEmpty())
            partes << n;
    return partes.join(QStringLiteral(" \\ "));
}

QString ZonasData::dimenombrenivel(const QString& tnodo) {
    // A temporary FilaZona is filled just to reuse its parsing of the level digit. The range check
    // must come before the array access, since nombres has three entries and level 1 is at index
    // 0.
    FilaZona f;
    f.tnodo = tnodo;
    const int nivel = f.nivel();
    if (nivel < 1 || nivel > 3)
        return {};
    const auto d = Definicion();
    return d ? d->nombres[nivel - 1] : QString();
}

std::vector<FilaZona> ZonasData::Zonas() {
    Table& t = zonas();
    std::vector<FilaZona> filas;
    for (bool hay = t.first(); hay; hay = t.next())
        filas.push_back(leeFila(t));
    // TNODO compares as text, and its digit comes before the S or N, so rows group by level from
    // "N0N" downward. Someone building a tree from this list can therefore rely on a parent
    // appearing earlier than its children.
    std::stable_sort(filas.begin(), filas.end(), [](const FilaZona& a, const FilaZona& b) {
        if (a.tnodo != b.tnodo)
            return a.tnodo < b.tnodo;
        return a.texto.compare(b.texto, Qt::CaseInsensitive) < 0;
    });
    return filas;
}

std::optional<FilaZona> ZonasData::Zona(const QString& clave) {
    Table& t = zonas();
    if (clave.isEmpty() || !t.findKey({clave}))
        return std::nullopt;
    return leeFila(t);
}

bool ZonasData::HayZonas() {
    return zonas().recordCount() > 1;
}

// A parent key is added before its row is looked up, so the last key in the list may belong to no
// existing zone. Callers look each key up again and must allow for a missing row.
QStringList ZonasData::Ancestros(const QString& clave) {
    QStringList ancestros;
    auto zona = Zona(clave);
    // A broken parent chain (a loop) stops after as many steps as there are levels.
    while (zona && !zona->padre.isEmpty() && ancestros.size() < 8) {
        ancestros << zona->padre;
        zona = Zona(zona->padre);
    }
    return ancestros;
}

QStringList ZonasData::Subarbol(const QString& clave) {
    QStringList todos;
    // The starting zone counts as already seen, so a circular chain cannot list it among its own
    // descendants.
    QSet<QString> vistas{clave};
    agregaSubarbol(clave, vistas, todos);
    return todos;
}

// Each zone is walked once: parent keys that run in a circle (a damaged tree) end
// the walk instead of recursing until the stack is gone.
void ZonasData::agregaSubarbol(const QString& clave, QSet<QString>& vistas, QStringList& todos) {
    // The child keys are gathered in full and the query is released before recursing, so a deep
    // tree does not hold one open query per level.
    QStringList hijos;
    {
        Query q(m_tienda, QStringLiteral("SELECT CVE_ZONA FROM ZONAS WHERE CVE_PADRE=? "
                                         "ORDER BY CVE_ZONA"));
        q.bind(1, clave);
        q.open();
        for (bool hay = q.first(); hay; hay = q.next())
            hijos << texto(q, "CVE_ZONA");
    }
    for (const QString& hijo : hijos) {
        if (vistas.contains(hijo))
            continue;
        vistas.insert(hijo);
        agregaSubarbol(hijo, vistas, todos);
        // Adding the child after its own subtree gives the children-first order that Elimina
        // needs. If A has children B and C, and B has child D, the list for A is D, B, C.
        todos << hijo;
    }
}

// The path starts with the zone itself, so its own setting wins over an inherited one. Any value
// other than "T" or "P" passes the question upward: a zone with "F" under a parent with "T"
// answers the parent's key.
QString ZonasData::dameimpuesto(const QString& clave) {
    QStringList camino{clave};
    camino << Ancestros(clave);
    for (const QString& c : camino) {
        const auto z = Zona(c);
        if (z && (z->impAplica == u"T" || z->impAplica == u"P"))
            return z->clave;
    }
    return {};
}

QString ZonasData::FraseImpuesto(const QString& clave) {
    const auto zona = Zona(clave);
    if (!zona)
        return {};
    const QString nombre = zona->texto;
    // When no zone supplies a tax, dameimpuesto answers an empty key, Zona finds nothing for it,
    // and the product sentence is used.
    const auto z = Zona(dameimpuesto(clave));
    if (!z)
        return QStringLiteral("En ") + nombre +
               QStringLiteral(" se está aplicando el esquema definido para el producto.");
    const QString n = numero(z->impMonto);
    if (z->clave == zona->clave) {
        // "P" means different things in the two fields: in IMP_ARITMETICA it makes IMP_MONTO a
        // percentage, in IMP_APLICA it mixes the scheme with the product's. The percentage is
        // tested first, so it decides the sentence when both hold "P". The same order is repeated
        // below for an inherited tax.
        if (z->impAritmetica == u"P")
            return QStringLiteral("El impuesto que se está aplicando en ") + nombre +
                   QStringLiteral(" es ") + n + QStringLiteral(" %.");
        if (z->impAplica == u"P")
            return QStringLiteral("En ") + nombre +
                   QStringLiteral(" se está aplicando el esquema número ") + n +
                   QStringLiteral(" en combinación con el esquema del producto.");
        return QStringLiteral("En ") + nombre +
               QStringLiteral(" se está aplicando el esquema número ") + n + u'.';
    }
    if (z->impAritmetica == u"P")
        return QStringLiteral("El impuesto que se está aplicando en ") + nombre +
               QStringLiteral(" es ") + n + QStringLiteral(" % definido en ") + z->texto + u'.';
    if (z->impAplica == u"P")
        return QStringLiteral("En ") + nombre +
               QStringLiteral(
                   " se está aplicando una combinación entre el esquema del "
                   "producto y el esquema número ") +
               n + QStringLiteral(" definido en ") + z->texto + u'.';
    return QStringLiteral("En ") + nombre +
           QStringLiteral(" se está aplicando el esquema número ") + n +
           QStringLiteral(" definido en ") + z->texto + u'.';
}

// Collects the shipment types of the zone and its ancestors, sorts them so that equal names are
// neighbours, and keeps the first of each name. If a zone of level 2 and the root both define
// "Express", the level 2 row sorts first and the root's is dropped.
std::vector<EnvioEfectivo> ZonasData::EnviosEfectivos(const QString& clave) {
    const auto zona = Zona(clave);
    if (!zona)
        return {};
    QStringList camino{clave};
    camino << Ancestros(clave);
    struct Fila {
        EnvioEfectivo envio;
        int nivel = 0;
    };
    std::vector<Fila> filas;
    for (const QString& c : camino) {
        const auto z = Zona(c);
        if (!z)
            continue;
        Query q(m_tienda, QStringLiteral("SELECT CVE_TFLETE, TEXTO FROM ENVIOS WHERE CVE_ZONA=?"));
        q.bind(1, c);
        q.open();
        for (bool hay = q.first(); hay; hay = q.next()) {
            Fila f;
            f.envio.clave = texto(q, "CVE_TFLETE");
            f.envio.nombre = texto(q, "TEXTO");
            f.envio.zona = z->clave;
            f.envio.nombreZona = z->texto;
            f.envio.propio = z->clave == clave;
            f.nivel = z->nivel();
            filas.push_back(f);
        }
    }
    // Name descending, then the deepest zone first: the first row of a name is the
    // one of the zone nearest to the one asked about.
    std::stable_sort(filas.begin(), filas.end(), [](const Fila& a, const Fila& b) {
        const int c = a.envio.nombre.compare(b.envio.nombre, Qt::CaseInsensitive);
        if (c != 0)
            return c > 0;
        if (a.nivel != b.nivel)
            return a.nivel > b.nivel;
        // Key and zone break the remaining ties, so the row that survives does not depend on the
        // order in which the queries returned them.
        if (a.envio.clave != b.envio.clave)
            return a.envio.clave < b.envio.clave;
        return a.envio.zona < b.envio.zona;
    });
    std::vector<EnvioEfectivo> efectivos;
    for (const Fila& f : filas) {
        // Comparing with the last kept row is enough because the sort has put equal names
        // together. Both comparisons ignore letter case, and the names were trimmed when read.
        if (!efectivos.empty() && mismoNombre(efectivos.back().nombre, f.envio.nombre))
            continue;
        efectivos.push_back(f.envio);
    }
    return efectivos;
}

// The TNODO must match too, so "N2N" and "N2S" siblings may share a name. Renombra passes the
// zone's own key as `excepto`, which lets a user change just the letter case of a name.
bool ZonasData::ExisteZona(const QString& padre, const QString& nombre, const QString& tnodo,
                           const QString& excepto) {
    Query q(m_tienda,
            QStringLiteral("SELECT CVE_ZONA, TEXTO FROM ZONAS WHERE CVE_PADRE=? AND TNODO=?"));
    q.bind(1, padre);
    q.bind(2, tnodo);
    q.open();
    for (bool hay = q.first(); hay; hay = q.next())
        if (texto(q, "CVE_ZONA") != excepto && mismoNombre(texto(q, "TEXTO"), nombre))
            return true;
    return false;
}

// Expects the caller to have opened the zone log table and started the transaction. The log entry
// follows the successful post, so a row that fails to save is not logged.
void ZonasData::insertaZona(const FilaZona& fila) {
    Table& t = zonas();
    t.append();
    t.setValue(QStringLiteral("CVE_ZONA"), fila.clave);
    t.setValue(QStringLiteral("CVE_PADRE"), fila.padre);
    t.setValue(QStringLiteral("TNODO"), fila.tnodo);
    t.setValue(QStringLiteral("CVE_DEF"), fila.cveDef);
    t.setValue(QStringLiteral("TEXTO"), fila.texto.left(40));
    t.setValue(QStringLiteral("IMP_APLICA"), fila.impAplica);
    t.setValue(QStringLiteral("IMP_MONTO"), fila.impMonto);
    graba(t);
    m_bitacora->RegistraZona(fila.clave, Mov::Alta);
}

// Under the root of a three-level scheme, "Norte" creates N1N "Norte", then N2N "Otro" below it
// and N3S "Otro" below that, so the branch reaches the last level. Duplicate names are not checked
// here; a caller who wants unique siblings asks ExisteZona first.
QString ZonasData::CreaZona(const QString& padre, const QString& nombre) {
    const auto zonaPadre = Zona(padre);
    if (!zonaPadre || zonaPadre->ultimoNivel())
        return {};
    const QStringList cadena = CadenaDeZonas(zonaPadre->nivel(), NumNiveles());
    if (cadena.isEmpty())
        return {};
    const auto def = Definicion();
    m_bitacora->tblZona().open();
    Transaction transaccion(m_tienda);
    QString creada;
    QString arriba = padre;
    for (const QString& tnodo : cadena) {
        const int clave = ObtenConsecutivo(QStringLiteral("CVE_ZONA"), zonas());
        // Throwing here skips the commit for the whole chain, including rows inserted on earlier
        // passes.
        if (clave <= 0)
            throw sa::Error("no consecutive key could be drawn for ZONAS");
        FilaZona f;
        f.clave = QString::number(clave);
        f.padre = arriba;
        f.tnodo = tnodo;
        f.cveDef = def ? def->cveDef : QString();
        f.texto = creada.isEmpty() ? nombre : QString::fromLatin1(kNombreOtro);
        // "F" makes the new zone take its tax from above, as dameimpuesto passes over it.
        f.impAplica = QStringLiteral("F");
        insertaZona(f);
        // An empty `creada` marks the first pass: that zone gets the user's name and its key is
        // the answer, while later passes use "Otro".
        if (creada.isEmpty())
            creada = f.clave;
        arriba = f.clave;
    }
    transaccion.commit();
    return creada;
}

bool ZonasData::Renombra(const QString& clave, const QString& nombre) {
    const auto zona = Zona(clave);
    if (!zona)
        return false;
    if (ExisteZona(zona->padre, nombre, zona->tnodo, clave))
        return false;
    m_bitacora->tblZona().open();
    // zonas() resets the shared table, so the row must be found again before edit(). Doing it
    // ahead of the transaction lets a vanished row end the call with nothing started.
    Table& t = zonas();
    if (!t.findKey({clave}))
        return false;
    Transaction transaccion(m_tienda);
    t.edit();
    t.setValue(QStringLiteral("TEXTO"), nombre.left(40));
    graba(t);
    m_bitacora->RegistraZona(clave, Mov::Cambio);
    transaccion.commit();
    return true;
}

void ZonasData::GuardaImpuesto(const QString& clave, const CasillasImpuesto& casillas,
                               int esquema) {
    const auto zona = Zona(clave);
    if (!zona)
        return;
    const GuardadoImpuesto g = DecideGuardado(zona->raiz(), casillas);
    m_bitacora->tblZona().open();
    Table& t = zonas();
    if (!t.findKey({clave}))
        return;
    Transaction transaccion(m_tienda);
    t.edit();
    t.setValue(QStringLiteral("IMP_APLICA"), g.aplica);
    // Fields that the decision leaves out keep their stored values. Choosing the parent's scheme
    // on a lower zone writes "F" and leaves the old scheme number in place, where dameimpuesto
    // ignores it.
    if (g.monto)
        t.setValue(QStringLiteral("IMP_MONTO"), esquema);
    if (g.banderas)
        for (int i = 0; i < 4; ++i)
            t.setValue(QStringLiteral("IMP_%1APLI").arg(i + 1),
                       casillas.impuesto[static_cast<std::size_t>(i)]);
    t.setValue(QStringLiteral("IMP_ARITMETICA"), QStringLiteral("E"));
    graba(t);
    m_bitacora->RegistraZona(clave, Mov::Cambio);
    transaccion.commit();
}

// Customers can name a zone by its numeric key or in one of three level columns; visitors have
// just the level columns. A hit among customers answers at once, without querying visitors.
bool ZonasData::referida(const QString& clave) {
    bool numero = false;
    const qlonglong n = clave.toLongLong(&numero);
    {
        Query q(m_tienda, QStringLiteral("SELECT COUNT(*) FROM CLIENTES WHERE CVE_ZONA=? OR "
                                         "UPPER(CVE_NIVEL1)=UPPER(?) OR UPPER(CVE_NIVEL2)=UPPER(?) "
                                         "OR UPPER(CVE_NIVEL3)=UPPER(?)"));
        // CLIENTES.CVE_ZONA is a number; a key that is not one matches no customer.
        q.bind(1, numero ? QVariant(n) : QVariant(-1));
        // Parameter 1 is the numeric zone key, so the three level columns take parameters 2 to 4.
        for (int i = 2; i <= 4; ++i)
            q.bind(i, clave);
        q.open();
        if (q.first() && q.field(0).asInteger() > 0)
            return true;
    }
    Query q(m_tienda, QStringLiteral("SELECT COUNT(*) FROM VISITANTES WHERE "
                                     "UPPER(CVE_NIVEL1)=UPPER(?) OR UPPER(CVE_NIVEL2)=UPPER(?) "
                                     "OR UPPER(CVE_NIVEL3)=UPPER(?)"));
    for (int i = 1; i <= 3; ++i)
        q.bind(i, clave);
    q.open();
    return q.first() && q.field(0).asInteger() > 0;
}

bool ZonasData::PuedeEliminar(const QString& clave) {
    const auto zona = Zona(clave);
    if (!zona || zona->raiz())
        return false;
    // A last-level zone is accepted before the reference and sibling tests, so those apply to
    // zones that can have children.
    if (zona->ultimoNivel())
        return true;
    if (referida(clave))
        return false;
    // Every descendant is tested, those on the last level included, and one reference is enough to
    // refuse.
    for (const QString& sub : Subarbol(clave))
        if (referida(sub))
            return false;
    if (zona->padre != QLatin1String(kZonaRaiz)) {
        Query q(m_tienda, QStringLiteral("SELECT COUNT(*) FROM ZONAS WHERE CVE_PADRE=?"));
        q.bind(1, zona->padre);
        q.open();
        // The count includes the zone itself, so 1 means that it has no siblings. The root's
        // children skip this test, so the last top-level zone can be deleted.
        if (q.first() && q.field(0).asInteger() <= 1)
            return false;
    }
    return true;
}

void ZonasData::eliminaUna(const QString& clave) {
    // The zone's deletion is logged before its shipment types go, as the web store
    // expects the zone first.
    m_bitacora->RegistraZona(clave, Mov::Baja);
    Table envios(m_tienda, QStringLiteral("ENVIOS"));
    envios.open();
    envios.setFilter(Condition::equal(QStringLiteral("CVE_ZONA"), clave));
    // Deleting shrinks the filtered set, so the loop returns to its first row each time and ends
    // when none is left. The key is read before the deletion because the log entry still needs it.
    while (envios.first()) {
        const QString tflete = texto(envios, "CVE_TFLETE");
        envios.deleteRecord();
        m_bitacora->RegistraEnvio(clave, tflete, Mov::Baja);
    }
    Table& t = zonas();
    if (t.findKey({clave}))
        t.deleteRecord();
}

// Refuses just the root and unknown keys; the reference rules are in PuedeEliminar, which the
// caller must ask beforehand.
void ZonasData::Elimina(const QString& clave) {
    const auto zona = Zona(clave);
    if (!zona || zona->raiz())
        return;
    // The subtree is listed before anything is deleted, as the walk depends on the parent keys of
    // rows about to go. The zone itself goes last, after its descendants, all under one commit.
    const QStringList subarbol = Subarbol(clave);
    m_bitacora->tblZona().open();
    m_bitacora->tblEnvio().open();
    Transaction transaccion(m_tienda);
    for (const QString& sub : subarbol)
        eliminaUna(sub);
    eliminaUna(clave);
    transaccion.commit();
}

}  // namespace sa::storeadmin
