/*
 * Keeps two databases connected through two engine sessions: the registry of stores and users,
 * opened at construction and kept until destruction, and one store at a time, which AbreTienda
 * swaps. Opening a store finds its row in the registry, verifies the tables in its folder,
 * connects it and binds the change log and delete modules to it; disconnecting undoes this in
 * reverse. The table accessors throw when their database is missing and may return a closed table,
 * so methods pass it through abre before use. The remaining methods create store folders and
 * databases, place products in categories and empty the catalogue, logging the memberships they
 * add.
 */
#include "principal/MPrincipal.h"

#include "changelog/MBitacora.h"
#include "contrasena/HashContrasena.h"
#include "interfaz/Interfaz.h"
#include "ipc/Messages.h"
#include "messages/MessageService.h"
#include "modelo/Paquete.h"
#include "reconstruccion/ReconstruccionLogica.h"
#include "settings/StoreAdminIni.h"
#include "tabledb/TableDb.h"
#include "utils/DefinesMerc.h"
#include "utils/Recursos.h"
#include "winqt/QtPaths.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <dlfcn.h>

namespace sa::storeadmin {

using namespace sa::tabledb;

// The tables are built on the registry's Database and so must be destroyed before it;
// conectaRegistro and the destructor reset them in that order. Constructing this does not make the
// tables ready to use: callers open the ones they need through abre.
struct TdtmPrincipal::TablasRegistro {
    explicit TablasRegistro(Database& db)
        : control(db, QStringLiteral("CONTROL")),
          tienda(db, QStringLiteral("TIENDAS")),
          giros(db, QStringLiteral("GIROS")),
          usuarios(db, QStringLiteral("Usuarios")),
          repUsr(db, QStringLiteral("RepUsr")) {}
    Table control, tienda, giros, usuarios, repUsr;
};

// Built anew for each store that connects. A Table reference taken from an accessor such as
// tblProducto dies with desconectaTienda, so it must not be kept across AbreTienda.
struct TdtmPrincipal::TablasTienda {
    explicit TablasTienda(Database& db)
        : monedas(db, QStringLiteral("MONEDAS")),
          categorias(db, QStringLiteral("CATEGORIAS")),
          catriaProd(db, QStringLiteral("CATRIAPROD")),
          producto(db, QStringLiteral("PRODUCTOS")),
          clientes(db, QStringLiteral("CLIENTES")),
          configuracion(db, QStringLiteral("CONFIGURACION")),
          consecutivos(db, QString::fromLatin1(kTablaConsecutivos)) {}
    Table monedas, categorias, catriaProd, producto, clientes, configuracion, consecutivos;
};

namespace {

// The callers append the table's file name and a full stop. The text holds accented letters, so it
// must go through fromUtf8, not fromLatin1.
const char* const kErrorModulo =
    "En la creación del módulo principal: \r\nNo se logró abrir la tabla ";

// A session's private folder under the temporary folder: the engine's lock files are
// cleared from it when it exists, else it is made.
QString carpetaPrivada(const QString& nombre) {
    const QString carpeta =
        QDir(QDir::tempPath()).filePath(QStringLiteral("StoreAdmin/PrivDir/") + nombre);
    // This runs while the argument of the Session constructor is evaluated, so lock files left in
    // the folder are gone before the session starts using it.
    if (QFileInfo(carpeta).isDir())
        BorraArchivosBloqueo(carpeta);
    else if (!QDir().mkpath(carpeta))
        throw PrincipalError(QStringLiteral("No se pudo crear el directorio temporal."));
    return carpeta;
}

// Harmless on a table that is already open: its cursor, index and filter stay as an earlier user
// left them. Methods that depend on an index or on seeing every row therefore set these after
// calling it.
void abre(Table& t) {
    if (!t.isOpen())
        t.open();
}

// MAX(ORDEN) of one query with one bound number; 0 on any failure or without rows.
int maximoOrden(Database* db, const QString& sql, int valor) {
    // Having no store open counts as having no rows, so the callers get 0 instead of the exception
    // that tienda() would throw.
    if (!db)
        return 0;
    try {
        Query q(*db, sql);
        q.bind(1, valor);
        q.open();
        if (q.isEmpty())
            return 0;
        // The result column is read under the name the engine gives the aggregate, not under
        // ORDEN; changing the SELECT expression would change the name needed here.
        return static_cast<int>(q.field(QStringLiteral("MAX OF ORDEN")).asFloat());
    } catch (const tabledb::Error&) {
        // With 0 as the answer, the next row placed by ClasificaProducto gets ORDEN 0 + 100 = 100,
        // the same as in an empty category.
        return 0;
    }
}

bool copiaArchivo(const QString& origen, const QString& destino) {
    QFile entrada(origen);
    if (!entrada.open(QIODevice::ReadOnly))
        return false;
    // QSaveFile writes to a temporary file and replaces the destination only in commit(), so each
    // early return below leaves an existing destination as it was.
    QSaveFile salida(destino);
    if (!salida.open(QIODevice::WriteOnly))
        return false;
    while (!entrada.atEnd()) {
        const QByteArray bloque = entrada.read(1 << 16);
        // An empty block is an error only when the device says so; otherwise it writes zero bytes
        // and the loop ends at atEnd(). Blocks are at most 65536 bytes, so a large file is never
        // held whole in memory.
        if (bloque.isEmpty() && entrada.error() != QFileDevice::NoError)
            return false;
        if (salida.write(bloque) != bloque.size())
            return false;
    }
    return salida.commit();
}

// Copies what it can: a folder that cannot be made skips its own subtree, and a file that fails to
// copy does not stop the ones after it.
void copiaRecursiva(const QDir& origen, const QString& destino) {
    if (!QDir().mkpath(destino))
        return;
    for (const QFileInfo& e : origen.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                   QDir::Hidden | QDir::System)) {
        const QString objetivo = QDir(destino).filePath(e.fileName());
        // isDir() follows links, so links to folders are excluded explicitly; without that, a link
        // to a parent folder would make the recursion endless. Such links are not copied at all,
        // while a link to a file is copied as the contents of its target.
        if (e.isDir() && !e.isSymLink())
            copiaRecursiva(QDir(e.filePath()), objetivo);
        else if (e.isFile())
            copiaArchivo(e.filePath(), objetivo);
    }
}

QString sinBarraFinal(const QString& carpeta) {
    return sa::win::withoutTrailingSlashQ(sa::win::normalizedPath(carpeta));
}

}  // namespace

