#pragma once
// A small borderless button that shows one symbol (the chart card's pencil, the editor's close cross).

#include <string>

#include <QAbstractButton>
#include <QColor>

namespace norlo {

class GlyphButton : public QAbstractButton {
    Q_OBJECT
public:
    // symbol: a symbol name; glyphSize: the symbol's box; side: the button's square; label: its
    // accessible name and tooltip.
    GlyphButton(std::string symbol, double glyphSize, int side, const QString& label,
                QWidget* parent = nullptr);

    void setInk(const QColor& ink);
    // The keyboard's ring (the accent of the theme it sits on); the ink until one is given.
    void setRing(const QColor& ring);
    // Opacity of the whole button (it fades in with the pointer over its card).
    void setOpacity(double opacity);
    double opacity() const { return opacity_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbol_;
    double glyphSize_;
    int side_;
    QColor ink_;
    QColor ring_;
    double opacity_ = 1;
};

} // namespace norlo
