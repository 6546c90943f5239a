// Build tool: makes the pictures of StoreAdmin's picture library from the list of
// names in data/recursos/Recursos.tsv and writes them, with the resource list that
// rcc packs into StoreAdmin.rcc, into an output folder.
//
//   storeadmin_genera_recursos LIST.tsv ICONS.tsv THEME_FOLDER OUTPUT_FOLDER
//
// Each picture shows the icon of its subject ("BMP_ABRIRTIENDA_N_16" is the subject
// ABRIRTIENDA, normal state, 16 pixels) from the icon theme (Debian's Breeze, LGPL):
// ICONS.tsv names the icon of each subject as "<context>/<name>" (actions/document-open),
// drawn from the theme's size folder nearest the picture's size. Breeze draws its
// action icons in the theme's text colour; the highlighted state "S" draws them in its
// highlight colour. "JPG_" pictures are JPEG files: the icon large and white on a blue
// band. The others are bitmaps (BMP files) on a magenta ground, the transparent colour
// of image lists, with no half-transparent edge left to blend with it. A subject
// without an icon, or an icon the theme lacks, stops the build with its name. Files
// whose bytes would not change are left alone, so a rebuild repacks nothing.
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>

#include <cstdio>

namespace {

// Breeze's colour scheme: the text colour its monochrome icons are drawn in, and the
// highlight colour.
const QByteArray kColorTexto = "#232629";
const QByteArray kColorResaltado = "#3daee9";
const QColor kBandaClara(61, 174, 233);
const QColor kBandaOscura(29, 105, 160);

// The subject of a name: "BMP_ABRIRTIENDA_N_16" -> "ABRIRTIENDA".
QByteArray temaDe(const QString& nombre, bool* resaltado) {
    QStringList partes = nombre.split(u'_');
    partes.removeFirst();
    *resaltado = false;
    while (partes.size() > 1) {
        bool numero = false;
        partes.last().toInt(&numero);
        if (numero || partes.last() == u"N" || partes.last() == u"S") {
            *resaltado = *resaltado || partes.last() == u"S";
            partes.removeLast();
        } else {
            break;
        }
    }
    return partes.join(u'_').toUtf8();
}

// The SVG file of an icon "<context>/<name>" for a picture of `tamano` pixels: the
// theme's size folder of that size, else the nearest larger one, else the largest.
QString archivoIcono(const QDir& tema, const QString& icono, int tamano) {
    const QString contexto = icono.section(u'/', 0, 0);
    const QString nombre = icono.section(u'/', 1) + QStringLiteral(".svg");
    QMap<int, QString> porTamano;
    const QDir carpeta(tema.filePath(contexto));
    for (const QString& sub : carpeta.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numero = false;
        const int t = sub.toInt(&numero);
        if (numero && QFileInfo::exists(carpeta.filePath(sub + u'/' + nombre)))
            porTamano.insert(t, carpeta.filePath(sub + u'/' + nombre));
    }
    if (porTamano.isEmpty())
        return {};
    const auto mayor = porTamano.lowerBound(tamano);
    return mayor != porTamano.end() ? mayor.value() : porTamano.last();
}

// The icon drawn in a square of `lado` pixels, its monochrome parts in `color`.
QImage dibujaIcono(const QString& archivo, int lado, const QByteArray& color) {
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray svg = f.readAll();
    svg.replace(kColorTexto, color);
    QSvgRenderer dibujo(svg);
    QImage icono(lado, lado, QImage::Format_ARGB32_Premultiplied);
    icono.fill(Qt::transparent);
    if (!dibujo.isValid())
        return {};
    QPainter p(&icono);
    p.setRenderHint(QPainter::Antialiasing, true);
    dibujo.render(&p, QRectF(0, 0, lado, lado));
    return icono;
}

QImage dibuja(const QString& nombre, int ancho, int alto, const QString& archivo) {
    bool resaltado = false;
    temaDe(nombre, &resaltado);
    if (nombre.startsWith(u"JPG_")) {
        QImage imagen(ancho, alto, QImage::Format_RGB32);
        QPainter p(&imagen);
        QLinearGradient banda(0, 0, 0, alto);
        banda.setColorAt(0, kBandaClara);
        banda.setColorAt(1, kBandaOscura);
        p.fillRect(imagen.rect(), banda);
        const int lado = std::min(ancho, alto) * 3 / 5;
        const QImage icono = dibujaIcono(archivo, lado, "#ffffff");
        if (icono.isNull())
            return {};
        p.drawImage(QPoint((ancho - lado) / 2, (alto - lado) / 2), icono);
        return imagen;
    }
    const int lado = std::min(ancho, alto);
    const QImage icono = dibujaIcono(archivo, lado, resaltado ? kColorResaltado : kColorTexto)
                             .convertToFormat(QImage::Format_ARGB32);
    if (icono.isNull())
        return {};
    QImage imagen(ancho, alto, QImage::Format_RGB32);
    imagen.fill(QColor(255, 0, 255));
    const int x0 = (ancho - lado) / 2;
    const int y0 = (alto - lado) / 2;
    for (int y = 0; y < lado; ++y)
        for (int x = 0; x < lado; ++x) {
            const QRgb c = icono.pixel(x, y);
            // Half-covered edge pixels are drawn solid or left transparent: a blend
            // with the magenta ground would show as a pink fringe.
            if (qAlpha(c) >= 128)
                imagen.setPixel(x0 + x, y0 + y, qRgb(qRed(c), qGreen(c), qBlue(c)));
        }
    return imagen;
}

bool escribeSiCambia(const QString& archivo, const QByteArray& bytes) {
    QFile actual(archivo);
    if (actual.open(QIODevice::ReadOnly) && actual.readAll() == bytes)
        return true;
    actual.close();
    QSaveFile f(archivo);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr,
                     "usage: storeadmin_genera_recursos LIST.tsv ICONS.tsv THEME_FOLDER "
                     "OUTPUT_FOLDER\n");
        return 2;
    }
    QFile listaIconos(QString::fromLocal8Bit(argv[2]));
    if (!listaIconos.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 1;
    }
    QMap<QByteArray, QString> iconos;
    const QStringList filas =
        QString::fromUtf8(listaIconos.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < filas.size(); ++i) {
        const QStringList campos = filas[i].trimmed().split(u'\t');
        if (campos.size() == 2)
            iconos.insert(campos[0].toUtf8(), campos[1]);
    }
    const QDir tema(QString::fromLocal8Bit(argv[3]));
    QFile lista(QString::fromLocal8Bit(argv[1]));
    if (!lista.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QDir salida(QString::fromLocal8Bit(argv[4]));
    salida.mkpath(QStringLiteral("imagenes"));
    QByteArray qrc = "<RCC>\n<qresource prefix=\"/\">\n";
    const QStringList lineas = QString::fromUtf8(lista.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < lineas.size(); ++i) {
        const QStringList campos = lineas[i].trimmed().split(u'\t');
        if (campos.size() != 3) {
            std::fprintf(stderr, "%s:%lld: three fields expected\n", argv[1],
                         static_cast<long long>(i + 1));
            return 1;
        }
        const QString nombre = campos[0];
        bool resaltado = false;
        const QByteArray sujeto = temaDe(nombre, &resaltado);
        const int ancho = campos[1].toInt();
        const int alto = campos[2].toInt();
        const QString archivo = archivoIcono(tema, iconos.value(sujeto), std::min(ancho, alto));
        if (!iconos.contains(sujeto) || archivo.isEmpty()) {
            std::fprintf(stderr, "no icon for %s (%s)\n", qPrintable(nombre),
                         qPrintable(iconos.value(sujeto)));
            return 1;
        }
        const QImage imagen = dibuja(nombre, ancho, alto, archivo);
        if (imagen.isNull()) {
            std::fprintf(stderr, "cannot draw %s from %s\n", qPrintable(nombre),
                         qPrintable(archivo));
            return 1;
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        const bool jpeg = nombre.startsWith(u"JPG_");
        if (!imagen.save(&buffer, jpeg ? "JPG" : "BMP", jpeg ? 90 : -1)) {
            std::fprintf(stderr, "cannot encode %s\n", qPrintable(nombre));
            return 1;
        }
        const QString destino = salida.filePath(QStringLiteral("imagenes/") + nombre);
        if (!escribeSiCambia(destino, bytes)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(destino));
            return 1;
        }
        qrc += "<file alias=\"" + nombre.toUtf8() + "\">imagenes/" + nombre.toUtf8() + "</file>\n";
    }
    qrc += "</qresource>\n</RCC>\n";
    if (!escribeSiCambia(salida.filePath(QStringLiteral("recursos.qrc")), qrc)) {
        std::fprintf(stderr, "cannot write the resource list\n");
        return 1;
    }
    return 0;
}
