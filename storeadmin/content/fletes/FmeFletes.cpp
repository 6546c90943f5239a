/*
 * Turns the store's freight settings into widgets and back, leaving the storage rules to
 * FletesData. The host must call IniciarFletes, with the TIENDAS table positioned on the store's
 * row, before GuardarFletes; otherwise the empty controls are what gets saved. Edits stay in the
 * controls until GuardarFletes collects them, but the detail button works on the store at once.
 * Exceptions from saving or from the detail end in an error box, so the host does not see them.
 */
#include "fletes/FmeFletes.h"

#include "consultaerp/Consulta.h"
#include "fletes/FDetalleServFlete.h"
#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "tabledb/TableDb.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace sa::storeadmin {

TfmeFletes::TfmeFletes(EntornoFletes entorno, QWidget* parent)
    : QWidget(parent), m_entorno(std::move(entorno)) {
    setObjectName(QStringLiteral("fmeFletes"));
    // Built from m_entorno because the parameter has already been moved from. `tienda` is
    // dereferenced here, so it must be set even though its default is null.
    m_datos =
        std::make_unique<FletesData>(*m_entorno.tienda, m_entorno.cursor, m_entorno.existencia,
                                     m_entorno.carpetaPrograma, m_entorno.carpetaTienda);
    auto* capa = new QVBoxLayout(this);
    m_cobrar = new QCheckBox(QStringLiteral("Cobrar &Flete"), this);
    m_cobrar->setObjectName(QStringLiteral("chkCobrarFlete"));
    capa->addWidget(m_cobrar);
    m_lblProducto = new QLabel(
        QStringLiteral("&Servicio o producto usado como partida de envío o flete en los pedidos:"),
        this);
    capa->addWidget(m_lblProducto);
    auto* fila = new QHBoxLayout;
    m_producto = new TConsulta(this);
    m_producto->setObjectName(QStringLiteral("edtFlete"));
    m_producto->PonArchivo(QStringLiteral("PRODUCTOS"));
    m_producto->setMaxLength(16);
    m_producto->setToolTip(QStringLiteral("F2 - Catálogo de productos"));
    m_lblProducto->setBuddy(m_producto);
    fila->addWidget(m_producto, 1);
    m_detalle = new QPushButton(QStringLiteral("&Detalle..."), this);
    m_detalle->setObjectName(QStringLiteral("btnDetalle"));
    fila->addWidget(m_detalle);
    capa->addLayout(fila);
    m_zonas =
        new QCheckBox(QStringLiteral("&Mostrar zonas geográficas en la tienda virtual."), this);
    m_zonas->setObjectName(QStringLiteral("chkUsarZonas"));
    capa->addWidget(m_zonas);
    capa->addWidget(new QLabel(
        QStringLiteral("Active esta opción para que las Zonas e Impuestos configurados se \n"
                       "visualicen y apliquen en la tienda virtual."),
        this));
    auto* nota =
        new QLabel(QStringLiteral("El flete se cobra según los tipos de envío definidos en "
                                  "\"Envíos e Impuestos\"."),
                   this);
    nota->setWordWrap(true);
    capa->addWidget(nota);
    capa->addStretch();

    // Connected last, since aplicaCobro touches the label, the lookup and the button, which must
    // all exist by then.
    connect(m_cobrar, &QCheckBox::toggled, this, [this] { aplicaCobro(); });
    connect(m_producto, &QLineEdit::textChanged, this, [this] { aplicaCobro(); });
    connect(m_detalle, &QPushButton::clicked, this, [this] { btnDetalleClick(); });
}

TfmeFletes::~TfmeFletes() = default;

void TfmeFletes::aplicaCobro() {
    const bool cobra = m_cobrar->isChecked();
    m_lblProducto->setEnabled(cobra);
    m_producto->setEnabled(cobra);
    // A key of blanks counts as empty, so there is no detail to ask for.
    m_detalle->setEnabled(cobra && !m_producto->text().trimmed().isEmpty());
}

void TfmeFletes::IniciarFletes() {
    // Stays 0 when the warehouse cannot be read.
    short almacen = 0;
    try {
        almacen = m_datos->Almacen();
    } catch (const std::exception&) {
        // Without CONFIGURACION the lookup lists every product.
    }
    if (m_entorno.cursor) {
        m_producto->PonTblDatos2(m_entorno.cursor);
        m_producto->SetAlmacen(almacen);
    }
    const AjustesFletes a = FletesData::Lee(*m_entorno.tiendas);
    m_producto->setText(a.clave);
    m_zonas->setChecked(a.usarZonas);
    m_cobrar->setChecked(a.cobrar);
    // Qt emits toggled and textChanged only on a real change. A store with no key and no charge
    // changes neither control, so without this call the lookup would stay enabled beside an
    // unticked box.
    aplicaCobro();
}

bool TfmeFletes::GuardarFletes() {
    try {
        AjustesFletes a;
        a.clave = m_producto->text();
        a.cobrar = m_cobrar->isChecked();
        a.usarZonas = m_zonas->isChecked();
        // False covers two cases the host cannot tell apart: freight charged without a product,
        // where Guarda has shown its box, and the exception reported below.
        return m_datos->Guarda(a, *m_entorno.tiendas, m_entorno.grabaTienda);
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
        return false;
    }
}

void TfmeFletes::btnDetalleClick() {
    try {
        const QString clave = m_producto->text().trimmed();
        // The import commits its own transaction, so the product stays in the store even if the
        // window is then cancelled.
        if (!m_datos->ImportaProducto(clave)) {
            ui::showWarning(QStringLiteral("Advertencia: Clave de registro inválida."));
            return;
        }
        // Read from the row as it stands now, so a change of currency in the host shows once it
        // has reached that row.
        const QString moneda = m_entorno.tiendas->field(QStringLiteral("CVE_MONEDA")).asString();
        const auto detalle = m_datos->Detalle(clave, moneda);
        if (!detalle) {
            ui::showWarning(QStringLiteral("Advertencia: Clave de registro inválida."));
            return;
        }
        TfrmDetalleServFlete ventana(*detalle, this);
        const int r = EjecutaDetalle ? EjecutaDetalle(ventana) : ventana.exec();
        // The price goes to the key read before the window opened, trimmed, and any other result
        // writes nothing.
        if (r == QDialog::Accepted)
            m_datos->GuardaPrecio(clave, ventana.Precio());
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
    }
}

}  // namespace sa::storeadmin
