/*
 * Builds the dialog that asks for a lower quality and a new height, and turns the state of its
 * widgets into numbers. The constructor lays out the widgets, loads the current size and then
 * connects the signals. Typing a height runs actualiza(), which decides whether the dialog can be
 * accepted and refreshes the hidden width box. The getters work out their results when called, so
 * the host reads them after the dialog closes and before it is destroyed.
 */
#include "imagenes/FReduceImg.h"

#include "ui/Help.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace sa::storeadmin {

namespace {

constexpr int kMinimo = 15;
constexpr int kMaximo = 1024;
// The last slider position: 100 - 5 x 18 leaves quality 10, so no real quality is 0 and Calidad()
// can use 0 for "none asked".
constexpr int kPosiciones = 18;
constexpr int kContextoDetalleProducto = 42;

// The constructor raises the top of this range for larger pictures. The line edit found below is
// the one the spin box creates for itself.
QSpinBox* tamano(QWidget* padre, const char* nombre) {
    auto* s = new QSpinBox(padre);
    s->setObjectName(QLatin1String(nombre));
    s->setRange(kMinimo, kMaximo);
    // With tracking on, value() follows valid text while it is typed; actualiza() relies on this
    // when it reads the height at a change of the text.
    s->setKeyboardTracking(true);
    // At most four digits, nothing but digits.
    s->findChild<QLineEdit*>()->setMaxLength(4);
    return s;
}

}  // namespace

