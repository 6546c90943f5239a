#pragma once
// TfrmDialogoContrasenia "Contraseña de respaldo", the password of a new backup:
// "&Introduce contraseña:" and "C&onfirma contraseña:", masked with "*", at most 10
// characters. "Aceptar" is enabled only while both texts are equal and takes the
// password only when it is not empty; "Cancelar" empties both fields and rejects
// (the backup is then not made).

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace sa::storeadmin {

inline constexpr int kLargoContrasenia = 10;

class TfrmDialogoContrasenia : public QDialog {
public:
    explicit TfrmDialogoContrasenia(QWidget* parent = nullptr);
    QString Contrasenia() const;

    QLineEdit* edtContrasenia() const { return m_contrasenia; }
    QLineEdit* edtConfirmacion() const { return m_confirmacion; }
    QPushButton* btnAceptar() const { return m_aceptar; }
    QPushButton* btnCancelar() const { return m_cancelar; }

private:
    void aceptar();
    void cancelar();
    void actualiza();

    QLineEdit* m_contrasenia;
    QLineEdit* m_confirmacion;
    QPushButton* m_aceptar;
    QPushButton* m_cancelar;
};

}  // namespace sa::storeadmin
