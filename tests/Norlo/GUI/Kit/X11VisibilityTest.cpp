// What the X server's events say of a window's visibility, and that off X11 a window never counts as covered.
#include "Norlo/GUI/Kit/X11Visibility.h"

#include <optional>

#include <QWidget>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace norlo {
namespace {

TEST(X11VisibilityTest, OnlyTheWindowsOwnVisibilityEventsCount) {
    constexpr std::uint32_t ours = 0x2400007;
    // The defaults build an event from the server about a window that is covered or not; a case
    // changes only the field it is about.
    auto visibility = [](std::uint32_t window, std::uint8_t state, bool sent = false) {
        xcb_visibility_notify_event_t e{};
        // The top bit of an X event's response type marks one sent by a client through SendEvent.
        // The type must still be recognised with it set, since that case expects the same answer
        // as the server's own event.
        e.response_type = XCB_VISIBILITY_NOTIFY | (sent ? 0x80 : 0);
        e.window = window;
        e.state = state;
        return e;
    };
    struct Case {
        const char* what;
        xcb_visibility_notify_event_t event;
        // Empty means the event says nothing about our window, which is different from false: that
        // one reports it at least partly in view.
        std::optional<bool> covered;
    };
    const Case cases[] = {
        {"wholly covered", visibility(ours, XCB_VISIBILITY_FULLY_OBSCURED), true},
        {"partly covered still shows", visibility(ours, XCB_VISIBILITY_PARTIALLY_OBSCURED), false},
        {"uncovered", visibility(ours, XCB_VISIBILITY_UNOBSCURED), false},
        {"sent by another client", visibility(ours, XCB_VISIBILITY_FULLY_OBSCURED, true), true},
        {"another window", visibility(ours + 1, XCB_VISIBILITY_FULLY_OBSCURED), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(X11Visibility::coveredBy(&c.event, ours), c.covered) << c.what;
    }
    // It carries our window's id, so the type alone has to rule it out.
    xcb_expose_event_t expose{};
    expose.response_type = XCB_EXPOSE;
    expose.window = ours;
    EXPECT_EQ(X11Visibility::coveredBy(&expose, ours), std::nullopt) << "not a visibility event";
    EXPECT_EQ(X11Visibility::coveredBy(nullptr, ours), std::nullopt);
}

TEST(X11VisibilityTest, WithoutX11AWindowIsNeverCovered) {
    QWidget window;
    // Showing creates the native window; before that windowHandle() would be null.
    window.show();
    X11Visibility visibility(window.windowHandle(), nullptr);
    EXPECT_FALSE(visibility.isFullyObscured());
    // Type, window id and state all match what coveredBy() reads as covered, so being off X11 is
    // the only reason left to ignore it.
    auto e = xcb_visibility_notify_event_t{};
    e.response_type = XCB_VISIBILITY_NOTIFY;
    e.window = static_cast<std::uint32_t>(window.winId());
    e.state = XCB_VISIBILITY_FULLY_OBSCURED;
    visibility.nativeEventFilter("xcb_generic_event_t", &e, nullptr);
    EXPECT_FALSE(visibility.isFullyObscured()) << "it follows no window off X11";
}

} // namespace
} // namespace norlo
