/*
 * Builds and runs the settings dialog. Showing it loads the stored settings into the controls;
 * "&Aceptar" corrects them, reads them back with Ajustes, stores them, closes and hands the same
 * values to the owner, while cancelling stores nothing. Ticks also travel through the toggled
 * signals, so setting a box from code can change other controls. Work that belongs to the owner,
 * such as deleting logs or changing the password, goes through the callbacks in m_dueno; each may
 * be empty and is tested before its call.
 */
#include "transmisor/TfrmConfigurar.h"

#include "messages/MessageService.h"
#include "ui/Help.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace sa::websync {

namespace {

// An edit with its up-down control: any whole number can be typed (the dialog checks
// the range when it accepts, with its own messages), while the arrows stay within the
// range the setting allows.
class EditConFlechas : public QSpinBox {
public:
    EditConFlechas(int minimo, int maximo, QWidget* parent)
        : QSpinBox(parent), m_minimo(minimo), m_maximo(maximo) {
        // ponTexto reads this wide range too, through minimum() and maximum().
        setRange(0, 999999);
        setValue(minimo);
        setAccelerated(true);
    }

    // Takes in the typed text, then steps and clamps to the setting's limits, not to Qt's range.
    // With limits 30 and 3600, a typed 5 stepped up gives 6, clamped to 30; a typed 5000 stepped
    // down gives 4999, clamped to 3600.
    void stepBy(int pasos) override {
        interpretText();
        setValue(std::clamp(value() + pasos * singleStep(), m_minimo, m_maximo));
        selectAll();
    }

protected:
    // Qt's own answer would follow the wide range. Here a value below the minimum can only go up
    // and one above the maximum only down, back towards the allowed range.
    StepEnabled stepEnabled() const override {
        StepEnabled e = StepNone;
        if (!isEnabled() || isReadOnly())
            return e;
        if (value() < m_maximo)
            e |= StepUpEnabled;
        if (value() > m_minimo)
            e |= StepDownEnabled;
        return e;
    }

private:
    int m_minimo;
    int m_maximo;
};

// The number an edit holds; nothing when it is empty.
std::optional<int> numero(QSpinBox* caja) {
    // Tested before interpretText, which would put the last valid value back into a blank edit and
    // hide that it was empty.
    if (caja->text().trimmed().isEmpty())
        return std::nullopt;
    caja->interpretText();
    return caja->value();
}

}  // namespace

