#pragma once
// TraduccionDatos: the work behind the migration window "Traducción de datos" (the
// window only shows what it reports). It converts every old-format table (Paradox
// files, TablaParadox.h) of the program folder, of its registry folder "Tiendas" and
// of each registered store (its folder, "Envio" and "PaqEntrante") into the table
// database of the same folder, updates envio.ini and STOREADMIN.Ini, and points
// every store at the transmission server that DbTranslate.ini names.
//
// What a table brings along: its fields and primary key, its validity checks (its
// ".VAL" file, ValidacionesParadox.h: required fields, minimum, maximum, default) and
// its secondary indexes (its ".Xhh"/".XGh" files, IndicesParadox.h). The users of
// the stores registry ("Tiendas/Usuarios") keep their passwords: the scrambled
// password of the earlier version becomes the salted hash the login checks
// (CONTRASENA widened to the 128 characters of a hash).
//
// Stores. The registry records each store's folder as the earlier installation saw
// it, on Windows ("C:\...\Tiendas\Tienda1"); it is found on this machine as the
// installation finds Windows folders (win/NetworkPaths.h: through the share mapping,
// or below the program folder it was copied with), and the migrated row records the
// folder found. A store migrates whole or not at all: the tables of its three folders
// (headers, checks and indexes) are read and checked before anything is written; then
// the new tables of all three folders are built under the temporary name (rows and
// blobs are read, and checked against the new table, on the way); only when every one
// is built are they put in place, each folder in a transaction of its own and none
// committed before all three are in place, and the store's registry row (its server,
// its folder found) is written in a transaction committed after them. A failure at
// any of these steps drops what was built and leaves the store's folders and its row
// as they were. (One commit follows another: a crash between two of them leaves some
// folders migrated, their tables whole, and the next run keeps those aside as below.)
// A store whose folder is not found, whose folder another row already took (the
// recorded folders of two installations can end alike), or one of whose tables is
// damaged, encrypted or cannot be converted, is logged with the reason, naming the
// table, and the migration goes on with the next store. The run still succeeds, so
// StoreAdmin starts: the other stores and the registry are migrated and marked, the
// stores left out are named in the final box with the reason, their rows stay as they
// were, and their keys are recorded under the install key (TiendasPorTraducir,
// written before anything is marked as migrated). A later start whose left-out store
// has its folder again runs the migration for those stores alone (without touching
// the settings files again). Tables of the program folder and of the registry are
// needed by every store: a failure there ends the migration at once, unsuccessful.
//
// ERP folders. Each store's DIR_EXEVARO and DIR_BDVARO and STOREADMIN.Ini's
// [TOLVANE_VARO] DIREXEVARO are found on this machine as the store folders are (the
// trailing separator kept); one not found keeps its value and is named in the final box.
//
// Safety of the data. The old files are only read until the whole migration has
// succeeded. Each table is built under the name "<table>__traduccion" (a leftover of
// an interrupted run is dropped first), its rows copied in batches, and only when all
// tables of its folder (of a store: of its three folders) are complete are they put
// in place, in one transaction per folder: an
// empty table of the final name is replaced, a table with rows is kept aside as
// "<table>_anterior" and never wiped, unless a table is kept aside already: the table
// of the final name is then an earlier run's own result, which is replaced. So at
// any moment, a crash included, every table of the final name is whole and at most
// one set of tables is kept aside; the run that succeeds drops the tables kept aside
// in the folders it put in place, just before it marks the old files. A table that already
// existed also lends the new one, empty, the fields the old table lacks: the stores
// registry that the current version installs keeps every column its programs read.
// After success the old files are renamed with the suffix ".migrado" (the registry's
// Tiendas.DB first), so a lost "done" value finds nothing to migrate and newer data
// is never overwritten by a second run.
//
// Engine lock files ("*.LCK" but "dbisam.lck", "*.NET") are deleted from a folder
// only when no station holds it in use.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace sa::tabledb {
class Database;
class Table;
struct TableDef;
}  // namespace sa::tabledb

