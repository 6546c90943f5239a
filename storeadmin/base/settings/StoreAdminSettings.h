#pragma once
// The settings that StoreAdmin and its companions keep outside the database, as typed
// readers and writers with their defaults:
//
//   StoreAdminIni.h     STOREADMIN.Ini beside the programs (program-wide settings)
//   TiendaIni.h         Tienda.ini in each store folder (per-store settings)
//   ArchivosIni.h       SuiteConfig.Ini (the product's install key), Traduce.ini (the
//                       running transmission's steps), estilo.ini (store templates)
//   StoreAdminRegistry.h  the registry values under the product's install key and
//                       under the current user's Software\Tolvane\StoreAdmin, and
//                       LeeGrabaBandera
//
// Every file is an INI file of wincore (IniFile.h): sections and keys without regard
// to case, booleans written "1"/"0" and read as non-zero, integers as decimal text.
// Every read has its default: a missing key, a missing or unreadable file, or a value
// of the wrong type reads as the default and never fails. Writes go to the file at
// once under the file's inter-process lock and are saved atomically, so several
// stations writing STOREADMIN.Ini lose no key; a write that cannot be done throws
// sa::win::IniError and leaves the file as it was. A file is created on its first
// write. Files whose name the system spells in several cases ("Tienda.ini",
// "TIENDA.INI") are found in whatever case they exist. Paths read from settings come
// back with "/" separators.

#include "settings/ArchivosIni.h"
#include "settings/StoreAdminIni.h"
#include "settings/StoreAdminRegistry.h"
#include "settings/TiendaIni.h"
