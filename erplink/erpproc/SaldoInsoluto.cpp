/*
 * Walks the index entries of one account and turns its movements into a linked list of balances
 * per document or date and another of totals per concept. Two cursors are shared state: the
 * index's current entry decides where a group and the account end, and the concept list's current
 * entry tells Resumen which concept an amount belongs to. A concept must therefore be looked up
 * before its amount is accumulated. Both lists own their nodes and append at the tail, so they
 * keep the order of the walk.
 */
#include "erpproc/SaldoInsoluto.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "erpproc/Empresa.h"
#include "erplibshared/VaroCpto.h"
#include "erplibshared/VaroLib.h"
#include "erplibshared/VaroUtil.h"
#include "erpfiles/ZubErr.h"
#include "erpfiles/ZubFil.h"

namespace {

using namespace sa::erpproc;

// The currency file's record: the symbol's 4 characters at 22.
constexpr int kSimbolo = 22, kLargoSimbolo = 4, kRegMoneda = 40;
// Rounding step for the amounts stored in balance entries; the sums returned through *balance and
// *charges are left unrounded.
constexpr double kCentavo = 0.01;

// Any kind other than SALDO_CXP selects the receivable list. The pointer is taken as it is,
// possibly null, without loading; totaliza calls conceptos first, which does the loading.
VaroCpto* listaDeTipo(short tipo) {
    return tipo == SALDO_CXP ? VaroLib::CptoCxP : VaroLib::CptoCxC;
}

}  // namespace

// ---- SaldoInsoluto ----------------------------------------------------------------------

SaldoInsoluto::SaldoInsoluto() {
    // The result is ignored on purpose of use: without a table the list still works, and its
    // entries get empty symbols.
    CargaMonedaTolvane();
}

SaldoInsoluto::~SaldoInsoluto() {
    Borra();
    BorraMoneda();
}

void SaldoInsoluto::Borra() {
    while (m_primero != nullptr) {
        // The link has to be saved before the node that holds it is freed.
        NodoSaldo* sig = m_primero->sig;
        delete m_primero;
        m_primero = sig;
    }
    // Inserta links through m_ultimo whenever it is not null, so a tail left behind here would
    // make it write into a freed node.
    m_ultimo = m_actual = nullptr;
    m_cuantos = 0;
}

void SaldoInsoluto::BorraMoneda() {
    m_simbolos.clear();
    // Kept apart from the number of symbols, because a currency file with no currencies still
    // counts as a loaded table.
    m_hayTabla = false;
}

// Record 0 starts with the number of currencies as a 4-byte integer, and records 1 to that number
// each hold one symbol.
bool SaldoInsoluto::CargaMonedaTolvane() {
    BorraMoneda();
    ZubFil* monedas = archivo(SALDO_ARCH_MONEDAS);
    if (monedas == nullptr)
        return false;
    std::vector<char> registro;
    if (!monedas->Reserva(0, 1, 0))
        return false;
    const bool leido = lee(monedas, 0, registro, kRegMoneda);
    // Released before the result is tested, so that a failed read does not keep record 0 reserved.
    monedas->Reserva(0, 0, 0);
    if (!leido)
        return false;
    std::int32_t cuantas = 0;
    std::memcpy(&cuantas, registro.data(), 4);
    m_hayTabla = true;
    // All slots start as zeros and a negative count gives none. With 3 currencies and a failed
    // read of record 2, symbol 1 is kept and the other two stay empty.
    m_simbolos.assign(static_cast<std::size_t>(std::max<std::int32_t>(cuantas, 0)), {});
    for (std::int32_t n = 1; n <= cuantas; ++n) {
        if (!lee(monedas, static_cast<unsigned>(n), registro, kRegMoneda))
            return false;
        std::memcpy(m_simbolos[static_cast<std::size_t>(n - 1)].data(), registro.data() + kSimbolo,
                    kLargoSimbolo);
    }
    return true;
}

char* SaldoInsoluto::DameSimbMon(const char* currencyNumber, char* symbol) {
    if (symbol == nullptr)
        return nullptr;
    // Cleared first, so the caller finds zeros even when null is answered for a missing table.
    std::memset(symbol, 0, kLargoSimbolo);
    if (!m_hayTabla)
        return nullptr;
    std::int16_t n = 0;
    if (currencyNumber != nullptr)
        u_atonum(ZUB_NUM_INT16, currencyNumber, &n, 2);
    // Currency numbers start at 1 and slots at 0, so number 2 reads slot 1. A null currencyNumber
    // leaves n at 0 and falls outside the range.
    if (n >= 1 && n <= NumMonedas())
        std::memcpy(symbol, m_simbolos[static_cast<std::size_t>(n - 1)].data(), kLargoSimbolo);
    return symbol;
}

