#include "configuracion/FConfiguracion.h"

#include "configuracion/EditorHtml.h"
#include "configuracion/FDialogoPagos.h"
#include "configuracion/FPrecios.h"
#include "configuracion/TiposPago.h"
#include "consultaerp/Consulta.h"
#include "consultaerp/CursorVaro.h"
#include "empresaerp/UrlLabel.h"
#include "fletes/FmeFletes.h"
#include "imagenes/FmeMostradorImagen.h"
#include "interfaz/Interfaz.h"
#include "ipc/Messages.h"
#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "posteo/DatosTienda.h"
#include "posteo/RegistrosVaro.h"
#include "principal/MPrincipal.h"
#include "settings/StoreAdminIni.h"
#include "settings/TiendaIni.h"
#include "tabledb/TableDb.h"
#include "textos/FmeQuienesSomos.h"
#include "textos/TextosInformativos.h"
#include "ui/DesktopOpener.h"
#include "ui/Help.h"
#include "ui/NetGradient.h"
#include "utils/Recursos.h"
#include "winipc/Launch.h"
#include "winqt/QtIniFile.h"
#include "winqt/QtPaths.h"

#include "changelog/MBitacora.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace sa::storeadmin {

namespace {

constexpr int kLargoCorreo = 255;
constexpr qint64 kLimiteLogotipo = 10240;

struct Elemento {
    const char* texto;
    const char* titulo;
    const char* icono;
    const char* ancla;
};

const Elemento kParametros[] = {
    {"Registro", "Registro", "BMP_REGISTRO", "Tienda___Registro"},
    {"Transmisión", "Transmisión", "BMP_TRANSMISION", "Transmision"},
    {"Datos Varo", "Varo", "BMP_DATOSVARO", "Tienda___Datos_Varo"},
    {"Pedidos", "Pedidos", "BMP_PEDIDOS", "Tienda__Pedidos"},
    {"Inventario", "Inventario", "BMP_INVENTARIO", "Tienda_Inventario"},
    {"Clientes", "Clientes y visitantes", "BMP_CLIENTES", "Tienda___Clientes_y_Visitantes"},
    {"Correo", "Correo", "BMP_CORREO", "Tienda__Correo"},
    {"Pagos", "Tipos de pago", "BMP_PAGOS", "Tienda___Tipos_de_pago"},
    {"Impuestos y envíos", "Impuestos y envíos", "BMP_IMPUESTOSENVIOS",
     "Tienda___Impuestos_y_envios"},
};

const Elemento kDiseno[] = {
    {"Información", "Información de la tienda", "BMP_INFORMACION", "Informacion"},
    {"Logotipo", "Logotipo de la tienda", "BMP_LOGOTIPO", "Logotipo"},
    {"Plantillas", "Plantillas", "BMP_PLANTILLAS", "Plantilla"},
    {"Editar Plantillas", "Edición", "BMP_EDITARPLANTILLAS", "Editar_plantilla"},
};

QListWidget* creaLista(const Elemento* elementos, int cuantos, QWidget* padre) {
    auto* lista = new QListWidget(padre);
    lista->setViewMode(QListView::IconMode);
    lista->setFlow(QListView::TopToBottom);
    lista->setMovement(QListView::Static);
    lista->setWrapping(false);
    lista->setIconSize(QSize(32, 32));
    lista->setSpacing(1);
    lista->setFixedWidth(128);
    lista->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lista->setWordWrap(true);
    const TRecursosDLL* recursos = Recursos();
    for (int i = 0; i < cuantos; ++i) {
        auto* item = new QListWidgetItem(QString::fromUtf8(elementos[i].texto), lista);
        item->setTextAlignment(Qt::AlignHCenter);
        item->setSizeHint(QSize(108, 60));
        const QString icono = QString::fromLatin1(elementos[i].icono);
        if (recursos && recursos->ExisteRecurso(icono)) {
            QList<QPixmap> imagenes;
            recursos->LlenaListaImagenesMascara({icono}, imagenes);
            if (!imagenes.isEmpty())
                item->setIcon(QIcon(imagenes.first()));
        }
    }
    return lista;
}

ui::TNetGradient* creaBanda(QWidget* padre) {
    auto* banda = new ui::TNetGradient(padre);
    banda->setBeginColor(QColor(0, 0, 128));
    banda->setEndColor(QColor(166, 202, 240));
    banda->setNumberOfColors(64);
    banda->setTextLeft(8);
    banda->setTextTop(4);
    QFont f = banda->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    banda->setFont(f);
    QPalette p = banda->palette();
    p.setColor(QPalette::WindowText, Qt::white);
    banda->setPalette(p);
    banda->setFixedHeight(28);
    return banda;
}

QLabel* valor(QWidget* padre) {
    auto* l = new QLabel(padre);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setWordWrap(true);
    l->setFrameShape(QFrame::StyledPanel);
    l->setMinimumWidth(260);
    return l;
}

QLabel* nota(const QString& texto, QWidget* padre) {
    auto* l = new QLabel(texto, padre);
    l->setWordWrap(true);
    return l;
}

QString direccionServicio(const QString& carpetaPrograma, const QString& ruta) {
    StoreAdminIni ini(carpetaPrograma);
    QString base =
        ini.ini().readString(QStringLiteral("SERVICIO"), QStringLiteral("PAGINA"),
                             QStringLiteral("http://") + StoreAdminIni::ServidorPredeterminado());
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + ruta;
}

// A template's preview; a missing picture is said, and the page goes on.
void muestraVista(QLabel* caja, const QPixmap& vista) {
    caja->setPixmap(vista);
    if (vista.isNull())
        ui::showError(QStringLiteral("No existe el archivo correspondiente a la imagen."));
}

QString programaCompanero(Program p) {
    return p == Program::ErpSync ? QStringLiteral("ErpSync") : QStringLiteral("WebSync");
}

}  // namespace

