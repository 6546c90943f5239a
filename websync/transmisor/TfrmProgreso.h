#pragma once
// TfrmProgreso: the window of a running transmission (caption "Estado de la
// transmisión"): the step text, two progress bars, the day's transmission log, the
// Cancel/Close button and "Cerrar al terminar". Created once, only shown and hidden.
//
// It is the window the transmission library talks to during its calls. The window has
// a number of its own at the process's message endpoint (Handle(), the
// "HandleDlgProgreso" of every block) and answers the library's messages there
// (WM_CONSULTAR_CANCELACION, WM_CAMBIAR_CONTRASENA, WM_TRANSMITIR); the library's
// in-process callbacks (Ventana()) are handed to it at the first activation and land
// on the same handlers. Everything runs on the GUI thread: the cancellation query
// processes pending events first, so a press of "&Cancelar" made while the library
// works is seen by its next query.
//
// Layout: the designed heights; the width is the designed one unless the title bar's
// text needs more, the controls spread over it and each button as wide as its longest
// caption. The log shows its newest line from its start.

#include "websynclib/WebSyncApi.h"
#include "winipc/WindowMessages.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace sa::websync {

inline constexpr int kAyudaProgreso = 89;
inline const QString kCerrar = QStringLiteral("&Cerrar");
inline const QString kCancelar = QStringLiteral("&Cancelar");

class TfrmProgreso : public QDialog {
public:
    struct Dueno {
        // The day's log file, empty when no store is open.
        std::function<QString()> rutaLog;
        // Appends to WebSync's log.
        std::function<void(const QString&)> escribeLog;
        // The first activation: hand the memo to the library (AsignaMemoDll).
        std::function<void()> primeraActivacion;
        // WM_CAMBIAR_CONTRASENA sent on to the main window: true when the user gave
        // the key and password (then in `clave` and `contrasena`).
        std::function<bool(int solicitud, bool claveExiste, QString& clave, QString& contrasena)>
            cambiaContrasena;
        // WM_TRANSMITIR: posts 1135 to the main window.
        std::function<void()> transmitir;
    };

    explicit TfrmProgreso(Dueno dueno, QWidget* parent = nullptr);
    ~TfrmProgreso() override;

    sa::win::WindowHandle Handle() const { return m_handle; }
    // The callbacks the library calls during its work.
    const WsVentanaProgreso& Ventana() const { return m_ventana; }

    std::int64_t Mensaje(const sa::win::Message& message);
    bool ConsultaCancelacion();
    void AgregaAlMemo(const QString& linea);
    // The day's log into the memo, the caret at its end.
    void CargaMemo(QString texto);

    // What the transmission run does with the window.
    void InicioTransmision();  // Image1, cancel flag cleared, bars 5 and 0, "&Cancelar"
    void FinTransmision();     // "&Cerrar", chkCerrar enabled, Image2
    void PonTitulo(const QString& texto, const QString& pista = QString());
    void PonAvance(int principal, int general);
    void PonBotonCancelar(bool habilitado);
    bool CerrarAlTerminar() const;
    bool Cancelado() const { return m_cancelado; }
    // The window's width: its designed width, or more when its title (with the
    // application's name the title bar adds) needs it.
    int AnchoNecesario() const;

    // The handlers.
    void FormActivate();
    void cmdCancelarClick();
    void Button1Click();

    QLabel* lblTitulo() const { return m_lblTitulo; }
    QLabel* lblProgreso() const { return m_lblProgreso; }
    QLabel* lblAvance() const { return m_lblAvance; }
    QLabel* Image1() const { return m_image1; }
    QLabel* Image2() const { return m_image2; }
    QProgressBar* pbTransmision() const { return m_pbTransmision; }
    QProgressBar* pbGeneral() const { return m_pbGeneral; }
    QCheckBox* chkCerrar() const { return m_chkCerrar; }
    QPushButton* Button1() const { return m_button1; }
    QPushButton* cmdCancelar() const { return m_cmdCancelar; }
    QPlainTextEdit* memoTrans() const { return m_memoTrans; }

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void grabaCerrarAlTerminar();
    void ajustaAltura();
    void acomoda();
    void alUltimoRenglon();

    Dueno m_dueno;
    WsVentanaProgreso m_ventana{};
    sa::win::WindowHandle m_handle = 0;
    bool m_cancelado = false;
    bool m_primeraActivacion = true;
    bool m_detalles = false;
    bool m_activadaAlMostrar = false;
    int m_anchoCancelar = 0;  // the buttons' widths, for their longest captions
    int m_anchoDetalles = 0;

    QLabel* m_lblTitulo = nullptr;
    QLabel* m_lblProgreso = nullptr;
    QLabel* m_lblAvance = nullptr;
    QLabel* m_label1 = nullptr;
    QLabel* m_image1 = nullptr;
    QLabel* m_image2 = nullptr;
    QProgressBar* m_pbTransmision = nullptr;
    QProgressBar* m_pbGeneral = nullptr;
    QCheckBox* m_chkCerrar = nullptr;
    QPushButton* m_button1 = nullptr;
    QPushButton* m_cmdCancelar = nullptr;
    QPlainTextEdit* m_memoTrans = nullptr;
};

}  // namespace sa::websync
