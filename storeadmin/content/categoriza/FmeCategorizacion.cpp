/*
 * Lets the user choose a method and mark which character positions form each category level, then
 * applies the result. m_matriz holds the marks; the grid, the coloured bars and the captions are
 * redrawn from it, and edits in the grid reach it through MarcaPosicion. Changing the method
 * resets the matrix, changing the level count rebuilds the rows, and both end in repinta, which
 * also decides whether the buttons can be used. m_llenando is on while code writes to the grid, so
 * that those writes are not taken for user edits. Siguiente leads from the method page to the
 * editor and from there to aplica, which reports success through AlTerminar.
 */
#include "categoriza/FmeCategorizacion.h"

#include "categoriza/FCategorizacionEjemplo.h"
#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "ui/Help.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace sa::storeadmin {

namespace {

using M = MetodoCategorizacion;

// One colour per level; positions in no level are silver.
const std::array<QColor, MatrizNiveles::kMaximo> kColores = {
    QColor(128, 128, 128), QColor(0, 0, 128),     QColor(255, 255, 0), QColor(255, 0, 0),
    QColor(0, 0, 0),       QColor(255, 0, 255),   QColor(0, 255, 255), QColor(128, 128, 0),
    QColor(0, 0, 255),     QColor(128, 128, 128), QColor(0, 128, 0),   QColor(0, 255, 0),
    QColor(128, 0, 0),     QColor(128, 0, 128),   QColor(0, 128, 128), QColor(255, 255, 255)};
const QColor kPlata(192, 192, 192);

// The bars and the position columns share this width, which is what lets a bar stand over the
// column it colours.
constexpr int kAnchoColumna = 22;
constexpr int kAnchoTitulo = 175;

const char* const kPregunta =
    "Todas las modificaciones realizadas a las categorías se perderán,\rincluyendo productos y "
    "categorías cruzadas.\r¿Está seguro que desea categorizar nuevamente sus artículos?";

}  // namespace

