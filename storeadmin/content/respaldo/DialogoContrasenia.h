#pragma once
// TfrmDialogoContrasenia "Contraseña de respaldo": the password of a backup, masked
// with "*", at most 10 characters, in one of two uses.
//
// Respaldo (a new backup): "&Introduce contraseña:" and "C&onfirma contraseña:".
// "Aceptar" is enabled only while both texts are equal and takes the password only
// when it is not empty (the backup is then made encrypted).
// Restauracion (a backup being read, the form TfrmDialogoContraseniaResta): only
// "&Introduce contraseña:"; "Aceptar" is enabled while the field is not empty.
// In both, "Cancelar" empties the fields and rejects (the work is then not done).

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace sa::storeadmin {

inline constexpr int kLargoContrasenia = 10;

class TfrmDialogoContrasenia : public QDialog {
public:
    enum class Uso { Respaldo, Restauracion };

    explicit TfrmDialogoContrasenia(Uso uso = Uso::Respaldo, QWidget* parent = nullptr);
    QString Contrasenia() const;

    QLineEdit* edtContrasenia() const { return m_contrasenia; }
    // Only for Respaldo; nullptr otherwise.
    QLineEdit* edtConfirmacion() const { return m_confirmacion; }
    QPushButton* btnAceptar() const { return m_aceptar; }
    QPushButton* btnCancelar() const { return m_cancelar; }

private:
    void aceptar();
    void cancelar();
    void actualiza();

    QLineEdit* m_contrasenia;
    QLineEdit* m_confirmacion = nullptr;
    QPushButton* m_aceptar;
    QPushButton* m_cancelar;
};

}  // namespace sa::storeadmin
