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
// (`Graba`) then numbers the record when the ERP numbers its kind, stores its
// observation texts, writes it, adds its keys to the indexes, moves stock for document
// lines, keeps the customer's balance for receivables and adds sales to the
// accumulators. Each step is a virtual operation, in the order the invoice writer
// overrides them.
//
// Numbering, from the data file's control record (record 0): sales documents of type
// position t keep their last number at 8 + 4t, their latest date at 39 + 3t and the use
// counters of their six folios at 60 + 12t (purchases: 8 + 4t, 20 + 3t, 38 + 12t); a
// folio current for the type (DatosFolio.h) numbers from its counter, else the number
// is the last one + 1. Customers take the last number (second int32) + 1 when the ERP
// numbers them. Every other count is the first int32.
//
// The whole write, under the reservation of record 0 of the data file, in steps that a
// station may die between (RedoRecord.h):
//   0. a write of the file that a dead station left half done is finished or dropped;
//   1. numbering: the record number (count + 1), the number or key, the control record
//      as it will stand; a key of the number that leads past the count (left by a
//      station that died between a key and its count) leaves the index, one that
//      leads to a counted record refuses the write (101);
//   2. the records laid out: the header or record and, for documents, every line and
//      the lines of its kits, and the observation texts as new records of their
//      observation file (numbered after its count, which stays reserved); the keys the
//      write adds and the numbers it changes (stock, balance, sales accumulators, the
//      observation file's count) worked out, each from its value read under its file's
//      reservation, which is held from then on (a document's products are found once
//      and read together when its lines come); a write that a dead station left in
//      another data file and that changes what these reservations cover is finished
//      first, and this write laid out again (RedoRecord.h, pendingWritesTouching);
//   3. the records written, beyond the counts: the data file's in one transfer, then
//      the observation texts;
//   4. the redo record: what steps 6 and 7 are to do;
//   5. the control record: the commit point;
//   6. the changes: each record changed written once, records that follow one
//      another in one write (the observation file's count among them);
//   7. the keys;
//   8. the redo record cleared.
// A station that dies before step 5 leaves nothing that counts (records beyond the
// counts, of its data file and of the observation files, that the next write writes
// over); one that dies after it leaves a counted write that the next station finishes
// at its connection, its next write of the file, or when it reads the file. A write
// that fails without dying takes back what it did, last first: the keys, the changes,
// the control record, the redo record.
//
// Concurrency: record 0 of the data file is reserved for the whole write, so no other
// station numbers, counts or indexes the same file meanwhile; the changes' files are
// reserved after it, always in this order (record 0 unless said): the receivables'
// count (an invoice's charge), the observation file, the accumulators' month, the
// product file, the warehouse stock file, the customer file; they are let go with it.
// No writer waits for another data file's reservation while it holds one (another
// data file's write is finished holding none). A document's records
// are written together, so that stations that read the document without the
// reservation see its lines with it. Single-threaded, as the whole ERP stack.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "erplink/CountedReads.h"
#include "erplink/ErpLinkApi.h"
#include "erplink/RecordLengths.h"
#include "erplink/RedoRecord.h"

class ZubFil;

namespace sa::erplink {

class Reservation;

class GrabaVaro {
public:
    // kind 1..5; record: the caller's parameter record, which the writer reads and
    // reports into until it is deleted.
    GrabaVaro(short kind, PARAM_DOCTO* record);
    virtual ~GrabaVaro();
    GrabaVaro(const GrabaVaro&) = delete;
    GrabaVaro& operator=(const GrabaVaro&) = delete;

    // The caller's document lines lie `stride` bytes apart after the header (operation
    // 6 sends a sales document's lines at their 163 meaningful bytes); by default, and
    // always in the 2.5/2.6 layout, at the record length. Set before Prepara.
    void setLineStride(short stride) { m_pasoPartidas = stride; }
    // Selects the kind's files and copies (old layout: widens) the caller's image.
    // False when the kind's data file or index is not open, or there is no image.
    bool Prepara();

