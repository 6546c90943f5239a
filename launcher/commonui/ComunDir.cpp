/*
 * Reads the common-files folder from the registry and finds the suite's items in it. The lookups
 * start from valorRegistrado, which yields forward slashes only, so a network path is known by its
 * leading "//". Such a path has to pass through carpetaLocal before the disk is touched. Failures
 * come back as fixed texts or result codes.
 */
#include "commonui/ComunDir.h"

#include "components/Lstdir.h"
#include "win/Registry.h"
#include "win/WinPaths.h"
#include "winqt/QtPaths.h"

#include <QFileInfo>

#include <cstring>

namespace sa::commonui {
namespace {

bool esRed(const QString& ruta) {
    return ruta.startsWith(QStringLiteral("//"));
}

// The recorded value normalised, without one trailing separator; nothing when the
// key or the value is missing or the value is empty. A lone separator gives an empty
// text: it was not empty when tested.
std::optional<QString> valorRegistrado() {
    std::optional<std::string> valor;
    try {
        valor = sa::win::registryString(sa::win::RootKey::LocalMachine, kClaveComun, kValorComun);
    } catch (const std::exception&) {
        // An unreadable hive is a machine without the suite.
        return std::nullopt;
    }
    if (!valor || valor->empty())
        return std::nullopt;
    QString ruta = QString::fromStdString(*valor);
    ruta.replace(u'\\', u'/');
    if (ruta.endsWith(u'/'))
        ruta.chop(1);
    return ruta;
}

// The entry spelt `ruta` without regard to case, or `ruta` itself.
QString resuelta(const QString& ruta) {
    return sa::win::resolvedNoCase(ruta);
}

}  // namespace

QString rutaItem(std::int32_t codigo) {
    switch (codigo) {
        case kItemRoster:
        case kItemRosterPerfiles:
            return QStringLiteral("Roster/libRoster.so");
        case kItemAsistente:
            return QString::fromLatin1(kAsistente);
        case kItemIconos:
            return QStringLiteral("Extensiones/libPictaux.so");
        case kItemCentroAsistencia:
            return QStringLiteral("Centro de asistencia/asistencia.htm");
        case kItemEnInternet:
            return QStringLiteral("Tolvane en internet");
        case kItemPlugins:
            return QStringLiteral("Plugins");
        case kItemInformacion:
            return QStringLiteral("Informacion de sistemas/aplicacionestolvane.inf");
        default:
            return {};
    }
}

QString carpetaLocal(const QString& ruta) {
    if (!esRed(ruta))
        return ruta;
    // The share part: two separators, the server, a separator, the share.
    const int servidor = ruta.indexOf(u'/', 2);
    // A server without a share cannot be mapped, so the answer is empty.
    if (servidor < 0)
        return {};
    int fin = ruta.indexOf(u'/', servidor + 1);
    if (fin < 0)
        fin = ruta.size();
    // For //srv/datos/comun the share part is //srv/datos. If that share is mapped to /mnt/datos,
    // the result is /mnt/datos/comun. Case is ignored in the share part, and the rest is kept as
    // written.
    const QString unidad = ruta.left(fin);
    for (const sa::launcher::NetworkShare& share : sa::launcher::TLstdir::readShares()) {
        if (sa::launcher::TLstdir::networkForm(share.root).compare(unidad, Qt::CaseInsensitive) ==
            0)
            return sa::win::withoutTrailingSlashQ(share.folder) + ruta.mid(fin);
    }
    return {};
}

bool BuscaUnidadRed(const QString& ruta) {
    if (!esRed(ruta))
        return false;
    const QString local = carpetaLocal(ruta);
    return !local.isEmpty() && QFileInfo(resuelta(local)).isDir();
}

QString ObtenComunDir() {
    const std::optional<QString> ruta = valorRegistrado();
    return ruta ? *ruta : QString::fromUtf8(kNoExisteComun);
}

QString ObtenLogDir() {
    const std::optional<QString> ruta = valorRegistrado();
    // An empty text here is a recorded lone separator. ObtenComunDir passes it on as it is, while
    // this method and ObtenDirComun treat it as no folder.
    if (!ruta || ruta->isEmpty())
        return QString::fromUtf8(kNoExisteLog);
    const QString local = carpetaLocal(*ruta);
    if (local.isEmpty())
        return QString::fromUtf8(kNoExisteLog);
    const QString log = resuelta(local + u'/' + QString::fromLatin1(kLogAsistente));
    return QFileInfo(log).isDir() ? log : QString::fromUtf8(kNoExisteLog);
}

// Checks the folder first and the item second, so the code tells which of them is missing. The
// path is filled in on failure too, for the caller to show.
Busqueda ObtenDirComun(std::int32_t codigo) {
    Busqueda b;
    const std::optional<QString> ruta = valorRegistrado();
    if (!ruta || ruta->isEmpty()) {
        b.ruta = QString::fromUtf8(kNoExisteComun);
        return b;
    }
    const bool encontrado =
        esRed(*ruta) ? BuscaUnidadRed(*ruta) : QFileInfo(resuelta(*ruta)).isDir();
    if (!encontrado) {
        b.resultado = kDirectorioNoEncontrado;
        // The path as recorded, not the local one, which may be empty for an unmapped share.
        b.ruta = *ruta;
        return b;
    }
    const QString carpeta = esRed(*ruta) ? carpetaLocal(*ruta) : *ruta;
    b.resultado = kEncontrado;
    b.ruta = resuelta(carpeta);
    if (codigo == kItemDirectorio)
        return b;
    const QString item = rutaItem(codigo);
    if (!item.isEmpty())
        b.ruta = resuelta(b.ruta + u'/' + item);
    // Those two items count as found without a test on disk. The others must be files; a missing
    // one still returns its expected path. An unknown code leaves the folder's path and gives
    // kSinItem.
    if (codigo != kItemEnInternet && codigo != kItemPlugins)
        b.resultado = !item.isEmpty() && QFileInfo(b.ruta).isFile() ? kEncontrado : kSinItem;
    return b;
}

std::int32_t ObtenDirComunRegistro(char* buffer, std::int32_t codigo) {
    if (!buffer)
        return kSinBuffer;
    const Busqueda b = ObtenDirComun(codigo);
    const QByteArray texto = b.ruta.toUtf8();
    // Counts UTF-8 bytes and the closing NUL, so an accented letter takes two places. A path that
    // is too long is not cut: the buffer gets an empty text.
    if (static_cast<std::size_t>(texto.size()) + 1 > kLargoBuffer) {
        buffer[0] = '\0';
        return kRutaLarga;
    }
    std::memcpy(buffer, texto.constData(), static_cast<std::size_t>(texto.size()) + 1);
    return b.resultado;
}

}  // namespace sa::commonui
