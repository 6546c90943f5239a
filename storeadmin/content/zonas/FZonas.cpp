/*
 * Shows the zone tree of a store beside the tax and shipping entries of the selected zone, and
 * runs the actions on both. A change of the current tree item leads to zonaCambiada, which sets
 * m_zona, refills the list and then calls actualiza to enable the actions and word their hints.
 * Each operation gets its own ZonasData from datos, while m_definido and m_numNiveles keep the
 * scheme as DetectaZonas last read it. IniciarZonas has to set the store before anything useful
 * can be read. After a change the tree or the list is read again instead of being patched, which
 * also brings it back in line after a failure.
 */
#include "zonas/FZonas.h"

#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "principal/MPrincipal.h"
#include "tabledb/TableDb.h"
#include "utils/Recursos.h"
#include "zonas/EnviosData.h"
#include "zonas/FDetalleImpuestos.h"
#include "zonas/FNuevoNivel.h"
#include "zonas/ZonasData.h"
#include "zonas/ZonesFrameActions.h"

#include <QAction>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <exception>
#include <map>

namespace sa::storeadmin {

namespace {

// The role numbers must stay distinct, as several are set on the same entry. This one holds a
// zone's key on tree items and a shipment's key on list entries.
constexpr int kRolClave = Qt::UserRole + 1;
constexpr int kRolTnodo = Qt::UserRole + 2;
// Tells the tax entry of the list from the shipments; the edit, delete and menu code choose their
// path by it.
constexpr int kRolTipo = Qt::UserRole + 5;
// The help page of deleting zones, offered by the warning about their customers.
constexpr int kAyudaEliminar = 113;
// The zone that defines the entry. When it differs from m_zona the shipment is inherited and
// cannot be deleted from here.
constexpr int kRolZonaDuena = Qt::UserRole + 3;
constexpr int kRolNombreDueno = Qt::UserRole + 4;

void muestraError(const std::exception& e) {
    ui::showError(ui::boxText(e));
}

// Gives a null pixmap when the resource library or the picture is not available; callers can show
// it as no picture.
QPixmap imagen(const QString& nombre) {
    const TRecursosDLL* recursos = Recursos();
    if (!recursos || !recursos->ExisteRecurso(nombre))
        return {};
    QList<QPixmap> lista;
    recursos->LlenaListaImagenesMascara({nombre}, lista);
    return lista.isEmpty() ? QPixmap() : lista.first();
}

}  // namespace

TfmeZonas::TfmeZonas(TdtmPrincipal& dtm, QWidget* parent) : QWidget(parent), m_dtm(dtm) {
    setObjectName(QStringLiteral("fmeZonas"));
    // Everything is allowed until AsignaDerechos says otherwise. creaVista must run before
    // actualiza, which uses the tree, the list and the actions.
    m_derechos.fill(true);
    creaVista();
    actualiza();
}

TfmeZonas::~TfmeZonas() = default;

void TfmeZonas::creaVista() {
    // Creates an action and files it in m_acciones under its right, so the same index later finds
    // both the action and its permission.
    auto accion = [this](Derecho d, const char* nombre, const char* texto) {
        auto* a = new QAction(QString::fromUtf8(texto), this);
        a->setObjectName(QString::fromLatin1(nombre));
        m_acciones[d] = a;
        return a;
    };
    connect(accion(NuevaZona, "actNuevaZona", "Nueva Zona..."), &QAction::triggered, this,
            &TfmeZonas::AgregaZona);
    connect(accion(NuevoEnvio, "actNuevoEnvio", "Nuevo envío..."), &QAction::triggered, this,
            &TfmeZonas::NuevoEnvioActual);
    connect(accion(EditaZona, "actEditarZona", "Editar..."), &QAction::triggered, this, [this] {
        // The root's item is not editable, so the action does nothing on it. For other zones it
        // opens the inline editor, and the new text arrives through itemChanged.
        if (m_arbol->currentIndex().isValid() &&
            m_modelo->itemFromIndex(m_arbol->currentIndex())->isEditable())
            m_arbol->edit(m_arbol->currentIndex());
    });
    auto* eliminar = accion(EliminaZona, "actEliminarZona", "Eliminar");
    eliminar->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    // The shortcut works only with the focus inside a widget that holds the action, which is why
    // the action is also added to the tree below. Ctrl+Delete pressed in the shipments list
    // therefore does not delete the zone.
    eliminar->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(eliminar, &QAction::triggered, this, &TfmeZonas::EliminaZonaActual);
    connect(accion(Redefine, "actRedefinir", "Redefinir zonas"), &QAction::triggered, this,
            &TfmeZonas::RedefineZonas);
    connect(accion(EditaEnvio, "actEditarEnvio", "Editar envio..."), &QAction::triggered, this,
            &TfmeZonas::EditaEnvioActual);
    connect(accion(EliminaEnvio, "actEliminarEnvio", "Eliminar envio"), &QAction::triggered, this,
            &TfmeZonas::EliminaEnvioActual);
    m_acciones[Redefine]->setToolTip(
        QStringLiteral("Crear un nuevo esquema de zonas con impuestos y envíos propios,\n"
                       "y eliminar el esquema actual con todo lo que contiene."));

    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(2);
    m_barra = new QToolBar(this);
    m_barra->setObjectName(QStringLiteral("TBar"));
    m_barra->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    for (Derecho d : {NuevaZona, NuevoEnvio, EditaZona, EliminaZona, Redefine})
        m_barra->addAction(m_acciones[d]);
    capa->addWidget(m_barra);

    m_encabezado = new QPushButton(this);
    m_encabezado->setObjectName(QStringLiteral("btnEncabezado"));
    m_encabezado->setFlat(true);
    m_encabezado->setStyleSheet(QStringLiteral("text-align: left; font-weight: bold;"));
    m_encabezado->setToolTip(QStringLiteral(
        "Modificar nombres de niveles de zonas sin afectar la configuración actual."));
    connect(m_encabezado, &QPushButton::clicked, this, &TfmeZonas::RenombraNiveles);
    capa->addWidget(m_encabezado);

    auto* divisor = new QSplitter(Qt::Horizontal, this);
    m_arbol = new QTreeView(divisor);
    m_arbol->setObjectName(QStringLiteral("tvZonas"));
    m_arbol->setHeaderHidden(true);
    m_arbol->setEditTriggers(QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::SelectedClicked);
    m_modelo = new QStandardItemModel(this);
    m_arbol->setModel(m_modelo);
    m_arbol->addAction(eliminar);
    // Must follow setModel, which gives the view a new selection model; a connection to the
    // earlier one would never fire for this tree.
    connect(m_arbol->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TfmeZonas::zonaCambiada);
    // An inline edit ends here and is saved as a rename. m_cargando marks changes made by the code
    // itself, which must not be written back as renames.
    connect(m_modelo, &QStandardItemModel::itemChanged, this, [this](QStandardItem* i) {
        if (!m_cargando)
            RenombraZona(i->data(kRolClave).toString(), i->text());
    });

    auto* derecha = new QWidget(divisor);
    auto* capaDerecha = new QVBoxLayout(derecha);
    capaDerecha->setContentsMargins(4, 0, 0, 0);
    m_titulo = new QLabel(derecha);
    m_titulo->setObjectName(QStringLiteral("lblZona"));
    QFont grande = m_titulo->font();
    grande.setBold(true);
    grande.setPointSizeF(grande.pointSizeF() * 1.4);
    m_titulo->setFont(grande);
    capaDerecha->addWidget(m_titulo);
    auto* filaImpuesto = new QHBoxLayout;
    m_imagenImpuesto = new QLabel(derecha);
    m_imagenImpuesto->setObjectName(QStringLiteral("imgImpuestos"));
    m_frase = new QLabel(derecha);
    m_frase->setObjectName(QStringLiteral("lblImpuesto"));
    m_frase->setWordWrap(true);
    filaImpuesto->addWidget(m_imagenImpuesto);
    filaImpuesto->addWidget(m_frase, 1);
    capaDerecha->addLayout(filaImpuesto);
    m_lista = new QListWidget(derecha);
    m_lista->setObjectName(QStringLiteral("lvEnvios"));
    m_lista->setViewMode(QListView::IconMode);
    m_lista->setResizeMode(QListView::Adjust);
    m_lista->setMovement(QListView::Static);
    m_lista->setWordWrap(true);
    m_lista->setGridSize(QSize(110, 70));
    connect(m_lista, &QListWidget::currentItemChanged, this, [this] { actualiza(); });
    connect(m_lista, &QListWidget::itemDoubleClicked, this, &TfmeZonas::EditaEnvioActual);
    m_lista->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_lista, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QListWidgetItem* entrada = m_lista->itemAt(pos);
        // The menu's handlers work on the current entry, so the clicked one is made current first.
        // A click on empty space gives null, which clears the current entry and leaves a menu that
        // only offers to add.
        m_lista->setCurrentItem(entrada);
        // MenuEntrada gives the menu a parent, so without this owner every right click would leave
        // one more menu alive until the frame is destroyed. The chosen action may rebuild the list
        // while exec runs, so entrada must not be used afterwards.
        std::unique_ptr<QMenu> menu(MenuEntrada(entrada));
        menu->exec(m_lista->viewport()->mapToGlobal(pos));
    });
    capaDerecha->addWidget(m_lista, 1);
    divisor->addWidget(m_arbol);
    divisor->addWidget(derecha);
    divisor->setStretchFactor(0, 1);
    divisor->setStretchFactor(1, 2);
    capa->addWidget(divisor, 1);

    m_menu = new QMenu(QStringLiteral("&Edición"), this);
    // Takes every action in the order of Derecho, so all of them must have been created by now.
    for (QAction* a : m_acciones)
        m_menu->addAction(a);
}

