#pragma once
// A small installation of the earlier version, in its own table format (Paradox files,
// ParadoxWriter.h): what the migration and the translation of version-1.0 stores read.
//
// Under the program folder:
//   Avisos.DB                   an old table of the program folder (fields "2DO",
//                               "RecordID" and a memo, to exercise the name fixes)
//   Tiendas/Tiendas.DB          the stores registry, one row per store, the store's
//                               folder recorded as the earlier installation saw it
//                               on Windows ("C:\...\Tiendas\Tienda<n>")
//   Tiendas/Usuarios.DB         the users "ADMIN" (administrator, every store) and
//                               "PEPE" (store 1), their passwords scrambled
//   Tiendas/Tienda<n>/*.DB      the store's tables, Tienda.ini and Imagenes/;
//                               Clientes.VAL (NOMBRE required, CVE_ZONA 1 to 99,
//                               default 1), Clientes.X02 (over NOMBRE) and
//                               Clientes.XG0 ("PorZona": CVE_ZONA, NOMBRE),
//                               Productos.VAL (EXISTENCIA at least 0, TIEMPO_SURT
//                               default 1), Visitantes.VAL (FECHA_REGISTRO default
//                               today)
//   Tiendas/Tienda<n>/Envio/Paquetes.DB, .../PaqEntrante/Entrantes.DB
//   DbTranslate.ini             [configuracion] SERVIDOR, when a server is given
//   STOREADMIN.Ini              [TOLVANE_VARO] DIREXEVARO, when an ERP is given
// Each store row records its folder, its servers and its ERP folders (DIR_EXEVARO,
// DIR_BDVARO).
// The rows are fixed (Contenido10 below names the ones the tests check).

#include <QMap>
#include <QString>

#include <vector>

namespace sa::oldfixture {

struct OpcionesInstalacion10 {
    std::vector<int> tiendas{1};
    QString servidorNuevo;  // DbTranslate.ini's SERVIDOR (empty: no file)
    QString servidorTienda = QStringLiteral("ftp.VIEJO.example/tienda");
    QString servCommTienda = QStringLiteral("viejo.example");
    // The earlier installation's program folder on Windows, below which its stores are
    // recorded; empty: the stores are recorded where they are written.
    QString programaWindows = QStringLiteral("C:\\Archivos de programa\\Tolvane\\Mercalo");
    // Tiendas/Usuarios.DB (its passwords cost the migration a hash each).
    bool usuarios = true;
    // The ERP as the earlier installation recorded it: each store's DIR_EXEVARO is this
    // folder + "\", its DIR_BDVARO this folder + "\Empresa<n>\", and STOREADMIN.Ini's
    // [TOLVANE_VARO] DIREXEVARO this folder + "\" (only that key of the file is
    // written). Empty: the columns stay empty and the file is not touched.
    QString erpWindows;
    // Stores recorded at another folder than the rule above gives (store number, the
    // folder as recorded).
    QMap<int, QString> registradas;
};

// The fixed contents, for the checks.
struct Contenido10 {
    static constexpr int kProductos = 3;
    static constexpr int kClientes = 3;  // "MOSTR" among them
    static constexpr int kVisitantes = 2;
    static constexpr int kPedidos = 2;
    static constexpr int kPartidas = 3;
    static constexpr int kPagos = 2;
    static constexpr int kCategorias = 3;
    static constexpr int kZonas = 3;
    // The users' passwords (typed in capitals, as the login takes them).
    static constexpr const char* kContrasenaAdministrador = "SECRETO";
    static constexpr const char* kContrasenaVendedor = "CLAVE 1";
};

void EscribeInstalacion10(const QString& carpetaPrograma,
                          const OpcionesInstalacion10& opciones = {});

// Only one store folder's tables (the folder is created).
void EscribeTienda10(const QString& carpetaTienda, int numero);

}  // namespace sa::oldfixture
