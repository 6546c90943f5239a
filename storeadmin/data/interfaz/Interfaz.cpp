/*
 * Connects the program with the ERP through a link library loaded at run time and called by the
 * addresses of its exports. The constructor checks the ERP version, loads the link, looks up the
 * exports and connects; from then on the cursor and the writers go through one dispatcher
 * function, with an operation number and a parameter block. m_consulta keeps the cursor's block
 * between calls, so AbreArchivo must come before the reads and CierraArchivo after them;
 * m_documento serves the writers. Texts cross in Windows-1252 and are UTF-8 on this side. The
 * destructor closes the cursor and disconnects but leaves the link loaded.
 */
#include "interfaz/Interfaz.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include <QString>

#include "erpfiles/ReservationRepair.h"
#include "erpfiles/ZubHost.h"
#include "erpversion/ErpVersion.h"
#include "ipc/SharedRecords.h"
#include "messages/MessageService.h"
#include "tabledb/Table.h"
#include "win/Cp1252.h"
#include "win/IniFile.h"
#include "win/WinPaths.h"

namespace fs = std::filesystem;

namespace sa::storeadmin {

// The connection shared by the program, null while there is none; it owns the object, so resetting
// it disconnects.
std::unique_ptr<TInterfaz> Interfaz;

namespace {

using namespace interfaz;

// Cursor actions of operation 11.
enum Accion : std::int16_t {
    kAbrir = 1,
    kCerrar = 2,
    kActual = 3,
    kSiguiente = 4,
    kPrimero = 5,
    kObservacion = 6,
    kPorClave = 7,
    kAnterior = 10,
    kUltimo = 11,
    kRegistro = 12,
    kCuenta = 13,
    kPosiciona = 16,
};

constexpr const char* kErpFiles = "libErpFiles.so";
// The ERP's profiles library, no part of this system: freed once when loaded.
constexpr const char* kPerfiles = "libRoster.so";

// The path of a module loaded in the process under the file name `nombre`.
std::optional<std::string> moduloCargado(const char* nombre) {
    struct Busqueda {
        const char* nombre;
        std::optional<std::string> ruta;
    } busqueda{nombre, std::nullopt};
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* datos) {
            auto* b = static_cast<Busqueda*>(datos);
            // Modules without an absolute path are skipped: the main program, for instance, is
            // listed with an empty name.
            if (info->dlpi_name == nullptr || info->dlpi_name[0] != '/')
                return 0;
            if (fs::path(info->dlpi_name).filename() == b->nombre) {
                b->ruta = info->dlpi_name;
                return 1;
            }
            return 0;
        },
        &busqueda);
    return busqueda.ruta;
}

// The boxes of the ERP libraries, shown through the message service. A login asked by
// the record-file layer is answered Cancel: the ERP login comes from the shared record.
int cajaErp(ZubHostRequest* pedido, void*) {
    // A request of another kind is answered 0 without showing anything.
    if (pedido == nullptr || pedido->kind != ZUB_HOST_BOX)
        return 0;
    try {
        return sa::ui::windowsMessageBox(QString::fromUtf8(pedido->text ? pedido->text : ""),
                                         QString::fromUtf8(pedido->caption ? pedido->caption : ""),
                                         pedido->flags);
    } catch (...) {
        return IDOK;  // nothing may cross back into the library
    }
}

