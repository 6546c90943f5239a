/*
 * Builds and runs the window of a single order. The constructor makes one named label per value
 * and the lines' grid, and muestra then reads the order again through the frame's data object,
 * fills those labels by name and sets the buttons by the order's state and the user's rights.
 * Recording, cancelling, visiting the payments and moving to another order all end in muestra, so
 * the window shows what was last read and not what a button assumed. The frame owns the data and
 * the list of orders; this window holds only the order's key and a reference to the frame, which
 * must outlive it.
 */
#include "pedidos/FPedidosDetalle.h"

#include "ipc/Messages.h"
#include "messages/MessageService.h"
#include "pedidos/DatosCambiados.h"
#include "pedidos/FePedidos.h"
#include "pedidos/TitulosRejilla.h"
#include "settings/StoreAdminIni.h"
#include "ui/Help.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace sa::storeadmin {

namespace ui = sa::ui;

namespace {
constexpr int kAyudaDetalle = 39;

// A rate as " ###,###,##0.##": up to two decimals, none when they are zero.
QString tasa(double v) {
    // Two fixed decimals guarantee a point in the text, so the loop that drops zeros stops there:
    // 16 gives "16.00", "16." and then "16", 10.5 gives "10.5", and 100 keeps its own zeros. The
    // English locale makes that point a '.' whatever the user's settings are.
    QString t = QLocale(QLocale::English).toString(v, 'f', 2);
    while (t.endsWith(u'0'))
        t.chop(1);
    if (t.endsWith(u'.'))
        t.chop(1);
    return t;
}
}  // namespace

