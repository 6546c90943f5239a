/*
 * Builds the list of stores and carries out what the user asks of one of its rows: open, create,
 * delete, or change the ERP directories. Construction first does the first-run work, which may
 * import version-1.0 stores into the registry table, and only then fills m_nodos, so imported
 * stores are already in the list. Operations take an index into m_nodos, resolved by nodo(), and
 * LlenaArbol rebuilds that list, which makes older indexes stale. Creating and translating are not
 * done here: a message is posted to the main window and the returned DialogClose tells the dialog
 * how to end. The stores table is one shared cursor handed out by tiendas(), so a method must
 * position it before reading.
 */
#include "abretienda/OpenStoreController.h"

#include "creacion/CreacionTienda.h"
#include "ipc/Messages.h"
#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "principal/MPrincipal.h"
#include "settings/StoreAdminIni.h"
#include "settings/StoreAdminRegistry.h"
#include "tabledb/TableDb.h"
#include "utils/DefinesMerc.h"
#include "winqt/QtPaths.h"

#include <QDir>
#include <QFileInfo>

namespace sa::storeadmin {

using namespace sa::tabledb;

namespace {

const QString kTablaTiendas = QStringLiteral("TIENDAS");
// The same table as named in the version-1.0 folder; ImportaTiendas10 looks for it there, apart
// from the registry's own TIENDAS.
const QString kTablaTiendas10 = QStringLiteral("Tiendas");
const QString kCaptionNoSeElimina = QStringLiteral("No se puede eliminar la tienda");
// The dialog's text for a failure of its own, in place of the engine's message.
const QString kErrorModuloAbrirTienda =
    QStringLiteral("Ha ocurrido un error en el módulo Abrir una tienda");
constexpr int kAyudaTiendas10 = 200;

// Reads from the row the cursor stands on, so the caller must have positioned the table first.
QString texto(Table& t, const char* campo) {
    return t.field(QString::fromLatin1(campo)).asString();
}

// The list's "Último pedido" column: the key of the store's last order, read from its
// database; empty when the store has no order yet or no database in its folder. (The
// registry's ULTIMO_PEDIDO is only the example store's seed, never kept up to date.)
// A database that cannot be read says so in the column.
QString ultimoPedido(const QString& carpeta) {
    // An empty folder would make the path below relative, and the database would be looked for in
    // the working directory.
    if (carpeta.isEmpty())
        return {};
    const QString archivo = QDir(carpeta).filePath(QString::fromLatin1(Database::kFileName));
    if (!QFileInfo::exists(archivo))
        return {};
    try {
        Session sesion(QStringLiteral("ListaTiendas"));
        Database bd = Database::openFile(sesion, archivo, true);
        // Order keys are numbers kept as text: the longest, then the greatest, is the
        // last ("10" after "9").
        Query q(bd, QStringLiteral("SELECT TRIM(CVE_PEDIDO) FROM PEDIDOS ORDER BY "
                                   "LENGTH(TRIM(CVE_PEDIDO)) DESC, TRIM(CVE_PEDIDO) DESC LIMIT 1"));
        q.open();
        const QString clave = q.field(0).asString().trimmed();
        return clave.isEmpty() ? QString() : QStringLiteral("Último pedido ") + clave;
    } catch (const sa::Error&) {
        // The failure becomes the cell's text instead of leaving the function, so one unreadable
        // store does not cut short the loop in LlenaArbol.
        return QStringLiteral("Último pedido: no se pudo leer");
    }
}

// A blank path counts as missing, and so does a path that names a file instead of a folder.
bool carpetaExiste(const QString& carpeta) {
    return !carpeta.trimmed().isEmpty() && QFileInfo(carpeta).isDir();
}

// A HABILITADA that was never set (or a registry without the column) does not
// disable a store; only an explicit false does.
bool habilitada(Table& t) {
    const QString campo = QStringLiteral("HABILITADA");
    if (!t.hasField(campo))
        return true;
    const Field f = t.field(campo);
    return f.isNull() || f.asBoolean();
}

// The text is also the store's state: Abre and CambiaDirectorios decide by it, and empty means the
// store can be opened. Disabled is tested before untranslated, so a store that is both is refused
// by Abre and not sent to translation.
QString columnaTraducido(Table& t) {
    if (!habilitada(t))
        return QString::fromLatin1(kTiendaInhabilitada);
    if (texto(t, "TRADUCIDO") == QStringLiteral("0"))
        return QString::fromLatin1(kTiendaNoTraducida);
    return QString();
}

// The private folder of the version-1.0 import, its engine lock files cleared.
QString carpetaTraduccion() {
    // The name is fixed, so a folder left behind by an interrupted import is found and used again
    // once its lock files are gone.
    const QString carpeta =
        QDir(QDir::tempPath()).filePath(QStringLiteral("StoreAdmin/Traduccion10"));
    if (QFileInfo(carpeta).isDir())
        BorraArchivosBloqueo(carpeta);
    else
        QDir().mkpath(carpeta);
    return carpeta;
}

// Whether the folder's database holds the table: false only when the folder has no
// database or the database answers that it has no such table. A database that exists
// and cannot be read is an error (it throws), never a missing table.
bool tieneTabla(const QString& carpeta, const QString& tabla) {
    // Checked before opening, so that a folder without a database answers false and does not end
    // in the error kept for unreadable ones.
    if (!QFileInfo::exists(QDir(carpeta).filePath(QString::fromLatin1(Database::kFileName))))
        return false;
    Session sesion(QStringLiteral("Traducir"));
    Database db(sesion, carpeta);
    return db.tableExists(tabla);
}

// Words the question for a 1.0 store whose number is already taken, from the TRADUCIDO of the row
// that holds it. Yes makes ImportaTiendas10 overwrite that row.
QString preguntaTraducida(const QString& traducido, const QString& inicio) {
    const QString otraVez = QStringLiteral("\n\r¿Desea traducirla nuevamente?");
    if (traducido == QStringLiteral("0"))
        return inicio + QStringLiteral(" ya ha sido traducida.") + otraVez;
    if (traducido == QStringLiteral("1"))
        return inicio + QStringLiteral(" ya ha sido traducida por completo.") + otraVez;
    // "2", and any other value: a store of this version that the 1.0 row would replace.
    return inicio + QStringLiteral(
                        " coincide con una de sus tiendas creadas en la versión 2.0.\n\r"
                        "¿Desea remplazar la tienda de la versión 2.0 por la tienda NO "
                        "traducida?");
}

// The settings of the version-1.0 STOREADMIN.Ini that new stores keep using.
void copiaAjustes10(const QString& carpeta10, const QString& carpetaPrograma) {
    StoreAdminIni viejo(carpeta10);
    StoreAdminIni actual(carpetaPrograma);
    const QString registro = QStringLiteral("NUEVATIENDA_REGISTRO");
    // Both keys are written even when the old file lacks them: a missing PAIS or ESTADO is read as
    // 0 and replaces whatever the current file held.
    for (const char* clave : {"PAIS", "ESTADO"})
        actual.ini().writeInteger(registro, QString::fromLatin1(clave),
                                  viejo.ini().readInteger(registro, QString::fromLatin1(clave), 0));
    for (const char* clave :
         {"GIRO", "OTRO_ESTADO", "OTRO_GIRO", "RFC", "TIENDA", "RESPONSABLE", "DIRECCION",
          "POBLACION", "CODIGO_POSTAL", "TELEFONOS", "FAX", "MONEDA", "FLETE", "VENDEDOR_PEDIDO"})
        actual.ini().writeString(registro, QString::fromLatin1(clave),
                                 viejo.ini().readString(registro, QString::fromLatin1(clave)));
    actual.SetDirExeVaro(viejo.DirExeVaro());
    // The next three values are not read from the old file. "30" is the same version the import
    // writes to VERSIONVARO in each row, and Ventas10 receives the old program's folder itself.
    actual.SetBufferVaro25(false);
    actual.SetVersionReal(QStringLiteral("30"));
    actual.SetVentas10(carpeta10);
    actual.SetServidor(viejo.Servidor(StoreAdminIni::ServidorPredeterminado()));
}

}  // namespace

// Day and year are padded with zeros and the month is a Spanish abbreviation: 5 March 2004 gives
// "05/mar/2004".
QString FechaCorta(const QDate& fecha) {
    static const char* const meses[] = {"ene", "feb", "mar", "abr", "may", "jun",
                                        "jul", "ago", "sep", "oct", "nov", "dic"};
    // This has to come before the month is used: an invalid QDate has month 0, which would index
    // the array at -1. A store without a creation date thus gets an empty cell.
    if (!fecha.isValid())
        return QString();
    return QStringLiteral("%1/%2/%3")
        .arg(fecha.day(), 2, 10, QLatin1Char('0'))
        .arg(QString::fromLatin1(meses[fecha.month() - 1]))
        .arg(fecha.year(), 4, 10, QLatin1Char('0'));
}

// An AbrirTiendaError from ImportaTiendas10, thrown when the user declines to go on, passes
// through here, so no controller is made. The first-run flag has been put back by then, and the
// next attempt starts over.
OpenStoreController::OpenStoreController(TdtmPrincipal& dtm, MainWindowLink& ventana,
                                         StoreDialogs& dialogos)
    : m_dtm(dtm), m_ventana(ventana), m_dialogos(dialogos) {
    PrimeraVez();
    LlenaArbol();
}

OpenStoreController::~OpenStoreController() = default;

// Makes the table on first use and opens it whenever it is found closed, so after a failed open
// the next call tries again. Callers share one cursor: moving it in one method moves it for the
// others.
Table& OpenStoreController::tiendas() {
    if (!m_tiendas) {
        Database* registro = m_dtm.BDStoreAdmin();
        if (!registro)
            throw PrincipalError(QStringLiteral("No hay base de datos de tiendas."));
        m_tiendas = std::make_unique<Table>(*registro, kTablaTiendas);
    }
    if (!m_tiendas->isOpen())
        m_tiendas->open();
    // Set on every call and not only on opening, because findKey by store number, and last() in
    // the import, rely on the table's order.
    m_tiendas->setIndexName(QString());
    return *m_tiendas;
}

// Null for an index out of range, including the -1 that stands for no current row. The pointer
// refers to an element of m_nodos and must not be used after LlenaArbol has cleared the list.
const StoreNode* OpenStoreController::nodo(int indice) const {
    if (indice < 0 || indice >= m_nodos.size())
        return nullptr;
    return &m_nodos[indice];
}

// Acts only while the flag is "1". It points the example store at its installed folder, lowers the
// flag, imports the 1.0 stores if an uninstall entry leads to them, and adds the default reports.
void OpenStoreController::PrimeraVez() {
    InstallKey registro(m_dtm.CarpetaPrograma());
    if (registro.PrimeraVez() != QStringLiteral("1"))
        return;
    const std::optional<QString> rutaSistema = registro.RutaSistema();
    try {
        Table& t = tiendas();
        // Store 0 is the example store. Without a system path, or without that row, DIR_LOCAL
        // stays as it was.
        if (rutaSistema && t.findKey({0})) {
            t.edit();
            t.setValue(
                QStringLiteral("DIR_LOCAL"),
                sa::win::normalizedPath(QDir(*rutaSistema)
                                            .filePath(QStringLiteral("%1/%2").arg(
                                                QString::fromLatin1(kCarpetaTiendas),
                                                QString::fromLatin1(kCarpetaTiendaEjemplo)))));
            t.post();
        }
    } catch (const tabledb::Error&) {
        ui::showError(kErrorModuloAbrirTienda);
    }
    // Lowered before the import and even after the error above, so a failure here is not repeated
    // at every start. Only a declined import raises it again, through RestablecePrimeraVez.
    registro.SetPrimeraVez(QStringLiteral("0"));

    // The uninstall entry is looked up under the same registry root as the install key. If the key
    // or its value is absent, no import is tried.
    if (const auto desinstalacion = sa::win::RegistryKey::open(
            registro.llave().raiz, QString::fromUtf8(kLlaveDesinstalacion)))
        if (const auto comando = desinstalacion->readString(QStringLiteral("UninstallString")))
            ImportaTiendas10(CarpetaDesinstalacion(*comando));

    // Not reached when the import throws; since the flag is then "1" again, the reports are added
    // on a later run.
    if (rutaSistema)
        SembrarReportes(*rutaSistema);
}

// Only a "0" is turned back into "1"; another value is left alone.
void OpenStoreController::RestablecePrimeraVez() {
    InstallKey registro(m_dtm.CarpetaPrograma());
    if (registro.PrimeraVez() == QStringLiteral("0"))
        registro.SetPrimeraVez(QStringLiteral("1"));
}

void OpenStoreController::SembrarReportes(const QString& rutaSistema) {
    try {
        Table& reportes = m_dtm.tblRepUsr();
        if (!reportes.isOpen())
            reportes.open();
        // Reports already in the table, whoever added them, are never mixed with the defaults.
        if (!reportes.isEmpty())
            return;
        const struct {
            const char* nombre;
            const char* archivo;
        } predeterminados[] = {{"Inventario filtrado", "Invent_filtro.QR2"},
                               {"Inventario", "Inventario.QR2"},
                               {"Pedidos", "Pedidos.QR2"},
                               {"Pedidos por cliente", "PedXCliente.QR2"},
                               {"Vendedores", "Vendedores.QR2"}};
        // The rows share one transaction, committed after the last post, so a failure halfway
        // never reaches the commit.
        Transaction transaccion(*m_dtm.BDStoreAdmin());
        for (const auto& r : predeterminados) {
            reportes.append();
            reportes.setValue(QStringLiteral("NOMBRE"), QString::fromUtf8(r.nombre));
            reportes.setValue(QStringLiteral("VERENPANTALLA"), QStringLiteral("T"));
            reportes.setValue(QStringLiteral("VERENMENU"), QStringLiteral("T"));
            reportes.setValue(
                QStringLiteral("FORMATO"),
                QDir(rutaSistema)
                    .filePath(QStringLiteral("Reportes/") + QString::fromLatin1(r.archivo)));
            reportes.post();
        }
        transaccion.commit();
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e, kErrorModuloAbrirTienda));
    }
}

