#pragma once
// TfrmContrasena: the wizard's dialog for the affiliate key and the transmission
// password. "Aceptar" is enabled exactly when the password and its confirmation are
// equal without regard to case and each has at least four characters. The affiliate
// key takes the access-key filters, the passwords letters and digits only.

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace sa::storeadmin {

inline constexpr int kLargoMinimoContrasena = 4;

class TfrmContrasena : public QDialog {
public:
    explicit TfrmContrasena(QWidget* parent = nullptr);

    QString ClaveAsociado() const;
    void PonClaveAsociado(const QString& clave);
    QString Contrasena() const;
    // Both password edits.
    void PonContrasena(const QString& contrasena);

private:
    void edtContrasenaChange();

    QLineEdit* m_clave = nullptr;
    QLineEdit* m_contrasena = nullptr;
    QLineEdit* m_confirmacion = nullptr;
    QPushButton* m_aceptar = nullptr;
};

}  // namespace sa::storeadmin
