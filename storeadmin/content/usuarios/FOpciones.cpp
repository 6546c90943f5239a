/*
 * Builds a modal options dialog that previews toolbar and order-state font settings on the live
 * windows and stores them only on accept. The table kPaginas drives it: its order gives both the
 * rows of the left list and the pages of the stack, so one row number serves both. The controls
 * hold the pending toolbar choices and m_fuentes the pending fonts; cambio and EligeFuenteEstado
 * push them to the windows through EntornoVentana without storing them. btnAceptarClick writes
 * them, and done then makes the windows reload from storage, which keeps accepted changes and
 * drops the rest.
 */
#include "usuarios/FOpciones.h"

#include "ui/NetGradient.h"
#include "usuarios/BotonesDialogo.h"
#include "utils/Recursos.h"
#include "windowutils/WindowUtils.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace sa::storeadmin {
namespace {

// One page of the dialog: `item` is the text in the left list, `titulo` the caption of the band
// and `imagen` the resource name of the list icon. The two texts are separate because they can
// differ, as in "Zonas e Impuestos" and "Zonas e impuestos".
struct PaginaOpciones {
    ModuloEntorno modulo;
    const char* item;
    const char* titulo;
    const char* imagen;
};

// The position here is the list row and the stack index. The controls are instead filed under the
// numeric value of `modulo`, so each module needs exactly one row. With fewer rows than
// kNumModulosEntorno the rest would be zero-filled, with null texts.
const PaginaOpciones kPaginas[kNumModulosEntorno] = {
    {ModuloEntorno::General, "Principal", "Principal", "BMP_PRINCIPAL"},
    {ModuloEntorno::Pedidos, "Pedidos", "Pedidos", "BMP_PEDIDOS"},
    {ModuloEntorno::Inventario, "Inventario", "Inventario", "BMP_INVENTARIO"},
    {ModuloEntorno::Clientes, "Clientes", "Clientes", "BMP_CLIENTES"},
    {ModuloEntorno::Vendedores, "Vendedores", "Vendedores", "BMP_VENDEDORES"},
    {ModuloEntorno::Visitantes, "Visitantes", "Visitantes", "BMP_VISITANTES"},
    {ModuloEntorno::Zonas, "Zonas e Impuestos", "Zonas e impuestos", "BMP_IMPUESTOSENVIOS"},
};

// Gives an empty icon when there are no resources, the name is not among them or no image comes
// back; the list item then shows its text alone.
QIcon icono(const char* nombre) {
    const TRecursosDLL* recursos = Recursos();
    const QString n = QString::fromLatin1(nombre);
    if (!recursos || !recursos->ExisteRecurso(n))
        return {};
    QList<QPixmap> lista;
    recursos->LlenaListaImagenesMascara({n}, lista);
    return lista.isEmpty() ? QIcon() : QIcon(lista.first());
}

// Asks for the font, then the colour. Cancelling the font leaves `f` untouched and returns false;
// cancelling only the colour yields an invalid QColor, so the new font is taken with the old
// colour and the result is still true.
bool eligeConDialogos(FuenteEstado& f, QWidget* padre) {
    bool ok = false;
    const QFont fuente = QFontDialog::getFont(&ok, f.fuente, padre);
    if (!ok)
        return false;
    const QColor color = QColorDialog::getColor(f.color, padre);
    f.fuente = fuente;
    if (color.isValid())
        f.color = color;
    return true;
}

}  // namespace

void EntornoVentana::AplicaBarraEntorno(ModuloEntorno modulo, const OpcionesBarra& opciones,
                                        bool iconos) {
    // BarraEntorno gives nullptr while the module's frame does not exist, and then there is
    // nothing to apply.
    if (QToolBar* barra = BarraEntorno(modulo))
        AplicaOpcionesBarra(*barra, opciones, iconos);
}

