#pragma once
// ErpFiles' own resources: the data resources compiled into the library as constant
// byte arrays (today the error table, id 32701), reached through the same interface
// as the resources of the ERP program's PE image.

#include <string_view>

#include "pe/PeResources.h"

namespace sa::erpfiles {

const sa::pe::ResourceSet& ownResources();

// The bytes of the error table, for tests that check its layout.
std::string_view errorTableBytes();

}  // namespace sa::erpfiles
