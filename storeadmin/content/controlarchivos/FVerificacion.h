#pragma once
// TfrmVerificacion: the windows "Verificación física de los datos" (help topic 120)
// and "Verificación lógica de los datos" (topic 128) that file control opens over the
// selected tables. The run itself is TVerificacionTablas (controlarchivos); the window
// shows the bars, the message label and the details memo, and its "Cancelar" stops
// the run after the table under work. It does its whole work when it is first shown;
// at the end the details group appears below the state group and "Cerrar" closes.

#include "controlarchivos/VerificacionTablas.h"

#include <QDialog>

#include <functional>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace sa::storeadmin {

class TfrmVerificacion : public QDialog, public TVerificacionTablas::Vista {
public:
    // `muestraTabla` shows the table under work in file control.
    TfrmVerificacion(TVerificacionTablas::Tipo tipo, tabledb::Session& sesion,
                     tabledb::Database& registro, const QString& carpeta, bool& reparaAutomatico,
                     const QStringList& tablas, std::function<void(const QString&)> muestraTabla,
                     QWidget* parent = nullptr);

    // The run (what showing the window starts); runs once.
    void Ejecuta();
    TVerificacionTablas& Corrida() { return m_corrida; }
    QString Mensaje() const;
    QStringList Detalles() const;
    int Valor(int barra) const;
    QPushButton* BotonCancelar() const { return m_cancelar; }
    QPushButton* BotonCerrar() const { return m_cerrar; }

    // TVerificacionTablas::Vista
    void MuestraTabla(const QString& tabla) override;
    void Barra(int barra, int porciento) override;
    void Mensaje(const QString& texto) override;
    void Detalle(const QString& linea) override;
    void ProcesaEventos() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TVerificacionTablas m_corrida;
    QStringList m_tablas;
    std::function<void(const QString&)> m_muestraTabla;
    bool m_ejecutada = false;
    QProgressBar* m_barras[3] = {};
    QLabel* m_mensaje = nullptr;
    QGroupBox* m_grupoDetalles = nullptr;
    QPlainTextEdit* m_detalles = nullptr;
    QPushButton* m_cancelar = nullptr;
    QPushButton* m_cerrar = nullptr;
};

}  // namespace sa::storeadmin
