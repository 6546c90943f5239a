#pragma once
// GrabaVaro: writes one new record of the open company into the ERP's files.
//
// Kinds (the record length is the current layout's, the 2.5/2.6 layout's in brackets):
//   1 sales document: header then its lines, file 24, index 2, observations 46, 260 (189)
//   2 purchase document: header then its lines, file 29, index 7, observations 52, 197 (145)
//   3 customer, file 22, index 0, observations 44, 580 (317)
//   4 product, file 27, index 5, observations 49, 361 (263)
//   5 receivable movement, file 25, index 3 (or the index by date), observations 47, 89 (80)
// A document takes consecutive records: the header at record r, its lines at r + 1 on.
//
// The caller's image is copied at preparation into a working image of the current
// layout (records of the old layout are widened, RecordLengths.h); the whole write
// (`Graba`) then numbers the record when the ERP numbers its kind, adds its keys to the
// indexes, stores its observation texts, writes it, moves stock for document lines,
// keeps the customer's balance for receivables and adds sales to the accumulators.
// Each step is a virtual operation, in the order the invoice writer overrides them.
//
// Numbering, from the data file's control record (record 0): sales documents of type
// position t keep their last number at 8 + 4t, their latest date at 39 + 3t and the use
// counters of their six folios at 60 + 12t (purchases: 8 + 4t, 20 + 3t, 38 + 12t); a
// folio current for the type (DatosFolio.h) numbers from its counter, else the number
// is the last one + 1. Customers take the last number (second int32) + 1 when the ERP
// numbers them. Every other count is the first int32.
//
// Concurrency: record 0 of the data file is reserved from numbering to the last line,
// so no other station numbers, counts or indexes the same file meanwhile; stock
// changes reserve record 0 of the product file around each change; balances go
// through the record update, which compares the customer as read under its own
// reservation. A document's lines, each laid out once its stock moved, are written
// together after the last one, still under the data file's reservation (stations
// that read the document without it see its lines appear at once instead of one by
// one). Single-threaded, as the whole ERP stack.
//
// A write that fails once it has numbered leaves nothing behind: the keys it added
// leave the indexes, the stock it moved and the sales it accumulated are taken back
// and the control record is put back as it was (the records it wrote lie beyond the
// count and are written over by the next document). Observation texts it stored stay
// unreferenced in their files.

#include <cstdint>
#include <vector>

#include "erplink/CountedReads.h"
#include "erplink/ErpLinkApi.h"
#include "erplink/RecordLengths.h"

class ZubFil;

namespace sa::erplink {

class GrabaVaro {
public:
    // kind 1..5; record: the caller's parameter record, which the writer reads and
    // reports into until it is deleted.
    GrabaVaro(short kind, PARAM_DOCTO* record);
    virtual ~GrabaVaro();
    GrabaVaro(const GrabaVaro&) = delete;
    GrabaVaro& operator=(const GrabaVaro&) = delete;

    // Selects the kind's files and copies (old layout: widens) the caller's image.
    // False when the kind's data file or index is not open, or there is no image.
    bool Prepara();

    // The steps, in the order the invoice writer overrides them.
    virtual bool CompruebaLlave();
    virtual bool Numera();
    virtual bool GrabaEncabezado();
    virtual short CuentaPartidas();
    virtual bool GrabaPartida(short n, std::int32_t observation);
    virtual bool GrabaObservaciones(short n);
    virtual void ObtenLlave();
    virtual bool ActualizaMascara();
    virtual bool AltaIndicesFecha();
    virtual bool ActualizaExistencia(const char* productKey, double quantity, bool flag);
    virtual bool ActualizaSaldo(const char* movement, bool customers);
    // The whole write: 1 written, 0 failed (the error in the caller's record).
    virtual std::int32_t Graba();
    virtual bool EsSecuencial(short position, short kind);
    virtual bool NumeraVenta();
    virtual bool NumeraCompra();
    virtual bool ExpandeKit(const char* kitLine);

    short kind() const { return m_kind; }
    PARAM_DOCTO* record() const { return m_param; }

