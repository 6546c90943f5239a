#pragma once
// A concept list: the concepts of receivables (or payables) read from their ERP file.
//
// The concepts file (dictionary file 34 for receivables) holds after its control
// record one 50-byte record per concept: number (1 byte), description (17), kind
// ('C' charge, 'A' credit) at 18, ledger account (28), the "with reference" flag at 47,
// generated-concept number at 48 and credit kind at 49; a record whose number is 0 or
// a blank is not a concept. `CreaLista` reads them all under the reservation of record
// 0; `BuscaConcepto` makes one current. The current concept is a record of 24 bytes:
// code at 0, kind at 1, flag at 2, a blank at 3, the 17-character description at 4 and
// zero bytes after it. With no concept current every byte is zero.

#include <array>
#include <vector>

#include "erplibshared/ErpLibSharedApi.h"

class ERPLIBSHARED_API VaroCpto {
public:
    static constexpr int kRecord = 24;

    // file: the dictionary number of the concepts file.
    explicit VaroCpto(short file);
    ~VaroCpto();
    VaroCpto(const VaroCpto&) = delete;
    VaroCpto& operator=(const VaroCpto&) = delete;

    // Reads the list from the file; true when it was read (an empty file included).
    bool CreaLista();
    void BorraLista();
    // Makes the concept with this code current; true when the list has it. The second
    // argument is not used.
    bool BuscaConcepto(char code, short flag);
    // The current concept record (kRecord bytes).
    const char* Actual() const;
    int Cuantos() const { return static_cast<int>(m_conceptos.size()); }

private:
    using Concepto = std::array<char, kRecord>;
    short m_file;
    std::vector<Concepto> m_conceptos;
    Concepto m_actual{};
};
