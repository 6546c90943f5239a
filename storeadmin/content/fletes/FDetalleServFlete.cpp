/*
 * Shows one freight service in a dialog and lets its store price be edited. The constructor copies
 * the given detail, fills the read-only boxes and ties the price box to the computed label, so
 * that every change of text runs Precio, the currency conversion and Importe again. Nothing is
 * saved here: after the dialog is accepted the caller reads the result through Precio.
 */
#include "fletes/FDetalleServFlete.h"

#include "ui/Help.h"

#include <QDoubleValidator>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace sa::storeadmin {

namespace {

constexpr int kAyuda = 18;
const QString kAncla = QStringLiteral("boton_detalle_servicio_flete");

QLineEdit* soloLectura(const QString& texto, QWidget* padre) {
    auto* e = new QLineEdit(texto, padre);
    e->setReadOnly(true);
    return e;
}

}  // namespace

QString TfrmDetalleServFlete::Importe(const QString& simbolo, double valor) {
    const QString cifra = QLocale(QLocale::English).toString(std::fabs(valor), 'f', 2);
    return simbolo + u' ' + (valor < 0 ? u'(' + cifra + u')' : cifra);
}

TfrmDetalleServFlete::TfrmDetalleServFlete(const DetalleFlete& detalle, QWidget* parent)
    : QDialog(parent), m_detalle(detalle) {
    setObjectName(QStringLiteral("frmDetalleServFlete"));
    setWindowTitle(QStringLiteral("Detalle del servicio de flete"));
    auto* capa = new QVBoxLayout(this);
    auto* forma = new QFormLayout;
    forma->addRow(QStringLiteral("Clave:"), soloLectura(detalle.clave, this));
    forma->addRow(QStringLiteral("Descripción:"), soloLectura(detalle.descripcion, this));
    forma->addRow(QStringLiteral("Línea:"), soloLectura(detalle.linea, this));
    forma->addRow(
        QStringLiteral("Esquema de impuestos:"),
        soloLectura(detalle.esquema.trimmed() + QStringLiteral(" ") + detalle.descripcionEsquema,
                    this));
    // QString::number writes a decimal point whatever the system locale is, which is the form
    // Precio reads back.
    m_precio = new QLineEdit(QString::number(detalle.precio, 'f', 5), this);
    m_precio->setObjectName(QStringLiteral("edtPrecio"));
    m_precio->setValidator(new QDoubleValidator(m_precio));
    // When store prices are computed automatically the box can be read but not typed in.
    m_precio->setReadOnly(detalle.autoprecio);
    forma->addRow(QStringLiteral("Precio en la tienda (") + detalle.simboloProducto + u')',
                  m_precio);
    forma->addRow(QStringLiteral("Moneda del producto:"),
                  soloLectura(detalle.descripcionMonedaProducto, this));
    m_calculado = new QLabel(this);
    m_calculado->setObjectName(QStringLiteral("lblPrecioCalculado"));
    forma->addRow(QStringLiteral("Precio en la moneda de la tienda:"), m_calculado);
    forma->addRow(QStringLiteral("Moneda de la tienda:"),
                  soloLectura(detalle.descripcionMonedaTienda, this));
    capa->addLayout(forma);
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    auto* aceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    auto* cancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    auto* ayuda = new QPushButton(QStringLiteral("A&yuda"), this);
    for (QPushButton* b : {aceptar, cancelar, ayuda})
        botones->addWidget(b);
    capa->addLayout(botones);
    connect(aceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(ayuda, &QPushButton::clicked, this, [] { ui::showWindowHelp(kAyuda, kAncla); });
    connect(m_precio, &QLineEdit::textChanged, this, [this] { recalcula(); });
    // The connection was made after the box got its text, so the first amount has to be computed
    // by hand.
    recalcula();
}

// Text that is not a number, such as an empty box or a lone "-", gives the price the dialog was
// opened with, so callers get a usable value while the user is still typing.
double TfrmDetalleServFlete::Precio() const {
    bool ok = false;
    const double v = QLocale::c().toDouble(m_precio->text().trimmed(), &ok);
    return ok ? v : m_detalle.precio;
}

void TfrmDetalleServFlete::recalcula() {
    // A price of 10 with a product rate of 18 and a store rate of 1 shows as 180.00.
    m_calculado->setText(
        Importe(m_detalle.simboloTienda,
                FletesData::PrecioCalculado(Precio(), m_detalle.tcProducto, m_detalle.tcTienda)));
}

void TfrmDetalleServFlete::keyPressEvent(QKeyEvent* evento) {
    if (evento->key() == Qt::Key_F1) {
        ui::showWindowHelp(kAyuda, kAncla);
        return;
    }
    QDialog::keyPressEvent(evento);
}

}  // namespace sa::storeadmin
