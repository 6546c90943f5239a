#pragma once
// The key builders of the ERP's indexes.
//
// Each builder lays the key of a record into `out` (100 bytes) and ends it with a zero
// byte; a key may hold zero bytes itself (dates, record numbers), so its length is the
// index's key length, never the text's. A key is its fields laid end to end in the
// order of the index's key expression in the ERP's dictionary, each field as the index
// layer takes it: texts and single bytes as the record holds them, a date (day, month,
// year - 1900 in the record) as year, month, day, so that keys sort by date, and the
// record number as four bytes, most significant first.
//
//   builder            index  expression (record offsets)                         length
//   llave_fact         2      TIPO_DOC (1) + CVE_DOC (2, 7)                             8
//   llave_comp         7      TIPO_DOC (1) + CVE_DOC (3, 7)                             8
//   llave_5            0      the record's first 5 characters                          5
//   llave_16           5      the record's first 16 characters                        16
//   llave_fact_fecha   20     TIPO_DOC (1) + FECHA_DOC (28) + CVE_DOC (2, 7)          11
//   llave_comp_fecha   21     TIPO_DOC (1) + FECHA_DOC (32) + CVE_DOC (3, 7)          11
//   llave_cuen         3      by document: CCLIE (0, 5) + REFER (23, 9)               16
//                             + TIPO_MOV (6) + CCONREFER (79);
//                             by date: CCLIE + FECHA_APLI (40) + CCONREFER + TIPO_MOV 10
//   llave_minv         6      CVE_ART (0, 16) + CVE_ALM (71) + FECHA_DOCU (32)        25
//                             + NUM_REG + TIPO_MOV (16)
//
// Receivables are keyed by document when the company keeps them so (parameter byte 26
// 'S', byte 27 for payables, VaroLib.h), else by date. The sort of movements
// by date and record number makes the cost layers of a product in a warehouse follow
// in the order they came in; the kind below '3' marks an entry.

#include "erplibshared/ErpLibSharedApi.h"

inline constexpr int VARO_LLAVE_SIZE = 100;

// The middle argument names the key's form; 0, the only one kept.
ERPLIBSHARED_API char* llave_fact(char* out, short form, const void* record);
ERPLIBSHARED_API char* llave_comp(char* out, short form, const void* record);
ERPLIBSHARED_API char* llave_5(char* out, short form, const void* record);
ERPLIBSHARED_API char* llave_16(char* out, short form, const void* record);
ERPLIBSHARED_API char* llave_fact_fecha(char* out, const void* header);
ERPLIBSHARED_API char* llave_comp_fecha(char* out, const void* header);
// receivables: 1 for a receivable movement, 0 for a payable one.
ERPLIBSHARED_API char* llave_cuen(char* out, const void* movement, short receivables);
ERPLIBSHARED_API char* llave_minv(char* out, unsigned record, const void* movement);
