#pragma once
// TfrmAcceso: the login dialog (caption "Mercalo Comercio Electrónico").
//
// The user types the access key ("Usuario") and the password ("Contraseña"); both
// edits take at most 10 characters and turn what is typed into upper case, and the
// password shows "*". "&Aceptar" (the default button, also Enter) asks LoginCheck
// (LoginCheck.h) and either closes the dialog with OK and the user's number, or shows the
// refusal's box through the message service and puts the focus where the refusal
// says, the dialog staying open. "&Cancelar" (also Esc) closes it without a user.
//
// The dialog works on the `Usuarios` table it is given, which the caller has just
// opened again (an empty table gets the default administrator), and is told the
// number of the store being opened (normal mode).
// The picture is "BMP_CVEADMINISTRADOR" of the picture library when it is loaded.

#include "login/LoginCheck.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace sa::tabledb {
class Table;
}

namespace sa::storeadmin {

class TfrmAcceso : public QDialog {
public:
    TfrmAcceso(sa::tabledb::Table& usuarios, int tienda, QWidget* parent = nullptr);

    // "NUEVATIENDA" for the new-store mode; any other text is the normal mode.
    const QString& Modo() const { return m_modo; }
    void SetModo(const QString& modo) { m_modo = modo; }
    // The user number once the dialog was accepted, else empty.
    const QString& Usuario() const { return m_usuario; }

    void btnAceptarClick();

    QLineEdit* edtUsuario() const { return m_edtUsuario; }
    QLineEdit* edtContrasena() const { return m_edtContrasena; }
    QPushButton* btnAceptar() const { return m_btnAceptar; }
    QPushButton* btnCancelar() const { return m_btnCancelar; }
    QLabel* Image1() const { return m_image1; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    LoginCheck m_acceso;
    int m_tienda;
    QString m_modo;
    QString m_usuario;
    QLabel* m_image1;
    QLineEdit* m_edtUsuario;
    QLineEdit* m_edtContrasena;
    QPushButton* m_btnAceptar;
    QPushButton* m_btnCancelar;
};

}  // namespace sa::storeadmin
