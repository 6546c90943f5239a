/*
 * Reads predefined zone schemes from an INI file as trees of nodes, and replaces a store's whole
 * zone structure with such a tree. LeeEsquemas touches no database; Define takes nodes of the same
 * shape, clears the old shipments, definition and zones, and inserts the new ones with a log entry
 * for each change. Define works on two databases: the store's, under a transaction, and the
 * registry's TIENDAS row, which that transaction does not cover and which is therefore held in
 * edit and put back by hand if the commit fails. Renombra changes the level names alone and leaves
 * the zones as they are.
 */
#include "zonas/EsquemasZonas.h"

#include "changelog/MBitacora.h"
#include "error/Error.h"
#include "principal/Consecutivos.h"
#include "tabledb/TableDb.h"
#include "winqt/QtIniFile.h"
#include "zonas/EnviosData.h"
#include "zonas/ZonasData.h"

#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace sa::storeadmin {

using namespace sa::tabledb;
namespace Mov = changelog::Movimiento;

namespace {

const char* const kNombresNivel[] = {"Nueva Zona", "Subnivel 1", "Subnivel 2"};

// Codes are compared as numbers, so "007" and "7" are the same code. Blank or non-numeric text
// gives no value, which is kept apart from a code of 0.
std::optional<long long> entero(const QString& texto) {
    bool ok = false;
    const long long n = texto.trimmed().toLongLong(&ok);
    return ok ? std::optional<long long>(n) : std::nullopt;
}

// codigo is empty when the INI key is not a number: the entry still becomes a node, but no child
// can be attached to it. padre stays empty on the first level.
struct Entrada {
    std::optional<long long> codigo;
    std::optional<long long> padre;
    QString nombre;
};

// The entries of one level section, codes in text order.
std::vector<Entrada> nivel(const sa::win::QtIniFile& ini, const QString& seccion, bool conPadre) {
    QStringList claves = ini.readSection(seccion);
    // Text order puts "10" before "2", and this is the order the zones get in the tree. The sort
    // must also come before the unique below, which drops only neighbouring repeats.
    std::sort(claves.begin(), claves.end());
    claves.erase(std::unique(claves.begin(), claves.end()), claves.end());
    std::vector<Entrada> entradas;
    for (const QString& clave : claves) {
        const QString valor = ini.readString(seccion, clave, QString());
        Entrada e;
        e.codigo = entero(clave);
        if (conPadre) {
            // The parent's code fills exactly three characters: "001Centro" gives parent 1 and
            // name "Centro". With "1Centro" the first three are "1Ce", which is no number, and the
            // entry is dropped.
            e.padre = entero(valor.left(3));
            if (!e.padre)
                continue;
            e.nombre = valor.mid(3, 50);
        } else {
            e.nombre = valor;
        }
        entradas.push_back(e);
    }
    return entradas;
}

NodoEsquema otro() {
    return NodoEsquema{QString::fromLatin1(kNombreOtro), {}};
}

void graba(Table& t) {
    try {
        t.post();
    } catch (...) {
        t.cancel();
        throw;
    }
}

}  // namespace

std::vector<EsquemaPredefinido> LeeEsquemas(const QString& archivo) {
    std::vector<EsquemaPredefinido> esquemas;
    if (!QFileInfo::exists(archivo))
        return esquemas;
    const sa::win::QtIniFile ini(archivo);
    const int n =
        ini.readInteger(QStringLiteral("ZONASCLASIFICACION"), QStringLiteral("Esquemas"), 0);
    // Numbers without a section are skipped, so the list can be shorter than n. Esquemas must
    // reach the highest section number: with a value of 2, ESQUEMA3 is not read.
    for (int k = 1; k <= n; ++k) {
        const QString seccion = QStringLiteral("ESQUEMA%1").arg(k);
        if (!ini.sectionExists(seccion))
            continue;
        EsquemaPredefinido e;
        e.nombre = ini.readString(seccion, QStringLiteral("Nombre"),
                                  QStringLiteral("Predefinido %1").arg(k));
        // The level count decides which of the _N1, _N2 and _N3 sections are read at all; with 0
        // the scheme is listed with no zones.
        e.niveles = std::clamp(ini.readInteger(seccion, QStringLiteral("Niveles"), 0), 0, 3);
        for (int i = 0; i < 3; ++i)
            e.nombres[i] = ini.readString(seccion, QStringLiteral("Nivel%1").arg(i + 1),
                                          QString::fromUtf8(kNombresNivel[i]));
        const auto n1 = e.niveles >= 1 ? nivel(ini, seccion + QStringLiteral("_N1"), false)
                                       : std::vector<Entrada>{};
        const auto n2 = e.niveles >= 2 ? nivel(ini, seccion + QStringLiteral("_N2"), true)
                                       : std::vector<Entrada>{};
        const auto n3 = e.niveles >= 3 ? nivel(ini, seccion + QStringLiteral("_N3"), true)
                                       : std::vector<Entrada>{};
        // Children are found by matching the parent code through the whole next level, so an entry
        // whose parent code is nowhere above it does not appear in the tree.
        for (const Entrada& uno : n1) {
            NodoEsquema nodo{uno.nombre, {}};
            if (e.niveles >= 2) {
                for (const Entrada& dos : n2) {
                    if (!uno.codigo || dos.padre != uno.codigo)
                        continue;
                    NodoEsquema hijo{dos.nombre, {}};
                    if (e.niveles >= 3) {
                        for (const Entrada& tres : n3)
                            if (dos.codigo && tres.padre == dos.codigo)
                                hijo.hijos.push_back(NodoEsquema{tres.nombre, {}});
                        if (hijo.hijos.empty())
                            hijo.hijos.push_back(otro());
                    }
                    nodo.hijos.push_back(hijo);
                }
                // Each branch is filled down to the last level, because Define gives the "S"
                // ending only to nodes at that depth. A first-level zone without children in a
                // three-level scheme gets a placeholder with another placeholder beneath it.
                if (nodo.hijos.empty()) {
                    NodoEsquema hijo = otro();
                    if (e.niveles >= 3)
                        hijo.hijos.push_back(otro());
                    nodo.hijos.push_back(hijo);
                }
            }
            e.zonas.push_back(nodo);
        }
        esquemas.push_back(e);
    }
    return esquemas;
}

