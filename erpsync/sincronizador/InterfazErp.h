#pragma once
// The program's ERP interface object: StoreAdmin's TInterfaz (interfaz/Interfaz.h)
// behind ErpSync's InterfazVaro. Creating it connects to the company with the shared
// ERP login (TInterfaz loads libErpLink.so from the ERP program folder by its absolute
// path); destroying it disconnects.
//
// The sales documents are read through the object's cursor on entity 1: a document is
// found by its key (type letter + the 7-character number) and then read; a key that
// the index does not hold is the definite "not found", while every refusal of the
// link on a read throws. vs_docto is the export TInterfaz bound when it connected:
// whichever ERP folder the store names, the link the process loaded first serves
// every company (one link per process), so nothing is looked up by folder.

#include "sincronizador/InterfazVaro.h"

#include <filesystem>

namespace sa::erpsync {

// Connects with STOREADMIN.Ini `storeAdminIni` (the version probe's settings). A
// refused connection throws the link's text; an object whose library could not be
// loaded is refused with "Error: no hay conexión con BD Varo".
CreaInterfazVaro creaInterfazErp(const std::filesystem::path& storeAdminIni);

}  // namespace sa::erpsync
