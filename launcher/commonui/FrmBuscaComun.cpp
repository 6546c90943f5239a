/*
 * Builds the dialog that asks for another common-files folder and gives back a folder only when it
 * passes validation. SeleccionaDirComun clears m_aceptado, runs the modal loop and then reads the
 * edit box; sbtnAceptarClick sets the flag once ValidaDirComun has agreed. The folder picker just
 * fills the edit box, so a picked folder goes through the same check as a typed one. Cancelling
 * leaves the flag false and gives the caller an empty text.
 */
#include "commonui/FrmBuscaComun.h"

#include "commonui/ComunDir.h"
#include "commonui/VentanaPrincipal.h"
#include "messages/MessageService.h"
#include "winqt/QtPaths.h"

#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace sa::commonui {
namespace {

// The label belongs to padre, which deletes it. marino marks the lines that name a cause, and
// sangria indents the solutions under them.
QLabel* etiqueta(QWidget* padre, const char* nombre, const char* texto, bool negrita = false,
                 bool marino = false, bool sangria = false) {
    auto* l = new QLabel(QString::fromUtf8(texto), padre);
    l->setObjectName(QString::fromLatin1(nombre));
    QFont f = l->font();
    f.setBold(negrita);
    l->setFont(f);
    if (marino)
        l->setStyleSheet(QStringLiteral("color: navy"));
    if (sangria)
        l->setIndent(16);
    return l;
}

QFrame* linea(QWidget* padre, const char* nombre) {
    auto* b = new QFrame(padre);
    b->setObjectName(QString::fromLatin1(nombre));
    b->setFrameShape(QFrame::HLine);
    b->setFrameShadow(QFrame::Sunken);
    return b;
}

// NoFocus keeps the keyboard focus in the edit box when a button is clicked; an "&" in the text
// still gives the button its Alt shortcut.
QToolButton* botonPlano(QWidget* padre, const char* nombre, const char* texto) {
    auto* b = new QToolButton(padre);
    b->setObjectName(QString::fromLatin1(nombre));
    b->setText(QString::fromUtf8(texto));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

}  // namespace

// Every widget gets this dialog as its parent and is deleted with it. The title set here stays
// when there is no main window to borrow one from.
TfrmBuscaComun::TfrmBuscaComun(QWidget* owner) : QDialog(owner, Qt::Tool) {
    setObjectName(QStringLiteral("frmBuscaComun"));
    setWindowTitle(QStringLiteral("Directorio de archivos comunes no encontrado."));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setFixedSize(417, 312);

    auto* caja = new QVBoxLayout(this);
    caja->addWidget(
        etiqueta(this, "lblMensaje", "No se encontró el directorio de archivos comunes.", true));
    caja->addWidget(linea(this, "Bevel1"));
    caja->addWidget(etiqueta(this, "lblMensaje2",
                             "Causa 1. No se puede tener acceso al directorio de archivos "
                             "comunes.",
                             false, true));
    caja->addWidget(etiqueta(this, "Label3",
                             "Solución 1.1. Verifica que se tenga acceso al directorio.", false,
                             false, true));
    caja->addWidget(etiqueta(this, "Label4",
                             "Solución 1.2. Proporciona un directorio de archivos comunes "
                             "válido.",
                             false, false, true));
    caja->addWidget(etiqueta(this, "Label2",
                             "Causa 2. No se encuentra instalado el asistente de "
                             "configuración.",
                             false, true));
    caja->addWidget(etiqueta(this, "Label5",
                             "Solución 2. Proporciona un directorio de archivos comunes válido.",
                             false, false, true));
    caja->addWidget(linea(this, "Bevel3"));
    caja->addWidget(etiqueta(this, "Label1", "Directorio de archivos comunes:", true));

    // The row has no parent until addLayout hands it to caja, which then owns it.
    auto* fila = new QHBoxLayout;
    m_edtRutaComun = new QLineEdit(this);
    m_edtRutaComun->setObjectName(QStringLiteral("edtRutaComun"));
    m_edtRutaComun->setFixedWidth(345);
    m_sbtnBuscaDir = botonPlano(this, "sbtnBuscaDir", "°°°");
    QFont negrita = m_sbtnBuscaDir->font();
    negrita.setBold(true);
    m_sbtnBuscaDir->setFont(negrita);
    fila->addWidget(m_edtRutaComun);
    fila->addWidget(m_sbtnBuscaDir);
    caja->addLayout(fila);
    caja->addWidget(linea(this, "Bevel2"));

    auto* botones = new QHBoxLayout;
    m_sbtnAceptar = botonPlano(this, "sbtnAceptar", "&Aceptar");
    m_sbtnAceptar->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    m_sbtnAceptar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_sbtnCancelar = botonPlano(this, "sbtnCancelar", "&Cancelar");
    m_sbtnCancelar->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    m_sbtnCancelar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    botones->addStretch();
    botones->addWidget(m_sbtnAceptar);
    botones->addWidget(m_sbtnCancelar);
    caja->addLayout(botones);

    connect(m_sbtnBuscaDir, &QToolButton::clicked, this, [this] { sbtnBuscaDirClick(); });
    connect(m_sbtnAceptar, &QToolButton::clicked, this, [this] { sbtnAceptarClick(); });
    connect(m_sbtnCancelar, &QToolButton::clicked, this, [this] { sbtnCancelarClick(); });
    m_edtRutaComun->setFocus();
}

QString TfrmBuscaComun::SeleccionaDirComun(const QString& inicial) {
    // The same dialog can be shown again, so an acceptance from an earlier run must not count for
    // this one.
    m_aceptado = false;
    if (QWidget* principal = ventanaPrincipal())
        setWindowTitle(principal->windowTitle());
    m_edtRutaComun->setText(inicial);
    exec();
    return m_aceptado ? m_edtRutaComun->text().trimmed() : QString();
}

// True only when all three files are there as regular files; one missing file, or a directory with
// its name, fails the check. Being static, it can test a folder without a dialog.
bool TfrmBuscaComun::ValidaDirComun(const QString& directorio) {
    // A network folder is tested through its mapped share.
    const QString dir = carpetaLocal(sa::win::normalizedPath(directorio.trimmed()));
    // An empty folder, such as a network path on an unmapped share, must stop here: joined with
    // "/" it would make the test look under the file system's root.
    if (dir.isEmpty())
        return false;
    for (const char* archivo : {"SUITE-LAUNCHER/SuiteLauncher", "Extensiones/libPictaux.so",
                                "Asistente/libHelpdeskKit.so"})
        if (!QFileInfo(sa::win::resolvedNoCase(dir + u'/' + QString::fromLatin1(archivo))).isFile())
            return false;
    return true;
}

void TfrmBuscaComun::sbtnBuscaDirClick() {
    m_flstInterfaz.Execute();
    // The network form wins over the local path when the picked folder has one.
    if (!m_flstInterfaz.Unc().isEmpty())
        m_edtRutaComun->setText(m_flstInterfaz.Unc());
    else if (!m_flstInterfaz.Directory().isEmpty())
        m_edtRutaComun->setText(m_flstInterfaz.Directory());
}

void TfrmBuscaComun::sbtnAceptarClick() {
    if (ValidaDirComun(m_edtRutaComun->text())) {
        // Set before accept ends the modal loop, because SeleccionaDirComun decides by this flag
        // and not by the result of exec.
        m_aceptado = true;
        accept();
        return;
    }
    sa::ui::showWarning(QStringLiteral("El directorio proporcionado no es un directorio de "
                                       "archivos comunes válido."),
                        captionPrincipal());
    m_edtRutaComun->setFocus();
}

void TfrmBuscaComun::sbtnCancelarClick() {
    reject();
}

// QDialog would reject on Escape and click a default button on Enter, so these keys end here; the
// others go on to the base class.
void TfrmBuscaComun::keyPressEvent(QKeyEvent* event) {
    // The buttons have no default or cancel role.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace sa::commonui
