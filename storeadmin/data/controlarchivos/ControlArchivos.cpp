/*
 * Works on a store folder from two sides: the registry database `m_registro`, which holds TIENDAS
 * and the data dictionary, and the folder's own database, opened through `*m_sesion`. Taking a
 * store goes from its TIENDAS row to the folder's marker, then to the flag, and last to
 * `m_tomada`, which the release, the marker calls and the destructor all work from. The table
 * calls don't look at `m_tomada`: they take a folder, clean its path and read the dictionary for
 * what should be there. Registry failures surface as ErrorApertura where a TIENDAS call or the
 * opening of a dictionary table meets them, while the transmission rebuild turns database errors
 * into false.
 */
#include "controlarchivos/ControlArchivos.h"

#include "dbcreate/Diccionario.h"
#include "error/Error.h"
#include "interfaz/Interfaz.h"
#include "messages/MessageService.h"
#include "reconstruccion/ReconstruccionLogica.h"
#include "winqt/QtPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace sa::storeadmin {

using namespace sa::tabledb;

namespace {

// Gives a folder one spelling before it is compared, opened or extended, so blanks around a
// registry value or a slash at its end don't produce a different path.
QString carpetaLimpia(const QString& carpeta) {
    return sa::win::withoutTrailingSlashQ(sa::win::normalizedPath(carpeta.trimmed()));
}

// Deletes the files of `carpeta` matching `patron` (any case); false at the first
// one that stays.
bool borraArchivos(const QString& carpeta, const QString& patron) {
    QDir dir(carpeta);
    // Qt matches name filters without regard to case unless told otherwise. Hidden and system
    // files are asked for explicitly, since they would be skipped by default; symbolic links are
    // left out. A folder without matches gives an empty list, and the answer is then true.
    const QFileInfoList archivos =
        dir.entryInfoList({patron}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo& f : archivos) {
        // The table database's files never match the patterns; the check keeps it so
        // whatever the patterns become.
        if (f.fileName().startsWith(QLatin1String(Database::kFileName)) ||
            f.fileName() == QLatin1String(Database::kLockFileName))
            continue;
        // Stops here without undoing anything: the files removed before this one stay removed.
        if (!QFile::remove(f.filePath()))
            return false;
    }
    return true;
}

// The share of one field in the record size that Detalles shows. Text and byte fields count their
// declared size, the other types a fixed figure, so this is not the space a row takes in the
// SQLite file.
int tamanoCampo(const FieldDef& f) {
    switch (f.type) {
        case FieldType::String:
        case FieldType::FixedChar:
        case FieldType::Bytes:
        case FieldType::VarBytes:
            return f.size;
        case FieldType::Boolean:
            return 2;
        case FieldType::Smallint:
        case FieldType::Word:
            return 3;
        case FieldType::Integer:
        case FieldType::AutoInc:
        case FieldType::Date:
        case FieldType::Time:
            return 5;
        case FieldType::Blob:
        case FieldType::Memo:
        case FieldType::Graphic:
        case FieldType::FmtMemo:
            return 9;
        default:
            return 9;
    }
}

}  // namespace

ErrorApertura::ErrorApertura(const QString& tabla, const std::string& detalle)
    : sa::UserError((QStringLiteral("Error en apertura de la tabla ") + tabla + u'.').toStdString(),
                    std::nullopt, detalle) {}

ErrorBaseDatos::ErrorBaseDatos(const QString& carpeta, const std::string& detalle)
    : sa::UserError((QStringLiteral("La base de datos de ") + carpeta +
                     QStringLiteral(" está dañada o no se puede leer."))
                        .toStdString(),
                    std::nullopt, detalle) {}

namespace {

// Runs `trabajo` on the registry's TIENDAS: a failure of the table is ErrorApertura.
template <typename Trabajo>
auto enTiendas(Trabajo&& trabajo) {
    // Only the table database's errors are translated; anything else thrown inside `trabajo`
    // passes through unchanged. The return type is that of `trabajo`, which is why lambdas that
    // return both nullopt and a value spell out their type.
    try {
        return trabajo();
    } catch (const tabledb::Error& e) {
        throw ErrorApertura(QStringLiteral("TIENDAS"), e.what());
    }
}

}  // namespace

