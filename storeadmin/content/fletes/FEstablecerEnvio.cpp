/*
 * Wraps the freight frame in a modal dialog and prepares what the frame needs to run on the
 * current store. Ejecuta finds the store's row, tries to connect to the ERP, gathers tables,
 * folders and callbacks in an EntornoFletes and runs the dialog. The frame does the loading and
 * saving; the dialog only decides whether to close.
 */
#include "fletes/FEstablecerEnvio.h"

#include "consultaerp/CursorVaro.h"
#include "interfaz/Interfaz.h"
#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "posteo/DatosTienda.h"
#include "posteo/RegistrosVaro.h"
#include "principal/MPrincipal.h"
#include "tabledb/TableDb.h"
#include "ui/Help.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace sa::storeadmin {

namespace {

const QString kAncla = QStringLiteral("Tienda___Impuestos_y_Envios");

}  // namespace

TfrmEstablecerEnvio::TfrmEstablecerEnvio(EntornoFletes entorno, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmEstablecerEnvio"));
    setWindowTitle(QStringLiteral("Establecer tipo de envío"));
    auto* capa = new QVBoxLayout(this);
    // The frame takes over the environment, but the tables and cursor it points to stay owned by
    // the caller and must outlive the dialog.
    m_marco = new TfmeFletes(std::move(entorno), this);
    capa->addWidget(m_marco);
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    auto* aceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    aceptar->setObjectName(QStringLiteral("btnAceptar"));
    auto* cancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    auto* ayuda = new QPushButton(QStringLiteral("A&yuda"), this);
    for (QPushButton* b : {aceptar, cancelar, ayuda})
        botones->addWidget(b);
    capa->addLayout(botones);
    connect(aceptar, &QPushButton::clicked, this, [this] { Acepta(); });
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(ayuda, &QPushButton::clicked, this, [] { ui::showWindowHelp(kAyuda, kAncla); });
    m_marco->IniciarFletes();
}

// The dialog closes only when the frame reports a save; otherwise it stays open with what the user
// entered.
void TfrmEstablecerEnvio::Acepta() {
    if (m_marco->GuardarFletes())
        accept();
}

void TfrmEstablecerEnvio::keyPressEvent(QKeyEvent* evento) {
    if (evento->key() == Qt::Key_F1) {
        ui::showWindowHelp(kAyuda, kAncla);
        return;
    }
    QDialog::keyPressEvent(evento);
}

int TfrmEstablecerEnvio::Ejecuta(TdtmPrincipal& dtm, QWidget* parent) {
    try {
        tabledb::Database* tienda = dtm.BDStoreAdminTiendas();
        // Without an open store database or a row for the current store there is nothing to edit,
        // and the result is the same as a cancel.
        if (!tienda || !dtm.BuscaTienda(dtm.TiendaActual()))
            return QDialog::Rejected;
        tabledb::Table& tiendas = dtm.tblTienda();
        const TiendaVaro datos = LeeTiendaVaro(tiendas, dtm.TiendaActual());
        // Without the ERP the settings can still be edited; only the import is lost.
        TInterfaz* erp = nullptr;
        try {
            erp = &AseguraInterfaz(datos.empresa, datos.dirExeVaro, datos.dirBdVaro);
        } catch (const std::exception& e) {
            ui::showError(ui::boxText(e));
        }
        // Declared before the dialog so that it is destroyed after it: the environment holds only
        // a plain pointer to this cursor. It stays empty when the ERP could not be reached.
        std::unique_ptr<CursorInterfaz> cursor;
        EntornoFletes entorno;
        entorno.tienda = tienda;
        entorno.tiendas = &tiendas;
        if (erp) {
            cursor = std::make_unique<CursorInterfaz>(*erp);
            entorno.cursor = cursor.get();
            entorno.existencia = [erp](const std::string& clave, short almacen, double& e) {
                return erp->LeeExistenciaAlmacen(clave, almacen, &e);
            };
        }
        entorno.carpetaPrograma = dtm.CarpetaPrograma();
        entorno.carpetaTienda = dtm.DirTienda();
        // The data module posts its own store table, the same one given in `tiendas`, so the
        // argument is not used.
        entorno.grabaTienda = [&dtm](tabledb::Table&) { dtm.GrabaTienda(); };
        TfrmEstablecerEnvio dialogo(std::move(entorno), parent);
        return dialogo.exec();
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
        return QDialog::Rejected;
    }
}

}  // namespace sa::storeadmin