// Routes the boxes of the ErpFiles that the loaded link uses to the message service.
void registraCajas() {
    const std::optional<std::string> ruta = moduloCargado(kErpFiles);
    if (!ruta)
        return;
    // RTLD_NOLOAD only gives a handle to a library already in memory, so no second copy with its
    // own state can appear.
    void* archivos = ::dlopen(ruta->c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (archivos == nullptr)
        return;
    using Registra = void (*)(ZubHostCallback, void*);
    if (auto registra = reinterpret_cast<Registra>(::dlsym(archivos, "ZubSetHostCallback")))
        registra(&cajaErp, nullptr);
    ::dlclose(archivos);  // the reference taken just now; the link keeps its own
}

template <typename F>
F exporta(void* modulo, const char* nombre) {
    return reinterpret_cast<F>(::dlsym(modulo, nombre));
}

// A UTF-8 folder as the connect block holds it: Windows-1252, ending in "/", with its
// NUL within the field. Nothing when it cannot be laid in.
std::optional<std::string> carpetaDeBloque(const std::string& carpeta) {
    if (carpeta.empty())
        return std::string();
    std::optional<std::string> bytes =
        sa::win::cp1252::fromUtf8Exact(sa::win::withTrailingSlash(sa::win::toSlashes(carpeta)));
    if (!bytes || bytes->size() + 1 > ERPLINK_TEXT)
        return std::nullopt;
    return bytes;
}

void copiaTexto(char (&destino)[ERPLINK_TEXT], std::string_view texto) {
    // The whole field is cleared and at most ERPLINK_TEXT - 1 bytes are copied, so a NUL always
    // remains and no part of an earlier, longer text survives.
    std::memset(destino, 0, ERPLINK_TEXT);
    std::memcpy(destino, texto.data(), std::min<std::size_t>(texto.size(), ERPLINK_TEXT - 1));
}

std::string_view textoDe(const char (&campo)[ERPLINK_TEXT]) {
    // The length is bounded, so a field that came back without a NUL is not read past its end.
    return {campo, ::strnlen(campo, ERPLINK_TEXT - 1)};
}

// The value of a decimal digit, or `otro` for another character: '8' gives 8.
std::int16_t digito(char c, std::int16_t otro) {
    return (c >= '0' && c <= '9') ? static_cast<std::int16_t>(c - '0') : otro;
}

// A tax name of the parameter record: 18 characters cut at the first NUL, as UTF-8.
std::string nombreImpuesto(const char* parametros, std::size_t desde) {
    const char* p = parametros + desde;
    return sa::win::cp1252::toUtf8({p, ::strnlen(p, kLargoImpuesto)});
}

}  // namespace

// Brings different spellings of a folder to one form for comparing: "/a/b/../c" becomes "/a/c/".
// It works on the text alone, so the folder need not exist and symbolic links are not followed.
std::string CarpetaNormalizada(const std::string& carpeta) {
    if (carpeta.empty())
        return carpeta;
    const std::string normal = fs::path(sa::win::toSlashes(carpeta)).lexically_normal().string();
    return sa::win::withTrailingSlash(normal);
}

void LiberaInterfaz() noexcept {
    Interfaz.reset();
}

TInterfaz::TInterfaz(short empresa, const std::string& dirExeVaro, const std::string& dirBdVaro)
    : TInterfaz(empresa, dirExeVaro, dirBdVaro, storeAdminIniPath()) {}

TInterfaz::TInterfaz(short empresa, const std::string& dirExeVaro, const std::string& dirBdVaro,
                     const fs::path& storeAdminIni)
    : m_storeAdminIni(storeAdminIni) {
    // The destructor does not run for an object whose constructor throws, so what crea had already
    // done is undone here before the exception goes on.
    try {
        crea(empresa, dirExeVaro, dirBdVaro);
    } catch (...) {
        libera();
        throw;
    }
}

TInterfaz::~TInterfaz() {
    libera();
}

