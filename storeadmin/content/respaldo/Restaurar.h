#pragma once
// TfrmRestaurar "Restaurando archivos..." (help topic 94): the window of a restore or
// reinstall while it extracts a backup. A progress meter, a message label naming the
// member being written, and "Cerrar", disabled until the extraction ends.

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace sa::storeadmin {

inline constexpr int kAyudaRestaurar = 94;

class TfrmRestaurar : public QDialog {
public:
    explicit TfrmRestaurar(QWidget* parent = nullptr);

    // The extraction starts with `mensaje` in the label.
    void Inicia(const QString& mensaje);
    void Avance(const QString& miembro, int porcentaje);
    // The extraction ended with `mensaje` ("La restauración ha finalizado.", ...):
    // "Cerrar" is enabled and the window comes to the front.
    void Termina(const QString& mensaje);

    QProgressBar* pbRestaura() const { return m_medidor; }
    QLabel* lblMensaje() const { return m_mensaje; }
    QPushButton* btnCerrar() const { return m_cerrar; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QProgressBar* m_medidor;
    QLabel* m_mensaje;
    QPushButton* m_cerrar;
};

}  // namespace sa::storeadmin
