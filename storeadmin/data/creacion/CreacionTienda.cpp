/*
 * Builds a new store on disk and in the store registry, or turns an existing 1.0 store into a
 * current one, as twelve numbered steps that are undone together when one fails. CreaTiendaLocal
 * marks the folder, writes the registry row, and lets pasos create the database, open it and fill
 * it with defaults, ERP catalogues, a template and texts. Nearly every step works on the store
 * that m_principal has open, so nothing may touch store tables before step 3. A failure, or a mark
 * left by a dead process, leads to deshace, which compares the folder with the list saved when
 * creation began.
 */
#include "creacion/CreacionTienda.h"

#include "changelog/MBitacora.h"
#include "contrasena/CodificaContrasena.h"
#include "creacion/MarcaCreacion.h"
#include "creacion/Plantillas.h"
#include "creacion/ReservaTienda.h"
#include "interfaz/Interfaz.h"
#include "mapeo/Varo25.h"
#include "messages/MessageService.h"
#include "principal/MPrincipal.h"
#include "settings/StoreAdminIni.h"
#include "tabledb/TableDb.h"
#include "win/IniFile.h"
#include "winqt/QtPaths.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace sa::storeadmin {

using tabledb::Table;

namespace {

// The store folder as the creation names it: "/" separators, no trailing one.
QString sinBarra(const QString& c) {
    // Folder paths are later compared as plain strings, in deshace and in the saved list, so the
    // creation and the undo must both spell them this way.
    return sa::win::withoutTrailingSlashQ(sa::win::normalizedPath(c));
}

// Every file and folder under `carpeta`, deepest last.
QStringList contenido(const QString& carpeta) {
    QStringList lista;
    // A folder that does not exist gives an empty list, which deshace reads as "the creation made
    // this folder".
    if (!QFileInfo(carpeta).isDir())
        return lista;
    // The folder itself is the first entry; its presence in the saved list tells deshace that the
    // root was there before and must stay.
    lista << carpeta;
    // Hidden and system entries are included, as otherwise an undo would miss them and the rmdir
    // of their parent would fail. Linked folders are listed but not entered.
    QDirIterator it(carpeta, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        lista << it.next();
    return lista;
}

// Does nothing on an open table, so a step can call it without knowing whether an earlier one
// opened the table.
void abre(Table& t) {
    if (!t.isOpen())
        t.open();
}

// The payment types every new store starts with.
struct TipoPago {
    int clave;
    const char* tipo;
    bool habilitado;
    // Receivable concept written to CVE_CXC; -1 means none and matches the NUM_CPTO -1 row that
    // leeConceptos adds in step 9.
    int cxc;
    const char* seActivaEn;
};
// The clave links the rows of TPAGOS and TINFOPAGOS and also picks the text in leyenda, so a
// changed number has to change in both places.
constexpr TipoPago kTiposPago[] = {
    {1, "Tarjeta de Crédito (Tradevo)", false, 10, "Tradevo"},
    {2, "Tarjeta de Crédito (Afiliado)", true, 10, "Mercalo Ventas"},
    {3, "Depósito a Cuenta", true, 11, "Mercalo Ventas"},
    {4, "COD", true, -1, "Mercalo Ventas"},
    {5, "Crédito", true, -1, "Mercalo Ventas"},
    {6, "Referencia Bancaria", false, -1, "Mercalo Ventas"},
};

// The synchronizer's per-file rows.
constexpr int kArchivosSincronizados[] = {1, 3, 4, 6, 7, 8, 9, 10, 13, 30};

// Only types 2 and 3 ask the buyer for something; the others, such as 4 (COD), fall to the default
// thank-you text.
QString leyenda(int tipo) {
    switch (tipo) {
        case 2:
            return QStringLiteral("Favor de indicar los datos de la tarjeta de crédito");
        case 3:
            return QStringLiteral("Favor de realizar su depósito a la cuenta");
        default:
            return QStringLiteral("¡Gracias por su compra!");
    }
}

// The fields the wizard's pages give, the same for a new row and for the row of a
// store being translated.
void poneDatosDelAsistente(Table& t, const DatosNuevaTienda& d) {
    // The row must already be in append or edit mode, and the caller saves it with GrabaTienda.
    // NOMBRE_TIENDA is not set here, so a translated store keeps the name in its row.
    auto pon = [&](const char* campo, const QVariant& valor) {
        t.setValue(QString::fromLatin1(campo), valor);
    };
    pon("DIR_LOCAL", sa::win::normalizedPath(sinBarra(d.carpeta)));
    pon("DIR_EXEVARO", sa::win::normalizedPath(d.dirExeVaro));
    pon("DIR_BDVARO", sa::win::normalizedPath(d.dirBdVaro));
    pon("NUM_EMPRESA", d.empresa);
    pon("CORREO", d.correo);
    pon("RESPONSABLE", d.responsable);
    pon("RFC", d.rfc);
    pon("DIRECCION", d.direccion);
    pon("POBLACION", d.poblacion);
    pon("CP", d.codigoPostal);
    pon("TELEFONOS", d.telefonos);
    pon("FAX", d.fax);
    pon("BUSQXPROD", d.busqXProd);
    pon("BUSQXGIRO", d.busqXGiro);
    pon("LOGOTIPO", d.logotipo);
    pon("ANCHO", d.ancho);
    pon("ALTO", d.alto);
    // An unset country is stored as null instead of some number, and the optional is only
    // dereferenced when it holds a value. State and CVE_GIRO follow the same rule.
    pon("CVE_PAIS", d.cvePais ? QVariant(*d.cvePais) : QVariant());
    pon("OTRO_PAIS", d.otroPais);
    pon("CVE_ESTADO", d.cveEstado ? QVariant(*d.cveEstado) : QVariant());
    pon("OTRO_ESTADO", d.otroEstado);
    pon("CVE_GIRO", d.cveGiro.isEmpty() ? QVariant() : QVariant(d.cveGiro));
    pon("OTRO_GIRO", d.otroGiro);
    pon("DESCRIP_LAR", d.descripcion);
}

}  // namespace

// The change log is created here but stays unbound until step 3, when there is a store database to
// bind it to.
TCreacionTienda::TCreacionTienda(TdtmPrincipal& principal, AgregaCategoria agregaCategoria)
    : m_principal(principal),
      m_bitacora(std::make_unique<changelog::TdtmBitacora>()),
      m_agregaCategoria(std::move(agregaCategoria)) {}

TCreacionTienda::~TCreacionTienda() = default;
TCreacionTienda::TCreacionTienda(TCreacionTienda&&) noexcept = default;

// Runs one numbered step between two optional callbacks. If the action throws, m_avance is not
// called for that number and the exception travels on to CreaTiendaLocal.
void TCreacionTienda::paso(int n, const std::function<void()>& accion) {
    if (m_antes)
        m_antes(n);
    accion();
    if (m_avance)
        m_avance(n);
}

// Creates the store whose number and folder were reserved beforehand. Either it all succeeds and
// the mark is removed, or what was added is undone and the original exception is thrown again.
void TCreacionTienda::CreaTiendaLocal(const DatosNuevaTienda& datos) {
    const QString carpeta = sinBarra(datos.carpeta);
    if (datos.numero < 0 || carpeta.isEmpty())
        throw PrincipalError(QStringLiteral("No se reservó el número de la tienda."));
    // A creation of this store that a dead process left half done is undone first.
    MarcaCreacion marca(carpeta);
    // Uses the list saved by the interrupted run, not the present contents, which already include
    // its leftovers. The row is treated as written because this process cannot know; a row that is
    // not found is simply skipped.
    if (marca.Interrumpida())
        deshace(datos.numero, carpeta, marca.Previos(), true, &marca);
    // What the wizard put into the store folder before; everything else is ours.
    const QStringList previos = contenido(carpeta);
    // The list is saved with the mark before the first change, so that a later process can tell
    // the wizard's files from the creation's.
    marca.Inicia(previos);
    // Tells the undo whether there is a row to remove or restore. It turns true inside step 1 only
    // after the save, so an exception from the progress callback still undoes the row.
    bool filaEscrita = false;
    try {
        paso(1, [&] {
            if (m_traduccion)
                editaRegistroTraduccion(datos);
            else
                grabaRegistroTienda(datos);
            filaEscrita = true;
        });
        pasos(datos);
        // Inside the try on purpose: if the mark cannot be removed, the creation counts as failed
        // and is undone, since a store with a mark would be taken for an interrupted one.
        marca.Termina();
    } catch (...) {
        // The log is bound to the store's database, so it lets go before deshace switches
        // m_principal away from that store.
        sueltaBitacora();
        deshace(datos.numero, carpeta, previos, filaEscrita, &marca);
        throw;
    }
    sueltaBitacora();
    // Only once the store is complete do the wizard's texts leave their working folder:
    // until then an undo, here or after a crash, finds them where they were.
    m_principal.BorraDirectorio(QDir(carpeta).filePath(QStringLiteral("Plantillas/QuienesSomos")));
}

// Goes through the folders of the registry and undoes each one that still carries a creation mark.
// It returns one entry for each marked folder, whether or not the undo worked, for AvisoRecuperada
// to word. A failure in one folder does not stop the others.
std::vector<TCreacionTienda::Recuperada> TCreacionTienda::RecuperaInterrumpidas(
    TdtmPrincipal& principal) {
    std::vector<Recuperada> recuperadas;
    const QDir tiendas(principal.CarpetaRegistro());
    const QStringList carpetas = tiendas.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& nombre : carpetas) {
        const QString carpeta = tiendas.filePath(nombre);
        try {
            MarcaCreacion marca(carpeta);
            if (!marca.Interrumpida())
                continue;
            bool ok = false;
            // The number is what follows the six letters of the prefix: "Tienda12" gives 12, while
            // "Tienda" alone gives ok = false. A failed toInt returns 0, which could be taken for
            // a store number, so ok is checked and -1 used instead.
            const int numero = nombre.mid(QStringLiteral("Tienda").size()).toInt(&ok);
            // The category callback is empty because the undo never calls it.
            TCreacionTienda creacion(principal, {});
            // A translation keeps its row (registered from version 1.0), pointed back at
            // the 1.0 store's folder.
            const bool traduccion = ok && EsTiendaPorTraducir(principal, numero);
            // The row flag is false for a translation, so its row is not deleted, and also when
            // the name gives no number, as there is no row to look for.
            creacion.deshace(ok ? numero : -1, carpeta, marca.Previos(), ok && !traduccion, &marca);
            // The wizard that reserved the folder is gone: as its closing would have.
            principal.BorraDirectorio(carpeta);
            // Comes after the folder is removed; if an earlier line throws, the row is not touched
            // here and the entry is reported as not undone.
            if (traduccion)
                DevuelveTienda10(principal, numero);
            recuperadas.push_back({ok ? numero : -1, traduccion});
        } catch (const std::exception& e) {
            // Left for the next time: a folder that cannot be cleaned now is not in
            // anyone's way (the next reservation skips it, the list leaves it out and
            // it cannot be opened); the user is told why the store is not listed.
            qWarning("Creación interrumpida en %s sin deshacer: %s", qUtf8Printable(carpeta),
                     e.what());
            bool ok = false;
            const int numero = nombre.mid(QStringLiteral("Tienda").size()).toInt(&ok);
            recuperadas.push_back({ok ? numero : -1, false, false});
        }
    }
    return recuperadas;
}

