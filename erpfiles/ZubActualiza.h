#pragma once
// The record update: insert, modify or delete one record of an ERP data file together
// with its key in an index, safe among the stations that share the files.
//
// `g_actualiza` is the one routine through which the ERP libraries change a data file.
// It holds the reservation of record 0 of the data file (an OFD lock, ZubFil.h) from
// its first step to its last, so two updates of one file never overlap, in this
// process or on another station; everything it decides it decides from what it reads
// under that reservation:
//   - insert: record 0, the control record (int32 record count, int32 last key given),
//     gives the new record number, count + 1. With automatic numbering the key becomes
//     last key + 1, right-aligned in keyLength characters, written into the key and
//     over the record's first keyLength bytes (a key that changed is shown to the user
//     and the insert goes on; a number wider than keyLength, or a count or last key
//     already at the int32 maximum, fails the insert). A typed key made of digits and
//     blanks (1 to 8 of them) raises the last key to its value and never lowers it, so
//     that numbering never hands out a key that was typed. A unique index is asked
//     whether it holds the key (then nothing is written); the record is written, then
//     the control record, and the key goes into the index last;
//   - modify and delete: when the caller gives the record as it read it, the record as
//     stored now must still be that (else another station changed it meanwhile and
//     nothing is done). Delete takes the key out of the index and writes the record
//     (blanked for operation 3; the record keeps its place); modify writes the record
//     and leaves the index alone, keys never change on modify.
// A failure undoes what the call did: an insert whose key cannot be added puts the
// control record back, so the record is not counted, and a key taken out for a delete
// whose record cannot be written is put back. A station that dies inside the call
// leaves the reservation released (the kernel drops its locks) and the file readable:
// the count names only records written whole, and at worst the dead insert's record is
// counted without its key. A key in the index never points at a record that is not
// counted, so numbering goes on past a dead station.
// (On the database engine's indexes the key check comes first, as the table's row
// carries the key itself.)
//
// `g_actualiza` tells the user as warning boxes captioned "Actualización de archivos"
// (file errors are reported by the file objects themselves first); `ZubActualiza` is
// the same update answering why it failed instead. Single-threaded, as
// the whole ERP stack.

#include "erpfiles/ErpFilesApi.h"

class ZubDat;
class ZubIdx;

// Operation codes.
inline constexpr short ZUB_ACT_ALTA = 1;
inline constexpr short ZUB_ACT_BAJA = 2;
inline constexpr short ZUB_ACT_BAJA_BLANCOS = 3;
inline constexpr short ZUB_ACT_MODIFICA = 4;

// The largest record the update serves: the control record is read into a work buffer
// of this size.
inline constexpr int ZUB_ACT_MAX_REG = 4096;

// Why an update was not done.
enum class ZubActCausa : short {
    Hecho,           // done
    SinReserva,      // record 0 of the data file could not be reserved
    SinMemoria,      // no buffer for the stored record
    Modificado,      // the stored record differs from the caller's old image
    SinAcceso,       // a Paradox table's record could not be read for the change
    NoLeido,         // the control record could not be read
    LlaveRechazada,  // the key is in use, does not fit or could not be added
    LlaveNoBorrada,  // the key could not be taken out of the index
    NoEscrito,       // a record could not be written
};

struct ZubActResultado {
    unsigned registro = 0;  // the record's number; 0 when nothing was done
    ZubActCausa causa = ZubActCausa::Hecho;
    bool llaveCambiada = false;  // numbering changed the key the caller gave
};

// data: the data file; index: the index that holds the record's key, or null.
// record: 0 for an insert, else the record's number. recordData: the record to write
// (LongReg bytes). key, keyLength: the index key (with numbering the given key is
// written into it). operation: the codes above, any other does nothing. numbering: 0
// the key stays as given, 1 or 2 numbered automatically. oldImage: for modify and
// delete the record as the caller read it, or null to skip the check.
// Answers what was done, and shows nothing: for the ERP libraries that report in their
// own way (error numbers).
ERPFILES_API ZubActResultado ZubActualiza(ZubDat* data, ZubIdx* index, unsigned record,
                                          void* recordData, char* key, short keyLength,
                                          short operation, short numbering, void* oldImage);

// The same, telling the user: a failure, and a key that numbering changed. Answers the
// record's number (the new one for an insert), or 0 when nothing was done.
ERPFILES_API unsigned g_actualiza(ZubDat* data, ZubIdx* index, unsigned record, void* recordData,
                                  char* key, short keyLength, short operation, short numbering,
                                  void* oldImage);