// Each step needs the one before it: version, library, exports, connect block, login, connection.
// m_conectado becomes true only after the last, so a failure midway leaves an object that libera
// can still clean up.
void TInterfaz::crea(short empresa, const std::string& dirExeVaro, const std::string& dirBdVaro) {
    m_empresa = empresa;
    // The normalized forms are kept for MismaConexion; the link receives the folders as they were
    // given, with slashes.
    m_dirExeVaro = CarpetaNormalizada(dirExeVaro);
    m_dirBdVaro = CarpetaNormalizada(dirBdVaro);
    const std::string carpeta = sa::win::withTrailingSlash(sa::win::toSlashes(dirExeVaro));
    // Only an absolute folder: the library is never looked for relative to whatever
    // folder the process happens to be in.
    if (carpeta.empty() || carpeta.front() != '/')
        throw InterfazError(kNoSeCargo);
    m_version =
        ObtenVersionVaro(sa::win::resolveNoCase(fs::path(carpeta) / "ErpWin.exe"), m_storeAdminIni);
    // An empty version, or one that starts with 'F', is refused before any library is loaded.
    if (m_version.empty() || m_version.front() == 'F')
        throw InterfazError(kVersionRequerida);

    cargaBiblioteca(carpeta);
    if (m_modulo == nullptr)
        return;  // unconnected; every later call answers "no connection"

    // Only this export is required. The others may be missing, and the method that uses each
    // decides what that means: false, 0, -1 or an exception.
    m_ejecutaQueryVaro = exporta<EjecutaQueryVaroFn>(m_modulo, "EjecutaQueryVaro");
    m_esSecuencial = exporta<EsSecuencialFn>(m_modulo, "EsSecuencial");
    m_multimoneda = exporta<ParametroFn>(m_modulo, "Multimoneda");
    m_clienteSec = exporta<ParametroFn>(m_modulo, "ClienteSec");
    m_totalizaFact = exporta<TotalizaFactFn>(m_modulo, "TotalizaFact");
    m_multiAlmacen = exporta<ParametroFn>(m_modulo, "MultiAlmacen");
    m_existeAlmacen = exporta<ExisteAlmacenFn>(m_modulo, "ExisteAlmacen");
    m_existeAlmacenP = exporta<ExisteAlmacenPFn>(m_modulo, "ExisteAlmacenP");
    m_vsDocto = exporta<VsDoctoFn>(m_modulo, "vs_docto");
    // ErpFiles' own export, found through the link that loaded it.
    m_reparaReservas = exporta<RepairLeftReservationsFn>(m_modulo, "RepairLeftReservations");
    m_cuantasFactsAsoc = exporta<CuantasFactsAsocFn>(m_modulo, "CuantasFactsAsoc");
    if (m_ejecutaQueryVaro == nullptr) {
        m_documento.error = kSinDespachador;
        throw InterfazError(std::string("No se logró cargar ") + carpeta + "ErpLink.dll");
    }

    const std::optional<std::string> programa = carpetaDeBloque(carpeta);
    const std::optional<std::string> datos = carpetaDeBloque(dirBdVaro);
    if (!programa || !datos)
        throw InterfazError(kSinConexion);  // a folder the link cannot be given
    m_conexion = PARAM_CONEXION{};
    m_conexion.company = empresa;
    copiaTexto(m_conexion.programDir, *programa);
    copiaTexto(m_conexion.dataDir, *datos);
    // The first two characters of the version go as numbers, "85" as 8 and 5; where there is no
    // digit, 3 and 0 take their place.
    m_conexion.version[0] = digito(m_version.size() > 0 ? m_version[0] : ' ', 3);
    m_conexion.version[1] = digito(m_version.size() > 1 ? m_version[1] : ' ', 0);
    // Must come before the connect call, which takes the user and password from this same block.
    LeeSesionCompartida();

    // 0 is the link's failure, and errorEnlace always throws, so the lines below run only with a
    // connection made.
    if (m_ejecutaQueryVaro(ERPLINK_OP_CONNECT, &m_conexion, nullptr) == 0)
        errorEnlace(m_conexion.message, m_conexion.error);
    m_conectado = true;
    // Written back after connecting, so the shared record holds the login that the block has at
    // that point.
    GuardaSesionCompartida();
}