TdtmPrincipal::TdtmPrincipal() : TdtmPrincipal(sa::win::programFolder()) {}

// m_carpetaPrograma must be set before creaModulo runs, because the registry folder, the resources
// library and the settings are all located from it.
TdtmPrincipal::TdtmPrincipal(const QString& carpetaPrograma)
    : m_carpetaPrograma(sinBarraFinal(carpetaPrograma)) {
    creaModulo();
}

TdtmPrincipal::~TdtmPrincipal() {
    try {
        // These names are filled in by conectaTienda and survive desconectaTienda, so the folders
        // are cleaned even if the store is already closed. They are empty when no store was ever
        // connected.
        for (const QString& carpeta : {m_dirTienda, m_dirRegistro, m_dirPrivado})
            if (!carpeta.isEmpty())
                BorraArchivosBloqueo(carpeta);
        // The global pointer is cleared only if it still refers to this module's resources, and
        // before they are freed, so it neither dangles nor loses resources that someone else has
        // set since.
        if (m_recursos && Recursos() == m_recursos.get())
            PonRecursos(nullptr);
        m_recursos.reset();
        // The store goes first, then the registry's tables, then its database. The sessions are
        // members and are destroyed after this body, so they outlive the databases built on them.
        // Nothing may be thrown out of a destructor, hence the catch of everything.
        desconectaTienda();
        m_registro.reset();
        m_bdRegistro.reset();
    } catch (...) {
    }
}

QString TdtmPrincipal::CarpetaRegistro() const {
    return QDir(m_carpetaPrograma).filePath(QString::fromLatin1(kCarpetaTiendas));
}

void TdtmPrincipal::creaModulo() {
    // -1 means that no store is open; AbreTienda compares the requested number with this value to
    // decide whether to reconnect.
    m_tiendaActual = -1;
    DireccionWeb.clear();
    m_sesionRegistro = std::make_unique<Session>(QStringLiteral("Sesion15"),
                                                 carpetaPrivada(QStringLiteral("Tiendas")));
    conectaRegistro();
    m_sesionTienda = std::make_unique<Session>(QStringLiteral("Sesion15Tiendas"),
                                               carpetaPrivada(QStringLiteral("TiendaN")));

    // Each of the next three blocks handles its own failure with a message box, so a missing table
    // or library does not stop the rest of the start-up.
    try {
        Table& tiendas = tblTienda();
        abre(tiendas);
        tiendas.setIndexName(QString());
        // An empty index name selects the primary index, on which findKey looks up the store
        // number. Store 0 is the example store, added only when its row is missing, so later
        // starts leave it alone.
        if (!tiendas.findKey({0})) {
            const QString ejemplo =
                QDir(CarpetaRegistro()).filePath(QString::fromLatin1(kCarpetaTiendaEjemplo));
            if (!QFileInfo(ejemplo).isDir())
                ui::showError(QStringLiteral("No se logró crear la tienda ejemplo."));
            CreaTiendaEjemplo(ejemplo);
        }
    } catch (const std::exception&) {
        ui::showError(QString::fromUtf8(kErrorModulo) + QStringLiteral("Tiendas.dat."));
    }
    try {
        Table& giros = tblGiros();
        abre(giros);
        giros.setIndexFieldNames(QStringLiteral("CVE_GIRO"));
    } catch (const std::exception&) {
        ui::showError(QString::fromUtf8(kErrorModulo) + QStringLiteral("Giros.dat."));
    }
    try {
        // The pointer is published only after the library has loaded. If the constructor throws,
        // m_recursos stays null and the global one is not touched.
        m_recursos = std::make_unique<TRecursosDLL>(
            QDir(m_carpetaPrograma).filePath(QString::fromLatin1(kArchivoRecursos)));
        PonRecursos(m_recursos.get());
    } catch (const RecursosError&) {
        ui::showError(QStringLiteral("Error en:No se pudo cargar el DLL de Recursos"));
    }
}

void TdtmPrincipal::conectaRegistro() {
    // Tables before database, since they are built on it. Both are null on return if anything
    // fails, even when the database opened and only the tables failed: the accessors check
    // m_bdRegistro alone and then use m_registro without testing it.
    m_registro.reset();
    m_bdRegistro.reset();
    try {
        m_bdRegistro = std::make_unique<Database>(*m_sesionRegistro, CarpetaRegistro());
        m_registro = std::make_unique<TablasRegistro>(*m_bdRegistro);
    } catch (const tabledb::Error&) {
        // Reported by the first table that start-up opens.
        m_registro.reset();
        m_bdRegistro.reset();
    }
}

