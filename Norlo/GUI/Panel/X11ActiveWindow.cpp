/*
 * Asks the X server, over Qt's own connection, which window is active, where it lies and whether
 * it is full screen, and turns property changes on the root window into a callback. Each public
 * call first fetches the connection and gives up when there is none. A reading is put together
 * from several separate round trips, so the window may vanish halfway through. The callback
 * carries no data: a listener has to read again to learn what changed.
 */
#include "Norlo/GUI/Panel/X11ActiveWindow.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QObject>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

namespace norlo {

namespace {

// Null before the application object exists or when Qt runs on another platform than X11. The
// connection belongs to Qt, so it must not be closed here.
xcb_connection_t* connection() {
    auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return app ? app->connection() : nullptr;
}

// xcb hands out replies allocated with malloc that the caller must release with free, not delete.
// A null reply, which is how a failed request shows, is held just as well.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T> Reply<T> reply(T* r) {
    return Reply<T>(r, &std::free);
}

// The 1 asks for the atom only if it exists already. None therefore means either that no client
// has used the name yet or that the request failed.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto r =
        reply(xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(std::strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t rootOf(xcb_connection_t* c) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    return it.rem > 0 ? it.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

// Filters Qt's native events for as long as it lives. Being a child of the owner, it goes with the
// owner, and its destructor takes the filter out before the callback dies.
class RootChanges final : public QObject, public QAbstractNativeEventFilter {
public:
    RootChanges(QObject* owner, std::function<void()> changed, xcb_window_t root, xcb_atom_t active,
                xcb_atom_t desktop)
        : QObject(owner), changed_(std::move(changed)), root_(root), active_(active), desktop_(desktop) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~RootChanges() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") {
            return false;
        }
        auto* ev = static_cast<xcb_generic_event_t*>(message);
        // The top bit marks an event another client sent by hand. With it masked off, 156 and 28
        // both read as a property notify.
        if ((ev->response_type & ~0x80) == XCB_PROPERTY_NOTIFY) {
            auto* pn = reinterpret_cast<xcb_property_notify_event_t*>(ev);
            if (pn->window == root_ && (pn->atom == active_ || pn->atom == desktop_) && changed_) {
                changed_();
            }
        }
        return false; // others may want it too
    }

private:
    std::function<void()> changed_;
    xcb_window_t root_;
    xcb_atom_t active_;
    xcb_atom_t desktop_;
};

} // namespace

std::optional<WindowReading> X11ActiveWindow::read() {
    xcb_connection_t* c = connection();
    if (!c) {
        return std::nullopt;
    }
    const xcb_window_t root = rootOf(c);
    const xcb_atom_t activeAtom = atom(c, "_NET_ACTIVE_WINDOW");
    if (root == XCB_WINDOW_NONE || activeAtom == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    auto active = reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, activeAtom, XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (!active || active->type == XCB_ATOM_NONE) {
        return std::nullopt; // no window manager publishes the focus
    }
    // From here on the question has an answer: a reading without an active window says that
    // nothing has the focus, while nullopt says that it cannot be told.
    WindowReading reading;
    if (xcb_get_property_value_length(active.get()) < int(sizeof(xcb_window_t))) {
        return reading;
    }
    const xcb_window_t window = *static_cast<xcb_window_t*>(xcb_get_property_value(active.get()));
    if (window == XCB_WINDOW_NONE) {
        return reading;
    }
    ActiveWindowFacts facts;
    facts.id = window;
    const xcb_atom_t stateAtom = atom(c, "_NET_WM_STATE");
    const xcb_atom_t fullscreenAtom = atom(c, "_NET_WM_STATE_FULLSCREEN");
    // The length is counted in 32-bit units, so at most 32 states are fetched. The reply's length
    // is in bytes: 12 bytes make 3 atoms.
    auto state = reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, stateAtom, XCB_ATOM_ATOM, 0, 32), nullptr));
    if (state) {
        const int n = xcb_get_property_value_length(state.get()) / int(sizeof(xcb_atom_t));
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(state.get()));
        for (int i = 0; i < n; ++i) {
            facts.fullscreen = facts.fullscreen || atoms[i] == fullscreenAtom;
        }
    }
    // The geometry's own position is relative to the parent, often a frame the window manager put
    // around the window. Only the size is taken from it; the position comes from translating the
    // window's corner (0, 0) to the root.
    auto geometry = reply(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    auto origin =
        reply(xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr));
    if (!geometry || !origin) {
        return std::nullopt; // the window went away between the reads
    }
    facts.geometry = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    reading.active = facts;
    return reading;
}

QObject* X11ActiveWindow::watchChanges(QObject* owner, std::function<void()> changed) {
    xcb_connection_t* c = connection();
    if (!c) {
        return nullptr;
    }
    const xcb_window_t root = rootOf(c);
    // Add property changes to whatever this client already listens to on the root window.
    auto attributes = reply(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root), nullptr));
    // Setting the mask replaces this client's whole mask on the root window, and Qt shares the
    // connection. Writing the new bit alone would cut off events Qt has asked for.
    const uint32_t mask = (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    return new RootChanges(owner, std::move(changed), root, atom(c, "_NET_ACTIVE_WINDOW"),
                           atom(c, "_NET_CURRENT_DESKTOP"));
}

void X11ActiveWindow::stickToAllDesktops(unsigned long windowId) {
    xcb_connection_t* c = connection();
    if (!c || windowId == 0) {
        return;
    }
    const auto window = xcb_window_t(windowId);
    // All bits set is the EWMH value for every desktop, in place of a desktop's index.
    const uint32_t all = 0xFFFFFFFF;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32,
                        1, &all);
    const xcb_atom_t sticky = atom(c, "_NET_WM_STATE_STICKY");
    // Appended, so that states the window already has stay; the desktop above is a single value
    // and is replaced.
    xcb_change_property(c, XCB_PROP_MODE_APPEND, window, atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1,
                        &sticky);
    xcb_flush(c);
}

} // namespace norlo
