#pragma once
// The framed area of the overview card: the drawing fitted to its layout's aspect ratio on the chassis
// colour, with rounded corners and a faint edge, cross-fading when the drawing is replaced.

#include <QPixmap>
#include <QWidget>

namespace norlo {

class SpringAnimation;
struct Theme;

class XraySchematicFrame : public QWidget {
    Q_OBJECT
public:
    explicit XraySchematicFrame(QWidget* parent = nullptr);

    // The drawing fills the fitted rectangle; the frame owns it.
    void setContent(QWidget* content, double aspectRatio, bool crossFade);
    QWidget* content() const { return content_; }
    void setColours(const QColor& chassis, const QColor& card, const QColor& edge);
    // The largest rectangle of the aspect ratio centred in the frame.
    static QRectF fitted(const QRectF& area, double aspectRatio);
    QRectF fittedRect() const { return fitted(QRectF(rect()), aspect_); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    static constexpr double corner = 12;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend class XrayFrameCorners;
    void place();

    QWidget* content_ = nullptr;
    QWidget* corners_ = nullptr;
    double aspect_ = 1;
    QColor chassis_;
    QColor card_;
    QColor edge_;
    QPixmap leaving_;
    SpringAnimation* fade_ = nullptr;
};

} // namespace norlo