Database& TdtmPrincipal::registro() {
    // conectaRegistro swallows its failure, so a registry that could not be opened shows up here,
    // at first use, with the folder named in the message.
    if (!m_bdRegistro)
        throw PrincipalError(QStringLiteral("No se logró abrir la base de datos de tiendas en ") +
                             QDir::toNativeSeparators(CarpetaRegistro()));
    return *m_bdRegistro;
}

Database& TdtmPrincipal::tienda() {
    if (!m_bdTienda)
        throw PrincipalError(QStringLiteral("No hay una tienda abierta."));
    return *m_bdTienda;
}

changelog::TdtmBitacora& TdtmPrincipal::bitacora() {
    // A missing log module is a programming mistake, not a condition of the store, hence
    // logic_error and not PrincipalError. ClasificaProducto calls this inside its transaction, so
    // the exception leaves before the commit.
    if (!m_bitacora)
        throw std::logic_error("the change log module is not set");
    return *m_bitacora;
}

// registro() is called only for its check: it throws when the registry is closed, which keeps the
// next line from using a null m_registro. The other registry accessors work the same way.
Table& TdtmPrincipal::tblControl() {
    registro();
    return m_registro->control;
}
Table& TdtmPrincipal::tblTienda() {
    registro();
    return m_registro->tienda;
}

bool TdtmPrincipal::BuscaTienda(int n) {
    Table& t = tblTienda();
    abre(t);
    // Re-reads the table before searching, so that rows changed through other connections are
    // taken into account.
    t.refresh();
    t.setIndexName(QString());
    // A negative number is refused without a search. On success the cursor rests on the store's
    // row, and AbreTienda reads DIR_LOCAL and the name from there, so nothing may move the table
    // in between.
    return n >= 0 && t.findKey({n});
}
Table& TdtmPrincipal::tblGiros() {
    registro();
    return m_registro->giros;
}
Table& TdtmPrincipal::tblUsuarios() {
    registro();
    return m_registro->usuarios;
}
Table& TdtmPrincipal::tblRepUsr() {
    registro();
    return m_registro->repUsr;
}
// As with the registry accessors, tienda() is called for its exception when no store is open;
// m_tienda exists only between conectaTienda and desconectaTienda.
Table& TdtmPrincipal::tblMonedas() {
    tienda();
    return m_tienda->monedas;
}
Table& TdtmPrincipal::tblCategorias() {
    tienda();
    return m_tienda->categorias;
}
Table& TdtmPrincipal::tblCatriaProd() {
    tienda();
    return m_tienda->catriaProd;
}
Table& TdtmPrincipal::tblProducto() {
    tienda();
    return m_tienda->producto;
}
Table& TdtmPrincipal::tblClientes() {
    tienda();
    return m_tienda->clientes;
}
Table& TdtmPrincipal::tblConfiguracion() {
    tienda();
    return m_tienda->configuracion;
}
Table& TdtmPrincipal::Consecutivos() {
    tienda();
    return m_tienda->consecutivos;
}

void TdtmPrincipal::GrabaTienda() {
    Table& t = tblTienda();
    // Only a row being edited or inserted is marked and posted; in any other state the method just
    // re-reads the table. MOV is set here so that each row saved through this method carries the
    // mark.
    if (t.state() == TableState::Edit || t.state() == TableState::Insert) {
        t.setValue(QStringLiteral("MOV"), QStringLiteral("*"));
        t.post();
    }
    t.refresh();
}

void TdtmPrincipal::AbreUsuarios() {
    Table& usuarios = tblUsuarios();
    abre(usuarios);
    // Only an empty table gets the administrator; once one user exists, the settings are not read
    // and nothing is changed.
    if (!usuarios.isEmpty())
        return;
    StoreAdminIni ini(m_carpetaPrograma);
    const QString clave = ini.ClaveAccesoAdministrador();
    const int ancho = usuarios.field(QStringLiteral("CLAVEACCESO")).size();
    // The access key is checked before append(), so a blank or too long key leaves no half-filled
    // row behind. A key exactly as long as the field is accepted.
    if (clave.trimmed().isEmpty() || clave.size() > ancho)
        throw PrincipalError(QStringLiteral("La clave de acceso del administrador no es válida: ") +
                             clave);
    usuarios.append();
    usuarios.setValue(QStringLiteral("USUARIO"), QStringLiteral("000"));
    usuarios.setValue(QStringLiteral("NOMBRE"), QStringLiteral("ADMINISTRADOR"));
    usuarios.setValue(QStringLiteral("TIPO"), QStringLiteral("A"));
    usuarios.setValue(QStringLiteral("CLAVEACCESO"), clave);
    // The table receives the result of HashContrasena, not the password as it stands in the
    // settings.
    usuarios.setValue(QStringLiteral("CONTRASENA"), HashContrasena(ini.ContrasenaAdministrador()));
    usuarios.setValue(QStringLiteral("ACTIVO"), true);
    // Builds a string of kDerechos characters, each one 'V'. If kDerechos grows, the administrator
    // created here gets the longer profile without further change.
    usuarios.setValue(QStringLiteral("PERFIL"), QString(kDerechos, u'V'));
    usuarios.setValue(QStringLiteral("CVETIENDA"), -1);
    usuarios.post();
    ui::showInformation(
        QStringLiteral("La tabla usuarios ha sido inicializada con el usuario: \n\r'") + clave +
        QStringLiteral("'."));
}

