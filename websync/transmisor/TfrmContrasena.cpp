/*
 * Asks for the affiliate key and transmission password and settles them against a state the caller
 * owns. Prepara() picks the mode and has to run before each showing: it fills the key edit,
 * empties the password edits and decides which rows appear. Keystrokes go through eventFilter(),
 * which vets them and turns Return into btnAceptarClick(). That method checks the typed text, then
 * either stores it through the statement runner and in m_estado, or compares it with the password
 * held there. m_estado is a reference, so its owner must outlive the dialog.
 */
#include "transmisor/TfrmContrasena.h"

#include "contrasena/CodificaContrasena.h"
#include "messages/MessageService.h"
#include "utils/DefinesMerc.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace sa::websync {

using namespace sa::storeadmin;

namespace {

// Describes the edit for the key filters. With a selection the start is its left end, since the
// caret may stand at either end: "abcd" with "bc" selected gives start 1, selection 2. With the
// caret after "abc" and nothing selected it gives start 3, selection 0.
EditState estadoDe(const QLineEdit* edit) {
    EditState e;
    e.text = edit->text();
    e.start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    e.selection = edit->hasSelectedText() ? static_cast<int>(edit->selectedText().size()) : 0;
    return e;
}

}  // namespace

TfrmContrasena::TfrmContrasena(EstadoContrasena& estado, Sentencia sentencia, QWidget* parent)
    : QDialog(parent), m_estado(estado), m_sentencia(std::move(sentencia)) {
    setWindowTitle(QStringLiteral("Contraseña de transmisión"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setObjectName(QStringLiteral("frmContrasena"));

    auto* principal = new QVBoxLayout(this);
    auto* titulo = new QLabel(
        QStringLiteral("La clave de afiliado formará parte de la dirección para acceder a su "
                       "tienda virtual. La contraseña le servirá para administrar su tienda "
                       "virtual en Tradevo."),
        this);
    titulo->setObjectName(QStringLiteral("lblTitulo"));
    titulo->setWordWrap(true);
    principal->addWidget(titulo);

    auto* rejilla = new QGridLayout;
    m_edtClave = new QLineEdit(this);
    m_edtClave->setObjectName(QStringLiteral("edtClaveAsociado"));
    m_edtClave->setMaxLength(30);
    m_edtClave->setToolTip(QStringLiteral(
        "Ejemplo: con la clave mitienda su dirección será http://www.tradevo.com/mitienda"));
    m_edtContrasena = new QLineEdit(this);
    m_edtContrasena->setObjectName(QStringLiteral("edtContrasena"));
    m_edtConfirmacion = new QLineEdit(this);
    m_edtConfirmacion->setObjectName(QStringLiteral("edtConfirmContrasena"));
    for (QLineEdit* e : {m_edtContrasena, m_edtConfirmacion}) {
        e->setMaxLength(10);
        e->setEchoMode(QLineEdit::Password);
    }
    for (QLineEdit* e : {m_edtClave, m_edtContrasena, m_edtConfirmacion})
        e->installEventFilter(this);
    m_lblConfirmacion = new QLabel(QStringLiteral("Confirmación:"), this);
    m_lblLongitud = new QLabel(QStringLiteral("(Longitud mínima 4 caracteres)"), this);
    m_lblLongitud->setObjectName(QStringLiteral("lblLongitud"));
    rejilla->addWidget(new QLabel(QStringLiteral("Clave de afiliado :"), this), 0, 0);
    rejilla->addWidget(m_edtClave, 0, 1);
    rejilla->addWidget(new QLabel(QStringLiteral("Contraseña:"), this), 1, 0);
    rejilla->addWidget(m_edtContrasena, 1, 1);
    rejilla->addWidget(m_lblConfirmacion, 2, 0);
    rejilla->addWidget(m_edtConfirmacion, 2, 1);
    rejilla->addWidget(m_lblLongitud, 3, 1);
    principal->addLayout(rejilla);

    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    m_btnAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    m_btnAceptar->setObjectName(QStringLiteral("btnAceptar"));
    m_btnCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    m_btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    // With auto-default off the dialog presses neither button on Return; for the three edits the
    // event filter calls btnAceptarClick() itself.
    m_btnAceptar->setAutoDefault(false);
    m_btnCancelar->setAutoDefault(false);
    botones->addWidget(m_btnAceptar);
    botones->addWidget(m_btnCancelar);
    principal->addLayout(botones);

    connect(m_btnAceptar, &QPushButton::clicked, this, [this] { btnAceptarClick(); });
    connect(m_btnCancelar, &QPushButton::clicked, this, [this] { btnCancelarClick(); });
    // Leaving a password edit for "&Aceptar" with 1 to 3 characters typed.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* antes, QWidget* ahora) {
        // A null `antes` or `ahora` (focus coming from or going to another application) fails this
        // test, and the cast below is valid because `antes` is then one of the two password edits.
        // Return accepts without moving the focus, so it skips this message and meets the length
        // check in btnAceptarClick().
        if (ahora != m_btnAceptar || (antes != m_edtContrasena && antes != m_edtConfirmacion))
            return;
        const qsizetype n = static_cast<QLineEdit*>(antes)->text().size();
        if (n >= 1 && n <= 3)
            sa::ui::showInformation(
                QStringLiteral("La contraseña debe ser de cuatro caracteres "
                               "como mínimo.\r\nVerifique su contraseña"));
    });
    setFixedWidth(380);
}

