/*
 * Builds Windows string-table blocks from a table of error texts at compile time, and reads single
 * texts back out of them as Windows-1252. Each block packs sixteen consecutive numbers; the
 * finished bytes are constants, handed out block by block and registered in one resource set that
 * is created on first use. loadText goes through that set: the number picks the block, and the
 * length prefixes inside it lead to the entry. A text whose number falls outside the built blocks
 * can be reached only after its block is added as a constant, in the switch and in the registered
 * list.
 */
#include "erpproc/ErpProcResources.h"

#include <array>
#include <cstdint>

#include "win/Cp1252.h"

namespace sa::erpproc {
namespace {

struct Texto {
    std::uint16_t numero;
    const char16_t* texto;
};

// The texts of the error numbers: costing 1 to 8, the link 101 to 153. Every other
// number has no text here.
constexpr Texto kTextos[] = {
    {1, u"Cantidad a costear inválida."},
    {3, u"Error al accesar Inventarios."},
    {5, u"No hay existencias disponibles. Actualize Inv."},
    {6, u"Error al actualizar Catálogos."},
    {7, u"Registro inválido en Inventarios."},
    {8, u"No se actualizó el movimiento."},
    {101, u"Error de llave duplicada."},
    {103, u"No se encontraron CXC/CXP asociadas al documento."},
    {110, u"No fue encontrado el Cliente solicitado dentro del índice."},
    {111, u"El cliente consultado se encuentra suspendido."},
    {115, u"No existen facturas asociadas al cliente o la llave se encuentra mal armada."},
    {117, u"La factura se encuentra cancelada."},
    {120, u"No se encontró el producto o no esta en el almacen especificado."},
    {121, u"La bandera de Multialmacen de Varo esta apagada."},
    {122, u"No existe el almacen o no es válido (1-99)."},
    {123, u"No existe CXC asociada a la factura."},
    {124, u"El documento ya se encuentra saldado."},
    {125, u"Error al reservar memoria."},
    {126, u"Ya ha sido modificado el registro solicitado."},
    {127, u"Error al tratar de dar de alta la llave en el indice."},
    {128, u"Error al tratar de Grabar el Buffer (función Esc de la libreria)."},
    {129, u"Cambió la llave por actualización en red."},
    {130, u"Error al dar de baja el registro."},
    {131, u"Error en la versión del Varo con el que se intentó la conexión."},
    {132, u"El Número de Empresa no es Valido."},
    {133, u"No se Encontró el Varo en la Ruta especificada."},
    {134, u"Error Al tratar de instanciar el Varo el Handle es Nulo."},
    {135, u"Error al tratar de Leer el Archsys. Handle no válido."},
    {136,
     u"No se Encontró el path del Varo en el Regedit Es posible que no se encuentre instalado."},
    {137, u"Error al tratar de Leer el Archivo Ini (ErpWin.emp)."},
    {138, u"Eror  al tratar de Cargar los conceptos de CXC/CXP."},
    {139, u"No se pudieron abrir los archivos de trabajo o no se pudo conectar a la BD."},
    {140, u"El registro deseado no pudo ser encontrado, es posible que la llave este mal armada."},
    {141, u"El archivo se encuentra vacio."},
    {142, u"Existe más de una factura Asociada al Pago."},
    {143, u"No existe el Archivo Deseado en la ruta especificada. "},
    {144, u"No se encontró concepto Asociado a la CXC."},
    {145, u"Error al tratar de reservar el archivo."},
    {146, u"Factura cancelada."},
    {147, u"Factura generada a plazos."},
    {148, u"El documento esta facturado parcialmente."},
    {149, u"No se encontró el archivo empresa en la ruta indicada."},
    {150, u"El tipo de cambio de la moneda actual ha cambiado."},
    {151, u"No se pudo obtener la información de versión del Varo."},
    {152, u"La versión de Varo no es la correcta."},
    {153, u"El archivo se encuentra dañado o es de una versión incorrecta."},
};

constexpr int kPorBloque = 16;

// Counts UTF-16 code units without the terminator, which is the count an entry stores in front of
// its text.
constexpr std::size_t largo(const char16_t* texto) {
    std::size_t n = 0;
    while (texto[n] != 0)
        ++n;
    return n;
}

// A number missing from the table yields an empty text, which becomes an entry of count 0 and so
// keeps its place among the sixteen. If a number were listed twice, the first row would win.
constexpr const char16_t* textoDe(int numero) {
    for (const Texto& t : kTextos)
        if (t.numero == numero)
            return t.texto;
    return u"";
}

// Must add up exactly what armaBloque writes: 2 bytes of count plus 2 per unit for each entry. Too
// small a size would stop the compilation at an index outside the array; too large a one would
// leave stray zero bytes at the end.
constexpr std::size_t tamanoBloque(int bloque) {
    std::size_t tamano = 0;
    for (int i = 0; i < kPorBloque; ++i)
        tamano += 2 + 2 * largo(textoDe((bloque - 1) * kPorBloque + i));
    return tamano;
}

// The block number is a template parameter because it decides the size of the returned array.
// Entry i holds number (Bloque - 1) * 16 + i, so entry 14 of block 7 is 96 + 14 = 110.
template <int Bloque>
constexpr std::array<char, tamanoBloque(Bloque)> armaBloque() {
    std::array<char, tamanoBloque(Bloque)> bytes{};
    std::size_t at = 0;
    for (int i = 0; i < kPorBloque; ++i) {
        const char16_t* texto = textoDe((Bloque - 1) * kPorBloque + i);
        const std::size_t n = largo(texto);
        // Low byte first, written by hand, so the layout does not depend on the byte order of the
        // machine.
        bytes[at++] = static_cast<char>(n & 0xFF);
        bytes[at++] = static_cast<char>(n >> 8);
        for (std::size_t c = 0; c < n; ++c) {
            bytes[at++] = static_cast<char>(texto[c] & 0xFF);
            bytes[at++] = static_cast<char>(texto[c] >> 8);
        }
    }
    return bytes;
}

// Blocks 1 (numbers 0-15) and 7 to 10 (numbers 96-159).
constexpr auto kBloque1 = armaBloque<1>();
constexpr auto kBloque7 = armaBloque<7>();
constexpr auto kBloque8 = armaBloque<8>();
constexpr auto kBloque9 = armaBloque<9>();
constexpr auto kBloque10 = armaBloque<10>();

// The size is given explicitly because the bytes are full of zeros, which would otherwise end the
// view early.
template <std::size_t N>
constexpr std::string_view vista(const std::array<char, N>& bytes) {
    return {bytes.data(), bytes.size()};
}

}  // namespace

// Each block is an array of its own length and therefore its own type, so a switch picks them
// instead of an index.
std::string_view stringBlockBytes(int block) {
    switch (block) {
        case 1:
            return vista(kBloque1);
        case 7:
            return vista(kBloque7);
        case 8:
            return vista(kBloque8);
        case 9:
            return vista(kBloque9);
        case 10:
            return vista(kBloque10);
        default:
            return {};
    }
}

const sa::pe::ResourceSet& ownResources() {
    // The set holds views into the constant blocks, not copies of the text.
    static const sa::pe::EmbeddedResources resources({
        {sa::pe::ResourceType::String, 1, stringBlockBytes(1)},
        {sa::pe::ResourceType::String, 7, stringBlockBytes(7)},
        {sa::pe::ResourceType::String, 8, stringBlockBytes(8)},
        {sa::pe::ResourceType::String, 9, stringBlockBytes(9)},
        {sa::pe::ResourceType::String, 10, stringBlockBytes(10)},
    });
    return resources;
}

std::size_t loadText(int number, char* out, std::size_t size) {
    if (out == nullptr || size == 0)
        return 0;
    // Emptied before the first lookup, so that every later failure leaves an empty text in out.
    out[0] = 0;
    // A negative number must stop here: -1 would divide to block 1 with remainder -1, skip nothing
    // and be read as entry 0.
    if (number < 0 || number > 0xFFFF)
        return 0;
    auto block = ownResources().find(sa::pe::ResourceType::String, number / kPorBloque + 1);
    if (!block)
        return 0;
    const std::string_view bytes = *block;
    // Goes through unsigned char because a plain char of 0x80 or more could be sign-extended and
    // spoil the other half of the unit.
    auto unidad = [&](std::size_t at) {
        return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                          static_cast<unsigned char>(bytes[at + 1]) << 8);
    };
    std::size_t at = 0;
    // Entries have no fixed size, so those before the wanted one are hopped over by their counts:
    // number 110 skips fourteen. A count that leads past the end is caught by the next bounds
    // check.
    for (int i = 0; i < number % kPorBloque; ++i) {
        if (at + 2 > bytes.size())
            return 0;
        at += 2 + 2 * static_cast<std::size_t>(unidad(at));
    }
    if (at + 2 > bytes.size())
        return 0;
    const std::size_t n = unidad(at);
    at += 2;
    // Compares in units; the check above guarantees at is not beyond the size, so the subtraction
    // cannot wrap.
    if (n > (bytes.size() - at) / 2)
        return 0;
    std::size_t copied = 0;
    // One byte stays free for the terminator: with size 5 at most 4 characters are copied.
    for (; copied < n && copied + 1 < size; ++copied) {
        auto byte = sa::win::cp1252::fromUnicode(unidad(at + 2 * copied));
        out[copied] = byte ? static_cast<char>(*byte) : '?';
    }
    out[copied] = 0;
    return copied;
}

}  // namespace sa::erpproc
