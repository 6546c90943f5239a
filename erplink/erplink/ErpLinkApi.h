#pragma once
// ErpLink's public interface: the one entry `EjecutaQueryVaro`, the parameter records
// that cross it, and the exports that callers bind one by one by name from
// libErpLink.so (loaded from the ERP program folder). This header is the only place
// those records are declared; every caller includes it.
//
// Records that carry pointers are native C structs in the order of their fields: the
// caller and the library are built together, so the pointers are the platform's own.
// `PARAM_EMPRESA` carries none and is byte-exact (packed, little-endian, 177 bytes).
// Every record is owned by the caller; ErpLink reads and writes it in place during the
// call and keeps no pointer to it afterwards.
//
// Texts inside records are zero-terminated Windows-1252 texts in fixed areas; folder
// texts may use "/" or "\" and end with either. An error is reported as an int32 number
// (0 = none) and, in the records that have one, a pointer to its text (Windows-1252):
// ErpProc's text of the number, valid until the next disconnection, or for a missing
// work file at connection ErpBase's `Base::ArchNoEnc`. Copy a text to keep it.
//
// The Windows originals used the standard calling convention; on this platform there is
// one C calling convention, which these declarations use. No exception ever leaves an
// export. One company per process and one caller thread at a time.

#include <stdint.h>

#define ERPLINK_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

// Operation codes of EjecutaQueryVaro. Codes not listed (3, 5, 13, 15-17, 22, 25 and
// any other) do nothing and answer 0.
enum {
    ERPLINK_OP_CONNECT = 0,               // PARAM_CONEXION
    ERPLINK_OP_DISCONNECT = 1,            // PARAM_CONEXION (not read)
    ERPLINK_OP_READ_SALES_DOCUMENT = 2,   // PARAM_CONSULTA
    ERPLINK_OP_READ_PRODUCT = 4,          // PARAM_CONSULTA
    ERPLINK_OP_WRITE_SALES_DOCUMENT = 6,  // PARAM_DOCTO
    ERPLINK_OP_WRITE_PURCHASE_DOCUMENT = 7,
    ERPLINK_OP_WRITE_CUSTOMER = 8,
    ERPLINK_OP_WRITE_RECEIVABLE = 9,
    ERPLINK_OP_WRITE_PRODUCT = 10,
    ERPLINK_OP_READER_ACTION = 11,  // PARAM_LECTURA
    ERPLINK_OP_WRITER_ACTION = 12,  // PARAM_DOCTO
    // The ERP's inventory movement record (121 bytes); the error number goes into the
    // first four bytes of the out argument when one is given.
    ERPLINK_OP_COST_MOVEMENT = 14,
    ERPLINK_OP_INVOICE_RECEIVABLES = 18,
    ERPLINK_OP_COMPANY_NAMES = 19,  // PARAM_NOM_EMPRESAS
    ERPLINK_OP_WRITE_INVOICE = 20,  // PARAM_DOCTO: a sales invoice, its stock and charge
    ERPLINK_OP_FIND_SALES_DOCUMENT = 21,
    ERPLINK_OP_COMPANY_DATA = 23,   // PARAM_EMPRESA
    ERPLINK_OP_COMPANY_COUNT = 24,  // PARAM_EMPRESAS
    ERPLINK_OP_WRITE_RECEIVABLE_NO_RATE_CHECK = 26
};

// Error numbers that the company operations set (texts: ErpProc's GetUlError).
enum {
    ERPLINK_ERR_COMPANY = 132,          // company number not within the companies
    ERPLINK_ERR_PROGRAM_MISSING = 133,  // the ERP program is not in the program folder
    ERPLINK_ERR_PROGRAM_MODULE = 134,   // the ERP program cannot be opened as a module
    ERPLINK_ERR_DICTIONARY = 135,       // the file dictionary cannot be read
    ERPLINK_ERR_APP_PATH = 136,         // the ERP program's App Paths entry is missing
    ERPLINK_ERR_CONCEPTS = 138,         // settings or receivable concepts not loaded
    ERPLINK_ERR_FILES = 139,            // the work files could not be opened
    ERPLINK_ERR_FILE_MISSING = 143,     // a work file is missing (text: Base::ArchNoEnc)
    ERPLINK_ERR_COMPANY_FILE = 149,     // the company file is not in the program folder
    ERPLINK_ERR_VERSION = 152,          // wrong ERP version
    ERPLINK_ERR_WAREHOUSE = 122         // ExisteAlmacen: warehouse outside 0..99, no key
};

