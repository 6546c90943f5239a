#pragma once
// Observation texts: free texts of customers, documents, products and receivables,
// kept one per record in an observation file.
//
// An observation file (dictionary files 44, 46, 47, 49 and 52) has the control record
// and one record per observation, whose number is the observation's number: an int32
// 0 at offset 0 (no continuation), the text (Windows-1252) from offset 4 padded with
// zero bytes up to its width (the record length less 5), and a zero byte last. A text
// wider than the record keeps its first width characters. Observations are added
// through the record update (ZubActualiza.h), so stations never share a number.

#include <cstdint>
#include <vector>

#include "erplibshared/ErpLibSharedApi.h"

class ZubFil;

// Adds the text as a new observation of the file (a data file of the ERP); answers its
// number, or 0 when it could not be added.
ERPLIBSHARED_API std::int32_t ObsAlta(ZubFil* file, const char* text);
// The record that holds the text in the file (its record length): what ObsAlta adds,
// for a writer that adds it itself; empty when the file is no data file of the ERP or
// its records hold no text.
ERPLIBSHARED_API std::vector<char> ObsRegistro(ZubFil* file, const char* text);

// What reading an observation found.
enum class ObsLectura {
    Leida,    // the text is in the buffer
    Ninguna,  // the number names no observation of the file (below 1, past the count)
    Fallida   // the file could not be read (no file, its count or the record unreadable)
};
// Copies observation `number` of the file into buffer: at most `length` characters and
// a zero byte (buffer holds length + 1 bytes). The text is empty unless it was read.
ERPLIBSHARED_API ObsLectura ObsLee(ZubFil* file, std::int32_t number, char* buffer, short length);
// ObsLee answered Leida.
ERPLIBSHARED_API bool ObsConsulta(ZubFil* file, std::int32_t number, char* buffer, short length);
