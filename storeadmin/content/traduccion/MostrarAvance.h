#pragma once
// TMostrarAvance: the small modeless progress window of the translation's copies,
// a status line (Label1) over a gauge from 0 to 100 (ProgressBar1). It is made for
// one copy and freed after it. Muestra is the copies' progress (TraduccionTienda's
// AvanceTraduccion): it updates both and lets the window paint.

#include <QDialog>

class QLabel;
class QProgressBar;

namespace sa::storeadmin {

class TMostrarAvance : public QDialog {
public:
    explicit TMostrarAvance(const QString& titulo, QWidget* parent = nullptr);

    void Muestra(const QString& estado, int porciento);
    QLabel* Label1() const { return m_estado; }
    QProgressBar* ProgressBar1() const { return m_barra; }

private:
    QLabel* m_estado = nullptr;
    QProgressBar* m_barra = nullptr;
};

}  // namespace sa::storeadmin