    // While set, receivable movements take the current rate of their currency
    // (operation 9).
    static void setTakesCurrencyRate(bool on);

protected:
    ZubFil* archivo(short n) const;
    ZubFil* datos() const;
    ZubFil* indice() const;
    short largoLlave() const;
    bool esDocumento() const { return m_kind == 1 || m_kind == 2; }
    char* encabezado() { return m_imagen.data(); }
    // Line n (1-based) of the working image.
    char* partida(short n);
    void error(int number);
    bool leeControl(std::vector<char>& control);
    bool escribeControl(std::vector<char>& control);
    // Reads of the company's other files by record number, bounded by their record
    // counts. The counts are kept for every writer of the connection they were read
    // in (a new connection drops them): they only grow, so a count read for one write
    // is a floor for the next ones, which read the control record again only for a
    // record beyond it. (A failed write puts its own file's count back; a count kept
    // then lets a damaged index reach the records that write left, never past them.)
    static CountedReads& lecturas();

    short m_kind;
    PARAM_DOCTO* m_param;
    RecordLengths m_largos;
    bool m_anterior;
    short m_largo = 0;
    std::vector<char> m_imagen;
    short m_partidas = 0;
    unsigned m_registro = 0;
    unsigned m_siguiente = 0;  // the record the next line takes
    std::int32_t m_obs[3] = {};
    char m_llave[100] = {};
    char m_numero[100] = {};
    // The header was added to the sales accumulators (taken back with the write).
    bool m_acumulado = false;
    // While set (the invoice writer), numbering only checks that the document's key is
    // free and keeps the control record in m_controlPendiente: the writer writes it,
    // and then adds the keys, once every record of the document is written.
    bool m_aplaza = false;
    std::vector<char> m_controlPendiente;

    // Shared with the invoice writer (GrabaFACTVaro.h).
    // False (101) when a unique index already holds the record's key.
    bool llaveLibre();
    // Numbers a document of type position `position` (see NumeraVenta).
    bool NumeraDocumento(short position, int numberAt, int dateAt, int countersAt, int latestAt,
                         int byteAt, bool keepsFutureDate);
    // Forgets what an earlier write changed (the start of every whole write).
    void reinicia();
    // Takes back what a failed write changed (see the module comment).
    void deshace();
    bool numerado() const { return !m_controlAntes.empty(); }
    // Writes a kit line's component lines; porSurtir: each component's quantity is
    // also added to its product's quantity to deliver (when the company's stock mode
    // says so).
    bool expandeKit(const char* kitLine, bool porSurtir);
    // A document's lines are laid out as they are made and written together, in one
    // transfer, after the last one (and before a kit's own lines): `escribePartida`
    // lays out the line for record `registro`, `vaciaPartidas` writes what is laid out.
    // Nobody else writes the data file meanwhile (its record 0 is reserved), and every
    // line is written before the reservation is let go.
    bool escribePartida(unsigned registro, const char* linea);
    bool vaciaPartidas();
    void descartaPartidas();

private:
    bool NumeraRegistro();
    bool EncabezadoVenta();
    bool EncabezadoCxc();
    bool PartidaVenta(short n, std::int32_t observation);
    bool PartidaCompra(short n, std::int32_t observation);
    bool alta(ZubFil* index, const char* key, short keyLength, unsigned record);
    void widenSales(const char* from, short lines);
    void widenByFields(const char* from, short records, short oldLength);
    void widenProduct(const char* from);
    void fillNewFields(char* record, short from);
    void productScheme(char* product);
    bool applyStock(unsigned product, int at, double quantity);
    bool moveStock(unsigned product, int at, double quantity);

    // What the write changed so far, undone when it fails.
    struct Llave {
        ZubFil* index;
        char key[100];  // zero-filled past the key's length
        unsigned record;
    };
    struct Existencia {
        unsigned product;
        int at;
        double delta;
    };
    std::vector<char> m_controlAntes;
    std::vector<Llave> m_llaves;
    std::vector<Existencia> m_existencias;
    // Lines laid out and not written yet: from record m_pendientesDesde on.
    std::vector<char> m_pendientes;
    unsigned m_pendientesDesde = 0;
    short m_numPendientes = 0;
};

}  // namespace sa::erplink
