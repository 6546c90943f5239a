#pragma once
// TfrmProductoDetalle: the modal "Detalle de producto" window, opened from the product
// pane of the catalogue on one product of the focused category. The owner edits the
// product as the web store shows it (listing mode, long descriptions, weight, volume,
// quantities to sell, the StoreAdmin price in the product's currency, beside it the
// price in the store's currency), sees its pictures and manages its cross-selling
// (page "Productos y categorías cruzadas": groups, cross-sold products picked in the
// catalogue frame in picker mode, cross-sold categories picked in the category tree).
//
// Changes are held back (DetalleProductoData) until "&Aceptar" or "A&plicar" applies
// them in one transaction; "&Cancelar" or closing the window drops them. A failed
// apply shows what failed and leaves the window open with the changes still pending,
// "&Aceptar" included; when it failed because another station changed a field this
// window changed too, the product is shown again as that station left it, without
// this window's changes to it. After the first apply, later changes are written at once.
// The navigation buttons step through the pane's products, moving the pane's focus
// with them, when exactly one row is selected there.
//
// The pages "Imagen catálogo" and "Imagen detalle" each hold an image frame
// (TfmeImagen; 10240 and 51200 bytes before it warns). A page whose picture the owner
// changed (another file, a reduction) puts it into the store's Imagenes folder when
// the product's changes are kept (moving to another product, applying); its IMAGEN_x,
// PREDETERMINADO_x, ALTOIMG_x and ANCHOIMG_x then join the pending changes like the
// other fields. A picture that cannot be written is told and nothing is kept, so the
// window stays where it was. A page whose picture did not change writes nothing and
// leaves the row's picture fields as they are.

#include "catalogo/DetalleProductoData.h"
#include "imagenes/FmeMostradorImagen.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace sa::storeadmin {

class TdtmPrincipal;

// One node of the cross-selling tree.
struct TAgrupCruzados {
    enum Tipo { Agrupacion = 0, Producto = 1, Categoria = 2 };
    int grupo = 0;
    int categoria = 0;
    QString producto;  // the cross-sold product's key
    Tipo tipo = Agrupacion;
    bool libre = false;  // groups: no other product uses it
};

enum class Navega { Primero, Anterior, Siguiente, Ultimo };

// The product pane that opened the window.
struct NavegacionProductos {
    // The key of the row that way from the focused one; nothing when the pane has not
    // exactly one row selected or no row is that way.
    std::function<std::optional<QString>(Navega)> vecino;
    // Moves the pane's focus and selection to that row.
    std::function<void(Navega)> mueve;
};

class TfrmProductoDetalle : public QDialog {
public:
    static constexpr int kAyuda = 42;

    // `tienda`: the open store's number; `categoria`: the category the pane shows.
    TfrmProductoDetalle(TdtmPrincipal& dtm, int tienda, int categoria, QWidget* parent = nullptr);
    ~TfrmProductoDetalle() override;

    void PonNavegacion(NavegacionProductos navegacion) { m_navegacion = std::move(navegacion); }
    // Shows a product, keeping the changes made to the one shown before; false when
    // the product does not exist (said to the user) or those changes could not be kept.
    bool MuestraProducto(const QString& clave);
    const QString& Producto() const { return m_clave; }
    DetalleProductoData& Datos() { return *m_datos; }

    // The buttons.
    bool btnAceptarClick();  // true when applied (the window then closes)
    bool btnAplicarClick();
    void btnCancelarClick();
    // "&Cancelar", Esc and closing: the changes not applied are dropped.
    void reject() override;
    void Navegar(Navega hacia);
    void btnPreciosClick();
    // The cross-selling actions.
    void ListarArbol();
    void AgregarAgrupacion();
    void EditarAgrupacion();
    void EliminarNodo();
    void AgregarProductoCruzado();
    void AgregarCategoriaCruzada();

