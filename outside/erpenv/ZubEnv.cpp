/*
 * Starts the name pointer on a single static zero byte, so a name is set by repointing it, not by
 * writing through it.
 */
#include "erpenv/ZubEnv.h"

namespace {
char g_sinNombre[1] = {};
}

char* ZubEnv::NomEmp = g_sinNombre;