    // The steps, in the order the invoice writer overrides them. Those of records,
    // keys and changes lay out and work out what the whole write writes in its steps
    // (see the module comment).
    // Builds the key and checks that it is free (see numbering); it is added with the keys.
    virtual bool CompruebaLlave();
    virtual bool Numera();
    // Lays out the header or record and works out its keys and changes.
    virtual bool GrabaEncabezado();
    virtual short CuentaPartidas();
    // Lays out line n with its observation number, and its stock.
    virtual bool GrabaPartida(short n, std::int32_t observation);
    virtual bool GrabaObservaciones(short n);
    virtual void ObtenLlave();
    virtual bool ActualizaMascara();
    virtual bool AltaIndicesFecha();
    // The stock change of one product; true when the line counts as moved.
    virtual bool ActualizaExistencia(const char* productKey, double quantity, bool flag);
    // The balance change of the movement's account.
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
    // The dictionary numbers of the kind's data file and index.
    short numeroDatos() const;
    short numeroIndice() const;
    short largoLlave() const;
    bool esDocumento() const { return m_kind == 1 || m_kind == 2; }
    char* encabezado() { return m_imagen.data(); }
    // How far apart the caller's lines lie (current layout).
    std::size_t pasoPartidas() const;
    // Line n (1-based) of the working image.
    char* partida(short n);
    void error(int number);
    bool leeControl(std::vector<char>& control);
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
    short m_pasoPartidas = 0;  // 0: the record length
    short m_largo = 0;
    std::vector<char> m_imagen;
    short m_partidas = 0;
    unsigned m_registro = 0;
    unsigned m_siguiente = 0;  // the record the next line takes
    std::int32_t m_obs[3] = {};
    char m_llave[100] = {};
    char m_numero[100] = {};
    // The control record as numbering found it and as the write leaves it.
    std::vector<char> m_controlAntes;
    std::vector<char> m_controlPendiente;