QString TiendaRegistrada::Titulo() const {
    return QString::number(clave) + QStringLiteral(". ") + nombre;
}

QString CarpetaEnvio(const QString& carpetaTienda) {
    return carpetaLimpia(carpetaTienda) + QStringLiteral("/Envio");
}

// The store held for control: its key and folder, and the exclusive use of the
// folder's in-use marker while it is held.
struct TControlArchivos::Tomada {
    int clave = -1;
    QString carpeta;
    // Empty while the marker is given back for a restore; the key and folder then stay, so the
    // flag can still be cleared and the marker taken again.
    std::unique_ptr<tabledb::ExclusiveUse> marcador;
};

// The session is kept as a pointer because RetomaMarcador can replace it. Both the session and the
// registry must outlive this object: the destructor may still write the flag to the registry.
TControlArchivos::TControlArchivos(Session& sesion, Database& registro)
    : m_sesion(&sesion), m_registro(registro) {}

TControlArchivos::~TControlArchivos() {
    // An exception leaving a destructor would end the program, so a flag that can't be cleared is
    // left as it is.
    try {
        LiberaTienda();
    } catch (const sa::Error&) {
        // The marker goes back with the object whatever happened to the flag.
    }
}

QList<TiendaRegistrada> TControlArchivos::Tiendas() {
    return enTiendas([&] { return leeTiendas(); });
}

QList<TiendaRegistrada> TControlArchivos::leeTiendas() {
    QList<TiendaRegistrada> lista;
    Table t(m_registro, QStringLiteral("TIENDAS"));
    t.open();
    for (bool hay = t.first(); hay; hay = t.next()) {
        // A comparison of texts, not numbers: an empty value and "0" are skipped, "1" is listed.
        if (!(t.field(QStringLiteral("TRADUCIDO")).asString() > QLatin1String("0")))
            continue;
        lista << TiendaRegistrada{
            static_cast<int>(t.field(QStringLiteral("CVE_TIENDA")).asInteger()),
            t.field(QStringLiteral("NOMBRE_TIENDA")).asString(),
            t.field(QStringLiteral("DESCRIP_LAR")).asString(),
            carpetaLimpia(t.field(QStringLiteral("DIR_LOCAL")).asString())};
    }
    return lista;
}

// Looks the key up without the TRADUCIDO test that the list applies, so a store absent from
// Tiendas() can still be found here and taken for control.
std::optional<TiendaRegistrada> TControlArchivos::Tienda(int clave) {
    return enTiendas([&]() -> std::optional<TiendaRegistrada> {
        Table t(m_registro, QStringLiteral("TIENDAS"));
        t.open();
        if (!t.locate(QStringLiteral("CVE_TIENDA"), {clave}))
            return std::nullopt;
        return TiendaRegistrada{clave, t.field(QStringLiteral("NOMBRE_TIENDA")).asString(),
                                t.field(QStringLiteral("DESCRIP_LAR")).asString(),
                                carpetaLimpia(t.field(QStringLiteral("DIR_LOCAL")).asString())};
    });
}

int TControlArchivos::ReparaReservasErp(int clave) {
    struct Erp {
        short empresa = 0;
        std::string dirExeVaro, dirBdVaro;
    };
    // The row's values are copied out and the table closed before the ERP is contacted. This also
    // keeps the connection outside enTiendas, so its failures are not reported as an error of
    // TIENDAS.
    const std::optional<Erp> erp = enTiendas([&]() -> std::optional<Erp> {
        Table t(m_registro, QStringLiteral("TIENDAS"));
        t.open();
        if (!t.locate(QStringLiteral("CVE_TIENDA"), {clave}))
            return std::nullopt;
        return Erp{static_cast<short>(t.field(QStringLiteral("NUM_EMPRESA")).asInteger()),
                   t.field(QStringLiteral("DIR_EXEVARO")).asString().trimmed().toStdString(),
                   t.field(QStringLiteral("DIR_BDVARO")).asString().trimmed().toStdString()};
    });
    if (!erp)
        return -1;
    // The link holds one company: the program's interface object goes first.
    LiberaInterfaz();
    // The link is owned by this call alone and ends with it, whether the repair returns or throws.
    auto enlace = m_storeAdminIni
                      ? std::make_unique<TInterfaz>(erp->empresa, erp->dirExeVaro, erp->dirBdVaro,
                                                    *m_storeAdminIni)
                      : std::make_unique<TInterfaz>(erp->empresa, erp->dirExeVaro, erp->dirBdVaro);
    if (!enlace->Conectado())
        throw InterfazError(interfaz::kSinConexion);
    return enlace->ReparaReservas();
}

