/*
 * Finds the design templates in the program folder, reads their style files and installs a chosen
 * one in a store. LeePlantillas builds the list, IndicePlantilla turns a folder name into a
 * position in it, and AplicaPlantilla takes that position only to know whether there is a choice.
 * The store side works on the current TIENDAS row, which supplies the target folder and receives
 * the result.
 */
#include "creacion/Plantillas.h"

#include "principal/MPrincipal.h"
#include "tabledb/TableDb.h"
#include "win/IniFile.h"

#include <QDir>
#include <QFileInfo>

namespace sa::storeadmin {

namespace {

sa::win::IniFile estilo(const QString& carpeta) {
    sa::win::IniFile::Options o;
    o.encoding = sa::win::Encoding::Windows1252;
    o.unmappable = sa::win::Unmappable::Replace;
    return sa::win::IniFile(QDir(carpeta).filePath(QStringLiteral("estilo.ini")).toStdString(), o);
}

}  // namespace

std::vector<Plantilla> LeePlantillas(const QString& carpetaPrograma) {
    std::vector<Plantilla> lista;
    const QDir raiz(QDir(carpetaPrograma).filePath(QStringLiteral("Plantillas")));
    for (const QString& nombre : raiz.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString carpeta = raiz.filePath(nombre);
        if (!QFileInfo(QDir(carpeta).filePath(QStringLiteral("estilo.ini"))).isFile())
            continue;
        lista.push_back({nombre, QString::fromStdString(
                                     estilo(carpeta).readString("Estilo", "Descripcion", ""))});
    }
    return lista;
}

EstiloPlantilla LeeEstiloPlantilla(const QString& carpetaPlantilla) {
    const auto ini = estilo(carpetaPlantilla);
    EstiloPlantilla e;
    // A value that does not parse leaves the default of the struct: "1.5" gives 1.5, while "1,5"
    // fails and keeps 1.3.
    bool ok = false;
    // QString::toDouble reads '.' whatever the locale.
    const double proporcion = QString::fromStdString(ini.readString("Proporciones", "Logo", "1.3"))
                                  .trimmed()
                                  .toDouble(&ok);
    if (ok)
        e.proporcion = proporcion;
    e.alto = ini.readInteger("Proporciones", "AltoLogo", 50);
    e.ancho = ini.readInteger("Proporciones", "AnchoLogo", 80);
    return e;
}

int IndicePlantilla(const std::vector<Plantilla>& plantillas, const QString& carpeta) {
    for (std::size_t i = 0; i < plantillas.size(); ++i)
        if (plantillas[i].carpeta == carpeta)
            return static_cast<int>(i);
    return -1;
}

void AplicaPlantilla(TdtmPrincipal& principal, int indice, const QString& carpeta) {
    // Only the sign of the index counts; the folder copied is the one named by `carpeta`, so the
    // caller must pass a matching pair.
    if (indice < 0)
        return;
    // DIR_LOCAL must already be filled in on this row, since the copy's destination is built from
    // it.
    tabledb::Table& t = principal.tblTienda();
    const QString local = t.field(QStringLiteral("DIR_LOCAL")).asString();
    principal.CopiaDirectorio(
        QDir(principal.CarpetaPrograma()).filePath(QStringLiteral("Plantillas/") + carpeta),
        QDir(local).filePath(QStringLiteral("Plantillas")));
    // For the port that serves its own templates the flag is left as it was, not cleared.
    if (t.field(QStringLiteral("PUERTO")).asInteger() != kPuertoSinEnvioPlantillas)
        t.setValue(QStringLiteral("ENVIO_PLANTILLAS"), true);
    t.setValue(QStringLiteral("CVE_PLANTILLA"), carpeta);
}

}  // namespace sa::storeadmin
