/*
 * Builds the splash window and lets it run out. The constructor lays two labels over a painted
 * gradient and starts a one-second timer, whose ticks alone decide when the dialog ends. The
 * product label is fitted on showing rather than on construction, so its text may be set at any
 * time between the two. The same show step cuts the window to its bevelled outline.
 */
#include "launcher/SplashScr.h"

#include "components/Gradiente.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <algorithm>

namespace sa::launcher {
namespace {

QLabel* makeLabel(QWidget* parent, const QString& text, QRect geometry, int pixels, bool italic,
                  bool bold) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(geometry);
    QFont font(QStringLiteral("Arial"));
    // A size in pixels keeps the text in proportion to the fixed pixel geometry, whatever the
    // screen's resolution.
    font.setPixelSize(pixels);
    font.setItalic(italic);
    font.setBold(bold);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

}  // namespace

// The last point repeats the first, which closes the outline. Each corner is cut by about five
// pixels: the top edge ends at x 393, y 1 and the right edge begins at x 398, y 6.
const std::array<QPoint, 25> TForm1::kRegion = {{
    {6, 1},    {393, 1},  {394, 2},  {395, 2},  {397, 4}, {397, 5}, {398, 6}, {398, 69}, {397, 70},
    {397, 71}, {395, 73}, {394, 73}, {393, 74}, {6, 74},  {5, 73},  {4, 73},  {2, 71},   {2, 70},
    {1, 69},   {1, 6},    {2, 5},    {2, 4},    {4, 2},   {5, 2},   {6, 1},
}};

QPixmap splashPicture() {
    QPixmap picture(TForm1::kWidth, TForm1::kHeight);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    // With the default pen each band would get a dark outline, visible as stripes in the gradient.
    painter.setPen(Qt::NoPen);
    for (const TGradiente::Band& band :
         TGradiente::bands(TForm1::kWidth, TForm1::kHeight, TGradiente::dHorizontal,
                           QColor(0, 51, 153), QColor(0, 0, 40), false)) {
        painter.setBrush(band.color);
        painter.drawPolygon(band.polygon);
    }
    // The maker's name on the left half, in the picture itself.
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(30);
    font.setBold(true);
    painter.setFont(font);
    // Text is drawn with the pen, so the one switched off for the bands has to be set again.
    painter.setPen(QColor(255, 255, 255, 220));
    painter.drawText(QRect(14, 0, 170, TForm1::kHeight), Qt::AlignVCenter | Qt::AlignLeft,
                     QStringLiteral("TOLVANE"));
    painter.setPen(QColor(255, 204, 0));
    painter.drawLine(14, 56, 170, 56);
    return picture;
}

TForm1::TForm1(QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::SplashScreen),
      m_image1(new QLabel(this)),
      m_timer1(new QTimer(this)) {
    setFixedSize(kWidth, kHeight);
    // The picture label is created in the initialiser list, before the two text labels, and so
    // lies beneath them.
    m_image1->setGeometry(0, 0, kWidth, kHeight);
    m_image1->setPixmap(splashPicture());
    m_label1 = makeLabel(this, QStringLiteral("Espere un momento cargando..."),
                         QRect(192, 16, 186, 16), 13, true, false);
    m_labelProducto =
        makeLabel(this, QStringLiteral("Tolvane"), QRect(192, 40, 185, 19), 16, false, true);
    m_timer1->setInterval(1000);
    connect(m_timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    // Time counts from construction, not from showing, and ticks arrive only while an event loop
    // runs.
    m_timer1->start();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - QPoint(kWidth / 2, kHeight / 2));
}

void TForm1::fitProductText() {
    // One line in the label's own size when a font from 16 down to kSmallestPixels
    // pixels makes it fit; else two lines, the label growing down towards the window's
    // bottom edge. Nothing of the text (the version at its end) is cut off.
    const QString text = m_labelProducto->text();
    const int width = m_labelProducto->width();
    const int top = m_labelProducto->y();
    QFont font = m_labelProducto->font();
    for (int pixels = 16; pixels >= kSmallestPixels; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).horizontalAdvance(text) <= width) {
            m_labelProducto->setFont(font);
            m_labelProducto->setWordWrap(false);
            m_labelProducto->resize(width, 19);
            return;
        }
    }
    // With the label at y 40 this gives 77 - 3 - 40 = 34 pixels for the wrapped text.
    const int room = kHeight - 3 - top;
    for (int pixels = 16; pixels >= kSmallestPixels; --pixels) {
        font.setPixelSize(pixels);
        const QRect needed =
            QFontMetrics(font).boundingRect(QRect(0, 0, width, 1000), Qt::TextWordWrap, text);
        // The width is checked too, because a single word longer than the label cannot wrap. The
        // smallest size is accepted whatever it needs, so the loop always ends with a font set.
        if ((needed.height() <= room && needed.width() <= width) || pixels == kSmallestPixels) {
            m_labelProducto->setFont(font);
            m_labelProducto->setWordWrap(true);
            m_labelProducto->resize(width, std::min(room, std::max(19, needed.height())));
            return;
        }
    }
}

void TForm1::showEvent(QShowEvent* event) {
    fitProductText();
    QPolygon polygon;
    for (const QPoint& p : kRegion)
        polygon << p;
    setMask(QRegion(polygon, Qt::OddEvenFill));
    QDialog::showEvent(event);
}

void TForm1::Timer1Timer() {
    // Ticks 1 to 4 only count; the fifth passes the test below.
    ++m_ticks;
    // Ending the modal run closes the window whether it was shown modally or not.
    if (m_ticks > kTicks - 1)
        done(QDialog::Accepted);
}

}  // namespace sa::launcher