bool TControlArchivos::LimpiaArchivosTemporales(const QString& carpeta) {
    const QString c = carpetaLimpia(carpeta);
    if (!borraArchivos(c, QStringLiteral("*.lck")))
        return false;
    return borraArchivos(c, QStringLiteral("*.net"));
}

bool TControlArchivos::TiendaEnUso(const QString& carpeta) {
    return InUseMarker::isInUse(carpetaLimpia(carpeta));
}

// Answers the key even while the marker is given back; TieneMarcador tells whether the exclusive
// use is held too.
int TControlArchivos::TiendaTomada() const {
    return m_tomada ? m_tomada->clave : -1;
}

// False means that the registry has no row for the key; a flag that already has the wanted value
// counts as success.
bool TControlArchivos::ponBandera(int clave, bool valor) {
    return enTiendas([&] {
        Table t(m_registro, QStringLiteral("TIENDAS"));
        t.open();
        if (!t.locate(QStringLiteral("CVE_TIENDA"), {clave}))
            return false;
        // Leaves before edit(), so a flag that is already right causes no write to the shared
        // registry.
        if (t.field(QStringLiteral("ENRESTAURACION")).asBoolean() == valor)
            return true;
        t.edit();
        t.field(QStringLiteral("ENRESTAURACION")).setBoolean(valor);
        t.post();
        return true;
    });
}

bool TControlArchivos::TomaTienda(int clave) {
    // Only the flag is renewed on this path. The marker is neither checked nor taken again, so
    // after SueltaMarcador it is RetomaMarcador that must bring it back.
    if (m_tomada && m_tomada->clave == clave) {
        // Taken again: a reinstall over the held store registered it without its flag.
        ponBandera(clave, true);
        return true;
    }
    // The previous store goes first, whatever happens next. Holding store 3 and asking for store 5
    // while 5 is open elsewhere releases 3, fails on 5 and leaves TiendaTomada() at -1.
    LiberaTienda();
    const std::optional<TiendaRegistrada> tienda = Tienda(clave);
    if (!tienda)
        return false;
    auto tomada = std::make_unique<Tomada>(
        Tomada{clave, tienda->carpeta, ExclusiveUse::tryTake(*m_sesion, tienda->carpeta)});
    if (!tomada->marcador) {
        ui::showInformation(QString::fromUtf8(kTiendaEnUso));
        return false;
    }
    // Nobody holds the store: a flag left set belongs to a window that ended abnormally.
    ponBandera(clave, true);
    // Kept only once the flag is written. If ponBandera throws, the local `tomada` is destroyed,
    // its marker goes back and this object holds nothing.
    m_tomada = std::move(tomada);
    return true;
}

void TControlArchivos::SueltaMarcador() {
    if (m_tomada)
        m_tomada->marcador.reset();
}

bool TControlArchivos::RetomaMarcador(Session* sesion) {
    if (!m_tomada)
        return false;
    // The old marker was taken through the old session, so it is dropped before the session
    // changes. The new session then serves every later opening of a store folder by this object,
    // not just the marker.
    if (sesion) {
        m_tomada->marcador.reset();
        m_sesion = sesion;
    }
    // Without a new session a marker that is still held is kept and the answer is true; tryTake
    // runs only when there is none.
    if (!m_tomada->marcador)
        m_tomada->marcador = ExclusiveUse::tryTake(*m_sesion, m_tomada->carpeta);
    return m_tomada->marcador != nullptr;
}

