/*
 * Walks the records of one entity and hands them out as images in the layout fixed when the reader
 * is made. PreparaLectura must run first: it picks the files, reads the count and places the
 * cursor. Moves and searches then change the current record number and the remembered key, and
 * LeeActual turns that number into an image. Index positions are kept lazily: m_posicionado tells
 * whether the index still stands on the current entry, and the next move finds the place again
 * when it does not.
 */
#include "erplink/LecturaDatos.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "erpbase/Base.h"
#include "erpfiles/BaseLib.h"
#include "erpfiles/ZubFil.h"
#include "erpfiles/ZubIdx.h"
#include "erpfiles/ZubIdxBDE.h"
#include "erplibshared/Llaves.h"
#include "erplibshared/Observaciones.h"
#include "erplibshared/VaroLib.h"
#include "erplink/CompanyConnection.h"
#include "erplink/ErpLink.h"
#include "erplink/ErpLinkApi.h"
#include "erplink/RecordFields.h"
#include "erplink/RedoRecord.h"
#include "erplink/Reservation.h"
#include "erpproc/ErpProc.h"

namespace sa::erplink {

namespace {

// Room for a key. Keys are copied in by largoLlave bytes, so the dictionary's key lengths have to
// stay within 100.
constexpr std::size_t kLlave = 100;
constexpr int kObservacion = 255;
constexpr short kRegistroEsquema = 62;
constexpr short kEsquemas = 41;
constexpr int kTasasEsquema[4] = {42, 47, 52, 57};
constexpr int kTasa1 = 79, kTasa4 = 83, kEsquema = 359;
constexpr int kPartidasVenta = 122, kPartidasCompra = 118;
constexpr int kImpuesto2 = 53, kImpuesto4 = 244;
constexpr int kCampoPartida = 61, kCampoVenta = 155, kCampoCompra = 139;
// A document line names its document: type letter at 1, number at 2 (7 characters).
constexpr int kTipoPartida = 1, kNumeroPartida = 2, kLlaveDocumento = 8;
// Records read at once with a document's header: the header and up to 15 lines.
constexpr unsigned kDeUnaVez = 16;

struct Entidad {
    short archivo;
    short indice;  // -1: none
    short obs;     // -1: none
    short largoActual;
    short largoAnterior;
};

// An unknown entity gets -1 for its files, so datos() is null and PreparaLectura answers
// ERPLINK_ERR_FILE_MISSING. The sub-kind matters for documents alone: entity 1 with 'i' walks
// index 16, with 0 or 'h' index 2, with anything else index 20.
Entidad describe(short e, short subkind) {
    const RecordLengths& a = currentLengths();
    const RecordLengths& v = oldLengths();
    auto par = [&](Largo l) { return std::pair{length(a, l), length(v, l)}; };
    auto hecha = [](short archivo, short indice, short obs, std::pair<short, short> l) {
        return Entidad{archivo, indice, obs, l.first, l.second};
    };
    switch (e) {
        case 1: {
            const short i = subkind == 0 || subkind == 'h' ? 2 : subkind == 'i' ? 16 : 20;
            return hecha(24, i, 46, par(Largo::Venta));
        }
        case 2: {
            const short i = subkind == 0 || subkind == 'k' ? 7 : subkind == 'l' ? 17 : 21;
            return hecha(29, i, 52, par(Largo::Compra));
        }
        case 3:
            return hecha(22, 0, 44, par(Largo::Cliente));
        case 4:
            return hecha(27, 5, 49, par(Largo::Producto));
        case 5:
            return hecha(25, 3, -1, par(Largo::Cxc));
        case 6:
            return hecha(30, 8, -1, par(Largo::Vendedor));
        case 7:
            return hecha(40, -1, -1, par(Largo::Politica));
        case 8:
            return hecha(37, -1, -1, par(Largo::Linea));
        case 9:
            return hecha(39, -1, -1, par(Largo::Moneda));
        case 10:
            return hecha(34, -1, -1, par(Largo::ConceptoCxc));
        case 11:
            return hecha(31, 9, -1, par(Largo::Existencia));
        case 12:
            return hecha(38, 18, -1, par(Largo::Componente));
        case 13:
            return hecha(kEsquemas, -1, -1, {kRegistroEsquema, kRegistroEsquema});
        default:
            return {-1, -1, -1, 0, 0};
    }
}

// Record 0 opens with the record count as an int32. A failed read gives -1 and a negative count
// gives 0, so that callers can tell an unreadable file from an empty one.
std::int32_t cuentaDe(ZubFil* file) {
    std::vector<char> control(static_cast<std::size_t>(std::max<short>(file->LongReg(), 8)), 0);
    if (file->Lee(0, control.data(), 1, 0) != 0)
        return -1;
    return std::max(field<std::int32_t>(control.data(), 0), 0);
}

}  // namespace

LecturaDatos::LecturaDatos(short entity, bool ownIndex)
    : m_entidad(entity), m_propio(ownIndex), m_anterior(oldLayout()) {}

LecturaDatos::~LecturaDatos() {
    if (m_indicePropio)
        m_indicePropio->Cierra(0);
}

ZubFil* LecturaDatos::datos() const {
    return m_archivo >= 0 ? listedFile(m_archivo) : nullptr;
}

// Key length in bytes from the dictionary; 0 without an index or a loaded dictionary, and key
// copies and comparisons then cover nothing.
short LecturaDatos::largoLlave() const {
    if (m_indice < 0 || BaseLib::arch_sys == nullptr || m_indice >= BaseLib::TotArchs)
        return 0;
    return BaseLib::arch_sys[m_indice].longitud;
}

ZubFil* LecturaDatos::indice() {
    if (m_indice < 0)
        return nullptr;
    ZubFil* lista = m_entidad == 5 && VaroLib::parm[kParmCxcDocto] != 'S' ? Base::indiceCxc
                                                                          : listedFile(m_indice);
    if (!m_propio)
        return lista;
    // The own index is built on first use and again after a new connection, since the old object
    // was opened on the files of the connection before.
    const unsigned generacion = CompanyConnection::instance().generation();
    if (m_indicePropio && m_generacion == generacion)
        return m_indicePropio.get();
    if (lista == nullptr)
        return nullptr;
    if (m_indicePropio)
        m_indicePropio->Cierra(0);
    // The index goes before the table whose cursor it moves.
    m_indicePropio.reset();
    m_datosPropios.reset();
    std::unique_ptr<ZubFil> propio;
    std::unique_ptr<ZubFil> tabla;
    if (auto* motor = dynamic_cast<ZubIdxBDE*>(lista)) {
        // The table again, on a cursor of its own, and the same index on it.
        ZubDatBDE* datosLista = motor->GetDataTable();
        const DescArch& d = BaseLib::arch_sys[m_archivo];
        auto propia =
            std::make_unique<ZubDatBDE>(datosLista->NameFile(), "", datosLista->GetTipoDrv(),
                                        datosLista->LongReg(), d.recursos[0], d.recursos[1]);
        const char* llave = BaseLib::arch_sys[m_indice].llave;
        if (lista->TipoFile() == ZUB_KIND_IDX_BDE_DUP)
            propio = std::make_unique<ZubIdxBDEDup>(propia.get(), lista->NameFile(), llave,
                                                    largoLlave());
        else
            propio =
                std::make_unique<ZubIdxBDE>(propia.get(), lista->NameFile(), llave, largoLlave());
        tabla = std::move(propia);
    } else if (lista->TipoFile() == ZUB_KIND_IDX_DUP) {
        propio = std::make_unique<ZubIdxDup>(lista->NameFile(), largoLlave());
    } else {
        propio = std::make_unique<ZubIdx>(lista->NameFile(), largoLlave());
    }
    if (propio->Abre(ZUB_MODE_SHARED_RW) != 0)
        return nullptr;
    // Moving the pointer leaves the table object at its address, so the index built on
    // propia.get() stays valid.
    m_datosPropios = std::move(tabla);
    m_indicePropio = std::move(propio);
    m_generacion = generacion;
    // A fresh object stands on no entry; if a record is current, the next move first looks up its
    // remembered key.
    m_posicionado = false;
    return m_indicePropio.get();
}

int LecturaDatos::PreparaLectura(short subkind) {
    const Entidad e = describe(m_entidad, subkind);
    m_archivo = e.archivo;
    m_indice = e.indice;
    m_obs = e.obs;
    m_largo = e.largoActual;
    m_largoAnterior = e.largoAnterior;
    m_registro = 0;
    m_posicionado = false;
    if (m_entidad < 6 || m_entidad > 9) {
        if (m_entidad != 13)
            m_observacion.assign(kObservacion + 1, 0);
    }
    ZubFil* d = datos();
    if (d == nullptr || !d->ExisteArchivo() || (m_indice >= 0 && indice() == nullptr))
        return ERPLINK_ERR_FILE_MISSING;
    {
        Reservation reserva(d);
        // A write of the file that a dead station left half done is finished first, so
        // that a counted record is read with its keys (RedoRecord.h).
        if (reserva.held() && keepsRedoRecords(m_archivo) && hasPendingWrite(m_archivo))
            finishPendingWrite(m_archivo, lecturas());
        // -1 stands for a reservation not obtained as well as for an unreadable record 0; both end
        // as a missing file with a count of 0.
        m_cuenta = reserva.held() ? cuentaDe(d) : -1;
    }
    if (m_cuenta < 0) {
        m_cuenta = 0;
        return ERPLINK_ERR_FILE_MISSING;
    }
    if (m_cuenta > 0 && Primero() && !esDocumento())
        LeeActual();
    return 0;
}

// ---- Moving ------------------------------------------------------------------------------

void LecturaDatos::recuerdaLlave(const char* key) {
    m_llave.assign(kLlave, 0);
    std::memcpy(m_llave.data(), key, static_cast<std::size_t>(largoLlave()));
}

// Places the own index object on the current entry again after a search that left it
// elsewhere; among equal keys the entry of the current record.
bool LecturaDatos::posiciona(ZubFil* index) {
    if (m_posicionado || m_registro == 0 || m_llave.empty())
        return true;
    unsigned registro = 0;
    if (!index->Busca(m_llave.data(), &registro, 0))
        return false;
    const std::size_t largo = static_cast<std::size_t>(largoLlave());
    // Equal keys are told apart by record number. With records 12, 40 and 57 under one key and 57
    // current, a search landing on 12 takes two steps. Meeting another key first means the current
    // record was not found under its key, and the move fails.
    while (registro != m_registro) {
        if (!index->Mueve(&registro, 1) || std::memcmp(index->RetCve(), m_llave.data(), largo) != 0)
            return false;
    }
    m_posicionado = true;
    return true;
}

// direction is 1 for forward, 0 for back; fromEnd starts from an end and ignores the current
// record. A failed move along an index keeps m_registro and m_llave, so a Siguiente past the last
// entry can be followed by Anterior.
bool LecturaDatos::mueve(short direction, bool fromEnd) {
    if (m_indice < 0) {
        // Without an index the record number itself is the cursor. On an empty file Primero
        // answers false, while Ultimo answers true with record 0, for which LeeActual gives
        // ERPLINK_ERR_EMPTY.
        if (fromEnd) {
            m_registro =
                direction == 1 ? (m_cuenta > 0 ? 1u : 0u) : static_cast<unsigned>(m_cuenta);
            return m_registro != 0 || direction != 1;
        }
        // Steps stay within 1 and m_cuenta: with 5 records, Siguiente at 5 and Anterior at 1
        // answer false and leave the number alone.
        if (direction == 1) {
            if (m_registro >= static_cast<unsigned>(m_cuenta))
                return false;
            ++m_registro;
            return true;
        }
        if (m_registro <= 1)
            return false;
        --m_registro;
        return true;
    }
    ZubFil* index = indice();
    if (index == nullptr)
        return false;
    unsigned registro = 0;
    if (!fromEnd) {
        if (!posiciona(index))
            return false;
        registro = m_registro;
    }
    if (!index->Mueve(&registro, direction == 1 ? 1 : 0) || registro == 0 ||
        !saltaPartidas(index, registro, direction, nullptr, 0)) {
        // The walk ended: the index no longer stands on the current entry.
        m_posicionado = false;
        return false;
    }
    // The key is taken after saltaPartidas, so it belongs to the entry where the walk stopped and
    // not to a line passed over.
    m_registro = registro;
    recuerdaLlave(index->RetCve());
    m_posicionado = true;
    return true;
}

bool LecturaDatos::Siguiente() {
    return mueve(1, false);
}

bool LecturaDatos::Anterior() {
    return mueve(0, false);
}

bool LecturaDatos::Primero() {
    return mueve(1, true);
}

bool LecturaDatos::Ultimo() {
    return mueve(0, true);
}

// On the database engine a documents index is the table's own, and the table holds a
// document's lines beside its header: the lines carry the header's type letter and
// number, so they sit among the headers in the index (next to their own header by
// type and number, elsewhere by customer or date), where the ERP's own index files
// hold the headers only. A walk or a search there passes over the lines as over no
// entry, so that it hands out the documents the own files would.
bool LecturaDatos::saltaPartidas(ZubFil* index, unsigned& registro, short direction,
                                 const char* key, std::size_t largo) {
    // With largo above 0 the walk also ends at the first entry whose key differs in its first
    // largo bytes, so a search does not run on to a document outside its text; plain moves pass 0
    // and have no such limit. registro may have changed when the answer is false, so callers pass
    // a local.
    if (!esDocumento() || dynamic_cast<ZubIdxBDE*>(index) == nullptr)
        return true;
    while (esPartida(registro)) {
        if (!index->Mueve(&registro, direction == 1 ? 1 : 0) || registro == 0)
            return false;
        if (largo > 0 && std::memcmp(index->RetCve(), key, largo) != 0)
            return false;
    }
    return true;
}

// Whether record r is a line of a document: going back from it over the records that
// name the same document, one of them is that document's header (its key is the
// document the line names) and its line count reaches r. A record whose previous one
// names another document begins a document of its own.
bool LecturaDatos::esPartida(unsigned r) {
    // Record 1 cannot be a line, having no header before it. A record that cannot be read counts
    // as no line, so the walk stops on it.
    ZubFil* d = datos();
    std::vector<char> registro;
    if (d == nullptr || r <= 1 || !lecturas().read(d, r, registro, kNumeroPartida + 7))
        return false;
    auto documento = [](const std::vector<char>& linea) {
        return std::string(1, linea[kTipoPartida]) + std::string(&linea[kNumeroPartida], 7);
    };
    const std::string nombrado = documento(registro);
    const bool venta = m_entidad == 1;
    const std::size_t minimo =
        static_cast<std::size_t>(venta ? kPartidasVenta : kPartidasCompra) + 2;
    std::vector<char> previo;
    // Take a header at 10 with 3 lines. For r = 12 the walk passes 11, which names the same
    // document, and at 10 finds 3 >= 12 - 10, so 12 is a line. For r = 14 the count of 3 falls
    // short of 14 - 10 = 4, and that header does not claim the record.
    for (unsigned k = r - 1; k >= 1; --k) {
        if (!lecturas().read(d, k, previo, minimo))
            return false;
        char llave[VARO_LLAVE_SIZE] = {};
        if (venta)
            llave_fact(llave, 0, previo.data());
        else
            llave_comp(llave, 0, previo.data());
        const std::int16_t partidas =
            field<std::int16_t>(previo.data(), venta ? kPartidasVenta : kPartidasCompra);
        if (std::memcmp(llave, nombrado.data(), kLlaveDocumento) == 0 && partidas > 0 &&
            static_cast<unsigned>(partidas) >= r - k)
            return true;
        if (documento(previo) != nombrado)
            return false;
    }
    return false;
}

// ---- Searching ---------------------------------------------------------------------------

bool LecturaDatos::Busca(const char* key) {
    ZubFil* index = indice();
    if (index == nullptr || key == nullptr)
        return false;
    char llave[kLlave] = {};
    // A key shorter than the index's is filled up with zero bytes, and a longer one is cut at
    // largoLlave.
    std::memcpy(llave, key, ::strnlen(key, static_cast<std::size_t>(largoLlave())));
    unsigned registro = 0;
    if (!index->Busca(llave, &registro, 0) || registro == 0 ||
        !saltaPartidas(index, registro, 1, llave, static_cast<std::size_t>(largoLlave()))) {
        m_posicionado = false;
        return false;
    }
    m_registro = registro;
    // llave equals the entry's key here, as saltaPartidas lets through only entries with the same
    // full key.
    recuerdaLlave(llave);
    m_posicionado = true;
    return true;
}

// Lengths outside the list keep the mode of the search before: after a text of 8 characters (mode
// 2), one of 7 is searched in mode 2 as well. A new reader starts in mode 1.
short LecturaDatos::modoParcial(std::size_t length) {
    switch (length) {
        case 1:
        case 5:
        case 16:
            return 1;
        case 2:
        case 6:
        case 8:
        case 32:
            return 2;
        case 3:
        case 13:
            return 3;
        default:
            return 0;
    }
}

bool LecturaDatos::BuscaParcial(const char* key, bool last) {
    ZubFil* index = indice();
    if (index == nullptr || key == nullptr)
        return false;
    const std::size_t largo = static_cast<std::size_t>(largoLlave());
    const std::size_t parcial = ::strnlen(key, largo);
    if (const short modo = modoParcial(parcial); modo != 0)
        m_modo = modo;
    // With a 10-byte key and a text of 2 characters, bytes 2 to 9 stay zero for the first entry
    // and become 0xFF for the last.
    char llave[kLlave] = {};
    std::memcpy(llave, key, parcial);
    // The rest of the key is the lowest bytes for the first entry, the highest for
    // the last.
    if (last)
        std::memset(llave + parcial, 0xFF, largo - parcial);
    unsigned registro = 0;
    bool hallado = last ? index->BuscaUltimaParcial(llave, &registro, m_modo)
                        : index->BuscaPrimeraParcial(llave, &registro, m_modo);
    // The search stops on the entry that follows the text when no key equals it.
    if (!hallado && !last && registro != 0)
        hallado = std::memcmp(ZubFil::X_ent, key, parcial) == 0;
    // The index is marked as out of place even when the search succeeds, so the next Siguiente or
    // Anterior first looks up the remembered key and record.
    m_posicionado = false;
    if (!hallado || registro == 0 || !saltaPartidas(index, registro, last ? 0 : 1, key, parcial))
        return false;
    m_registro = registro;
    recuerdaLlave(ZubFil::X_ent);
    return true;
}

// ---- Reading -----------------------------------------------------------------------------

void* LecturaDatos::imagen() {
    return m_anterior ? static_cast<void*>(m_imagenAnterior.data())
                      : static_cast<void*>(m_imagen.data());
}

std::vector<char> LecturaDatos::tomaImagen() {
    return m_anterior ? std::move(m_imagenAnterior) : std::move(m_imagen);
}

int LecturaDatos::LeeActual() {
    if (m_registro == 0)
        return ERPLINK_ERR_EMPTY;
    if (datos() == nullptr)
        return ERP_ERR_ARCHIVOS;
    return esDocumento() ? leeDocumento() : leeRegistro();
}

CountedReads& LecturaDatos::lecturas() {
    const unsigned generacion = CompanyConnection::instance().generation();
    // What was read under an earlier connection may come from other files, so it is dropped. Reads
    // have to come through here and not use m_lecturas directly. This generation is kept apart
    // from m_generacion, which follows the own index only.
    if (generacion != m_generacionLecturas) {
        m_lecturas.forget();
        m_generacionLecturas = generacion;
    }
    return m_lecturas;
}

int LecturaDatos::leeDocumento() {
    ZubFil* d = datos();
    // The header and the records after it, which are its lines as far as it has any,
    // come in one read; lines beyond those come in a second one. Lines past the file's
    // count are not the document's.
    std::vector<char> bloque;
    const unsigned leidos = lecturas().readAhead(d, m_registro, kDeUnaVez, bloque);
    if (leidos == 0)
        return ERPLINK_ERR_EMPTY;
    const std::size_t largoArchivo = static_cast<std::size_t>(std::max<short>(d->LongReg(), 0));
    std::vector<char> registro;
    auto toma = [&](std::size_t n) {
        // The buffer covers the longer of the entity's and the file's record, so the offsets used
        // below exist and a shorter file record ends in zeros.
        registro.assign(std::max(static_cast<std::size_t>(m_largo), largoArchivo), 0);
        std::memcpy(registro.data(), bloque.data() + n * largoArchivo, largoArchivo);
    };
    toma(0);
    const bool venta = m_entidad == 1;
    const std::int32_t partidas = std::max<std::int16_t>(
        field<std::int16_t>(registro.data(), venta ? kPartidasVenta : kPartidasCompra), 0);
    // Header and lines start paso bytes apart: a sale with 3 lines takes 4 x 260 = 1040 bytes, or
    // 4 x 189 = 756 in the old layout.
    const std::size_t registros = static_cast<std::size_t>(partidas) + 1;
    const short paso = m_anterior ? m_largoAnterior : m_largo;
    std::vector<char>& imagen = m_anterior ? m_imagenAnterior : m_imagen;
    imagen.assign(registros * static_cast<std::size_t>(paso), 0);
    // Has to come before the narrowing copy: the 8 bytes at 244 lie past the 189 that an old sales
    // header keeps.
    if (m_anterior && venta)
        std::memcpy(registro.data() + kImpuesto2, registro.data() + kImpuesto4, 8);
    std::memcpy(imagen.data(), registro.data(), static_cast<std::size_t>(paso));
    const short partida = length(m_anterior ? oldLengths() : currentLengths(), Largo::Partida);
    // With 20 lines and 16 records read, 20 + 1 - 16 = 5 more are read from m_registro + 16; with
    // 15 lines the first read already holds them all.
    if (static_cast<unsigned>(partidas) >= leidos) {
        std::vector<char> resto;
        if (!lecturas().readRun(d, m_registro + leidos,
                                static_cast<unsigned>(partidas) + 1 - leidos, resto))
            return ERPLINK_ERR_EMPTY;
        bloque.insert(bloque.end(), resto.begin(), resto.end());
    }
    for (std::int32_t i = 1; i <= partidas; ++i) {
        toma(static_cast<std::size_t>(i));
        if (m_anterior) {
            // Moved before the copy, as for the header: at 155 a sales field lies past the 143
            // bytes of an old line and would be lost.
            const int desde = venta ? kCampoVenta : kCampoCompra;
            std::memcpy(registro.data() + kCampoPartida, registro.data() + desde, 4);
        }
        std::memcpy(imagen.data() + static_cast<std::size_t>(i) * paso, registro.data(),
                    static_cast<std::size_t>(partida));
    }
    m_partidas = partidas;
    return 0;
}

int LecturaDatos::leeRegistro() {
    // m_imagen receives the full current record even for an old caller, because tasasDeEsquema
    // needs the two bytes at 359, beyond the 263 of the old product.
    if (!lecturas().read(datos(), m_registro, m_imagen, static_cast<std::size_t>(m_largo)))
        return ERPLINK_ERR_EMPTY;
    m_partidas = 0;
    if (m_anterior) {
        m_imagenAnterior.assign(m_imagen.begin(), m_imagen.begin() + m_largoAnterior);
        if (m_entidad == 4)
            tasasDeEsquema(m_imagenAnterior.data());
    }
    return 0;
}

// The 2.5/2.6 product carries the first and fourth rate of the tax scheme that the
// current one names at 359.
void LecturaDatos::tasasDeEsquema(char* product) {
    ZubFil* esquemas = listedFile(kEsquemas);
    if (esquemas == nullptr)
        return;
    const std::int32_t cuenta = cuentaDe(esquemas);
    std::vector<char> esquema(
        static_cast<std::size_t>(std::max<short>(esquemas->LongReg(), kRegistroEsquema)), 0);
    // An unreadable count of -1 makes no pass. If no scheme matches, or a read fails, the product
    // keeps what its record had at 79 and 83.
    for (std::int32_t n = 1; n <= cuenta; ++n) {
        if (esquemas->Lee(static_cast<unsigned>(n), esquema.data(), 1, 0) != 0)
            return;
        if (std::memcmp(esquema.data(), m_imagen.data() + kEsquema, 2) == 0) {
            setField(product, kTasa1, field<float>(esquema.data(), kTasasEsquema[0]));
            setField(product, kTasa4, field<float>(esquema.data(), kTasasEsquema[3]));
            return;
        }
    }
}

int LecturaDatos::LeeObservacion(std::int32_t number) {
    if (m_observacion.empty())
        m_observacion.assign(kObservacion + 1, 0);
    // Cleared first, so that the text of an earlier call does not show for an entity without
    // observations.
    m_observacion[0] = 0;
    if (m_obs < 0)
        return 0;
    const ObsLectura leida = ObsLee(listedFile(m_obs), number, m_observacion.data(), kObservacion);
    return leida == ObsLectura::Fallida ? ERPLINK_ERR_DAMAGED : 0;
}

const char* LecturaDatos::observacion() {
    if (m_observacion.empty())
        m_observacion.assign(kObservacion + 1, 0);
    return m_observacion.data();
}

bool LecturaDatos::LeeControl(void* buffer) {
    ZubFil* d = datos();
    if (d == nullptr || buffer == nullptr)
        return false;
    // Room for the longer of the two, since Lee fills a file record and the copy below takes the
    // caller's length.
    std::vector<char> control(static_cast<std::size_t>(std::max(d->LongReg(), m_largo)), 0);
    {
        Reservation reserva(d);
        if (!reserva.held() || d->Lee(0, control.data(), 1, 0) != 0)
            return false;
    }
    std::memcpy(buffer, control.data(),
                static_cast<std::size_t>(m_anterior ? m_largoAnterior : m_largo));
    return true;
}

}  // namespace sa::erplink