QString TCreacionTienda::AvisoRecuperada(const Recuperada& r) {
    const QString tienda = r.numero >= 0 ? QStringLiteral(" %1").arg(r.numero) : QString();
    // Checked before traduccion, because an entry whose undo failed is recorded with traduccion
    // false whatever kind of store it was.
    if (!r.deshecha)
        return QStringLiteral(
                   "La creación de la tienda%1 se interrumpió antes de terminar y no se pudo "
                   "deshacer; la tienda no puede abrirse. Se intentará de nuevo más tarde.")
            .arg(tienda);
    if (r.traduccion)
        return QStringLiteral(
                   "La traducción de la tienda%1 se interrumpió antes de terminar; "
                   "la tienda quedó como estaba antes de traducirla.")
            .arg(tienda);
    return QStringLiteral(
               "La creación de la tienda%1 se interrumpió antes de terminar; se "
               "eliminó lo que se había creado.")
        .arg(tienda);
}

// Called on both success and failure. Errors on closing are swallowed so that unbind still runs
// and the original exception is not replaced.
void TCreacionTienda::sueltaBitacora() {
    try {
        m_bitacora->CierraBitacoras();
    } catch (const std::exception&) {
        // Closing tables that were never opened.
    }
    m_bitacora->unbind();
}

// Steps 2 to 12, in an order that matters: folders and database must exist before the store is
// opened, and the log must be bound before the steps that register changes in it.
void TCreacionTienda::pasos(const DatosNuevaTienda& datos) {
    const QString carpeta = sinBarra(datos.carpeta);
    paso(2, [&] {
        m_principal.CreaDirectoriosTienda(carpeta);
        m_principal.CreaBaseDatosTienda(carpeta);
    });
    paso(3, [&] {
        // Raised before AbreTienda so that it is already set while the half-made store opens;
        // deshace lowers it again.
        m_principal.CreandoTienda = true;
        m_principal.AbreTienda(datos.numero);
        m_bitacora->bind(*m_principal.BDStoreAdminTiendas());
        m_bitacora->AbreBitacoras();
        escribeTiendaIni(carpeta);
        agregaCategorias(datos.numero);
    });
    paso(4, [&] { agregaTiposPago(); });
    paso(5, [&] { agregaSubcategoriaYSincronizador(); });
    if (m_traduccion) {
        // The 1.0 store's zones, configuration, shipments and payments take the place
        // of the defaults; this step is not reported.
        if (m_antes)
            m_antes(6);
        // Salespeople and tax schemes are read from the ERP only when m_bufferVaro25 is not set;
        // both branches keep this rule.
        if (!m_bufferVaro25)
            leeVendedoresEImpuestos();
        if (m_copiaTraduccion)
            m_copiaTraduccion(*m_bitacora);
    } else {
        paso(6, [&] {
            if (!m_bufferVaro25)
                leeVendedoresEImpuestos();
            agregaZonaYConfiguracion();
        });
    }
    paso(7, [&] { leeLineas(); });
    paso(8, [&] { leeMonedas(); });
    paso(9, [&] { leeConceptos(); });
    paso(10, [&] { aplicaPlantilla(datos); });
    paso(11, [&] { copiaTextos(carpeta); });
    // Opens the product tables last and leaves them open, so a store whose tables cannot be opened
    // still fails inside the undo's reach.
    paso(12, [&] {
        abre(m_principal.tblProducto());
        abre(m_principal.tblCatriaProd());
    });
}