bool SaldoInsoluto::Inserta(const reg_cxc_cxp* movement, unsigned char documentMode, double charges,
                            double balance) {
    if (movement == nullptr)
        return false;
    // The non-throwing form lets lack of memory come back as false; the braces zero every field,
    // including those not set below.
    auto* nodo = new (std::nothrow) NodoSaldo{};
    if (nodo == nullptr)
        return false;
    const reg_cxc_cxp& m = *movement;
    std::memcpy(nodo->docto, m.docto, sizeof nodo->docto);
    std::memcpy(nodo->refer, m.refer, sizeof nodo->refer);
    nodo->concepto = m.concepto;
    VaroCpto* lista = listaDeTipo(m_tipo);
    // The kind stays zero when the concept is not found. The search also moves the shared list's
    // current entry, which is harmless to the walk because totaliza searches again for each
    // movement.
    if (lista != nullptr && lista->BuscaConcepto(m.concepto, 0))
        nodo->tipo = lista->Actual()[1];
    DameSimbMon(m.moneda, nodo->simbolo);
    nodo->simbolo[kLargoSimbolo] = 0;
    std::memcpy(nodo->moneda, m.moneda, sizeof nodo->moneda);
    nodo->tcambio = m.tcambio;
    // In document mode these are the first movement's own amount. totaliza later overwrites saldo
    // but not cargos: a charge of 100 followed by a payment of 30 ends with cargos 100 and saldo
    // 70.
    nodo->cargos = documentMode ? m.importe : charges;
    nodo->saldo = documentMode ? m.importe : balance;
    nodo->cargosDoc = 0;
    nodo->vence = m.vence;
    nodo->fecha = m.fecha;
    nodo->importeMon = m.importeMon;
    nodo->cargosMon = 0;
    nodo->sig = nullptr;
    std::memcpy(nodo->refer2, m.refer2, sizeof nodo->refer2);
    if (m_ultimo != nullptr)
        m_ultimo->sig = nodo;
    else
        m_primero = nodo;
    m_ultimo = m_actual = nodo;
    ++m_cuantos;
    return true;
}

// ---- Resumen ----------------------------------------------------------------------------

Resumen::~Resumen() {
    Borra();
}

void Resumen::Borra() {
    while (m_primero != nullptr) {
        NodoResumen* sig = m_primero->sig;
        delete m_primero;
        m_primero = sig;
    }
    m_ultimo = m_actual = nullptr;
    m_cuantos = 0;
}

// When nothing matches, the current entry stays where it was.
bool Resumen::Busca(char code) {
    for (NodoResumen* n = m_primero; n != nullptr; n = n->sig)
        if (n->concepto == code) {
            m_actual = n;
            return true;
        }
    return false;
}

// Positions count from 1, so n = 2 takes one step. Zero or a number past the end answers false and
// leaves the current entry alone.
bool Resumen::Busca(unsigned n) {
    if (n == 0)
        return false;
    NodoResumen* nodo = m_primero;
    for (unsigned i = 1; nodo != nullptr && i < n; ++i)
        nodo = nodo->sig;
    if (nodo == nullptr)
        return false;
    m_actual = nodo;
    return true;
}

// Works on whatever concept is current in the list, so the caller must have looked it up just
// before. Amounts are added with their own sign whatever the kind, so a payment concept's total
// grows too.
bool Resumen::Acumula(double amount) {
    VaroCpto* lista = listaDeTipo(m_tipo);
    if (lista == nullptr)
        return false;
    if (Busca(lista->Actual()[0])) {
        m_actual->importe += amount;
        return true;
    }
    return Inserta(amount);
}

bool Resumen::Inserta(double amount) {
    auto* nodo = new (std::nothrow) NodoResumen{};
    if (nodo == nullptr) {
        ZubMessageBox("Memoria insuficiente", "Error", MB_ICONWARNING, -1);
        return false;
    }
    if (VaroCpto* lista = listaDeTipo(m_tipo)) {
        const char* concepto = lista->Actual();
        nodo->concepto = concepto[0];
        nodo->tipo = concepto[1];
        // Copies a fixed 17 bytes of the description and adds no terminator.
        std::memcpy(nodo->descr, concepto + 4, sizeof nodo->descr);
    }
    nodo->importe = amount;
    if (m_ultimo != nullptr)
        m_ultimo->sig = nodo;
    else
        m_primero = nodo;
    m_ultimo = m_actual = nodo;
    ++m_cuantos;
    return true;
}

