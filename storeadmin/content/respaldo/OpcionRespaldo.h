#pragma once
// TfrmOpcionRespaldo "Respaldando archivos..." (help topic 121): the window a backup
// shows while it writes the archive (a VentanaProgreso). Besides the meter, the label
// naming the member being stored and "Cerrar", the group " Detalles del respaldo de
// la tienda  " with a read-only memo, seen only when some file could not be stored
// (the window then grows to 235 pixels). Closing the window while the work runs
// asks the work to stop.

#include "respaldo/VentanaProgreso.h"

class QGroupBox;
class QPlainTextEdit;

namespace sa::storeadmin {

inline constexpr int kAyudaRespaldo = 121;

class TfrmOpcionRespaldo : public VentanaProgreso {
public:
    explicit TfrmOpcionRespaldo(QWidget* parent = nullptr);

    // The work starts: "Respaldando archivos...", meter at 0, "Cerrar" disabled.
    void Inicia();
    // One step of the work; false when the window was closed meanwhile (stop).
    bool Avance(const QString& miembro, int porcentaje);
    // A file left out of the archive.
    void AgregaFalla(const QString& archivo);
    // The work ended: meter hidden, "La creación del respaldo ha finalizado.",
    // "Cerrar" enabled and focused; grown when some file failed.
    void Termina();

    QProgressBar* pbRespaldo() const { return medidor(); }
    QGroupBox* gbDetalles() const { return m_detalles; }
    QPlainTextEdit* mmDetalles() const { return m_memo; }

protected:
    void cierreDuranteTrabajo() override { m_detener = true; }

private:
    QGroupBox* m_detalles;
    QPlainTextEdit* m_memo;
    bool m_detener = false;
    bool m_fallas = false;
};

}  // namespace sa::storeadmin
