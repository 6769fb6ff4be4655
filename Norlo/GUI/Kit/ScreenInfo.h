#pragma once
// What views and the panel need to know of the screens: frames, the area free of panels and docks, and the
// camera-housing (notch) facts. Coordinates are global logical pixels, origin top left, y downwards.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <QPointF>
#include <QRectF>
#include <QString>

namespace norlo {

struct ScreenDescription {
    // A stable number for the display, absent when the platform gives none (compared as optional: two
    // absent identifiers are equal).
    std::optional<std::uint32_t> displayID;
    QString name;
    QRectF frame;
    // The frame less the desktop's panels and docks.
    QRectF visibleFrame;
    qreal devicePixelRatio = 1;
    // The height of the camera housing at the top edge; 0 on a screen without one.
    qreal safeAreaTop = 0;
    // The menu-bar areas left and right of the housing, when the screen reports them.
    std::optional<QRectF> auxiliaryTopLeftArea;
    std::optional<QRectF> auxiliaryTopRightArea;

    bool hasNotch() const { return safeAreaTop > 0; }
    // The width of the housing: the frame less both auxiliary areas; absent without a notch or without
    // both areas.
    std::optional<qreal> notchWidth() const;
    // The frame less the housing strip at the top.
    QRectF safeFrame() const;

    bool operator==(const ScreenDescription&) const = default;
};

class ScreenInfo {
public:
    virtual ~ScreenInfo() = default;
    // Every screen, the primary one first.
    virtual std::vector<ScreenDescription> screens() const = 0;
    // The screen with keyboard focus (the primary one here); absent with no screen.
    virtual std::optional<ScreenDescription> primary() const = 0;
    // The pointer's position in global coordinates.
    virtual QPointF cursorPosition() const = 0;

    // The first screen whose frame contains the point.
    std::optional<ScreenDescription> screenAt(QPointF point) const;
    // The first screen whose identifier equals the given one; absent for an absent identifier.
    std::optional<ScreenDescription> screenWith(std::optional<std::uint32_t> displayID) const;
    // The first screen with a camera housing.
    std::optional<ScreenDescription> notchScreen() const;
};

// The screens as Qt reports them. No Linux screen reports a camera housing.
class QtScreenInfo : public ScreenInfo {
public:
    std::vector<ScreenDescription> screens() const override;
    std::optional<ScreenDescription> primary() const override;
    QPointF cursorPosition() const override;
};

// A fixed set of screens for tests and snapshots.
class FakeScreenInfo : public ScreenInfo {
public:
    explicit FakeScreenInfo(std::vector<ScreenDescription> screens = {notchedLaptop()});

    std::vector<ScreenDescription> screens() const override { return screens_; }
    std::optional<ScreenDescription> primary() const override;
    QPointF cursorPosition() const override { return cursor_; }

    void setScreens(std::vector<ScreenDescription> screens) { screens_ = std::move(screens); }
    void setCursorPosition(QPointF position) { cursor_ = position; }

    // A 1512 × 982 laptop screen with a 32-point housing 200 wide in the middle of its top edge and a
    // 37-point menu bar (display 1).
    static ScreenDescription notchedLaptop();
    // A 2560 × 1440 external screen without a housing, to the right of the laptop (display 2).
    static ScreenDescription externalDisplay(qreal originX = 1512);

private:
    std::vector<ScreenDescription> screens_;
    QPointF cursor_;
};

} // namespace norlo
