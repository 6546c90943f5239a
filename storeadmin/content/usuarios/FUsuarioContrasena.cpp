/*
 * Builds a modal password form in code and hands the work to m_cambio, which looks the user up and
 * judges the three entries. The lookup waits until the form is shown; if it fails, the accept
 * button is disabled and the form closes itself. After that each click on accept passes the three
 * texts to m_cambio, and its answer decides the message, whether the form closes, and which edit
 * gets the focus.
 */
#include "usuarios/FUsuarioContrasena.h"

#include "messages/MessageService.h"
#include "usuarios/BotonesDialogo.h"
#include "usuarios/ErrorTabla.h"
#include "usuarios/ValidadorClave.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace sa::storeadmin {

using Campo = usuarios::CambioContrasena::Campo;

TUsuarioContrasena::TUsuarioContrasena(sa::tabledb::Table& usuarios, const QString& usuario,
                                       QWidget* parent)
    : QDialog(parent), m_cambio(usuarios, usuario) {
    setObjectName(QStringLiteral("UsuarioContrasena"));
    setWindowTitle(QStringLiteral("Cambio de contraseña"));
    setProperty("HelpContext", kAyudaCambioContrasena);
    setModal(true);
    auto* capa = new QVBoxLayout(this);
    m_lblUsuario = new QLabel(QStringLiteral("Usuario: "), this);
    m_lblUsuario->setObjectName(QStringLiteral("lblUsuario"));
    QFont letra = m_lblUsuario->font();
    letra.setBold(true);
    m_lblUsuario->setFont(letra);
    capa->addWidget(m_lblUsuario);
    auto* campos = new QFormLayout;
    m_actual = new QLineEdit(this);
    m_actual->setObjectName(QStringLiteral("edtContrasenaActual"));
    m_nueva = new QLineEdit(this);
    m_nueva->setObjectName(QStringLiteral("edtContrasenaNueva"));
    m_confirmacion = new QLineEdit(this);
    m_confirmacion->setObjectName(QStringLiteral("edtConfirmacion"));
    for (QLineEdit* e : {m_actual, m_nueva, m_confirmacion})
        ValidadorClave::Aplica(*e, true);
    campos->addRow(QStringLiteral("Contraseña actual:"), m_actual);
    campos->addRow(QStringLiteral("Nueva contraseña:"), m_nueva);
    campos->addRow(QStringLiteral("Confirmar contraseña:"), m_confirmacion);
    capa->addLayout(campos);
    m_aceptar = AgregaBotonesDialogo(*this, *capa, kAyudaCambioContrasena).aceptar;
    // The button runs the check instead of accept(), so a refused entry leaves the dialog open.
    connect(m_aceptar, &QPushButton::clicked, this, &TUsuarioContrasena::ValidaCaptura);
    setMinimumWidth(340);
}

void TUsuarioContrasena::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog can receive several show events, for instance after being minimised, so the lookup
    // is not repeated once it has succeeded.
    if (m_localizado)
        return;
    try {
        m_localizado = m_cambio.Localiza();
    } catch (const std::exception& e) {
        usuarios::MuestraErrorTabla(e, usuarios::Operacion::Grabar);
        m_aceptar->setEnabled(false);
        // The zero timer puts the rejection off until the event loop runs, after the show in
        // progress has finished.
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    if (!m_localizado) {
        ui::showError(usuarios::kNoSeLocalizo);
        m_aceptar->setEnabled(false);
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    m_lblUsuario->setText(QStringLiteral("Usuario: ") + m_cambio.ClaveAcceso());
    m_actual->setFocus();
}

void TUsuarioContrasena::ValidaCaptura() {
    usuarios::CambioContrasena::Respuesta r;
    try {
        r = m_cambio.ValidaCaptura(m_actual->text(), m_nueva->text(), m_confirmacion->text());
    } catch (const std::exception& e) {
        // The dialog stays open: the password was not changed.
        usuarios::MuestraErrorTabla(e, usuarios::Operacion::Grabar);
        return;
    }
    // Success and refusal both bring their text in aviso, so it is shown before the outcome is
    // looked at.
    ui::showMessage(r.aviso);
    if (r.aceptada) {
        accept();
        return;
    }
    // A value other than Actual or Nueva falls to the confirmation edit.
    QLineEdit* campo = r.enfoque == Campo::Actual  ? m_actual
                       : r.enfoque == Campo::Nueva ? m_nueva
                                                   : m_confirmacion;
    campo->setFocus();
    // With the refused text selected, the next key typed replaces it.
    campo->selectAll();
}

}  // namespace sa::storeadmin