    // Controls, for the tests.
    QTabWidget* Paginas() const { return m_paginas; }
    QLineEdit* Precio() const { return m_precio; }
    QLineEdit* PrecioTienda() const { return m_precioTienda; }
    QDoubleSpinBox* Peso() const { return m_peso; }
    QComboBox* ModoListado() const { return m_modoListado; }
    QLabel* DescripcionModo() const { return m_descripcionModo; }
    QLineEdit* Descripcion1() const { return m_descripcion1; }
    QCheckBox* OmitirImagen() const { return m_omitirImagen; }
    QTreeWidget* Arbol() const { return m_arbol; }
    QLabel* Esquema() const { return m_descripcionEsquema; }
    QListWidget* OtrasCategorias() const { return m_otrasCategorias; }
    QLabel* TituloOtrasCategorias() const { return m_tituloOtras; }
    TfmeImagen* ImagenCatalogo() const { return m_fmeCatalogo; }
    TfmeImagen* ImagenDetalle() const { return m_fmeDetalle; }
    // The node's record (nothing for no node).
    static std::optional<TAgrupCruzados> Nodo(const QTreeWidgetItem* item);
    // Focuses the node of a group (its first node when `producto` is empty) or of a
    // cross-sold row.
    bool EnfocaNodo(int grupo, const QString& producto = {}, int categoria = 0);

protected:
    void keyPressEvent(QKeyEvent* evento) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void creaVista();
    QWidget* creaGenerales();
    TfmeImagen* creaImagen(qint64 limite);
    QWidget* creaCruzados();
    void leeTienda(int tienda);
    void muestra(const DatosProducto& d);
    DatosProducto formulario() const;
    bool guardaFormulario();
    // Writes the changed pictures into Imagenes and puts their fields into `d`; false
    // (said to the user) when one could not be written.
    bool asignaImagenes(DatosProducto& d);
    void muestraPrecios();
    void cmbModoListadoChange();
    void PageControl1Change();
    void ChangeNode();
    bool aplica();
    void muestraDeNuevo(const std::exception& e);
    bool VerificaCambioImagen();
    // True when a page holds another picture than the one shown with the product.
    bool imagenCambiada() const;
    int grupoDestino() const;
    void cambioHecho();
    void ayuda();

    TdtmPrincipal& m_dtm;
    int m_tienda;
    int m_categoria;
    std::unique_ptr<DetalleProductoData> m_datos;
    NavegacionProductos m_navegacion;
    QString m_clave;
    std::optional<DatosProducto> m_mostrado;
    std::optional<Moneda> m_monedaTienda;
    std::optional<Moneda> m_monedaProducto;
    QString m_carpetaImagenes;
    QString m_tiendaIni;
    std::optional<int> m_grupoReseleccionar;  // the group to focus after a rebuild

    QTabWidget* m_paginas = nullptr;
    QLabel *m_lblClave, *m_lblDescripcion, *m_lblLinea, *m_lblCategoria;
    QLineEdit* m_existencia = nullptr;
    QDoubleSpinBox *m_peso, *m_volumen, *m_minima, *m_maxima;
    QLabel *m_claveEsquema, *m_descripcionEsquema;
    QLineEdit *m_precio, *m_precioTienda;
    QLabel *m_monedaProductoDesc, *m_monedaTiendaDesc;
    QComboBox* m_modoListado = nullptr;
    QLabel* m_descripcionModo = nullptr;
    QLineEdit *m_descripcion1, *m_descripcion2;
    QCheckBox *m_verCruzados, *m_omitirImagen;
    QLabel* m_tituloOtras = nullptr;
    QListWidget* m_otrasCategorias = nullptr;
    TfmeImagen* m_fmeCatalogo = nullptr;
    TfmeImagen* m_fmeDetalle = nullptr;
    QTreeWidget* m_arbol = nullptr;
    QWidget* m_paginaCruzados = nullptr;
    QAction *m_actAgregarAgrupacion, *m_actAgregarProdCruz, *m_actAgregarCategCruz,
        *m_actEditarAgrupacion, *m_actEliminarNodo;
    tabledb::Currency m_precioValor;
};

}  // namespace sa::storeadmin
