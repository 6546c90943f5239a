#pragma once
// TfrmTraduce: the migration window "Traducción de datos". It shows the log, the status
// and the gauge of TraduccionDatos (which does the work) and its two buttons:
// "Iniciar" runs the migration (the window disabled and the hourglass shown while it
// runs; after success "Iniciar" stays disabled), "Salir" (also Esc and the close box)
// asks before leaving an unfinished migration and closes at once after success.

#include "dbtranslate/TraduccionDatos.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace sa::dbtranslate {

class TfrmTraduce : public QDialog, private AvisosTraduccion {
public:
    explicit TfrmTraduce(const QString& carpetaPrograma, QWidget* parent = nullptr);

    bool Exito() const { return m_traduccion.Exito(); }
    TraduccionDatos& traduccion() { return m_traduccion; }
    QPushButton* btnIniciar() const { return m_iniciar; }
    QPushButton* btnSalir() const { return m_salir; }
    QPlainTextEdit* memDetalles() const { return m_detalles; }

    void Iniciar();
    void reject() override;  // "Salir", Esc and the close box

private:
    void Registra(const QString& linea) override;
    void Estado(const QString& texto) override;
    void Avance(int porciento, bool visible) override;
    void Procesa() override;

    TraduccionDatos m_traduccion;
    QPlainTextEdit* m_detalles = nullptr;
    QLabel* m_estado = nullptr;
    QProgressBar* m_avance = nullptr;
    QPushButton* m_iniciar = nullptr;
    QPushButton* m_salir = nullptr;
};

// Shows the window modally for `carpetaPrograma`; true when the migration succeeded.
bool MuestraVentanaTraduccion(const QString& carpetaPrograma);

}  // namespace sa::dbtranslate
