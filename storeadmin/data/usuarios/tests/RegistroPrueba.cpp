/*
 * Builds a temporary registry and keeps one cursor on `Usuarios` open for the life of the object.
 * Rows are added through that cursor, while single values and the count are read through a new one
 * opened for each call.
 */
#include "RegistroPrueba.h"

#include "contrasena/HashContrasena.h"
#include "mkinstall/Installation.h"
#include "mkinstall/RegistryStep.h"

namespace sa::storeadmin::prueba {

Registro::Registro() {
    // The table files must exist in the folder before the database and its table are opened on it.
    sa::install::buildRegistryDatabase(sa::install::defaultDataDir(), m_folder.path());
    m_database = std::make_unique<sa::tabledb::Database>(
        m_session, QString::fromStdString(m_folder.path().string()));
    m_usuarios = std::make_unique<sa::tabledb::Table>(*m_database, QStringLiteral("Usuarios"));
    m_usuarios->open();
}

// Members are destroyed in reverse order of declaration: the table goes before its database, then
// the session and finally the folder.
Registro::~Registro() = default;

void Registro::agrega(const Usuario& u) {
    auto& t = *m_usuarios;
    t.append();
    t.setValue(QStringLiteral("USUARIO"), u.usuario);
    t.setValue(QStringLiteral("NOMBRE"), u.nombre);
    t.setValue(QStringLiteral("TIPO"), u.tipo);
    t.setValue(QStringLiteral("CLAVEACCESO"), u.claveAcceso);
    // Stored as given, so the caller must pass a hash and not the password.
    t.setValue(QStringLiteral("CONTRASENA"), u.contrasena);
    t.setValue(QStringLiteral("ACTIVO"), u.activo);
    t.setValue(QStringLiteral("PERFIL"), u.perfil);
    t.setValue(QStringLiteral("CVETIENDA"), u.cveTienda);
    t.post();
}

QVariant Registro::valor(const QString& usuario, const QString& campo) {
    sa::tabledb::Table t(*m_database, QStringLiteral("Usuarios"));
    t.open();
    if (!t.findKey({usuario}))
        return {};
    return t.value(campo);
}

long long Registro::cuenta() {
    sa::tabledb::Table t(*m_database, QStringLiteral("Usuarios"));
    t.open();
    return t.recordCount();
}

QString hashRapido(const QString& contrasena) {
    return HashContrasena(contrasena, 1000);
}

}  // namespace sa::storeadmin::prueba