QString OpenStoreController::CarpetaDesinstalacion(const QString& comando) {
    const QString normal = QString(comando).replace(u'\\', u'/');
    const qsizetype f = normal.indexOf(u'f');
    if (f < 0)
        return QString();
    QString resto = normal.mid(f + 1);
    const qsizetype barra = resto.lastIndexOf(u'/');
    resto = barra < 0 ? QString() : resto.left(barra + 1);
    if (resto.startsWith(u'"'))
        resto.remove(0, 1);
    return resto;
}

// Copies the rows of the 1.0 stores table into the registry, marked as untranslated, then moves
// the next store number up and takes over the old settings. The store folders themselves are not
// touched; Abre later sends each such store to be translated.
void OpenStoreController::ImportaTiendas10(const QString& carpeta) {
    if (carpeta.isEmpty())
        return;
    const QString base = sa::win::withTrailingSlashQ(sa::win::normalizedPath(carpeta));
    const QString dirTiendas = base + QStringLiteral("Tiendas");
    // A table that exists and cannot be read is asked about below, as one that cannot
    // be opened: it is not reported missing.
    bool legible = true;
    bool existe = true;
    try {
        existe = tieneTabla(dirTiendas, kTablaTiendas10);
    } catch (const tabledb::Error&) {
        legible = false;
    }
    // Returning here leaves the first-run flag at "0", so the message is not shown again at the
    // next start, and the old settings are not copied either.
    if (!existe) {
        ui::showMessage({ui::MessageKind::Error, ui::captions::Error,
                         QStringLiteral("La tabla Tiendas.dat de Mercalo Comercio Electrónico 1.0 "
                                        "no existe.\n\rImposible obtener la información de sus "
                                        "tiendas."),
                         ui::buttons::Ok, ui::Answer::None, kAyudaTiendas10});
        return;
    }

    const QString privada = carpetaTraduccion();
    {
        // The session, database and table live in this inner block and are destroyed in reverse
        // order at its end. They must be gone before the lock files are cleared and the private
        // folder is removed below.
        Session sesion(QStringLiteral("Traducir"), privada);
        std::unique_ptr<Database> db;
        std::unique_ptr<Table> tabla;
        // A table already found unreadable is not opened again; it goes straight to the question.
        bool abierta = legible;
        try {
            if (abierta) {
                db = std::make_unique<Database>(sesion, dirTiendas);
                tabla = std::make_unique<Table>(*db, kTablaTiendas10);
                tabla->openExclusive();
            }
        } catch (const tabledb::Error&) {
            abierta = false;
        }
        if (!abierta) {
            const ui::Answer respuesta = ui::showMessage(
                {ui::MessageKind::Error, ui::captions::Error,
                 QStringLiteral("No se pudo abrir la tabla Tiendas de la versión 1.0.\n\rPara "
                                "mayor información consulte el ayuda electrónica.\n\r¿Desea "
                                "continuar?"),
                 ui::buttons::OkCancel, ui::Answer::None, kAyudaTiendas10});
            // Ok goes on without any store imported, though the settings are still copied at the
            // end. Any other answer raises the first-run flag again and abandons the dialog.
            if (respuesta != ui::Answer::Ok) {
                RestablecePrimeraVez();
                throw AbrirTiendaError(QStringLiteral(
                    "No se ha podido obtener la información de sus tiendas de la version 1.0"));
            }
        }
        if (abierta) {
            Table& viejas = *tabla;
            Table& t = tiendas();
            // Stays -1 when no row is imported, which leaves the store counter untouched.
            int ultima = -1;
            for (bool hay = viejas.first(); hay; hay = viejas.next()) {
                const int numero =
                    static_cast<int>(viejas.field(QStringLiteral("CVE_TIENDA")).asInteger());
                // Number 0 belongs to the example store of the current registry, which an old row
                // must not replace.
                if (numero <= 0)
                    continue;
                // A number already in use is overwritten in place only after a Yes; otherwise the
                // existing row is kept and the loop goes on with the next store.
                if (t.findKey({numero})) {
                    const QString inicio =
                        QStringLiteral("La tienda %1.-%2")
                            .arg(numero)
                            .arg(
                                viejas.field(QStringLiteral("NOMBRE_TIENDA")).asString().trimmed());
                    if (ui::ask(preguntaTraducida(texto(t, "TRADUCIDO"), inicio)) !=
                        ui::Answer::Yes)
                        continue;
                    t.edit();
                } else {
                    t.append();
                }
                // Columns are matched by upper-cased name, not by position, so the two tables may
                // differ in layout. Old columns the current table lacks are dropped, and BUFFER1
                // and BUFFER2 are never copied.
                for (int i = 0; i < viejas.fieldCount(); ++i) {
                    const Field f = viejas.field(i);
                    const QString nombre = f.name().toUpper();
                    if (nombre == QStringLiteral("BUFFER1") ||
                        nombre == QStringLiteral("BUFFER2") || !t.hasField(nombre))
                        continue;
                    t.setValue(nombre, f.value());
                }
                // Set after the copy so that these values win over the old ones. TRADUCIDO "0" is
                // what makes the list show the store as untranslated, and HABILITADA must be true
                // or columnaTraducido would report it as disabled instead.
                t.setValue(QStringLiteral("PUERTO"), 11004);
                t.setValue(QStringLiteral("VERSIONVARO"), QStringLiteral("30"));
                t.setValue(QStringLiteral("TRADUCIDO"), QStringLiteral("0"));
                if (t.hasField(QStringLiteral("HABILITADA")))
                    t.setValue(QStringLiteral("HABILITADA"), true);
                t.post();
                ultima = numero;
            }
            viejas.close();
            // The next store number is only ever moved up, and only by what was imported.
            if (ultima >= 0 && t.last() &&
                ultima >= t.field(QStringLiteral("CVE_TIENDA")).asInteger()) {
                Table& control = m_dtm.tblControl();
                if (!control.isOpen())
                    control.open();
                // The counter is kept in the first row of the control table, created if the table
                // is empty. With stores up to 5 and an import ending in 7, last() is 7 and the
                // counter becomes 8; with an existing store 12 the condition fails and it stays as
                // it was.
                if (control.first())
                    control.edit();
                else
                    control.append();
                control.setValue(QStringLiteral("CONTROLTIENDA"), ultima + 1);
                control.post();
            }
        }
    }
    BorraArchivosBloqueo(privada);
    BorraArchivosBloqueo(dirTiendas);
    QDir(privada).removeRecursively();
    // Reached also when the old table could not be opened and the user chose to continue.
    copiaAjustes10(base, m_dtm.CarpetaPrograma());
}

