#pragma once
// TfrmAvanceWTienda: the progress dialog of a store's creation. Shown modally by the
// new-store wizard, it starts the creation as soon as it is on screen (the posted
// WM_CREAR_TIENDA of the wizard: the creation runs from the dialog's own event loop),
// shows each step's text and percentage as the creation reports it, and ends with
// Accepted when the creation succeeded, Rejected when it failed.

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace sa::storeadmin {

class TfrmAvanceWTienda : public QDialog {
public:
    // `crea` runs the creation, calling Avance after each step; true: succeeded.
    explicit TfrmAvanceWTienda(std::function<bool()> crea, QWidget* parent = nullptr);

    // WM_AVANCE_CREACION: steps 1-12 show their text and position; 100 only lets the
    // pending events run (twice); other numbers change nothing.
    void Avance(int paso);

    QString Texto() const;
    int Posicion() const;

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void creaTienda();

    std::function<bool()> m_crea;
    QLabel* m_informacion = nullptr;
    QProgressBar* m_barra = nullptr;
    QPushButton* m_aceptar = nullptr;
    bool m_iniciada = false;
};

}  // namespace sa::storeadmin
