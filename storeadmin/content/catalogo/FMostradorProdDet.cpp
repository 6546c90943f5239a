/*
 * Shows one product of a category at a time, collects the edits and hands them to
 * DetalleProductoData (m_datos). MuestraProducto first saves the form of the product on view
 * through guardaFormulario, which calls Graba, then reads and paints the next one. m_mostrado
 * holds the row as read: it is the base of the next save, and emptying it makes MuestraProducto
 * read again without saving. Aplica commits what Graba collected and reject discards it.
 * Cross-selling changes go to CruzadosData, are announced through cambioHecho, and the tree is
 * rebuilt from that data by ListarArbol.
 */
#include "catalogo/FMostradorProdDet.h"

#include "catalogo/FListaPrecios.h"
#include "catalogo/FMostradorCCruzadas.h"
#include "catalogo/FMostradorNvaCateg.h"
#include "catalogo/FMostradorProdCruz.h"
#include "imagenes/PictureFiles.h"
#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "principal/MPrincipal.h"
#include "settings/TiendaIni.h"
#include "tabledb/TableDb.h"
#include "ui/Help.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

namespace sa::storeadmin {

using tabledb::Currency;

namespace {

// The position in this array is the value stored in DatosProducto::listado: muestra selects by it
// and formulario saves the combo's index back. Changing the order would change the meaning of
// stored products, and a new entry also needs a text in kDescripcionesModo and wider 0 to 3
// checks.
const char* const kModos[] = {"Mostrar y vender", "Sólo mostrar (con precio)",
                              "Sólo mostrar (sin precio)", "No mostrar"};
// Runs parallel to kModos: entry i explains mode i, and cmbModoListadoChange reads it with the
// combo's index.
const char* const kDescripcionesModo[] = {
    "El producto es listado con su precio correspondiente y se encuentra disponible para el "
    "carrito de compras.",
    "El producto es listado con su precio correspondiente sin encontrarse disponible para el "
    "carrito de compras.",
    "El producto es listado sin su precio y no se encuentra disponible para el carrito de "
    "compras.",
    "El producto no será listado."};

// Item data role under which ListarArbol packs a tree node's identity and Nodo unpacks it.
constexpr int kRolNodo = Qt::UserRole + 1;
const QColor kAzul(Qt::blue);
const QColor kGris(Qt::gray);

QString u8(const char* texto) {
    return QString::fromUtf8(texto);
}

void muestraError(const std::exception& e) {
    ui::showError(ui::boxText(e));
}

// " #,##0.##;(#,##0.00)": up to two decimals, negatives between brackets.
QString formatoExistencia(double valor, int decimales) {
    // The English locale fixes the comma as thousands separator and the point as decimal mark,
    // whatever the station's settings are.
    const QLocale l(QLocale::English);
    QString numero = l.toString(std::abs(valor), 'f', decimales);
    // Only the short form of a non-negative value loses its trailing zeros: 12.5 gives " 12.5", 12
    // gives " 12" and 1234.5 gives " 1,234.5". With five decimals 12.5 stays " 12.50000".
    if (decimales == 2 && valor >= 0) {
        // The point stops this loop, so zeros of the whole part survive: "100.00" becomes "100."
        // here and "100" after the point is cut.
        while (numero.endsWith(u'0'))
            numero.chop(1);
        if (numero.endsWith(u'.'))
            numero.chop(1);
    }
    // The leading space stands where a negative has its bracket; -3.5 with two decimals gives
    // "(3.50)", zeros kept.
    return valor < 0 ? u'(' + l.toString(-valor, 'f', decimales) + u')' : u' ' + numero;
}

// A price typed with or without the symbol, thousands separators and brackets.
std::optional<Currency> leePrecio(const QString& texto, const QString& simbolo) {
    // The symbol goes first, then the brackets, then the commas: with "$" as symbol, "$
    // (1,234.50)" becomes "(1,234.50)", then "1,234.50" marked negative, then "1234.50", and the
    // result is -1234.50. An empty text counts as a default Currency, while one that
    // Currency::parse refuses gives nothing, so callers can keep the price they had.
    QString t = texto.trimmed();
    if (!simbolo.isEmpty() && t.startsWith(simbolo))
        t = t.mid(simbolo.size()).trimmed();
    bool negativo = false;
    if (t.startsWith(u'(') && t.endsWith(u')')) {
        negativo = true;
        t = t.mid(1, t.size() - 2);
    }
    t.remove(u',');
    t = t.trimmed();
    if (t.isEmpty())
        return Currency();
    const auto valor = Currency::parse(t);
    if (!valor)
        return std::nullopt;
    return negativo ? -*valor : *valor;
}

// Common number box for weight, volume and quantities. The box rounds to its five decimals, so
// value() hands back at most five. The decimals are set before the range because Qt rounds the
// limits to the decimals in force.
QDoubleSpinBox* numero(QWidget* padre, const char* nombre) {
    auto* caja = new QDoubleSpinBox(padre);
    caja->setObjectName(QString::fromLatin1(nombre));
    caja->setDecimals(5);
    caja->setRange(-1e12, 1e12);
    caja->setButtonSymbols(QAbstractSpinBox::NoButtons);
    caja->setGroupSeparatorShown(true);
    caja->setLocale(QLocale(QLocale::English));
    caja->setAlignment(Qt::AlignRight);
    // The size hint is that of the widest value of the range (13 digits and five
    // decimals): the boxes may be narrower than that, or the page would not fit.
    caja->setMinimumWidth(110);
    return caja;
}

}  // namespace

TfrmProductoDetalle::TfrmProductoDetalle(TdtmPrincipal& dtm, int tienda, int categoria,
                                         QWidget* parent)
    : QDialog(parent), m_dtm(dtm), m_tienda(tienda), m_categoria(categoria) {
    setObjectName(QStringLiteral("frmProductoDetalle"));
    setWindowTitle(QStringLiteral("Detalle de producto"));
    // The detail reads and writes through the open store database, so without one the constructor
    // throws and no dialog comes to exist; a caller has to be ready for sa::Error.
    tabledb::Database* db = dtm.BDStoreAdminTiendas();
    if (!db)
        throw sa::Error("the product detail needs an open store");
    // Order matters from here on: leeTienda looks up a currency through m_datos and writes into
    // the image frames and a label that creaVista makes.
    m_datos = std::make_unique<DetalleProductoData>(*db, categoria);
    creaVista();
    leeTienda(tienda);
}

TfrmProductoDetalle::~TfrmProductoDetalle() = default;

// --- the view --------------------------------------------------------------------------

void TfrmProductoDetalle::creaVista() {
    m_paginas = new QTabWidget(this);
    m_paginas->setObjectName(QStringLiteral("PageControl1"));
    m_paginas->addTab(creaGenerales(), QStringLiteral("Generales"));
    m_fmeCatalogo = creaImagen(TfmeImagen::kLimiteCatalogo);
    m_fmeCatalogo->setObjectName(QStringLiteral("fmeImagenCatalogo"));
    m_paginas->addTab(m_fmeCatalogo, u8("Imagen catálogo"));
    m_fmeDetalle = creaImagen(TfmeImagen::kLimiteDetalle);
    m_fmeDetalle->setObjectName(QStringLiteral("fmeImagenDetalle"));
    m_paginas->addTab(m_fmeDetalle, QStringLiteral("Imagen detalle"));
    m_paginaCruzados = creaCruzados();
    m_paginas->addTab(m_paginaCruzados, u8("Productos y categorías cruzadas"));
    // Connected after the last page is added. Adding the first page to an empty QTabWidget emits
    // currentChanged, and PageControl1Change would then use the tree and the actions before
    // creaCruzados had made them.
    connect(m_paginas, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });

