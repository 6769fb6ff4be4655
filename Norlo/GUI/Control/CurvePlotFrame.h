#pragma once
// A curve plot on its rounded well: the plot fitted to an aspect ratio inside the padding, reaching a
// little into it so that dots and labels at the edges are not cut off.

#include <QRectF>
#include <QWidget>

namespace norlo {

struct Theme;

class CurvePlotFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr double overflow = 10;
    static constexpr double radius = 12;

    // aspect: width over height of the plot.
    CurvePlotFrame(QWidget* plot, const Theme& theme, double padding, double aspect, QWidget* parent);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override { return {640, heightForWidth(640)}; }
    QSize minimumSizeHint() const override { return {200, heightForWidth(200)}; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* plot_;
    const Theme& theme_;
    double padding_;
    double aspect_;
    // The plot's fitted rectangle and its padding: what the well fills.
    QRectF well_;
};

} // namespace norlo
