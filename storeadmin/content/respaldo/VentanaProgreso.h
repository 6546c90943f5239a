#pragma once
// VentanaProgreso: what the backup's and the restore's progress windows
// (TfrmOpcionRespaldo, TfrmRestaurar) share: a progress meter, a message label naming
// the member being worked on and "Cerrar", with the window's help topic on F1.
//
// While the work runs "Cerrar" is disabled, Escape does nothing and closing the
// window is refused; a window may ask its work to stop then (cierreDuranteTrabajo).
// The label shows plain text: member names are never read as markup.

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace sa::storeadmin {

class VentanaProgreso : public QDialog {
public:
    QLabel* lblMensaje() const { return m_mensaje; }
    QPushButton* btnCerrar() const { return m_cerrar; }
    // Whether the work runs ("Cerrar" disabled).
    bool Trabajando() const;

protected:
    // The meter, the label and a row with "Cerrar" at the right, in `capa()`.
    VentanaProgreso(const QString& nombre, const QString& titulo, int ayuda, QWidget* parent);

    // The work starts: meter at 0, `texto` in the label, "Cerrar" disabled.
    void empieza(const QString& texto);
    // One step: the member (when given) and the meter.
    void avanza(const QString& miembro, int porcentaje);
    // The work ended: `texto` in the label, "Cerrar" enabled and focused.
    void acaba(const QString& texto);
    // Closing the window was asked for while the work runs (it is refused).
    virtual void cierreDuranteTrabajo() {}

    QProgressBar* medidor() const { return m_medidor; }
    QVBoxLayout* capa() const { return m_capa; }

    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_ayuda;
    QProgressBar* m_medidor;
    QLabel* m_mensaje;
    QPushButton* m_cerrar;
    QVBoxLayout* m_capa;
};

}  // namespace sa::storeadmin
