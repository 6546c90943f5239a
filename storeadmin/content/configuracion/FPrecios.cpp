/*
 * Lets the user choose the price list that feeds the store and whether prices are published with
 * taxes. The constructor loads both settings and remembers their starting values. Acepta()
 * compares against them, writes the store row first and Tienda.ini second, and leaves in
 * m_cambiados the answer that the caller reads once the dialog has been accepted.
 */
#include "configuracion/FPrecios.h"

#include "configuracion/ControlesConfiguracion.h"
#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "settings/TiendaIni.h"
#include "tabledb/TableDb.h"
#include "ui/Help.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace sa::storeadmin {

// The position is the stored value: the constructor uses the number in Tienda.ini as the combo's
// index, and Acepta() casts the index back to PrecioStoreAdmin. Index 3 is "Precio Lista 4";
// reordering the texts would change the meaning of settings already saved.
const QStringList& TfrmPrecios::Precios() {
    static const QStringList precios = {
        QStringLiteral("Precio público"), QStringLiteral("Precio Lista 2"),
        QStringLiteral("Precio Lista 3"), QStringLiteral("Precio Lista 4"),
        QStringLiteral("Precio Mínimo")};
    return precios;
}

TfrmPrecios::TfrmPrecios(tabledb::Table& tiendas, QString carpetaTienda,
                         std::function<void(tabledb::Table&)> grabaTienda, QWidget* parent)
    : QDialog(parent),
      m_tiendas(tiendas),
      m_carpetaTienda(std::move(carpetaTienda)),
      m_grabaTienda(std::move(grabaTienda)) {
    setObjectName(QStringLiteral("frmPrecios"));
    setWindowTitle(QStringLiteral("Precios"));
    auto* capa = new QVBoxLayout(this);
    auto* grupo = new QGroupBox(QStringLiteral("Precio Mercalo-Comercio electrónico "), this);
    auto* capaGrupo = new QVBoxLayout(grupo);
    m_nota = new QLabel(
        QStringLiteral("IMPORTANTE: Si en la versión 1.0 utilizaba un factor o fórmula para "
                       "calcular los precios de sus productos (mantenimiento automático), después "
                       "de traducir su tienda los precios no considerarán el monto calculado por "
                       "dicho factor/fórmula."),
        grupo);
    m_nota->setWordWrap(true);
    capaGrupo->addWidget(m_nota);
    auto* fila = new QHBoxLayout;
    auto* etiqueta = new QLabel(QStringLiteral("&Tomar de Varo"), grupo);
    m_lista = new QComboBox(grupo);
    m_lista->setObjectName(QStringLiteral("cmbPrecios"));
    m_lista->addItems(Precios());
    etiqueta->setBuddy(m_lista);
    etiqueta->setMinimumWidth(etiqueta->sizeHint().width() + 8);
    fila->addWidget(etiqueta);
    fila->addWidget(m_lista, 1);
    capaGrupo->addLayout(fila);
    m_conIva = new QCheckBox(
        QStringLiteral("&Publicar los precios de los productos con impuestos incluidos."), grupo);
    m_conIva->setObjectName(QStringLiteral("chkPreConIva"));
    capaGrupo->addWidget(m_conIva);
    capa->addWidget(grupo);

    const controles::BotonesDialogo botones = controles::AgregaBotones(capa, this, [] {
        // Topic 150 also holds the price list; this dialog has its own section.
        ui::showWindowHelp(kAyuda, QStringLiteral("Precios"));
    });
    setMinimumWidth(480);
    // Acepta() closes the dialog itself when it succeeds, so the click has no result to look at.
    connect(botones.aceptar, &QPushButton::clicked, this, [this] { Acepta(); });
    connect(botones.cancelar, &QPushButton::clicked, this, &QDialog::reject);

    m_anterior = static_cast<int>(TiendaIni(m_carpetaTienda).Precio());
    m_lista->setCurrentIndex(m_anterior);
    m_conIvaAnterior = m_tiendas.field(QStringLiteral("PRE_CON_IVA")).asBoolean();
    m_conIva->setChecked(m_conIvaAnterior);
}

void TfrmPrecios::MuestraNota(bool muestra) {
    m_nota->setVisible(muestra);
}

void TfrmPrecios::Acepta() {
    try {
        const int elegido = m_lista->currentIndex();
        // The store row first: when it cannot be saved the price choice stays as it
        // was, so that the host, which hears of no change, has nothing to apply.
        if (m_conIva->isChecked() != m_conIvaAnterior) {
            // Reached only when the switch differs from its starting value, so an unchanged switch
            // never puts the row in edit. The callback of the host posts the row when there is
            // one; otherwise it is posted here.
            m_tiendas.edit();
            m_tiendas.setValue(QStringLiteral("PRE_CON_IVA"), m_conIva->isChecked());
            if (m_grabaTienda)
                m_grabaTienda(m_tiendas);
            else
                m_tiendas.post();
            m_tiendas.refresh();
        }
        TiendaIni ini(m_carpetaTienda);
        ini.SetPrecio(static_cast<PrecioStoreAdmin>(elegido));
        ini.SetActualizaPrecio(true);
        // False only when the public price (0) is chosen over itself: 0 after 0 is no change,
        // while 3 after 3 and 0 after 2 are. The tax switch does not count here.
        m_cambiados = elegido != 0 || elegido != m_anterior;
        accept();
    } catch (const std::exception& e) {
        // A failed post can leave the table in edit. The table belongs to the caller, so the
        // pending edit is dropped before the error is shown; accept() was not reached and the
        // dialog stays open.
        if (m_tiendas.state() == tabledb::TableState::Edit)
            m_tiendas.cancel();
        ui::showError(ui::boxText(e));
    }
}

}  // namespace sa::storeadmin