void TdtmPrincipal::CreaTiendaEjemplo(const QString& carpeta) {
    Database& db = registro();
    StoreAdminIni ini(m_carpetaPrograma);
    Table& control = tblControl();
    Table& t = tblTienda();
    abre(control);
    abre(t);
    // The control row and the store row are committed together, so a failure in either leaves
    // neither. The control row stays in edit or insert state until its post at the end.
    Transaction transaccion(db);
    if (control.isEmpty()) {
        control.append();
    } else {
        control.first();
        control.edit();
    }
    // Read before the store is added and used only after it, to decide whether the counter must
    // move.
    const auto numero = control.field(QStringLiteral("CONTROLTIENDA")).asInteger();

    t.append();
    // Writes to the row under insertion in the store table, so it is valid only between append()
    // and post().
    auto pon = [&](const char* campo, const QVariant& valor) {
        t.setValue(QString::fromLatin1(campo), valor);
    };
    pon("CVE_TIENDA", 0);
    // AbreTienda later reads this path to find the store's database.
    pon("DIR_LOCAL", sa::win::normalizedPath(carpeta));
    pon("NOMBRE_TIENDA", QStringLiteral("Tienda Ejemplo, S.A. de C.V."));
    pon("SERVIDOR", ini.Servidor(QStringLiteral("0")));
    pon("PUERTO", ini.Puerto(QStringLiteral("0")).trimmed().toInt());
    pon("POBLACION", QStringLiteral("México"));
    pon("CVE_GIRO", QStringLiteral("004x000x000x0000"));
    pon("OTRO_GIRO", QStringLiteral("Comercios y comercializadoras"));
    pon("CVE_PAIS", 484);
    pon("OTRO_PAIS", QStringLiteral("México"));
    pon("CVE_ESTADO", 9);
    pon("OTRO_ESTADO", QStringLiteral("Distrito Federal"));
    pon("LOGOTIPO", QStringLiteral("logo1compress.JPG"));
    pon("ANCHO", 293);
    pon("ALTO", 142);
    pon("TIENDAENPED", false);
    pon("CVE_PLANTILLA", QStringLiteral("00070"));
    pon("TAM_DEMANDA", 5);
    pon("LUGAR_AUT", 2);
    // The value is padded on the left to nine characters: eight spaces and the 1. The currency key
    // below is padded on the right instead, to the two characters \"1 \".
    pon("ULTIMO_PEDIDO", QStringLiteral("1").rightJustified(9, u' '));
    pon("DESCRIP_LAR",
        QStringLiteral("Muestra la exportación de la base de datos Ejemplo de Varo 2.5"));
    for (const char* campo : {"SEC_PEDIDOS", "VENDER_SINEXISTENCIAS", "VENPEDCLI", "VENPEDVIS",
                              "BUSQXPROD", "BUSQXGIRO", "ENV_POLITICAS", "PRE_CON_IVA"})
        pon(campo, true);
    for (const char* campo : {"ENVIO_PLANTILLAS", "USAR_ZONAS", "SOLO_CLIENTES"})
        pon(campo, false);
    pon("NUM_NIVELES", 0);
    pon("TIPO_FLETE", 0);
    pon("CVE_MONEDA", QStringLiteral("1").leftJustified(2, u' '));
    pon("CVE_OFERTAS", 2);
    pon("TEXTO_CONFIRM", QStringLiteral("ConfirmTexto.html"));
    pon("TEXTO_MENSAJE", QStringLiteral("Mensaje.html"));
    pon("TEXTO_CAMBIOCONTRA", QStringLiteral("CambioTexto.html"));
    pon("TEXTO_SERVICIOS", QStringLiteral("EsqServicios.html"));
    pon("TEXTO_QSOMOS", QStringLiteral("EsqQSomos.html"));
    pon("TEXTO_OLVIDO", QStringLiteral("OlvidoTexto.html"));
    pon("TEXTO_CORREO", QStringLiteral("CorreoTexto.html"));
    pon("TEXTO_ASUNTO", QStringLiteral("Asunto.html"));
    pon("TEXTO_TXTCORREO", QStringLiteral("TxtCorreo.html"));
    pon("TEXTO_SUBJECT", QStringLiteral("Subject.html"));
    pon("TEXTO_BODY", QStringLiteral("Body.html"));
    pon("FECHA_ALTA", QDate::currentDate());
    pon("RESPONSABLE", QStringLiteral("Encargado de la tienda"));
    pon("DIRECCION", QStringLiteral("Avenida Ejemplo 100"));
    pon("CP", QStringLiteral("00000"));
    pon("TELEFONOS", QStringLiteral("00 0000 0000"));
    pon("FAX", QStringLiteral("00 0000 0001"));
    t.post();

    // Number 0 has just been taken, so a counter still at 0 moves to 1. A counter that is already
    // ahead, say 7, stays at 7.
    if (numero == 0)
        control.setValue(QStringLiteral("CONTROLTIENDA"), 1);
    control.post();
    transaccion.commit();
}

// A marker file in the store's folder tells that its creation did not finish. A blank path answers
// false, so the marker is never looked for relative to the current folder.
bool CreacionSinTerminar(const QString& carpeta) {
    return !carpeta.trimmed().isEmpty() &&
           QFileInfo::exists(QDir(carpeta).filePath(QString::fromLatin1(kMarcaCreacion)));
}

