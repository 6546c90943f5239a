/*
 * Builds a dialog with two mutually exclusive choices and keeps the explanation and the answer in
 * step with the chosen one. The constructor lays out the controls, wires them and then applies the
 * first choice through rgrpOpcionClick, the handler that later clicks also reach. That handler is
 * the one place that changes the shown text and m_importar together, so both describe the checked
 * button.
 */
#include "traduccion/OpcionTraduccion.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace sa::storeadmin {

TOpcionTraduccion::TOpcionTraduccion(const QString& titulo, const QString& traducir,
                                     const QString& importar, const QString& explicaTraducir,
                                     const QString& explicaImportar, int anchoExplicacion,
                                     QWidget* parent)
    : QDialog(parent), m_explicaciones{explicaTraducir, explicaImportar} {
    setWindowTitle(titulo);
    auto* capa = new QVBoxLayout(this);
    auto* grupo = new QGroupBox(QStringLiteral("Seleccione una opción "), this);
    grupo->setObjectName(QStringLiteral("rgrpOpcion"));
    auto* capaGrupo = new QVBoxLayout(grupo);
    m_traducir = new QRadioButton(traducir, grupo);
    m_importarErp = new QRadioButton(importar, grupo);
    capaGrupo->addWidget(m_traducir);
    capaGrupo->addWidget(m_importarErp);
    auto* opciones = new QButtonGroup(this);
    // The ids are the argument idClicked hands to rgrpOpcionClick, so 0 must stay the copy and 1
    // the import.
    opciones->addButton(m_traducir, 0);
    opciones->addButton(m_importarErp, 1);
    capa->addWidget(grupo);

    m_explicacion = new QLabel(this);
    m_explicacion->setObjectName(QStringLiteral("Label1"));
    m_explicacion->setWordWrap(true);
    // Wide enough for the longer explanation on two lines at the usual font.
    m_explicacion->setMinimumSize(anchoExplicacion, 41);
    m_explicacion->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    capa->addWidget(m_explicacion);

    auto* botones = new QDialogButtonBox(this);
    m_acepta = botones->addButton(QStringLiteral("&Aceptar"), QDialogButtonBox::AcceptRole);
    m_acepta->setObjectName(QStringLiteral("btnAcepta"));
    m_acepta->setEnabled(false);
    botones->addButton(QStringLiteral("&Cancelar"), QDialogButtonBox::RejectRole);
    capa->addWidget(botones);
    connect(botones, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(opciones, &QButtonGroup::idClicked, this, [this](int i) { rgrpOpcionClick(i); });

    // setChecked does not emit idClicked, so the handler is called by hand; without that call the
    // explanation would be blank and the accept button disabled.
    m_traducir->setChecked(true);
    rgrpOpcionClick(0);
    // The dialog keeps to its size hint, so it follows the label when a longer text wraps onto
    // more lines.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void TOpcionTraduccion::rgrpOpcionClick(int indice) {
    m_acepta->setEnabled(true);
    m_explicacion->setText(m_explicaciones[indice == 1 ? 1 : 0]);
    m_importar = indice == 1;
}

}  // namespace sa::storeadmin
