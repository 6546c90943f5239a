/*
 * Sets up the restore's progress window and brings it forward at the end.
 */
#include "respaldo/Restaurar.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace sa::storeadmin {

TfrmRestaurar::TfrmRestaurar(QWidget* parent)
    : VentanaProgreso(QStringLiteral("frmRestaurar"), QStringLiteral("Restaurando archivos..."),
                      kAyudaRestaurar, parent) {
    // Trabajando() reads this button, so closing is refused even before Inicia().
    btnCerrar()->setEnabled(false);
    capa()->setSizeConstraint(QLayout::SetFixedSize);
}

void TfrmRestaurar::Termina(const QString& mensaje) {
    acaba(mensaje);
    raise();
    activateWindow();
}

}  // namespace sa::storeadmin
