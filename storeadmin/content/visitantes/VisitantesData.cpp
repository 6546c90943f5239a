/*
 * Reads and changes the store's visitors through table cursors that are opened on first use and
 * then shared by the methods. One method can meet the filter or position another left, so filters
 * are cleared and data refreshed before searching. Deletion goes from Elimina, which asks and
 * reports, to eliminaUno, which does one visitor in one transaction. Writing to the ERP goes from
 * GrabaEnVaro to GrabaVisitanteVaro, which receives entregaPedidos as its callback. Failures
 * travel up as exceptions and become message boxes in Elimina and GrabaEnVaro.
 */
#include "visitantes/VisitantesData.h"

#include "accesoweb/AccesoWeb.h"
#include "changelog/MBitacora.h"
#include "error/Error.h"
#include "messages/MessageService.h"
#include "posteo/DatosTienda.h"
#include "posteo/GrabaVisitantes.h"
#include "tabledb/TableDb.h"

namespace sa::storeadmin {

using sa::tabledb::Condition;
using sa::tabledb::Table;
namespace ui = sa::ui;

namespace {

QString texto(Table& t, const char* campo) {
    return t.field(QLatin1String(campo)).asString();
}

}  // namespace

// With two levels, keys Z1, Z2, Z3 and the texts Norte and Centro for the first two, the result is
// "Norte-Centro" and Z3 is not looked at. If ZONAS lacks Z1, primero is still true at Z2 and the
// result is "Centro", without a leading dash. When no key is found the result is empty.
QString ZonaCalculada(Table& zonas, int niveles, const QString claves[3]) {
    QString r;
    bool primero = true;
    // The second bound protects the three-element array from a larger number of levels in the
    // store's row.
    for (int i = 0; i < niveles && i < 3; ++i) {
        if (claves[i].isEmpty() || !zonas.findKey({claves[i]}))
            continue;
        const QString t = texto(zonas, "TEXTO");
        if (i == 0 || primero)
            r = t;
        else
            r += u'-' + t;
        primero = false;
    }
    return r;
}

VisitantesData::VisitantesData(sa::tabledb::Database& registro, sa::tabledb::Database& tienda,
                               int numTienda)
    : m_registro(registro), m_tienda(tienda), m_numTienda(numTienda) {}

VisitantesData::~VisitantesData() = default;

// Answers an open table, creating it the first time its name is asked for. The tables are held by
// unique_ptr, so references given out earlier stay valid when m_tablas grows: GrabaEnVaro keeps v
// and c while entregaPedidos asks for PEDIDOS.
Table& VisitantesData::tabla(const char* nombre) {
    const QString n = QLatin1String(nombre);
    for (auto& [clave, t] : m_tablas)
        if (clave == n) {
            // An entry can be here without being open, for example when its first open() raised an
            // error after it was added; this tries again.
            if (!t->isOpen())
                t->open();
            return *t;
        }
    sa::tabledb::Database& bd = n == QLatin1String("TIENDAS") ? m_registro : m_tienda;
    m_tablas.emplace_back(n, std::make_unique<Table>(bd, n));
    Table& t = *m_tablas.back().second;
    t.open();
    return t;
}

// A missing store row and an empty field both give 0, and ZonaCalculada then leaves the zones
// blank.
int VisitantesData::NumNiveles() {
    Table& t = tabla("TIENDAS");
    t.refresh();
    if (!t.findKey({m_numTienda}))
        return 0;
    sa::tabledb::Field f = t.field(QStringLiteral("NUM_NIVELES"));
    return f.isNull() ? 0 : static_cast<int>(f.asInteger());
}

std::vector<FilaVisitante> VisitantesData::Lista() {
    const int niveles = NumNiveles();
    Table& z = tabla("ZONAS");
    z.refresh();
    Table& v = tabla("VISITANTES");
    v.clearFilter();
    v.refresh();
    std::vector<FilaVisitante> filas;
    for (bool hay = v.first(); hay; hay = v.next()) {
        FilaVisitante f;
        f.clave = texto(v, "CVE_VISITANTE");
        f.nombre = texto(v, "NOMBRE");
        f.cveCliente = texto(v, "CVE_CLIENTE");
        f.correo = texto(v, "EMAIL");
        f.direccion = texto(v, "DIRECCION");
        f.poblacion = texto(v, "POBLACION");
        f.cp = texto(v, "CP");
        f.fechaRegistro = v.field(QStringLiteral("FECHA_REGISTRO")).asDate();
        f.accesos = static_cast<int>(v.field(QStringLiteral("ACCESOS")).asInteger());
        const QString claves[3] = {texto(v, "CVE_NIVEL1_E"), texto(v, "CVE_NIVEL2_E"),
                                   texto(v, "CVE_NIVEL3_E")};
        f.zona = ZonaCalculada(z, niveles, claves);
        filas.push_back(std::move(f));
    }
    return filas;
}

// An order of any status counts, not just a pending one. The refresh lets orders entered at other
// stations be seen.
bool VisitantesData::TienePedidos(const QString& visitante) {
    Table& p = tabla("PEDIDOS");
    p.clearFilter();
    p.refresh();
    return p.locate(QStringLiteral("CVE_VISITANTE"), {visitante});
}

void VisitantesData::eliminaUno(const QString& visitante) {
    changelog::TdtmBitacora bitacora(m_tienda);
    bitacora.tblVisitante().open();
    Table& fon = tabla("VISFON");
    Table& v = tabla("VISITANTES");
    sa::tabledb::Transaction tx(m_tienda);
    // The phonetic keys go first: a key left locked after its tries ends this
    // visitor's deletion (the transaction takes back what was done) instead of
    // waiting for it.
    fon.setFilter(Condition::equal(QStringLiteral("CVE_VISITANTE"), visitante));
    try {
        // Each deletion takes its row out of the filtered set, so first() reaches the next one and
        // answers false when none is left.
        while (fon.first())
            Reintenta([&] { fon.deleteRecord(); }, accesoweb::kIntentosBorrar,
                      accesoweb::kNoSePudoBorrar);
    } catch (...) {
        // The cursor outlives this call, so the filter must come off on the failing path too, or
        // later uses would see one visitor's keys.
        fon.clearFilter();
        throw;
    }
    fon.clearFilter();
    v.clearFilter();
    bool borrado = false;
    Reintenta(
        [&] {
            // Refresh and search belong to the retried step, so each try starts from the table's
            // present state. A row not found is no error: borrado stays false and the retries end.
            v.refresh();
            if (v.findKey({visitante})) {
                v.deleteRecord();
                borrado = true;
            }
        },
        accesoweb::kIntentosBorrar, accesoweb::kNoSePudoBorrar);
    // Returning without commit also takes back the VISFON deletions made above.
    if (!borrado)
        return;  // gone already: another station deleted and logged it
    bitacora.RegistraVisitante(visitante, '-');
    tx.commit();
}

// Each visitor has its own transaction, so Cancel or an error leaves the earlier deletions in
// place. After an error the loop goes on with the next visitor.
int VisitantesData::Elimina(const QList<QPair<QString, QString>>& lista) {
    int borrados = 0;
    bool todos = false;
    for (const auto& [clave, nombre] : lista) {
        if (!todos) {
            const ui::Answer a =
                ui::ask(QStringLiteral("¿Borrar el visitante %1 %2?").arg(clave, nombre),
                        ui::buttons::YesNoCancelYesToAll);
            if (a == ui::Answer::Cancel)
                break;
            if (a == ui::Answer::No)
                continue;
            // From here on neither the question nor the notice about orders appears: visitors with
            // orders are passed over silently, while errors still show their box.
            if (a == ui::Answer::YesToAll)
                todos = true;
        }
        try {
            if (TienePedidos(clave)) {
                if (!todos)
                    ui::showInformation(QString::fromUtf8(visitantes::kTienePedidos));
                continue;
            }
            eliminaUno(clave);
            ++borrados;
        } catch (const sa::UserError& e) {
            ui::showError(QString::fromUtf8(e.what()));
        } catch (const std::exception& e) {
            qWarning("Visitante %s sin borrar: %s", qUtf8Printable(clave), e.what());
            ui::showError(QString::fromUtf8(accesoweb::kNoSePudoBorrar));
        }
    }
    tabla("VISITANTES").refresh();
    return borrados;
}

// The visitor's pending orders go to the customer made from it, and the orders of
// that customer lose the visitor key; the other orders stay with the visitor. Every
// order changed and the visitor are logged with the changes, inside the posting's
// transaction (GrabaVisitanteVaro), so that all of it stands or none.
void VisitantesData::entregaPedidos(const QString& visitante) {
    changelog::TdtmBitacora bitacora(m_tienda);
    bitacora.tblVisitante().open();
    bitacora.tblPedido().open();
    Table& c = tabla("CLIENTES");
    c.clearFilter();
    c.refresh();
    Table& p = tabla("PEDIDOS");
    p.clearFilter();
    p.refresh();
    sa::tabledb::Transaction tx(m_tienda);
    // The customer carries in CVE_ANTERIOR the key of the visitor it was made from, which is how
    // its own key is found. Without such a customer the orders stay as they are, but the visitor
    // is still logged.
    if (c.locate(QStringLiteral("CVE_ANTERIOR"), {visitante})) {
        const QString cliente = texto(c, "CVE_CLIENTE");
        // The keys are collected before anything changes, because cambia moves this same cursor
        // and would upset the loop reading it.
        QStringList pendientes;
        p.setFilter(Condition::equal(QStringLiteral("CVE_VISITANTE"), visitante) &&
                    Condition::equal(QStringLiteral("CVE_ESTATUS"), visitantes::kEstatusPendiente));
        for (bool hay = p.first(); hay; hay = p.next())
            pendientes << texto(p, "CVE_PEDIDO");
        p.clearFilter();
        // Changes one field of one order and logs it; an order that no longer exists is skipped
        // without a log entry.
        auto cambia = [&](const QString& pedido, const char* campo, const QString& valor) {
            if (!p.findKey({pedido}))
                return;
            try {
                p.edit();
            } catch (const sa::tabledb::Error&) {
                // Raised as a UserError so that GrabaEnVaro adds this text to its box.
                throw sa::UserError(accesoweb::kNoSePudoGrabar);
            }
            p.setValue(QLatin1String(campo), valor);
            try {
                Reintenta([&] { p.post(); }, accesoweb::kIntentosGrabar,
                          accesoweb::kNoSePudoGrabar);
            } catch (...) {
                // Ends the edit so the shared cursor is not left in it; the error then goes up and
                // tx is not committed.
                p.cancel();
                throw;
            }
            bitacora.RegistraPedido(pedido, '*');
        };
        for (const QString& pedido : pendientes)
            cambia(pedido, "CVE_CLIENTE", cliente);
        // This second pass goes by customer, so it takes in the orders changed just above and also
        // older ones of that customer that still have a visitor key. A pending order is therefore
        // changed twice, first gaining CVE_CLIENTE and then losing CVE_VISITANTE, and gets a '*'
        // entry each time.
        QStringList delCliente;
        p.setFilter(Condition::equal(QStringLiteral("CVE_CLIENTE"), cliente) &&
                    Condition::isNotEmpty(QStringLiteral("CVE_VISITANTE")));
        for (bool hay = p.first(); hay; hay = p.next())
            delCliente << texto(p, "CVE_PEDIDO");
        p.clearFilter();
        for (const QString& pedido : delCliente)
            cambia(pedido, "CVE_VISITANTE", QString());
    }
    // The visitor is logged with the same '-' that eliminaUno writes for a deletion. Whatever goes
    // wrong is replaced by a UserError, so the user reads that the log failed.
    try {
        bitacora.RegistraVisitante(visitante, '-');
    } catch (const std::exception&) {
        throw sa::UserError(visitantes::kErrorBitacora);
    }
    tx.commit();
}

bool VisitantesData::GrabaEnVaro(const QString& visitante, bool desdeDetalle) {
    Table& conf = tabla("CONFIGURACION");
    conf.refresh();
    // With no CONFIGURACION row, or CONFIRMARVISI false, the posting starts without a question. An
    // answer other than Yes ends here, with no further box.
    if (conf.first() && conf.field(QStringLiteral("CONFIRMARVISI")).asBoolean() &&
        ui::ask(QString::fromUtf8(visitantes::kPregunta)) != ui::Answer::Yes)
        return false;
    try {
        Table& tiendas = tabla("TIENDAS");
        tiendas.refresh();
        const TiendaVaro t = LeeTiendaVaro(tiendas, m_numTienda);
        Table& v = tabla("VISITANTES");
        Table& c = tabla("CLIENTES");
        v.clearFilter();
        c.clearFilter();
        // The customer, the visitor's change, its orders' hand-over and its log entry
        // are written together: a visitor is never left written without its orders.
        const int r = GrabaVisitanteVaro(t.empresa, QString::fromStdString(t.dirExeVaro),
                                         QString::fromStdString(t.dirBdVaro), m_numTienda,
                                         visitante, v, c, [&] { entregaPedidos(visitante); });
        // A result other than 0 becomes an exception so that it leaves by the same path as other
        // failures: output, box, refresh and false.
        if (r != 0)
            throw PosteoError("the visitor was not written");
        QString aviso = QString::fromUtf8(visitantes::kFacturados);
        if (desdeDetalle)
            aviso += u'.';
        ui::showInformation(aviso);
        tabla("PEDIDOS").refresh();
        v.refresh();
        ui::showInformation(QString::fromUtf8(visitantes::kGrabado));
        return true;
    } catch (const std::exception& e) {
        // The box says the visitor stays a visitor, and why when the reason is the
        // system's own text (a locked or already written visitor, the ERP's refusal, no
        // connection); any other failure's text goes to the program's error output.
        qWarning("Visitante %s sin grabar: %s", qUtf8Printable(visitante), e.what());
        // This local string hides the helper texto() until the end of the block.
        QString texto = QString::fromUtf8(visitantes::kNoSeGrabo);
        if (dynamic_cast<const sa::UserError*>(&e))
            texto += QStringLiteral("\n\r") + QString::fromUtf8(e.what());
        ui::showError(texto);
        tabla("VISITANTES").refresh();
        return false;
    }
}

QString VisitantesData::CorreoTienda() {
    Table& t = tabla("TIENDAS");
    t.refresh();
    // A missing store row and an address made of blanks both come out empty, so the caller has one
    // case to test.
    return t.findKey({m_numTienda}) ? texto(t, "CORREO").trimmed() : QString();
}

// Empty when CONFIGURACION has no row. Unlike the address, the body is handed over untrimmed.
QString VisitantesData::CuerpoCorreo() {
    Table& conf = tabla("CONFIGURACION");
    conf.refresh();
    return conf.first() ? texto(conf, "CORREO_CPO") : QString();
}

}  // namespace sa::storeadmin
