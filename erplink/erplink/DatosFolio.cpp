/*
 * Splits a folio text into a prefix and a starting number, then builds document numbers from those
 * two buffers. The split happens once and is kept: until InicializaDatos is called, a different
 * folio text passed in is ignored and the old prefix goes on being used. ArmaDocumento adds a
 * running counter and an index search to pass over numbers already taken. The list box methods
 * work on the folio table inside VaroLib::parm and leave the split alone.
 */
#include "erplink/DatosFolio.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "erpfiles/ZubFil.h"
#include "erplibshared/VaroLib.h"
#include "erplibshared/VaroUtil.h"
#include "erplink/RecordFields.h"

using sa::erplink::field;

namespace {
constexpr short kTiposVentas = 5;
constexpr short kTiposOtros = 4;
constexpr int kTexto = 8;
constexpr std::size_t kLlave = 100;
}  // namespace

FolioListBox::~FolioListBox() = default;

Datos_Folio::Datos_Folio(unsigned char kind)
    : m_kind(kind),
      m_tabla(VaroLib::parm + (kind == 1 ? kTablaVentas : kTablaOtros)),
      m_tipos(kind == 1 ? kTiposVentas : kTiposOtros) {}

Datos_Folio::~Datos_Folio() = default;

// The running counter is left as it is; ArmaDocumento restarts it when it finds m_sinSeparar set.
void Datos_Folio::InicializaDatos() {
    std::memset(m_prefijo, 0, sizeof m_prefijo);
    std::memset(m_numero, 0, sizeof m_numero);
    m_sinSeparar = true;
}

char* Datos_Folio::bloque(short type) {
    if (type < 0 || type >= m_tipos)
        return nullptr;
    return m_tabla + kBloque * type;
}

void Datos_Folio::ActualizaIdxActual(short type) {
    if (m_porUsuario != nullptr && type >= 0 && type < m_tipos) {
        m_actual = m_porUsuario[type];
        return;
    }
    const char* b = bloque(type);
    m_actual = b != nullptr ? field<std::int16_t>(b, 0) : short{0};
}

char* Datos_Folio::GetFolActStr(short type, short folio) {
    char* b = bloque(type);
    if (b == nullptr || folio < 0 || folio >= kFolios)
        return nullptr;
    // The 2 skips the int16 at the head of the block, so folio 3 starts at byte 26 of it.
    return b + 2 + kTexto * folio;
}

// Depends on the prefix already split by separa. Prefix "A" leaves six digits, so 999999 fits and
// 1000000 does not; six digits are also the most counted when the prefix is empty.
bool Datos_Folio::ChecaLongFolio(std::int32_t number) const {
    const int digitos = m_ancho - static_cast<int>(std::strlen(m_prefijo));
    std::int32_t tope = 1;
    for (int i = 0; i < digitos && i < 6; ++i)
        tope *= 10;
    return number < tope;
}

void Datos_Folio::separa(const char* folio) {
    if (!m_sinSeparar)
        return;
    std::string texto(folio, ::strnlen(folio, static_cast<std::size_t>(m_ancho)));
    const auto primero = texto.find_first_not_of(' ');
    texto = primero == std::string::npos ? std::string() : texto.substr(primero);
    texto.erase(texto.find_last_not_of(' ') + 1);
    std::size_t corte = texto.size();
    // Walks back over the trailing digits only, so "A1B020" splits into "A1B" and "020".
    while (corte > 0 && std::isdigit(static_cast<unsigned char>(texto[corte - 1])))
        --corte;
    std::memset(m_prefijo, 0, sizeof m_prefijo);
    std::memset(m_numero, 0, sizeof m_numero);
    std::memcpy(m_prefijo, texto.data(), corte);
    std::memcpy(m_numero, texto.data() + corte, texto.size() - corte);
    m_sinSeparar = false;
}