    // The steps of the whole write, shared with the invoice writer (GrabaFACTVaro.h).
    // 0: finishes or drops what a dead station left of a write of the data file.
    bool terminaPendiente();
    // Numbers a document of type position `position` (see NumeraVenta).
    bool NumeraDocumento(short position, int numberAt, int dateAt, int countersAt, int latestAt,
                         int byteAt, bool keepsFutureDate);
    // 2: the observation texts, the header and the lines laid out.
    bool preparaRegistros();
    // 3 to 8.
    bool escribeRegistros();
    bool escribeRedo();
    bool escribeControl();
    bool altaLlaves();
    bool aplicaEfectos();
    void terminaRedo();
    // Forgets what an earlier write changed (the start of every whole write).
    void reinicia();
    // Takes back what a failed write changed (see the module comment).
    void deshace();
    bool numerado() const { return !m_controlAntes.empty(); }
    // A key the write adds (keyLength bytes of key) to index n, leading to the header.
    void planeaLlave(short index, const char* key, short keyLength);
    // Adds delta to the double at `at` of record `record` of file n, from the value it
    // has now (its reservation taken and held): a stock change (`stock`: a result below
    // zero beyond the tolerance becomes 0), a balance, an accumulator. False when the
    // record cannot be read.
    bool planeaEfecto(short file, unsigned record, int at, double delta, bool stock);
    // Sets the `width` bytes at `at` of record `record` of file n to `value` (a date),
    // the same way.
    bool planeaValor(short file, unsigned record, int at, const void* value, short width);
    // A new record of file n (an observation text, a charge), written with the write's
    // records beyond the file's count, which the write's changes raise by one: its
    // number, 0 when the file's count cannot be read under its reservation.
    unsigned planeaRegistro(short file, std::vector<char> bytes);
    // An observation text as a new record of observation file n: its number; 0 for no
    // text or no such file; false when it cannot be laid out.
    bool planeaObservacion(short file, const char* text, std::int32_t& number);
    // A key (keyLength bytes) the write adds to index n, leading to `record`.
    void planeaLlave(short index, const char* key, short keyLength, unsigned record);
    // Takes and holds record `record` of file n (as changeReservation gives it) until the
    // write ends.
    bool reserva(short file, unsigned record);
    // Lets every reservation of reserva() go.
    void sueltaReservas() { m_reservas.releaseAll(); }
    // Record `record` of file n as read under its reservation (taken and held; record 0:
    // the control record), before the write's changes; null when it cannot be read.
    const std::vector<char>* leido(short file, unsigned record);
    // The month of the header's date takes its sales figures (the accumulators).
    bool planeaAcumulados(const char* header);
    // The reservations held: of the data file and of what the write changes.
    std::vector<std::pair<short, unsigned>> reservasTomadas() const;
    // After the layout, under every reservation the write needs: finishes the writes
    // that dead stations left in other data files which change what those reservations
    // cover (pendingWritesTouching), letting every reservation go first. True when there
    // were none; else false, with the data file's reservation `reservaDatos` let go,
    // and `repetir` set when the write is to be laid out again (the error set when
    // not).
    bool sinPendientesAjenos(Reservation& reservaDatos, bool& repetir);
    // Starts counting those turns (the start of a whole write).
    void empiezaVueltas() { m_vueltas = 0; }
    // Lays out a kit line's component lines; porSurtir: each component's quantity is
    // also added to its product's quantity to deliver (when the company's stock mode
    // says so).
    bool expandeKit(const char* kitLine, bool porSurtir);
    // Lays out line `registro` (the header's record number + 1 on) of the write.
    bool escribePartida(unsigned registro, const char* linea);
    // The record of a product (16 bytes of key), found once for the write; 0 when the
    // product is not in the file.
    unsigned registroProducto(const char* productKey);
    // When the document's lines move stock: the product file reserved (as the first
    // line's stock would reserve it) and the lines' products read, records that follow
    // one another in one read, so that each line's change starts from them.
    void leeProductos();

private:
    bool NumeraRegistro();
    bool EncabezadoVenta();
    bool EncabezadoCxc();
    bool PartidaVenta(short n, std::int32_t observation);
    bool PartidaCompra(short n, std::int32_t observation);
    void widenSales(const char* from, short lines);
    void widenByFields(const char* from, short records, short oldLength);
    void widenProduct(const char* from);
    void fillNewFields(char* record, short from);
    void productScheme(char* product);

    // What the write adds and changes, and how far it got.
    struct Llave {
        RedoKey llave;
        bool agregada = false;
    };
    std::vector<Llave> m_llaves;
    std::vector<RedoChange> m_efectos;
    HeldReservations m_reservas;
    // The records the changes are made to, as read under m_reservas.
    KnownRecords m_leidos;
    // The products found for the write: key, record.
    std::vector<std::pair<std::array<char, 16>, unsigned>> m_productos;
    // The new records from m_registro on, each at the data file's record length
    // (the header's place filled when they are written).
    std::vector<char> m_registros;
    // New records of other files (file, record, bytes), written after them.
    struct Registro {
        short file;
        unsigned record;
        std::vector<char> bytes;
    };
    std::vector<Registro> m_otros;
    std::vector<std::pair<short, unsigned>> m_tomadas;
    // The entry of m_efectos for the field, made from the value read under its
    // reservation when there is none yet; null when it cannot be read.
    RedoChange* cambio(short file, unsigned record, int at, short width);
    unsigned m_numRegistros = 0;
    bool m_redoEscrito = false;
    // Turns of the whole write laid out again (sinPendientesAjenos).
    int m_vueltas = 0;
    bool m_controlEscrito = false;
};

}  // namespace sa::erplink
