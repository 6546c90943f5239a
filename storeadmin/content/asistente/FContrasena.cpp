/*
 * Collects an affiliate key and a password typed twice. Each change to either password edit
 * reaches edtContrasenaChange, which alone decides whether "Aceptar" is enabled. The caller may
 * prefill the edits, runs the dialog, and reads the values back once it has been accepted; the
 * dialog itself stores nothing.
 */
#include "asistente/FContrasena.h"

#include "asistente/FiltroTeclas.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace sa::storeadmin {

TfrmContrasena::TfrmContrasena(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmContrasena"));
    setWindowTitle(QStringLiteral("Contraseña de transmisión"));
    setModal(true);
    auto* capa = new QVBoxLayout(this);
    auto* titulo = new QLabel(
        QStringLiteral("La clave de afiliado formará parte de la dirección para acceder a su "
                       "tienda virtual. La contraseña le servirá para transmitir a su tienda "
                       "virtual en Tradevo."),
        this);
    titulo->setObjectName(QStringLiteral("lblTitulo"));
    titulo->setWordWrap(true);
    capa->addWidget(titulo);

    auto* campos = new QFormLayout;
    m_clave = new QLineEdit(this);
    m_clave->setObjectName(QStringLiteral("edtClaveAsociado"));
    m_clave->setMaxLength(30);
    m_clave->setToolTip(
        QStringLiteral("Ejemplo: la clave \"miTienda\" da la dirección "
                       "http://<servidor>/miTienda"));
    new FiltroTeclas(FiltroTeclas::Modo::Clave, m_clave);
    m_contrasena = new QLineEdit(this);
    m_contrasena->setObjectName(QStringLiteral("edtContrasena"));
    m_confirmacion = new QLineEdit(this);
    m_confirmacion->setObjectName(QStringLiteral("edtConfirmContrasena"));
    // Both edits get the same limit, filter and signal, so what can be typed in one can be
    // repeated in the other. The Password echo mode only hides the characters on screen; text()
    // still returns them.
    for (QLineEdit* e : {m_contrasena, m_confirmacion}) {
        e->setMaxLength(10);
        e->setEchoMode(QLineEdit::Password);
        new FiltroTeclas(FiltroTeclas::Modo::Alfanumerica, e);
        // textChanged also fires on setText, so a password set by PonContrasena updates the button
        // just as typing does.
        connect(e, &QLineEdit::textChanged, this, &TfrmContrasena::edtContrasenaChange);
    }
    campos->addRow(QStringLiteral("Clave de afiliado :"), m_clave);
    campos->addRow(QStringLiteral("Contraseña:"), m_contrasena);
    campos->addRow(QStringLiteral("Confirmación:"), m_confirmacion);
    capa->addLayout(campos);
    capa->addWidget(new QLabel(QStringLiteral("(Longitud mínima 4 caracteres)"), this));

    auto* botones = new QHBoxLayout;
    botones->addStretch();
    m_aceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    m_aceptar->setObjectName(QStringLiteral("btnAceptar"));
    m_aceptar->setDefault(true);
    // Both edits start empty and no change signal has fired yet, so the disabled state has to be
    // set by hand.
    m_aceptar->setEnabled(false);
    auto* cancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    cancelar->setObjectName(QStringLiteral("btnCancelar"));
    connect(m_aceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    botones->addWidget(m_aceptar);
    botones->addWidget(cancelar);
    capa->addLayout(botones);
}

// "Abc1" with "abc1" enables the button; "abc" twice does not, having three characters. The
// affiliate key plays no part.
void TfrmContrasena::edtContrasenaChange() {
    const QString a = m_contrasena->text();
    const QString b = m_confirmacion->text();
    m_aceptar->setEnabled(a.size() >= kLargoMinimoContrasena &&
                          b.size() >= kLargoMinimoContrasena &&
                          a.compare(b, Qt::CaseInsensitive) == 0);
}

QString TfrmContrasena::ClaveAsociado() const {
    return m_clave->text();
}

void TfrmContrasena::PonClaveAsociado(const QString& clave) {
    m_clave->setText(clave);
}

// Returns the first edit as typed. Since the confirmation may differ in case, "Abc1" confirmed as
// "abc1" gives "Abc1".
QString TfrmContrasena::Contrasena() const {
    return m_contrasena->text();
}

void TfrmContrasena::PonContrasena(const QString& contrasena) {
    // The button may go off after this line, while the edits differ, and is settled by the next
    // one. QLineEdit cuts text to its maximum length, so a 12-character password keeps its first
    // 10 in both edits.
    m_contrasena->setText(contrasena);
    m_confirmacion->setText(contrasena);
}

}  // namespace sa::storeadmin
