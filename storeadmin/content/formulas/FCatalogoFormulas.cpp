/*
 * Shows a store's formula catalogue as a two-column list and edits it in memory. Carga fills the
 * rows from TiendaIni, by itself on the first show; Agregar, Editar and Evaluar open a TfrmFormula
 * through ejecuta and, except for Evaluar, copy its accepted texts back into a row. The tree items
 * are the only working copy: Aceptar rebuilds the list from them, saves it and passes the current
 * row to the two target controls. Failures in loading and saving end in an error box here.
 */
#include "formulas/FCatalogoFormulas.h"

#include "formulas/FFormula.h"
#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "settings/TiendaIni.h"
#include "ui/Help.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMetaProperty>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace sa::storeadmin {

namespace {

// Line breaks would split an INI value: the stored texts hold blanks instead.
QString sinSaltos(QString texto) {
    // Each break character is replaced by itself, so a "\r\n" pair would leave two blanks.
    texto.replace(u'\r', u' ');
    texto.replace(u'\n', u' ');
    return texto;
}

// A target that is null, for example because the QPointer was cleared when its control was
// destroyed, is skipped, as is an object whose class declares no user property.
void ponTexto(QObject* control, const QString& texto) {
    if (control == nullptr)
        return;
    const QMetaProperty propiedad = control->metaObject()->userProperty();
    if (propiedad.isValid())
        propiedad.write(control, texto);
}

}  // namespace

TfrmCatalogoFormulas::TfrmCatalogoFormulas(const QString& storeFolder, QObject* formulaTarget,
                                           QObject* descripcionTarget, QWidget* parent)
    : QDialog(parent),
      m_storeFolder(storeFolder),
      m_formulaTarget(formulaTarget),
      m_descripcionTarget(descripcionTarget) {
    setWindowTitle(QStringLiteral("Catálogo de fórmulas"));
    m_lista = new QTreeWidget(this);
    m_lista->setObjectName(QStringLiteral("lstFormulas"));
    m_lista->setColumnCount(2);
    m_lista->setHeaderLabels({QStringLiteral("Descripción"), QStringLiteral("Fórmula")});
    m_lista->setRootIsDecorated(false);
    m_lista->setAllColumnsShowFocus(true);
    m_lista->setUniformRowHeights(true);
    m_lista->header()->resizeSection(0, 380);
    connect(m_lista, &QTreeWidget::itemDoubleClicked, this, [this] { Aceptar(); });

    auto boton = [this](const char* texto, const char* nombre,
                        void (TfrmCatalogoFormulas::*accion)()) {
        auto* b = new QPushButton(QString::fromUtf8(texto), this);
        b->setObjectName(QString::fromLatin1(nombre));
        // Buttons in a QDialog are auto-default unless told otherwise, and a focused one would
        // then take Enter; switching that off leaves Enter to the default button.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, accion);
        return b;
    };
    auto* columna = new QVBoxLayout;
    columna->addWidget(boton("A&gregar...", "btnAgregar", &TfrmCatalogoFormulas::Agregar));
    columna->addWidget(boton("&Editar...", "btnEditar", &TfrmCatalogoFormulas::Editar));
    columna->addWidget(boton("E&valuar...", "btnEvaluar", &TfrmCatalogoFormulas::Evaluar));
    columna->addWidget(boton("E&liminar", "btnEliminar", &TfrmCatalogoFormulas::Eliminar));
    columna->addStretch();
    auto* aceptar = boton("&Aceptar", "btnAceptar", &TfrmCatalogoFormulas::Aceptar);
    aceptar->setDefault(true);
    columna->addWidget(aceptar);
    auto* cancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    cancelar->setObjectName(QStringLiteral("btnCancelar"));
    cancelar->setAutoDefault(false);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    columna->addWidget(cancelar);
    auto* ayuda = new QPushButton(QStringLiteral("A&yuda"), this);
    ayuda->setObjectName(QStringLiteral("btnAyuda"));
    ayuda->setAutoDefault(false);
    connect(ayuda, &QPushButton::clicked, this, [] { ui::MuestraAyuda(kAyuda); });
    columna->addWidget(ayuda);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_lista, 1);
    layout->addLayout(columna);
    resize(720, 340);
}

void TfrmCatalogoFormulas::showEvent(QShowEvent* event) {
    // A list already loaded, even by a direct call to Carga, is kept: reading it again on a later
    // show would drop unsaved changes.
    if (!m_cargado)
        Carga();
    QDialog::showEvent(event);
}

