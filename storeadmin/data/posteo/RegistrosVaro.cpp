/*
 * Builds the ERP's fixed-layout records as raw bytes and hands them to the interface object. The
 * Inicia functions give a record its defaults, the functions in campo then overwrite single fields
 * by offset, and the Graba functions pass a copy on through AseguraInterfaz. That function keeps
 * one shared connection and replaces it when the company or folders change. Offsets count from 0,
 * and bytes that no default touches stay zero.
 */
#include "posteo/RegistrosVaro.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

#include "erpversion/Varo25.h"
#include "interfaz/Interfaz.h"
#include "win/Cp1252.h"

namespace sa::storeadmin {

namespace campo {

namespace {

// Longer input loses its end on either alignment. With width 5, "42" aligned right starts at 5 - 2
// = 3 and gives "   42"; aligned left it gives "42   ". The bytes are already Windows-1252, so the
// cut cannot split a character.
void relleno(char* registro, std::size_t desde, std::size_t ancho, const std::string& bytes,
             bool derecha) {
    const std::string cortado = bytes.substr(0, ancho);
    std::memset(registro + desde, ' ', ancho);
    const std::size_t inicio = derecha ? ancho - cortado.size() : 0;
    std::memcpy(registro + desde + inicio, cortado.data(), cortado.size());
}

// Throws rather than accept a substitute character, since a changed key could name another record.
std::string bytesClave(std::string_view clave) {
    std::optional<std::string> bytes = sa::win::cp1252::fromUtf8Exact(clave);
    if (!bytes)
        throw RegistroError("ERP key with a character outside Windows-1252: " + std::string(clave));
    return *bytes;
}

template <typename T>
void pon(char* registro, std::size_t desde, T valor) {
    // Copied bytewise because fields sit at unaligned offsets, such as a double at 37; the value
    // keeps the machine's own byte order.
    std::memcpy(registro + desde, &valor, sizeof valor);
}

}  // namespace

void Texto(char* registro, std::size_t desde, std::size_t ancho, std::string_view texto) {
    relleno(registro, desde, ancho, sa::win::cp1252::fromUtf8(texto).bytes, false);
}

void TextoDerecha(char* registro, std::size_t desde, std::size_t ancho, std::string_view texto) {
    relleno(registro, desde, ancho, sa::win::cp1252::fromUtf8(texto).bytes, true);
}

// Unlike TextoDerecha it does not blank the field first: with width 7 and "123" only the last
// three bytes change, and the four before them keep what they held.
void CopiaDerecha(char* registro, std::size_t desde, std::size_t ancho, std::string_view texto) {
    const std::string bytes = sa::win::cp1252::fromUtf8(texto).bytes.substr(0, ancho);
    std::memcpy(registro + desde + ancho - bytes.size(), bytes.data(), bytes.size());
}

// Numeric keys go to the right and others to the left: in width 5, "12" becomes "   12" and "A12"
// becomes "A12  ".
void Clave(char* registro, std::size_t desde, std::size_t ancho, std::string_view clave) {
    relleno(registro, desde, ancho, bytesClave(clave), ClaveNumerica(clave));
}

void Doble(char* registro, std::size_t desde, double valor) {
    pon(registro, desde, valor);
}
void Flotante(char* registro, std::size_t desde, float valor) {
    pon(registro, desde, valor);
}
void Entero16(char* registro, std::size_t desde, std::int16_t valor) {
    pon(registro, desde, valor);
}
void Entero32(char* registro, std::size_t desde, std::int32_t valor) {
    pon(registro, desde, valor);
}
void Fecha(char* registro, std::size_t desde, std::chrono::year_month_day fecha) {
    const auto bytes = FechaAFechaVaro(fecha);
    std::memcpy(registro + desde, bytes.data(), 3);
}
double LeeDoble(const char* registro, std::size_t desde) {
    double v;
    std::memcpy(&v, registro + desde, sizeof v);
    return v;
}
float LeeFlotante(const char* registro, std::size_t desde) {
    float v;
    std::memcpy(&v, registro + desde, sizeof v);
    return v;
}

// Pads on the left but cuts at the end: with width 4, "7" gives "   7" and "12345" gives "1234".
std::string Derecha(const std::string& texto, std::size_t ancho) {
    std::string r = texto.substr(0, ancho);
    return std::string(ancho - r.size(), ' ') + r;
}

}  // namespace campo

bool ClaveNumerica(std::string_view clave) {
    // An X in first place makes the key text, although the reading below would accept it as a
    // hexadecimal prefix; only after a blank or a sign does it count as one.
    if (clave.empty() || clave.front() == 'X' || clave.front() == 'x')
        return false;
    // Read as the system's string-to-integer conversion reads: leading blanks, a sign,
    // then decimal digits or a hexadecimal number after "$", "x" or "0x", nothing after.
    std::size_t i = 0;
    while (i < clave.size() && clave[i] == ' ')
        ++i;
    bool negativo = false;
    if (i < clave.size() && (clave[i] == '-' || clave[i] == '+'))
        negativo = clave[i++] == '-';
    int base = 10;
    if (i < clave.size() && (clave[i] == '$' || clave[i] == 'x' || clave[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < clave.size() && clave[i] == '0' &&
               (clave[i + 1] == 'x' || clave[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Blanks, a sign or a prefix with no digit after them are not a number.
    if (i >= clave.size())
        return false;
    long long valor = 0;
    for (; i < clave.size(); ++i) {
        const char c = clave[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        valor = valor * base + d;
        // Tested after each digit, so valor stays within 32 bits before the next multiplication
        // and a long key cannot overflow the long long.
        if (valor > static_cast<long long>(std::numeric_limits<std::uint32_t>::max()))
            return false;
    }
    // Decimal keys keep to the signed range: 2147483647 and -2147483648 pass, 2147483648 does not.
    // Hexadecimal ones may go up to $FFFFFFFF.
    if (base == 10 && valor > std::numeric_limits<std::int32_t>::max() + (negativo ? 1LL : 0LL))
        return false;
    // "-1" is treated as text although it reads as a number; "-2" is numeric.
    return !(negativo && valor == 1);
}

std::chrono::year_month_day Hoy() {
    const std::time_t ahora = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&ahora, &local);
    // std::tm counts years from 1900 and months from 0, hence the two additions.
    return std::chrono::year_month_day{std::chrono::year{local.tm_year + 1900},
                                       std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                                       std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
}

namespace {

void blancos(char* r, std::size_t desde, std::size_t ancho) {
    std::memset(r + desde, ' ', ancho);
}

// The header's defaults up to offset 188, common to both layouts.
void encabezado(char* r, std::chrono::year_month_day hoy) {
    // Writes only the defaults that are not zero, so the caller must have zeroed the record
    // before.
    r[0] = '1';
    r[1] = 'P';
    blancos(r, 2, 7);
    blancos(r, 9, 4);
    r[13] = '1';
    r[14] = ' ';
    r[15] = 'A';
    blancos(r, 16, 5);
    blancos(r, 21, 7);
    campo::Fecha(r, 28, hoy);
    campo::Fecha(r, 31, hoy);
    campo::Fecha(r, 34, hoy);
    campo::Doble(r, 37, 7.0);
    blancos(r, 85, 25);
    campo::Entero16(r, 122, 1);
    r[124] = 1;
    r[125] = ' ';
    r[126] = ' ';
    r[127] = static_cast<char>(0xFF);
    blancos(r, 128, 5);
    blancos(r, 168, 9);
    r[177] = '0';
    r[178] = '1';
    campo::Doble(r, 179, 1.0);
}

}  // namespace

void IniciaPedidoVaro(Pedido& pedido, std::chrono::year_month_day hoy) {
    // Must come first: it would wipe the defaults, and it leaves numeric fields without a default
    // at zero.
    pedido.fill(0);
    char* r = pedido.data();
    encabezado(r, hoy);
    blancos(r, 189, 6);
    blancos(r, 195, 5);
    campo::Fecha(r, 224, hoy);
    campo::Fecha(r, 227, hoy);
    std::memset(r + 230, '0', 4);
}

void IniciaPedidoVaro25(Pedido25& pedido, std::chrono::year_month_day hoy) {
    pedido.fill(0);
    // This layout takes the common header alone; what follows it stays zero.
    encabezado(pedido.data(), hoy);
}

void IniciaPartidaVaro(Partida& partida) {
    partida.fill(0);
    char* r = partida.data();
    r[0] = '2';
    r[1] = 'P';
    blancos(r, 2, 7);
    campo::Texto(r, 9, 16, "A001");
    campo::Doble(r, 25, 1.0);
    campo::Doble(r, 33, 1.0);
    campo::Doble(r, 41, 7.0);
    campo::Doble(r, 49, 0.5);
    // Three groups of ten bytes. In the one at 81, bytes 81 and 82 stay zero, 83 to 90 become
    // blanks, and the next group starts at 91.
    for (std::size_t grupo : {81u, 91u, 101u}) {
        r[grupo + 2] = ' ';
        blancos(r, grupo + 3, 7);
    }
    r[111] = ' ';
    r[112] = 1;
    blancos(r, 113, 3);
    campo::Flotante(r, 116, 1.0f);
    blancos(r, 136, 2);
    r[138] = 'I';
    std::memset(r + 159, '0', 4);
}

void IniciaPartidasVaro(std::vector<Partida>& partidas, int maximo) {
    // Gives maximo + 1 lines, so indexes 0 to maximo are valid: 3 gives four lines, 0 gives one
    // and a negative value none.
    partidas.assign(static_cast<std::size_t>(maximo < 0 ? 0 : maximo + 1), Partida{});
    for (Partida& p : partidas)
        IniciaPartidaVaro(p);
}

void IniciaMovCxCVaro(MovCxC& movimiento) {
    movimiento.fill(0);
    char* r = movimiento.data();
    blancos(r, 0, 5);
    r[5] = 'A';
    r[6] = ' ';
    blancos(r, 7, 7);
    blancos(r, 14, 9);
    blancos(r, 23, 9);
    blancos(r, 46, 5);
    r[51] = ' ';
    blancos(r, 60, 5);
    blancos(r, 65, 2);
    r[79] = ' ';
}

void IniciaClienteVaro(ClienteVaro& cliente) {
    cliente.fill(0);
    char* r = cliente.data();
    // Also blanks byte 5, so a caller sets that byte after this call, as the visitor posting does.
    blancos(r, 0, 230);  // key to classification, every field a text
    blancos(r, 235, 5);
    blancos(r, 272, 20);
    blancos(r, 292, 25);
    blancos(r, 492, 10);
    blancos(r, 502, 15);
    blancos(r, 517, 25);
}

std::vector<char> BloqueDocumento(const Pedido& pedido, const std::vector<Partida>& partidas) {
    // The header and its lines lie back to back, line i starting at kPedido + kPartida * i.
    // Without lines the block is the header alone.
    std::vector<char> bloque(varo::kPedido + varo::kPartida * partidas.size(), 0);
    std::memcpy(bloque.data(), pedido.data(), varo::kPedido);
    for (std::size_t i = 0; i < partidas.size(); ++i)
        std::memcpy(bloque.data() + varo::kPedido + varo::kPartida * i, partidas[i].data(),
                    varo::kPartida);
    return bloque;
}

// The reference holds until a call with another company or other folders, which destroys the
// object behind it.
TInterfaz& AseguraInterfaz(short empresa, const std::string& dirExeVaro,
                           const std::string& dirBdVaro) {
    if (Interfaz && Interfaz->MismaConexion(empresa, dirExeVaro, dirBdVaro))
        return *Interfaz;
    // Another company or other folders (another store), or an object that never
    // connected: the old connection ends first, since the link holds one company.
    LiberaInterfaz();
    auto nueva = std::make_unique<TInterfaz>(empresa, dirExeVaro, dirBdVaro);
    // An object whose library could not be loaded is not kept: the next call tries
    // again.
    if (!nueva->Conectado())
        throw InterfazError(interfaz::kSinConexion);
    // Kept only once connected; when the check above throws, the new object is destroyed with its
    // unique_ptr.
    Interfaz = std::move(nueva);
    return *Interfaz;
}

std::string GrabaDocumentoVaro(short empresa, const std::string& dirExeVaro,
                               const std::string& dirBdVaro, const Pedido& pedido,
                               const std::vector<Partida>& partidas,
                               const std::string& observaciones, const std::string& entrega,
                               const std::string* cliente, const std::string& observacionesPartidas,
                               int& resultado, bool numeroDado) {
    std::vector<char> bloque = BloqueDocumento(pedido, partidas);
    // Outside the try: when no connection can be made the exception leaves resultado as the caller
    // had it. From here on it is set on success and on failure alike.
    TInterfaz& erp = AseguraInterfaz(empresa, dirExeVaro, dirBdVaro);
    try {
        std::string numero = erp.GrabaDocumento(
            bloque.data(), observaciones.c_str(), entrega.c_str(),
            cliente ? cliente->c_str() : nullptr, observacionesPartidas.c_str(), numeroDado);
        resultado = erp.UltimoError();
        return numero;
    } catch (...) {
        resultado = erp.UltimoError();
        throw;
    }
}

bool GrabaMovCxCVaro(short empresa, const std::string& dirExeVaro, const std::string& dirBdVaro,
                     const MovCxC& movimiento, int& resultado) {
    // The interface takes a writable buffer, so it gets a copy and the caller's record stays
    // unchanged.
    MovCxC copia = movimiento;
    TInterfaz& erp = AseguraInterfaz(empresa, dirExeVaro, dirBdVaro);
    const bool hecho = erp.GrabaMovCxC(copia.data());
    resultado = erp.UltimoError();
    return hecho;
}

std::string GrabaClienteVaro(short empresa, const std::string& dirExeVaro,
                             const std::string& dirBdVaro, const ClienteVaro& cliente,
                             std::uint8_t claveDada) {
    ClienteVaro copia = cliente;
    // There is no resultado here; a caller that needs the error code reads it from the shared
    // interface object, as the visitor posting does to recognise a duplicate key.
    return AseguraInterfaz(empresa, dirExeVaro, dirBdVaro).GrabaCliente(copia.data(), claveDada);
}

}  // namespace sa::storeadmin
