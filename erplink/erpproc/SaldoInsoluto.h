#pragma once
// Outstanding balances and running totals of one receivable or payable account.
//
// The ERP keeps an account's receivables (customers) and payables (suppliers) as
// movements (`reg_cxc_cxp`, 89 bytes in the ERP's files): charges and payments, each
// with a concept, an amount, dates and a currency. `TotalizaSaldo` walks the movements
// of one account in the order of the movement index and turns them into
// - `SaldoInsoluto`: one balance entry per document (when the company keeps the
//   account's movements by document, company parameter byte 26 for receivables, 27
//   for payables, 'S') or per date (otherwise), in the company's currency and in the
//   document's own currency, with the table of currency symbols of the currency file;
// - `Resumen`: the totals of the movements by concept (modes 23 and 33).
// A group is the run of index entries that share the account and the document
// reference (document mode) or the date; every value of its entry comes from its
// first movement, except the balances and charges worked out over the group.
//
// Movements and currencies are read through the open company's file list
// (`Base::LstArchs`) and the concept lists of the outside library (`VaroLib::CptoCxC`,
// `VaroLib::CptoCxP`). Entries are native structures in the field order of the
// ERP's balance entry: the fields before the link to the next entry keep the ERP's
// offsets (checked by the layout asserts below); the link is a pointer of this
// machine, so the entry is `sizeof(NodoSaldo)` bytes, not the 96 of a 32-bit build,
// and the second reference follows the pointer. The lists own their entries; an entry
// stays valid until the next `Borra`, `TotalizaSaldo` on the list, or the list's end.
// Single-threaded, as the whole ERP stack.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "erpproc/ErpProcApi.h"
#include "erpfiles/ZubUtil.h"

class ZubFil;

#pragma pack(push, 1)
// A receivable or payable movement as the ERP's files hold it.
struct reg_cxc_cxp {
    char cuenta[5];       // 0  customer or supplier key
    char status;          // 5
    char concepto;        // 6  concept code
    char docto[7];        // 7  document number
    char refer2[9];       // 14 second reference
    char refer[9];        // 23 document reference
    double importe;       // 32 amount in the company's currency
    fech fecha;           // 40 date
    fech vence;           // 43 due date
    char usuario[5];      // 46
    char statusUsr;       // 51
    std::int32_t datos1;  // 52
    std::int32_t datos2;  // 56
    char vendedor[5];     // 60
    char moneda[2];       // 65 currency number
    float tcambio;        // 67 exchange rate
    double importeMon;    // 71 amount in the movement's currency
    char conRefer;        // 79
    char datos3[9];       // 80
};

// One balance entry of `SaldoInsoluto`.
struct NodoSaldo {
    char docto[7];      // 0  document number (first movement)
    char refer[9];      // 7  document reference
    char concepto;      // 16 concept code
    char tipo;          // 17 concept kind: 'C' a charge
    char simbolo[5];    // 18 currency symbol, 4 characters and a zero
    char moneda[2];     // 23 currency number
    float tcambio;      // 25 exchange rate
    double cargos;      // 29 document mode: the first movement's amount; else the charges
    double saldo;       // 37 the document's balance, rounded to 0.01
    double cargosDoc;   // 45 the document's charges, rounded (mode 13: the balance)
    fech vence;         // 53 due date
    fech fecha;         // 56 date
    double importeMon;  // 59 the first movement's amount in its currency
    double saldoMon;    // 67 the balance in the document's currency, rounded
    double cargosMon;   // 75 the charges in the document's currency, rounded (mode 13: balance)
    NodoSaldo* sig;     // 83 the next entry
    char refer2[9];     // second reference
};

// One entry of `Resumen`: the total of one concept.
struct NodoResumen {
    char tipo;         // 0 concept kind
    char concepto;     // 1 concept code
    char descr[17];    // 2 concept description
    double importe;    // 19 total
    NodoResumen* sig;  // 27 the next entry
};
#pragma pack(pop)

static_assert(sizeof(reg_cxc_cxp) == 89);
static_assert(offsetof(reg_cxc_cxp, importe) == 32 && offsetof(reg_cxc_cxp, moneda) == 65 &&
              offsetof(reg_cxc_cxp, importeMon) == 71);
static_assert(offsetof(NodoSaldo, concepto) == 16 && offsetof(NodoSaldo, tcambio) == 25 &&
              offsetof(NodoSaldo, saldo) == 37 && offsetof(NodoSaldo, vence) == 53 &&
              offsetof(NodoSaldo, importeMon) == 59 && offsetof(NodoSaldo, cargosMon) == 75 &&
              offsetof(NodoSaldo, sig) == 83);
static_assert(offsetof(NodoResumen, importe) == 19 && offsetof(NodoResumen, sig) == 27);

