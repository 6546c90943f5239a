/*
 * Builds the pages of one tab of the settings form, fills them and answers their controls. The
 * pagina methods create the widgets, store in members those used later and connect the signals;
 * the llena methods then put data into those members, so a page has to be built before it is
 * filled. Orders, inventory and freight share one ERP pointer and cursor, opened on demand by
 * interfaz(). Orders, inventory and freight keep a flag so that a successful fill happens once,
 * while the payment list is reread at each call. The warehouse number is written as soon as the
 * user confirms it.
 */
#include "configuracion/FConfiguracion.h"

#include "configuracion/ControlesConfiguracion.h"
#include "configuracion/FDialogoPagos.h"
#include "configuracion/FPrecios.h"
#include "configuracion/TiposPago.h"
#include "consultaerp/Consulta.h"
#include "consultaerp/CursorVaro.h"
#include "empresaerp/UrlLabel.h"
#include "fletes/FmeFletes.h"
#include "interfaz/Interfaz.h"
#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "principal/MPrincipal.h"
#include "tabledb/TableDb.h"

#include "changelog/MBitacora.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

// TfrmConfiguracion, tab "Parámetros": its pages, their filling on first selection,
// and the controls that act at once (the seller, the orders radios, the warehouse,
// the prices and the payment types).

