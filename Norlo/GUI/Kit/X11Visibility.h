#pragma once
// Whether the X server counts a window as wholly covered by other windows. Qt 6.4 reports a window as
// exposed until it is unmapped, even when other windows cover every pixel of it, so a view that animates
// would go on drawing frames nobody sees. The X server says so itself (VisibilityNotify) to a client that
// asks: this asks for the window's visibility events and follows them. Without X11 (Wayland, the offscreen
// platform of the tests) it does nothing and a window never counts as covered.

#include <cstdint>
#include <optional>

#include <QAbstractNativeEventFilter>
#include <QObject>

class QWindow;

namespace norlo {

class X11Visibility final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // Follows `window`, which must have its native window (it has once it was exposed).
    X11Visibility(QWindow* window, QObject* parent);
    ~X11Visibility() override;
    X11Visibility(const X11Visibility&) = delete;
    X11Visibility& operator=(const X11Visibility&) = delete;

    bool isFullyObscured() const { return obscured_; }

    // What an X event says of the window `id`: whether it is now wholly covered, or nothing when the event
    // is not a visibility event of that window.
    static std::optional<bool> coveredBy(const void* xcbEvent, std::uint32_t id);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void changed();

private:
    std::uint32_t id_ = 0; // the X window; 0 when not on X11
    bool obscured_ = false;
};

} // namespace norlo