// Builds a fresh data object for the current m_tienda on each call. It is null when either
// database is not available, and callers must test for that before using it.
std::unique_ptr<ZonasData> TfmeZonas::datos() {
    tabledb::Database* tienda = m_dtm.BDStoreAdminTiendas();
    tabledb::Database* registro = m_dtm.BDStoreAdmin();
    if (!tienda || !registro)
        return nullptr;
    return std::make_unique<ZonasData>(*tienda, *registro, m_tienda);
}

void TfmeZonas::IniciarZonas(int tienda) {
    // Set first, because datos passes m_tienda to each object it builds.
    m_tienda = tienda;
    const QPixmap p = imagen(QStringLiteral("BMP_IMPUESTOS_85"));
    m_imagenImpuesto->setPixmap(p);
    m_imagenImpuesto->setVisible(!p.isNull());
    Recarga(QString());
    // Recarga has already refreshed the actions with the earlier scheme values; DetectaZonas reads
    // the current ones and refreshes the actions again.
    DetectaZonas();
}

void TfmeZonas::AsignaDerechos(const QList<bool>& derechos) {
    // A list shorter than kDerechos denies the rest: with two values, rights 0 and 1 follow the
    // list and those from 2 on become false. The actions do not change until HabilitaAcciones or
    // another refresh runs actualiza.
    for (int i = 0; i < kDerechos; ++i)
        m_derechos[i] = i < derechos.size() && derechos[i];
}

