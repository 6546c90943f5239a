/*
 * Runs the search dialog: it takes the text of the two pages, has BusquedaTienda search for it and
 * shows the rows in one shared grid. ConfiguraBusqueda fits the widgets to a kind and must come
 * before any search, so the constructor already calls it once. Each search hands its rows to
 * muestra, which keeps a copy in m_resultado beside the grid's model. Resultado later uses the
 * grid's row numbers as indexes into that copy, so the two must hold the same rows in the same
 * order. Busca wraps the whole sequence for callers.
 */
#include "busqueda/FMostradorBuscarProductos.h"

#include "error/Error.h"
#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "ui/Help.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace sa::storeadmin {

namespace {

// The positions of the product columns (Categoría, Clave, Línea, Descripción) on
// each page.
constexpr int kOrdenClave[] = {1, 0, 2, 3};
// Both arrays hold model column numbers from left to right: here description (3), category (0),
// key (1) and line (2), so that the text searched by name comes first.
constexpr int kOrdenFonetica[] = {3, 0, 1, 2};

}  // namespace

TfrmMostradorBuscarProductos::TfrmMostradorBuscarProductos(tabledb::Database& tienda,
                                                           QWidget* parent)
    : QDialog(parent), m_tienda(tienda) {
    setObjectName(QStringLiteral("frmMostradorBuscarProductos"));
    m_paginas = new QTabWidget(this);

    auto* indice = new QWidget(m_paginas);
    auto* capaIndice = new QGridLayout(indice);
    m_lblLinea = new QLabel(QStringLiteral("&Línea"), indice);
    m_edtLinea = new QLineEdit(indice);
    m_edtLinea->setObjectName(QStringLiteral("edtLinea"));
    // The same length that BuscaClave passes for the line when it builds a pattern.
    m_edtLinea->setMaxLength(5);
    m_lblLinea->setBuddy(m_edtLinea);
    m_lblClave = new QLabel(indice);
    m_edtClave = new QLineEdit(indice);
    m_edtClave->setObjectName(QStringLiteral("edtClave"));
    m_lblClave->setBuddy(m_edtClave);
    m_btnBuscar = new QPushButton(QStringLiteral("&Buscar"), indice);
    m_btnBuscar->setObjectName(QStringLiteral("btnBuscar"));
    capaIndice->addWidget(m_lblLinea, 0, 0);
    capaIndice->addWidget(m_edtLinea, 1, 0);
    capaIndice->addWidget(m_lblClave, 0, 1);
    capaIndice->addWidget(m_edtClave, 1, 1);
    capaIndice->addWidget(m_btnBuscar, 1, 2);
    capaIndice->setColumnStretch(1, 1);
    capaIndice->setRowStretch(2, 1);
    m_paginas->addTab(indice, QStringLiteral("Búsqueda por índ&ice"));

    auto* fonetica = new QWidget(m_paginas);
    auto* capaFone = new QGridLayout(fonetica);
    m_lblFone = new QLabel(fonetica);
    m_edtFone = new QLineEdit(fonetica);
    m_edtFone->setObjectName(QStringLiteral("edtBuscarFone"));
    m_edtFone->setMaxLength(255);
    m_lblFone->setBuddy(m_edtFone);
    m_btnBuscarFone = new QPushButton(QStringLiteral("&Buscar"), fonetica);
    m_btnBuscarFone->setObjectName(QStringLiteral("btnBuscarFone"));
    // Starts disabled because the box is empty; from then on textChanged decides through
    // FoneticaPermitida.
    m_btnBuscarFone->setEnabled(false);
    capaFone->addWidget(m_lblFone, 0, 0);
    capaFone->addWidget(m_edtFone, 1, 0);
    capaFone->addWidget(m_btnBuscarFone, 1, 1);
    capaFone->setColumnStretch(0, 1);
    capaFone->setRowStretch(2, 1);
    m_paginas->addTab(fonetica, QStringLiteral("Búsqueda &fonética"));

    m_modelo = new QStandardItemModel(this);
    m_rejilla = new QTableView(this);
    m_rejilla->setObjectName(QStringLiteral("grdResultado"));
    m_rejilla->setModel(m_modelo);
    m_rejilla->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_rejilla->setSelectionMode(QAbstractItemView::SingleSelection);
    m_rejilla->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rejilla->verticalHeader()->hide();
    m_rejilla->setWordWrap(false);
    m_rejilla->horizontalHeader()->setStretchLastSection(true);

    m_btnAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    m_btnAceptar->setObjectName(QStringLiteral("btnAceptar"));
    m_btnAceptar->setEnabled(false);
    auto* cancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    auto* ayuda = new QPushButton(QStringLiteral("A&yuda"), this);
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(m_btnAceptar);
    botones->addWidget(cancelar);
    botones->addWidget(ayuda);

    auto* capa = new QVBoxLayout(this);
    capa->addWidget(m_paginas);
    capa->addWidget(m_rejilla, 1);
    capa->addLayout(botones);
    // Holds the pages to their natural height so that extra space in a taller window goes to the
    // grid.
    m_paginas->setMaximumHeight(m_paginas->sizeHint().height());
    resize(620, 420);

    connect(m_btnBuscar, &QPushButton::clicked, this, [this] { btnBuscarClick(); });
    connect(m_btnBuscarFone, &QPushButton::clicked, this, [this] { btnBuscarFoneClick(); });
    connect(m_edtFone, &QLineEdit::textChanged, this,
            [this](const QString& t) { m_btnBuscarFone->setEnabled(FoneticaPermitida(t)); });
    // Connected only after the grid exists: adding the first tab already changes the current page,
    // and encabezados would then use a grid pointer that is still null. The default button follows
    // the page, so Enter starts the visible search.
    connect(m_paginas, &QTabWidget::currentChanged, this, [this] {
        encabezados();
        (m_paginas->currentIndex() == 0 ? m_btnBuscar : m_btnBuscarFone)->setDefault(true);
    });
    connect(m_btnAceptar, &QPushButton::clicked, this, [this] { btnAceptarClick(); });
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(ayuda, &QPushButton::clicked, this,
            [this] { ui::showWindowHelp(Descripcion(m_tipo).ayuda); });
    // A double click counts as accepting, under the same condition as the button.
    connect(m_rejilla, &QTableView::doubleClicked, this, [this] {
        if (m_btnAceptar->isEnabled())
            btnAceptarClick();
    });
    // Set by hand because currentChanged does not fire for the page that is already current.
    m_btnBuscar->setDefault(true);
    // Creates m_busqueda, which the search handlers use without a null check. Callers can set
    // another kind afterwards.
    ConfiguraBusqueda(static_cast<int>(TipoBusqueda::Productos));
}

