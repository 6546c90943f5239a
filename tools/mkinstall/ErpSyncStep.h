#pragma once
// ErpSync in the installation: the program itself comes into bin/ with every program of
// the build; this step says whether it did, and gives each store folder of bin/Tiendas
// whose table ERPSYNC ("ErpSync.dat", which ERP file each user synchronizes) is empty
// the ten rows that store creation writes: ARCHIVO 1, 3, 4, 6, 7, 8, 9, 10, 13 and 30
// with an empty USUARIO. The example store comes from the model package with the table
// but without its rows. A table that has rows is left as it is, so building again
// changes nothing and the claims of a running ErpSync stay.

#include "mkinstall/Installation.h"

#include <array>

namespace sa::install {

inline constexpr std::array<int, 10> kArchivosErpSync = {1, 3, 4, 6, 7, 8, 9, 10, 13, 30};

// `o.target` is absolute and its folder bin/Tiendas exists.
void installErpSync(const Options& o, Report& report);

}  // namespace sa::install