TfmeCategorizacion::TfmeCategorizacion(tabledb::Database& tienda, const QString& flete,
                                       const QString& carpetaTienda, QWidget* parent)
    : QWidget(parent),
      m_tienda(tienda),
      m_flete(flete),
      m_carpeta(carpetaTienda),
      m_datos(tienda, flete) {
    setObjectName(QStringLiteral("fmeCategorizacion"));
    auto* capa = new QVBoxLayout(this);
    m_paginas = new QStackedWidget(this);
    capa->addWidget(m_paginas, 1);

    // Method page.
    auto* metodo = new QWidget(m_paginas);
    auto* capaMetodo = new QVBoxLayout(metodo);
    auto* intro = new QLabel(QStringLiteral("El sistema le ayudará a formar categorías o grupos de "
                                            "productos, que se visualizarán en la tienda virtual."),
                             metodo);
    intro->setWordWrap(true);
    capaMetodo->addWidget(intro);
    const char* const kMetodos[] = {"Automática por clave del producto",
                                    "Automática por línea de producto", "Personalizada"};
    // The button's index is cast to the method here, and PonMetodo casts the method back to an
    // index, so the captions must stay in the order of the enum's values.
    for (int i = 0; i < 3; ++i) {
        m_metodos[static_cast<std::size_t>(i)] =
            new QRadioButton(QString::fromUtf8(kMetodos[i]), metodo);
        capaMetodo->addWidget(m_metodos[static_cast<std::size_t>(i)]);
        connect(m_metodos[static_cast<std::size_t>(i)], &QRadioButton::toggled, this,
                [this, i](bool marcado) {
                    if (marcado && !m_llenando)
                        PonMetodo(static_cast<M>(i));
                });
    }
    auto* importante = new QLabel(QStringLiteral("IMPORTANTE:"), metodo);
    QFont negrita = importante->font();
    negrita.setBold(true);
    importante->setFont(negrita);
    capaMetodo->addWidget(importante);
    auto* aviso = new QLabel(QStringLiteral("El volver a categorizar sus productos puede causar  "
                                            "inconsistencias en su tienda virtual."),
                             metodo);
    aviso->setWordWrap(true);
    capaMetodo->addWidget(aviso);
    capaMetodo->addStretch();
    m_paginas->addWidget(metodo);

    // Level editor.
    auto* editor = new QWidget(m_paginas);
    auto* capaEditor = new QVBoxLayout(editor);
    m_explicacion = new QLabel(editor);
    m_explicacion->setWordWrap(true);
    capaEditor->addWidget(m_explicacion);
    auto* filaNiveles = new QHBoxLayout;
    auto* lblNiveles = new QLabel(QStringLiteral("&Niveles:"), editor);
    m_niveles = new QSpinBox(editor);
    m_niveles->setObjectName(QStringLiteral("speNiveles"));
    m_niveles->setMinimum(1);
    m_niveles->setMaximum(MatrizNiveles::kMaximo);
    lblNiveles->setBuddy(m_niveles);
    filaNiveles->addWidget(lblNiveles);
    filaNiveles->addWidget(m_niveles);
    filaNiveles->addStretch();
    m_muestra = new QPushButton(QStringLiteral("Muestra..."), editor);
    m_muestra->setObjectName(QStringLiteral("btnMuestra"));
    filaNiveles->addWidget(m_muestra);
    capaEditor->addLayout(filaNiveles);
    auto* filaBarras = new QHBoxLayout;
    filaBarras->setSpacing(0);
    filaBarras->addSpacing(kAnchoTitulo);
    for (std::size_t p = 0; p < m_barras.size(); ++p) {
        m_barras[p] = new QLabel(editor);
        m_barras[p]->setFixedSize(kAnchoColumna, 8);
        m_barras[p]->setAutoFillBackground(true);
        filaBarras->addWidget(m_barras[p]);
    }
    filaBarras->addStretch();
    capaEditor->addLayout(filaBarras);
    m_rejilla = new QTableWidget(editor);
    m_rejilla->setObjectName(QStringLiteral("grdNiveles"));
    m_rejilla->setColumnCount(1 + MatrizNiveles::kMaximo);
    m_rejilla->verticalHeader()->hide();
    m_rejilla->setColumnWidth(0, kAnchoTitulo);
    for (int p = 1; p <= MatrizNiveles::kMaximo; ++p)
        m_rejilla->setColumnWidth(p, kAnchoColumna);
    m_rejilla->setEditTriggers(QAbstractItemView::NoEditTriggers);
    capaEditor->addWidget(m_rejilla, 1);
    m_paginas->addWidget(editor);

    connect(m_niveles, &QSpinBox::valueChanged, this, [this](int n) {
        if (!m_llenando)
            PonNiveles(n);
    });
    // Row 0 is the root and column 0 holds the captions, so level and position are each one less
    // than the grid's numbers: a tick in row 3, column 5 becomes MarcaPosicion(2, 4). Caption
    // changes are dropped by the column test.
    connect(m_rejilla, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (m_llenando || item->row() < 1 || item->column() < 1)
            return;
        MarcaPosicion(item->row() - 1, item->column() - 1, item->checkState() == Qt::Checked);
    });
    connect(m_muestra, &QPushButton::clicked, this, [this] { Muestra(); });

    // Buttons.
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    m_anterior = new QPushButton(QStringLiteral("<< &Anterior"), this);
    m_siguiente = new QPushButton(QStringLiteral("&Siguiente >>"), this);
    auto* ayuda = new QPushButton(QStringLiteral("A&yuda"), this);
    auto* cancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    m_anterior->setObjectName(QStringLiteral("btnAnterior"));
    m_siguiente->setObjectName(QStringLiteral("btnSiguiente"));
    cancelar->setObjectName(QStringLiteral("btnCancelar"));
    for (QPushButton* b : {m_anterior, m_siguiente, ayuda, cancelar})
        botones->addWidget(b);
    capa->addLayout(botones);
    connect(m_anterior, &QPushButton::clicked, this, [this] { Anterior(); });
    connect(m_siguiente, &QPushButton::clicked, this, [this] { Siguiente(); });
    connect(ayuda, &QPushButton::clicked, this, [this] { Ayuda(); });
    connect(cancelar, &QPushButton::clicked, this, [this] {
        if (AlCancelar)
            AlCancelar();
    });
}

TfmeCategorizacion::~TfmeCategorizacion() = default;

int TfmeCategorizacion::Pagina() const {
    return m_paginas->currentIndex();
}

// setChecked emits toggled only when the state changes. The direct call to PonMetodo makes sure
// the editor is reset even if the by-key button was already checked.
void TfmeCategorizacion::IniciarCategorizacion() {
    m_paginas->setCurrentIndex(0);
    m_anterior->setEnabled(false);
    m_siguiente->setEnabled(true);
    m_metodos[0]->setChecked(true);
    PonMetodo(M::PorClave);
}

