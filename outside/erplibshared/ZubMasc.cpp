/*
 * Turns a text into a set of four-character masks and keeps a record's entries in the index equal
 * to that set. Actualiza builds one set from the old text and one from the new, then calls Baja
 * and Alta only for the masks in which they differ. A failed call goes to ErrorMascara, and the
 * remaining masks are still tried.
 */
#include "erplibshared/ZubMasc.h"

#include <cstdio>
#include <cstring>

#include "erpfiles/ZubErr.h"
#include "erpfiles/ZubFil.h"

namespace {

bool isWordCharacter(unsigned char c) {
    // The letters from 0xC0 up leave out the multiplication sign (0xD7) and the division sign
    // (0xF7), so those two end a word.
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           c == 0x8A || c == 0x8C || c == 0x8E || c == 0x9A || c == 0x9C || c == 0x9E ||
           c == 0x9F || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}

// Upper case in Windows-1252.
char upper(unsigned char c) {
    if (c >= 'a' && c <= 'z')
        return static_cast<char>(c - 32);
    // These three lie 16 above their capitals, not 32.
    if (c == 0x9A || c == 0x9C || c == 0x9E)
        return static_cast<char>(c - 16);
    // Subtracting 32 would give 0xDF, the sharp s; the capital of this letter is at 0x9F.
    if (c == 0xFF)
        return static_cast<char>(0x9F);
    if (c >= 0xE0 && c != 0xF7)
        return static_cast<char>(c - 32);
    return static_cast<char>(c);
}

}  // namespace

ZubMasc::ZubMasc(ZubFil* index, short maskLength, short keyLength)
    : m_index(index), m_maskLength(maskLength), m_keyLength(keyLength) {}

ZubMasc::~ZubMasc() = default;

std::set<std::string> ZubMasc::Mascaras(const char* text) const {
    std::set<std::string> masks;
    if (text == nullptr)
        return masks;
    // A text that fills the whole width needs no zero byte.
    std::size_t length = ::strnlen(text, static_cast<std::size_t>(m_maskLength));
    std::size_t i = 0;
    while (i < length) {
        while (i < length && !isWordCharacter(static_cast<unsigned char>(text[i])))
            ++i;
        std::string mask;
        while (i < length && isWordCharacter(static_cast<unsigned char>(text[i]))) {
            // Letters after the fourth are still consumed, so "LOPEZ" gives "LOPE" and no second
            // mask "Z".
            if (mask.size() < kMascara)
                mask += upper(static_cast<unsigned char>(text[i]));
            ++i;
        }
        if (!mask.empty()) {
            mask.resize(kMascara, ' ');
            masks.insert(mask);
        }
    }
    return masks;
}

bool ZubMasc::Actualiza(unsigned record, const char* oldText, const char* newText,
                        short newRecord) {
    if (m_index == nullptr || record == 0)
        return false;
    // From "Juan Perez" to "Juana Lopez", PERE goes out, LOPE comes in and JUAN stays untouched.
    std::set<std::string> before = newRecord == 1 ? std::set<std::string>() : Mascaras(oldText);
    std::set<std::string> after = Mascaras(newText);
    bool done = true;
    for (const std::string& mask : before)
        if (after.count(mask) == 0 && !m_index->Baja(mask.c_str(), record)) {
            ErrorMascara(mask.c_str(), record);
            done = false;
        }
    for (const std::string& mask : after)
        if (before.count(mask) == 0 && !m_index->Alta(mask.c_str(), record)) {
            ErrorMascara(mask.c_str(), record);
            done = false;
        }
    return done;
}

void ZubMasc::ErrorMascara(const char* mask, unsigned record) {
    char text[96];
    std::snprintf(text, sizeof text,
                  "No se actualiz\xF3 la m\xE1scara \"%.4s\" del registro %u; regenere el "
                  "\xEDndice",
                  mask, record);
    ZubMessageBox(text, "M\xE1scaras", MB_ICONWARNING, -1);
}
