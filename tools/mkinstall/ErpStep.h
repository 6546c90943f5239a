#pragma once
// The installation's ERP: <inst>/erp is the ERP program folder (ErpWin.exe, the
// settings file of company 1, and the ERP stack's shared objects of the build) and
// erp/datos01 the data folder of company 1, both written by the ERP fixture
// (tools/erpfixture) through ErpFiles. The fixture is written only when the ERP program
// is missing, so a second build changes nothing and the data a user changed stays. The
// libraries (libErpFiles.so, libErpBase.so, libErpProc.so, libErpLink.so and the
// stand-ins libErpLibShared.so and libErpEnv.so, those the build has) are placed as the
// programs of bin are, and only when missing or changed, so that the ERP program folder
// loads them from itself (their RUNPATH is $ORIGIN).

#include "mkinstall/Installation.h"

namespace sa::install {

// `o.target` is absolute and its folder erp/ exists.
void writeErp(const Options& o, Report& report);

}  // namespace sa::install
