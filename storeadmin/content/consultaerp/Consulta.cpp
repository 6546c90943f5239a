/*
 * Connects the lookup edit's keys, button and text signals to the catalogue dialog. F2 and the
 * button both go through consultaReportando, which turns an exception into an error message, while
 * a direct caller of Consulta receives the exception itself. PonTblDatos2 enables or disables the
 * box, and changeEvent passes that state on to the button.
 */
#include "consultaerp/Consulta.h"

#include "consultaerp/FAyudaXDemanda.h"
#include "erpversion/Varo25.h"
#include "messages/ErrorText.h"
#include "messages/MessageService.h"

#include <QApplication>
#include <QKeyEvent>
#include <QToolButton>

#include <algorithm>
#include <exception>

namespace sa::storeadmin {

namespace {

// The wait cursor for the life of the object.
class CursorEspera {
public:
    CursorEspera() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CursorEspera() { QApplication::restoreOverrideCursor(); }
    // Qt keeps override cursors on a stack, so a copy would restore once more than was set.
    CursorEspera(const CursorEspera&) = delete;
    CursorEspera& operator=(const CursorEspera&) = delete;
};

}  // namespace

TConsulta::TConsulta(QWidget* parent) : QLineEdit(parent) {
    // Must exist before setEnabled below, whose change event reaches changeEvent and uses the
    // button.
    m_boton = new QToolButton(this);
    m_boton->setObjectName(QStringLiteral("btnCatalogo"));
    m_boton->setText(QStringLiteral("…"));
    m_boton->setCursor(Qt::ArrowCursor);
    m_boton->setFocusPolicy(Qt::NoFocus);
    setTextMargins(0, 0, kAnchoBoton, 0);
    setEnabled(false);
    connect(m_boton, &QToolButton::clicked, this, [this] {
        setFocus();
        consultaReportando();
    });
    // QLineEdit emits textEdited before textChanged, so m_previo has not yet taken the new text
    // when the limit below is checked.
    connect(this, &QLineEdit::textChanged, this,
            [this](const QString& texto) { m_previo = texto; });
    // Only what is typed is limited: the catalogue may put in a longer key.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& texto) {
        // Only growth is refused: with a limit of 5 and a 10-character key from the catalogue,
        // deleting one character leaves 9, which is accepted.
        if (m_largoTecleado > 0 && texto.size() > m_largoTecleado &&
            texto.size() > m_previo.size()) {
            const int posicion = cursorPosition();
            const QString antes = m_previo;
            setText(antes);
            setCursorPosition(std::min(posicion - 1, static_cast<int>(antes.size())));
        }
    });
    colocaBoton();
}

// An entity without a catalogue hint gives an empty string, which leaves the tooltips empty.
QString TConsulta::Pista(short entidad) {
    switch (entidad) {
        case entidad::Clientes:
            return QStringLiteral("F2 - Catálogo de clientes");
        case entidad::Productos:
            return QStringLiteral("F2 - Catálogo de productos");
        case entidad::Vendedores:
            return QStringLiteral("F2 - Catálogo de vendedores");
        case entidad::ConceptosCxC:
            return QStringLiteral("F2 - Catálogo de conceptos");
        default:
            return {};
    }
}

void TConsulta::PonArchivo(const QString& archivo) {
    m_archivo = archivo;
    const QString pista = Pista(IndiceArchivoVaro(archivo.toStdString()));
    setToolTip(pista);
    m_boton->setToolTip(pista);
}

void TConsulta::PonTblDatos2(CursorVaro* cursor) {
    m_cursor = cursor;
    setEnabled(cursor != nullptr);
}

bool TConsulta::Consulta() {
    if (m_cursor == nullptr || !isEnabled())
        return false;
    QString resultado;
    bool elegido = false;
    {
        // The inner block restores the cursor before setText runs its textChanged handlers, and
        // also when the dialog throws.
        const CursorEspera espera;
        elegido = MuestraAyudaXDemanda(this, m_archivo, text(), resultado, m_almacen, *m_cursor);
    }
    // setText emits textChanged but not textEdited, so the typing limit does not cut the key.
    if (elegido)
        setText(resultado);
    return elegido;
}

void TConsulta::consultaReportando() {
    try {
        Consulta();
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
    }
}

void TConsulta::keyReleaseEvent(QKeyEvent* evento) {
    // Auto-repeat releases are skipped, so holding F2 down does not open the catalogue repeatedly.
    if (evento->key() == Qt::Key_F2 && !evento->isAutoRepeat()) {
        consultaReportando();
        return;
    }
    QLineEdit::keyReleaseEvent(evento);
}

void TConsulta::resizeEvent(QResizeEvent* evento) {
    QLineEdit::resizeEvent(evento);
    colocaBoton();
}

void TConsulta::changeEvent(QEvent* evento) {
    QLineEdit::changeEvent(evento);
    if (evento->type() == QEvent::EnabledChange)
        m_boton->setEnabled(isEnabled());
}

// No layout manages the button, so each resize must place it again; a box 120 wide puts it at x =
// 102.
void TConsulta::colocaBoton() {
    // At the box's right edge, one pixel taller than the box.
    m_boton->setGeometry(width() - kAnchoBoton, 0, kAnchoBoton, height() + 1);
}

}  // namespace sa::storeadmin
