#pragma once
// ZonasData: what the zones frame reads and changes of the open store's zone tree
// (ZONAS), its scheme definition (ZONADEF) and the shipment types of each zone
// (ENVIOS), without widgets.
//
// Layout. The tree is ZONAS: the root "ZONAS" (TNODO "N0N") and below it up to three
// levels; a zone's TNODO is "N", its level digit, then "S" on the scheme's last level
// (no sub-zones) or "N". The number of levels is TIENDAS.NUM_NIVELES of the stores
// registry. Every read filters with bound values; names are compared without regard
// to letter case in C++, so accented letters compare as the user sees them.
//
// Invariants. Every write is one transaction on the store database together with its
// change-log rows (BZONAS, BENVIOS, BZONADEF): a creation with its "Otro" chain, a
// rename, a subtree delete with every shipment type of the deleted zones. A delete is
// refused when any zone of the subtree that is not on the last level is named by a
// customer or a visitor, or when the zone is the only sub-zone of a parent other than
// the root.

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace sa::tabledb {
class Database;
class Table;
}  // namespace sa::tabledb

namespace sa::changelog {
class TdtmBitacora;
}

namespace sa::storeadmin {

struct CasillasImpuesto;

inline constexpr const char* kZonaRaiz = "ZONAS";
inline constexpr const char* kNombreOtro = "Otro";

// One row of ZONAS.
struct FilaZona {
    QString clave;
    QString padre;
    QString texto;
    QString tnodo;
    QString cveDef;
    QString impAplica;
    QString impAritmetica;
    double impMonto = 0;
    bool impApli[4] = {false, false, false, false};

    // The level digit of TNODO (0 for the root).
    int nivel() const;
    // On the last level of the scheme: it cannot have sub-zones.
    bool ultimoNivel() const { return tnodo.endsWith(u'S'); }
    bool raiz() const { return clave == QLatin1String(kZonaRaiz); }
};

// The scheme definition (ZONADEF's row).
struct DefinicionZonas {
    QString cveDef;
    QString nombres[3];  // TXT_ZONA1..TXT_ZONA3
};

// One effective shipment type of a zone: the one of the nearest zone for its name.
struct EnvioEfectivo {
    QString clave;        // CVE_TFLETE
    QString nombre;       // TEXTO
    QString zona;         // owner's CVE_ZONA
    QString nombreZona;   // owner's TEXTO
    bool propio = false;  // defined by the zone asked about
};

// The TNODO values of the zones created under a zone of level `nivelPadre` with a
// scheme of `numNiveles` levels: the named zone first, then its "Otro" chain down to
// the last level. Empty when nothing can be created there.
QStringList CadenaDeZonas(int nivelPadre, int numNiveles);

class ZonasData {
public:
    ZonasData(tabledb::Database& tienda, tabledb::Database& registro, int numTienda);
    ~ZonasData();
    ZonasData(const ZonasData&) = delete;
    ZonasData& operator=(const ZonasData&) = delete;

    tabledb::Database& Tienda() { return m_tienda; }

    // TIENDAS.NUM_NIVELES of the open store (0 when the row is missing), and writing
    // it (the wizard).
    int NumNiveles();
    void PonNumNiveles(int niveles);
    // ZONADEF's row; nothing when the store has no zone scheme.
    std::optional<DefinicionZonas> Definicion();
    // The level-name header: the non-empty names joined by " \ ", or
    // "Zonas no definidas." without a scheme.
    QString Encabezado();
    // The level name for a TNODO (empty for level 0 or without a scheme).
    QString dimenombrenivel(const QString& tnodo);

    // The whole tree, ordered by TNODO then name (parents before their children).
    std::vector<FilaZona> Zonas();
    std::optional<FilaZona> Zona(const QString& clave);
    bool HayZonas();  // more than the root
    // The zone's ancestors, nearest first (empty for the root or an unknown key).
    QStringList Ancestros(const QString& clave);
    // Every zone below the zone, depth first (children before their parent).
    QStringList Subarbol(const QString& clave);

    // The zone whose tax applies: the zone itself or its nearest ancestor with
    // IMP_APLICA "T" or "P"; empty when none (each product's own scheme applies).
    QString dameimpuesto(const QString& clave);
    // The tax sentence shown for the zone.
    QString FraseImpuesto(const QString& clave);
    // The effective shipment types of the zone, in the list's order.
    std::vector<EnvioEfectivo> EnviosEfectivos(const QString& clave);

    // A zone with that parent, name (case ignored) and TNODO other than `excepto`.
    bool ExisteZona(const QString& padre, const QString& nombre, const QString& tnodo,
                    const QString& excepto = QString());
    // Creates the named zone under `padre` and its "Otro" chain, in one transaction,
    // each row logged '+'; answers the named zone's key (empty when nothing can be
    // created under that zone).
    QString CreaZona(const QString& padre, const QString& nombre);
    // Renames a zone; false (nothing written) when a sibling of the same kind has the
    // name.
    bool Renombra(const QString& clave, const QString& nombre);
    // Whether the zone may be deleted (the root never).
    bool PuedeEliminar(const QString& clave);
    // Saves the tax dialog's boxes and scheme `esquema` into the zone (DecideGuardado,
    // IMP_ARITMETICA "E"), logged '*'.
    void GuardaImpuesto(const QString& clave, const CasillasImpuesto& casillas, int esquema);
    // Deletes the zone and its subtree with their shipment types, depth first, in one
    // transaction; every row logged '-'.
    void Elimina(const QString& clave);

private:
    tabledb::Table& zonas();
    void insertaZona(const FilaZona& fila);
    void eliminaUna(const QString& clave);
    bool referida(const QString& clave);
    void agregaSubarbol(const QString& clave, QSet<QString>& vistas, QStringList& todos);

    tabledb::Database& m_tienda;
    tabledb::Database& m_registro;
    int m_numTienda;
    std::unique_ptr<tabledb::Table> m_zonas;
    std::unique_ptr<changelog::TdtmBitacora> m_bitacora;
};

namespace zonas {
inline constexpr const char* kZonasNoDefinidas = "Zonas no definidas.";
inline constexpr const char* kYaExisteZona = "Ya existe una zona con ese nombre.";
inline constexpr const char* kNoEliminable = "Este registro no puede ser eliminado por el usuario.";
inline constexpr const char* kNoSePuedenEliminar =
    "No se pueden eliminar los datos seleccionados, posiblemente existan\n\rclientes y/o "
    "visitantes en alguna de las zonas que desea borrar";
}  // namespace zonas

}  // namespace sa::storeadmin
