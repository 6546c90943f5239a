/*
 * Checks and repairs one table through the folder's database, and turns each outcome into a state
 * or success mark plus a text for the window. Both functions open the database through `abre`,
 * which separates a missing table or database from a damaged file before the engine's verification
 * or repair is called. A box is shown only when an error is thrown; the other outcomes are told by
 * the returned text alone.
 */
#include "controlarchivos/Verificacion.h"

#include "messages/MessageService.h"
#include "winqt/QtPaths.h"

#include <optional>

namespace sa::storeadmin {

using namespace sa::tabledb;

namespace {

QString carpetaLimpia(const QString& carpeta) {
    return sa::win::withoutTrailingSlashQ(sa::win::normalizedPath(carpeta.trimmed()));
}

enum class Apertura { Abierta, NoExiste, Danada };

// Opens the folder's database and checks that the table is there.
Apertura abre(Session& sesion, const QString& carpeta, const QString& tabla,
              std::optional<Database>& db) {
    // Only a missing and a damaged database become answers. Other errors, such as a database in
    // use, go on to the caller's catch. The database is built in the caller's `db`, so it stays
    // open after this returns.
    try {
        db.emplace(sesion, carpetaLimpia(carpeta));
    } catch (const NotFoundError&) {
        return Apertura::NoExiste;
    } catch (const DamagedError&) {
        return Apertura::Danada;
    }
    return db->tableExists(tabla) ? Apertura::Abierta : Apertura::NoExiste;
}

}  // namespace

ResultadoVerificacion VerificacionFisica(Session& sesion, const QString& carpeta,
                                         const QString& tabla, const Progress& progreso) {
    const QString inicio = QStringLiteral("Verificación realizada. La tabla ") + tabla;
    ResultadoVerificacion r;
    try {
        std::optional<Database> db;
        switch (abre(sesion, carpeta, tabla, db)) {
            case Apertura::NoExiste:
                // Covers a missing table and a missing database alike.
                return {ResultadoVerificacion::Estado::NoExiste,
                        inicio + QStringLiteral(" no existe.")};
            case Apertura::Danada:
                return {ResultadoVerificacion::Estado::Danada,
                        inicio + QStringLiteral(" debe ser reconstruida.")};
            case Apertura::Abierta:
                break;
        }
        if (db->verifyTable(tabla, progreso).ok)
            return {ResultadoVerificacion::Estado::Sana,
                    inicio + QStringLiteral(" no tiene errores.")};
        return {ResultadoVerificacion::Estado::Danada,
                inicio + QStringLiteral(" debe ser reconstruida.")};
    } catch (const sa::Error&) {
        ui::showError(QStringLiteral("Ha ocurrido un error en el proceso de verificación física"));
        return {ResultadoVerificacion::Estado::NoVerificada,
                QStringLiteral("La Tabla ") + tabla + QStringLiteral(" no pudo verificarse.")};
    }
}

ResultadoReparacion ReconstruccionFisica(Session& sesion, const QString& carpeta,
                                         const QString& tabla, const Progress& progreso) {
    const QString fallida = QStringLiteral("La reconstrucción de la tabla ") + tabla +
                            QStringLiteral(" no pudo ser realizada.");
    try {
        std::optional<Database> db;
        // A damaged database file fails here as well, without a box: repairTable needs a database
        // that could be opened.
        if (abre(sesion, carpeta, tabla, db) != Apertura::Abierta)
            return {false, fallida, {}};
        const RepairResult r = db->repairTable(tabla, progreso);
        // `hecha` is false here although nothing failed: there was nothing to repair. The message
        // is what tells this apart from a failed repair.
        if (!r.repaired)
            return {false,
                    QStringLiteral("La tabla ") + tabla + QStringLiteral(" no tiene errores."),
                    {}};
        ResultadoReparacion hecha{
            true,
            QStringLiteral("Reconstrucción de tabla ") + tabla + QStringLiteral(" realizada."),
            {}};
        // A repair that lost rows still counts as done. The warning gives the rows kept, not those
        // lost: with `rowsKept` at 120 it ends in "se conservaron 120."
        if (r.rowsLost != 0)
            hecha.avisos << QStringLiteral("La tabla ") + tabla +
                                QStringLiteral(
                                    " perdió registros que no pudieron leerse; se "
                                    "conservaron ") +
                                QString::number(r.rowsKept) + QStringLiteral(".");
        return hecha;
    } catch (const sa::Error&) {
        ui::showError(QStringLiteral("Ha ocurrido un error en el proceso de reconstrucción."));
        return {false, fallida, {}};
    }
}

}  // namespace sa::storeadmin
