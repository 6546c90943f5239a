#pragma once
// ErpProc: the procedures of the ERP link over the open company.
//
// ErpLink's operations and exports call these flat procedures: the message texts of the
// link's error numbers, the record update answering error numbers instead of showing
// messages, and checks and queries on customers, documents, receivables and warehouse
// stock; the balance lists they are built on are in SaldoInsoluto.h. Every procedure
// works on the open company: its files by dictionary number through the file list
// `Base::LstArchs` (ErpBase), its parameters in `VaroLib::parm` and its receivable
// concepts in `VaroLib::CptoCxC` (ErpLibShared). The receivable index is dictionary
// file 3 when the company keeps its receivables by document (parameter byte 26 'S'),
// else `Base::indiceCxc`. A file the list does not hold answers 139 (no company open).
//
// Failures are int error numbers (0 = success) whose texts `GetUlError` hands out; no
// procedure shows a message, and no exception leaves one. Texts and keys are
// fixed-width Windows-1252 fields as the ERP's records hold them; the texts handed out
// are Windows-1252 too, at most 119 characters, and stay valid until `LimpiaErrores`.
// ErpProc keeps nothing between calls but the chain of texts handed out, and the file
// list that `TotalizaFactura` installs when it is given one.
//
// libErpProc.so links ErpFiles, ErpBase and ErpLibShared dynamically, so their
// process-wide state (the file manager, `Base`, `VaroLib`) exists once per process.
// Single-threaded, as the whole ERP stack. Between stations `G_Actualiza` holds the
// reservation of record 0 of the data file for the whole update (ZubActualiza.h).

#include "erpproc/ErpProcApi.h"
#include "erpproc/SaldoInsoluto.h"

class LstZubFil;
class ZubFil;

// Error numbers of the ERP link whose texts ErpProc holds (and those it answers itself).
// Costing.
inline constexpr int ERP_ERR_CANTIDAD = 1;
inline constexpr int ERP_ERR_INVENTARIOS = 3;
inline constexpr int ERP_ERR_SIN_EXISTENCIAS = 5;
inline constexpr int ERP_ERR_CATALOGOS = 6;
inline constexpr int ERP_ERR_REGISTRO_INVENTARIOS = 7;
inline constexpr int ERP_ERR_MOVIMIENTO = 8;
// The link.
inline constexpr int ERP_ERR_LLAVE_DUPLICADA = 101;
inline constexpr int ERP_ERR_SIN_CXC_DOCTO = 103;
inline constexpr int ERP_ERR_CLIENTE = 110;  // customer not in the index
inline constexpr int ERP_ERR_CLIENTE_SUSPENDIDO = 111;
inline constexpr int ERP_ERR_CREDITO = 112;   // over the credit limit, or not paid
inline constexpr int ERP_ERR_FACTURAS = 115;  // no such document of the customer
inline constexpr int ERP_ERR_FACTURA_CANCELADA = 117;
inline constexpr int ERP_ERR_CLIENTE_ACTIVO = 118;    // StatusClie: active
inline constexpr int ERP_ERR_CLIENTE_INACTIVO = 119;  // StatusClie: any other status
inline constexpr int ERP_ERR_PRODUCTO_ALMACEN = 120;
inline constexpr int ERP_ERR_MULTIALMACEN = 121;
inline constexpr int ERP_ERR_ALMACEN = 122;
inline constexpr int ERP_ERR_SIN_CXC = 123;
inline constexpr int ERP_ERR_SALDADO = 124;
inline constexpr int ERP_ERR_MEMORIA = 125;
inline constexpr int ERP_ERR_MODIFICADO = 126;
inline constexpr int ERP_ERR_ALTA_LLAVE = 127;
inline constexpr int ERP_ERR_GRABAR = 128;
inline constexpr int ERP_ERR_LLAVE_CAMBIADA = 129;
inline constexpr int ERP_ERR_BAJA = 130;
inline constexpr int ERP_ERR_ARCHIVOS = 139;
inline constexpr int ERP_ERR_RESERVAR = 145;
inline constexpr int ERP_ERR_DOCTO_CANCELADO = 146;
inline constexpr int ERP_ERR_ARCHIVO_DANADO = 153;