void OpenStoreController::LlenaArbol() {
    // A creation whose process died is finished off (undone) before the stores are
    // listed, so that nobody ever opens, works in and then loses a half-made store.
    try {
        for (const auto& r : TCreacionTienda::RecuperaInterrumpidas(m_dtm))
            ui::showInformation(TCreacionTienda::AvisoRecuperada(r));
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e, kErrorModuloAbrirTienda));
    }
    // The "new store" node goes in before the table is read, so it is index 0 and remains
    // available even if the reading fails. Rows read before a failure stay listed too.
    m_nodos.clear();
    StoreNode nueva;
    nueva.nombre = QString::fromLatin1(kNuevaTiendaNodo);
    m_nodos << nueva;
    try {
        Table& t = tiendas();
        t.refresh();
        for (bool hay = t.first(); hay; hay = t.next()) {
            StoreNode n;
            n.numero = static_cast<int>(t.field(QStringLiteral("CVE_TIENDA")).asInteger());
            const QString dirLocal = texto(t, "DIR_LOCAL");
            n.carpeta = dirLocal.isEmpty() ? QString() : sa::win::normalizedPath(dirLocal);
            // A store another station is still creating is not listed until it is whole.
            if (CreacionSinTerminar(n.carpeta))
                continue;
            n.nombre = QStringLiteral("%1.-%2").arg(n.numero).arg(texto(t, "NOMBRE_TIENDA"));
            // This is only the text shown; Abre and CambiaDirectorios check carpeta on disk again,
            // since the folder may come or go while the dialog is open.
            n.ruta = carpetaExiste(n.carpeta) ? QDir::toNativeSeparators(dirLocal)
                                              : QStringLiteral("No existe");
            n.creada = FechaCorta(t.field(QStringLiteral("FECHA_ALTA")).asDate());
            n.ultimoPedido = ultimoPedido(n.carpeta);
            n.traducido = columnaTraducido(t);
            // The window answers through this shared member, which is read straight after the
            // message. Clearing it first keeps a store without an answer from showing the address
            // of the row before it.
            m_dtm.DireccionWeb.clear();
            m_ventana.EnviaMensaje(WM_DIRECCION_TIENDA, static_cast<std::uint64_t>(n.numero), 0);
            n.web = m_dtm.DireccionWeb;
            m_nodos << n;
        }
    } catch (const std::exception&) {
        ui::showError(QStringLiteral("No se pudo abrir la tabla de tiendas: ") + kTablaTiendas);
    }
}

