/*
 * Runs a store's creation inside a modal dialog and shows its progress. The first showEvent queues
 * creaTienda, which calls the supplied function on the dialog's own thread and closes with its
 * result. While that function runs it reports through Avance, which must pump events itself
 * because the event loop is waiting for creaTienda to return.
 */
#include "asistente/FAvanceWTienda.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace sa::storeadmin {

namespace {

struct PasoCreacion {
    const char* texto;
    int posicion;
};
// The array index is the step number minus one, so reordering or inserting entries changes what
// each reported step shows. Steps 11 and 12 both stand at 100.
constexpr PasoCreacion kPasos[] = {
    {"Definición de parámetros...", 10},
    {"Estructurando directorios...", 20},
    {"Inicializando catálogo...", 25},
    {"Estableciendo formas de pago...", 40},
    {"Parámetros para la Sincronización con Varo...", 50},
    {"Parámetros para manejo de envíos...", 60},
    {"Importando líneas...", 70},
    {"Importando monedas...", 80},
    {"Importando conceptos de cuentas por cobrar...", 90},
    {"Estableciendo plantilla según estilo definido...", 95},
    {"Estableciendo textos de Quiénes somos...", 100},
    {"Tienda creada", 100},
};

}  // namespace

TfrmAvanceWTienda::TfrmAvanceWTienda(std::function<bool()> crea, QWidget* parent)
    : QDialog(parent), m_crea(std::move(crea)) {
    setObjectName(QStringLiteral("frmAvanceWTienda"));
    setWindowTitle(QStringLiteral("Creando tienda virtual localmente"));
    setModal(true);
    auto* capa = new QVBoxLayout(this);
    m_informacion = new QLabel(QStringLiteral("Creación de la tienda...  "), this);
    m_informacion->setObjectName(QStringLiteral("lblInformacion"));
    m_barra = new QProgressBar(this);
    m_barra->setObjectName(QStringLiteral("PbarCompleto"));
    m_barra->setRange(0, 100);
    m_barra->setValue(1);
    m_aceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    m_aceptar->setObjectName(QStringLiteral("btnAceptar"));
    m_aceptar->hide();
    connect(m_aceptar, &QPushButton::clicked, this, &QDialog::reject);
    capa->addWidget(m_informacion);
    capa->addWidget(m_barra);
    capa->addWidget(m_aceptar);
    setFixedWidth(360);
}

void TfrmAvanceWTienda::showEvent(QShowEvent* evento) {
    QDialog::showEvent(evento);
    // A dialog can receive showEvent again after being hidden; the flag keeps the creation from
    // starting twice.
    if (m_iniciada)
        return;
    m_iniciada = true;
    // Posted, so the dialog is painted before the creation takes the thread.
    QTimer::singleShot(0, this, [this] { creaTienda(); });
}

void TfrmAvanceWTienda::creaTienda() {
    // An empty function counts as a failed creation; calling it would throw
    // std::bad_function_call.
    const bool creada = m_crea && m_crea();
    done(creada ? QDialog::Accepted : QDialog::Rejected);
}

void TfrmAvanceWTienda::Avance(int paso) {
    // Step 3 reads kPasos[2] and moves the bar to 25. Numbers outside the table skip the lookup
    // but still let events run below.
    if (paso >= 1 && paso <= static_cast<int>(std::size(kPasos))) {
        m_informacion->setText(QString::fromUtf8(kPasos[paso - 1].texto));
        m_barra->setValue(kPasos[paso - 1].posicion);
    }
    QCoreApplication::processEvents();
    if (paso == 100)
        QCoreApplication::processEvents();
}

QString TfrmAvanceWTienda::Texto() const {
    return m_informacion->text();
}

int TfrmAvanceWTienda::Posicion() const {
    return m_barra->value();
}

}  // namespace sa::storeadmin
