/*
 * Runs a three-page dialog that either sets up a store's zone scheme or renames its levels, and
 * hands the result to EsquemasZonas. Inicia fills the controls on the first show, so the mode has
 * to be set with DefineOperacion before that. Picking a scheme loads its level count and names
 * into the page controls, and the names feed both the sample form below the pages and Aceptar. The
 * caption of the next button is part of the state: its click handler reads it to decide between
 * advancing and writing, so code that moves between pages keeps the caption in step.
 */
#include "zonas/FClasificaZonas.h"

#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "ui/Help.h"
#include "zonas/ZonasData.h"

#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace sa::storeadmin {

namespace {

// These two captions are compared with the button's text to pick its action, so the labels and the
// comparison must both use these constants.
const QString kSiguiente = QStringLiteral("&Siguiente >");
const QString kAceptar = QStringLiteral("&Aceptar");
const char* const kNombresNivel[] = {"Nueva Zona", "Subnivel 1", "Subnivel 2"};
// What an emptied name edit becomes.
const char* const kNombresVacios[] = {"NuevaZona", "Subnivel1", "Subnivel2"};
const char* const kEjemplos[] = {"México", "Estado de México", "Satélite"};
const char* const kEtiquetas[] = {
    "Nombre para nivel:", "Nombre para subnivel 1:", "Nombre para subnivel 2:"};

// Recurses depth first and ends at zones with empty hijos. Passing the parent to the item's
// constructor both appends the item and gives the tree ownership, so nothing here is deleted.
void agregaNodos(QTreeWidgetItem* padre, const std::vector<NodoEsquema>& nodos) {
    for (const NodoEsquema& n : nodos) {
        auto* item = new QTreeWidgetItem(padre, {n.nombre});
        agregaNodos(item, n.hijos);
    }
}

}  // namespace

