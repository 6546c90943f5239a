#pragma once
// AdmonUsuarios: the users administration over the `Usuarios` table of the stores
// registry, without widgets (the list TAdmonUsuario and the editor TAdmonUsuaModif
// are its front).
//
// Rows. USUARIO is the three-digit number ("000" is the built-in administrator), TIPO
// the classification letter, CLAVEACCESO the access key (unique among all users of
// all stores without regard to case), CONTRASENA the salted hash of the password
// (contrasena/HashContrasena.h; a typed password is never stored, shown or logged),
// ACTIVO, PERFIL the 180-position rights string (PerfilUsuario.h) and CVETIENDA the
// store (-1: every store). A user's row, rights string included, is written by one
// post, so a user never has a new classification with his old rights.
//
// Who may do what. The operator is the user who is logged in. An administrator may
// create, change and delete every user but "000", which is never deleted and always
// stays an active administrator. Any other operator may not create, change or delete
// an administrator or "000", may not make anybody an administrator, may not change
// his own classification, rights or state, and may not grant a right that he does
// not hold himself (otherwise a supervisor could promote himself by way of a second
// user). The checks are made here, whatever the window allowed.
//
// Failures of the table engine are thrown to the caller; a refused request answers
// the box to show and the field to focus, and writes nothing.

#include "messages/MessageService.h"
#include "usuarios/PerfilUsuario.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace sa::tabledb {
class Table;
}

namespace sa::storeadmin::usuarios {

// What the editor holds for one user.
struct DatosUsuario {
    QString usuario;  // the number, three digits
    QString nombre;
    QString claveAcceso;
    QString contrasena;  // typed; when modifying, empty keeps the stored one
    Clasificacion clasificacion = Clasificacion::Ninguna;
    bool activo = true;
    QSet<int> marcas;    // ticked rights positions
    int cveTienda = -1;  // read from the row; written by AgregaUsuario only
};

// A row of the list, with its calculated columns.
struct FilaUsuario {
    QString usuario, nombre, tipo, claveAcceso;
    bool activo = false;
    int cveTienda = -1;
    QString TipoCalculado() const { return TextoClasificacion(tipo); }
    QString ActivoCalculado() const;
    // Never the password: a fixed mask.
    static QString ContrasenaCalculada();
};

// The logged-in user, as the rights checks see him.
struct Operador {
    QString usuario;
    QString tipo;
    QString perfil;
    bool Administrador() const { return tipo.trimmed() == u"A"; }
    bool Tiene(int posicion) const;
};

// The operator read from the row `usuario` (an unknown user: no rights at all).
Operador LeeOperador(sa::tabledb::Table& usuarios, const QString& usuario);

enum class Campo { Ninguno, Numero, Nombre, Clave, Contrasena, Clasificacion, Perfil };

struct Rechazo {
    sa::ui::MessageRequest aviso;
    Campo campo = Campo::Ninguno;
};

class AdmonUsuarios {
public:
    // `usuarios` is the registry's Usuarios table (opened here when closed); `tienda`
    // the open store.
    AdmonUsuarios(sa::tabledb::Table& usuarios, int tienda, Operador operador);

    // The users of the open store and of every store, by number.
    QList<FilaUsuario> Lista();
    // The highest number plus one, three digits ("1000" past the limit).
    QString SiguienteNumero();
    // The user's data with an empty password; nothing when there is no such user.
    std::optional<DatosUsuario> Lee(const QString& usuario);

    // Whether `clave` is the access key of a user other than `usuario`.
    bool ClaveRepetida(const QString& clave, const QString& usuario);

    // "&Aceptar" of the editor: the checks in the editor's order, the rights checks,
    // then the row written. Nothing written when refused.
    std::optional<Rechazo> AgregaUsuario(const DatosUsuario& datos);
    std::optional<Rechazo> ModificaUsuario(const DatosUsuario& datos);

    // Whether the operator may open `usuario` in the editor (administrators and "000"
    // only for administrators).
    std::optional<Rechazo> PuedeModificar(const QString& usuario);
    // The delete's refusals ("000"; an administrator for a non-administrator).
    std::optional<Rechazo> PuedeEliminar(const QString& usuario);
    // Deletes the row (after PuedeEliminar and the question); false when it is gone.
    bool Elimina(const QString& usuario);

    const Operador& operador() const { return m_operador; }

private:
    std::optional<Rechazo> revisaCaptura(const DatosUsuario& datos, bool alta);
    std::optional<Rechazo> revisaDerechos(const DatosUsuario& datos,
                                          const std::optional<DatosUsuario>& anterior);
    void asignaCampos(const DatosUsuario& datos, bool alta);
    bool busca(const QString& usuario);

    sa::tabledb::Table& m_usuarios;
    int m_tienda;
    Operador m_operador;
};

// The refusals' texts.
namespace textos {
inline const QString NombreVacio = QStringLiteral("Debe ingresar el nombre del usuario.");
inline const QString ClaveVacia =
    QStringLiteral("Debe ingresar un nombre para identificar al usuario.");
inline const QString ClaveRepetida = QStringLiteral(
    "El nombre proporcionado en el campo 'Usuario', ya se encuentra registrado.\n\rIngrese otro "
    "nombre.");
inline const QString ContrasenaVacia = QStringLiteral("Debe ingresar una contraseña.");
inline const QString SinClasificacion =
    QStringLiteral("Debe seleccionar una clasificación para el usuario.");
inline const QString NumeroExcedido =
    QStringLiteral("El número de usuario es más grande que el límite permitido.");
inline const QString NumeroOcupado =
    QStringLiteral("El número de usuario ya se encuentra registrado.");
inline const QString CaracteresInvalidos = QStringLiteral(
    "La clave de acceso y la contraseña solo admiten letras, dígitos y los "
    "signos - : ; < = > ^ _ | ~ (hasta 10 caracteres).");
inline const QString SoloAdministrador = QStringLiteral(
    "Solo un administrador puede crear, modificar o eliminar administradores "
    "o al usuario número 000.");
inline const QString PropiosDerechos =
    QStringLiteral("No puede cambiar su propia clasificación, sus derechos ni su estatus.");
inline const QString DerechoAjeno = QStringLiteral("No puede otorgar derechos que usted no tiene.");
inline const QString BorrarAdministrador =
    QStringLiteral("No se puede borrar el usuario número 000.");
}  // namespace textos

}  // namespace sa::storeadmin::usuarios