// Works in two stages. The first only reads the registry and informs the window, and a failure
// there restores the previous number with the previous store still connected. The second replaces
// the connection, and a failure there ends with no store open and the number at -1. A negative n
// just closes the current store.
void TdtmPrincipal::AbreTienda(int n) {
    if (n < 0) {
        m_tiendaActual = n;
        desconectaTienda();
        return;
    }
    const int anterior = m_tiendaActual;
    m_tiendaActual = n;
    QString carpeta;
    try {
        Table& t = tblTienda();
        if (!BuscaTienda(n))
            throw PrincipalError(QStringLiteral("No existe la tienda %1.").arg(n));
        carpeta = sinBarraFinal(t.field(QStringLiteral("DIR_LOCAL")).asString());
        // A store whose creation was cut short is refused, except while CreandoTienda is set,
        // because the creation itself has to open the store before it is finished.
        if (!CreandoTienda && CreacionSinTerminar(carpeta))
            throw PrincipalError(QString::fromUtf8(kCreacionSinTerminar).arg(n));
        // At this moment m_tiendaActual already holds the new number while the previous store's
        // database is still the one connected, so a handler must not read store tables expecting
        // the new store.
        if (m_ventana)
            m_ventana->EnviaMensaje(WM_DIRECCION_TIENDA, static_cast<std::uint64_t>(n), 0);
        const QString titulo =
            t.field(QStringLiteral("CVE_TIENDA")).asString() + QStringLiteral("-") +
            t.field(QStringLiteral("NOMBRE_TIENDA")).asString() + QString::fromUtf8(kSufijoTitulo);
        if (m_ventana)
            m_ventana->PonTitulo(titulo);
    } catch (...) {
        m_tiendaActual = anterior;
        throw;
    }

    // Asking again for the store already open, say 3 while 3 is connected, keeps its connection
    // and skips the checks and the copy; the title and the final message are still sent.
    if (n != anterior || !m_bdTienda) {
        // The old store is released before the new folder is verified. The order that follows
        // matters too: the tables are checked and the visitors' log is supplied before the lasting
        // connection is made.
        desconectaTienda();
        try {
            verificaTablas(carpeta);
            copiaBitacoraVisitantes(carpeta);
            conectaTienda(carpeta);
        } catch (...) {
            // desconectaTienda also clears a connection that conectaTienda left half made, so the
            // accessors go back to throwing instead of returning tables of a store that did not
            // open.
            m_tiendaActual = -1;
            desconectaTienda();
            throw;
        }
    }
    if (m_ventana)
        m_ventana->PublicaMensaje(WM_TIENDA_CONECTADA, static_cast<std::uint64_t>(n),
                                  CreandoTienda ? 1 : 0);
}

void TdtmPrincipal::verificaTablas(const QString& carpeta) {
    TReconstruccionLogica control(
        MySession(), registro(),
        QDir(m_carpetaPrograma).filePath(QString::fromLatin1(modelo::kNombrePaquete)));
    // A failed check is reported and the opening goes on, but the first failure ends the loop and
    // the remaining tables are not checked. registro() and the constructor above are outside the
    // try, so their exceptions do stop the opening.
    try {
        for (const QString& tabla : TablasVerificadasAlAbrir())
            control.ReconstruccionLogicaExterna(carpeta, tabla);
    } catch (const std::exception&) {
        ui::showError(QStringLiteral("Error en:Ha ocurrido un error"));
    }
}

void TdtmPrincipal::copiaBitacoraVisitantes(const QString& carpeta) {
    const QString tabla = QString::fromLatin1(kBitacoraVisitantes);
    try {
        // The temporary Database is destroyed as soon as the condition has been evaluated, so it
        // is closed before the copy below opens the same folder.
        if (Database(MySession(), carpeta).tableExists(tabla))
            return;
    } catch (const tabledb::Error&) {
        // A folder without database has no BVISITANTES either.
    }
    // The registry's own table serves as the source for stores that lack one. When the registry
    // has none either, the user is told and the store still opens.
    if (!registro().tableExists(tabla)) {
        // The table's records and its indexes are both missing in the registry.
        for (int archivo = 0; archivo < 2; ++archivo)
            ui::showInformation(QStringLiteral(
                "Se le informa que: Es necesario ejecutar la opción de Control de archivos"));
        return;
    }
    try {
        Database destino(MySession(), carpeta);
        registro().copyTable(tabla, destino);
    } catch (const tabledb::Error&) {
        // As a failed file copy: the store opens without it and is closed later.
    }
}

// The in-use marker, the tables and the inventory lock are created after the database, the last
// two being built on it. The log and delete modules are optional and are bound last.
void TdtmPrincipal::conectaTienda(const QString& carpeta) {
    m_bdTienda = std::make_unique<Database>(MySession(), carpeta);
    m_enUso = std::make_unique<InUseMarker>(MySession(), carpeta);
    m_tienda = std::make_unique<TablasTienda>(*m_bdTienda);
    m_bloqueoInventario = std::make_unique<TBloqueoInventario>(*m_bdTienda);
    if (m_bitacora) {
        m_bitacora->bind(*m_bdTienda);
        try {
            m_bitacora->AbreBitacoras();
        } catch (const std::exception&) {
            // A missing log table does not stop the opening.
        }
    }
    if (m_eliminar)
        m_eliminar->AbreTablas(*m_bdTienda);
    // Kept as text so that the destructor can clear lock files without needing the databases to be
    // open.
    m_dirRegistro = m_bdRegistro ? m_bdRegistro->folder() : QString();
    m_dirTienda = m_bdTienda->folder();
    m_dirPrivado = MySession().privateFolder();
}

