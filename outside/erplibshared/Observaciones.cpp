/*
 * Adds and reads texts kept one to a fixed-length record. ObsAlta has ObsRegistro lay the record
 * out and hands it to the record update, whose answer is the new number. ObsLee reads the count
 * from record 0 before it reads the text's own record, and ObsConsulta reduces its result to true
 * or false.
 */
#include "erplibshared/Observaciones.h"

#include <cstring>
#include <vector>

#include "erpfiles/ZubActualiza.h"
#include "erpfiles/ZubDat.h"
#include "erpfiles/ZubFil.h"

namespace {

constexpr int kTexto = 4;
// The continuation number before the text and the zero byte after it.
constexpr int kSobra = 5;

}  // namespace

std::vector<char> ObsRegistro(ZubFil* file, const char* text) {
    // The cast gives null for a null file as well as for another kind of file, so both leave by
    // the same test.
    auto* data = dynamic_cast<ZubDat*>(file);
    if (data == nullptr || text == nullptr)
        return {};
    const short length = data->LongReg();
    if (length <= kSobra)
        return {};
    // A record of 85 bytes leaves 80 for the text: a text of 100 characters is cut to 80 and the
    // last byte stays zero.
    const std::size_t width = static_cast<std::size_t>(length - kSobra);
    std::vector<char> record(static_cast<std::size_t>(length), 0);
    std::memcpy(record.data() + kTexto, text, ::strnlen(text, width));
    return record;
}

std::int32_t ObsAlta(ZubFil* file, const char* text) {
    std::vector<char> record = ObsRegistro(file, text);
    if (record.empty())
        return 0;
    unsigned number = g_actualiza(dynamic_cast<ZubDat*>(file), nullptr, 0, record.data(), nullptr,
                                  0, ZUB_ACT_ALTA, 0, nullptr);
    return static_cast<std::int32_t>(number);
}

ObsLectura ObsLee(ZubFil* file, std::int32_t number, char* buffer, short length) {
    if (buffer == nullptr || length < 0)
        return ObsLectura::Fallida;
    // Emptied before the file is touched, so every later exit leaves a valid text in the buffer.
    buffer[0] = 0;
    if (number < 1)
        return ObsLectura::Ninguna;
    const short recordLength = file ? file->LongReg() : 0;
    if (recordLength <= kSobra)
        return ObsLectura::Fallida;
    std::vector<char> record(static_cast<std::size_t>(recordLength));
    if (file->Lee(0, record.data(), 1, 0) != 0)
        return ObsLectura::Fallida;
    std::int32_t count = 0;
    std::memcpy(&count, record.data(), 4);
    if (number > count)
        return ObsLectura::Ninguna;
    // A counted observation that cannot be read (a file cut short, damaged or locked
    // away) is a failure, never an empty text.
    if (file->Lee(static_cast<unsigned>(number), record.data(), 1, 0) != 0)
        return ObsLectura::Fallida;
    std::size_t width = static_cast<std::size_t>(recordLength - kSobra);
    // The smaller limit wins: with 80 characters in the record and a length of 60, at most 60 are
    // copied and the zero byte falls at buffer[60] at the furthest.
    if (width > static_cast<std::size_t>(length))
        width = static_cast<std::size_t>(length);
    std::size_t size = ::strnlen(record.data() + kTexto, width);
    std::memcpy(buffer, record.data() + kTexto, size);
    buffer[size] = 0;
    return ObsLectura::Leida;
}

bool ObsConsulta(ZubFil* file, std::int32_t number, char* buffer, short length) {
    return ObsLee(file, number, buffer, length) == ObsLectura::Leida;
}