// The focus watch goes before the dialog's parts: deleting the children moves the
// focus when this object is no longer a TfrmContrasena.
TfrmContrasena::~TfrmContrasena() {
    disconnect(qApp, nullptr, this, nullptr);
}

// The mode kept here also steers btnAceptarClick(), and the message waits for showEvent(). The key
// can be edited in Alta alone; the confirmation and the length hint disappear in Entrada.
void TfrmContrasena::Prepara(Modo modo, const QString& mensaje) {
    m_modo = modo;
    m_mensaje = mensaje;
    const bool confirmacion = modo != Modo::Entrada;
    m_lblConfirmacion->setVisible(confirmacion);
    m_edtConfirmacion->setVisible(confirmacion);
    m_lblLongitud->setVisible(confirmacion);
    m_edtClave->setEnabled(modo == Modo::Alta);
    QPalette paleta = m_edtClave->palette();
    // Both colours come from the dialog's palette, not the edit's, so a later call in another mode
    // gets the normal background back.
    paleta.setColor(QPalette::Base, modo == Modo::Entrada ? palette().color(QPalette::Button)
                                                          : palette().color(QPalette::Base));
    m_edtClave->setPalette(paleta);
    m_edtContrasena->clear();
    m_edtConfirmacion->clear();
    m_edtClave->setText(m_estado.clave);
    adjustSize();
}

void TfrmContrasena::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The key edit takes the focus just when it is editable and still empty, which means Alta
    // without a held key; otherwise typing starts at the password.
    if (m_edtClave->isEnabled() && m_edtClave->text().isEmpty())
        m_edtClave->setFocus();
    else
        m_edtContrasena->setFocus();
    if (!m_mensaje.isEmpty())
        sa::ui::showInformation(m_mensaje);
}

// Returning true swallows the key before the edit sees it. The shared filters answer whether a key
// may pass, hence the negations.
bool TfrmContrasena::eventFilter(QObject* watched, QEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* tecla = static_cast<QKeyEvent*>(event);
    if (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter) {
        btnAceptarClick();
        return true;
    }
    const EditState estado = estadoDe(edit);
    if (tecla->key() == Qt::Key_Delete)
        return !FiltraSuprimirClave(kTeclaSuprimir, estado);
    if (tecla->key() == Qt::Key_Backspace)
        return !FiltraTeclaClave(kRetroceso, estado);
    const QString texto = tecla->text();
    // Keys without printable text, such as arrows, Tab, Escape or Ctrl+C, go on to their normal
    // handling.
    if (texto.isEmpty() || !texto.at(0).isPrint())
        return QDialog::eventFilter(watched, event);
    const bool pasa = edit == m_edtClave ? FiltraTeclaClave(texto.at(0), estado)
                                         : FiltraTeclaAlfanumerica(texto.at(0), estado);
    return !pasa;
}

