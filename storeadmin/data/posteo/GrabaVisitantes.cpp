/*
 * Writes one web visitor into the ERP as a customer and then into the store's CLIENTES. The
 * visitor row is locked first and its fields are laid into a fixed-width record; a mark left by an
 * earlier attempt leads to a search of the ERP, and a key is chosen and the record written when
 * there is nothing to adopt. The ERP write sits between two commits on the store database: the
 * mark before it, the store's own rows with the mark's removal after it. That order is what makes
 * a posting repeatable.
 */
#include "posteo/GrabaVisitantes.h"

#include <cstring>
#include <optional>

#include "changelog/MBitacora.h"
#include "fonetico/ClavesFoneticas.h"
#include "interfaz/Interfaz.h"
#include "messages/MessageService.h"
#include "posteo/DatosTienda.h"
#include "posteo/PosteosVaro.h"
#include "posteo/RegistrosVaro.h"
#include "tabledb/TableDb.h"
#include "win/Cp1252.h"

namespace sa::storeadmin {

using sa::tabledb::Table;
namespace ui = sa::ui;

namespace {

// Gives the visitor row's lock back at the end: posted when it was changed, else
// left as it was.
struct LiberaVisitante {
    Table& visitantes;
    // Acts on early returns and exceptions; after the final post the row is no longer in Edit and
    // there is nothing to cancel. It can run while another exception unwinds, so a failing cancel
    // must not leave the destructor.
    ~LiberaVisitante() {
        try {
            if (visitantes.state() == sa::tabledb::TableState::Edit)
                visitantes.cancel();
        } catch (...) {
        }
    }
};

// The fields of the customer record that the posting fills from the visitor, as
// (offset, width); the ERP keeps them as given.
constexpr std::pair<int, int> kCamposDelVisitante[] = {
    {6, 60},  {66, 15},  {81, 40},  {121, 30}, {151, 5},  {156, 25},
    {225, 5}, {272, 20}, {292, 25}, {317, 60}, {401, 75},
};

// The ERP customer an earlier attempt of this posting wrote: the one under the key
// that attempt recorded before its write (`clave`; blank when the ERP numbered it,
// then any key), carrying every field the posting fills from this visitor. Another
// visitor with the same name and e-mail, of this store or of another on the same ERP
// company, was written under another key or with other data: it is never taken. A
// read that fails throws.
std::optional<std::string> buscaClienteEnVaro(TInterfaz& erp, const ClienteVaro& c,
                                              const std::string& clave) {
    // Trims the two ends and keeps inner blanks, so "W   7" stays whole. The mark gives its key
    // back trimmed while the record pads it to 5 bytes, so both sides are trimmed before they are
    // compared.
    auto sinBlancos = [](std::string_view t) {
        const auto i = t.find_first_not_of(' ');
        return i == std::string_view::npos ? std::string_view()
                                           : t.substr(i, t.find_last_not_of(' ') - i + 1);
    };
    std::optional<std::string> encontrada;
    erp.setArchivo(3);
    if (erp.AbreArchivo()) {
        erp.Primero();
        do {
            const char* r = erp.LeeRegistro();
            if (r == nullptr)
                break;
            // In a do-while, continue goes to the condition, so Siguiente still moves to the next
            // record.
            if (!clave.empty() && sinBlancos(std::string_view(r, 5)) != sinBlancos(clave))
                continue;
            bool igual = true;
            // The bytes are compared padding included, which works because c was filled through
            // the same field functions. The key is not among these fields: c's key is still blank
            // when the search runs.
            for (const auto& [desde, ancho] : kCamposDelVisitante)
                igual = igual && std::memcmp(r + desde, c.data() + desde,
                                             static_cast<std::size_t>(ancho)) == 0;
            if (igual) {
                encontrada = sa::win::cp1252::toUtf8(std::string_view(r, 5));
                break;
            }
        } while (erp.Siguiente());
    }
    erp.CierraArchivo();
    return encontrada;
}

}  // namespace

int GrabaVisitanteVaro(short empresa, const QString& dirExeVaro, const QString& dirBdVaro,
                       int /*sinUso*/, const QString& visitante, Table& visitantes, Table& clientes,
                       const std::function<void()>& mismaTransaccion) {
    // The caller may hand the table over open or closed.
    if (!visitantes.isOpen())
        visitantes.open();
    if (!visitantes.locate(QStringLiteral("CVE_VISITANTE"), {visitante}))
        return -1;
    try {
        visitantes.edit();
    } catch (const sa::tabledb::RecordLockedError&) {
        throw EUsuarioRed(posteo::kRegistroBloqueado);
    }
    // Declared only once edit() has succeeded, so a row that another station holds is never
    // cancelled from here.
    LiberaVisitante libera{visitantes};
    auto v = [&](const char* campo) { return visitantes.field(QLatin1String(campo)); };
    // Tested under the lock, so no other station can link the visitor between this test and the
    // post below.
    if (!v("CVE_CLIENTE").asString().trimmed().isEmpty())
        throw EUsuarioRed(posteo::kVisitanteYaGrabado);

    ClienteVaro c;
    IniciaClienteVaro(c);
    // r points into c: the key placed through r further down is part of the record that
    // GrabaClienteVaro receives.
    char* r = c.data();
    r[5] = 'A';
    auto texto = [&](const char* campo) { return v(campo).asString().toStdString(); };
    campo::Texto(r, 6, 60, texto("NOMBRE"));
    campo::Texto(r, 66, 15, texto("RFC"));
    campo::Texto(r, 81, 40, texto("DIRECCION"));
    campo::Texto(r, 272, 20, texto("COLONIA"));
    campo::Texto(r, 121, 30, texto("POBLACION"));
    campo::Texto(r, 151, 5, texto("CP"));
    campo::Texto(r, 156, 25, texto("TELEFONO"));
    campo::Texto(r, 292, 25, texto("FAX"));
    campo::TextoDerecha(r, 235, 5, texto("CVE_VEND"));
    campo::Texto(r, 317, 60, texto("EMAIL"));
    // TELEFONO goes into the record twice, cut to 25 bytes at offset 156 and to 75 here.
    campo::Texto(r, 401, 75, texto("TELEFONO"));
    campo::Texto(r, 225, 5, posteo::kClasificacionWeb);
    r[545] = 'N';

    // GrabaClienteVaro asks for the connection again with the same company and folders. They must
    // stay the same, since erp.UltimoError() below has to refer to the connection that did the
    // write.
    TInterfaz& erp = AseguraInterfaz(empresa, dirExeVaro.toStdString(), dirBdVaro.toStdString());
    const bool clientesErp = erp.ClientesSecuenciales();

    sa::tabledb::Database& tienda = visitantes.database();
    // The inner block closes CONFIGURACION before the posting goes on; without a row in it the
    // flag stays false.
    bool secClientes = false;
    {
        Table configuracion(tienda, QStringLiteral("CONFIGURACION"));
        configuracion.open();
        if (configuracion.first())
            secClientes = configuracion.field(QStringLiteral("SEC_CLIENTES")).asBoolean();
    }

    TPosteosVaro marca(tienda, QString::fromLatin1(posteo::kVisitante), visitante);
    std::optional<std::string> clave;
    // When a customer is adopted the mark stays until Termina removes it with the store's result,
    // so a second failure can still be repeated. When none is found the mark goes, and the posting
    // starts afresh.
    if (const std::optional<PosteoPendiente> pendiente = marca.Pendiente()) {
        clave = buscaClienteEnVaro(erp, c, pendiente->documento.toStdString());
        if (!clave)
            marca.Descarta();
    }
    if (!clave) {
        // The ERP chooses the key only when both flags are set. With the store's flag alone the
        // user is asked, and declining returns before any mark exists; without the store's flag
        // the posting's own key is used.
        bool propia = true;
        if (secClientes) {
            if (clientesErp) {
                propia = false;
            } else {
                const QString pregunta =
                    QStringLiteral(
                        "El cliente no fue grabado. Verifique que los clientes en TOLVANE-VARO "
                        "estén configurados de manera secuencial,") +
                    QStringLiteral("\n\r") +
                    QStringLiteral(
                        "en el menú Utilerías\\Configuración\\Clientes y "
                        "CxC\\Generales\\Clientes.") +
                    QStringLiteral("\n\r") +
                    QStringLiteral(
                        " ¿Desea que se grabe con el secuencial de Mercalo Comercio Electrónico?");
                if (ui::ask(pregunta, ui::buttons::YesNo, ui::captions::Information) !=
                    ui::Answer::Yes)
                    return -1;
            }
        }
        const std::string claveVisitante = visitante.toStdString();
        try {
            if (!propia) {
                // The mark carries no key here, so a repeated posting compares the contents under
                // any key.
                marca.Inicia();
                campo::TextoDerecha(r, 0, 5, claveVisitante);
                if (AntesDeEscrituraErp())
                    AntesDeEscrituraErp()();
                clave = GrabaClienteVaro(empresa, dirExeVaro.toStdString(), dirBdVaro.toStdString(),
                                         c, 0);
            } else {
                // The key read as a number; a key that is not one ("V0001") reads as 0,
                // which keeps the visitor's own key, and counts on from there when the
                // ERP has it already.
                bool esNumero = false;
                long long n = visitante.trimmed().toLongLong(&esNumero);
                if (!esNumero)
                    n = 0;
                // Inicia creates the row once and Anota then updates it for each further key,
                // since Anota needs a row already begun.
                bool marcado = false;
                for (;;) {
                    std::string k;
                    if (n >= 1 && n <= 9999) {
                        // The number is padded with blanks, not zeros: visitor 7 gives "W   7" and
                        // 1234 gives "W1234".
                        k = "W" + campo::Derecha(std::to_string(n), 4);
                    } else if (n >= 10000 && n <= 99999) {
                        ui::showInformation(
                            QStringLiteral(
                                "La clave que será grabada en TOLVANE-VARO no tendrá el caracter "
                                "\"W\" al inicio de la misma, debido a que la cantidad que "
                                "representa la clave necesita usar un dígito más. La clave con "
                                "que se grabará será: ") +
                            QString::number(n));
                        k = campo::Derecha(std::to_string(n), 5);
                    } else {
                        k = campo::Derecha(claveVisitante, 5);
                    }
                    campo::Texto(r, 0, 5, k);
                    // The key is recorded before the write: a repeated posting adopts
                    // only a customer under it.
                    const QString anotada =
                        QString::fromStdString(sa::win::cp1252::toUtf8(std::string_view(r, 5)));
                    if (!marcado) {
                        marca.Inicia(anotada);
                        marcado = true;
                    } else {
                        marca.Anota(anotada);
                    }
                    try {
                        if (AntesDeEscrituraErp())
                            AntesDeEscrituraErp()();
                        clave = GrabaClienteVaro(empresa, dirExeVaro.toStdString(),
                                                 dirBdVaro.toStdString(), c, 1);
                        break;
                    } catch (const InterfazError&) {
                        // Only a duplicate key stays in the loop; another refusal goes to the
                        // outer catch, which drops the mark.
                        if (erp.UltimoError() != ERPLINK_ERR_DUPLICATE_KEY)
                            throw;
                    }
                    // From 9999 the next key changes form: "W9999" is followed by "10000", and the
                    // notice is shown.
                    ++n;
                }
            }
        } catch (...) {
            // An error that reaches this point leaves no mark; one left behind means that the
            // station stopped or that the store's side failed after the write. The store's
            // transaction is not open yet, so Descarta can use its own.
            marca.Descarta();
            throw;
        }
        // Skipped when an earlier customer was adopted, as nothing was written this time.
        if (TrasEscrituraErp())
            TrasEscrituraErp()();
    }

    // The customer, its keys and log entry, the visitor's change and the mark, together.
    const QString cliente = QString::fromStdString(*clave);
    // Declared after libera, so on an exception the transaction ends first and the visitor's lock
    // is given back afterwards.
    sa::tabledb::Transaction tx(tienda);
    if (!clientes.isOpen())
        clientes.open();
    clientes.append();
    clientes.setValue(QStringLiteral("CVE_CLIENTE"), cliente);
    // Copied while the visitor still has its login; CVE_ACCESO and CONTRASENA are cleared further
    // down, so this loop must come first.
    for (const char* campo :
         {"NOMBRE", "RFC", "DIRECCION", "COLONIA", "POBLACION", "CP", "TELEFONO", "FAX", "EMAIL",
          "CVE_ACCESO", "CONTRASENA", "DESCUENTO", "OBSERVACIONES", "CVE_ESTADO", "CVE_PAIS",
          "CVE_NIVEL1", "CVE_NIVEL2", "CVE_NIVEL3", "CVE_VEND"})
        clientes.setValue(QLatin1String(campo), v(campo).value());
    clientes.setValue(QStringLiteral("CLASIFICACION"),
                      QString::fromLatin1(posteo::kClasificacionWeb));
    clientes.setValue(QStringLiteral("CVE_ANTERIOR"), visitante);
    clientes.field(QStringLiteral("CREDITO")).setBoolean(false);
    clientes.field(QStringLiteral("SUSPENDIDO")).setBoolean(false);
    clientes.post();
    {
        TablaFoneticaAbierta fonetica(clientes, static_cast<int>(TipoFonetica::Clientes));
        AgregaClavesFoneticas(v("NOMBRE").asString(), cliente);
    }
    sa::changelog::TdtmBitacora bitacora(tienda);
    Table bclientes(tienda, QStringLiteral("BCLIENTES"));
    bclientes.open();
    bitacora.ConsolidaMovimiento(bclientes, cliente, sa::changelog::Movimiento::Alta);
    v("CVE_ACCESO").setString(QString());
    v("CONTRASENA").setString(QString());
    v("CVE_CLIENTE").setString(cliente);
    visitantes.post();
    // Runs before the commit, so an exception from the caller's changes also undoes the customer
    // and the visitor's link.
    if (mismaTransaccion)
        mismaTransaccion();
    // Termina opens no transaction of its own; the mark disappears only if the commit below
    // succeeds.
    marca.Termina();
    tx.commit();
    return 0;
}

}  // namespace sa::storeadmin