// ---------------------------------------------------------------------------
// Services.

TfrmConfiguracion::Servicios TfrmConfiguracion::ServiciosPredeterminados(
    TdtmPrincipal& dtm, std::function<void()> refrescaZonas) {
    Servicios s;
    s.interfaz = [&dtm]() -> TInterfaz& {
        if (!dtm.BuscaTienda(dtm.TiendaActual()))
            throw sa::UserError("Error: no hay conexión con BD Varo");
        const TiendaVaro t = LeeTiendaVaro(dtm.tblTienda(), dtm.TiendaActual());
        return AseguraInterfaz(t.empresa, t.dirExeVaro, t.dirBdVaro);
    };
    s.companero = [](Program p, std::uint32_t mensaje, std::uint64_t w, bool envia) {
        try {
            HandleTable manijas;
            if (const auto ventana = manijas.window(p)) {
                if (envia)
                    sa::win::sendMessage(ventana, mensaje, w, 0);
                else
                    sa::win::postMessage(ventana, mensaje, w, 0);
            }
        } catch (const std::exception&) {
            // Without the handle table no companion runs: the message goes nowhere.
        }
    };
    s.corriendo = [](Program p) {
        try {
            return HandleTable().window(p) != 0;
        } catch (const std::exception&) {
            return false;
        }
    };
    const QString carpeta = dtm.CarpetaPrograma();
    s.arranca = [carpeta](Program p) {
        const QString ruta = sa::win::resolvedNoCase(carpeta + u'/' + programaCompanero(p));
        if (!QFileInfo(ruta).isExecutable())
            return;
        try {
            sa::win::startCompanion(sa::win::toStdString(ruta));
        } catch (const std::exception&) {
            // A companion that cannot start gets no message.
        }
    };
    s.refrescaZonas = std::move(refrescaZonas);
    s.blocDeNotas = [](const QString& archivo) { ui::openDocument(archivo); };
    s.arrancaPrograma = [](const QString& programa, const QStringList& argumentos) {
        return QProcess::startDetached(programa, argumentos);
    };
    s.ejecuta = [](QDialog& d) { return d.exec(); };
    return s;
}

int TfrmConfiguracion::Ejecuta(TdtmPrincipal& dtm, QWidget* parent,
                               std::function<void()> refrescaZonas) {
    try {
        TfrmConfiguracion dialogo(dtm, ServiciosPredeterminados(dtm, std::move(refrescaZonas)),
                                  parent);
        return dialogo.exec();
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
        return QDialog::Rejected;
    }
}

// ---------------------------------------------------------------------------
// Creation.

