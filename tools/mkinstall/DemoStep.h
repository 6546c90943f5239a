#pragma once
// The demo's store linked to the simulated web store (mkinstall --demo).
//
// - <inst>/web: the simulated web store (outside/webstore) with the affiliate "demo"
//   (password kDemoContrasena) connected, and three web orders of three new visitors
//   waiting, whose lines are products of the fixture ERP company, taxed as the web store
//   prices them (the products' tax scheme: IVA 16% as the fourth tax).
// - <inst>/bin/Tiendas/Tienda1 and its row 1 in the stores registry: a store made as a
//   user makes one with the new-store wizard, through the wizard's own routines: the
//   number and folder reserved (CONTROL's next store number moved past it), the store
//   created over the fixture ERP company 1 (<inst>/erp, <inst>/erp/datos01; its lines,
//   currencies, receivable concepts, sellers, tax schemes, the configuration row, the
//   example store's design template), then the wizard's first task: every ERP product
//   imported into the root category with its phonetic keys and store price. The row
//   then gets the transmission settings of a connected store of the simulated web
//   store: the affiliate key and password (scrambled as StoreAdmin keeps it, set by the
//   creation), the server setting (SERVCOMM) naming <inst>/web, the port of a connected
//   store (11001) and its web address. A failure after the creation takes the store's
//   row and folder away again; a failure of the creation was undone by the creation.
//   Either way the registry's store counter that the reservation moved goes back, so
//   that a later build makes the demo store under its number.
// - the transmission server of the stores the new-store wizard makes in the demo
//   installation (STOREADMIN.Ini [Configuracion] SERVIDOR): the web store <inst>/web, so
//   that such a store's first transmission reaches it (unless a server is set);
// - the example store's row 0 in the stores registry, made as StoreAdmin's first start
//   makes it, with TRADUCIDO "2" (a store of this version), so that every list of the
//   registry shows it (StoreAdmin's own row carries no TRADUCIDO); an empty TRADUCIDO
//   of a row StoreAdmin made in an older demo is mended the same way.
// - <inst>/bin/Plantillas: the shipped design templates (TemplateStep.h); the example
//   store and the demo store each get theirs applied (kDemoPlantilla when a store names
//   none), as the new-store wizard applies one;
// - each of those stores' default pictures (PictureStep.h), as store creation copies
//   them into a new store;
// - each of those stores' logo, as a store the wizard makes has one: a picture of the
//   logo size its template asks for, in its "Imagenes" folder under the name its row
//   gives (LOGOTIPO.JPG, written into the row, when it names none), in place of the
//   installation's default logo that a new store starts with.
// Each part is made only when it is missing (the web store aside and moved into place
// whole; the store by the creation, which leaves all of it or nothing), so
// building again changes nothing and never touches what a user did with the demo.
// Only the demo installation carries this store: test installations stay as they were.
// Report lines say what was made; none means nothing was (mkinstall then builds the
// installation once more, so that its other steps see the new store).

#include "mkinstall/Installation.h"

namespace sa::install {

inline constexpr const char* kDemoAfiliado = "demo";
inline constexpr const char* kDemoContrasena = "demo1234";
inline constexpr int kDemoTienda = 1;
// The example store's design template, shipped in data/plantillas.
inline constexpr const char* kDemoPlantilla = "00070";

// `o.target` is absolute and the installation is built (buildInstallation).
void writeDemoStore(const Options& o, Report& report);

// mkinstall --demo: the installation (wiped first when `o.fresh`), the demo store, and,
// when the store was made, the installation built once more so that its other steps
// see the new store (its sharing with the group, its per-store rows); that second
// build never wipes, whatever `o.fresh` says.
Report buildDemoInstallation(const Options& o);

}  // namespace sa::install
