/*
 * Lets the user write a formula, insert parts from a context menu and try it with sample values.
 * One list of variables read from the store feeds the evaluator, the grid and the menu, so grid
 * row i supplies parameter i. A change of the formula text, whether typed, inserted or set by a
 * caller, goes through formulaCambiada, which cuts it to the limit and switches the evaluate
 * button. Evaluar passes the grid's value column to the evaluator and shows the result, or an
 * error box, without closing the window.
 */
#include "formulas/FFormula.h"

#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "settings/TiendaIni.h"
#include "ui/Help.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTextCursor>

namespace sa::storeadmin {

namespace {

struct GrupoFunciones {
    const char* titulo;
    std::vector<const char*> funciones;
};

// The names serve both as menu captions and as the text inserted, so a change here changes the
// formulas users build. Titles hold accented letters and are read as UTF-8; the function names are
// read as Latin-1 and must stay plain ASCII.
const GrupoFunciones kGrupos[] = {
    {"Mas Usadas",
     {"SUMA", "PRODCTO", "ABS", "TRUNCAR", "RDONDEA", "FRACC", "RAIZ", "PTENCIA", "QADRADO", "CUBO",
      "SIGNO", "INVERSO"}},
    {"Lógicas", {"SI", "NO"}},
    {"Estadísticas", {"MIN", "MAX"}},
};

// What a function item inserts: a blank, the name and its argument places.
QString textoFuncion(const QString& nombre) {
    // The commas mark the places to fill: PTENCIA takes two arguments and gives " PTENCIA( , )",
    // SI takes three and gives " SI( , , )"; other names get a single empty place.
    if (nombre == QLatin1String("COEFBIN") || nombre == QLatin1String("PTENCIA"))
        return QStringLiteral(" ") + nombre + QStringLiteral("( , )");
    if (nombre == QLatin1String("SI"))
        return QStringLiteral(" ") + nombre + QStringLiteral("( , , )");
    return QStringLiteral(" ") + nombre + QStringLiteral("( )");
}

}  // namespace

TfrmFormula::TfrmFormula(const QString& storeFolder, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Fórmula"));
    TiendaIni tienda(storeFolder);
    const QStringList variables = tienda.LeeVariablesFormulas();
    QStringList formulas;
    // Keys with an empty value are dropped, or the menu would offer blank entries.
    for (const auto& [clave, valor] : tienda.ini().readSectionValues(TiendaIni::kFormulasExp))
        if (!valor.isEmpty())
            formulas << valor;
    m_evaluador = std::make_unique<EvaluadorFormula>(variables);

    m_descripcion = new QPlainTextEdit(this);
    m_descripcion->setObjectName(QStringLiteral("memDescripcion"));
    m_formula = new QPlainTextEdit(this);
    m_formula->setObjectName(QStringLiteral("memFormula"));
    // With this policy a right click emits customContextMenuRequested, connected below, in place
    // of the editor's own menu.
    m_formula->setContextMenuPolicy(Qt::CustomContextMenu);
    for (QPlainTextEdit* memo : {m_descripcion, m_formula}) {
        memo->installEventFilter(this);
        memo->setTabChangesFocus(true);
    }
    m_descripcion->setMaximumHeight(70);
    m_formula->setMaximumHeight(70);

    m_rejilla = new QTableWidget(static_cast<int>(variables.size()), 2, this);
    m_rejilla->setObjectName(QStringLiteral("grdValores"));
    m_rejilla->setHorizontalHeaderLabels(
        {QStringLiteral("Variable"), QStringLiteral("Asigne un valor a la variable")});
    m_rejilla->verticalHeader()->hide();
    // Rows as tall as a line of text, so that the six usual variables fit.
    m_rejilla->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    m_rejilla->horizontalHeader()->setStretchLastSection(true);
    m_rejilla->setColumnWidth(0, 160);
    for (int i = 0; i < variables.size(); ++i) {
        auto* nombre = new QTableWidgetItem(variables[i]);
        // Only the name cell loses the editable flag; the value beside it stays open for typing.
        nombre->setFlags(nombre->flags() & ~Qt::ItemIsEditable);
        m_rejilla->setItem(i, 0, nombre);
        // Zero is a valid number, so a formula can be tested before all values are filled in.
        m_rejilla->setItem(i, 1, new QTableWidgetItem(QStringLiteral("0")));
    }

    m_resultado = new QLabel(QStringLiteral("El monto del flete es:"), this);
    m_evaluar = new QPushButton(QStringLiteral("&Evaluar fórmula"), this);
    m_evaluar->setObjectName(QStringLiteral("btnEvaluar"));

    auto* botones = new QDialogButtonBox(this);
    auto* aceptar = botones->addButton(QStringLiteral("&Aceptar"), QDialogButtonBox::AcceptRole);
    aceptar->setObjectName(QStringLiteral("btnAceptar"));
    botones->addButton(QStringLiteral("&Cancelar"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("btnCancelar"));
    auto* ayuda = botones->addButton(QStringLiteral("A&yuda"), QDialogButtonBox::HelpRole);
    ayuda->setObjectName(QStringLiteral("btnAyuda"));
    connect(botones, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The context is read when the button is clicked, because callers set it after construction.
    connect(ayuda, &QPushButton::clicked, this, [this] { ui::MuestraAyuda(m_helpContext); });

    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Descripción:"), this), 0, 0, 1, 2);
    layout->addWidget(m_descripcion, 1, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Fórmula:"), this), 2, 0, 1, 2);
    layout->addWidget(m_formula, 3, 0, 1, 2);
    layout->addWidget(m_rejilla, 4, 0, 1, 2);
    layout->addWidget(m_resultado, 5, 0);
    layout->addWidget(m_evaluar, 5, 1, Qt::AlignRight);
    layout->addWidget(botones, 6, 0, 1, 2);
    resize(520, 440);

    // Creates m_menu, which has no value before this call and which the right-click handler below
    // uses.
    construyeMenu(variables, formulas);
    connect(m_formula, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_menu->exec(m_formula->mapToGlobal(pos)); });
    connect(m_formula, &QPlainTextEdit::textChanged, this, &TfrmFormula::formulaCambiada);
    connect(m_evaluar, &QPushButton::clicked, this, &TfrmFormula::Evaluar);
    m_evaluar->setEnabled(false);
}

TfrmFormula::~TfrmFormula() = default;

void TfrmFormula::construyeMenu(const QStringList& variables, const QStringList& formulas) {
    m_menu = CreaMenuFormula(this, variables, formulas,
                             [this](const QString& texto) { Inserta(texto); });
}

// Builds a menu owned by parent. Every action holds its own copy of inserta and of the raw text,
// so the caller's arguments may go away, but whatever inserta itself refers to must live as long
// as the menu. The copy also keeps the inserted text unaffected when the captions are rewritten
// below with a doubled "&".
QMenu* TfrmFormula::CreaMenuFormula(QWidget* parent, const QStringList& variables,
                                    const QStringList& formulas,
                                    const std::function<void(const QString&)>& inserta) {
    auto* menu = new QMenu(parent);
    QMenu* menuVariables = menu->addMenu(QStringLiteral("Variables"));
    for (const QString& variable : variables)
        menuVariables->addAction(variable, menu, [inserta, variable] {
            inserta(QStringLiteral(" ") + variable + QStringLiteral(" "));
        });
    for (const GrupoFunciones& grupo : kGrupos) {
        QMenu* submenu = menu->addMenu(QString::fromUtf8(grupo.titulo));
        for (const char* funcion : grupo.funciones) {
            const QString nombre = QString::fromLatin1(funcion);
            submenu->addAction(nombre, menu, [inserta, nombre] { inserta(textoFuncion(nombre)); });
        }
    }
    QMenu* menuFormulas = menu->addMenu(QStringLiteral("Fórmulas"));
    for (const QString& formula : formulas)
        menuFormulas->addAction(formula, menu, [inserta, formula] {
            inserta(QStringLiteral(" ") + formula + QStringLiteral(" "));
        });
    // Menu texts are shown as they are: an "&" of a formula is no access key.
    for (QMenu* submenu : {menuVariables, menuFormulas})
        for (QAction* action : submenu->actions())
            action->setText(action->text().replace(QLatin1String("&"), QLatin1String("&&")));
    return menu;
}

void TfrmFormula::SetEditable(bool editable) {
    m_descripcion->setReadOnly(!editable);
    m_formula->setReadOnly(!editable);
    // The context menu inserts into the formula: only while it may be edited.
    m_formula->setContextMenuPolicy(editable ? Qt::CustomContextMenu : Qt::NoContextMenu);
}

QString TfrmFormula::Descripcion() const {
    return m_descripcion->toPlainText();
}

void TfrmFormula::SetDescripcion(const QString& texto) {
    m_descripcion->setPlainText(texto);
}

QString TfrmFormula::Formula() const {
    return m_formula->toPlainText();
}

void TfrmFormula::SetFormula(const QString& texto) {
    // Emits textChanged, so a text over the limit is cut and reported here too, just as when it is
    // typed.
    m_formula->setPlainText(texto);
}

void TfrmFormula::Inserta(const QString& texto) {
    // The cursor is a copy but edits the shared document: it replaces a selection if there is one
    // and is not stopped by the read-only flag, so SetEditable has to switch the menu off.
    m_formula->textCursor().insertText(texto);
}

void TfrmFormula::formulaCambiada() {
    const QString texto = m_formula->toPlainText();
    if (texto.size() > kLongitudMaxima) {
        {
            // Blocked signals keep the corrected text from re-entering this slot. The cut is at
            // the end wherever the insertion was: 255 characters plus one typed in front lose the
            // last one. setPlainText puts the caret at the start, hence the move.
            const QSignalBlocker bloqueo(m_formula);
            m_formula->setPlainText(texto.left(kLongitudMaxima));
            m_formula->moveCursor(QTextCursor::End);
        }
        ui::showInformation(QStringLiteral("La fórmula no puede exceder los 255 caracteres."));
    }
    m_evaluar->setEnabled(!m_formula->toPlainText().isEmpty());
}

void TfrmFormula::showEvent(QShowEvent* event) {
    m_evaluar->setEnabled(!m_formula->toPlainText().isEmpty());
    QDialog::showEvent(event);
}

void TfrmFormula::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        ui::showWindowHelp(m_helpContext);
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TfrmFormula::eventFilter(QObject* watched, QEvent* event) {
    // Enter types no line break in either text.
    if ((watched == m_descripcion || watched == m_formula) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Returning true swallows the key, so it neither breaks the line nor reaches the dialog's
        // default button. Other routes, such as pasting or SetFormula, can still bring in line
        // breaks.
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Values are sent in row order, an absent cell as an empty text. On a failure the label keeps what
// it showed before.
void TfrmFormula::Evaluar() {
    QStringList valores;
    for (int i = 0; i < m_rejilla->rowCount(); ++i) {
        const QTableWidgetItem* item = m_rejilla->item(i, 1);
        valores << (item != nullptr ? item->text() : QString());
    }
    try {
        const long double resultado = m_evaluador->Evalua(Formula(), valores);
        m_resultado->setText(EvaluadorFormula::TextoResultado(resultado));
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
    }
}

}  // namespace sa::storeadmin