// Step 1 of a translation: the store already has a row, so it is edited in place and not appended.
void TCreacionTienda::editaRegistroTraduccion(const DatosNuevaTienda& d) {
    if (!m_principal.BuscaTienda(d.numero))
        throw PrincipalError(QStringLiteral("No existe la tienda %1.").arg(d.numero));
    Table& t = m_principal.tblTienda();
    // Every field is copied before the edit begins, so that restauraRegistro can put back the
    // exact values, including fields this method does not change.
    m_filaPrevia.clear();
    for (int i = 0; i < t.fieldCount(); ++i)
        m_filaPrevia.emplace_back(t.field(i).name(), t.field(i).value());
    t.edit();
    auto pon = [&](const char* campo, const QVariant& valor) {
        t.setValue(QString::fromLatin1(campo), valor);
    };
    pon("ENVIO_PLANTILLAS", d.textosCambiados);
    poneDatosDelAsistente(t, d);
    // The column may be absent from the table, so it is looked up before it is written.
    if (t.hasField(QStringLiteral("VERSIONVARO")))
        pon("VERSIONVARO", d.versionVaro);
    m_principal.GrabaTienda();
}

// Puts back the values kept by editaRegistroTraduccion. With no copy in this object, as when
// undoing the work of another process, it does nothing.
void TCreacionTienda::restauraRegistro(int numero) {
    if (m_filaPrevia.empty() || !m_principal.BuscaTienda(numero))
        return;
    Table& t = m_principal.tblTienda();
    t.edit();
    for (const auto& [campo, valor] : m_filaPrevia)
        t.setValue(campo, valor);
    m_principal.GrabaTienda();
}

