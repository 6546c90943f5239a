#pragma once
// TInterfaz: StoreAdmin's one way into the ERP's data, linked into ErpSync as well.
//
// The object checks the ERP's version (ObtenVersionVaro on the ERP program folder's
// "ErpWin.exe"), loads the ERP link library libErpLink.so from the ERP program folder
// by its absolute path (a libErpLink.so already loaded in the process is reused, as
// the new-store wizard may have loaded it; it is never unloaded), binds its exports by
// name, and connects to one ERP company with operation 0 of `EjecutaQueryVaro`. Every
// request then goes through that dispatcher with one of three caller-owned request
// blocks kept here (ErpLinkApi.h): the connect block (PARAM_CONEXION), the cursor
// block (PARAM_LECTURA, operation 11) and the document block (PARAM_DOCTO, operations
// 6, 8, 9 and 18). The boxes the ERP libraries show go to the message service through
// ErpFiles' host callback, registered when the library is loaded.
//
// The ERP login is shared with the other program through the open-store record
// ("MemCompartida", SharedRecords.h): the user and password there go into the connect
// block, and after a connect the ones the link used are written back, so the next
// program that connects reuses them.
//
// Invariants and lifecycle:
//   - unconnected (the library could not be loaded) -> connected (operation 0) ->
//     cursor opened and closed any number of times -> destroyed (operation 1);
//   - one ERP company per process (the link keeps one), so one object connected at a
//     time: the global `Interfaz` of each program. The object remembers the company
//     and the two folders it was asked for (folders normalised: "/" separators, no
//     "." or "..", one trailing "/"), so that a caller can tell whether it is
//     connected to the store it works for (MismaConexion) or must be replaced;
//   - one cursor: opening another entity replaces it in the link; record and text
//     pointers it hands out belong to the link and stay valid until the next cursor
//     call;
//   - the ERP program folder must be absolute; nothing is loaded by bare name and the
//     process's current folder is never changed.
// Failures throw InterfazError with the system's text: the object's own texts, or the
// link's numbered message (Windows-1252 in the link, UTF-8 here).

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "erplink/ErpLinkApi.h"
#include "error/Error.h"

namespace sa::tabledb {
class Table;
}

namespace sa::storeadmin {

class InterfazError : public sa::UserError {
public:
    using sa::UserError::UserError;
};

namespace interfaz {
inline constexpr const char* kSinConexion = "Error: no hay conexión con BD Varo";
inline constexpr const char* kVersionRequerida = "Se requiere Varo 3.0 o versión superior";
inline constexpr const char* kNoSeCargo = "No se logró cargar ErpLink.dll";
inline constexpr const char* kSinMultialmacen =
    "Error: No se puede leer parámetro multialmacén de Varo";
inline constexpr const char* kMultialmacenDesactivado =
    "Desactivaron parámetro de multialmacén en Varo";
inline constexpr const char* kInterfazAntigua = "Error: No hay interfaz actualizada con Varo";
inline constexpr const char* kErrorExistencia = "Error al leer la existencia por almacén de Varo";
// The link's answers to a warehouse stock question other than "found" (1) and 122.
inline constexpr std::int32_t kSinProductoEnAlmacen = 120;
inline constexpr std::int32_t kUnSoloAlmacen = 121;
// The library's file in the ERP program folder.
inline constexpr const char* kBiblioteca = "libErpLink.so";
// Error number the object sets itself when the dispatcher export is missing.
inline constexpr std::int32_t kSinDespachador = 200;

// The company parameter record as the object keeps its copy: 1587 bytes of the
// link's record.
inline constexpr std::size_t kParametros = 1587;
// Tax names, 18 characters each.
inline constexpr std::size_t kImpuesto1 = 208;
inline constexpr std::size_t kImpuesto2 = 226;
inline constexpr std::size_t kImpuesto3 = 1462;
inline constexpr std::size_t kImpuesto4 = 1480;
inline constexpr std::size_t kLargoImpuesto = 18;
// 'S': the ERP's documents carry the freight, its tax and its retention in the header.
inline constexpr std::size_t kFleteEnDocumento = 1184;
}  // namespace interfaz

class TInterfaz {
public:
    // Connects to company `empresa` of the ERP whose program folder is `dirExeVaro`
    // (absolute; a trailing "/" is added when missing) with the data folder
    // `dirBdVaro` (empty: the company's own). `storeAdminIni` is the settings file
    // that the version probe and LeeParametrosEmpresa use (by default STOREADMIN.Ini
    // beside the program). A library that cannot be loaded leaves the object
    // unconnected; every other failure throws InterfazError.
    TInterfaz(short empresa, const std::string& dirExeVaro, const std::string& dirBdVaro);
    TInterfaz(short empresa, const std::string& dirExeVaro, const std::string& dirBdVaro,
              const std::filesystem::path& storeAdminIni);
    ~TInterfaz();
    TInterfaz(const TInterfaz&) = delete;
    TInterfaz& operator=(const TInterfaz&) = delete;