// The starting number is document 1: "A100" with n = 5 gives 104. A folio without digits numbers
// from n itself.
std::int32_t Datos_Folio::numeroDe(std::int32_t n) const {
    if (m_numero[0] == 0)
        return n;
    return static_cast<std::int32_t>(std::atol(m_numero)) + n - 1;
}

short Datos_Folio::GeneraDocumento(const char* folio, char* out, std::int32_t n,
                                   unsigned char check) {
    if (folio == nullptr)
        return 1;
    separa(folio);
    const std::int32_t numero = numeroDe(n);
    if (check != 0 && !ChecaLongFolio(numero))
        return 2;
    char formato[16];
    // The digit count of the folio becomes the minimum width: "A001" gives "%s%03ld", so 12
    // becomes "A012" and 1000 widens to "A1000".
    std::snprintf(formato, sizeof formato, "%%s%%0%dld", static_cast<int>(std::strlen(m_numero)));
    char documento[40];
    std::snprintf(documento, sizeof documento, formato, m_prefijo, static_cast<long>(numero));
    std::snprintf(out, static_cast<std::size_t>(m_ancho) + 1, "%-7.7s", documento);
    g_justifica(out, m_ancho);
    return 0;
}

bool Datos_Folio::ArmaDocumento(char* out, const char* folio, ZubFil* index, char type) {
    if (folio == nullptr || index == nullptr)
        return false;
    // Tested before GeneraDocumento, whose split clears the flag. Later calls carry on from the
    // last number given, so one handed out but not yet in the index is not offered again.
    if (m_sinSeparar)
        m_contador = 0;
    ++m_contador;
    for (;;) {
        GeneraDocumento(folio, out, m_contador, 0);
        char llave[kLlave] = {};
        std::snprintf(llave, sizeof llave, "%c%s", type, out);
        unsigned registro = 0;
        // With "A001" and "A002" in the index, the third pass returns "A003". The text is already
        // in out even when the result is false.
        if (!index->Busca(llave, &registro, 0))
            return ChecaLongFolio(numeroDe(m_contador));
        ++m_contador;
        if (!ChecaLongFolio(numeroDe(m_contador)))
            return false;
    }
}

void Datos_Folio::IniciaComboFolios(FolioListBox& list, short type) {
    list.clear();
    if (bloque(type) == nullptr)
        return;
    ActualizaIdxActual(type);
    for (short f = 0; f < kFolios; ++f) {
        const char* texto = GetFolActStr(type, f);
        // Skipped slots make list positions differ from folio numbers, which is why GetIdxCmbFol
        // matches by text.
        if (std::memcmp(texto, VaroLib::nulos, static_cast<std::size_t>(m_ancho) + 1) == 0)
            continue;
        list.add(std::string(texto, ::strnlen(texto, static_cast<std::size_t>(m_ancho))));
    }
    // m_actual counts from 1, so 2 selects slot 1 and 0 selects nothing.
    if (m_actual >= 1 && m_actual <= kFolios) {
        const char* actual = GetFolActStr(type, static_cast<short>(m_actual - 1));
        list.select(std::string(actual, ::strnlen(actual, static_cast<std::size_t>(m_ancho))));
    }
}

short Datos_Folio::GetIdxCmbFol(const FolioListBox& list, short type) {
    if (bloque(type) == nullptr)
        return kFolios;
    std::string elegido = list.selected();
    if (elegido.empty())
        return kFolios;
    elegido.resize(static_cast<std::size_t>(m_ancho), '\0');
    for (short f = 0; f < kFolios; ++f) {
        std::string texto(GetFolActStr(type, f), static_cast<std::size_t>(m_ancho));
        // Cut at the first zero and padded again, so bytes left behind a shorter text cannot spoil
        // the match. Of two equal folios the lower slot wins.
        texto.resize(::strnlen(texto.data(), texto.size()));
        texto.resize(static_cast<std::size_t>(m_ancho), '\0');
        if (texto == elegido)
            return f;
    }
    return kFolios;
}
