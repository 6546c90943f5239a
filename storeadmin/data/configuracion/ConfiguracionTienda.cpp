/*
 * Reads one store's settings into an AjustesTienda and saves them again. Lee and Graba both work
 * on the current row of the shared m_tiendas, which the caller keeps positioned on the store.
 * Graba sets that row's fields and hands over to grabaBaseTienda, which posts the row inside the
 * store database's transaction. A copy of the old row travels along, so that devuelveFila can
 * restore it if the commit fails. The flags and Tienda.ini follow only once both databases are
 * saved.
 */
#include "configuracion/ConfiguracionTienda.h"

#include "configuracion/CfgModulo.h"
#include "settings/StoreAdminRegistry.h"
#include "settings/TiendaIni.h"
#include "tabledb/TableDb.h"

namespace sa::storeadmin {

using tabledb::Table;

namespace {

const QString kConfiguracion = QStringLiteral("CONFIGURACION");

bool booleano(Table& t, const char* campo) {
    return t.field(QString::fromLatin1(campo)).asBoolean();
}

QString texto(Table& t, const char* campo) {
    return t.field(QString::fromLatin1(campo)).asString();
}

}  // namespace

// The message shown depends only on the part; the words of the caught error travel separately as
// detail.
ConfiguracionError::ConfiguracionError(Parte parte, const QString& detalle)
    : sa::UserError(Texto(parte).toStdString(), std::nullopt, detalle.toStdString()),
      m_parte(parte) {}

QString ConfiguracionError::Texto(Parte parte) {
    switch (parte) {
        case Parte::BaseTienda:
            return QStringLiteral(
                "No se pudo grabar la configuración en la base de datos de la tienda.\r\n"
                "No se grabó ningún cambio.");
        case Parte::RegistroTienda:
            return QStringLiteral(
                "No se grabó ningún cambio: no se pudo grabar el registro de la tienda, que "
                "puede estar en uso por otro usuario en la red.");
        case Parte::Banderas:
            return QStringLiteral(
                "Se grabó la configuración de la tienda, pero no se pudo grabar la opción de "
                "mostrar los iconos en la barra de tareas.");
        case Parte::TiendaIni:
            return QStringLiteral(
                "Se grabó la configuración de la tienda, pero no se pudo grabar el archivo "
                "Tienda.ini.");
    }
    // Reached only by a value outside the enumeration.
    return {};
}

ConfiguracionTienda::ConfiguracionTienda(Table& tiendas, tabledb::Database& tienda,
                                         QString carpetaTienda)
    : m_tiendas(tiendas), m_tienda(tienda), m_carpetaTienda(std::move(carpetaTienda)) {}

AjustesTienda ConfiguracionTienda::Lee() const {
    AjustesTienda a;
    // Lee is const but may still use the table, because the member is a reference.
    Table& t = m_tiendas;
    a.cveGiro = texto(t, "CVE_GIRO");
    a.busqXProd = booleano(t, "BUSQXPROD");
    a.busqXGiro = booleano(t, "BUSQXGIRO");
    a.venderSinExistencias = booleano(t, "VENDER_SINEXISTENCIAS");
    // Trimmed as in the save, so a key made only of spaces reads as no seller.
    a.cveVendedor = texto(t, "CVE_VENDEDOR").trimmed();
    a.secPedidos = booleano(t, "SEC_PEDIDOS");
    a.venPedCli = booleano(t, "VENPEDCLI");
    a.venPedVis = booleano(t, "VENPEDVIS");
    a.tiendaEnPed = booleano(t, "TIENDAENPED");
    a.soloClientes = booleano(t, "SOLO_CLIENTES");
    a.envPoliticas = booleano(t, "ENV_POLITICAS");

    Table c(m_tienda, kConfiguracion);
    c.open();
    // Without a CONFIGURACION row the defaults of AjustesTienda stand: cobraVentas true, the other
    // flags false, the texts empty and the warehouse 0.
    if (c.first()) {
        a.cobraVentas = booleano(c, "COBRA_VENTAS");
        a.cobraVaro = booleano(c, "COBRA_VARO");
        a.secClientes = booleano(c, "SEC_CLIENTES");
        a.confirmarVisi = booleano(c, "CONFIRMARVISI");
        a.correoClientes = texto(c, "CORREO_CPO");
        a.correoPedidos = texto(c, "CORREOPEDIDOS");
        a.correoVendedores = texto(c, "CORREOVENDEDORES");
        a.cveAdministrador = texto(c, "CVE_ADMINISTRADOR");
        a.numAlmacen = static_cast<int>(c.field(QStringLiteral("NUMALMACEN")).asInteger());
        a.cobraMural = booleano(c, "COBRA_MURAL");
    }

    TiendaIni ini(m_carpetaTienda);
    a.asignarObservaciones = ini.AsignarObservaciones(false);
    a.prioridad = ini.Prioridad();
    a.transmiteTodo = ini.TransmiteTodo();
    a.grabaClientesAutomatico = ini.GrabaClientesAutomatico();

    // LeeGrabaBandera both reads and writes a flag, depending on the mode. When Graba writes, the
    // third argument carries the value to save.
    a.iconoErpSync = LeeGrabaBandera(QString::fromLatin1(kBanderaErpSync), kModoLee, false);
    a.iconoWebSync = LeeGrabaBandera(QString::fromLatin1(kBanderaWebSync), kModoLee, false);
    return a;
}

// Only sets fields: the row must already be in edit, and grabaBaseTienda posts it later.
void ConfiguracionTienda::asignaRegistroTienda(const AjustesTienda& a, const PaginasVisitadas& v,
                                               const PasosAdicionales& pasos) {
    Table& t = m_tiendas;
    TcfgModulo lista;
    // An empty CVE_GIRO goes in as a null QVariant, which Asigna writes as null instead of an
    // empty text.
    lista.Agrega(QStringLiteral("CVE_GIRO"), a.cveGiro.isEmpty() ? QVariant() : QVariant(a.cveGiro),
                 QLatin1String(kDestinoTiendas));
    lista.Asigna(t);
    t.setValue(QStringLiteral("BUSQXPROD"), a.busqXProd);
    t.setValue(QStringLiteral("BUSQXGIRO"), a.busqXGiro);
    t.setValue(QStringLiteral("VENDER_SINEXISTENCIAS"), a.venderSinExistencias);
    if (v.pedidos) {
        // A seller of only spaces trims to empty and is stored as null. Both assignment flags then
        // go in as false, even if a.venPedCli is true.
        const QString vendedor = a.cveVendedor.trimmed();
        t.setValue(QStringLiteral("CVE_VENDEDOR"),
                   vendedor.isEmpty() ? QVariant() : QVariant(vendedor));
        t.setValue(QStringLiteral("SEC_PEDIDOS"), a.secPedidos);
        // Without a seller there is nobody to assign.
        t.setValue(QStringLiteral("VENPEDCLI"), !vendedor.isEmpty() && a.venPedCli);
        t.setValue(QStringLiteral("VENPEDVIS"), !vendedor.isEmpty() && a.venPedVis);
    }
    t.setValue(QStringLiteral("TIENDAENPED"), a.tiendaEnPed);
    t.setValue(QStringLiteral("SOLO_CLIENTES"), a.soloClientes);
    t.setValue(QStringLiteral("LUGAR_AUT"), a.soloClientes ? 0 : 2);
    t.setValue(QStringLiteral("ENV_POLITICAS"), a.envPoliticas);
    // The host's step comes after the fields above, so it can replace them, but before MOV, which
    // is set to "*" whatever the step does. An empty std::function would throw if called, hence
    // the test.
    if (pasos.enRegistroTienda)
        pasos.enRegistroTienda(t);
    t.setValue(QStringLiteral("MOV"), QStringLiteral("*"));
}

// Expects m_tiendas in edit with its new values set. Any standard exception leaves here as a
// ConfiguracionError for the part being written at that moment.
void ConfiguracionTienda::grabaBaseTienda(const AjustesTienda& a, const PaginasVisitadas& v,
                                          const PasosAdicionales& pasos,
                                          const std::vector<QVariant>& filaAntes) {
    using Parte = ConfiguracionError::Parte;
    Parte parte = Parte::BaseTienda;
    bool filaEscrita = false;
    try {
        // Declared inside the try so that unwinding destroys c and then the transaction before the
        // catch runs. The store database is thus rolled back by the time the registry row is put
        // back.
        tabledb::Transaction transaccion(m_tienda);
        Table c(m_tienda, kConfiguracion);
        c.open();
        c.first();
        TcfgModulo lista;
        lista.Agrega(QStringLiteral("COBRA_VENTAS"), a.cobraVentas,
                     QLatin1String(kDestinoConfiguracion));
        lista.Agrega(QStringLiteral("COBRA_VARO"), a.cobraVaro,
                     QLatin1String(kDestinoConfiguracion));
        // Asigna needs the row in edit, so this comes first.
        c.edit();
        lista.Asigna(c);
        if (v.clientes)
            c.setValue(QStringLiteral("SEC_CLIENTES"), a.secClientes);
        c.setValue(QStringLiteral("CONFIRMARVISI"), a.confirmarVisi);
        // Longer texts are cut without notice: one of 300 characters keeps its first 255.
        c.setValue(QStringLiteral("CORREO_CPO"), a.correoClientes.left(255));
        c.setValue(QStringLiteral("CORREOPEDIDOS"), a.correoPedidos.left(255));
        c.setValue(QStringLiteral("CORREOVENDEDORES"), a.correoVendedores.left(255));
        c.setValue(QStringLiteral("CVE_ADMINISTRADOR"), a.cveAdministrador);
        // NUMALMACEN is not among the fields set: GrabaAlmacen writes it on its own, so the number
        // in a, read at opening, can't overwrite a newer one.
        c.post();
        if (pasos.enBaseTienda)
            pasos.enBaseTienda(m_tiendas);
        // The registry row goes before the store database commits: a row that cannot
        // be written leaves that database as it was.
        parte = Parte::RegistroTienda;
        m_tiendas.post();
        // Once the row is posted, a failure can only come from the commit. The catch must then
        // restore the row and blame the store database again, not the registry.
        filaEscrita = true;
        parte = Parte::BaseTienda;
        transaccion.commit();
    } catch (const std::exception& e) {
        // If the post itself failed, there is nothing to restore: the row was not written, and
        // Graba cancels the pending edit.
        if (filaEscrita)
            devuelveFila(filaAntes);
        throw ConfiguracionError(parte, QString::fromUtf8(e.what()));
    }
}

// Values are kept by field position, so devuelveFila relies on the table keeping the same field
// order.
std::vector<QVariant> ConfiguracionTienda::copiaFila() {
    std::vector<QVariant> fila;
    for (int i = 0; i < m_tiendas.fieldCount(); ++i)
        fila.push_back(m_tiendas.field(i).value());
    return fila;
}

void ConfiguracionTienda::devuelveFila(const std::vector<QVariant>& antes) {
    // The store database stays as it was: so does the registry row. A failure of this
    // write too is only logged: the commit's error is the one the user is told.
    try {
        // The post ended the earlier edit, so the row has to be taken again.
        m_tiendas.edit();
        // Only fields that differ are set, MOV among them if it changed. The second bound stops
        // the loop at the end of the copy.
        for (int i = 0; i < m_tiendas.fieldCount() && i < static_cast<int>(antes.size()); ++i)
            if (m_tiendas.field(i).value() != antes[static_cast<std::size_t>(i)])
                m_tiendas.field(i).setValue(antes[static_cast<std::size_t>(i)]);
        m_tiendas.post();
    } catch (const std::exception& e) {
        qWarning("store registry row not put back: %s", e.what());
    }
}

void ConfiguracionTienda::Graba(const AjustesTienda& a, const PaginasVisitadas& v,
                                const PasosAdicionales& pasos) {
    // Gives up a pending edit and swallows any error from doing so, so that the caller's own error
    // is the one that gets out. A row already posted or put back is in neither state and is left
    // alone.
    auto descarta = [this] {
        try {
            if (m_tiendas.state() == tabledb::TableState::Edit ||
                m_tiendas.state() == tabledb::TableState::Insert)
                m_tiendas.cancel();
        } catch (const std::exception&) {
            // The row is read again at its next use.
        }
    };
    // The registry row is taken before anything changes: a row held by another station
    // refuses the whole change.
    std::vector<QVariant> filaAntes;
    try {
        // The caller may already hold the row in edit; then it is not taken a second time.
        if (m_tiendas.state() != tabledb::TableState::Edit)
            m_tiendas.edit();
        // As read under the lock: what a failed commit puts back.
        filaAntes = copiaFila();
        // Has to follow the copy: the other way round, filaAntes would hold the new values and a
        // failed commit would restore nothing.
        asignaRegistroTienda(a, v, pasos);
    } catch (const std::exception& e) {
        descarta();
        throw ConfiguracionError(ConfiguracionError::Parte::RegistroTienda,
                                 QString::fromUtf8(e.what()));
    }
    // The error already names its part, so it is passed on unchanged once the row is released.
    try {
        grabaBaseTienda(a, v, pasos, filaAntes);
    } catch (const ConfiguracionError&) {
        descarta();
        throw;
    }
    try {
        m_tiendas.refresh();
    } catch (const std::exception&) {
        // Saved; the row is read again at its next use.
    }
    // Both databases are saved by now, so a failure from here on is reported but undoes nothing.
    // If a flag can't be written, Tienda.ini is not reached either.
    try {
        if (v.iconoErpSync)
            LeeGrabaBandera(QString::fromLatin1(kBanderaErpSync), kModoGraba, a.iconoErpSync);
        if (v.iconoWebSync)
            LeeGrabaBandera(QString::fromLatin1(kBanderaWebSync), kModoGraba, a.iconoWebSync);
    } catch (const std::exception& e) {
        throw ConfiguracionError(ConfiguracionError::Parte::Banderas, QString::fromUtf8(e.what()));
    }
    try {
        TiendaIni ini(m_carpetaTienda);
        ini.SetAsignarObservaciones(a.asignarObservaciones);
        ini.SetPrioridad(a.prioridad);
        ini.SetTransmiteTodo(a.transmiteTodo);
        ini.SetGrabaClientesAutomatico(a.grabaClientesAutomatico);
    } catch (const std::exception& e) {
        throw ConfiguracionError(ConfiguracionError::Parte::TiendaIni, QString::fromUtf8(e.what()));
    }
}

// Opens its own Table, so it gives the stored number and not the one Lee put in AjustesTienda.
int ConfiguracionTienda::AlmacenGuardado() const {
    Table c(m_tienda, kConfiguracion);
    c.open();
    return c.first() ? static_cast<int>(c.field(QStringLiteral("NUMALMACEN")).asInteger()) : 0;
}

// Posts outside the transaction of Graba, so a later failure or cancel there does not undo the new
// number. The TIENDAS row and its MOV are not touched.
void ConfiguracionTienda::GrabaAlmacen(int almacen) {
    Table c(m_tienda, kConfiguracion);
    c.open();
    c.first();
    c.edit();
    c.setValue(QStringLiteral("NUMALMACEN"), almacen);
    c.post();
}

bool ConfiguracionTienda::PideSoloInventario(int almacenAlAbrir, int almacenGuardado,
                                             bool preciosCambiados) {
    // Only the two ends count: opening with 1 and ending with 2 gives true, while going from 1 to
    // 2 and back to 1 gives false unless prices changed.
    return almacenAlAbrir != almacenGuardado || preciosCambiados;
}

}  // namespace sa::storeadmin
