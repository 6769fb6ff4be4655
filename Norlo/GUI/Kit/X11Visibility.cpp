/*
 * Follows X visibility events for one window and keeps the latest answer as a flag. The
 * constructor adds the event to the window's mask on Qt's own connection and installs the object
 * as a native event filter; nativeEventFilter then lets coveredBy read each event and emits
 * changed() only when the answer flips. An id_ of 0 means nothing was installed, so the filter and
 * the destructor do nothing.
 */
#include "Norlo/GUI/Kit/X11Visibility.h"

#include <cstdlib>
#include <memory>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

namespace norlo {

namespace {

xcb_connection_t* connection() {
    auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return app ? app->connection() : nullptr;
}

} // namespace

X11Visibility::X11Visibility(QWindow* window, QObject* parent) : QObject(parent) {
    xcb_connection_t* c = connection();
    if (c == nullptr || window == nullptr || window->handle() == nullptr) {
        return;
    }
    id_ = static_cast<std::uint32_t>(window->winId());
    // The event mask is per client and window, and Qt set its own: visibility changes are added to it.
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id_), nullptr), &std::free);
    // Without a reply the current mask is unknown, and writing a new one would drop the events Qt
    // asked for.
    if (!attributes) {
        id_ = 0;
        return;
    }
    const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
    xcb_change_window_attributes(c, id_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11Visibility::~X11Visibility() {
    if (id_ != 0 && QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
}

std::optional<bool> X11Visibility::coveredBy(const void* xcbEvent, std::uint32_t id) {
    const auto* event = static_cast<const xcb_generic_event_t*>(xcbEvent);
    // Bit 0x80 marks an event sent with SendEvent, so it is masked off before the type is
    // compared.
    if (event == nullptr || (event->response_type & ~0x80) != XCB_VISIBILITY_NOTIFY) {
        return std::nullopt;
    }
    const auto* visibility = static_cast<const xcb_visibility_notify_event_t*>(xcbEvent);
    if (visibility->window != id) {
        return std::nullopt;
    }
    // A partly covered window gives false: some of it can still be seen.
    return visibility->state == XCB_VISIBILITY_FULLY_OBSCURED;
}

bool X11Visibility::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) {
    if (id_ == 0 || eventType != "xcb_generic_event_t") {
        return false;
    }
    if (const auto covered = coveredBy(message, id_); covered && *covered != obscured_) {
        obscured_ = *covered;
        emit changed();
    }
    return false; // Qt and other filters see it too
}

} // namespace norlo