// Can be called repeatedly, as it returns at once when no store is connected. The log and delete
// modules must let go first because they were given the database that is about to be destroyed;
// the other objects then go in the reverse order of their creation in conectaTienda.
void TdtmPrincipal::desconectaTienda() {
    if (!m_bdTienda)
        return;
    if (m_bitacora) {
        m_bitacora->CierraBitacoras();
        m_bitacora->unbind();
    }
    if (m_eliminar)
        m_eliminar->CierraTablas();
    // Must be read before the database is reset below; it is the only trace of the store's folder
    // taken at the time of closing.
    m_dirUltimaTienda = m_bdTienda->folder();
    m_bloqueoInventario.reset();
    m_tienda.reset();
    m_enUso.reset();
    m_bdTienda.reset();
}

bool TdtmPrincipal::ExisteBitacoraVisitantes() {
    if (m_bdTienda && m_bdTienda->tableExists(QString::fromLatin1(kBitacoraVisitantes)))
        return true;
    // The store is not closed here: the window is asked to do it through a posted message, so the
    // caller still has an open store when it gets false and must stop by itself.
    if (m_ventana)
        m_ventana->PublicaMensaje(WM_CERRAR_TIENDA, static_cast<std::uint64_t>(m_tiendaActual), 0);
    return false;
}

void TdtmPrincipal::CreaDirectoriosTienda(const QString& carpeta) {
    const QString raiz = sinBarraFinal(carpeta);
    // The empty name stands for the store's root, which is made first. mkpath also succeeds on a
    // folder that exists, so the method can be run again on a partly created store; the first
    // failure throws and keeps the folders already made.
    for (const QString& sub : {QString(), QStringLiteral("Envio"), QStringLiteral("Plantillas"),
                               QStringLiteral("Imagenes"), QStringLiteral("PaqEntrante")}) {
        const QString c = sub.isEmpty() ? raiz : QDir(raiz).filePath(sub);
        if (!QDir().mkpath(c))
            throw PrincipalError(QStringLiteral("No puedo crear el directorio ") + c);
    }
}

void TdtmPrincipal::llamaDbCreate(const QString& alias, const QString& destino) {
    const QByteArray biblioteca =
        QFile::encodeName(QDir(m_carpetaPrograma).filePath(QStringLiteral("libDbCreate.so")));
    const QString noCreada =
        QStringLiteral("No se pudo crear la base de datos en ") + destino + u'.';
    // Without the library or its export no database is created: that is the caller's
    // failure too, never a store without tables taken for a new one.
    void* modulo = ::dlopen(biblioteca.constData(), RTLD_NOW | RTLD_LOCAL);
    // dlerror() may return null, so it is tested before the conversion. There is nothing to unload
    // on this path.
    if (!modulo) {
        const char* porque = ::dlerror();
        throw PrincipalError(noCreada, QStringLiteral("libDbCreate.so cannot be loaded: ") +
                                           QString::fromLocal8Bit(porque ? porque : ""));
    }
    // DbCreate answers 1 when it created the database, else 0 and the reason through
    // DbCreateLastError (copied before the library is unloaded).
    using Funcion = int (*)(const char*, const char*, const char*);
    using Razon = const char* (*)();
    bool creada = false;
    QString razon;
    if (auto crea = reinterpret_cast<Funcion>(::dlsym(modulo, "CrearBaseDeDatosDel"))) {
        // The temporary byte arrays live until the end of the full expression, so the three
        // pointers remain valid during the call but not after it.
        creada = crea(CarpetaRegistro().toUtf8().constData(), alias.toUtf8().constData(),
                      sa::win::withTrailingSlashQ(destino).toUtf8().constData()) != 0;
        if (!creada)
            if (auto ultimoError = reinterpret_cast<Razon>(::dlsym(modulo, "DbCreateLastError")))
                razon = QString::fromUtf8(ultimoError());
    } else {
        razon = QStringLiteral("libDbCreate.so has no export CrearBaseDeDatosDel");
    }
    ::dlclose(modulo);
    // DbCreate's reason may be the table database's own (English) message: it is the
    // error's detail, never the text a box shows.
    if (!creada)
        throw PrincipalError(noCreada,
                             razon.isEmpty() ? QStringLiteral("Error desconocido.") : razon);
}

// The store's database comes first, then the one in its Envio folder, and the model is unpacked
// last. A failed creation throws, so the later steps do not run.
void TdtmPrincipal::CreaBaseDatosTienda(const QString& carpeta) {
    const QString raiz = sinBarraFinal(carpeta);
    llamaDbCreate(QString::fromLatin1(kAliasTienda), raiz);
    CreaBaseDatosEnvio(raiz);
    ExtraeModelo(raiz);
}

void TdtmPrincipal::CreaBaseDatosEnvio(const QString& carpeta) {
    llamaDbCreate(QString::fromLatin1(kAliasEnvio),
                  QDir(sinBarraFinal(carpeta)).filePath(QStringLiteral("Envio")));
}

void TdtmPrincipal::ExtraeModelo(const QString& carpeta) {
    const QString paquete =
        QDir(m_carpetaPrograma).filePath(QString::fromLatin1(modelo::kNombrePaquete));
    // Without the package the store is simply left as the creation made it; this is not treated as
    // an error.
    if (!QFileInfo::exists(paquete))
        return;
    modelo::TPaquete(paquete).Desempaca(sinBarraFinal(carpeta), MySession());
}