// The widgets come first and muestra last, because muestra finds its labels by name and expects
// the grid and the three order buttons to exist.
TfrmPedidosDetalle::TfrmPedidosDetalle(TfmePedidos& marco, const QString& pedido, QWidget* parent)
    : QDialog(parent), m_marco(marco), m_pedido(pedido) {
    setObjectName(QStringLiteral("frmPedidosDetalle"));
    setProperty("HelpContext", kAyudaDetalle);
    resize(1060, 640);
    // Read once: Mueve changes the order but not the store, so the symbol serves for as long as
    // the window is open.
    if (PedidosData* d = marco.Datos())
        m_simbolo = d->Simbolo();
    try {
        const StoreAdminIni ini(QApplication::applicationDirPath());
        for (int i = 1; i <= 4; ++i)
            m_impuestos << ini.DescImp(i, VentanaImpuestos::Pedido);
    } catch (const std::exception&) {
        // Without readable settings the window still opens, with the default tax names.
        for (int i = 1; i <= 4; ++i)
            m_impuestos << StoreAdminIni::DescImpPredeterminada(i, VentanaImpuestos::Pedido);
    }

    auto* capa = new QVBoxLayout(this);
    auto* cabecera = new QHBoxLayout;
    auto* formaCab = new QFormLayout;
    formaCab->addRow(QStringLiteral("Fecha de elaboración:"), valor("FECHA_ELAB"));
    formaCab->addRow(QStringLiteral("Estatus:"), valor("ESTATUS"));
    formaCab->addRow(QStringLiteral("Cve. Vendedor"), valor("CVE_VEND"));
    cabecera->addLayout(formaCab, 1);
    auto* varo = new QGroupBox(QStringLiteral("Datos de Varo"), this);
    auto* formaVaro = new QFormLayout(varo);
    formaVaro->addRow(QStringLiteral("Última factura :"), valor("CVE_FACTURA"));
    formaVaro->addRow(QStringLiteral("Última Remisión :"), valor("CVE_REMISION"));
    formaVaro->addRow(QStringLiteral("No. de pedido :"), valor("CVE_DOC"));
    cabecera->addWidget(varo);
    capa->addLayout(cabecera);

    auto* paginas = new QTabWidget(this);
    auto* facturar = new QWidget;
    auto* f1 = new QFormLayout(facturar);
    f1->addRow(QStringLiteral("Cliente No."), valor("CVE_CLIENTE"));
    f1->addRow(QStringLiteral("Nombre:"), valor("NOMBRE"));
    f1->addRow(QStringLiteral("Dirección:"), valor("DIRECCION"));
    f1->addRow(QStringLiteral("Colonia:"), valor("COLONIA"));
    f1->addRow(QStringLiteral("Zona:"), valor("ZONA1"));
    f1->addRow(QString(), valor("ZONA2"));
    paginas->addTab(facturar, QStringLiteral("Facturar a"));
    auto* entrega = new QWidget;
    auto* f2 = new QFormLayout(entrega);
    f2->addRow(QStringLiteral("Entregar a:"), valor("NOMBRE_E"));
    f2->addRow(QStringLiteral("Dirección:"), valor("DIRECCION_E"));
    f2->addRow(QStringLiteral("Colonia:"), valor("COLONIA_E"));
    f2->addRow(QStringLiteral("Zona:"), valor("ZONA1_E"));
    f2->addRow(QString(), valor("ZONA2_E"));
    paginas->addTab(entrega, QStringLiteral("Datos de entrega"));
    capa->addWidget(paginas);

    // Twelve columns: three for the article, four tax rates, two discounts, observations, price
    // and total. The captions below, the cells in muestra and the enum in ajustaPartidas follow
    // this same order and have to change together.
    m_partidas = new QTableWidget(0, 12, this);
    QStringList titulos{QStringLiteral("Cantidad"), QStringLiteral("Producto"),
                        QStringLiteral("Descripción")};
    for (const QString& n : m_impuestos)
        titulos << QStringLiteral("% ") + n;
    titulos << QStringLiteral("% Descuento 1") << QStringLiteral("% Descuento 2")
            << QStringLiteral("Observaciones") << QStringLiteral("Precio Unit.")
            << QStringLiteral("Total");
    m_partidas->setHorizontalHeaderLabels(titulos);
    // The tool tip is the lasting copy of the caption. ajustaPartidas breaks or shortens the
    // visible text and goes back to the tool tip for the whole one.
    for (int c = 0; c < titulos.size(); ++c)
        m_partidas->horizontalHeaderItem(c)->setToolTip(titulos[c]);
    // Lower than the fixed floors of 40 and more that ajustaPartidas uses, because the header
    // raises any narrower request to its own minimum.
    m_partidas->horizontalHeader()->setMinimumSectionSize(24);
    m_partidas->verticalHeader()->setVisible(false);
    m_partidas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_partidas->setSelectionBehavior(QAbstractItemView::SelectRows);
    capa->addWidget(m_partidas, 1);

    auto* totales = new QGridLayout;
    const QStringList etiquetas{QStringLiteral("Subtotal:"),  QStringLiteral("Descuento:"),
                                m_impuestos[0] + u':',        m_impuestos[1] + u':',
                                m_impuestos[2] + u':',        m_impuestos[3] + u':',
                                QStringLiteral("Impuestos:"), QStringLiteral("Total:")};
    // Runs parallel to the captions above: entry i names the label that stands beside caption i.
    const char* const nombres[] = {"SUBTOTAL", "DESCUENTO", "IMP1",      "IMP2",
                                   "IMP3",     "IMP4",      "IMPUESTOS", "TOTAL"};
    for (int i = 0; i < etiquetas.size(); ++i) {
        auto* e = new QLabel(etiquetas[i], this);
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QLabel* v = valor(nombres[i]);
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        v->setMinimumWidth(110);
        // Two blocks of four rows, each with a caption column and a value column. IMP4 is i = 5,
        // so it goes to row 1, with its caption in column 2 and its value in column 3.
        totales->addWidget(e, i % 4, (i / 4) * 2);
        totales->addWidget(v, i % 4, (i / 4) * 2 + 1);
    }
    auto* abajo = new QHBoxLayout;
    auto* navegador = new QHBoxLayout;
    // The end buttons use a step larger than any list, and Mueve clamps it to the first or last
    // order.
    const std::pair<const char*, int> pasos[] = {
        {"|<", -1000000}, {"<", -1}, {">", 1}, {">|", 1000000}};
    for (const auto& [texto, paso] : pasos) {
        auto* b = new QToolButton(this);
        b->setText(QString::fromLatin1(texto));
        // The step is copied into the lambda, since the array is gone once the constructor
        // returns.
        connect(b, &QToolButton::clicked, this, [this, p = paso] { Mueve(p); });
        navegador->addWidget(b);
    }
    abajo->addLayout(navegador);
    abajo->addStretch(1);
    abajo->addLayout(totales);
    capa->addLayout(abajo);

    auto* botones = new QHBoxLayout;
    m_grabar = new QPushButton(QStringLiteral("&Grabar pedido"), this);
    m_cancelar = new QPushButton(QStringLiteral("&Cancelar pedido"), this);
    m_pagos = new QPushButton(QStringLiteral("Consulta y autorización de Pagos"), this);
    auto* cerrar = new QPushButton(QStringLiteral("C&errar"), this);
    auto* ayuda = new QPushButton(QStringLiteral("A&yuda"), this);
    for (QPushButton* b : {m_grabar, m_cancelar, m_pagos})
        botones->addWidget(b);
    botones->addStretch(1);
    botones->addWidget(cerrar);
    botones->addWidget(ayuda);
    capa->addLayout(botones);
    connect(m_grabar, &QPushButton::clicked, this, &TfrmPedidosDetalle::GrabarPedido);
    connect(m_cancelar, &QPushButton::clicked, this, &TfrmPedidosDetalle::CancelarPedido);
    connect(m_pagos, &QPushButton::clicked, this, &TfrmPedidosDetalle::Pagos);
    connect(cerrar, &QPushButton::clicked, this, &QDialog::accept);
    connect(ayuda, &QPushButton::clicked, this, [] { ui::MuestraAyuda(kAyudaDetalle); });
    muestra();
}

