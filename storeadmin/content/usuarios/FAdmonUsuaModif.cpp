/*
 * Edits one user, or adds several in a row, by moving data between the controls and a DatosUsuario
 * that AdmonUsuarios reads, checks and writes. The constructor builds and connects the controls
 * and ends in carga, which fills them from the stored row or prepares them for a new number.
 * Accepting gathers everything with datos; a refusal comes back as a notice and a field, and
 * enfoca takes the user to that field. m_cargando is shared by the loading methods and the
 * classification handler, so that filling the combo box does not replace stored marks with default
 * ones.
 */
#include "usuarios/FAdmonUsuaModif.h"

#include "messages/MessageService.h"
#include "usuarios/BotonesDialogo.h"
#include "usuarios/ErrorTabla.h"
#include "usuarios/ValidadorClave.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace sa::storeadmin {

using namespace usuarios;

namespace {

// Item data role holding the rights position, which ties a check item to the marks whatever list
// or row it sits in.
constexpr int kRolPosicion = Qt::UserRole + 1;

// The classification list's order: index 0 Administrador ... 3 Otro.
constexpr Clasificacion kClasificaciones[] = {Clasificacion::Administrador, Clasificacion::Vendedor,
                                              Clasificacion::Supervisor, Clasificacion::Otro};

// Gives -1 for a classification outside the list, which leaves the combo box with nothing chosen.
int indiceDe(Clasificacion c) {
    for (int i = 0; i < 4; ++i)
        if (kClasificaciones[i] == c)
            return i;
    return -1;
}

}  // namespace

