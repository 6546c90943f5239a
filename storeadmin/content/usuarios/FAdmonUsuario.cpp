/*
 * Shows the users in a tree and starts adding, editing and deleting them through AdmonUsuarios.
 * Refresca rebuilds the whole model from the table, flat or with one parent row per value of the
 * column in m_agrupada, and puts the selection back by user number. Modifying and deleting first
 * refuse a group row and ask AdmonUsuarios whether the operation is allowed; once an operation has
 * run, the list is read again. Grouping is chosen by dragging a header onto the panel above the
 * list: eventFilter handles both ends of that drag and hands the column to AgrupaPor.
 */
#include "usuarios/FAdmonUsuario.h"

#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "ui/Help.h"
#include "usuarios/ErrorTabla.h"
#include "usuarios/FAdmonUsuaModif.h"
#include "utils/Recursos.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QStandardItemModel>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace sa::storeadmin {

using namespace usuarios;

namespace {

// Column order is shared by kCabeceras, celdas and the column number a drag carries, so a change
// has to be made in both tables together.
constexpr int kColumnas = 6;
constexpr const char* kCabeceras[kColumnas] = {"Número",  "Nombre completo", "Clasificación",
                                               "Estatus", "Clave de Acceso", "Contraseña"};
constexpr const char* kModificacionMultiple =
    "No se permite la modificación multiple de\n\rusuarios.Seleccione solo un usuario.";
constexpr const char* kEliminacionMultiple =
    "No se permite la eliminación multiple de\n\rusuarios.Seleccione solo un usuario.";

QIcon icono(const char* nombre) {
    const TRecursosDLL* recursos = Recursos();
    if (!recursos || !recursos->ExisteRecurso(QString::fromLatin1(nombre)))
        return {};
    QList<QPixmap> lista;
    recursos->LlenaListaImagenesMascara({QString::fromLatin1(nombre)}, lista);
    return lista.isEmpty() ? QIcon() : QIcon(lista.first());
}

QStringList celdas(const FilaUsuario& f) {
    return {f.usuario,           f.nombre,      f.TipoCalculado(),
            f.ActivoCalculado(), f.claveAcceso, FilaUsuario::ContrasenaCalculada()};
}

// Only the first cell carries the user number under Qt::UserRole; lookups therefore go to column
// 0, and a group row, which has no such data, does not pass for a user.
QList<QStandardItem*> filaUsuario(const FilaUsuario& f) {
    QList<QStandardItem*> items;
    for (const QString& texto : celdas(f))
        items << new QStandardItem(texto);
    items.first()->setData(f.usuario, Qt::UserRole);
    return items;
}

}  // namespace