// Reads the stored values again rather than any dialog state, which is what discards a preview
// when the dialog closes.
void EntornoVentana::RecargaEntorno() {
    const bool imagenes = HayImagenes();
    for (const PaginaOpciones& p : kPaginas)
        AplicaBarraEntorno(p.modulo, LeeOpcionesBarra(p.modulo), imagenes);
    if (QTableView* lista = ListaPedidos())
        AplicaFuentesEstado(*lista, LeeFuentesEstado());
}

TFrmOpcionesEntorno::TFrmOpcionesEntorno(EntornoVentana& ventana, QWidget* parent)
    : QDialog(parent), m_ventana(ventana) {
    setObjectName(QStringLiteral("FrmOpcionesEntorno"));
    setWindowTitle(QStringLiteral("Opciones de entorno"));
    setProperty("HelpContext", kAyudaOpcionesEntorno);
    setModal(true);
    // The default chooser, a public member that a caller can replace after construction. Capturing
    // `this` makes the dialogs children of this one.
    EligeFuente = [this](FuenteEstado& f) { return eligeConDialogos(f, this); };

    auto* capa = new QVBoxLayout(this);
    auto* cuerpo = new QHBoxLayout;
    m_lista = new QListWidget(this);
    m_lista->setObjectName(QStringLiteral("lstModulos"));
    m_lista->setIconSize(QSize(32, 32));
    m_lista->setFixedWidth(190);
    m_lista->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (const PaginaOpciones& p : kPaginas)
        new QListWidgetItem(icono(p.imagen), QString::fromUtf8(p.item), m_lista);
    cuerpo->addWidget(m_lista);

    auto* derecha = new QVBoxLayout;
    m_banda = new ui::TNetGradient(this);
    m_banda->setObjectName(QStringLiteral("NetGradient1"));
    PreparaBandaTitulo(*m_banda, 26);
    derecha->addWidget(m_banda);
    m_paginas = new QStackedWidget(this);
    m_paginas->setObjectName(QStringLiteral("pgcOpciones"));
    // Must come before the pages are created: the Pedidos page paints its font buttons from
    // m_fuentes.
    m_fuentes = LeeFuentesEstado();
    for (const PaginaOpciones& p : kPaginas)
        m_paginas->addWidget(creaPagina(p.modulo));
    derecha->addWidget(m_paginas, 1);
    cuerpo->addLayout(derecha, 1);
    capa->addLayout(cuerpo, 1);

    connect(m_lista, &QListWidget::currentRowChanged, this, [this](int fila) {
        // The row is -1 when the list has no current item; the check keeps it from indexing
        // kPaginas.
        if (fila < 0 || fila >= kNumModulosEntorno)
            return;
        m_paginas->setCurrentIndex(fila);
        m_banda->setCaption(QString::fromUtf8(kPaginas[fila].titulo));
    });

    const BotonesDialogo botones = AgregaBotonesDialogo(*this, *capa, kAyudaOpcionesEntorno);
    m_aceptar = botones.aceptar;
    m_cancelar = botones.cancelar;
    connect(m_aceptar, &QPushButton::clicked, this, &TFrmOpcionesEntorno::btnAceptarClick);

    // Done after the connection above, so that selecting the first row also sets the band's
    // caption.
    m_lista->setCurrentRow(0);
    resize(680, 570);
    // From here on cambio acts; until now it returned at once, so building the pages could not
    // touch the windows.
    m_cargando = false;
}

