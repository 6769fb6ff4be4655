/*
 * Answers questions about the attached screens from plain value descriptions. The lookups by
 * point, number and notch are written once over the virtual screens(), so the Qt-backed source and
 * the fixed one share them and differ only in where the list, the primary screen and the pointer
 * come from. Each lookup fetches the list afresh and returns a copy, which does not follow later
 * screen changes. The first match wins, so list order matters.
 */
#include "Norlo/GUI/Kit/ScreenInfo.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace norlo {

std::optional<qreal> ScreenDescription::notchWidth() const {
    if (!hasNotch() || !auxiliaryTopLeftArea || !auxiliaryTopRightArea) {
        return std::nullopt;
    }
    // For the laptop built below this gives 1512 − 656 − 656 = 200.
    return frame.width() - auxiliaryTopLeftArea->width() - auxiliaryTopRightArea->width();
}

QRectF ScreenDescription::safeFrame() const {
    return frame.adjusted(0, safeAreaTop, 0, 0);
}

std::optional<ScreenDescription> ScreenInfo::screenAt(QPointF point) const {
    for (const ScreenDescription& screen : screens()) {
        // QRectF::contains counts the edges as inside, so a point at x = 1512 between the two fake
        // screens lies in both, and the earlier one is returned.
        if (screen.frame.contains(point)) {
            return screen;
        }
    }
    return std::nullopt;
}

std::optional<ScreenDescription> ScreenInfo::screenWith(std::optional<std::uint32_t> displayID) const {
    // Two absent identifiers compare equal, so without this check an absent argument would match
    // the first screen that has no number.
    if (!displayID) {
        return std::nullopt;
    }
    for (const ScreenDescription& screen : screens()) {
        if (screen.displayID == displayID) {
            return screen;
        }
    }
    return std::nullopt;
}

std::optional<ScreenDescription> ScreenInfo::notchScreen() const {
    for (const ScreenDescription& screen : screens()) {
        if (screen.hasNotch()) {
            return screen;
        }
    }
    return std::nullopt;
}

namespace {

// The housing fields keep their defaults, so hasNotch() is false for each screen built here.
ScreenDescription describe(const QScreen* screen, std::uint32_t number) {
    ScreenDescription d;
    d.displayID = number;
    d.name = screen->name();
    d.frame = screen->geometry();
    d.visibleFrame = screen->availableGeometry();
    d.devicePixelRatio = screen->devicePixelRatio();
    return d;
}

// Qt has no display number; the position in Qt's list, counted from 1, plays its part.
std::vector<ScreenDescription> describeAll() {
    std::vector<ScreenDescription> all;
    const QScreen* primaryScreen = QGuiApplication::primaryScreen();
    const QList<QScreen*> list = QGuiApplication::screens();
    for (qsizetype i = 0; i < list.size(); ++i) {
        // The number comes from Qt's order, before the primary is moved to the front: with the
        // primary second in Qt's list, the result starts with 2, then 1.
        ScreenDescription d = describe(list[i], std::uint32_t(i + 1));
        if (list[i] == primaryScreen) {
            all.insert(all.begin(), d);
        } else {
            all.push_back(d);
        }
    }
    return all;
}

} // namespace

std::vector<ScreenDescription> QtScreenInfo::screens() const {
    return describeAll();
}

std::optional<ScreenDescription> QtScreenInfo::primary() const {
    std::vector<ScreenDescription> all = describeAll();
    if (all.empty()) {
        return std::nullopt;
    }
    return all.front();
}

QPointF QtScreenInfo::cursorPosition() const {
    return QCursor::pos();
}

FakeScreenInfo::FakeScreenInfo(std::vector<ScreenDescription> screens) : screens_(std::move(screens)) {
    // The pointer starts at the centre of the first screen, (756, 491) for the laptop;
    // setScreens() later leaves it where it is.
    if (!screens_.empty()) {
        cursor_ = screens_.front().frame.center();
    }
}

std::optional<ScreenDescription> FakeScreenInfo::primary() const {
    if (screens_.empty()) {
        return std::nullopt;
    }
    return screens_.front();
}

ScreenDescription FakeScreenInfo::notchedLaptop() {
    ScreenDescription d;
    d.displayID = 1;
    d.name = QStringLiteral("Built-in Retina Display");
    d.frame = QRectF(0, 0, 1512, 982);
    d.visibleFrame = QRectF(0, 37, 1512, 982 - 37);
    d.devicePixelRatio = 2;
    d.safeAreaTop = 32;
    d.auxiliaryTopLeftArea = QRectF(0, 0, 656, 32);
    d.auxiliaryTopRightArea = QRectF(856, 0, 656, 32);
    return d;
}

ScreenDescription FakeScreenInfo::externalDisplay(qreal originX) {
    ScreenDescription d;
    d.displayID = 2;
    d.name = QStringLiteral("External Display");
    d.frame = QRectF(originX, 0, 2560, 1440);
    d.visibleFrame = QRectF(originX, 25, 2560, 1440 - 25);
    d.devicePixelRatio = 1;
    return d;
}

} // namespace norlo