TfrmConfiguracion::TfrmConfiguracion(TdtmPrincipal& dtm, Servicios servicios, QWidget* parent)
    : QDialog(parent), m_dtm(dtm), m_servicios(std::move(servicios)) {
    setObjectName(QStringLiteral("frmConfiguracion"));
    setWindowTitle(QStringLiteral("Configuración"));
    if (!m_dtm.BDStoreAdminTiendas() || !m_dtm.BuscaTienda(m_dtm.TiendaActual()))
        throw sa::UserError("No hay una tienda abierta.");
    tabledb::Table& tiendas = m_dtm.tblTienda();
    m_dirTienda = tiendas.field(QStringLiteral("DIR_LOCAL")).asString();
    m_datos =
        std::make_unique<ConfiguracionTienda>(tiendas, *m_dtm.BDStoreAdminTiendas(), m_dirTienda);
    m_ajustes = m_datos->Lee();
    m_almacenAlAbrir = m_ajustes.numAlmacen;

    auto* capa = new QVBoxLayout(this);
    m_pestanas = new QTabWidget(this);
    m_pestanas->setObjectName(QStringLiteral("pgcConfiguracion"));

    auto* parametros = new QWidget;
    auto* capaParametros = new QHBoxLayout(parametros);
    m_listaParametros = creaLista(kParametros, std::size(kParametros), parametros);
    m_listaParametros->setObjectName(QStringLiteral("lvParametros"));
    capaParametros->addWidget(m_listaParametros);
    auto* derecha = new QVBoxLayout;
    m_banda = creaBanda(parametros);
    derecha->addWidget(m_banda);
    m_paginas = new QStackedWidget(parametros);
    m_paginas->addWidget(paginaRegistro());
    m_paginas->addWidget(paginaTransmision());
    m_paginas->addWidget(paginaDatosVaro());
    m_paginas->addWidget(paginaPedidos());
    m_paginas->addWidget(paginaInventario());
    m_paginas->addWidget(paginaClientes());
    m_paginas->addWidget(paginaCorreo());
    m_paginas->addWidget(paginaPagos());
    m_paginaFletes = new QWidget;
    new QVBoxLayout(m_paginaFletes);
    m_paginas->addWidget(m_paginaFletes);
    derecha->addWidget(m_paginas, 1);
    capaParametros->addLayout(derecha, 1);
    m_pestanas->addTab(parametros, QStringLiteral("Parámetros"));

    auto* diseno = new QWidget;
    auto* capaDiseno = new QHBoxLayout(diseno);
    m_listaDiseno = creaLista(kDiseno, std::size(kDiseno), diseno);
    m_listaDiseno->setObjectName(QStringLiteral("lvDiseno"));
    capaDiseno->addWidget(m_listaDiseno);
    auto* derechaDiseno = new QVBoxLayout;
    m_bandaDiseno = creaBanda(diseno);
    derechaDiseno->addWidget(m_bandaDiseno);
    m_paginasDiseno = new QStackedWidget(diseno);
    m_paginasDiseno->addWidget(paginaInformacion());
    m_paginasDiseno->addWidget(paginaLogotipo());
    m_paginasDiseno->addWidget(paginaPlantillas());
    m_paginasDiseno->addWidget(paginaEditarPlantillas());
    derechaDiseno->addWidget(m_paginasDiseno, 1);
    capaDiseno->addLayout(derechaDiseno, 1);
    m_pestanas->addTab(diseno, QStringLiteral("Diseño"));
    capa->addWidget(m_pestanas, 1);

    auto* botones = new QHBoxLayout;
    botones->addStretch();
    m_aceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    m_aceptar->setObjectName(QStringLiteral("btnAceptar"));
    m_aceptar->setDefault(true);
    auto* cancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    cancelar->setObjectName(QStringLiteral("btnCancelar"));
    auto* botonAyuda = new QPushButton(QStringLiteral("A&yuda"), this);
    botonAyuda->setObjectName(QStringLiteral("btnAyuda"));
    for (QPushButton* b : {m_aceptar, cancelar, botonAyuda})
        botones->addWidget(b);
    capa->addLayout(botones);
    connect(m_aceptar, &QPushButton::clicked, this, [this] { Acepta(); });
    connect(cancelar, &QPushButton::clicked, this, [this] { reject(); });
    connect(botonAyuda, &QPushButton::clicked, this, [this] { ayuda(); });
    // A shortcut of the window, so that F1 opens this page rather than the main window's.
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this,
            [this] { ayuda(); });

    connect(m_pestanas, &QTabWidget::currentChanged, this, [this](int tab) {
        QListWidget* lista = tab == 0 ? m_listaParametros : m_listaDiseno;
        QStackedWidget* paginas = tab == 0 ? m_paginas : m_paginasDiseno;
        lista->setCurrentRow(paginas->currentIndex());
        lista->setFocus();
    });

    // The settings read at creation go into the controls.
    const AjustesTienda& a = m_ajustes;
    m_venPedCli->setChecked(a.venPedCli);
    m_venPedVis->setChecked(a.venPedVis);
    m_cobraVentas->setChecked(a.cobraVentas);
    m_cobraVaro->setChecked(a.cobraVaro);
    if (!a.cobraVentas && !a.cobraVaro)
        m_cobraVentas->setChecked(true);
    m_iconoErpSync->setChecked(a.iconoErpSync);
    m_iconoWebSync->setChecked(a.iconoWebSync);
    m_prioridad->setChecked(a.prioridad);
    m_transmiteTodo->setChecked(a.transmiteTodo);
    m_grabaClientes->setChecked(a.grabaClientesAutomatico);
    m_observaciones->setChecked(a.asignarObservaciones);
    m_tiendaEnPed->setChecked(a.tiendaEnPed);
    m_secPedidosVaro->setChecked(a.secPedidos);
    m_secPedidosPropio->setChecked(!a.secPedidos);
    m_tiendaEnPed->setEnabled(!a.secPedidos);
    m_vendedor->setText(a.cveVendedor);
    m_soloClientes->setChecked(a.soloClientes);
    m_secClientesVaro->setChecked(a.secClientes);
    m_secClientesPropio->setChecked(!a.secClientes);
    m_confirmarVisi->setChecked(a.confirmarVisi);
    m_envPoliticas->setChecked(a.envPoliticas);
    m_correo[0]->setPlainText(a.correoClientes);
    m_correo[1]->setPlainText(a.correoPedidos);
    m_correo[2]->setPlainText(a.correoVendedores);
    m_busqXProd->setChecked(a.busqXProd);
    m_busqXGiro->setChecked(a.busqXGiro);
    m_venderSinExistencias->setChecked(a.venderSinExistencias);
    m_almacen->setValue(a.numAlmacen);
    aplicaVendedor();
    // At opening the check keeps its stored value; only the radios' clicks clear it.
    m_grabaClientes->setEnabled(m_cobraVaro->isChecked());
    llenaRegistro();
    llenaPagos();

    // The controls that act at once are connected only now, so that filling them
    // sends nothing.
    connect(m_iconoWebSync, &QCheckBox::clicked, this, [this](bool marcado) {
        m_servicios.companero(Program::WebSync, WM_ICONO_TRANSMISOR, marcado ? 1 : 0, true);
        m_visitadas.iconoWebSync = true;
    });
    connect(m_iconoErpSync, &QCheckBox::clicked, this, [this](bool marcado) {
        m_servicios.companero(Program::ErpSync, WM_ICONO_SINCRONIZADOR, marcado ? 1 : 0, false);
        m_visitadas.iconoErpSync = true;
    });

    m_pestanas->setCurrentIndex(0);
    m_paginas->setCurrentIndex(0);
    m_paginasDiseno->setCurrentIndex(0);
    resize(900, 670);
}

TfrmConfiguracion::~TfrmConfiguracion() = default;

// ---------------------------------------------------------------------------
// Pages of tab Parámetros.

