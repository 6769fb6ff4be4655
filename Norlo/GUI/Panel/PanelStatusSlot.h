#pragma once
// The place under the panel body for the control-status band: the band is there while fan control is
// unavailable, and the slot's height eases between 0 and the band's height over 0.2 s as it comes and
// goes, so the card grows and shrinks with it.

#include <QPainterPath>
#include <QWidget>

namespace norlo {

class ControlStatusBand;
class EasedAnimation;
class SheetModel;
struct Theme;

class PanelStatusSlot : public QWidget {
    Q_OBJECT
public:
    static constexpr double seconds = 0.2;

    PanelStatusSlot(SheetModel& model, const Theme& theme, int width, QWidget* parent = nullptr);

    ControlStatusBand* band() const { return band_; }
    // Whether the model's availability asks for the band (the slot may still be easing).
    bool wanted() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    EasedAnimation& motion() const { return *motion_; }
    // The outline of the card the slot sits in, in the parent's coordinates: the band is cut to it, so a
    // full-width band at the card's bottom keeps the rounded corners and the card's own border.
    void setClipShape(const QPainterPath& inParent);

signals:
    void heightChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void availabilityChanged(bool animated);
    void apply(double fraction);
    int bandHeight() const;
    void updateMask();

    SheetModel& model_;
    ControlStatusBand* band_;
    EasedAnimation* motion_;
    QPainterPath clip_;
};

} // namespace norlo