// Decides by the node's state; only an existing, translated and enabled store sets m_seleccion and
// returns Aceptar.
DialogClose OpenStoreController::Abre(int indice) {
    const StoreNode* n = nodo(indice);
    if (!n)
        return DialogClose::Ninguno;
    // Tested before the folder, because this node has none and would be refused as a missing path.
    if (n->esNueva()) {
        EsTraduccion = false;
        return Nueva(indice);
    }
    if (!carpetaExiste(n->carpeta)) {
        ui::showError(QStringLiteral("La ruta de esta tienda no existe."));
        return DialogClose::Ninguno;
    }
    if (n->traducido.isEmpty()) {
        EsTraduccion = false;
        m_seleccion = n->numero;
        return DialogClose::Aceptar;
    }
    // The folder check above comes first, so a store whose folder is gone is not offered for
    // translation. What remains after this branch is the disabled state.
    if (n->traducido == QString::fromLatin1(kTiendaNoTraducida)) {
        EsTraduccion = true;
        return Nueva(indice);
    }
    ui::showError(QStringLiteral("La Tienda esta inhabilitada."));
    return DialogClose::Ninguno;
}

// The message is posted, not sent, so the dialog can close before the main window starts the work.
// Its parameters are 1 and the store number for a translation, 0 and 0 for a new store. Cancelar
// is returned because no store has been chosen to open.
DialogClose OpenStoreController::Nueva(int indice) {
    const StoreNode* n = nodo(indice);
    if (EsTraduccion && n && !n->esNueva())
        m_ventana.PublicaMensaje(WM_NUEVA_TIENDA, 1, n->numero);
    else
        m_ventana.PublicaMensaje(WM_NUEVA_TIENDA, 0, 0);
    return DialogClose::Cancelar;
}