bool TControlArchivos::TieneMarcador() const {
    return m_tomada && m_tomada->marcador != nullptr;
}

void TControlArchivos::LiberaTienda() {
    if (!m_tomada)
        return;
    // Moving the store out first leaves `m_tomada` empty even if the flag can't be written, so a
    // second call does nothing. The marker goes back when the local ends, after the flag is
    // cleared, or while the exception leaves.
    std::unique_ptr<Tomada> tomada = std::move(m_tomada);
    ponBandera(tomada->clave, false);
}

ListaTablas TControlArchivos::Tablas(const QString& carpeta, const QString& alias, bool preguntar) {
    ListaTablas resultado;
    // Each dictionary table is opened once by itself so that the error can name the one that
    // fails, before readDictionary reads them together.
    for (const char* tabla : {"DATABASE", "TABLAS", "CAMPOS", "INDICES"}) {
        try {
            Table t(m_registro, QString::fromLatin1(tabla));
            t.open();
        } catch (const tabledb::Error& e) {
            throw ErrorApertura(QString::fromLatin1(tabla), e.what());
        }
    }
    const dbcreate::Dictionary d = dbcreate::readDictionary(m_registro);
    // Blanks are trimmed only from the dictionary's alias and the comparison minds case, so
    // callers must pass the alias exactly.
    const auto base = std::find_if(d.databases.begin(), d.databases.end(),
                                   [&](const auto& b) { return b.alias.trimmed() == alias; });
    if (base == d.databases.end()) {
        ui::showError(QStringLiteral("Tabla no encontrada."));
        return resultado;
    }
    QList<dbcreate::DictionaryTable> tablas;
    for (const auto& t : d.tables)
        if (t.database == base->number)
            tablas << t;
    // Tables are listed, and offered for creation, by their dictionary number; equal numbers keep
    // the order in which they were read.
    std::stable_sort(tablas.begin(), tablas.end(),
                     [](const auto& a, const auto& b) { return a.number < b.number; });
    // A folder without its database file has every table missing. A database that is
    // there and cannot be read is named as damaged: offering to create its tables would
    // take it for an empty one.
    std::optional<Database> db;
    const QString limpia = carpetaLimpia(carpeta);
    // Opens the folder's database at the first question and reuses it for the rest of the loop. It
    // must not be called while the file is missing, which `hayBase` ensures.
    const auto existe = [&](const QString& nombre) {
        try {
            if (!db)
                db.emplace(*m_sesion, limpia);
            return db->tableExists(nombre);
        } catch (const tabledb::Error& e) {
            throw ErrorBaseDatos(limpia, e.what());
        }
    };
    bool hayBase =
        QFileInfo::exists(QDir(limpia).filePath(QString::fromLatin1(Database::kFileName)));
    // Starts true when no questions are wanted, which leads missing tables to the `!preguntar`
    // branch, where they are skipped and not created. When asking, it becomes true after "Yes to
    // all", and the later missing tables are created without a question.
    bool todas = !preguntar;
    for (const auto& t : tablas) {
        const QString nombre = t.name.trimmed();
        if (hayBase && existe(nombre)) {
            resultado.tablas << TablaListada{nombre, t.description.trimmed()};
            continue;
        }
        if (!todas) {
            const ui::Answer r = ui::ask(QStringLiteral("La tabla ") + nombre +
                                             QStringLiteral(" no existe. ¿Desea crearla ? "),
                                         ui::buttons::YesNoCancelYesToAll);
            if (r == ui::Answer::No)
                continue;
            // Any answer other than No, Yes or Yes to all stops the listing. The tables found or
            // created so far stay in the result.
            if (r != ui::Answer::Yes && r != ui::Answer::YesToAll) {
                resultado.cancelada = true;
                return resultado;
            }
            todas = r == ui::Answer::YesToAll;
        } else if (!preguntar) {
            continue;
        }
        CreaTablaDiccionario(carpeta, nombre, alias);
        // The creation also made the database file if there was none. In an empty folder with
        // tables A and B, creating A means that B is then looked up in the file instead of being
        // assumed missing.
        hayBase = true;
        resultado.tablas << TablaListada{nombre, t.description.trimmed()};
    }
    return resultado;
}

