#pragma once
// The first two steps of StoreAdmin's start, on the machine registry of the
// installation (Registry.h: <installation>/registry, or $SA_REGISTRY).
//
// VerificaBDE: the database engine's keys under HKEY_LOCAL_MACHINE.
//   - "Software\Borland\BLW32" must exist; its "BLAPIPATH" is a list separated by
//     ";" of which the first two folders are tried: the key passes when either
//     exists.
//   - "Software\Borland\Database Engine" may be missing; when it exists, one of the
//     first two folders of its "DLLPATH" must exist.
// The folders are the installation's program folder (mkinstall seeds them); stored
// paths may use "\".
//
// ActivaLocalShare: under "Software\Borland\Database Engine\Settings\System\init",
// a "Local share" reading exactly "FALSE" is set to "TRUE"; any other text, a missing
// value or a missing key are left alone.

#include <QString>

namespace sa::storeadmin {

bool VerificaBDE();
void ActivaLocalShare();

// The box shown when the check fails.
inline const QString kTextoSinBDE = QStringLiteral(
    "No se encontró el Motor de datos (BDE), instalado en esta estación.\rVerifique su "
    "configuración o vuelva a instalar el BDE.");
inline const QString kCaptionSinBDE = QStringLiteral("Error de configuración.");

}  // namespace sa::storeadmin
