#pragma once
// A private database session of one WebSync access: the session is named by a prefix
// and a random number 0..999999 (drawn again while a folder of that name exists) and
// keeps its private files in a folder of that name under the user's temporary folder
// ("StoreAdmin/WebSync", or another sub-folder given). When the access ends the
// databases and the session are closed, the engine's lock files of the private folder
// are deleted and the folder is removed.

#include "tabledb/TableDb.h"

#include <QString>

#include <memory>

namespace sa::websync {

class SesionPrivada {
public:
    explicit SesionPrivada(const QString& prefijo,
                           const QString& subcarpeta = QStringLiteral("StoreAdmin/WebSync"));
    ~SesionPrivada();
    SesionPrivada(const SesionPrivada&) = delete;
    SesionPrivada& operator=(const SesionPrivada&) = delete;

    tabledb::Session& sesion() { return *m_sesion; }
    // Opens (once) the database of `carpeta` in this session.
    tabledb::Database& abre(const QString& carpeta);

private:
    QString m_carpeta;
    std::unique_ptr<tabledb::Session> m_sesion;
    std::unique_ptr<tabledb::Database> m_bd;
};

}  // namespace sa::websync