// The object name is the key by which Etiqueta finds the label later, so it must be unique in the
// window. Layouts may give the label another parent inside the window without harm, because the
// search goes through all descendants.
QLabel* TfrmPedidosDetalle::valor(const char* nombre) {
    auto* l = new QLabel(this);
    l->setObjectName(QString::fromLatin1(nombre));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// Returns null for a name that valor did not create. muestra uses the result unchecked, so a name
// added there needs its label in the constructor.
QLabel* TfrmPedidosDetalle::Etiqueta(const QString& nombre) const {
    return findChild<QLabel*>(nombre);
}

// Reads the order afresh on every call. The result stays empty when the frame has no data object
// or when the read fails, and the window then only switches its three order buttons off.
void TfrmPedidosDetalle::muestra() {
    PedidosData* datos = m_marco.Datos();
    std::optional<DetallePedido> d;
    try {
        if (datos)
            d = LeeDetallePedido(datos->Registro(), datos->Tienda(), m_pedido);
    } catch (const std::exception&) {
        ui::showError(QStringLiteral("Error al intentar mostrar la información correspondiente."));
    }
    // With no order read there is no state to judge the actions by, so none of them is offered.
    if (!d) {
        m_grabar->setEnabled(false);
        m_cancelar->setEnabled(false);
        m_pagos->setEnabled(false);
        return;
    }
    setWindowTitle(QStringLiteral("Detalle de la orden      #  ") + m_pedido.trimmed());
    auto pon = [this](const char* n, const QString& t) {
        Etiqueta(QString::fromLatin1(n))->setText(t);
    };
    pon("FECHA_ELAB", QLocale().toString(d->fechaElab, QStringLiteral("dd/MM/yyyy")));
    pon("ESTATUS", d->descripcionEstatus);
    pon("CVE_VEND", d->cveVend);
    pon("CVE_FACTURA", d->cveFactura);
    pon("CVE_REMISION", d->cveRemision);
    pon("CVE_DOC", d->cveDoc);
    pon("CVE_CLIENTE", d->cveCliente);
    pon("NOMBRE", d->nombre);
    pon("DIRECCION", d->direccion);
    pon("COLONIA", d->colonia);
    pon("ZONA1", d->zona1);
    pon("ZONA2", d->zona2);
    pon("NOMBRE_E", d->nombreE);
    pon("DIRECCION_E", d->direccionE);
    pon("COLONIA_E", d->coloniaE);
    pon("ZONA1_E", d->zona1E);
    pon("ZONA2_E", d->zona2E);
    pon("SUBTOTAL", FormatoImporte(m_simbolo, d->subtotal));
    pon("DESCUENTO", FormatoImporte(m_simbolo, d->descuento));
    // Builds the names IMP1 to IMP4 from indexes 0 to 3. The temporary byte array lives until the
    // call to pon ends, which is long enough for the pointer passed to it.
    for (int i = 0; i < 4; ++i)
        pon(QStringLiteral("IMP%1").arg(i + 1).toLatin1().constData(),
            FormatoImporte(m_simbolo, d->impuestos[static_cast<std::size_t>(i)]));
    pon("IMPUESTOS", FormatoImporte(m_simbolo, d->totalImpuestos));
    pon("TOTAL", FormatoImporte(m_simbolo, d->total));

    m_partidas->setRowCount(static_cast<int>(d->partidas.size()));
    for (int r = 0; r < static_cast<int>(d->partidas.size()); ++r) {
        const PartidaPedido& l = d->partidas[static_cast<std::size_t>(r)];
        // The cells are gathered in column order: quantity, product and description at 0 to 2, the
        // tax rates from 3, the discounts at 7 and 8, observations at 9, price at 10 and total at
        // 11.
        QStringList c{QLocale().toString(l.cantidad), l.producto, l.descripcion};
        for (double t : l.impuestos)
            c << tasa(t);
        c << tasa(l.descuento1) << tasa(l.descuento2) << l.observaciones
          << FormatoImporte(m_simbolo, l.precio) << FormatoImporte(m_simbolo, l.total);
        for (int k = 0; k < c.size(); ++k) {
            auto* item = new QTableWidgetItem(c[k]);
            // Numbers go to the right. Product, description and observations (1, 2 and 9) are left
            // as text.
            if (k == 0 || (k >= 3 && k <= 8) || k >= 10)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The table takes ownership of the item and deletes the one that was in the cell, so
            // refilling needs no cleanup.
            m_partidas->setItem(r, k, item);
        }
    }
    // Only after the cells are in place, because the widths are measured from their texts.
    ajustaPartidas();

    const DerechosPedidos derechos = m_marco.Derechos();
    const bool nuevo = d->estatus == estatus::kNuevo;
    // Recording and cancelling need both a new order and the matching right; either one missing
    // keeps the button off.
    m_grabar->setEnabled(nuevo && derechos.grabar);
    m_cancelar->setEnabled(nuevo && derechos.cancelar);
    if (d->estatus == estatus::kCancelado) {
        m_pagos->setText(QStringLiteral("No existen pagos a consultar"));
        m_pagos->setEnabled(false);
    } else {
        // The caption is set again here because the same window moves from order to order: after a
        // cancelled one the button would otherwise keep saying that there are no payments.
        m_pagos->setText(QStringLiteral("Consulta y autorización de Pagos"));
        m_pagos->setEnabled(derechos.pagos);
    }
}

// Both buttons go off before the posting starts, and muestra decides them again from the state the
// order has afterwards.
void TfrmPedidosDetalle::GrabarPedido() {
    m_grabar->setEnabled(false);
    m_cancelar->setEnabled(false);
    if (PedidosData* d = m_marco.Datos()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        d->GrabaEnVaro(m_pedido);
        QApplication::restoreOverrideCursor();
    }
    // Once the posting has run: the main window then shows the order as it now stands.
    AvisaDatosCambiados(kCambioPedidos);
    // The frame's list is refilled as well, since its rows are copies read before the posting.
    m_marco.Refresca();
    muestra();
}

// The change is announced only when Cancela reports success, but the list and the window are read
// again in either case.
void TfrmPedidosDetalle::CancelarPedido() {
    if (PedidosData* d = m_marco.Datos(); d && d->Cancela(m_pedido))
        AvisaDatosCambiados(kCambioPedidos);
    m_marco.Refresca();
    muestra();
}

// The payments window is opened through the frame's hook, which may be empty. Only this window is
// read again here; the frame refills its list once this window has closed.
void TfrmPedidosDetalle::Pagos() {
    if (m_marco.abrePagos)
        m_marco.abrePagos(m_marco, m_pedido);
    muestra();
}

// Steps through the orders as the frame lists them, grouping included. With 5 orders and the third
// one shown (index 2), a step of 1000000 is clamped to 4 and one of -1 gives 1. An order that is
// no longer listed counts as index 0.
void TfrmPedidosDetalle::Mueve(int paso) {
    const int n = static_cast<int>(m_marco.Filas().size());
    if (n == 0)
        return;
    int actual = 0;
    for (int i = 0; i < n; ++i)
        if (m_marco.Filas()[static_cast<std::size_t>(i)].cvePedido == m_pedido)
            actual = i;
    const int nueva = std::clamp(actual + paso, 0, n - 1);
    // Selecciona does not reload the list, so the index still points to the same order on the next
    // line. It also opens a folded group that hides the order.
    m_marco.Selecciona({nueva});
    m_pedido = m_marco.Filas()[static_cast<std::size_t>(nueva)].cvePedido;
    muestra();
}

// Fits the columns to the visible width in passes: natural widths first, then width taken from
// chosen columns in a fixed order, then any surplus given to the description, and last the
// captions cut to what is left. Quantity, product and total are not asked to shrink, so in a very
// narrow window the grid is still wider than its view.
void TfrmPedidosDetalle::ajustaPartidas() {
    enum { Cantidad, Producto, Descripcion, Tasa1, Descuento2 = 8, Observaciones, Precio, Total };
    QHeaderView* cabecera = m_partidas->horizontalHeader();
    // The captions whole again (their tool tips keep them) before the columns fit them.
    for (int c = 0; c < m_partidas->columnCount(); ++c)
        if (QTableWidgetItem* titulo = m_partidas->horizontalHeaderItem(c))
            titulo->setText(titulo->toolTip());
    // Measured with the whole captions, so that a caption shortened by an earlier pass does not
    // make its column start too narrow.
    m_partidas->resizeColumnsToContents();
    const QFontMetrics medidas(cabecera->font());
    // The room each caption needs beside its text (the header's margins), as the header
    // measures its whole caption.
    std::vector<int> holgura(static_cast<std::size_t>(m_partidas->columnCount()), 0);
    for (int c = 0; c < m_partidas->columnCount(); ++c)
        if (const QTableWidgetItem* titulo = m_partidas->horizontalHeaderItem(c))
            holgura[static_cast<std::size_t>(c)] = std::max(
                0, cabecera->sectionSizeHint(c) - medidas.horizontalAdvance(titulo->toolTip()));
    // The width each column may give up, in turn: the rates down to their captions laid
    // on two lines, then the texts to fixed minimums, and only then the rates down to
    // their widest cell.
    const auto anchoCeldas = [this](int columna) {
        // The widest text in the column plus 12 pixels of room; a grid without lines gives just
        // those 12.
        int ancho = 0;
        for (int r = 0; r < m_partidas->rowCount(); ++r)
            if (const QTableWidgetItem* item = m_partidas->item(r, columna))
                ancho = std::max(ancho, m_partidas->fontMetrics().horizontalAdvance(item->text()));
        return ancho + 12;
    };
    const auto anchoEnDosLineas = [&](int columna) {
        const QTableWidgetItem* titulo = m_partidas->horizontalHeaderItem(columna);
        return titulo ? AnchoTitulo(TituloEnDosLineas(titulo->toolTip(), medidas), medidas) +
                            holgura[static_cast<std::size_t>(columna)]
                      : 0;
    };
    // Positive when the columns overflow the view, negative when there is room to spare.
    int sobra = cabecera->length() - m_partidas->viewport()->width();
    // Takes from one column as much of the excess as its minimum allows. With an excess of 100, a
    // column of 130 and a minimum of 80 goes to 80 and leaves 50; a second one like it goes to 80
    // and leaves 0, and later calls return at once.
    const auto cede = [&](int columna, int minimo) {
        if (sobra <= 0)
            return;
        const int ancho = cabecera->sectionSize(columna);
        const int nuevo = std::max(minimo, ancho - sobra);
        // A minimum above the present width changes nothing: this step only narrows.
        if (nuevo < ancho) {
            cabecera->resizeSection(columna, nuevo);
            sobra -= ancho - nuevo;
        }
    };
    for (int c = Tasa1; c <= Descuento2; ++c)
        cede(c, std::max({40, anchoCeldas(c), anchoEnDosLineas(c)}));
    cede(Observaciones, std::max(60, anchoEnDosLineas(Observaciones)));
    // The price stops at its widest amount, so its figures stay whole however narrow the window
    // is.
    cede(Precio, std::max(anchoCeldas(Precio), anchoEnDosLineas(Precio)));
    cede(Descripcion, 100);
    cede(Observaciones, 60);
    // The last resort: the rates lose the room for their captions but keep that of their figures.
    for (int c = Tasa1; c <= Descuento2; ++c)
        cede(c, std::max(40, anchoCeldas(c)));
    // Width left over goes to the description.
    if (sobra < 0)
        cabecera->resizeSection(Descripcion, cabecera->sectionSize(Descripcion) - sobra);
    // A column narrower than its caption shows it on two lines, and cut short only when
    // even that does not fit.
    for (int c = 0; c < m_partidas->columnCount(); ++c) {
        QTableWidgetItem* titulo = m_partidas->horizontalHeaderItem(c);
        if (!titulo)
            continue;
        const QString entero = titulo->toolTip();
        // The room for the text alone, without the header's margins measured above.
        const int espacio = cabecera->sectionSize(c) - holgura[static_cast<std::size_t>(c)];
        if (medidas.horizontalAdvance(entero) <= espacio)
            continue;
        const QString dosLineas = TituloEnDosLineas(entero, medidas);
        titulo->setText(AnchoTitulo(dosLineas, medidas) <= espacio
                            ? dosLineas
                            : medidas.elidedText(entero, Qt::ElideRight, espacio));
    }
}

// The base class goes first; the widths are then worked out again for the new size.
void TfrmPedidosDetalle::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    ajustaPartidas();
}

// The fit made from the constructor ran before the window was laid out, so it is repeated now that
// the grid has its real width.
void TfrmPedidosDetalle::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    ajustaPartidas();
}

void TfrmPedidosDetalle::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1) {
        ui::showWindowHelp(kAyudaDetalle);
        return;
    }
    // The other keys keep the dialog's own handling, such as Esc to close.
    QDialog::keyPressEvent(e);
}

}  // namespace sa::storeadmin
