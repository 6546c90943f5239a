#pragma once
// The flat C interface of ErpFiles: plain functions, bound by name, through which a
// program in another language opens the ERP's data and index files, reads records and
// walks indexes without knowing the classes.
//
// Handles are pointers to the objects these functions make (ZubExcep.h), whose file
// errors raise instead of showing boxes. No exception leaves any of these functions:
// each catches what its object raised and answers its failure value (0, false or
// null); the caller learns the error's cause code and its text (the message the
// object raised, Windows-1252) from `ZubUltimoError` and `ZubTextoError`, which speak
// of the last call (cause 0 when it ended without error). No object is left holding a
// reservation by an error that broke off its operation.
//
// Tables of the database engine (kind 3 Paradox, 4 dBASE, 5 and up the servers'
// kinds, reached through an alias of the engine's configuration) get the engine's
// objects (ZubExcepBDE.h). The table moves (`RegAntSig`, `Primero`, `Ultimo`) answer 0
// for a handle that is no engine table. Single-threaded, as the whole ERP stack.

#include <stdint.h>

#include "erpfiles/ErpFilesApi.h"

class ZubFil;

extern "C" {

// A data file: kind below 3 makes an own data file of recordLength bytes, any other
// kind a table of the engine with its control table (controlName; id1 and id2 the field
// descriptions of both); null when it cannot be made. module, when given and no module
// is set yet, names the module that holds the field descriptions.
ERPFILES_API ZubFil* NewZubDat(const char* name, const char* controlName, int16_t recordLength,
                               int16_t kind, int16_t id1, int16_t id2, const char* module);
// An index on data (made by NewZubDat): an own index file of keyLength-byte keys when
// data is one of the ERP's own files, else a mask index of the engine when
// keyDescription mentions "mascara", a key index of the table otherwise; null when it
// cannot be made.
ERPFILES_API ZubFil* NewZubIdx(ZubFil* data, const char* name, const char* keyDescription,
                               int16_t keyLength);
// Closes and destroys *object when there is one and clears the pointer: 1.
ERPFILES_API int32_t DelZubFil(ZubFil** object);
// Record `record` into buffer (the record length): 1 read, 0 not.
ERPFILES_API int32_t LeeZubDat(ZubFil* data, int16_t record, void* buffer);
// The next (direction 1) or previous (0) entry; *record 0 starts at the first or last.
// 1 moved, *record the entry's record; 0 not.
ERPFILES_API uint8_t MueveZubIdx(ZubFil* index, uint32_t* record, int16_t direction);
// Searches key: 1 found, *record its record (the next entry's when not found).
ERPFILES_API uint8_t BuscaZubIdx(ZubFil* index, const char* key, uint32_t* record);
// Copies the key length's bytes of the index's current key into out.
ERPFILES_API void DameClaveZubIdx(ZubFil* index, void* out);
// Moves of the engine's tables: the record number reached, 0 when the move fails.
ERPFILES_API uint32_t RegAntSig(ZubFil* table, int16_t direction);
ERPFILES_API uint32_t Primero(ZubFil* table);
ERPFILES_API uint32_t Ultimo(ZubFil* table);
// Starts and ends the database engine (BaseLib.h); DescargaBDE also forgets the module
// of the field descriptions.
ERPFILES_API void InicializaBDE(void);
ERPFILES_API void DescargaBDE(void);
// Sets the data folder when none is set yet; answers the folder in use.
ERPFILES_API char* SetSubdir(const char* directory);
// The cause code (operation and cause, ZubErr.h) of the error the last call caught or
// refused with; 0 when it ended without one.
ERPFILES_API int16_t ZubUltimoError(void);
// Its text into out (at most size bytes with the terminator, Windows-1252); answers the
// text's whole length.
ERPFILES_API int32_t ZubTextoError(char* out, int32_t size);

}  // extern "C"