// Step 1 of a new store: appends its row with fixed defaults and the wizard's data. CVE_OFERTAS is
// filled in later, by agregaCategorias, once the category exists.
void TCreacionTienda::grabaRegistroTienda(const DatosNuevaTienda& d) {
    StoreAdminIni ini(m_principal.CarpetaPrograma());
    Table& t = m_principal.tblTienda();
    abre(t);
    t.append();
    auto pon = [&](const char* campo, const QVariant& valor) {
        t.setValue(QString::fromLatin1(campo), valor);
    };
    pon("CVE_TIENDA", d.numero);
    pon("NOMBRE_TIENDA", d.nombre);
    pon("ENVIO_PLANTILLAS", false);
    pon("TIENDAENPED", false);
    pon("ENV_POLITICAS", true);
    pon("SERVIDOR", ini.Servidor(QStringLiteral("0")));
    // The port is kept as text in the settings; text that is not a number becomes 0.
    pon("PUERTO", ini.Puerto(QStringLiteral("0")).trimmed().toInt());
    pon("SEC_PEDIDOS", true);
    pon("VENPEDVIS", false);
    pon("VENPEDCLI", false);
    pon("TAM_DEMANDA", 5);
    pon("NUM_NIVELES", 0);
    pon("USAR_ZONAS", false);
    // The number before the ".", left-aligned in two characters ("%-2.2s").
    const QString moneda = d.moneda.section(u'.', 0, 0).trimmed().left(2);
    // For example, "1. Peso" gives "1" and is stored as "1 ", while "12.Dólar" stays "12". No
    // currency stays an empty text and is not padded to two spaces.
    pon("CVE_MONEDA", moneda.isEmpty() ? QString() : moneda.leftJustified(2, u' '));
    pon("FECHA_ALTA", QDate::currentDate());
    pon("TIPO_FLETE", 0);
    pon("SOLO_CLIENTES", false);
    pon("LUGAR_AUT", 2);
    pon("CONTRASENA", CodificaContrasena(d.contrasena, ModoContrasena::Codifica));
    pon("PRE_CON_IVA", true);
    // Without an affiliate the field is not touched at all, so it keeps whatever the appended row
    // holds.
    if (!d.afiliado.isEmpty())
        pon("CVE_ASOCIADO", d.afiliado);
    pon("VENDER_SINEXISTENCIAS", true);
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
    poneDatosDelAsistente(t, d);
    // TRADUCIDO and HABILITADA are only looked for when VERSIONVARO exists, and each has its own
    // check.
    if (t.hasField(QStringLiteral("VERSIONVARO"))) {
        pon("VERSIONVARO", d.versionVaro);
        if (t.hasField(QStringLiteral("TRADUCIDO")))
            pon("TRADUCIDO", QStringLiteral("2"));
        if (t.hasField(QStringLiteral("HABILITADA")))
            pon("HABILITADA", true);
    }
    m_principal.GrabaTienda();
}