// Passes the pointer and not tienda(), so that without an open store the answer is 0 and not an
// exception.
int TdtmPrincipal::ObtenMaxOrdenProductos(int categoria) {
    return maximoOrden(m_bdTienda.get(),
                       QStringLiteral("SELECT MAX(ORDEN) FROM CATRIAPROD WHERE CVE_CATEGORIA=?"),
                       categoria);
}

int TdtmPrincipal::ObtenMaxOrdenCategorias(int padre) {
    return maximoOrden(m_bdTienda.get(),
                       QStringLiteral("SELECT MAX(ORDEN) FROM CATEGORIAS WHERE PADRE=?"), padre);
}

// Moves the shared store table to the row of the open store and sets its primary index, so a
// caller that was using that cursor has to find its row again. The result is empty when no row
// matches, as with m_tiendaActual at -1.
QString TdtmPrincipal::claveFlete() {
    Table& t = tblTienda();
    abre(t);
    t.setIndexName(QString());
    if (!t.findKey({m_tiendaActual}))
        return QString();
    return t.field(QStringLiteral("CVE_FLETE")).asString();
}

bool TdtmPrincipal::ExisteProdEnInv() {
    Table& productos = tblProducto();
    abre(productos);
    const QString flete = claveFlete();
    // The freight product does not count as inventory: a store whose only product is that one
    // answers false. Any filter set on the table before the call is lost, since it is cleared on
    // the way out.
    if (flete.trimmed().isEmpty())
        productos.clearFilter();
    else
        productos.setFilter(Condition::notEqual(QStringLiteral("CVE_PRODUCTO"), flete));
    const bool hay = !productos.isEmpty();
    productos.clearFilter();
    return hay;
}

// Wraps the interface in a local adapter so that the decision is written once, in the overload
// taking a MultiWarehouseQuery. The adapter only refers to the interface and lives for this call.
bool TdtmPrincipal::VerificaMultialmacen(TInterfaz& interfaz) {
    struct Pregunta : MultiWarehouseQuery {
        TInterfaz& erp;
        explicit Pregunta(TInterfaz& i) : erp(i) {}
        bool EsMultialmacen() override { return erp.EsMultialmacen(); }
    } pregunta(interfaz);
    return VerificaMultialmacen(pregunta);
}

bool TdtmPrincipal::VerificaMultialmacen(MultiWarehouseQuery& interfaz) {
    Table& configuracion = tblConfiguracion();
    abre(configuracion);
    configuracion.first();
    // True means that the caller may go on. The question below is asked only when the interface
    // reports no multi-warehouse while NUMALMACEN is above 0, for example 3; false comes back only
    // when the user declines to reset it to 0.
    if (interfaz.EsMultialmacen())
        return true;
    if (configuracion.field(QStringLiteral("NUMALMACEN")).asInteger() <= 0)
        return true;
    if (ui::ask(QStringLiteral("Se ha deshabilitado el manejo de multialmacén de Tolvane-Varo.\r\n"
                               "¿Desea sincronizar este parámetro con StoreAdmin?")) !=
        ui::Answer::Yes)
        return false;
    try {
        configuracion.edit();
        configuracion.setValue(QStringLiteral("NUMALMACEN"), 0);
        configuracion.post();
        configuracion.refresh();
    } catch (const tabledb::Error&) {
        // Cancels only if the row is still being edited, since post() or refresh() may have failed
        // after the edit ended; this way the shared table is not left in edit state.
        if (configuracion.state() == TableState::Edit)
            configuracion.cancel();
        throw PrincipalError(
            QStringLiteral("Error al intentar sincronizar el parámetro de multialmacén."));
    }
    return true;
}

bool TdtmPrincipal::ClasificaProducto(const QString& producto, int categoria) {
    Table& membresias = tblCatriaProd();
    abre(membresias);
    // Unfiltered and on the primary index; left as they are when they are so already
    // (an import places every product it adds, and each change re-reads the table).
    if (membresias.isFiltered())
        membresias.clearFilter();
    const tabledb::IndexDef* primario = membresias.definition().primaryIndex();
    if (!membresias.indexName().isEmpty() ||
        (primario && membresias.indexFields() != primario->fields))
        membresias.setIndexName(QString());
    const int maximo = ObtenMaxOrdenProductos(categoria);
    // The key is category then product, in the order of the primary index set above. A product
    // already in the category is left with its ORDEN and nothing is logged.
    if (membresias.findKey({categoria, producto}))
        return false;
    Transaction transaccion(tienda());
    membresias.append();
    membresias.setValue(QStringLiteral("CVE_CATEGORIA"), categoria);
    membresias.setValue(QStringLiteral("CVE_PRODUCTO"), producto);
    // The product goes to the end of its category in steps of 100: after a maximum of 300 it gets
    // 400, and in an empty category 100.
    membresias.setValue(QStringLiteral("ORDEN"), maximo + 100);
    membresias.post();
    // The log entry is written inside the transaction, so a membership is not committed without
    // the entry that reports it.
    bitacora().RegistraProductoCategoria(categoria, producto, changelog::Movimiento::Alta);
    transaccion.commit();
    return true;
}

