/*
 * Asks through two check boxes whether the store is listed in searches by product and by business
 * kind. The caller may preset the boxes with PonCriterios, runs the dialog and reads both getters.
 * The boxes are the only state, so the getters show what is ticked whether the dialog was accepted
 * or cancelled, and the caller has to look at the result first.
 */
#include "asistente/FCriteriosBusqueda.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/Help.h"

namespace sa::storeadmin {

TfrmCriteriosBusqueda::TfrmCriteriosBusqueda(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmCriteriosBusqueda"));
    setWindowTitle(QStringLiteral("Criterios de búsqueda en Tradevo"));
    setModal(true);
    auto* capa = new QVBoxLayout(this);
    // The commas, not the line breaks, separate the paragraphs: adjacent literals join, so this
    // makes three labels.
    for (const char* texto :
         {"Active las casillas correspondientes si desea que su tienda virtual forme parte de "
          "la lista de aquellas que ofrecen los mismos productos y/o servicios o que pertenecen "
          "al mismo giro empresarial.  ",
          "Ya sea cuando un usuario de Tradevo anote en la búsqueda un producto o un giro "
          "empresarial, respectivamente.",
          "Listar mi tienda en Tradevo al buscar por:"}) {
        auto* l = new QLabel(QString::fromUtf8(texto), this);
        l->setWordWrap(true);
        capa->addWidget(l);
    }
    m_producto = new QCheckBox(QStringLiteral("Catálogo de productos"), this);
    m_producto->setObjectName(QStringLiteral("chkBuscaXProducto"));
    m_giro = new QCheckBox(QStringLiteral("Giro empresarial"), this);
    m_giro->setObjectName(QStringLiteral("chkBuscaXGiro"));
    // Both boxes start ticked, so without a call to PonCriterios the dialog proposes listing the
    // store in both searches.
    m_producto->setChecked(true);
    m_giro->setChecked(true);
    capa->addWidget(m_producto);
    capa->addWidget(m_giro);
    auto* aviso = new QLabel(
        QStringLiteral(
            "Si desactiva esta opción su tienda no aparecerá en los listados de Tradevo"),
        this);
    aviso->setWordWrap(true);
    capa->addWidget(aviso);
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    auto* aceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    aceptar->setObjectName(QStringLiteral("btnAceptar"));
    aceptar->setDefault(true);
    // The mnemonic is on the "y" because "&Aceptar" already uses Alt+A.
    auto* ayuda = new QPushButton(QStringLiteral("A&yuda"), this);
    ayuda->setObjectName(QStringLiteral("btnAyuda"));
    auto* cancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    cancelar->setObjectName(QStringLiteral("btnCancelar"));
    connect(aceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    // Unlike the other two buttons, this one does not close the dialog, so the ticks stay as they
    // are while help is consulted.
    connect(ayuda, &QPushButton::clicked, this, [] {
        ui::showWindowHelp(kAyudaCriterios, QStringLiteral("Boton_Criterios_de_Busqueda"));
    });
    botones->addWidget(aceptar);
    botones->addWidget(ayuda);
    botones->addWidget(cancelar);
    capa->addLayout(botones);
}

bool TfrmCriteriosBusqueda::BuscaXProducto() const {
    return m_producto->isChecked();
}

bool TfrmCriteriosBusqueda::BuscaXGiro() const {
    return m_giro->isChecked();
}

// Sets both boxes at once, replacing the ticked defaults and anything the user changed, so it
// belongs before the dialog is shown.
void TfrmCriteriosBusqueda::PonCriterios(bool producto, bool giro) {
    m_producto->setChecked(producto);
    m_giro->setChecked(giro);
}

}  // namespace sa::storeadmin
