// Build tool: draws the default pictures that an installation ships in its Imagenes
// folder, the pictures a store's rows name until a picture of their own is chosen
// (products imported from the ERP, new categories). Store creation copies the program
// folder's Imagenes into every new store, so each store finds the files its rows name.
//
//   storeadmin_genera_vinetas OUTPUT_FOLDER NAME:WIDTHxHEIGHT ...
//
// Each picture is a JPEG of the given size: a framed placeholder (a landscape with a sun)
// in soft blue-grey on a light ground, drawn without text so that no font is needed, and
// small enough for the tightest picture limit of the store (10240 bytes). Files whose
// bytes would not change are left alone, so a rebuild touches nothing.
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>

#include <algorithm>
#include <cstdio>

namespace {

QImage dibuja(int ancho, int alto) {
    QImage imagen(ancho, alto, QImage::Format_RGB32);
    imagen.fill(QColor(244, 246, 248));
    QPainter p(&imagen);
    p.setRenderHint(QPainter::Antialiasing, true);
    const qreal lado = std::min(ancho, alto);
    const QColor trazo(150, 166, 184);
    const QColor relleno(205, 214, 224);
    // The frame of the picture, a little inside the edges.
    const qreal margen = lado * 0.16;
    const QRectF marco(margen, margen, ancho - 2 * margen, alto - 2 * margen);
    p.setPen(QPen(trazo, std::max(1.0, lado / 40)));
    p.setBrush(Qt::white);
    p.drawRoundedRect(marco, lado / 20, lado / 20);
    // Two hills and the sun.
    QPainterPath cerros;
    const qreal base = marco.bottom() - lado / 40;
    cerros.moveTo(marco.left() + lado / 40, base);
    cerros.lineTo(marco.left() + marco.width() * 0.38, marco.top() + marco.height() * 0.45);
    cerros.lineTo(marco.left() + marco.width() * 0.58, marco.top() + marco.height() * 0.68);
    cerros.lineTo(marco.left() + marco.width() * 0.74, marco.top() + marco.height() * 0.55);
    cerros.lineTo(marco.right() - lado / 40, base);
    cerros.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(relleno);
    p.drawPath(cerros);
    p.setBrush(trazo);
    const qreal sol = marco.height() * 0.16;
    p.drawEllipse(QPointF(marco.left() + marco.width() * 0.74, marco.top() + marco.height() * 0.28),
                  sol, sol);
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
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: storeadmin_genera_vinetas OUTPUT_FOLDER NAME:WIDTHxHEIGHT ...\n");
        return 2;
    }
    const QDir salida(QString::fromLocal8Bit(argv[1]));
    if (!salida.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        const QString pedido = QString::fromLocal8Bit(argv[i]);
        const QString nombre = pedido.section(u':', 0, 0);
        const QStringList medidas = pedido.section(u':', 1).split(u'x');
        bool anchoOk = false, altoOk = false;
        const int ancho = medidas.value(0).toInt(&anchoOk);
        const int alto = medidas.value(1).toInt(&altoOk);
        if (nombre.isEmpty() || medidas.size() != 2 || !anchoOk || !altoOk || ancho < 16 ||
            alto < 16 || ancho > 1024 || alto > 1024) {
            std::fprintf(stderr, "bad picture %s (NAME:WIDTHxHEIGHT, 16 to 1024)\n", argv[i]);
            return 2;
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!dibuja(ancho, alto).save(&buffer, "JPG", 85)) {
            std::fprintf(stderr, "cannot encode %s\n", qPrintable(nombre));
            return 1;
        }
        const QString destino = salida.filePath(nombre);
        if (!escribeSiCambia(destino, bytes)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(destino));
            return 1;
        }
    }
    return 0;
}
