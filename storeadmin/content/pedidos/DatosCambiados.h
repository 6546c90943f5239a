#pragma once
// AvisaDatosCambiados: tells StoreAdmin's main window (window 1 of this process) that
// data of a kind changed (WM_DATOS_CAMBIADOS, posted; the kinds of ipc/Messages.h), so
// that it refreshes whatever shows that kind. The order, payments and visitor windows
// post it after a change they made. Without a message endpoint, or without a main
// window registered on it (a window tested alone), there is nobody to tell.

#include <cstdint>

namespace sa::storeadmin {

void AvisaDatosCambiados(std::int64_t tipo);

}  // namespace sa::storeadmin
