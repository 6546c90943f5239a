#pragma once
// TfrmVentanaProcesos: the window of the process dialog (ProcessDialog.h).
//
// From top to bottom: the title, the animation page ("AVI", a running bar) or the
// end-picture page ("Imagen"), the process label and bar, the sub-process label and
// bar, and the cancel button. "Asincrono" shows the animation, the title and the
// button; "Sincrono1" the process bar with its label; "Sincrono2" both bars; in the
// bar modes the animation and the title appear above the bars when asked for. The
// window is fixed in size and centred on the screen. Closing it with Escape or the
// close box while a job runs is the cancel button, when the button is shown.

#include "ui/ProcessDialog.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace sa::ui {

class TfrmVentanaProcesos : public QDialog, public ProcessView {
    Q_OBJECT
public:
    TfrmVentanaProcesos(TDialogoProcesos& dialog, QWidget* parent = nullptr);
    ~TfrmVentanaProcesos() override;

    const ProcessRun& run() const { return m_run; }
    QPushButton* cancelButton() const { return m_button; }
    QProgressBar* processBar() const { return m_processBar; }
    QProgressBar* subprocessBar() const { return m_subprocessBar; }
    // The label and bar of each counter, shown or hidden together.
    QWidget* processGroup() const { return m_processGroup; }
    QWidget* subprocessGroup() const { return m_subprocessGroup; }
    QLabel* processLabel() const { return m_processLabel; }

    // ProcessView
    void showTexts(const QString& title, const QString& process,
                   const QString& subprocess) override;
    void setProcessBar(int value) override;
    void setSubprocessBar(int value) override;
    void setButtonVisible(bool visible) override;
    void processEvents() override;
    void stopAnimation() override;
    void showEndPicture() override;
    void showAnimationPage() override;
    void closeWindow() override;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void arrange();
    void startRun();

    TDialogoProcesos& m_dialog;
    ProcessRun m_run;
    bool m_started = false;
    QLabel* m_title = nullptr;
    QStackedWidget* m_pages = nullptr;
    QProgressBar* m_animation = nullptr;
    QLabel* m_picture = nullptr;
    QWidget* m_processGroup = nullptr;
    QWidget* m_subprocessGroup = nullptr;
    QLabel* m_processLabel = nullptr;
    QProgressBar* m_processBar = nullptr;
    QLabel* m_subprocessLabel = nullptr;
    QProgressBar* m_subprocessBar = nullptr;
    QPushButton* m_button = nullptr;
};

}  // namespace sa::ui