QWidget* TFrmOpcionesEntorno::creaPagina(ModuloEntorno modulo) {
    auto* pagina = new QWidget(m_paginas);
    const QString nombre = NombreModuloEntorno(modulo);
    pagina->setObjectName(QStringLiteral("tsh") + nombre);
    auto* capa = new QVBoxLayout(pagina);
    capa->setContentsMargins(0, 6, 0, 0);
    auto* grupo = new QGroupBox(QStringLiteral("Configurar barra de herramientas"), pagina);
    auto* rejilla = new QGridLayout(grupo);
    // The entry is filled in here, and pagina() reads it later; Opciones and cambio dereference
    // its pointers, so they need the page to have been created.
    Pagina& p = m_paginasModulo[static_cast<std::size_t>(modulo)];
    p.mostrar = new QCheckBox(QStringLiteral("&Mostrar la barra de herramientas"), grupo);
    p.mostrar->setObjectName(QStringLiteral("chkMostrar") + nombre);
    p.etiquetaIcono = new QLabel(QStringLiteral("Opciones de &icono:"), grupo);
    p.icono = new QComboBox(grupo);
    p.icono->setObjectName(QStringLiteral("cmbIcono") + nombre);
    p.icono->addItems({QStringLiteral("Iconos grandes"), QStringLiteral("Iconos pequeños")});
    p.etiquetaIcono->setBuddy(p.icono);
    p.etiquetaTexto = new QLabel(QStringLiteral("Opciones de &texto:"), grupo);
    p.texto = new QComboBox(grupo);
    p.texto->setObjectName(QStringLiteral("cmbTexto") + nombre);
    p.texto->addItems({QStringLiteral("Mostrar etiquetas"),
                       QStringLiteral("Texto selectivo a la derecha"),
                       QStringLiteral("Sin etiquetas")});
    p.etiquetaTexto->setBuddy(p.texto);
    rejilla->addWidget(p.mostrar, 0, 0, 1, 2);
    rejilla->addWidget(p.etiquetaIcono, 1, 0);
    rejilla->addWidget(p.icono, 1, 1);
    rejilla->addWidget(p.etiquetaTexto, 2, 0);
    rejilla->addWidget(p.texto, 2, 1);
    rejilla->setColumnStretch(1, 1);
    capa->addWidget(grupo);

    // The stored values go into the controls before the signals are connected, so loading them
    // does not count as a change by the user.
    const OpcionesBarra o = LeeOpcionesBarra(modulo);
    p.mostrar->setChecked(o.visible);
    p.icono->setCurrentIndex(o.icono);
    p.texto->setCurrentIndex(o.texto);
    // Set by hand because `toggled` is not connected yet; later cambio keeps these four in step
    // with the check box.
    for (QWidget* w :
         std::initializer_list<QWidget*>{p.etiquetaIcono, p.etiquetaTexto, p.icono, p.texto})
        w->setEnabled(o.visible);
    // The icon combo is left unconnected: its choice is read by Opciones, but changing it does not
    // trigger a preview.
    connect(p.mostrar, &QCheckBox::toggled, this, [this, modulo] { cambio(modulo); });
    connect(p.texto, &QComboBox::currentIndexChanged, this, [this, modulo] { cambio(modulo); });

    // The grid takes the spare height on the Pedidos page; on the others a stretch does, keeping
    // the group at the top.
    if (modulo == ModuloEntorno::Pedidos)
        capa->addWidget(creaListado(), 1);
    else
        capa->addStretch();
    return pagina;
}

QWidget* TFrmOpcionesEntorno::creaListado() {
    auto* grupo = new QGroupBox(QStringLiteral("Listado"), this);
    auto* capa = new QVBoxLayout(grupo);
    // One row per order state. The row number also indexes m_fuentes and m_botonesFuente, and the
    // latter has 11 places, so EstadosPedido() must not hold more than that.
    auto* tabla = new QTableWidget(static_cast<int>(EstadosPedido().size()), 1, grupo);
    tabla->setObjectName(QStringLiteral("grdListado"));
    tabla->setHorizontalHeaderLabels({QStringLiteral("Formato del estatus ")});
    tabla->horizontalHeader()->setStretchLastSection(true);
    tabla->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Room for the header and eleven rows of text height plus 8, with 4 to spare: a font 16 pixels
    // high gives 11 * 24 + 4 = 268 plus the header.
    tabla->setMinimumHeight(tabla->horizontalHeader()->sizeHint().height() +
                            11 * (tabla->fontMetrics().height() + 8) + 4);
    QStringList nombres;
    for (const EstadoPedido& e : EstadosPedido())
        nombres << QString::fromUtf8(e.nombre);
    tabla->setVerticalHeaderLabels(nombres);
    for (int i = 0; i < static_cast<int>(nombres.size()); ++i) {
        auto* boton = new QPushButton(tabla);
        boton->setObjectName(
            QString::fromLatin1(EstadosPedido()[static_cast<std::size_t>(i)].selector));
        boton->setFlat(true);
        connect(boton, &QPushButton::clicked, this, [this, i] { EligeFuenteEstado(i); });
        tabla->setCellWidget(i, 0, boton);
        // The button must be filed before muestraFuente, which looks it up by state and gives it
        // its text, font and colour.
        m_botonesFuente[static_cast<std::size_t>(i)] = boton;
        muestraFuente(i);
    }
    capa->addWidget(tabla);
    return grupo;
}