void TControlArchivos::CreaTablaDiccionario(const QString& carpeta, const QString& tabla,
                                            const QString& alias) {
    const QString c = carpetaLimpia(carpeta);
    if (!QDir().mkpath(c))
        throw sa::UserError((QStringLiteral("No puedo crear el directorio ") + c).toStdString());
    TReconstruccionLogica diccionario(*m_sesion, m_registro, QString());
    // The definition is read before the database is opened in a mode that creates it, so a failure
    // here leaves no empty database file in the folder.
    const TableDef def = diccionario.DefinicionDiccionario(alias, tabla);
    Database db(*m_sesion, c, Database::Mode::OpenOrCreate);
    db.createTable(def);
}

DetallesTabla TControlArchivos::Detalles(const QString& carpeta, const QString& tabla) {
    DetallesTabla d;
    Database db(*m_sesion, carpetaLimpia(carpeta));
    Table t(db, tabla);
    t.open();
    const TableDef& def = t.definition();
    d.campos = static_cast<int>(def.fields.size());
    d.indices = static_cast<int>(def.indexes.size());
    d.registros = t.recordCount();
    d.tamanoRegistro = 1;  // the row's header
    // Adds each field to the header's 1: an Integer and a String of size 30 give 1 + 5 + 30 = 36.
    for (const FieldDef& f : def.fields)
        d.tamanoRegistro += tamanoCampo(f);
    d.version = 1;
    // SQLite's page size in bytes. It belongs to the whole database, so every table of the folder
    // shows the same figure.
    Query q(db, QStringLiteral("PRAGMA page_size"));
    q.open();
    d.tamanoBloque = static_cast<int>(q.field(0).asInteger());
    return d;
}

bool TControlArchivos::ReconstruirTablasEnvios(const QString& carpetaTienda,
                                               const QString& nombreTienda) {
    const QString carpeta = CarpetaEnvio(carpetaTienda);
    // All definitions are gathered before the folder is touched, so a dictionary that can't be
    // read, or lacks the alias, returns false with the store unchanged.
    QList<TableDef> definiciones;
    try {
        const dbcreate::Dictionary d = dbcreate::readDictionary(m_registro);
        const auto base = std::find_if(d.databases.begin(), d.databases.end(), [](const auto& b) {
            return b.alias.trimmed() == QLatin1String(kAliasEnvio);
        });
        if (base == d.databases.end())
            return false;
        TReconstruccionLogica diccionario(*m_sesion, m_registro, QString());
        for (const auto& t : d.tables) {
            if (t.database != base->number)
                continue;
            TableDef def = diccionario.DefinicionDiccionario(QString::fromLatin1(kAliasEnvio),
                                                             t.name.trimmed());
            def.indexes.clear();
            definiciones << def;
        }
    } catch (const tabledb::Error&) {
        return false;
    }
    if (!QDir().mkpath(carpeta))
        throw sa::UserError(
            (QStringLiteral("No puede crearse el directorio ") + carpeta).toStdString());
    try {
        Database db(*m_sesion, carpeta, Database::Mode::OpenOrCreate);
        // Covers both the drops and the creations: leaving before commit() undoes them together.
        // Only tables named in the dictionary are dropped; others in the Envio database stay.
        Transaction cambio(db);
        for (const TableDef& def : definiciones)
            if (db.tableExists(def.name))
                db.dropTable(def.name);
        db.createTables(definiciones);
        cambio.commit();
    } catch (const tabledb::Error&) {
        return false;
    }
    ui::showInformation(QStringLiteral("Las tablas de envío de la tienda: ") + nombreTienda +
                        QStringLiteral(" fueron reconstruidas."));
    return true;
}

}  // namespace sa::storeadmin
