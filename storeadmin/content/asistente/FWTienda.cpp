/*
 * Runs the wizard that creates a store or, after PonTraduccion, translates a 1.0 store, as six
 * stacked pages. Next does the current page's work before moving on: page 1 opens the ERP
 * connection, page 2 reserves the store's folder and page 3 creates the store, on which page 4
 * runs tasks. What each step leaves behind (m_interfaz, m_reservada, m_creada) feeds the later
 * pages and tells the closing what to undo. A negative m_creada means that no store was created
 * yet. Cancel, Escape and the window's close button all end in done(), which asks, cleans up once
 * and closes.
 */
#include "asistente/FWTienda.h"

#include "asistente/FAvanceWTienda.h"
#include "asistente/FContrasena.h"
#include "asistente/FCriteriosBusqueda.h"
#include "asistente/FQuienesSomos.h"
#include "asistente/FiltroTeclas.h"
#include "catalogo/CatalogueData.h"
#include "changelog/MBitacora.h"
#include "creacion/Plantillas.h"
#include "empresaerp/BloqueEmpresaVaro.h"
#include "empresaerp/GetRuta.h"
#include "interfaz/Interfaz.h"
#include "ipc/Messages.h"
#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "principal/ArchEmp.h"
#include "principal/MPrincipal.h"
#include "settings/ArchivosIni.h"
#include "settings/StoreAdminIni.h"
#include "tabledb/TableDb.h"
#include "tareas/DialogosTienda.h"
#include "tareas/FmeDecidirTarea.h"
#include "tareas/FmeVerTienda.h"
#include "tareas/MensajeCompanero.h"
#include "textos/TextosInformativos.h"
#include "traduccion/CopiasConAvance.h"
#include "traduccion/FTraducirCliente.h"
#include "traduccion/FTraducirInventario.h"
#include "traduccion/FinTraduccion.h"
#include "traduccion/MTraduccion.h"
#include "traduccion/TraduccionTienda.h"
#include "ui/Help.h"
#include "utils/DefinesMerc.h"
#include "utils/Recursos.h"
#include "windowutils/WindowUtils.h"
#include "winqt/QtPaths.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace sa::storeadmin {

namespace {

// The country whose states can be chosen one by one. With another country the state is forced to
// kOtroEstado; conectaDireccion keeps both combos to that rule.
constexpr int kMexico = 484;
constexpr int kAnchoImagen = 160;
constexpr int kAltoImagen = 320;
constexpr int kAnchoVista = 240;
constexpr int kAltoVista = 150;
constexpr int kAnchoAsistente = 760;
// Page 5 has no picture of its own: it keeps page 4's.
const char* const kImagenes[kPaginasAsistente] = {"JPG_WZBIENVENIDA", "JPG_WZPASO2", "JPG_WZPASO3",
                                                  "JPG_WZPASO4",      "JPG_WZFINAL", nullptr};
// Keys of the catch-all country and state. They serve as fallbacks too: a saved country that is
// not in the list becomes kOtroPais, and a combo without a selection is saved under these keys.
constexpr int kOtroPais = 1000;
constexpr int kOtroEstado = 33;
constexpr int kDistritoFederal = 9;
// Key of the catch-all business kind. llenaListas leaves its registry row out and adds it again at
// the end of the list, and choosing it opens the free-text field.
const QString kOtroGiro = QStringLiteral("099x000x000x0000");

// Indexed by page number like kImagenes, so both arrays must keep the page order. The text of page
// 4 is only a start: muestraPagina replaces it with the task frame's own description.
const char* const kDescripciones[kPaginasAsistente] = {
    "",
    "Información del administrador de la tienda o afiliado, que a su vez permite su "
    "identificación por Tradevo.  De la ruta de datos indicada se tomará la información para "
    "formar la tienda virtual.",
    "Esta información es necesaria para que su tienda virtual sea conocida en Tradevo",
    "Aquí podrá elegir el estilo y/o diseño de su tienda virtual",
    "Cada una de las tareas presentadas en esta sección, podrán realizarse posteriormente",
    "",
};

// The connection to the 1.0 store failed: its message was shown already.
struct TraduccionDetenida {};

// The limit holds for text set by code as well as for typing: QLineEdit cuts a longer string
// passed to setText, so a value read from a row or from the saved record can arrive shortened.
QLineEdit* edit(QWidget* padre, const char* nombre, int largo) {
    auto* e = new QLineEdit(padre);
    e->setObjectName(QString::fromLatin1(nombre));
    e->setMaxLength(largo);
    return e;
}

// Fills the combo from a registry table's first two fields in table order, leaving
// out `omitida`, and ends with `otro` keyed `claveOtro`.
void llenaCombo(QComboBox* combo, tabledb::Database* bd, const QString& tabla,
                const QVariant& omitida, const QString& otro, const QVariant& claveOtro) {
    combo->clear();
    // With no registry database the rows are skipped, but the closing entry is still added when
    // there is one, so countries and business kinds keep at least their catch-all.
    if (bd) {
        tabledb::Table t(*bd, tabla);
        t.open();
        for (bool hay = t.first(); hay; hay = t.next()) {
            const QVariant clave = t.field(0).value();
            // Compared as text because callers pass different types, a number for countries and a
            // string for business kinds. The states pass an invalid QVariant, which reads as an
            // empty string, so only a row with an empty key would be left out there.
            if (clave.toString() == omitida.toString())
                continue;
            combo->addItem(t.field(1).asString(), clave);
        }
    }
    if (!otro.isEmpty())
        combo->addItem(otro, claveOtro);
}

}  // namespace

TfrmWNuevaTienda::TfrmWNuevaTienda(TdtmPrincipal& principal, QWidget* parent)
    : QDialog(parent), m_principal(principal) {
    setObjectName(QStringLiteral("frmWNuevaTienda"));
    setWindowTitle(QStringLiteral("Nueva tienda"));
    setModal(true);
    // The logo, texts and translation-choice dialogs run through this function, which centres them
    // on their parent first. The search-criteria and password dialogs call exec() themselves.
    m_muestraDialogo = [](QDialog& d) {
        CentraSobreVentana(d, d.parentWidget());
        return d.exec();
    };
    // The order matters. The frame creates the page stack and the column that the other builders
    // fill, and each page's place in the stack is the page number used throughout, so the page
    // builders must keep this sequence. The connecting functions come last because they use
    // widgets of the finished pages.
    construyeMarco();
    construyeBienvenida();
    construyeDireccion();
    construyeTipoTienda();
    construyePresentacion();
    construyeTareas();
    construyeBotones();
    conectaDireccion();
    conectaTipoTienda();

    // A creation that died with its process since the stores were listed leaves no
    // half store behind.
    for (const auto& r : TCreacionTienda::RecuperaInterrumpidas(m_principal))
        ui::showInformation(TCreacionTienda::AvisoRecuperada(r));
    // Placed between two sets of connections. The country rule is already connected, so choosing
    // the default country here also sets the state. The template combo is not connected yet:
    // adding its first item selects it, and a handler run at that moment would look in
    // m_plantillas before the folder had been stored there.
    llenaListas();
    connect(m_plantilla, &QComboBox::currentIndexChanged, this,
            &TfrmWNuevaTienda::cmbEstiloPlantillaChange);
    if (m_plantilla->count() > 0) {
        // Filling the combo already selected its first item, so setting index 0 again emits
        // nothing; the direct call is what loads the first preview.
        m_plantilla->setCurrentIndex(0);
        cmbEstiloPlantillaChange();
    }
    muestraPagina(0);
    ajustaTamano();
}

// Sized once, so that centring on the main window keeps this size: the picture's
// height, or the tallest page's when the screen has room for it; a lower screen
// scrolls the page instead of squeezing its rows.
void TfrmWNuevaTienda::ajustaTamano() {
    int alto = kAltoImagen;
    for (int i = 0; i < m_paginas->count(); ++i) {
        // The cast holds because agregaPagina is what fills the stack and it adds scroll areas.
        // The inner sheet is measured, since the area's own hint does not tell how tall the
        // content would like to be.
        auto* area = static_cast<QScrollArea*>(m_paginas->widget(i));
        alto = std::max(alto, area->widget()->sizeHint().height());
    }
    alto += m_siguiente->sizeHint().height() + m_barra->sizeHint().height() + 40;
    // Multiplied before dividing to stay exact enough in whole numbers: 700 available pixels cap
    // the height at 700 * 9 / 10 = 630. Without a screen the computed height is used as it is.
    if (const QScreen* pantalla = screen())
        alto = std::min(alto, pantalla->availableGeometry().height() * 9 / 10);
    resize(std::max(kAnchoAsistente, sizeHint().width()), alto);
}

// The step's picture with its description over it, and beside it the step label, the
// progress bar and the pages.
void TfrmWNuevaTienda::construyeMarco() {
    auto* raiz = new QHBoxLayout(this);
    // The step's picture with its description over it, in white.
    m_imagen = new QLabel(this);
    m_imagen->setObjectName(QStringLiteral("Image1"));
    // As tall as the dialog: the picture at the top, below it the colour of its
    // bottom edge, the description over the lower part.
    m_imagen->setFixedWidth(kAnchoImagen);
    m_imagen->setMinimumHeight(kAltoImagen);
    m_imagen->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_imagen->setAutoFillBackground(true);
    auto* sobreImagen = new QVBoxLayout(m_imagen);
    sobreImagen->setContentsMargins(10, 10, 10, 10);
    sobreImagen->addStretch();
    m_describe = new QLabel(m_imagen);
    m_describe->setObjectName(QStringLiteral("lblDescribePaso"));
    m_describe->setWordWrap(true);
    m_describe->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    sobreImagen->addWidget(m_describe);
    raiz->addWidget(m_imagen);

    m_capa = new QVBoxLayout;
    raiz->addLayout(m_capa, 1);
    auto* cabecera = new QHBoxLayout;
    m_paso = new QLabel(this);
    m_paso->setObjectName(QStringLiteral("lblPaso"));
    m_barra = new QProgressBar(this);
    m_barra->setObjectName(QStringLiteral("ProgressBar1"));
    // Pages 1 to 4 map straight onto the bar's value, so page 3 shows three quarters.
    // muestraPagina caps page 5 at 4 and hides the bar there.
    m_barra->setRange(0, 4);
    m_barra->setTextVisible(false);
    m_barra->setMaximumHeight(14);
    cabecera->addWidget(m_paso);
    cabecera->addWidget(m_barra, 1);
    m_capa->addLayout(cabecera);
    m_paginas = new QStackedWidget(this);
    m_paginas->setObjectName(QStringLiteral("nbkWizCatProd"));
    m_capa->addWidget(m_paginas, 1);
}

