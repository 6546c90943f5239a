/*
 * Plans and writes one record of five kinds (sales document, purchase, customer, product,
 * receivable movement), with its lines, texts, keys and effects on other files. Prepara turns the
 * caller's record into an image in the current layout; Graba then numbers it and plans all the
 * rest in memory, reserving each file before reading what it will change. Writing goes in a fixed
 * order: records past the count, redo record, control record with the new count, changes, keys. A
 * failure before the control record leaves records that do not count, and one after it is taken
 * back by deshace or left to the redo record.
 */
#include "erplink/GrabaVaro.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "erpbase/Base.h"
#include "erpfiles/BaseLib.h"
#include "erpfiles/ZubActualiza.h"
#include "erpfiles/ZubDat.h"
#include "erpfiles/ZubFil.h"
#include "erpfiles/ZubIdx.h"
#include "erpfiles/ZubUtil.h"
#include "erplibshared/Llaves.h"
#include "erplibshared/Observaciones.h"
#include "erplibshared/VaroCpto.h"
#include "erplibshared/VaroLib.h"
#include "erplibshared/VaroUtil.h"
#include "erplink/CompanyConnection.h"
#include "erplink/CountedReads.h"
#include "erplink/DatosFolio.h"
#include "erplink/ErpLink.h"
#include "erplink/MascVaro.h"
#include "erplink/RecordFields.h"
#include "erplink/RedoRecord.h"
#include "erplink/Reservation.h"
#include "erpproc/ErpProc.h"