TAdmonUsuaModif::TAdmonUsuaModif(AdmonUsuarios& admon, Modo modo, const QString& usuario,
                                 QWidget* parent)
    : QDialog(parent), m_admon(admon), m_modo(modo), m_usuario(usuario) {
    setObjectName(QStringLiteral("AdmonUsuaModif"));
    const bool alta = modo == Modo::Alta;
    setWindowTitle(alta ? QStringLiteral("Alta de usuarios")
                        : QStringLiteral("Modificar datos del usuario"));
    const int ayuda = alta ? kAyudaAltaUsuario : kAyudaModificaUsuario;
    setProperty("HelpContext", ayuda);
    setModal(true);

    auto* capa = new QVBoxLayout(this);
    m_paginas = new QTabWidget(this);
    m_paginas->setObjectName(QStringLiteral("pgcUsuario"));
    capa->addWidget(m_paginas);

    m_paginaUsuario = new QWidget(m_paginas);
    m_paginaUsuario->setObjectName(QStringLiteral("tshUsuario"));
    auto* campos = new QFormLayout(m_paginaUsuario);
    m_numero = new QLineEdit(m_paginaUsuario);
    m_numero->setObjectName(QStringLiteral("edtNumero"));
    m_numero->setReadOnly(true);
    m_numero->setMaximumWidth(60);
    m_nombre = new QLineEdit(m_paginaUsuario);
    m_nombre->setObjectName(QStringLiteral("edtNombre"));
    m_nombre->setMaxLength(kLargoNombre);
    m_clave = new QLineEdit(m_paginaUsuario);
    m_clave->setObjectName(QStringLiteral("edtUsuario"));
    ValidadorClave::Aplica(*m_clave, false);
    m_contrasena = new QLineEdit(m_paginaUsuario);
    m_contrasena->setObjectName(QStringLiteral("edtContrasena"));
    ValidadorClave::Aplica(*m_contrasena, true);
    if (!alta)
        m_contrasena->setPlaceholderText(QStringLiteral("(sin cambio)"));
    m_clasificacion = new QComboBox(m_paginaUsuario);
    m_clasificacion->setObjectName(QStringLiteral("cmbClasificacion"));
    // These texts must come in the order of kClasificaciones, because the index alone is
    // translated back.
    m_clasificacion->addItems(TextosClasificacion());
    m_clasificacion->setCurrentIndex(-1);
    m_activo = new QCheckBox(QStringLiteral("Ac&tivo"), m_paginaUsuario);
    m_activo->setObjectName(QStringLiteral("chkActivo"));
    campos->addRow(QStringLiteral("Número:"), m_numero);
    campos->addRow(QStringLiteral("Nombre completo:"), m_nombre);
    campos->addRow(QStringLiteral("Usuario:"), m_clave);
    campos->addRow(QStringLiteral("Contraseña:"), m_contrasena);
    campos->addRow(QStringLiteral("Clasificación:"), m_clasificacion);
    campos->addRow(QString(), m_activo);
    m_paginas->addTab(m_paginaUsuario, QStringLiteral("&Usuario"));

    m_paginaPerfil = new QWidget(m_paginas);
    m_paginaPerfil->setObjectName(QStringLiteral("tshPerfil"));
    auto* capaPerfil = new QHBoxLayout(m_paginaPerfil);
    auto* grupo = new QGroupBox(QStringLiteral("Menus "), m_paginaPerfil);
    grupo->setObjectName(QStringLiteral("rgMenus"));
    auto* capaGrupo = new QVBoxLayout(grupo);
    m_menus = new QButtonGroup(this);
    m_pilaListas = new QStackedWidget(m_paginaPerfil);
    int g = 0;
    for (const GrupoPerfil& gp : GruposPerfil()) {
        auto* radio = new QRadioButton(QString::fromUtf8(gp.menu), grupo);
        capaGrupo->addWidget(radio);
        // g is at once the radio button's id, the page in the stack and the index in m_listas;
        // that lets idClicked drive the stack directly.
        m_menus->addButton(radio, g);
        auto* lista = new QListWidget(m_pilaListas);
        lista->setObjectName(QStringLiteral("chkLista%1").arg(g));
        for (const ItemPerfil& i : gp.items) {
            auto* item = new QListWidgetItem(QString::fromUtf8(i.texto), lista);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
            item->setData(kRolPosicion, i.posicion);
        }
        // Connected only after the items are filled in: itemCambiado may search all of m_listas,
        // whose later entries are still null while this loop runs.
        connect(lista, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
            itemCambiado(item->data(kRolPosicion).toInt(), item->checkState() == Qt::Checked);
        });
        m_pilaListas->addWidget(lista);
        // m_listas has ten slots and this index is unchecked, so GruposPerfil must give exactly
        // ten groups: an eleventh would write past the end, and a missing one would leave a null
        // list for item and Marcas to dereference.
        m_listas[static_cast<std::size_t>(g)] = lista;
        ++g;
    }
    capaGrupo->addStretch();
    m_menus->button(0)->setChecked(true);
    connect(m_menus, &QButtonGroup::idClicked, m_pilaListas, &QStackedWidget::setCurrentIndex);
    capaPerfil->addWidget(grupo);
    capaPerfil->addWidget(m_pilaListas, 1);
    m_paginas->addTab(m_paginaPerfil, QStringLiteral("&Perfil"));

    const BotonesDialogo botones = AgregaBotonesDialogo(*this, *capa, ayuda);
    m_aceptar = botones.aceptar;
    m_cancelar = botones.cancelar;
    connect(m_aceptar, &QPushButton::clicked, this, &TAdmonUsuaModif::btnAceptarClick);
    connect(m_clasificacion, &QComboBox::currentIndexChanged, this,
            &TAdmonUsuaModif::clasificacionCambiada);
    resize(560, 400);
    // Last, because loading may disable the accept button and move the focus to the cancel button,
    // which must exist by then.
    carga();
}

QListWidgetItem* TAdmonUsuaModif::item(int posicion) const {
    for (QListWidget* lista : m_listas)
        for (int i = 0; i < lista->count(); ++i)
            if (lista->item(i)->data(kRolPosicion).toInt() == posicion)
                return lista->item(i);
    return nullptr;
}