TfrmReduceImg::TfrmReduceImg(int ancho, int alto, int contextoAyuda, QWidget* parent)
    : QDialog(parent), m_contexto(contextoAyuda) {
    setObjectName(QStringLiteral("frmReduceImg"));
    setWindowTitle(QStringLiteral("Reducir imagen"));
    auto* capa = new QVBoxLayout(this);
    auto* encabezado = new QLabel(QStringLiteral("Las imágenes con un tamaño mayor a 50kb (") +
                                      QStringLiteral("51200") +
                                      QStringLiteral(" bytes) podrían hacer lento el desplegado "
                                                     "de su tienda virtual"),
                                  this);
    encabezado->setWordWrap(true);
    capa->addWidget(encabezado);

    auto* grupoCalidad = new QGroupBox(QStringLiteral("Reducir la calidad de la imagen:"), this);
    auto* capaCalidad = new QGridLayout(grupoCalidad);
    m_calidad = new QSlider(Qt::Horizontal, grupoCalidad);
    m_calidad->setObjectName(QStringLiteral("tbCalidad"));
    m_calidad->setRange(0, kPosiciones);
    m_calidad->setSingleStep(1);
    m_calidad->setPageStep(1);
    m_calidad->setTickPosition(QSlider::TicksBelow);
    m_calidad->setTickInterval(1);
    // Written by hand to match the slider's first position, since valueChanged is not emitted
    // until the position moves.
    m_porcentaje = new QLabel(QStringLiteral("0%"), grupoCalidad);
    m_porcentaje->setObjectName(QStringLiteral("lblPorcentaje"));
    capaCalidad->addWidget(m_calidad, 0, 0, 1, 3);
    capaCalidad->addWidget(m_porcentaje, 0, 3);
    // The three words grade the quality that is left, not the reduction: position 0, at the left,
    // is the high end.
    capaCalidad->addWidget(new QLabel(QStringLiteral("Alto"), grupoCalidad), 1, 0, Qt::AlignLeft);
    capaCalidad->addWidget(new QLabel(QStringLiteral("Medio"), grupoCalidad), 1, 1,
                           Qt::AlignHCenter);
    capaCalidad->addWidget(new QLabel(QStringLiteral("Bajo"), grupoCalidad), 1, 2, Qt::AlignRight);
    capa->addWidget(grupoCalidad);

    auto* grupoTamano = new QGroupBox(QStringLiteral("Reducir el tamaño de la imagen:"), this);
    auto* capaTamano = new QHBoxLayout(grupoTamano);
    auto* lblAlto = new QLabel(QStringLiteral("Al&to:"), grupoTamano);
    m_alto = tamano(grupoTamano, "edtAlto");
    lblAlto->setBuddy(m_alto);
    auto* lblAncho = new QLabel(QStringLiteral("A&ncho:"), grupoTamano);
    m_ancho = tamano(grupoTamano, "edtAncho");
    lblAncho->setBuddy(m_ancho);
    // The width follows the picture: only the recommended size changes it.
    lblAncho->hide();
    // Though hidden, the box is still filled; Ancho() works the width out without reading it.
    m_ancho->hide();
    m_recomendado = new QPushButton(QStringLiteral("&Usar recomendado"), grupoTamano);
    m_recomendado->setObjectName(QStringLiteral("btnRecomendado"));
    m_recomendado->hide();
    capaTamano->addWidget(lblAlto);
    capaTamano->addWidget(m_alto);
    capaTamano->addWidget(lblAncho);
    capaTamano->addWidget(m_ancho);
    capaTamano->addWidget(m_recomendado);
    capaTamano->addStretch();
    capa->addWidget(grupoTamano);

    m_sobrescribir = new QCheckBox(QStringLiteral("&Sobrescribir el archivo actual"), this);
    m_sobrescribir->setObjectName(QStringLiteral("chkSobrescribir"));
    capa->addWidget(m_sobrescribir);

    auto* botones = new QHBoxLayout;
    m_aceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    m_aceptar->setDefault(true);
    auto* cancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    auto* ayuda = new QPushButton(QStringLiteral("A&yuda"), this);
    botones->addStretch();
    botones->addWidget(m_aceptar);
    botones->addWidget(cancelar);
    botones->addWidget(ayuda);
    capa->addLayout(botones);
    // Wide enough for the heading in two lines and the slider's marks apart.
    setMinimumWidth(360);

    // The current size. A picture taller than the range keeps its height as a choice,
    // so that lowering only the quality does not also resize it.
    m_anchoActual = ancho;
    m_altoActual = alto;
    // The maximum is raised before the value is set because setValue clamps: a height of 2000
    // would otherwise become 1024.
    m_alto->setMaximum(std::max(kMaximo, alto));
    m_ancho->setMaximum(std::max(kMaximo, ancho));
    m_ancho->setValue(ancho);
    m_alto->setValue(alto);

    // The label shows the reduction, not the quality: position 3 reads 15% while Calidad() returns
    // 85.
    connect(m_calidad, &QSlider::valueChanged, this,
            [this](int p) { m_porcentaje->setText(QString::number(p * 5) + u'%'); });
    connect(m_alto->findChild<QLineEdit*>(), &QLineEdit::textChanged, this,
            [this] { actualiza(); });
    // While the flag is set, Ancho() returns the recommended width instead of the proportional
    // one.
    connect(m_recomendado, &QPushButton::clicked, this, [this] {
        m_alto->setValue(m_altoRecomendado);
        m_ancho->setValue(m_anchoRecomendado);
        m_recomendadoElegido = true;
    });
    connect(m_aceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(ayuda, &QPushButton::clicked, this,
            [this] { ui::showWindowHelp(m_contexto, AnclaAyuda(m_contexto)); });
    // The values above were set before the signals were connected, so the accept button gets its
    // first state here.
    actualiza();
}

QString TfrmReduceImg::AnclaAyuda(int contexto) {
    return contexto == kContextoDetalleProducto ? QStringLiteral("Boton_Reducir")
                                                : QStringLiteral("Reducir");
}

// Takes the width first. Without this call the button stays hidden, so its handler cannot apply
// the initial zero sizes.
void TfrmReduceImg::UsaRecomendado(int ancho, int alto) {
    m_anchoRecomendado = ancho;
    m_altoRecomendado = alto;
    m_recomendado->show();
}

void TfrmReduceImg::actualiza() {
    // Text on its way to a valid number, such as the "1" of "120", is not acceptable input, so the
    // button is off until the number is in range.
    m_aceptar->setEnabled(m_alto->hasAcceptableInput() && m_alto->value() >= kMinimo);
    // Typing another height drops the recommendation. This comes before the width is set because
    // Ancho() looks at the same flag.
    if (m_recomendadoElegido && m_alto->value() != m_altoRecomendado)
        m_recomendadoElegido = false;
    if (!m_recomendadoElegido)
        m_ancho->setValue(Ancho());
}

int TfrmReduceImg::Posicion() const {
    return m_calidad->value();
}

// Position 5 gives 75. TfmeImagen::AplicaReduccion encodes for values above 0 and leaves the
// quality alone at 0.
int TfrmReduceImg::Calidad() const {
    const int p = Posicion();
    return p > 0 ? 100 - 5 * p : 0;
}

int TfrmReduceImg::Ancho() const {
    if (m_recomendadoElegido)
        return m_anchoRecomendado;
    const int alto = Alto();
    // The second test also keeps the division below from dividing by zero.
    if (alto == m_altoActual || m_altoActual <= 0)
        return m_anchoActual;
    // A new height keeps the picture's proportion: a width left as it was would
    // stretch or squash the picture.
    const qint64 ancho =
        (static_cast<qint64>(m_anchoActual) * alto + m_altoActual / 2) / m_altoActual;
    // Adding half the divisor rounds to the nearest: 800 x 600 at height 302 gives (241600 + 300)
    // / 600 = 403. A very narrow picture, 1 x 1000 at height 15, would get 0, which EscalaImagen
    // rejects, so the width is at least 1.
    return static_cast<int>(std::max<qint64>(1, ancho));
}

int TfrmReduceImg::Alto() const {
    return m_alto->value();
}

bool TfrmReduceImg::Sobrescribe() const {
    return m_sobrescribir->isChecked();
}

}  // namespace sa::storeadmin