    bool Conectado() const { return m_conectado; }
    // "30" for ERP 3.0 (from ObtenVersionVaro).
    const std::string& Version() const { return m_version; }
    // True when the object is connected to company `empresa` with these folders (as
    // the stores registry gives them; compared normalised).
    bool MismaConexion(short empresa, const std::string& dirExeVaro,
                       const std::string& dirBdVaro) const;

    // ---- Cursor (operation 11) ----------------------------------------------------------
    // The entity (1..13) that the next AbreArchivo opens, and the observation number
    // that LeeObservaciones reads.
    short Archivo() const { return m_archivo; }
    void setArchivo(short entidad) { m_archivo = entidad; }
    std::int32_t NumObservacion() const { return m_numObservacion; }
    void setNumObservacion(std::int32_t numero) { m_numObservacion = numero; }

    // Opens the entity and answers whether it holds records.
    bool AbreArchivo();
    void CierraArchivo();
    // The current record (the link's, valid until the next cursor call).
    const char* LeeRegistro();
    // Observation NumObservacion of the current record; nullptr without a call when
    // NumObservacion is 0.
    const char* LeeObservaciones();
    // Positions at the key or after it / reads by key: the link's answer. The key is
    // laid out as the ERP's index expects (Windows-1252 bytes).
    bool PosicionaClave(std::string_view clave);
    bool LeePorClave(std::string_view clave);
    std::int32_t CuentaRegistros();
    // The record number of the current record (a document's: its header's); the ERP
    // numbers the records of a file from 1 in the order it adds them.
    std::int32_t RegistroActual();
    void Primero();
    void Ultimo();
    bool Siguiente();
    bool Anterior();
    // Whether the entity opened last can be searched by key (all but 7 to 10).
    bool EntidadConClave() const { return m_entidadConClave; }
    bool CursorAbierto() const { return m_cursorAbierto; }

    // ---- Writers and queries (document block) -------------------------------------------
    // The ERP document number of the order written.
    std::string GrabaDocumento(void* registro, const char* observaciones, const char* entrega,
                               const char* cliente, const char* observacionesPartidas,
                               bool numeroDado);
    // The ERP customer key of the customer written.
    std::string GrabaCliente(void* registro, std::uint8_t bandera);
    bool GrabaMovCxC(void* registro);
    // Operation 18: the receivable movements of the invoice that came from the order
    // of `encabezado`, their amounts added to `importe`.
    bool LeeSaldoCxC(void* encabezado, void*& movimientos, double& importe);
    std::int32_t UltimoError() const { return m_documento.error; }

