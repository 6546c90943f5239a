/*
 * Converts the texts between file bytes and edited form, and loads, saves and registers the files
 * of the table's entries. Both directions use one entity table, so a letter written as an entity
 * is read back as that letter. Loading and saving find the path through Ruta and write through
 * escribe, which turns a system error into a UserError. A save touches Tienda.ini only after the
 * file has been written.
 */
#include "textos/TextosInformativos.h"

#include "error/Error.h"
#include "settings/TiendaIni.h"
#include "win/AtomicFile.h"
#include "win/Cp1252.h"
#include "winqt/QtPaths.h"

#include <QDir>
#include <QFileInfo>

#include <system_error>
#include <utility>

namespace sa::storeadmin {

namespace {

struct Entidad {
    const char* entidad;
    char16_t letra;
};

// The ampersand is not in the table, so other markup passes unchanged both ways. No replacement
// contains a letter or entity of another row, so the order of the rows does not matter.
const Entidad kEntidades[] = {
    {"&aacute;", u'á'}, {"&eacute;", u'é'}, {"&iacute;", u'í'}, {"&oacute;", u'ó'},
    {"&uacute;", u'ú'}, {"&Aacute;", u'Á'}, {"&Eacute;", u'É'}, {"&Iacute;", u'Í'},
    {"&Oacute;", u'Ó'}, {"&Uacute;", u'Ú'}, {"&ntilde;", u'ñ'}, {"&Ntilde;", u'Ñ'},
};

std::filesystem::path ruta(const QString& archivo) {
    return std::filesystem::path(archivo.toStdString());
}

void escribe(const QString& archivo, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(archivo).absolutePath());
    try {
        sa::win::writeFileAtomically(ruta(archivo),
                                     std::string_view(bytes.constData(), bytes.size()));
    } catch (const std::system_error& e) {
        throw UserError("No se puede escribir el archivo " + archivo.toStdString(), std::nullopt,
                        e.what());
    }
}

}  // namespace

QString CarpetaTextosTienda(const QString& dirLocal) {
    return sa::win::withTrailingSlashQ(
        QDir(sa::win::normalizedPath(dirLocal)).filePath(QStringLiteral("Plantillas")));
}

QString CarpetaTextosAsistente(const QString& carpetaTienda) {
    return sa::win::withTrailingSlashQ(QDir(sa::win::normalizedPath(carpetaTienda))
                                           .filePath(QStringLiteral("Plantillas/QuienesSomos")));
}

QString TextoDeArchivo(const QByteArray& archivo) {
    QString texto = QString::fromStdString(
        sa::win::cp1252::toUtf8(std::string_view(archivo.constData(), archivo.size())));
    for (const Entidad& e : kEntidades)
        texto.replace(QLatin1String(e.entidad), QString(QChar(e.letra)));
    // CR LF goes before the lone CR; the other way round each CR LF would become two line breaks.
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // The line break that ends the file's last line is not a line of the text.
    if (texto.endsWith(QLatin1Char('\n')))
        texto.chop(1);
    return texto;
}

QByteArray ArchivoDeTexto(const QString& texto) {
    QString archivo = texto;
    // Qt's text documents separate paragraphs with U+2029, which Windows-1252 cannot hold.
    archivo.replace(QChar(0x2029), QLatin1Char('\n'));
    for (const Entidad& e : kEntidades)
        archivo.replace(QChar(e.letra), QLatin1String(e.entidad));
    // Expects bare "\n" breaks: a "\r\n" in the text would come out as "\r\r\n".
    archivo.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    archivo += QStringLiteral("\r\n");
    const auto bytes = sa::win::cp1252::fromUtf8(archivo.toStdString()).bytes;
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

TextosInformativos::TextosInformativos(QString carpetaTienda, QString carpetaTextos)
    : m_tienda(sa::win::normalizedPath(carpetaTienda)),
      m_textos(sa::win::normalizedPath(carpetaTextos)) {}

QString TextosInformativos::Ruta(int indice) const {
    // at() throws std::out_of_range outside 0 to 11; -1 becomes a huge unsigned value and throws
    // too.
    const auto& entrada = kTextosInformativos.at(static_cast<std::size_t>(indice));
    return sa::win::resolvedNoCase(QDir(m_textos).filePath(QString::fromUtf8(entrada.archivo)));
}

QString TextosInformativos::Carga(int indice) const {
    const QString archivo = Ruta(indice);
    std::error_code error;
    const auto bytes = sa::win::readWholeFile(ruta(archivo), error);
    if (!bytes) {
        // Only a file that does not exist is created; after another read error the write below
        // would replace a text that is there.
        if (error != std::errc::no_such_file_or_directory)
            throw UserError("No se puede abrir el archivo " + archivo.toStdString(), std::nullopt,
                            error.message());
        // Written directly and not through Guarda, so creating the file does not list it as
        // changed.
        escribe(archivo, QByteArrayLiteral("\r\n"));
        return {};
    }
    return TextoDeArchivo(QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size())));
}

void TextosInformativos::Guarda(int indice, const QString& texto) const {
    const QString archivo = Ruta(indice);
    // The write comes first: when it throws, the list is not touched.
    escribe(archivo, ArchivoDeTexto(texto));
    TiendaIni(m_tienda).AgregaQuienesSomos(QFileInfo(archivo).fileName());
}

void TextosInformativos::Cancela() const {
    TiendaIni(m_tienda).BorraQuienesSomos();
}

}  // namespace sa::storeadmin
