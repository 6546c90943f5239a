/*
 * Lets the user type or browse for a folder and keeps the text in one accepted form. Typing, F2
 * and the button all lead to `acepta`, which adds the final separator and, with `m_volumen`, makes
 * the path absolute. Whether a folder exists is checked in `EsRutaValida` and when focus leaves,
 * not in `Busca`. The button is a sibling of the edit, so the event handlers at the end repeat on
 * it each move, resize, show, hide and enabling.
 */
#include "empresaerp/GetRuta.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QToolButton>

namespace sa::storeadmin {

namespace {
QString sinSeparador(QString texto) {
    // A lone "/" is kept, as cutting it would turn the root folder into an empty text: "/a//"
    // gives "/a", "/" stays "/".
    while (texto.size() > 1 && texto.endsWith(QLatin1Char('/')))
        texto.chop(1);
    return texto;
}
}  // namespace

TGetRuta::TGetRuta(QWidget* parent) : QLineEdit(parent) {
    const QString ayuda = QString::fromUtf8(getruta::kAyuda);
    setToolTip(ayuda);
    // Owned by the parent, as the button stands beside the edit, not inside it.
    m_boton = new QToolButton(parent);
    m_boton->setObjectName(QStringLiteral("btnGetRuta"));
    m_boton->setText(QStringLiteral("..."));
    m_boton->setToolTip(ayuda);
    // Without focus of its own, a click on the button does not take the focus from the edit.
    m_boton->setFocusPolicy(Qt::NoFocus);
    m_boton->hide();
    connect(m_boton, &QToolButton::clicked, this, &TGetRuta::Busca);
}

TGetRuta::~TGetRuta() {
    // The parent may have destroyed the button already; the QPointer is then null and the delete
    // does nothing.
    delete m_boton.data();
}

QString TGetRuta::ConSeparador(const QString& texto) {
    return texto.endsWith(QLatin1Char('/')) ? texto : texto + QLatin1Char('/');
}

QString TGetRuta::acepta(const QString& ruta) const {
    QString r = ConSeparador(ruta);
    if (m_volumen)
        r = ConSeparador(QFileInfo(r).absoluteFilePath());
    return r;
}

bool TGetRuta::EsRutaValida(QString& mensaje) {
    // This must come first: ConSeparador turns an empty text into "/", which exists as a folder
    // and would pass the next check.
    if (text().isEmpty()) {
        mensaje = QString::fromUtf8(getruta::kSinRuta);
        return false;
    }
    if (!QFileInfo(ConSeparador(text())).isDir()) {
        setFocus();
        mensaje = QString::fromUtf8(getruta::kRutaInvalida);
        return false;
    }
    setText(acepta(text()));
    return true;
}

void TGetRuta::Busca() {
    const QString antes = text();
    const QString inicio = sinSeparador(antes);
    QString elegida;
    if (m_navegador)
        elegida = m_navegador(window(), inicio);
    else
        elegida = QFileDialog::getExistingDirectory(window(), QString::fromUtf8(getruta::kTitulo),
                                                    inicio, QFileDialog::ShowDirsOnly);
    setFocus();
    if (!elegida.isEmpty()) {
        setText(acepta(elegida));
        if (m_alElegir)
            m_alElegir();
    } else {
        // A cancel keeps the folder but drops its final separator; leaving the edit puts it back
        // if the folder exists.
        setText(sinSeparador(antes));
    }
}

void TGetRuta::keyReleaseEvent(QKeyEvent* event) {
    QLineEdit::keyReleaseEvent(event);
    if (event->key() == Qt::Key_F2 && isEnabled())
        Busca();
}

void TGetRuta::focusOutEvent(QFocusEvent* event) {
    const QString t = text();
    if (!t.isEmpty() && QFileInfo(ConSeparador(t)).isDir()) {
        const QString aceptada = acepta(t);
        if (aceptada != t) {
            // The user's change stays a change for those who watch editingFinished.
            const bool cambiado = isModified();
            setText(aceptada);
            setModified(cambiado);
        }
    }
    // The base class comes last because it emits editingFinished, whose receivers then read the
    // completed path.
    QLineEdit::focusOutEvent(event);
}

void TGetRuta::colocaBoton() {
    // If the edit was moved to another parent, its coordinates no longer apply to the button,
    // which stays on the first one.
    if (!m_boton || m_boton->parentWidget() != parentWidget())
        return;
    m_boton->setGeometry(x() + width(), y(), 22, height() + 1);
    m_boton->setVisible(isVisible());
    m_boton->raise();
}

void TGetRuta::moveEvent(QMoveEvent* event) {
    QLineEdit::moveEvent(event);
    colocaBoton();
}

void TGetRuta::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    colocaBoton();
}

void TGetRuta::showEvent(QShowEvent* event) {
    QLineEdit::showEvent(event);
    colocaBoton();
}

void TGetRuta::hideEvent(QHideEvent* event) {
    QLineEdit::hideEvent(event);
    if (m_boton)
        m_boton->hide();
}

void TGetRuta::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && m_boton)
        m_boton->setEnabled(isEnabled());
}

}  // namespace sa::storeadmin