void TInterfaz::cargaBiblioteca(const fs::path& carpeta) {
    const fs::path biblioteca = carpeta / kBiblioteca;
    // The one of this folder when loaded, else whichever the process loaded already
    // (the link keeps one company per process, so there must never be two), else a
    // load of this folder's file by its absolute path; its siblings of the ERP stack
    // come from the same folder (RUNPATH $ORIGIN).
    m_modulo = ::dlopen(biblioteca.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (m_modulo == nullptr)
        if (const std::optional<std::string> ruta = moduloCargado(kBiblioteca))
            m_modulo = ::dlopen(ruta->c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (m_modulo == nullptr)
        m_modulo = ::dlopen(biblioteca.c_str(), RTLD_NOW | RTLD_LOCAL);
    // Done before the connect call, so boxes raised while connecting already reach the message
    // service.
    if (m_modulo != nullptr)
        registraCajas();
}

// Runs from the destructor and from a constructor that failed, so each step tests for itself
// whether there is something to undo. It calls the dispatcher directly because consulta throws
// when there is no connection, and an exception must not leave a destructor.
void TInterfaz::libera() {
    if (m_cursorAbierto && m_ejecutaQueryVaro != nullptr) {
        m_consulta.action = kCerrar;
        m_ejecutaQueryVaro(ERPLINK_OP_READER_ACTION, &m_consulta, nullptr);
        m_cursorAbierto = false;
    }
    // It depends on the dispatcher and not on m_conectado, so a connect that was refused is
    // followed by a disconnect too.
    if (m_modulo != nullptr && m_ejecutaQueryVaro != nullptr)
        m_ejecutaQueryVaro(ERPLINK_OP_DISCONNECT, &m_conexion, nullptr);
    if (void* perfiles = ::dlopen(kPerfiles, RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD)) {
        ::dlclose(perfiles);  // the reference taken by the look-up
        ::dlclose(perfiles);  // and the one freed
    }
    m_conectado = false;
    // The link stays loaded: its reference is never given back.
}

// Tells whether this object can serve a request for the same company and folders. Without a
// connection it is false even when the data match; a difference in letter case counts as another
// folder.
bool TInterfaz::MismaConexion(short empresa, const std::string& dirExeVaro,
                              const std::string& dirBdVaro) const {
    return m_conectado && empresa == m_empresa && CarpetaNormalizada(dirExeVaro) == m_dirExeVaro &&
           CarpetaNormalizada(dirBdVaro) == m_dirBdVaro;
}

void TInterfaz::LeeSesionCompartida() {
    const OpenStoreRecord registro = OpenStoreBlock().read();
    // Longer texts are cut to fit the field of the block.
    copiaTexto(m_conexion.user, registro.erpUser);
    copiaTexto(m_conexion.password, registro.erpPassword);
}

void TInterfaz::GuardaSesionCompartida() {
    OpenStoreBlock().writeErpLogin(textoDe(m_conexion.user), textoDe(m_conexion.password));
}

// Guards the calls that go through the dispatcher: an object can exist without a connection when
// the library was not loaded.
void TInterfaz::requiereConexion() const {
    if (!m_conectado || m_ejecutaQueryVaro == nullptr)
        throw InterfazError(kSinConexion);
}

// Never returns. The link's own text is preferred, converted to UTF-8; without one the message is
// "Error" and the number, which also travels in the exception.
void TInterfaz::errorEnlace(const char* texto, std::int32_t numero) const {
    if (texto == nullptr || *texto == 0)
        throw InterfazError("Error " + std::to_string(numero), numero);
    throw InterfazError(sa::win::cp1252::toUtf8(texto), numero);
}

// Sends one cursor action and returns the link's answer untouched. The callers give 0 its meaning:
// an exception in Primero, a plain false in Siguiente.
std::int32_t TInterfaz::consulta(std::int16_t accion) {
    requiereConexion();
    m_consulta.action = accion;
    return m_ejecutaQueryVaro(ERPLINK_OP_READER_ACTION, &m_consulta, nullptr);
}

// ---- Cursor ---------------------------------------------------------------------------

bool TInterfaz::AbreArchivo() {
    requiereConexion();
    m_consulta.entity = m_archivo;
    // Entities 7 to 10 are the ones marked as having no key.
    m_entidadConClave = !(m_archivo >= 7 && m_archivo <= 10);
    m_consulta.subkind = 0;
    m_consulta.error = 0;
    if (consulta(kAbrir) == 0)
        errorEnlace(m_consulta.message, m_consulta.error);
    // Set before the count, so if that throws, libera still closes the reader.
    m_cursorAbierto = true;  // the link holds a reader now, closed by CierraArchivo
    if (consulta(kCuenta) == 0)
        errorEnlace(m_consulta.message, m_consulta.error);
    const bool registros = m_consulta.number > 0;
    if (!registros)
        CierraArchivo();
    return registros;
}

// Can be called without a connection or an open cursor; the link's answer is ignored and the mark
// is cleared.
void TInterfaz::CierraArchivo() {
    if (m_conectado && m_ejecutaQueryVaro != nullptr)
        consulta(kCerrar);
    m_cursorAbierto = false;
}

// The pointer is passed on from the block without a copy, so a caller that needs the data after
// moving the cursor should copy them first.
const char* TInterfaz::LeeRegistro() {
    if (consulta(kActual) == 0 || m_consulta.record == nullptr)
        errorEnlace(m_consulta.message, m_consulta.error);
    return static_cast<const char*>(m_consulta.record);
}

const char* TInterfaz::LeeObservaciones() {
    // Number 0 means no observation: null is returned and the link is not asked.
    if (m_numObservacion == 0)
        return nullptr;
    m_consulta.lines = m_numObservacion;
    if (consulta(kObservacion) == 0)
        errorEnlace(m_consulta.message, m_consulta.error);
    return m_consulta.observation;
}

bool TInterfaz::PosicionaClave(std::string_view clave) {
    // The key is copied to a member because a string_view need not end in NUL, and because the
    // block keeps the pointer after this call returns.
    m_clave.assign(clave);
    m_consulta.key = m_clave.c_str();
    return consulta(kPosiciona) != 0;
}

bool TInterfaz::LeePorClave(std::string_view clave) {
    m_clave.assign(clave);
    m_consulta.key = m_clave.c_str();
    // Differs from PosicionaClave only in the action sent; in both, false means that the link
    // answered 0, without an exception.
    return consulta(kPorClave) != 0;
}

// The count arrives in m_consulta.number, the same field that RegistroActual uses, so the value is
// returned at once.
std::int32_t TInterfaz::CuentaRegistros() {
    if (consulta(kCuenta) == 0)
        errorEnlace(m_consulta.message, m_consulta.error);
    return m_consulta.number;
}

std::int32_t TInterfaz::RegistroActual() {
    if (consulta(kRegistro) == 0)
        errorEnlace(m_consulta.message, m_consulta.error);
    return m_consulta.number;
}

void TInterfaz::Primero() {
    if (consulta(kPrimero) == 0)
        errorEnlace(m_consulta.message, m_consulta.error);
}

void TInterfaz::Ultimo() {
    if (consulta(kUltimo) == 0)
        errorEnlace(m_consulta.message, m_consulta.error);
}

bool TInterfaz::Siguiente() {
    // A 0 ends the caller's loop with false instead of throwing, and Anterior does the same in the
    // other direction.
    return consulta(kSiguiente) != 0;
}

bool TInterfaz::Anterior() {
    return consulta(kAnterior) != 0;
}

// ---- Writers and queries ----------------------------------------------------------------

std::string TInterfaz::GrabaDocumento(void* registro, const char* observaciones,
                                      const char* entrega, const char* cliente,
                                      const char* observacionesPartidas, bool numeroDado) {
    requiereConexion();
    // The block is cleared first, so no pointer or text from an earlier write goes out with this
    // one.
    m_documento = PARAM_DOCTO{};
    m_documento.record = registro;
    m_documento.observation1 = observaciones;
    m_documento.observation2 = entrega;
    m_documento.observation3 = cliente;
    m_documento.lineObservations = observacionesPartidas;
    // 1 tells the link that the document already carries its number.
    m_documento.keepKey = numeroDado ? 1 : 0;
    if (m_ejecutaQueryVaro(ERPLINK_OP_WRITE_SALES_DOCUMENT, &m_documento, nullptr) == 0)
        errorEnlace(m_documento.message, m_documento.error);
    // The key left by the link is read up to its NUL or 100 bytes, and returned as UTF-8.
    return sa::win::cp1252::toUtf8({m_documento.key, ::strnlen(m_documento.key, 100)});
}

std::string TInterfaz::GrabaCliente(void* registro, std::uint8_t bandera) {
    requiereConexion();
    m_documento = PARAM_DOCTO{};
    m_documento.record = registro;
    // The flag goes to the link as received, in the field that GrabaDocumento fills with 1 or 0.
    m_documento.keepKey = bandera;
    if (m_ejecutaQueryVaro(ERPLINK_OP_WRITE_CUSTOMER, &m_documento, nullptr) == 0)
        errorEnlace(m_documento.message, m_documento.error);
    return sa::win::cp1252::toUtf8({m_documento.key, ::strnlen(m_documento.key, 100)});
}

// Only the record is replaced in the block; the other fields stay as the last call left them. A
// failure is returned as false and does not throw.
bool TInterfaz::GrabaMovCxC(void* registro) {
    requiereConexion();
    m_documento.record = registro;
    return m_ejecutaQueryVaro(ERPLINK_OP_WRITE_RECEIVABLE, &m_documento, nullptr) != 0;
}

bool TInterfaz::LeeSaldoCxC(void* encabezado, void*& movimientos, double& importe) {
    requiereConexion();
    m_documento.record = encabezado;
    const bool hecho =
        m_ejecutaQueryVaro(ERPLINK_OP_INVOICE_RECEIVABLES, &m_documento, &importe) != 0;
    // Taken from the block whatever the answer, so the movements and the amount mean something
    // only when true is returned.
    movimientos = m_documento.receivables;
    return hecho;
}

// ---- Questions about the company -------------------------------------------------------

bool TInterfaz::FoliosSecuenciales() {
    // A link without this export gives the same false as a link that answers no.
    return m_esSecuencial != nullptr && m_esSecuencial(2, 1) != 0;
}

bool TInterfaz::EsMultimoneda() {
    return m_multimoneda != nullptr && m_multimoneda() != 0;
}

bool TInterfaz::ClientesSecuenciales() {
    return m_clienteSec != nullptr && m_clienteSec() != 0;
}

bool TInterfaz::EsMultialmacen() {
    // Here a missing export throws, so a false always comes from the link itself.
    if (m_multiAlmacen == nullptr)
        throw InterfazError(kSinMultialmacen);
    return m_multiAlmacen() != 0;
}

bool TInterfaz::LeeExistenciaAlmacen(std::string_view clave, short almacen, double* existencia) {
    if (m_existeAlmacenP == nullptr)
        throw InterfazError(kInterfazAntigua);
    // The link needs text ending in NUL, which a string_view does not promise.
    const std::string texto(clave);
    // The link answers 1 when the product is in the warehouse (its stock written), 120
    // when it is not, 121 when the company keeps one warehouse, 122 for a warehouse
    // outside 0..99; any other number is a failure to read the stock (a damaged or
    // short file), never "not in the warehouse".
    const std::int32_t respuesta = m_existeAlmacenP(almacen, texto.c_str(), existencia);
    switch (respuesta) {
        case ERPLINK_WAREHOUSE_FOUND:
            return true;
        case kSinProductoEnAlmacen:
        case ERPLINK_ERR_WAREHOUSE:
            return false;
        case kUnSoloAlmacen:
            throw InterfazError(kMultialmacenDesactivado);
        default:
            throw InterfazError(kErrorExistencia, respuesta);
    }
}

std::int32_t TInterfaz::CuentaFacturasAsociadas(const char* pedido, std::int32_t a,
                                                std::int32_t b) {
    // 0 stands both for no invoices and for a link without this export.
    return m_cuantasFactsAsoc != nullptr ? m_cuantasFactsAsoc(pedido, a, b) : 0;
}

// Asks the link again on each call, so a pointer from an earlier call is not relied on. Null comes
// back without a library, without the export, or when the link has no record to give.
const char* TInterfaz::parametrosEnlace() {
    m_getParamEmp = m_modulo != nullptr ? exporta<GetParamEmpFn>(m_modulo, "GetParamEmp") : nullptr;
    m_registroParametros = m_getParamEmp != nullptr ? m_getParamEmp() : nullptr;
    return m_registroParametros;
}

// Copies the company's parameters and spreads the four tax names to the INI file and, when given,
// to a table. False means that there was no record, and then neither is touched.
bool TInterfaz::LeeParametrosEmpresa(sa::tabledb::Table* tabla) {
    const char* registro = parametrosEnlace();
    if (registro == nullptr)
        return false;
    // The record must have at least kParametros bytes; the copy stays in the object and does not
    // depend on the link's memory.
    std::memcpy(m_parametros.data(), registro, kParametros);

    const std::string nombres[4] = {
        nombreImpuesto(m_parametros.data(), kImpuesto1),
        nombreImpuesto(m_parametros.data(), kImpuesto2),
        nombreImpuesto(m_parametros.data(), kImpuesto3),
        nombreImpuesto(m_parametros.data(), kImpuesto4),
    };
    sa::win::IniFile ini(m_storeAdminIni);
    // The four names go in one update of the file, as DESC_IMP1 to DESC_IMP4.
    ini.update([&](sa::win::IniDocument& doc) {
        for (int i = 0; i < 4; ++i)
            doc.setValue("IMPUESTOS", "DESC_IMP" + std::to_string(i + 1), nombres[i]);
    });

    if (tabla != nullptr) {
        if (!tabla->isOpen())
            tabla->open();
        tabla->first();
        for (int i = 0; i < 4 && !tabla->eof(); ++i) {
            // The first name goes to the row where first() stopped, and later ones move on before
            // editing. With two rows the third pass finds no next row and ends, so the table gets
            // two names and no row is added.
            if (i > 0 && !tabla->next())
                break;
            tabla->edit();
            tabla->setValue(QStringLiteral("BUFFER1"), QString::fromStdString(nombres[i]));
            tabla->post();
        }
    }
    return true;
}

bool TInterfaz::FleteEnDocumento() {
    const char* registro = parametrosEnlace();
    // Reads the link's current record and not the copy in m_parametros, so it works before
    // LeeParametrosEmpresa was called.
    return registro != nullptr && registro[kFleteEnDocumento] == 'S';
}

bool TInterfaz::VsDocto() {
    requiereConexion();
    return m_vsDocto != nullptr && m_vsDocto(1) != 0;
}

int TInterfaz::ReparaReservas() {
    requiereConexion();
    // -1 tells that the export was not found; other values are the export's own answer.
    return m_reparaReservas != nullptr ? m_reparaReservas() : -1;
}

}  // namespace sa::storeadmin