namespace sa::dbtranslate {

// What the window shows of the work.
class AvisosTraduccion {
public:
    virtual ~AvisosTraduccion() = default;
    virtual void Registra(const QString& linea) = 0;  // a line of the log
    virtual void Estado(const QString& texto) = 0;    // the status panel
    virtual void Avance(int porciento, bool visible) = 0;
    virtual void Procesa() {}  // pending window messages
};

inline constexpr const char* kSufijoTemporal = "__traduccion";
inline constexpr const char* kSufijoAparte = "_anterior";
inline constexpr const char* kSufijoMigrado = ".migrado";
inline constexpr const char* kTextoExito = "La traducción se realizó de manera exitosa.";
inline constexpr const char* kTextoIncompleta =
    "La traducción no se completó. No se tradujeron las tiendas:";
inline constexpr const char* kTextoPendientes =
    "Se traducirán en un próximo inicio del sistema, cuando se encuentre su directorio y "
    "puedan leerse sus tablas.";
inline constexpr const char* kTextoErpNoEncontrado =
    "No se encontraron estos directorios del ERP; corríjalos en la configuración:";
inline constexpr const char* kErpDelSistema = "Directorio Varo del sistema:";
// Usuarios.CONTRASENA holds a salted hash of this many characters at most.
inline constexpr int kLargoContrasena = 128;

class TraduccionDatos {
public:
    // `carpetaPrograma` with or without its trailing separator.
    TraduccionDatos(const QString& carpetaPrograma, AvisosTraduccion& avisos);

    // "Iniciar": the whole migration. True when it succeeded, StoreAdmin may go on:
    // every store migrated, or those that could not are named in the final box and
    // recorded for a later start (TiendasPendientes). False when the program folder
    // or the registry failed: shown (message service) and logged, the old files left
    // in place.
    bool Inicia();
    bool Exito() const { return m_exito; }
    // The stores (CVE_TIENDA) this run left for a later start.
    const QStringList& TiendasPendientes() const { return m_pendientes; }

    // Whether the earlier version's stores registry (Tiendas/Tiendas.db, any case) is
    // still there unmigrated: the first run has not ended.
    static bool HayRegistroAnterior(const QString& carpetaPrograma);
    // Whether any of the stores `claves` left by an earlier run can now be tried: its
    // folder is found.
    static bool HayTiendasPorTraducir(const QString& carpetaPrograma, const QStringList& claves);

    // One folder (source and target are the same folder). Throws what stopped it.
    void TraduceDirectorio(const QString& carpeta);
    void ActualizaArchivosIni();
    // Points one registry row (the current row of an open `Tiendas`) at `servidor`.
    static void ActualizaServidores(tabledb::Table& tiendas, const QString& servidor);

    // Called before every write the migration makes, with its name ("crea Tabla",
    // "lote Tabla", "coloca Tabla", "marca Archivo"); a test stops the run there.
    void PonAntesDeEscribir(std::function<void(const QString&)> antes) {
        m_antes = std::move(antes);
    }

private:
    struct TablaPreparada;
    struct CarpetaPreparada;
    struct Obra;

    // Reads and checks every table of a folder (nothing is written); throws
    // TablaIlegible naming the first table that cannot be migrated.
    CarpetaPreparada prepara(const QString& carpeta);
    // Builds the new tables of a prepared folder under their temporary names, as part
    // of `obra`; then all the folders of `obra` are put in place together, and the
    // migration of their tables is logged and recorded.
    void construyeCarpeta(Obra& obra, CarpetaPreparada& carpeta);
    void colocaObra(Obra& obra);
    void terminaObra(Obra& obra);
    void construye(tabledb::Database& base, TablaPreparada& tabla);
    void coloca(tabledb::Database& base, const QString& carpeta, TablaPreparada& tabla);
    // One store: its registry row is the current row of `tiendas`. Throws what kept
    // it from migrating.
    // `ocupadas`: the folders other rows hold (carpetaComparable), with this one's
    // added once it migrated.
    void traduceTienda(tabledb::Table& tiendas, QStringList& ocupadas);
    std::optional<QString> carpetaErp(const QString& registrada, int largo) const;
    void borraApartes();
    void agregaCamposActuales(tabledb::Database& base, const QString& carpeta,
                              const QString& nombre, tabledb::TableDef& nueva);
    void borraArchivosBloqueo(const QString& carpeta);
    bool esRegistro(const QString& carpeta) const;
    void marcaMigrados();
    void antes(const QString& paso);

    QString m_programa;  // without trailing "/"
    AvisosTraduccion& m_avisos;
    std::function<void(const QString&)> m_antes;
    QStringList m_traducidos;  // old table files converted in this run
    std::vector<std::pair<QString, QString>> m_colocadas;  // folder, table put in place
    QStringList m_pendientes;                              // stores left for later
    QStringList m_erpNoEncontrados;                        // ERP folders not found
    QString m_servidor;        // DbTranslate.ini's server for every store (empty: none)
    bool m_exito = false;
};

// The password of an earlier version's user (scrambled) as the login's salted hash;
// an empty text when it cannot be unscrambled (it then matches no password).
QString HashDeContrasenaAnterior(const QString& codificada);

}  // namespace sa::dbtranslate