// Each page scrolls inside its own area: on a low screen the dialog keeps its buttons in
// view and the page's rows keep their height.
QWidget* TfrmWNuevaTienda::agregaPagina(const char* nombre) {
    // The stack gets the scroll area while the caller gets the sheet inside it, so a page's
    // widgets must be built on the returned sheet and not on what m_paginas->widget() answers.
    auto* area = new QScrollArea(m_paginas);
    area->setFrameShape(QFrame::NoFrame);
    // Makes the sheet follow the width of the area. With the horizontal bar switched off, a sheet
    // of fixed width could otherwise be cut at the side with no way to reach the rest.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* hoja = new QWidget;
    hoja->setObjectName(QString::fromLatin1(nombre));
    area->setWidget(hoja);
    m_paginas->addWidget(area);
    return hoja;
}

void TfrmWNuevaTienda::construyeBienvenida() {
    // Page 0.
    auto* bienvenida = agregaPagina("tshTiendaXAsociado");
    auto* cb = new QVBoxLayout(bienvenida);
    m_titulo = new QLabel(QStringLiteral("<h2>Nueva tienda</h2>"), bienvenida);
    cb->addWidget(m_titulo);
    m_bienvenida = new QLabel(
        QStringLiteral("Este asistente le ayudará a crear su tienda virtual."), bienvenida);
    m_bienvenida->setObjectName(QStringLiteral("Label1"));
    m_bienvenida->setWordWrap(true);
    cb->addWidget(m_bienvenida);
    // The translation's guide, shown only in that mode.
    m_guia = new QLabel(QStringLiteral("Antes de continuar, consulta la Guía Rápida para la "
                                       "traducción de una tienda, la cual te orientará paso a "
                                       "paso en la realización de este proceso."),
                        bienvenida);
    m_guia->setObjectName(QStringLiteral("Label10"));
    m_guia->setWordWrap(true);
    m_guia->hide();
    cb->addWidget(m_guia);
    m_liga = new QLabel(QStringLiteral("<a href=\"179\">Guía Rápida</a>"), bienvenida);
    m_liga->setObjectName(QStringLiteral("Label10bis"));
    m_liga->setToolTip(QStringLiteral("Haga clic para ir al módulo de parámetros visuales"));
    m_liga->setCursor(Qt::PointingHandCursor);
    m_liga->hide();
    // The link's href is not used: QLabel reports the click through this signal, and the handler
    // opens the guide's topic whatever the link says.
    connect(m_liga, &QLabel::linkActivated, this, [] { ui::showWindowHelp(kAyudaGuiaTraduccion); });
    cb->addWidget(m_liga);
    cb->addStretch();
}

void TfrmWNuevaTienda::construyeDireccion() {
    // Page 1: the address two fields a row, then the ERP block.
    auto* direccion = agregaPagina("tshDireccionTienda");
    auto* c1 = new QVBoxLayout(direccion);
    auto* f1 = new QGridLayout;
    c1->addLayout(f1);
    m_responsable = edit(direccion, "edtResponsable", 90);
    m_direccion = edit(direccion, "edtDireccion", 90);
    m_poblacion = edit(direccion, "edtPoblacion", 30);
    m_poblacion->setToolTip(QStringLiteral("Ciudad/Población"));
    m_codigoPostal = edit(direccion, "edtCodigoPostal", 15);
    m_codigoPostal->setToolTip(QStringLiteral("CP/Zona postal"));
    m_telefonos = edit(direccion, "edtTelefonos", 30);
    m_telefonos->setToolTip(QStringLiteral("Teléfono (con clave LD)"));
    m_fax = edit(direccion, "edtFax", 30);
    m_otroEstado = edit(direccion, "edtOtroEstado", 22);
    // Starts off; the country and state rules in conectaDireccion turn it on while the state is
    // kOtroEstado.
    m_otroEstado->setEnabled(false);
    m_rfc = edit(direccion, "edtRFC", 15);
    m_rfc->setToolTip(QStringLiteral("RFC/Registro ante Ministerio de Hacienda"));
    m_pais = new QComboBox(direccion);
    m_pais->setObjectName(QStringLiteral("cmbCvePais"));
    m_estado = new QComboBox(direccion);
    m_estado->setObjectName(QStringLiteral("dblckcmbCveEstado"));
    for (QComboBox* c : {m_pais, m_estado})
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Adds one row of the four-column grid: label, field, label, field. A null campo2 makes the
    // first field span the three remaining columns, and etiqueta2 is then not read, which is why
    // those calls may pass null for it.
    auto fila = [&](int renglon, const char* etiqueta1, QWidget* campo1, const char* etiqueta2,
                    QWidget* campo2) {
        f1->addWidget(new QLabel(QString::fromUtf8(etiqueta1), direccion), renglon, 0);
        if (!campo2) {
            f1->addWidget(campo1, renglon, 1, 1, 3);
            return;
        }
        f1->addWidget(campo1, renglon, 1);
        f1->addWidget(new QLabel(QString::fromUtf8(etiqueta2), direccion), renglon, 2);
        f1->addWidget(campo2, renglon, 3);
    };
    fila(0, "Responsable:", m_responsable, nullptr, nullptr);
    fila(1, "Dirección:", m_direccion, nullptr, nullptr);
    fila(2, "Población:", m_poblacion, "C.P.:", m_codigoPostal);
    fila(3, "Teléfonos:", m_telefonos, "Fax:", m_fax);
    fila(4, "País:", m_pais, "Estado:", m_estado);
    fila(5, "Otro estado:", m_otroEstado, "RFC:", m_rfc);
    f1->setColumnStretch(1, 1);
    f1->setColumnStretch(3, 1);
    auto* grupoVaro = new QGroupBox(QStringLiteral("Datos de Tolvane-Varo"), direccion);
    auto* cv = new QVBoxLayout(grupoVaro);
    m_bloque = new TBloqueEmpresaVaro(TBloqueEmpresaVaro::Forma::Asistente, grupoVaro);
    cv->addWidget(m_bloque);
    c1->addWidget(grupoVaro);
    c1->addStretch();
}

void TfrmWNuevaTienda::construyeTipoTienda() {
    // Page 2.
    auto* tipo = agregaPagina("tshTipoTienda");
    auto* c2 = new QVBoxLayout(tipo);
    auto* f2 = new QFormLayout;
    c2->addLayout(f2);
    c2->addStretch();
    m_tienda = edit(tipo, "edtTienda", 80);
    m_descripcion = new QPlainTextEdit(tipo);
    m_descripcion->setObjectName(QStringLiteral("mmoDescripLargaTienda"));
    // Room for three lines of text plus 12 pixels, but no less than the widget's own minimum: a
    // line spacing of 16 gives 16 * 3 + 12 = 60.
    m_descripcion->setFixedHeight(std::max(m_descripcion->minimumSizeHint().height(),
                                           m_descripcion->fontMetrics().lineSpacing() * 3 + 12));
    m_giro = new QComboBox(tipo);
    m_giro->setObjectName(QStringLiteral("cmbCveGiro"));
    m_giro->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_otroGiro = edit(tipo, "edtOtroGiro", 20);
    m_otroGiro->setEnabled(false);
    m_afiliado = edit(tipo, "edtClaveAsociado", 30);
    m_afiliado->setToolTip(QStringLiteral(
        "Indique la clave de afiliado que servirá para armar la dirección electrónica con la "
        "cual se tendrá acceso a la tienda virtual (Longitud mínima 4 caracteres)"));
    new FiltroTeclas(FiltroTeclas::Modo::Clave, m_afiliado);
    m_correo = edit(tipo, "edtCorreoElectronico", 255);
    auto* criterios = new QPushButton(QStringLiteral("Criterios de &búsqueda..."), tipo);
    criterios->setObjectName(QStringLiteral("btnCriteriosBusqueda"));
    m_criterios = criterios;
    auto* contrasena = new QPushButton(QStringLiteral("C&ontraseña..."), tipo);
    contrasena->setObjectName(QStringLiteral("btnContrasen"));
    m_botonContrasena = contrasena;
    f2->addRow(QStringLiteral("Nombre de la tienda:"), m_tienda);
    f2->addRow(QStringLiteral("Descripción:"), m_descripcion);
    f2->addRow(QStringLiteral("Giro:"), m_giro);
    m_etiquetaOtroGiro = new QLabel(QStringLiteral("Otro"), tipo);
    m_etiquetaOtroGiro->setBuddy(m_otroGiro);
    f2->addRow(m_etiquetaOtroGiro, m_otroGiro);
    // The store's address: "http://<server>/" then the affiliate key, then "/".
    m_dirElectronica = new QLabel(tipo);
    m_dirElectronica->setObjectName(QStringLiteral("lblDirElecIdTiendaVirtual"));
    m_diagonal = new QLabel(QStringLiteral("/"), tipo);
    auto* direccionWeb = new QHBoxLayout;
    direccionWeb->setSpacing(8);
    direccionWeb->addWidget(m_dirElectronica);
    direccionWeb->addWidget(m_afiliado, 1);
    direccionWeb->addWidget(m_diagonal);
    m_etiquetaAfiliado = new QLabel(QStringLiteral("Clave de afiliado:"), tipo);
    m_etiquetaAfiliado->setBuddy(m_afiliado);
    f2->addRow(m_etiquetaAfiliado, direccionWeb);
    f2->addRow(QStringLiteral("Correo electrónico:"), m_correo);
    auto* botones2 = new QHBoxLayout;
    botones2->addWidget(criterios);
    botones2->addWidget(contrasena);
    botones2->addStretch();
    f2->addRow(botones2);
}

