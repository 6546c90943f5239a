#pragma once
// The smaller settings files: SuiteConfig.Ini beside the programs (where the
// product's install key is), Traduce.ini in a store folder (the steps of the running
// transmission), and a store template's estilo.ini. See StoreAdminSettings.h for what
// holds for every settings file.

#include "win/Registry.h"
#include "winqt/QtIniFile.h"

#include <QString>

namespace sa::storeadmin {

// The product's install key: a registry root and a key path below it.
struct InstallKeyPath {
    sa::win::RootKey raiz = sa::win::RootKey::LocalMachine;
    QString llave;
    bool operator==(const InstallKeyPath&) const = default;
};

// The root-name rule: "HKEY_LOCAL_MACHINE", "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER"
// and "HKEY_USERS" (without regard to case) select those roots; any other text
// selects HKEY_CURRENT_CONFIG.
sa::win::RootKey RaizDeNombre(const QString& nombre);

class SuiteConfigIni {
public:
    static constexpr const char* kNombre = "SuiteConfig.Ini";
    static constexpr const char* kRaizPredeterminada = "HKEY_LOCAL_MACHINE";
    static QString LlavePredeterminada();  // "Software\TOLVANE\TOLVANE-Mercalo ...\2.00.0.0"

    explicit SuiteConfigIni(const QString& programFolder);
    QString path() const { return m_ini.path(); }
    sa::win::QtIniFile& ini() { return m_ini; }

    // [REGISTRO] raiz and llave, read each time the key is needed.
    QString Raiz() const;
    QString Llave() const;
    InstallKeyPath Instalacion() const;
    void GrabaInstalacion(const QString& raiz, const QString& llave);

private:
    sa::win::QtIniFile m_ini;
};

// Traduce.ini: [SECUENCIA] booleans and [PASO] NUM, written by WebSync's transmission
// and read by the new-store wizard.
class TraduceIni {
public:
    static constexpr const char* kNombre = "Traduce.ini";
    // Names of the [SECUENCIA] flags.
    static constexpr const char* kArmoCad = "ARMOCAD";
    static constexpr const char* kConect = "CONECT";
    static constexpr const char* kRecep = "RECEP";
    static constexpr const char* kTrans = "TRANS";
    static constexpr const char* kComplet = "COMPLET";
    static constexpr const char* kTransError = "TRANSERROR";
    static constexpr const char* kErrorDevuelto = "ERRORDEVUELTO";
    static constexpr const char* kTransCancel = "TRANSCANCEL";

    explicit TraduceIni(const QString& storeFolder);
    QString path() const { return m_ini.path(); }
    sa::win::QtIniFile& ini() { return m_ini; }

    bool Secuencia(const QString& bandera) const;  // default false
    void SetSecuencia(const QString& bandera, bool value);
    int Paso() const;  // [PASO] NUM, default 0
    void SetPaso(int paso);

private:
    sa::win::QtIniFile m_ini;
};

// estilo.ini of a store template.
struct Estilo {
    QString clave;         // [Estilo] Clave: the template folder
    QString descripcion;   // [Estilo] Descripcion
    QString logo = "1.3";  // [Proporciones] Logo
    int altoLogo = 50;     // [Proporciones] AltoLogo
    int anchoLogo = 80;    // [Proporciones] AnchoLogo
    bool operator==(const Estilo&) const = default;
};

class EstiloIni {
public:
    static constexpr const char* kNombre = "estilo.ini";
    explicit EstiloIni(const QString& templateFolder);
    QString path() const { return m_ini.path(); }
    Estilo Lee() const;
    void Graba(const Estilo& estilo);

private:
    sa::win::QtIniFile m_ini;
};

}  // namespace sa::storeadmin
