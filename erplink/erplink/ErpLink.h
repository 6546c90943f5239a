#pragma once
// ErpLink: the store programs' way into one company of the ERP.
//
// libErpLink.so exports `EjecutaQueryVaro`, one entry that runs an operation on a
// caller-owned parameter record (ErpLinkApi.h), and small exports that answer yes/no
// questions on the company's parameters or forward to ErpProc. It works through the
// rest of the ERP stack, each a shared object whose state exists once per process:
// ErpFiles (the file dictionary `BaseLib`, the file objects and their manager, the
// host callback through which every box is shown), ErpBase (`Base`: the open file
// list, the alternative receivable index, the ERP version), ErpLibShared (`VaroLib`:
// the parameter record, the concept lists; `LstZubFil`), ErpEnv (the company name) and
// ErpProc (error texts, checks, the record update). It never links Qt.
//
// What it reads:
//   - the ERP program "ErpWin.exe" in the ERP program folder (given, or the "Path" value
//     of the machine's key "SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\erpwin.exe"):
//     its version string (ProductVersion "3.00" of block 080A04E4) and its
//     file dictionary (resource 32235), the image kept loaded while connected;
//   - the company file "empresaw.varo" (dictionary file 57, in the program folder):
//     records of 666 bytes numbered from 1. Record 1 holds in its first five
//     characters the number n of records in use; there are (n - 3) / 6 companies.
//     Company k owns records 6k-2 (the name at 3, 60 characters padded with '@'),
//     6k-1 (parameters; the data folder zero-terminated at 90), 6k (flag byte at 202),
//     6k+1 and 6k+3 (further parameters). A record beyond the n in use is never read;
//   - the company's data and index files, dictionary files 0 to 52, in its data folder;
//   - beside a data file the writers add records to, the redo record of a write under
//     way or left by a station that died ("<data file>.redo", RedoRecord.h), its own.
//
// State (CompanyConnection.h): closed -> operation 0 -> open -> operation 1 -> closed.
// While open: the program image, the dictionary with the company's settings, the
// parameter record `VaroLib::parm`, the user and password buffers, the receivable
// concepts, a `Base` object and the file list `Base::LstArchs` over files 0 to 52.
// Invariants:
//   - one company per process; a connection over an open company first closes it;
//   - `BaseLib::subdir` always points at ErpLink's own holder of the data folder in
//     use (UTF-8, "/" separators, ending in "/"); the parameter record keeps the same
//     folder as Windows-1252 bytes at 257 (79 bytes), and a reload of the open
//     company's parameters keeps the folder in use there;
//   - the file objects of every list ErpLink makes belong to that list and are
//     deleted with it (OwnedFileList.h); the open company's objects live from
//     connection to disconnection, the alternative receivable index with them;
//   - an operation that reloads the dictionary or the program folder while a company
//     is open (the company count, ExisteAliasSQL) puts the open company's back before
//     it returns;
//   - no exception leaves an export: failures are the error numbers of the records
//     (ErpLinkApi.h), or the exports' failure values.
// What it writes and reads (GrabaVaro.h, GrabaFACTVaro.h, CosteoOnLine.h, LecturaDatos.h,
// DatosFolio.h): new sales and purchase documents with their lines, sales invoices with
// their stock, customer balance and charge, costed inventory movements, customers,
// products and receivable movements, numbered by the ERP where it numbers them (from
// the control records and the folio tables of the parameters), in the current layout
// or widened from the 2.5/2.6 one;
// cursors over thirteen entities, one document or product by key, and the receivables
// of the invoices that came from an order. Between calls it keeps one reader per
// entity (operation 11), one writer per kind (ProcesoEscritura) and the receivable
// reader of operations 18 and 21 (deleted by operation 1); the kept ones look their
// files up in the open company's list at each use, so a new connection never leaves
// them on deleted file objects.
//
// Between stations, ErpLink coordinates only through ErpFiles: the reservation of
// record 0 around every change of a data file. Single-threaded, as the whole stack.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "erplink/ErpLinkApi.h"

class ZubFil;