void TfrmWNuevaTienda::construyePresentacion() {
    // Page 3.
    auto* presentacion = agregaPagina("tshPresentacionEnWEB");
    auto* f3 = new QGridLayout(presentacion);
    m_plantilla = new QComboBox(presentacion);
    m_plantilla->setObjectName(QStringLiteral("cmbEstiloPlantilla"));
    m_vistaPlantilla = new QLabel(presentacion);
    m_vistaPlantilla->setObjectName(QStringLiteral("imgPlantilla"));
    // A fixed size lets cmbEstiloPlantillaChange scale each preview to the label's inner
    // rectangle, so changing template does not move the rest of the page.
    m_vistaPlantilla->setFixedSize(kAnchoVista, kAltoVista);
    m_vistaPlantilla->setAlignment(Qt::AlignCenter);
    m_vistaPlantilla->setFrameShape(QFrame::StyledPanel);
    auto* logotipo = new QPushButton(QStringLiteral("&Logotipo..."), presentacion);
    logotipo->setObjectName(QStringLiteral("btnLogotipo"));
    logotipo->setToolTip(
        QStringLiteral("Imagen distintiva de su tienda virtual.\r\nEsta opción "
                       "puede realizarse más tarde\r\ndesde el módulo de "
                       "configuración."));
    auto* quienesSomos = new QPushButton(QStringLiteral("&Información..."), presentacion);
    quienesSomos->setObjectName(QStringLiteral("btnQuienesSomos"));
    quienesSomos->setToolTip(
        QStringLiteral("Textos informativos mediante los cuales\r\nse da a conocer su tienda "
                       "virtual.\r\nEsta opción puede realizarse más tarde\r\ndesde el módulo "
                       "de configuración."));
    m_monedas = new QComboBox(presentacion);
    m_monedas->setObjectName(QStringLiteral("cmbMonedas"));
    auto* etiquetaEstilo = new QLabel(QStringLiteral("&Estilo:"), presentacion);
    etiquetaEstilo->setBuddy(m_plantilla);
    auto* etiquetaMoneda = new QLabel(QStringLiteral("&Moneda:"), presentacion);
    etiquetaMoneda->setBuddy(m_monedas);
    f3->addWidget(etiquetaEstilo, 0, 0);
    f3->addWidget(m_plantilla, 0, 1);
    f3->addWidget(m_vistaPlantilla, 1, 1, Qt::AlignLeft);
    auto* botones3 = new QVBoxLayout;
    botones3->addWidget(logotipo);
    botones3->addWidget(quienesSomos);
    botones3->addStretch();
    f3->addLayout(botones3, 1, 2);
    f3->addWidget(etiquetaMoneda, 2, 0);
    f3->addWidget(m_monedas, 2, 1);
    f3->setColumnStretch(1, 1);
    f3->setRowStretch(3, 1);

    connect(logotipo, &QPushButton::clicked, this, &TfrmWNuevaTienda::btnLogotipoClick);
    connect(quienesSomos, &QPushButton::clicked, this, &TfrmWNuevaTienda::btnQuienesSomosClick);
}

void TfrmWNuevaTienda::construyeTareas() {
    // Page 4: the tasks; page 5: the store on the web.
    auto* tareas = agregaPagina("tshDecidirTarea");
    auto* c4 = new QVBoxLayout(tareas);
    m_tareas = new TfmeDecidirTarea(m_principal, tareas);
    c4->addWidget(m_tareas);
    c4->addStretch();
    // m_cancelar does not exist yet: construyeBotones creates it after this builder. The lambda
    // reads the member when it is called, so the tasks must not report anything while the wizard
    // is still being built.
    m_tareas->Tareas().AlHabilitarCancelar = [this](bool habilitado) {
        m_cancelar->setEnabled(habilitado);
    };
    m_tareas->Tareas().AlPublicar = [this](const TiendaEnInternet& tienda) {
        MuestraTiendaEnInternet(tienda);
    };
    // The translation's own tasks.
    m_tareas->Tareas().EligeOrigen = [this](Tarea tarea) { return eligeOrigen(tarea); };
    // Asked before a translated store is transmitted. On a refusal Cancel is switched on again,
    // because puedeCerrar rejects every close while that button is disabled and the user would be
    // held in the wizard.
    m_tareas->Tareas().ConfirmaTransmision = [this] {
        if (ui::ask(QString::fromUtf8(kPreguntaTransmitirTraduccion)) == ui::Answer::Yes)
            return true;
        m_cancelar->setEnabled(true);
        return false;
    };
    // The frame may have no dialogs object, so the translation's handlers are set only when there
    // is one. They lead to the member functions at the end, which do nothing until preparaCopias
    // has built m_copias.
    if (DialogosTienda* dialogos = m_tareas->Dialogos()) {
        dialogos->TraduceInventarioDialogo = [this](QWidget* p) { return traduceInventario(p); };
        dialogos->TraduceClientesDialogo = [this](QWidget* p) { return traduceClientes(p); };
        dialogos->TraducePedidosDialogo = [this](QWidget* p) { return traducePedidos(p); };
    }
    auto* verTienda = agregaPagina("tshVerTienda");
    auto* c5 = new QVBoxLayout(verTienda);
    m_verTienda = new TfmeVerTienda(verTienda);
    c5->addWidget(m_verTienda);
    c5->addStretch();
}

void TfrmWNuevaTienda::construyeBotones() {
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    m_anterior = new QPushButton(QStringLiteral("<< &Anterior"), this);
    m_anterior->setObjectName(QStringLiteral("btnAnterior"));
    m_siguiente = new QPushButton(QStringLiteral("&Siguiente >>"), this);
    m_siguiente->setObjectName(QStringLiteral("btnSiguiente"));
    auto* ayuda = new QPushButton(QStringLiteral("A&yuda"), this);
    ayuda->setObjectName(QStringLiteral("btnAyuda"));
    m_cancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    m_cancelar->setObjectName(QStringLiteral("btnCancelar"));
    connect(ayuda, &QPushButton::clicked, this, &TfrmWNuevaTienda::btnAyudaClick);
    for (QPushButton* b : {m_anterior, m_siguiente, ayuda, m_cancelar})
        botones->addWidget(b);
    m_capa->addLayout(botones);
    connect(m_anterior, &QPushButton::clicked, this, &TfrmWNuevaTienda::btnAnteriorClick);
    connect(m_siguiente, &QPushButton::clicked, this, &TfrmWNuevaTienda::btnSiguienteClick);
    // close() sends a close event, and closeEvent passes it to done(), so this button gets the
    // same questions and cleanup as the window's own close button.
    connect(m_cancelar, &QPushButton::clicked, this, &QDialog::close);
}

// Page 1: the ERP block's checks and the country and state rules.
void TfrmWNuevaTienda::conectaDireccion() {
    // The ERP link libraries of the chosen ERP are brought up to date within its check.
    m_bloque->PonActualizaDlls([this](const QString& dirExeVaro, const std::string& version) {
        const std::filesystem::path programa = m_principal.CarpetaPrograma().toStdString();
        ActualizaDllsVaro(dirExeVaro.toStdString(), version, programa, programa / "STOREADMIN.Ini");
    });
    m_bloque->AlMostrarEmpresa([this](const QString& razonSocial) {
        // The company's name is offered as the store's name until the user types one. setText does
        // not emit textEdited, so filling the box here leaves m_nombreTecleado false and choosing
        // another company still replaces the name.
        if (!m_nombreTecleado)
            m_tienda->setText(razonSocial);
    });
    // Next follows the ERP folder's check on page 1: nobody goes on without a valid
    // ERP folder and company.
    m_bloque->AlHabilitar([this](bool activo) {
        // Kept as well as applied, because the result can arrive while another page is showing;
        // muestraPagina reads the flag when page 1 comes up.
        m_bloqueValido = activo;
        if (Pagina() == 1)
            m_siguiente->setEnabled(activo);
    });
    connect(m_pais, &QComboBox::currentIndexChanged, this, [this] {
        // Silences the state combo, whose own handler would set the country in return. Choosing
        // Mexico while the state is the catch-all moves it to kDistritoFederal; a real state
        // already chosen stays. Another country forces the catch-all state and locks the combo.
        const QSignalBlocker bloqueo(m_estado);
        if (m_pais->currentData().toInt() == kMexico) {
            m_estado->setEnabled(true);
            if (m_estado->currentData().toInt() == kOtroEstado)
                m_estado->setCurrentIndex(m_estado->findData(kDistritoFederal));
        } else {
            m_estado->setCurrentIndex(m_estado->findData(kOtroEstado));
            m_estado->setEnabled(false);
        }
        // Read after the combo was adjusted, so it reflects the state that resulted. The free text
        // belongs to the catch-all state alone: with a real state it is emptied, so no old text is
        // saved beside it.
        const bool otro = m_estado->currentData().toInt() == kOtroEstado;
        if (!otro)
            m_otroEstado->clear();
        m_otroEstado->setEnabled(otro);
    });
    connect(m_estado, &QComboBox::currentIndexChanged, this, [this] {
        // The same rule seen from the state: a real one implies Mexico, and the catch-all chosen
        // under Mexico moves the country to kOtroPais. Because the country's handler is held back,
        // the state combo stays enabled here and a real state can still be picked afterwards.
        const QSignalBlocker bloqueo(m_pais);
        if (m_estado->currentData().toInt() != kOtroEstado) {
            m_pais->setCurrentIndex(m_pais->findData(kMexico));
            m_otroEstado->clear();
            m_otroEstado->setEnabled(false);
        } else {
            if (m_pais->currentData().toInt() == kMexico)
                m_pais->setCurrentIndex(m_pais->findData(kOtroPais));
            m_otroEstado->setEnabled(true);
        }
    });
}

