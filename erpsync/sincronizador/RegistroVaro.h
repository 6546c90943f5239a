#pragma once
// Reading, laying and comparing fields of ERP records: the catalogue sets use the
// helpers StoreAdmin's mappers use (mapeo/RegistroErp.h), under their own name.

#include "mapeo/RegistroErp.h"

namespace sa::erpsync {
namespace registro = sa::mapeo::registro;
}  // namespace sa::erpsync