void TfmeZonas::HabilitaAcciones() {
    actualiza();
}

// Reads the number of levels, whether a scheme exists and the heading. If a read throws, the
// values not yet assigned keep their previous state, and the heading button and the actions are
// still refreshed from them.
void TfmeZonas::DetectaZonas() {
    try {
        auto d = datos();
        if (!d)
            return;
        m_numNiveles = d->NumNiveles();
        m_definido = d->Definicion().has_value();
        m_encabezado->setText(d->Encabezado());
    } catch (const std::exception& e) {
        muestraError(e);
    }
    m_encabezado->setEnabled(m_definido);
    actualiza();
}

QStandardItem* TfmeZonas::item(const QString& clave) const {
    // Starts at the first top-level row, goes down into the children and stops at the first match.
    // An empty model yields no match and so a null item.
    const QModelIndexList hallados = m_modelo->match(m_modelo->index(0, 0), kRolClave, clave, 1,
                                                     Qt::MatchExactly | Qt::MatchRecursive);
    return hallados.isEmpty() ? nullptr : m_modelo->itemFromIndex(hallados.first());
}

// Rebuilds the whole tree and then selects `clave`, or the first top-level zone when the key is
// empty or no longer there. A failed read leaves the tree empty after the error is shown.
void TfmeZonas::Recarga(const QString& clave) {
    std::vector<FilaZona> filas;
    try {
        if (auto d = datos())
            filas = d->Zonas();
    } catch (const std::exception& e) {
        muestraError(e);
    }
    m_cargando = true;
    {
        // Clearing the model resets the current index. With the selection model silenced,
        // zonaCambiada does not run on a half-built tree; the selection made after this block
        // triggers it once the tree is complete.
        const QSignalBlocker bloqueo(m_arbol->selectionModel());
        m_modelo->clear();
        std::map<QString, QStandardItem*> porClave;
        for (const FilaZona& f : filas) {
            auto* i = new QStandardItem(f.texto);
            i->setData(f.clave, kRolClave);
            i->setData(f.tnodo, kRolTnodo);
            // Keeps the root from being renamed in place; editing it is also disabled in
            // actualiza.
            i->setEditable(!f.raiz());
            // Relies on Zonas giving parents before children. A zone whose parent has not been
            // placed yet goes to the top level.
            const auto padre = porClave.find(f.padre);
            if (padre != porClave.end())
                padre->second->appendRow(i);
            else
                m_modelo->appendRow(i);
            porClave[f.clave] = i;
        }
    }
    m_cargando = false;
    if (m_modelo->rowCount() > 0)
        m_arbol->expand(m_modelo->index(0, 0));
    if (clave.isEmpty() || !SeleccionaZona(clave)) {
        if (m_modelo->rowCount() > 0)
            m_arbol->setCurrentIndex(m_modelo->index(0, 0));
        else {
            m_zona.clear();
            // With no row to select, currentChanged never comes, so the title, the list and the
            // actions are refreshed by hand.
            zonaCambiada();
        }
    }
}