// Runs all the refusals before anything is deleted: published or open store, the user's
// confirmation, the folder's name, the login, and the exclusive hold. Returns true only when the
// store is gone and the list has been rebuilt.
bool OpenStoreController::Elimina(int indice) {
    const StoreNode* n = nodo(indice);
    if (!n || n->esNueva())
        return false;
    const int numero = n->numero;
    try {
        Table& t = tiendas();
        t.refresh();
        // The row may have disappeared since the list was filled; then there is nothing to delete.
        if (!t.findKey({numero}))
            return false;
        const QString dirLocal = texto(t, "DIR_LOCAL");
        const QString carpeta = dirLocal.isEmpty() ? QString() : sa::win::normalizedPath(dirLocal);
        const QString abierta = QStringLiteral("La tienda  %1 se encuentra abierta").arg(numero);
        // A published store is refused only while its folder exists. If the folder is gone it goes
        // on to the question, and whether it is the open store is checked further down.
        if (!texto(t, "DIR_VIRTUAL").isEmpty()) {
            if (carpetaExiste(carpeta)) {
                ui::showError(
                    QStringLiteral("Esta tienda se encuentra instalada en el WEB, por lo "
                                   "tanto no puede \r\nser eliminada."));
                return false;
            }
        } else if (numero == m_dtm.TiendaActual()) {
            ui::showError(abierta);
            return false;
        }
        if (ui::ask(QStringLiteral("¿Está seguro que desea eliminar la tienda %1 ?").arg(numero)) !=
            ui::Answer::Yes)
            return false;
        if (carpeta.isEmpty()) {
            ui::showError(QStringLiteral("No se encontró la ruta de la tienda"),
                          kCaptionNoSeElimina);
            return false;
        }
        // Guards the deletion of a whole folder against a wrong DIR_LOCAL: the last part of the
        // path must be TIENDA plus the number, in any case. For store 12 a path ending in Tienda12
        // passes and one ending in Tienda1 is refused.
        if (ExtraeNombreDeRuta(sa::win::withoutTrailingSlashQ(carpeta)).toUpper() !=
            QStringLiteral("TIENDA%1").arg(numero)) {
            ui::showError(QStringLiteral("La estructura del directorio \"") + dirLocal +
                              QStringLiteral("\" no corresponde con la de las tiendas de "
                                             "TOLVANE-Mercalo Comercio Electrónico."),
                          kCaptionNoSeElimina);
            return false;
        }

        // Only the administrator deletes a store, and never one that a station holds.
        m_dtm.AbreUsuarios();
        if (!m_dialogos.Acceso(m_dtm.tblUsuarios(), numero, LoginMode::NuevaTienda)) {
            ui::showWarning(
                QStringLiteral("Para eliminar una tienda es necesario introducir\r\n"
                               "un usuario y contraseña validos."));
            return false;
        }
        // The folder is held exclusively from the check to the end of its deletion, so
        // that no station opens the store in between.
        // A folder already gone has nobody in it and nothing to hold.
        std::unique_ptr<ExclusiveUse> propia;
        const bool existe = QFileInfo(carpeta).isDir();
        if (numero != m_dtm.TiendaActual() && existe)
            propia = ExclusiveUse::tryTake(m_dtm.SessionDeDirTiendas(), carpeta);
        // No hold is attempted on the store open here; it is refused outright. A missing folder
        // leaves propia null but existe false, so its leftover row can still be removed.
        if (numero == m_dtm.TiendaActual() || (existe && !propia)) {
            ui::showError(abierta);
            return false;
        }

        // The folder goes before the row: if this throws, the store is still listed and the
        // deletion can be tried again.
        m_dtm.BorraDirectorio(carpeta);
        propia.reset();
        t.refresh();
        // Looked up again because the table has just been refreshed and the row may already be
        // gone.
        if (t.findKey({numero}))
            t.deleteRecord();
        StoreAdminIni(m_dtm.CarpetaPrograma()).BorraEnUso(numero);
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e, kErrorModuloAbrirTienda));
        return false;
    }
    // Node indexes change here, so the caller must refill its rows before using one again.
    LlenaArbol();
    return true;
}

