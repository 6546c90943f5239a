#pragma once
// TForm1 (unit SplashScr): the Launcher's splash, a small borderless window shown for
// about five seconds while the product loads.
//
// 400 x 77 client pixels, on top of other windows, centred on the screen, cut to a
// rectangle with bevelled corners (the window region of kRegion, filled in alternate
// mode). The picture (Image1) is painted by the program: a gradient from the suite's
// blue. Label1 says "Espere un momento cargando..."; LabelProducto shows the product
// text in place of its default caption "Tolvane"; a text too long for the label's
// width is shown in a smaller font, or on two lines, rather than cut off. A timer ticks every
// second and closes the window on its fifth tick.

#include <QDialog>
#include <QPoint>
#include <array>

class QLabel;
class QTimer;

namespace sa::launcher {

class TForm1 : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 77;
    static constexpr int kTicks = 5;
    // The window region, client pixels.
    static const std::array<QPoint, 25> kRegion;

    explicit TForm1(QWidget* parent = nullptr);

    QLabel* Label1() const { return m_label1; }
    QLabel* LabelProducto() const { return m_labelProducto; }
    QLabel* Image1() const { return m_image1; }
    QTimer* Timer1() const { return m_timer1; }
    int ticks() const { return m_ticks; }

    // One tick: the fifth closes the window.
    void Timer1Timer();
    // Makes the product text fit its label's width: a smaller font, down to
    // kSmallestPixels, else two lines; nothing of the text is cut off.
    void fitProductText();

    static constexpr int kSmallestPixels = 9;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* m_image1;
    QLabel* m_label1;
    QLabel* m_labelProducto;
    QTimer* m_timer1;
    int m_ticks = 0;
};

// The splash picture: 400 x 77.
QPixmap splashPicture();

}  // namespace sa::launcher