// Builds and connects the pages but reads neither the scheme file nor the database; that waits for
// Inicia, when the mode is known. The databases are kept as references and must outlive the
// dialog.
TFrmClasificaZonas::TFrmClasificaZonas(tabledb::Database& tienda, tabledb::Database& registro,
                                       int numTienda, const QString& programFolder, QWidget* parent)
    : QDialog(parent),
      m_tienda(tienda),
      m_bdRegistro(registro),
      m_numTienda(numTienda),
      m_programFolder(programFolder) {
    setObjectName(QStringLiteral("FrmClasificaZonas"));
    setWindowTitle(QStringLiteral("Clasificación de zonas"));
    m_paginas = new QStackedWidget(this);

    auto* pagina1 = new QWidget;
    auto* capa1 = new QHBoxLayout(pagina1);
    auto* izquierda = new QVBoxLayout;
    izquierda->addWidget(new QLabel(QStringLiteral("Clasificación de zonas:"), pagina1));
    m_esquemas = new QListWidget(pagina1);
    m_esquemas->setObjectName(QStringLiteral("lbEsquemas"));
    izquierda->addWidget(m_esquemas, 1);
    capa1->addLayout(izquierda, 1);
    m_vistaPrevia = new QTreeWidget(pagina1);
    m_vistaPrevia->setObjectName(QStringLiteral("tvVistaPrevia"));
    m_vistaPrevia->setHeaderHidden(true);
    capa1->addWidget(m_vistaPrevia, 1);
    m_paginas->addWidget(pagina1);

    auto* pagina2 = new QWidget;
    auto* capa2 = new QHBoxLayout(pagina2);
    auto* columna2 = new QVBoxLayout;
    columna2->addWidget(new QLabel(QStringLiteral("Número de niveles:"), pagina2));
    m_niveles = new QSpinBox(pagina2);
    m_niveles->setObjectName(QStringLiteral("seNiveles"));
    m_niveles->setRange(1, 3);
    // Set before valueChanged is connected, so it triggers nothing; the nivelesCambiados call at
    // the end of the constructor does the first refresh.
    m_niveles->setValue(2);
    columna2->addWidget(m_niveles);
    columna2->addStretch(1);
    capa2->addLayout(columna2);
    m_arbolNiveles = new QTreeWidget(pagina2);
    m_arbolNiveles->setObjectName(QStringLiteral("tvNiveles"));
    m_arbolNiveles->setHeaderHidden(true);
    capa2->addWidget(m_arbolNiveles, 1);
    m_paginas->addWidget(pagina2);

    auto* pagina3 = new QWidget;
    auto* capa3 = new QFormLayout(pagina3);
    for (int i = 0; i < 3; ++i) {
        m_etiquetaNombre[i] = new QLabel(QString::fromUtf8(kEtiquetas[i]), pagina3);
        m_nombres[i] = new QLineEdit(QString::fromUtf8(kNombresNivel[i]), pagina3);
        m_nombres[i]->setObjectName(QStringLiteral("edtNivel%1").arg(i + 1));
        m_nombres[i]->setMaxLength(30);
        capa3->addRow(m_etiquetaNombre[i], m_nombres[i]);
    }
    m_paginas->addWidget(pagina3);

    // The web store's registration form as the levels and their names will show it,
    // framed and titled so that its sample boxes are not taken for the wizard's own.
    m_formaRegistro =
        new QGroupBox(QStringLiteral("Vista previa del registro en su tienda virtual"), this);
    m_formaRegistro->setObjectName(QStringLiteral("pnlRegistro"));
    auto* forma = new QFormLayout(m_formaRegistro);
    for (int i = 0; i < 3; ++i) {
        m_registro[i] = new QLabel(QString::fromUtf8(kNombresNivel[i]), m_formaRegistro);
        m_ejemplo[i] = new QLineEdit(QString::fromUtf8(kEjemplos[i]), m_formaRegistro);
        m_ejemplo[i]->setReadOnly(true);
        m_ejemplo[i]->setFocusPolicy(Qt::NoFocus);
        forma->addRow(m_registro[i], m_ejemplo[i]);
    }

    m_atras = new QPushButton(QStringLiteral("< A&trás"), this);
    m_atras->setObjectName(QStringLiteral("btnAtras"));
    m_atras->setAutoDefault(false);
    m_siguiente = new QPushButton(kSiguiente, this);
    m_siguiente->setObjectName(QStringLiteral("btnSiguiente"));
    m_siguiente->setDefault(true);
    auto* cancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    cancelar->setObjectName(QStringLiteral("btnCancelar"));
    cancelar->setAutoDefault(false);
    auto* ayuda = new QPushButton(QStringLiteral("A&yuda"), this);
    ayuda->setObjectName(QStringLiteral("btnAyuda"));
    ayuda->setAutoDefault(false);
    auto* botones = new QHBoxLayout;
    botones->addWidget(ayuda);
    botones->addStretch(1);
    botones->addWidget(m_atras);
    botones->addWidget(m_siguiente);
    botones->addWidget(cancelar);

    auto* capa = new QVBoxLayout(this);
    capa->addWidget(m_paginas, 1);
    capa->addWidget(m_formaRegistro);
    capa->addLayout(botones);
    resize(560, 380);

    connect(m_esquemas, &QListWidget::currentRowChanged, this, &TFrmClasificaZonas::EligeEsquema);
    connect(m_niveles, &QSpinBox::valueChanged, this, [this] { nivelesCambiados(); });
    for (int i = 0; i < 3; ++i) {
        connect(m_nombres[i], &QLineEdit::textChanged, m_registro[i], &QLabel::setText);
        // Runs when the user presses Enter or leaves the field, not on setText from code. A blank
        // second name turns into "Subnivel1", and the textChanged connection passes that on to the
        // sample form.
        connect(m_nombres[i], &QLineEdit::editingFinished, this, [this, i] {
            if (m_nombres[i]->text().trimmed().isEmpty())
                m_nombres[i]->setText(QString::fromLatin1(kNombresVacios[i]));
        });
    }
    connect(m_siguiente, &QPushButton::clicked, this, [this] {
        if (m_siguiente->text() == kAceptar)
            Aceptar();
        else
            Siguiente();
    });
    connect(m_atras, &QPushButton::clicked, this, &TFrmClasificaZonas::Atras);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(ayuda, &QPushButton::clicked, this, &TFrmClasificaZonas::Ayuda);
    muestraPagina(0);
    nivelesCambiados();
}

