#pragma once
// The mask index of a data file: every word of a record's name or description, by its
// first four letters, leads to the record.
//
// A mask is four characters: the first four of a word of the text, upper-cased
// (Windows-1252 letters included) and padded with blanks. A word is a run of letters
// and digits. The index is a duplicate-key index of key length 4 whose entries are
// (mask, record number); a text gives one entry per distinct mask. `Actualiza` keeps a
// record's entries in step with its text: for a new record it adds the masks of the
// text; for a changed one it takes out the masks the old text had and the new one has
// not, and adds those the new text brings. The caller holds the data file's
// reservation (ZubActualiza.h), so stations never interleave on one record.

#include <set>
#include <string>

#include "erplibshared/ErpLibSharedApi.h"

class ZubFil;

class ERPLIBSHARED_API ZubMasc {
public:
    static constexpr int kMascara = 4;

    // index: the mask index; maskLength: the width of the texts the masks are taken
    // from; keyLength: the width of the data file's key (kept, not used here).
    ZubMasc(ZubFil* index, short maskLength, short keyLength);
    virtual ~ZubMasc();
    ZubMasc(const ZubMasc&) = delete;
    ZubMasc& operator=(const ZubMasc&) = delete;

    // newRecord 1: the record is new and only the new text counts. True when every
    // entry went in or out.
    bool Actualiza(unsigned record, const char* oldText, const char* newText, short newRecord);

    // The distinct masks of a text (its first maskLength characters).
    std::set<std::string> Mascaras(const char* text) const;

protected:
    // An entry that could not be added or taken out; the ERP's own programs say so,
    // and a program that reports its errors otherwise replaces this.
    virtual void ErrorMascara(const char* mask, unsigned record);

private:
    ZubFil* m_index;
    short m_maskLength;
    short m_keyLength;
};