// Page 2: the store name typed, the e-mail kept, the business kind and the dialogs.
void TfrmWNuevaTienda::conectaTipoTienda() {
    connect(m_tienda, &QLineEdit::textEdited, this, [this] { m_nombreTecleado = true; });
    // The e-mail typed is offered again to the next new store (edtCorreoElectronicoExit).
    connect(m_correo, &QLineEdit::editingFinished, this, [this] {
        // editingFinished also comes when the field merely loses the focus, so an empty box must
        // not wipe the remembered address. A disabled box holds the address of the store being
        // translated, not something typed for the next new store.
        if (m_correo->text().trimmed().isEmpty() || !m_correo->isEnabled())
            return;
        try {
            // The record is read, changed in one field and written back whole. Writing a fresh
            // record instead would lose the address, the business kind and the other data
            // remembered with it.
            StoreAdminIni ini(m_principal.CarpetaPrograma());
            RegistroNuevaTienda r = ini.LeeRegistroNuevaTienda();
            r.correo = m_correo->text();
            ini.GrabaRegistroNuevaTienda(r);
        } catch (const std::exception& e) {
            ui::showError(ui::boxText(e));
        }
    });
    connect(m_giro, &QComboBox::currentIndexChanged, this, [this] {
        // Choosing the catch-all kind opens the free-text field and empties it, so code that fills
        // that field has to do so after selecting the kind, as cargaRegistro does. The label
        // carries its keyboard shortcut only while the field can take the focus.
        const bool otro = m_giro->currentData().toString() == kOtroGiro;
        if (otro)
            m_otroGiro->clear();
        m_otroGiro->setEnabled(otro);
        m_etiquetaOtroGiro->setText(otro ? QStringLiteral("&Otro") : QStringLiteral("Otro"));
    });
    connect(m_criterios, &QPushButton::clicked, this, [this] {
        TfrmCriteriosBusqueda d(this);
        d.PonCriterios(m_busqXProd, m_busqXGiro);
        if (d.exec() == QDialog::Accepted) {
            m_busqXProd = d.BuscaXProducto();
            m_busqXGiro = d.BuscaXGiro();
        }
    });
    connect(m_botonContrasena, &QPushButton::clicked, this, [this] {
        TfrmContrasena d(this);
        // The dialog edits the affiliate key together with the password, so the key goes in from
        // page 2 and both come back on OK. Cancelling leaves both as they were.
        d.PonClaveAsociado(m_afiliado->text());
        if (!m_contrasena.isEmpty())
            d.PonContrasena(m_contrasena);
        if (d.exec() == QDialog::Accepted) {
            m_afiliado->setText(d.ClaveAsociado());
            m_contrasena = d.Contrasena();
        }
    });
}

TfrmWNuevaTienda::~TfrmWNuevaTienda() {
    // Covers a wizard destroyed without passing through alCerrar. Running it a second time does no
    // harm: it tests or resets pointers that are already empty.
    cierraOrigen();
}

void TfrmWNuevaTienda::llenaListas() {
    tabledb::Database* registro = m_principal.BDStoreAdmin();
    try {
        llenaCombo(m_pais, registro, QStringLiteral("PAISES"), kOtroPais, QStringLiteral("Otro"),
                   kOtroPais);
        llenaCombo(m_estado, registro, QStringLiteral("ESTADOS"), QVariant(), QString(),
                   QVariant());
        llenaCombo(m_giro, registro, QStringLiteral("GIROS"), kOtroGiro, QStringLiteral("Otros"),
                   kOtroGiro);
    } catch (const std::exception&) {
        // A registry without its lists leaves them empty; page 2's check then asks.
    }
    // Selecting the catch-all country triggers the rule connected in conectaDireccion, which puts
    // the state on its catch-all as well and locks it. A list without that key gives -1, which
    // selects nothing.
    m_pais->setCurrentIndex(m_pais->findData(kOtroPais));
    for (const Plantilla& p : LeePlantillas(m_principal.CarpetaPrograma())) {
        // The combo and m_plantillas grow together, one entry each, because the combo's index is
        // later used to look up the template's folder. Sorting or filtering one of them alone
        // would pair descriptions with the wrong folders.
        m_plantilla->addItem(p.descripcion);
        m_plantillas.push_back(p.carpeta);
    }
}

int TfrmWNuevaTienda::Pagina() const {
    return m_paginas->currentIndex();
}

// Shows a page and derives the picture, the step label and the buttons from its number and from
// the mode. Since nothing is carried over from the page before, it can be called for the page
// already showing, which is how PonTraduccion refreshes the first one. It checks nothing:
// btnSiguienteClick must have done the work of the page being left.
void TfrmWNuevaTienda::muestraPagina(int pagina) {
    m_paginas->setCurrentIndex(pagina);
    m_describe->setText(QString::fromUtf8(kDescripciones[pagina]));
    // The resources are not asked for when the page has no picture name, and the label then keeps
    // the picture it had.
    const TRecursosDLL* recursos = kImagenes[pagina] ? Recursos() : nullptr;
    if (recursos) {
        try {
            recursos->AsignaJPEG(QString::fromLatin1(kImagenes[pagina]), *m_imagen);
            const QImage imagen = m_imagen->pixmap().toImage();
            if (!imagen.isNull()) {
                QPalette paleta = m_imagen->palette();
                // Samples the bottom-left pixel, (0, height - 1): for a picture 314 pixels high
                // that is (0, 313). The label fills its background with the Window colour, so the
                // picture seems to run on to the bottom of the dialog.
                paleta.setColor(QPalette::Window, imagen.pixelColor(0, imagen.height() - 1));
                m_imagen->setPalette(paleta);
            }
        } catch (const RecursosError&) {
            // The page works without its picture.
        }
    }
    // Pages 1 to 4 are the numbered steps, so page 3 reads "Paso 3/4"; the welcome page and the
    // final one show neither bar nor label.
    m_barra->setVisible(pagina > 0 && pagina < 5);
    m_barra->setValue(std::min(pagina, 4));
    m_paso->setText(pagina > 0 && pagina < 5 ? QStringLiteral("Paso %1/4").arg(pagina) : QString());
    // There is no way back from page 4 on, because the store exists by then. Next ends at the same
    // page, and on page 1 it also waits for the ERP block's check kept in m_bloqueValido.
    m_anterior->setEnabled(pagina > 0 && pagina < 4);
    m_siguiente->setEnabled(pagina < 4 && (pagina != 1 || m_bloqueValido));
    if (pagina == 3)
        m_siguiente->setText(m_traduccion ? QStringLiteral("T&raducir tienda")
                                          : QStringLiteral("C&rear tienda"));
    else
        m_siguiente->setText(QStringLiteral("&Siguiente >>"));
    m_siguiente->setToolTip(pagina != 3    ? QString()
                            : m_traduccion ? QStringLiteral("Traducir tienda virtual localmente")
                                           : QStringLiteral("Crear tienda virtual localmente"));
    if (pagina == 2)
        muestraDireccionWeb();
    // A translation keeps "&Cancelar" on the tasks page: it ends with the transmission.
    if (pagina == 5 || (pagina == 4 && !m_traduccion)) {
        // This text is also state. puedeCerrar asks for confirmation only while the button reads
        // "&Cancelar", and alCerrar uses the same comparison to choose between undoing and
        // finishing a translation. Changing the wording in one place alone changes what closing
        // does.
        m_cancelar->setText(QStringLiteral("&Finalizar"));
        m_cancelar->setEnabled(true);
    }
    if (pagina == 1) {
        // tshDireccionTiendaShow: the owner's name first, unless it is fixed.
        if (m_responsable->isEnabled())
            m_responsable->setFocus();
        else
            m_bloque->edtDirExeVaro()->setFocus();
    }
    if (pagina == 4) {
        // tshDecidirTareaShow: the tasks work on the store just created, reading the
        // ERP through the wizard's connection.
        if (DialogosTienda* dialogos = m_tareas->Dialogos())
            dialogos->PonInterfaz(m_interfaz);
        // Needs the number that siguientePagina3 stored in m_creada, and comes after the ERP
        // connection was handed over, so that the tasks have it from the start.
        m_tareas->Inicia(m_creada, m_traduccion);
        m_describe->setText(m_tareas->Descripcion());
    }
}

void TfrmWNuevaTienda::muestraDireccionWeb() {
    // The row's own server in a translation, whose address is fixed; the server new
    // stores get otherwise. Without a server there is no address to show: the key
    // stands alone (a server "0" is the setting's "none").
    QString servidor = StoreAdminIni(m_principal.CarpetaPrograma()).Servidor();
    // The lookup also makes the store's row the current one in tblTienda, and the next line reads
    // its server from there; it therefore has to come first. When the row is not found the
    // configured server stays.
    if (m_traduccion && m_principal.BuscaTienda(m_numero10))
        servidor = m_principal.tblTienda().field(QStringLiteral("SERVIDOR")).asString().trimmed();
    QString direccion = DireccionWebTienda(servidor);
    if (!direccion.isEmpty() && !direccion.endsWith(u'/'))
        direccion += u'/';
    m_afiliado->setVisible(!m_traduccion);
    m_dirElectronica->setText(direccion);
    m_dirElectronica->setVisible(!direccion.isEmpty());
    m_diagonal->setVisible(!m_traduccion && !direccion.isEmpty());
    m_etiquetaAfiliado->setToolTip(
        direccion.isEmpty()
            ? QStringLiteral("Ejemplo: \"mitienda\". La clave de afiliado forma la dirección "
                             "de su tienda en el servidor de transmisión.")
            : QStringLiteral("Ejemplo: con la clave de afiliado \"mitienda\" su tienda se verá "
                             "en ") +
                  direccion + QStringLiteral("mitienda/"));
}

