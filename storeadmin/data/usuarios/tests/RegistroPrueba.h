#pragma once
// A stores registry for the users tests: the shipped registry tables in a temporary
// folder, with users appended to `Usuarios`.

#include "tabledb/TableDb.h"
#include "testsupport/TestSupport.h"

#include <QString>
#include <QVariant>

#include <memory>

namespace sa::storeadmin::usuarios::prueba {

struct Fila {
    QString usuario, nombre, tipo, claveAcceso;
    QString contrasena;  // clear; stored as a quick hash
    bool activo = true;
    QString perfil;
    int cveTienda = -1;
};

class Registro {
public:
    Registro();
    ~Registro();
    void agrega(const Fila& f);
    sa::tabledb::Table& usuarios() { return *m_usuarios; }
    // A second cursor on the same table, to read back what was written.
    QVariant valor(const QString& usuario, const QString& campo);
    long long cuenta();

private:
    sa::test::TempDir m_folder{"Tiendas"};
    sa::tabledb::Session m_session{QStringLiteral("Sesion15")};
    std::unique_ptr<sa::tabledb::Database> m_database;
    std::unique_ptr<sa::tabledb::Table> m_usuarios;
};

}  // namespace sa::storeadmin::usuarios::prueba
