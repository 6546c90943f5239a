#include "transmisor/ConfiguracionWebSync.h"

#include "win/Registry.h"

namespace sa::websync::ConfiguracionWebSync {

using win::RegistryValue;
using win::RootKey;

bool ExisteLlave() {
    return win::registryKeyExists(RootKey::CurrentUser, kLlaveWebSync);
}

void EscribeValoresIniciales() {
    win::updateHive(RootKey::CurrentUser, [](win::RegistryHive& hive) {
        const std::string llave = kLlaveWebSync;
        hive.setValue(llave, "monitorea_pedidos", RegistryValue::dword(0));
        hive.setValue(llave, "mostrar_avance", RegistryValue::dword(1));
        hive.setValue(llave, "segundos", RegistryValue::string("30"));
        hive.setValue(llave, "unidades", RegistryValue::string("1"));
        hive.setValue(llave, "transmitir_cada", RegistryValue::dword(0));
        hive.setValue(llave, "tipo_unidad", RegistryValue::dword(0));
    });
}

std::optional<bool> LeeBool(const char* nombre) {
    const std::optional<RegistryValue> v =
        win::registryValue(RootKey::CurrentUser, kLlaveWebSync, nombre);
    if (!v || (v->type != win::RegistryType::DWord && v->type != win::RegistryType::QWord))
        return std::nullopt;
    return v->number != 0;
}

void GrabaBool(const char* nombre, bool valor) {
    win::setRegistryValue(RootKey::CurrentUser, kLlaveWebSync, nombre,
                          RegistryValue::dword(valor ? 1 : 0));
}

}  // namespace sa::websync::ConfiguracionWebSync
