/*
 * Shows the splash from a worker thread that hands the work to the main thread and blocks, while
 * the main thread serves events until the worker ends.
 */
#include "launcher/HiloSplash.h"

#include "launcher/SplashScr.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QMetaObject>
#include <memory>

namespace sa::launcher {

HiloSplash::HiloSplash() = default;

void HiloSplash::MuestraSplash(const QString& texto) {
    auto form = std::make_unique<TForm1>();
    form->LabelProducto()->setText(texto);
    form->exec();
}

void HiloSplash::run() {
    const QString texto = m_texto;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [texto] { MuestraSplash(texto); },
        Qt::BlockingQueuedConnection);
}

void HiloSplash::runAndWait() {
    QEventLoop loop;
    connect(this, &QThread::finished, &loop, &QEventLoop::quit);
    start(QThread::NormalPriority);
    // This loop serves the call queued by run(); with wait() alone both threads would wait for
    // each other.
    if (!isFinished())
        loop.exec();
    wait();
}

}  // namespace sa::launcher