// Also called from code, so it checks the button itself, with that button's signals blocked;
// otherwise toggled would come back here and reset the editor a second time. The custom method has
// no level editor, so it returns before the explanation and the matrix are touched.
void TfmeCategorizacion::PonMetodo(MetodoCategorizacion metodo) {
    m_metodo = metodo;
    {
        const QSignalBlocker bloqueo(m_metodos[static_cast<std::size_t>(metodo)]);
        m_metodos[static_cast<std::size_t>(metodo)]->setChecked(true);
    }
    if (metodo == M::Personalizada)
        return;
    m_explicacion->setText(
        metodo == M::PorClave
            ? QStringLiteral("Marque, para cada nivel, las posiciones de la clave del producto "
                             "que lo forman. Los productos cuyas claves coincidan en esas "
                             "posiciones quedarán en la misma categoría.")
            : QStringLiteral("Marque, para cada nivel, las posiciones de la línea del producto "
                             "que lo forman. Los productos cuyas líneas coincidan en esas "
                             "posiciones quedarán en la misma categoría."));
    reiniciaEditor();
}

// Starts the editor again with one level and no marks, dropping whatever was marked for the
// previous method. The example text only feeds the headers and captions, so a failed read leaves
// it blank and the editor still works.
void TfmeCategorizacion::reiniciaEditor() {
    try {
        m_ejemplo = m_datos.Ejemplo(m_metodo);
    } catch (const std::exception&) {
        m_ejemplo.clear();
    }
    const int maximo = MatrizNiveles::MaximoNiveles(m_metodo);
    m_matriz = MatrizNiveles{};
    m_matriz.niveles = 1;
    m_matriz.posiciones = maximo;
    {
        // Lowering the maximum can change the value and emit valueChanged, which would run
        // PonNiveles in the middle of the reset.
        const QSignalBlocker bloqueo(m_niveles);
        m_niveles->setMaximum(maximo);
        m_niveles->setValue(1);
    }
    construyeFilas();
}