void TdtmPrincipal::ClasificaProductosSinCategoria(int categoria) {
    Table& productos = tblProducto();
    Table& membresias = tblCatriaProd();
    abre(productos);
    abre(membresias);
    // A filter left on the memberships would hide rows and make products that have a category look
    // as if they had none.
    membresias.clearFilter();
    for (bool hay = productos.first(); hay; hay = productos.next()) {
        const QString clave = productos.field(QStringLiteral("CVE_PRODUCTO")).asString();
        // A membership in any category is enough to skip the product, not just one in the category
        // given.
        if (membresias.locate(QStringLiteral("CVE_PRODUCTO"), {clave}))
            continue;
        // Asked again for each product because the previous turn raised it: in an empty category
        // the products get 100, 200, 300. Each has its own transaction, so a failure keeps those
        // already placed.
        const int maximo = ObtenMaxOrdenProductos(categoria);
        Transaction transaccion(tienda());
        membresias.append();
        membresias.setValue(QStringLiteral("CVE_CATEGORIA"), categoria);
        membresias.setValue(QStringLiteral("CVE_PRODUCTO"), clave);
        membresias.setValue(QStringLiteral("ORDEN"), maximo + 100);
        membresias.post();
        bitacora().RegistraProductoCategoria(categoria, clave, changelog::Movimiento::Alta);
        transaccion.commit();
    }
}

void TdtmPrincipal::QuitaProductosDeRaiz() {
    Table& categorias = tblCategorias();
    abre(categorias);
    categorias.setIndexName(QString());
    // The first category in primary key order is taken as the root. With no category, or without
    // the delete module, there is nothing to do.
    if (!m_eliminar || !categorias.first())
        return;
    // The delete module is shared and keeps the parameters of its last caller, so they are all set
    // again before the call. With false here the products lose their membership but stay in the
    // inventory.
    m_eliminar->EliminarProducto = false;
    m_eliminar->Flete = claveFlete();
    m_eliminar->Categoria =
        static_cast<int>(categorias.field(QStringLiteral("CVE_CATEGORIA")).asInteger());
    m_eliminar->QuitaProductosDeCategoria();
}

void TdtmPrincipal::EliminaCatalogo() {
    QuitaProductosDeRaiz();
    Table& categorias = tblCategorias();
    abre(categorias);
    categorias.setIndexName(QString());
    // The keys first: each delete takes its subtree with it, so later keys may be gone
    // already, and a category that stays locked is not taken up again.
    QList<int> claves;
    for (bool hay = categorias.first(); hay; hay = categorias.next())
        claves << static_cast<int>(categorias.field(QStringLiteral("CVE_CATEGORIA")).asInteger());
    if (m_eliminar) {
        m_eliminar->EliminarProducto = false;
        m_eliminar->Flete = claveFlete();
        // With category 1 as parent of 2 and 3, the list is 1, 2, 3: the first call removes all
        // three and the next two find no row and end quietly.
        for (int clave : claves) {
            m_eliminar->Categoria = clave;
            m_eliminar->EliminaCategoria();
        }
    }
    // The rows were deleted through the delete module's own tables, so this one has to be re-read
    // to stop showing them.
    categorias.refresh();
}

void TdtmPrincipal::CopiaDirectorio(const QString& origen, const QString& destino) {
    const QString fuente = sinBarraFinal(origen);
    const QString objetivo = sinBarraFinal(destino);
    if (!QFileInfo(QFileInfo(fuente).absolutePath()).isDir()) {
        ui::showWarning(QStringLiteral("Advertencia: No existe el directorio ") + origen);
        return;
    }
    // The parent of the destination must exist, while the destination itself is made by
    // copiaRecursiva: for a/b, a has to be there and b is created. Unlike the check above, this
    // one ends without a message.
    if (!QFileInfo(QFileInfo(objetivo).absolutePath()).isDir())
        return;
    copiaRecursiva(QDir(fuente), objetivo);
}

void TdtmPrincipal::BorraDirectorio(const QString& carpeta) {
    const QString c = sinBarraFinal(carpeta);
    // Never the current folder (an empty path) nor the root.
    if (c.isEmpty() || QDir(c).isRoot())
        return;
    QDir(c).removeRecursively();
}

int TdtmPrincipal::ObtenConsecutivo(const QString& campo, Table& tabla) {
    // The namespace is needed to reach the free function of the same name; unqualified, the call
    // would find this member again and recurse.
    return storeadmin::ObtenConsecutivo(campo, tabla);
}

bool TdtmPrincipal::TomaBloqueoInventario() {
    // The lock object exists only while a store is connected, so this check throws before a null
    // pointer could be used. Releasing and querying below accept its absence instead, because the
    // store may have closed in the meantime.
    tienda();
    return m_bloqueoInventario->Toma();
}

void TdtmPrincipal::LiberaBloqueoInventario() {
    if (m_bloqueoInventario)
        m_bloqueoInventario->Libera();
}

bool TdtmPrincipal::BloqueoInventarioTomado() const {
    return m_bloqueoInventario && m_bloqueoInventario->Tomado();
}

// Scopes can be nested: an inner one finds the lock taken, reports it as held and does not own it,
// so only the scope that took the lock releases it. When the lock cannot be taken, m_tomado is
// false and the caller has to check it before editing.
InventoryLockScope::InventoryLockScope(TdtmPrincipal& dtm) : m_dtm(dtm) {
    if (m_dtm.BloqueoInventarioTomado()) {
        m_tomado = true;
        return;
    }
    m_tomado = m_dtm.TomaBloqueoInventario();
    m_propio = m_tomado;
}

InventoryLockScope::~InventoryLockScope() {
    if (!m_propio)
        return;
    try {
        m_dtm.LiberaBloqueoInventario();
    } catch (...) {
        // The edit is cancelled with the table when the store closes.
    }
}

}  // namespace sa::storeadmin