// Error numbers of the writers and readers (texts: ErpProc's GetUlError). Receivable
// movements may also answer ErpProc's ValidaDoctoPadre numbers 123 and 124.
enum {
    ERPLINK_ERR_DUPLICATE_KEY = 101,   // the key is already in the index
    ERPLINK_ERR_NO_RECEIVABLES = 103,  // 18, 21: no receivables for the document
    ERPLINK_ERR_MEMORY = 125,          // a reader or writer could not be made
    ERPLINK_ERR_CHANGED = 126,         // a customer's balance changed under the update
    ERPLINK_ERR_KEY_NOT_ADDED = 127,   // the key could not be added to an index
    ERPLINK_ERR_NOT_WRITTEN = 128,     // a record could not be written
    ERPLINK_ERR_NOT_FOUND = 140,       // readers: key not found
    ERPLINK_ERR_EMPTY = 141,           // readers: no current record; writers: files not open
    ERPLINK_ERR_NO_CONCEPT = 144,      // 9, 26: concept number below 1
    ERPLINK_ERR_RESERVE = 145,         // the data file could not be reserved
    ERPLINK_ERR_RATE = 150,            // 9: the exchange rate differs from the currency's
    ERPLINK_ERR_DAMAGED = 153          // a control record could not be read
};

// Room of the texts of PARAM_CONEXION, and of a company name.
enum { ERPLINK_TEXT = 80, ERPLINK_COMPANY_NAME = 60 };

// Operations 0 and 1.
typedef struct PARAM_CONEXION {
    char user[ERPLINK_TEXT];      // ERP user; the one in use is copied back on connect
    char password[ERPLINK_TEXT];  // ERP password; copied back likewise
    // The ERP program folder; empty = the ERP program's App Paths entry. A folder
    // without a trailing separator gets "/" appended here.
    char programDir[ERPLINK_TEXT];
    // The company's data folder; empty = the folder in the company's parameters. A
    // trailing "/" is appended here as for programDir.
    char dataDir[ERPLINK_TEXT];
    int16_t company;  // 1-based
    char reserved1[4];
    int32_t error;        // out: 0 after success
    const char* message;  // out: the error's text
    // The ERP version the caller expects: major, minor and two words copied as they are.
    // 3, 0 for the current record layouts; 2, 5 or 2, 6 for the old ones.
    int16_t version[4];
    char reserved2[2];
} PARAM_CONEXION;

// Operations 2 and 4.
typedef struct PARAM_CONSULTA {
    const char* key;  // the key to find, laid out as the index expects
    // out: the record image found (a sales document: its header, then its lines at the
    // record length of the version in use). Owned by ErpLink and valid until the next
    // call of the same operation.
    void* record;
    int16_t subkind;  // operation 2: the index to search (0 or 'h', 'i', other)
    int32_t error;
    const char* message;
} PARAM_CONSULTA;

// Operation 11 and ProcesoLectura: one action of the entity's reader, which lives from
// action 1 to action 2 (a connection that ends in between leaves it in place; its
// next actions work on the company connected then).
typedef struct PARAM_LECTURA {
    int16_t entity;   // 1..13 (ErpLink's readers: LecturaDatos.h)
    int16_t action;   // 1..18
    int16_t subkind;  // action 1: the index of documents (0 or 'h'/'k', 'i'/'l', other)
    // out: the current record image (documents: header, then the lines). Owned by the
    // reader and valid until its next action.
    void* record;
    char* observation;  // out: an observation text (action 6), owned by the reader
    const char* key;    // actions 7, 16, 17, 18
    int32_t lines;      // out: line count (actions 3, 7); in: observation number (6)
    // Receives the control record (action 9): the record length of the version in use.
    void* control;
    int32_t number;  // out: record number (12, 16, 17, 18) or record count (13)
    int32_t error;
    const char* message;
} PARAM_LECTURA;

