#pragma once
// The process dialog: long record-by-record jobs run inside a modal progress window.
//
// The owner of a job fills a TDialogoProcesos (texts, counter ranges, redraw rates,
// layout mode) and hands it callbacks that each do one unit of work and advance the
// counter they are given; `Ejecuta` opens the window TfrmVentanaProcesos, which calls
// them one after the other on the GUI thread, letting pending events run between two
// calls, and closes when the job is done, cancelled or failed. There is no worker
// thread: the job's own windows stay responsive and a callback must expect the cancel
// button to have been pressed since its previous call.
//
// The driving itself is ProcessRun, a plain class over a ProcessView (what the window
// can be asked to do), so that it is tested without widgets:
// - the process counter runs from 0 to MaximoProceso - MinimoProceso, the sub-process
//   counter from 0 to MaximoSubproceso - MinimoSubproceso; both start at 0 on every run
//   and each bar has the same range;
// - "Sincrono2" (both callbacks set) calls OnProceso, then OnSubProceso until the
//   sub-process counter reaches its maximum, puts that counter back to 0 and goes on;
//   the other modes call OnProceso alone; a loop ends when its counter reaches its
//   maximum or the cancel flag is set (by a callback or by the cancel button);
// - a bar moves to its counter every N-th call, N being the redraw interval
//   (redrawInterval); with N = 0 it moves only to full at the end;
// - a callback that throws ends both loops and OnException gets the exception;
// - at the end the bars fill, the button hides, the cancel flag is set and
//   OnCancelarButton runs once (also when the cancel button ended the run: the
//   button's own call counts), then the window closes.

#include <QIcon>
#include <QImage>
#include <QString>
#include <exception>
#include <functional>
#include <memory>

class QWidget;

namespace sa::ui {

class TDialogoProcesos;
class TfrmVentanaProcesos;

enum class TipoProceso { Asincrono, Sincrono1, Sincrono2 };
enum class PorcentajeRefresco { Ninguno, Diez, Veinte, Treinta, Cuarenta, Cincuenta };

// One unit of work: advance `contador`; set `cancelar` to end the run.
using EventoProceso = std::function<void(TDialogoProcesos& sender, int& contador, bool& cancelar)>;
using EventoDialogo = std::function<void(TDialogoProcesos& sender)>;
using EventoExcepcion = std::function<void(TDialogoProcesos& sender, std::exception_ptr error)>;

struct PropiedadesBoton {
    QString Caption = QStringLiteral("Cancelar");
    QIcon Glyph;
    bool Visible = true;
};

// Calls between two redraws of a bar: `refresco` with "Ninguno", else the percentage
// of `range`, rounded to the nearest integer (0: the bar moves only at the end).
int redrawInterval(PorcentajeRefresco percentage, int refresco, int range);

// What the driver asks of the window.
class ProcessView {
public:
    virtual ~ProcessView() = default;
    virtual void showTexts(const QString& title, const QString& process,
                           const QString& subprocess) = 0;
    virtual void setProcessBar(int value) = 0;
    virtual void setSubprocessBar(int value) = 0;
    virtual void setButtonVisible(bool visible) = 0;
    // Lets pending events run (the cancel button among them).
    virtual void processEvents() = 0;
    virtual void stopAnimation() = 0;
    virtual void showEndPicture() = 0;
    virtual void showAnimationPage() = 0;
    virtual void closeWindow() = 0;
};

// One run of a job over a view.
class ProcessRun {
public:
    ProcessRun(TDialogoProcesos& dialog, ProcessView& view);
    // Drives the job to its end (the window calls it at its first idle moment).
    void run();
    // The cancel button.
    void cancel();

    int processCounter() const { return m_process; }
    int subprocessCounter() const { return m_subprocess; }
    bool cancelled() const { return m_cancel; }
    bool running() const { return m_running; }

private:
    void step(const EventoProceso& callback, int& counter, int& calls, int interval,
              bool subprocess);
    void showTexts();
    void finish();
    void notifyEnd();

    TDialogoProcesos& m_dialog;
    ProcessView& m_view;
    int m_process = 0;
    int m_subprocess = 0;
    bool m_cancel = false;
    bool m_running = false;
    bool m_endNotified = false;
};

class TDialogoProcesos {
public:
    TDialogoProcesos();
    ~TDialogoProcesos();
    TDialogoProcesos(const TDialogoProcesos&) = delete;
    TDialogoProcesos& operator=(const TDialogoProcesos&) = delete;

    // Opens the window modally and runs the job in it; returns when it has closed.
    void Ejecuta(QWidget* parent = nullptr);
    // The window of the last run (alive until the next run or the dialog's end).
    TfrmVentanaProcesos* Ventana() const { return m_window.get(); }

    QString Caption = QStringLiteral("Diálogo de Procesos");
    PropiedadesBoton BotonCancelar;
    QImage ImagenAlFinalizar;
    QString TextoTitulo;
    QString TextoProceso;
    QString TextoSubProceso;
    bool VerTextoTitulo = false;
    bool VerAnimacion = false;
    int MinimoProceso = 1;
    int MaximoProceso = 100;
    int MinimoSubproceso = 1;
    int MaximoSubproceso = 100;
    int RefrescoProceso = 1;
    int RefrescoSubproceso = 1;
    PorcentajeRefresco PorcentajeRefrescoProceso = PorcentajeRefresco::Ninguno;
    PorcentajeRefresco PorcentajeRefrescoSub = PorcentajeRefresco::Ninguno;
    TipoProceso ElegirProceso = TipoProceso::Asincrono;
    EventoProceso OnProceso;
    EventoProceso OnSubProceso;
    EventoDialogo OnCancelarButton;
    EventoExcepcion OnException;

private:
    std::unique_ptr<TfrmVentanaProcesos> m_window;
};

}  // namespace sa::ui
