#pragma once
// TUsuarioContrasena: "Cambio de contraseña", in which the logged-in user changes his
// own password, over CambioContrasena (usuarios/CambioContrasena.h), which verifies
// the current password against the stored hash and stores the new one as a hash.
//
// The three edits (current, new, confirmation) mask what is typed and take what
// access keys take (ValidadorClave.h). On show the user is found ("Usuario: " + his
// access key, focus on the current password); a missing user is reported and the
// dialog closes. "&Aceptar" runs ValidaCaptura: a refusal is shown and focuses its
// field; success says so and closes the dialog.

#include "usuarios/CambioContrasena.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace sa::storeadmin {

inline constexpr int kAyudaCambioContrasena = 178;

class TUsuarioContrasena : public QDialog {
public:
    TUsuarioContrasena(sa::tabledb::Table& usuarios, const QString& usuario,
                       QWidget* parent = nullptr);

    void ValidaCaptura();

    QLabel* lblUsuario() const { return m_lblUsuario; }
    QLineEdit* edtActual() const { return m_actual; }
    QLineEdit* edtNueva() const { return m_nueva; }
    QLineEdit* edtConfirmacion() const { return m_confirmacion; }
    QPushButton* btnAceptar() const { return m_aceptar; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    usuarios::CambioContrasena m_cambio;
    bool m_localizado = false;
    QLabel* m_lblUsuario = nullptr;
    QLineEdit* m_actual = nullptr;
    QLineEdit* m_nueva = nullptr;
    QLineEdit* m_confirmacion = nullptr;
    QPushButton* m_aceptar = nullptr;
};

}  // namespace sa::storeadmin