// All keys go through a single update of the file. The folder must exist by now, which step 2
// takes care of.
void TCreacionTienda::escribeTiendaIni(const QString& carpeta) {
    sa::win::IniFile ini(QDir(carpeta).filePath(QStringLiteral("Tienda.ini")).toStdString());
    ini.update([&](sa::win::IniDocument& doc) {
        doc.setValue("IMAGENES", "Ruta",
                     QDir(carpeta).filePath(QStringLiteral("Imagenes")).toStdString());
        doc.setValue("TRAY_Mercalo_Varo", "Manual", "1");
        doc.setValue("TRAY_Mercalo_Varo", "Auto", "0");
        doc.setValue("TRAY_Mercalo_Varo", "PatronTiempo", "Minutos");
        doc.setValue("TRAY_Mercalo_Varo", "Intervalo", "30");
    });
}

// The callback returns the key of the category it adds: "Catálogo" hangs from 0, and "Ofertas"
// hangs from the key just returned.
void TCreacionTienda::agregaCategorias(int numero) {
    int ofertas = 0;
    try {
        const int catalogo = m_agregaCategoria(QStringLiteral("Catálogo"), 0);
        ofertas = m_agregaCategoria(QStringLiteral("Ofertas"), catalogo);
    } catch (const std::exception&) {
        // The user sees the specific message here, and the exception goes on so that
        // CreaTiendaLocal undoes the store.
        ui::showError(QString::fromUtf8(kErrorCatalogo));
        throw;
    }
    if (m_traduccion)
        return;
    // The row is searched again because the key of "Ofertas" belongs in this store's registry row,
    // not in the store's own database.
    if (!m_principal.BuscaTienda(numero))
        throw PrincipalError(QStringLiteral("No existe la tienda %1.").arg(numero));
    Table& t = m_principal.tblTienda();
    t.edit();
    t.setValue(QStringLiteral("CVE_OFERTAS"), ofertas);
    m_principal.GrabaTienda();
}

// Adds the payment types and, for a new store, one information row for each, within one
// transaction that is committed only after the last row is posted.
void TCreacionTienda::agregaTiposPago() {
    tabledb::Database& bd = *m_principal.BDStoreAdminTiendas();
    tabledb::Transaction transaccion(bd);
    Table tipos(bd, QStringLiteral("TPAGOS"));
    tipos.open();
    for (const TipoPago& p : kTiposPago) {
        tipos.append();
        tipos.setValue(QStringLiteral("CVE_TPAGO"), p.clave);
        tipos.setValue(QStringLiteral("TIPO_PAGO"), QString::fromUtf8(p.tipo));
        tipos.setValue(QStringLiteral("HABILITADO"), p.habilitado);
        tipos.setValue(QStringLiteral("CVE_CXC"), p.cxc);
        tipos.setValue(QStringLiteral("SEACTIVAEN"), QString::fromUtf8(p.seActivaEn));
        tipos.post();
    }
    // A translation takes the payment texts of the 1.0 store (step 6).
    if (m_traduccion) {
        // The early return needs its own commit, or the payment types just posted would not be
        // confirmed.
        transaccion.commit();
        return;
    }
    Table info(bd, QStringLiteral("TINFOPAGOS"));
    info.open();
    for (const TipoPago& p : kTiposPago) {
        info.append();
        info.setValue(QStringLiteral("CVE_TPAGO"), p.clave);
        // These fields are written as empty texts, ready for the store's owner to fill in.
        for (const char* campo :
             {"NUM_CONTRATO", "NOMBRE_RESP", "DIR_RESP", "TEL_RESP", "PUESTO_RESP", "NOM_BANCO",
              "SUCURSAL", "NUM_CTA", "CONTRATO_TJ", "NOMBRE_CLI"})
            info.setValue(QString::fromLatin1(campo), QString());
        info.setValue(QStringLiteral("LEYENDA"), leyenda(p.clave));
        info.post();
        m_bitacora->RegistraInfoPago(QString::number(p.clave), changelog::Movimiento::Alta);
    }
    transaccion.commit();
}

