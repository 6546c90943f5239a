/*
 * Turns a folder type into a path when the object is made and whenever the type changes, and keeps
 * the result for later reads. calcula maps the type to a candidate path, reports a desktop folder
 * that cannot be located, and stores the candidate only if it is a folder on disk. The report
 * methods hand the problem to their event when one is set and otherwise show a warning box.
 */
#include "commonui/Windirs.h"

#include "commonui/VentanaPrincipal.h"
#include "messages/MessageService.h"
#include "winqt/QtPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace sa::commonui {
namespace {

QString ubicacion(QStandardPaths::StandardLocation l) {
    return QStandardPaths::writableLocation(l);
}

// A folder of the XDG configuration home ("autostart").
QString enConfiguracion(const QString& nombre) {
    return ubicacion(QStandardPaths::GenericConfigLocation) + u'/' + nombre;
}

// XDG_TEMPLATES_DIR of the user directories, when the user's file names one.
QString plantillas() {
    QFile archivo(enConfiguracion(QStringLiteral("user-dirs.dirs")));
    if (!archivo.open(QIODevice::ReadOnly))
        return {};
    while (!archivo.atEnd()) {
        QString linea = QString::fromUtf8(archivo.readLine()).trimmed();
        // Commented-out entries start with "#" and so fail this test; the first line that matches
        // decides.
        if (!linea.startsWith(QStringLiteral("XDG_TEMPLATES_DIR=")))
            continue;
        // With the home folder /home/u, the line XDG_TEMPLATES_DIR="$HOME/Plantillas" gives
        // /home/u/Plantillas.
        linea = linea.mid(linea.indexOf(u'=') + 1).remove(u'"');
        linea.replace(QStringLiteral("$HOME"), QDir::homePath());
        return linea;
    }
    return {};
}

}  // namespace

TWindirs::TWindirs() {
    // The initial type is tdActual, whose branch cannot reach a report, so construction shows no
    // box before the caller has set the events.
    calcula();
}

void TWindirs::SetTipoDirectorio(TTipoDirs tipo) {
    // Setting the same type again does not refresh the path: after a change of current folder,
    // tdActual keeps the old one until another type has been set in between.
    if (tipo == m_tipo)
        return;
    m_tipo = tipo;
    calcula();
}

void TWindirs::calcula() {
    QString ruta;
    bool especial = false;  // a folder that the desktop locates
    switch (m_tipo) {
        case tdEscritorioVirtual:
        case tdEscritorio:
            ruta = ubicacion(QStandardPaths::DesktopLocation);
            especial = true;
            break;
        case tdFuentes:
            ruta = ubicacion(QStandardPaths::FontsLocation);
            especial = true;
            break;
        case tdMisDocumentos:
            ruta = ubicacion(QStandardPaths::DocumentsLocation);
            especial = true;
            break;
        case tdProgramas:
            ruta = ubicacion(QStandardPaths::ApplicationsLocation);
            especial = true;
            break;
        case tdInicio:
            ruta = enConfiguracion(QStringLiteral("autostart"));
            especial = true;
            break;
        case tdPlantillas:
            ruta = plantillas();
            especial = true;
            break;
        case tdTemp:
            ruta = QDir::tempPath();
            break;
        case tdActual:
            ruta = QDir::currentPath();
            break;
        case tdAplicacion:
            ruta = sa::win::withTrailingSlashQ(sa::win::programFolder());
            break;
        case tdDocRecientes:
        case tdMenuInicio:
        case tdWindows:
        case tdSystem:
        case tdADeProgramas:
        case tdWHelp:
        case tdWCommand:
        case tdWMedia:
        case tdWSendTo:
        case tdWCookies:
        case tdWCursores:
        case tdWSystem32:
        case tdWToolBar:
            // No equivalent on this desktop.
            break;
        // Reached by a number cast to the enum, such as 23. The path is emptied before the report
        // so that a handler reading Directorio does not see the previous folder; TipoDirectorio
        // keeps the unknown value.
        default:
            m_directorio.clear();
            TipoDirDesconocido();
            return;
    }
    // Covers a location that Qt cannot determine and a user-dirs.dirs without a templates entry. A
    // folder that is located but absent from the disk passes this test and ends below as an empty
    // path, without a report.
    if (especial && ruta.isEmpty()) {
        m_directorio.clear();
        ErrorShell();
        return;
    }
    // The types without an equivalent arrive with an empty path and especial unset, so they end
    // here silently.
    m_directorio = !ruta.isEmpty() && QFileInfo(ruta).isDir() ? ruta : QString();
}

void TWindirs::TipoDirDesconocido() {
    if (OnTipoDirDesconocido)
        OnTipoDirDesconocido(*this);
    else
        sa::ui::showWarning(QStringLiteral("El tipo de directorio especificado no es correcto."),
                            captionPrincipal());
}

void TWindirs::ErrorShell() {
    if (OnErrorShell)
        OnErrorShell(*this);
    else
        sa::ui::showWarning(
            QStringLiteral("No se puede determinar el tipo de directorio indicado."),
            captionPrincipal());
}

void TWindirs::ErrorMemShell() {
    if (OnErrorMemShell)
        OnErrorMemShell(*this);
    else
        sa::ui::showWarning(
            QStringLiteral("No hay memoria suficiente para solicitar al Shell la información."),
            captionPrincipal());
}

}  // namespace sa::commonui
