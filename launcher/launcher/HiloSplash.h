#pragma once
// HiloSplash: the thread that has the main thread show the splash.
//
// Its only work is one blocking call of MuestraSplash on the main thread, which
// creates the splash (launcher/SplashScr.h), puts the product text in it, shows it
// modally until its timer closes it, and releases it. The Launcher's main thread waits
// for the thread with `runAndWait`, which keeps serving the main thread's events (the
// splash lives there) until the thread has ended.

#include <QString>
#include <QThread>

namespace sa::launcher {

class HiloSplash : public QThread {
    Q_OBJECT
public:
    HiloSplash();

    // The product text; stored before the thread starts.
    void setTexto(const QString& texto) { m_texto = texto; }
    const QString& texto() const { return m_texto; }

    // Starts the thread and returns once it has ended (main thread only).
    void runAndWait();

    // Creates, shows and releases the splash (main thread).
    static void MuestraSplash(const QString& texto);

protected:
    void run() override;

private:
    QString m_texto;
};

}  // namespace sa::launcher
