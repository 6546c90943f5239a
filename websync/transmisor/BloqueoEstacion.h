#pragma once
// The station lock of a store's transmission: the file "transmision.blq" in the store
// folder, lines "EnTransmision=1" and "mq=<host>" CR LF while a station transmits,
// "EnTransmision=0" and "mq=" after release.
//
// Invariant: between stations that share the store folder at most one holds the lock.
// Each take and release is one read-modify-write under an OFD lock on the file's
// sidecar (win/FileLock.h), and the file is replaced atomically, so two stations that
// ask at the same moment never both read "0"; a station that dies mid-write leaves
// the old contents, never a half-written file.
//
// The release leaves the lock alone unless it names this host, so a station refused
// by another's lock never frees that lock; a lock left behind by this very host (its
// WebSync died during a run) refuses the next run once and is freed by that run's
// ending.

#include "error/Error.h"

#include <QString>

namespace sa::websync {

class BloqueoError : public sa::UserError {
public:
    using sa::UserError::UserError;
};

inline constexpr const char* kArchivoBloqueo = "transmision.blq";

// The machine's network host name.
QString NombreEstacion();

// Take the lock of `carpeta` for `estacion`; throws BloqueoError with the system's
// texts ("Bloqueo de transmisión :" + why).
void BloqueaEstacion(const QString& carpeta, const QString& estacion = NombreEstacion());
// Release it when `estacion` holds it; throws BloqueoError ("Desbloqueo de
// transmisión :" + why).
void DesbloqueaEstacion(const QString& carpeta, const QString& estacion = NombreEstacion());

}  // namespace sa::websync
