#pragma once
// TfrmConfigurar: WebSync's settings dialog (caption "Configuración"). Three pages:
// "Transmisión" (progress window, watching the web store for orders and how often,
// transmitting by itself when enough orders or money wait, remembering the
// transmission password), "Registro de Transmisión" (deleting the store's transmission
// logs) and "Cambio de contraseña". Created once with the main window and shown
// modally from it.
//
// Each showing reloads the controls from the registry (ConfiguracionWebSync.h) and the
// open store's CONFIGURACION row; "&Aceptar" keeps the ranges (interval 30..3600
// seconds, threshold 1..3600 units, each value outside them set to the nearest bound
// with a message), stores everything, closes and hands the accepted settings to the
// main window, which applies them at once or, while a transmission runs, when it ends.
// "&Cancelar" stores nothing. Everything the dialog does to WebSync goes through Dueno,
// so the dialog runs in tests without a main window.

#include "transmisor/ConfiguracionWebSync.h"

#include <QDialog>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;

namespace sa::websync {

inline constexpr int kAyudaConfigurar = 81;

class TfrmConfigurar : public QDialog {
public:
    struct Dueno {
        // The main window's monitoring flag ("&Cancelar" puts the box back to it).
        std::function<bool()> monitoreando;
        // The accepted settings, for the main window to apply.
        std::function<void(const AjustesWebSync&)> aplica;
        // Appends to WebSync's log.
        std::function<void(const QString&)> escribeLog;
        // RecordarContrasena of the open store's CONFIGURACION row as text ("True",
        // "False"), empty when there is none; nothing when it cannot be read (the box
        // then writes nothing back).
        std::function<std::optional<QString>()> recordarContrasena;
        std::function<void(bool)> grabaRecordarContrasena;
        // Deletes the open store's transmision*.log files; false when some is left.
        std::function<bool()> borraRegistros;
        // Empties the progress window's log memo.
        std::function<void()> limpiaMemo;
        // WM_CAMBIAR_CONTRASENA (1, 0) to the main window.
        std::function<void()> cambiaContrasena;
    };

    explicit TfrmConfigurar(Dueno dueno, QWidget* parent = nullptr);
    ~TfrmConfigurar() override;

    // The handlers.
    void FormActivate();
    void chkMonitorearClick();
    void chkTransmitirClick();
    void cmdAceptarClick();
    void cmdCancelarClick();
    void SpeedButton1Click();
    void SpeedButton2Click();

    // The controls' current states as settings.
    AjustesWebSync Ajustes() const;

    QCheckBox* chkAvance() const { return m_chkAvance; }
    QCheckBox* chkMonitorear() const { return m_chkMonitorear; }
    QSpinBox* txtSegundos() const { return m_txtSegundos; }
    QCheckBox* chkTransmitir() const { return m_chkTransmitir; }
    QSpinBox* txtUnidades() const { return m_txtUnidades; }
    QComboBox* cmbTipo() const { return m_cmbTipo; }
    QCheckBox* chkRecordarContrasena() const { return m_chkRecordarContrasena; }
    QPushButton* SpeedButton1() const { return m_speedButton1; }
    QPushButton* SpeedButton2() const { return m_speedButton2; }
    QPushButton* cmdAceptar() const { return m_cmdAceptar; }
    QPushButton* cmdCancelar() const { return m_cmdCancelar; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void escribeLog(const QString& texto);
    void ponTexto(QSpinBox* caja, const QString& texto);

    Dueno m_dueno;

    QCheckBox* m_chkAvance = nullptr;
    QCheckBox* m_chkMonitorear = nullptr;
    QSpinBox* m_txtSegundos = nullptr;
    QCheckBox* m_chkTransmitir = nullptr;
    QSpinBox* m_txtUnidades = nullptr;
    QComboBox* m_cmbTipo = nullptr;
    QCheckBox* m_chkRecordarContrasena = nullptr;
    bool m_recordarLeido = false;  // the box shows the stored setting
    QPushButton* m_speedButton1 = nullptr;
    QPushButton* m_speedButton2 = nullptr;
    QPushButton* m_cmdAceptar = nullptr;
    QPushButton* m_cmdCancelar = nullptr;
};

}  // namespace sa::websync
