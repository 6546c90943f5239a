#pragma once
// File control of the store folders, without widgets: the registered stores, the
// control flag of the store under control, the clean-up of the engine's old temporary
// files, the store's tables and transmission tables as the data dictionary lists
// them (with the creation of missing ones), a table's details and the rebuild of the
// transmission tables.
//
// Who uses a store. A store is in use while any program of any station holds its
// folder's in-use marker (tabledb InUseMarker). Taking a store for control takes that
// marker exclusively without waiting: it fails while the store is open anywhere, and
// while it is held no program can open the store. Only then is the TIENDAS row's
// ENRESTAURACION set; a flag found set while the marker could be taken was left by a
// window that ended abnormally and is taken over. The flag and the marker are given
// back together (LiberaTienda, or the destructor). The caller holds file control's
// lock file (one window on all stations) for the object's whole life.
//
// Files. The clean-up deletes only files named *.lck and *.net (any case) of the
// store folder, which the old engine left behind; the table database's own files
// (tablas.sqlite and its -journal, -wal and -shm files) and the lock sidecar
// tablas.locks never match and are never deleted.
//
// The ERP side. The repair of the reservations left on the ERP company's server
// tables goes through the ERP libraries (interfaz), with the store closed: the
// program's own interface object is let go first, since the link holds one company.
//
// Messages go through the message service with the system's texts.

#include "error/Error.h"
#include "tabledb/TableDb.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace sa::storeadmin {

inline constexpr const char* kTiendaEnUso = "La tienda está en uso.";

// A table that file control works on (the registry's TIENDAS, the data dictionary's
// tables) could not be opened: "Error en apertura de la tabla X." names it.
class ErrorApertura : public sa::UserError {
public:
    explicit ErrorApertura(const QString& tabla, const std::string& detalle = {});
};

// The database of a folder that file control lists exists and cannot be read: it is
// named as damaged, never taken for a database without tables.
class ErrorBaseDatos : public sa::UserError {
public:
    explicit ErrorBaseDatos(const QString& carpeta, const std::string& detalle = {});
};

struct TiendaRegistrada {
    int clave = 0;
    QString nombre;
    QString descripcion;
    QString carpeta;  // DIR_LOCAL, trimmed
    // "CVE_TIENDA. NOMBRE_TIENDA", the store list's caption.
    QString Titulo() const;
};

struct TablaListada {
    QString nombre;  // as the dictionary writes it
    QString descripcion;
};

struct ListaTablas {
    QList<TablaListada> tablas;
    bool cancelada = false;  // "Cancelar" on a missing table's question
};

struct DetallesTabla {
    int campos = 0;
    int indices = 0;
    long long registros = 0;
    int tamanoRegistro = 0;
    int version = 0;
    int tamanoBloque = 0;
};

class TControlArchivos {
public:
    // `sesion` opens the store folders; `registro` is the stores registry's database
    // (TIENDAS and the data dictionary).
    TControlArchivos(tabledb::Session& sesion, tabledb::Database& registro);
    ~TControlArchivos();
    TControlArchivos(const TControlArchivos&) = delete;
    TControlArchivos& operator=(const TControlArchivos&) = delete;

    // The stores whose TRADUCIDO is greater than '0', in key order.
    QList<TiendaRegistrada> Tiendas();
    std::optional<TiendaRegistrada> Tienda(int clave);

    // Clears the reservations that stations which stopped left on the tables of store
    // `clave`'s ERP company kept on a server (TInterfaz::ReparaReservas, through the
    // ERP libraries of the store's ERP program folder, connected for the call alone):
    // how many were cleared, -1 when the store is not registered or the ERP libraries
    // lack the repair. A reservation whose holder runs is never cleared. The ERP that
    // cannot be reached throws InterfazError.
    int ReparaReservasErp(int clave);
    // The settings file the ERP version probe of that connection uses (by default
    // STOREADMIN.Ini beside the program).
    void PonArchivoIni(const std::filesystem::path& ini) { m_storeAdminIni = ini; }

    // Deletes the *.lck files of `carpeta`, then its *.net files; false at the first
    // file that cannot be deleted (a failed *.lck leaves the *.net files alone).
    static bool LimpiaArchivosTemporales(const QString& carpeta);

    // Whether a program of any station holds the store in `carpeta` open.
    static bool TiendaEnUso(const QString& carpeta);

    // Takes store `clave` for control (see above); a store held by this object
    // already is taken again (its flag set anew: a reinstall over it cleared it).
    // "La tienda está en uso." and false when a program holds it open or another
    // window holds it. Another store this object held is released first. The
    // registry's TIENDAS that cannot be opened gives ErrorApertura.
    bool TomaTienda(int clave);
    // Releases the held store: clears its flag and gives its marker back.
    void LiberaTienda();
    // The key of the held store, -1 when none.
    int TiendaTomada() const;

    // A restore replaces the store's folder and wants it in use by nobody: the marker
    // is given back for it while the flag stays set (and keeps StoreAdmin out), and
    // then taken again, through `sesion` when given (the files of the old folder are
    // gone with the old session's connections). RetomaMarcador answers false, and the
    // store stays held by its flag only, when a program opened the store meanwhile.
    void SueltaMarcador();
    bool RetomaMarcador(tabledb::Session* sesion = nullptr);
    bool TieneMarcador() const;

    // The tables of the dictionary's definition `alias` ("Ventas15Tiendas" in the
    // store folder, "WEBEnviar" in its Envio folder) that exist in `carpeta`. A
    // missing table is offered for creation ("La tabla X no existe. ¿Desea crearla ?
    // " with Yes, No, Cancel, Yes to all); Cancel stops the listing. "Tabla no
    // encontrada." (and an empty list) when the dictionary lacks the definition; a
    // dictionary table that cannot be opened gives ErrorApertura.
    ListaTablas Tablas(const QString& carpeta, const QString& alias, bool preguntar = true);

    // Creates `tabla` of definition `alias` in `carpeta` (folder and database made
    // when missing). Throws sa::UserError "No puedo crear el directorio X" when the
    // folder cannot be made, and the table database's errors.
    void CreaTablaDiccionario(const QString& carpeta, const QString& tabla, const QString& alias);

    // The figures of the details panel of one table.
    DetallesTabla Detalles(const QString& carpeta, const QString& tabla);

    // Drops and creates again, empty and without indexes, every transmission table of
    // the store in `carpetaTienda` (its Envio folder), all in one transaction, and
    // says "Las tablas de envío de la tienda: X fueron reconstruidas.". False without a
    // word when a table cannot be made (the old tables then stay); sa::UserError "No
    // puede crearse el directorio X" when the Envio folder cannot be made.
    bool ReconstruirTablasEnvios(const QString& carpetaTienda, const QString& nombreTienda);

    tabledb::Session& Sesion() { return *m_sesion; }
    tabledb::Database& Registro() { return m_registro; }

private:
    QList<TiendaRegistrada> leeTiendas();
    bool ponBandera(int clave, bool valor);
    tabledb::Session* m_sesion;
    tabledb::Database& m_registro;
    struct Tomada;
    std::unique_ptr<Tomada> m_tomada;
    std::optional<std::filesystem::path> m_storeAdminIni;
};

// The folder of a store's transmission tables.
QString CarpetaEnvio(const QString& carpetaTienda);

}  // namespace sa::storeadmin
