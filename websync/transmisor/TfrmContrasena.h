#pragma once
// TfrmContrasena: the affiliate key and transmission password dialog (caption
// "Contraseña de transmisión"). Three modes: set-up (key, password and confirmation),
// forced change (password and confirmation; the key is shown but fixed) and enter
// (the password alone, checked against the one held or the pending new one).
//
// What it keeps lives in the main form's EstadoContrasena; the dialog writes the
// store row through the form's statement runner, with the key and the scrambled
// password as bound values. The typed password goes nowhere else: never into a log,
// never into a statement's text.

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace sa::websync {

inline const QString kClaveYaExiste =
    QStringLiteral("La clave de afiliado ya existe.\r\nPor favor escriba otra clave de afiliado.");

// The affiliate key and passwords WebSync holds (unscrambled, in memory only).
struct EstadoContrasena {
    QString clave;
    QString contrasena;
    QString contrasenaNueva;
    bool pendiente = false;       // the password question is still open
    bool saltaSiguiente = false;  // the library reported an existing key
};

class TfrmContrasena : public QDialog {
public:
    enum class Modo { Alta, CambioForzado, Entrada };
    // Runs one statement on the store's row of `tiendas` (`sql` names the values
    // :clave, :valor and :tienda; the runner binds :tienda).
    using Sentencia = std::function<void(const QString& sql, const QVariantMap& valores)>;

    TfrmContrasena(EstadoContrasena& estado, Sentencia sentencia, QWidget* parent = nullptr);
    ~TfrmContrasena() override;

    // Prepares the dialog for one showing in `modo` with the message to show (empty:
    // none): password edits emptied, the held key in the key edit.
    void Prepara(Modo modo, const QString& mensaje);
    Modo modo() const { return m_modo; }
    const QString& Mensaje() const { return m_mensaje; }

    // "&Aceptar": true when the dialog closed accepted.
    bool btnAceptarClick();
    void btnCancelarClick();

    QLineEdit* edtClaveAsociado() const { return m_edtClave; }
    QLineEdit* edtContrasena() const { return m_edtContrasena; }
    QLineEdit* edtConfirmContrasena() const { return m_edtConfirmacion; }
    QLabel* lblLongitud() const { return m_lblLongitud; }
    QPushButton* btnAceptar() const { return m_btnAceptar; }
    QPushButton* btnCancelar() const { return m_btnCancelar; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    EstadoContrasena& m_estado;
    Sentencia m_sentencia;
    Modo m_modo = Modo::Alta;
    QString m_mensaje;
    QLabel* m_lblConfirmacion = nullptr;
    QLabel* m_lblLongitud = nullptr;
    QLineEdit* m_edtClave = nullptr;
    QLineEdit* m_edtContrasena = nullptr;
    QLineEdit* m_edtConfirmacion = nullptr;
    QPushButton* m_btnAceptar = nullptr;
    QPushButton* m_btnCancelar = nullptr;
};

}  // namespace sa::websync
