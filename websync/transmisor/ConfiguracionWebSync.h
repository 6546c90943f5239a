#pragma once
// WebSync's settings in the current user's registry, key
// "Software\Tolvane\StoreAdmin\WebSync": monitorea_pedidos, mostrar_avance,
// transmitir_cada and cerrar_al_terminar (booleans, DWORD 0/1), segundos and unidades
// (texts), tipo_unidad (DWORD). WebSync writes the six defaults when the key is missing;
// cerrar_al_terminar belongs to the progress window.

#include <QString>

#include <optional>

namespace sa::websync {

inline constexpr const char* kLlaveWebSync = "Software\\Tolvane\\StoreAdmin\\WebSync";
inline const QString kTextoLlaveRegistro = QStringLiteral(
    "No se logro abrir la llave de registro \\software\\tolvane\\storeadmin\\websync. ");

namespace ConfiguracionWebSync {

bool ExisteLlave();
// Creates the key with false, true, "30", "1", false, 0.
void EscribeValoresIniciales();
// A boolean value; nothing when missing or not a number.
std::optional<bool> LeeBool(const char* nombre);
void GrabaBool(const char* nombre, bool valor);

}  // namespace ConfiguracionWebSync
}  // namespace sa::websync
