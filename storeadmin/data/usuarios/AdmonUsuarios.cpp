/*
 * Lists, reads, adds, changes and deletes the users of a store on behalf of an operator whose own
 * rights limit what may be changed. Adding and changing first check the typed data, then the
 * operator's rights, and only then fill and post the row. A refusal comes back as a Rechazo with
 * its message and the field concerned; an empty result means there was no objection. All methods
 * move the cursor of one shared table, so a row has to be located right before it is edited or
 * deleted.
 */
#include "usuarios/AdmonUsuarios.h"

#include "contrasena/HashContrasena.h"
#include "tabledb/TableDb.h"

namespace sa::storeadmin::usuarios {
namespace {

using sa::ui::MessageKind;
namespace captions = sa::ui::captions;

const QString kUsuario = QStringLiteral("USUARIO");
const QString kNombre = QStringLiteral("NOMBRE");
const QString kTipo = QStringLiteral("TIPO");
const QString kClave = QStringLiteral("CLAVEACCESO");
const QString kContrasena = QStringLiteral("CONTRASENA");
const QString kActivo = QStringLiteral("ACTIVO");
const QString kPerfil = QStringLiteral("PERFIL");
const QString kTienda = QStringLiteral("CVETIENDA");

// The caption follows the kind of message, and any kind other than Error or Information is titled
// as a warning.
Rechazo rechazo(const QString& texto, Campo campo, MessageKind kind = MessageKind::Warning) {
    const QString caption = kind == MessageKind::Error         ? captions::Error
                            : kind == MessageKind::Information ? captions::Information
                                                               : captions::Warning;
    return {{kind, caption, texto, sa::ui::buttons::Ok}, campo};
}

QString texto(sa::tabledb::Table& t, const QString& campo) {
    return t.field(campo).asString().trimmed();
}

bool esAdministrador000(const QString& usuario) {
    return usuario == QLatin1String(kUsuarioAdministrador);
}

// Serves both the access key and the password. Whether an empty text is acceptable is for the
// caller to decide, since it depends on the field and on the operation.
bool claveValida(const QString& texto) {
    return texto.size() <= kLargoClave && TextoAdmitido(texto);
}

}  // namespace

QString FilaUsuario::ActivoCalculado() const {
    return activo ? QStringLiteral("Activo") : QStringLiteral("Suspendido");
}

// Always ten asterisks, so the list reveals neither the password nor its length.
QString FilaUsuario::ContrasenaCalculada() {
    return QStringLiteral("**********");
}

// The profile holds one character per right, and only 'V' grants it. Positions outside the string
// count as not granted: with "VF", 0 is true while 1, 2 and -1 are false.
bool Operador::Tiene(int posicion) const {
    return posicion >= 0 && posicion < perfil.size() && perfil.at(posicion) == u'V';
}

Operador LeeOperador(sa::tabledb::Table& usuarios, const QString& usuario) {
    if (!usuarios.isOpen())
        usuarios.open();
    usuarios.setIndexName(QString());
    Operador o;
    o.usuario = usuario;
    // For an unknown user the type and profile stay empty, so Tiene denies every right. The
    // profile is read without trimming because its positions carry the meaning.
    if (usuarios.findKey({usuario})) {
        o.tipo = texto(usuarios, kTipo);
        o.perfil = usuarios.field(kPerfil).asString();
    }
    return o;
}

// Keeps a reference to the table, which must therefore outlive this object.
AdmonUsuarios::AdmonUsuarios(sa::tabledb::Table& usuarios, int tienda, Operador operador)
    : m_usuarios(usuarios), m_tienda(tienda), m_operador(std::move(operador)) {
    if (!m_usuarios.isOpen())
        m_usuarios.open();
    m_usuarios.setIndexName(QString());
}

// On success the cursor stays on the user's row, which is what edit and deleteRecord then act on.
bool AdmonUsuarios::busca(const QString& usuario) {
    m_usuarios.setIndexName(QString());
    return m_usuarios.findKey({usuario});
}

QList<FilaUsuario> AdmonUsuarios::Lista() {
    QList<FilaUsuario> filas;
    m_usuarios.setIndexName(QString());
    for (bool hay = m_usuarios.first(); hay && !m_usuarios.eof(); hay = m_usuarios.next()) {
        FilaUsuario f;
        f.cveTienda = static_cast<int>(m_usuarios.field(kTienda).asInteger());
        // Store -1 marks users who belong to every store, as asignaCampos writes it for
        // administrators, so they appear in each store's list.
        if (f.cveTienda != m_tienda && f.cveTienda != -1)
            continue;
        f.usuario = texto(m_usuarios, kUsuario);
        f.nombre = texto(m_usuarios, kNombre);
        f.tipo = texto(m_usuarios, kTipo);
        f.claveAcceso = texto(m_usuarios, kClave);
        f.activo = m_usuarios.field(kActivo).asBoolean();
        filas << f;
    }
    return filas;
}

// Adds one to the last key and pads it to three digits: "007" gives "008", and an empty table
// gives "000" because the count starts at -1. The padding keeps the text order of the keys equal
// to their numeric order. After "999" the result has four digits, which revisaCaptura refuses.
QString AdmonUsuarios::SiguienteNumero() {
    m_usuarios.setIndexName(QString());
    int mayor = -1;
    // Every store's users: the number is the key of the whole table.
    if (m_usuarios.last())
        mayor = texto(m_usuarios, kUsuario).toInt();
    return QStringLiteral("%1").arg(mayor + 1, 3, 10, QLatin1Char('0'));
}

// The password is not filled in. A record read here and saved unchanged therefore carries an empty
// one, which asignaCampos takes as "keep the stored password".
std::optional<DatosUsuario> AdmonUsuarios::Lee(const QString& usuario) {
    if (!busca(usuario))
        return std::nullopt;
    DatosUsuario d;
    d.usuario = texto(m_usuarios, kUsuario);
    d.nombre = texto(m_usuarios, kNombre);
    d.claveAcceso = texto(m_usuarios, kClave);
    d.clasificacion = ClasificacionDeLetra(texto(m_usuarios, kTipo));
    d.activo = m_usuarios.field(kActivo).asBoolean();
    d.marcas = MarcasDeCadena(m_usuarios.field(kPerfil).asString());
    d.cveTienda = static_cast<int>(m_usuarios.field(kTienda).asInteger());
    return d;
}

// Scans the users of every store, not just this one. For a new user the caller passes an empty
// number, so that no row is left out as the user's own.
bool AdmonUsuarios::ClaveRepetida(const QString& clave, const QString& usuario) {
    m_usuarios.setIndexName(QString());
    // Every row with that key, whatever its case, other than the edited user's.
    for (bool hay = m_usuarios.first(); hay && !m_usuarios.eof(); hay = m_usuarios.next())
        if (texto(m_usuarios, kClave).compare(clave.trimmed(), Qt::CaseInsensitive) == 0 &&
            texto(m_usuarios, kUsuario) != usuario)
            return true;
    return false;
}

// Stops at the first failure, so the order of the checks decides which message and field the user
// sees. A password is demanded only for a new user; when changing one, leaving it empty keeps the
// old one.
std::optional<Rechazo> AdmonUsuarios::revisaCaptura(const DatosUsuario& d, bool alta) {
    if (d.usuario.size() > 3 || d.usuario.toInt() > kMaximoUsuarios)
        return rechazo(textos::NumeroExcedido, Campo::Numero, MessageKind::Error);
    if (d.nombre.trimmed().isEmpty())
        return rechazo(textos::NombreVacio, Campo::Nombre);
    if (d.claveAcceso.trimmed().isEmpty())
        return rechazo(textos::ClaveVacia, Campo::Clave);
    if (!claveValida(d.claveAcceso))
        return rechazo(textos::CaracteresInvalidos, Campo::Clave);
    if (ClaveRepetida(d.claveAcceso, alta ? QString() : d.usuario))
        return rechazo(textos::ClaveRepetida, Campo::Clave, MessageKind::Error);
    if (alta && d.contrasena.isEmpty())
        return rechazo(textos::ContrasenaVacia, Campo::Contrasena);
    if (!claveValida(d.contrasena))
        return rechazo(textos::CaracteresInvalidos, Campo::Contrasena);
    if (d.clasificacion == Clasificacion::Ninguna)
        return rechazo(textos::SinClasificacion, Campo::Clasificacion);
    return std::nullopt;
}

std::optional<Rechazo> AdmonUsuarios::revisaDerechos(const DatosUsuario& d,
                                                     const std::optional<DatosUsuario>& anterior) {
    if (m_operador.Administrador())
        return std::nullopt;
    // Looks at the classification before and after the change, so a non-administrator can neither
    // create an administrator nor alter an existing one.
    const bool administrador =
        d.clasificacion == Clasificacion::Administrador ||
        (anterior && anterior->clasificacion == Clasificacion::Administrador);
    if (administrador || esAdministrador000(d.usuario))
        return rechazo(textos::SoloAdministrador, Campo::Clasificacion, MessageKind::Error);
    const QString nueva = CadenaPerfil(d.clasificacion, d.marcas);
    // Operators may change their own name, key and password, but not their classification, profile
    // or active state.
    if (anterior && anterior->usuario == m_operador.usuario) {
        const QString vieja = CadenaPerfil(anterior->clasificacion, anterior->marcas);
        if (d.clasificacion != anterior->clasificacion || nueva != vieja ||
            d.activo != anterior->activo)
            return rechazo(textos::PropiosDerechos, Campo::Clasificacion, MessageKind::Error);
    }
    // Rights the user already had may stay even if the operator lacks them; only newly granted
    // ones must be the operator's own. If the operator lacks right 5, a user who had it keeps it,
    // but adding it to another user is refused. Dependencies are applied first so that implied
    // rights also count as already held.
    const QSet<int> previas = anterior ? AplicaDependencias(anterior->marcas) : QSet<int>();
    for (int p : PosicionesMarcables())
        if (nueva.at(p) == u'V' && !previas.contains(p) && !m_operador.Tiene(p))
            return rechazo(textos::DerechoAjeno, Campo::Perfil, MessageKind::Error);
    return std::nullopt;
}

// Needs the table in append or edit mode, and leaves the posting to the caller.
void AdmonUsuarios::asignaCampos(const DatosUsuario& d, bool alta) {
    m_usuarios.setValue(kNombre, d.nombre.trimmed());
    m_usuarios.setValue(kClave, d.claveAcceso.trimmed());
    if (!d.contrasena.isEmpty())
        m_usuarios.setValue(kContrasena, HashContrasena(d.contrasena));
    // The number and the store are set only on creation, so a later change does not move a user to
    // the operator's store.
    if (alta) {
        m_usuarios.setValue(kTienda, m_tienda);
        m_usuarios.setValue(kUsuario, d.usuario);
    }
    const bool es000 = esAdministrador000(d.usuario);
    // "000" stays an active administrator whatever the window sent.
    const Clasificacion c = es000 ? Clasificacion::Administrador : d.clasificacion;
    m_usuarios.setValue(kTipo, LetraClasificacion(c));
    // Has to come after the block for new users, because it replaces the store just written there.
    if (c == Clasificacion::Administrador)
        m_usuarios.setValue(kTienda, -1);
    m_usuarios.setValue(kActivo, es000 || d.activo);
    m_usuarios.setValue(kPerfil, CadenaPerfil(c, d.marcas));
}

std::optional<Rechazo> AdmonUsuarios::AgregaUsuario(const DatosUsuario& datos) {
    if (auto r = revisaCaptura(datos, true))
        return r;
    if (busca(datos.usuario))  // taken meanwhile by another station
        return rechazo(textos::NumeroOcupado, Campo::Numero, MessageKind::Error);
    // There is no earlier record to compare with, so every right marked for the new user must be
    // one the operator holds.
    if (auto r = revisaDerechos(datos, std::nullopt))
        return r;
    m_usuarios.append();
    // A failure while filling or posting cancels the half-written row, so the shared table is not
    // left in the middle of an insertion; the exception then goes on to the caller.
    try {
        asignaCampos(datos, true);
        m_usuarios.post();
    } catch (...) {
        m_usuarios.cancel();
        throw;
    }
    return std::nullopt;
}

std::optional<Rechazo> AdmonUsuarios::ModificaUsuario(const DatosUsuario& datos) {
    if (auto r = revisaCaptura(datos, false))
        return r;
    // The stored record is read before anything is written, because the rights check compares the
    // new data with it.
    const std::optional<DatosUsuario> anterior = Lee(datos.usuario);
    if (!anterior)
        return rechazo(QStringLiteral("No se pudo localizar al usuario."), Campo::Ninguno,
                       MessageKind::Error);
    if (auto r = revisaDerechos(datos, anterior))
        return r;
    // Places the cursor on the row again, since edit works on the current one.
    busca(datos.usuario);
    m_usuarios.edit();
    try {
        asignaCampos(datos, false);
        m_usuarios.post();
    } catch (...) {
        m_usuarios.cancel();
        throw;
    }
    return std::nullopt;
}

// Only tells whether the operator may touch the user. A number that is not in the table raises no
// objection here; callers find that out when they look for the row.
std::optional<Rechazo> AdmonUsuarios::PuedeModificar(const QString& usuario) {
    if (m_operador.Administrador())
        return std::nullopt;
    const std::optional<DatosUsuario> d = Lee(usuario);
    if (esAdministrador000(usuario) || (d && d->clasificacion == Clasificacion::Administrador))
        return rechazo(textos::SoloAdministrador, Campo::Ninguno, MessageKind::Error);
    return std::nullopt;
}

// User "000" cannot be deleted even by an administrator. For the others the rule is the same as
// for changing them.
std::optional<Rechazo> AdmonUsuarios::PuedeEliminar(const QString& usuario) {
    if (esAdministrador000(usuario))
        return rechazo(textos::BorrarAdministrador, Campo::Ninguno, MessageKind::Information);
    return PuedeModificar(usuario);
}

bool AdmonUsuarios::Elimina(const QString& usuario) {
    // A refusal converts to true, so the first half stops what is not permitted. The search comes
    // second because the check may move the cursor, and deleteRecord removes the current row.
    if (PuedeEliminar(usuario) || !busca(usuario))
        return false;
    m_usuarios.deleteRecord();
    return true;
}

}  // namespace sa::storeadmin::usuarios