void OpenStoreController::CambiaDirectorios(int indice) {
    const StoreNode* n = nodo(indice);
    if (!n || n->esNueva())
        return;
    // Any state text stops the change, so a disabled store gets this same message.
    if (!n->traducido.isEmpty()) {
        ui::showInformation(
            QStringLiteral("Antes de cambiar los datos de la tienda deberá traducirla."));
        return;
    }
    if (!carpetaExiste(n->carpeta)) {
        ui::showError(QStringLiteral("La ruta de esta tienda no existe."));
        return;
    }
    const int numero = n->numero;
    // Sent, not posted, so that the current store is dealt with before another is opened below.
    m_ventana.EnviaMensaje(WM_CERRAR_TIENDA, static_cast<std::uint64_t>(m_dtm.TiendaActual()), 0);
    try {
        if (!m_dtm.BuscaTienda(numero)) {
            ui::showError(QStringLiteral("No existe la tienda"));
        } else if (CambiaDirectoriosVaro(numero) && m_dialogos.DatosTolvaneVaro(numero)) {
            ui::showInformation(QStringLiteral("El cambio se ha realizado exitósamente."));
        }
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e, kErrorModuloAbrirTienda));
    }
    // Outside the try block, so the store is closed after a failure or a refused login too.
    m_ventana.PublicaMensaje(WM_CERRAR_TIENDA, static_cast<std::uint64_t>(numero), 0);
}

