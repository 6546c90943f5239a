/*
 * Wraps the shipment-type editor frame in a dialog and lets Aceptar close it only after the name
 * and the formulas have been checked. The window title doubles as the mode, so a caller that adds
 * a type calls ComoNuevo before showing the dialog. Showing it makes the frame load its values;
 * Aceptar then reads name and zone back from the frame, runs the checks in order and accepts.
 */
#include "zonas/FDetalleEnvio.h"

#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "settings/TiendaIni.h"
#include "ui/Help.h"
#include "zonas/FmeFletesInfo.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace sa::storeadmin {

namespace {
const QString kDetalle = QStringLiteral("Detalle de envío");
const QString kNuevo = QStringLiteral("Nuevo envío");
}  // namespace

TfrmDetalleEnvio::TfrmDetalleEnvio(tabledb::Database& tienda, tabledb::Database& registro,
                                   int numTienda, const QString& storeFolder, QWidget* parent)
    : QDialog(parent), m_storeFolder(storeFolder) {
    setObjectName(QStringLiteral("frmDetalleEnvio"));
    setWindowTitle(kDetalle);
    m_marco = new TfmeFletesInfo(tienda, registro, numTienda, storeFolder, this);
    auto* botones = new QDialogButtonBox(this);
    // ActionRole keeps the button box from emitting accepted, so this button closes the dialog
    // only through Aceptar and its checks.
    auto* aceptar = botones->addButton(QStringLiteral("&Aceptar"), QDialogButtonBox::ActionRole);
    aceptar->setObjectName(QStringLiteral("btnAceptar"));
    aceptar->setDefault(true);
    auto* cancelar = botones->addButton(QStringLiteral("&Cancelar"), QDialogButtonBox::RejectRole);
    cancelar->setObjectName(QStringLiteral("btnCancelar"));
    auto* ayuda = botones->addButton(QStringLiteral("A&yuda"), QDialogButtonBox::HelpRole);
    ayuda->setObjectName(QStringLiteral("btnAyuda"));
    connect(aceptar, &QPushButton::clicked, this, &TfrmDetalleEnvio::Aceptar);
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ayuda, &QPushButton::clicked, this, [this] { ui::MuestraAyuda(ContextoAyuda()); });
    auto* capa = new QVBoxLayout(this);
    capa->addWidget(m_marco, 1);
    capa->addWidget(botones);
    resize(560, 380);
}

void TfrmDetalleEnvio::ComoNuevo() {
    setWindowTitle(kNuevo);
}

// The mode lives in the title alone: text other than kDetalle counts as new, so setting another
// title changes which checks Aceptar runs.
bool TfrmDetalleEnvio::EsNuevo() const {
    return windowTitle() != kDetalle;
}

int TfrmDetalleEnvio::ContextoAyuda() const {
    return windowTitle() == kNuevo ? kAyudaNuevo : kAyudaDetalle;
}

void TfrmDetalleEnvio::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for instance when the window is restored;
    // the frame is loaded only when the program itself shows the dialog.
    if (event->spontaneous())
        return;
    m_marco->CargaVariables();
    m_marco->CajaNombre()->setFocus();
}

void TfrmDetalleEnvio::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        ui::showWindowHelp(ContextoAyuda());
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmDetalleEnvio::Aceptar() {
    const QString nombre = m_marco->Nombre().trimmed();
    if (nombre.isEmpty()) {
        ui::showInformation(
            QStringLiteral("Por favor introduzca un nombre para el nuevo tipo de envío."));
        m_marco->CajaNombre()->setFocus();
        return;
    }
    try {
        // Only a new type is checked against existing names; an edited one may keep its own, which
        // the zone already has.
        if (EsNuevo()) {
            const QString zona = m_marco->Zona();
            if (m_marco->ExisteEnZona(zona, nombre)) {
                ui::showInformation(
                    QStringLiteral("Ya existe un envío con este nombre dentro de esta zona."));
                m_marco->CajaNombre()->setFocus();
                return;
            }
            // Asked after the zone's own check, so the question comes up only when the name is
            // free in this zone. Any answer but OK returns to the editor.
            if (m_marco->ExisteArriba(zona, nombre)) {
                ui::MessageRequest pregunta;
                pregunta.kind = ui::MessageKind::Question;
                pregunta.caption = ui::captions::Question;
                pregunta.text = QStringLiteral(
                    "Se dispone a reemplazar un envío ya existente en un nivel superior,\r\n"
                    "éste solo tendra efecto dentro de la zona actual, desea continuar? ");
                pregunta.buttons = ui::buttons::OkCancel;
                pregunta.helpContext = ContextoAyuda();
                if (ui::showMessage(pregunta) != ui::Answer::Ok)
                    return;
            }
        }
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
        return;
    }
    // Comes after the name checks and before the name is stored, so a refused formula adds nothing
    // to the suggestions.
    if (!m_marco->ChecaFormulas())
        return;
    try {
        TiendaIni(m_storeFolder).AgregaNombreEnvio(nombre);
    } catch (const std::exception& e) {
        // The suggestions are a convenience: the shipment type is saved all the same.
        ui::showError(ui::boxText(e));
    }
    accept();
}

}  // namespace sa::storeadmin