bool TfmeZonas::SeleccionaZona(const QString& clave) {
    QStandardItem* i = item(clave);
    if (!i)
        return false;
    m_arbol->setCurrentIndex(i->index());
    m_arbol->scrollTo(i->index());
    // Selecting the index that is already current raises no signal. If m_zona still names another
    // zone, the refresh is made here.
    if (m_zona != clave)
        zonaCambiada();
    return true;
}

void TfmeZonas::zonaCambiada() {
    const QModelIndex actual = m_arbol->currentIndex();
    m_zona = actual.isValid() ? actual.data(kRolClave).toString() : QString();
    m_titulo->setText(actual.isValid() ? actual.data().toString() : QString());
    // The list goes first because actualiza looks at its current entry to enable the shipment
    // actions.
    llenaLista();
    actualiza();
}

void TfmeZonas::llenaLista() {
    // Emptied before any check, so a missing database or a failed read never leaves the entries of
    // the previously selected zone on screen.
    m_lista->clear();
    m_frase->clear();
    if (m_zona.isEmpty())
        return;
    try {
        auto d = datos();
        if (!d)
            return;
        m_frase->setText(d->FraseImpuesto(m_zona));
        QFont negrita = m_lista->font();
        negrita.setBold(true);
        // The tax entry always comes first, and passing m_lista to the constructor already adds
        // it. It carries no kRolClave, so code that needs a shipment key must test kRolTipo first.
        auto* impuesto = new QListWidgetItem(QStringLiteral("Esquema"), m_lista);
        impuesto->setData(kRolTipo, EntradaImpuesto);
        impuesto->setData(kRolZonaDuena, d->dameimpuesto(m_zona));
        impuesto->setIcon(QIcon(imagen(QStringLiteral("BMP_IMPUESTOS"))));
        impuesto->setFont(negrita);
        impuesto->setToolTip(QStringLiteral("Esquema de impuestos."));
        for (const EnvioEfectivo& e : d->EnviosEfectivos(m_zona)) {
            auto* i = new QListWidgetItem(e.nombre, m_lista);
            i->setData(kRolTipo, EntradaEnvio);
            i->setData(kRolClave, e.clave);
            i->setData(kRolZonaDuena, e.zona);
            i->setData(kRolNombreDueno, e.nombreZona);
            i->setIcon(QIcon(imagen(e.propio ? QStringLiteral("BMP_ENVIOSLOCALES")
                                             : QStringLiteral("BMP_ENVIOSGENERALES"))));
            // Bold marks what the zone defines itself. An inherited shipment stays in the normal
            // font and its hint names the zone it comes from.
            if (e.propio) {
                i->setFont(negrita);
                i->setToolTip(m_definido ? QStringLiteral("Envío definido localmente.")
                                         : QStringLiteral("Envío general."));
            } else {
                i->setToolTip(QStringLiteral("Envío definido desde ") + e.nombreZona);
            }
        }
    } catch (const std::exception& e) {
        muestraError(e);
    }
}