void TfrmWNuevaTienda::MuestraTiendaEnInternet(const TiendaEnInternet& tienda) {
    m_verTienda->Muestra(tienda);
    // Pagina() has to be read before the switch, while it still names the page being left.
    m_anteriores[5] = Pagina();
    muestraPagina(5);
}

void TfrmWNuevaTienda::btnAnteriorClick() {
    const int actual = Pagina();
    // The welcome page has nothing before it, and from page 4 on the store is already created, so
    // going back to the pages that define it is refused here as well as by the disabled button.
    if (actual <= 0 || actual >= 4)
        return;
    if (actual == 1) {
        try {
            // What was typed is saved on the way back too, because cargaRegistro fills the fields
            // from the record again each time the welcome page is left. A failed save is shown but
            // does not stop the move.
            grabaRegistroPagina1();
        } catch (const std::exception& e) {
            ui::showError(ui::boxText(e));
        }
    }
    muestraPagina(m_anteriores[static_cast<std::size_t>(actual)]);
}

int TfrmWNuevaTienda::temaDeAyuda(int pagina) const {
    return (m_traduccion ? kAyudaPaginasTraduccion : kAyudaPaginas)[pagina];
}

void TfrmWNuevaTienda::btnAyudaClick() {
    ui::showWindowHelp(temaDeAyuda(Pagina()));
}

void TfrmWNuevaTienda::keyPressEvent(QKeyEvent* evento) {
    if (evento->key() == Qt::Key_F1) {
        // FormHelp: the page's topic at the part of the focused button.
        static const std::pair<const char*, const char*> kAnclas[] = {
            {"btnEstablecerEnvios", "Tienda___Impuestos_y_Envios"},
            {"btnQuienesSomos", "BotonTextos"},
            {"btnCriteriosBusqueda", "Boton_Criterios_de_Busqueda"},
            {"btnLogotipo", "Boton_logotipo"},
            {"btnContrasen", "Contraseña"},
        };
        // The part of the help page is found through the focused control's object name, so the
        // names given in the page builders must match this table. A control that is not listed, or
        // no focus at all, opens the page's general topic.
        const QWidget* foco = focusWidget();
        const QString nombre = foco ? foco->objectName() : QString();
        for (const auto& [control, ancla] : kAnclas) {
            if (nombre == QLatin1String(control)) {
                // The password button keeps the topic of the creation's page 2 in both modes; the
                // other buttons take the topic of the current page, which differs in a
                // translation.
                const int tema = nombre == QLatin1String("btnContrasen") ? kAyudaPaginas[2]
                                                                         : temaDeAyuda(Pagina());
                ui::showWindowHelp(tema, QString::fromUtf8(ancla));
                return;
            }
        }
        btnAyudaClick();
        return;
    }
    QDialog::keyPressEvent(evento);
}

// Runs the work of the current page and moves only when it succeeded. A step refuses by throwing,
// which shows the message, or by answering false, which says nothing; in both cases the page stays
// and Next can be tried again.
void TfrmWNuevaTienda::btnSiguienteClick() {
    const int actual = Pagina();
    bool sigue = true;
    try {
        switch (actual) {
            case 1:
                sigue = siguientePagina1();
                break;
            case 2:
                sigue = siguientePagina2();
                break;
            case 3:
                sigue = siguientePagina3();
                break;
            case 4:
            case 5:
                return;
            default:
                // Leaving the welcome page loads page 1 from the saved record, also when the user
                // had gone back and comes forward again. That is why the other direction saves the
                // fields first.
                cargaRegistro();
                break;
        }
    } catch (const TiendaNuevaError& e) {
        ui::showError(e.Mensaje());
        // The field the check refused gets the focus.
        if (QWidget* campo = campoDe(e.Campo()))
            campo->setFocus();
        return;
    } catch (const sa::UserError& e) {
        ui::showError(QString::fromStdString(e.what()));
        return;
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
        return;
    }
    if (!sigue)
        return;
    // Records where the next page was reached from, for btnAnteriorClick. Pages 4 and 5 returned
    // above, so the index is at most 4 here.
    m_anteriores[static_cast<std::size_t>(actual + 1)] = actual;
    muestraPagina(actual + 1);
}

QWidget* TfrmWNuevaTienda::campoDe(CampoNuevaTienda campo) const {
    switch (campo) {
        case CampoNuevaTienda::DirExeVaro:
            return m_bloque->edtDirExeVaro();
        case CampoNuevaTienda::DirBdVaro:
            return m_bloque->edtDirTrabajoEmprSelec();
        case CampoNuevaTienda::Nombre:
            return m_tienda;
        case CampoNuevaTienda::Correo:
            return m_correo;
        case CampoNuevaTienda::Giro:
            return m_giro;
        case CampoNuevaTienda::Afiliado:
            return m_afiliado;
        // A refusal that names no field gives null, and the caller then leaves the focus where it
        // was.
        case CampoNuevaTienda::Ninguno:
            break;
    }
    return nullptr;
}

void TfrmWNuevaTienda::cargaRegistro() {
    const StoreAdminIni ini(m_principal.CarpetaPrograma());
    const RegistroNuevaTienda r = ini.LeeRegistroNuevaTienda();
    m_responsable->setText(r.responsable);
    m_direccion->setText(r.direccion);
    m_poblacion->setText(r.poblacion);
    m_codigoPostal->setText(r.codigoPostal);
    m_telefonos->setText(r.telefonos);
    m_fax->setText(r.fax);
    m_correo->setText(r.correo);
    m_rfc->setText(r.rfc);
    const int pais = m_pais->findData(r.pais);
    // The country goes first because its handler may move the state; the saved state is applied
    // over that result. It is restored for Mexico alone, since for another country the handler has
    // already set and locked the catch-all.
    m_pais->setCurrentIndex(pais >= 0 ? pais : m_pais->findData(kOtroPais));
    if (r.pais == kMexico && m_estado->findData(r.estado) >= 0)
        m_estado->setCurrentIndex(m_estado->findData(r.estado));
    // Filled after both combos, because their handlers empty this field when a real state is
    // selected.
    if (m_estado->currentData().toInt() == kOtroEstado)
        m_otroEstado->setText(r.otroEstado);
    const int giro = m_giro->findData(r.giro);
    if (giro >= 0)
        m_giro->setCurrentIndex(giro);
    // The kind's handler empties this field when the catch-all is selected, so the saved text can
    // only be put back afterwards.
    if (r.giro == kOtroGiro)
        m_otroGiro->setText(r.otroGiro);
    // The ERP folder of the last store, else the one registered on the machine, checked
    // quietly; without any the check says at once that it is missing (Next stays off).
    if (m_bloque->DirExeVaro().isEmpty()) {
        // Reached only while the block has no folder, so a folder the user chose survives going
        // back to the welcome page and forward again.
        QString dirExe = ini.DirExeVaro();
        if (dirExe.isEmpty())
            dirExe = sa::win::normalizedPath(TBloqueEmpresaVaro::RutaVaroRegistro());
        m_bloque->PonDirExeVaro(dirExe);
        m_bloque->VerificaRutaVaro(false);
    }
}

// Saves the address data and the ERP folder for the next time the wizard fills page 1. The record
// is read first so that the store name and currency, which grabaRegistroCreacion writes, are kept.
void TfrmWNuevaTienda::grabaRegistroPagina1() {
    StoreAdminIni ini(m_principal.CarpetaPrograma());
    RegistroNuevaTienda r = ini.LeeRegistroNuevaTienda();
    r.responsable = m_responsable->text();
    r.direccion = m_direccion->text();
    r.poblacion = m_poblacion->text();
    r.codigoPostal = m_codigoPostal->text();
    r.telefonos = m_telefonos->text();
    r.fax = m_fax->text();
    // A combo without a selection has index -1 and no usable data, which toInt() would turn into
    // 0; the catch-all key is saved in its place.
    r.pais = m_pais->currentIndex() >= 0 ? m_pais->currentData().toInt() : kOtroPais;
    r.estado = m_estado->currentIndex() >= 0 ? m_estado->currentData().toInt() : kOtroEstado;
    r.otroEstado = m_otroEstado->text();
    // An empty e-mail box does not replace the remembered address: it belongs to page 2, which the
    // user may not have reached yet when this runs.
    if (!m_correo->text().trimmed().isEmpty())
        r.correo = m_correo->text();
    r.giro =
        m_giro->currentIndex() >= 0 ? m_giro->currentData().toString() : QStringLiteral("1000");
    r.otroGiro = m_otroGiro->text();
    r.rfc = m_rfc->text();
    ini.GrabaRegistroNuevaTienda(r);
    if (!m_bloque->DirExeVaro().isEmpty())
        ini.SetDirExeVaro(m_bloque->DirExeVaro());
}

// Called at the end of page 3, when the creation or the update has gone through, so an attempt
// that failed is not remembered. It adds the store's name and currency to what page 1 saved.
void TfrmWNuevaTienda::grabaRegistroCreacion() {
    StoreAdminIni ini(m_principal.CarpetaPrograma());
    RegistroNuevaTienda r = ini.LeeRegistroNuevaTienda();
    r.giro =
        m_giro->currentIndex() >= 0 ? m_giro->currentData().toString() : QStringLiteral("1000");
    r.otroGiro = m_otroGiro->text();
    r.rfc = m_rfc->text();
    r.tienda = m_tienda->text();
    // The currency is kept as a position in the list. An empty combo answers -1, which is stored
    // as 0.
    r.moneda = std::max(0, m_monedas->currentIndex());
    ini.GrabaRegistroNuevaTienda(r);
}

