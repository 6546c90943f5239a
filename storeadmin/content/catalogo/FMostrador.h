#pragma once
// TfmeMostrador: the catalogue frame of StoreAdmin's main window (the inventory tab
// sheet). The store's category tree on the left (fmeMostradorArbol1), the products
// of the focused category on the right (fmeMostradorProductos1), a tool bar, a pop-up
// menu shared by both panes and the menu that the main window merges ("Edición", with
// "Ver" inside it).
//
// Routing. One set of tool-bar buttons and menu items ("Detalle...", "Alta...",
// "Cortar", "Copiar", "Pegar", "Eliminar", "Subir", "Bajar") works on whichever pane
// has the focus; every enabled state is worked out again in one place (actualiza())
// from the fourteen rights of positions 80 to 93, the focused pane, the pending
// clipboard and the rows shown, so the buttons cannot drift from the actions.
//
// Clipboards. Products: the keys and source categories of the rows selected when
// "Cortar" or "Copiar" ran (or a drag started), pasted onto a tree node by "Pegar",
// a drop or the drag menu. Categories: one source category, pasted onto the focused
// node. Esc or "Cancelar" drops them.
//
// State. The frame keeps no table open: each piece of work opens its own
// CatalogueData on the open store's database, so closing the store never leaves a
// cursor behind. The models hold plain rows read by queries.
//
// Inventory managers. "Importar..." (the product import, importa/FImpInventario.h),
// "Alta..." of the grid (one product of the ERP, importa/AltaProducto.h) and
// "Clasificar..." (the automatic categorization) run under the store's inventory lock
// (InventoryLockScope), so one station at a time imports or classifies; the import
// checks the ERP's multi-warehouse switch first. After either the tree and the focused
// category are read again, and "Clasificar..." follows whether the inventory now holds
// a product other than the freight product.
//
// "Buscar..." opens the product search (busqueda/FMostradorBuscarProductos.h); the
// tree's "Alta..." and "Detalle..." the category dialog (catalogo/FMostradorNvaCateg.h);
// the grid's "Detalle..." the product detail (catalogo/FMostradorProdDet.h) and its
// "Alta..." ("Nuevo producto..." of the menu) the ERP's catalogue of products, whose
// chosen product joins the focused category (importa/AltaProducto.h); "Importar..."
// the product import (importa/FImpInventario.h). "Clasificar..." is the main window's
// (CatalogueFrame); the frames made elsewhere (the pickers, the categorization's
// result) have it off by their rights, and a frame on its own says it is not
// available there.

#include "catalogo/CatalogueData.h"
#include "catalogo/CatalogueModels.h"
#include "importa/FImpInventario.h"

#include <QList>
#include <QWidget>

#include <array>
#include <memory>
#include <utility>
#include <vector>

class QAction;
class QMenu;
class QTableView;
class QToolBar;
class QTreeView;

namespace sa::storeadmin {

class TdtmPrincipal;

// What a category's delete question adds about the products the delete takes out of
// the store (CatalogueData::ProductosSoloEn): their keys and descriptions, the first
// ten named and the rest counted; empty when there are none.
QString ProductosQueSeEliminan(const std::vector<std::pair<QString, QString>>& productos);

class TfmeMostrador : public QWidget {
public:
    enum class Panel { Arbol, Rejilla };
    // Rights, in the order the main window copies them (positions 80 to 93).
    enum Derecho {
        DetalleCategoria,
        NuevaCategoria,
        EliminaCategoria,
        DetalleProducto,
        NuevoProducto,
        EliminaProducto,
        ImportaInventario,
        Clasifica,
        CortaCategoria,
        CopiaCategoria,
        CortaProductos,
        CopiaProductos,
        MueveCategoria,
        MueveProducto,
        kDerechos
    };

    explicit TfmeMostrador(TdtmPrincipal& dtm, QWidget* parent = nullptr);
    ~TfmeMostrador() override;

    void IniciarMostrador(int tienda);
    void AsignaDerechos(const QList<bool>& derechos);
    void HabilitaAcciones();
    void HabilitaEdicion();
    void ModoSeleccion(bool activo);
    // The tree's "Alta..." and "Detalle...": the category dialog, then its save.
    void AltaDeCategoria();
    void DetalleDeCategoria();
    // The grid's "Detalle...": the product detail on the focused row.
    void DetalleDeProducto();
    // The grid's "Alta..." ("Nuevo producto..."): one product of the ERP, chosen in its
    // catalogue, put into the focused category and selected in the grid.
    void AltaDeProducto();
    // Replaces the ERP's catalogue window of AltaDeProducto (tests).
    void PonEligeProducto(EligeProductoVaro elige) { m_eligeProducto = std::move(elige); }
    // "Buscar...": the product search; its answer goes to ClaveEncontrada.
    void Buscar();
    // The search's answer: the product `clave` in category `categoria`.
    void ClaveEncontrada(const QString& clave, int categoria);
    // Reads the tree and the focused category's products again ("Restaurar").
    void Restaurar();
    // "Importar...": the product import into the focused category.
    void Importar();
    // "Clasificar...": the categorization, asked to re-categorize when the store was
    // categorized before (Tienda.ini's [CATEGORIZACION_TIPO] or an earlier reply) or
    // holds more than two categories.
    void ClasificarInventario();
    // Whether the store has been categorized (WM_CLASIFICACION_TERMINADA's reply).
    bool CategorizacionHecha() const { return m_categorizacionHecha; }