// Any character but '*' means define. Inicia reads the mode once, so a change after the first show
// would not reload the list or the names.
void TFrmClasificaZonas::DefineOperacion(QChar modo) {
    m_modo = modo == u'*' ? u'*' : u'+';
}

// Loads before the base class handles the event, so the dialog appears filled. Later show events,
// such as after being minimised, skip the load and keep what the user has entered.
void TFrmClasificaZonas::showEvent(QShowEvent* event) {
    if (!m_iniciado)
        Inicia();
    QDialog::showEvent(event);
}

void TFrmClasificaZonas::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        ui::showWindowHelp(m_contextoAyuda,
                           personalizado() ? QStringLiteral("Esquemas") : QString());
        return;
    }
    QDialog::keyPressEvent(event);
}

// Goes by position, not text: Inicia appends the custom entry last, so a predefined scheme of the
// same name is not mistaken for it.
bool TFrmClasificaZonas::personalizado() const {
    const QListWidgetItem* item = m_esquemas->currentItem();
    return item && m_esquemas->currentRow() == m_esquemas->count() - 1;
}

void TFrmClasificaZonas::Inicia() {
    m_iniciado = true;
    m_predefinidos = LeeEsquemas(QDir(m_programFolder).filePath(kArchivoEsquemas));
    {
        const QSignalBlocker bloqueo(m_esquemas);
        m_esquemas->clear();
        for (const EsquemaPredefinido& e : m_predefinidos)
            m_esquemas->addItem(e.nombre);
        m_esquemas->addItem(kPersonalizado);
    }
    if (m_modo == u'*') {
        // A failed read is reported and the page still opens; whatever was not read keeps the
        // values set by the constructor. A store without a definition gets three empty names.
        try {
            ZonasData zonas(m_tienda, m_bdRegistro, m_numTienda);
            m_niveles->setValue(std::clamp(zonas.NumNiveles(), 1, 3));
            const auto definicion = zonas.Definicion();
            for (int i = 0; i < 3; ++i)
                m_nombres[i]->setText(definicion ? definicion->nombres[i] : QString());
        } catch (const std::exception& e) {
            ui::showError(ui::boxText(e));
        }
        {
            const QSignalBlocker bloqueo(m_esquemas);
            // Rename mode does not show the list, yet a row must be current: Aceptar refuses a
            // negative row, and personalizado() makes help open at "Esquemas".
            m_esquemas->setCurrentRow(m_esquemas->count() - 1);
        }
        muestraPagina(2);
        m_siguiente->setText(kAceptar);
        return;
    }
    m_esquemas->setCurrentRow(0);
    // setCurrentRow emits only when the row changes, so the explicit call makes sure the first
    // entry is loaded. Running twice does no harm, as the same values are set again. Without
    // predefined schemes row 0 is the custom entry.
    EligeEsquema(0);
}

void TFrmClasificaZonas::llenaVistaPrevia(const EsquemaPredefinido& esquema) {
    m_vistaPrevia->clear();
    agregaNodos(m_vistaPrevia->invisibleRootItem(), esquema.zonas);
    m_vistaPrevia->expandAll();
}

// Rename mode is left out because its names come from the store's definition and must not be
// overwritten; -1 arrives when no row is current.
void TFrmClasificaZonas::EligeEsquema(int fila) {
    if (m_modo == u'*' || fila < 0)
        return;
    // List rows and m_predefinidos share their index, and the row after the last scheme is the
    // custom one: with 3 schemes, rows 0 to 2 are predefined and row 3 is custom.
    if (fila < static_cast<int>(m_predefinidos.size())) {
        const EsquemaPredefinido& e = m_predefinidos[static_cast<std::size_t>(fila)];
        m_niveles->setValue(std::clamp(e.niveles, 1, 3));
        for (int i = 0; i < 3; ++i)
            m_nombres[i]->setText(e.nombres[i]);
        llenaVistaPrevia(e);
        m_vistaPrevia->show();
        m_siguiente->setText(kAceptar);
    } else {
        m_vistaPrevia->clear();
        m_vistaPrevia->hide();
        m_siguiente->setText(kSiguiente);
        for (int i = 0; i < 3; ++i)
            m_nombres[i]->setText(QString::fromUtf8(kNombresNivel[i]));
        m_niveles->setValue(2);
    }
}

