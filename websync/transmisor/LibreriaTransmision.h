#pragma once
// The binding of the outside transmission library (libWebSync.so, the system's
// "WebSync.dll"): its eight exports by name, loaded by absolute path from StoreAdmin's
// program folder and never by bare name, so that no search path can put another
// library in its place.
//
// Texts cross the library as malloc'ed UTF-8 (websynclib/WebSyncApi.h); the calls
// here take and give QString and own every text they exchange, so nothing leaks when
// the library replaces a text or throws. A call whose export is not bound fails with
// LibreriaError; nothing else is checked here (the steps read the replies).

#include "error/Error.h"
#include "websynclib/WebSyncApi.h"

#include <QString>

namespace sa::websync {

class LibreriaError : public sa::UserError {
public:
    using sa::UserError::UserError;
};

// File name of the library in the base folder.
inline constexpr const char* kArchivoLibreria = "libWebSync.so";

class LibreriaTransmision {
public:
    LibreriaTransmision() = default;
    ~LibreriaTransmision();
    LibreriaTransmision(const LibreriaTransmision&) = delete;
    LibreriaTransmision& operator=(const LibreriaTransmision&) = delete;

    // Loads kArchivoLibreria from `carpetaBase` (an absolute folder) and binds the
    // exports in the system's order; throws LibreriaError with the system's text at
    // the first failure, leaving nothing bound.
    void Carga(const QString& carpetaBase);
    void Libera();
    bool Cargada() const { return m_modulo != nullptr; }

    // The exports. By-reference texts are in/out.
    int IntentarConexion(QString& clave, QString& contrasena, QString& servidor, QString& puerto,
                         QString& bloque, QString& texto);
    int ResultadosTransmision(const QString& clave, const QString& contrasena,
                              const QString& servidor, const QString& puerto, QString& bloque);
    int RecibePaquete(const QString& clave, const QString& contrasena, const QString& servidor,
                      const QString& puerto, const QString& carpetaTienda,
                      const QString& carpetaBase, QString& bloque);
    int ArmarPaquete(const QString& carpetaTienda, const QString& carpetaBase, QString& bloque);
    int TransmitirPaquete(const QString& clave, const QString& contrasena, const QString& servidor,
                          const QString& puerto, const QString& carpetaBase, QString& bloque);
    int PedirPlantillas(const QString& clave, const QString& contrasena, const QString& servidor,
                        const QString& puerto, const QString& carpetaTienda, QString& bloque);
    int MonitoreaCambiosWeb(QString& respuesta, const QString& clave, const QString& contrasena,
                            const QString& servidor, const QString& puerto, QString& bloque);
    int AsignaMemo(const WsVentanaProgreso* ventana);

private:
    void* m_modulo = nullptr;
    decltype(&::ArmarPaqueteDll) m_armarPaquete = nullptr;
    decltype(&::IntentarConexionDll) m_intentarConexion = nullptr;
    decltype(&::TransmitirPaqueteDll) m_transmitirPaquete = nullptr;
    decltype(&::PedirPlantillasDll) m_pedirPlantillas = nullptr;
    decltype(&::RecibePaqueteDll) m_recibePaquete = nullptr;
    decltype(&::MonitoreaCambiosWebDll) m_monitoreaCambiosWeb = nullptr;
    decltype(&::ResultadosTransmisionDll) m_resultadosTransmision = nullptr;
    decltype(&::AsignaMemoDll) m_asignaMemo = nullptr;
};

}  // namespace sa::websync