    QMenu* Menu() const { return m_menuEdicion; }
    QMenu* MenuIrA() const { return m_menuIrA; }
    QAction* AccionImportar() const { return m_actImportar; }
    QTreeView* Arbol() const { return m_arbol; }
    QTableView* Rejilla() const { return m_rejilla; }
    QToolBar* Barra() const { return m_barra; }
    const CategoryTreeModel& ModeloArbol() const { return *m_modeloArbol; }
    const ProductListModel& ModeloProductos() const { return *m_modeloProductos; }

    int CategoriaActual() const { return m_categoriaActual; }
    Panel PanelActivo() const { return m_panel; }
    void Enfoca(Panel panel);
    // Focuses category `clave` in the tree (and shows its products).
    bool SeleccionaCategoria(int clave);
    // Selects the product rows with these keys.
    void SeleccionaProductos(const QStringList& claves);

    // The clipboard work, as the buttons, menus and drags run it.
    void CortarProductos();
    void CopiarProductos();
    void PegarProductos(int destino, bool mover);
    void CancelarProductos();
    void CortarCategoria();
    void CopiarCategoria();
    void PegarCategoria(int destino);
    void CancelarCategoria();
    void Subir();
    void Bajar();
    void EliminarCategoria();
    void EliminarProductos();
    const QList<PendingProduct>& Pendientes() const { return m_pendientes; }
    int ModoProductos() const { return m_modoProductos; }
    int ModoCategoria() const { return m_modoCategoria; }

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    // The categorization dialog, with the inventory lock held; answers its result
    // (non-zero: a categorization was applied). It lives above this frame (its dialog
    // shows its result in a catalogue frame), so the main window's inventory module
    // opens it; a frame on its own says the window is not available.
    virtual int Clasificar(bool recategorizar);
    TdtmPrincipal& Principal() const { return m_dtm; }
    int Tienda() const { return m_tienda; }
    QList<bool> Derechos() const { return QList<bool>(m_derechos.begin(), m_derechos.end()); }

private:
    QAction* accion(const char* nombre, const QString& texto, const QString& pista,
                    const char* imagen = nullptr);
    void creaAcciones();
    void creaVista();
    void creaMenus();
    void cargaImagenes();
    std::unique_ptr<CatalogueData> datos();
    void leeTienda();
    // After an import or a categorization: the products flag, the tree and the
    // focused category read again.
    void releeInventario();
    void cargaArbol(int enfocar);
    void muestraCategoria(int categoria);
    void cambioDeCategoria();
    void actualiza();
    void marcaProductos();
    void mueve(bool arriba);
    void noDisponible();
    void menuArrastre(const QPoint& global, int destino);
    bool derecho(Derecho d) const { return !m_seleccion && m_derechos[d]; }
    bool esRaiz() const;
    QList<int> filasSeleccionadas() const;

    TdtmPrincipal& m_dtm;
    int m_tienda = -1;
    QString m_carpeta;  // the store folder (DIR_LOCAL)
    QString m_flete;
    bool m_categorizacionHecha = false;
    int m_ofertas = 0;
    bool m_hayProductos = false;  // a product other than the freight product
    std::array<bool, kDerechos> m_derechos{};
    bool m_seleccion = false;  // picker mode
    Panel m_panel = Panel::Arbol;
    Panel m_panelCorte = Panel::Arbol;  // the pane whose cut/copy the buttons run
    CategoryOrder m_orden = CategoryOrder::PorNombre;

    int m_categoriaActual = 0;
    int m_padreActual = 0;
    QList<PendingProduct> m_pendientes;
    int m_modoProductos = 0;  // 0 none, 1 copy, 2 cut
    int m_modoCategoria = 0;
    int m_categoriaOrigen = 0;
    QPoint m_inicioArrastre;
    Qt::MouseButton m_botonArrastre = Qt::NoButton;

    PictureCache m_imagenes;
    CategoryTreeModel* m_modeloArbol = nullptr;
    ProductListModel* m_modeloProductos = nullptr;
    QToolBar* m_barra = nullptr;
    QTreeView* m_arbol = nullptr;
    QTableView* m_rejilla = nullptr;
    QMenu* m_popup = nullptr;
    QMenu* m_popupArrastre = nullptr;
    QMenu* m_menuEdicion = nullptr;
    QMenu* m_menuIrA = nullptr;

    // Tree pane.
    QAction *m_actDetalleCat, *m_actCategoria, *m_actCortarCat, *m_actCopiarCat, *m_actPegar,
        *m_actPegarCategoria, *m_actEliminarCat, *m_actCancelar;
    // Product pane.
    QAction *m_actDetalleProd, *m_actProducto, *m_actCortarProd, *m_actCopiarProd,
        *m_actEliminarProd;
    // Frame.
    QAction *m_actImportar, *m_actClasificar, *m_actBuscar;
    // The buttons and items that follow the focused pane.
    QAction *m_btnDetalle, *m_btnNuevo, *m_btnCortar, *m_btnCopiar, *m_btnPegar, *m_btnEliminar,
        *m_btnSubir, *m_btnBajar, *m_btnRestaurar;
    QAction *m_itmMoverAqui, *m_itmCopiarAqui;
    int m_destinoArrastre = 0;
    EligeProductoVaro m_eligeProducto;
};

}  // namespace sa::storeadmin