QWidget* TfrmConfiguracion::paginaRegistro() {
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
    int renglones = 0;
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
    m_regDescripcion->setMinimumHeight(48);
    m_regDescripcion->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    rejilla->addWidget(m_regDescripcion, renglones++, 0, 1, 2);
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

    connect(m_cobraVentas, &QRadioButton::toggled, this, [this] { aplicaRegistroPedidos(); });
    connect(m_cobraVaro, &QRadioButton::toggled, this, [this] { aplicaRegistroPedidos(); });
    connect(m_secPedidosVaro, &QRadioButton::toggled, this,
            [this](bool on) { m_tiendaEnPed->setEnabled(!on); });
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
    const QString titulos[] = {QStringLiteral("C&lientes"), QStringLiteral("&Pedidos"),
                               QStringLiteral("&Vendedores")};
    for (int i = 0; i < 3; ++i) {
        auto* hoja = new QWidget;
        auto* capaHoja = new QVBoxLayout(hoja);
        m_correo[i] = new QPlainTextEdit(hoja);
        QPlainTextEdit* memo = m_correo[i];
        connect(memo, &QPlainTextEdit::textChanged, this, [memo] {
            const QString t = memo->toPlainText();
            if (t.size() > kLargoCorreo) {
                memo->setPlainText(t.left(kLargoCorreo));
                memo->moveCursor(QTextCursor::End);
            }
        });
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
    m_pagos = new QTableWidget(0, 3, p);
    m_pagos->setObjectName(QStringLiteral("grdPagos"));
    m_pagos->setHorizontalHeaderLabels({QStringLiteral("Tipo de pago"),
                                        QStringLiteral("Habilitado"),
                                        QStringLiteral("Se activa en")});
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
// Pages of tab Diseño.

QWidget* TfrmConfiguracion::paginaInformacion() {
    auto* p = new QWidget;
    auto* capa = new QVBoxLayout(p);
    capa->setContentsMargins(0, 0, 0, 0);
    m_textos = new TfmeQuienesSomos(p);
    m_textos->PonCarpetas(m_dirTienda, CarpetaTextosTienda(m_dirTienda));
    capa->addWidget(m_textos);
    return p;
}

QWidget* TfrmConfiguracion::paginaLogotipo() {
    auto* p = new QWidget;
    auto* capa = new QVBoxLayout(p);
    m_imagen = new TfmeImagen(p);
    m_imagen->setObjectName(QStringLiteral("fmeImagen"));
    capa->addWidget(m_imagen, 1);
    auto* fila = new QHBoxLayout;
    m_logoAncho = new QLabel(QStringLiteral("Ancho: "), p);
    m_logoAlto = new QLabel(QStringLiteral("Alto: "), p);
    fila->addWidget(m_logoAncho);
    fila->addSpacing(24);
    fila->addWidget(m_logoAlto);
    fila->addStretch();
    capa->addLayout(fila);
    return p;
}

QWidget* TfrmConfiguracion::paginaPlantillas() {
    auto* p = new QWidget;
    auto* capa = new QVBoxLayout(p);
    auto* etiqueta = new QLabel(QStringLiteral("&Elija la plantilla con la cual se presentará la "
                                               "tienda virtual en tradevo"),
                                p);
    etiqueta->setWordWrap(true);
    capa->addWidget(etiqueta);
    auto* fila = new QHBoxLayout;
    m_listaPlantillas = new QListWidget(p);
    m_listaPlantillas->setObjectName(QStringLiteral("lbPlantillas"));
    m_listaPlantillas->setMaximumWidth(200);
    etiqueta->setBuddy(m_listaPlantillas);
    fila->addWidget(m_listaPlantillas);
    m_vistaPlantilla = new QLabel(p);
    m_vistaPlantilla->setObjectName(QStringLiteral("imgPlantilla"));
    m_vistaPlantilla->setMinimumSize(240, 180);
    m_vistaPlantilla->setAlignment(Qt::AlignCenter);
    m_vistaPlantilla->setFrameShape(QFrame::StyledPanel);
    fila->addWidget(m_vistaPlantilla, 1);
    capa->addLayout(fila, 1);
    capa->addWidget(
        nota(QStringLiteral("En la siguiente liga, usted puede cambiar el estilo de las "
                            "plantillas de su tienda en el Web. "),
             p));
    capa->addWidget(new TUrlLabel(
        direccionServicio(m_dtm.CarpetaPrograma(), QStringLiteral("/pls/sec/acceso.home_afil")),
        p));
    capa->addWidget(
        nota(QStringLiteral("Después de modificar los archivos HTML no olvide enviar las "
                            "plantillas a la Web en la próxima transmisión."),
             p));
    connect(m_listaPlantillas, &QListWidget::currentRowChanged, this,
            [this](int fila) { eligePlantilla(fila); });
    return p;
}

QWidget* TfrmConfiguracion::paginaEditarPlantillas() {
    auto* p = new QWidget;
    auto* capa = new QVBoxLayout(p);
    auto* etiqueta = new QLabel(QStringLiteral("Escoja el archivo que desea editar:"), p);
    capa->addWidget(etiqueta);
    m_archivos = new QListWidget(p);
    m_archivos->setObjectName(QStringLiteral("lvArchivos"));
    m_archivos->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_archivos->setContextMenuPolicy(Qt::CustomContextMenu);
    etiqueta->setBuddy(m_archivos);
    capa->addWidget(m_archivos, 1);
    auto* fila = new QHBoxLayout;
    fila->addWidget(new QLabel(QStringLiteral("Ubicación de las plantillas:"), p));
    m_carpetaPlantillas = new QLabel(p);
    m_carpetaPlantillas->setObjectName(QStringLiteral("lblCarpetaPlantillas"));
    fila->addWidget(m_carpetaPlantillas, 1);
    capa->addLayout(fila);
    m_envioPlantillas =
        new QCheckBox(QStringLiteral("&Enviar plantillas en la próxima transmisión"), p);
    m_envioPlantillas->setObjectName(QStringLiteral("chkEnvioPlantillas"));
    m_envioPlantillas->setChecked(
        m_dtm.tblTienda().field(QStringLiteral("ENVIO_PLANTILLAS")).asBoolean());
    capa->addWidget(m_envioPlantillas);
    connect(m_archivos, &QListWidget::itemDoubleClicked, this, [this] { AbreConBlocDeNotas(); });
    connect(m_archivos, &QWidget::customContextMenuRequested, this, [this](const QPoint& donde) {
        QMenu menu(this);
        QAction* bloc = menu.addAction(QStringLiteral("Abrir con &bloc de notas"));
        QAction* html =
            menu.addAction(QStringLiteral("Abrir con el &editor de html predeterminado"));
        menu.setDefaultAction(bloc);
        QAction* elegida = menu.exec(m_archivos->viewport()->mapToGlobal(donde));
        if (elegida == bloc)
            AbreConBlocDeNotas();
        else if (elegida == html)
            AbreConEditorHtml();
    });
    return p;
}

// ---------------------------------------------------------------------------
// Filling.

void TfrmConfiguracion::llenaRegistro() {
    tabledb::Table& t = m_dtm.tblTienda();
    auto texto = [&t](const char* campo) { return t.field(QString::fromLatin1(campo)).asString(); };
    m_regNombre->setText(texto("NOMBRE_TIENDA"));
    m_regAfiliado->setText(texto("CVE_ASOCIADO"));
    m_regCorreo->setText(texto("CORREO"));
    m_regRfc->setText(texto("RFC"));
    m_regDescripcion->setText(texto("DESCRIP_LAR"));
    QString giro = QStringLiteral("sin giro");
    try {
        tabledb::Table& giros = m_dtm.tblGiros();
        if (!texto("CVE_GIRO").isEmpty() && giros.findKey({texto("CVE_GIRO")}))
            giro = giros.field(QStringLiteral("GIRO")).asString();
    } catch (const std::exception&) {
        // Without the lines of business the store shows none.
    }
    m_regGiro->setText(giro);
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
    if (m_erp)
        return m_erp;
    try {
        m_erp = &m_servicios.interfaz();
        m_cursor = std::make_unique<CursorInterfaz>(*m_erp);
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
        m_erp = nullptr;
    }
    return m_erp;
}

void TfrmConfiguracion::llenaPedidos() {
    if (m_visitadas.pedidos || !interfaz())
        return;
    m_vendedor->PonTblDatos2(m_cursor.get());
    aplicaVendedor();
    m_visitadas.pedidos = true;
}

void TfrmConfiguracion::llenaInventario() {
    if (m_inventarioLleno)
        return;
    TInterfaz* erp = interfaz();
    if (!erp)
        return;
    bool multialmacen = false;
    try {
        multialmacen = erp->EsMultialmacen();
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
    }
    QSignalBlocker bloqueo(m_almacen);
    m_almacen->setValue(m_datos->AlmacenGuardado());
    m_almacen->setEnabled(multialmacen);
    if (!multialmacen)
        m_almacen->setValue(0);
    m_inventarioLleno = true;
}

void TfrmConfiguracion::llenaClientes() {
    m_visitadas.clientes = true;
}

void TfrmConfiguracion::llenaFletes() {
    if (m_fletesLleno)
        return;
    EntornoFletes entorno;
    entorno.tienda = m_dtm.BDStoreAdminTiendas();
    entorno.tiendas = &m_dtm.tblTienda();
    // The freight settings can be edited without the ERP; only its lookup needs it.
    if (m_erp) {
        TInterfaz* erp = m_erp;
        entorno.cursor = m_cursor.get();
        entorno.existencia = [erp](const std::string& clave, short almacen, double& e) {
            return erp->LeeExistenciaAlmacen(clave, almacen, &e);
        };
    }
    entorno.carpetaPrograma = m_dtm.CarpetaPrograma();
    entorno.carpetaTienda = m_dirTienda;
    // The registry row is posted once by "&Aceptar"; the frame only sets its fields.
    entorno.grabaTienda = [](tabledb::Table&) {};
    m_fletes = new TfmeFletes(std::move(entorno), m_paginaFletes);
    m_paginaFletes->layout()->addWidget(m_fletes);
    m_fletes->IniciarFletes();
    m_fletesLleno = true;
}

void TfrmConfiguracion::llenaPagos() {
    m_pagos->setRowCount(0);
    try {
        tabledb::Table pagos(*m_dtm.BDStoreAdminTiendas(), QStringLiteral("TPAGOS"));
        pagos.open();
        for (bool hay = pagos.first(); hay; hay = pagos.next()) {
            const int fila = m_pagos->rowCount();
            m_pagos->insertRow(fila);
            auto* nombre =
                new QTableWidgetItem(pagos.field(QStringLiteral("TIPO_PAGO")).asString());
            nombre->setData(Qt::UserRole,
                            static_cast<int>(pagos.field(QStringLiteral("CVE_TPAGO")).asInteger()));
            m_pagos->setItem(fila, 0, nombre);
            m_pagos->setItem(
                fila, 1,
                new QTableWidgetItem(pagos.field(QStringLiteral("HABILITADO")).asBoolean()
                                         ? QStringLiteral("Sí")
                                         : QStringLiteral("No")));
            QString activa = pagos.field(QStringLiteral("SEACTIVAEN")).asString();
            if (activa.trimmed().compare(QStringLiteral("Mercalo Ventas"), Qt::CaseInsensitive) ==
                0)
                activa = QStringLiteral("Mercalo Comercio Electrónico");
            m_pagos->setItem(fila, 2, new QTableWidgetItem(activa));
        }
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
    }
    if (m_pagos->rowCount() > 0)
        m_pagos->selectRow(0);
}

void TfrmConfiguracion::llenaLogotipo() {
    if (m_logoLleno)
        return;
    m_imagen->SetCarpetas(QDir(m_dirTienda).filePath(QStringLiteral("Imagenes")), m_dirTienda);
    if (m_logoAncho->text() == QLatin1String("Ancho: ")) {
        const QString carpeta =
            m_plantillaElegida >= 0
                ? QDir(m_dtm.CarpetaPrograma())
                      .filePath(QStringLiteral("Plantillas/") +
                                m_plantillas[m_plantillaElegida].carpeta)
                : sa::win::resolvedNoCase(m_dirTienda + QStringLiteral("/plantillas"));
        m_estilo = LeeEstiloPlantilla(carpeta);
        m_logoAncho->setText(QStringLiteral("Ancho: ") + QString::number(m_estilo.ancho));
        m_logoAlto->setText(QStringLiteral("Alto: ") + QString::number(m_estilo.alto));
    }
    m_imagen->SetRecomendado(m_estilo.alto, m_estilo.ancho, m_estilo.proporcion);
    m_imagen->ConfiguraImagen(kLimiteLogotipo, true);
    QString logotipo = m_dtm.tblTienda().field(QStringLiteral("LOGOTIPO")).asString().trimmed();
    if (logotipo.isEmpty())
        logotipo = QStringLiteral("LOGOTIPO.JPG");
    m_imagen->MuestraImagen(QStringLiteral("Imagenes/") +
                            logotipo.mid(logotipo.lastIndexOf(u'/') + 1));
    m_logoLleno = true;
}

void TfrmConfiguracion::llenaPlantillas() {
    if (m_plantillasLleno)
        return;
    m_plantillas = LeePlantillas(m_dtm.CarpetaPrograma());
    sa::win::QtIniFile estilo(
        sa::win::resolvedNoCase(m_dirTienda + QStringLiteral("/plantillas/estilo.ini")));
    m_plantillaActual = estilo.readString(QStringLiteral("Estilo"), QStringLiteral("Clave"));
    m_descripcionActual =
        estilo.readString(QStringLiteral("Estilo"), QStringLiteral("Descripcion"));
    QSignalBlocker bloqueo(m_listaPlantillas);
    m_listaPlantillas->clear();
    int actual = -1;
    for (std::size_t i = 0; i < m_plantillas.size(); ++i) {
        const Plantilla& pl = m_plantillas[i];
        m_listaPlantillas->addItem(pl.descripcion.isEmpty() ? pl.carpeta : pl.descripcion);
        if (actual < 0 && !m_descripcionActual.isEmpty() && pl.descripcion == m_descripcionActual)
            actual = static_cast<int>(i);
    }
    m_listaPlantillas->setCurrentRow(actual);
    const QPixmap vista(
        sa::win::resolvedNoCase(m_dirTienda + QStringLiteral("/PLANTILLAS/preliminar.gif")));
    muestraVista(m_vistaPlantilla, vista);
    m_plantillasLleno = true;
}

void TfrmConfiguracion::eligePlantilla(int indice) {
    if (indice < 0 || indice >= static_cast<int>(m_plantillas.size()))
        return;
    const Plantilla& pl = m_plantillas[indice];
    const QString carpeta =
        QDir(m_dtm.CarpetaPrograma()).filePath(QStringLiteral("Plantillas/") + pl.carpeta);
    const QPixmap vista(sa::win::resolvedNoCase(carpeta + QStringLiteral("/preliminar.gif")));
    muestraVista(m_vistaPlantilla, vista);
    m_estilo = LeeEstiloPlantilla(carpeta);
    if (pl.carpeta.compare(m_plantillaActual, Qt::CaseInsensitive) != 0) {
        m_plantillaCambiada = true;
        m_plantillaElegida = indice;
        m_logoAncho->setText(QStringLiteral("Ancho: ") + QString::number(m_estilo.ancho));
        m_logoAlto->setText(QStringLiteral("Alto: ") + QString::number(m_estilo.alto));
        m_imagen->SetRecomendado(m_estilo.alto, m_estilo.ancho, m_estilo.proporcion);
    } else {
        m_plantillaCambiada = false;
        m_plantillaElegida = -1;
    }
}

void TfrmConfiguracion::llenaEditarPlantillas() {
    if (m_editarLleno)
        return;
    const QString carpeta = sa::win::resolvedNoCase(m_dirTienda + QStringLiteral("/plantillas"));
    m_carpetaPlantillas->setText(carpeta);
    m_carpetaPlantillas->setToolTip(carpeta);
    m_archivos->clear();
    QFileIconProvider iconos;
    QMap<QString, QIcon> porTipo;
    const QFileInfoList archivos = QDir(carpeta).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& f : archivos) {
        const QString ext = f.suffix().toUpper();
        if (ext != QLatin1String("HTM") && ext != QLatin1String("HTML") &&
            ext != QLatin1String("TXT"))
            continue;
        if (!porTipo.contains(ext))
            porTipo.insert(ext, iconos.icon(f));
        auto* item = new QListWidgetItem(porTipo.value(ext), f.fileName(), m_archivos);
        item->setData(Qt::UserRole, f.absoluteFilePath());
    }
    m_editarLleno = true;
}

// ---------------------------------------------------------------------------
// Controls.

void TfrmConfiguracion::aplicaVendedor() {
    const bool hay = !m_vendedor->text().trimmed().isEmpty();
    if (!hay) {
        m_venPedCli->setChecked(false);
        m_venPedVis->setChecked(false);
    }
    m_venPedCli->setEnabled(hay);
    m_venPedVis->setEnabled(hay);
}

void TfrmConfiguracion::aplicaRegistroPedidos() {
    const bool ambos = m_cobraVaro->isChecked();
    if (!ambos)
        m_grabaClientes->setChecked(false);
    m_grabaClientes->setEnabled(ambos);
}

void TfrmConfiguracion::SeleccionaParametro(int pagina) {
    if (pagina < 0 || pagina >= m_paginas->count())
        return;
    if (m_listaParametros->currentRow() != pagina) {
        // The list's change handler comes back here.
        m_listaParametros->setCurrentRow(pagina);
        return;
    }
    m_paginas->setCurrentIndex(pagina);
    m_banda->setCaption(QString::fromUtf8(kParametros[pagina].titulo));
    switch (pagina) {
        case Registro:
            llenaRegistro();
            break;
        case Pedidos:
            llenaPedidos();
            break;
        case Inventario:
            llenaInventario();
            break;
        case Clientes:
            llenaClientes();
            break;
        case Fletes:
            llenaFletes();
            break;
        default:
            break;
    }
}

void TfrmConfiguracion::SeleccionaDiseno(int pagina) {
    if (pagina < 0 || pagina >= m_paginasDiseno->count())
        return;
    if (m_listaDiseno->currentRow() != pagina) {
        m_listaDiseno->setCurrentRow(pagina);
        return;
    }
    m_paginasDiseno->setCurrentIndex(pagina);
    m_bandaDiseno->setCaption(QString::fromUtf8(kDiseno[pagina].titulo));
    switch (pagina) {
        case Logotipo:
            llenaLogotipo();
            break;
        case PlantillasPag:
            llenaPlantillas();
            break;
        case EditarPlantillas:
            llenaEditarPlantillas();
            break;
        default:
            break;
    }
}

void TfrmConfiguracion::showEvent(QShowEvent* evento) {
    QDialog::showEvent(evento);
    if (m_mostrado)
        return;
    m_mostrado = true;
    connect(m_listaParametros, &QListWidget::currentRowChanged, this,
            [this](int fila) { SeleccionaParametro(fila); });
    connect(m_listaDiseno, &QListWidget::currentRowChanged, this,
            [this](int fila) { SeleccionaDiseno(fila); });
    m_listaParametros->setCurrentRow(-1);
    m_listaParametros->setCurrentRow(0);
    try {
        m_textos->actInicio();
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
    }
    m_listaDiseno->setCurrentRow(-1);
    m_listaDiseno->setCurrentRow(0);
    m_pestanas->setCurrentIndex(0);
    m_listaParametros->setFocus();
}

bool TfrmConfiguracion::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto == m_vendedor && evento->type() == QEvent::KeyPress) {
        auto* tecla = static_cast<QKeyEvent*>(evento);
        if (tecla->key() != Qt::Key_Backspace && !tecla->text().isEmpty() &&
            tecla->text().at(0).isPrint())
            return true;
    }
    return QDialog::eventFilter(objeto, evento);
}

