#pragma once
// TMTraduccion: the data module over a version-1.0 store, whose tables the start-up
// migration has already converted in place (DbTranslate), read by the translation of
// that store into a new one (TraduccionTienda.h).
//
// Connecting. ConectaTienda10 first counts the stations that use the 1.0 store
// (CuentaUsuarios10: this one, plus one when any other station holds the folder in
// use, the table database's in-use marker; the table database cannot tell how many
// others there are). Only when this station is alone does it touch anything: the
// stale engine lock files of the folder ("*.LCK" but "dbisam.lck", "*.NET") are
// deleted, the database is connected and the folder is marked in use by this
// station for as long as the module stays connected. With others present the user is
// asked whether to count again; declining leaves the module disconnected. No lock
// file of a folder in use is ever deleted.
//
// Session "TraducirTienda10", private folder <temp>/StoreAdmin/TraduccionTienda.

#include <QString>

#include <memory>

namespace sa::tabledb {
class Database;
class InUseMarker;
class Session;
}  // namespace sa::tabledb

namespace sa::storeadmin {

inline constexpr const char* kPreguntaUsuarios10 =
    "Existen uno o más usuarios conectados a la base de datos de Varo Comercio Electrónico "
    "1.0.¿Reintentar?";

class TMTraduccion {
public:
    // `carpeta10`: <1.0 folder>/Tiendas/Tienda<n>.
    explicit TMTraduccion(const QString& carpeta10);
    ~TMTraduccion();
    TMTraduccion(const TMTraduccion&) = delete;
    TMTraduccion& operator=(const TMTraduccion&) = delete;

    // True when connected (see above); false when the user declined to wait for the
    // other stations or the folder holds no database.
    bool ConectaTienda10();
    // The stations using the 1.0 store, this one included.
    int CuentaUsuarios10() const;
    bool Conectada() const { return static_cast<bool>(m_base); }
    // Disconnects: the folder is no longer marked in use by this station.
    void CierraTablas10();

    const QString& carpeta10() const { return m_carpeta10; }
    // The connected 1.0 database; throws when not connected.
    tabledb::Database& base10();

private:
    QString m_carpeta10;
    std::unique_ptr<tabledb::Session> m_sesion;
    std::unique_ptr<tabledb::Database> m_base;
    std::unique_ptr<tabledb::InUseMarker> m_enUso;
};

}  // namespace sa::storeadmin
