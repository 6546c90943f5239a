/*
 * Defines the process-wide company state, which starts as zero bytes and null pointers, except
 * nulos, which points at a static block of zeros.
 */
#include "erplibshared/VaroLib.h"

namespace {
char g_nulos[256] = {};
}

char VaroLib::parm[VARO_PARM_ROOM] = {};
VaroCpto* VaroLib::CptoCxC = nullptr;
VaroCpto* VaroLib::CptoCxP = nullptr;
LstZubFil* VaroLib::VaroArch = nullptr;
char* VaroLib::nulos = g_nulos;
char VaroLib::NomEmp[61] = {};
char VaroLib::direc[61] = {};
char VaroLib::pobl[61] = {};
char VaroLib::rfc_emp[31] = {};
