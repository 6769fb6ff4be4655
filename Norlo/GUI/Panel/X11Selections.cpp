/*
 * Tells whether a selection that stands for a desktop service has an owner, and reports when that
 * changes. The kind and the screen number make the selection's name, the name gives an atom, and
 * the atom is what the server is asked about. Watching subscribes through XFixes and installs an
 * event filter that asks the same ownership question at each change. It does not report the state
 * at the start, so a caller who needs that asks for it separately.
 */
#include "Norlo/GUI/Panel/X11Selections.h"

#include <cstdlib>
#include <memory>
#include <string>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QObject>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace norlo {

namespace {

xcb_connection_t* x11Connection() {
    auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return app ? app->connection() : nullptr;
}

// The screen the display name points at ("host:display.screen"); the first one when it names none.
int screenNumber() {
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype colon = display.lastIndexOf(':');
    // Searching from the colon on passes over dots in the host name: "my.host:0.1" gives 1, while
    // ":0" has no dot after the colon and gives 0.
    const qsizetype dot = display.indexOf('.', colon < 0 ? 0 : colon);
    if (colon < 0 || dot < 0) {
        return 0;
    }
    bool ok = false;
    const int n = display.mid(dot + 1).toInt(&ok);
    return ok && n >= 0 ? n : 0;
}

// Steps to the numbered screen. With two screens, number 1 takes one step and finds the second;
// number 2 runs off the end and gives none, which makes watching give up.
xcb_window_t screenRoot(xcb_connection_t* c) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = screenNumber(); i > 0 && it.rem > 0; --i) {
        xcb_screen_next(&it);
    }
    return it.rem > 0 ? it.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

xcb_atom_t selectionAtom(xcb_connection_t* c, X11Selections::Kind kind) {
    const char* prefix = kind == X11Selections::Kind::compositor   ? "_NET_WM_CM_S"
                         : kind == X11Selections::Kind::xembedTray ? "_NET_SYSTEM_TRAY_S"
                                                                   : "WM_S";
    const std::string name = std::string(prefix) + std::to_string(screenNumber());
    // The 0 lets the server create the atom when it is new. So a selection nobody has owned yet
    // can still be watched for its first owner.
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.c_str()), nullptr),
        &std::free);
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// A failed request counts as no owner.
bool selectionOwned(xcb_connection_t* c, xcb_atom_t selection) {
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr), &std::free);
    return owner && owner->owner != XCB_WINDOW_NONE;
}

// Lives as a child of the owner and filters native events until it is destroyed. The callback gets
// the state at the time of asking, not at the time of the event, so quick changes in a row can
// report the same answer twice.
class OwnerChanges final : public QObject, public QAbstractNativeEventFilter {
public:
    OwnerChanges(QObject* owner, xcb_connection_t* c, xcb_atom_t selection, uint8_t notifyType,
                 std::function<void(bool)> changed)
        : QObject(owner), c_(c), selection_(selection), notifyType_(notifyType),
          changed_(std::move(changed)) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~OwnerChanges() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") {
            return false;
        }
        auto* ev = static_cast<xcb_generic_event_t*>(message);
        // Extension events have no fixed number: the server assigns the base at run time, so the
        // type to compare with is passed in. The masked bit only marks events sent by another
        // client.
        if ((ev->response_type & ~0x80) != notifyType_) {
            return false;
        }
        auto* notify = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(ev);
        if (notify->selection == selection_ && changed_) {
            // The event's owner is none when the old owner went; ask, so every kind of change reads alike.
            changed_(selectionOwned(c_, selection_));
        }
        return false; // Qt follows some of these selections itself
    }

private:
    xcb_connection_t* c_;
    xcb_atom_t selection_;
    uint8_t notifyType_;
    std::function<void(bool)> changed_;
};

} // namespace

std::optional<bool> X11Selections::owned(Kind kind) {
    xcb_connection_t* c = x11Connection();
    if (!c) {
        return std::nullopt;
    }
    const xcb_atom_t selection = selectionAtom(c, kind);
    // On X11 the answer is always true or false; an atom that could not be had reads as not owned.
    return selection != XCB_ATOM_NONE && selectionOwned(c, selection);
}

QObject* X11Selections::watch(QObject* owner, Kind kind, std::function<void(bool)> changed) {
    xcb_connection_t* c = x11Connection();
    if (!c) {
        return nullptr;
    }
    // This reply belongs to xcb's cache for the connection and must not be freed, unlike the
    // others here.
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    const xcb_window_t root = screenRoot(c);
    const xcb_atom_t selection = selectionAtom(c, kind);
    if (!xfixes || !xfixes->present || root == XCB_WINDOW_NONE || selection == XCB_ATOM_NONE) {
        return nullptr;
    }
    // Qt has agreed a version of the extension on this connection already; the client's own agreement is
    // asked again all the same, as the protocol wants before the first request.
    std::free(xcb_xfixes_query_version_reply(
        c, xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION), nullptr));
    // The last two events matter when an owner exits or crashes without giving the selection up;
    // the first alone tells of a new owner being set.
    xcb_xfixes_select_selection_input(c, root, selection,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    // The subscription has no reply to wait for, so it could sit in the output buffer until
    // something else is sent.
    xcb_flush(c);
    return new OwnerChanges(owner, c, selection, uint8_t(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY),
                            std::move(changed));
}

} // namespace norlo