void TfrmConfiguracion::keyPressEvent(QKeyEvent* evento) {
    if (evento->modifiers() & Qt::ControlModifier) {
        if (evento->key() == Qt::Key_PageUp && m_pestanas->currentIndex() == 1) {
            m_pestanas->setCurrentIndex(0);
            return;
        }
        if (evento->key() == Qt::Key_PageDown && m_pestanas->currentIndex() == 0) {
            m_pestanas->setCurrentIndex(1);
            return;
        }
    }
    QDialog::keyPressEvent(evento);
}

void TfrmConfiguracion::ayuda() {
    if (m_pestanas->currentIndex() == 0) {
        const int i = std::max(0, m_paginas->currentIndex());
        ui::showWindowHelp(kAyuda, QString::fromLatin1(kParametros[i].ancla));
        return;
    }
    const int i = std::max(0, m_paginasDiseno->currentIndex());
    ui::showWindowHelp(kAyudaDiseno, QString::fromLatin1(kDiseno[i].ancla));
}

int TfrmConfiguracion::ejecuta(QDialog& dialogo) {
    return m_servicios.ejecuta ? m_servicios.ejecuta(dialogo) : dialogo.exec();
}

void TfrmConfiguracion::ContrasenaClick() {
    m_servicios.companero(Program::WebSync, WM_CAMBIAR_CONTRASENA, 1, false);
}

