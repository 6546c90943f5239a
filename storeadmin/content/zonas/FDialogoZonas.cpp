/*
 * Turns the store's zones into a tree to pick from and the focused zone into its keys per level.
 * carga fills m_arbolZonas once and builds the item model from it, with each zone's key stored on
 * its item. Every change of focus runs zonaCambiada, which takes that key back to m_arbolZonas
 * through ZonaDeEntrega and leaves the answer in m_eleccion. That field alone decides whether the
 * dialog can be accepted. The constructor calls carga last, because loading already sets the focus
 * and needs the view, the button and the connections in place.
 */
#include "zonas/FDialogoZonas.h"

#include "messages/MessageService.h"
#include "ui/Help.h"
#include "utils/Recursos.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

#include <exception>
#include <map>

namespace sa::storeadmin {

namespace {

// Search and lookup go by this key and not by the item's text, since zones under different parents
// may share a name.
constexpr int kRolClave = Qt::UserRole + 1;

// The tree's pictures by node kind: the root, a zone with a level below, a zone on
// the last level.
QList<QIcon> imagenes() {
    QList<QIcon> iconos;
    const TRecursosDLL* recursos = Recursos();
    const QStringList nombres{QStringLiteral("BMP_NIVEL1"), QStringLiteral("BMP_NIVEL2"),
                              QStringLiteral("BMP_NIVEL3")};
    for (const QString& nombre : nombres) {
        QList<QPixmap> lista;
        if (recursos && recursos->ExisteRecurso(nombre))
            recursos->LlenaListaImagenesMascara({nombre}, lista);
        // A missing picture still adds a null icon, so the positions that imagenDe returns stay
        // aligned with the node kinds.
        iconos << (lista.isEmpty() ? QIcon() : QIcon(lista.first()));
    }
    return iconos;
}

// The level is tested first, so a level-0 zone gets picture 0 whatever ultimoNivel answers.
int imagenDe(const FilaZona& f) {
    if (f.nivel() == 0)
        return 0;
    return f.ultimoNivel() ? 2 : 1;
}

}  // namespace

// Indexes the tree by key, so each step up is one lookup. For a root, A ("N1N"), B ("N2N") and C
// on level 3 and last, asking for C sets nivel3 = C in the switch, then nivel2 = B and nivel1 = A
// in the walk. Asking for A gives nothing, as it is not on the last level.
std::optional<ZonaEntrega> ZonaDeEntrega(const std::vector<FilaZona>& arbol, const QString& clave) {
    std::map<QString, const FilaZona*> porClave;
    for (const FilaZona& f : arbol)
        porClave[f.clave] = &f;
    const auto hallada = porClave.find(clave);
    if (clave.isEmpty() || hallada == porClave.end() || !hallada->second->ultimoNivel())
        return std::nullopt;
    const FilaZona& zona = *hallada->second;
    ZonaEntrega r;
    r.clave = zona.clave;
    r.nombre = zona.texto;
    // Only levels 1 to 3 have a field to hold the key; any other level gives no result.
    switch (zona.nivel()) {
        case 1:
            r.nivel1 = zona.clave;
            break;
        case 2:
            r.nivel2 = zona.clave;
            break;
        case 3:
            r.nivel3 = zona.clave;
            break;
        default:
            return std::nullopt;
    }
    // A broken parent chain (a loop) ends after as many steps as there are zones.
    QString padre = zona.padre;
    for (std::size_t pasos = 0; !padre.isEmpty() && pasos < arbol.size(); ++pasos) {
        const auto p = porClave.find(padre);
        // A parent key that is not in the tree ends the walk; the keys found so far are kept and
        // the others stay empty.
        if (p == porClave.end())
            break;
        if (p->second->tnodo == u"N2N")
            r.nivel2 = p->second->clave;
        else if (p->second->tnodo == u"N1N")
            r.nivel1 = p->second->clave;
        padre = p->second->padre;
    }
    return r;
}

TfrmDialogoZonas::TfrmDialogoZonas(tabledb::Database& tienda, Origen origen, QWidget* parent)
    : QDialog(parent), m_origen(origen) {
    setObjectName(QStringLiteral("frmDialogoZonas"));
    setWindowTitle(QStringLiteral("Zonas de envío"));
    auto* capa = new QVBoxLayout(this);
    capa->addWidget(new QLabel(QStringLiteral("Elija la zona de entrega para el cliente:"), this));
    m_arbol = new QTreeView(this);
    m_arbol->setObjectName(QStringLiteral("tvZonas"));
    m_arbol->setHeaderHidden(true);
    m_arbol->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_modelo = new QStandardItemModel(this);
    m_arbol->setModel(m_modelo);
    capa->addWidget(m_arbol, 1);
    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    m_aceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    m_aceptar->setObjectName(QStringLiteral("btnAceptar"));
    m_aceptar->setDefault(true);
    m_aceptar->setEnabled(false);
    auto* cancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    cancelar->setObjectName(QStringLiteral("btnCancelar"));
    // With autoDefault off, focus on this button does not take the default role away from
    // "&Aceptar".
    cancelar->setAutoDefault(false);
    auto* ayuda = new QPushButton(QStringLiteral("A&yuda"), this);
    ayuda->setObjectName(QStringLiteral("btnAyuda"));
    ayuda->setAutoDefault(false);
    botones->addWidget(m_aceptar);
    botones->addWidget(cancelar);
    botones->addWidget(ayuda);
    capa->addLayout(botones);
    connect(m_aceptar, &QPushButton::clicked, this, [this] {
        if (m_eleccion)
            accept();
    });
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(ayuda, &QPushButton::clicked, this, [] { ui::MuestraAyuda(kAyuda); });
    // setModel gives the view a new selection model, so this connection has to come after it.
    connect(m_arbol->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TfrmDialogoZonas::zonaCambiada);
    resize(360, 420);
    carga(tienda);
}

void TfrmDialogoZonas::carga(tabledb::Database& tienda) {
    try {
        // Only the tree is read: the stores registry that ZonasData also answers
        // about is never asked here.
        ZonasData datos(tienda, tienda, -1);
        m_arbolZonas = datos.Zonas();
    } catch (const std::exception&) {
        m_arbolZonas.clear();
        ui::showError(QStringLiteral("Error en:No es posible abrir la tabla ZONAS.DAT"));
    }
    const QList<QIcon> iconos = imagenes();
    std::map<QString, QStandardItem*> porClave;
    for (const FilaZona& f : m_arbolZonas) {
        auto* i = new QStandardItem(f.texto);
        i->setData(f.clave, kRolClave);
        i->setEditable(false);
        i->setIcon(iconos.value(imagenDe(f)));
        // The parent is looked up among the zones already placed, so it must come earlier in
        // m_arbolZonas. A zone whose parent is not found goes to the top level instead of being
        // lost.
        const auto padre = porClave.find(f.padre);
        if (padre != porClave.end() && f.clave != f.padre)
            padre->second->appendRow(i);
        else
            m_modelo->appendRow(i);
        porClave[f.clave] = i;
    }
    if (m_modelo->rowCount() > 0) {
        const QModelIndex primero = m_modelo->index(0, 0);
        m_arbol->expand(primero);
        m_arbol->setCurrentIndex(primero);
    }
    // An empty tree raises no currentChanged, so the state of the button and of m_eleccion is set
    // here in any case.
    zonaCambiada();
}

bool TfrmDialogoZonas::SeleccionaZona(const QString& clave) {
    const QModelIndexList hallados = m_modelo->match(m_modelo->index(0, 0), kRolClave, clave, 1,
                                                     Qt::MatchExactly | Qt::MatchRecursive);
    if (hallados.isEmpty())
        return false;
    // This runs zonaCambiada when the focus moves, so Eleccion is up to date on return. True means
    // only that the zone was found: for one above the last level Eleccion is empty.
    m_arbol->setCurrentIndex(hallados.first());
    m_arbol->scrollTo(hallados.first());
    return true;
}

void TfrmDialogoZonas::zonaCambiada() {
    const QModelIndex actual = m_arbol->currentIndex();
    m_eleccion = actual.isValid() ? ZonaDeEntrega(m_arbolZonas, actual.data(kRolClave).toString())
                                  : std::nullopt;
    m_aceptar->setEnabled(m_eleccion.has_value());
}

void TfrmDialogoZonas::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        if (m_origen == Origen::Cliente)
            ui::showWindowHelp(38, QStringLiteral("Zonas_de_entrega"));
        else
            ui::showWindowHelp(43, QStringLiteral("Zona_de_entrega"));
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace sa::storeadmin