    // Auto-default is off so that Enter in one of the edit boxes does not press one of these
    // buttons; in a QDialog a push button is otherwise a candidate for that.
    auto boton = [this](const QString& texto, const char* nombre) {
        auto* b = new QPushButton(texto, this);
        b->setObjectName(QString::fromLatin1(nombre));
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* primero = boton(QStringLiteral("|<"), "btnPrimero");
    QPushButton* anterior = boton(QStringLiteral("<"), "btnAnterior");
    QPushButton* siguiente = boton(QStringLiteral(">"), "btnSiguiente");
    QPushButton* ultimo = boton(QStringLiteral(">|"), "btnUltimo");
    primero->setToolTip(QStringLiteral("Primero"));
    anterior->setToolTip(QStringLiteral("Anterior"));
    siguiente->setToolTip(QStringLiteral("Siguiente"));
    ultimo->setToolTip(u8("Último"));
    connect(primero, &QPushButton::clicked, this, [this] { Navegar(Navega::Primero); });
    connect(anterior, &QPushButton::clicked, this, [this] { Navegar(Navega::Anterior); });
    connect(siguiente, &QPushButton::clicked, this, [this] { Navegar(Navega::Siguiente); });
    connect(ultimo, &QPushButton::clicked, this, [this] { Navegar(Navega::Ultimo); });
    QPushButton* aceptar = boton(QStringLiteral("&Aceptar"), "btnAceptar");
    QPushButton* cancelar = boton(QStringLiteral("&Cancelar"), "btnCancelar");
    QPushButton* aplicar = boton(QStringLiteral("A&plicar"), "btnAplicar");
    QPushButton* ayudaBoton = boton(QStringLiteral("A&yuda"), "btnAyuda");
    // Goes through btnAceptarClick instead of straight to accept(), so the window closes only
    // after the changes were applied.
    connect(aceptar, &QPushButton::clicked, this, [this] { btnAceptarClick(); });
    connect(cancelar, &QPushButton::clicked, this, [this] { btnCancelarClick(); });
    connect(aplicar, &QPushButton::clicked, this, [this] { btnAplicarClick(); });
    connect(ayudaBoton, &QPushButton::clicked, this, [this] { ayuda(); });

    auto* pie = new QHBoxLayout;
    for (QPushButton* b : {primero, anterior, siguiente, ultimo}) {
        b->setFixedWidth(32);
        pie->addWidget(b);
    }
    pie->addStretch(1);
    for (QPushButton* b : {aceptar, cancelar, aplicar, ayudaBoton})
        pie->addWidget(b);
    auto* capa = new QVBoxLayout(this);
    capa->addWidget(m_paginas, 1);
    capa->addLayout(pie);
    resize(760, 690);
}

// Builds the first page on a grid of four columns. The counter fila names the current row and is
// increased in the call that places the last widget of that row, so a widget inserted into a row
// must keep the increment at its end. The page is returned inside a scroll area, which lets the
// dialog be smaller than its content.
QWidget* TfrmProductoDetalle::creaGenerales() {
    auto* contenido = new QWidget;
    auto* capa = new QGridLayout(contenido);
    int fila = 0;
    auto etiqueta = [&](const QString& texto) { return new QLabel(texto, contenido); };
    auto dato = [&](const char* nombre) {
        auto* l = new QLabel(contenido);
        l->setObjectName(QString::fromLatin1(nombre));
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return l;
    };

    m_lblCategoria = dato("lblCategoria");
    capa->addWidget(m_lblCategoria, fila++, 0, 1, 4);
    capa->addWidget(etiqueta(QStringLiteral("Clave:")), fila, 0);
    m_lblClave = dato("lblClave");
    capa->addWidget(m_lblClave, fila, 1);
    capa->addWidget(etiqueta(u8("Línea")), fila, 2);
    m_lblLinea = dato("lblLinea");
    capa->addWidget(m_lblLinea, fila++, 3);
    capa->addWidget(etiqueta(u8("Descripción:")), fila, 0);
    m_lblDescripcion = dato("lblDescripcion");
    capa->addWidget(m_lblDescripcion, fila++, 1, 1, 3);

    capa->addWidget(etiqueta(QStringLiteral("Existencia")), fila, 0);
    m_existencia = new QLineEdit(contenido);
    m_existencia->setObjectName(QStringLiteral("edtExistencia"));
    m_existencia->setReadOnly(true);
    m_existencia->setAlignment(Qt::AlignRight);
    // The filter switches this box between two and five decimals as the focus enters and leaves;
    // the two price boxes are hooked in the same way, and eventFilter handles all three.
    m_existencia->installEventFilter(this);
    capa->addWidget(m_existencia, fila, 1);
    capa->addWidget(etiqueta(QStringLiteral("Peso")), fila, 2);
    m_peso = numero(contenido, "edtPeso");
    capa->addWidget(m_peso, fila++, 3);
    capa->addWidget(etiqueta(QStringLiteral("Volumen")), fila, 2);
    m_volumen = numero(contenido, "edtVolumen");
    capa->addWidget(m_volumen, fila++, 3);

    auto* cantidades = new QGroupBox(QStringLiteral("Cantidades a vender "), contenido);
    auto* capaCant = new QHBoxLayout(cantidades);
    m_minima = numero(cantidades, "edtMinima");
    m_maxima = numero(cantidades, "edtMaxima");
    capaCant->addWidget(new QLabel(u8("Mínima"), cantidades));
    capaCant->addWidget(m_minima);
    capaCant->addWidget(new QLabel(u8("Máxima"), cantidades));
    capaCant->addWidget(m_maxima);
    capa->addWidget(cantidades, fila, 0, 1, 2);

    auto* esquema = new QGroupBox(QStringLiteral("Esquema de Impuestos"), contenido);
    auto* capaEsq = new QHBoxLayout(esquema);
    capaEsq->addWidget(new QLabel(QStringLiteral("Clave"), esquema));
    // Created with the page as parent, but the group box's layout takes both labels over when they
    // are added to it.
    m_claveEsquema = dato("lblClaveEsquema");
    m_descripcionEsquema = dato("lblDescripcionEsquema");
    capaEsq->addWidget(m_claveEsquema);
    capaEsq->addWidget(m_descripcionEsquema, 1);
    capa->addWidget(esquema, fila++, 2, 1, 2);

    capa->addWidget(etiqueta(QStringLiteral("Mercalo en moneda del producto:")), fila, 0, 1, 2);
    m_precio = new QLineEdit(contenido);
    m_precio->setObjectName(QStringLiteral("edtPrecioVentas"));
    m_precio->setAlignment(Qt::AlignRight);
    m_precio->installEventFilter(this);
    // What is typed is the price as soon as it reads as one; the store price follows.
    connect(m_precio, &QLineEdit::textEdited, this, [this](const QString& texto) {
        // textEdited fires for typing only, not for setText, so the reformatting in muestraPrecios
        // and eventFilter does not come back here. A text that does not read as a price leaves
        // m_precioValor at its last good value; the box itself is not touched, so the owner can go
        // on typing.
        const auto v = leePrecio(texto, m_monedaProducto ? m_monedaProducto->simbolo : QString());
        if (!v || m_precio->isReadOnly())
            return;
        m_precioValor = *v;
        m_precioTienda->setText(
            FormatoPrecio(m_monedaTienda ? m_monedaTienda->simbolo : QString(),
                          PrecioEnMonedaTienda(m_precioValor, m_monedaProducto, m_monedaTienda)));
    });
    capa->addWidget(m_precio, fila, 2);
    m_monedaProductoDesc = dato("lblMonedaProducto");
    capa->addWidget(m_monedaProductoDesc, fila++, 3);
    capa->addWidget(etiqueta(QStringLiteral("Mercalo en moneda de la tienda virtual (Tradevo):")),
                    fila, 0, 1, 2);
    m_precioTienda = new QLineEdit(contenido);
    m_precioTienda->setObjectName(QStringLiteral("edtPrecioCalcVentas"));
    m_precioTienda->setReadOnly(true);
    m_precioTienda->setAlignment(Qt::AlignRight);
    m_precioTienda->installEventFilter(this);
    capa->addWidget(m_precioTienda, fila, 2);
    m_monedaTiendaDesc = dato("lblMonedaTienda");
    capa->addWidget(m_monedaTiendaDesc, fila++, 3);
    auto* precios = new QPushButton(QStringLiteral("&Lista de Precios"), contenido);
    precios->setObjectName(QStringLiteral("btnPrecios"));
    precios->setToolTip(QStringLiteral("Muestra el listado de precios del producto"));
    precios->setAutoDefault(false);
    connect(precios, &QPushButton::clicked, this, [this] { btnPreciosClick(); });
    capa->addWidget(precios, fila++, 2);

    auto* listado = new QGroupBox(QStringLiteral("Modo de listado"), contenido);
    auto* capaListado = new QHBoxLayout(listado);
    m_modoListado = new QComboBox(listado);
    m_modoListado->setObjectName(QStringLiteral("cmbModoListado"));
    // The entries are added, and the description label made, before the signal is connected:
    // adding the first entry already changes the current index, and cmbModoListadoChange writes
    // into that label.
    for (const char* m : kModos)
        m_modoListado->addItem(u8(m));
    m_descripcionModo = new QLabel(listado);
    m_descripcionModo->setWordWrap(true);
    m_descripcionModo->setFixedWidth(213);
    capaListado->addWidget(m_modoListado);
    capaListado->addWidget(m_descripcionModo, 1);
    connect(m_modoListado, &QComboBox::currentIndexChanged, this,
            [this] { cmbModoListadoChange(); });
    capa->addWidget(listado, fila++, 0, 1, 4);

    capa->addWidget(etiqueta(u8("Descripción 1")), fila, 0);
    m_descripcion1 = new QLineEdit(contenido);
    m_descripcion1->setObjectName(QStringLiteral("edtDescripLar1"));
    m_descripcion1->setMaxLength(255);
    capa->addWidget(m_descripcion1, fila++, 1, 1, 3);
    capa->addWidget(etiqueta(u8("Descripción 2")), fila, 0);
    m_descripcion2 = new QLineEdit(contenido);
    m_descripcion2->setObjectName(QStringLiteral("edtDescripLar2"));
    m_descripcion2->setMaxLength(255);
    capa->addWidget(m_descripcion2, fila++, 1, 1, 3);

    m_verCruzados = new QCheckBox(
        u8("Publicar en la tienda virtual los productos y categorías cruzadas"), contenido);
    m_verCruzados->setObjectName(QStringLiteral("chkVerPCruzados"));
    capa->addWidget(m_verCruzados, fila++, 0, 1, 4);
    m_omitirImagen = new QCheckBox(
        QStringLiteral("No desplegar la imagen de este producto en la tienda virtual"), contenido);
    m_omitirImagen->setObjectName(QStringLiteral("chkOmitirImagen"));
    capa->addWidget(m_omitirImagen, fila++, 0, 1, 4);

    m_tituloOtras = new QLabel(contenido);
    m_tituloOtras->setWordWrap(true);
    capa->addWidget(m_tituloOtras, fila++, 0, 1, 4);
    m_otrasCategorias = new QListWidget(contenido);
    m_otrasCategorias->setObjectName(QStringLiteral("lstCategorias"));
    m_otrasCategorias->setMaximumHeight(64);
    capa->addWidget(m_otrasCategorias, fila++, 0, 1, 4);
    capa->setRowStretch(fila, 1);

    auto* desplazable = new QScrollArea;
    desplazable->setWidgetResizable(true);
    desplazable->setFrameShape(QFrame::NoFrame);
    desplazable->setWidget(contenido);
    return desplazable;
}

// Makes a frame for one of the two picture pages; they differ in the size limit passed. It has no
// parent here, as addTab in creaVista gives it one.
TfmeImagen* TfrmProductoDetalle::creaImagen(qint64 limite) {
    auto* marco = new TfmeImagen;
    marco->ConfiguraImagen(limite, false);
    marco->SetContextoAyuda(kAyuda);
    return marco;
}

QWidget* TfrmProductoDetalle::creaCruzados() {
    auto* pagina = new QWidget;
    auto accion = [this](const QString& texto, const char* nombre, const QString& pista = {}) {
        auto* a = new QAction(texto, this);
        a->setObjectName(QString::fromLatin1(nombre));
        a->setStatusTip(pista);
        a->setToolTip(pista.isEmpty() ? QString(texto).remove(u'&') : pista);
        return a;
    };
    // The actions belong to the dialog and are shared by the buttons, the menu of "Agregar..." and
    // the tree's pop-up menu. PageControl1Change and ChangeNode therefore enable or disable an
    // action once and those places follow.
    m_actAgregarAgrupacion = accion(u8("Agrupación"), "actAgregarAgrupacion",
                                    u8("Agregar un grupo de productos y categorías cruzadas"));
    m_actAgregarProdCruz = accion(QStringLiteral("Producto cruzado"), "actAgregarProdCruz");
    m_actAgregarCategCruz = accion(u8("Categoría cruzada"), "actAgregarCategCruz");
    m_actEditarAgrupacion = accion(QStringLiteral("&Editar"), "actEditarAgrupacion",
                                   QStringLiteral("Modificar la subcategoría seleccionada"));
    m_actEditarAgrupacion->setShortcut(QKeySequence(Qt::Key_F2));
    m_actEliminarNodo = accion(QStringLiteral("Elimi&nar"), "actEliminarNodo",
                               u8("Eliminar un grupo de productos y categorías cruzadas"));
    m_actEliminarNodo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    for (QAction* a : {m_actEditarAgrupacion, m_actEliminarNodo}) {
        // F2 and Ctrl+Delete should work only while the focus is inside this page. That context
        // needs the actions attached to the page widget, hence addAction.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        pagina->addAction(a);
    }
    connect(m_actAgregarAgrupacion, &QAction::triggered, this, [this] { AgregarAgrupacion(); });
    connect(m_actAgregarProdCruz, &QAction::triggered, this, [this] { AgregarProductoCruzado(); });
    connect(m_actAgregarCategCruz, &QAction::triggered, this,
            [this] { AgregarCategoriaCruzada(); });
    connect(m_actEditarAgrupacion, &QAction::triggered, this, [this] { EditarAgrupacion(); });
    connect(m_actEliminarNodo, &QAction::triggered, this, [this] { EliminarNodo(); });

    auto* menuAgregar = new QMenu(this);
    menuAgregar->addActions({m_actAgregarAgrupacion, m_actAgregarProdCruz, m_actAgregarCategCruz});
    auto* agregar = new QPushButton(QStringLiteral("Agregar..."), pagina);
    agregar->setObjectName(QStringLiteral("btnAgregar"));
    agregar->setAutoDefault(false);
    connect(agregar, &QPushButton::clicked, this, [agregar, menuAgregar] {
        menuAgregar->popup(agregar->mapToGlobal(QPoint(0, agregar->height())));
    });
    auto* editar = new QPushButton(pagina);
    editar->setObjectName(QStringLiteral("btnEditar"));
    auto* eliminar = new QPushButton(pagina);
    eliminar->setObjectName(QStringLiteral("btnEliminar"));
    // Plain push buttons do not follow a QAction by themselves: the click is passed on to the
    // action, and its changed signal copies the enabled state back to the button.
    for (auto [b, a] : {std::pair{editar, m_actEditarAgrupacion}, {eliminar, m_actEliminarNodo}}) {
        b->setAutoDefault(false);
        b->setText(a->text());
        b->setToolTip(a->toolTip());
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        // The names of a structured binding are copied into new captures, because capturing them
        // directly is not allowed before C++20.
        connect(a, &QAction::changed, b, [b = b, a = a] { b->setEnabled(a->isEnabled()); });
    }

    m_arbol = new QTreeWidget(pagina);
    m_arbol->setObjectName(QStringLiteral("dxTreeList1"));
    m_arbol->setColumnCount(3);
    m_arbol->setHeaderLabels(
        {u8("Productos y categorías cruzados según la agrupación a la que pertenecen"), QString(),
         QString()});
    m_arbol->header()->setStretchLastSection(false);
    m_arbol->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // The category and key columns have no caption: as wide as their values, so the
    // first column's long caption is not cut.
    m_arbol->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_arbol->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    m_arbol->setSelectionMode(QAbstractItemView::SingleSelection);
    m_arbol->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* popup = new QMenu(this);
    QMenu* popupAgregar = popup->addMenu(QStringLiteral("Agregar"));
    popupAgregar->addActions({m_actAgregarAgrupacion, m_actAgregarProdCruz, m_actAgregarCategCruz});
    popup->addAction(m_actEditarAgrupacion);
    // A separate action gives the pop-up menu its own caption. It passes the trigger on to
    // m_actEliminarNodo and has to copy its enabled state, or the entry would stay active on nodes
    // that cannot be deleted.
    QAction* itemEliminar = popup->addAction(QStringLiteral("Eliminar"));
    connect(itemEliminar, &QAction::triggered, m_actEliminarNodo, &QAction::trigger);
    connect(m_actEliminarNodo, &QAction::changed, itemEliminar,
            [this, itemEliminar] { itemEliminar->setEnabled(m_actEliminarNodo->isEnabled()); });
    connect(m_arbol, &QWidget::customContextMenuRequested, this,
            [this, popup](const QPoint& p) { popup->popup(m_arbol->viewport()->mapToGlobal(p)); });
    // Moving through the tree re-evaluates the edit and delete actions. ListarArbol blocks this
    // signal while it rebuilds and calls ChangeNode itself.
    connect(m_arbol, &QTreeWidget::currentItemChanged, this, [this] { ChangeNode(); });

    auto* botones = new QHBoxLayout;
    botones->addWidget(agregar);
    botones->addWidget(editar);
    botones->addWidget(eliminar);
    botones->addStretch(1);
    auto* capa = new QVBoxLayout(pagina);
    capa->addLayout(botones);
    capa->addWidget(m_arbol, 1);
    return pagina;
}

// Works out what depends on the store and not on the product: its currency, the picture folder and
// the path of its ini file. Runs once, from the constructor, so a change of the store's currency
// is not seen by an open detail.
void TfrmProductoDetalle::leeTienda(int tienda) {
    QString moneda;
    QString carpeta;
    try {
        if (m_dtm.BuscaTienda(tienda)) {
            tabledb::Table& t = m_dtm.tblTienda();
            moneda = t.field(QStringLiteral("CVE_MONEDA")).asString();
            carpeta = t.field(QStringLiteral("DIR_LOCAL")).asString();
        }
    } catch (const std::exception&) {
        // Without the registry row the store price shows 0 and the price list has
        // no Tienda.ini to read the price choice from.
    }
    // Two folders are in play. The pictures are looked for beneath the open database's folder; the
    // ini file comes from DIR_LOCAL of the registry row, and from the database's folder only when
    // that field is empty or the row could not be read.
    const QString base = m_dtm.BDStoreAdminTiendas()->folder();
    m_carpetaImagenes = QDir(base).filePath(QString::fromLatin1(kCarpetaImagenes));
    const QString carpetaTienda = carpeta.isEmpty() ? base : carpeta;
    m_tiendaIni = TiendaIni(carpetaTienda).path();
    for (TfmeImagen* marco : {m_fmeCatalogo, m_fmeDetalle})
        marco->SetCarpetas(m_carpetaImagenes, carpetaTienda);
    // Without a currency key m_monedaTienda stays empty, and the code that shows prices then uses
    // an empty symbol for the store.
    if (!moneda.isEmpty())
        m_monedaTienda = m_datos->LeeMoneda(moneda);
    m_monedaTiendaDesc->setText(m_monedaTienda ? m_monedaTienda->descripcion : QString());
}

// --- showing a product -----------------------------------------------------------------

bool TfrmProductoDetalle::MuestraProducto(const QString& clave) {
    // Leaving a product saves its form first; when that is refused the move is cancelled and the
    // current product stays on view. aplica and muestraDeNuevo empty m_mostrado beforehand to skip
    // this step.
    if (m_mostrado && !guardaFormulario())
        return false;
    std::optional<DatosProducto> d;
    try {
        // Read before any member changes, so a failed read or an unknown key leaves the former
        // product, its key and its form as they were.
        d = m_datos->LeeProducto(clave);
    } catch (const std::exception& e) {
        muestraError(e);
        return false;
    }
    if (!d) {
        ui::showError(QStringLiteral("No se encontró el producto."));
        return false;
    }
    m_clave = d->clave;
    // The row as read becomes the base for formulario, so the fields that have no control in the
    // dialog are saved back with their own values.
    m_mostrado = d;
    // A group to select again belongs to the former product's last change and must not steer the
    // new product's tree.
    m_grupoReseleccionar.reset();
    try {
        m_lblCategoria->setText(m_datos->NombreCategoria(m_categoria).value_or(QString()));
        // The currency and the read-only state of the price have to be known before muestra, which
        // formats the price with the one and picks the box's background by the other. An error in
        // this block is told, and the product is still shown with whatever was read.
        m_monedaProducto = m_datos->LeeMoneda(d->moneda);
        m_descripcionEsquema->setText(m_datos->DescripcionEsquema(d->esquema).value_or(QString()));
        m_otrasCategorias->clear();
        m_otrasCategorias->addItems(m_datos->OtrasCategorias(m_clave));
        m_precio->setReadOnly(m_datos->AutoPrecio());
    } catch (const std::exception& e) {
        muestraError(e);
    }
    m_tituloOtras->setText(QStringLiteral("El producto ") + m_clave +
                           u8(" también se encuentra incluido en las categorías"));
    muestra(*d);
    ListarArbol();
    // Sets the actions for the page in front, since the product may change while any of the pages
    // is open.
    PageControl1Change();
    return true;
}

void TfrmProductoDetalle::muestra(const DatosProducto& d) {
    m_lblClave->setText(d.clave);
    m_lblDescripcion->setText(d.descripcion);
    m_lblLinea->setText(d.linea);
    m_claveEsquema->setText(d.esquema);
    m_peso->setValue(d.peso);
    m_volumen->setValue(d.volumen);
    m_minima->setValue(d.cantidadMinima);
    m_maxima->setValue(d.cantidadMaxima);
    // The exact price lives in m_precioValor; the box holds only a formatted copy, with two
    // decimals when it has no focus. Saving and converting use the member, so the rounding on
    // screen does not reach the data.
    m_precioValor = d.precio;
    // The combo has entries 0 to 3; a stored mode outside them, such as 7, is shown as entry 0.
    m_modoListado->setCurrentIndex(d.listado >= 0 && d.listado < 4 ? d.listado : 0);
    // Called by hand because the combo signals only a change of index: for a first product with
    // mode 0 the index is already 0 and the description would stay empty.
    cmbModoListadoChange();
    m_descripcion1->setText(d.descripcion1);
    m_descripcion2->setText(d.descripcion2);
    m_verCruzados->setChecked(d.verCruzados);
    m_omitirImagen->setChecked(d.omitirImagen);
    m_monedaProductoDesc->setText(m_monedaProducto ? m_monedaProducto->descripcion : QString());
    m_fmeCatalogo->MuestraImagen(d.imagenCatalogo);
    m_fmeDetalle->MuestraImagen(d.imagenDetalle);
    m_existencia->setText(formatoExistencia(d.existencia, m_existencia->hasFocus() ? 5 : 2));
    // The StoreAdmin price is typed only when it is not worked out; a read-only box
    // is drawn like the labels.
    m_precio->setBackgroundRole(m_precio->isReadOnly() ? QPalette::Window : QPalette::Base);
    muestraPrecios();
}

// Repaints both price boxes from m_precioValor. The store price is calculated from it each time
// and not kept anywhere. A box that has the focus gets five decimals, matching what eventFilter
// does on entering it.
void TfrmProductoDetalle::muestraPrecios() {
    const QString simbolo = m_monedaProducto ? m_monedaProducto->simbolo : QString();
    const QString simboloTienda = m_monedaTienda ? m_monedaTienda->simbolo : QString();
    m_precio->setText(FormatoPrecio(simbolo, m_precioValor, m_precio->hasFocus() ? 5 : 2));
    m_precioTienda->setText(FormatoPrecio(
        simboloTienda, PrecioEnMonedaTienda(m_precioValor, m_monedaProducto, m_monedaTienda),
        m_precioTienda->hasFocus() ? 5 : 2));
}

bool TfrmProductoDetalle::imagenCambiada() const {
    return m_fmeCatalogo->ImagenCambiada() || m_fmeDetalle->ImagenCambiada();
}

// Starts from a copy of the row as read and lays the controls' values over it. It dereferences
// m_mostrado, so a product must be on view; guardaFormulario checks that first. The picture fields
// are left alone here and filled by asignaImagenes.
DatosProducto TfrmProductoDetalle::formulario() const {
    DatosProducto d = *m_mostrado;
    d.peso = m_peso->value();
    d.volumen = m_volumen->value();
    d.cantidadMinima = m_minima->value();
    d.cantidadMaxima = m_maxima->value();
    // A worked-out price is not the owner's to change: with a read-only box the price stays the
    // one that was read.
    if (!m_precio->isReadOnly())
        d.precio = m_precioValor;
    d.listado = m_modoListado->currentIndex();
    d.descripcion1 = m_descripcion1->text();
    d.descripcion2 = m_descripcion2->text();
    d.verCruzados = m_verCruzados->isChecked();
    d.omitirImagen = m_omitirImagen->isChecked();
    return d;
}

bool TfrmProductoDetalle::asignaImagenes(DatosProducto& d) {
    // Ties a frame to its four fields in `d`. The members are references, so the loop below writes
    // straight into the caller's record for either page.
    struct Pagina {
        TfmeImagen* marco;
        QString& imagen;
        bool& predeterminado;
        int& alto;
        int& ancho;
    };
    for (const Pagina& p : {Pagina{m_fmeCatalogo, d.imagenCatalogo, d.predeterminadoCatalogo,
                                   d.altoCatalogo, d.anchoCatalogo},
                            Pagina{m_fmeDetalle, d.imagenDetalle, d.predeterminadoDetalle,
                                   d.altoDetalle, d.anchoDetalle}}) {
        // An untouched page keeps the row's fields: showing a product never rewrites
        // its pictures nor turns an empty one into the default picture.
        if (!p.marco->ImagenCambiada())
            continue;
        ImageFields f;
        try {
            f = p.marco->AsignaCampos();
        } catch (const std::exception& e) {
            ui::showError(ui::boxText(e, QString::fromUtf8(kFormatoImagenNoValido)));
            // The fields of a page handled earlier may already be in `d`. That does no harm to the
            // product's data, as guardaFormulario drops its local record on false.
            return false;
        }
        p.imagen = f.imagen;
        p.predeterminado = f.predeterminado;
        p.alto = f.alto;
        p.ancho = f.ancho;
        // One flag serves both pictures, so it is accumulated: once a page wrote its file, an
        // unchanged or unwritten second page does not clear it.
        d.imagenReescrita = d.imagenReescrita || p.marco->ArchivoEscrito();
    }
    return true;
}

// Hands the form to m_datos, to be committed by a later Aplica. True means the caller may go on,
// which includes having no product on view; false means that the error was told and the product
// must stay.
bool TfrmProductoDetalle::guardaFormulario() {
    if (!m_mostrado)
        return true;
    DatosProducto d = formulario();
    // The pictures first: when one cannot be written nothing of this product is kept.
    if (!asignaImagenes(d))
        return false;
    try {
        m_datos->Graba(d);
    } catch (const std::exception& e) {
        muestraError(e);
        // Comes after the message, so the owner reads why before the form changes to the row's
        // present values.
        muestraDeNuevo(e);
        return false;
    }
    return true;
}

void TfrmProductoDetalle::muestraDeNuevo(const std::exception& e) {
    // A product refused because another station changed it is shown as it is now; its
    // changes in this window were dropped with the refusal.
    const auto* modificado = dynamic_cast<const ProductoModificado*>(&e);
    // The key in the exception is compared without trailing spaces on this side: "A10  " is
    // compared as "A10". Aplica may refuse a product visited earlier in this window; the one on
    // view then does not match and keeps its form.
    QString mostrado = m_clave;
    while (mostrado.endsWith(u' '))
        mostrado.chop(1);
    if (!modificado || !m_mostrado || modificado->Clave() != mostrado)
        return;
    const QString clave = m_clave;
    // Emptied so that MuestraProducto does not save the outdated form, which was refused a moment
    // ago. If the new read fails, m_mostrado stays empty and guardaFormulario has nothing to save.
    m_mostrado.reset();
    MuestraProducto(clave);
}

void TfrmProductoDetalle::cmbModoListadoChange() {
    const int i = m_modoListado->currentIndex();
    m_descripcionModo->setText(i >= 0 && i < 4 ? u8(kDescripcionesModo[i]) : QString());
}

bool TfrmProductoDetalle::eventFilter(QObject* objeto, QEvent* evento) {
    // The direction of the event decides the format, so the texts are set from it and not from
    // hasFocus(). The event is passed on at the end in every case, because the boxes still need it
    // to handle their cursor and selection.
    const bool entra = evento->type() == QEvent::FocusIn;
    const bool sale = evento->type() == QEvent::FocusOut;
    if ((entra || sale) && objeto == m_existencia && m_mostrado)
        m_existencia->setText(formatoExistencia(m_mostrado->existencia, entra ? 5 : 2));
    if ((entra || sale) && (objeto == m_precio || objeto == m_precioTienda)) {
        if (sale && objeto == m_precio && !m_precio->isReadOnly()) {
            // On leaving the price box its text is read a last time. When it does not read as a
            // price, m_precioValor keeps its value and the box is rewritten from it, so the
            // unreadable text disappears.
            const auto v = leePrecio(m_precio->text(),
                                     m_monedaProducto ? m_monedaProducto->simbolo : QString());
            if (v)
                m_precioValor = *v;
        }
        // Five decimals while a box has the focus, two otherwise.
        const QString simbolo = m_monedaProducto ? m_monedaProducto->simbolo : QString();
        const QString simboloTienda = m_monedaTienda ? m_monedaTienda->simbolo : QString();
        if (objeto == m_precio)
            m_precio->setText(FormatoPrecio(simbolo, m_precioValor, entra ? 5 : 2));
        // Refreshed also when only the product price gained or lost the focus, as its value may
        // just have changed. It has five decimals only while it is itself being entered.
        m_precioTienda->setText(FormatoPrecio(
            simboloTienda, PrecioEnMonedaTienda(m_precioValor, m_monedaProducto, m_monedaTienda),
            entra && objeto == m_precioTienda ? 5 : 2));
    }
    return QDialog::eventFilter(objeto, evento);
}

// --- buttons ---------------------------------------------------------------------------

bool TfrmProductoDetalle::aplica() {
    if (!guardaFormulario())
        return false;
    try {
        m_datos->Aplica();
    } catch (const std::exception& e) {
        // The window stays open with the changes still pending, whichever button.
        muestraError(e);
        muestraDeNuevo(e);
        return false;
    }
    // Shown again as stored now.
    if (m_mostrado) {
        const QString clave = m_clave;
        // Emptying m_mostrado makes MuestraProducto read the row without saving the form once
        // more. The fresh row becomes the base for the next edits, and loading the pictures again
        // starts their change tracking from what is stored.
        m_mostrado.reset();
        MuestraProducto(clave);
    }
    return true;
}

bool TfrmProductoDetalle::btnAceptarClick() {
    // The result tells a caller whether the window closed; a failed apply leaves it open, its
    // error already shown.
    if (!aplica())
        return false;
    accept();
    return true;
}

bool TfrmProductoDetalle::btnAplicarClick() {
    return aplica();
}

void TfrmProductoDetalle::btnCancelarClick() {
    reject();
}

void TfrmProductoDetalle::reject() {
    // "&Cancelar", Esc and closing the window drop what was not applied.
    m_datos->Descarta();
    QDialog::reject();
}

void TfrmProductoDetalle::keyPressEvent(QKeyEvent* evento) {
    if (evento->key() == Qt::Key_F1) {
        ayuda();
        return;
    }
    // The other keys must reach QDialog, which turns Esc into reject() and so into the discard of
    // pending changes.
    QDialog::keyPressEvent(evento);
}

void TfrmProductoDetalle::ayuda() {
    // The section of the help is chosen by the object name of the focused widget, so renaming one
    // of these buttons breaks its link. F1 leaves the focus where it is; for widgets not named
    // here the anchor stays empty.
    const QWidget* activo = QApplication::focusWidget();
    const QString nombre = activo ? activo->objectName() : QString();
    QString ancla;
    if (nombre == QStringLiteral("btnReducir"))
        ancla = QStringLiteral("Boton_Reducir");
    else if (nombre == QStringLiteral("btnAgregar"))
        ancla = QStringLiteral("Boton_agregar");
    ui::showWindowHelp(kAyuda, ancla);
}

// Tells Navegar whether it may move on. The result is false only when the owner answers "Yes" and
// the apply then fails; with no product, no changed picture or "No" it is true.
bool TfrmProductoDetalle::VerificaCambioImagen() {
    // A page whose picture the owner changed since the product was shown: asked
    // whether to apply now. "No" keeps the change pending; it is written on moving.
    if (!m_mostrado || !imagenCambiada())
        return true;
    if (ui::ask(u8("La imagen ha cambiado. ¿Desea guardar los cambios?")) == ui::Answer::Yes)
        return aplica();
    return true;
}

void TfrmProductoDetalle::Navegar(Navega hacia) {
    if (!VerificaCambioImagen())
        return;
    // The caller supplies both functions: vecino names the product in the wanted direction and
    // mueve shifts the caller's own position. A detail opened without vecino simply stays where it
    // is, as it does when vecino has no product to give.
    if (!m_navegacion.vecino)
        return;
    const std::optional<QString> clave = m_navegacion.vecino(hacia);
    if (!clave)
        return;
    // The caller's position moves only after the product is really on view. If the save or the
    // read fails, list and detail still point to the same product.
    if (MuestraProducto(*clave) && m_navegacion.mueve)
        m_navegacion.mueve(hacia);
}

void TfrmProductoDetalle::btnPreciosClick() {
    if (!m_mostrado)
        return;
    DatosListaPrecios datos;
    const QString monedaTienda = m_monedaTienda ? m_monedaTienda->clave : QString();
    // Conversion is needed when the two currency keys differ once their padding is removed, so "1
    // " and "1" count as equal. With an unknown store currency its key is empty, and any product
    // with a currency is then marked for conversion.
    datos.conversion = m_mostrado->moneda.trimmed() != monedaTienda.trimmed();
    // The rates and symbols are copied only for currencies that were found; for a missing one the
    // list gets the defaults of DatosListaPrecios.
    if (m_monedaProducto) {
        datos.tasaProducto = m_monedaProducto->tasa;
        datos.simboloProducto = m_monedaProducto->simbolo;
        datos.fechaTipoCambio = m_monedaProducto->fecha;
    }
    if (m_monedaTienda) {
        datos.tasaTienda = m_monedaTienda->tasa;
        datos.simboloTienda = m_monedaTienda->simbolo;
    }
    datos.producto = m_clave;
    datos.tiendaIni = m_tiendaIni;
    try {
        // Built inside the try because the list reads from the database; an error in making or
        // running it is told, and the detail remains open.
        TListaPrecios lista(*m_dtm.BDStoreAdminTiendas(), datos, this);
        lista.exec();
    } catch (const std::exception& e) {
        muestraError(e);
    }
}

// --- cross-selling ---------------------------------------------------------------------

std::optional<TAgrupCruzados> TfrmProductoDetalle::Nodo(const QTreeWidgetItem* item) {
    if (!item)
        return std::nullopt;
    const QVariant v = item->data(0, kRolNodo);
    if (!v.isValid())
        return std::nullopt;
    // The positions must match the list packed by the lambda in ListarArbol: group, category,
    // product, kind, free. For example 4, 0, "", Agrupacion, true is group 4, used by no other
    // product. An item that carries no such data gives nothing.
    const QVariantList l = v.toList();
    TAgrupCruzados n;
    n.grupo = l.value(0).toInt();
    n.categoria = l.value(1).toInt();
    n.producto = l.value(2).toString();
    n.tipo = static_cast<TAgrupCruzados::Tipo>(l.value(3).toInt());
    n.libre = l.value(4).toBool();
    return n;
}

void TfrmProductoDetalle::ListarArbol() {
    // The blocker lasts to the end of the function. Without it clear() and setCurrentItem would
    // call ChangeNode on a half-built tree; the call at the end sets the actions once instead.
    const QSignalBlocker bloqueo(m_arbol);
    m_arbol->clear();
    if (m_clave.isEmpty())
        return;
    auto nodo = [](QTreeWidgetItem* item, const TAgrupCruzados& n) {
        item->setData(
            0, kRolNodo,
            QVariantList{n.grupo, n.categoria, n.producto, static_cast<int>(n.tipo), n.libre});
    };
    auto enlace = [](QTreeWidgetItem* item) {
        for (int c = 0; c < 3; ++c) {
            QFont f = item->font(c);
            f.setUnderline(true);
            item->setFont(c, f);
            item->setForeground(c, kAzul);
        }
    };
    QTreeWidgetItem* reseleccion = nullptr;
    try {
        CruzadosData& cruzados = m_datos->Cruzados();
        // The product's crossings are read once and filtered again for each group below, so the
        // tree has two levels: groups, and beneath them the crossed products and categories.
        const std::vector<Cruce> cruces = cruzados.Cruces(m_clave);
        tabledb::Database& db = *m_dtm.BDStoreAdminTiendas();
        for (const Agrupacion& g : cruzados.Agrupaciones()) {
            // Groups are common to the whole store, so all of them are listed, also those in which
            // this product has nothing. The last value packed says that no other product uses the
            // group, which EliminarNodo needs before it removes the group itself.
            auto* item = new QTreeWidgetItem(m_arbol, {g.descripcion});
            nodo(item, {g.clave, 0, QString(), TAgrupCruzados::Agrupacion,
                        !cruzados.UsadaPorOtros(g.clave, m_clave)});
            for (const Cruce& c : cruces) {
                if (c.grupo != g.clave)
                    continue;
                const auto categoria = m_datos->NombreCategoria(c.categoria);
                if (!categoria)
                    continue;  // a category removed since: the row is passed over
                if (c.tipo == Cruce::Producto) {
                    tabledb::Query q(db, QStringLiteral("SELECT DESCRIP_CORT FROM PRODUCTOS "
                                                        "WHERE CVE_PRODUCTO = ?"));
                    q.bind(1, c.cruzado);
                    q.open();
                    // A crossed product whose row is gone from PRODUCTOS is left out of the tree,
                    // like a removed category.
                    if (!q.first())
                        continue;
                    auto* hijo =
                        new QTreeWidgetItem(item, {q.field(0).asString(), *categoria, c.cruzado});
                    nodo(hijo, {g.clave, c.categoria, c.cruzado, TAgrupCruzados::Producto, false});
                    enlace(hijo);
                } else {
                    // The detail's own category is never shown among the cross-sold.
                    if (c.categoria == m_categoria)
                        continue;
                    auto* hijo = new QTreeWidgetItem(item, {*categoria});
                    nodo(hijo, {g.clave, c.categoria, QString(), TAgrupCruzados::Categoria, false});
                    enlace(hijo);
                }
            }
            QFont f = item->font(0);
            // The style follows the children actually shown, not the stored crossings: a group
            // whose rows were all passed over looks empty, grey and without bold.
            f.setBold(item->childCount() > 0);
            item->setFont(0, f);
            if (item->childCount() == 0)
                item->setForeground(0, kGris);
            item->setExpanded(item->childCount() > 0);
            // The wanted group is optional; when none is set the comparison is false for every
            // key, including 0, and the first group is selected below.
            if (g.clave == m_grupoReseleccionar)
                reseleccion = item;
        }
    } catch (const std::exception& e) {
        muestraError(e);
    }
    if (!reseleccion)
        reseleccion = m_arbol->topLevelItem(0);
    // Good for one rebuild only; the next change sets its own group.
    m_grupoReseleccionar.reset();
    if (reseleccion)
        m_arbol->setCurrentItem(reseleccion);
    ChangeNode();
}

// Selects a group when the product is empty and the category 0, a crossed category when only the
// product is empty, and a crossed product when both are given. The product key is compared
// exactly, so it has to be passed as stored in the node. False means no such node, and the
// selection is then unchanged.
bool TfrmProductoDetalle::EnfocaNodo(int grupo, const QString& producto, int categoria) {
    for (int i = 0; i < m_arbol->topLevelItemCount(); ++i) {
        QTreeWidgetItem* g = m_arbol->topLevelItem(i);
        if (Nodo(g)->grupo != grupo)
            continue;
        if (producto.isEmpty() && categoria == 0) {
            m_arbol->setCurrentItem(g);
            return true;
        }
        for (int j = 0; j < g->childCount(); ++j) {
            const auto n = Nodo(g->child(j));
            if (n->categoria == categoria && n->producto == producto) {
                m_arbol->setCurrentItem(g->child(j));
                return true;
            }
        }
    }
    return false;
}

void TfrmProductoDetalle::PageControl1Change() {
    // The adding actions work only while the cross-selling page is in front; ChangeNode then
    // decides on editing and deleting, which also depend on the selected node.
    const bool activa = m_paginas->currentWidget() == m_paginaCruzados;
    for (QAction* a : {m_actAgregarAgrupacion, m_actAgregarProdCruz, m_actAgregarCategCruz})
        a->setEnabled(activa);
    ChangeNode();
}

void TfrmProductoDetalle::ChangeNode() {
    const bool activa = m_paginas->currentWidget() == m_paginaCruzados;
    const auto n = Nodo(m_arbol->currentItem());
    if (!n || !activa) {
        m_actEditarAgrupacion->setEnabled(false);
        m_actEliminarNodo->setEnabled(false);
        return;
    }
    if (n->tipo == TAgrupCruzados::Agrupacion) {
        m_actEditarAgrupacion->setEnabled(true);
        // A group can be deleted when there is something to remove: children of this product, or
        // the group itself if no other product uses it. An empty group used elsewhere offers
        // neither.
        m_actEliminarNodo->setEnabled(m_arbol->currentItem()->childCount() > 0 || n->libre);
    } else {
        m_actEditarAgrupacion->setEnabled(false);
        m_actEliminarNodo->setEnabled(true);
    }
}

int TfrmProductoDetalle::grupoDestino() const {
    const auto n = Nodo(m_arbol->currentItem());
    // A child node adds to its parent's group; with nothing focused, group 0.
    return n ? n->grupo : 0;
}

// Reports a cross-selling change to m_datos, which writes it at once in immediate mode. An error
// is told here and not passed on, so the callers still rebuild the tree and show what the data
// holds by then.
void TfrmProductoDetalle::cambioHecho() {
    try {
        m_datos->CambioHecho();
    } catch (const std::exception& e) {
        muestraError(e);
    }
}

void TfrmProductoDetalle::AgregarAgrupacion() {
    TfrmMostradorNuevaCategoria dialogo(TfrmMostradorNuevaCategoria::NuevaAgrupacion,
                                        m_dtm.BDStoreAdminTiendas()->folder(), this);
    dialogo.setWindowTitle(u8("Nueva agrupación"));
    dialogo.Nombre()->setText(u8("Agrupación"));
    if (dialogo.exec() != QDialog::Accepted)
        return;
    // The key returned may be provisional: a group not yet stored has a negative one. It is good
    // for finding the node again while the change is pending.
    const int grupo = m_datos->Cruzados().AgregaAgrupacion(dialogo.Datos().nombre);
    // Tells whether cambioHecho will write the group right away, in which case the provisional key
    // is replaced and has to be looked up again.
    const bool inmediato = m_datos->Inmediato();
    cambioHecho();
    // Written at once, the group has its real key now: it is the last one.
    m_grupoReseleccionar = grupo;
    if (inmediato) {
        const auto grupos = m_datos->Cruzados().Agrupaciones();
        if (!grupos.empty())
            m_grupoReseleccionar = grupos.back().clave;
    }
    ListarArbol();
}

void TfrmProductoDetalle::EditarAgrupacion() {
    // A child node also carries its parent's group number; only ChangeNode, by disabling the
    // action on children, keeps F2 on a product from renaming its group.
    const auto n = Nodo(m_arbol->currentItem());
    if (!n)
        return;
    std::optional<Agrupacion> grupo;
    try {
        // The name is taken from the data by key, not from the tree's text. A group that no longer
        // exists ends the edit without a dialog.
        grupo = m_datos->Cruzados().BuscaAgrupacion(n->grupo);
    } catch (const std::exception& e) {
        muestraError(e);
        return;
    }
    if (!grupo)
        return;
    TfrmMostradorNuevaCategoria dialogo(TfrmMostradorNuevaCategoria::ModificaAgrupacion,
                                        m_dtm.BDStoreAdminTiendas()->folder(), this);
    dialogo.setWindowTitle(u8("Modificar agrupación"));
    dialogo.Nombre()->setText(grupo->descripcion);
    if (dialogo.exec() != QDialog::Accepted)
        return;
    m_datos->Cruzados().RenombraAgrupacion(grupo->clave, dialogo.Datos().nombre);
    cambioHecho();
    m_grupoReseleccionar = grupo->clave;
    ListarArbol();
}

void TfrmProductoDetalle::EliminarNodo() {
    QTreeWidgetItem* item = m_arbol->currentItem();
    const auto n = Nodo(item);
    if (!n)
        return;
    CruzadosData& cruzados = m_datos->Cruzados();
    // Rebuilds from a node the crossing that CruzadosData is to delete. A category crossing has an
    // empty product, the same form in which AgregarCategoriaCruzada adds it.
    auto cruce = [this](const TAgrupCruzados& x) {
        return x.tipo == TAgrupCruzados::Producto
                   ? Cruce{Cruce::Producto, m_clave, x.grupo, x.categoria, x.producto}
                   : Cruce{Cruce::Categoria, m_clave, x.grupo, x.categoria, QString()};
    };
    switch (n->tipo) {
        case TAgrupCruzados::Agrupacion: {
            if (ui::ask(u8("Esta agrupación será eliminada para todos los productos. ¿Está "
                           "seguro que desea eliminarla?")) != ui::Answer::Yes)
                return;
            // Notes whether anything was deleted. A group with two children that another product
            // also uses loses both crossings and keeps its row; one with neither children nor a
            // free row ends here without reporting a change.
            bool algo = false;
            for (int i = 0; i < item->childCount(); ++i) {
                cruzados.Elimina(cruce(*Nodo(item->child(i))));
                algo = true;
            }
            // A group another product still uses keeps its row.
            if (n->libre) {
                cruzados.EliminaAgrupacion(n->grupo);
                algo = true;
            }
            if (!algo)
                return;
            break;
        }
        case TAgrupCruzados::Producto:
            if (ui::ask(u8("¿Está seguro que desea eliminar este producto cruzado?")) !=
                ui::Answer::Yes)
                return;
            cruzados.Elimina(cruce(*n));
            break;
        case TAgrupCruzados::Categoria:
            if (ui::ask(u8("¿Está seguro que desea eliminar esta categoría cruzada?")) !=
                ui::Answer::Yes)
                return;
            cruzados.Elimina(cruce(*n));
            break;
    }
    cambioHecho();
    // The rebuild deletes the tree items, so `item` must not be used after this call.
    ListarArbol();
}

void TfrmProductoDetalle::AgregarProductoCruzado() {
    // The target group is taken from the node selected now, before the picker opens, and is also
    // the one selected again at the end.
    const int destino = grupoDestino();
    TfrmMostradorProdCruz picker(m_dtm, m_tienda, m_categoria, m_clave, this);
    if (picker.exec() != QDialog::Accepted)
        return;
    const auto enfocado = picker.Enfocado();
    const QString propio = m_clave.trimmed();
    // The product is refused only in the detail's own category; the same key picked in another
    // category is allowed. Keys are compared without padding. This looks at the focused row, while
    // the loop below quietly skips the same product among the selected ones.
    if (enfocado && enfocado->categoria == m_categoria && enfocado->clave.trimmed() == propio) {
        ui::showInformation(
            u8("El producto seleccionado es el mismo que el del detalle, por lo "
               "tanto no puede ser su producto cruzado"));
        return;
    }
    CruzadosData& cruzados = m_datos->Cruzados();
    bool agregado = false;
    try {
        for (const PendingProduct& p : picker.Seleccionados()) {
            if (p.categoria == m_categoria && p.clave.trimmed() == propio)
                continue;
            // Already offered, in any group of this product?
            std::optional<int> grupo;
            // The search covers all groups, not just the target one: a pair of product and
            // category may be crossed once per product. If it is found, its group is told and the
            // loop goes on with the next pick.
            for (const Cruce& c : cruzados.Cruces(m_clave))
                if (c.tipo == Cruce::Producto && c.categoria == p.categoria &&
                    c.cruzado == p.clave.trimmed())
                    grupo = c.grupo;
            if (grupo) {
                // A group not stored yet has no number: its name says which.
                const auto g = cruzados.BuscaAgrupacion(*grupo);
                ui::showInformation(
                    u8("Ya se encuentra referenciado en la agrupación") +
                    (*grupo >= 0 || !g ? QString::number(*grupo) : u' ' + g->descripcion));
                continue;
            }
            cruzados.Agrega({Cruce::Producto, m_clave, destino, p.categoria, p.clave});
            agregado = true;
        }
    } catch (const std::exception& e) {
        muestraError(e);
    }
    // Stands outside the try, so products added before an error are still reported; a run that
    // added nothing reports no change.
    if (agregado)
        cambioHecho();
    m_grupoReseleccionar = destino;
    ListarArbol();
}

void TfrmProductoDetalle::AgregarCategoriaCruzada() {
    const int destino = grupoDestino();
    // The offers category goes to the picker along with the detail's own. It stays 0 when the
    // store's registry row is missing or cannot be read, and the picker opens all the same.
    int ofertas = 0;
    try {
        if (m_dtm.BuscaTienda(m_tienda))
            ofertas = static_cast<int>(
                m_dtm.tblTienda().field(QStringLiteral("CVE_OFERTAS")).asInteger());
    } catch (const std::exception&) {
    }
    TfrmMostradorCCruzadas picker(*m_dtm.BDStoreAdminTiendas(), m_categoria, ofertas, this);
    picker.Enfoca(m_categoria);
    if (picker.exec() != QDialog::Accepted)
        return;
    // Both values are taken from the picker once: the key for the checks and the crossing, the
    // text for the messages.
    const int categoria = picker.Categoria();
    const QString texto = picker.Texto();
    if (categoria == m_categoria) {
        ui::showInformation(
            u8("A esta categoría pertenece el detalle del producto, por lo tanto "
               "no puede ser su categoría cruzada"));
        ListarArbol();
        return;
    }
    CruzadosData& cruzados = m_datos->Cruzados();
    try {
        // A category may be crossed once per product, whichever group it is in. The check comes
        // before the question below, so the owner is not asked about a category that would be
        // refused anyway.
        std::optional<int> grupo;
        for (const Cruce& c : cruzados.Cruces(m_clave))
            if (c.tipo == Cruce::Categoria && c.categoria == categoria)
                grupo = c.grupo;
        if (grupo) {
            const auto g = cruzados.BuscaAgrupacion(*grupo);
            ui::showInformation(QStringLiteral("Este producto ya hace referencia a ") + texto +
                                u8(" de la agrupación ") + (g ? g->descripcion : QString()));
        } else if (!m_datos->EstaEnCategoria(m_clave, categoria) ||
                   ui::ask(QStringLiteral("Este producto ya se encuentra clasificado en ") + texto +
                           u8(" ¿Desea que ésta forme parte de las categorías cruzadas?")) ==
                       ui::Answer::Yes) {
            // Reached in two ways: the product is not classified in that category, where the
            // short-circuit skips the question, or it is and the owner answered "Yes". On "No"
            // nothing is added, and the tree is just listed again with the target group selected.
            cruzados.Agrega({Cruce::Categoria, m_clave, destino, categoria, QString()});
            cambioHecho();
        }
    } catch (const std::exception&) {
        ui::showError(u8("Ha ocurrido un error al grabar la categoría cruzada."));
    }
    m_grupoReseleccionar = destino;
    ListarArbol();
}

}  // namespace sa::storeadmin