void TfmeZonas::actualiza() {
    const QModelIndex actual = m_arbol->currentIndex();
    const QString tnodo = actual.isValid() ? actual.data(kRolTnodo).toString() : QString();
    // Without any zone the wizard builds the root "Zonas" first; the hint names it.
    const QString nombre = actual.isValid() ? actual.data().toString() : QStringLiteral("Zonas");
    // Only the node kind is filled in, to get nivel and ultimoNivel from it without reading the
    // zone from the database.
    FilaZona f;
    f.tnodo = tnodo;
    const bool hay = actual.isValid();
    // A store without a scheme may have no zones at all, not even the root: "Nueva
    // Zona..." then stays enabled, since it is the way to the wizard that builds them.
    m_acciones[NuevaZona]->setEnabled(m_derechos[NuevaZona] &&
                                      (hay ? !f.ultimoNivel() : !m_definido));
    QString pista;
    // With a scheme of 2 levels and a zone on level 2, 2 + 1 > 2 and the hint says nothing can be
    // added. With 3 levels the name of "N3" is looked up for the hint instead.
    if (f.nivel() + 1 > m_numNiveles && m_definido)
        pista = QStringLiteral("No es posible agregar nuevos\n\relementos en este nivel.");
    else {
        QString siguiente;
        try {
            if (auto d = datos(); d && hay)
                siguiente = d->dimenombrenivel(QStringLiteral("N%1").arg(f.nivel() + 1));
        } catch (const std::exception&) {
        }
        pista = siguiente.isEmpty() ? QStringLiteral("Agregar nueva zona a ") + nombre + u'.'
                                    : QStringLiteral("Agregar ") + siguiente.toLower() +
                                          QStringLiteral(" a ") + nombre + u'.';
    }
    m_acciones[NuevaZona]->setToolTip(pista);
    m_acciones[NuevoEnvio]->setEnabled(m_derechos[NuevoEnvio] && hay);
    m_acciones[NuevoEnvio]->setToolTip(QStringLiteral("Agregar envío a ") + nombre + u'.');
    // An item without a parent in the tree counts as the root here, and its name cannot be edited.
    const bool raiz = hay && !actual.parent().isValid();
    m_acciones[EditaZona]->setEnabled(m_derechos[EditaZona] && hay && !raiz);
    m_acciones[EditaZona]->setToolTip(QStringLiteral("Editar ") + nombre + u'.');
    m_acciones[EliminaZona]->setEnabled(m_derechos[EliminaZona] && hay);
    m_acciones[EliminaZona]->setToolTip(QStringLiteral("Eliminar ") + nombre + u'.');
    m_acciones[Redefine]->setEnabled(m_derechos[Redefine] && m_definido);
    const QListWidgetItem* entrada = m_lista->currentItem();
    const bool esEnvio = entrada && entrada->data(kRolTipo).toInt() == EntradaEnvio;
    // Editing is open to the tax entry and to shipments, while deleting needs a shipment. Both are
    // disabled while no entry is current.
    m_acciones[EditaEnvio]->setEnabled(m_derechos[EditaEnvio] && entrada);
    m_acciones[EliminaEnvio]->setEnabled(m_derechos[EliminaEnvio] && esEnvio);
}

void TfmeZonas::noDisponible() {
    ui::showNotAvailable();
}