// No setting is read here. The states given to the controls are what the first FormActivate stores
// when no key exists: progress shown, watching and transmitting off, both edits at their minimum,
// unit "pedidos".
TfrmConfigurar::TfrmConfigurar(Dueno dueno, QWidget* parent)
    : QDialog(parent), m_dueno(std::move(dueno)) {
    setWindowTitle(QStringLiteral("Configuración"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setObjectName(QStringLiteral("frmConfigurar"));
    auto* principal = new QVBoxLayout(this);
    auto* paginas = new QTabWidget(this);

    // "Transmisión".
    auto* transmision = new QWidget(paginas);
    auto* rejilla = new QGridLayout(transmision);
    m_chkAvance = new QCheckBox(QStringLiteral("Mostrar Avance"), transmision);
    m_chkAvance->setObjectName(QStringLiteral("chkAvance"));
    m_chkAvance->setChecked(true);
    m_chkMonitorear =
        new QCheckBox(QStringLiteral("Monitorear pedidos en el web cada "), transmision);
    m_chkMonitorear->setObjectName(QStringLiteral("chkMonitorear"));
    m_txtSegundos = new EditConFlechas(kSegundosMinimo, kSegundosMaximo, transmision);
    m_txtSegundos->setObjectName(QStringLiteral("txtSegundos"));
    // Matches its unticked box: toggled fires only on a change, so no handler would disable the
    // edit at the start.
    m_txtSegundos->setEnabled(false);
    m_chkTransmitir = new QCheckBox(QStringLiteral("Transmitir al acumularse"), transmision);
    m_chkTransmitir->setObjectName(QStringLiteral("chkTransmitir"));
    m_txtUnidades = new EditConFlechas(kUnidadesMinimo, kUnidadesMaximo, transmision);
    m_txtUnidades->setObjectName(QStringLiteral("txtUnidades"));
    m_txtUnidades->setEnabled(false);
    m_cmbTipo = new QComboBox(transmision);
    m_cmbTipo->setObjectName(QStringLiteral("cmbTipo"));
    // The order is part of the stored format: FormActivate uses the stored number as an index, and
    // Ajustes reads position 1 as Moneda.
    m_cmbTipo->addItems({QStringLiteral("pedidos"), QStringLiteral("moneda")});
    m_cmbTipo->setEnabled(false);
    m_chkRecordarContrasena =
        new QCheckBox(QStringLiteral("Recordar siempre la contraseña al transmitir"), transmision);
    m_chkRecordarContrasena->setObjectName(QStringLiteral("chkRecordarContrasena"));
    rejilla->addWidget(m_chkAvance, 0, 0, 1, 4);
    rejilla->addWidget(m_chkMonitorear, 1, 0);
    rejilla->addWidget(m_txtSegundos, 1, 1);
    rejilla->addWidget(new QLabel(QStringLiteral("segundos"), transmision), 1, 2, 1, 2);
    rejilla->addWidget(m_chkTransmitir, 2, 0);
    rejilla->addWidget(m_txtUnidades, 2, 1);
    rejilla->addWidget(new QLabel(QStringLiteral("en unidades de"), transmision), 2, 2);
    rejilla->addWidget(m_cmbTipo, 2, 3);
    rejilla->addWidget(m_chkRecordarContrasena, 3, 0, 1, 4);
    rejilla->setRowStretch(4, 1);
    paginas->addTab(transmision, QStringLiteral("Transmisión"));

    // "Registro de Transmisión".
    auto* registro = new QWidget(paginas);
    auto* registroLayout = new QVBoxLayout(registro);
    auto* textoRegistro = new QLabel(
        QStringLiteral("WebSync guarda cada día un registro con los pasos y los mensajes de "
                       "las transmisiones de la tienda abierta. Elimine los registros para "
                       "liberar espacio; el registro del día vuelve a crearse en la próxima "
                       "transmisión."),
        registro);
    textoRegistro->setWordWrap(true);
    m_speedButton1 = new QPushButton(QStringLiteral("&Eliminar"), registro);
    m_speedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    // Not auto-default, so that focusing this button does not take the default role from
    // "&Aceptar".
    m_speedButton1->setAutoDefault(false);
    registroLayout->addWidget(textoRegistro);
    registroLayout->addWidget(m_speedButton1, 0, Qt::AlignLeft);
    registroLayout->addStretch(1);
    paginas->addTab(registro, QStringLiteral("Registro de Transmisión"));

    // "Cambio de contraseña".
    auto* cambio = new QWidget(paginas);
    auto* cambioLayout = new QVBoxLayout(cambio);
    auto* textoCambio = new QLabel(
        QStringLiteral("La contraseña de transmisión protege su tienda virtual en Tradevo: "
                       "se pide al transmitir y solo quien la conoce puede publicar o recibir "
                       "la información de la tienda. Cámbiela aquí."),
        cambio);
    textoCambio->setWordWrap(true);
    m_speedButton2 = new QPushButton(QStringLiteral("C&ontraseña"), cambio);
    m_speedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    m_speedButton2->setAutoDefault(false);
    cambioLayout->addWidget(textoCambio);
    cambioLayout->addWidget(m_speedButton2, 0, Qt::AlignLeft);
    cambioLayout->addStretch(1);
    paginas->addTab(cambio, QStringLiteral("Cambio de contraseña"));
    principal->addWidget(paginas, 1);

    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    m_cmdAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    m_cmdAceptar->setObjectName(QStringLiteral("cmdAceptar"));
    m_cmdAceptar->setDefault(true);
    m_cmdCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    m_cmdCancelar->setObjectName(QStringLiteral("cmdCancelar"));
    m_cmdCancelar->setAutoDefault(false);
    botones->addWidget(m_cmdAceptar);
    botones->addWidget(m_cmdCancelar);
    principal->addLayout(botones);

    // A box changed from code runs its handler too, and only when its state changes.
    connect(m_chkMonitorear, &QCheckBox::toggled, this, [this] { chkMonitorearClick(); });
    connect(m_chkTransmitir, &QCheckBox::toggled, this, [this] { chkTransmitirClick(); });
    connect(m_cmdAceptar, &QPushButton::clicked, this, [this] { cmdAceptarClick(); });
    connect(m_cmdCancelar, &QPushButton::clicked, this, [this] { cmdCancelarClick(); });
    connect(m_speedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(m_speedButton2, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });
}

TfrmConfigurar::~TfrmConfigurar() = default;

void TfrmConfigurar::escribeLog(const QString& texto) {
    if (m_dueno.escribeLog)
        m_dueno.escribeLog(texto);
}

// The limits here are the spin box's 0 to 999999, so a stored "5" is shown as it is and left for
// cmdAceptarClick to raise; "abc", "-1" or an empty text clears the edit.
void TfrmConfigurar::ponTexto(QSpinBox* caja, const QString& texto) {
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    if (ok && n >= caja->minimum() && n <= caja->maximum())
        caja->setValue(n);
    else
        caja->clear();  // read as empty: "&Aceptar" puts the minimum in
}

AjustesWebSync TfrmConfigurar::Ajustes() const {
    AjustesWebSync a;
    a.monitorea = m_chkMonitorear->isChecked();
    a.mostrarAvance = m_chkAvance->isChecked();
    // Read as text, so an empty edit gives an empty string. A value whose box is unticked may lie
    // outside the limits, since cmdAceptarClick checks only those in use.
    a.segundos = m_txtSegundos->text().trimmed();
    a.unidades = m_txtUnidades->text().trimmed();
    a.transmitir = m_chkTransmitir->isChecked();
    a.tipo = m_cmbTipo->currentIndex() == 1 ? TipoUnidad::Moneda : TipoUnidad::Pedidos;
    return a;
}

void TfrmConfigurar::showEvent(QShowEvent* event) {
    FormActivate();
    QDialog::showEvent(event);
}

// Loads the key, or creates it from the controls when it does not exist. A missing flag or unit
// type leaves its control as it was, and the whole set is then written back to fill the gap. An
// exception is logged and ends the loading, so the dialog still opens.
void TfrmConfigurar::FormActivate() {
    using namespace ConfiguracionWebSync;
    // 1.
    m_cmbTipo->setCurrentIndex(0);
    m_recordarLeido = true;
    try {
        if (ExisteLlave()) {
            // 2.
            ponTexto(m_txtSegundos, LeeTexto("segundos"));
            ponTexto(m_txtUnidades, LeeTexto("unidades"));
            const std::optional<bool> monitorea = LeeBool("monitorea_pedidos");
            const std::optional<bool> transmitir = LeeBool("transmitir_cada");
            const std::optional<int> tipo = LeeEntero("tipo_unidad");
            const std::optional<bool> avance = LeeBool("mostrar_avance");
            // Restored before the transmit box: unticking this one runs chkMonitorearClick, which
            // would clear a stored tick set earlier.
            if (monitorea)
                m_chkMonitorear->setChecked(*monitorea);
            if (transmitir)
                m_chkTransmitir->setChecked(*transmitir);
            // With two entries only 0 and 1 pass; a stored 2 leaves the first entry chosen and,
            // being present, does not cause the rewrite below.
            if (tipo && *tipo >= 0 && *tipo < m_cmbTipo->count())
                m_cmbTipo->setCurrentIndex(*tipo);
            if (avance)
                m_chkAvance->setChecked(*avance);
            // No value leaves the box alone and clears m_recordarLeido, so accepting does not
            // overwrite the stored choice. An empty text or one starting with a capital F unticks
            // it; another, such as "True", ticks it. Without a callback the text counts as empty.
            const std::optional<QString> recordar = m_dueno.recordarContrasena
                                                        ? m_dueno.recordarContrasena()
                                                        : std::optional<QString>(QString());
            m_recordarLeido = recordar.has_value();
            if (recordar)
                m_chkRecordarContrasena->setChecked(!recordar->isEmpty() &&
                                                    !recordar->startsWith(u'F'));
            // A value missing or of another type: the key takes the controls' states.
            if (!monitorea || !transmitir || !tipo || !avance)
                GrabaAjustes(Ajustes());
        } else {
            // 3.
            GrabaAjustes(Ajustes());
        }
    } catch (const std::exception& e) {
        // 4.
        escribeLog(kTextoLlaveRegistro + QString::fromUtf8(e.what()));
    }
}

// Unticking carries on: clearing m_chkTransmitir fires chkTransmitirClick, which disables the
// units and their type. Transmitting ticked without watching is settled only in cmdAceptarClick.
void TfrmConfigurar::chkMonitorearClick() {
    const bool marcado = m_chkMonitorear->isChecked();
    m_txtSegundos->setEnabled(marcado);
    if (!marcado)
        m_chkTransmitir->setChecked(false);
}

void TfrmConfigurar::chkTransmitirClick() {
    const bool marcado = m_chkTransmitir->isChecked();
    m_txtUnidades->setEnabled(marcado);
    m_cmbTipo->setEnabled(marcado);
}

// A value out of range does not keep the dialog open: it is replaced by the nearest limit, a
// message says so and accepting goes on. An empty edit takes the minimum.
void TfrmConfigurar::cmdAceptarClick() {
    // 1. The threshold, when WebSync is to transmit by itself (which needs watching).
    if (m_chkTransmitir->isChecked()) {
        // Done before step 2, so that the interval is checked as well.
        m_chkMonitorear->setChecked(true);
        const std::optional<int> unidades = numero(m_txtUnidades);
        if (!unidades || *unidades < kUnidadesMinimo) {
            m_txtUnidades->setValue(kUnidadesMinimo);
            // The type falls back to orders together with the number, as the message speaks of 1
            // order; above the maximum the chosen type stays.
            m_cmbTipo->setCurrentIndex(static_cast<int>(TipoUnidad::Pedidos));
            sa::ui::showInformation(QStringLiteral("La unidad mínima es de 1 pedido"));
        } else if (*unidades > kUnidadesMaximo) {
            m_txtUnidades->setValue(kUnidadesMaximo);
            sa::ui::showInformation(QStringLiteral("La unidad máxima es de 3600"));
        }
    }
    // 2. The interval, when watching: it is checked also while a transmission runs,
    // since the settings are then applied when the run ends.
    if (m_chkMonitorear->isChecked()) {
        const std::optional<int> segundos = numero(m_txtSegundos);
        if (!segundos || *segundos < kSegundosMinimo) {
            m_txtSegundos->setValue(kSegundosMinimo);
            sa::ui::showInformation(QStringLiteral("El intervalo mínimo es de 30 segundos"));
        } else if (*segundos > kSegundosMaximo) {
            m_txtSegundos->setValue(kSegundosMaximo);
            sa::ui::showInformation(QStringLiteral("El intervalo máximo es de 3600 segundos"));
        }
    }
    // Taken after the corrections and used for storing and for aplica, so both get the same
    // values.
    const AjustesWebSync ajustes = Ajustes();
    // 3. Stored.
    try {
        ConfiguracionWebSync::GrabaAjustes(ajustes);
    } catch (const std::exception& e) {
        // A failed store is only logged; aplica below still receives the settings.
        escribeLog(kTextoLlaveRegistro + QString::fromUtf8(e.what()));
    }
    if (m_dueno.grabaRecordarContrasena && m_recordarLeido)
        m_dueno.grabaRecordarContrasena(m_chkRecordarContrasena->isChecked());
    // 4. Closed before the settings take effect: switching the monitor on polls at
    // once, and that poll may start a transmission.
    accept();
    if (m_dueno.aplica)
        m_dueno.aplica(ajustes);
}

// Names the base class because the override below leads back here: a plain reject() would recurse
// without end. The watch box then returns to the state the owner reports, and its handler may
// untick m_chkTransmitir too.
void TfrmConfigurar::cmdCancelarClick() {
    QDialog::reject();
    if (m_dueno.monitoreando)
        m_chkMonitorear->setChecked(m_dueno.monitoreando());
}

// Escape and the window's close button reach a QDialog through reject, so they take the same path
// as "&Cancelar".
void TfrmConfigurar::reject() {
    cmdCancelarClick();
}

// Without a callback the answer counts as all deleted. The memo is cleared only on that answer;
// otherwise it keeps its text.
void TfrmConfigurar::SpeedButton1Click() {
    const bool todos = m_dueno.borraRegistros ? m_dueno.borraRegistros() : true;
    if (todos) {
        if (m_dueno.limpiaMemo)
            m_dueno.limpiaMemo();
        sa::ui::showInformation(QStringLiteral("Archivos de registro de transmisión eliminados"));
    } else {
        sa::ui::showInformation(QStringLiteral("Algunos registros se encuentran en uso"));
    }
}

void TfrmConfigurar::SpeedButton2Click() {
    if (m_dueno.cambiaContrasena)
        m_dueno.cambiaContrasena();
}

// Keys other than F1 must go on to QDialog, which handles Escape and Enter.
void TfrmConfigurar::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        sa::ui::AbreAyuda(sa::ui::kMainHelpFile, kAyudaConfigurar);
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace sa::websync