// Hiding a row leaves its text alone, so a name typed for the third level is back when the count
// goes from 2 to 3 again, and Aceptar reads the hidden edits too.
void TFrmClasificaZonas::nivelesCambiados() {
    const int niveles = m_niveles->value();
    m_arbolNiveles->clear();
    QTreeWidgetItem* padre = m_arbolNiveles->invisibleRootItem();
    // Each item becomes the parent of the next, giving a chain: 2 levels show "Nueva Zona" with
    // "Subnivel 1" below it.
    for (int i = 0; i < niveles; ++i)
        padre = new QTreeWidgetItem(padre, {QString::fromUtf8(kNombresNivel[i])});
    m_arbolNiveles->expandAll();
    for (int i = 0; i < 3; ++i) {
        const bool visible = i < niveles;
        m_registro[i]->setVisible(visible);
        m_ejemplo[i]->setVisible(visible);
        m_etiquetaNombre[i]->setVisible(visible);
        m_nombres[i]->setVisible(visible);
    }
}

void TFrmClasificaZonas::muestraPagina(int pagina) {
    m_paginas->setCurrentIndex(pagina);
    m_formaRegistro->setVisible(pagina > 0);
    m_atras->setVisible(pagina > 0 && m_modo != u'*');
}

// Through the button only the custom scheme gets here, because choosing a predefined one sets the
// button to accept on page 0. Page 2 is the last, so it has no branch.
void TFrmClasificaZonas::Siguiente() {
    const int pagina = m_paginas->currentIndex();
    if (pagina == 0) {
        muestraPagina(1);
    } else if (pagina == 1) {
        muestraPagina(2);
        m_siguiente->setText(kAceptar);
    }
}

void TFrmClasificaZonas::Atras() {
    const int pagina = m_paginas->currentIndex();
    if (pagina > 0 && m_modo != u'*') {
        muestraPagina(pagina - 1);
        m_siguiente->setText(kSiguiente);
    }
}

void TFrmClasificaZonas::Aceptar() {
    const int fila = m_esquemas->currentRow();
    if (fila < 0) {
        ui::showInformation(QStringLiteral("Debe seleccionar una clasificación de Zona."));
        return;
    }
    QString nombres[3];
    for (int i = 0; i < 3; ++i)
        nombres[i] = m_nombres[i]->text();
    try {
        EsquemasZonas esquemas(m_tienda, m_bdRegistro, m_numTienda);
        // Handled before the row is used: the row set by Inicia in this mode is a placeholder and
        // would otherwise lead to Define, which rebuilds the zones.
        if (m_modo == u'*') {
            esquemas.Renombra(nombres);
            accept();
            return;
        }
        if (fila < static_cast<int>(m_predefinidos.size())) {
            const EsquemaPredefinido& e = m_predefinidos[static_cast<std::size_t>(fila)];
            esquemas.Define(e.niveles, nombres, e.zonas);
        } else {
            esquemas.Define(m_niveles->value(), nombres, {});
        }
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
        return;
    }
    if (personalizado())
        ui::showInformation(
            QStringLiteral("Por medio del botón \"Nueva Zona...\" podrás añadir "
                           "las nuevas zonas\r\ny niveles que acabas de definir "
                           "en este asistente."));
    accept();
}

// Unlike F1, it checks for the help file first and opens page kAyuda whatever context
// PonContextoAyuda has set.
void TFrmClasificaZonas::Ayuda() {
    if (!ui::helpFileExists()) {
        ui::showWarning(QStringLiteral("No se encontró el archivo de ayuda"));
        return;
    }
    ui::showWindowHelp(kAyuda, personalizado() ? QStringLiteral("Esquemas") : QString());
}

}  // namespace sa::storeadmin