void TCreacionTienda::agregaSubcategoriaYSincronizador() {
    tabledb::Database& bd = *m_principal.BDStoreAdminTiendas();
    tabledb::Transaction transaccion(bd);
    Table grupos(bd, QStringLiteral("SUBCATEGORIAS"));
    grupos.open();
    grupos.append();
    grupos.setValue(QStringLiteral("DESCRIPCION"), QStringLiteral("Ver también"));
    grupos.post();
    // CVE_SUBCATEGORIA is not set above, so it is read back from the row after the post, when the
    // key is there to register.
    m_bitacora->RegistraSubcategoria(
        static_cast<int>(grupos.field(QStringLiteral("CVE_SUBCATEGORIA")).asInteger()),
        changelog::Movimiento::Alta);
    Table sincronizador(bd, QStringLiteral("ERPSYNC"));
    sincronizador.open();
    for (int archivo : kArchivosSincronizados) {
        sincronizador.append();
        sincronizador.setValue(QStringLiteral("ARCHIVO"), archivo);
        sincronizador.post();
    }
    transaccion.commit();
}

// Passes each record of one ERP file to cadaRegistro. It returns true only after reading to the
// end; with no connection, a file that does not open or an InterfazError, it warns and returns
// false. Other exceptions, such as one from the store's tables, pass through and undo the
// creation.
bool TCreacionTienda::leeCatalogo(short entidad,
                                  const std::function<void(const char*)>& cadaRegistro,
                                  const char* aviso) {
    bool leido = false;
    if (m_interfaz && m_interfaz->Conectado()) {
        try {
            // Closes whatever file the shared interface had open before choosing another one.
            m_interfaz->CierraArchivo();
            m_interfaz->setArchivo(entidad);
            if (m_interfaz->AbreArchivo()) {
                // The record is read before moving on, so the first one is not skipped; a
                // successful AbreArchivo is taken to mean there is one.
                do {
                    cadaRegistro(m_interfaz->LeeRegistro());
                } while (m_interfaz->Siguiente());
                leido = true;
            }
            m_interfaz->CierraArchivo();
        } catch (const InterfazError&) {
            // A catalogue the ERP cannot hand out is left empty; the store goes on.
            m_interfaz->CierraArchivo();
        }
    }
    if (!leido)
        ui::showWarning(QString::fromUtf8(aviso));
    return leido;
}

void TCreacionTienda::leeVendedoresEImpuestos() {
    tabledb::Database& bd = *m_principal.BDStoreAdminTiendas();
    Table vendedores(bd, QStringLiteral("VENDEDORES"));
    vendedores.open();
    // The log entry covers the whole table, so it is made once after a full read and not for each
    // record.
    if (leeCatalogo(
            6, [&](const char* r) { mapeo::AgregaVendedor(vendedores, r); },
            "No existen registros en el catálogo de vendedores."))
        m_bitacora->RegistraVendedores();
    Table esquemas(bd, QStringLiteral("ESQIMPUESTOS"));
    esquemas.open();
    if (leeCatalogo(
            13, [&](const char* r) { mapeo::AgregaEsquemaImpuestos(esquemas, r); },
            "No existen registros en el catálogo de esquemas de impuestos."))
        m_bitacora->RegistraEsqImpuestos();
    if (m_interfaz && m_interfaz->Conectado()) {
        try {
            // Works on the esquemas table opened above, so it has to run while that table is still
            // in scope and after its rows are loaded.
            m_interfaz->LeeParametrosEmpresa(&esquemas);
        } catch (const InterfazError&) {
            // The tax names keep their defaults.
        }
    }
}

// Only for new stores, as a translation brings its own zones and configuration. The root zone and
// the single configuration row are committed together.
void TCreacionTienda::agregaZonaYConfiguracion() {
    tabledb::Database& bd = *m_principal.BDStoreAdminTiendas();
    tabledb::Transaction transaccion(bd);
    Table zonas(bd, QStringLiteral("ZONAS"));
    zonas.open();
    zonas.append();
    zonas.setValue(QStringLiteral("CVE_ZONA"), QStringLiteral("ZONAS"));
    zonas.setValue(QStringLiteral("CVE_PADRE"), QString());
    zonas.setValue(QStringLiteral("TEXTO"), QStringLiteral("Zonas"));
    zonas.setValue(QStringLiteral("TNODO"), QStringLiteral("N0N"));
    zonas.setValue(QStringLiteral("IMP_APLICA"), QStringLiteral("F"));
    zonas.setValue(QStringLiteral("IMP_MONTO"), 15);
    zonas.setValue(QStringLiteral("IMP_ARITMETICA"), QString());
    zonas.setValue(QStringLiteral("CVE_DEF"), QString());
    zonas.post();
    m_bitacora->RegistraZona(QStringLiteral("ZONAS"), changelog::Movimiento::Alta);

    Table configuracion(bd, QStringLiteral("CONFIGURACION"));
    configuracion.open();
    configuracion.append();
    auto pon = [&](const char* campo, const QVariant& valor) {
        configuracion.setValue(QString::fromLatin1(campo), valor);
    };
    pon("RECORDARCONTRASENA", false);
    pon("COBRA_VENTAS", true);
    pon("COBRA_VARO", false);
    pon("COBRA_MURAL", false);
    pon("CONFIRMARVISI", true);
    pon("SEC_CLIENTES", true);
    pon("AUTOPRECIO", true);
    pon("REL_PRECIO", QStringLiteral("="));
    // The administrator's key comes from the program's settings, so each new store starts with the
    // one in force there.
    pon("CVE_ADMINISTRADOR",
        StoreAdminIni(m_principal.CarpetaPrograma()).ClaveAccesoAdministrador());
    configuracion.post();
    transaccion.commit();
}