TAdmonUsuario::TAdmonUsuario(sa::tabledb::Table& usuarios, int tienda, Operador operador,
                             QWidget* parent)
    : QDialog(parent), m_admon(usuarios, tienda, std::move(operador)) {
    setObjectName(QStringLiteral("AdmonUsuario"));
    setWindowTitle(QStringLiteral("Control de Usuarios"));
    setProperty("HelpContext", kAyudaUsuarios);
    setModal(true);
    // Editors are run through this callable. A replacement must finish with the dialog before it
    // returns, because abreEditor destroys it straight afterwards.
    EjecutaEditor = [](QDialog& d) { d.exec(); };

    auto* capa = new QVBoxLayout(this);
    m_barra = new QToolBar(this);
    m_barra->setObjectName(QStringLiteral("ToolBar1"));
    m_barra->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_barra->setIconSize(QSize(21, 21));
    m_nuevo = m_barra->addAction(icono("BMP_NUEVO_21"), QStringLiteral("Nuevo..."));
    m_nuevo->setObjectName(QStringLiteral("actNuevo"));
    m_nuevo->setToolTip(QStringLiteral("Dar de alta un nuevo usuario"));
    m_modifica = m_barra->addAction(icono("BMP_MODIFICAR_21"), QStringLiteral("Modificar..."));
    m_modifica->setObjectName(QStringLiteral("actModifica"));
    m_modifica->setToolTip(QStringLiteral("Modificar datos del usuario seleccionado"));
    m_elimina = m_barra->addAction(icono("BMP_ELIMINAR_21"), QStringLiteral("Eliminar"));
    m_elimina->setObjectName(QStringLiteral("actElimina"));
    m_elimina->setToolTip(QStringLiteral("Eliminar usuario seleccionado"));
    capa->addWidget(m_barra);

    // The group panel: a header dropped here groups the list by its column.
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("pnlAgrupacion"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setAcceptDrops(true);
    panel->setMinimumHeight(30);
    panel->installEventFilter(this);
    m_panel = panel;
    auto* capaPanel = new QHBoxLayout(panel);
    capaPanel->setContentsMargins(10, 2, 4, 2);
    m_indicacion = new QLabel(QString::fromUtf8(kArrastreCabecera), panel);
    m_indicacion->setObjectName(QStringLiteral("lblAgrupacion"));
    m_indicacion->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    capaPanel->addWidget(m_indicacion);
    m_quitaGrupo = new QToolButton(panel);
    m_quitaGrupo->setObjectName(QStringLiteral("btnQuitaAgrupacion"));
    m_quitaGrupo->setText(QStringLiteral("Quitar agrupación"));
    m_quitaGrupo->setToolTip(QStringLiteral("Muestra la lista sin agrupar"));
    capaPanel->addWidget(m_quitaGrupo);
    capaPanel->addStretch();
    capa->addWidget(panel);

    m_modelo = new QStandardItemModel(0, kColumnas, this);
    QStringList cabeceras;
    for (const char* c : kCabeceras)
        cabeceras << QString::fromUtf8(c);
    m_modelo->setHorizontalHeaderLabels(cabeceras);
    m_rejilla = new QTreeView(this);
    m_rejilla->setObjectName(QStringLiteral("grdUsuarios"));
    m_rejilla->setModel(m_modelo);
    m_rejilla->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_rejilla->setSelectionMode(QAbstractItemView::SingleSelection);
    m_rejilla->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rejilla->setRootIsDecorated(false);
    m_rejilla->setUniformRowHeights(true);
    m_rejilla->setAllColumnsShowFocus(true);
    m_rejilla->header()->setStretchLastSection(true);
    m_rejilla->header()->setSectionsMovable(false);
    // The header's mouse events arrive at its viewport, so the filter goes there and not on the
    // header itself.
    m_rejilla->header()->viewport()->installEventFilter(this);
    capa->addWidget(m_rejilla, 1);

    auto* pie = new QHBoxLayout;
    m_cuenta = new QLabel(this);
    m_cuenta->setObjectName(QStringLiteral("lblCuenta"));
    pie->addWidget(m_cuenta);
    pie->addStretch();
    auto* cerrar = new QPushButton(QStringLiteral("&Cerrar"), this);
    cerrar->setObjectName(QStringLiteral("btnCerrar"));
    auto* ayuda = new QPushButton(QStringLiteral("A&yuda"), this);
    ayuda->setObjectName(QStringLiteral("btnAyuda"));
    pie->addWidget(cerrar);
    pie->addWidget(ayuda);
    capa->addLayout(pie);

    connect(m_nuevo, &QAction::triggered, this, &TAdmonUsuario::actNuevoExecute);
    connect(m_modifica, &QAction::triggered, this, &TAdmonUsuario::actModificaExecute);
    connect(m_elimina, &QAction::triggered, this, &TAdmonUsuario::actEliminaExecute);
    connect(m_rejilla, &QTreeView::doubleClicked, this, [this](const QModelIndex& i) {
        // A double click on a group opens or closes it; on a user, modifies him.
        if (!m_modelo->hasChildren(i.siblingAtColumn(0)))
            actModificaExecute();
    });
    connect(m_quitaGrupo, &QToolButton::clicked, this, [this] { AgrupaPor(-1); });
    connect(cerrar, &QPushButton::clicked, this, &QDialog::accept);
    connect(ayuda, &QPushButton::clicked, this, [] { ui::MuestraAyuda(kAyudaUsuarios); });

    resize(720, 420);
    // Called without the catching wrapper: if the first read fails, the exception leaves the
    // constructor and the caller receives it.
    Refresca();
    muestraPanel();
    // Widths are measured after the rows are in. Column 0 is skipped because Refresca sets it.
    for (int c = 1; c < kColumnas; ++c)
        m_rejilla->resizeColumnToContents(c);
    m_rejilla->setColumnWidth(1, std::max(m_rejilla->columnWidth(1), 200));
}

QStandardItem* TAdmonUsuario::itemSeleccionado() const {
    const QModelIndexList filas = m_rejilla->selectionModel()->selectedRows();
    if (filas.size() != 1)
        return nullptr;
    return m_modelo->itemFromIndex(filas.first().siblingAtColumn(0));
}

// Empty for no selection and also for a group, so callers that need to tell the two apart test for
// a group first.
QString TAdmonUsuario::UsuarioSeleccionado() const {
    const QStandardItem* item = itemSeleccionado();
    return item ? item->data(Qt::UserRole).toString() : QString();
}

// The search is recursive because users sit one level down when grouped. Their group is expanded
// so that the selection can be seen, and an unknown number leaves the selection as it is.
void TAdmonUsuario::SeleccionaUsuario(const QString& usuario) {
    const QModelIndexList encontrados = m_modelo->match(
        m_modelo->index(0, 0), Qt::UserRole, usuario, 1, Qt::MatchExactly | Qt::MatchRecursive);
    if (encontrados.isEmpty())
        return;
    const QModelIndex i = encontrados.first();
    if (i.parent().isValid())
        m_rejilla->expand(i.parent());
    m_rejilla->setCurrentIndex(i);
    m_rejilla->selectionModel()->select(
        i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Compares the bare value kept in the group item, not its caption, which also holds the column
// title and the count.
bool TAdmonUsuario::SeleccionaGrupo(const QString& valor) {
    for (int i = 0; i < m_modelo->rowCount(); ++i) {
        QStandardItem* grupo = m_modelo->item(i, 0);
        if (!grupo->hasChildren() || grupo->data(Qt::UserRole + 1).toString() != valor)
            continue;
        m_rejilla->setCurrentIndex(grupo->index());
        m_rejilla->selectionModel()->select(
            grupo->index(), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return true;
    }
    return false;
}

void TAdmonUsuario::Refresca() {
    const QString antes = UsuarioSeleccionado();
    // This read may throw; the model is emptied only after it, so a failure leaves the old rows on
    // screen.
    m_filas = m_admon.Lista();
    m_modelo->removeRows(0, m_modelo->rowCount());
    if (m_agrupada < 0) {
        m_rejilla->setRootIsDecorated(false);
        for (const FilaUsuario& f : m_filas)
            m_modelo->appendRow(filaUsuario(f));
    } else {
        m_rejilla->setRootIsDecorated(true);
        // One group per value, ascending; the users of each in the list's order.
        std::map<QString, QList<const FilaUsuario*>> grupos;
        // The groups hold pointers into m_filas, which must not be changed until the rows are
        // built.
        for (const FilaUsuario& f : m_filas)
            grupos[celdas(f).at(m_agrupada)] << &f;
        const QString titulo = QString::fromUtf8(kCabeceras[m_agrupada]);
        for (const auto& [valor, usuarios] : grupos) {
            // Grouped by column 2, three users sharing the value X stand under the caption
            // Clasificación: X (3).
            auto* grupo = new QStandardItem(
                QStringLiteral("%1: %2 (%3)").arg(titulo, valor).arg(usuarios.size()));
            grupo->setData(valor, Qt::UserRole + 1);
            QFont letra = grupo->font();
            letra.setBold(true);
            grupo->setFont(letra);
            for (const FilaUsuario* f : usuarios)
                grupo->appendRow(filaUsuario(*f));
            m_modelo->appendRow(grupo);
            // Spanning belongs to the view and needs the row's place in the model, so it comes
            // after appendRow.
            m_rejilla->setFirstColumnSpanned(grupo->row(), QModelIndex(), true);
        }
    }
    // Under a group the number stands past the group's branch and its own indentation:
    // its column makes room for both.
    const int numero = m_rejilla->fontMetrics().horizontalAdvance(QStringLiteral("0000")) +
                       (m_agrupada < 0 ? 0 : 2 * m_rejilla->indentation()) + 12;
    // For example, a digit text 28 wide and an indentation of 20 give 40 when flat and 80 when
    // grouped; the header's own hint wins if it is larger.
    m_rejilla->setColumnWidth(0, std::max(numero, m_rejilla->header()->sectionSizeHint(0)));
    m_cuenta->setText(QStringLiteral("Usuarios=") + QLocale::c().toString(m_filas.size()));
    // A user who is no longer in the list is not found, and then no row is selected here. If no
    // user was selected before, the first row is, which under grouping is a group.
    if (!antes.isEmpty())
        SeleccionaUsuario(antes);
    else if (m_modelo->rowCount() > 0)
        m_rejilla->selectionModel()->select(
            m_modelo->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Any column outside 0 to 5 removes the grouping; the button that ungroups passes -1.
void TAdmonUsuario::AgrupaPor(int columna) {
    m_agrupada = columna >= 0 && columna < kColumnas ? columna : -1;
    refrescaSinFallar();
    muestraPanel();
}

void TAdmonUsuario::muestraPanel() {
    if (m_agrupada < 0) {
        m_indicacion->setText(QString::fromUtf8(kArrastreCabecera));
        m_indicacion->setEnabled(false);
        m_quitaGrupo->hide();
    } else {
        m_indicacion->setText(QStringLiteral("Agrupado por: ") +
                              QString::fromUtf8(kCabeceras[m_agrupada]));
        m_indicacion->setEnabled(true);
        m_quitaGrupo->show();
    }
}

// Watches two widgets: the header, where the drag begins, and the panel, where it ends. Mouse
// presses and releases are passed on, so the header still handles them as usual.
bool TAdmonUsuario::eventFilter(QObject* objeto, QEvent* evento) {
    // Events reach the filter while the dialog is still being built.
    if (m_rejilla && objeto == m_rejilla->header()->viewport()) {
        // A header dragged out of its row carries its column to the group panel.
        if (evento->type() == QEvent::MouseButtonPress) {
            auto* m = static_cast<QMouseEvent*>(evento);
            if (m->button() == Qt::LeftButton) {
                m_inicioArrastre = m->position().toPoint();
                // logicalIndexAt gives -1 where there is no section, and then no drag can start.
                m_columnaArrastre = m_rejilla->header()->logicalIndexAt(m_inicioArrastre);
            }
        } else if (evento->type() == QEvent::MouseMove && m_columnaArrastre >= 0) {
            auto* m = static_cast<QMouseEvent*>(evento);
            if ((m->buttons() & Qt::LeftButton) &&
                (m->position().toPoint() - m_inicioArrastre).manhattanLength() >=
                    QApplication::startDragDistance()) {
                auto* datos = new QMimeData;
                datos->setData(QString::fromLatin1(kMimeColumnaUsuarios),
                               QByteArray::number(m_columnaArrastre));
                auto* arrastre = new QDrag(m_rejilla->header());
                arrastre->setMimeData(datos);
                // Cleared before exec, which does not return until the drag ends; a move arriving
                // meanwhile must not start a second drag.
                m_columnaArrastre = -1;
                arrastre->exec(Qt::CopyAction);
                return true;
            }
        } else if (evento->type() == QEvent::MouseButtonRelease) {
            m_columnaArrastre = -1;
        }
        return QDialog::eventFilter(objeto, evento);
    }
    if (objeto == m_panel) {
        const QString tipo = QString::fromLatin1(kMimeColumnaUsuarios);
        if (evento->type() == QEvent::DragEnter || evento->type() == QEvent::DragMove) {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both. Unless the
            // drag is accepted here, Qt delivers no drop to the panel.
            auto* d = static_cast<QDragMoveEvent*>(evento);
            if (d->mimeData()->hasFormat(tipo)) {
                d->acceptProposedAction();
                return true;
            }
        } else if (evento->type() == QEvent::Drop) {
            auto* d = static_cast<QDropEvent*>(evento);
            if (d->mimeData()->hasFormat(tipo)) {
                bool ok = false;
                // The payload is the column number as text: dragging Clasificación carries 2, and
                // the list is then grouped by it. Text that is not a number changes nothing.
                const int columna = d->mimeData()->data(tipo).toInt(&ok);
                d->acceptProposedAction();
                if (ok)
                    AgrupaPor(columna);
                return true;
            }
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

void TAdmonUsuario::abreEditor(bool alta, const QString& usuario) {
    // However the editor ends, the list is read again and stays open.
    try {
        // The constructor reads the stored user or the next number, so it can throw as well as the
        // run.
        TAdmonUsuaModif editor(m_admon,
                               alta ? TAdmonUsuaModif::Modo::Alta : TAdmonUsuaModif::Modo::Modifica,
                               usuario, this);
        EjecutaEditor(editor);
    } catch (const std::exception& e) {
        MuestraErrorTabla(e, Operacion::Grabar);
    }
    refrescaSinFallar();
}

// For the paths that start from a signal: an exception must not travel through Qt's event
// handling, so it ends as a box.
void TAdmonUsuario::refrescaSinFallar() {
    try {
        Refresca();
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
    }
}

// Returns true when the selected row is a group, after telling the user and moving the selection
// to its first user. Groups are built from at least one row, so child(0, 0) exists; in the flat
// list no row has children and the answer is false.
bool TAdmonUsuario::rehusaGrupo(const char* aviso) {
    QStandardItem* grupo = itemSeleccionado();
    if (!grupo || !grupo->hasChildren())
        return false;
    ui::showInformation(QString::fromUtf8(aviso));
    m_rejilla->expand(grupo->index());
    const QModelIndex primero = grupo->child(0, 0)->index();
    m_rejilla->setCurrentIndex(primero);
    m_rejilla->selectionModel()->select(
        primero, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_rejilla->setFocus();
    return true;
}

void TAdmonUsuario::actNuevoExecute() {
    abreEditor(true, {});
}

void TAdmonUsuario::actModificaExecute() {
    if (rehusaGrupo(kModificacionMultiple))
        return;
    // A group has been dealt with by now, so an empty number here means that nothing is selected.
    const QString usuario = UsuarioSeleccionado();
    if (usuario.isEmpty()) {
        ui::showError(QStringLiteral("No ha seleccionado ningún usuario."));
        m_rejilla->setFocus();
        return;
    }
    try {
        if (const auto r = m_admon.PuedeModificar(usuario)) {
            ui::showMessage(r->aviso);
            return;
        }
    } catch (const std::exception& e) {
        // The check reads the row for an operator who is not an administrator.
        MuestraErrorTabla(e, Operacion::Grabar);
        return;
    }
    abreEditor(false, usuario);
    SeleccionaUsuario(usuario);
}

void TAdmonUsuario::actEliminaExecute() {
    if (rehusaGrupo(kEliminacionMultiple))
        return;
    const QString usuario = UsuarioSeleccionado();
    if (usuario.isEmpty()) {
        ui::showError(QStringLiteral("No ha seleccionado ningún usuario."));
        m_rejilla->setFocus();
        return;
    }
    try {
        if (const auto r = m_admon.PuedeEliminar(usuario)) {
            ui::showMessage(r->aviso);
            return;
        }
        // Read for the name in the question, which stays blank if the row is no longer there.
        const auto d = m_admon.Lee(usuario);
        const QString nombre = d ? d->nombre.trimmed() : QString();
        if (ui::ask(QStringLiteral("¿Esta seguro que desea borrar al usuario ") + nombre +
                    QStringLiteral("?")) != ui::Answer::Yes)
            return;
        // Reached only after a Yes. A failure here shows the box and still refreshes, since
        // another station may have changed the row.
        m_admon.Elimina(usuario);
    } catch (const std::exception& e) {
        MuestraErrorTabla(e, Operacion::Borrar);
    }
    refrescaSinFallar();
}

}  // namespace sa::storeadmin
