#pragma once
// LecturaDatos: a cursor over one of the thirteen ERP entities of the open company.
//
//   entity                       data  index                                   obs  record
//   1 sales documents            24    sub-kind 0/'h' 2, 'i' 16, other 20       46   260 (189)
//   2 purchase documents         29    sub-kind 0/'k' 7, 'l' 17, other 21       52   197 (145)
//   3 customers                  22    0                                        44   580 (317)
//   4 products                   27    5                                        49   361 (263)
//   5 receivables                25    3, or the index by date (param. 26)      -    89 (80)
//   6 sellers                    30    8                                        -    105 (45)
//   7 price policies             40    -                                        -    115
//   8 product lines              37    -                                        -    53
//   9 currencies                 39    -                                        -    40
//   10 receivable concepts       34    -                                        -    50
//   11 stock per warehouse       31    9                                        -    149 (85)
//   12 kit components           38    18                                       -    66
//   13 tax schemes               41    -                                        -    62
// Entities with an index move in index order; the others step the record number from
// 1 to the record count read at preparation. The current record is a record number
// (0 = none). A document's image is its header followed by its lines, each at the
// entity's record length, of which a line fills the first 163 bytes (143 in the old
// layout); the header and its first lines come in one read of the data file. For a
// caller of the 2.5/2.6 layout (RecordLengths.h) records are narrowed back: a sales
// header's tax at 244 returns to 53, a line's field at 155 (purchases 139) to 61, and
// a product takes the first and fourth rate of its tax scheme at 79 and 83.
//
// Files are the open company's list (Base::LstArchs), looked up by number at each use,
// so a reader kept across a new connection works on the files connected then. A
// reader kept across calls walks an index object of its own: the searches of other
// callers between its calls never move it, and the index layer restores its place
// when another object changes the index. Single-threaded, as the whole ERP stack.

#include <cstdint>
#include <memory>
#include <vector>

#include "erplink/CountedReads.h"
#include "erplink/RecordLengths.h"

class ZubFil;

namespace sa::erplink {

class LecturaDatos {
public:
    // entity 1..13; ownIndex: walk an index object of its own (a reader kept across
    // calls) instead of the list's.
    LecturaDatos(short entity, bool ownIndex);
    ~LecturaDatos();
    LecturaDatos(const LecturaDatos&) = delete;
    LecturaDatos& operator=(const LecturaDatos&) = delete;

    // Selects the files (sub-kind: the index of documents), reads the record count
    // under the reservation of record 0 and, with records, places the cursor on the
    // first one (and reads it, but for documents). 0, or 143 when a file is missing.
    int PreparaLectura(short subkind);

    // Reads the current record into the image: 0, 141 when there is none, 139 when
    // the company's files are gone.
    int LeeActual();
    // The image of the record read, in the caller's layout; its line count.
    void* imagen();
    std::int32_t partidas() const { return m_partidas; }
    // Hands the image over to the caller (the reader keeps none).
    std::vector<char> tomaImagen();

    // Moves: true when the cursor moved.
    bool Siguiente();
    bool Anterior();
    bool Primero();
    bool Ultimo();

    bool tieneIndice() const { return m_indice >= 0; }
    bool tieneObservaciones() const { return m_obs >= 0; }
    // Reads observation `number` of the entity's observation file, at most 255
    // characters, into the text that `observacion` hands out: 0 (the text, empty when
    // the number names no observation or the entity keeps none), or 153 when the
    // observation file cannot be read (the text then empty too).
    int LeeObservacion(std::int32_t number);
    const char* observacion();
    // Finds the key (a text laid out as the index expects) and makes it current: true
    // when found; not found leaves the cursor where it was.
    bool Busca(const char* key);
    // The first (or last) record whose key starts with the text; true when found,
    // which makes it current; not found leaves the cursor where it was.
    bool BuscaParcial(const char* key, bool last);
    // The partial-search mode that a key text of this length selects, or 0 to keep the
    // last one.
    static short modoParcial(std::size_t length);
    short modo() const { return m_modo; }
    // Record 0 into buffer (the caller's record length), under its reservation.
    bool LeeControl(void* buffer);

    unsigned registro() const { return m_registro; }
    std::int32_t cuenta() const { return m_cuenta; }
    short entidad() const { return m_entidad; }
    bool esDocumento() const { return m_entidad == 1 || m_entidad == 2; }

    // The receivable records that operation 18 hands out, kept with the reader.
    std::vector<char>& receivables() { return m_cxc; }

    // The files, by the entity's dictionary numbers.
    ZubFil* datos() const;
    ZubFil* indice();

private:
    CountedReads& lecturas();
    int leeDocumento();
    int leeRegistro();
    void tasasDeEsquema(char* product);
    bool mueve(short direction, bool fromEnd);
    bool posiciona(ZubFil* index);
    bool saltaPartidas(ZubFil* index, unsigned& registro, short direction, const char* key,
                       std::size_t largo);
    bool esPartida(unsigned r);
    void recuerdaLlave(const char* key);
    short largoLlave() const;

    short m_entidad;
    bool m_propio;
    bool m_anterior;
    short m_archivo = -1;
    short m_indice = -1;
    short m_obs = -1;
    short m_largo = 0;
    short m_largoAnterior = 0;
    std::int32_t m_cuenta = 0;
    unsigned m_registro = 0;
    std::int32_t m_partidas = 0;
    short m_modo = 1;
    std::vector<char> m_llave;  // the current entry's key, to find the place again
    std::vector<char> m_imagen;
    std::vector<char> m_imagenAnterior;
    std::vector<char> m_observacion;
    std::vector<char> m_cxc;
    // On the database engine an index moves its table's cursor: the own index comes
    // with its own object of the table, which outlives it.
    std::unique_ptr<ZubFil> m_datosPropios;
    std::unique_ptr<ZubFil> m_indicePropio;
    unsigned m_generacion = 0;
    bool m_posicionado = false;
    CountedReads m_lecturas;
    unsigned m_generacionLecturas = 0;
};

}  // namespace sa::erplink
