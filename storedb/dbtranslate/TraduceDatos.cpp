/*
 * Decides at each start whether the migration window has to open, from the state kept in the
 * install key, and writes the new state back before it returns.
 */
#include "dbtranslate/TraduceDatos.h"

#include "dbtranslate/TraduccionDatos.h"
#include "messages/MessageService.h"
#include "settings/StoreAdminRegistry.h"
#include "winqt/QtPaths.h"

namespace sa::dbtranslate {

bool TraduceDatos(const QString& programFolder, const VentanaTraduccion& ventana) {
    const QString carpeta = sa::win::withoutTrailingSlashQ(sa::win::normalizedPath(programFolder));
    sa::storeadmin::InstallKey registro(carpeta);
    if (!registro.Existe()) {
        sa::ui::showError(QStringLiteral("No existe información del registro."));
        return false;
    }
    if (registro.CambiaFormatoBD() == QStringLiteral("0"))
        return true;
    // With nothing to migrate this stays true; with something to migrate, an empty `ventana`
    // counts as a failure.
    bool resultado = true;
    if (TraduccionDatos::HayRegistroAnterior(carpeta) ||
        TraduccionDatos::HayTiendasPorTraducir(carpeta, registro.TiendasPorTraducir()))
        resultado = ventana && ventana(carpeta);
    // Stores left for a later start keep the migration pending.
    const bool terminada = resultado && registro.TiendasPorTraducir().isEmpty();
    // A run that left one store out returns true but stores "1", so the next start looks again.
    registro.SetCambiaFormatoBD(terminada ? QStringLiteral("0") : QStringLiteral("1"));
    return resultado;
}

}  // namespace sa::dbtranslate
