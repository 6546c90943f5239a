/*
 * Shows the store tasks as a grid of labels and buttons built from one table, and leaves the
 * decisions to TareasTienda. A click passes through ejecuta() to a handler there, and a change of
 * state comes back through AlCambiar to actualiza(), which redraws the rows. Window messages reach
 * the same object through a registered handle. The constructor starts it with store -1, and
 * Inicia() later sets the store and the wording for a new store or a translation.
 */
#include "tareas/FmeDecidirTarea.h"

#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "principal/MPrincipal.h"
#include "tareas/DialogosTienda.h"
#include "tareas/VentanaPrincipalTareas.h"
#include "ui/Help.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace sa::storeadmin {
namespace {

// One row of the page. `tarea` is the key under which the label and button are stored, the two
// `nombre` fields become Qt object names, and `ayuda` is the help topic F1 opens while the button
// has the focus.
struct Fila {
    Tarea tarea;
    const char* etiqueta;
    const char* nombreEtiqueta;
    const char* nombreBoton;
    const char* boton;
    int ayuda;
};

// In the order the page shows them.
constexpr Fila kFilas[] = {
    {Tarea::Inventario, "Seleccione los artículos que se presentarán en la tienda virtual",
     "lblImportarInventarios", "btnImportarInventarios", "&Importar inventario...", 60},
    {Tarea::Clasificacion,
     "La clasificación permitirá presentar los productos y/o servicios de manera organizada",
     "lblClasificarInventarios", "btnClasificarInventarios", "Cla&sificar inventario...", 24},
    {Tarea::Precios,
     "Seleccione el precio a presentar para los productos en la tienda virtual, el cual "
     "depende de la lista de precios definida en Tolvane-Varo",
     "lblDefinirPrecios", "btnPrecios", "&Definir precios...", 150},
    {Tarea::Envio, "Indique cual será la manera en que habrán de manejarse los servicios de envíos",
     "lblEstablecerEnvio", "btnEstablecerEnvios", "&Establecer envío...", 18},
    {Tarea::Clientes,
     "Indique cuáles serán los clientes que únicamente presentará en la tienda virtual",
     "lblImportarClientes", "btnImportarClientes", "I&mportar clientes...", 61},
    {Tarea::Pedidos,
     "Traduzca los pedidos de su tienda de TOLVANE-Mercalo Comercio Electrónico 1.0 a la "
     "nueva versión.",
     "lblTraducirPedidos", "btnTraducirPedidos", "Traducir &Pedidos", kAyudaTareasTraduccion},
    {Tarea::Transmision,
     "Envíe al WEB la información registrada para que la tienda virtual sea hospedada en "
     "Tradevo",
     "Label34", "btnTransmision", "&Transmitir ahora...", 89},
};

constexpr const char* kNotaNueva =
    "Esta opción puede realizarse más tarde desde el botón Transmitir o desde la opción "
    "correspondiente en el menú Procesos y su función es enviar al WEB la información "
    "registrada para que la tienda virtual sea hospedada en Tradevo.";
constexpr const char* kNotaTraduccion =
    "Para poder completar la traducción de su tienda deberá transmitir en este momento. Esto "
    "es con la finalidad de que Tradevo actualice su tienda en la WEB.";
constexpr const char* kPistaTransmision =
    "Envíe al WEB la información\nregistrada para que la tienda virtual\nsea hospedada en "
    "Tradevo";
constexpr const char* kAnclaEnvio = "Tienda___Impuestos_y_Envios";
// Name of the dynamic property that carries a row's help topic from construye() to
// keyPressEvent().
const char* const kPropiedadAyuda = "ayuda";

}  // namespace