void TfrmConfiguracion::ConfiguraTransmision() {
    if (!m_servicios.corriendo(Program::WebSync))
        m_servicios.arranca(Program::WebSync);
    m_servicios.companero(Program::WebSync, WM_CONFIGURAR_TRANSMISION, 0, false);
}

void TfrmConfiguracion::ConfiguraSincronizacion() {
    if (!m_servicios.corriendo(Program::ErpSync))
        m_servicios.arranca(Program::ErpSync);
    m_servicios.companero(Program::ErpSync, WM_CONFIGURAR_SINCRONIZACION, 0, false);
}

bool TfrmConfiguracion::NumAlmacenExit(QWidget* destino) {
    if (destino && (destino->objectName() == QLatin1String("btnCancelar") ||
                    destino->objectName() == QLatin1String("btnAyuda")))
        return false;
    int guardado = 0;
    try {
        guardado = m_datos->AlmacenGuardado();
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
        return false;
    }
    const int nuevo = m_almacen->value();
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
    if (ui::ask(pregunta, ui::buttons::YesNo, ui::captions::Warning, ui::MessageKind::Warning) !=
        ui::Answer::Yes) {
        m_almacen->setValue(guardado);
        return false;
    }
    try {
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
        TfrmPrecios precios(
            m_dtm.tblTienda(), m_dirTienda, [this](tabledb::Table&) { m_dtm.GrabaTienda(); }, this);
        precios.MuestraNota(false);
        if (ejecuta(precios) == QDialog::Accepted)
            m_preciosCambiados = m_preciosCambiados || precios.PreciosCambiados();
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
    }
}