// ---- TotalizaSaldo ----------------------------------------------------------------------

namespace {

// An all-zero date stands for a limit that was not given.
bool usada(fech date) {
    return date.dia != 0 || date.mes != 0 || date.anio != 0;
}

// Whether the walk takes a movement (the include flag belongs to the group).
struct Seleccion {
    short modo;
    short seleccion;
    bool documento;
    fech fecha1, fecha2, fecha3;

    // Decides on one movement, given its concept's flag byte. incluye is shared by the whole
    // group: once cleared, the remaining movements of the group are refused, while those already
    // taken stay counted.
    bool toma(const reg_cxc_cxp& m, char bandera, bool& incluye) const {
        if (seleccion == SALDO_SELECCION_TODO)
            return true;
        if (!incluye)
            return false;
        const bool conFecha1 = !usada(fecha1) || u_comfe(m.fecha, fecha1) <= 0;
        // In document mode a concept whose flag is not 'N' is held only to fecha1; the other two
        // limits do not apply to it.
        if (documento && bandera != 'N')
            return conFecha1;
        // The remaining limits look at the due date in document mode and at the movement's date
        // otherwise.
        const fech d = documento ? m.vence : m.fecha;
        bool cumple = conFecha1;
        if (usada(fecha3) && modo != 34 && modo != 35)
            cumple = cumple && u_comfe(d, fecha3) <= 0;
        // Unlike the other two dates, fecha2 is compared even when it is all zeros.
        if (seleccion == 0)
            cumple = cumple && u_comfe(d, fecha2) >= 0;
        // A failing 'N' movement closes its group, so the payments that follow it on the same
        // document are not taken without it.
        if (!cumple && seleccion == 0 && bandera == 'N')
            incluye = false;
        return cumple;
    }
};

}  // namespace

