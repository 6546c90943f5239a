// The splash window and its thread, offscreen.
#include "launcher/HiloSplash.h"
#include "launcher/SplashScr.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QRegion>
#include <QTimer>

using sa::launcher::HiloSplash;
using sa::launcher::TForm1;

// The geometry is fixed in pixels, so these numbers are the layout itself. The timer is already
// active after construction, before the window is shown.
TEST(Splash, HasItsSizeLabelsAndTimer) {
    TForm1 form;
    EXPECT_EQ(form.size(), QSize(400, 77));
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(form.Label1()->text(), "Espere un momento cargando...");
    EXPECT_EQ(form.Label1()->geometry(), QRect(192, 16, 186, 16));
    EXPECT_TRUE(form.Label1()->font().italic());
    EXPECT_EQ(form.Label1()->font().pixelSize(), 13);
    EXPECT_EQ(form.LabelProducto()->text(), "Tolvane");
    EXPECT_EQ(form.LabelProducto()->geometry(), QRect(192, 40, 185, 19));
    EXPECT_TRUE(form.LabelProducto()->font().bold());
    EXPECT_EQ(form.LabelProducto()->font().pixelSize(), 16);
    EXPECT_EQ(form.Image1()->geometry(), QRect(0, 0, 400, 77));
    EXPECT_EQ(form.Image1()->pixmap().size(), QSize(400, 77));
    EXPECT_EQ(form.Timer1()->interval(), 1000);
    EXPECT_TRUE(form.Timer1()->isActive());
    EXPECT_EQ(form.ticks(), 0);
}

TEST(Splash, ClosesOnTheFifthTick) {
    TForm1 form;
    form.show();
    // The ticks are called by hand. No event loop runs in this test, so the window's own timer
    // cannot add one and the count stays exact.
    for (int tick = 1; tick <= 4; ++tick) {
        form.Timer1Timer();
        EXPECT_TRUE(form.isVisible()) << tick;
    }
    form.Timer1Timer();
    EXPECT_FALSE(form.isVisible());
}

TEST(Splash, IsCutToItsRegionWhenShown) {
    TForm1 form;
    form.show();
    // The mask is read after show() because the window is cut when it is shown.
    const QRegion mask = form.mask();
    EXPECT_TRUE(mask.contains(QPoint(200, 40)));
    EXPECT_TRUE(mask.contains(QPoint(6, 2)));
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));
    EXPECT_FALSE(mask.contains(QPoint(1, 1)));
    EXPECT_FALSE(mask.contains(QPoint(399, 76)));
    EXPECT_FALSE(mask.contains(QPoint(398, 75)));
    // Both corners are inclusive, so the region spans columns 1 to 397 and rows 1 to 73. Of the
    // 400 by 77 window, columns 0, 398 and 399 and rows 0 and 74 to 76 are cut away, besides the
    // corners.
    EXPECT_EQ(mask.boundingRect(), QRect(QPoint(1, 1), QPoint(397, 73)));
}

TEST(Splash, ThePictureIsNoPlainColour) {
    const QImage picture = sa::launcher::splashPicture().toImage();
    EXPECT_EQ(picture.size(), QSize(400, 77));
    // Both points lie in the same row near opposite edges, so the colour has to change across the
    // width.
    EXPECT_NE(picture.pixelColor(5, 5), picture.pixelColor(395, 5));
}

TEST(Splash, TheThreadHasTheMainThreadShowTheProductTextUntilTheFifthTick) {
    QString shown;
    bool onMainThread = false;
    // Runs once the modal splash is up: checks it and speeds its timer up.
    std::function<void()> check = [&] {
        // The window may not be up yet when this runs. It then tries again after 10 ms, which also
        // keeps the event loop free to bring the window up.
        auto* form = qobject_cast<TForm1*>(QApplication::activeModalWidget());
        if (!form) {
            QTimer::singleShot(10, check);
            return;
        }
        // Widgets must live in the application's thread. This proves that the splash thread left
        // creating the window to it.
        onMainThread = form->thread() == QApplication::instance()->thread();
        shown = form->LabelProducto()->text();
        // The window's own timer ticks it closed, quicker than once a second.
        form->Timer1()->setInterval(1);
    };
    // Queued now but run only once an event loop turns, which happens inside runAndWait. The
    // function refers to itself and to the locals above, and these outlive the call.
    QTimer::singleShot(0, check);
    HiloSplash hilo;
    hilo.setTexto(QStringLiteral("Tolvane-Mercalo Comercio Electrónico 2.0.0.0"));
    // Returns after the window has closed. At an interval of 1 ms the five ticks pass almost at
    // once instead of taking five seconds.
    hilo.runAndWait();
    EXPECT_TRUE(hilo.isFinished());
    EXPECT_TRUE(onMainThread);
    EXPECT_EQ(shown, "Tolvane-Mercalo Comercio Electrónico 2.0.0.0");
}

TEST(Splash, AProductTextTooLongForItsLabelIsShownWhole) {
    TForm1 form;
    form.show();
    EXPECT_EQ(form.LabelProducto()->font().pixelSize(), 16) << "the default caption fits";
    EXPECT_EQ(form.LabelProducto()->geometry(), QRect(192, 40, 185, 19));

    // A little too long: a smaller font on the one line.
    form.LabelProducto()->setText(QStringLiteral("Tolvane-Mercalo Comercio 2.0"));
    // Changing the label's text does not fit it by itself, so every change needs this call.
    form.fitProductText();
    QFont font = form.LabelProducto()->font();
    EXPECT_LT(font.pixelSize(), 16);
    EXPECT_FALSE(form.LabelProducto()->wordWrap());
    // Measured with the font that was chosen, the text must fit the label's 185 pixels; the
    // smaller size alone would not prove that.
    EXPECT_LE(QFontMetrics(font).horizontalAdvance(form.LabelProducto()->text()), 185);

    // Much too long: two lines inside the window.
    form.LabelProducto()->setText(
        QStringLiteral("Tolvane-Mercalo Comercio Electrónico 2.0.1.0 y mucho más texto"));
    form.fitProductText();
    font = form.LabelProducto()->font();
    // When one line is not enough the text wraps, while the font stays at or above its lower limit
    // and the label keeps its width.
    EXPECT_TRUE(form.LabelProducto()->wordWrap());
    EXPECT_GE(font.pixelSize(), TForm1::kSmallestPixels);
    EXPECT_LE(form.LabelProducto()->geometry().bottom(), TForm1::kHeight - 3);
    EXPECT_EQ(form.LabelProducto()->width(), 185);
}