// List kinds.
inline constexpr short SALDO_CXP = 0;
inline constexpr short SALDO_CXC = 1;

// Dictionary number of the currency file.
inline constexpr short SALDO_ARCH_MONEDAS = 39;

class ERPPROC_API SaldoInsoluto {
public:
    // An empty list of receivables, with the currency table loaded (CargaMonedaTolvane).
    SaldoInsoluto();
    ~SaldoInsoluto();
    SaldoInsoluto(const SaldoInsoluto&) = delete;
    SaldoInsoluto& operator=(const SaldoInsoluto&) = delete;

    // Frees every entry.
    void Borra();
    // Frees the currency table.
    void BorraMoneda();
    // Appends an entry made from the movement (see NodoSaldo); charges and balance are
    // taken outside document mode, the movement's amount in it. False without memory.
    bool Inserta(const reg_cxc_cxp* movement, unsigned char documentMode, double charges,
                 double balance);
    // The 4 characters of the symbol of the currency whose 2-character number is given,
    // into symbol (zeros for a number outside the table); the caller ends the text.
    // Answers symbol, or null when there is no table.
    char* DameSimbMon(const char* currencyNumber, char* symbol);
    // Reads the symbols of the currency file of the open company; false when a read
    // fails (the table is then whatever was read).
    bool CargaMonedaTolvane();

    short Tipo() const { return m_tipo; }
    void SetTipo(short tipo) { m_tipo = tipo; }
    NodoSaldo* Primero() const { return m_primero; }
    NodoSaldo* Ultimo() const { return m_ultimo; }
    NodoSaldo* Actual() const { return m_actual; }
    int Cuantos() const { return m_cuantos; }
    int NumMonedas() const { return static_cast<int>(m_simbolos.size()); }

private:
    short m_tipo = SALDO_CXC;
    NodoSaldo* m_primero = nullptr;
    NodoSaldo* m_ultimo = nullptr;
    NodoSaldo* m_actual = nullptr;
    int m_cuantos = 0;
    bool m_hayTabla = false;
    std::vector<std::array<char, 5>> m_simbolos;
};

class ERPPROC_API Resumen {
public:
    Resumen() = default;
    ~Resumen();
    Resumen(const Resumen&) = delete;
    Resumen& operator=(const Resumen&) = delete;

    void Borra();
    // Makes the first entry of the concept current.
    bool Busca(char code);
    // Makes the n-th entry (from 1) current.
    bool Busca(unsigned n);
    // Adds amount to the entry of the current concept of the concept list of the list's
    // kind, appending the entry when it is new. False when it could not be appended.
    bool Acumula(double amount);
    // Appends an entry of the current concept with amount; without memory tells the
    // user "Memoria insuficiente" and answers false.
    bool Inserta(double amount);

    short Tipo() const { return m_tipo; }
    void SetTipo(short tipo) { m_tipo = tipo; }
    NodoResumen* Primero() const { return m_primero; }
    NodoResumen* Actual() const { return m_actual; }
    int Cuantos() const { return m_cuantos; }

private:
    short m_tipo = SALDO_CXC;
    NodoResumen* m_primero = nullptr;
    NodoResumen* m_ultimo = nullptr;
    NodoResumen* m_actual = nullptr;
    int m_cuantos = 0;
};

// Walking modes and selections that change the walk (any other mode walks as 10).
inline constexpr short SALDO_MODO_MOVIMIENTOS = 12;  // answer the movements taken (by date)
inline constexpr short SALDO_MODO_SIN_REDONDEO = 13;
inline constexpr short SALDO_MODO_TOTALES = 23;
inline constexpr short SALDO_MODO_TOTALES_2 = 33;
inline constexpr short SALDO_SELECCION_TODO = 2;

extern "C" {

// Walks the movements of account (5 characters) through movementIndex, reading them
// from movements, into balances and totals (either may be null) and *balance, *charges
// (the sums over all groups). receivables: 1 receivables, 0 payables. selection 2
// takes every movement; otherwise the dates choose (date1: taken on or before it;
// date2: with selection 0, on or after it; date3: on or before it except in modes 34
// and 35); an all-zero date1 or date3 is not used. Answers the number of balance
// entries; in modes 23 and 33 the number of totals entries; in mode 12 outside
// document mode the number of movements taken. 0 with empty lists when the concept
// list of the kind is missing or cannot be loaded.
ERPPROC_API int TotalizaSaldo(ZubFil* movements, ZubFil* movementIndex, const char* account,
                              short mode, short selection, Resumen* totals, SaldoInsoluto* balances,
                              double* balance, double* charges, unsigned char receivables,
                              fech date1, fech date2, fech date3);
}