// Reads the lists even while the profile page is hidden, so the result does not depend on the
// classification.
QSet<int> TAdmonUsuaModif::Marcas() const {
    QSet<int> r;
    for (QListWidget* lista : m_listas)
        for (int i = 0; i < lista->count(); ++i)
            if (lista->item(i)->checkState() == Qt::Checked)
                r.insert(lista->item(i)->data(kRolPosicion).toInt());
    return r;
}

void TAdmonUsuaModif::MarcaPerfil(const QSet<int>& marcas) {
    for (QListWidget* lista : m_listas)
        for (int i = 0; i < lista->count(); ++i) {
            QListWidgetItem* it = lista->item(i);
            it->setCheckState(marcas.contains(it->data(kRolPosicion).toInt()) ? Qt::Checked
                                                                              : Qt::Unchecked);
        }
    // A box set to the state it already had emits no itemChanged, so each rule is applied again
    // here. With marks that hold a dependent position but not its governing one, the dependent
    // item ends unticked and disabled.
    for (const Dependencia& d : Dependencias())
        itemCambiado(d.gobierna, marcas.contains(d.gobierna));
}

// Applies the rules governed by one position. Changing the dependent item emits itemChanged again
// and re-enters here with its own position, so Dependencias must not contain a cycle.
void TAdmonUsuaModif::itemCambiado(int posicion, bool marcado) {
    for (const Dependencia& d : Dependencias()) {
        if (d.gobierna != posicion)
            continue;
        QListWidgetItem* dependiente = item(d.depende);
        if (!dependiente)
            continue;
        if (!marcado)
            dependiente->setCheckState(Qt::Unchecked);
        // Ticking the governing item only makes the dependent one available; its own tick is left
        // to the user.
        dependiente->setFlags(marcado ? (Qt::ItemIsEnabled | Qt::ItemIsUserCheckable)
                                      : Qt::ItemIsUserCheckable);
    }
}

void TAdmonUsuaModif::muestraPerfil(bool visible) {
    m_paginas->setTabVisible(m_paginas->indexOf(m_paginaPerfil), visible);
}

// Index -1, nothing chosen, leaves the page and the marks as they are. The page follows the
// classification even during a load, while default marks are held back as long as m_cargando is
// set.
void TAdmonUsuaModif::clasificacionCambiada(int indice) {
    if (indice < 0 || indice >= 4)
        return;
    const Clasificacion c = kClasificaciones[indice];
    muestraPerfil(c != Clasificacion::Administrador);
    if (m_cargando)
        return;
    if (c != Clasificacion::Administrador)
        MarcaPerfil(MarcasPorOmision(c));
}

// Empties the fields for a new user under the given number. The flag is lowered again so that the
// next choice of classification brings in its default marks.
void TAdmonUsuaModif::preparaAlta(const QString& numero) {
    m_cargando = true;
    m_numero->setText(numero);
    m_nombre->clear();
    m_clave->clear();
    m_contrasena->clear();
    m_clasificacion->setCurrentIndex(-1);
    m_activo->setChecked(true);
    m_cargando = false;
    // Numbers are padded to three digits, so a fourth character means the limit is passed: 999 is
    // accepted and 1000 is refused.
    if (numero.size() > 3) {
        ui::showError(textos::NumeroExcedido);
        m_aceptar->setEnabled(false);
        m_cancelar->setFocus();
    }
}