namespace sa::storeadmin {

using controles::direccionServicio;
using controles::limitaMemo;
using controles::nota;
using controles::valor;

namespace {

// Limit handed to limitaMemo for the three mail scripts. The note under each editor spells the
// same 255 in its text, so both have to change together.
constexpr int kLargoCorreo = 255;

}  // namespace

// ---------------------------------------------------------------------------
// Pages of tab Parámetros.

QWidget* TfrmConfiguracion::paginaRegistro() {
    // The page is created without a parent, so the caller takes ownership by placing it in a
    // container. The labels stay as valor() makes them until llenaRegistro() writes the store's
    // data.
    auto* p = new QWidget;
    auto* capa = new QVBoxLayout(p);
    m_regNombre = valor(p);
    m_regAfiliado = valor(p);
    m_regCorreo = valor(p);
    m_regGiro = valor(p);
    m_regRfc = valor(p);
    m_regDescripcion = valor(p);
    m_regMoneda = valor(p);
    // One grid, so that every value starts at the same column.
    auto* rejilla = new QGridLayout;
    // Next free grid row. Every row added below advances it, so inserting a line in the middle
    // shifts the rest without renumbering.
    int renglones = 0;
    // Label and value share a row because the counter advances in the second addWidget, after the
    // first has used it. Name takes row 0 and the affiliate key row 1; the currency heading then
    // spans row 2 and its value goes to column 1 of row 3.
    auto renglon = [&](const QString& texto, QLabel* dato) {
        rejilla->addWidget(new QLabel(texto, p), renglones, 0);
        rejilla->addWidget(dato, renglones++, 1);
    };
    renglon(QStringLiteral("Nombre:"), m_regNombre);
    renglon(QStringLiteral("Clave de afiliado:"), m_regAfiliado);
    rejilla->addWidget(
        new QLabel(QStringLiteral("Moneda con la que se presentarán los productos"), p),
        renglones++, 0, 1, 2);
    rejilla->addWidget(m_regMoneda, renglones++, 1);
    renglon(QStringLiteral("Correo electrónico:"), m_regCorreo);
    renglon(QStringLiteral("Giro:"), m_regGiro);
    renglon(QStringLiteral("RFC:"), m_regRfc);
    rejilla->addWidget(new QLabel(QStringLiteral("Descripción de la tienda:"), p), renglones++, 0,
                       1, 2);
    // The description spans both columns and is aligned to the top, so a short text starts
    // directly under its heading and not in the middle of the reserved height.
    m_regDescripcion->setMinimumHeight(48);
    m_regDescripcion->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    rejilla->addWidget(m_regDescripcion, renglones++, 0, 1, 2);
    // Spare width goes to the value column; the captions keep their natural width.
    rejilla->setColumnStretch(1, 1);
    capa->addLayout(rejilla);
    auto* fila = new QHBoxLayout;
    fila->addStretch();
    auto* contrasena = new QPushButton(QStringLiteral("C&ontraseña..."), p);
    contrasena->setObjectName(QStringLiteral("btnContrasena"));
    fila->addWidget(contrasena);
    capa->addLayout(fila);
    capa->addStretch();
    connect(contrasena, &QPushButton::clicked, this, [this] { ContrasenaClick(); });
    return p;
}

QWidget* TfrmConfiguracion::paginaTransmision() {
    auto* p = new QWidget;
    auto* capa = new QVBoxLayout(p);
    // The address is worked out once, while the page is built, from the program folder and the
    // service path.
    auto* liga = new TUrlLabel(
        direccionServicio(m_dtm.CarpetaPrograma(), QStringLiteral("/pls/sec/acceso.home_afil")), p);
    liga->setObjectName(QStringLiteral("lblLigaTransmision"));
    capa->addWidget(liga);
    auto* configurar =
        new QPushButton(QStringLiteral("C&onfigurar la transmisión a la tienda virtual"), p);
    configurar->setObjectName(QStringLiteral("btnConfigurarTransmision"));
    capa->addWidget(configurar, 0, Qt::AlignLeft);
    m_iconoWebSync =
        new QCheckBox(QStringLiteral("&Mostrar el icono de transmisión en la barra de tareas."), p);
    m_iconoWebSync->setObjectName(QStringLiteral("chkIconoTransmision"));
    capa->addWidget(m_iconoWebSync);
    m_transmiteTodo = new QCheckBox(
        QStringLiteral("&Enviar toda la información de la tienda la próxima vez que transmita."),
        p);
    m_transmiteTodo->setObjectName(QStringLiteral("chkTransmiteTodo"));
    capa->addWidget(m_transmiteTodo);
    capa->addStretch();
    connect(configurar, &QPushButton::clicked, this, [this] { ConfiguraTransmision(); });
    return p;
}

QWidget* TfrmConfiguracion::paginaDatosVaro() {
    auto* p = new QWidget;
    auto* capa = new QVBoxLayout(p);
    auto* forma = new QFormLayout;
    // These three labels are locals and get their text here, not in a llena method. tblTienda()
    // therefore has to be on the store's row before the page is built.
    auto* directorio = valor(p);
    directorio->setText(m_dtm.tblTienda().field(QStringLiteral("DIR_EXEVARO")).asString());
    forma->addRow(QStringLiteral("Directorio Varo:"), directorio);
    capa->addLayout(forma);
    auto* empresa = new QGroupBox(QStringLiteral("Empresa: "), p);
    auto* formaEmpresa = new QFormLayout(empresa);
    auto* numero = valor(empresa);
    numero->setText(
        QString::number(m_dtm.tblTienda().field(QStringLiteral("NUM_EMPRESA")).asInteger()));
    auto* base = valor(empresa);
    base->setText(m_dtm.tblTienda().field(QStringLiteral("DIR_BDVARO")).asString());
    formaEmpresa->addRow(QStringLiteral("Número:"), numero);
    formaEmpresa->addRow(QStringLiteral("Base de datos:"), base);
    capa->addWidget(empresa);
    auto* configurar = new QPushButton(QStringLiteral("C&onfigurar sincronización con Varo"), p);
    configurar->setObjectName(QStringLiteral("btnConfigurarSincronizacion"));
    capa->addWidget(configurar, 0, Qt::AlignLeft);
    m_iconoErpSync = new QCheckBox(
        QStringLiteral("&Mostrar el icono de sincronización con Varo en la barra de tareas."), p);
    m_iconoErpSync->setObjectName(QStringLiteral("chkIconoSincronizacion"));
    capa->addWidget(m_iconoErpSync);
    m_prioridad = new QCheckBox(
        QStringLiteral("Al &sincronizar actualiza información de inventarios y clientes con "
                       "respecto\na TOLVANE-VARO (Observaciones, peso, volumen y correo "
                       "electrónico)."),
        p);
    m_prioridad->setObjectName(QStringLiteral("chkPrioridad"));
    capa->addWidget(m_prioridad);
    capa->addStretch();
    connect(configurar, &QPushButton::clicked, this, [this] { ConfiguraSincronizacion(); });
    return p;
}

QWidget* TfrmConfiguracion::paginaPedidos() {
    auto* p = new QWidget;
    auto* capa = new QVBoxLayout(p);
    auto* registro = new QGroupBox(QStringLiteral("Al traer los pedidos de la tienda virtual"), p);
    auto* capaRegistro = new QVBoxLayout(registro);
    // Qt makes radio buttons exclusive among those with the same parent. The two pairs of this
    // page have different group boxes as parents, so a choice in one leaves the other alone.
    m_cobraVentas = new QRadioButton(
        QStringLiteral("&Registrar sólo en MercaloComercio Electrónico"), registro);
    m_cobraVentas->setObjectName(QStringLiteral("rbCobraVentas"));
    m_cobraVaro = new QRadioButton(
        QStringLiteral("R&egistrar en MercaloComercio Electrónico y TOLVANE-VARO"), registro);
    m_cobraVaro->setObjectName(QStringLiteral("rbCobraVaro"));
    m_grabaClientes =
        new QCheckBox(QStringLiteral("Registrar visitantes como clientes en Varo"), registro);
    m_grabaClientes->setObjectName(QStringLiteral("chkGrabaClientes"));
    capaRegistro->addWidget(m_cobraVentas);
    capaRegistro->addWidget(m_cobraVaro);
    // The indent shows that the check box depends on the radio button above it;
    // aplicaRegistroPedidos() enforces the dependency.
    auto* sangria = new QHBoxLayout;
    sangria->addSpacing(20);
    sangria->addWidget(m_grabaClientes);
    capaRegistro->addLayout(sangria);
    capa->addWidget(registro);

    auto* claves = new QGroupBox(QStringLiteral("Asignación de claves para pedidos"), p);
    auto* capaClaves = new QVBoxLayout(claves);
    m_secPedidosVaro = new QRadioButton(
        QStringLiteral("&Usar el consecutivo de Varo (siempre y cuando el Varo este configurado\n"
                       "para usar secuenciales  en pedidos)."),
        claves);
    m_secPedidosVaro->setObjectName(QStringLiteral("rbSecPedidosVaro"));
    m_secPedidosPropio = new QRadioButton(
        QStringLiteral("Sie&mpre usar consecutivo de MercaloComercio Electrónico W?????1\n"
                       " (se va a ignorar el secuencial de pedidos del Varo)."),
        claves);
    m_secPedidosPropio->setObjectName(QStringLiteral("rbSecPedidosPropio"));
    m_tiendaEnPed = new QCheckBox(
        QStringLiteral("I&ncluir la clave de la tienda en el consecutivo a grabar en Varo"),
        claves);
    m_tiendaEnPed->setObjectName(QStringLiteral("chkTiendaEnPed"));
    capaClaves->addWidget(m_secPedidosVaro);
    capaClaves->addWidget(m_secPedidosPropio);
    auto* sangria2 = new QHBoxLayout;
    sangria2->addSpacing(20);
    sangria2->addWidget(m_tiendaEnPed);
    capaClaves->addLayout(sangria2);
    capa->addWidget(claves);

    auto* vendedor = new QGroupBox(QStringLiteral("Asignación del vendedor para los pedidos"), p);
    auto* capaVendedor = new QVBoxLayout(vendedor);
    auto* fila = new QHBoxLayout;
    auto* etiqueta = new QLabel(QStringLiteral("&Vendedor asociado a los pedidos :"), vendedor);
    // The lookup gets its catalogue name here but its cursor later, in llenaPedidos(), because
    // building the page must not open the ERP.
    m_vendedor = new TConsulta(vendedor);
    m_vendedor->setObjectName(QStringLiteral("edtVendedor"));
    m_vendedor->PonArchivo(QStringLiteral("VENDEDORES"));
    m_vendedor->setToolTip(QStringLiteral("F2 - Catálogo de vendedores"));
    m_vendedor->setMaxLength(5);
    m_vendedor->setMaximumWidth(120);
    // The key comes from the catalogue (F2 or the button); typing only erases it.
    m_vendedor->installEventFilter(this);
    etiqueta->setBuddy(m_vendedor);
    fila->addWidget(etiqueta);
    fila->addWidget(m_vendedor);
    fila->addStretch();
    capaVendedor->addLayout(fila);
    m_venPedCli = new QCheckBox(QStringLiteral("A&signarlo a pedidos realizados por los clientes "),
                                vendedor);
    m_venPedCli->setObjectName(QStringLiteral("chkVenPedCli"));
    m_venPedVis = new QCheckBox(
        QStringLiteral("As&ignarlo a pedidos realizados por los visitantes"), vendedor);
    m_venPedVis->setObjectName(QStringLiteral("chkVenPedVis"));
    capaVendedor->addWidget(m_venPedCli);
    capaVendedor->addWidget(m_venPedVis);
    capaVendedor->addWidget(
        nota(QStringLiteral("Para ambos casos se ignorará el vendedor asignado en TOLVANE-VARO"),
             vendedor));
    capaVendedor->addWidget(nota(
        QStringLiteral("Estos cambios se aplicaran en TOLVANE-VARO, después de grabar el pedido."),
        vendedor));
    capa->addWidget(vendedor);
    capa->addStretch();

    // Changing the choice toggles both buttons, so the handler runs twice. That is harmless: it
    // derives everything from the state of m_cobraVaro and ignores which signal came.
    connect(m_cobraVentas, &QRadioButton::toggled, this, [this] { aplicaRegistroPedidos(); });
    connect(m_cobraVaro, &QRadioButton::toggled, this, [this] { aplicaRegistroPedidos(); });
    // Following the Varo sequence disables the store key option but keeps its check mark, so it
    // reappears when the user goes back. If the other button is chosen first, this signal does not
    // fire, and the box is already enabled by default.
    connect(m_secPedidosVaro, &QRadioButton::toggled, this,
            [this](bool on) { m_tiendaEnPed->setEnabled(!on); });
    // textChanged also fires when code sets the text, unlike textEdited, so loading a seller
    // updates the two check boxes just as a change by the user does.
    connect(m_vendedor, &QLineEdit::textChanged, this, [this] { aplicaVendedor(); });
    return p;
}

QWidget* TfrmConfiguracion::paginaInventario() {
    auto* p = new QWidget;
    auto* capa = new QVBoxLayout(p);
    m_observaciones = new QCheckBox(
        QStringLiteral("Al &importar de Varo, asignar las observaciones de los productos como\n"
                       "descripción larga."),
        p);
    m_observaciones->setObjectName(QStringLiteral("chkAsignarObservaciones"));
    capa->addWidget(m_observaciones);
    auto* precios = new QPushButton(QStringLiteral("&Mantenimiento de precios"), p);
    precios->setObjectName(QStringLiteral("btnPrecios"));
    capa->addWidget(precios, 0, Qt::AlignLeft);
    auto* fila = new QHBoxLayout;
    auto* etiqueta = new QLabel(QStringLiteral("Almacén del &que se importan los artículos"), p);
    m_almacen = new QSpinBox(p);
    m_almacen->setObjectName(QStringLiteral("NumAlmacen"));
    // QSpinBox clamps to this range whatever setValue() receives. Zero has to stay inside it,
    // because llenaInventario() shows 0 when the ERP does not handle several warehouses.
    m_almacen->setRange(0, 99);
    m_almacen->setMaximumWidth(60);
    etiqueta->setBuddy(m_almacen);
    fila->addWidget(etiqueta);
    fila->addWidget(m_almacen);
    fila->addStretch();
    capa->addLayout(fila);
    m_venderSinExistencias = new QCheckBox(QStringLiteral("&Permitir vender sin existencias"), p);
    m_venderSinExistencias->setObjectName(QStringLiteral("chkVenderSinExistencias"));
    capa->addWidget(m_venderSinExistencias);
    auto* criterios = new QGroupBox(QStringLiteral("Criterios de búsqueda en Tradevo"), p);
    auto* capaCriterios = new QVBoxLayout(criterios);
    capaCriterios->addWidget(
        new QLabel(QStringLiteral("Listar mi tienda en Tradevo al buscar por:"), criterios));
    m_busqXProd = new QCheckBox(QStringLiteral("Ca&tálogo de productos"), criterios);
    m_busqXProd->setObjectName(QStringLiteral("chkBusqXProd"));
    capaCriterios->addWidget(m_busqXProd);
    auto* filaGiro = new QHBoxLayout;
    m_busqXGiro = new QCheckBox(QStringLiteral("&Giro empresarial"), criterios);
    m_busqXGiro->setObjectName(QStringLiteral("chkBusqXGiro"));
    filaGiro->addWidget(m_busqXGiro);
    filaGiro->addWidget(
        nota(QStringLiteral("Si desactiva esta opción su tienda no aparecerá en los "
                            "listados de Tradevo"),
             criterios),
        1);
    capaCriterios->addLayout(filaGiro);
    capaCriterios->addWidget(nota(QStringLiteral("Ya sea cuando un usuario de Tradevo anote en la "
                                                 "búsqueda un producto o un giro empresarial, "
                                                 "respectivamente."),
                                  criterios));
    capa->addWidget(criterios);
    capa->addStretch();
    connect(precios, &QPushButton::clicked, this, [this] { MantenimientoPrecios(); });
    // editingFinished comes with Enter and with loss of focus. By then focusWidget() is already
    // the widget that receives the focus, which lets NumAlmacenExit() recognise a click on Cancel
    // or Help. With Enter the focus has not moved.
    connect(m_almacen, &QSpinBox::editingFinished, this,
            [this] { NumAlmacenExit(QApplication::focusWidget()); });
    return p;
}

QWidget* TfrmConfiguracion::paginaClientes() {
    auto* p = new QWidget;
    auto* capa = new QVBoxLayout(p);
    m_soloClientes = new QCheckBox(QStringLiteral("&Solo permitir entrar a mis clientes"), p);
    m_soloClientes->setObjectName(QStringLiteral("chkSoloClientes"));
    capa->addWidget(m_soloClientes);
    capa->addWidget(
        nota(QStringLiteral("( No podrán registrarse visitantes y la entrada a la tienda "
                            "pide contraseña desde el inicio)"),
             p));
    auto* claves = new QGroupBox(
        QStringLiteral("Asignación de claves al grabar visitantes como clientes "), p);
    auto* capaClaves = new QVBoxLayout(claves);
    // Both sequence options share the group box as parent, which makes them exclusive. The
    // confirmation box below is independent of that choice.
    m_secClientesVaro = new QRadioButton(
        QStringLiteral("&Usar el consecutivo de Varo (siempre y cuando el Varo maneje consecutivo "
                       "en clientes)."),
        claves);
    m_secClientesVaro->setObjectName(QStringLiteral("rbSecClientesVaro"));
    m_secClientesPropio = new QRadioButton(
        QStringLiteral("Si&empre usar consecutivo de MercaloComercio Electrónico W?????1 (se va a "
                       "ignorar el secuencial de clientes del Varo)."),
        claves);
    m_secClientesPropio->setObjectName(QStringLiteral("rbSecClientesPropio"));
    m_confirmarVisi = new QCheckBox(
        QStringLiteral("&Mostrar mensaje de confirmación al grabar visitante en Varo"), claves);
    m_confirmarVisi->setObjectName(QStringLiteral("chkConfirmarVisi"));
    capaClaves->addWidget(m_secClientesVaro);
    capaClaves->addWidget(m_secClientesPropio);
    capaClaves->addWidget(m_confirmarVisi);
    capa->addWidget(claves);
    m_envPoliticas = new QCheckBox(
        QStringLiteral("&Habilitar la aplicación políticas de venta  en la tienda."), p);
    m_envPoliticas->setObjectName(QStringLiteral("chkEnvPoliticas"));
    capa->addWidget(m_envPoliticas);
    capa->addStretch();
    return p;
}

QWidget* TfrmConfiguracion::paginaCorreo() {
    auto* p = new QWidget;
    auto* capa = new QVBoxLayout(p);
    auto* grupo = new QGroupBox(QStringLiteral("Guión para el texto de correo en:"), p);
    auto* capaGrupo = new QVBoxLayout(grupo);
    auto* pestanas = new QTabWidget(grupo);
    // The order is shared by the titles, the m_correo array and the object names assigned after
    // the loop: 0 customers, 1 orders, 2 sellers. Reordering one means reordering all three.
    const QString titulos[] = {QStringLiteral("C&lientes"), QStringLiteral("&Pedidos"),
                               QStringLiteral("&Vendedores")};
    for (int i = 0; i < 3; ++i) {
        auto* hoja = new QWidget;
        auto* capaHoja = new QVBoxLayout(hoja);
        m_correo[i] = new QPlainTextEdit(hoja);
        QPlainTextEdit* memo = m_correo[i];
        limitaMemo(memo, kLargoCorreo);
        capaHoja->addWidget(memo);
        capaHoja->addWidget(
            nota(QStringLiteral("NOTA: El número máximo de caracteres que se pueden "
                                "capturar es de 255."),
                 hoja));
        pestanas->addTab(hoja, titulos[i]);
    }
    m_correo[0]->setObjectName(QStringLiteral("memCorreoClientes"));
    m_correo[1]->setObjectName(QStringLiteral("memCorreoPedidos"));
    m_correo[2]->setObjectName(QStringLiteral("memCorreoVendedores"));
    capaGrupo->addWidget(pestanas);
    capa->addWidget(grupo);
    return p;
}

QWidget* TfrmConfiguracion::paginaPagos() {
    auto* p = new QWidget;
    auto* capa = new QVBoxLayout(p);
    // Starts with no rows; llenaPagos() adds them. Its column numbers follow the headers below: 0
    // name, 1 enabled, 2 where it is activated.
    m_pagos = new QTableWidget(0, 3, p);
    m_pagos->setObjectName(QStringLiteral("grdPagos"));
    m_pagos->setHorizontalHeaderLabels({QStringLiteral("Tipo de pago"),
                                        QStringLiteral("Habilitado"),
                                        QStringLiteral("Se activa en")});
    // Whole-row, single selection lets EditaTipoPago() work from currentRow() alone. Cells are
    // read-only, so changes go through the editor dialog, opened by the button or a double click.
    m_pagos->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pagos->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pagos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pagos->verticalHeader()->hide();
    m_pagos->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_pagos->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    capa->addWidget(m_pagos);
    auto* editar = new QPushButton(QStringLiteral("&Editar tipo de pago"), p);
    editar->setObjectName(QStringLiteral("btnEditarPago"));
    capa->addWidget(editar, 0, Qt::AlignRight);
    connect(editar, &QPushButton::clicked, this, [this] { EditaTipoPago(); });
    connect(m_pagos, &QTableWidget::cellDoubleClicked, this, [this] { EditaTipoPago(); });
    return p;
}

// ---------------------------------------------------------------------------
// Filling.

void TfrmConfiguracion::llenaRegistro() {
    // Reads the current row of the shared store table. These reads are outside the try blocks, so
    // a failure here reaches the caller, while a failed lookup of the line of business or the
    // currency just leaves a default text.
    tabledb::Table& t = m_dtm.tblTienda();
    auto texto = [&t](const char* campo) { return t.field(QString::fromLatin1(campo)).asString(); };
    m_regNombre->setText(texto("NOMBRE_TIENDA"));
    m_regAfiliado->setText(texto("CVE_ASOCIADO"));
    m_regCorreo->setText(texto("CORREO"));
    m_regRfc->setText(texto("RFC"));
    m_regDescripcion->setText(texto("DESCRIP_LAR"));
    // Stays in place when the store has no key, when the key is not found and when the table
    // fails. The emptiness test comes first so that no search is made with a blank key.
    QString giro = QStringLiteral("sin giro");
    try {
        tabledb::Table& giros = m_dtm.tblGiros();
        if (!texto("CVE_GIRO").isEmpty() && giros.findKey({texto("CVE_GIRO")}))
            giro = giros.field(QStringLiteral("GIRO")).asString();
    } catch (const std::exception&) {
        // Without the lines of business the store shows none.
    }
    m_regGiro->setText(giro);
    // Both sides are trimmed, so a key stored as "1 " in one table matches "1" in the other. No
    // matching row gives an empty label, and so does a failed query.
    try {
        tabledb::Query q(*m_dtm.BDStoreAdminTiendas(),
                         QStringLiteral("SELECT DESCR FROM MONEDAS WHERE TRIM(NUM_MONED) = ?"));
        q.bind(1, texto("CVE_MONEDA").trimmed());
        q.open();
        m_regMoneda->setText(q.first() ? q.field(0).asString() : QString());
    } catch (const std::exception&) {
        m_regMoneda->clear();
    }
}

TInterfaz* TfrmConfiguracion::interfaz() {
    // After a success the same pointer is returned with no further connection. After a failure it
    // is null, so the next call tries again and may show the error again. Callers have to test the
    // result.
    if (m_erp)
        return m_erp;
    try {
        // m_erp is borrowed from m_servicios, while m_cursor is owned by the form. If creating the
        // cursor throws, the catch clears m_erp too, which keeps the rule that a non-null m_erp
        // comes with a usable cursor.
        m_erp = &m_servicios.interfaz();
        m_cursor = std::make_unique<CursorInterfaz>(*m_erp);
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
        m_erp = nullptr;
    }
    return m_erp;
}

void TfrmConfiguracion::llenaPedidos() {
    // The flag is tested first, so a filled page does not ask for the ERP again. It is set last:
    // if the ERP cannot be opened, the next selection of the page retries.
    if (m_visitadas.pedidos || !interfaz())
        return;
    // The lookup receives a raw pointer; ownership stays in m_cursor, which has to live as long as
    // the lookup uses it.
    m_vendedor->PonTblDatos2(m_cursor.get());
    // Called explicitly because an empty seller field has produced no textChanged, and the two
    // check boxes would otherwise stay enabled without a seller.
    aplicaVendedor();
    m_visitadas.pedidos = true;
}

void TfrmConfiguracion::llenaInventario() {
    if (m_inventarioLleno)
        return;
    TInterfaz* erp = interfaz();
    if (!erp)
        return;
    // Starts as false so that a failed question to the ERP counts as a single warehouse: after the
    // error the page is still filled, with the number locked.
    bool multialmacen = false;
    try {
        multialmacen = erp->EsMultialmacen();
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
    }
    // setValue() emits valueChanged; blocking it keeps this fill from looking like a change made
    // by the user.
    QSignalBlocker bloqueo(m_almacen);
    m_almacen->setValue(m_datos->AlmacenGuardado());
    m_almacen->setEnabled(multialmacen);
    // With 3 saved, an ERP with several warehouses shows 3 and lets it be edited; otherwise 0 is
    // shown and locked. Just the display changes here, the saved number is not rewritten.
    if (!multialmacen)
        m_almacen->setValue(0);
    m_inventarioLleno = true;
}

void TfrmConfiguracion::llenaClientes() {
    // This page takes nothing from the ERP or the tables here; it is just recorded as visited.
    m_visitadas.clientes = true;
}

void TfrmConfiguracion::llenaFletes() {
    // The frame is created on first selection and kept, so later visits find the user's unsaved
    // edits instead of a new frame.
    if (m_fletesLleno)
        return;
    EntornoFletes entorno;
    entorno.tienda = m_dtm.BDStoreAdminTiendas();
    entorno.tiendas = &m_dtm.tblTienda();
    // The freight settings can be edited without the ERP; only its lookup needs it.
    if (m_erp) {
        // Testing m_erp instead of calling interfaz() means that opening this page does not start
        // a connection. The local copy lets the lambda capture the pointer by value and not the
        // form; the interface has to outlive the freight frame that keeps the callback.
        TInterfaz* erp = m_erp;
        entorno.cursor = m_cursor.get();
        entorno.existencia = [erp](const std::string& clave, short almacen, double& e) {
            return erp->LeeExistenciaAlmacen(clave, almacen, &e);
        };
    }
    entorno.carpetaPrograma = m_dtm.CarpetaPrograma();
    entorno.carpetaTienda = m_dirTienda;
    // "&Aceptar" saves the freight with the rest of the registry row (Acepta).
    m_fletes = new TfmeFletes(std::move(entorno), m_paginaFletes);
    // m_paginaFletes needs a layout before this point, since layout() is used without a test. The
    // frame is a child of the page, so Qt deletes it along with the page.
    m_paginaFletes->layout()->addWidget(m_fletes);
    m_fletes->IniciarFletes();
    m_fletesLleno = true;
}

void TfrmConfiguracion::llenaPagos() {
    // Emptying the grid first makes the method repeatable, as EditaTipoPago() needs after each
    // edit. It also deletes the old items, so pointers to them become invalid.
    m_pagos->setRowCount(0);
    try {
        tabledb::Table pagos(*m_dtm.BDStoreAdminTiendas(), QStringLiteral("TPAGOS"));
        pagos.open();
        // first() returns false for an empty table, which leaves the grid without rows. If a read
        // throws midway, the rows already added stay visible after the error.
        for (bool hay = pagos.first(); hay; hay = pagos.next()) {
            const int fila = m_pagos->rowCount();
            m_pagos->insertRow(fila);
            auto* nombre =
                new QTableWidgetItem(pagos.field(QStringLiteral("TIPO_PAGO")).asString());
            // The payment key travels hidden in the name cell, so the editor opens the right
            // payment even if keys and row positions do not coincide.
            nombre->setData(Qt::UserRole,
                            static_cast<int>(pagos.field(QStringLiteral("CVE_TPAGO")).asInteger()));
            m_pagos->setItem(fila, 0, nombre);
            m_pagos->setItem(
                fila, 1,
                new QTableWidgetItem(pagos.field(QStringLiteral("HABILITADO")).asBoolean()
                                         ? QStringLiteral("Sí")
                                         : QStringLiteral("No")));
            // Changes the shown text, not the table. The comparison ignores case and outer blanks,
            // so "MERCALO VENTAS " is also replaced; other values are shown as stored.
            QString activa = pagos.field(QStringLiteral("SEACTIVAEN")).asString();
            if (activa.trimmed().compare(QStringLiteral("Mercalo Ventas"), Qt::CaseInsensitive) ==
                0)
                activa = QStringLiteral("Mercalo Comercio Electrónico");
            m_pagos->setItem(fila, 2, new QTableWidgetItem(activa));
        }
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
    }
    // Preselects a row so that the edit button has something to act on at once.
    if (m_pagos->rowCount() > 0)
        m_pagos->selectRow(0);
}

// ---------------------------------------------------------------------------
// Controls.

void TfrmConfiguracion::aplicaVendedor() {
    // A field with just blanks counts as no seller. The boxes are unchecked before being disabled,
    // so a disabled box cannot keep an assignment with no seller behind it. Choosing a seller
    // again enables them but does not restore the marks.
    const bool hay = !m_vendedor->text().trimmed().isEmpty();
    if (!hay) {
        m_venPedCli->setChecked(false);
        m_venPedVis->setChecked(false);
    }
    m_venPedCli->setEnabled(hay);
    m_venPedVis->setEnabled(hay);
}

void TfrmConfiguracion::aplicaRegistroPedidos() {
    // Visitors can be recorded as customers in Varo just when orders go there too. With neither
    // radio button chosen yet, this is false and the box is cleared and disabled.
    const bool ambos = m_cobraVaro->isChecked();
    if (!ambos)
        m_grabaClientes->setChecked(false);
    m_grabaClientes->setEnabled(ambos);
}

bool TfrmConfiguracion::NumAlmacenExit(QWidget* destino) {
    // Leaving towards Cancel or Help must not raise the question about the warehouse. A null
    // destination, as when no widget of the application has the focus, goes on with the check.
    if (destino && (destino->objectName() == QLatin1String("btnCancelar") ||
                    destino->objectName() == QLatin1String("btnAyuda")))
        return false;
    // The comparison uses the stored number, not one remembered by the form. With 1 stored and 4
    // typed, Yes writes 4 and returns true; leaving the field again finds 4 equal to 4 and asks
    // nothing. No puts 1 back and returns false.
    int guardado = 0;
    try {
        guardado = m_datos->AlmacenGuardado();
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
        return false;
    }
    const int nuevo = m_almacen->value();
    // Held until the method returns. The question box takes the focus from the spin box, which
    // would emit editingFinished and enter this method again; the setValue() calls that restore
    // the number are silenced as well.
    QSignalBlocker bloqueo(m_almacen);
    if (nuevo == guardado)
        return false;
    bool hayProductos = false;
    try {
        hayProductos = m_dtm.ExisteProdEnInv();
    } catch (const std::exception&) {
        // Asked as for an empty inventory.
    }
    const QString pregunta =
        hayProductos ? QStringLiteral(
                           "Si cambia el número del almacén notará lo siguiente: \r\n\r\nSe "
                           "actualizarán las existencias de los productos por las del nuevo "
                           "almacén, \r\nse eliminarán productos que no existan en éste (nuevo "
                           "almacén) por medio de \r\nla sincronización, que tendrá efecto al "
                           "finalizar la Configuración.\r\n\r\n¿Está seguro que desea "
                           "modificarlo?")
                     : QStringLiteral("¿Está seguro que desea modificar el almacén?");
    // Any answer other than Yes, whatever closed the box, puts the stored number back.
    if (ui::ask(pregunta, ui::buttons::YesNo, ui::captions::Warning, ui::MessageKind::Warning) !=
        ui::Answer::Yes) {
        m_almacen->setValue(guardado);
        return false;
    }
    try {
        // Written right away, without waiting for the form to be accepted. If writing fails, the
        // spin box returns to the stored number so that screen and data agree.
        m_datos->GrabaAlmacen(nuevo);
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
        m_almacen->setValue(guardado);
        return false;
    }
    return true;
}

void TfrmConfiguracion::MantenimientoPrecios() {
    try {
        // The dialog works on the same store table as this form. Its save callback ignores the
        // table it receives and saves through m_dtm.GrabaTienda().
        TfrmPrecios precios(
            m_dtm.tblTienda(), m_dirTienda, [this](tabledb::Table&) { m_dtm.GrabaTienda(); }, this);
        precios.MuestraNota(false);
        // The flag accumulates: once an accepted visit has changed prices, a later visit without
        // changes, or a cancelled one, does not clear it.
        if (ejecuta(precios) == QDialog::Accepted)
            m_preciosCambiados = m_preciosCambiados || precios.PreciosCambiados();
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
    }
}

void TfrmConfiguracion::EditaTipoPago() {
    // currentRow() is -1 when the grid has no current row, for instance with an empty payment
    // table.
    const int fila = m_pagos->currentRow();
    if (fila < 0)
        return;
    const QTableWidgetItem* item = m_pagos->item(fila, 0);
    // The hidden key put there by llenaPagos() is preferred. If the cell has no item, the position
    // stands in for it: row 0 gives key 1.
    const int clave = item ? item->data(Qt::UserRole).toInt() : fila + 1;
    try {
        // The declaration order matters: tipos keeps the address of the log and the editor works
        // with tipos, and C++ destroys them in reverse, so each outlives its user. The log is
        // opened before it is handed over.
        sa::changelog::TdtmBitacora bitacora(*m_dtm.BDStoreAdminTiendas());
        bitacora.AbreBitacoras();
        TiposPago tipos(*m_dtm.BDStoreAdminTiendas(), &bitacora);
        // Key 1 gets an informative message before its editor opens; the user can still edit it
        // afterwards.
        if (clave == 1)
            ui::showInformation(QString::fromUtf8(kHabilitarTradevo));
        TfrmDialogoPagos editor(tipos, *m_dtm.BDStoreAdminTiendas(), clave, m_ajustes.cobraMural,
                                direccionServicio(m_dtm.CarpetaPrograma(),
                                                  QStringLiteral("/pls/sec/docs_afil.rec_pago")),
                                this);
        editor.setWindowTitle(item ? item->text() : editor.windowTitle());
        // The result is not examined, because the list is reread below whether the dialog was
        // accepted, cancelled or failed.
        ejecuta(editor);
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
    }
    llenaPagos();
    // Comes after the refill, which selects row 0, and returns to the edited row. If the list
    // shrank, the last row is taken: row 4 with 3 rows left gives 2. An empty list gives -1, which
    // selectRow() ignores.
    m_pagos->selectRow(std::min(fila, m_pagos->rowCount() - 1));
}

}  // namespace sa::storeadmin
