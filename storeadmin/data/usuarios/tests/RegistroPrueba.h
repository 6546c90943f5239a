#pragma once
// A stores registry for the tests of the users and of the login: the shipped registry
// tables in a temporary folder, with users appended to `Usuarios`.

#include "tabledb/TableDb.h"
#include "testsupport/TestSupport.h"

#include <QString>
#include <QVariant>

#include <filesystem>
#include <memory>

namespace sa::storeadmin::prueba {

struct Usuario {
    QString usuario, nombre, tipo, claveAcceso;
    QVariant contrasena;  // the stored text (hashRapido of a password)
    QVariant activo;      // bool or null
    QString perfil;
    int cveTienda = -1;
};

class Registro {
public:
    Registro();
    ~Registro();
    void agrega(const Usuario& u);
    sa::tabledb::Session& session() { return m_session; }
    sa::tabledb::Database& database() { return *m_database; }
    sa::tabledb::Table& usuarios() { return *m_usuarios; }
    const std::filesystem::path& folder() const { return m_folder.path(); }
    // Read through a second cursor on the table: what was written, not the
    // cursor's buffer. Invalid when there is no such user.
    QVariant valor(const QString& usuario, const QString& campo);
    long long cuenta();

private:
    sa::test::TempDir m_folder{"Tiendas"};
    sa::tabledb::Session m_session{QStringLiteral("Sesion15")};
    std::unique_ptr<sa::tabledb::Database> m_database;
    std::unique_ptr<sa::tabledb::Table> m_usuarios;
};

// A hash of `contrasena` that is fast to check (the tests make many).
QString hashRapido(const QString& contrasena);

}  // namespace sa::storeadmin::prueba