// Operations 6-10, 12, 18, 20, 21, 26 and ProcesoEscritura.
typedef struct PARAM_DOCTO {
    // The record image: for documents the header followed by its lines, each at the
    // record length of the version in use; for other kinds one record. A sales
    // document's lines get their seller's commission rate written in here.
    void* record;
    // Observation texts, zero-terminated; null or empty = none. The record's own text
    // (sales documents: the first of three).
    const char* observation1;
    const char* observation2;      // sales: the second text; purchases: 25 bytes for the header
    const char* observation3;      // sales: the third text
    const char* lineObservations;  // consecutive zero-terminated texts, one per line
    void* receivables;  // out (18, 21): receivable records, owned by ErpLink until the next
    int16_t kind;       // 1..5 (ProcesoEscritura)
    int16_t action;     // 1, 2 or 8 (ProcesoEscritura)
    // out: the key given to the record written (document number, customer key, product
    // key, receivable reference), zero-terminated.
    char key[100];
    uint8_t keepKey;  // non-zero: keep the record's key, no numbering
    int32_t subkind;  // 18, 21: the receivables' index sub-kind
    int32_t error;
    const char* message;
} PARAM_DOCTO;

// Operation 24.
typedef struct PARAM_EMPRESAS {
    // The ERP program folder (empty or null = the App Paths entry). Read only: the
    // record says nothing of the text's room, so nothing is appended to it.
    const char* programDir;
    int32_t count;  // out
    int32_t error;  // out
    char reserved[4];
} PARAM_EMPRESAS;

// Operation 19 and DameNomEmpresas.
typedef struct PARAM_NOM_EMPRESAS {
    char reserved[4];
    int32_t count;  // out
    // out: `count` pointers, each to a company's 60-character name (not
    // zero-terminated). Made by ErpLink, which keeps them until it is unloaded.
    char** names;
} PARAM_NOM_EMPRESAS;

// Operation 23: byte-exact, 177 bytes.
#pragma pack(push, 1)
typedef struct PARAM_EMPRESA {
    int32_t company;  // 0
    char reserved1[12];
    char name[ERPLINK_COMPANY_NAME];  // 16: out, blank-padded
    char unused[12];                  // 76: not filled
    char dataDir[80];                 // 88: out, zero-terminated, as the company file holds it
    uint8_t flag;                     // 168: out, 1 when the company's flag byte is set
    int32_t error;                    // 169: out
    char reserved2[4];                // 173
} PARAM_EMPRESA;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(PARAM_EMPRESA) == 177, "PARAM_EMPRESA is byte-exact");
#else
_Static_assert(sizeof(PARAM_EMPRESA) == 177, "PARAM_EMPRESA is byte-exact");
#endif

// A receivable's balance entry of ErpProc (SaldoInsoluto.h).
struct NodoSaldo;

// ---- Exports --------------------------------------------------------------------------

// Runs one operation; the result is 1 (or non-zero) for success and 0 for failure,
// unless the operation says otherwise (see the codes above).
ERPLINK_API int32_t EjecutaQueryVaro(int16_t operation, void* record, double* out);
// The count and names of the companies (operation 19): the count.
ERPLINK_API int32_t DameNomEmpresas(PARAM_NOM_EMPRESAS* record);
// One reader action (operation 11): the action's result.
ERPLINK_API int32_t ProcesoLectura(PARAM_LECTURA* record);
// One action of the writer kept per kind (operation 12): 1 made (or already made),
// 2 deleted (1 when there was none, 0 after deleting one), 8 the whole write of the
// kept writer (its result; 0 when none). The kept writer remembers the record of
// action 1 and reports into it.
ERPLINK_API int32_t ProcesoEscritura(PARAM_DOCTO* record);

