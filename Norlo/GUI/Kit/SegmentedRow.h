#pragma once
// A row of text segments on a rounded well, with a pill that travels to the chosen one. The row only
// draws the index it is given and reports taps; its caller stores the choice and hands the new index
// back, which moves the pill (springing, unless motion is reduced).
//
// For the keyboard the row is one Tab stop, the chosen segment (the first while none is chosen); Left,
// Right, Home and End choose the segment they reach, and the focus follows the choice. A screen reader
// hears the row as a group of choices under its accessible name, the chosen one checked.

#include <functional>
#include <optional>
#include <vector>

#include <QAbstractButton>
#include <QRectF>
#include <QStringList>
#include <QWidget>

#include "Norlo/GUI/Kit/AccessibleButtons.h"

namespace norlo {

struct Theme;
class ChoiceKeys;
class SpringAnimation;

// Where every part of a segmented row goes, from its labels' sizes.
struct SegmentedLayout {
    static constexpr double spacing = 3;
    static constexpr double inset = 3;
    static constexpr double wellRadius = 9;
    static constexpr double pillRadius = 7;
    static constexpr double labelPadX = 12;
    static constexpr double labelPadY = 6;
    static constexpr double fontSize = 12;

    // Segment rectangles in the row's coordinates: each max(minWidth, text width) + 24 wide and the text
    // height + 12 tall, 3 apart, inside a 3-point inset.
    static std::vector<QRectF> segmentRects(const std::vector<double>& textWidths, double textHeight,
                                            double minWidth);
    // The whole row, inset included; an empty row is the inset alone.
    static QSizeF size(const std::vector<double>& textWidths, double textHeight, double minWidth);
    // The pill sits on the selected segment; nothing for an index outside the options.
    static std::optional<QRectF> pillRect(const std::vector<QRectF>& segments, int selectedIndex);
};

class SegmentedRow : public QWidget, public AccessibleChoiceGroup {
    Q_OBJECT
public:
    // The spring that moves the pill.
    static constexpr double springResponse = 0.5;
    static constexpr double springDamping = 0.85;

    SegmentedRow(QStringList options, double minWidth, int selectedIndex, std::function<void(int)> select,
                 QWidget* parent = nullptr);
    ~SegmentedRow() override;

    const QStringList& options() const { return options_; }
    int selectedIndex() const { return selected_; }
    // A new index from the caller; the pill travels to it.
    void setSelectedIndex(int index);
    void setTheme(const Theme& theme);

    // Geometry in widget coordinates, for painting, hit testing and tests.
    const std::vector<QRectF>& segmentRects() const { return rects_; }
    // The pill where it is drawn now (mid-flight while the spring runs).
    std::optional<QRectF> shownPillRect() const;
    QAbstractButton* segmentButton(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void relayout();
    void restyleButtons();

    QStringList options_;
    double minWidth_;
    int selected_;
    std::function<void(int)> select_;
    const Theme* theme_;
    std::vector<QRectF> rects_;
    QSizeF size_;
    std::vector<QAbstractButton*> buttons_;
    ChoiceKeys* keys_ = nullptr;
    std::optional<QRectF> pillFrom_;
    SpringAnimation* pillSpring_ = nullptr;
};

} // namespace norlo