// Runs in order: check the typed text, store or compare it, close. A false return leaves the
// dialog open, and a failed check in step 1 has changed neither m_estado nor the row.
bool TfrmContrasena::btnAceptarClick() {
    const QString contrasena = m_edtContrasena->text();
    const QString confirmacion = m_edtConfirmacion->text();
    const bool conConfirmacion = m_modo != Modo::Entrada;
    // 1.
    const bool valida = conConfirmacion
                            ? !contrasena.isEmpty() && !confirmacion.isEmpty() &&
                                  contrasena.compare(confirmacion, Qt::CaseInsensitive) == 0 &&
                                  contrasena.size() >= 4 && confirmacion.size() >= 4
                            : !contrasena.trimmed().isEmpty();
    if (!valida) {
        sa::ui::showError(QStringLiteral("Las contraseñas no coinciden o sin longitud mínima."));
        return false;
    }
    // Without a runner the statements are skipped and just the state in memory changes.
    const auto ejecuta = [this](const QString& sql, const QVariantMap& valores) {
        if (m_sentencia)
            m_sentencia(sql, valores);
    };
    // 2.
    if (m_modo == Modo::CambioForzado) {
        // The new password is kept beside the old one instead of replacing it. With "abcd" held
        // and "wxyz" typed, contrasena stays "abcd", contrasenaNueva becomes "wxyz", and the next
        // Entrada expects "wxyz".
        m_estado.contrasenaNueva = contrasena;
        ejecuta(
            QStringLiteral("update tiendas set contrasena_nueva = :valor, mov = '*' "
                           "where cve_tienda = :tienda"),
            {{QStringLiteral("valor"), CodificaContrasena(contrasena, ModoContrasena::Codifica)}});
    }
    // 3.
    if (conConfirmacion) {
        // Runs for Alta and CambioForzado alike; in the latter the edit is disabled, so the key
        // Prepara() put there is written back.
        ejecuta(
            QStringLiteral("update tiendas set cve_asociado = :valor where cve_tienda = :tienda"),
            {{QStringLiteral("valor"), m_edtClave->text()}});
        m_estado.clave = m_edtClave->text();
        // The typed password becomes the current one just while none is held, so a forced change
        // does not overwrite the existing password here.
        if (m_estado.contrasena.isEmpty()) {
            m_estado.contrasena = contrasena;
            ejecuta(
                QStringLiteral("update tiendas set contrasena = :valor where cve_tienda = :tienda"),
                {{QStringLiteral("valor"),
                  CodificaContrasena(contrasena, ModoContrasena::Codifica)}});
        }
    } else {
        // 4.
        const QString esperada =
            m_estado.contrasenaNueva.isEmpty() ? m_estado.contrasena : m_estado.contrasenaNueva;
        // The comparison is exact, including case and surrounding spaces; the trimming in step 1
        // merely refuses a blank entry.
        if (contrasena != esperada) {
            sa::ui::showError(QStringLiteral("La contraseña es incorrecta"));
            m_edtContrasena->setFocus();
            return false;
        }
    }
    // 5.
    m_estado.pendiente = false;
    accept();
    return true;
}

// Calls the base reject() rather than this class's own. Both empty the password edits, but this
// button also marks the question as open again.
void TfrmContrasena::btnCancelarClick() {
    m_edtContrasena->clear();
    m_edtConfirmacion->clear();
    m_estado.pendiente = true;
    QDialog::reject();
}

void TfrmContrasena::reject() {
    // Escape and the title bar's button: closed, the question left as it was.
    m_edtContrasena->clear();
    m_edtConfirmacion->clear();
    QDialog::reject();
}

}  // namespace sa::websync
