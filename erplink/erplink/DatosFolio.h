#pragma once
// Document folios: the ERP numbers each document type from up to six folios.
//
// A folio is a text of up to 7 characters, an alphabetic prefix and a starting number
// ("A001"); document n of the folio is the prefix followed by the starting number plus
// n - 1, zero-padded to the digits the folio has ("A001", "A002", ..., "A1000"), and
// right-aligned in the 7 characters of a document number. A number fits the folio
// while the prefix and the number together stay within 7 characters.
//
// The folio tables are part of the company's parameter record (VaroLib::parm): for
// sales documents (kind 1) five type positions at byte 537 + 50 t, for the other kind
// four at 787 + 50 t. Each type's block is an int16, the current folio (0 = none: the
// type numbers plainly; k = 1..6 names folio k - 1), followed by the six folio texts
// of 8 bytes each; a folio of zero bytes is empty.
//
// `Datos_Folio` is exported by libErpLink.so; the writers use it when a folio is
// current for the type (GrabaVaro.h). The list box of a dialog is reached through
// `FolioListBox`, which the caller adapts to its own toolkit (the ERP libraries never
// link one). Not thread-safe, as the whole ERP stack.

#include <cstdint>
#include <string>

#include "erplink/ErpLinkApi.h"

class ZubFil;

// A list box that shows a document type's folios.
class ERPLINK_API FolioListBox {
public:
    virtual ~FolioListBox();
    virtual void clear() = 0;
    virtual void add(const std::string& text) = 0;
    virtual void select(const std::string& text) = 0;
    // The text selected; empty when none is.
    virtual std::string selected() const = 0;
};

class ERPLINK_API Datos_Folio {
public:
    static constexpr short kAncho = 7;
    static constexpr short kFolios = 6;
    static constexpr int kTablaVentas = 537;
    static constexpr int kTablaOtros = 787;
    static constexpr int kBloque = 50;

    // kind 1: the sales folio table; any other: the other kind's table.
    explicit Datos_Folio(unsigned char kind);
    ~Datos_Folio();
    Datos_Folio(const Datos_Folio&) = delete;
    Datos_Folio& operator=(const Datos_Folio&) = delete;

    // Clears the prefix and number buffers; the next folio given is split afresh.
    void InicializaDatos();
    // The type's current folio becomes this object's current folio.
    void ActualizaIdxActual(short type);
    short GetIndexFolioActual() const { return m_actual; }
    // Folio text number `folio` (0 to 5) of the type (8 bytes, not terminated when
    // full); null for a type or folio outside the table.
    char* GetFolActStr(short type, short folio);
    // True when the number fits the digits that the folio's prefix leaves.
    bool ChecaLongFolio(std::int32_t number) const;
    // Document n of the folio into out (kAncho characters and a terminator): 0 built,
    // 1 no folio text, 2 the number does not fit (checked when check is not 0).
    short GeneraDocumento(const char* folio, char* out, std::int32_t n, unsigned char check);
    // The first document of the folio whose key ("%c%s" of the type letter and the
    // number) is not in the index, into out; false when the numbers ran past the folio.
    bool ArmaDocumento(char* out, const char* folio, ZubFil* index, char type);
    // Fills the list box with the type's folios and selects the current one.
    void IniciaComboFolios(FolioListBox& list, short type);
    // The folio (0 to 5) of the type that the list box has selected; 6 when none.
    short GetIdxCmbFol(const FolioListBox& list, short type);

private:
    char* bloque(short type);
    // The folio's prefix and number, taken from its text on the first use after
    // InicializaDatos.
    void separa(const char* folio);
    std::int32_t numeroDe(std::int32_t n) const;

    unsigned char m_kind;
    short m_ancho = kAncho;
    char* m_tabla;
    short m_tipos;
    short m_actual = 0;
    bool m_sinSeparar = true;
    char m_prefijo[kAncho + 1] = {};
    char m_numero[kAncho + 1] = {};
    // ArmaDocumento's running counter.
    std::int32_t m_contador = 0;
    // The per-user table of current folios: consulted when set, never set here.
    const std::int16_t* m_porUsuario = nullptr;
};
