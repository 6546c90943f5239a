#pragma once
// The fixed-width ERP records that StoreAdmin builds and hands to the ERP link: the
// sales-document header (an order) in the ERP 3.0 layout of 260 bytes (its first 189
// bytes are the 2.5/2.6 layout), the document line of 163 bytes, the receivable
// movement of 102 bytes and the customer of 580 bytes; and the writers that pass them
// through the program's ERP interface object.
//
// Layout rules shared by every record: little-endian; texts fixed-width, blank-padded,
// not terminated, in Windows-1252 (a character without a 1252 byte becomes '?' in
// free text; a key that has one fails with RegistroError); doubles of 8 bytes, floats
// of 4, int16/int32 signed; dates of 3 bytes (day, month, year - 1900); bytes no
// field names are zero. Each Inicia* routine zeroes the whole record and lays in the
// defaults of the ERP's empty record; the posting routines then fill their fields
// with the Pon* helpers, which never write past the field (a text is cut to its
// width).
//
// Key alignment (customer, seller and document keys): a key that reads as an integer
// other than -1 and does not begin with "X" or "x" is right-aligned in its field,
// any other left-aligned; either way cut to the field's width.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "error/Error.h"

namespace sa::storeadmin {

class TInterfaz;

// A key that cannot be laid into an ERP record (a character without a 1252 byte).
class RegistroError : public sa::Error {
public:
    using sa::Error::Error;
};

namespace varo {
inline constexpr std::size_t kPedido = 260;
inline constexpr std::size_t kPedido25 = 189;
inline constexpr std::size_t kPartida = 163;
inline constexpr std::size_t kMovCxC = 102;
inline constexpr std::size_t kCliente = 580;
inline constexpr std::size_t kDatosCliente = 130;  // counter-sale and delivery blocks
}  // namespace varo

using Pedido = std::array<char, varo::kPedido>;
using Pedido25 = std::array<char, varo::kPedido25>;
using Partida = std::array<char, varo::kPartida>;
using MovCxC = std::array<char, varo::kMovCxC>;
using ClienteVaro = std::array<char, varo::kCliente>;

// Field writers over a record (offsets as the layouts give them).
namespace campo {
// `texto` (UTF-8) laid in as 1252 bytes, cut to `ancho`, blank-padded, left-aligned.
void Texto(char* registro, std::size_t desde, std::size_t ancho, std::string_view texto);
// The same right-aligned ("%N.Ns": cut to its first `ancho` characters).
void TextoDerecha(char* registro, std::size_t desde, std::size_t ancho, std::string_view texto);
// `texto` cut to `ancho` and copied so that it ends at the field's end, leaving the
// bytes before it as they were (the currency number "1" keeps the default '0').
void CopiaDerecha(char* registro, std::size_t desde, std::size_t ancho, std::string_view texto);
// A key by the key alignment rule; a character without a 1252 byte throws.
void Clave(char* registro, std::size_t desde, std::size_t ancho, std::string_view clave);
void Doble(char* registro, std::size_t desde, double valor);
void Flotante(char* registro, std::size_t desde, float valor);
void Entero16(char* registro, std::size_t desde, std::int16_t valor);
void Entero32(char* registro, std::size_t desde, std::int32_t valor);
void Fecha(char* registro, std::size_t desde, std::chrono::year_month_day fecha);
double LeeDoble(const char* registro, std::size_t desde);
float LeeFlotante(const char* registro, std::size_t desde);
// "%W.Ws": `texto` cut to its first `ancho` characters and right-aligned in `ancho`.
std::string Derecha(const std::string& texto, std::size_t ancho);
}  // namespace campo

// Whether a key is right-aligned: it reads as an integer other than -1 (decimal, or
// hexadecimal after "$", "x" or "0x") and its first character is not "X" or "x".
bool ClaveNumerica(std::string_view clave);

// The current day, for the "today" fields.
std::chrono::year_month_day Hoy();

void IniciaPedidoVaro(Pedido& pedido, std::chrono::year_month_day hoy = Hoy());
void IniciaPedidoVaro25(Pedido25& pedido, std::chrono::year_month_day hoy = Hoy());
void IniciaPartidaVaro(Partida& partida);
// Fills partidas[0..maximo] with empty lines (maximo is the highest index).
void IniciaPartidasVaro(std::vector<Partida>& partidas, int maximo);
void IniciaMovCxCVaro(MovCxC& movimiento);
void IniciaClienteVaro(ClienteVaro& cliente);

// The operation-6 block: the 260-byte header followed directly by every line of 163
// bytes, line i at 260 + 163 i, as the ERP link reads it.
std::vector<char> BloqueDocumento(const Pedido& pedido, const std::vector<Partida>& partidas);

// The global `Interfaz` connected to this company with these folders (the store's
// TIENDAS row). One connected to another company or other folders, or one that never
// connected, is freed first and a new one is made; one that cannot load the link is
// not kept (InterfazError "Error: no hay conexión con BD Varo"), nor one whose
// connection is refused (the link's text), so the next call tries again.
TInterfaz& AseguraInterfaz(short empresa, const std::string& dirExeVaro,
                           const std::string& dirBdVaro);

// Writes an order with its lines (operation 6). A refusal of the link throws
// InterfazError with the link's message; `resultado` holds the link's error number
// either way. Answers the ERP document number.
std::string GrabaDocumentoVaro(short empresa, const std::string& dirExeVaro,
                               const std::string& dirBdVaro, const Pedido& pedido,
                               const std::vector<Partida>& partidas,
                               const std::string& observaciones, const std::string& entrega,
                               const std::string* cliente, const std::string& observacionesPartidas,
                               int& resultado, bool numeroDado);
// Writes a receivable movement (operation 9); a refusal answers false with its code.
bool GrabaMovCxCVaro(short empresa, const std::string& dirExeVaro, const std::string& dirBdVaro,
                     const MovCxC& movimiento, int& resultado);
// Writes a customer (operation 8); key given 1 when the record carries the key. A
// refusal throws InterfazError; its number is the interface's UltimoError. Answers the
// ERP customer key.
std::string GrabaClienteVaro(short empresa, const std::string& dirExeVaro,
                             const std::string& dirBdVaro, const ClienteVaro& cliente,
                             std::uint8_t claveDada);

}  // namespace sa::storeadmin