TfrmMostradorBuscarProductos::~TfrmMostradorBuscarProductos() = default;

// Can be called again on the same dialog: it replaces the search object and drops the earlier text
// of the key page, the rows and the result. A number outside 0 to 5 selects Productos.
void TfrmMostradorBuscarProductos::ConfiguraBusqueda(int tipo) {
    m_tipo = tipo >= 0 && tipo <= 5 ? static_cast<TipoBusqueda>(tipo) : TipoBusqueda::Productos;
    m_busqueda = std::make_unique<BusquedaTienda>(m_tienda, m_tipo);
    const DescripcionBusqueda& d = Descripcion(m_tipo);
    setWindowTitle(d.titulo);
    m_lblClave->setText(d.etiquetaClave);
    // The limit goes before the text; in the other order, going from a kind of 5 characters to one
    // of 16 would cut the new mask to 5.
    m_edtClave->setMaxLength(d.largoClave);
    m_edtClave->setText(QString(d.largoClave, u'?'));
    m_lblLinea->setVisible(d.conLinea);
    m_edtLinea->setVisible(d.conLinea);
    m_edtLinea->setText(d.conLinea ? QStringLiteral("?????") : QString());
    m_lblFone->setText(d.etiquetaFonetica);
    m_paginas->setTabVisible(1, !d.etiquetaFonetica.isEmpty());
    // Back to the key page, the one that every kind has.
    m_paginas->setCurrentIndex(0);
    m_rejilla->setSelectionMode(d.variasFilas ? QAbstractItemView::ExtendedSelection
                                              : QAbstractItemView::SingleSelection);
    // clear also removes columns and headers, which is why both are set again below.
    m_modelo->clear();
    m_modelo->setColumnCount(static_cast<int>(d.columnas.size()));
    for (std::size_t i = 0; i < d.columnas.size(); ++i)
        m_modelo->setHeaderData(static_cast<int>(i), Qt::Horizontal, d.columnas[i].titulo);
    m_rejilla->resizeColumnsToContents();
    // Emptied together with the grid, so that Resultado cannot return rows of the previous kind.
    m_resultado = {};
    m_btnAceptar->setEnabled(false);
    // Called last because it moves header sections, which exist only once the new columns are set.
    encabezados();
}

// Only Productos has the four columns that the arrays describe. Just the visual order changes; the
// model keeps its column numbers, so filling the grid and reading the key are not affected.
void TfrmMostradorBuscarProductos::encabezados() {
    if (m_tipo != TipoBusqueda::Productos)
        return;
    const int* orden = m_paginas->currentIndex() == 1 ? kOrdenFonetica : kOrdenClave;
    QHeaderView* h = m_rejilla->horizontalHeader();
    // Places the columns from left to right, so a later move never disturbs one already placed.
    // From 1,0,2,3 to the phonetic order, the first step gives 3,1,0,2 and the second 3,0,1,2.
    for (int visual = 0; visual < 4; ++visual)
        h->moveSection(h->visualIndex(orden[visual]), visual);
    m_rejilla->resizeColumnsToContents();
}

void TfrmMostradorBuscarProductos::showEvent(QShowEvent* evento) {
    QDialog::showEvent(evento);
    (m_paginas->currentIndex() == 1 ? m_edtFone : m_edtClave)->setFocus();
}

