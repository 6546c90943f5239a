#include "usuarios/FAdmonUsuario.h"

#include "messages/MessageService.h"
#include "ui/Help.h"
#include "usuarios/FAdmonUsuaModif.h"
#include "utils/Recursos.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace sa::storeadmin {

using namespace usuarios;

namespace {

QIcon icono(const char* nombre) {
    const TRecursosDLL* recursos = Recursos();
    if (!recursos || !recursos->ExisteRecurso(QString::fromLatin1(nombre)))
        return {};
    QList<QPixmap> lista;
    recursos->LlenaListaImagenesMascara({QString::fromLatin1(nombre)}, lista);
    return lista.isEmpty() ? QIcon() : QIcon(lista.first());
}

}  // namespace

TAdmonUsuario::TAdmonUsuario(sa::tabledb::Table& usuarios, int tienda, Operador operador,
                             QWidget* parent)
    : QDialog(parent), m_admon(usuarios, tienda, std::move(operador)) {
    setObjectName(QStringLiteral("AdmonUsuario"));
    setWindowTitle(QStringLiteral("Control de Usuarios"));
    setProperty("HelpContext", kAyudaUsuarios);
    setModal(true);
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

    m_modelo = new QStandardItemModel(0, 6, this);
    m_modelo->setHorizontalHeaderLabels(
        {QStringLiteral("Número"), QStringLiteral("Nombre completo"),
         QStringLiteral("Clasificación"), QStringLiteral("Estatus"),
         QStringLiteral("Clave de Acceso"), QStringLiteral("Contraseña")});
    m_rejilla = new QTableView(this);
    m_rejilla->setObjectName(QStringLiteral("grdUsuarios"));
    m_rejilla->setModel(m_modelo);
    m_rejilla->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_rejilla->setSelectionMode(QAbstractItemView::SingleSelection);
    m_rejilla->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rejilla->verticalHeader()->hide();
    m_rejilla->horizontalHeader()->setStretchLastSection(true);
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
    connect(m_rejilla, &QTableView::doubleClicked, this, &TAdmonUsuario::actModificaExecute);
    connect(cerrar, &QPushButton::clicked, this, &QDialog::accept);
    connect(ayuda, &QPushButton::clicked, this, [] { ui::MuestraAyuda(kAyudaUsuarios); });

    resize(720, 380);
    Refresca();
    m_rejilla->resizeColumnsToContents();
    m_rejilla->setColumnWidth(1, std::max(m_rejilla->columnWidth(1), 200));
}

QString TAdmonUsuario::UsuarioSeleccionado() const {
    const QModelIndexList filas = m_rejilla->selectionModel()->selectedRows();
    if (filas.size() != 1)
        return {};
    return m_modelo->item(filas.first().row(), 0)->text();
}

void TAdmonUsuario::SeleccionaUsuario(const QString& usuario) {
    for (int i = 0; i < m_modelo->rowCount(); ++i)
        if (m_modelo->item(i, 0)->text() == usuario) {
            m_rejilla->selectRow(i);
            return;
        }
}

void TAdmonUsuario::Refresca() {
    const QString antes = UsuarioSeleccionado();
    m_modelo->removeRows(0, m_modelo->rowCount());
    const QList<FilaUsuario> filas = m_admon.Lista();
    for (const FilaUsuario& f : filas) {
        QList<QStandardItem*> celdas;
        for (const QString& texto : {f.usuario, f.nombre, f.TipoCalculado(), f.ActivoCalculado(),
                                     f.claveAcceso, FilaUsuario::ContrasenaCalculada()})
            celdas << new QStandardItem(texto);
        m_modelo->appendRow(celdas);
    }
    m_cuenta->setText(QStringLiteral("Usuarios=") + QLocale::c().toString(filas.size()));
    if (!antes.isEmpty())
        SeleccionaUsuario(antes);
    else if (!filas.isEmpty())
        m_rejilla->selectRow(0);
}

void TAdmonUsuario::abreEditor(bool alta, const QString& usuario) {
    try {
        TAdmonUsuaModif editor(m_admon,
                               alta ? TAdmonUsuaModif::Modo::Alta : TAdmonUsuaModif::Modo::Modifica,
                               usuario, this);
        EjecutaEditor(editor);
    } catch (...) {
        Refresca();
        throw;
    }
    Refresca();
}

void TAdmonUsuario::actNuevoExecute() {
    abreEditor(true, {});
}

void TAdmonUsuario::actModificaExecute() {
    const QString usuario = UsuarioSeleccionado();
    if (usuario.isEmpty()) {
        ui::showError(QStringLiteral("No ha seleccionado ningún usuario."));
        m_rejilla->setFocus();
        return;
    }
    if (const auto r = m_admon.PuedeModificar(usuario)) {
        ui::showMessage(r->aviso);
        return;
    }
    abreEditor(false, usuario);
    SeleccionaUsuario(usuario);
}

void TAdmonUsuario::actEliminaExecute() {
    const QString usuario = UsuarioSeleccionado();
    if (usuario.isEmpty()) {
        ui::showError(QStringLiteral("No ha seleccionado ningún usuario."));
        m_rejilla->setFocus();
        return;
    }
    if (const auto r = m_admon.PuedeEliminar(usuario)) {
        ui::showMessage(r->aviso);
        return;
    }
    const auto d = m_admon.Lee(usuario);
    const QString nombre = d ? d->nombre.trimmed() : QString();
    if (ui::ask(QStringLiteral("¿Esta seguro que desea borrar al usuario ") + nombre +
                QStringLiteral("?")) != ui::Answer::Yes)
        return;
    m_admon.Elimina(usuario);
    Refresca();
}

}  // namespace sa::storeadmin