    // ---- Questions about the company ----------------------------------------------------
    bool FoliosSecuenciales();
    bool EsMultimoneda();
    bool ClientesSecuenciales();
    bool EsMultialmacen();
    // The stock of the product (16-character key) in the warehouse into *existencia:
    // true; false when the warehouse holds no stock of it (or is outside 0..99). A
    // company that keeps one warehouse throws kMultialmacenDesactivado; a stock that
    // could not be read throws kErrorExistencia with the link's number.
    bool LeeExistenciaAlmacen(std::string_view clave, short almacen, double* existencia);
    std::int32_t CuentaFacturasAsociadas(const char* pedido, std::int32_t a, std::int32_t b);
    // Copies the company parameters, writes the four tax names to STOREADMIN.Ini
    // [IMPUESTOS] and, when a table is given, into field BUFFER1 of its first four
    // rows. False when the library lacks GetParamEmp.
    bool LeeParametrosEmpresa(sa::tabledb::Table* tabla);
    bool FleteEnDocumento();
    // The link's `vs_docto`(1), the export bound when the object connected: true when
    // the company keeps its receivables grouped by document. Not connected: throws
    // InterfazError "Error: no hay conexión con BD Varo"; a link without the export
    // answers false.
    bool VsDocto();
    // Clears the reservations that stations which stopped left on the company's tables
    // kept on a server (ErpFiles' RepairLeftReservations: only where the holder is
    // proven gone or none is recorded; each one cleared is told in a box): how many,
    // or -1 when the ERP libraries lack the repair. Not connected: throws InterfazError.
    int ReparaReservas();
    // The copy LeeParametrosEmpresa took last.
    const std::array<char, interfaz::kParametros>& Parametros() const { return m_parametros; }

private:
    void crea(short empresa, const std::string& dirExeVaro, const std::string& dirBdVaro);
    void cargaBiblioteca(const std::filesystem::path& carpeta);
    void libera();
    void LeeSesionCompartida();
    void GuardaSesionCompartida();
    // Runs one cursor action.
    std::int32_t consulta(std::int16_t accion);
    void requiereConexion() const;
    [[noreturn]] void errorEnlace(const char* texto, std::int32_t numero) const;
    const char* parametrosEnlace();

    std::string m_version;
    short m_empresa = 0;
    std::string m_dirExeVaro;  // normalised
    std::string m_dirBdVaro;   // normalised; empty: the company's own
    void* m_modulo = nullptr;
    EjecutaQueryVaroFn m_ejecutaQueryVaro = nullptr;
    EsSecuencialFn m_esSecuencial = nullptr;
    ParametroFn m_multimoneda = nullptr;
    ParametroFn m_clienteSec = nullptr;
    TotalizaFactFn m_totalizaFact = nullptr;
    ParametroFn m_multiAlmacen = nullptr;
    ExisteAlmacenFn m_existeAlmacen = nullptr;
    ExisteAlmacenPFn m_existeAlmacenP = nullptr;
    VsDoctoFn m_vsDocto = nullptr;
    std::int32_t (*m_reparaReservas)() = nullptr;
    CuantasFactsAsocFn m_cuantasFactsAsoc = nullptr;
    PARAM_LECTURA m_consulta{};
    PARAM_DOCTO m_documento{};
    PARAM_CONEXION m_conexion{};
    std::string m_clave;  // the key text of the last search, NUL-terminated for the link
    bool m_cursorAbierto = false;
    bool m_entidadConClave = false;
    bool m_conectado = false;
    GetParamEmpFn m_getParamEmp = nullptr;
    const char* m_registroParametros = nullptr;
    std::array<char, interfaz::kParametros> m_parametros{};
    std::filesystem::path m_storeAdminIni;
    short m_archivo = 0;
    std::int32_t m_numObservacion = 0;
};

// The program's one interface object, created on first need (AseguraInterfaz,
// posteo/RegistrosVaro.h) and freed when the store closes, when the payments window
// closes and when the program ends.
extern std::unique_ptr<TInterfaz> Interfaz;

// Frees `Interfaz` (disconnecting from the ERP) when there is one. It must run while
// the link library is still whole, so never from a static destructor: the program's
// end frees it before main returns.
void LiberaInterfaz() noexcept;

// A folder as the interface object compares it: "/" separators, no "." or "..", one
// trailing "/"; empty stays empty.
std::string CarpetaNormalizada(const std::string& carpeta);

}  // namespace sa::storeadmin