EsquemasZonas::EsquemasZonas(Database& tienda, Database& registro, int numTienda)
    : m_tienda(tienda), m_registro(registro), m_numTienda(numTienda) {}

EsquemasZonas::~EsquemasZonas() = default;

// Everything but the fixed shipments is deleted and rebuilt, so the zone keys change even when the
// same tree is given again. Nodes deeper than niveles are ignored, and with 0 levels only the root
// is inserted.
void EsquemasZonas::Define(int niveles, const QString (&nombres)[3],
                           const std::vector<NodoEsquema>& zonas) {
    niveles = std::clamp(niveles, 0, 3);
    changelog::TdtmBitacora bitacora(m_tienda);
    bitacora.tblEnvio().open();
    bitacora.tblZona().open();
    bitacora.tblZonaDef().open();
    Table envios(m_tienda, QStringLiteral("ENVIOS"));
    Table def(m_tienda, QStringLiteral("ZONADEF"));
    Table zon(m_tienda, QString::fromLatin1(kZonaRaiz));
    envios.open();
    def.open();
    zon.open();
    // The store's row in the registry keeps the scheme's level count. Its lock is taken
    // before anything changes, so that a row held by another station refuses the whole
    // change; the count is written before the store's transaction commits, so that a
    // failed write rolls the scheme back with it.
    Table tiendas(m_registro, QStringLiteral("TIENDAS"));
    tiendas.open();
    const bool conFila = tiendas.findKey({m_numTienda});
    int nivelesAntes = 0;
    if (conFila) {
        nivelesAntes = tiendas.field(QStringLiteral("NUM_NIVELES")).asInteger();
        tiendas.edit();
    }
    // Lets go of the TIENDAS row when an exception leaves the method before the count is posted;
    // after the post the state is no longer Edit and nothing happens. It is declared before the
    // transaction, so it is destroyed after it: the store's changes are undone first, then the row
    // is released.
    struct SueltaFila {
        Table& t;
        ~SueltaFila() {
            if (t.state() == TableState::Edit)
                t.cancel();
        }
    } suelta{tiendas};
    Transaction transaccion(m_tienda);
    // The keys are gathered before any deletion, so the walk with next() does not run over a table
    // that is losing rows. The loops on first() used further down would not end here, since the
    // fixed shipments stay.
    std::vector<std::pair<QString, QString>> borrar;
    for (bool hay = envios.first(); hay; hay = envios.next()) {
        const QString clave = envios.field(QStringLiteral("CVE_TFLETE")).asString().trimmed();
        if (!EnviosData::EsFijo(clave))
            borrar.emplace_back(envios.field(QStringLiteral("CVE_ZONA")).asString().trimmed(),
                                clave);
    }
    for (const auto& [zona, clave] : borrar) {
        if (!envios.findKey({zona, clave}))
            continue;
        envios.deleteRecord();
        bitacora.RegistraEnvio(zona, clave, Mov::Baja);
    }
    // Deletes the first row until none is left. The key is read beforehand because the log entry
    // needs it once the row is gone.
    while (def.first()) {
        const QString clave = def.field(QStringLiteral("CVE_DEF")).asString().trimmed();
        def.deleteRecord();
        bitacora.RegistraZonaDef(clave, Mov::Baja);
    }
    const int numero = ObtenConsecutivo(QStringLiteral("CVE_DEF"), def);
    if (numero <= 0)
        throw sa::Error("no consecutive key could be drawn for ZONADEF");
    const QString cveDef = QString::number(numero);
    def.append();
    def.setValue(QStringLiteral("CVE_DEF"), cveDef);
    // Names beyond the level count are blanked: with two levels TXT_ZONA3 is written empty,
    // whatever nombres holds.
    for (int i = 0; i < 3; ++i)
        def.setValue(QStringLiteral("TXT_ZONA%1").arg(i + 1),
                     i < niveles ? nombres[i].left(30) : QString());
    graba(def);
    bitacora.RegistraZonaDef(cveDef, Mov::Alta);
    while (zon.first()) {
        const QString clave = zon.field(QStringLiteral("CVE_ZONA")).asString().trimmed();
        zon.deleteRecord();
        bitacora.RegistraZona(clave, Mov::Baja);
    }
    // Posts one zone tied to the new ZONADEF row, then logs it. cveDef must be drawn before the
    // first call.
    auto inserta = [&](const QString& clave, const QString& padre, const QString& texto,
                       const QString& tnodo, double monto) {
        zon.append();
        zon.setValue(QStringLiteral("CVE_ZONA"), clave);
        zon.setValue(QStringLiteral("CVE_PADRE"), padre);
        zon.setValue(QStringLiteral("TEXTO"), texto.left(40));
        zon.setValue(QStringLiteral("TNODO"), tnodo);
        zon.setValue(QStringLiteral("CVE_DEF"), cveDef);
        zon.setValue(QStringLiteral("IMP_APLICA"), QStringLiteral("F"));
        zon.setValue(QStringLiteral("IMP_MONTO"), monto);
        graba(zon);
        bitacora.RegistraZona(clave, Mov::Alta);
    };
    // The same constant is the table's name above and the root zone's key here, so a change to it
    // affects both.
    const QString raiz = QString::fromLatin1(kZonaRaiz);
    inserta(raiz, QString(), QStringLiteral("Zonas"), QStringLiteral("N0N"), 15);
    // Inserts a node and then its children, depth first, since a child's CVE_PADRE is the key just
    // drawn for its parent. The lambda receives itself as self because it cannot call itself by
    // name.
    auto agrega = [&](auto&& self, const NodoEsquema& nodo, const QString& padre,
                      int nivelNodo) -> void {
        if (nivelNodo > niveles)
            return;
        const int n = ObtenConsecutivo(QStringLiteral("CVE_ZONA"), zon);
        if (n <= 0)
            throw sa::Error("no consecutive key could be drawn for ZONAS");
        const QString clave = QString::number(n);
        // The level and a final letter make up TNODO: in a two-level scheme the nodes are "N1N"
        // and "N2S", in a one-level scheme "N1S".
        const QString tnodo =
            QStringLiteral("N%1%2").arg(nivelNodo).arg(QChar(nivelNodo == niveles ? u'S' : u'N'));
        inserta(clave, padre, nodo.nombre, tnodo, 0);
        for (const NodoEsquema& hijo : nodo.hijos)
            self(self, hijo, clave, nivelNodo + 1);
    };
    for (const NodoEsquema& nodo : zonas)
        agrega(agrega, nodo, raiz, 1);
    // A store without a TIENDAS row has no count to keep, so the scheme is committed alone.
    if (!conFila) {
        transaccion.commit();
        return;
    }
    // The registry's count stays between 1 and 3, so a scheme of 0 levels is recorded as 1.
    tiendas.setValue(QStringLiteral("NUM_NIVELES"), std::clamp(niveles, 1, 3));
    // This post ends the edit, so from here on suelta no longer undoes the count; only the handler
    // below can.
    graba(tiendas);
    try {
        transaccion.commit();
    } catch (...) {
        // The scheme stays as it was: so does the count. A failure of that write too
        // is only logged: the commit's error is the one the user is told.
        try {
            // The row is looked up again and edited anew, since its earlier edit is over; if it
            // has gone meanwhile there is nothing to restore.
            if (tiendas.findKey({m_numTienda})) {
                tiendas.edit();
                tiendas.setValue(QStringLiteral("NUM_NIVELES"), nivelesAntes);
                graba(tiendas);
            }
        } catch (const std::exception& e) {
            qWarning("NUM_NIVELES not put back: %s", e.what());
        }
        throw;
    }
}

// Works on the first ZONADEF row, the single one Define leaves. All three names are written
// whatever the level count, each cut to 30 characters; with no definition yet the method returns
// and nothing is written or logged.
void EsquemasZonas::Renombra(const QString (&nombres)[3]) {
    changelog::TdtmBitacora bitacora(m_tienda);
    bitacora.tblZonaDef().open();
    Table def(m_tienda, QStringLiteral("ZONADEF"));
    def.open();
    if (!def.first())
        return;
    const QString clave = def.field(QStringLiteral("CVE_DEF")).asString().trimmed();
    Transaction transaccion(m_tienda);
    def.edit();
    for (int i = 0; i < 3; ++i)
        def.setValue(QStringLiteral("TXT_ZONA%1").arg(i + 1), nombres[i].left(30));
    graba(def);
    bitacora.RegistraZonaDef(clave, Mov::Cambio);
    transaccion.commit();
}

}  // namespace sa::storeadmin
