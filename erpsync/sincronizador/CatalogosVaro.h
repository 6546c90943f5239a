#pragma once
// The ERP's reference tables as the store copies them: record layouts, mappers,
// comparers and assigners of lines, currencies, policies, concepts and tax schemes.
// They are StoreAdmin's own (mapeo/CatalogosVaro.h), so both programs copy those
// records the same way.

#include "mapeo/CatalogosVaro.h"

namespace sa::erpsync {
namespace catalogo = sa::mapeo::catalogo;
}  // namespace sa::erpsync
