#pragma once
// The three-segment control that chooses the global fan mode. It only writes the model's `mode`; what
// the new mode does to the fans is its host's business.

#include <array>

#include <QWidget>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/GUI/Kit/AccessibleButtons.h"

namespace norlo {

class ChoiceKeys;
class EasedAnimation;
class SegmentButton;
struct Theme;

// One Tab stop, the chosen mode; the arrows pick another.
class ModePicker : public QWidget, public AccessibleChoiceGroup {
    Q_OBJECT
public:
    static constexpr double slideSeconds = 0.2;

    ModePicker(SheetModel& model, const Theme& theme, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    SegmentButton* segment(int index) const { return buttons_.at(static_cast<std::size_t>(index)); }
    // Where the highlight is drawn now (it glides to the chosen segment).
    double highlightIndex() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();
    void placeButtons();

    SheetModel& model_;
    const Theme& theme_;
    std::array<SegmentButton*, 3> buttons_{};
    EasedAnimation* slide_ = nullptr;
    ChoiceKeys* keys_ = nullptr;
};

} // namespace norlo
