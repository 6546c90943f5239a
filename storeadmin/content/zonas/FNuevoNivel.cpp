/*
 * Asks for one line of text and lets it through only when it is not blank and the caller's check
 * does not object. The text field drives the state of the accept button, and acepta runs the check
 * that was handed to the constructor. A caller may set the title and PonIndicacion first, then
 * runs the dialog and reads Nombre after OK.
 */
#include "zonas/FNuevoNivel.h"

#include "messages/MessageService.h"
#include "ui/Help.h"
#include "zonas/ZonasData.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace sa::storeadmin {

TfrmNuevoNivel::TfrmNuevoNivel(Existe existe, QWidget* parent)
    : QDialog(parent), m_existe(std::move(existe)) {
    setObjectName(QStringLiteral("frmNuevoNivel"));
    setWindowTitle(QStringLiteral("Nueva ubicación"));
    auto* capa = new QVBoxLayout(this);
    m_indicacion = new QLabel(QStringLiteral("Por favor escriba una ubicación."), this);
    capa->addWidget(m_indicacion);
    auto* fila = new QHBoxLayout;
    auto* etiqueta = new QLabel(QStringLiteral("&Texto:"), this);
    m_nombre = new QLineEdit(this);
    m_nombre->setObjectName(QStringLiteral("edtTexto"));
    // Limits typing and pasting to 40 characters, so Nombre never returns more.
    m_nombre->setMaxLength(40);
    // Room for most of a full-length name without scrolling.
    m_nombre->setMinimumWidth(m_nombre->fontMetrics().averageCharWidth() * 36);
    etiqueta->setBuddy(m_nombre);
    fila->addWidget(etiqueta);
    fila->addWidget(m_nombre, 1);
    capa->addLayout(fila);
    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    m_aceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    m_aceptar->setObjectName(QStringLiteral("btnAceptar"));
    m_aceptar->setDefault(true);
    m_aceptar->setEnabled(false);
    auto* cancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    // Keeps "&Aceptar" the default button when the focus moves here.
    cancelar->setAutoDefault(false);
    auto* ayuda = new QPushButton(QStringLiteral("A&yuda"), this);
    ayuda->setObjectName(QStringLiteral("btnAyuda"));
    ayuda->setAutoDefault(false);
    botones->addWidget(m_aceptar);
    botones->addWidget(cancelar);
    botones->addWidget(ayuda);
    capa->addLayout(botones);
    connect(m_nombre, &QLineEdit::textChanged, this,
            [this](const QString& t) { m_aceptar->setEnabled(!t.trimmed().isEmpty()); });
    connect(m_aceptar, &QPushButton::clicked, this, &TfrmNuevoNivel::acepta);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(ayuda, &QPushButton::clicked, this, [] { ui::MuestraAyuda(kAyuda); });
}

void TfrmNuevoNivel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        ui::showWindowHelp(kAyuda);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmNuevoNivel::PonIndicacion(const QString& texto) {
    m_indicacion->setText(texto);
}

// Returned as typed: spaces at either end are ignored by the blank test but still reach the check
// and the caller.
QString TfrmNuevoNivel::Nombre() const {
    return m_nombre->text();
}

void TfrmNuevoNivel::acepta() {
    // The button is disabled for a blank name, but acepta is public and can be called without it,
    // so the rule is tested again.
    if (Nombre().trimmed().isEmpty())
        return;
    // An empty m_existe means no check, and calling an empty std::function would throw. With a
    // check, true means the name is taken.
    if (m_existe && m_existe(Nombre())) {
        ui::showInformation(QString::fromUtf8(zonas::kYaExisteZona));
        // Clearing the field also disables "&Aceptar" through textChanged, until something new is
        // typed.
        m_nombre->clear();
        m_nombre->setFocus();
        return;
    }
    accept();
}

}  // namespace sa::storeadmin
