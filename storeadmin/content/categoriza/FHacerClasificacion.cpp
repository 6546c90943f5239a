/*
 * Takes one categorization from its settings to its result inside a modal dialog. Clasifica builds
 * the dialog and runs it; IniciarClasificacion reads the store's row, creates the settings frame
 * and hooks its two callbacks. Cancelling the frame rejects the dialog, while a finished run goes
 * to terminada, which saves what must be kept and then switches to the result page. The store
 * number kept at the start is what those later steps use to find the store again.
 */
#include "categoriza/FHacerClasificacion.h"

#include "catalogo/FMostrador.h"
#include "categoriza/FmeCategorizacion.h"
#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "principal/MPrincipal.h"
#include "tabledb/TableDb.h"
#include "ui/Help.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace sa::storeadmin {

TfrmHacerClasificacion::TfrmHacerClasificacion(TdtmPrincipal& dtm, QWidget* parent)
    : QDialog(parent), m_dtm(dtm) {
    setObjectName(QStringLiteral("frmHacerClasificacion"));
    setWindowTitle(QStringLiteral("Clasificación de inventario"));
    auto* capa = new QVBoxLayout(this);
    m_paginas = new QStackedWidget(this);
    capa->addWidget(m_paginas);
    resize(640, 480);
}

// insertWidget made the frame a child of the stack, yet the unique_ptr is what deletes it.
// Detaching it here leaves the unique_ptr as its sole owner before the widgets come down.
TfrmHacerClasificacion::~TfrmHacerClasificacion() {
    // The frame goes before the page that holds it.
    if (m_marco)
        m_marco->setParent(nullptr);
}

int TfrmHacerClasificacion::Pagina() const {
    return m_paginas->currentIndex();
}

void TfrmHacerClasificacion::IniciarClasificacion(int tienda, bool recategorizar) {
    m_tienda = tienda;
    QString flete;
    m_carpeta.clear();
    if (m_dtm.BuscaTienda(tienda)) {
        tabledb::Table& t = m_dtm.tblTienda();
        flete = t.field(QStringLiteral("CVE_FLETE")).asString();
        m_carpeta = t.field(QStringLiteral("DIR_LOCAL")).asString();
    }
    tabledb::Database* db = m_dtm.BDStoreAdminTiendas();
    if (!db)
        throw PrincipalError(QStringLiteral("No hay una tienda abierta."));
    // The folder is still empty when the store's row was not found or its DIR_LOCAL is blank; the
    // settings then go with the open database.
    if (m_carpeta.isEmpty())
        m_carpeta = db->folder();
    if (!m_marco) {
        m_marco = std::make_unique<TfmeCategorizacion>(*db, flete, m_carpeta);
        m_paginas->insertWidget(0, m_marco.get());
        m_marco->AlCancelar = [this] { reject(); };
        m_marco->AlTerminar = [this](const CategorizacionData::Resultado& r) {
            terminada(r.ofertas);
        };
    }
    // The order matters: IniciarCategorizacion goes back to the by-key method with no marks, so
    // saved settings read before it would be lost.
    m_paginas->setCurrentIndex(0);
    m_marco->Recategorizar = recategorizar;
    m_marco->IniciarCategorizacion();
    if (recategorizar)
        m_marco->LeeCategorizacion();
}

// The categorization is already applied at this point, so a failure to record the category is
// shown and the later steps still run. With ofertas at 0 no such category was made and the store's
// row is left alone.
void TfrmHacerClasificacion::terminada(int ofertas) {
    if (ofertas > 0) {
        try {
            if (m_dtm.BuscaTienda(m_tienda)) {
                tabledb::Table& t = m_dtm.tblTienda();
                t.edit();
                t.setValue(QStringLiteral("CVE_OFERTAS"), ofertas);
                m_dtm.GrabaTienda();
            }
        } catch (const std::exception& e) {
            ui::showError(ui::boxText(e));
        }
    }
    m_marco->GuardaCategorizacion();
    MostrarClasificacion();
}

void TfrmHacerClasificacion::MostrarClasificacion() {
    if (!m_resultado) {
        m_resultado = new QWidget(m_paginas);
        auto* capa = new QVBoxLayout(m_resultado);
        m_mostrador = new TfmeMostrador(m_dtm, m_resultado);
        capa->addWidget(m_mostrador, 1);
        auto* botones = new QHBoxLayout;
        botones->addStretch();
        auto* ayuda = new QPushButton(QStringLiteral("A&yuda"), m_resultado);
        auto* finalizar = new QPushButton(QStringLiteral("&Finalizar"), m_resultado);
        finalizar->setObjectName(QStringLiteral("btnFinalizar"));
        botones->addWidget(ayuda);
        botones->addWidget(finalizar);
        capa->addLayout(botones);
        connect(finalizar, &QPushButton::clicked, this, &QDialog::accept);
        connect(ayuda, &QPushButton::clicked, this,
                [this] { ui::MuestraAyuda(m_marco->TemaDeAyuda()); });
        m_paginas->addWidget(m_resultado);
    }
    // Works on a copy, so m_derechos keeps what the caller gave. A short list is filled up with
    // false, which denies the rights not passed and gives the two assignments below an element to
    // write to.
    QList<bool> derechos = m_derechos;
    while (derechos.size() < TfmeMostrador::kDerechos)
        derechos << false;
    derechos[TfmeMostrador::ImportaInventario] = false;
    derechos[TfmeMostrador::Clasifica] = false;
    m_mostrador->AsignaDerechos(derechos);
    m_mostrador->IniciarMostrador(m_tienda);
    if (auto* buscar = m_mostrador->findChild<QAction*>(QStringLiteral("actBuscar")))
        buscar->setEnabled(false);
    m_paginas->setCurrentWidget(m_resultado);
}

// Keys other than F1 go to QDialog, which keeps Esc and Enter working. Holding F1 down opens the
// help once: the repeats are accepted but do nothing.
void TfrmHacerClasificacion::keyPressEvent(QKeyEvent* evento) {
    if (evento->key() != Qt::Key_F1 || !m_marco) {
        QDialog::keyPressEvent(evento);
        return;
    }
    if (!evento->isAutoRepeat())
        ui::showWindowHelp(m_marco->TemaDeAyuda());
    evento->accept();
}

int TfrmHacerClasificacion::Clasifica(TdtmPrincipal& dtm, int tienda, bool recategorizar,
                                      const QList<bool>& derechos, QWidget* parent) {
    // Returns 0, the value of QDialog::Rejected, when no store is open or when the start throws,
    // so a caller sees these as a cancelled dialog. The Finalizar button gives Accepted.
    try {
        if (!dtm.BDStoreAdminTiendas())
            return 0;
        TfrmHacerClasificacion dialogo(dtm, parent);
        dialogo.AsignaDerechos(derechos);
        dialogo.IniciarClasificacion(tienda, recategorizar);
        return dialogo.exec();
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
        return 0;
    }
}

}  // namespace sa::storeadmin