void TCreacionTienda::leeLineas() {
    Table lineas(*m_principal.BDStoreAdminTiendas(), QStringLiteral("LINEAS"));
    lineas.open();
    leeCatalogo(
        8,
        [&](const char* r) {
            // Only lines that were really added are logged. The key is the first five characters
            // of the raw record.
            if (mapeo::AgregaLinea(lineas, r))
                m_bitacora->RegistraLinea(QString::fromLatin1(r, 5), changelog::Movimiento::Alta);
        },
        "No existen registros en el catálogo de líneas");
}

void TCreacionTienda::leeMonedas() {
    Table monedas(*m_principal.BDStoreAdminTiendas(), QStringLiteral("MONEDAS"));
    monedas.open();
    leeCatalogo(
        9,
        [&](const char* r) {
            // The key is the first two characters without padding, so a record starting "1 " is
            // logged as "1".
            if (mapeo::AgregaMoneda(monedas, r))
                m_bitacora->RegistraMoneda(QString::fromLatin1(r, 2).trimmed(),
                                           changelog::Movimiento::Alta);
        },
        "No existen registros en el catálogo de monedas");
}

void TCreacionTienda::leeConceptos() {
    Table conceptos(*m_principal.BDStoreAdminTiendas(), QStringLiteral("CONCCXC"));
    conceptos.open();
    leeCatalogo(
        10,
        [&](const char* r) {
            // The first byte is the concept number. The cast keeps it from 0 to 255; where char is
            // signed, 200 would otherwise be logged as -56.
            if (mapeo::AgregaConceptoCxC(conceptos, r))
                m_bitacora->RegistraConcCxc(static_cast<unsigned char>(r[0]),
                                            changelog::Movimiento::Alta);
        },
        "No existen registros en el catálogo de conceptos");
    // The concept "none" that payment types without a receivable concept point to.
    conceptos.setIndexName(QString());
    // Runs whether or not the catalogue could be read, since payment types 4, 5 and 6 point to -1.
    // The search avoids adding a second row with that key.
    if (!conceptos.findKey({-1})) {
        conceptos.append();
        conceptos.setValue(QStringLiteral("NUM_CPTO"), -1);
        conceptos.setValue(QStringLiteral("DESCR"), QStringLiteral("Ninguno"));
        conceptos.setValue(QStringLiteral("TIPO"), QStringLiteral("A"));
        conceptos.setValue(QStringLiteral("CON_REFER"), QStringLiteral("S"));
        conceptos.post();
    }
}

void TCreacionTienda::aplicaPlantilla(const DatosNuevaTienda& datos) {
    if (!m_principal.BuscaTienda(datos.numero))
        throw PrincipalError(QStringLiteral("No existe la tienda %1.").arg(datos.numero));
    // The row is in edit mode while AplicaPlantilla works, so any fields it sets there are saved
    // by the one GrabaTienda that follows.
    m_principal.tblTienda().edit();
    AplicaPlantilla(m_principal, datos.plantilla, datos.nombrePlantilla);
    m_principal.GrabaTienda();
}

// Copies the wizard's texts one level up, into Plantillas. It runs after the template step, so a
// file of the same name already there gives way to the wizard's.
void TCreacionTienda::copiaTextos(const QString& carpeta) {
    const QString plantillas = QDir(carpeta).filePath(QStringLiteral("Plantillas"));
    const QString textos = QDir(plantillas).filePath(QStringLiteral("QuienesSomos"));
    if (!QFileInfo(textos).isDir())
        return;
    // Copied file by file: Plantillas/QuienesSomos is the source and must not be copied
    // into itself; the folder itself goes when the whole store exists.
    const QStringList archivos = QDir(textos).entryList(QDir::Files | QDir::Hidden);
    for (const QString& archivo : archivos) {
        const QString destino = QDir(plantillas).filePath(archivo);
        // QFile::copy does not overwrite, so an existing target has to go first.
        QFile::remove(destino);
        if (!QFile::copy(QDir(textos).filePath(archivo), destino))
            throw PrincipalError(QStringLiteral("No se pudo copiar ") + archivo);
    }
}

