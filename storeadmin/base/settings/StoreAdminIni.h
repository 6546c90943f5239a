#pragma once
// STOREADMIN.Ini in the program folder: the ERP's version and record layout, the ERP
// program folder last used, the tax captions, the store-in-use counters of the
// stations, the defaults of new stores and the customer-import choices. See
// StoreAdminSettings.h for what holds for every settings file.

#include "winqt/QtIniFile.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace sa::storeadmin {

// The data last typed in the new-store wizard (section NUEVATIENDA_REGISTRO).
struct RegistroNuevaTienda {
    QString responsable, direccion, otroEstado, poblacion, codigoPostal, telefonos, fax, correo,
        otroGiro, rfc, tienda, flete, vendedorPedido;
    int pais = 1000;
    int estado = 33;
    QString giro = "1000";
    int moneda = 0;
    bool operator==(const RegistroNuevaTienda&) const = default;
};

// Customer import choices (IMPORTARCLIENTES) and filters (IMPORTARCLIENTES_FILTROS).
struct ImportacionClientes {
    bool todos = false;
    bool asignarObservaciones = false;
    bool importarPoliticas = false;
    bool operator==(const ImportacionClientes&) const = default;
};
struct FiltrosClientes {
    QString rutaDirVaroExe;  // a folder: read with "/" separators
    QString cveClienteInicial, cveClienteFinal, clasificacion, vendedor;
    int status = 0;
    bool operator==(const FiltrosClientes&) const = default;
};

// Where a tax caption is shown: the captions' defaults differ ("Impuesto1" in the
// order window, "Impuesto 1" in the tax window).
enum class VentanaImpuestos { Pedido, Impuestos };

class StoreAdminIni {
public:
    static constexpr const char* kNombre = "STOREADMIN.Ini";

    // The file of that name in `programFolder` (in whatever case it exists).
    explicit StoreAdminIni(const QString& programFolder);
    QString path() const { return m_ini.path(); }
    sa::win::QtIniFile& ini() { return m_ini; }

    // [TOLVANE_VARO]
    bool BufferVaro25() const;  // default false
    void SetBufferVaro25(bool value);
    QString VersionReal(const QString& defaultValue = "25") const;
    void SetVersionReal(const QString& value);
    QString DirExeVaro() const;  // default empty
    void SetDirExeVaro(const QString& folder);
    QString Ventas10() const;  // default empty
    void SetVentas10(const QString& folder);

    // [IMPUESTOS] DESC_IMP1 .. DESC_IMP4; `numero` 1 to 4.
    QString DescImp(int numero, VentanaImpuestos ventana) const;
    static QString DescImpPredeterminada(int numero, VentanaImpuestos ventana);
    // The four captions in one write (fewer than four: the rest are left alone).
    void SetDescImps(const QStringList& nombres);

    // [CONTROL_ARCHIVOS] CONTRASENA: ask for a password for new backups.
    bool Contrasena() const;
    void SetContrasena(bool value);

    // [ENUSO] "Tienda" + number: StoreAdmin sessions holding the store open.
    int EnUso(int tienda) const;  // default 0
    // Opening: the counter (default 0) + 1, in one locked step; answers the new value.
    int AbreEnUso(int tienda);
    // Creation: the counter := 1.
    void CreaEnUso(int tienda);
    // Closing: only when the section exists; an existing key gets its value (default 1)
    // minus 1, never below 0; a missing key is written 0.
    void CierraEnUso(int tienda);
    // The store was deleted: its key goes.
    void BorraEnUso(int tienda);
    // The sum of the counters of `tiendas` whose key exists (0 without the section).
    int SumaEnUso(const QList<int>& tiendas) const;

    // [Configuracion] SERVIDOR, PUERTO: transmission server and port for new stores.
    QString Servidor(const QString& defaultValue = "0") const;
    void SetServidor(const QString& value);
    QString Puerto(const QString& defaultValue = "0") const;
    void SetPuerto(const QString& value);
    // The hosted service's default host, written at the first run (a setting of this
    // implementation).
    static QString ServidorPredeterminado();
    // [SERVICIO] PAGINA and TIENDAEJEMPLO: the hosted service's home page (default
    // "http://" + the default host) and its example store's address (default the home
    // page + "/tiendaejemplo"), the address the example store (0) is shown with.
    QString PaginaServicio() const;
    QString TiendaEjemplo() const;

    // [ADMINISTRADOR] CLAVEACCESO, CONTRASENA: the access key and the first password of
    // the administrator that an empty users table gets (installation settings; nothing
    // writes them).
    QString ClaveAccesoAdministrador() const;  // default "KESTO4"
    QString ContrasenaAdministrador() const;   // default "KESTO4"

    // [REPORTES] FILASMAXIMAS, SEGUNDOSMAXIMOS: the most rows a report's query may
    // return and the most seconds it may run (installation settings; nothing writes
    // them). A missing, unreadable or non-positive value reads as `defaultValue`.
    int FilasMaximasReporte(int defaultValue) const;
    int SegundosMaximosReporte(int defaultValue) const;

    // [NUEVATIENDA_REGISTRO]
    RegistroNuevaTienda LeeRegistroNuevaTienda() const;
    void GrabaRegistroNuevaTienda(const RegistroNuevaTienda& registro);

    // [IMPORTARPRODUCTOS] AsignarObservaciones (nothing writes it here; default false).
    bool AsignarObservacionesProducto() const;

    // [IMPORTARCLIENTES], [IMPORTARCLIENTES_FILTROS]
    ImportacionClientes LeeImportacionClientes() const;
    void GrabaImportacionClientes(const ImportacionClientes& valores);
    FiltrosClientes LeeFiltrosClientes() const;
    void GrabaFiltrosClientes(const FiltrosClientes& filtros);

private:
    sa::win::QtIniFile m_ini;
};

}  // namespace sa::storeadmin