void TfmeZonas::AgregaZona() {
    const QModelIndex actual = m_arbol->currentIndex();
    // Without a scheme an empty selection may go on, because ChecaZonaDefinida below is what can
    // create one.
    if (!actual.isValid() && m_definido)
        return;
    try {
        auto d = datos();
        if (!d)
            return;
        // True means a scheme has just been created. The tree is read again and the action ends
        // there, so the user adds the zone with a second call on the new tree.
        if (ChecaZonaDefinida()) {
            Recarga(m_zona);
            return;
        }
        // Still no scheme, so nothing can be added. The notice appears only if the store has no
        // zones at all.
        if (!m_definido) {
            if (!d->HayZonas()) {
                ui::MessageRequest aviso;
                aviso.caption = ui::captions::Information;
                aviso.text =
                    QStringLiteral("Para Agregar destinos, es necesario crear una Nueva Zona.");
                aviso.helpContext = TfrmNuevoNivel::kAyuda;
                ui::showMessage(aviso);
            }
            return;
        }
        if (!actual.isValid())
            return;
        const auto zona = d->Zona(m_zona);
        if (!zona)
            return;
        // ChecaZonaDefinida has just refreshed m_numNiveles. With 2 levels, a zone on level 2 is
        // refused (2 >= 2) and one on level 1 goes on.
        if (zona->nivel() >= m_numNiveles) {
            ui::showInformation(
                QStringLiteral("No es posible agregar un nuevo elemento en esta ubicación."));
            return;
        }
        if (zona->ultimoNivel()) {
            ui::showInformation(QStringLiteral("No es posible agregar un nuevo elemento."));
            return;
        }
        const QStringList cadena = CadenaDeZonas(zona->nivel(), m_numNiveles);
        // The first kind in the chain is the one directly below the parent. It is used both for
        // the duplicate check and to find the level's name for the dialog.
        const QString tnodo = cadena.value(0);
        TfrmNuevoNivel dialogo(
            [&](const QString& nombre) { return d->ExisteZona(zona->clave, nombre, tnodo); }, this);
        const QString nivel = d->dimenombrenivel(tnodo);
        if (!nivel.isEmpty()) {
            dialogo.setWindowTitle(QStringLiteral("Agregar ") + nivel);
            dialogo.PonIndicacion(QStringLiteral("Por favor escriba el nombre para ") + nivel +
                                  QStringLiteral(": "));
        }
        if (dialogo.exec() != QDialog::Accepted)
            return;
        const QString creada = d->CreaZona(zona->clave, dialogo.Nombre());
        // Selects the new zone, or its parent when CreaZona returned no key.
        Recarga(creada.isEmpty() ? zona->clave : creada);
    } catch (const std::exception& e) {
        muestraError(e);
        Recarga(m_zona);
    }
}

// Called after the tree item already shows the new text, so a refusal has to undo it. A blank name
// is undone without a message; one that Renombra rejects is reported as already existing.
void TfmeZonas::RenombraZona(const QString& clave, const QString& nombre) {
    try {
        auto d = datos();
        if (!d)
            return;
        const auto zona = d->Zona(clave);
        if (!zona)
            return;
        if (nombre.trimmed().isEmpty() || !d->Renombra(clave, nombre)) {
            if (!nombre.trimmed().isEmpty())
                ui::showInformation(QString::fromUtf8(zonas::kYaExisteZona));
            // setText raises itemChanged; without the flag, restoring the old name would start
            // another rename.
            m_cargando = true;
            if (QStandardItem* i = item(clave))
                i->setText(zona->texto);
            m_cargando = false;
            return;
        }
    } catch (const std::exception& e) {
        muestraError(e);
    }
    // The title repeats the zone's name and the hints contain it, so they are refreshed when the
    // renamed zone is the one shown.
    if (clave == m_zona)
        zonaCambiada();
}