void TfrmMostradorBuscarProductos::keyPressEvent(QKeyEvent* evento) {
    if (evento->key() == Qt::Key_F1) {
        ui::showWindowHelp(Descripcion(m_tipo).ayuda);
        return;
    }
    // Everything but F1 goes to QDialog, which handles Enter and Escape.
    QDialog::keyPressEvent(evento);
}

// Qt stacks override cursors, so each call with true needs exactly one with false on every way
// out.
void TfrmMostradorBuscarProductos::ocupado(bool si) {
    if (si)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TfrmMostradorBuscarProductos::muestra(const ResultadoBusqueda& r) {
    // Stored as received, with row i of the grid being filas[i]. Sorting the grid's model would
    // break that match.
    m_resultado = r;
    // Removes only the rows; clear would take the column titles with them.
    m_modelo->removeRows(0, m_modelo->rowCount());
    for (const QStringList& fila : r.filas) {
        QList<QStandardItem*> celdas;
        for (const QString& t : fila)
            celdas << new QStandardItem(t);
        // The model takes ownership of the new items.
        m_modelo->appendRow(celdas);
    }
    m_rejilla->resizeColumnsToContents();
    // Selecting also makes the row current, which Resultado reads first. An empty result has no
    // row to select and leaves "&Aceptar" disabled.
    if (!r.empty())
        m_rejilla->selectRow(r.actual);
    m_btnAceptar->setEnabled(!r.empty());
}

// When the search returns nothing, the earlier rows stay in the grid and "&Aceptar" depends on
// them; an empty result does replace them.
void TfrmMostradorBuscarProductos::btnBuscarClick() {
    ocupado(true);
    try {
        if (auto r = m_busqueda->BuscaClave(m_edtClave->text(), m_edtLinea->text()))
            muestra(*r);
        else
            m_btnAceptar->setEnabled(!m_resultado.empty());
    } catch (const std::exception& e) {
        // The cursor is restored before the message, which would otherwise open under the wait
        // cursor.
        ocupado(false);
        ui::showError(ui::boxText(e));
        return;
    }
    ocupado(false);
}

// Follows the same path as btnBuscarClick, with the phonetic text, and replaces the rows of the
// same grid.
void TfrmMostradorBuscarProductos::btnBuscarFoneClick() {
    ocupado(true);
    try {
        if (auto r = m_busqueda->BuscaFonetica(m_edtFone->text()))
            muestra(*r);
        else
            m_btnAceptar->setEnabled(!m_resultado.empty());
    } catch (const std::exception& e) {
        ocupado(false);
        ui::showError(ui::boxText(e));
        return;
    }
    ocupado(false);
}

void TfrmMostradorBuscarProductos::btnAceptarClick() {
    // The button is disabled without rows, but this method is public and can be called directly;
    // it then closes as a cancel.
    if (m_resultado.empty()) {
        reject();
        return;
    }
    accept();
}

ClaveEncontrada TfrmMostradorBuscarProductos::Resultado() const {
    ClaveEncontrada r;
    if (m_resultado.empty())
        return r;
    // This temporary object only supplies the column order and runs no query.
    const int columnaClave = static_cast<int>(
        BusquedaTienda(m_tienda, m_tipo).Campos().indexOf(Descripcion(m_tipo).campoClave));
    QList<int> filas;
    for (const QModelIndex& i : m_rejilla->selectionModel()->selectedRows())
        filas << i.row();
    // The selection model does not promise row order, so sorting makes claves follow the grid.
    std::sort(filas.begin(), filas.end());
    // The current row wins, then the first selected one, then row 0. With several rows selected,
    // clave is therefore the current row's key, not necessarily the first of claves.
    const int actual = m_rejilla->currentIndex().isValid() ? m_rejilla->currentIndex().row()
                                                           : (filas.isEmpty() ? 0 : filas.first());
    const auto fila = static_cast<std::size_t>(actual);
    if (fila < m_resultado.filas.size()) {
        r.clave = m_resultado.filas[fila].at(columnaClave);
        // For kinds without categories the vector is empty and categoria stays 0.
        if (fila < m_resultado.categorias.size())
            r.categoria = m_resultado.categorias[fila];
    }
    // Keys are not deduplicated: a product selected under two of its categories appears twice.
    for (int f : filas)
        r.claves << m_resultado.filas[static_cast<std::size_t>(f)].at(columnaClave);
    return r;
}

std::optional<ClaveEncontrada> Busca(tabledb::Database& tienda, int tipo, QWidget* parent) {
    TfrmMostradorBuscarProductos dialogo(tienda, parent);
    dialogo.ConfiguraBusqueda(tipo);
    if (dialogo.exec() != QDialog::Accepted)
        return std::nullopt;
    // Read while the dialog still exists, since the answer comes from its grid and selection;
    // closing it only hides it.
    return dialogo.Resultado();
}

}  // namespace sa::storeadmin
