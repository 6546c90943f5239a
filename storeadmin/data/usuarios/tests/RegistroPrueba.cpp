#include "RegistroPrueba.h"

#include "contrasena/HashContrasena.h"
#include "mkinstall/Installation.h"
#include "mkinstall/RegistryStep.h"

namespace sa::storeadmin::usuarios::prueba {

Registro::Registro() {
    sa::install::buildRegistryDatabase(sa::install::defaultDataDir(), m_folder.path());
    m_database = std::make_unique<sa::tabledb::Database>(
        m_session, QString::fromStdString(m_folder.path().string()));
    m_usuarios = std::make_unique<sa::tabledb::Table>(*m_database, QStringLiteral("Usuarios"));
    m_usuarios->open();
}

Registro::~Registro() = default;

void Registro::agrega(const Fila& f) {
    auto& t = *m_usuarios;
    t.append();
    t.setValue(QStringLiteral("USUARIO"), f.usuario);
    t.setValue(QStringLiteral("NOMBRE"), f.nombre);
    t.setValue(QStringLiteral("TIPO"), f.tipo);
    t.setValue(QStringLiteral("CLAVEACCESO"), f.claveAcceso);
    t.setValue(QStringLiteral("CONTRASENA"), HashContrasena(f.contrasena, 1000));
    t.setValue(QStringLiteral("ACTIVO"), f.activo);
    t.setValue(QStringLiteral("PERFIL"), f.perfil);
    t.setValue(QStringLiteral("CVETIENDA"), f.cveTienda);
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

}  // namespace sa::storeadmin::usuarios::prueba
