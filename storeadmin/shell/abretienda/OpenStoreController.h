#pragma once
// OpenStoreController: the behaviour of the open-store dialog TfrmAbrirTienda, the
// first window a user meets. It lists the stores of the stores registry, lets the user
// open one, start the new-store wizard (also to translate a store of version 1.0),
// delete a store, or change a store's ERP folders; on the first run of an installation
// it also points the example store at its folder, registers the stores of a version
// 1.0 installation when one is found, and seeds the default user reports.
//
// The list. One node per TIENDAS row, every row (a store of version 1.0 still waiting
// for its translation must be seen to be translated), after a first node "Crear nueva
// tienda..." numbered -1. Column 6 says why a store cannot be opened: "Tienda No
// Traducida" for an enabled store whose TRADUCIDO is "0", "Tienda Inhabilitada" for a
// store whose HABILITADA is false. A HABILITADA never set (NULL: the example store, a
// store of a registry that predates the column) is not a disabled store. Before every
// listing, the creations whose process died are undone (TCreacionTienda::
// RecuperaInterrumpidas), each told in a box; a store still being created elsewhere
// is left out until it is whole.
//
// Deleting. A store is deleted with its folder only when the user logs in as the
// administrator "000" (the login of the new-store mode, as for the ERP folders) and no
// station holds the store open (the store folder's in-use marker, tabledb); the
// ENUSO counters of STOREADMIN.Ini decide nothing.
//
// The dialog never keeps a store open: opening is the main window's work, and the
// ERP-folder change opens the store only around the ERP-directories dialog, then asks
// the main window to close it again. What it tells the main window goes through
// MainWindowLink: WM_DIRECCION_TIENDA (sent, for each store's web address),
// WM_CERRAR_TIENDA, WM_NUEVA_TIENDA (posted).
//
// Every box goes through the message service. The login and the ERP-directories
// dialog come from StoreDialogs, so that the controller runs without widgets.

#include "login/LoginCheck.h"

#include <QDate>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include "error/Error.h"

#include <stdexcept>

namespace sa::tabledb {
class Table;
}

namespace sa::storeadmin {

class TdtmPrincipal;
class MainWindowLink;

// The dialogs that the open-store dialog and the main window ask for.
class StoreDialogs {
public:
    virtual ~StoreDialogs() = default;
    // The login dialog TfrmAcceso over `usuarios` (opened, seeded): the user number
    // once accepted, nothing when cancelled.
    virtual std::optional<QString> Acceso(sa::tabledb::Table& usuarios, int tienda,
                                          LoginMode modo) = 0;
    // The ERP-directories dialog TfrmDatosTolvaneVaro for store `tienda`: true when
    // it was accepted.
    virtual bool DatosTolvaneVaro(int tienda) = 0;
};

// The dialog cannot be made (the first-run import of the version-1.0 stores was
// refused).
class AbrirTiendaError : public sa::UserError {
public:
    explicit AbrirTiendaError(const QString& mensaje) : sa::UserError(mensaje.toStdString()) {}
    QString Mensaje() const { return QString::fromStdString(what()); }
};

// One node of the list (TDtsTienda and the seven columns).
struct StoreNode {
    int numero = -1;  // -1: "Crear nueva tienda..."
    QString carpeta;
    QString nombre;        // 0 "Nombre": CVE_TIENDA + ".-" + NOMBRE_TIENDA
    QString ruta;          // 1 "Ruta": DIR_LOCAL or "No existe"
    QString creada;        // 2 "Creada": dd/mmm/yyyy
    QString ultimoPedido;  // 3 "Ultimo pedido"
    QString web;           // 4 "Ubicación en el WEB"
    QString traducido;     // 6 "Traducido"
    bool esNueva() const { return numero < 0; }
};

// How the dialog closes after an action.
enum class DialogClose { Ninguno, Aceptar, Cancelar };

// The pop-up menu's items for the focused node.
struct StoreMenu {
    QString abrir;
    QString eliminar;
    bool habilitado = false;
};

inline constexpr const char* kNuevaTiendaNodo = "Crear nueva tienda...";
inline constexpr const char* kTiendaNoTraducida = "Tienda No Traducida";
inline constexpr const char* kTiendaInhabilitada = "Tienda Inhabilitada";

class OpenStoreController {
public:
    // The dialog's creation: the first-run set-up (when the installation's key says
    // "PrimeraVez" "1"), then the list. Throws AbrirTiendaError when the first-run
    // import of version-1.0 stores was refused (the dialog is not shown).
    OpenStoreController(TdtmPrincipal& dtm, MainWindowLink& ventana, StoreDialogs& dialogos);
    ~OpenStoreController();
    OpenStoreController(const OpenStoreController&) = delete;
    OpenStoreController& operator=(const OpenStoreController&) = delete;

    const QList<StoreNode>& Nodos() const { return m_nodos; }
    // LlenaArbol: the list again from TIENDAS.
    void LlenaArbol();

    // actAbrirExecute on node `indice` (also its double click).
    DialogClose Abre(int indice);
    // actNuevaExecute: posts WM_NUEVA_TIENDA (a translation when EsTraduccion).
    DialogClose Nueva(int indice);
    // actEliminarExecute: true when the store was deleted (the list is filled again).
    bool Elimina(int indice);
    // The ERP-directories button of node `indice`.
    void CambiaDirectorios(int indice);
    StoreMenu Menu(int indice) const;

    // The store number of the node the dialog closed on.
    int Seleccion() const { return m_seleccion; }
    bool EsTraduccion = false;

    // The first-run set-up (FormCreate step 1); public for the tests.
    void PrimeraVez();
    void ImportaTiendas10(const QString& carpeta);
    // The version-1.0 installation folder in an uninstall command: the text after the
    // first "f" up to and including the last separator, without a leading quote.
    static QString CarpetaDesinstalacion(const QString& comando);

private:
    const StoreNode* nodo(int indice) const;
    sa::tabledb::Table& tiendas();
    bool CambiaDirectoriosVaro(int tienda);
    void RestablecePrimeraVez();
    void SembrarReportes(const QString& rutaSistema);

    TdtmPrincipal& m_dtm;
    MainWindowLink& m_ventana;
    StoreDialogs& m_dialogos;
    std::unique_ptr<sa::tabledb::Table> m_tiendas;
    QList<StoreNode> m_nodos;
    int m_seleccion = -1;
};

// "dd/mmm/yyyy" with the Spanish month abbreviations ("05/ene/2024").
QString FechaCorta(const QDate& fecha);

}  // namespace sa::storeadmin
