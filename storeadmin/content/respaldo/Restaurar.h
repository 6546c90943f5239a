#pragma once
// TfrmRestaurar "Restaurando archivos..." (help topic 94): the window of a restore or
// reinstall while it extracts a backup (a VentanaProgreso): the meter, the label
// naming the member being written, and "Cerrar", disabled from the start until the
// extraction ends; the extraction cannot be stopped from the window.

#include "respaldo/VentanaProgreso.h"

namespace sa::storeadmin {

inline constexpr int kAyudaRestaurar = 94;

class TfrmRestaurar : public VentanaProgreso {
public:
    explicit TfrmRestaurar(QWidget* parent = nullptr);

    // The extraction starts with `mensaje` in the label.
    void Inicia(const QString& mensaje) { empieza(mensaje); }
    void Avance(const QString& miembro, int porcentaje) { avanza(miembro, porcentaje); }
    // The extraction ended with `mensaje` ("La restauración ha finalizado.", ...):
    // "Cerrar" is enabled and the window comes to the front.
    void Termina(const QString& mensaje);

    QProgressBar* pbRestaura() const { return medidor(); }
};

}  // namespace sa::storeadmin
