// TFrmWebSync: the five library steps of a transmission and the template request.
// Each step reads the store's row of `tiendas`, builds its block of name=value lines,
// calls one export of the library and reads the reply. A step fails by throwing the
// text the run shows; the passwords travel only as the exports' parameters and in
// blocks that go to the library, never to the log.
#include "transmisor/FrmWebSync.h"

#include "contrasena/CodificaContrasena.h"
#include "ipc/Messages.h"
#include "ipc/SharedRecords.h"
#include "transmisor/TfrmProgreso.h"
#include "win/IniFile.h"
#include "win/WinPaths.h"
#include "winqt/QtPaths.h"

#include <QDir>
#include <QFileInfo>

namespace sa::websync {

using namespace sa::storeadmin;
using webstore::Bloque;

namespace {

// Steps 1 and 2 throw this when CVE_ASOCIADO is empty, before they call the library.
const QString kSinClave = QStringLiteral(
    "Error: No se ha designado nombre para la clave del afiliado.\n\rEscriba uno en la "
    "configuracion de StoreAdmin");
// Goes in front of an error of step 5 once a step 1 has connected in this process, even if that
// was in an earlier run.
const QString kPrefijoPaginaCreada = QStringLiteral(
    "Error: Debido a un error durante la transmisión, la página ya creada NO se mostrará "
    "apropiadamente.\r\n");

// The way a step fails. The exception unwinds the step, so destructors such as that of Final in
// step 1 still run.
[[noreturn]] void falla(const QString& texto) {
    throw sa::UserError(texto.toStdString());
}

// One entry of a request block: linea("cp", "123") gives "cp=123" and CR LF. The value must be a
// single line, because the line end is what closes the entry.
QString linea(const QString& nombre, const QString& valor) {
    return nombre + u'=' + valor + QStringLiteral("\r\n");
}

// Reads a flag column as text. Qt turns a boolean into "true" and a number into "1"; anything else
// counts as false, including the empty text of a null or missing column.
bool verdadero(const QString& texto) {
    return texto == u"True" || texto == u"1" || texto.compare(u"true", Qt::CaseInsensitive) == 0;
}

}  // namespace

QString TFrmWebSync::lineaHandle() const {
    return linea(QStringLiteral("HandleDlgProgreso"), QString::number(m_progreso->Handle()));
}

// Path relative to the base folder, with backslashes: m_cveTienda "3" gives tiendas\tienda3\log.
// Step 2 builds the same value by hand, so the two must change together.
QString TFrmWebSync::lineaRutaTienda() const {
    return linea(QStringLiteral("rutatienda"),
                 QStringLiteral("tiendas\\tienda") + m_cveTienda + QStringLiteral("\\log"));
}

// Shared by step 1 and, in a run that has just connected, step 5. The password comes from
// m_contrasena because the row holds it scrambled. The result therefore carries a readable
// password and must stay out of the log.
QString TFrmWebSync::bloqueAfiliado(const QVariantMap& fila) const {
    const auto v = [&](const char* campo) { return fila.value(QLatin1String(campo)).toString(); };
    QString b;
    b += linea(QStringLiteral("dir_correo"), v("CORREO"));
    b += linea(QStringLiteral("cve_asociado"), v("CVE_ASOCIADO"));
    b += linea(QStringLiteral("contrasena"), m_contrasena.contrasena);
    b += linea(QStringLiteral("responsable"), v("RESPONSABLE"));
    b += linea(QStringLiteral("direccion"), v("DIRECCION"));
    b += linea(QStringLiteral("cp"), v("CP"));
    b += linea(QStringLiteral("poblacion"), v("POBLACION"));
    b += linea(QStringLiteral("cve_estado"), v("CVE_ESTADO"));
    b += linea(QStringLiteral("otro_estado"), v("OTRO_ESTADO"));
    b += linea(QStringLiteral("cve_pais"), v("CVE_PAIS"));
    b += linea(QStringLiteral("otro_pais"), v("OTRO_PAIS"));
    b += linea(QStringLiteral("rfc"), v("RFC"));
    b += linea(QStringLiteral("telefonos"), v("TELEFONOS"));
    b += linea(QStringLiteral("fax"), v("FAX"));
    b += linea(QStringLiteral("otro_giro"), v("OTRO_GIRO"));
    b += linea(QStringLiteral("cve_giro"), v("CVE_GIRO"));
    return b;
}

// Both columns go in one write, so the row does not keep the new password as current and pending
// at once. LeeDatosTienda comes after the write so that a reload finds the new values.
void TFrmWebSync::guardaContrasenaNueva(const QString& prefijo, const QString& nueva) {
    m_contrasena.contrasena = nueva;
    m_contrasena.contrasenaNueva.clear();
    escribeFila(prefijo, {{QStringLiteral("CONTRASENA"),
                           CodificaContrasena(nueva, ModoContrasena::Codifica)},
                          {QStringLiteral("CONTRASENA_NUEVA"), QString()}});
    LeeDatosTienda();
}

// Unlike guardaContrasenaNueva, this leaves contrasenaNueva and the CONTRASENA_NUEVA column alone,
// which keeps a change the user has pending for steps 3 and 5 to send.
void TFrmWebSync::guardaContrasenaDelWeb(const QString& nueva) {
    m_contrasena.contrasena = nueva;
    escribeFila(QStringLiteral("Monitor"), {{QStringLiteral("CONTRASENA"),
                                             CodificaContrasena(nueva, ModoContrasena::Codifica)}});
    LeeDatosTienda();
}

// Step 1: the connection of a store not yet connected to the service.
void TFrmWebSync::IntentaConexion() {
    // 1.
    m_resultado = 0;
    // Must be false again for a store that leaves this step early, since step 5 adds the
    // affiliate's data and EnviaCorreo=1 whenever it is true.
    m_conectoEnCorrida = false;
    // The folder and Traduce.ini are set again only in the translation branch below, so without
    // this an ordinary run would keep those of an earlier translation.
    m_dirTraduccion.clear();
    m_traduce.reset();
    QVariantMap fila = leeFila(QStringLiteral("Conexion"));
    if (fila.isEmpty())
        return;
    // Captures the row by reference: the PUERTO inserted further down is what v("PUERTO") returns
    // afterwards. A column that is missing or null reads as empty text.
    const auto v = [&](const char* campo) { return fila.value(QLatin1String(campo)).toString(); };
    // 2.
    const bool traducida = v("TRADUCIDO") == u"0";
    // Only the text "0" in TRADUCIDO selects a translation; an empty or null column takes the
    // ordinary path.
    if (traducida) {
        // DIR_LOCAL is stored with backslashes and in any case, so it is turned into a path with
        // slashes and matched to the spelling on disk. The trailing slash lets the file name be
        // appended directly.
        m_dirTraduccion = sa::win::withTrailingSlashQ(
            sa::win::resolvedNoCase(QString(v("DIR_LOCAL")).replace(u'\\', u'/')));
        m_traduce = std::make_unique<sa::win::IniFile>(
            std::filesystem::path((m_dirTraduccion + QStringLiteral("Traduce.ini")).toStdString()));
        m_progreso->PonBotonCancelar(false);
        // CONECT without RECEP means an earlier attempt connected but did not get as far as
        // storing the reply. The row is then moved to port 11001, so with SERVCOMM filled in, the
        // port check below returns and the store is not connected a second time.
        if (!m_primeraConexion &&
            traduceBool(QStringLiteral("SECUENCIA"), QStringLiteral("CONECT")) &&
            !traduceBool(QStringLiteral("SECUENCIA"), QStringLiteral("RECEP"))) {
            escribeFila(QStringLiteral("Conexion"), {{QStringLiteral("PUERTO"), 11001}});
            fila.insert(QStringLiteral("PUERTO"), QStringLiteral("11001"));
        }
    }
    const bool primera = m_primeraConexion;
    // Cleared after the test above has used it and before the port check, so a run that finds
    // nothing to connect also counts as the first.
    m_primeraConexion = false;
    (void)primera;
    // 3.
    QString clave = v("CVE_ASOCIADO");
    // The port also tells how far the store has got: this step goes on only with 11004, and step 2
    // works only with 11001.
    QString puerto = v("PUERTO");
    QString servidor = v("SERVCOMM");
    const QString base = QString::fromStdString(m_registro->programFolder);
    // If either value is missing, both are taken from the settings file, even when the row has the
    // other one.
    if (servidor.isEmpty() || puerto.isEmpty()) {
        // StoreAdmin's settings file beside the programs, whatever the case of its name
        // ("STOREADMIN.Ini"): another spelling would be another file here.
        sa::win::IniFile ini(sa::win::resolveNoCase(std::filesystem::path(
            (sa::win::withTrailingSlashQ(base) + QStringLiteral("storeadmin.ini")).toStdString())));
        // A server already in the file is kept, but the port is overwritten each time. A store
        // without a port therefore reads back 11004 and passes the check that follows.
        ini.update([](sa::win::IniDocument& d) {
            if (d.value("Configuracion", "servidor").value_or("").empty())
                d.setValue("Configuracion", "servidor", "transmision.tradevo.com");
            d.setValue("Configuracion", "puerto", "11004");
            d.setValue("Inis", "0", "PLANTILLASIMAGENES.INI");
            d.setValue("Inis", "1", "PLANTILLAS.INI");
            d.setValue("Inis", "2", "PLANTILLASDEFAULT.INI");
            d.setValue("Inis", "3", "ENVIO.INI");
            d.setValue("Inis", "4", "ENVIOIMAGENES.INI");
            d.setValue("Inis", "5", "QSOMOS.INI");
        });
        servidor = QString::fromStdString(ini.readString("configuracion", "servidor", ""));
        puerto = QString::fromStdString(ini.readString("configuracion", "puerto", ""));
    }
    // 4.
    if (puerto != u"11004")
        return;
    // 5.
    m_conectoEnCorrida = true;
    // Reports the outcome on every way out from here on, thrown failures included, by reading
    // m_resultado at that moment: 0 for a failure, 1 once the reply is stored. It says nothing for
    // result 2 or for a translation. The message is sent, not posted.
    struct Final {
        TFrmWebSync& f;
        bool traducida;
        ~Final() {
            // 12.
            if (f.m_resultado < 2 && f.m_conectoEnCorrida && f.m_ventanaStoreAdmin && !traducida)
                f.aStoreAdmin(WM_RESULTADO_TRANSMISION, static_cast<std::uint64_t>(f.m_resultado),
                              0, true);
        }
    } final{*this, traducida};
    LeeMemoriaCompartida();
    ponEstado(traducida ? QStringLiteral("1/7 - Actualizando tienda virtual...")
                        : QStringLiteral("1/7 - Creando tienda virtual..."),
              1);
    if (traducida)
        pasoTraduce(QStringLiteral("PASO"), QStringLiteral("NUM"), QStringLiteral("1"));
    m_progreso->PonAvance(5, 0);
    // 6.
    if (clave.isEmpty())
        falla(kSinClave);
    // 7.
    QString bloque = bloqueAfiliado(fila);
    bloque += linea(QStringLiteral("nom_tienda"), v("NOMBRE_TIENDA"));
    bloque += linea(QStringLiteral("num_empresa_varo"), v("NUM_EMPRESA"));
    bloque += linea(QStringLiteral("desc_tienda"), v("DESCRIP_LAR"));
    bloque += linea(QStringLiteral("cve_moneda"), v("CVE_MONEDA"));
    bloque += linea(QStringLiteral("cve_vendedor"), v("CVE_VENDEDOR"));
    bloque += traducida ? QStringLiteral("Traducir=1\r\n") : QStringLiteral("Traducir=0\r\n");
    bloque += linea(QStringLiteral("servcomm"), v("SERVCOMM"));
    // A step 1 that succeeds writes "*" to MOV, so these two flags go along only for a store whose
    // row already carries that mark.
    if (v("MOV") == u"*") {
        bloque += linea(QStringLiteral("ver_in_categs"), verdadero(v("BUSQXGIRO")) ? "1" : "0");
        bloque += linea(QStringLiteral("ver_in_prods"), verdadero(v("BUSQXPROD")) ? "1" : "0");
    }
    bloque += lineaRutaTienda();
    bloque += linea(QStringLiteral("DirLocal"), carpetaTienda() + u'/');
    bloque += lineaHandle();
    // 8.
    QString texto = QString::fromStdString(m_registro->storesFolder);
    // Travels both ways: it takes the stores folder, or the fixed text of a translation, to the
    // library and brings back the failure text, empty on success.
    if (traducida) {
        texto = QStringLiteral("Traduccion de tienda");
        pasoTraduceBool(QStringLiteral("SECUENCIA"), QStringLiteral("ARMOCAD"), true);
    }
    // 9.
    QString contrasena = m_contrasena.contrasena;
    // The library answers through its parameters: clave goes in as the affiliate's key and comes
    // back as the reply block parsed below. That is why local copies are passed and not the
    // members.
    m_libreria.IntentarConexion(clave, contrasena, servidor, puerto, bloque, texto);
    // 10.
    if (!texto.isEmpty()) {
        // Reaches StoreAdmin also in the cases where Final stays silent, a translation and the
        // result 2 set just below.
        aStoreAdmin(WM_RESULTADO_TRANSMISION, 0, 0, true);
        // Result 2 needs both a "reiniciar" value in the library's text and no password change
        // pending; otherwise the result stays 0.
        if (!Bloque::parse(texto).value(QStringLiteral("reiniciar")).isEmpty() &&
            !m_contrasena.pendiente)
            m_resultado = 2;
        falla(texto);
    }
    // 11.
    pasoTraduceBool(QStringLiteral("SECUENCIA"), QStringLiteral("CONECT"), true);
    // Stays set for later runs, unlike m_conectoEnCorrida, and decides whether step 5 puts the
    // page warning in front of its error.
    m_conectoEnProceso = true;
    // A reply without Usuario is a failure even though the library reported none; the row is still
    // untouched at that point.
    const Bloque respuesta = Bloque::parse(clave);
    if (respuesta.value(QStringLiteral("Usuario")).isEmpty())
        falla(QStringLiteral("Error: en el servidor. Contacte a soporte técnico"));
    QVariantMap cambios;
    // A translated store keeps its server and virtual folder; only PUERTO and MOV change for it.
    if (!traducida) {
        const QString servidorNuevo = respuesta.value(QStringLiteral("servidor"));
        cambios.insert(QStringLiteral("SERVCOMM"), servidorNuevo);
        // With server "srv", a reply of "/flores" stores DIR_VIRTUAL "flores" and SERVIDOR
        // "srv/flores". One leading slash is dropped and the folder is cut to 255 characters
        // before both are built. An empty folder leaves both columns as they were.
        QString dirVirtual = respuesta.value(QStringLiteral("Dir_virtual"));
        if (!dirVirtual.isEmpty()) {
            if (dirVirtual.startsWith(u'/'))
                dirVirtual.remove(0, 1);
            dirVirtual = dirVirtual.left(255);
            cambios.insert(QStringLiteral("DIR_VIRTUAL"), dirVirtual);
            cambios.insert(QStringLiteral("SERVIDOR"), servidorNuevo + u'/' + dirVirtual);
        }
    }
    // The port stored here steers the following steps, which read the row again: step 2 runs only
    // if it is 11001. Text that is not a number is stored as 0.
    cambios.insert(QStringLiteral("PUERTO"), respuesta.value(QStringLiteral("Puerto")).toInt());
    cambios.insert(QStringLiteral("MOV"), QStringLiteral("*"));
    escribeFila(QStringLiteral("Conexion"), cambios);
    // Set only after the row is written. Setting it earlier would hide an interrupted attempt from
    // the CONECT and RECEP test at the start of this step.
    pasoTraduceBool(QStringLiteral("SECUENCIA"), QStringLiteral("RECEP"), true);
    // Anything thrown before this line leaves 0, so StoreAdmin hears of success only when the row
    // holds the reply.
    m_resultado = 1;
    LeeDatosTienda();
}

// Step 2: the service's message and a password changed on the web.
void TFrmWebSync::ObtenResultados(Bloque& bloque) {
    // 1.
    const QVariantMap fila = leeFila(QStringLiteral("Resultados"));
    const auto v = [&](const char* campo) { return fila.value(QLatin1String(campo)).toString(); };
    // A store on another port is skipped without an error, and the caller's block stays as it was
    // handed in.
    if (fila.isEmpty() || v("PUERTO") != u"11001")
        return;
    // 2.
    if (v("CVE_ASOCIADO").isEmpty())
        falla(kSinClave);
    // 3.
    bloque.set(QStringLiteral("dir_local"), v("DIR_LOCAL"));
    // Must match the text of lineaRutaTienda, which returns a whole line and so cannot be passed
    // to set.
    bloque.set(QStringLiteral("rutatienda"),
               QStringLiteral("tiendas\\tienda") + m_cveTienda + QStringLiteral("\\log"));
    // Carries the request in and the reply, or the failure text, out. On success the parsed reply
    // replaces the caller's block.
    QString texto = bloque.text();
    const int r = m_libreria.ResultadosTransmision(v("CVE_ASOCIADO"), m_contrasena.contrasena,
                                                   v("SERVCOMM"), v("PUERTO"), texto);
    if (r == WS_FALLA)
        falla(texto);
    // 4.
    bloque = Bloque::parse(texto);
    // Stored before steps 3 to 5 run, so they pass the new password to the library and no longer
    // find one pending.
    const QString nueva = bloque.value(QStringLiteral("contrasena_nueva"));
    if (!nueva.isEmpty())
        guardaContrasenaNueva(QStringLiteral("Resultados"), nueva);
}

// Step 3: the web's orders, customers, visitors and payments into the store.
void TFrmWebSync::RecibePaquete() {
    // 1.
    const QVariantMap fila = leeFila(QStringLiteral("RbPq"));
    if (fila.isEmpty())
        return;
    const auto v = [&](const char* campo) { return fila.value(QLatin1String(campo)).toString(); };
    m_mov = v("MOV");
    // 2.
    QString bloque =
        linea(QStringLiteral("Netdir"), QString::fromStdString(m_registro->storesFolder));
    bloque += lineaHandle();
    // Sent even when empty, whereas step 5 adds this line only when a change is pending.
    bloque += linea(QStringLiteral("contrasena_nueva"), m_contrasena.contrasenaNueva);
    bloque += linea(QStringLiteral("BUSQXPROD"), v("BUSQXPROD"));
    bloque += linea(QStringLiteral("BUSQXCATEG"), v("BUSQXGIRO"));
    bloque += linea(QStringLiteral("busqModif"), m_mov);
    // 3.
    const int r = m_libreria.RecibePaquete(
        v("CVE_ASOCIADO"), m_contrasena.contrasena, v("SERVCOMM"), v("PUERTO"), v("DIR_LOCAL"),
        QString::fromStdString(m_registro->programFolder), bloque);
    if (r == WS_FALLA)
        falla(QStringLiteral("Error: al recibir la información de la tienda virtual. ") + bloque);
    // 4. Web orders the store could not take stay waiting on the web store; the library
    // says why after its answer, in a line of its own.
    const QString kRechazados = QStringLiteral("pedidos_rechazados=");
    // The name counts only at the start of the text or right after a line end, so the same words
    // inside a value are not taken for it.
    const qsizetype rechazados =
        bloque.startsWith(kRechazados) ? 0 : bloque.indexOf(QStringLiteral("\r\n") + kRechazados);
    if (rechazados >= 0) {
        // For "conpaquete", CR LF and "pedidos_rechazados=X" the position is 10: the rest gives X,
        // and the cut leaves exactly "conpaquete". Without the cut the comparison below would fail
        // and the whole reply would be thrown as an error. The reason is kept, not thrown, so that
        // steps 4 and 5 still run.
        const QString resto = bloque.mid(rechazados);
        m_pedidosRechazados = Bloque::parse(resto).value(kRechazados.chopped(1));
        bloque.truncate(rechazados);
    }
    // The library call may have taken long, so the open-store record is read again before
    // StoreAdmin's window is relied on.
    LeeMemoriaCompartida();
    // Replaces the reply even when a package arrived, so the step ends in the failure below.
    if (!m_ventanaStoreAdmin)
        bloque = QStringLiteral("Varo Comercio Electrónico no esta abierto");
    // Three outcomes: this exact word means data arrived, an empty reply means there was nothing
    // to take, and any other text is an error. The notices are posted, one for each kind of data.
    if (bloque == u"conpaquete") {
        for (std::int64_t cambio : {kCambioPedidos, kCambioClientes, kCambioVisitantes})
            aStoreAdmin(WM_DATOS_CAMBIADOS, 0, cambio);
    } else if (!bloque.isEmpty()) {
        falla(bloque);
    }
}

// Step 4: the package of the store's changes.
void TFrmWebSync::ArmaPaquete() {
    // 1.
    const Bloque fila = Bloque::parse(
        ConsultaBD(carpetaTiendas(), QStringLiteral("select dir_local,mov from tiendas where "
                                                    "cve_tienda=") +
                                         QString::number(m_registro->storeNumber)));
    const QString dirLocal = fila.value(QStringLiteral("dir_local"));
    // Also the way out when the store has no row, since the query then gives an empty block. Both
    // send flags keep their values in that case.
    if (dirLocal.isEmpty())
        return;
    // 2.
    QString bloque =
        linea(QStringLiteral("Netdir"), QString::fromStdString(m_registro->storesFolder));
    bloque += lineaHandle();
    // Not cleared here, because step 5 still needs it for IniciaTienda=1. The prices flag has no
    // later reader among the steps, so it is used up here, before the call, and a failed build
    // does not carry it into the next run.
    if (m_enviaTodo)
        bloque += QStringLiteral("EnviarTodo=1\r\n");
    if (m_soloPrecios) {
        bloque += QStringLiteral("EnviarPrecios=1\r\n");
        m_soloPrecios = false;
    }
    // Read before the package is built; step 5 sends this value as busqModif.
    m_mov = fila.value(QStringLiteral("mov"));
    // 3.
    const int r = m_libreria.ArmarPaquete(
        dirLocal, QString::fromStdString(m_registro->programFolder), bloque);
    if (r == WS_FALLA)
        falla(bloque.isEmpty() ? QStringLiteral("Error: al armar el paquete") : bloque);
    // Success is an empty block, so text counts as a failure even when the return code is not
    // WS_FALLA.
    if (!bloque.isEmpty())
        falla(bloque);
}

// Step 5: the package to the web store.
void TFrmWebSync::TransmitePaquete() {
    // 1.
    const QString base =
        sa::win::withTrailingSlashQ(QString::fromStdString(m_registro->programFolder));
    const QString tienda = carpetaTienda();
    // Read again here so that the values step 1 stored in this same run, SERVIDOR among them, are
    // the ones sent.
    const QVariantMap fila = leeFila(QStringLiteral("TrPq"));
    if (fila.isEmpty())
        return;
    const auto v = [&](const char* campo) { return fila.value(QLatin1String(campo)).toString(); };
    // 2.
    QString bloque =
        linea(QStringLiteral("NetDir"), QString::fromStdString(m_registro->storesFolder));
    bloque += lineaHandle();
    bloque += linea(QStringLiteral("BUSQXPROD"), v("BUSQXPROD"));
    bloque += linea(QStringLiteral("BUSQXCATEG"), v("BUSQXGIRO"));
    bloque += linea(QStringLiteral("busqModif"), m_mov);
    bloque += linea(QStringLiteral("dir_local"), tienda);
    // Last use of the flag in the steps. It is cleared before the call, but an empty row above
    // returns with it still set.
    if (m_enviaTodo) {
        bloque += QStringLiteral("IniciaTienda=1\r\n");
        m_enviaTodo = false;
    }
    if (!m_contrasena.contrasenaNueva.isEmpty())
        bloque += linea(QStringLiteral("contrasena_nueva"), m_contrasena.contrasenaNueva);
    // 3.
    if (m_conectoEnCorrida) {
        // Added only in the run whose step 1 connected. The affiliate's block includes the
        // password, so from here on the request must not be logged.
        bloque += QStringLiteral("EnviaCorreo=1\r\n");
        bloque += bloqueAfiliado(fila);
        // Both lines take SERVIDOR, which step 1 writes as server plus virtual folder; servcomm
        // below is the server alone.
        bloque += linea(QStringLiteral("ip_destino"), v("SERVIDOR"));
        bloque += linea(QStringLiteral("servidor"), v("SERVIDOR"));
        bloque += linea(QStringLiteral("nom_tienda"), v("NOMBRE_TIENDA"));
        bloque += linea(QStringLiteral("num_empresa_varo"), v("NUM_EMPRESA"));
        bloque += linea(QStringLiteral("desc_tienda"), v("DESCRIP_LAR"));
        bloque += linea(QStringLiteral("cve_moneda"), v("CVE_MONEDA"));
        bloque += linea(QStringLiteral("ver_in_categs"), verdadero(v("BUSQXGIRO")) ? "1" : "0");
        bloque += linea(QStringLiteral("ver_in_prods"), verdadero(v("BUSQXPROD")) ? "1" : "0");
        bloque += linea(QStringLiteral("cve_vendedor"), v("CVE_VENDEDOR"));
        bloque += linea(QStringLiteral("servcomm"), v("SERVCOMM"));
    }
    // 4.
    const int r = m_libreria.TransmitirPaquete(v("CVE_ASOCIADO"), m_contrasena.contrasena,
                                               v("SERVCOMM"), v("PUERTO"), base, bloque);
    if (r == WS_FALLA)
        falla(QStringLiteral("Error: al transmitir la información\r\n") + bloque);
    // 5.
    const Bloque respuesta = Bloque::parse(bloque);
    // Handled before the error: throwing first would lose a password that the web store has
    // already given back.
    const QString nueva = respuesta.value(QStringLiteral("contrasena_nueva"));
    if (!nueva.isEmpty())
        guardaContrasenaNueva(QStringLiteral("TrPq"), nueva);
    // The call can succeed and still bring an error in its reply, so the return code alone does
    // not settle the step.
    const QString error = respuesta.value(QStringLiteral("error"));
    if (!error.isEmpty())
        falla(m_conectoEnProceso ? kPrefijoPaginaCreada + error : error);
}

// The templates of the web store into the store folder.
void TFrmWebSync::PidePlantillas() {
    // Not one of the numbered steps: it uses the password and store record already held, and does
    // nothing when the store has no row.
    const QVariantMap fila = leeFila(QStringLiteral("Plantillas"));
    if (fila.isEmpty())
        return;
    const auto v = [&](const char* campo) { return fila.value(QLatin1String(campo)).toString(); };
    QString bloque =
        linea(QStringLiteral("NetDir"), QString::fromStdString(m_registro->storesFolder));
    bloque += linea(QStringLiteral("DirLocal"), carpetaTienda());
    const int r = m_libreria.PedirPlantillas(v("CVE_ASOCIADO"), m_contrasena.contrasena,
                                             v("SERVCOMM"), v("PUERTO"), v("DIR_LOCAL"), bloque);
    if (r == WS_FALLA)
        falla(QStringLiteral("Error: al traer las plantillas de la tienda virtual") + bloque);
    // As in step 4, text left in the block is a failure whatever the return code.
    if (!bloque.isEmpty())
        falla(bloque);
}

}  // namespace sa::websync