namespace {

// The outer loop runs once per group and the inner one once per movement, both moving the same
// index cursor forward. Lists and sums are cleared before anything can fail, so an early return
// leaves them empty.
int totaliza(ZubFil* movements, ZubFil* movementIndex, const char* account, short mode,
             short selection, Resumen* totals, SaldoInsoluto* balances, double* balance,
             double* charges, unsigned char receivables, fech date1, fech date2, fech date3) {
    const short tipo = receivables ? SALDO_CXC : SALDO_CXP;
    if (totals != nullptr) {
        totals->SetTipo(tipo);
        totals->Borra();
    }
    if (balances != nullptr) {
        balances->SetTipo(tipo);
        balances->Borra();
    }
    double sinSaldo = 0, sinCargos = 0;
    // Sums the caller does not want go to locals, which spares the walk a null test at each
    // addition.
    if (balance == nullptr)
        balance = &sinSaldo;
    if (charges == nullptr)
        charges = &sinCargos;
    *balance = 0;
    *charges = 0;
    const bool documento = porDocumento(receivables != 0);
    VaroCpto* cptos = conceptos(receivables != 0);
    if (cptos == nullptr || movementIndex == nullptr || account == nullptr)
        return 0;
    const Seleccion seleccion{mode, selection, documento, date1, date2, date3};
    const bool conTotales = mode == SALDO_MODO_TOTALES || mode == SALDO_MODO_TOTALES_2;

    char cuenta[kLlave];
    llave(cuenta, account, 5);
    unsigned registro = 0;
    // The search may stop on another account's entry, so its position is not trusted until the
    // loop below compares the first 5 bytes.
    movementIndex->Busca(cuenta, &registro, 0);
    std::vector<char> buffer;
    bool leido = movements != nullptr && registro != 0 &&
                 lee(movements, registro, buffer, sizeof(reg_cxc_cxp));
    // Hands out a copy, because the next read overwrites the buffer while the group's first
    // movement is still needed.
    auto movimiento = [&] {
        reg_cxc_cxp m;
        std::memcpy(&m, buffer.data(), sizeof m);
        return m;
    };

    bool insertado = true, seguir = true;
    int tomados = 0;
    // Sums of the group in progress. They join the totals when the next group starts, and those of
    // the last group after the loop.
    double saldoDoc = 0, cargosDoc = 0;
    while (seguir && leido && insertado && std::memcmp(entradaActual(), cuenta, 5) == 0) {
        const reg_cxc_cxp primero = movimiento();
        *balance += saldoDoc;
        *charges += cargosDoc;
        saldoDoc = cargosDoc = 0;
        double saldoMon = 0, cargosMon = 0;

        // What the entries of one group share: account and reference, 5 + 9 = 14 bytes, or account
        // and date as year, month and day, 5 + 3 = 8 bytes.
        char prefijo[16];
        std::size_t largo = 5;
        std::memcpy(prefijo, cuenta, 5);
        if (documento) {
            std::memcpy(prefijo + 5, primero.refer, 9);
            largo = 14;
        } else {
            prefijo[5] = static_cast<char>(primero.fecha.anio);
            prefijo[6] = static_cast<char>(primero.fecha.mes);
            prefijo[7] = static_cast<char>(primero.fecha.dia);
            largo = 8;
        }

        bool incluye = true, tomoAlguno = false;
        int enGrupo = 0;
        while (leido && std::memcmp(entradaActual(), prefijo, largo) == 0) {
            ++enGrupo;
            const reg_cxc_cxp m = movimiento();
            // Sets the current concept for the flag and kind read below and for Acumula.
            cptos->BuscaConcepto(m.concepto, 0);
            const char* concepto = cptos->Actual();
            if (seleccion.toma(m, concepto[2], incluye)) {
                tomoAlguno = true;
                ++tomados;
                // An amount in another currency is brought to the group's by way of the exchange
                // rates: 400 at rate 1 on a document at rate 20 counts as 400 * 1 / 20 = 20.
                const double importeMon = std::memcmp(m.moneda, primero.moneda, 2) == 0
                                              ? m.importeMon
                                              : m.importeMon * static_cast<double>(m.tcambio) /
                                                    static_cast<double>(primero.tcambio);
                // Kind 'C' raises both sums and any other kind lowers only the balance: a charge
                // of 100 and a payment of 30 give charges 100 and balance 70.
                if (concepto[1] == 'C') {
                    cargosDoc += m.importe;
                    saldoDoc += m.importe;
                    cargosMon += importeMon;
                    saldoMon += importeMon;
                } else {
                    saldoDoc -= m.importe;
                    saldoMon -= importeMon;
                }
                // Without memory for the totals the group ends, and with it the walk,
                // which would otherwise start a group on this same movement again.
                if (conTotales && totals != nullptr && !totals->Acumula(m.importe)) {
                    seguir = false;
                    break;
                }
            }
            // Cursor and buffer advance together; a failed step or read ends both loops.
            leido = movementIndex->Mueve(&registro, 1) &&
                    lee(movements, registro, buffer, sizeof(reg_cxc_cxp));
        }
        // A group with nothing taken gets no entry. Otherwise the entry describes the group's
        // first movement, even if the selection refused that one.
        if (tomoAlguno && balances != nullptr) {
            insertado = balances->Inserta(&primero, documento, g_redo(cargosDoc, kCentavo),
                                          g_redo(saldoDoc, kCentavo));
            if (insertado) {
                NodoSaldo* nodo = balances->Ultimo();
                const bool sinRedondeo = mode == SALDO_MODO_SIN_REDONDEO;
                nodo->saldo = g_redo(saldoDoc, kCentavo);
                // In mode 13 both charge fields receive the unrounded balance instead: 70 rather
                // than 100 for a charge of 100 and a payment of 30.
                nodo->cargosDoc = sinRedondeo ? saldoDoc : g_redo(cargosDoc, kCentavo);
                nodo->saldoMon = g_redo(saldoMon, kCentavo);
                nodo->cargosMon = sinRedondeo ? saldoMon : g_redo(cargosMon, kCentavo);
            }
        }
        // The prefix comes from the record but is compared with the index entry. If the two
        // disagree, the inner loop never advances, and without this exit the outer loop would
        // repeat forever.
        if (enGrupo == 0)
            break;
    }
    *balance += saldoDoc;
    *charges += cargosDoc;

    // Counts movements rather than entries, and only when grouping by date; in document mode, mode
    // 12 falls through to the number of balances.
    if (mode == SALDO_MODO_MOVIMIENTOS && !documento)
        return tomados;
    if (conTotales)
        return totals != nullptr ? totals->Cuantos() : 0;
    return balances != nullptr ? balances->Cuantos() : 0;
}

}  // namespace

// Keeps exceptions from crossing the C interface. If the walk is cut short, *balance and *charges
// lack the group that was in progress.
int TotalizaSaldo(ZubFil* movements, ZubFil* movementIndex, const char* account, short mode,
                  short selection, Resumen* totals, SaldoInsoluto* balances, double* balance,
                  double* charges, unsigned char receivables, fech date1, fech date2, fech date3) {
    try {
        return totaliza(movements, movementIndex, account, mode, selection, totals, balances,
                        balance, charges, receivables, date1, date2, date3);
    } catch (...) {
        // No memory for a buffer: what was walked stays in the lists.
        return 0;
    }
}