// Works on the current row of tblTienda, so CambiaDirectorios calls BuscaTienda first. Returns
// false when the login is refused, otherwise whether the store has its visitors' log.
bool OpenStoreController::CambiaDirectoriosVaro(int tienda) {
    m_dtm.AbreUsuarios();
    Table& t = m_dtm.tblTienda();
    // The example store needs an associate key; it is saved before the login is asked for, so it
    // stays even if the login is then refused.
    if (tienda == 0 && texto(t, "CVE_ASOCIADO").isEmpty()) {
        t.edit();
        t.setValue(QStringLiteral("CVE_ASOCIADO"), QStringLiteral("tiendaejemplo"));
        m_dtm.GrabaTienda();
    }
    if (!m_dialogos.Acceso(m_dtm.tblUsuarios(), tienda, LoginMode::NuevaTienda)) {
        ui::showWarning(
            QStringLiteral("Para cambiar los directorios es necesario introducir\r\n"
                           "un usuario y contraseña validos."));
        return false;
    }
    m_dtm.CreandoTienda = true;
    m_dtm.AbreTienda(tienda);
    return m_dtm.ExisteBitacoraVisitantes();
}

// Captions carry the node's name: store 3 named Flores gives "Abrir (3.-Flores) ". The last value
// is true for any valid node, the "new store" one included, and false when there is no current
// row.
StoreMenu OpenStoreController::Menu(int indice) const {
    if (const StoreNode* n = nodo(indice))
        return {QStringLiteral("Abrir (") + n->nombre + QStringLiteral(") "),
                QStringLiteral("Eliminar (") + n->nombre + QStringLiteral(") "), true};
    return {QStringLiteral("Abrir tienda "), QStringLiteral("Eliminar tienda "), false};
}

}  // namespace sa::storeadmin