// Removes what was added to the folder since previos was taken and, if filaEscrita, deletes the
// registry row or restores it for a translation. Exceptions from closing the store, the row and
// the mark stay inside, so the caller can rethrow the original one.
void TCreacionTienda::deshace(int numero, const QString& carpeta, const QStringList& previos,
                              bool filaEscrita, MarcaCreacion* marca) {
    // Each undo goes on when another fails: the aim is to leave as little as possible.
    try {
        // Leaves the store first, since files of an open database may not be deletable.
        m_principal.AbreTienda(-1);
    } catch (const std::exception&) {
    }
    m_principal.CreandoTienda = false;
    if (filaEscrita) {
        try {
            if (m_traduccion)
                restauraRegistro(numero);
            else if (m_principal.BuscaTienda(numero))
                m_principal.tblTienda().deleteRecord();
        } catch (const std::exception&) {
        }
    }
    const QSet<QString> antes(previos.begin(), previos.end());
    // Listed after the store is closed, so the list shows the files that are on disk at that
    // moment. A path is longer than its parent's, so sorting by length puts "T/a/b" (5) before
    // "T/a" (3).
    QStringList nuevos = contenido(carpeta);
    // Deepest first, so a folder is empty when its turn comes. The mark goes last: a
    // crash during the undo leaves it for the next one.
    std::sort(nuevos.begin(), nuevos.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    const QString raiz = sinBarra(carpeta);
    auto borra = [](const QString& ruta) {
        const QFileInfo info(ruta);
        // A link to a folder is removed as a file, so its target is left alone. rmdir only takes
        // empty folders, so one that still holds something stays.
        if (info.isDir() && !info.isSymLink())
            QDir().rmdir(ruta);
        else
            QFile::remove(ruta);
    };
    for (const QString& ruta : nuevos) {
        if (antes.contains(ruta) || ruta == raiz || MarcaCreacion::EsMarca(ruta))
            continue;
        borra(ruta);
    }
    // If the mark cannot be removed, the undo ends here and the folder stays marked for the next
    // attempt.
    if (marca) {
        try {
            marca->Termina();
        } catch (const std::exception&) {
            return;
        }
    }
    // The root goes only if it was not there before the creation, and only after the mark inside
    // it is gone.
    if (!antes.contains(raiz))
        borra(raiz);
}

// Rewrites the wizard's data on an existing row and returns false when there is no such store. The
// folder, password, currency and template are not touched, as changing them would take more than a
// new field value.
bool TCreacionTienda::ActualizaTienda(const DatosNuevaTienda& d) {
    if (!m_principal.BuscaTienda(d.numero))
        return false;
    Table& t = m_principal.tblTienda();
    t.edit();
    auto pon = [&](const char* campo, const QVariant& valor) {
        t.setValue(QString::fromLatin1(campo), valor);
    };
    pon("NOMBRE_TIENDA", d.nombre);
    pon("DIR_EXEVARO", sa::win::normalizedPath(d.dirExeVaro));
    pon("DIR_BDVARO", sa::win::normalizedPath(d.dirBdVaro));
    pon("NUM_EMPRESA", d.empresa);
    pon("CORREO", d.correo);
    pon("RESPONSABLE", d.responsable);
    pon("RFC", d.rfc);
    pon("DIRECCION", d.direccion);
    pon("CVE_PAIS", d.cvePais ? QVariant(*d.cvePais) : QVariant());
    pon("OTRO_PAIS", d.otroPais);
    pon("CVE_ESTADO", d.cveEstado ? QVariant(*d.cveEstado) : QVariant());
    pon("OTRO_ESTADO", d.otroEstado);
    pon("POBLACION", d.poblacion);
    pon("CP", d.codigoPostal);
    pon("TELEFONOS", d.telefonos);
    pon("FAX", d.fax);
    pon("CVE_GIRO", d.cveGiro.isEmpty() ? QVariant() : QVariant(d.cveGiro));
    pon("OTRO_GIRO", d.otroGiro);
    pon("FECHA_ALTA", QDate::currentDate());
    m_principal.GrabaTienda();
    return true;
}

void TCreacionTienda::GuardaAlmacen(int almacen) {
    Table& configuracion = m_principal.tblConfiguracion();
    abre(configuracion);
    // The setting lives in the first configuration row; with an empty table nothing is saved and
    // no row is created.
    if (!configuracion.first())
        return;
    configuracion.edit();
    configuracion.setValue(QStringLiteral("NUMALMACEN"), almacen);
    configuracion.post();
}

}  // namespace sa::storeadmin