namespace sa::erplink {

namespace {

// Dictionary numbers beyond those of ErpLink.h.
constexpr short kIdxProveedores = 1, kIdxProductos = 5, kIdxCompras = 7, kIdxVendedores = 8,
                kIdxExistencias = 9, kIdxClientesNombre = 14, kIdxVentasCliente = 16,
                kIdxComprasProveedor = 17, kIdxComponentes = 18, kIdxProductosDescr = 19,
                kIdxVentasFecha = 20, kIdxComprasFecha = 21;
constexpr short kProveedores = 23, kCxc = 25, kProductos = 27, kCompras = 29, kVendedores = 30,
                kComponentes = 38, kMonedas = 39, kEsquemas = 41;
constexpr short kObsClientes = 44, kObsVentas = 46, kObsCxc = 47, kObsProductos = 49,
                kObsCompras = 52;

// Turns of a write laid out again after finishing other data files' writes left by
// dead stations (GrabaVaro::sinPendientesAjenos).
constexpr int kVueltas = 3;

// Parameter bytes.
constexpr int kParmExistencias = 30;  // 'A', 'F', 'C' or 'N': which documents move stock
constexpr int kParmAcumula = 39;      // non-zero: sales are accumulated
constexpr int kParmImpuesto1 = 208, kParmImpuesto2 = 226, kParmImpuesto3 = 1281,
              kParmImpuesto4 = 1299, kLargoImpuesto = 18;

// Sales document header.
constexpr int kTipo = 1, kNumeroVenta = 2, kClienteVenta = 9, kStatus = 14, kVendedor = 16,
              kFechaVenta = 28, kVence = 34, kImporte = 37, kImpuesto1 = 45, kImpuesto2 = 53,
              kDescuento = 61, kDescuentoFin = 69, kComision = 77, kObs2 = 110, kObs1 = 114,
              kObs3 = 118, kPartidasVenta = 122, kMoneda = 177, kTipoCambio = 179;
// Purchase document header.
constexpr int kNumeroCompra = 3, kProveedor = 17, kFechaCompra = 32, kSuReferencia = 89,
              kObsCompra = 114, kPartidasCompra = 118, kLargoSuReferencia = 25;
// Document line.
constexpr int kProducto = 9, kCantidad = 25, kPrecio = 41, kTasaComision = 77,
              kExistenciaVenta = 111, kTipoCambioPartida = 116, kObsPartida = 124,
              kClasePartida = 138, kExistenciaCompra = 99, kObsPartidaCompra = 109;
// Customer.
constexpr int kDiasCredito = 230, kVendedorCliente = 235, kSaldo = 252, kObsCliente = 268;
// Product.
constexpr int kDescripcion = 17, kTasa1 = 79, kTasa4 = 83, kPedidos = 160, kPorSurtir = 171,
              kObsProducto = 219, kEsquema = 359;
// Receivable movement.
constexpr int kConcepto = 6, kReferencia2 = 14, kFechaCxc = 40, kVenceCxc = 43, kMonedaCxc = 65,
              kTasaCxc = 67, kImporteMon = 71, kConRefer = 79;
constexpr int kImporteCxc = 32;
// Seller, currency, tax scheme, kit component.
constexpr int kComisionVendedor = 36, kTasaMoneda = 26;
// Offsets of the four rates in a scheme record. They stand 5 bytes apart while each float takes 4,
// so they cannot be read as an array.
constexpr int kTasasEsquema[4] = {42, 47, 52, 57};
constexpr int kDescripcionEsquema = 2, kLargoDescripcionEsquema = 40, kRegistroEsquema = 62;
constexpr int kArticuloComponente = 16, kPorcentajeComponente = 32, kCantidadComponente = 56;
constexpr std::size_t kRegistroComponente = 66;

// Size of the key buffers. planeaLlave keeps at most 99 bytes, so a key padded back to this size
// still ends in a zero.
constexpr std::size_t kLlave = 100;
constexpr int kAnchoNumero = 7;
// The largest number that fits the seven characters of a document number.
constexpr std::int32_t kMayorNumero = 9999999;
// Type positions in the control record, whose last numbers stand at 8 + 4 * position: 16 for
// position 2 and 12 for position 1.
constexpr short kPosicionPedidos = 2, kPosicionCompras = 1;
// Stock that falls below zero by no more than this is taken as rounding residue and left as
// computed.
constexpr double kTolerancia = 0.00001;

// Shared by every writer in the process; EncabezadoCxc reads it to decide whether the currency's
// rate replaces the movement's own.
bool g_conTipoCambio = false;

bool blancos(const char* text, int width, char fill) {
    return std::all_of(text, text + width, [fill](char c) { return c == fill; });
}

// Copies width bytes of a fixed field into a terminated text.
std::string texto(const char* record, int at, int width) {
    return std::string(record + at, static_cast<std::size_t>(width));
}

bool esFecha(const fech& f, int dia, int mes, int anio) {
    return f.dia == dia && f.mes == mes && f.anio == anio;
}

fech fecha(const char* record, int at) {
    fech f;
    std::memcpy(&f, record + at, sizeof f);
    return f;
}

// Cuts the fixed 18-byte name at its first zero and drops trailing blanks. For a name of blanks
// find_last_not_of gives npos, and npos + 1 is 0, so the result is empty.
std::string nombreImpuesto(int at) {
    std::string nombre(VaroLib::parm + at, kLargoImpuesto);
    nombre.resize(::strnlen(nombre.data(), nombre.size()));
    nombre.erase(nombre.find_last_not_of(' ') + 1);
    return nombre;
}

}  // namespace

// One set of reads serves all writers in the process. It is forgotten on the first call and
// whenever the connection's generation changes, because record numbers and contents kept from one
// company's files mean nothing in another's.
CountedReads& GrabaVaro::lecturas() {
    static CountedReads lecturas;
    static bool conocida = false;
    static unsigned generacion = 0;
    const unsigned actual = CompanyConnection::instance().generation();
    if (!conocida || actual != generacion) {
        lecturas.forget();
        generacion = actual;
        conocida = true;
    }
    return lecturas;
}

void GrabaVaro::setTakesCurrencyRate(bool on) {
    g_conTipoCambio = on;
}

// Lengths and layout are taken once, at construction, and hold for the writer's life: a change of
// the caller's layout needs a new writer.
GrabaVaro::GrabaVaro(short kind, PARAM_DOCTO* record)
    : m_kind(kind), m_param(record), m_largos(currentLengths()), m_anterior(oldLayout()) {}

GrabaVaro::~GrabaVaro() = default;

ZubFil* GrabaVaro::archivo(short n) const {
    return listedFile(n);
}

// The table is indexed by kind, 1 to 5, with -1 in place 0; any other kind gives -1, which datos
// turns into null. numeroIndice and kLargos in Prepara follow the same order and must change
// together with it.
short GrabaVaro::numeroDatos() const {
    static constexpr short kDatos[] = {-1, kVentas, kCompras, kClientes, kProductos, kCxc};
    return m_kind >= 1 && m_kind <= 5 ? kDatos[m_kind] : short{-1};
}

short GrabaVaro::numeroIndice() const {
    static constexpr short kIndices[] = {-1,           kIdxVentas,    kIdxCompras,
                                         kIdxClientes, kIdxProductos, kIdxCxc};
    return m_kind >= 1 && m_kind <= 5 ? kIndices[m_kind] : short{-1};
}

ZubFil* GrabaVaro::datos() const {
    const short n = numeroDatos();
    return n < 0 ? nullptr : archivo(n);
}

ZubFil* GrabaVaro::indice() const {
    const short n = numeroIndice();
    return n < 0 ? nullptr : writerIndex(n);
}

short GrabaVaro::largoLlave() const {
    const short n = numeroIndice();
    if (n < 0 || BaseLib::arch_sys == nullptr)
        return 0;
    return BaseLib::arch_sys[n].longitud;
}

char* GrabaVaro::partida(short n) {
    return m_imagen.data() + static_cast<std::size_t>(n) * static_cast<std::size_t>(m_largo);
}

void GrabaVaro::error(int number) {
    if (m_param == nullptr)
        return;
    m_param->error = number;
    m_param->message = GetUlError(number);
}

// Reads record 0 into a buffer that numbering will change, and keeps an untouched copy in
// m_controlAntes, which deshace writes back if the write fails after the commit point.
bool GrabaVaro::leeControl(std::vector<char>& control) {
    ZubFil* d = datos();
    control.assign(static_cast<std::size_t>(std::max<short>(d->LongReg(), m_largo)), 0);
    if (d->Lee(0, control.data(), 1, 0) != 0) {
        error(ERPLINK_ERR_DAMAGED);
        return false;
    }
    m_controlAntes = control;
    return true;
}

// ---- Preparation -----------------------------------------------------------------------

std::size_t GrabaVaro::pasoPartidas() const {
    // Distance between the caller's lines. When none has been set they are as far apart as whole
    // records.
    return static_cast<std::size_t>(m_pasoPartidas > 0 ? m_pasoPartidas : m_largo);
}

// Builds the image from the caller's record without changing that record, so it can be called
// again to start over, as sinPendientesAjenos does. It returns false without setting an error; the
// callers set it. A negative line count is taken as 0.
bool GrabaVaro::Prepara() {
    if (m_param == nullptr || m_param->record == nullptr || datos() == nullptr ||
        indice() == nullptr)
        return false;
    static constexpr Largo kLargos[] = {Largo::Venta,   Largo::Venta,    Largo::Compra,
                                        Largo::Cliente, Largo::Producto, Largo::Cxc};
    if (m_kind < 1 || m_kind > 5)
        return false;
    const Largo entrada = kLargos[m_kind];
    m_largo = length(m_largos, entrada);
    const short largoAnterior = length(oldLengths(), entrada);
    const char* origen = static_cast<const char*>(m_param->record);
    m_partidas = 0;
    if (esDocumento()) {
        m_partidas = std::max<std::int16_t>(
            field<std::int16_t>(origen, m_kind == 1 ? kPartidasVenta : kPartidasCompra), 0);
    }
    const std::size_t registros = static_cast<std::size_t>(m_partidas) + 1;
    m_imagen.assign(registros * static_cast<std::size_t>(m_largo), 0);
    if (!m_anterior) {
        // The header, then each line's bytes into a record of its own (zeros past them).
        const std::size_t largo = static_cast<std::size_t>(m_largo);
        const std::size_t paso = pasoPartidas();
        std::memcpy(m_imagen.data(), origen, largo);
        // Takes the smaller of step and record length: with a step of 200 and records of 260, each
        // line gets its 200 bytes and 60 zeros; with a longer step the bytes past 260 are skipped.
        for (std::size_t n = 1; n < registros; ++n)
            std::memcpy(m_imagen.data() + n * largo, origen + largo + (n - 1) * paso,
                        std::min(paso, largo));
        return true;
    }
    switch (m_kind) {
        case 1:
            widenSales(origen, m_partidas);
            break;
        case 4:
            widenProduct(origen);
            break;
        default:
            widenByFields(origen, static_cast<short>(registros), largoAnterior);
            break;
    }
    return true;
}

// Copies the older records into the wider ones, then sets the bytes the older layout lacks: blanks
// for some ranges of the header, zeros and a -2 for others. Bytes not named here keep the zeros of
// the image.
void GrabaVaro::widenSales(const char* from, short lines) {
    const short anterior = length(oldLengths(), Largo::Venta);
    for (short r = 0; r <= lines; ++r)
        std::memcpy(partida(r), from + static_cast<std::size_t>(r) * anterior,
                    static_cast<std::size_t>(anterior));
    char* h = encabezado();
    std::memset(h + 195, ' ', 5);
    std::memset(h + 224, ' ', 10);
    for (int at : {200, 204, 208, 212, 216, 220, 236, 240, 252, 256})
        setField<std::int32_t>(h, at, 0);
    setField<std::int16_t>(h, 234, -2);
    // The second tax is copied to its wide place before its old place is cleared; the other order
    // would lose the amount. The lines do the same from 61 to 155.
    std::memcpy(h + 244, h + kImpuesto2, 8);
    std::memset(h + kImpuesto2, 0, 8);
    for (short n = 1; n <= lines; ++n) {
        char* p = partida(n);
        for (int at : {143, 147, 151})
            setField<std::int32_t>(p, at, 0);
        std::memset(p + 159, 0, 3);
        std::memcpy(p + 155, p + 61, 4);
        std::memset(p + 61, 0, 4);
        p[162] = 1;
    }
}

// Gives default values to the fields that lie past the older record. The offsets are the running
// sum of the field lengths in the file's dictionary; without a dictionary the new bytes stay zero.
void GrabaVaro::fillNewFields(char* record, short from) {
    auto* d = dynamic_cast<ZubDat*>(datos());
    if (d == nullptr || d->GetCampos() == nullptr)
        return;
    StFechaHora ahora{};
    GetFechaYHora(ahora);
    const ZubCampo* campos = d->GetCampos();
    int at = 0;
    for (short i = 0; i < d->GetNumCampos(); ++i) {
        const ZubCampo& c = campos[i];
        // A field is filled only if it begins at or after the older length and ends within the
        // record, so nothing is written past the record's end.
        if (at >= from && at + c.longitud <= m_largo) {
            char* destino = record + at;
            if (c.tipo == 3 && c.longitud >= 3) {
                // The first of January of 2001.
                destino[0] = 1;
                destino[1] = 1;
                // Years are kept as a byte counted from 1900, so 2001 is 101.
                destino[2] = 101;
            } else if (c.tipo == 40 && c.longitud >= 7) {
                // Here the same date is followed by the current time, in the byte order minute,
                // hour, hundredths, second.
                const unsigned char valor[] = {
                    1, 1, 101, ahora.minuto, ahora.hora, ahora.centesimas, ahora.segundo};
                std::memcpy(destino, valor, sizeof valor);
            } else {
                // Numbers are zeros of their width, texts the ERP's empty field.
                std::memcpy(destino, VaroLib::nulos,
                            static_cast<std::size_t>(std::min<short>(c.longitud, 256)));
            }
        }
        at += c.longitud;
    }
}

// The defaults go in first and the caller's bytes on top, so whatever the older record carries
// wins.
void GrabaVaro::widenByFields(const char* from, short records, short oldLength) {
    for (short r = 0; r < records; ++r) {
        char* destino = partida(r);
        fillNewFields(destino, oldLength);
        std::memcpy(destino, from + static_cast<std::size_t>(r) * oldLength,
                    static_cast<std::size_t>(oldLength));
    }
}

// The three ranges join without a gap: zeros from 263 to 278, zeros from 329 to 358 and blanks
// from 279 to 328 between them. The next byte, 359, is where productScheme puts the scheme's code.
void GrabaVaro::widenProduct(const char* from) {
    const short anterior = length(oldLengths(), Largo::Producto);
    char* p = encabezado();
    std::memcpy(p, from, static_cast<std::size_t>(anterior));
    std::memset(p + 263, 0, 16);
    std::memset(p + 329, 0, 30);
    std::memset(p + 279, ' ', 50);
    productScheme(p);
}

// The 2.5/2.6 product carries two tax rates where the current one names a tax scheme
// of four: the scheme with those rates (first and fourth, the middle ones 0) is found,
// or added, in file 41, under its reservation so that no other station adds it too.
void GrabaVaro::productScheme(char* product) {
    // Each early return below leaves the product's scheme code as the image has it, zeros, and
    // reports nothing; the product is still written.
    ZubFil* esquemas = archivo(kEsquemas);
    if (esquemas == nullptr)
        return;
    const float tasas[4] = {field<float>(product, kTasa1), 0.0f, 0.0f,
                            field<float>(product, kTasa4)};
    Reservation reserva(esquemas);
    if (!reserva.held())
        return;
    std::vector<char> registro(
        static_cast<std::size_t>(std::max<short>(esquemas->LongReg(), kRegistroEsquema)), 0);
    if (esquemas->Lee(0, registro.data(), 1, 0) != 0)
        return;
    const std::int32_t cuenta = std::max(field<std::int32_t>(registro.data(), 0), 0);
    for (std::int32_t n = 1; n <= cuenta; ++n) {
        if (esquemas->Lee(static_cast<unsigned>(n), registro.data(), 1, 0) != 0)
            return;
        bool iguales = true;
        // Compares the floats exactly. The rates added further down are stored with the same four
        // bytes they are compared with, so a scheme added for one product is found for the next
        // with equal rates.
        for (int i = 0; i < 4; ++i)
            iguales = iguales && field<float>(registro.data(), kTasasEsquema[i]) == tasas[i];
        if (iguales) {
            std::memcpy(product + kEsquema, registro.data(), 2);
            return;
        }
    }
    std::fill(registro.begin(), registro.end(), 0);
    char codigo[16];
    // The code is the count plus 1, left-aligned in two characters: after 7 schemes it is '8' and
    // a blank, after 11 it is '12'.
    std::snprintf(codigo, sizeof codigo, "%i", static_cast<int>(cuenta + 1));
    std::memset(registro.data(), ' ', 2);
    std::memcpy(registro.data(), codigo, std::min<std::size_t>(std::strlen(codigo), 2));
    char descripcion[256];
    std::snprintf(descripcion, sizeof descripcion, "%2.1f %s %2.1f %s %2.1f %s %2.1f %s",
                  static_cast<double>(tasas[0]), nombreImpuesto(kParmImpuesto1).c_str(),
                  static_cast<double>(tasas[1]), nombreImpuesto(kParmImpuesto2).c_str(),
                  static_cast<double>(tasas[2]), nombreImpuesto(kParmImpuesto3).c_str(),
                  static_cast<double>(tasas[3]), nombreImpuesto(kParmImpuesto4).c_str());
    // The text is cut to 40 characters or filled with blanks to that width, and has no terminating
    // zero in the record.
    std::memset(registro.data() + kDescripcionEsquema, ' ', kLargoDescripcionEsquema);
    std::memcpy(registro.data() + kDescripcionEsquema, descripcion,
                std::min<std::size_t>(std::strlen(descripcion), kLargoDescripcionEsquema));
    for (int i = 0; i < 4; ++i)
        setField(registro.data(), kTasasEsquema[i], tasas[i]);
    // The product takes the new code only when the scheme was added, so that it does not name a
    // scheme absent from the file.
    if (G_Actualiza(esquemas, nullptr, 0, registro.data(), nullptr, 0, ZUB_ACT_ALTA, 0, nullptr) ==
        0)
        std::memcpy(product + kEsquema, registro.data(), 2);
}

// ---- The whole write -------------------------------------------------------------------

void GrabaVaro::reinicia() {
    // Drops everything a former turn or write planned, its reservations included. The image is not
    // touched: it belongs to Prepara, which rebuilds it when a write is laid out again.
    std::memset(m_obs, 0, sizeof m_obs);
    m_controlAntes.clear();
    m_controlPendiente.clear();
    m_llaves.clear();
    m_llaves.reserve(4);  // the kind's index, and a document's two more
    m_efectos.clear();
    m_leidos.clear();
    m_productos.clear();
    m_reservas.releaseAll();
    m_registros.clear();
    m_otros.clear();
    m_tomadas.clear();
    m_numRegistros = 0;
    m_redoEscrito = false;
    m_controlEscrito = false;
}

// Each turn of the loop is one full attempt. The data file's record 0 is reserved before its count
// is read and stays so until the keys are in, so two stations cannot hand out the same record
// numbers. It is held by a local Reservation, apart from m_reservas.
std::int32_t GrabaVaro::Graba() {
    m_vueltas = 0;
    for (;;) {
        reinicia();
        if (datos() == nullptr || indice() == nullptr) {
            error(ERPLINK_ERR_EMPTY);
            return 0;
        }
        Reservation reserva(datos());
        if (!reserva.held()) {
            error(ERPLINK_ERR_RESERVE);
            return 0;
        }
        if (!terminaPendiente())
            return 0;
        if (esDocumento() && !m_anterior)
            m_partidas = std::min<short>(CuentaPartidas(),
                                         static_cast<short>(m_imagen.size() / m_largo - 1));
        // The steps of the module comment: numbering, the records laid out, the records,
        // the redo record, the control record (the commit point), the changes, the keys.
        bool hecho = Numera() && preparaRegistros();
        // When this returns false the reservations have already been released and nothing has been
        // written, so neither way out needs deshace.
        if (bool repetir = false; hecho && !sinPendientesAjenos(reserva, repetir)) {
            if (repetir)
                continue;
            return 0;
        }
        // The && chain is the order of the commit and stops at the first failure. Swapping redo
        // and control would let a station die with a counted write that no redo record can
        // complete.
        hecho = hecho && escribeRegistros() && escribeRedo() && escribeControl() &&
                aplicaEfectos() && altaLlaves();
        if (!hecho) {
            deshace();
            m_reservas.releaseAll();
            return 0;
        }
        // The redo record goes away once the last key is in, and while the files are still
        // reserved, so that no other station finds a finished write marked as pending.
        terminaRedo();
        m_reservas.releaseAll();
        reserva.release();
        m_param->error = 0;
        return 1;
    }
}

// Also notes each place reserved, once, in m_tomadas. That list is what sinPendientesAjenos
// compares with pending writes, so a reservation made without passing through here would go
// unseen.
bool GrabaVaro::reserva(short file, unsigned record) {
    if (!m_reservas.hold(archivo(file), record))
        return false;
    if (std::find(m_tomadas.begin(), m_tomadas.end(), std::make_pair(file, record)) ==
        m_tomadas.end())
        m_tomadas.emplace_back(file, record);
    return true;
}

// Adds record 0 of the data file, which Graba reserves on its own and which is therefore not in
// m_tomadas.
std::vector<std::pair<short, unsigned>> GrabaVaro::reservasTomadas() const {
    std::vector<std::pair<short, unsigned>> tomadas = m_tomadas;
    tomadas.emplace_back(numeroDatos(), 0);
    return tomadas;
}

bool GrabaVaro::sinPendientesAjenos(Reservation& reservaDatos, bool& repetir) {
    repetir = false;
    const std::vector<short> ajenos = pendingWritesTouching(numeroDatos(), reservasTomadas());
    if (ajenos.empty())
        return true;
    // Nothing is written yet. Those writes are finished holding no reservation, as at a
    // connection (their files' reservations come before those of what they change),
    // and this write is laid out again from the caller's image. A write that cannot be
    // finished keeps this one from changing what it changes; so do dead stations that
    // keep leaving such writes (each turn finishes those it found).
    m_reservas.releaseAll();
    reservaDatos.release();
    // With kVueltas at 3, pending writes may be found and finished three times; finding more the
    // fourth time fails the write instead of going round without end.
    if (++m_vueltas > kVueltas) {
        error(ERPLINK_ERR_NOT_WRITTEN);
        return false;
    }
    for (short file : ajenos)
        if (!finishPendingWriteReserved(file, lecturas())) {
            error(ERPLINK_ERR_NOT_WRITTEN);
            return false;
        }
    // The image already carries a number, observation numbers and perhaps kit lines counted in its
    // header. It is rebuilt from the caller's record so that these are not applied twice.
    if (!Prepara()) {
        error(ERPLINK_ERR_EMPTY);
        return false;
    }
    // The result is false with repetir true: the caller must look at repetir before treating false
    // as a failure.
    repetir = true;
    return false;
}

bool GrabaVaro::terminaPendiente() {
    if (finishPendingWrite(numeroDatos(), lecturas()))
        return true;
    error(ERPLINK_ERR_NOT_WRITTEN);
    return false;
}

bool GrabaVaro::preparaRegistros() {
    // The second text counts for sales only. In a purchase it is no observation but the reference
    // that GrabaEncabezado copies into the header.
    const bool conTextos = (m_param->observation1 && *m_param->observation1) ||
                           (m_param->observation3 && *m_param->observation3) ||
                           (m_kind == 1 && m_param->observation2 && *m_param->observation2);
    if (conTextos && !GrabaObservaciones(0))
        return false;
    if (!GrabaEncabezado())
        return false;
    if (!esDocumento())
        return true;
    const short observaciones = m_kind == 1 ? kObsVentas : kObsCompras;
    const char* textos = m_param->lineObservations;
    // The observation file's count is reserved before the products (as the header's
    // texts take it), in the order every writer of documents takes them.
    std::vector<std::int32_t> numeros(static_cast<std::size_t>(std::max<short>(m_partidas, 0)), 0);
    // The texts follow one another, each ended by a zero, and one is read for each line; the
    // caller must supply as many as there are lines, with empty ones for lines that have none.
    for (short i = 1; i <= m_partidas && textos != nullptr; ++i) {
        if (!planeaObservacion(observaciones, textos, numeros[static_cast<std::size_t>(i - 1)]))
            return false;
        textos += std::strlen(textos) + 1;
    }
    // Comes after the observation texts to keep the reservation order, and before the lines so
    // that they find their products already read.
    leeProductos();
    for (short i = 1; i <= m_partidas; ++i)
        if (!GrabaPartida(i, numeros[static_cast<std::size_t>(i - 1)]))
            return false;
    return true;
}

// Writes the header, the lines and the records planned for other files. All of them lie past their
// file's count, so they do not count until the control record and the planned changes raise those
// counts.
bool GrabaVaro::escribeRegistros() {
    ZubFil* d = datos();
    const std::size_t largo = static_cast<std::size_t>(std::max<short>(d->LongReg(), 0));
    if (largo == 0) {
        error(ERPLINK_ERR_NOT_WRITTEN);
        return false;
    }
    m_numRegistros = std::max(m_numRegistros, 1u);
    m_registros.resize(m_numRegistros * largo, 0);
    // The header is copied in last, not when it was laid out, because expandeKit raises its line
    // count while the lines are being planned.
    std::memcpy(m_registros.data(), encabezado(),
                std::min(largo, static_cast<std::size_t>(m_largo)));
    short estado = 0;
    if (auto* registros = dynamic_cast<ZubDat*>(d)) {
        estado = registros->EscSeguidos(m_registro, m_registros.data(),
                                        static_cast<short>(m_numRegistros));
    } else {
        for (unsigned i = 0; i < m_numRegistros && estado == 0; ++i)
            estado = d->Esc(m_registro + i, m_registros.data() + i * largo, 1, 0);
    }
    // estado keeps the first failure, after which no further record is written. A file that is not
    // open counts as a failure too.
    for (const Registro& r : m_otros) {
        ZubFil* f = archivo(r.file);
        if (estado == 0)
            estado = f != nullptr ? f->Esc(r.record, const_cast<char*>(r.bytes.data()), 1, 0) : 1;
    }
    if (estado != 0) {
        error(ERPLINK_ERR_NOT_WRITTEN);
        return false;
    }
    return true;
}

// Describes the write well enough to finish it: where its records are, a hash of their bytes, the
// keys to add and each change with its value before and after. It must follow escribeRegistros,
// which gives m_registros its final bytes.
bool GrabaVaro::escribeRedo() {
    RedoRecord redo;
    redo.file = numeroDatos();
    redo.recordLength = datos()->LongReg();
    redo.first = m_registro;
    redo.records = m_numRegistros;
    redo.recordsHash = redoHash(m_registros.data(), m_registros.size());
    redo.keys.reserve(m_llaves.size());
    for (const Llave& l : m_llaves)
        redo.keys.push_back(l.llave);
    redo.changes = m_efectos;
    if (!writeRedo(redo)) {
        error(ERPLINK_ERR_NOT_WRITTEN);
        return false;
    }
    m_redoEscrito = true;
    return true;
}

bool GrabaVaro::escribeControl() {
    // Set before the write, not after: if Esc fails partway the record may already have changed,
    // and deshace must then put the old one back.
    m_controlEscrito = true;
    if (datos()->Esc(0, m_controlPendiente.data(), 1, 0) != 0) {
        error(ERPLINK_ERR_NOT_WRITTEN);
        return false;
    }
    return true;
}

bool GrabaVaro::altaLlaves() {
    // The last record number of this write in the data file: a header at 101 with 3 lines gives
    // 101 + 4 - 1 = 104.
    const auto cuenta = static_cast<std::int32_t>(m_registro + m_numRegistros - 1);
    for (Llave& l : m_llaves) {
        if (addKey(writerIndex(l.llave.index), l.llave.key.data(),
                   static_cast<short>(l.llave.key.size()), l.llave.record,
                   cuenta) != KeyAdded::Yes) {
            error(ERPLINK_ERR_KEY_NOT_ADDED);
            return false;
        }
        // Marked one by one, so that deshace removes just the keys this write added.
        l.agregada = true;
    }
    return true;
}

// Puts each planned change in its file, going forward from before to after; deshace makes the same
// call with false to go back. It passes on m_reservas and m_leidos, so the reservations made while
// planning serve here as well.
bool GrabaVaro::aplicaEfectos() {
    if (applyChanges(m_efectos, true, m_reservas, lecturas(), &m_leidos))
        return true;
    error(ERPLINK_ERR_NOT_WRITTEN);
    return false;
}

void GrabaVaro::terminaRedo() {
    if (m_redoEscrito)
        clearRedo(numeroDatos());
    m_redoEscrito = false;
}

// Takes back what was done, in an order that keeps the files consistent at each step: changes,
// keys, control record, redo record. The records themselves stay where they are; they lie past the
// count, and the next write takes the same record numbers.
void GrabaVaro::deshace() {
    // Keys and changes come after the control record. Changes that cannot be taken
    // back leave the write counted: its redo record finishes it at the next connection
    // or write instead.
    if (m_controlEscrito && !applyChanges(m_efectos, false, m_reservas, lecturas(), &m_leidos))
        return;
    for (auto it = m_llaves.rbegin(); it != m_llaves.rend(); ++it) {
        if (!it->agregada)
            continue;
        // Baja receives a plain pointer, so the key is padded with zeros to the full 100 bytes.
        std::string llave = it->llave.key;
        llave.resize(kLlave, '\0');
        if (ZubFil* index = writerIndex(it->llave.index))
            index->Baja(llave.c_str(), it->llave.record);
        it->agregada = false;
    }
    // If the old count cannot be put back the write still counts, so the redo record is left in
    // place to have it finished later. Clearing it first would leave a counted document without
    // its keys and changes.
    if (m_controlEscrito && datos()->Esc(0, m_controlAntes.data(), 1, 0) != 0)
        return;
    m_controlEscrito = false;
    terminaRedo();
}

// Points the key at the write's own record, so m_registro must have been set by numbering.
void GrabaVaro::planeaLlave(short index, const char* key, short keyLength) {
    planeaLlave(index, key, keyLength, m_registro);
}

// Only plans the key; altaLlaves adds it after the commit. The key is kept by length, not up to
// the first zero, and is cut to 99 bytes.
void GrabaVaro::planeaLlave(short index, const char* key, short keyLength, unsigned record) {
    Llave& l = m_llaves.emplace_back();
    l.llave.index = index;
    l.llave.key.assign(key, static_cast<std::size_t>(std::clamp<short>(keyLength, 0, kLlave - 1)));
    l.llave.record = record;
}

// Reserves first and reads second, so the value read is still the value in the file when the
// change is written. Later calls get the kept copy. Null means the file is missing, could not be
// reserved or could not be read.
const std::vector<char>* GrabaVaro::leido(short file, unsigned record) {
    auto it = m_leidos.find({file, record});
    if (it != m_leidos.end())
        return &it->second;
    ZubFil* f = archivo(file);
    std::vector<char> registro;
    if (f == nullptr || !reserva(file, changeReservation(file, record)))
        return nullptr;
    if (record == 0) {
        // A count: the control record as it stands.
        registro.assign(static_cast<std::size_t>(std::max<short>(f->LongReg(), 4)), 0);
        if (f->Lee(0, registro.data(), 1, 0) != 0)
            return nullptr;
    } else if (!lecturas().read(f, record, registro)) {
        return nullptr;
    }
    return &m_leidos.emplace(std::make_pair(file, record), std::move(registro)).first->second;
}

// Finds the change planned for this place or starts one whose before and after are both the
// current bytes. Thus several lines of one product share a single change: before stays as read and
// after gathers them all. The same place asked for with another width is refused, as is one
// outside the record.
RedoChange* GrabaVaro::cambio(short file, unsigned record, int at, short width) {
    auto it = std::find_if(m_efectos.begin(), m_efectos.end(), [&](const RedoChange& c) {
        return c.file == file && c.record == record && c.at == at;
    });
    if (it != m_efectos.end())
        return it->width == width ? &*it : nullptr;
    const std::vector<char>* registro = leido(file, record);
    if (registro == nullptr || at < 0 || registro->size() < static_cast<std::size_t>(at + width))
        return nullptr;
    const char* ahora = registro->data() + at;
    return &*m_efectos.insert(m_efectos.end(),
                              RedoChange::ofBytes(file, record, at, width, ahora, ahora));
}

// Adds to what is already planned: a figure of 10 with +2 and then +3 ends as before 10, after 15.
// With stock set, a result below the tolerance becomes 0: 3 with -5 gives 0, where a balance would
// give -2.
bool GrabaVaro::planeaEfecto(short file, unsigned record, int at, double delta, bool stock) {
    RedoChange* c = cambio(file, record, at, sizeof(double));
    if (c == nullptr)
        return false;
    double despues = c->after + delta;
    if (stock && despues < -kTolerancia)
        despues = 0;
    c->after = despues;
    return true;
}

// Replaces the planned value instead of adding to it, and keeps the original before so that the
// change can still be undone.
bool GrabaVaro::planeaValor(short file, unsigned record, int at, const void* value, short width) {
    RedoChange* c = cambio(file, record, at, width);
    if (c == nullptr)
        return false;
    *c = RedoChange::ofBytes(file, record, at, width, &c->before, value);
    return true;
}

// Plans a new record at the end of another file and returns its number, or 0 on failure. The
// file's count is itself a planned change, so successive calls go on from each other: with 120
// records the first gets 121 and the second 122, and the count is written once, from 120 to 122.
unsigned GrabaVaro::planeaRegistro(short file, std::vector<char> bytes) {
    RedoChange* c = cambio(file, 0, 0, sizeof(std::int32_t));
    if (c == nullptr)
        return 0;
    std::int32_t cuenta = 0;
    // The count takes four bytes, while the change keeps its values in room for eight, so the
    // bytes are copied instead of converting the number.
    std::memcpy(&cuenta, &c->after, sizeof cuenta);
    if (cuenta < 0 || cuenta == std::numeric_limits<std::int32_t>::max())
        return 0;
    ++cuenta;
    *c = RedoChange::ofBytes(file, 0, 0, sizeof cuenta, &c->before, &cuenta);
    const auto registro = static_cast<unsigned>(cuenta);
    m_otros.push_back({file, registro, std::move(bytes)});
    return registro;
}

// True with number 0 means there was nothing to store: no text, or no file for it. False means a
// text that could not be planned, with the error set.
bool GrabaVaro::planeaObservacion(short file, const char* text, std::int32_t& number) {
    number = 0;
    ZubFil* observaciones = archivo(file);
    if (text == nullptr || *text == 0 || observaciones == nullptr)
        return true;
    std::vector<char> registro = ObsRegistro(observaciones, text);
    if (registro.empty())
        return true;  // not a file of observation texts
    number = static_cast<std::int32_t>(planeaRegistro(file, std::move(registro)));
    if (number != 0)
        return true;
    error(ERPLINK_ERR_NOT_WRITTEN);
    return false;
}

// ---- Keys and numbering ----------------------------------------------------------------

void GrabaVaro::ObtenLlave() {
    // Cleared first, so that the bytes past what the key function writes are zeros when the key is
    // searched for and planned. The key is built from the image, which must already carry its
    // number.
    std::memset(m_llave, 0, sizeof m_llave);
    const char* r = encabezado();
    switch (m_kind) {
        case 1:
            llave_fact(m_llave, 0, r);
            break;
        case 2:
            llave_comp(m_llave, 0, r);
            break;
        case 3:
            llave_5(m_llave, 0, r);
            break;
        case 4:
            llave_16(m_llave, 0, r);
            break;
        case 5:
            llave_cuen(m_llave, r, 1);
            break;
        default:
            break;
    }
}

bool GrabaVaro::CompruebaLlave() {
    ObtenLlave();
    ZubFil* index = indice();
    const short largo = largoLlave();
    // The write's own key goes in with the other keys, once its records count. A key
    // that leads past the count now was left by a station that died between a key and
    // its count (earlier writers wrote keys first): it leaves the index. A unique index
    // that still leads the key to a record refuses it; an index of duplicates takes it:
    // receivables of one document and concept (two payments of one invoice) share
    // their key.
    const auto cuenta = static_cast<std::int32_t>(m_registro - 1);
    bool ninguna = false;
    if (!removeKeysPast(index, m_llave, largo, cuenta, &ninguna)) {
        error(ERPLINK_ERR_KEY_NOT_ADDED);
        return false;
    }
    // Three things make a duplicate: the index is of a unique kind, it leads the key to a record,
    // and that record lies within the count. With m_registro at 101 the records up to 100 count.
    const short tipo = index->TipoFile();
    unsigned registro = 0;
    if (!ninguna && tipo != ZUB_KIND_IDX_DUP && tipo != ZUB_KIND_IDX_BDE_DUP &&
        index->Busca(m_llave, &registro, 0) && registro != 0 &&
        registro <= static_cast<unsigned>(cuenta)) {
        error(ERPLINK_ERR_DUPLICATE_KEY);
        return false;
    }
    planeaLlave(numeroIndice(), m_llave, largo);
    return true;
}

bool GrabaVaro::EsSecuencial(short position, short kind) {
    return ::EsSecuencial(position, kind) != 0;
}

// On success the number is copied to the caller's key field, with its last byte kept as a
// terminating zero. This happens at numbering, so a write that fails later still leaves it there.
bool GrabaVaro::Numera() {
    bool hecho = false;
    switch (m_kind) {
        case 1:
            hecho = NumeraVenta();
            break;
        case 2:
            hecho = NumeraCompra();
            break;
        default:
            hecho = NumeraRegistro();
            break;
    }
    if (hecho) {
        std::memset(m_param->key, 0, sizeof m_param->key);
        std::memcpy(m_param->key, m_numero, ::strnlen(m_numero, sizeof m_param->key - 1));
    }
    return hecho;
}

// For position 2 the last number is at 8 + 4 * 2 = 16, the folio counters begin at 60 + 12 * 2 =
// 84 and the latest date is at 39 + 3 * 2 = 45. GrabaFACTVaro overrides this to use position 0.
bool GrabaVaro::NumeraVenta() {
    return NumeraDocumento(kPosicionPedidos, kNumeroVenta, kFechaVenta, 60, 39, 54, false);
}

// For position 1 the last number is at 12, the folio counters begin at 38 + 12 = 50 and the latest
// date is at 20 + 3 = 23.
bool GrabaVaro::NumeraCompra() {
    return NumeraDocumento(kPosicionCompras, kNumeroCompra, kFechaCompra, 38, 20, 32, true);
}

// Numbering of a document of type position t: the caller's number, the next of the
// current folio, or the type's last number + 1; the header takes record count + 1 and
// its lines the records after it. The control record is written once they are.
bool GrabaVaro::NumeraDocumento(short t, int numberAt, int dateAt, int countersAt, int latestAt,
                                int byteAt, bool keepsFutureDate) {
    // All changes to the control record below are made in a copy, which escribeControl writes; a
    // numbering that fails or is repeated uses up no folio and no number.
    Datos_Folio folio(1);
    folio.InicializaDatos();
    folio.ActualizaIdxActual(t);
    std::vector<char> control;
    if (!leeControl(control))
        return false;
    char* c = control.data();
    char* h = encabezado();
    const int ultimoAt = 8 + 4 * t;
    const std::int32_t ultimo = field<std::int32_t>(c, ultimoAt);
    char numero[kAnchoNumero + 1] = {};
    if (m_param->keepKey != 0) {
        std::memcpy(numero, h + numberAt, kAnchoNumero);
    } else {
        bool conFolio = false;
        const short actual = folio.GetIndexFolioActual();
        // Folios are numbered from 1 and their counters from 0, two bytes each in a block of 12
        // per type: for a sale at position 2 with folio 3, the counter is at 60 + 24 + 4 = 88.
        if (actual >= 1 && actual <= Datos_Folio::kFolios) {
            const short f = static_cast<short>(actual - 1);
            const int contadorAt = countersAt + 12 * t + 2 * f;
            const auto contador = static_cast<std::int16_t>(field<std::int16_t>(c, contadorAt) + 1);
            setField(c, contadorAt, contador);
            const char* texto = folio.GetFolActStr(t, f);
            // An empty folio is no folio.
            if (texto != nullptr && EsNulos(texto, Datos_Folio::kAncho + 1))
                texto = nullptr;
            // Anything but 0 means the folio gave no number, and the type's last number plus 1 is
            // used instead.
            conFolio = folio.GeneraDocumento(texto, numero, contador, 1) == 0;
        }
        if (!conFolio) {
            // Seven digits are all a document number holds.
            if (ultimo >= kMayorNumero) {
                error(ERPLINK_ERR_KEY_NOT_ADDED);
                return false;
            }
            char siguiente[16];
            // Right-aligned in seven characters: after 41 comes '42' with five blanks before it.
            std::snprintf(siguiente, sizeof siguiente, "%7ld", static_cast<long>(ultimo) + 1);
            std::memcpy(numero, siguiente, kAnchoNumero);
        }
    }
    // With a count of 100 and 3 lines, the header takes record 101, the lines start at 102 and the
    // new count is 104. Kit components raise it further in expandeKit.
    const std::int32_t cuenta = field<std::int32_t>(c, 0);
    m_registro = static_cast<unsigned>(cuenta) + 1;
    m_siguiente = m_registro + 1;
    setField<std::int32_t>(c, 0, static_cast<std::int32_t>(m_registro) + m_partidas);
    std::memcpy(h + numberAt, numero, kAnchoNumero);
    // The type's last number follows a number the caller kept, but never goes back:
    // numbering would otherwise hand out numbers already in use.
    const long valor = std::atol(numero);
    // With a last number of 812, a kept 500 leaves it alone and a kept 900 moves it to 900. A
    // number that begins with letters gives 0 here and changes nothing.
    if (valor >= 1 && valor > ultimo)
        setField<std::int32_t>(c, ultimoAt, static_cast<std::int32_t>(valor));
    const fech dia = fecha(h, dateAt);
    const fech ultimaFecha = fecha(c, latestAt + 3 * t);
    // The latest date moves forward only. Where keepsFutureDate is false, a document dated 31
    // December of year 129 (2029) does not move it.
    if ((keepsFutureDate || !esFecha(dia, 31, 12, 129)) && u_comfe(dia, ultimaFecha) > 0)
        std::memcpy(c + latestAt + 3 * t, &dia, sizeof dia);
    const char existencias = VaroLib::parm[kParmExistencias];
    if (existencias == 'N' || existencias == 'C')
        c[byteAt] = ' ';
    std::memset(m_numero, 0, sizeof m_numero);
    std::memcpy(m_numero, numero, kAnchoNumero);
    // The pointer c must not be used after this move. The key is checked last because it is built
    // from the header, which now has its number.
    m_controlPendiente = std::move(control);
    return CompruebaLlave();
}

// Numbers the kinds without lines, which take a single record at the count plus 1. A product or a
// movement brings its own key; only customers can be given one here.
bool GrabaVaro::NumeraRegistro() {
    std::vector<char> control;
    if (!leeControl(control))
        return false;
    char* c = control.data();
    char* r = encabezado();
    std::int32_t ultimo = field<std::int32_t>(c, 4);
    std::memset(m_numero, 0, sizeof m_numero);
    switch (m_kind) {
        case 3:
            if (VaroLib::parm[kParmClientes] == 'S' && m_param->keepKey == 0) {
                // The key has five characters, so 99999 is the last number that can be given.
                if (ultimo >= 99999) {
                    error(ERPLINK_ERR_KEY_NOT_ADDED);
                    return false;
                }
                ++ultimo;
                char clave[16];
                std::snprintf(clave, sizeof clave, "%u", static_cast<unsigned>(ultimo));
                JustCad(clave, 5, 1, 1);
                std::memcpy(r, clave, 5);
            } else if (m_param->keepKey == 0) {
                // Nobody gives the customer its key.
                error(ERPLINK_ERR_KEY_NOT_ADDED);
                return false;
            }
            std::memcpy(m_numero, r, 5);
            break;
        case 4:
            std::memcpy(m_numero, r, 16);
            break;
        case 5:
            std::memcpy(m_numero, r + kReferencia2, 9);
            // The movement's key carries its concept's reference flag, which the
            // record takes from the concept: the key is built from what is written.
            if (VaroLib::CptoCxC != nullptr && VaroLib::CptoCxC->BuscaConcepto(r[kConcepto], 0))
                r[kConRefer] = VaroLib::CptoCxC->Actual()[2];
            break;
        default:
            return false;
    }
    m_registro = static_cast<unsigned>(field<std::int32_t>(c, 0)) + 1;
    if (!CompruebaLlave())
        return false;
    // The count changes once the key has been accepted. For a customer whose key the caller kept,
    // ultimo is still the value read, so the field at 4 stays the same.
    setField<std::int32_t>(c, 0, static_cast<std::int32_t>(m_registro));
    if (m_kind == 3)
        setField<std::int32_t>(c, 4, ultimo);
    m_controlPendiente = std::move(control);
    return true;
}

// ---- Observations ----------------------------------------------------------------------

bool GrabaVaro::GrabaObservaciones(short n) {
    // n picks a text within observation1, whose entries are 255 characters apart for customers and
    // receivables and 30 for the other kinds; preparaRegistros passes 0, the first. The resulting
    // numbers stay in m_obs until GrabaEncabezado puts them in the record.
    std::memset(m_obs, 0, sizeof m_obs);
    static constexpr short kArchivos[] = {
        0, kObsVentas, kObsCompras, kObsClientes, kObsProductos, kObsCxc};
    const short file = kArchivos[m_kind];
    const std::size_t ancho = (m_kind == 3 || m_kind == 5) ? 255 : 30;
    if (m_param->observation1 != nullptr &&
        !planeaObservacion(file, m_param->observation1 + static_cast<std::size_t>(n) * ancho,
                           m_obs[0]))
        return false;
    return m_kind != 1 || (planeaObservacion(file, m_param->observation2, m_obs[1]) &&
                           planeaObservacion(file, m_param->observation3, m_obs[2]));
}

// ---- Header ----------------------------------------------------------------------------

short GrabaVaro::CuentaPartidas() {
    if (m_kind == 1)
        return field<std::int16_t>(encabezado(), kPartidasVenta);
    if (m_kind == 2)
        return field<std::int16_t>(encabezado(), kPartidasCompra);
    return 0;
}

bool GrabaVaro::GrabaEncabezado() {
    char* r = encabezado();
    bool hecho = true;
    switch (m_kind) {
        case 1:
            hecho = EncabezadoVenta();
            break;
        case 2:
            setField(r, kObsCompra, m_obs[0]);
            // The reference fills its 25 bytes with blanks after the text and has no terminating
            // zero. Without one from the caller, the header keeps the bytes it had.
            if (m_param->observation2 != nullptr) {
                const std::size_t largo = ::strnlen(m_param->observation2, kLargoSuReferencia);
                std::memset(r + kSuReferencia, ' ', kLargoSuReferencia);
                std::memcpy(r + kSuReferencia, m_param->observation2, largo);
            }
            hecho = AltaIndicesFecha();
            break;
        case 3:
        case 4:
            // A customer's observation number is its field at 268, which the
            // customers' readers follow to the text.
            setField(r, m_kind == 3 ? kObsCliente : kObsProducto, m_obs[0]);
            break;
        case 5:
            hecho = EncabezadoCxc();
            break;
        default:
            return false;
    }
    return hecho && ActualizaMascara();
}

// Completes the sales header from the customer, the currency and the seller. The order matters:
// the customer may supply the seller, and the seller's rate then sets the commission. A customer
// or seller that is not found leaves the caller's values.
bool GrabaVaro::EncabezadoVenta() {
    char* h = encabezado();
    if (m_obs[2] != 0)
        h[kStatus] = 'M';
    setField(h, kObs3, m_obs[2]);
    setField(h, kObs1, m_obs[0]);
    setField(h, kObs2, m_obs[1]);
    // Rounding unit for the amounts: whole units with the parameter at 'S', hundredths otherwise.
    // It comes first so that the commission further down is computed on rounded amounts.
    const double unidad = VaroLib::parm[kParmRedondeo] == 'S' ? 1.0 : 0.01;
    for (int at : {kImporte, kDescuento, kDescuentoFin, kImpuesto1, kImpuesto2, kComision})
        setField(h, at, g_redo(field<double>(h, at), unidad));

    std::vector<char> cliente;
    unsigned registro = 0;
    if (lecturas().find(archivo(kIdxClientes), archivo(kClientes), h + kClienteVenta, 5, registro,
                        cliente)) {
        fech vence = fecha(h, kFechaVenta);
        // The due date is the document's date moved by the customer's credit days: 30 days from 1
        // March gives 31 March.
        u_addfe(field<std::int16_t>(cliente.data(), kDiasCredito), &vence);
        std::memcpy(h + kVence, &vence, sizeof vence);
        const int moneda = std::atoi(texto(h, kMoneda, 2).c_str());
        std::vector<char> registroMoneda;
        if (moneda != 0 &&
            lecturas().read(archivo(kMonedas), static_cast<unsigned>(moneda), registroMoneda))
            std::memcpy(h + kMoneda, registroMoneda.data(), 2);
        // Blanks and zeros both mean that the caller named no seller.
        if (blancos(h + kVendedor, 5, ' ') || blancos(h + kVendedor, 5, '\0'))
            std::memcpy(h + kVendedor, cliente.data() + kVendedorCliente, 5);
    }
    std::vector<char> vendedor;
    if (lecturas().find(archivo(kIdxVendedores), archivo(kVendedores), h + kVendedor, 5, registro,
                        vendedor)) {
        const float tasa = field<float>(vendedor.data(), kComisionVendedor);
        const std::size_t largoCaller =
            static_cast<std::size_t>(length(callerLengths(), Largo::Venta));
        // The caller's lines keep the caller's spacing, which in the older layout is the old
        // record length, so they cannot be reached through partida, which steps by the image's
        // length.
        const std::size_t paso = m_anterior ? largoCaller : pasoPartidas();
        char* caller = static_cast<char*>(m_param->record);
        for (short n = 1; n <= m_partidas; ++n) {
            // The rate goes into the image's lines before GrabaPartida copies them, and into the
            // caller's record so that it sees the rate used.
            setField(partida(n), kTasaComision, tasa);
            setField(caller + largoCaller + static_cast<std::size_t>(n - 1) * paso, kTasaComision,
                     tasa);
        }
        // An amount of 1000 with a discount of 100 and a rate of 5 gives (1000 - 100) * 5 * 0.01 =
        // 45. It replaces the commission rounded above.
        setField(h, kComision,
                 (field<double>(h, kImporte) - field<double>(h, kDescuento)) * g_ftod(tasa) * 0.01);
    }
    if (VaroLib::parm[kParmAcumula] != 0 && !planeaAcumulados(h))
        return false;
    return AltaIndicesFecha();
}

// The month of the document's date takes its figures: the months up to it are added
// now (empty months, whatever becomes of the write), the additions with the changes.
bool GrabaVaro::planeaAcumulados(const char* header) {
    const unsigned mes = mesAcumulado(header);
    // Month 0 means the document has nothing to accumulate, which is no failure.
    if (mes == 0)
        return true;
    const std::array<double, kCifrasAcumuladas> cifras = cifrasAcumuladas(header);
    // The figures are doubles side by side, so figure i stands 8 * i bytes after the first. Each
    // one is added to what the month already holds.
    for (int i = 0; i < kCifrasAcumuladas; ++i)
        // A month whose record cannot be read is no document without figures: the
        // write fails rather than leave the month short.
        if (!planeaEfecto(kAcumulados, mes, kAcumuladoVentas + 8 * i,
                          cifras[static_cast<std::size_t>(i)], false)) {
            error(ERPLINK_ERR_NOT_WRITTEN);
            return false;
        }
    return true;
}

bool GrabaVaro::EncabezadoCxc() {
    // Completes a receivable movement and plans its effect on the customer's balance. The balance
    // comes last because it uses the amount that the exchange rate may have just changed.
    char* m = encabezado();
    if (VaroLib::CptoCxC != nullptr && VaroLib::CptoCxC->BuscaConcepto(m[kConcepto], 0))
        m[kConRefer] = VaroLib::CptoCxC->Actual()[2];
    std::vector<char> cliente;
    unsigned registro = 0;
    if (lecturas().find(archivo(kIdxClientes), archivo(kClientes), m, 5, registro, cliente)) {
        fech vence = fecha(m, kFechaCxc);
        u_addfe(field<std::int16_t>(cliente.data(), kDiasCredito), &vence);
        std::memcpy(m + kVenceCxc, &vence, sizeof vence);
    }
    if (g_conTipoCambio) {
        std::vector<char> moneda;
        const int numero = std::atoi(texto(m, kMonedaCxc, 2).c_str());
        if (numero > 0 &&
            lecturas().read(archivo(kMonedas), static_cast<unsigned>(numero), moneda)) {
            const float tasa = field<float>(moneda.data(), kTasaMoneda);
            setField(m, kTasaCxc, tasa);
            // The amount is worked out from the amount in the movement's currency: 100 at a rate
            // of 18.5 gives 1850.
            setField(m, kImporteCxc, field<double>(m, kImporteMon) * g_ftod(tasa));
        }
    }
    return ActualizaSaldo(m, true);
}

// Plans one key for each mask of a customer's name or a product's description, all leading to the
// same record. Other kinds have no such index and succeed at once.
bool GrabaVaro::ActualizaMascara() {
    const char* r = encabezado();
    short index = 0, largo = 0;
    const char* texto = nullptr;
    if (m_kind == 3) {
        index = kIdxClientesNombre;
        largo = 60;
        texto = r + 6;
    } else if (m_kind == 4) {
        index = kIdxProductosDescr;
        largo = 40;
        texto = r + kDescripcion;
    } else {
        return true;
    }
    // A missing mask index leaves the record findable by its key.
    if (archivo(index) == nullptr)
        return true;
    MascVaro mascara(archivo(index), largo, m_kind == 3 ? 5 : 16);
    for (const std::string& mask : mascara.Mascaras(texto))
        planeaLlave(index, mask.data(), static_cast<short>(mask.size()));
    return true;
}

bool GrabaVaro::AltaIndicesFecha() {
    const char* h = encabezado();
    char llave[kLlave] = {};
    char fechaLlave[kLlave] = {};
    short porCuenta = 0, porFecha = 0;
    if (m_kind == 1) {
        // The key is account, type and number in 13 characters: account 00012, type P and number
        // 42 give '00012P' followed by '42' right-aligned in seven. The header must already have
        // its number.
        std::snprintf(llave, sizeof llave, "%5.5s%c%7.7s", texto(h, kClienteVenta, 5).c_str(),
                      h[kTipo], texto(h, kNumeroVenta, 7).c_str());
        llave_fact_fecha(fechaLlave, h);
        porCuenta = kIdxVentasCliente;
        porFecha = kIdxVentasFecha;
    } else if (m_kind == 2) {
        std::snprintf(llave, sizeof llave, "%5.5s%c%7.7s", texto(h, kProveedor, 5).c_str(),
                      h[kTipo], texto(h, kNumeroCompra, 7).c_str());
        llave_comp_fecha(fechaLlave, h);
        porCuenta = kIdxComprasProveedor;
        porFecha = kIdxComprasFecha;
    } else {
        return true;
    }
    // Checked while planning because the keys go in after the commit point; a missing index found
    // then would force the whole document to be taken back.
    if (writerIndex(porCuenta) == nullptr || writerIndex(porFecha) == nullptr) {
        error(ERPLINK_ERR_KEY_NOT_ADDED);
        return false;
    }
    planeaLlave(porCuenta, llave, BaseLib::arch_sys[porCuenta].longitud);
    planeaLlave(porFecha, fechaLlave, BaseLib::arch_sys[porFecha].longitud);
    return true;
}

// ---- Lines, stock and balances ---------------------------------------------------------

bool GrabaVaro::GrabaPartida(short n, std::int32_t observation) {
    if (m_kind == 1)
        return PartidaVenta(n, observation);
    if (m_kind == 2)
        return PartidaCompra(n, observation);
    return true;
}

// Plans one sales line from a copy of the image's. For types other than 'P' the quantity changes
// sign, so a line of 5 is written as -5 and lowers the product's pending figure.
bool GrabaVaro::PartidaVenta(short n, std::int32_t observation) {
    const char* h = encabezado();
    std::vector<char> p(partida(n), partida(n) + m_largo);
    if (p[kTipo] != 'P')
        setField(p.data(), kCantidad, -field<double>(p.data(), kCantidad));
    // The 'A' means the product was found and its change planned, or that nothing had to move, as
    // for class 'S'. A product that is not found leaves the flag as it came and does not stop the
    // line.
    if (ActualizaExistencia(p.data() + kProducto, field<double>(p.data(), kCantidad),
                            p[kClasePartida] != 'S'))
        p[kExistenciaVenta] = 'A';
    setField(p.data(), kObsPartida, observation);
    std::memcpy(p.data() + kNumeroVenta, h + kNumeroVenta, kAnchoNumero);
    const bool kit = p[kClasePartida] == 'K';
    if (kit) {
        std::vector<char> producto;
        unsigned registro = 0;
        if (lecturas().find(archivo(kIdxProductos), archivo(kProductos), p.data() + kProducto, 16,
                            registro, producto))
            setField(p.data(), kTipoCambioPartida,
                     static_cast<float>(field<double>(h, kTipoCambio)));
    }
    if (!escribePartida(m_siguiente, p.data()))
        return false;
    ++m_siguiente;
    return !kit || ExpandeKit(p.data());
}

// Purchases have no kit lines, so line n goes straight to the record n places after the header,
// without m_siguiente.
bool GrabaVaro::PartidaCompra(short n, std::int32_t observation) {
    std::vector<char> p(partida(n), partida(n) + m_largo);
    if (ActualizaExistencia(p.data() + kProducto, field<double>(p.data(), kCantidad), true))
        p[kExistenciaCompra] = 'A';
    setField(p.data(), kObsPartidaCompra, observation);
    return escribePartida(m_registro + static_cast<unsigned>(n), p.data());
}

// Only puts the line in memory, at its distance from the header: with the header at 101, record
// 103 is the third of the block. The header's own place and anything before it are refused.
bool GrabaVaro::escribePartida(unsigned registro, const char* linea) {
    if (registro <= m_registro)
        return false;
    // Each record takes the file's length: the line's bytes, zeros past them.
    const std::size_t largo = static_cast<std::size_t>(std::max<short>(datos()->LongReg(), 0));
    const unsigned lugar = registro - m_registro;
    m_numRegistros = std::max(m_numRegistros, lugar + 1);
    if (m_registros.size() < m_numRegistros * largo)
        m_registros.resize(m_numRegistros * largo, 0);
    std::memcpy(m_registros.data() + lugar * largo, linea,
                std::min(largo, static_cast<std::size_t>(m_largo)));
    return true;
}

// Remembers each product key looked up in this write, also those not found, as 0, so that a
// product on many lines is searched once. An index entry leading to a record that lecturas does
// not contain counts as not found.
unsigned GrabaVaro::registroProducto(const char* productKey) {
    std::array<char, 16> clave;
    std::memcpy(clave.data(), productKey, clave.size());
    for (const auto& [conocida, registro] : m_productos)
        if (conocida == clave)
            return registro;
    ZubFil* productos = archivo(kProductos);
    ZubFil* indiceProductos = archivo(kIdxProductos);
    char llave[kLlave] = {};
    std::memcpy(llave, productKey, 16);
    unsigned registro = 0;
    if (productos == nullptr || indiceProductos == nullptr ||
        !indiceProductos->Busca(llave, &registro, 0) || registro == 0 ||
        !lecturas().contains(productos, registro))
        registro = 0;
    m_productos.emplace_back(clave, registro);
    return registro;
}

// Reads the lines' products ahead of time, in as few reads as it can, when this kind of document
// moves stock under the company's parameter. It is an optimisation: whatever it does not read,
// leido reads when a line needs it.
void GrabaVaro::leeProductos() {
    const char modo = VaroLib::parm[kParmExistencias];
    const bool mueve = (m_kind == 1 && (modo == 'A' || modo == 'F')) ||
                       (m_kind == 2 && (modo == 'C' || modo == 'A'));
    ZubFil* productos = archivo(kProductos);
    if (!mueve || m_partidas < 1 || productos == nullptr || archivo(kIdxProductos) == nullptr ||
        !reserva(kProductos, changeReservation(kProductos, 0)))
        return;
    std::vector<unsigned> registros;
    for (short n = 1; n <= m_partidas; ++n)
        if (const unsigned r = registroProducto(partida(n) + kProducto);
            r != 0 && m_leidos.find({kProductos, r}) == m_leidos.end())
            registros.push_back(r);
    std::sort(registros.begin(), registros.end());
    registros.erase(std::unique(registros.begin(), registros.end()), registros.end());
    const std::size_t largo = static_cast<std::size_t>(std::max<short>(productos->LongReg(), 0));
    std::vector<char> leidos;
    for (std::size_t i = 0; i < registros.size() && largo > 0;) {
        std::size_t fin = i + 1;
        // Neighbouring records form one run: 12, 13, 14 and 20 are read as 12 to 14 and then 20.
        // This relies on the sorting and removal of repeats above.
        while (fin < registros.size() && registros[fin] == registros[fin - 1] + 1)
            ++fin;
        const auto cuantos = static_cast<unsigned>(fin - i);
        // A run that cannot be read is left to each line's change, which reads its own.
        if (lecturas().readRun(productos, registros[i], cuantos, leidos) &&
            leidos.size() >= cuantos * largo)
            for (std::size_t j = i; j < fin; ++j) {
                const char* desde = leidos.data() + (j - i) * largo;
                m_leidos.emplace(std::make_pair(kProductos, registros[j]),
                                 std::vector<char>(desde, desde + largo));
            }
        i = fin;
    }
}

// The parameter decides what moves: sales under 'A' or 'F' change the figure at kPorSurtir,
// purchases under 'A' or 'C' the one at kPedidos. False means that the product could not be
// reserved, found or changed.
bool GrabaVaro::ActualizaExistencia(const char* productKey, double quantity, bool flag) {
    ZubFil* productos = archivo(kProductos);
    if (productos == nullptr || archivo(kIdxProductos) == nullptr ||
        !reserva(kProductos, changeReservation(kProductos, 0)))
        return false;
    const unsigned registro = registroProducto(productKey);
    if (registro == 0)
        return false;
    const char modo = VaroLib::parm[kParmExistencias];
    if (m_kind == 1 && flag && (modo == 'A' || modo == 'F'))
        return planeaEfecto(kProductos, registro, kPorSurtir, quantity, true);
    if (m_kind == 2 && (modo == 'C' || modo == 'A'))
        return planeaEfecto(kProductos, registro, kPedidos, quantity, true);
    // Nothing moves, and the line still counts as moved.
    return true;
}

bool GrabaVaro::ExpandeKit(const char* kitLine) {
    return expandeKit(kitLine, true);
}

// Adds a line for each component of a kit after the kit's own line; porSurtir says whether their
// stock is planned here as well. When a file is missing, or the product is not found, the kit line
// stands alone and the result is still true.
bool GrabaVaro::expandeKit(const char* kitLine, bool porSurtir) {
    ZubFil* productos = archivo(kProductos);
    ZubFil* indiceProductos = archivo(kIdxProductos);
    ZubFil* componentes = archivo(kComponentes);
    ZubFil* indiceComponentes = archivo(kIdxComponentes);
    if (productos == nullptr || indiceProductos == nullptr || archivo(kIdxExistencias) == nullptr ||
        componentes == nullptr || indiceComponentes == nullptr)
        return true;
    std::vector<char> kit;
    unsigned registro = 0;
    if (!lecturas().find(indiceProductos, productos, kitLine + kProducto, 16, registro, kit))
        return true;
    const double cantidadKit = field<double>(kitLine, kCantidad);
    const double precioKit = field<double>(kitLine, kPrecio);
    const char modo = VaroLib::parm[kParmExistencias];
    // The components follow one another in the component index from the first whose
    // kit key is the line's product; the search of a key beyond the kit's own stops on
    // the first of them. The index keeps its place while the product index is used.
    char llave[kLlave] = {};
    std::memcpy(llave, kitLine + kProducto, 16);
    unsigned componente = 0;
    indiceComponentes->Busca(llave, &componente, 0);
    short agregadas = 0;
    std::vector<char> c;
    // Ends at the first component whose first 16 bytes are not the kit's product, at one that
    // cannot be read, or at one too short to hold the fields used below.
    while (componente != 0 && lecturas().read(componentes, componente, c) &&
           c.size() >= kRegistroComponente && std::memcmp(c.data(), kitLine + kProducto, 16) == 0) {
        std::vector<char> p(kitLine, kitLine + m_largo);
        p[kClasePartida] = '2';
        std::memcpy(p.data() + kProducto, c.data() + kArticuloComponente, 16);
        const double porKit = field<double>(c.data(), kCantidadComponente);
        // With 3 kits at 200, 2 pieces per kit and a share of 0.25, the component line has
        // quantity 6 at a price of 200 * 0.25 / 2 = 25. Its total of 150 is a quarter of the 600
        // of the kit line. A component with 0 per kit takes price 0, which avoids the division.
        const double cantidad = porKit * cantidadKit;
        setField(p.data(), kCantidad, cantidad);
        setField(p.data(), kPrecio,
                 porKit != 0 ? precioKit * field<double>(c.data(), kPorcentajeComponente) / porKit
                             : 0.0);
        p[kExistenciaVenta] = 'A';
        // The line began as a copy of the kit's, so the kit's observation number must be cleared
        // or the text would belong to both.
        setField<std::int32_t>(p.data(), kObsPartida, 0);
        if (!escribePartida(m_siguiente, p.data()))
            return false;
        ++m_siguiente;
        ++agregadas;
        if (porSurtir && (modo == 'A' || modo == 'F')) {
            char clave[kLlave] = {};
            std::memcpy(clave, c.data() + kArticuloComponente, 16);
            unsigned producto = 0;
            if (reserva(kProductos, changeReservation(kProductos, 0)) &&
                indiceProductos->Busca(clave, &producto, 0) && producto != 0 &&
                lecturas().contains(productos, producto))
                planeaEfecto(kProductos, producto, kPorSurtir, cantidad, true);
        }
        if (!indiceComponentes->Mueve(&componente, 1))
            break;
    }
    if (agregadas == 0)
        return true;
    // The header and the control record count the component lines.
    char* h = encabezado();
    // A header of 3 lines with a kit of 2 components becomes 5, and a pending count of 104 becomes
    // 106. m_partidas is left alone: the caller's loop goes over the lines it was given, not
    // these.
    setField(h, kPartidasVenta,
             static_cast<std::int16_t>(field<std::int16_t>(h, kPartidasVenta) + agregadas));
    setField(m_controlPendiente.data(), 0,
             field<std::int32_t>(m_controlPendiente.data(), 0) + agregadas);
    return true;
}

// Plans a movement's effect on the balance of a customer or a supplier. The amount adds to the
// balance unless its concept is marked 'A', which subtracts it: 500 becomes -500.
bool GrabaVaro::ActualizaSaldo(const char* movement, bool customers) {
    VaroCpto* conceptos = customers ? VaroLib::CptoCxC : VaroLib::CptoCxP;
    double importe = field<double>(movement, kImporteCxc);
    if (conceptos != nullptr && conceptos->BuscaConcepto(movement[kConcepto], 0) &&
        conceptos->Actual()[1] == 'A')
        importe = -importe;
    ZubFil* index = archivo(customers ? kIdxClientes : kIdxProveedores);
    const short numero = customers ? kClientes : kProveedores;
    ZubFil* cuentas = archivo(numero);
    if (index == nullptr || cuentas == nullptr)
        return true;
    char llave[kLlave] = {};
    std::memcpy(llave, movement, 5);
    unsigned registro = 0;
    // An account that is not found does not stop the movement; it is written with no balance
    // changed.
    if (!index->Busca(llave, &registro, 0) || registro == 0)
        return true;
    // The account's file stays reserved from reading the balance until it is written,
    // so that no other writer changes it in between.
    if (!planeaEfecto(numero, registro, kSaldo, importe, false)) {
        error(ERPLINK_ERR_NOT_WRITTEN);
        return false;
    }
    return true;
}

}  // namespace sa::erplink