// Yes/no queries on the company in use (its parameters are read again first): 1 or 0.
ERPLINK_API int32_t EsSecuencial(int16_t position, int16_t kind);
ERPLINK_API int32_t Multimoneda(void);
ERPLINK_API int32_t ClienteSec(void);
ERPLINK_API int32_t MultiAlmacen(void);
ERPLINK_API int32_t RedoMontos(void);
ERPLINK_API int32_t vs_docto(int32_t unused);
// Warehouse checks: ExisteAlmacen answers 0 when the warehouse holds stock, else
// ErpProc's numbers (121 one warehouse only, 122 no such warehouse); ExisteAlmacenP
// answers ERPLINK_WAREHOUSE_FOUND (1) when the product is in the warehouse, its stock
// written through `stock`, else 120 (not in that warehouse), 121, or 122 for a
// warehouse outside 0..99 or a null key.
#define ERPLINK_WAREHOUSE_FOUND 1
ERPLINK_API int32_t ExisteAlmacen(int16_t warehouse);
ERPLINK_API int32_t ExisteAlmacenP(int16_t warehouse, const char* productKey, double* stock);

// Forwards to ErpProc, without reading the parameters again.
ERPLINK_API char* GetParamEmp(void);
ERPLINK_API int32_t ObtenCliente(const char* customerKey, char* buffer);
ERPLINK_API int32_t ClienteValido(const char* customerKey, const char* productKey,
                                  const char* documentNumber, uint8_t checkStatus);
ERPLINK_API int32_t TotalizaFact(const char* customerKey, const char* documentNumber,
                                 double* total);
ERPLINK_API int32_t CXCxClie(const char* customerKey, struct NodoSaldo** entries);
ERPLINK_API double CXCSaldo(const char* customerKey, const char* documentNumber);

// The company's parameters into VaroLib::parm: 1 when read.
ERPLINK_API uint8_t ObtenParamVaro(int32_t company);
// Adds a sales document header to the sales accumulators: 1.
ERPLINK_API uint8_t Acumula(const void* header);
// 1 when the document would take its customer past the credit limit.
ERPLINK_API uint8_t AutorizaCre(const void* header);
// The number of invoices that came from the order (0 on failure).
ERPLINK_API int32_t CuantasFactsAsoc(const char* orderNumber, int32_t unused1, int32_t unused2);
// 1 when a file of the company is kept on a database server.
ERPLINK_API uint8_t ExisteAliasSQL(int32_t company);
// The record update of one record kind: ErpProc's G_Actualiza, or with useFileLayer's
// low byte set ErpFiles' g_actualiza.
ERPLINK_API int32_t GActualiza(int16_t kind, void* oldImage, char* record, int16_t operation,
                               int32_t useFileLayer);

// The exports' types, for callers that bind them by name.
typedef int32_t (*EjecutaQueryVaroFn)(int16_t, void*, double*);
typedef int32_t (*DameNomEmpresasFn)(PARAM_NOM_EMPRESAS*);
typedef int32_t (*ProcesoLecturaFn)(PARAM_LECTURA*);
typedef int32_t (*ProcesoEscrituraFn)(PARAM_DOCTO*);
typedef int32_t (*EsSecuencialFn)(int16_t, int16_t);
typedef int32_t (*ParametroFn)(void);  // Multimoneda, ClienteSec, MultiAlmacen, RedoMontos
typedef int32_t (*VsDoctoFn)(int32_t);
typedef int32_t (*ExisteAlmacenFn)(int16_t);
typedef int32_t (*ExisteAlmacenPFn)(int16_t, const char*, double*);
typedef char* (*GetParamEmpFn)(void);
typedef int32_t (*TotalizaFactFn)(const char*, const char*, double*);
typedef int32_t (*CuantasFactsAsocFn)(const char*, int32_t, int32_t);

#ifdef __cplusplus
}  // extern "C"
#endif
