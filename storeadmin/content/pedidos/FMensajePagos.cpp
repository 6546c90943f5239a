/*
 * Asks a yes or no question around a list of concepts and holds back the yes while no real concept
 * is chosen. The constructor fills the list from CONCCXC, storing each concept's number as item
 * data, and the methods work with that number, not with the text. The caller reads the choice
 * through Concepto after the dialog is accepted.
 */
#include "pedidos/FMensajePagos.h"

#include "messages/MessageService.h"
#include "pedidos/PagosData.h"
#include "tabledb/TableDb.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace sa::storeadmin {

using sa::tabledb::Condition;
using sa::tabledb::Table;

TfrmMensajesPagos::TfrmMensajesPagos(sa::tabledb::Database& tienda, const QStringList& lineas,
                                     int cveCxc, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmMensajesPagos"));
    setWindowTitle(QStringLiteral("Confirmación"));
    auto* capa = new QVBoxLayout(this);
    // The first text goes above the list and the others below it; value(0) gives an empty label
    // when there are no texts.
    auto* l1 = new QLabel(lineas.value(0), this);
    capa->addWidget(l1);
    m_conceptos = new QComboBox(this);
    capa->addWidget(m_conceptos);
    for (int i = 1; i < lineas.size(); ++i) {
        auto* l = new QLabel(lineas[i], this);
        l->setWordWrap(true);
        capa->addWidget(l);
    }
    Table conceptos(tienda, QStringLiteral("CONCCXC"));
    conceptos.open();
    // The placeholder concept is listed whatever its CON_REFER says; the table itself
    // is not changed for it.
    if (conceptos.findKey({-1}))
        m_conceptos->addItem(conceptos.field(QStringLiteral("DESCR")).asString(), -1);
    conceptos.setFilter(Condition::equal(QStringLiteral("TIPO"), QStringLiteral("A")) &&
                        Condition::equal(QStringLiteral("CON_REFER"), QStringLiteral("S")));
    for (bool hay = conceptos.first(); hay; hay = conceptos.next()) {
        const int n = static_cast<int>(conceptos.field(QStringLiteral("NUM_CPTO")).asInteger());
        // The placeholder was added above, so it is skipped here in case it also passes the
        // filter.
        if (n != -1)
            m_conceptos->addItem(conceptos.field(QStringLiteral("DESCR")).asString(), n);
    }
    conceptos.clearFilter();
    // Has to come after the list is filled, since it searches the items.
    EligeConcepto(cveCxc);
    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    auto* si = new QPushButton(QStringLiteral("&Sí"), this);
    auto* no = new QPushButton(QStringLiteral("&No"), this);
    si->setDefault(true);
    botones->addWidget(si);
    botones->addWidget(no);
    capa->addLayout(botones);
    connect(si, &QPushButton::clicked, this, &TfrmMensajesPagos::Si);
    connect(no, &QPushButton::clicked, this, &QDialog::reject);
}

// An empty list also answers -1, so Si refuses it just like the placeholder.
int TfrmMensajesPagos::Concepto() const {
    return m_conceptos->currentIndex() < 0 ? -1 : m_conceptos->currentData().toInt();
}

// An unknown number falls back to the first entry, which is the placeholder when the table has
// one.
void TfrmMensajesPagos::EligeConcepto(int numero) {
    const int i = m_conceptos->findData(numero);
    m_conceptos->setCurrentIndex(i >= 0 ? i : (m_conceptos->count() > 0 ? 0 : -1));
}

void TfrmMensajesPagos::Si() {
    if (Concepto() == -1) {
        sa::ui::showInformation(QString::fromUtf8(pagos::kSinConcepto));
        return;
    }
    accept();
}

}  // namespace sa::storeadmin
