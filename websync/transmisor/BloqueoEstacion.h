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
// Beside the host, the lock records the session that took it, in a line
// "sesion=<boot id>/<process id>/<process start>" after those two, so that two WebSyncs
// of one machine (two desktops) tell their locks apart. The release leaves the lock
// alone unless it names this host and this session, so a station refused by another's
// lock never frees that lock, whether the other is another machine or another session
// of this one. A lock left behind by a session of this host that no longer runs (its
// WebSync died during a run, or the machine restarted) refuses the next run once and
// is freed by that run's ending; so is a lock of this host that names no session.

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

// This process's session: "<boot id>/<process id>/<process start>", which no other
// process of this machine has while this one runs.
QString SesionEstacion();
// Whether `sesion` (as SesionEstacion writes it) is a process running on this machine.
bool SesionViva(const QString& sesion);

// Take the lock of `carpeta` for `estacion` and `sesion`; throws BloqueoError with the
// system's texts ("Bloqueo de transmisión :" + why).
void BloqueaEstacion(const QString& carpeta, const QString& estacion = NombreEstacion(),
                     const QString& sesion = SesionEstacion());
// Release it when `estacion` holds it in `sesion`, or in a session of `estacion` that no
// longer runs; throws BloqueoError ("Desbloqueo de transmisión :" + why).
void DesbloqueaEstacion(const QString& carpeta, const QString& estacion = NombreEstacion(),
                        const QString& sesion = SesionEstacion());

}  // namespace sa::websync