bool TfrmWNuevaTienda::siguientePagina1() {
    // Saved before the checks, so that data already typed is not lost when a path is refused or
    // the ERP cannot be opened.
    grabaRegistroPagina1();
    VerificaRutasVaro(m_bloque->DirExeVaro(), m_bloque->DirBdVaro());
    // m_interfaz may point into the Interfaz object destroyed below, so it is cleared before that.
    // If connecting then fails, it is not left pointing to a connection that is gone.
    m_interfaz = nullptr;
    try {
        // A connection function that was set takes the place of the global connection, and
        // m_interfaz then points to whatever it answers; nothing here takes ownership of that
        // object.
        if (m_conectaVaro) {
            m_interfaz = m_conectaVaro(static_cast<short>(m_bloque->Empresa()),
                                       m_bloque->DirExeVaro(), m_bloque->DirBdVaro());
        } else {
            // Releases the old connection before the new one is built. Assigning directly would
            // construct the second while the first is still open.
            Interfaz.reset();
            Interfaz = std::make_unique<TInterfaz>(static_cast<short>(m_bloque->Empresa()),
                                                   m_bloque->DirExeVaro().toStdString(),
                                                   m_bloque->DirBdVaro().toStdString());
            m_interfaz = Interfaz.get();
        }
    } catch (const std::exception&) {
        // An exception and a connection that opened without success are brought together here, so
        // both end in the one message thrown below.
        m_interfaz = nullptr;
    }
    if (!m_interfaz || !m_interfaz->Conectado())
        throw TiendaNuevaError(QString::fromUtf8(kSinEmpresaVaro));
    // Emptied and filled again on each pass, because the user may have come back to choose another
    // company with other currencies.
    m_monedas->clear();
    m_monedas->addItems(ListaMonedasVaro(*m_interfaz, m_bloque->LetraMultimoneda() != u'N'));
    if (m_monedas->count() > 0)
        m_monedas->setCurrentIndex(0);
    if (m_traduccion && m_principal.BuscaTienda(m_numero10)) {
        // The store keeps its currency.
        const QString moneda =
            m_principal.tblTienda().field(QStringLiteral("CVE_MONEDA")).asString().trimmed();
        // The key is the part of the entry before its first dot: section takes "2" out of
        // "2.Dólares", which matches a row holding "2". When no entry matches, the first one stays
        // selected, and the combo is locked in either case.
        for (int i = 0; i < m_monedas->count(); ++i)
            if (m_monedas->itemText(i).section(u'.', 0, 0).trimmed() == moneda)
                m_monedas->setCurrentIndex(i);
        m_monedas->setEnabled(false);
    }
    return true;
}

bool TfrmWNuevaTienda::siguientePagina2() {
    auto& tiendas = m_principal.tblTienda();
    // Refuses by throwing, so nothing below is reserved or prepared for a store whose data is not
    // valid. The field named in the error gets the focus in btnSiguienteClick.
    VerificaDatosTienda(m_tienda->text(), m_correo->text(), m_giro->currentText(),
                        m_afiliado->text(), m_traduccion, tiendas);
    if (m_traduccion) {
        // Preparing the folder is done once for the wizard, since the user can pass this page
        // again after going back. The flag is cleared after the call, so a preparation that threw
        // is tried again on the next Next.
        if (m_primeraVez) {
            m_carpetaTraduccion = PreparaCarpetaTraduccion(m_principal, m_numero10);
            m_reservada = {m_numero10, m_carpetaTraduccion.carpeta};
            m_primeraVez = false;
        }
        return true;
    }
    // A negative number means that nothing is reserved yet. Once made, the reservation is reused
    // on later passes, and its folder is what the logo and texts dialogs work in and what alCerrar
    // deletes if no store comes of it.
    if (m_reservada.numero < 0) {
        const int i = m_plantilla->currentIndex();
        m_reservada = ReservaTienda(m_principal,
                                    i >= 0 ? m_plantillas[static_cast<std::size_t>(i)] : QString());
    }
    return true;
}

bool TfrmWNuevaTienda::siguientePagina3() {
    const DatosNuevaTienda d = datos();
    TCreacionTienda creacion(m_principal, [this](const QString& nombre, int padre) {
        CatalogueData catalogo(*m_principal.BDStoreAdminTiendas(), QString());
        return catalogo.AgregaCategoria(nombre, padre, true);
    });
    creacion.PonInterfaz(m_interfaz);
    creacion.PonBufferVaro25(StoreAdminIni(m_principal.CarpetaPrograma()).BufferVaro25());
    if (m_traduccion) {
        // The connection is made at step 1 because the copy callback below dereferences m_origen
        // without testing it. conectaTienda10 throws when it fails, so the creation does not go on
        // to the copy without a source.
        creacion.PonAntesDePaso([this](int paso) {
            if (paso == 1)
                conectaTienda10();
        });
        creacion.PonTraduccion([this](changelog::TdtmBitacora& bitacora) {
            TraduccionTienda(*m_origen, *m_principal.BDStoreAdminTiendas(), bitacora)
                .CopiaDatosCreacion();
        });
    }
    if (m_creada < 0) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        // The work is handed to the progress dialog's constructor, when there is no dialog yet to
        // report to. It reaches it through this pointer, assigned right after construction, so the
        // work must not start before exec().
        TfrmAvanceWTienda* dialogo = nullptr;
        TfrmAvanceWTienda avance(
            [&] {
                creacion.PonAvance([&](int paso) { dialogo->Avance(paso); });
                // Failures become a plain false, so these exceptions do not travel through the
                // progress dialog's exec(). TraduccionDetenida gets no box here, since
                // conectaTienda10 has already shown the reason.
                try {
                    creacion.CreaTiendaLocal(d);
                    return true;
                } catch (const TraduccionDetenida&) {
                } catch (const sa::UserError& e) {
                    ui::showError(QString::fromStdString(e.what()));
                } catch (const std::exception& e) {
                    ui::showError(ui::boxText(e));
                }
                return false;
            },
            this);
        dialogo = &avance;
        if (m_traduccion)
            avance.setWindowTitle(QStringLiteral("Traduciendo tienda virtual localmente"));
        const bool creada = avance.exec() == QDialog::Accepted;
        QGuiApplication::restoreOverrideCursor();
        if (!m_bloque->DirExeVaro().isEmpty())
            StoreAdminIni(m_principal.CarpetaPrograma()).SetDirExeVaro(m_bloque->DirExeVaro());
        // The 1.0 connection is closed before refusing, so a new attempt opens its own. m_creada
        // is still negative then, and the next Next creates instead of updating.
        if (!creada) {
            cierraOrigen();
            throw TiendaNuevaError(
                QString::fromUtf8(m_traduccion ? kTraduccionDetenida : kCreacionDetenida));
        }
        // Noted as soon as the creation succeeded and before the steps below, which can still
        // throw. If one does, the page stays, and the next attempt takes the update branch instead
        // of creating the same store twice.
        m_creada = d.numero;
        if (m_traduccion)
            preparaCopias();
    } else {
        creacion.ActualizaTienda(d);
    }
    if (!m_traduccion)
        creacion.GuardaAlmacen(0);
    grabaRegistroCreacion();
    return true;
}

// Gathers the pages into the record the creation works from. It reads the widgets as they stand
// and checks nothing, so it relies on pages 1 and 2 having been passed, with the folder reserved.
DatosNuevaTienda TfrmWNuevaTienda::datos() const {
    DatosNuevaTienda d;
    d.numero = m_reservada.numero;
    d.carpeta = m_reservada.carpeta;
    d.nombre = m_tienda->text();
    d.dirExeVaro = m_bloque->DirExeVaro();
    d.dirBdVaro = m_bloque->DirBdVaro();
    d.empresa = m_bloque->Empresa();
    d.correo = m_correo->text();
    d.responsable = m_responsable->text();
    d.rfc = m_rfc->text();
    d.direccion = m_direccion->text();
    d.poblacion = m_poblacion->text();
    d.codigoPostal = m_codigoPostal->text();
    d.telefonos = m_telefonos->text();
    d.fax = m_fax->text();
    d.busqXProd = m_busqXProd;
    d.busqXGiro = m_busqXGiro;
    d.logotipo = m_logotipo.nombre;
    d.ancho = m_logotipo.ancho;
    d.alto = m_logotipo.alto;
    if (m_pais->currentIndex() >= 0)
        d.cvePais = m_pais->currentData().toInt();
    d.otroPais = m_pais->currentText();
    if (m_estado->currentIndex() >= 0) {
        d.cveEstado = m_estado->currentData().toInt();
        // The text travels with the key: what the user typed for the catch-all, and the listed
        // name for a real state. The business kind below follows the same pattern.
        d.otroEstado = *d.cveEstado == kOtroEstado ? m_otroEstado->text() : m_estado->currentText();
    }
    if (m_giro->currentIndex() >= 0) {
        d.cveGiro = m_giro->currentData().toString();
        d.otroGiro = d.cveGiro == kOtroGiro ? m_otroGiro->text() : m_giro->currentText();
    }
    d.descripcion = m_descripcion->toPlainText();
    d.moneda = m_monedas->currentText();
    d.contrasena = m_contrasena;
    d.afiliado = m_afiliado->text();
    d.versionVaro = QString::fromStdString(m_bloque->VersionVaro());
    // A template without its preview is not applied (its name stayed empty).
    d.plantilla = m_nombrePlantilla.isEmpty() ? -1 : m_plantilla->currentIndex();
    d.nombrePlantilla = m_nombrePlantilla;
    d.textosCambiados = m_textosCambiados;
    return d;
}

