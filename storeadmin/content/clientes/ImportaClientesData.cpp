/*
 * Copies customers and price policies from the ERP into a store's tables and keeps the filter
 * choices in the settings file. A customer run is Prepara, then Paso once per ERP record until it
 * sets the cancel mark, then Resumen for the message and Termina to release everything. Paso
 * filters each record with Pasa and hands it to agrega, which commits one customer at a time, so
 * an interrupted run keeps what it has added. ImportaPoliticas works the other way: it reads the
 * whole ERP file first and replaces the table in a single transaction. Both use the same cursor,
 * one file after the other.
 */
#include "clientes/ImportaClientesData.h"

#include "changelog/MBitacora.h"
#include "consultaerp/CursorVaro.h"
#include "erpversion/Varo25.h"
#include "fonetico/ClavesFoneticas.h"
#include "interfaz/Interfaz.h"
#include "ipc/Messages.h"
#include "mapeo/Varo25.h"
#include "messages/MessageService.h"
#include "settings/StoreAdminIni.h"
#include "tabledb/TableDb.h"
#include "win/Cp1252.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <vector>

namespace sa::storeadmin {

using sa::tabledb::Table;
using sa::tabledb::Transaction;

namespace {

// The ERP's records hold Windows-1252 bytes in fields of fixed width, so the filters are turned
// into the same bytes before they are compared.
std::string bytes1252(const QString& texto) {
    return sa::win::cp1252::fromUtf8(texto.toStdString()).bytes;
}

// "%-5.5s" of a key, or empty for a blank one (no limit).
std::string claveRango(const QString& texto) {
    if (texto.trimmed().isEmpty())
        return {};
    char salida[8];
    // Shorter keys are filled with blanks on the right and longer ones cut: A1 becomes A1 and
    // three blanks. Five bytes and the closing NUL fit in the buffer.
    std::snprintf(salida, sizeof salida, "%-5.5s", bytes1252(texto).c_str());
    return salida;
}

// Strips blanks only, at both ends. A text of nothing but blanks gives an empty string, which Pasa
// takes as no filter.
std::string recortado(std::string_view texto) {
    const auto inicio = texto.find_first_not_of(' ');
    if (inicio == std::string_view::npos)
        return {};
    const auto fin = texto.find_last_not_of(' ');
    return std::string(texto.substr(inicio, fin - inicio + 1));
}

// The ERP program folder as the filters remember it: without a trailing separator.
QString carpeta(QString ruta) {
    ruta.replace(u'\\', u'/');
    while (ruta.size() > 1 && ruta.endsWith(u'/'))
        ruta.chop(1);
    return ruta;
}

// Undoes the quoting of GuardaOpciones. Text without a full pair comes back unchanged, and the
// size test keeps a single quote from counting as both ends.
QString sinComillas(const QString& texto) {
    if (texto.size() >= 2 && texto.startsWith(u'\'') && texto.endsWith(u'\''))
        return texto.mid(1, texto.size() - 2);
    return texto;
}

}  // namespace

// Blank text stays as it is, because padding it would add nothing to its meaning of no limit.
// Blanks already typed count towards the five, so padding twice changes nothing.
QString RellenaClave(const QString& texto) {
    if (texto.trimmed().isEmpty() || texto.size() >= 5)
        return texto;
    return QString(5 - texto.size(), u' ') + texto;
}

bool RangoCorrecto(const QString& desde, const QString& hasta) {
    if (desde.trimmed().isEmpty() || hasta.trimmed().isEmpty())
        return true;
    // This compares text, not numbers, which is why the keys are padded first: padded, 9 comes
    // before 10, while the bare texts would put 9 after 10. Equal keys are a valid range of one
    // customer.
    return desde.toUpper().compare(hasta.toUpper()) <= 0;
}

// Prepares the filters once per run so that Pasa only has to compare bytes for each record.
FiltrosImportacion Filtros(const OpcionesImportacion& o) {
    FiltrosImportacion f;
    f.todos = o.todos;
    f.desde = claveRango(o.desde);
    f.hasta = claveRango(o.hasta);
    f.status = o.status;
    f.clasificacion = recortado(bytes1252(o.clasificacion.toUpper()));
    f.vendedor = recortado(bytes1252(o.vendedor));
    return f;
}

// Expects a whole ERP customer record. The fields are read by offset and length, not as
// NUL-terminated strings, and a record must meet all the filters that are set.
bool Pasa(const char* r, const FiltrosImportacion& f) {
    if (f.todos)
        return true;
    // Both limits are inclusive: a key equal to either one passes.
    const std::string_view clave(r + clientevaro::kClave, clientevaro::kLargoClave);
    if (!f.desde.empty() && clave < std::string_view(f.desde))
        return false;
    if (!f.hasta.empty() && clave > std::string_view(f.hasta))
        return false;
    const char estatus = r[clientevaro::kEstatus];
    if ((f.status == 1 && estatus != 'A') || (f.status == 2 && estatus != 'S'))
        return false;
    if (!f.clasificacion.empty() &&
        !ComparaMascara(f.clasificacion, std::string_view(r + clientevaro::kClasificacion,
                                                          clientevaro::kLargoClasificacion)))
        return false;
    // Both sides are trimmed, so a seller padded on the left in the window still matches however
    // the record aligns it.
    if (!f.vendedor.empty() &&
        recortado(std::string_view(r + clientevaro::kVendedor, clientevaro::kLargoVendedor)) !=
            f.vendedor)
        return false;
    return true;
}

ImportaClientesData::ImportaClientesData(sa::tabledb::Database& tienda, CursorVaro& cursor,
                                         QString carpetaPrograma, QString dirExeVaro,
                                         std::function<void(std::uint32_t)> avisaErpSync)
    : m_tienda(tienda),
      m_cursor(cursor),
      m_carpetaPrograma(std::move(carpetaPrograma)),
      m_dirExeVaro(std::move(dirExeVaro)),
      m_avisaErpSync(std::move(avisaErpSync)) {}

// Covers the paths that did not get to Termina. After an earlier call m_clientes is empty, so the
// phonetic table is not released twice.
ImportaClientesData::~ImportaClientesData() {
    Termina();
}

OpcionesImportacion ImportaClientesData::CargaOpciones() const {
    OpcionesImportacion o;
    try {
        const StoreAdminIni ini(m_carpetaPrograma);
        const ImportacionClientes elecciones = ini.LeeImportacionClientes();
        o.todos = elecciones.todos;
        o.observaciones = elecciones.asignarObservaciones;
        o.politicas = elecciones.importarPoliticas;
        if (o.todos)
            return o;
        const FiltrosClientes f = ini.LeeFiltrosClientes();
        // The remembered keys belong to one ERP installation, so they are dropped when the folder
        // is another. Case is ignored because GuardaOpciones stores the folder in upper case.
        if (carpeta(f.rutaDirVaroExe).compare(carpeta(ini.DirExeVaro()), Qt::CaseInsensitive) != 0)
            return o;
        o.desde = sinComillas(f.cveClienteInicial);
        o.hasta = sinComillas(f.cveClienteFinal);
        o.status = f.status;
        o.clasificacion = f.clasificacion;
        o.vendedor = f.vendedor;
    } catch (const std::exception&) {
        // Settings that cannot be read leave the window's defaults.
    }
    return o;
}

void ImportaClientesData::GuardaOpciones(const OpcionesImportacion& o) const {
    try {
        StoreAdminIni ini(m_carpetaPrograma);
        ini.GrabaImportacionClientes({o.todos, o.observaciones, o.politicas});
        // The filters of an earlier run stay in the file untouched, since this run did not use
        // them.
        if (o.todos)
            return;
        FiltrosClientes f;
        f.rutaDirVaroExe = carpeta(m_dirExeVaro).toUpper();
        // Quoted, so that the keys' leading blanks survive the file.
        f.cveClienteInicial = u'\'' + o.desde + u'\'';
        f.cveClienteFinal = u'\'' + o.hasta + u'\'';
        f.status = o.status;
        f.clasificacion = o.clasificacion.toUpper();
        f.vendedor = o.vendedor;
        ini.GrabaFiltrosClientes(f);
    } catch (const std::exception&) {
        // A file that cannot be written only loses the choices for the next run.
    }
}

Preparacion ImportaClientesData::Prepara(const OpcionesImportacion& opciones) {
    // The same object serves several runs, as the window stays open, so every counter and the
    // cancel mark start afresh.
    m_cancelado = false;
    m_importados = 0;
    m_aceptados = 0;
    m_leidos = 0;
    m_total = 0;
    m_observaciones = opciones.observaciones;
    m_filtros = Filtros(opciones);
    try {
        m_sinCorreo = StoreAdminIni(m_carpetaPrograma).BufferVaro25();
    } catch (const std::exception&) {
        m_sinCorreo = false;
    }
    // The lookup boxes share this cursor and may have left it on another file.
    m_cursor.Cierra();
    const bool hay = m_cursor.Abre(entidad::Clientes);
    Preparacion p;
    m_clientes = std::make_unique<Table>(m_tienda, QStringLiteral("CLIENTES"));
    m_clientes->open();
    m_bitacora = std::make_unique<sa::changelog::TdtmBitacora>(m_tienda);
    m_bitacora->tblCliente().open();
    if (hay) {
        m_total = m_cursor.Cuenta();
        p.ultimo = m_total + 1;
        p.texto = QString::fromUtf8(importaclientes::kImportando);
        m_cursor.Primero();
    } else {
        p.ultimo = p.primero;
        p.texto = QString::fromUtf8(importaclientes::kSinRegistros);
    }
    // The width of the progress range, which Paso gives as the final counter. With 3 customers
    // ultimo is 4, so a primero of 1 would make it 3.
    m_ultimo = p.ultimo - p.primero;
    m_texto = p.texto;
    // Needs the customer table already open; Termina releases it together with that table.
    AbreTablaFonetica(*m_clientes, static_cast<int>(TipoFonetica::Clientes));
    return p;
}

void ImportaClientesData::Paso(int& contador, bool& cancelar) {
    // A cancel takes hold between records, before the next one is read, so no customer is left
    // half added.
    if (m_cancelado) {
        cancelar = true;
        return;
    }
    // The link's record lives until the next cursor call: keep a copy.
    const std::string registro(m_cursor.Registro(), sa::mapeo::cliente::kLargo);
    // Counts every record read, m_aceptados those that pass the filters and m_importados those
    // really added; Resumen chooses its message from the three.
    ++m_leidos;
    if (Pasa(registro.data(), m_filtros)) {
        ++m_aceptados;
        if (agrega(registro))
            ++m_importados;
    }
    if (m_cursor.Siguiente()) {
        ++contador;
        return;
    }
    // Reached after the last record or when the link fails. With 10 records counted and only 7
    // read the step throws, and the text for a finished import is not set.
    contador = m_ultimo;
    cancelar = true;
    // The link answers "no next record" also when it lost the ERP: a file that ends
    // before its count is a failed run, not a finished one.
    if (m_leidos < m_total)
        throw InterfazError(interfaz::kSinConexion);
    m_texto = QString::fromUtf8(importaclientes::kImportados);
}

// The reasons for importing nothing go from the widest to the narrowest: 50 records read, 8
// accepted and none added gives the last message.
QString ImportaClientesData::Resumen() const {
    QString texto;
    if (m_importados == 1)
        texto = QStringLiteral("Se importó 1 cliente nuevo de Tolvane-Varo.");
    else if (m_importados > 1)
        texto =
            QStringLiteral("Se importaron %1 clientes nuevos de Tolvane-Varo.").arg(m_importados);
    else if (m_total == 0)
        texto = QStringLiteral("No se importó ningún cliente: Tolvane-Varo no tiene clientes.");
    else if (m_aceptados == 0)
        texto = QStringLiteral(
            "No se importó ningún cliente: ninguno de los clientes de "
            "Tolvane-Varo leídos cumple con los filtros elegidos.");
    else
        texto = QStringLiteral(
            "No se importó ningún cliente nuevo: los clientes de Tolvane-Varo "
            "que cumplen con los filtros ya están en la tienda.");
    // A cancel that arrives after the last record was read changes nothing, so it is not
    // mentioned.
    if (m_cancelado && m_leidos < m_total)
        texto = QStringLiteral("Importación cancelada. ") + texto;
    return texto;
}

// Adds the customer only if its key is not in the store yet; existing customers are not updated.
// Answers whether a row was added.
bool ImportaClientesData::agrega(const std::string& registro) {
    const char* r = registro.data();
    // The key as the store keeps it: up to its first NUL, without trailing blanks.
    std::string_view bytesClave(r + clientevaro::kClave, clientevaro::kLargoClave);
    bytesClave = bytesClave.substr(0, bytesClave.find('\0'));
    // For a key of only blanks the search gives npos, and npos + 1 is 0, so the key becomes empty.
    // Leading blanks stay, as they are part of the key.
    bytesClave = bytesClave.substr(0, bytesClave.find_last_not_of(' ') + 1);
    const QString clave = QString::fromStdString(sa::win::cp1252::toUtf8(bytesClave));
    if (m_clientes->findKey({clave}))
        return false;
    // Read before the write: a failing read then adds nothing.
    QString observaciones;
    if (m_observaciones) {
        std::int32_t numero = 0;
        // Copied byte by byte because the number need not be aligned inside the record. Zero means
        // that the customer has no observations.
        std::memcpy(&numero, r + clientevaro::kObservacion, sizeof numero);
        if (numero != 0)
            if (const char* texto = m_cursor.Observacion(numero))
                observaciones = QString::fromStdString(sa::win::cp1252::toUtf8(texto)).left(255);
    }
    // The customer, its log entry and its observations are committed together at the end; leaving
    // earlier commits none of them.
    Transaction transaccion(m_tienda);
    if (!sa::mapeo::AgregaCliente(*m_clientes, r, m_sinCorreo))
        return false;
    std::string_view nombre(r + clientevaro::kNombre, clientevaro::kLargoNombre);
    nombre = nombre.substr(0, nombre.find('\0'));
    // CVE_CLIENTE is read from the current row, so this must come while the table still stands on
    // the new customer.
    AgregaClavesFoneticas(QString::fromStdString(sa::win::cp1252::toUtf8(nombre)).trimmed(),
                          m_clientes->field(QStringLiteral("CVE_CLIENTE")).asString());
    m_bitacora->RegistraCliente(clave, sa::changelog::Movimiento::Alta);
    // The row is looked up again so that the edit lands on this customer wherever the table stands
    // by now.
    if (!observaciones.isEmpty() && m_clientes->findKey({clave})) {
        m_clientes->edit();
        m_clientes->setValue(QStringLiteral("OBSERVACIONES"), observaciones);
        m_clientes->post();
    }
    transaccion.commit();
    return true;
}

// Replaces all the store's policies with the ERP's. Answers false when the old ones could not be
// removed; other failures throw.
bool ImportaClientesData::ImportaPoliticas() {
    // Its destructor tells ErpSync that the store is open again on every way out, exceptions
    // included. It has to be a named variable, because a temporary would send the message at once.
    struct AvisoErpSync {
        std::function<void(std::uint32_t)>& avisa;
        ~AvisoErpSync() {
            if (avisa)
                avisa(WM_TIENDA_ABIERTA);
        }
    };
    if (m_avisaErpSync)
        m_avisaErpSync(WM_TIENDA_CERRADA);
    const AvisoErpSync aviso{m_avisaErpSync};

    // The whole ERP file first: the store's policies go only for a complete read.
    std::vector<std::string> registros;
    m_cursor.Cierra();
    try {
        // A false answer leaves the list empty, and the store's policies are then removed without
        // new ones taking their place.
        if (m_cursor.Abre(entidad::Politicas)) {
            const std::int32_t total = m_cursor.Cuenta();
            m_cursor.Primero();
            do
                registros.emplace_back(m_cursor.Registro(), sa::mapeo::catalogo::politica::kLargo);
            while (m_cursor.Siguiente());
            // With 12 policies counted and 9 read, this throws before any row of the store is
            // touched.
            if (static_cast<std::int32_t>(registros.size()) < total)
                throw InterfazError(interfaz::kSinConexion);
        }
    } catch (...) {
        m_cursor.Cierra();
        throw;
    }
    m_cursor.Cierra();

    sa::changelog::TdtmBitacora bitacora(m_tienda);
    bitacora.tblPolitica().open();
    // Another station reading or holding the table stops the replacement before it
    // changes anything.
    Table politicas(m_tienda, QStringLiteral("POLITICAS"));
    // Optional because it can start only once the table is open, and the catch below must know
    // whether there is something to roll back.
    std::optional<Transaction> transaccion;
    bool borradas = false;
    try {
        politicas.open();
        transaccion.emplace(m_tienda);
        // Goes back to the first row after each deletion until none is left, so no position has to
        // survive a delete.
        while (politicas.first()) {
            politicas.deleteRecord();
            borradas = true;
        }
    } catch (const std::exception&) {
        // Rolled back before the warning, so the transaction does not stay open while the message
        // is on screen.
        if (transaccion)
            transaccion->rollback();
        ui::showWarning(QString::fromUtf8(importaclientes::kPoliticasOcupadas));
        return false;
    }
    // A policy that cannot be added takes the whole replacement back.
    for (const std::string& registro : registros)
        if (!sa::mapeo::AgregaPolitica(politicas, registro.data()))
            throw sa::Error("a price policy of the ERP could not be added to POLITICAS");
    // The web store learns of the change, also when the ERP has no policies left.
    if (borradas || !registros.empty())
        bitacora.RegistraPoliticas();
    // The log entry is written before this, so it is committed with the rows it announces.
    transaccion->commit();
    return true;
}

// Also called from the destructor, so a failure to close the cursor is swallowed: an exception
// leaving a destructor would end the program.
void ImportaClientesData::Termina() {
    try {
        m_cursor.Cierra();
    } catch (const std::exception&) {
    }
    // A set m_clientes also marks that there may be a phonetic table to release, which is done
    // before the customer table goes.
    if (m_clientes) {
        LiberaTablaFonetica();
        m_clientes.reset();
    }
    m_bitacora.reset();
}

}  // namespace sa::storeadmin
