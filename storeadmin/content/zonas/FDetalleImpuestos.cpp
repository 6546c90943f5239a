/*
 * Lets the user choose which tax scheme applies to a zone: one of its own, the one inherited from
 * a zone above, or that of each product. Prepara finds the zone the tax is inherited from and
 * Familia loads the data, so this has to succeed before the dialog is run. From then on a click on
 * a box goes to the interlock in m_bloqueo, which settles the state of the boxes; ajustaEsquema
 * fits the scheme box to it when needed and pinta copies the state to the widgets. Nothing is
 * written until acepta passes the boxes and the scheme number to ZonasData.
 */
#include "zonas/FDetalleImpuestos.h"

#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "settings/StoreAdminIni.h"
#include "tabledb/TableDb.h"
#include "ui/Help.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>

namespace sa::storeadmin {

namespace {

QString texto(tabledb::Query& q, const QString& campo) {
    return q.field(campo).asString().trimmed();
}

// IMP_MONTO names a scheme by number; a fraction (a percentage) names none.
std::optional<int> claveDeMonto(double monto) {
    // 0 means no scheme: 3.0 gives 3, while 0 and 7.5 give nothing.
    if (monto == 0 || monto != std::floor(monto))
        return std::nullopt;
    return static_cast<int>(monto);
}

QLineEdit* soloLectura(QWidget* padre) {
    auto* e = new QLineEdit(padre);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

}  // namespace

// Rows whose key is not a whole number are skipped. The result is sorted by number, 2 before 10,
// and its order is also that of the scheme box, which finds its entry by index.
std::vector<EsquemaImpuestos> LeeEsquemasImpuestos(tabledb::Database& tienda) {
    tabledb::Query q(tienda, QStringLiteral("SELECT * FROM ESQIMPUESTOS"));
    q.open();
    std::vector<EsquemaImpuestos> lista;
    for (bool hay = q.first(); hay; hay = q.next()) {
        bool numero = false;
        EsquemaImpuestos e;
        e.clave = texto(q, QStringLiteral("CVEESQIMPU")).toInt(&numero);
        if (!numero)
            continue;
        e.descripcion = texto(q, QStringLiteral("DESCRIPESQ"));
        for (std::size_t i = 0; i < 4; ++i) {
            e.tasas[i] = q.field(QStringLiteral("IMPUESTO%1").arg(i + 1)).asFloat();
            e.aplica[i] = texto(q, QStringLiteral("IMP%1APLICA").arg(i + 1));
        }
        lista.push_back(e);
    }
    std::stable_sort(
        lista.begin(), lista.end(),
        [](const EsquemaImpuestos& a, const EsquemaImpuestos& b) { return a.clave < b.clave; });
    return lista;
}

QStringList NombresImpuestos(const QString& programFolder) {
    const StoreAdminIni ini(programFolder);
    QStringList nombres;
    for (int i = 1; i <= 4; ++i)
        nombres << ini.DescImp(i, VentanaImpuestos::Impuestos);
    return nombres;
}

// Keeps a reference to datos, which must outlive the dialog. Until Prepara or Familia has run,
// m_bloqueo is empty and the click handlers and acepta do nothing.
TfrmDetalleImpuestos::TfrmDetalleImpuestos(ZonasData& datos, const QStringList& nombresImpuestos,
                                           QWidget* parent)
    : QDialog(parent), m_datos(datos) {
    setObjectName(QStringLiteral("frmDetalleImpuestos"));
    setWindowTitle(QStringLiteral("Detalle de esquemas de impuestos."));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    creaVista(nombresImpuestos);
}

void TfrmDetalleImpuestos::creaVista(const QStringList& nombres) {
    auto* capa = new QVBoxLayout(this);
    m_todo = new QCheckBox(
        QStringLiteral(
            "A&plicar todo el esquema y omitir el definido para cada uno de los productos."),
        this);
    m_todo->setObjectName(QStringLiteral("chkTodo"));
    m_padre =
        new QCheckBox(QStringLiteral("Aplicar el e&squema definido para cada producto."), this);
    m_padre->setObjectName(QStringLiteral("chkPadre"));
    m_producto = new QCheckBox(QStringLiteral("&Usar el esquema definido para el producto."), this);
    m_producto->setObjectName(QStringLiteral("chkProducto"));
    capa->addWidget(m_padre);
    capa->addWidget(m_producto);
    capa->addWidget(m_todo);

    m_panel = new QGroupBox(this);
    m_panel->setObjectName(QStringLiteral("pnlEsquema"));
    auto* rejilla = new QGridLayout(m_panel);
    auto* etiqueta = new QLabel(QStringLiteral("&Esquema a aplicar"), m_panel);
    m_esquemas = new QComboBox(m_panel);
    m_esquemas->setObjectName(QStringLiteral("cbEsquema"));
    etiqueta->setBuddy(m_esquemas);
    m_descripcion = soloLectura(m_panel);
    m_descripcion->setObjectName(QStringLiteral("edtDescripcion"));
    rejilla->addWidget(etiqueta, 0, 0);
    rejilla->addWidget(m_esquemas, 0, 1);
    rejilla->addWidget(m_descripcion, 0, 2, 1, 2);
    rejilla->addWidget(new QLabel(QStringLiteral("Sustituir el impuesto"), m_panel), 1, 3);
    for (std::size_t i = 0; i < 4; ++i) {
        // Rows 0 and 1 hold the scheme selector and the column title, so tax i sits in row i + 2.
        // value() gives an empty label when fewer than four names were passed.
        const int fila = static_cast<int>(i) + 2;
        m_nombre[i] = new QLabel(nombres.value(static_cast<int>(i)), m_panel);
        m_tasa[i] = soloLectura(m_panel);
        m_tasa[i]->setObjectName(QStringLiteral("edtImpuesto%1").arg(i + 1));
        m_aplica[i] = soloLectura(m_panel);
        m_aplica[i]->setObjectName(QStringLiteral("edtAplica%1").arg(i + 1));
        m_aplica[i]->setMaximumWidth(40);
        m_impuesto[i] = new QCheckBox(m_panel);
        m_impuesto[i]->setObjectName(QStringLiteral("chkImpuesto%1").arg(i + 1));
        rejilla->addWidget(m_nombre[i], fila, 0);
        rejilla->addWidget(m_tasa[i], fila, 1);
        rejilla->addWidget(m_aplica[i], fila, 2);
        rejilla->addWidget(m_impuesto[i], fila, 3, Qt::AlignCenter);
        connect(m_impuesto[i], &QCheckBox::clicked, this,
                [this, i](bool marcado) { clicImpuesto(static_cast<int>(i), marcado); });
    }
    capa->addWidget(m_panel);

    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    m_aceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    m_aceptar->setObjectName(QStringLiteral("btnAceptar"));
    m_aceptar->setDefault(true);
    auto* cancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    cancelar->setObjectName(QStringLiteral("btnCancelar"));
    cancelar->setAutoDefault(false);
    auto* ayuda = new QPushButton(QStringLiteral("A&yuda"), this);
    ayuda->setObjectName(QStringLiteral("btnAyuda"));
    ayuda->setAutoDefault(false);
    botones->addWidget(m_aceptar);
    botones->addWidget(cancelar);
    botones->addWidget(ayuda);
    capa->addLayout(botones);

    // `clicked` comes from the user only: the boxes set from the interlock's state
    // do not start another round.
    connect(m_todo, &QCheckBox::clicked, this, &TfrmDetalleImpuestos::clicTodo);
    connect(m_padre, &QCheckBox::clicked, this, &TfrmDetalleImpuestos::clicPadre);
    connect(m_producto, &QCheckBox::clicked, this, &TfrmDetalleImpuestos::clicProducto);
    // Unlike clicked, this fires for changes made by code too, so the description and rates follow
    // when seleccionaEsquema moves the selection.
    connect(m_esquemas, &QComboBox::currentIndexChanged, this,
            &TfrmDetalleImpuestos::muestraEsquema);
    connect(m_aceptar, &QPushButton::clicked, this, &TfrmDetalleImpuestos::acepta);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(ayuda, &QPushButton::clicked, this, [] { ui::MuestraAyuda(kAyuda); });
}

// Returns false when the zone does not exist. The search for the tax starts at the parent, because
// the zone's own override is what is being edited here; a root has no parent to ask.
bool TfrmDetalleImpuestos::Prepara(const QString& zona) {
    const auto fila = m_datos.Zona(zona);
    if (!fila)
        return false;
    const bool raiz = fila->raiz();
    const QString herencia = raiz ? QString() : m_datos.dameimpuesto(fila->padre);
    const auto duena = m_datos.Zona(herencia);
    m_padre->setVisible(!raiz);
    m_producto->setVisible(raiz);
    if (duena) {
        QString nombre = duena->texto;
        // A single & in a caption marks a shortcut letter: "A & B" has to be given as "A && B" to
        // be shown whole.
        nombre.replace(u'&', QStringLiteral("&&"));
        m_padre->setText(QStringLiteral("Usar el e&squema de ") + nombre + u'.');
    } else {
        m_padre->setText(QStringLiteral("Aplicar el e&squema definido para cada producto."));
    }
    // Without an owner the zone's own key goes in as padre, which Familia reads as no inheritance.
    return Familia(duena ? duena->clave : fila->clave, fila->clave);
}

// Sets the controls from the zone's row. The scheme list must be filled before a scheme is
// selected, and the boxes settled before ajustaEsquema and pinta, which read them.
bool TfrmDetalleImpuestos::Familia(const QString& padre, const QString& zona) {
    const auto fila = m_datos.Zona(zona);
    if (!fila)
        return false;
    m_zona = *fila;
    m_herencia.reset();
    if (padre != zona)
        m_herencia = m_datos.Zona(padre);
    llenaEsquemas();
    // A number the list lacks leaves the box empty, which acepta relies on to keep it. A zone
    // without a number starts at the first scheme, or at none if the list is empty.
    const auto propio = claveDeMonto(m_zona.impMonto);
    if (propio)
        seleccionaEsquema(propio);
    else
        m_esquemas->setCurrentIndex(m_esquemas->count() > 0 ? 0 : -1);

    // The boxes take the zone's override as if the user had ticked them, so the
    // interlock leaves them consistent.
    m_bloqueo.emplace(m_zona.raiz());
    // T applies the whole scheme and F or blank inherits; with another value the four flags tell
    // which taxes are substituted.
    if (m_zona.impAplica == u"T") {
        m_bloqueo->MarcaTodo(true);
    } else if (m_zona.impAplica == u"F" || m_zona.impAplica.isEmpty()) {
        m_bloqueo->MarcaPadre(true);
        if (m_zona.raiz())
            m_bloqueo->MarcaProducto(true);
    } else {
        for (int i = 0; i < 4; ++i)
            m_bloqueo->MarcaImpuesto(i, m_zona.impApli[i]);
    }
    ajustaEsquema();
    pinta();
    return true;
}

void TfrmDetalleImpuestos::llenaEsquemas() {
    m_lista = LeeEsquemasImpuestos(m_datos.Tienda());
    // Without the blocker muestraEsquema would run during the refill, since adding the first entry
    // to an empty box selects it. The selection is therefore cleared and the fields refreshed by
    // hand below.
    const QSignalBlocker bloqueo(m_esquemas);
    m_esquemas->clear();
    for (const EsquemaImpuestos& e : m_lista)
        m_esquemas->addItem(QString::number(e.clave), e.clave);
    m_esquemas->setCurrentIndex(-1);
    muestraEsquema();
}

void TfrmDetalleImpuestos::seleccionaEsquema(std::optional<int> clave) {
    m_esquemas->setCurrentIndex(clave ? m_esquemas->findData(*clave) : -1);
}

std::optional<int> TfrmDetalleImpuestos::EsquemaElegido() const {
    if (m_esquemas->currentIndex() < 0)
        return std::nullopt;
    return m_esquemas->currentData().toInt();
}

// The box index is also the index in m_lista. With no entry selected the texts are cleared, so no
// old rates stay on view; a rate of 16 is shown as 16.00.
void TfrmDetalleImpuestos::muestraEsquema() {
    const int i = m_esquemas->currentIndex();
    const EsquemaImpuestos* e = i >= 0 && i < static_cast<int>(m_lista.size())
                                    ? &m_lista[static_cast<std::size_t>(i)]
                                    : nullptr;
    m_descripcion->setText(e ? e->descripcion : QString());
    for (std::size_t n = 0; n < 4; ++n) {
        m_tasa[n]->setText(e ? QString::number(e->tasas[n], 'f', 2) : QString());
        m_aplica[n]->setText(e ? e->aplica[n] : QString());
    }
}

void TfrmDetalleImpuestos::ajustaEsquema() {
    if (m_zona.raiz() || !m_bloqueo)
        return;
    if (m_bloqueo->Casillas().padre) {
        // Inherited: the box shows the scheme of the zone the tax comes from, and
        // nothing when the product's own scheme is what is inherited.
        seleccionaEsquema(m_herencia ? claveDeMonto(m_herencia->impMonto) : std::nullopt);
        return;
    }
    // A scheme already on view stays: if the box shows an inherited scheme 5, ending the
    // inheritance leaves 5 as the starting choice. Just an empty box falls back to the zone's own
    // number, then to the first entry.
    if (m_esquemas->currentIndex() < 0) {
        const auto propio = claveDeMonto(m_zona.impMonto);
        if (propio)
            seleccionaEsquema(propio);
        else if (m_esquemas->count() > 0)
            m_esquemas->setCurrentIndex(0);
    }
}

// Copies state only towards the widgets; m_bloqueo remains the source, so the inherited flags
// shown here do not reach acepta.
void TfrmDetalleImpuestos::pinta() {
    if (!m_bloqueo)
        return;
    const CasillasImpuesto& c = m_bloqueo->Casillas();
    // While inheriting from a zone that combines schemes, its substituted taxes are
    // what the boxes show (the panel is disabled then).
    const bool banderasHeredadas =
        c.padre && !m_zona.raiz() && m_herencia && m_herencia->impAplica == u"P";
    const auto poner = [](QCheckBox* caja, bool marcado) {
        const QSignalBlocker bloqueo(caja);
        caja->setChecked(marcado);
    };
    poner(m_todo, c.todo);
    poner(m_padre, c.padre);
    poner(m_producto, c.producto);
    for (std::size_t i = 0; i < 4; ++i)
        poner(m_impuesto[i], banderasHeredadas ? m_herencia->impApli[i] : c.impuesto[i]);
    m_panel->setEnabled(m_bloqueo->PanelHabilitado());
}

void TfrmDetalleImpuestos::clicImpuesto(int i, bool marcado) {
    if (!m_bloqueo)
        return;
    // The scheme box is refitted only when this click changed the whole-scheme state; otherwise
    // the user's selection is left alone. pinta runs either way, since the interlock may have
    // changed other boxes as well.
    const bool todo = m_bloqueo->Casillas().todo;
    m_bloqueo->MarcaImpuesto(i, marcado);
    if (m_bloqueo->Casillas().todo != todo)
        ajustaEsquema();
    pinta();
}

void TfrmDetalleImpuestos::clicTodo(bool marcado) {
    if (!m_bloqueo)
        return;
    m_bloqueo->MarcaTodo(marcado);
    ajustaEsquema();
    pinta();
}

// Starting or ending inheritance changes which scheme must be on view, so ajustaEsquema runs on
// each click, before pinta.
void TfrmDetalleImpuestos::clicPadre(bool marcado) {
    if (!m_bloqueo)
        return;
    m_bloqueo->MarcaPadre(marcado);
    ajustaEsquema();
    pinta();
}

void TfrmDetalleImpuestos::clicProducto(bool marcado) {
    if (!m_bloqueo)
        return;
    const bool todo = m_bloqueo->Casillas().todo;
    m_bloqueo->MarcaProducto(marcado);
    if (m_bloqueo->Casillas().todo != todo)
        ajustaEsquema();
    pinta();
}

void TfrmDetalleImpuestos::acepta() {
    if (!m_bloqueo)
        return;
    try {
        // With nothing in the box (the zone names a scheme the store does not have)
        // the zone keeps the number it had.
        const int esquema =
            EsquemaElegido().value_or(static_cast<int>(std::lround(m_zona.impMonto)));
        // If the zone names scheme 7 and the list lacks it, the box is empty and 7 is written
        // again. The box is also empty while inheriting from a zone without a scheme number. A
        // failed write leaves the dialog open with the user's choices.
        m_datos.GuardaImpuesto(m_zona.clave, m_bloqueo->Casillas(), esquema);
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
        return;
    }
    accept();
}

// Returns true only when the user accepted and the change was written. A missing zone gives false
// without a message; a failure while the names or schemes are read is shown and gives false.
bool EditaImpuestosZona(ZonasData& datos, const QString& programFolder, const QString& zona,
                        QWidget* parent) {
    try {
        TfrmDetalleImpuestos dialogo(datos, NombresImpuestos(programFolder), parent);
        if (!dialogo.Prepara(zona))
            return false;
        return dialogo.exec() == QDialog::Accepted;
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
        return false;
    }
}

void TfrmDetalleImpuestos::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        ui::showWindowHelp(kAyuda);
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace sa::storeadmin