void TAdmonUsuaModif::carga() {
    m_cargando = true;
    if (m_modo == Modo::Alta) {
        preparaAlta(m_admon.SiguienteNumero());
        return;
    }
    const std::optional<DatosUsuario> d = m_admon.Lee(m_usuario);
    if (!d) {
        // With no row to edit, only leaving the dialog remains possible.
        m_aceptar->setEnabled(false);
        m_cargando = false;
        return;
    }
    m_numero->setText(d->usuario);
    m_nombre->setText(d->nombre);
    m_clave->setText(d->claveAcceso);
    m_clasificacion->setCurrentIndex(indiceDe(d->clasificacion));
    // Called directly too, since setCurrentIndex emits nothing when the index stays at -1.
    muestraPerfil(d->clasificacion != Clasificacion::Administrador);
    m_activo->setChecked(d->activo);
    if (d->usuario == QLatin1String(kUsuarioAdministrador)) {
        m_clasificacion->setEnabled(false);
        m_activo->setEnabled(false);
        return;  // its lists stay unloaded, and so does the loading flag
    }
    MarcaPerfil(d->marcas);
    m_cargando = false;
}

// Each showing starts on the user page. When accepting is disabled the name does not claim the
// focus, which stays where preparaAlta put it.
void TAdmonUsuaModif::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    m_paginas->setCurrentWidget(m_paginaUsuario);
    if (m_aceptar->isEnabled())
        m_nombre->setFocus();
}

DatosUsuario TAdmonUsuaModif::datos() const {
    DatosUsuario d;
    d.usuario = m_numero->text();
    d.nombre = m_nombre->text();
    d.claveAcceso = m_clave->text();
    d.contrasena = m_contrasena->text();
    const int i = m_clasificacion->currentIndex();
    d.clasificacion = i >= 0 && i < 4 ? kClasificaciones[i] : Clasificacion::Ninguna;
    d.activo = m_activo->isChecked();
    d.marcas = Marcas();
    return d;
}

// The page is made current first because a control on a hidden tab cannot take the focus. The
// number is read-only, so a refusal about it goes to the cancel button.
void TAdmonUsuaModif::enfoca(Campo campo) {
    if (campo == Campo::Perfil) {
        m_paginas->setCurrentWidget(m_paginaPerfil);
        return;
    }
    m_paginas->setCurrentWidget(m_paginaUsuario);
    switch (campo) {
        case Campo::Nombre:
            m_nombre->setFocus();
            break;
        case Campo::Clave:
            m_clave->setFocus();
            break;
        case Campo::Contrasena:
            m_contrasena->setFocus();
            break;
        case Campo::Clasificacion:
            m_clasificacion->setFocus();
            break;
        case Campo::Numero:
            m_cancelar->setFocus();
            break;
        case Campo::Ninguno:
        case Campo::Perfil:
            break;
    }
}

void TAdmonUsuaModif::btnAceptarClick() {
    // A failure of the table leaves the editor open with what was typed.
    try {
        if (m_modo == Modo::Alta)
            AgregaUsuario();
        else
            ModificaUsuario();
    } catch (const std::exception& e) {
        usuarios::MuestraErrorTabla(e, usuarios::Operacion::Grabar);
    }
}

// After a successful add the next number follows from the one just saved: 007 gives 8, padded to
// 008, and 999 gives 1000, which preparaAlta refuses.
void TAdmonUsuaModif::AgregaUsuario() {
    const DatosUsuario d = datos();
    // A result with a value is a refusal, and the fields stay as typed; an empty one means the
    // user was added.
    if (const auto r = m_admon.AgregaUsuario(d)) {
        ui::showMessage(r->aviso);
        enfoca(r->campo);
        return;
    }
    ++m_agregados;
    // Ready for the next user; the lists keep their marks until a classification is
    // chosen.
    preparaAlta(QStringLiteral("%1").arg(d.usuario.toInt() + 1, 3, 10, QLatin1Char('0')));
    m_paginas->setCurrentWidget(m_paginaUsuario);
    if (m_aceptar->isEnabled())
        m_nombre->setFocus();
}

void TAdmonUsuaModif::ModificaUsuario() {
    if (const auto r = m_admon.ModificaUsuario(datos())) {
        ui::showMessage(r->aviso);
        enfoca(r->campo);
        return;
    }
    accept();
}

}  // namespace sa::storeadmin
