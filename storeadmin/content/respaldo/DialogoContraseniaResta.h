#pragma once
// TfrmDialogoContraseniaResta "Contraseña de respaldo", the password of a backup
// being read: "&Introduce contraseña:", masked with "*", at most 10 characters.
// "Aceptar" is enabled while the field is not empty; "Cancelar" empties it and
// rejects.

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace sa::storeadmin {

class TfrmDialogoContraseniaResta : public QDialog {
public:
    explicit TfrmDialogoContraseniaResta(QWidget* parent = nullptr);
    QString Contrasenia() const;

    QLineEdit* edtContrasenia() const { return m_contrasenia; }
    QPushButton* btnAceptar() const { return m_aceptar; }
    QPushButton* btnCancelar() const { return m_cancelar; }

private:
    QLineEdit* m_contrasenia;
    QPushButton* m_aceptar;
    QPushButton* m_cancelar;
};

}  // namespace sa::storeadmin
