#include "sincronizador/Form2.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <functional>

namespace sa::erpsync {

namespace {

const QString kMinutos = QStringLiteral("Minutos");
const QString kHoras = QStringLiteral("Horas");

// The up-down bound to its number box: Qt's spin box is both, and the box is shown
// to the form (and its settings) as a component of its own.
class UpDownConCaja : public QSpinBox {
public:
    explicit UpDownConCaja(QWidget* parent) : QSpinBox(parent) {}
    QLineEdit* caja() const { return lineEdit(); }
};

// Hands each typed character of the watched widgets to a handler that answers
// whether the character goes on. Keys without a printable character (Enter, Escape,
// Tab, arrows) always go on, so the dialog's own keys keep working.
class FiltroTeclas : public QObject {
public:
    FiltroTeclas(QObject* parent, std::function<bool(QChar)> pasa)
        : QObject(parent), m_pasa(std::move(pasa)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const QString texto = static_cast<QKeyEvent*>(event)->text();
            if (!texto.isEmpty() && (texto.at(0).isPrint() || texto.at(0) == u'\b'))
                return !m_pasa(texto.at(0));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool(QChar)> m_pasa;
};

// Shows `unidad` (one of the items) in the editable unit box.
void eligeUnidad(QComboBox* combo, const QString& unidad) {
    combo->setCurrentIndex(combo->findText(unidad));
    combo->setEditText(unidad);
}

void ponFondo(QWidget* w, QPalette::ColorRole rol) {
    QPalette paleta = w->palette();
    paleta.setColor(QPalette::Base, QApplication::palette().color(rol));
    w->setPalette(paleta);
}

}  // namespace

TForm2::TForm2(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Configuración"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* principal = new QVBoxLayout(this);

    m_groupBox1 = new QGroupBox(QStringLiteral("Sincronización con Varo"), this);
    m_groupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* grupo = new QVBoxLayout(m_groupBox1);
    m_radioButton1 = new QRadioButton(QStringLiteral("Manual"), m_groupBox1);
    m_radioButton1->setObjectName(QStringLiteral("RadioButton1"));
    m_radioButton3 = new QRadioButton(QStringLiteral("Automático"), m_groupBox1);
    m_radioButton3->setObjectName(QStringLiteral("RadioButton3"));
    grupo->addWidget(m_radioButton1);
    grupo->addWidget(m_radioButton3);

    auto* intervalo = new QHBoxLayout;
    m_label1 = new QLabel(QStringLiteral("Cada"), m_groupBox1);
    m_label1->setObjectName(QStringLiteral("Label1"));
    auto* upDown = new UpDownConCaja(m_groupBox1);
    m_upDown1 = upDown;
    m_upDown1->setObjectName(QStringLiteral("UpDown1"));
    m_upDown1->setRange(1, 99);
    m_upDown1->setWrapping(false);
    m_upDown1->setValue(30);
    m_edit1 = upDown->caja();
    m_edit1->setObjectName(QStringLiteral("Edit1"));
    m_edit1->setMaxLength(2);
    m_label1->setBuddy(m_upDown1);
    m_comboBox1 = new QComboBox(m_groupBox1);
    m_comboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // Editable, as a drop-down with its own text: a unit stored in another spelling
    // is shown as it stands, the way the timer reads it.
    m_comboBox1->setEditable(true);
    m_comboBox1->setInsertPolicy(QComboBox::NoInsert);
    m_comboBox1->addItems({kMinutos, kHoras});
    m_comboBox1->setCurrentIndex(0);
    intervalo->addWidget(m_label1);
    intervalo->addWidget(m_upDown1);
    intervalo->addWidget(m_comboBox1, 1);
    grupo->addLayout(intervalo);
    principal->addWidget(m_groupBox1);

    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    m_btnAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    m_btnAceptar->setDefault(true);
    m_btnCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    botones->addWidget(m_btnAceptar);
    botones->addWidget(m_btnCancelar);
    principal->addLayout(botones);
    setFixedSize(sizeHint());

    m_iniOut1 = new TIniOut(this);
    m_iniOut1->setObjectName(QStringLiteral("IniOut1"));
    m_iniOut1->Items = {
        QStringLiteral("RadioButton3;Checked;False;TRAY_Mercalo_Varo;Auto;1;0;0"),
        QStringLiteral("RadioButton1;Checked;True;TRAY_Mercalo_Varo;Manual;1;0"),
        QStringLiteral("UpDown1;Position;0;TRAY_Mercalo_Varo;Intervalo;1;0"),
        QStringLiteral("ComboBox1;Text;Minutos;TRAY_Mercalo_Varo;PatronTiempo;1;0"),
    };

    // Checked by a click or by the settings: both go through `toggled`.
    connect(m_radioButton3, &QRadioButton::toggled, this, [this](bool marcado) {
        if (marcado)
            RadioButton3Click();
    });
    connect(m_radioButton1, &QRadioButton::toggled, this, [this](bool marcado) {
        if (marcado)
            RadioButton1Click();
    });
    // The spin box and the combo box hand their keys to their line edits directly,
    // past the line edits' filters: both are watched.
    auto* filtroNumero =
        new FiltroTeclas(this, [this](QChar tecla) { return Edit1KeyPress(tecla); });
    m_upDown1->installEventFilter(filtroNumero);
    m_edit1->installEventFilter(filtroNumero);
    auto* filtroUnidad = new FiltroTeclas(this, [this](QChar tecla) {
        ComboBox1KeyPress(tecla);
        return false;
    });
    m_comboBox1->installEventFilter(filtroUnidad);
    m_comboBox1->lineEdit()->installEventFilter(filtroUnidad);
    // Only the user's changes: the text loaded from the file stays as stored.
    connect(m_comboBox1->lineEdit(), &QLineEdit::textEdited, this, [this] { ComboBox1Change(); });
    connect(m_btnAceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_btnCancelar, &QPushButton::clicked, this, &QDialog::reject);

    m_radioButton1->setChecked(true);
    habilitaIntervalo(false);
}

void TForm2::RadioButton3Click() {
    habilitaIntervalo(true);
}

void TForm2::RadioButton1Click() {
    habilitaIntervalo(false);
}

bool TForm2::Edit1KeyPress(QChar key) {
    return key.isDigit() || key == u'\b';
}

void TForm2::ComboBox1KeyPress(QChar key) {
    if (key == u'm' || key == u'M')
        eligeUnidad(m_comboBox1, kMinutos);
    else if (key == u'h' || key == u'H')
        eligeUnidad(m_comboBox1, kHoras);
}

void TForm2::ComboBox1Change() {
    const QString texto = m_comboBox1->currentText();
    if (texto != kMinutos && texto != kHoras)
        eligeUnidad(m_comboBox1, kMinutos);
}

void TForm2::habilitaIntervalo(bool habilitado) {
    for (QWidget* w : std::initializer_list<QWidget*>{m_label1, m_upDown1, m_comboBox1})
        w->setEnabled(habilitado);
    for (QWidget* w : std::initializer_list<QWidget*>{m_upDown1, m_comboBox1})
        ponFondo(w, habilitado ? QPalette::Base : QPalette::Button);
}

}  // namespace sa::erpsync