// Rebuilds the grid from m_matriz: one root row plus a row per level, with level n in row n + 1
// and position p in column p + 1. Setting an item emits itemChanged, hence m_llenando. It is
// cleared before repinta, which switches it on and off for its own writes.
void TfmeCategorizacion::construyeFilas() {
    m_llenando = true;
    QStringList titulos{QString()};
    for (int p = 0; p < MatrizNiveles::kMaximo; ++p)
        titulos << (p < m_ejemplo.size() ? QString(m_ejemplo.at(p)) : QString());
    m_rejilla->setHorizontalHeaderLabels(titulos);
    m_rejilla->setRowCount(1 + m_matriz.niveles);
    for (int fila = 0; fila <= m_matriz.niveles; ++fila) {
        auto* titulo = new QTableWidgetItem(fila == 0 ? QStringLiteral("Catálogo") : QString());
        titulo->setFlags(Qt::ItemIsEnabled);
        // The rows nest one under the other.
        titulo->setData(Qt::UserRole, fila);
        m_rejilla->setItem(fila, 0, titulo);
        for (int p = 0; p < MatrizNiveles::kMaximo; ++p) {
            auto* celda = new QTableWidgetItem;
            // The root row cannot be edited.
            celda->setFlags(fila == 0 ? Qt::ItemIsEnabled
                                      : Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            celda->setCheckState(fila > 0 && m_matriz.Marcada(fila - 1, p) ? Qt::Checked
                                                                           : Qt::Unchecked);
            m_rejilla->setItem(fila, p + 1, celda);
        }
    }
    // Columns and bars exist for kMaximo positions from the start; the ones the method does not
    // use are hidden, not removed, so the numbering of the columns never shifts.
    for (int p = 0; p < MatrizNiveles::kMaximo; ++p) {
        const bool visible = p < m_matriz.posiciones;
        m_rejilla->setColumnHidden(p + 1, !visible);
        m_barras[static_cast<std::size_t>(p)]->setVisible(visible);
    }
    // Past four levels the caption column widens by one column per extra level.
    m_rejilla->setColumnWidth(0, kAnchoTitulo + std::max(0, m_matriz.niveles - 4) * kAnchoColumna);
    m_llenando = false;
    repinta();
}

// Clamps the count to what the method allows, so a value read from saved settings may be out of
// range. Going from 4 levels to 2 empties indexes 2 and up; raising the count again then shows
// blank levels, not the old marks.
void TfmeCategorizacion::PonNiveles(int niveles) {
    const int maximo = MatrizNiveles::MaximoNiveles(m_metodo);
    niveles = std::clamp(niveles, 1, maximo);
    // The marks of levels that go are dropped.
    for (int n = niveles; n < MatrizNiveles::kMaximo; ++n)
        m_matriz.marcas[static_cast<std::size_t>(n)] = {};
    m_matriz.niveles = niveles;
    {
        const QSignalBlocker bloqueo(m_niveles);
        m_niveles->setValue(niveles);
    }
    construyeFilas();
}

// A level or position outside the current matrix is ignored, which LeeCategorizacion relies on.
// After the change the whole column is read back from the matrix, so the grid shows what Marca
// left in each level and not just in the one clicked.
void TfmeCategorizacion::MarcaPosicion(int nivel, int posicion, bool marcada) {
    if (nivel < 0 || nivel >= m_matriz.niveles || posicion < 0 || posicion >= m_matriz.posiciones)
        return;
    m_matriz.Marca(nivel, posicion, marcada);
    m_llenando = true;
    for (int n = 0; n < m_matriz.niveles; ++n)
        if (QTableWidgetItem* celda = m_rejilla->item(n + 1, posicion + 1))
            celda->setCheckState(m_matriz.Marcada(n, posicion) ? Qt::Checked : Qt::Unchecked);
    m_llenando = false;
    repinta();
}

// The index counts from 0 and the caption from 1: level 1 with the segment AB reads "Nivel 2
// (AB)". The parentheses depend on the level having a mark, not on the segment's text, so an
// unmarked level shows its number alone.
QString TfmeCategorizacion::TituloNivel(int nivel) const {
    QString titulo = QStringLiteral("Nivel ") + QString::number(nivel + 1);
    const QString segmento = m_matriz.Segmento(m_ejemplo, nivel);
    bool marcado = false;
    for (int p = 0; p < m_matriz.posiciones; ++p)
        marcado = marcado || m_matriz.Marcada(nivel, p);
    if (marcado)
        titulo += QStringLiteral(" (") + segmento + u')';
    return titulo;
}

// The first level that has the position wins: one marked at index 1 takes the second colour, even
// if a deeper level had it too.
QColor TfmeCategorizacion::ColorPosicion(int posicion) const {
    for (int n = 0; n < m_matriz.niveles; ++n)
        if (m_matriz.Marcada(n, posicion))
            return kColores[static_cast<std::size_t>(n)];
    return kPlata;
}

// Brings the bars, captions and buttons in line with m_matriz; whatever changes the marks must end
// here. Captions are indented two spaces per level, so index 2 starts after four.
void TfmeCategorizacion::repinta() {
    for (int p = 0; p < MatrizNiveles::kMaximo; ++p) {
        QPalette paleta = m_barras[static_cast<std::size_t>(p)]->palette();
        paleta.setColor(QPalette::Window, ColorPosicion(p));
        m_barras[static_cast<std::size_t>(p)]->setPalette(paleta);
    }
    m_llenando = true;
    for (int n = 0; n < m_matriz.niveles; ++n)
        if (QTableWidgetItem* t = m_rejilla->item(n + 1, 0))
            t->setText(QString(n * 2, u' ') + TituloNivel(n));
    m_llenando = false;
    // Without marks there is nothing to preview or apply. On the method page Siguiente is left
    // alone, since no marks are needed to move on from there.
    const bool hay = m_matriz.HayMarcas();
    if (m_paginas->currentIndex() == 1)
        m_siguiente->setEnabled(hay);
    m_muestra->setEnabled(hay);
}

// The tree and the table come from two separate reads, which must use the same method and the same
// sample size to show the same products. When MuestraEjemplo is set it receives the dialog in
// place of exec.
void TfmeCategorizacion::Muestra() {
    try {
        const ArbolCategorias arbol = m_datos.Muestra(m_matriz, m_metodo);
        const auto productos = m_datos.Productos(m_metodo, CategorizacionData::kMuestra);
        TfrmCategorizacionEjemplo ejemplo(arbol, productos, m_metodo, this);
        if (MuestraEjemplo)
            MuestraEjemplo(ejemplo);
        else
            ejemplo.exec();
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
    }
}

void TfmeCategorizacion::Anterior() {
    if (m_paginas->currentIndex() == 1) {
        m_paginas->setCurrentIndex(0);
        m_anterior->setEnabled(false);
        m_siguiente->setEnabled(true);
    }
}

// The first step only opens the editor, where repinta sets the button according to the marks. The
// custom method skips the editor and goes on from the method page. Before a re-categorization the
// user must confirm; an answer other than Yes counts as cancelling the whole frame.
void TfmeCategorizacion::Siguiente() {
    if (m_paginas->currentIndex() == 0 && m_metodo != M::Personalizada) {
        m_paginas->setCurrentIndex(1);
        m_anterior->setEnabled(true);
        repinta();
        return;
    }
    if (Recategorizar && ui::ask(QString::fromUtf8(kPregunta)) != ui::Answer::Yes) {
        if (AlCancelar)
            AlCancelar();
        return;
    }
    aplica();
}

// Returns true only once the categorization is applied and AlTerminar has returned. A cancel is
// the user's own choice and ends without a message, while other errors are shown; in both cases
// the frame stays on its page, ready for another try.
bool TfmeCategorizacion::aplica() {
    QProgressDialog avance(QStringLiteral("Clasificando los productos..."),
                           QStringLiteral("&Cancelar"), 0, 0, this);
    avance.setWindowTitle(QStringLiteral("Clasificación de inventario"));
    avance.setWindowModality(Qt::WindowModal);
    avance.setMinimumDuration(500);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor on each way out, exceptions included, because every setOverrideCursor
    // needs its matching restore.
    struct Cursor {
        ~Cursor() { QApplication::restoreOverrideCursor(); }
    } cursor;
    try {
        // The total is not known until the first call, so the range is set inside the callback. As
        // the dialog is modal, setValue also processes events; without that the click on Cancelar
        // would not be noticed while the products are being placed.
        const auto resultado =
            m_datos.Aplica(m_matriz, m_metodo, Recategorizar, [&](int hechos, int total) {
                avance.setMaximum(total);
                avance.setValue(hechos);
                return !avance.wasCanceled();
            });
        // The catalogue has been emptied and rebuilt, so a further run from this frame does not
        // empty it again unless the owner asks for it.
        Recategorizar = false;
        if (AlTerminar)
            AlTerminar(resultado);
        return true;
    } catch (const CategorizacionCancelada&) {
        return false;
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
        return false;
    }
}

// The method page has its own topic; in the editor the topic follows the method. The dialog's F1
// key and its result page use this same choice, so a new step or method needs its topic added
// here.
int TfmeCategorizacion::TemaDeAyuda() const {
    if (m_paginas->currentIndex() == 0)
        return 24;
    switch (m_metodo) {
        case M::PorClave:
            return 22;
        case M::PorLinea:
            return 23;
        case M::Personalizada:
            break;
    }
    return 21;
}

void TfmeCategorizacion::Ayuda() {
    ui::MuestraAyuda(TemaDeAyuda());
}

// Replays the saved settings through the same methods that serve the user's edits, so the matrix,
// grid and buttons stay in step. PonMetodo must come first because it clears the matrix, and the
// marks last because PonNiveles drops those of the levels it removes.
void TfmeCategorizacion::LeeCategorizacion() {
    MatrizNiveles leida;
    const M metodo = leida.Lee(m_carpeta);
    m_metodos[static_cast<std::size_t>(metodo)]->setChecked(true);
    PonMetodo(metodo);
    if (metodo == M::Personalizada)
        return;
    // Has to be set before the rows are built and the marks replayed: construyeFilas hides the
    // columns past this count and MarcaPosicion refuses them.
    m_matriz.posiciones = std::min(leida.posiciones, MatrizNiveles::MaximoNiveles(metodo));
    PonNiveles(leida.niveles);
    for (int n = 0; n < leida.niveles; ++n)
        for (int p = 0; p < leida.posiciones; ++p)
            if (leida.Marcada(n, p))
                MarcaPosicion(n, p, true);
}

// Called after the categorization is applied, so a failed write is shown and not passed on; the
// caller can still go to the result page.
void TfmeCategorizacion::GuardaCategorizacion() {
    try {
        m_matriz.Guarda(m_carpeta, m_metodo);
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
    }
}

}  // namespace sa::storeadmin
