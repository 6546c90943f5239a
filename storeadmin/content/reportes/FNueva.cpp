/*
 * Collects the editable values of one user report in a dialog built in code. A caller fills it
 * with Pon, runs it and, once it has been accepted, takes the result from Valores; in between, the
 * values live only in the widgets. Accepting goes through Acepta, which keeps the dialog open
 * until both texts are filled in. F2 reaches Busca through an event filter on the path field,
 * while F1 is handled by the dialog itself.
 */
#include "reportes/FNueva.h"

#include "messages/MessageService.h"
#include "ui/Help.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace sa::storeadmin {

TfrmNueva::TfrmNueva(const QString& carpetaPrograma, QWidget* padre)
    : QDialog(padre), m_carpetaPrograma(carpetaPrograma) {
    setObjectName(QStringLiteral("frmNueva"));
    setWindowTitle(QStringLiteral("Agregar / modificar reporte del usuario"));
    m_nombre = new QLineEdit(this);
    m_nombre->setObjectName(QStringLiteral("edtNombre"));
    m_nombre->setMaxLength(30);
    m_ruta = new QLineEdit(this);
    m_ruta->setObjectName(QStringLiteral("edtRuta"));
    // The filter sees the keys of the path field before the field does, which is how F2 comes to
    // work in this field and not in the name.
    m_ruta->installEventFilter(this);
    m_buscar = new QToolButton(this);
    m_buscar->setObjectName(QStringLiteral("btnRuta"));
    m_buscar->setText(QStringLiteral("..."));
    m_buscar->setToolTip(QStringLiteral("Buscar el archivo del reporte (F2)"));
    m_menu = new QCheckBox(QStringLiteral("Ver el reporte en el menú"), this);
    m_menu->setObjectName(QStringLiteral("chkMenu"));
    m_pantalla = new QCheckBox(QStringLiteral("Ver el reporte en pantalla"), this);
    m_pantalla->setObjectName(QStringLiteral("chkPantalla"));

    auto* ruta = new QHBoxLayout;
    ruta->addWidget(m_ruta, 1);
    ruta->addWidget(m_buscar);
    auto* campos = new QFormLayout;
    campos->addRow(QStringLiteral("Nombre del reporte"), m_nombre);
    campos->addRow(QStringLiteral("Ruta"), ruta);
    campos->addRow(QString(), m_menu);
    campos->addRow(QString(), m_pantalla);

    auto* botones = new QDialogButtonBox(this);
    QPushButton* aceptar =
        botones->addButton(QStringLiteral("&Aceptar"), QDialogButtonBox::AcceptRole);
    aceptar->setObjectName(QStringLiteral("btnAceptar"));
    aceptar->setDefault(true);
    botones->addButton(QStringLiteral("&Cancelar"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("btnCancelar"));
    QPushButton* ayuda = botones->addButton(QStringLiteral("A&yuda"), QDialogButtonBox::HelpRole);
    ayuda->setObjectName(QStringLiteral("btnAyuda"));
    // Connected to Acepta and not to QDialog::accept, so that the check of the texts stands
    // between the button and closing.
    connect(botones, &QDialogButtonBox::accepted, this, &TfrmNueva::Acepta);
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ayuda, &QPushButton::clicked, this, [] { ui::MuestraAyuda(kAyuda); });
    connect(m_buscar, &QToolButton::clicked, this, &TfrmNueva::Busca);

    auto* todo = new QVBoxLayout(this);
    todo->addLayout(campos);
    todo->addWidget(botones);
    setMinimumWidth(480);
}

// Disabling the menu mark does not clear it: a report that comes with enMenu true can show a mark
// that is checked but disabled.
void TfrmNueva::Pon(const UserReport& r, bool menuHabilitado) {
    m_nombre->setText(r.nombre);
    m_ruta->setText(r.formato);
    m_menu->setChecked(r.enMenu);
    m_pantalla->setChecked(r.enPantalla);
    m_menu->setEnabled(menuHabilitado);
}

UserReport TfrmNueva::Valores() const {
    // The dialog does not keep the number of the report given to Pon, so the result starts with 0
    // and the caller must remember which row it edits. A menu mark that is checked but disabled
    // counts as false.
    return {0, m_nombre->text().trimmed(), m_ruta->text().trimmed(),
            m_menu->isEnabled() && m_menu->isChecked(), m_pantalla->isChecked()};
}

void TfrmNueva::Acepta() {
    // A text made of spaces only counts as empty, just as Valores would return it.
    if (m_ruta->text().trimmed().isEmpty() || m_nombre->text().trimmed().isEmpty()) {
        ui::showWarning(
            QStringLiteral("Es necesario proporcionar toda la información acerca del reporte"),
            QStringLiteral("Advertencia"));
        m_nombre->setFocus();
        return;
    }
    accept();
}

void TfrmNueva::Busca() {
    const QString archivo = QFileDialog::getOpenFileName(
        this, QStringLiteral("Abrir"), QDir(m_carpetaPrograma).filePath(QStringLiteral("Reportes")),
        QStringLiteral("Archivos de reportes \"*.QR2\" (*.qr2 *.QR2)"));
    // Cancelling the file dialog gives an empty name, and the path already typed is then kept.
    if (!archivo.isEmpty())
        m_ruta->setText(archivo);
}

bool TfrmNueva::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto == m_ruta && evento->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(evento)->key() == Qt::Key_F2) {
        Busca();
        // Returning true ends the key here, so the field does not handle it as well.
        return true;
    }
    return QDialog::eventFilter(objeto, evento);
}

void TfrmNueva::keyPressEvent(QKeyEvent* evento) {
    if (evento->key() == Qt::Key_F1) {
        ui::showWindowHelp(kAyuda);
        return;
    }
    QDialog::keyPressEvent(evento);
}

}  // namespace sa::storeadmin