void TfrmWNuevaTienda::cmbEstiloPlantillaChange() {
    // Cleared before anything can return early. Without a preview the name stays empty and datos()
    // sends -1 as the template. Texts edited under the previous template stop counting as changed,
    // since the new template brings its own.
    m_textosCambiados = false;
    m_nombrePlantilla.clear();
    m_vistaPlantilla->clear();
    const int i = m_plantilla->currentIndex();
    if (i < 0)
        return;
    const QString nombre = m_plantillas[static_cast<std::size_t>(i)];
    const QString carpeta =
        QDir(m_principal.CarpetaPrograma()).filePath(QStringLiteral("Plantillas/") + nombre);
    const QString vista =
        sa::win::resolvedNoCase(QDir(carpeta).filePath(QStringLiteral("preliminar.gif")));
    QPixmap imagen;
    if (!QFileInfo::exists(vista) || !imagen.load(vista)) {
        ui::showWarning(QStringLiteral("No se encontró la plantilla en el directorio de imágenes"));
        return;
    }
    m_vistaPlantilla->setPixmap(imagen.scaled(m_vistaPlantilla->contentsRect().size(),
                                              Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_estilo = LeeEstiloPlantilla(carpeta);
    m_nombrePlantilla = nombre;
    // Until page 2 has reserved a folder there is nowhere to copy the texts to, so a template
    // chosen earlier only updates the preview, the style and the name.
    if (m_reservada.carpeta.isEmpty())
        return;
    // A store being translated keeps its own informative texts while it keeps its own
    // template: they come from the 1.0 store, never from the template's copies.
    QString origen = carpeta;
    if (m_traduccion && !m_carpetaTraduccion.tienda10.isEmpty() &&
        nombre.compare(m_plantilla10, Qt::CaseInsensitive) == 0)
        origen = sa::win::resolvedNoCase(
            QDir(m_carpetaTraduccion.tienda10).filePath(QStringLiteral("Plantillas")));
    try {
        CopiaTextosQuienesSomos(origen, CarpetaTextosAsistente(m_reservada.carpeta), m_traduccion);
    } catch (const TiendaNuevaError& e) {
        ui::showError(e.Mensaje());
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
    }
}

void TfrmWNuevaTienda::btnLogotipoClick() {
    // The dialog reads and writes inside the reserved folder, so without one there is nothing it
    // could work on.
    if (m_reservada.carpeta.isEmpty())
        return;
    TfrmLogotipo dialogo(this);
    dialogo.Prepara(m_reservada.carpeta, m_logotipo.nombre, m_estilo);
    if (m_muestraDialogo(dialogo) != QDialog::Accepted)
        return;
    try {
        // The current logo goes in as the answer for an empty box. If saving throws, the
        // assignment does not happen and the earlier name and size stay together.
        m_logotipo = dialogo.Guarda(m_logotipo);
    } catch (const sa::UserError& e) {
        ui::showError(QString::fromStdString(e.what()));
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
    }
}

void TfrmWNuevaTienda::btnQuienesSomosClick() {
    if (m_reservada.carpeta.isEmpty())
        return;
    TfrmQuienesSomos dialogo(this);
    dialogo.PonCarpetaTienda(m_reservada.carpeta);
    if (m_muestraDialogo(dialogo) == QDialog::Accepted)
        m_textosCambiados = true;
    // Texts saved while choosing between them count even when the dialog was cancelled.
    if (!m_textosCambiados)
        m_textosCambiados = dialogo.TextosGuardados();
}

// Decides whether the wizard may close, asking the user while it can still be cancelled. It also
// sets m_cancelada, which alCerrar reads, so it has to run first; done() keeps that order.
bool TfrmWNuevaTienda::puedeCerrar() {
    // The tasks disable Cancel through AlHabilitarCancelar. Testing the button here makes Escape
    // and the window's close button wait as well.
    if (!m_cancelar->isEnabled())
        return false;
    if (m_cancelar->text() == QStringLiteral("&Cancelar")) {
        // The question depends on how far a translation got: up to page 2 it has one wording, and
        // from page 3 on, where the store may already be created, the later one.
        const char* pregunta = !m_traduccion   ? kPreguntaCancelar
                               : Pagina() <= 2 ? kPreguntaCancelarTraduccion
                                               : kPreguntaCancelarTraduccionTarde;
        if (ui::ask(QString::fromUtf8(pregunta)) != ui::Answer::Yes) {
            m_cancelada = false;
            return false;
        }
        m_cancelada = true;
    }
    return true;
}

// Settles what the wizard leaves behind. A translation is undone or finished first. A new store
// that was not created loses its reserved folder, and one that was created is opened.
void TfrmWNuevaTienda::alCerrar() {
    if (m_traduccion) {
        try {
            if (m_cancelar->text() == QStringLiteral("&Cancelar"))
                cancelaTraduccion();
            else
                finalizaTraduccion();
        } catch (const std::exception& e) {
            ui::showError(ui::boxText(e));
        }
        // A translation that was cancelled or created nothing ends here. It must not reach the
        // deletion below: its m_reservada holds the folder prepared for the existing store, which
        // cancelaTraduccion has already dealt with.
        if (m_creada < 0 || m_cancelada)
            return;
    }
    if (m_creada < 0) {
        if (!m_reservada.carpeta.isEmpty())
            m_principal.BorraDirectorio(m_reservada.carpeta);
        return;
    }
    // Cleared before the store is opened, in the same order that cancelaTraduccion uses.
    m_principal.CreandoTienda = false;
    try {
        m_principal.AbreTienda(m_creada);
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
    }
}

void TfrmWNuevaTienda::closeEvent(QCloseEvent* evento) {
    // The event is refused in every case and done() does the closing, so a user who answers No
    // simply stays in the wizard. The flag keeps a close event that arrives during the closing
    // from starting it over.
    evento->ignore();
    if (!m_cerrando)
        done(QDialog::Rejected);
}

void TfrmWNuevaTienda::done(int resultado) {
    if (m_cerrando || !puedeCerrar())
        return;
    // Set after puedeCerrar, so a refused close can be tried again later, and before alCerrar,
    // which can show messages: a second close request arriving meanwhile must not delete, undo or
    // open anything twice.
    m_cerrando = true;
    alCerrar();
    QDialog::done(resultado);
}

// Turns a wizard just built into the translation of an existing store. It has to be called while
// the welcome page is showing, because cargaRegistro copies the saved record into page 1 when that
// page is left, and this function puts the store's data in that record.
void TfrmWNuevaTienda::PonTraduccion(int numero) {
    if (!m_principal.BuscaTienda(numero))
        throw PrincipalError(QStringLiteral("No existe la tienda %1.").arg(numero));
    tabledb::Table& t = m_principal.tblTienda();
    // Fields are read from the current row of tblTienda, the one BuscaTienda has just found.
    // Nothing in this function may move the table before the last field has been read.
    auto campo = [&](const char* nombre) { return t.field(QString::fromLatin1(nombre)); };
    auto texto = [&](const char* nombre) { return campo(nombre).asString().trimmed(); };
    m_traduccion = true;
    m_numero10 = numero;
    setWindowTitle(
        QStringLiteral("Traducción de la Tienda: %1-%2").arg(numero).arg(texto("NOMBRE_TIENDA")));
    // The presentation as the 1.0 store had it.
    if (!texto("LOGOTIPO").isEmpty())
        m_logotipo.nombre = texto("LOGOTIPO");
    if (!campo("ANCHO").isNull())
        m_logotipo.ancho = static_cast<int>(campo("ANCHO").asInteger());
    if (!campo("ALTO").isNull())
        m_logotipo.alto = static_cast<int>(campo("ALTO").asInteger());
    // The second copies keep the values of the 1.0 store, because the criteria dialog and the
    // creation work with the first; cancelaTraduccion writes the copies back into the row.
    m_busqXProd = m_busqXProd10 = campo("BUSQXPROD").asBoolean();
    m_busqXGiro = m_busqXGiro10 = campo("BUSQXGIRO").asBoolean();
    m_contrasena = campo("CONTRASENA").asString();
    m_titulo->setText(QStringLiteral("<h2>%1</h2>").arg(windowTitle().toHtmlEscaped()));
    m_bienvenida->setText(QStringLiteral(
        "Este asistente le ayudará a traducir su tienda virtual de una manera rápida y sencilla."));
    m_guia->show();
    m_liga->show();
    // Page 1 shows the row's address through the data last typed.
    StoreAdminIni ini(m_principal.CarpetaPrograma());
    RegistroNuevaTienda r = ini.LeeRegistroNuevaTienda();
    r.responsable = texto("RESPONSABLE");
    r.direccion = texto("DIRECCION");
    r.poblacion = texto("POBLACION");
    r.codigoPostal = texto("CP");
    r.telefonos = texto("TELEFONOS");
    r.fax = texto("FAX");
    r.correo = texto("CORREO");
    r.rfc = texto("RFC");
    r.pais =
        campo("CVE_PAIS").isNull() ? kOtroPais : static_cast<int>(campo("CVE_PAIS").asInteger());
    r.estado = campo("CVE_ESTADO").isNull() ? kOtroEstado
                                            : static_cast<int>(campo("CVE_ESTADO").asInteger());
    r.otroEstado = texto("OTRO_ESTADO");
    // A row without a business kind keeps the one remembered from before as a proposal, and the
    // combo is left enabled further down so that the user can choose.
    if (!texto("CVE_GIRO").isEmpty())
        r.giro = texto("CVE_GIRO");
    r.otroGiro = texto("OTRO_GIRO");
    ini.GrabaRegistroNuevaTienda(r);
    m_descripcion->setPlainText(campo("DESCRIP_LAR").asString());
    m_tienda->setText(texto("NOMBRE_TIENDA"));
    // Counts the store's name as typed, so the company name found by the ERP block on page 1 does
    // not replace it.
    m_nombreTecleado = true;
    m_afiliado->setText(texto("CVE_ASOCIADO"));
    // What the store is known by stays as it is.
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_responsable, m_direccion, m_poblacion, m_codigoPostal, m_telefonos, m_fax, m_pais,
             m_estado, m_otroEstado, m_tienda, m_afiliado, m_botonContrasena, m_descripcion,
             m_correo, m_giro, m_otroGiro, m_criterios})
        w->setEnabled(false);
    // A row without a valid e-mail would keep page 2's check from ever passing.
    m_correo->setEnabled(!r.correo.contains(u'@'));
    m_giro->setEnabled(texto("CVE_GIRO").isEmpty());
    // The store's own template.
    m_plantilla10 = texto("CVE_PLANTILLA");
    // Selecting the template fires cmbEstiloPlantillaChange, which loads its preview; no folder is
    // reserved yet, so it copies no texts. The comparison ignores case, and when no template
    // matches the current choice stays.
    for (std::size_t i = 0; i < m_plantillas.size(); ++i)
        if (m_plantillas[i].compare(m_plantilla10, Qt::CaseInsensitive) == 0)
            m_plantilla->setCurrentIndex(static_cast<int>(i));
    m_primeraVez = true;
    // Draws the current page again, since button texts and enabled states depend on the mode that
    // has just changed.
    muestraPagina(Pagina());
}