void TfrmConfiguracion::EditaTipoPago() {
    const int fila = m_pagos->currentRow();
    if (fila < 0)
        return;
    const QTableWidgetItem* item = m_pagos->item(fila, 0);
    const int clave = item ? item->data(Qt::UserRole).toInt() : fila + 1;
    try {
        sa::changelog::TdtmBitacora bitacora(*m_dtm.BDStoreAdminTiendas());
        bitacora.AbreBitacoras();
        TiposPago tipos(*m_dtm.BDStoreAdminTiendas(), &bitacora);
        if (clave == 1)
            ui::showInformation(QString::fromUtf8(kHabilitarTradevo));
        TfrmDialogoPagos editor(tipos, *m_dtm.BDStoreAdminTiendas(), clave, m_ajustes.cobraMural,
                                direccionServicio(m_dtm.CarpetaPrograma(),
                                                  QStringLiteral("/pls/sec/docs_afil.rec_pago")),
                                this);
        editor.setWindowTitle(item ? item->text() : editor.windowTitle());
        ejecuta(editor);
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
    }
    llenaPagos();
    m_pagos->selectRow(std::min(fila, m_pagos->rowCount() - 1));
}

QStringList TfrmConfiguracion::archivosElegidos() const {
    QStringList archivos;
    for (const QListWidgetItem* item : m_archivos->selectedItems())
        archivos << item->data(Qt::UserRole).toString();
    return archivos;
}