void TfrmCatalogoFormulas::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        ui::showWindowHelp(kAyuda);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmCatalogoFormulas::Carga() {
    // Set before the read, so a failed load is reported once and not tried again at the next show.
    m_cargado = true;
    m_lista->clear();
    try {
        for (const auto& [formula, descripcion] : TiendaIni(m_storeFolder).LeeCatalogoFormulas()) {
            auto* item = new QTreeWidgetItem(m_lista);
            // The placeholder becomes the row's real text: Editar shows it and Aceptar saves it
            // like a typed description.
            item->setText(0,
                          descripcion.isEmpty() ? QStringLiteral("Sin Descripción") : descripcion);
            item->setText(1, formula);
            // Descriptions are longer than their column: the whole text on hover.
            item->setToolTip(0, item->text(0));
        }
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
    }
    // A current row gives Editar, Evaluar, Eliminar and Aceptar something to work on at once.
    if (m_lista->topLevelItemCount() > 0)
        m_lista->setCurrentItem(m_lista->topLevelItem(0));
}

int TfrmCatalogoFormulas::ejecuta(TfrmFormula& ventana) {
    return m_ejecutor ? m_ejecutor(ventana) : ventana.exec();
}

void TfrmCatalogoFormulas::Agregar() {
    TfrmFormula ventana(m_storeFolder, this);
    ventana.setWindowTitle(QStringLiteral("Nueva fórmula"));
    ventana.SetEditable(true);
    ventana.SetHelpContext(kAyudaAgregar);
    if (ejecuta(ventana) != QDialog::Accepted)
        return;
    // Built with the list as parent, the item is appended at the end; making it current means
    // Aceptar will pass on the new formula.
    auto* item = new QTreeWidgetItem(m_lista);
    item->setText(0, sinSaltos(ventana.Descripcion()));
    item->setText(1, sinSaltos(ventana.Formula()));
    m_lista->setCurrentItem(item);
}

void TfrmCatalogoFormulas::Editar() {
    QTreeWidgetItem* item = m_lista->currentItem();
    if (item == nullptr)
        return;
    TfrmFormula ventana(m_storeFolder, this);
    ventana.setWindowTitle(QStringLiteral("Editar fórmula"));
    ventana.SetEditable(true);
    ventana.SetHelpContext(kAyudaEditar);
    ventana.SetDescripcion(item->text(0));
    ventana.SetFormula(item->text(1));
    if (ejecuta(ventana) != QDialog::Accepted)
        return;
    item->setText(0, sinSaltos(ventana.Descripcion()));
    item->setText(1, sinSaltos(ventana.Formula()));
}

void TfrmCatalogoFormulas::Evaluar() {
    QTreeWidgetItem* item = m_lista->currentItem();
    if (item == nullptr)
        return;
    TfrmFormula ventana(m_storeFolder, this);
    ventana.setWindowTitle(QStringLiteral("Evaluar fórmula"));
    ventana.SetEditable(false);
    ventana.SetHelpContext(kAyudaEvaluar);
    ventana.SetDescripcion(item->text(0));
    ventana.SetFormula(item->text(1));
    // The answer is ignored because the texts are read-only and nothing returns to the row.
    ejecuta(ventana);
}

void TfrmCatalogoFormulas::Eliminar() {
    QTreeWidgetItem* item = m_lista->currentItem();
    if (item == nullptr) {
        ui::showWarning(QStringLiteral("Advertencia: No existe la formula."));
        return;
    }
    ui::MessageRequest pregunta;
    pregunta.kind = ui::MessageKind::Question;
    pregunta.caption = ui::captions::Question;
    pregunta.text = QStringLiteral("¿Realmente desea eliminar la fórmula?");
    pregunta.buttons = ui::buttons::OkCancel;
    pregunta.helpContext = kAyudaEliminar;
    // Destroying a QTreeWidgetItem also takes it out of its tree; the file keeps the row until
    // Aceptar.
    if (ui::showMessage(pregunta) == ui::Answer::Ok)
        delete item;
}

void TfrmCatalogoFormulas::Aceptar() {
    QList<QPair<QString, QString>> formulas;
    for (int i = 0; i < m_lista->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_lista->topLevelItem(i);
        // The pair is formula first, description second: the reverse of the columns and the same
        // order Carga unpacks.
        formulas.append({item->text(1), item->text(0)});
    }
    try {
        TiendaIni(m_storeFolder).GrabaCatalogoFormulas(formulas);
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
        // The window stays open with its rows and the targets are untouched, so the user can try
        // again or cancel.
        return;
    }
    // With no rows left there is no current item, and the targets keep their texts.
    if (const QTreeWidgetItem* item = m_lista->currentItem()) {
        ponTexto(m_formulaTarget, item->text(1));
        ponTexto(m_descripcionTarget, item->text(0));
    }
    accept();
}

}  // namespace sa::storeadmin
