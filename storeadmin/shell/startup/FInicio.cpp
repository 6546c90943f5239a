/*
 * Shows the start-up picture in a single label: the constructor loads it, and each show event
 * sizes and centres the window before the base class handles the event.
 */
#include "startup/FInicio.h"

#include "utils/Recursos.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace sa::storeadmin {

TfrmInicio::TfrmInicio(const QString& carpetaPrograma)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint), m_imgInicio(new QLabel(this)) {
    // Closing deletes the object, so it must be created with new, and a caller that keeps a
    // pointer needs one that notices the deletion.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmInicio"));
    m_imgInicio->setObjectName(QStringLiteral("imgInicio"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_imgInicio);
    FormCreate(carpetaPrograma);
}

void TfrmInicio::FormCreate(const QString& carpetaPrograma) {
    try {
        TRecursosDLL recursos(carpetaPrograma + u'/' + QString::fromLatin1(kArchivoRecursos));
        recursos.AsignaJPEG(QStringLiteral("JPG_INICIO"), *m_imgInicio);
    } catch (const RecursosError&) {
        // No picture: the central data module reports the missing library itself.
    }
}

void TfrmInicio::FormShow() {
    // Without a picture the size stays invalid, which counts as empty: the window keeps its layout
    // size and is still centred.
    const QSize tamano = m_imgInicio->pixmap().isNull() ? QSize() : m_imgInicio->pixmap().size();
    if (!tamano.isEmpty())
        setFixedSize(tamano);
    if (const QScreen* pantalla = QGuiApplication::primaryScreen()) {
        // For a 600x400 picture in a 1920x1040 area starting at (0,0), the top left corner lands
        // at (660,320).
        QRect lugar = geometry();
        lugar.moveCenter(pantalla->availableGeometry().center());
        move(lugar.topLeft());
    }
}

void TfrmInicio::showEvent(QShowEvent* event) {
    FormShow();
    QWidget::showEvent(event);
}

void TfrmInicio::MuestraYPinta() {
    show();
    repaint();
    // Clicks and keys stay queued here and are delivered once events are processed without this
    // flag.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace sa::storeadmin
