/*
 * Packs a list of error messages into one block of bytes at compile time and serves it as a data
 * resource. The rows of kErrors are first measured by tableSize and then written by buildTable
 * into an array of exactly that size. errorTableBytes gives a view of the array, and ownResources
 * registers that view under ZUB_ERROR_TABLE. A new message needs only a new row, since the size
 * follows from the rows.
 */
#include "erpfiles/ErpFilesResources.h"

#include <array>
#include <cstdint>
#include <string>

#include "erpfiles/ZubErr.h"

namespace sa::erpfiles {
namespace {

// Both texts end at their first zero, so neither can contain one. A hex escape swallows every hex
// digit after it: an accented byte followed by a digit or a letter from a to f needs the literal
// split there.
struct ErrorText {
    std::uint16_t code;
    const char* operation;  // Windows-1252
    const char* cause;      // Windows-1252
};

// The error table in its order. Accented letters are written as their 1252 bytes.
constexpr ErrorText kErrors[] = {
    {0x0101, "No hay error", "No hay error"},
    {0x0102, "Error no identificado", "No identificado"},
    {0x0205, "Error de apertura en ", "Modo de acceso inv\xE1lido"},
    {0x0307, "Error al cerrar ", "N\xFAmero inv\xE1lido"},
    {0x0403, "Error al borrar ", "No tiene derechos"},
    {0x0404, "Error al borrar ", "No existe"},
    {0x0503, "Error de lectura en ", "No tiene derechos"},
    {0x0507, "Error de lectura en ", "N\xFAmero inv\xE1lido"},
    {0x0508, "Error de lectura en ", "Fin de archivo"},
    {0x0603, "Error de escritura en ", "No tiene derechos"},
    {0x0607, "Error de escritura en ", "N\xFAmero inv\xE1lido"},
    {0x0609, "Error de escritura en ", "Posible disco lleno"},
    {0x0703, "Error al renombrar ", "No tiene derechos"},
    {0x0704, "Error al renombrar ", "No existe"},
    {0x070A, "Error al renombrar ", "No es el mismo directorio"},
    {0x0807, "Error de busqueda en ", "N\xFAmero inv\xE1lido"},
    {0x0805, "Error de busqueda en ", "Modo de acceso inv\xE1lido"},
    {0x0902, "Error al leer la descripci\xF3n de ", "Error de sistema"},
    {0x0908, "Error de apertura en ", "El \xEDndice no existe"},
    {0x0903, "Tipo inv\xE1lido: Error al crear ", "Error de sistema"},
    {0x0907, "Error de lectura en ", "Campo inv\xE1lido"},
    {0x0905, "Error de apertura en ", "\"Memoria insuficiente"},
    {0x271E, "Error al abrir la base de datos ", "No existe"},
    {0x2703, "Error de apertura en ", "Nombre inv\xE1lido"},
    {0x2704, "Error de apertura en ", "No existe el \xEDndice"},
    {0x2728, "Error de apertura en ", "No existe"},
    {0x2902, "Error de apertura en ", "No tiene derechos"},
    {0x2805, "Error de apertura en ", "Ocupado por otro"},
    {0x280D, "Error de apertura en ", "Ocupado por otro"},
    {0x2706, "Error de lectura en ", "N\xFAmero inv\xE1lido"},
    {0x0901,
     "No fue posible corregir el problema; por favor elimine los archivos *.lck de su "
     "directorio de datos",
     "Error bloqueo de Archivos"},
    {0x0904, "Driver no soportado error al abrir la base de datos: ", "Error de sistema"},
    {0x2C06, "El sistema detect\xF3 una situaci\xF3n anormal de bloqueo que intentar\xE1 resolver",
     "Error bloqueo de Archivos"},
    {0x2511, "Error demasiadas bases de datos abriertas", "L\xEDmite de bases de datos"},
    {0x2104, "Error al leer el archivo de configuraci\xF3n BDE", "No existe"},
    {0x250B, "Error demasiados archivos abiertos", "L\xEDmite de archivos"},
    {0x2734, "Clave de usuario inv\xE1lida", "Clave inv\xE1lida"},
    {0x2108, "Error al inicializar Borland Database Engine", "No existe"},
};

// Counted by hand because std::strlen is not constexpr in standard C++, and the array size must be
// known while compiling.
constexpr std::size_t textLength(const char* text) {
    std::size_t n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

// Each record: int16 code, two 0-terminated texts; then the closing record of code 0
// with two empty texts.
constexpr std::size_t tableSize() {
    std::size_t size = 0;
    // The first row takes 2 + 12 + 1 + 12 + 1 = 28 bytes. This sum must match what buildTable
    // writes for a row.
    for (const auto& e : kErrors)
        size += 2 + textLength(e.operation) + 1 + textLength(e.cause) + 1;
    // The closing record takes four bytes: two for its code and one zero for each empty text.
    return size + 4;
}

constexpr std::array<char, tableSize()> buildTable() {
    // Starting from zeros matters, because the loop never writes the last four bytes and they form
    // the closing record.
    std::array<char, tableSize()> bytes{};
    std::size_t at = 0;
    for (const auto& e : kErrors) {
        // The low byte goes first whatever the machine's byte order: 0x271E is stored as 1E 27.
        bytes[at++] = static_cast<char>(e.code & 0xFF);
        bytes[at++] = static_cast<char>(e.code >> 8);
        // The order is part of the layout: operation first, then cause, each with its own zero.
        for (const char* t : {e.operation, e.cause}) {
            for (std::size_t i = 0; t[i] != 0; ++i)
                bytes[at++] = t[i];
            bytes[at++] = 0;
        }
    }
    return bytes;  // the closing record is the zero bytes left at the end
}

// Being constexpr, a write past the end in buildTable would stop the build. The array lasts as
// long as the program, so views of it stay valid.
constexpr std::array<char, tableSize()> kErrorTable = buildTable();

}  // namespace

std::string_view errorTableBytes() {
    // The size is passed explicitly because the block is full of zeros; a length found by
    // searching for a zero would stop inside the first records. The closing record is included.
    return {kErrorTable.data(), kErrorTable.size()};
}

const sa::pe::ResourceSet& ownResources() {
    // Built once, on the first call, even when several threads arrive together; later calls return
    // the same object.
    static const sa::pe::EmbeddedResources resources({
        {sa::pe::ResourceType::RcData, ZUB_ERROR_TABLE, errorTableBytes()},
    });
    return resources;
}

}  // namespace sa::erpfiles
