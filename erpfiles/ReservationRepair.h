#pragma once
// The repair of the reservations that stations which stopped left on the company's
// tables kept on a server: every data file of the dictionary whose kind is a server's
// gets its control table's VerificaArchivo, which clears a BLOQUEO whose recorded
// holder is proven gone, or that no holder of ours recorded (another program set it),
// and never one whose holder runs or cannot be told (ArchControl.h). Each reservation
// cleared is told with "Archivo %s, error corregido" through the host's boxes.
//
// It works on the company the ERP libraries are connected to (the dictionary, the
// settings and the login that ErpLink's connection loaded), with the dictionary's own
// naming of the files (ZubLstZubFil.h). A file whose table is not on its server is
// passed over. Bound by name by the store program's file control. Single-threaded, as
// the whole ERP stack; no exception leaves it.

#include <stdint.h>

#include "erpfiles/ErpFilesApi.h"

extern "C" {

// The number of left-over reservations cleared, or -1 when no dictionary is loaded.
ERPFILES_API int32_t RepairLeftReservations();
using RepairLeftReservationsFn = int32_t (*)();

}  // extern "C"
