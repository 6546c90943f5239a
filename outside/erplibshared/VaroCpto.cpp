/*
 * Loads the concepts of one file into memory and finds them by their one-byte code. CreaLista
 * opens the file through a list of its own and copies the records in use into short entries;
 * BuscaConcepto then copies a match into the current entry that Actual shows. A read that fails
 * midway leaves the list empty, never partly filled.
 */
#include "erplibshared/VaroCpto.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "erpfiles/ZubFil.h"
#include "erplibshared/LstZubFil.h"

namespace {

constexpr int kCodigo = 0, kDescripcion = 1, kTipo = 18, kConRefer = 47;
constexpr int kLargoDescripcion = 17, kLargoRegistro = 50;

}  // namespace

VaroCpto::VaroCpto(short file) : m_file(file) {}

VaroCpto::~VaroCpto() {
    BorraLista();
}

bool VaroCpto::CreaLista() {
    BorraLista();
    const short numbers[] = {m_file, 255};
    LstZubFil list(numbers);
    const bool ready = list.ReadyArchs(nullptr, 0, ZUB_MODE_SHARED_RW, 0);
    // The object is this call's alone: it goes with the call (letting go of its share of
    // the file, which other objects on it keep open).
    std::unique_ptr<ZubFil> file(list.SacaLst(static_cast<unsigned short>(m_file)));
    // The slot is cleared because the pointer above now owns the object and deletes it on return.
    list.MeteLst(nullptr, static_cast<unsigned short>(m_file));
    // The loop reads up to offset 47 of a record, so shorter records are refused before anything
    // is copied.
    if (!ready || !file || file->LongReg() < kLargoRegistro)
        return false;
    std::vector<char> record(static_cast<std::size_t>(file->LongReg()));
    bool read = file->Reserva(0, 1, 0) && file->Lee(0, record.data(), 1, 0) == 0;
    std::int32_t count = 0;
    if (read)
        std::memcpy(&count, record.data(), 4);
    for (std::int32_t n = 1; read && n <= count; ++n) {
        if (file->Lee(static_cast<unsigned>(n), record.data(), 1, 0) != 0) {
            read = false;
            break;
        }
        char code = record[kCodigo];
        if (code == 0 || code == ' ')
            continue;
        Concepto concepto{};
        concepto[0] = code;
        concepto[1] = record[kTipo];
        concepto[2] = record[kConRefer];
        concepto[3] = ' ';
        // The description fills bytes 4 to 20; bytes 21 to 23 keep their initial zeros and end it
        // as a text.
        std::memcpy(concepto.data() + 4, record.data() + kDescripcion, kLargoDescripcion);
        m_conceptos.push_back(concepto);
    }
    // Reached after a failed read too, so the reservation does not outlast the call.
    file->Reserva(0, 0, 0);
    if (!read)
        BorraLista();
    return read;
}

void VaroCpto::BorraLista() {
    m_conceptos.clear();
    m_actual.fill(0);
}

// The first entry with the code wins when the file repeats it. A miss clears the current entry, so
// the previous concept is not mistaken for the result.
bool VaroCpto::BuscaConcepto(char code, short) {
    for (const Concepto& concepto : m_conceptos)
        if (concepto[0] == code) {
            m_actual = concepto;
            return true;
        }
    m_actual.fill(0);
    return false;
}

// Points into this object: the next search or reload changes the bytes behind it.
const char* VaroCpto::Actual() const {
    return m_actual.data();
}
