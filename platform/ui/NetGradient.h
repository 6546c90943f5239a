#pragma once
// TNetGradient: a band filled with a horizontal colour gradient, with a caption.
//
// The width is split into NumberOfColors vertical bands: band i (from 0) spans from
// i * width / N to (i + 1) * width / N (multiplied, then divided, rounded to the
// nearest), and has, for each of red, green and blue, the begin value plus
// i * (end value - begin value) / (N - 1) (integer division); with N below 2 every
// band has the begin colour. fdRightToLeft swaps the two colours. The caption is
// written over the bands with the band's font at (TextLeft, TextTop), on a transparent
// background. Every setter repaints. Default size 400 x 25.

#include <QColor>
#include <QWidget>
#include <vector>

namespace sa::ui {

struct GradientBand {
    int left = 0;   // first pixel column
    int right = 0;  // one past the last
    QColor color;
};

class TNetGradient : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor BeginColor READ BeginColor WRITE setBeginColor)
    Q_PROPERTY(QColor EndColor READ EndColor WRITE setEndColor)
    Q_PROPERTY(TFillDirection FillDirection READ FillDirection WRITE setFillDirection)
    Q_PROPERTY(int NumberOfColors READ NumberOfColors WRITE setNumberOfColors)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(int TextTop READ TextTop WRITE setTextTop)
    Q_PROPERTY(int TextLeft READ TextLeft WRITE setTextLeft)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE setAutoSize)
public:
    enum TFillDirection { fdLeftToRight, fdRightToLeft };
    Q_ENUM(TFillDirection)

    explicit TNetGradient(QWidget* parent = nullptr);

    QColor BeginColor() const { return m_begin; }
    QColor EndColor() const { return m_end; }
    TFillDirection FillDirection() const { return m_direction; }
    int NumberOfColors() const { return m_colors; }
    QString Caption() const { return m_caption; }
    int TextTop() const { return m_textTop; }
    int TextLeft() const { return m_textLeft; }
    bool AutoSize() const { return m_autoSize; }

    void setBeginColor(const QColor& color);
    void setEndColor(const QColor& color);
    void setFillDirection(TFillDirection direction);
    // A byte: 0 to 255.
    void setNumberOfColors(int count);
    void setCaption(const QString& caption);
    void setTextTop(int top);
    void setTextLeft(int left);
    // Kept for the forms that set it; it does not change the painting.
    void setAutoSize(bool autoSize);

    QSize sizeHint() const override { return {400, 25}; }

    // The bands that fill a width.
    static std::vector<GradientBand> bands(int width, const QColor& begin, const QColor& end,
                                           int count, TFillDirection direction);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QColor m_begin;
    QColor m_end;
    TFillDirection m_direction = fdLeftToRight;
    int m_colors = 255;
    QString m_caption = QStringLiteral("TNetGradient");
    int m_textTop = 5;
    int m_textLeft = 12;
    bool m_autoSize = false;
};

}  // namespace sa::ui
