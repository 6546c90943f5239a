/*
 * Gives typed access to the program folder's settings through one QtIniFile, keeping no copy of
 * any value in the class. Single settings are read and written directly, while records are loaded
 * from one document and saved in one update, so their fields stay consistent. The store counters
 * follow a life cycle: creation sets one, opening raises it, closing lowers it and deletion
 * removes its key, with SumaEnUso adding up those of several stores. Counter changes that depend
 * on the old value must happen inside an update.
 */
#include "settings/StoreAdminIni.h"

#include "settings/IniComun.h"

#include <algorithm>

namespace sa::storeadmin {

using namespace detail;
using sa::win::IniDocument;

namespace {

const char* const kVaro = "TOLVANE_VARO";
const char* const kImpuestos = "IMPUESTOS";
const char* const kControlArchivos = "CONTROL_ARCHIVOS";
const char* const kEnUso = "ENUSO";
const char* const kConfiguracion = "Configuracion";
const char* const kNuevaTienda = "NUEVATIENDA_REGISTRO";
const char* const kAdministrador = "ADMINISTRADOR";
const char* const kReportes = "REPORTES";
const char* const kImportarProductos = "IMPORTARPRODUCTOS";
const char* const kImportarClientes = "IMPORTARCLIENTES";
const char* const kFiltrosClientes = "IMPORTARCLIENTES_FILTROS";

// All the counter methods build their key here, so they agree on it: store 12 is "Tienda12".
// Changing the format would leave the counters already stored under the old keys unread.
QString llaveTienda(int tienda) {
    return QStringLiteral("Tienda") + QString::number(tienda);
}

}  // namespace

StoreAdminIni::StoreAdminIni(const QString& programFolder)
    : m_ini(abreIni(programFolder, kNombre)) {}

bool StoreAdminIni::BufferVaro25() const {
    return m_ini.readBool(kVaro, "BUFFERVARO25", false);
}

void StoreAdminIni::SetBufferVaro25(bool value) {
    m_ini.writeBool(kVaro, "BUFFERVARO25", value);
}

QString StoreAdminIni::VersionReal(const QString& defaultValue) const {
    return m_ini.readString(kVaro, "VERSIONREAL", defaultValue);
}

void StoreAdminIni::SetVersionReal(const QString& value) {
    m_ini.writeString(kVaro, "VERSIONREAL", value);
}

// The folder is normalized on reading, not on writing, so a path stored with backslashes is also
// usable. What the setter was given may therefore differ in form from what this returns.
QString StoreAdminIni::DirExeVaro() const {
    return sa::win::normalizedPath(m_ini.readString(kVaro, "DIREXEVARO"));
}

void StoreAdminIni::SetDirExeVaro(const QString& folder) {
    m_ini.writeString(kVaro, "DIREXEVARO", folder);
}

QString StoreAdminIni::Ventas10() const {
    return sa::win::normalizedPath(m_ini.readString(kVaro, "VENTAS10"));
}

void StoreAdminIni::SetVentas10(const QString& folder) {
    m_ini.writeString(kVaro, "VENTAS10", folder);
}

QString StoreAdminIni::DescImpPredeterminada(int numero, VentanaImpuestos ventana) {
    return (ventana == VentanaImpuestos::Pedido ? QStringLiteral("Impuesto")
                                                : QStringLiteral("Impuesto ")) +
           QString::number(numero);
}

// The window affects nothing but the default: once a caption is stored, both windows show the same
// text.
QString StoreAdminIni::DescImp(int numero, VentanaImpuestos ventana) const {
    return m_ini.readString(kImpuestos, QStringLiteral("DESC_IMP") + QString::number(numero),
                            DescImpPredeterminada(numero, ventana));
}

// List positions start at 0 and keys at 1, so nombres[0] goes to DESC_IMP1. Entries after the
// fourth are ignored, and an empty list changes no caption.
void StoreAdminIni::SetDescImps(const QStringList& nombres) {
    m_ini.update([&](IniDocument& doc) {
        for (int i = 0; i < nombres.size() && i < 4; ++i)
            pon(doc, kImpuestos, QStringLiteral("DESC_IMP") + QString::number(i + 1), nombres[i]);
    });
}

bool StoreAdminIni::Contrasena() const {
    return m_ini.readBool(kControlArchivos, "CONTRASENA", false);
}

void StoreAdminIni::SetContrasena(bool value) {
    m_ini.writeBool(kControlArchivos, "CONTRASENA", value);
}

// A snapshot for display or checks. To count an opening use AbreEnUso, since adding 1 to this
// value and writing it back could lose another station's change.
int StoreAdminIni::EnUso(int tienda) const {
    return m_ini.readInteger(kEnUso, llaveTienda(tienda), 0);
}

int StoreAdminIni::AbreEnUso(int tienda) {
    int nuevo = 0;
    m_ini.update([&](IniDocument& doc) {
        // The old value is read from the document being updated, not before the update. Otherwise
        // two stations opening the store at a count of 2 could both write 3, and one session would
        // go uncounted. A missing or unreadable counter counts as 0, so the result is 1.
        nuevo = entero(doc, kEnUso, llaveTienda(tienda), 0) + 1;
        pon(doc, kEnUso, llaveTienda(tienda), nuevo);
    });
    return nuevo;
}

// Overwrites whatever counter an earlier store of the same number left, where AbreEnUso would add
// to it.
void StoreAdminIni::CreaEnUso(int tienda) {
    m_ini.writeInteger(kEnUso, llaveTienda(tienda), 1);
}

void StoreAdminIni::CierraEnUso(int tienda) {
    m_ini.update([&](IniDocument& doc) {
        // Leaves the document as it is, so closing a store does not introduce the section.
        if (!doc.hasSection(kEnUso))
            return;
        QString llave = llaveTienda(tienda);
        int valor = 0;
        // A counter of 3 becomes 2, and 0 stays 0. Unreadable text counts as 1 and so ends at 0.
        // Without the lower limit an extra close would store -1, which would hide another store's
        // session in SumaEnUso.
        if (doc.hasKey(kEnUso, sa::win::toStdString(llave)))
            valor = std::max(0, entero(doc, kEnUso, llave, 1) - 1);
        pon(doc, kEnUso, llave, valor);
    });
}

// With the key gone the store reads as 0 in EnUso and adds nothing to SumaEnUso; a later opening
// starts again at 1.
void StoreAdminIni::BorraEnUso(int tienda) {
    m_ini.deleteKey(kEnUso, llaveTienda(tienda));
}

// One load serves the whole list, so the counters added come from the same state of the file. A
// store listed twice is added twice: {7, 7} with a counter of 2 gives 4.
int StoreAdminIni::SumaEnUso(const QList<int>& tiendas) const {
    IniDocument doc = m_ini.file().load();
    if (!doc.hasSection(kEnUso))
        return 0;
    int suma = 0;
    for (int tienda : tiendas)
        if (doc.hasKey(kEnUso, sa::win::toStdString(llaveTienda(tienda))))
            suma += entero(doc, kEnUso, llaveTienda(tienda), 0);
    return suma;
}

QString StoreAdminIni::Servidor(const QString& defaultValue) const {
    return m_ini.readString(kConfiguracion, "SERVIDOR", defaultValue);
}

void StoreAdminIni::SetServidor(const QString& value) {
    m_ini.writeString(kConfiguracion, "SERVIDOR", value);
}

// The port is handled as text and not checked here, so a caller that needs a number must convert
// it and deal with bad input.
QString StoreAdminIni::Puerto(const QString& defaultValue) const {
    return m_ini.readString(kConfiguracion, "PUERTO", defaultValue);
}

void StoreAdminIni::SetPuerto(const QString& value) {
    m_ini.writeString(kConfiguracion, "PUERTO", value);
}

QString StoreAdminIni::ServidorPredeterminado() {
    return QStringLiteral("localhost");
}

QString StoreAdminIni::PaginaServicio() const {
    return m_ini.readString("SERVICIO", "PAGINA",
                            QStringLiteral("http://") + ServidorPredeterminado());
}

// The default is built on the configured home page, so changing PAGINA also moves the example
// store unless TIENDAEJEMPLO is set.
QString StoreAdminIni::TiendaEjemplo() const {
    return m_ini.readString("SERVICIO", "TIENDAEJEMPLO",
                            PaginaServicio() + QStringLiteral("/tiendaejemplo"));
}

QString StoreAdminIni::ClaveAccesoAdministrador() const {
    return m_ini.readString(kAdministrador, "CLAVEACCESO", QStringLiteral("KESTO4"));
}

QString StoreAdminIni::ContrasenaAdministrador() const {
    return m_ini.readString(kAdministrador, "CONTRASENA", QStringLiteral("KESTO4"));
}

int StoreAdminIni::FilasMaximasReporte(int defaultValue) const {
    const int filas = m_ini.readInteger(kReportes, "FILASMAXIMAS", defaultValue);
    // A stored 0 or -5 would make a useless limit and is replaced. The default itself is not
    // checked, so the caller must pass a positive number; there is no upper bound.
    return filas > 0 ? filas : defaultValue;
}

int StoreAdminIni::SegundosMaximosReporte(int defaultValue) const {
    const int segundos = m_ini.readInteger(kReportes, "SEGUNDOSMAXIMOS", defaultValue);
    // Same rule as for the rows: a stored 30 is used, while 0 gives the caller's default.
    return segundos > 0 ? segundos : defaultValue;
}

// An absent text reads as empty, so a first run yields a record with blank fields and the few
// preset codes.
RegistroNuevaTienda StoreAdminIni::LeeRegistroNuevaTienda() const {
    IniDocument doc = m_ini.file().load();
    RegistroNuevaTienda r;
    r.responsable = texto(doc, kNuevaTienda, "RESPONSABLE");
    r.direccion = texto(doc, kNuevaTienda, "DIRECCION");
    r.otroEstado = texto(doc, kNuevaTienda, "OTRO_ESTADO");
    r.poblacion = texto(doc, kNuevaTienda, "POBLACION");
    r.codigoPostal = texto(doc, kNuevaTienda, "CODIGO_POSTAL");
    r.telefonos = texto(doc, kNuevaTienda, "TELEFONOS");
    r.fax = texto(doc, kNuevaTienda, "FAX");
    r.correo = texto(doc, kNuevaTienda, "CORREO");
    r.otroGiro = texto(doc, kNuevaTienda, "OTRO_GIRO");
    r.rfc = texto(doc, kNuevaTienda, "RFC");
    r.tienda = texto(doc, kNuevaTienda, "TIENDA");
    r.flete = texto(doc, kNuevaTienda, "FLETE");
    r.vendedorPedido = texto(doc, kNuevaTienda, "VENDEDOR_PEDIDO");
    // The defaults for PAIS, ESTADO, GIRO and MONEDA repeat the initial values in
    // RegistroNuevaTienda. Change both together, or a new record and one read from an empty file
    // will no longer be equal.
    r.pais = entero(doc, kNuevaTienda, "PAIS", 1000);
    r.estado = entero(doc, kNuevaTienda, "ESTADO", 33);
    r.giro = texto(doc, kNuevaTienda, "GIRO", "1000");
    r.moneda = entero(doc, kNuevaTienda, "MONEDA", 0);
    return r;
}

// Key names must match those in LeeRegistroNuevaTienda, because a key spelled differently would
// quietly read back as its default. Empty fields are written too, so clearing one replaces the
// text stored before.
void StoreAdminIni::GrabaRegistroNuevaTienda(const RegistroNuevaTienda& r) {
    m_ini.update([&](IniDocument& doc) {
        pon(doc, kNuevaTienda, "RESPONSABLE", r.responsable);
        pon(doc, kNuevaTienda, "DIRECCION", r.direccion);
        pon(doc, kNuevaTienda, "OTRO_ESTADO", r.otroEstado);
        pon(doc, kNuevaTienda, "POBLACION", r.poblacion);
        pon(doc, kNuevaTienda, "CODIGO_POSTAL", r.codigoPostal);
        pon(doc, kNuevaTienda, "TELEFONOS", r.telefonos);
        pon(doc, kNuevaTienda, "FAX", r.fax);
        pon(doc, kNuevaTienda, "CORREO", r.correo);
        pon(doc, kNuevaTienda, "OTRO_GIRO", r.otroGiro);
        pon(doc, kNuevaTienda, "RFC", r.rfc);
        pon(doc, kNuevaTienda, "TIENDA", r.tienda);
        pon(doc, kNuevaTienda, "FLETE", r.flete);
        pon(doc, kNuevaTienda, "VENDEDOR_PEDIDO", r.vendedorPedido);
        pon(doc, kNuevaTienda, "PAIS", r.pais);
        pon(doc, kNuevaTienda, "ESTADO", r.estado);
        pon(doc, kNuevaTienda, "GIRO", r.giro);
        pon(doc, kNuevaTienda, "MONEDA", r.moneda);
    });
}

// The customer import has a key of the same name in its own section; the two settings are
// independent.
bool StoreAdminIni::AsignarObservacionesProducto() const {
    return m_ini.readBool(kImportarProductos, "AsignarObservaciones", false);
}

ImportacionClientes StoreAdminIni::LeeImportacionClientes() const {
    IniDocument doc = m_ini.file().load();
    ImportacionClientes v;
    v.todos = booleano(doc, kImportarClientes, "TODOS", false);
    v.asignarObservaciones = booleano(doc, kImportarClientes, "AsignarObservaciones", false);
    v.importarPoliticas = booleano(doc, kImportarClientes, "ImportarPoliticas", false);
    return v;
}

// The fields are bool, so pon stores them as "1" or "0", the form booleano reads back.
void StoreAdminIni::GrabaImportacionClientes(const ImportacionClientes& v) {
    m_ini.update([&](IniDocument& doc) {
        pon(doc, kImportarClientes, "TODOS", v.todos);
        pon(doc, kImportarClientes, "AsignarObservaciones", v.asignarObservaciones);
        pon(doc, kImportarClientes, "ImportarPoliticas", v.importarPoliticas);
    });
}

FiltrosClientes StoreAdminIni::LeeFiltrosClientes() const {
    IniDocument doc = m_ini.file().load();
    FiltrosClientes f;
    // The one filter that is a path, hence normalized; the others are returned as stored.
    f.rutaDirVaroExe = sa::win::normalizedPath(texto(doc, kFiltrosClientes, "RUTADIRVAROEXE"));
    f.cveClienteInicial = texto(doc, kFiltrosClientes, "CveClienteInicial");
    f.cveClienteFinal = texto(doc, kFiltrosClientes, "CveClienteFinal");
    f.clasificacion = texto(doc, kFiltrosClientes, "Clasificacion");
    f.vendedor = texto(doc, kFiltrosClientes, "Vendedor");
    f.status = entero(doc, kFiltrosClientes, "Status", 0);
    return f;
}

// The folder is written as given, so a record saved with backslashes in it can compare unequal to
// the one LeeFiltrosClientes returns.
void StoreAdminIni::GrabaFiltrosClientes(const FiltrosClientes& f) {
    m_ini.update([&](IniDocument& doc) {
        pon(doc, kFiltrosClientes, "RUTADIRVAROEXE", f.rutaDirVaroExe);
        pon(doc, kFiltrosClientes, "CveClienteInicial", f.cveClienteInicial);
        pon(doc, kFiltrosClientes, "CveClienteFinal", f.cveClienteFinal);
        pon(doc, kFiltrosClientes, "Clasificacion", f.clasificacion);
        pon(doc, kFiltrosClientes, "Vendedor", f.vendedor);
        pon(doc, kFiltrosClientes, "Status", f.status);
    });
}

}  // namespace sa::storeadmin
