#pragma once
// TfrmAbrirTienda: the open-store dialog (caption "Abrir tienda", help context 1), the
// widgets over OpenStoreController (OpenStoreController.h).
//
// A welcome picture on the left ("JPG_ABRIRTIENDA" of the picture library), the
// greeting, and the list of stores: one row per node, without a header, with the
// columns Nombre (bold), Ruta, Creada, Último pedido, Ubicación en el WEB (a link),
// the ERP-directories button and Traducido (bold, red). "&Aceptar" (the default
// button), a double click or Enter open the selected node; the pop-up menu offers
// "A&brir tienda", "&Nueva tienda..." and "&Eliminar" (Shift+Del). The dialog closes
// with OK when a store was chosen (Seleccion), with Cancel otherwise.

#include "abretienda/OpenStoreController.h"

#include <QDialog>

class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;

namespace sa::storeadmin {

class TfrmAbrirTienda : public QDialog {
public:
    // Throws AbrirTiendaError when the dialog cannot be made (see the controller).
    TfrmAbrirTienda(TdtmPrincipal& dtm, MainWindowLink& ventana, StoreDialogs& dialogos,
                    QWidget* parent = nullptr);
    ~TfrmAbrirTienda() override;

    int Seleccion() const { return m_controlador.Seleccion(); }
    OpenStoreController& Controlador() { return m_controlador; }

    // The node of the current row (-1: none).
    int NodoActual() const;
    // Selects the row of store `numero` (-1: "Crear nueva tienda..."); false when none.
    bool SeleccionaTienda(int numero);

    void actAbrirExecute();
    void actNuevaExecute();
    void actEliminarExecute();

    QTreeWidget* dxTreeList1() const { return m_arbol; }
    QPushButton* btnAceptar() const { return m_btnAceptar; }
    QPushButton* btnCancelar() const { return m_btnCancelar; }
    QMenu* popupMnuTiendas() const { return m_menu; }
    // Fills the pop-up menu's captions for the current node (popupMnuTiendasPopup).
    void popupMnuTiendasPopup();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void llenaArbol();
    // Every column in sight, the last ones (the ERP-folders button, the translation
    // state) whole: names, folders and addresses give up width first, shown shortened in
    // the middle and whole in their tips.
    void ajustaColumnas();
    void cierra(DialogClose cierre);
    void directorios(int nodo);

    OpenStoreController m_controlador;
    QTreeWidget* m_arbol;
    QPushButton* m_btnAceptar;
    QPushButton* m_btnCancelar;
    QMenu* m_menu;
    QAction* m_abrir;
    QAction* m_nueva;
    QAction* m_eliminar;
};

}  // namespace sa::storeadmin
