// Build tool: draws the pictures of StoreAdmin's picture library from the list of
// names in data/recursos/Recursos.tsv and writes them, with the resource list that
// rcc packs into StoreAdmin.rcc, into an output folder.
//
//   storeadmin_genera_recursos LIST.tsv OUTPUT_FOLDER
//
// "JPG_" pictures are JPEG files; the others are bitmaps (BMP files) on a magenta
// ground, the transparent colour of image lists. Each picture is a plain emblem whose
// colours come from its subject, so that the sizes and states of one subject match.
// Files whose bytes would not change are left alone, so a rebuild repacks nothing.
#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSaveFile>

#include <cstdio>

namespace {

QColor colorDe(const QByteArray& tema, int desplazamiento) {
    const QByteArray h = QCryptographicHash::hash(tema, QCryptographicHash::Md5);
    const int tono = (static_cast<unsigned char>(h[0]) * 360 / 256 + desplazamiento) % 360;
    return QColor::fromHsv(tono, 150 + static_cast<unsigned char>(h[1]) % 80, 170);
}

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

QImage dibuja(const QString& nombre, int ancho, int alto) {
    bool resaltado = false;
    const QByteArray tema = temaDe(nombre, &resaltado);
    const bool jpeg = nombre.startsWith(u"JPG_");
    QImage imagen(ancho, alto, QImage::Format_RGB32);
    imagen.fill(jpeg ? QColor(245, 245, 240) : QColor(255, 0, 255));
    QPainter p(&imagen);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor base = colorDe(tema, 0);
    const QColor segundo = colorDe(tema, 140);
    if (jpeg) {
        QLinearGradient g(0, 0, ancho, alto);
        g.setColorAt(0, base.lighter(160));
        g.setColorAt(1, segundo.lighter(120));
        p.fillRect(imagen.rect(), g);
        p.setPen(Qt::NoPen);
        p.setBrush(base);
        p.drawEllipse(QRectF(ancho * 0.1, alto * 0.1, ancho * 0.35, ancho * 0.35));
        p.setBrush(segundo);
        p.drawRect(QRectF(ancho * 0.1, alto * 0.75, ancho * 0.8, alto * 0.06));
        return imagen;
    }
    const int m = std::max(1, std::min(ancho, alto) / 8);
    const QRect marco(m, m, ancho - 2 * m, alto - 2 * m);
    p.setPen(QPen(base.darker(resaltado ? 110 : 160), 1));
    p.setBrush(resaltado ? base.lighter(130) : base);
    p.drawRect(marco.adjusted(0, 0, -1, -1));
    p.setPen(Qt::NoPen);
    p.setBrush(segundo);
    const QByteArray h = QCryptographicHash::hash(tema, QCryptographicHash::Sha1);
    // A 3x3 pattern of the subject inside the frame.
    const int celdaX = std::max(1, (marco.width() - 2) / 3);
    const int celdaY = std::max(1, (marco.height() - 2) / 3);
    for (int i = 0; i < 9; ++i)
        if ((static_cast<unsigned char>(h[i / 8]) >> (i % 8)) & 1)
            p.drawRect(marco.left() + 1 + (i % 3) * celdaX, marco.top() + 1 + (i / 3) * celdaY,
                       celdaX - (celdaX > 2 ? 1 : 0), celdaY - (celdaY > 2 ? 1 : 0));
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
    if (argc != 3) {
        std::fprintf(stderr, "usage: storeadmin_genera_recursos LIST.tsv OUTPUT_FOLDER\n");
        return 2;
    }
    QFile lista(QString::fromLocal8Bit(argv[1]));
    if (!lista.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QDir salida(QString::fromLocal8Bit(argv[2]));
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
        const QImage imagen = dibuja(nombre, campos[1].toInt(), campos[2].toInt());
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        const bool jpeg = nombre.startsWith(u"JPG_");
        if (!imagen.save(&buffer, jpeg ? "JPG" : "BMP", jpeg ? 90 : -1)) {
            std::fprintf(stderr, "cannot encode %s\n", qPrintable(nombre));
            return 1;
        }
        const QString archivo = salida.filePath(QStringLiteral("imagenes/") + nombre);
        if (!escribeSiCambia(archivo, bytes)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(archivo));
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