// Deletes the selected zone after two confirmations, one for the data lost and one for the
// customers affected. Only then does PuedeEliminar decide whether it may go, and nothing is
// deleted before that answer. The root is refused at the start.
void TfmeZonas::EliminaZonaActual() {
    try {
        auto d = datos();
        if (!d)
            return;
        const auto zona = d->Zona(m_zona);
        if (!zona)
            return;
        if (zona->raiz()) {
            ui::showInformation(QString::fromUtf8(zonas::kNoEliminable));
            return;
        }
        const QString nivel = d->dimenombrenivel(zona->tnodo).toLower();
        QString aviso = QStringLiteral("Al eliminar el registro de ") + nivel +
                        QStringLiteral(
                            " se perderá PERMANENTEMENTE toda la información que le "
                            "haga \r\n");
        // The text mentions the level below only if there is one. In a scheme of 3 levels, a zone
        // on level 2 names level 3 as lost too, while one on level 3 gets the short ending.
        if (zona->nivel() < m_numNiveles)
            aviso += QStringLiteral("referencia, lo mismo para los registros de ") +
                     d->dimenombrenivel(QStringLiteral("N%1").arg(zona->nivel() + 1)).toLower() +
                     QStringLiteral(" que contenga ¿Realmente desea continuar?.");
        else
            aviso += QStringLiteral("referencia ¿Realmente desea continuar?.");
        if (ui::ask(aviso, ui::buttons::OkCancel, ui::captions::Warning,
                    ui::MessageKind::Warning) != ui::Answer::Ok)
            return;
        ui::MessageRequest clientes;
        clientes.kind = ui::MessageKind::Warning;
        clientes.caption = ui::captions::Warning;
        clientes.text = QStringLiteral(
            "Los clientes que están asociados a alguna de las zonas que serán eliminadas\r\nno "
            "podrán volver a comprar a menos que sea redefinida su ubicación.\r\n¿Está seguro "
            "que desea continuar?");
        clientes.buttons = ui::buttons::OkCancel;
        clientes.helpContext = kAyudaEliminar;
        if (ui::showMessage(clientes) != ui::Answer::Ok)
            return;
        if (!d->PuedeEliminar(zona->clave)) {
            ui::showWarning(QString::fromUtf8(zonas::kNoSePuedenEliminar));
            return;
        }
        d->Elimina(zona->clave);
        // The deleted zone cannot be selected any more, so its parent is.
        Recarga(zona->padre);
    } catch (const std::exception& e) {
        muestraError(e);
        Recarga(m_zona);
    }
}

void TfmeZonas::EliminaEnvioActual() {
    const QListWidgetItem* entrada = m_lista->currentItem();
    if (!entrada || entrada->data(kRolTipo).toInt() != EntradaEnvio)
        return;
    const QString clave = entrada->data(kRolClave).toString();
    const QString duena = entrada->data(kRolZonaDuena).toString();
    // An inherited shipment belongs to a zone above, and deleting it there affects more than the
    // selected zone. The message therefore names the zone where it has to be done.
    if (duena != m_zona) {
        ui::MessageRequest aviso;
        aviso.caption = ui::captions::Information;
        aviso.text = QStringLiteral("Para eliminar el envío hágalo directamente desde ") +
                     entrada->data(kRolNombreDueno).toString().toLower() + u'.';
        aviso.helpContext = 117;
        ui::showMessage(aviso);
        return;
    }
    // Fixed shipments are refused before the question, so the user is not asked to confirm
    // something that cannot happen.
    if (EnviosData::EsFijo(clave)) {
        ui::showInformation(QString::fromUtf8(envios::kEnvioFijoProtegido));
        return;
    }
    ui::MessageRequest pregunta;
    pregunta.kind = ui::MessageKind::Question;
    pregunta.caption = ui::captions::Question;
    pregunta.text =
        QStringLiteral("Al eliminar el registro no podrá recuperarse, ¿borrar de todas maneras?");
    pregunta.buttons = ui::buttons::YesNo;
    pregunta.helpContext = 117;
    if (ui::showMessage(pregunta) != ui::Answer::Yes)
        return;
    try {
        tabledb::Database* tienda = m_dtm.BDStoreAdminTiendas();
        if (!tienda)
            return;
        EnviosData envios(*tienda, {});
        envios.Elimina(duena, clave);
    } catch (const std::exception& e) {
        muestraError(e);
    }
    // Runs after a failed deletion as well, so the list shows what is really stored.
    zonaCambiada();
}

