/*
 * Builds the login dialog in code and carries out the answers of LoginCheck. The constructor lays
 * out the widgets and fixes the size, showEvent loads the picture and sets the focus at each
 * showing, and btnAceptarClick sends the typed texts to the check. An accepted answer stores the
 * user number before the dialog closes, so the caller can read it afterwards. The mode text is
 * read at each click, so it has to be set before the user accepts.
 */
#include "login/FAcceso.h"

#include "utils/Recursos.h"

#include <QBitmap>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace sa::storeadmin {
namespace {

constexpr int kLargoEdicion = 10;

// An edit of at most 10 characters that turns what is typed into upper case.
QLineEdit* edicionMayusculas(QWidget* parent, const char* nombre) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(nombre));
    edit->setMaxLength(kLargoEdicion);
    // textEdited is emitted for the user's edits but not for setText, so the replacement below
    // does not call this handler again.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& texto) {
        const QString mayusculas = texto.toUpper();
        // Text that is already upper case is left alone, because setText would also drop the undo
        // history.
        if (mayusculas == texto)
            return;
        // setText moves the cursor to the end. When "b" is typed between "A" and "C" the cursor is
        // at 2, and putting it back there lets the user go on typing in the middle.
        const int cursor = edit->cursorPosition();
        // Upper case can be longer than what was typed: "ABCDEFGHIß" has 10 characters but becomes
        // "ABCDEFGHISS" with 11, so the text is cut back to the limit.
        edit->setText(mayusculas.left(kLargoEdicion));
        edit->setCursorPosition(cursor);
    });
    return edit;
}

}  // namespace

TfrmAcceso::TfrmAcceso(sa::tabledb::Table& usuarios, int tienda, QWidget* parent)
    : QDialog(parent), m_acceso(usuarios), m_tienda(tienda) {
    setObjectName(QStringLiteral("frmAcceso"));
    setWindowTitle(QStringLiteral("Mercalo Comercio Electrónico"));
    // A dialog border: a title and a close box, no minimize or maximize.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    m_image1 = new QLabel(this);
    m_image1->setObjectName(QStringLiteral("Image1"));
    m_image1->setAlignment(Qt::AlignCenter);
    m_image1->setMinimumSize(40, 40);
    m_edtUsuario = edicionMayusculas(this, "edtUsuario");
    m_edtContrasena = edicionMayusculas(this, "edtContrasena");
    m_edtContrasena->setEchoMode(QLineEdit::Password);

    auto* campos = new QFormLayout;
    campos->setLabelAlignment(Qt::AlignLeft);
    campos->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    auto* lblUsuario = new QLabel(QStringLiteral("Usuario"), this);
    lblUsuario->setBuddy(m_edtUsuario);
    auto* lblContrasena = new QLabel(QStringLiteral("Contraseña"), this);
    lblContrasena->setBuddy(m_edtContrasena);
    campos->addRow(lblUsuario, m_edtUsuario);
    campos->addRow(lblContrasena, m_edtContrasena);
    // Room for the ten characters of either edit, and for the whole caption in the
    // title bar.
    const int ancho = m_edtUsuario->fontMetrics().horizontalAdvance(QString(kLargoEdicion, u'W'));
    m_edtUsuario->setMinimumWidth(ancho + 16);
    m_edtContrasena->setMinimumWidth(ancho + 16);

    auto* botones = new QDialogButtonBox(this);
    m_btnAceptar = botones->addButton(QStringLiteral("&Aceptar"), QDialogButtonBox::AcceptRole);
    m_btnAceptar->setObjectName(QStringLiteral("btnAceptar"));
    m_btnAceptar->setDefault(true);
    m_btnCancelar = botones->addButton(QStringLiteral("&Cancelar"), QDialogButtonBox::RejectRole);
    m_btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    // The button goes to the check and not straight to accept(), so the dialog closes with OK only
    // after an accepted answer.
    connect(m_btnAceptar, &QPushButton::clicked, this, [this] { btnAceptarClick(); });
    connect(m_btnCancelar, &QPushButton::clicked, this, &QDialog::reject);

    auto* arriba = new QHBoxLayout;
    arriba->setSpacing(16);
    arriba->addWidget(m_image1);
    arriba->addLayout(campos, 1);
    auto* todo = new QVBoxLayout(this);
    todo->setContentsMargins(16, 16, 16, 12);
    todo->addLayout(arriba);
    todo->addSpacing(12);
    todo->addWidget(botones);
    // Wide enough for the caption in a bold title font with its buttons.
    const int anchoTitulo = QFontMetrics(font()).horizontalAdvance(windowTitle()) * 3 / 2 + 120;
    // Asked for after the layout is complete, so the hint counts the edits, the picture's minimum
    // size and the buttons.
    const QSize tamano = sizeHint();
    // A caption 200 pixels wide asks for 200 * 3 / 2 + 120 = 420 pixels, and the larger of that
    // and the layout's own width is used.
    setFixedSize(std::max(tamano.width(), anchoTitulo), tamano.height());
}

void TfrmAcceso::showEvent(QShowEvent* event) {
    // Without the picture library the label stays empty. A picture that cannot be loaded is
    // ignored as well, so neither case keeps the user from logging in.
    if (const TRecursosDLL* recursos = Recursos()) {
        try {
            // The bitmap paints its transparent parts magenta.
            QPixmap imagen =
                QPixmap::fromImage(recursos->CargaBitmap(QStringLiteral("BMP_CVEADMINISTRADOR")));
            // Works by exact colour match, so a pixel that is only close to the transparent colour
            // stays visible.
            imagen.setMask(imagen.createMaskFromColor(kColorTransparente));
            m_image1->setPixmap(imagen);
        } catch (const RecursosError&) {
            // No picture.
        }
    }
    // When the dialog is shown again, the earlier key is still there but selected, so typing
    // replaces it.
    m_edtUsuario->setFocus();
    m_edtUsuario->selectAll();
    QDialog::showEvent(event);
}

void TfrmAcceso::btnAceptarClick() {
    // Typed letters were already turned into upper case by the edits, so the check does not see
    // the case the user typed, in the password either.
    const LoginAnswer r = m_acceso.Acepta(ModoDeTexto(m_modo), m_edtUsuario->text(),
                                          m_edtContrasena->text(), m_tienda);
    if (r.aceptado) {
        m_usuario = r.usuario;
        accept();
        return;
    }
    sa::ui::showMessage(r.aviso);
    if (r.limpiaContrasena)
        m_edtContrasena->clear();
    // Whichever edit gets the focus also has its text selected, so a password kept after a refusal
    // is overwritten by the next key typed.
    QLineEdit* enfoque = r.enfoque == LoginAnswer::Focus::Usuario ? m_edtUsuario : m_edtContrasena;
    enfoque->setFocus();
    enfoque->selectAll();
}

}  // namespace sa::storeadmin