void TfrmWNuevaTienda::conectaTienda10() {
    m_origen = std::make_unique<TMTraduccion>(m_carpetaTraduccion.tienda10);
    if (m_origen->ConectaTienda10())
        return;
    // Dropped before throwing, so that code testing m_origen does not take a failed connection for
    // a usable one. The exception breaks off the creation from inside its step callback and is
    // caught in siguientePagina3.
    m_origen.reset();
    ui::showError(QString::fromUtf8(kSinConexion10));
    throw TraduccionDetenida{};
}

void TfrmWNuevaTienda::preparaCopias() {
    if (!m_origen)
        return;
    tabledb::Database& tienda = *m_principal.BDStoreAdminTiendas();
    // Built once the store exists, for the translation tasks of page 4. The copier is made from
    // the source, the store's database and this log, so the log has to be open before the copier
    // is built on it.
    m_bitacora = std::make_unique<changelog::TdtmBitacora>(tienda);
    m_bitacora->AbreBitacoras();
    m_copias = std::make_unique<TraduccionTienda>(*m_origen, tienda, *m_bitacora);
    // ErpSync lets the store go when asked, so that a table can be had alone.
    m_copias->PonLiberaTienda([] { EnviaACompanero(Program::ErpSync, WM_TIENDA_CERRADA); });
}

void TfrmWNuevaTienda::cierraOrigen() {
    // Torn down in the reverse order of its making: the copier works on the log and the source, so
    // it goes before them. The pointers are left empty, which lets this be called again.
    m_copias.reset();
    if (m_bitacora) {
        try {
            m_bitacora->CierraBitacoras();
        } catch (const std::exception&) {
            // Closing tables that were never opened.
        }
        // Outside the try, so the log is detached and released even when closing its tables
        // failed.
        m_bitacora->unbind();
        m_bitacora.reset();
    }
    m_origen.reset();
}

void TfrmWNuevaTienda::cancelaTraduccion() {
    // Comes first because the store's files may be open through the copier and its log, and the
    // folder is about to be put back.
    cierraOrigen();
    // The folder is undone when the 1.0 store was set aside or when no store was created. If a
    // store was created without setting anything aside, the folder stays and only the row below is
    // restored.
    if (m_carpetaTraduccion.apartada || m_creada < 0) {
        // The 1.0 store read from beside the new folder goes back into it, so the new
        // store (when it was created) goes too: nothing may stay open in it.
        if (m_creada >= 0) {
            m_principal.CreandoTienda = false;
            m_principal.AbreTienda(-1);
        }
        DeshaceCarpetaTraduccion(m_principal, m_carpetaTraduccion);
    }
    // Looked up again, because the steps above may have moved the table to another row or changed
    // it.
    if (!m_principal.BuscaTienda(m_numero10))
        return;
    tabledb::Table& t = m_principal.tblTienda();
    t.edit();
    t.setValue(QStringLiteral("DIR_LOCAL"), CarpetaTienda10(m_principal, m_numero10));
    // Puts back the values PonTraduccion kept, together with the 1.0 folder, so that the row
    // describes the old store again.
    t.setValue(QStringLiteral("BUSQXPROD"), m_busqXProd10);
    t.setValue(QStringLiteral("BUSQXGIRO"), m_busqXGiro10);
    t.setValue(QStringLiteral("CVE_PLANTILLA"), m_plantilla10);
    m_principal.GrabaTienda();
}

void TfrmWNuevaTienda::finalizaTraduccion() {
    cierraOrigen();
    if (!m_principal.BuscaTienda(m_numero10)) {
        // With its row gone there is no store to open, so this counts as cancelled and alCerrar
        // stops after it.
        m_cancelada = true;
        return;
    }
    tabledb::Table& t = m_principal.tblTienda();
    const QString carpeta = t.field(QStringLiteral("DIR_LOCAL")).asString().trimmed();
    const TraduceIni secuencia(carpeta);
    const bool completa = secuencia.Secuencia(QString::fromLatin1(TraduceIni::kComplet));
    const bool conecto = secuencia.Secuencia(QString::fromLatin1(TraduceIni::kConect));
    // Three outcomes. A complete sequence marks the row as translated. An incomplete one that had
    // connected is marked too, but warns that everything must be sent again. Without a connection
    // the row is left alone, and a message appears only when a cancel or an error was recorded.
    if (completa) {
        t.edit();
        t.setValue(QStringLiteral("TRADUCIDO"), QStringLiteral("1"));
        m_principal.GrabaTienda();
    } else {
        m_cancelada = true;
        if (conecto) {
            t.edit();
            t.setValue(QStringLiteral("TRADUCIDO"), QStringLiteral("1"));
            if (!secuencia.Secuencia(QString::fromLatin1(TraduceIni::kRecep)))
                t.setValue(QStringLiteral("PUERTO"), 11001);
            m_principal.GrabaTienda();
            ui::showWarning(QStringLiteral(
                "Debido a que se interrumpió la transmisión, la traducción de la tienda no se ha "
                "completado.\n\rEs necesario que en Utilerías/Configuración/ Transmisión,  "
                "habilite el parámetro:\n\r\"Enviar toda la información de la tienda la próxima "
                "vez que transmita\" y transmita\n\rnuevamente para finalizar la actualización "
                "de su información."));
        } else if (secuencia.Secuencia(QString::fromLatin1(TraduceIni::kTransCancel))) {
            ui::showWarning(
                QStringLiteral("Debido a que cancelo la transmisión, no se pudo "
                               "completar la actualización de la tienda."));
        } else if (secuencia.Secuencia(QString::fromLatin1(TraduceIni::kTransError))) {
            ui::showWarning(
                QStringLiteral("Debido a un error en la transmisión, no se pudo "
                               "completar la actualización de la tienda."));
        }
    }
    if (completa || conecto) {
        // Takes back the mark set above for an incomplete sequence: once it connected, the store
        // counts as translated and alCerrar goes on to open it.
        m_cancelada = false;
        // Version 1.0 no longer reaches the store. A 1.0 installation migrated in place
        // has no registry of its own any more: its registry is this one, whose row is
        // now the translated store's.
        const QString registro10 = QDir(Carpeta10(m_principal)).filePath(QStringLiteral("Tiendas"));
        // Canonical paths are compared, so a link or another spelling of the same folder counts as
        // equal. When both are the same registry, the deletion is skipped, as it would remove the
        // row of the store just translated.
        if (QFileInfo(registro10).canonicalFilePath() !=
            QFileInfo(m_principal.CarpetaRegistro()).canonicalFilePath()) {
            try {
                BorraTiendaDe10(Carpeta10(m_principal), m_numero10);
            } catch (const std::exception& e) {
                ui::showError(ui::boxText(e));
            }
        }
    }
    // Tests the value stored in the row and not the flags read above, so a store already marked in
    // an earlier session is included. The row is looked up again because the table may have moved
    // since it was saved.
    if (m_principal.BuscaTienda(m_numero10) &&
        m_principal.tblTienda().field(QStringLiteral("TRADUCIDO")).asString().trimmed() ==
            QStringLiteral("1"))
        RestableceModoAutomatico(carpeta);
}

// Asks where a task's data should come from. An empty optional means the user backed out, which
// callers must tell apart from false, the answer given when the dialog was accepted without
// choosing to import.
std::optional<bool> TfrmWNuevaTienda::eligeOrigen(Tarea tarea) {
    std::unique_ptr<TOpcionTraduccion> dialogo;
    if (tarea == Tarea::Inventario)
        dialogo = std::make_unique<TFTraduceInventario>(this);
    else
        dialogo = std::make_unique<TfTraduceCliente>(this);
    if (m_muestraDialogo(*dialogo) != QDialog::Accepted)
        return std::nullopt;
    return dialogo->Importar();
}

bool TfrmWNuevaTienda::traduceInventario(QWidget* padre) {
    // Only preparaCopias builds m_copias, after a translated store was created. Without it there
    // is no source to copy from, and the task is reported as not done.
    if (!m_copias)
        return false;
    bool clasificada = false;
    // With no live ERP connection an empty function is passed as the price source, so the copy can
    // still be started. m_interfaz is tested for null first, since page 1 clears it before each
    // attempt.
    const BuscaPreciosErp precios = m_interfaz && m_interfaz->Conectado()
                                        ? PreciosDesdeInterfaz(*m_interfaz)
                                        : BuscaPreciosErp{};
    const bool traducido = TraduceInventarioConAvance(*m_copias, precios, padre, &clasificada);
    // The 1.0 classification came along: nothing is left to classify.
    if (traducido && clasificada)
        m_tareas->Tareas().Mensaje({WM_CLASIFICACION_TERMINADA, 1, 0});
    return traducido;
}

bool TfrmWNuevaTienda::traduceClientes(QWidget* padre) {
    // The null test comes first, so without a copier this answers false and the copy is not
    // called.
    return m_copias && TraduceClientesConAvance(*m_copias, padre);
}

bool TfrmWNuevaTienda::traducePedidos(QWidget* padre) {
    if (!m_copias)
        return false;
    // Stays empty when the row is not found; the orders are still copied, with no seller given.
    QString vendedor;
    if (m_principal.BuscaTienda(m_creada))
        vendedor = m_principal.tblTienda().field(QStringLiteral("CVE_VENDEDOR")).asString();
    return TraducePedidosConAvance(*m_copias, vendedor, padre);
}

}  // namespace sa::storeadmin