TfmeDecidirTarea::TfmeDecidirTarea(TdtmPrincipal& dtm, QWidget* parent, DialogosTareas* dialogos,
                                   VentanaPrincipalTareas* principal)
    : QWidget(parent), m_dtm(dtm) {
    setObjectName(QStringLiteral("fmeDecidirTarea"));
    // A default is created only when the caller passes none, and the page then owns it through a
    // member. An object passed in stays the caller's and is not deleted here; the same goes for
    // `principal`.
    if (!dialogos) {
        m_dialogosPropios = std::make_unique<DialogosTienda>(dtm, this);
        dialogos = m_dialogosPropios.get();
    }
    if (!principal) {
        m_principalPropia = std::make_unique<VentanaPrincipalTareas>(dtm.CarpetaPrograma());
        principal = m_principalPropia.get();
    }
    m_tareas = std::make_unique<TareasTienda>(dtm, *dialogos, *principal);
    m_tareas->AlCambiar = [this] { actualiza(); };
    // Qt stacks override cursors, so each call with true needs a matching one with false, or the
    // wait cursor remains.
    m_tareas->AlEsperar = [](bool ocupado) {
        if (ocupado)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    // Has to precede Inicia() below: a state change leads to actualiza(), which dereferences the
    // label and button of each task.
    construye();
    if (auto* endpoint = sa::win::MessageEndpoint::instance())
        m_ventana = endpoint->registerWindow([this](const sa::win::Message& m) {
            // Exceptions stop here and are shown in a box, so none passes into the code that
            // delivers the message; the reply is then 0.
            try {
                return m_tareas->Mensaje(m);
            } catch (const std::exception& e) {
                ui::showError(ui::boxText(e));
                return std::int64_t(0);
            }
        });
    m_tareas->Inicia(-1, false, m_ventana);
}

TfmeDecidirTarea::~TfmeDecidirTarea() {
    // The registered function captures `this`, so it must be withdrawn before the page is gone.
    // The endpoint is looked up again because it may no longer exist by then.
    if (m_ventana)
        if (auto* endpoint = sa::win::MessageEndpoint::instance())
            endpoint->unregisterWindow(m_ventana);
}

void TfmeDecidirTarea::construye() {
    auto* capa = new QVBoxLayout(this);
    auto* rejilla = new QGridLayout;
    rejilla->setHorizontalSpacing(12);
    rejilla->setVerticalSpacing(10);
    rejilla->setColumnStretch(0, 1);
    int renglon = 0;
    for (const Fila& fila : kFilas) {
        auto* etiqueta = new QLabel(QString::fromUtf8(fila.etiqueta), this);
        etiqueta->setObjectName(QString::fromLatin1(fila.nombreEtiqueta));
        etiqueta->setWordWrap(true);
        auto* boton = new QPushButton(QString::fromUtf8(fila.boton), this);
        boton->setObjectName(QString::fromLatin1(fila.nombreBoton));
        boton->setProperty(kPropiedadAyuda, fila.ayuda);
        // Leaves 24 pixels beyond the initial caption's size hint: a hint of 140 gives a minimum
        // of 164.
        boton->setMinimumWidth(boton->sizeHint().width() + 24);
        etiqueta->setBuddy(boton);
        rejilla->addWidget(etiqueta, renglon, 0);
        rejilla->addWidget(boton, renglon, 1, Qt::AlignTop);
        ++renglon;
        // Indexed by the task's value and not by the grid row, so rows can be reordered freely.
        // Each value below kNumTareas needs its row, because actualiza() visits them all.
        m_etiquetas[static_cast<std::size_t>(fila.tarea)] = etiqueta;
        m_botones[static_cast<std::size_t>(fila.tarea)] = boton;
    }
    Boton(Tarea::Inventario)->setToolTip(QStringLiteral("Importar inventario de Tolvane-Varo"));
    Boton(Tarea::Transmision)->setToolTip(QString::fromUtf8(kPistaTransmision));
    capa->addLayout(rejilla);

    m_importante = new QLabel(QStringLiteral("Importante:"), this);
    m_importante->setObjectName(QStringLiteral("Label7"));
    // font() gives read access only, so a copy is changed and set back.
    QFont negrita = m_importante->font();
    negrita.setBold(true);
    m_importante->setFont(negrita);
    m_nota = new QLabel(this);
    m_nota->setObjectName(QStringLiteral("Label2"));
    m_nota->setWordWrap(true);
    capa->addSpacing(6);
    capa->addWidget(m_importante);
    capa->addWidget(m_nota);
    capa->addStretch();

    using M = void (TareasTienda::*)();
    // Pairs each task with its handler; the order is irrelevant because the button is found by
    // task.
    const std::pair<Tarea, M> manejadores[] = {
        {Tarea::Inventario, &TareasTienda::btnImportarInventariosClick},
        {Tarea::Clasificacion, &TareasTienda::btnClasificarInventariosClick},
        {Tarea::Precios, &TareasTienda::btnPreciosClick},
        {Tarea::Envio, &TareasTienda::btnEstablecerEnviosClick},
        {Tarea::Clientes, &TareasTienda::btnImportarClientesClick},
        {Tarea::Transmision, &TareasTienda::btnTransmisionClick},
        {Tarea::Pedidos, &TareasTienda::btnTraducirPedidosClick},
    };
    // The pointer is copied into the lambda, which outlives this local array; the named capture is
    // needed because C++17 does not let a lambda capture a structured binding directly.
    for (const auto& [tarea, manejador] : manejadores)
        connect(Boton(tarea), &QPushButton::clicked, this, [this, m = manejador] { ejecuta(m); });
}

// Runs as part of a clicked signal, and Qt does not support exceptions leaving a slot, so they end
// here as an error box.
void TfmeDecidirTarea::ejecuta(void (TareasTienda::*manejador)()) {
    try {
        ((*m_tareas).*manejador)();
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
    }
}

void TfmeDecidirTarea::Inicia(int tienda, bool traduccion) {
    // Both wordings are set explicitly, so the page can be started again in the other mode without
    // keeping old captions.
    Boton(Tarea::Inventario)
        ->setText(traduccion ? QStringLiteral("Traducir &inventario...")
                             : QStringLiteral("&Importar inventario..."));
    Boton(Tarea::Clientes)
        ->setText(traduccion ? QStringLiteral("Traducir clie&ntes...")
                             : QStringLiteral("I&mportar clientes..."));
    m_nota->setText(QString::fromUtf8(traduccion ? kNotaTraduccion : kNotaNueva));
    m_tareas->Inicia(tienda, traduccion, m_ventana);
}

void TfmeDecidirTarea::actualiza() {
    for (int i = 0; i < kNumTareas; ++i) {
        const EstadoTarea& e = m_tareas->Estado(static_cast<Tarea>(i));
        QLabel* etiqueta = m_etiquetas[static_cast<std::size_t>(i)];
        QFont letra = etiqueta->font();
        // Bold marks a finished task.
        letra.setBold(e.hecha);
        etiqueta->setFont(letra);
        etiqueta->setVisible(e.visible);
        QPushButton* boton = m_botones[static_cast<std::size_t>(i)];
        // Hidden along with its label, so no half row remains.
        boton->setVisible(e.visible);
        boton->setEnabled(e.habilitada);
    }
}

// The mode is read from the task object, so the text follows the latest Inicia().
QString TfmeDecidirTarea::Descripcion() const {
    return m_tareas->Traduccion()
               ? QStringLiteral(
                     "Una vez concluida la traducción de la tienda, el proceso no "
                     "podrá repetirse.")
               : QStringLiteral(
                     "Cada una de las tareas presentadas en esta sección, podrán "
                     "realizarse posteriormente");
}

int TfmeDecidirTarea::TemaDeAyuda() const {
    return m_tareas->Traduccion() ? kAyudaTareasTraduccion : kAyudaTareas;
}

void TfmeDecidirTarea::keyPressEvent(QKeyEvent* evento) {
    if (evento->key() != Qt::Key_F1) {
        // Other keys go to the base class, which lets the parent widget have them.
        QWidget::keyPressEvent(evento);
        return;
    }
    auto* enfocado = qobject_cast<QPushButton*>(focusWidget());
    // A focused task button opens its own topic, for example 89 for the transmission; the freight
    // button opens 18 and adds an anchor within it. With the focus elsewhere, or on a button
    // without the property, the page's general topic is used.
    if (enfocado && enfocado->property(kPropiedadAyuda).isValid()) {
        const bool envio = enfocado == Boton(Tarea::Envio);
        ui::showWindowHelp(enfocado->property(kPropiedadAyuda).toInt(),
                           envio ? QString::fromLatin1(kAnclaEnvio) : QString());
        return;
    }
    ui::showWindowHelp(TemaDeAyuda());
}

}  // namespace sa::storeadmin