void TFrmOpcionesEntorno::muestraFuente(int estado) {
    QPushButton* boton = m_botonesFuente[static_cast<std::size_t>(estado)];
    const FuenteEstado& f = m_fuentes[static_cast<std::size_t>(estado)];
    boton->setText(QString::fromUtf8(EstadosPedido()[static_cast<std::size_t>(estado)].nombre));
    boton->setFont(f.fuente);
    QPalette paleta = boton->palette();
    paleta.setColor(QPalette::ButtonText, f.color);
    boton->setPalette(paleta);
}

// A state outside the range of m_fuentes is ignored. The chooser works on a copy, so whatever it
// changed before returning false is lost. The button and the orders list are refreshed either way,
// with nothing stored yet.
void TFrmOpcionesEntorno::EligeFuenteEstado(int estado) {
    if (estado < 0 || estado >= static_cast<int>(m_fuentes.size()))
        return;
    FuenteEstado f = m_fuentes[static_cast<std::size_t>(estado)];
    // Calling an empty std::function would throw, so a chooser set to nothing counts as a cancel.
    if (EligeFuente && EligeFuente(f))
        m_fuentes[static_cast<std::size_t>(estado)] = f;
    muestraFuente(estado);
    if (QTableView* lista = m_ventana.ListaPedidos())
        AplicaFuentesEstado(*lista, m_fuentes);
}

OpcionesBarra TFrmOpcionesEntorno::Opciones(ModuloEntorno modulo) const {
    const Pagina& p = pagina(modulo);
    OpcionesBarra o;
    o.visible = p.mostrar->isChecked();
    // A combo with no selection reports -1, which is turned into 0, the first choice.
    o.icono = std::max(0, p.icono->currentIndex());
    o.texto = std::max(0, p.texto->currentIndex());
    return o;
}

// Previews one module's toolbar from its page, storing nothing. The `false` differs from
// btnAceptarClick and RecargaEntorno, which pass the result of HayImagenes().
void TFrmOpcionesEntorno::cambio(ModuloEntorno modulo) {
    if (m_cargando)
        return;
    const Pagina& p = pagina(modulo);
    const bool visible = p.mostrar->isChecked();
    for (QWidget* w :
         std::initializer_list<QWidget*>{p.etiquetaIcono, p.etiquetaTexto, p.icono, p.texto})
        w->setEnabled(visible);
    m_ventana.AplicaBarraEntorno(modulo, Opciones(modulo), false);
}

// Everything has to be stored before accept(), because that ends in done, whose reload would
// otherwise bring back the old settings.
void TFrmOpcionesEntorno::btnAceptarClick() {
    const bool imagenes = HayImagenes();
    for (const PaginaOpciones& p : kPaginas) {
        const OpcionesBarra o = Opciones(p.modulo);
        GrabaOpcionesBarra(p.modulo, o);
        m_ventana.AplicaBarraEntorno(p.modulo, o, imagenes);
    }
    GrabaFuentesEstado(m_fuentes);
    m_ventana.GuardaEntorno();
    accept();
}

void TFrmOpcionesEntorno::done(int resultado) {
    // The base class goes first, so the dialog is already hidden and its finished signal sent when
    // the windows reload.
    QDialog::done(resultado);
    m_ventana.RecargaEntorno();
}

void TFrmOpcionesEntorno::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog shown again starts on the first page, whichever one was open when it was closed.
    m_lista->setCurrentRow(0);
    m_lista->setFocus();
}

}  // namespace sa::storeadmin