namespace sa::erplink {

// Dictionary numbers of the files ErpLink reads.
inline constexpr short kIdxClientes = 0;
inline constexpr short kIdxCxc = 3;
inline constexpr short kIdxVentas = 2;
inline constexpr short kIdxFolios = 11;
inline constexpr short kClientes = 22;
inline constexpr short kVentas = 24;
inline constexpr short kConceptosCxc = 34;
inline constexpr short kAcumulados = 42;
inline constexpr short kUsuarios = 56;
inline constexpr short kEmpresas = 57;
// The company's files: 0 to 52, of which 0 to 37 must exist to connect.
inline constexpr short kUltimoArchivo = 52;
inline constexpr short kUltimoRequerido = 37;

// Parameter bytes (VaroLib::parm).
inline constexpr int kParmRedondeo = 21;    // 'S': amounts rounded to whole units
inline constexpr int kParmCxcDocto = 26;    // 'S': receivables kept by document
inline constexpr int kParmVendedores = 29;  // 'S': sellers numbered by the ERP
inline constexpr int kParmAlmacenes = 34;   // 'S': several warehouses
inline constexpr int kParmClientes = 35;    // 'S': customers numbered by the ERP
inline constexpr int kParmFoliosDup = 61;   // 'N': the folio index refuses duplicates
inline constexpr int kParmSecVentas = 66;   // + type position: 'S' sales numbered
inline constexpr int kParmSecOtros = 136;   // + type position: the other kind
inline constexpr int kParmCarpeta = 257;    // the data folder, 79 bytes
inline constexpr int kParmLargoCarpeta = 79;
inline constexpr int kParmMonedas = 483;  // 'S': several currencies

// The company file's record length, and where its texts lie.
inline constexpr std::size_t kRegistroEmpresa = 666;
inline constexpr int kNombreEmpresa = 3;
inline constexpr int kCarpetaEmpresa = 90;
inline constexpr int kBanderaEmpresa = 202;

// ---- The program folder and the dictionary (ProgramFolder.cpp) -----------------------

// The ERP program folder of the App Paths entry (UTF-8, ending in "/"); nothing when
// the entry or its value is missing or empty.
std::optional<std::string> appPathsFolder();
// Makes `folder` (UTF-8, ending in "/") BaseLib::SubdirExe; false when it does not fit.
bool setProgramFolder(const std::string& folder);
// A folder of a caller's record (Windows-1252, "\" or "/") in the file system's form:
// UTF-8, "/" separators, ending in "/" unless empty.
std::string recordFolder(const char* text, std::size_t width);
// The dictionary settings of the ERP and its file dictionary from the program folder's
// ERP program; false when it cannot be read.
bool loadDictionary();
// Points BaseLib::subdir at ErpLink's holder of the data folder, filled from the
// Windows-1252 folder at parameter byte 257.
void dataFolderFromParameters();

// ---- The company file (CompanyList.cpp) ----------------------------------------------

// The number of companies of the program folder's company file (the dictionary
// loaded); -1 when the file cannot be opened.
int countCompanies();
// Operations 24, 23 and 19.
std::int32_t CuentaEmpresasVaro(PARAM_EMPRESAS& record);
std::int32_t LeeDatosEmpresa(PARAM_EMPRESA& record);
std::int32_t DameNomEmpresas(PARAM_NOM_EMPRESAS& record);

// ---- Parameters (ParametrosVaro.cpp) -------------------------------------------------

// The company's parameter record and texts from the company file; false when its
// records cannot be read. For the open company the data folder in use stays in place.
bool ObtenParamVaro(short company);
// The same for the company in use (BaseLib::EmpDat).
bool reloadParameters();
// Fills the 1584-byte parameter record from the company's records R1 = 6k-1,
// R2 = 6k-2, R3 = 6k, R4 = 6k+1 and R5 = 6k+3 (each kRegistroEmpresa bytes).
void fillParameters(char* parm, const char* r1, const char* r2, const char* r3, const char* r4,
                    const char* r5);

// ---- The open company's checks (SalesAccumulators.cpp, CompanyChecks.cpp) ------------

// File n of the open company's list; null when none.
ZubFil* listedFile(short n);
std::uint8_t Acumula(const char* header);
// Acumula, telling whether the document's month took its figures.
bool acumulaVentas(const char* header);
// The accumulators' record of the month of a document's date (the months up to it
// added first); 0 when there is none (a date before the file's first year, or a file
// that cannot be read or grow).
unsigned mesAcumulado(const char* header);
// What a sale adds to its month: from offset kAcumuladoVentas on, five doubles
// (amount, discount, financial discount, taxes, commission of the header).
inline constexpr int kAcumuladoVentas = 120;
inline constexpr int kCifrasAcumuladas = 5;
std::array<double, kCifrasAcumuladas> cifrasAcumuladas(const char* header);
std::uint8_t AutorizaCre(const char* header);
std::int32_t CuantasFactsAsoc(const char* orderNumber);
std::uint8_t ExisteAliasSQL(short company);
std::int32_t GActualiza(short kind, void* oldImage, char* record, short operation, bool fileLayer);

// ---- Writers (GrabaVaro.h, Escritura.cpp) --------------------------------------------

// Operations 6, 7, 8 and 10: one record of the kind written; 1 or 0. A document's
// lines lie `lineStride` bytes apart after its header (0: at the record length).
std::int32_t GrabaRegistroVaro(short kind, PARAM_DOCTO& record, short lineStride = 0);
// How far apart operation 6 takes a sales document's lines: their meaningful bytes.
inline constexpr short kPasoPartidasVenta = 163;
// Operations 9 (checkRate) and 26: a receivable movement checked, then written.
std::int32_t ValidaGrabaCXC(PARAM_DOCTO& record, bool checkRate);
// Operation 12 and the export: one action of the writer kept per kind.
std::int32_t ProcesoEscritura(PARAM_DOCTO& record);
// Operation 20: a sales invoice with its stock, balance and charge (GrabaFACTVaro.h).
std::int32_t GrabaFacturaVaro(PARAM_DOCTO& record);
// Operation 14: one inventory movement (121 bytes) costed and written (CosteoOnLine.h);
// a failure's number goes into the first four bytes of out when given: 139 the files
// are not open, 120 no such product, 154 no stock record of it in the warehouse, or
// the costing's own 1-8.
std::int32_t CosteaMovimientoVaro(char* movement, double* out);

// ---- Readers (LecturaDatos.h, Lectura.cpp) -------------------------------------------

std::int32_t ProcesoLectura(PARAM_LECTURA& record);
std::int32_t LeePedido(PARAM_CONSULTA& record);
std::int32_t LeeProducto(PARAM_CONSULTA& record);
std::int32_t LeeCXC_CXP(PARAM_DOCTO& record, double* total);
std::int32_t LeeCXC_CXP2(PARAM_DOCTO& record);
// Operation 1 deletes the receivable reader of operations 18 and 21.
void deleteReceivablesReader();

}  // namespace sa::erplink
