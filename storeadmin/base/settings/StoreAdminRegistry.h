#pragma once
// The registry values that StoreAdmin keeps (registry in RegistryKey.h of the win
// library):
// - under the product's install key, whose root and path SuiteConfig.Ini names:
//   TiendaActiva, PrimeraVez, RutaSistema, CambiaFormatoBD, TiendasPorTraducir, all
//   strings. The key is opened without creating it: when it does not exist, reads
//   answer nothing and writes are skipped (they answer false).
// - under the current user's Software\Tolvane\StoreAdmin: the companions' tray-icon
//   flags (LeeGrabaBandera), the form and toolbar layouts that windows keep there,
//   with the defaults of their values.
// Also the key paths of other programs' entries that StoreAdmin reads.

#include "settings/ArchivosIni.h"
#include "winqt/RegistryKey.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace sa::storeadmin {

// Values under the product's install key.
class InstallKey {
public:
    // The key named by SuiteConfig.Ini in `programFolder` (read now).
    explicit InstallKey(const QString& programFolder);
    explicit InstallKey(const InstallKeyPath& llave);
    const InstallKeyPath& llave() const { return m_llave; }
    bool Existe() const;

    std::optional<QString> TiendaActiva() const;
    bool SetTiendaActiva(int tienda);
    // Closing: "-1" when the value exists; answers the store number it held (nothing
    // when the value was missing or no number).
    std::optional<int> CierraTiendaActiva();

    std::optional<QString> PrimeraVez() const;  // "1" until the first-run set-up is done
    bool SetPrimeraVez(const QString& valor);
    std::optional<QString> RutaSistema() const;  // installation folder, "/" separators
    bool SetRutaSistema(const QString& folder);
    std::optional<QString> CambiaFormatoBD() const;  // "0" once the stores are migrated
    bool SetCambiaFormatoBD(const QString& valor);
    // The stores (CVE_TIENDA) the migration of the old format has left for a later start,
    // "," between them; none when the value is missing or empty.
    QStringList TiendasPorTraducir() const;
    bool SetTiendasPorTraducir(const QStringList& claves);

private:
    std::optional<QString> lee(const QString& nombre) const;
    bool graba(const QString& nombre, const QString& valor);

    InstallKeyPath m_llave;
};

// The current user's key of StoreAdmin and its subkeys.
inline constexpr const char* kLlaveUsuario = "Software\\Tolvane\\StoreAdmin";
QString LlaveUsuario(const QString& subllave = {});

// The modules whose frames keep toolbar and environment settings.
QStringList ModulosStoreAdmin();  // Pedidos, Inventarios, Clientes, Vendedores, ...
// The toolbar buttons of a module, each kept as "TamanoBoton" + name.
QStringList BotonesModulo(const QString& modulo);
// The default of a string value under the user's key, as the windows that keep it
// define it (`subllave` such as "Principal", "Pedidos\TBar", "Pedidos\Listado");
// nothing when the value has no fixed default.
std::optional<QString> ValorUsuarioPredeterminado(const QString& subllave, const QString& valor);
// The value (a string) under the user's key, else its default, else `defaultValue`.
QString LeeValorUsuario(const QString& subllave, const QString& valor,
                        const QString& defaultValue = {});
void GrabaValorUsuario(const QString& subllave, const QString& valor, const QString& texto);

// The companions' tray-icon flags under the user's key "General".
inline constexpr const char* kBanderaErpSync = "ERPSYNC";
inline constexpr const char* kBanderaWebSync = "WEBSYNC";
inline constexpr int kModoGraba = 1;
inline constexpr int kModoLee = 2;
// Mode 1 writes `valor` as a registry boolean and answers false. Mode 2 reads the
// flag: when the key has no values, or the flag is missing or unreadable, both flags
// are written true and the answer is true. Any other mode answers false. The key is
// created when missing. A registry that cannot be written makes a read answer true;
// a write throws sa::win::RegistryError.
bool LeeGrabaBandera(const QString& nombre, int modo, bool valor);

// Entries of other programs that StoreAdmin reads.
inline constexpr const char* kLlaveDesinstalacion =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TOLVANE - Mercalo Comercio "
    "Electrónico";
inline constexpr const char* kLlaveBdeBlw32 = "Software\\Borland\\BLW32";
inline constexpr const char* kLlaveBde = "Software\\Borland\\Database Engine";
inline constexpr const char* kLlaveBdeInit =
    "Software\\Borland\\Database Engine\\Settings\\System\\init";
inline constexpr const char* kLlaveAppPathsErp =
    "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\ErpWin.exe";
inline constexpr const char* kLlaveAppPathsVaro =
    "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\varo.exe";
inline constexpr const char* kLlaveEditorHtml = "SOFTWARE\\Classes\\htmlfile\\shell\\Edit\\Command";

}  // namespace sa::storeadmin