// Builds the menu for one entry, or for empty space when entrada is null; the caller must delete
// it. The tax entry gets only its edit command, a shipment gets all three, and empty space gets
// just the add command. The enabled states follow the same rights as the actions in m_acciones.
QMenu* TfmeZonas::MenuEntrada(const QListWidgetItem* entrada) {
    auto* menu = new QMenu(this);
    if (entrada && entrada->data(kRolTipo).toInt() == EntradaImpuesto) {
        menu->addAction(QStringLiteral("Editar esquema..."), this, &TfmeZonas::EditaEnvioActual)
            ->setEnabled(m_derechos[EditaEnvio]);
        return menu;
    }
    if (entrada)
        menu->addAction(QStringLiteral("Editar envio..."), this, &TfmeZonas::EditaEnvioActual)
            ->setEnabled(m_derechos[EditaEnvio]);
    menu->addAction(QStringLiteral("Agregar envio..."), this, &TfmeZonas::NuevoEnvioActual)
        ->setEnabled(m_derechos[NuevoEnvio] && !m_zona.isEmpty());
    if (entrada)
        menu->addAction(QStringLiteral("Eliminar envio"), this, &TfmeZonas::EliminaEnvioActual)
            ->setEnabled(m_derechos[EliminaEnvio]);
    return menu;
}

void TfmeZonas::NuevoEnvioActual() {
    const QString zona = m_zona;
    if (zona.isEmpty())
        return;
    // The list is read again only if something was saved; the answer of NuevoEnvio tells.
    if (ZonesFrameActions(m_dtm, m_tienda, this).NuevoEnvio(zona))
        zonaCambiada();
}

// Serves the action, the double click and the menu, and chooses the dialog by the type of the
// current entry. zonaCambiada rebuilds the list and destroys entrada, so the entry's values are
// read before it and not after.
void TfmeZonas::EditaEnvioActual() {
    const QListWidgetItem* entrada = m_lista->currentItem();
    if (!entrada)
        return;
    if (entrada->data(kRolTipo).toInt() == EntradaImpuesto) {
        // The tax entry: the zone's tax dialog, and the list read again afterwards.
        if (auto d = datos())
            EditaImpuestosZona(*d, m_dtm.CarpetaPrograma(), m_zona, this);
        zonaCambiada();
        return;
    }
    if (entrada->data(kRolTipo).toInt() != EntradaEnvio) {
        noDisponible();
        return;
    }
    const QModelIndex actual = m_arbol->currentIndex();
    const QString nombreZona = actual.isValid() ? actual.data().toString() : QString();
    // Passes both the selected zone and the one that defines the shipment, as they differ when the
    // shipment is inherited.
    ZonesFrameActions acciones(m_dtm, m_tienda, this);
    if (acciones.EditaEnvio(m_zona, nombreZona, entrada->data(kRolClave).toString(),
                            entrada->data(kRolZonaDuena).toString(),
                            entrada->data(kRolNombreDueno).toString()))
        zonaCambiada();
}

// Returns true only when a scheme was created during this call. False covers both a scheme that
// already existed and one that is still not there, so callers must look at m_definido to tell them
// apart; it has just been refreshed in either case.
bool TfmeZonas::ChecaZonaDefinida() {
    DetectaZonas();
    if (m_definido)
        return false;
    if (!ZonesFrameActions(m_dtm, m_tienda, this).ChecaZonaDefinida())
        return false;
    // Read again so that the number of levels, the heading and the actions follow the scheme just
    // created.
    DetectaZonas();
    return true;
}

void TfmeZonas::RedefineZonas() {
    if (!ZonesFrameActions(m_dtm, m_tienda, this).Redefine())
        return;
    // The keys of the former zones may be gone, so no key is passed and the first top-level zone
    // is selected.
    Recarga(QString());
    ChecaZonaDefinida();
}

void TfmeZonas::RenombraNiveles() {
    // Level names appear in the heading and in the hints, and DetectaZonas refreshes both. The
    // zones do not change, so the tree is not reloaded.
    if (ZonesFrameActions(m_dtm, m_tienda, this).RenombraNiveles())
        DetectaZonas();
}

}  // namespace sa::storeadmin