// The text of numbers that have none.
inline constexpr const char* ERP_ERR_DESCONOCIDO = "Error Desconocido";

// Room of one text handed out by GetUlError, its terminator included.
inline constexpr int ERP_TEXTO_ERROR = 120;

// Size of the fields Obten_Cliente fills in the caller's buffer (offsets 4 to 348).
inline constexpr int ERP_OBTEN_CLIENTE = 349;

extern "C" {

// The text of an error number (Windows-1252; "Error Desconocido" for a number without
// one), valid until LimpiaErrores.
ERPPROC_API char* GetUlError(int number);
// Frees every text GetUlError handed out.
ERPPROC_API void LimpiaErrores();

// The record update of ZubActualiza.h on data (a record file) and index (or null),
// answering 0 when done, else: 145 record 0 could not be reserved, 125 no memory,
// 126 the record changed since the caller read it (oldImage), 153 the control record
// cannot be read, 127 the key is in use or was not added, 130 the key could not be
// taken out, 128 a record was not written. A key that numbering changed is written
// into key and recordImage, and the update answers 0.
ERPPROC_API int G_Actualiza(ZubFil* data, ZubFil* index, unsigned record, char* recordImage,
                            char* key, short keyLength, short operation, short numbering,
                            void* oldImage);

// True when the company keeps its receivables (receivables non-zero) or payables by
// document.
ERPPROC_API bool Vs_Docto(unsigned char receivables);
// The company's parameter record, VaroLib::parm.
ERPPROC_API char* GetParam_Emp();

// Before a receivable movement that applies to a document: the reference (9
// characters, justified in place) must name a document of the customer with a balance
// left. 0 (also when receivables are not kept by document), 123 no such document, 124
// already paid.
ERPPROC_API int ValidaDoctoPadre(const char* customerKey, char* reference);
// Multi-warehouse check: with a product key (16 characters) its stock in the warehouse
// goes into *stock; without, the warehouse must hold some product. 0, 120 product not
// in the warehouse, 121 one warehouse only, 122 no such warehouse, 153 the stock's
// index or record could not be read (never taken for 120).
ERPPROC_API int Existe_Almacen(char warehouse, const char* productKey, double* stock);
// Copies the customer's name, taxpayer number, address, district, postal code, phone,
// the 9 bytes at 308 and town into buffer (ERP_OBTEN_CLIENTE bytes). 0 or 110 (153
// when the customer's index or record could not be read, as for every customer read
// below).
ERPPROC_API int Obten_Cliente(const char* customerKey, char* buffer);
// 110 not found, 118 active ('A' or 'a'), 119 any other status.
ERPPROC_API int StatusClie(const char* customerKey);
// Whether the customer may buy: with a document number (7 characters, not blanks) the
// invoice must exist, not be cancelled and be paid; else the product's price with tax
// and the customer's balance must fit the credit limit. 0, 110, 112, 115, 119, 120, 146,
// 153.
ERPPROC_API int Cliente_Valido(const char* customerKey, const char* productKey,
                               const char* documentNumber, unsigned char checkStatus);
// The customer's open charges (balance above 0): a new array (free it with free()) of
// their balance entries in list order, ended by an all-zero entry, into *entries. The
// copies link to nothing. 0, 110, 125 no memory.
ERPPROC_API int CXC_xClie(const char* customerKey, NodoSaldo** entries);
// The balance of one document of a customer: its first receivable's amount less the
// amounts of the movements that follow it on the same document; 0 when there is none.
ERPPROC_API double CXC_Saldo(const char* customerKey, const char* documentNumber);
// Adds to *total the balance of a sales (sales = 1) or purchase invoice. A given file
// list becomes Base::LstArchs for this and every later call. 0, 110, 111 customer
// suspended, 115, 117 invoice cancelled, 123 no receivable of the invoice, 153 a
// failed read.
ERPPROC_API int TotalizaFactura(const char* accountKey, const char* documentNumber, double* total,
                                LstZubFil* list, unsigned char sales);
}
