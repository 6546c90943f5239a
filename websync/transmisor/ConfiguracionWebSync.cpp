/*
 * Moves WebSync's settings between the registry and AjustesWebSync. The typed readers answer
 * nothing when a value is missing or of another type, which lets LeeAjustes lay what it finds over
 * the struct's defaults. The whole set is written in a single hive update, also on a first start,
 * while GrabaBool changes one flag alone. Texts pass unchecked both ways; the seconds are brought
 * into range only when intervaloMs turns them into a timer interval.
 */
#include "transmisor/ConfiguracionWebSync.h"

#include "win/Registry.h"

#include <algorithm>

namespace sa::websync {

int AjustesWebSync::intervaloMs() const {
    bool ok = false;
    const int s = segundos.trimmed().toInt(&ok);
    // The fallback is chosen before the clamp: "abc" and "5" both give 30000, "45" gives 45000 and
    // "9999" gives 3600000.
    return std::clamp(ok ? s : kSegundosMinimo, kSegundosMinimo, kSegundosMaximo) * 1000;
}

namespace ConfiguracionWebSync {

using win::RegistryValue;
using win::RootKey;

bool ExisteLlave() {
    return win::registryKeyExists(RootKey::CurrentUser, kLlaveWebSync);
}

void EscribeValoresIniciales() {
    GrabaAjustes(AjustesWebSync{});
}

std::optional<bool> LeeBool(const char* nombre) {
    const std::optional<RegistryValue> v =
        win::registryValue(RootKey::CurrentUser, kLlaveWebSync, nombre);
    if (!v || (v->type != win::RegistryType::DWord && v->type != win::RegistryType::QWord))
        return std::nullopt;
    return v->number != 0;
}

std::optional<int> LeeEntero(const char* nombre) {
    const std::optional<RegistryValue> v =
        win::registryValue(RootKey::CurrentUser, kLlaveWebSync, nombre);
    if (!v || v->type != win::RegistryType::DWord)
        return std::nullopt;
    // The cast goes through 32 signed bits, so a stored 0xFFFFFFFF reads as -1.
    return static_cast<int>(static_cast<std::int32_t>(v->number));
}

QString LeeTexto(const char* nombre) {
    const std::optional<std::string> v =
        win::registryString(RootKey::CurrentUser, kLlaveWebSync, nombre);
    return v ? QString::fromStdString(*v) : QString();
}

void GrabaBool(const char* nombre, bool valor) {
    win::setRegistryValue(RootKey::CurrentUser, kLlaveWebSync, nombre,
                          RegistryValue::dword(valor ? 1 : 0));
}

void GrabaAjustes(const AjustesWebSync& a) {
    win::updateHive(RootKey::CurrentUser, [&](win::RegistryHive& hive) {
        const std::string llave = kLlaveWebSync;
        hive.createKey(llave);
        hive.setValue(llave, "monitorea_pedidos", RegistryValue::dword(a.monitorea ? 1 : 0));
        hive.setValue(llave, "mostrar_avance", RegistryValue::dword(a.mostrarAvance ? 1 : 0));
        hive.setValue(llave, "segundos", RegistryValue::string(a.segundos.toStdString()));
        hive.setValue(llave, "unidades", RegistryValue::string(a.unidades.toStdString()));
        hive.setValue(llave, "transmitir_cada", RegistryValue::dword(a.transmitir ? 1 : 0));
        hive.setValue(llave, "tipo_unidad",
                      RegistryValue::dword(static_cast<std::uint32_t>(a.tipo)));
    });
}

AjustesWebSync LeeAjustes() {
    AjustesWebSync a;
    a.monitorea = LeeBool("monitorea_pedidos").value_or(a.monitorea);
    a.mostrarAvance = LeeBool("mostrar_avance").value_or(a.mostrarAvance);
    // Asks for presence instead of using LeeTexto, which answers a missing value and a stored
    // empty text alike; here only a missing one keeps the default.
    if (const std::optional<std::string> s =
            win::registryString(RootKey::CurrentUser, kLlaveWebSync, "segundos"))
        a.segundos = QString::fromStdString(*s);
    if (const std::optional<std::string> u =
            win::registryString(RootKey::CurrentUser, kLlaveWebSync, "unidades"))
        a.unidades = QString::fromStdString(*u);
    a.transmitir = LeeBool("transmitir_cada").value_or(a.transmitir);
    // Only a stored 1 selects Moneda; a missing value or a 2 falls to Pedidos, so no number
    // outside the enum is cast into it.
    a.tipo = LeeEntero("tipo_unidad").value_or(0) == 1 ? TipoUnidad::Moneda : TipoUnidad::Pedidos;
    return a;
}

}  // namespace ConfiguracionWebSync
}  // namespace sa::websync