void TfrmConfiguracion::AbreConBlocDeNotas() {
    const QStringList archivos = archivosElegidos();
    if (archivos.size() == 1)
        m_servicios.blocDeNotas(archivos.first());
}

void TfrmConfiguracion::AbreConEditorHtml() {
    const QStringList archivos = archivosElegidos();
    if (archivos.size() != 1)
        return;
    sa::storeadmin::AbreConEditorHtml(archivos.first(), m_servicios.arrancaPrograma,
                                      m_servicios.blocDeNotas);
}

// ---------------------------------------------------------------------------
// Ending.

AjustesTienda TfrmConfiguracion::AjustesEditados() const {
    AjustesTienda a = m_ajustes;
    a.busqXProd = m_busqXProd->isChecked();
    a.busqXGiro = m_busqXGiro->isChecked();
    a.venderSinExistencias = m_venderSinExistencias->isChecked();
    a.cveVendedor = m_vendedor->text().trimmed();
    a.secPedidos = m_secPedidosVaro->isChecked();
    a.venPedCli = m_venPedCli->isChecked();
    a.venPedVis = m_venPedVis->isChecked();
    a.tiendaEnPed = m_tiendaEnPed->isChecked();
    a.soloClientes = m_soloClientes->isChecked();
    a.envPoliticas = m_envPoliticas->isChecked();
    a.cobraVentas = m_cobraVentas->isChecked();
    a.cobraVaro = m_cobraVaro->isChecked();
    a.secClientes = m_secClientesVaro->isChecked();
    a.confirmarVisi = m_confirmarVisi->isChecked();
    a.correoClientes = m_correo[0]->toPlainText();
    a.correoPedidos = m_correo[1]->toPlainText();
    a.correoVendedores = m_correo[2]->toPlainText();
    a.asignarObservaciones = m_observaciones->isChecked();
    a.prioridad = m_prioridad->isChecked();
    a.transmiteTodo = m_transmiteTodo->isChecked();
    a.grabaClientesAutomatico = m_grabaClientes->isChecked();
    a.iconoErpSync = m_iconoErpSync->isChecked();
    a.iconoWebSync = m_iconoWebSync->isChecked();
    return a;
}

void TfrmConfiguracion::pideSoloInventario() {
    int guardado = m_almacenAlAbrir;
    try {
        guardado = m_datos->AlmacenGuardado();
    } catch (const std::exception&) {
        // Unreadable now: only the price change can ask.
    }
    if (ConfiguracionTienda::PideSoloInventario(m_almacenAlAbrir, guardado, m_preciosCambiados))
        m_servicios.companero(Program::ErpSync, WM_SINCRONIZAR, 1, true);
}

bool TfrmConfiguracion::Acepta() {
    // The warehouse box may still hold a number not yet confirmed.
    if (m_almacen->hasFocus())
        NumAlmacenExit(m_aceptar);
    PasosAdicionales pasos;
    if (m_fletesLleno && m_fletes) {
        pasos.enBaseTienda = [this](tabledb::Table& tiendas) {
            AjustesFletes f;
            f.clave = m_fletes->Producto()->text();
            f.cobrar = m_fletes->Cobrar()->isChecked();
            f.usarZonas = m_fletes->Zonas()->isChecked();
            // Freight charged without a product is refused with its box and nothing of
            // the freight is written; the other settings are.
            m_fletes->Datos().Guarda(f, tiendas, [](tabledb::Table&) {});
        };
    }
    pasos.enRegistroTienda = [this](tabledb::Table& tiendas) {
        if (m_plantillaCambiada && m_plantillaElegida >= 0)
            AplicaPlantilla(m_dtm, m_plantillaElegida, m_plantillas[m_plantillaElegida].carpeta);
        else if (m_editarLleno)
            tiendas.setValue(QStringLiteral("ENVIO_PLANTILLAS"), m_envioPlantillas->isChecked());
        if (m_logoLleno && !m_imagen->Nombre().trimmed().isEmpty() &&
            !m_imagen->Imagen().imagen.isNull()) {
            const ImageFields campos = m_imagen->AsignaCampos();
            tiendas.setValue(QStringLiteral("LOGOTIPO"),
                             campos.imagen.mid(campos.imagen.lastIndexOf(u'/') + 1));
            tiendas.setValue(QStringLiteral("ANCHO"), m_imagen->Imagen().imagen.width());
            tiendas.setValue(QStringLiteral("ALTO"), m_imagen->Imagen().imagen.height());
        }
    };
    try {
        m_datos->Graba(AjustesEditados(), m_visitadas, pasos);
    } catch (const ConfiguracionError& e) {
        ui::showError(ui::boxText(e));
        return false;
    }
    pideSoloInventario();
    try {
        m_textos->actAceptar();
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
    }
    if (m_servicios.refrescaZonas)
        m_servicios.refrescaZonas();
    m_terminado = true;
    QDialog::accept();
    return true;
}

void TfrmConfiguracion::reject() {
    if (!m_terminado) {
        m_terminado = true;
        pideSoloInventario();
        try {
            m_textos->actCancelar();
        } catch (const std::exception& e) {
            ui::showError(ui::boxText(e));
        }
    }
    QDialog::reject();
}

}  // namespace sa::storeadmin
