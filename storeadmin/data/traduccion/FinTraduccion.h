#pragma once
// What the end of a translation leaves behind once the first transmission connected:
// the store is taken out of the version-1.0 stores registry (so version 1.0 no longer
// reaches it), and a store whose 1.0 synchronizer ran automatically gets that mode
// back (TraduccionTienda set it aside with [TRAY_Mercalo_Varo] CAMBIAR while the
// translation ran).

#include <QString>

namespace sa::storeadmin {

// Deletes store `numero` from the table "Tiendas" of <carpeta10>/Tiendas, through the
// session "BorradTienda" (private folder <temp>/StoreAdmin/BorraTiendaEn10). False
// when the registry or the row is not there; failures of the table database are
// thrown.
bool BorraTiendaDe10(const QString& carpeta10, int numero);

// In <carpetaTienda>/Tienda.ini: when [TRAY_Mercalo_Varo] CAMBIAR is true, "Manual"
// := false, "Auto" := true and CAMBIAR is deleted. True when it was changed.
bool RestableceModoAutomatico(const QString& carpetaTienda);

}  // namespace sa::storeadmin
