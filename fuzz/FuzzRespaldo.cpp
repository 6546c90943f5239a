// Backup archives (respaldo/Respaldo.h): listed, identified (their registry copy read)
// and restored into a new store folder, with a password given when one is asked for.
#include "FuzzSupport.h"

#include "respaldo/Respaldo.h"
#include "tabledb/TableDb.h"

using namespace sa::storeadmin;

namespace {

QString q(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static sa::tabledb::Session session(QStringLiteral("FuzzRespaldo"));
    const auto archivo = sa::fuzz::writeScratch("respaldo.zip", sa::fuzz::bytesOf(data, size));
    const PasswordSource contrasena = [](int intento) -> std::optional<QString> {
        if (intento > 0)
            return std::nullopt;
        return QStringLiteral("clave1");
    };
    try {
        (void)InspectBackup(q(archivo));
        (void)BackupMemberCount(q(archivo));
    } catch (const sa::Error&) {
    }
    try {
        (void)IdentificaRespaldo(q(archivo), q(sa::fuzz::freshFolder("trabajo")), contrasena);
    } catch (const sa::Error&) {
    }
    try {
        const auto tiendas = sa::fuzz::freshFolder("Tiendas");
        RestoreRequest pedido{q(archivo), q(tiendas / "Tienda1"), q(tiendas / "copia")};
        (void)ExtraeRespaldo(session, pedido, contrasena);
    } catch (const sa::Error&) {
    }
    return 0;
}
