#pragma once
// WebSync's settings in the current user's registry, key
// "Software\Tolvane\StoreAdmin\WebSync": monitorea_pedidos, mostrar_avance,
// transmitir_cada and cerrar_al_terminar (booleans, DWORD 0/1), segundos and unidades
// (texts), tipo_unidad (DWORD). WebSync writes the six defaults when the key is missing;
// cerrar_al_terminar belongs to the progress window.
//
// AjustesWebSync is the set of six as the settings dialog edits them and the main
// window applies them. The texts are kept as stored; the ranges (interval 30..3600
// seconds, threshold 1..3600 units) are enforced by the dialog when it accepts and by
// the readers below when a stored text is used.

#include <QString>

#include <optional>

namespace sa::websync {

inline constexpr const char* kLlaveWebSync = "Software\\Tolvane\\StoreAdmin\\WebSync";
inline const QString kTextoLlaveRegistro = QStringLiteral(
    "No se logro abrir la llave de registro \\software\\tolvane\\storeadmin\\websync. ");

inline constexpr int kSegundosMinimo = 30;
inline constexpr int kSegundosMaximo = 3600;
inline constexpr int kUnidadesMinimo = 1;
inline constexpr int kUnidadesMaximo = 3600;

// The unit of the automatic-transmission threshold (index of the dialog's list).
enum class TipoUnidad { Pedidos = 0, Moneda = 1 };

struct AjustesWebSync {
    bool monitorea = false;                   // monitorea_pedidos
    bool mostrarAvance = true;                // mostrar_avance
    QString segundos = QStringLiteral("30");  // segundos
    QString unidades = QStringLiteral("1");   // unidades
    bool transmitir = false;                  // transmitir_cada
    TipoUnidad tipo = TipoUnidad::Pedidos;    // tipo_unidad

    // The polling interval in milliseconds: the stored seconds within 30..3600; a text
    // that is no whole number counts as the minimum.
    int intervaloMs() const;
    bool operator==(const AjustesWebSync&) const = default;
};

namespace ConfiguracionWebSync {

bool ExisteLlave();
// Creates the key with false, true, "30", "1", false, 0.
void EscribeValoresIniciales();
// A boolean value; nothing when missing or not a number.
std::optional<bool> LeeBool(const char* nombre);
// A whole-number value; nothing when missing or not a number.
std::optional<int> LeeEntero(const char* nombre);
// A text value; empty when missing or not a text.
QString LeeTexto(const char* nombre);
void GrabaBool(const char* nombre, bool valor);
// The six settings in one write, creating the key when missing.
void GrabaAjustes(const AjustesWebSync& ajustes);
// The six settings as stored; a value that is missing or of another type keeps the
// default of AjustesWebSync.
AjustesWebSync LeeAjustes();

}  // namespace ConfiguracionWebSync
}  // namespace sa::websync
