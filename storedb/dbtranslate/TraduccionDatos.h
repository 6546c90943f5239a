#pragma once
// TraduccionDatos: the work behind the migration window "Traducción de datos" (the
// window only shows what it reports). It converts every old-format table (Paradox
// files, TablaParadox.h) of the program folder, of its registry folder "Tiendas" and
// of each registered store (its folder, "Envio" and "PaqEntrante") into the table
// database of the same folder, updates envio.ini and STOREADMIN.Ini, and points
// every store at the transmission server that DbTranslate.ini names.
//
// Safety of the data. The old files are only read until the whole migration has
// succeeded. Each table is built under the name "<table>__traduccion" (a leftover of
// an interrupted run is dropped first), its rows copied in batches, and only when it
// is complete is it put in place in one transaction: an empty table of the final
// name is replaced, a table with rows is kept aside as "<table>_anterior" (or
// "_anterior2", ...) and never wiped. So at any moment, a crash included, every
// table of the final name is whole. A table that already existed also lends the
// new one, empty, the fields the old table lacks: the stores registry that the
// current version installs keeps every column its programs read. After success the old files are
// renamed with the suffix ".migrado" (the registry's Tiendas.DB first), so a lost "done" value
// finds nothing to migrate and newer data is never overwritten by a second run.
//
// Engine lock files ("*.LCK" but "dbisam.lck", "*.NET") are deleted from a folder
// only when no station holds it in use.

#include <QString>
#include <QStringList>

#include <functional>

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

class TraduccionDatos {
public:
    // `carpetaPrograma` with or without its trailing separator.
    TraduccionDatos(const QString& carpetaPrograma, AvisosTraduccion& avisos);

    // "Iniciar": the whole migration. True when it succeeded; a failure has been
    // shown (message service) and logged, and leaves the old files in place.
    bool Inicia();
    bool Exito() const { return m_exito; }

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
    void traduceTabla(tabledb::Database& base, const QString& carpeta, const QString& archivo);
    void agregaCamposActuales(tabledb::Database& base, const QString& carpeta,
                              const QString& nombre, tabledb::TableDef& nueva);
    void borraArchivosBloqueo(const QString& carpeta);
    void marcaMigrados();
    void antes(const QString& paso);

    QString m_programa;  // without trailing "/"
    AvisosTraduccion& m_avisos;
    std::function<void(const QString&)> m_antes;
    QStringList m_traducidos;  // old table files converted in this run
    bool m_exito = false;
};

}  // namespace sa::dbtranslate
