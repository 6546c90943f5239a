#pragma once
// MainWindowServices: the dialogs and windows that StoreAdmin's main window opens but
// does not own, behind one interface, so that the window's controller runs without
// widgets and each window can be supplied by the part of StoreAdmin that builds it.
//
// What a window not built yet answers (the defaults here): a window or a dialog the
// user asked for shows "No disponible en esta versión" (caption "Mercalo2.0
// Información") and does nothing else, and a dialog that answers shows it and answers
// "cancelled" (the ERP-directories dialog); the ERP-library update answers "cancelled"
// without a word; the new-store wizard is not available, so its action only shows
// the box; a user report's preview shows the box and answers "shown", so that no
// second box follows; the inventory import is not available.

#include "abretienda/OpenStoreController.h"
#include "messages/MessageService.h"
#include "winipc/WindowMessages.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace sa::storeadmin {

inline constexpr const char* kNoDisponible = ui::kNotAvailable;
// Shows "No disponible en esta versión".
void MuestraNoDisponible();

// The windows that the main window's actions and items open.
enum class ModalWindow {
    Configuracion,      // TfrmConfiguracion
    Opciones,           // TFrmOpcionesEntorno
    Usuarios,           // TAdmonUsuario
    EditorReportes,     // the report designer
    ReportesUsuario,    // TfrmReporte
    CambiarContrasena,  // TUsuarioContrasena
    ControlArchivos,    // TfrmControlArchivos, once its entry let the user in
    AcercaDe,           // TfrmAcercaDe
};

struct WizardResult {
    bool creada = false;
    int tienda = -1;  // the new store's number
};

class MainWindowServices : public StoreDialogs {
public:
    // The open-store dialog, modal: the number of the store chosen, nothing when it
    // was closed otherwise. Throws (AbrirTiendaError) when it cannot be made.
    virtual std::optional<int> AbrirTienda() = 0;

    // StoreDialogs: the login stays abstract; the ERP-directories dialog is not
    // built yet: "No disponible en esta versión", and "cancelled".
    bool DatosTolvaneVaro(int tienda) override;

    // Brings the ERP link libraries in the ERP program folder up to date for an ERP
    // of `version`: false when it was cancelled (the default).
    virtual bool ActualizaDllsVaro(const QString& dirExeVaro, const QString& version);

    // The new-store wizard: whether there is one, and its run (a translation of
    // version-1.0 store `tiendaATraducir` when `traducir`).
    virtual bool AsistenteDisponible() const;
    virtual WizardResult NuevaTienda(bool traducir, int tiendaATraducir);

    // The categorization dialog for `tienda`, given the caller's parameter and the
    // rights 80-86, 88-93 (87 always false): its modal result (0: none).
    virtual int Clasificacion(int tienda, std::int64_t parametro, const QList<bool>& derechos);
    // The search dialog of kind `tipo` (0-5); it answers WM_CLAVE_ENCONTRADA to
    // `ventana` itself.
    virtual void Busqueda(int tipo, sa::win::WindowHandle ventana);

    virtual void MuestraVentana(ModalWindow ventana);

    // Whether the catalogue's inventory import exists: transmitting a store without
    // products asks for that import, so until it exists the request says that the
    // feature is not available instead (false by default).
    virtual bool ImportacionInventarioDisponible() const;

    // A user report's layout file `formato` (an existing file): previewed on screen
    // (an open preview window is brought to the front instead), false when it cannot
    // be shown; or printed. Not built yet: "No disponible en esta versión" (and true).
    virtual bool VistaPreviaReporte(const QString& formato);
    virtual void ImprimeReporte(const QString& formato);

    // The open store changed: closed, or another one connected. Windows that read the
    // open store while they stay open follow it (nothing by default).
    virtual void TiendaCambiada() {}
};

}  // namespace sa::storeadmin
