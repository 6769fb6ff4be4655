#include "Norlo/GUI/Kit/X11FrameWindow.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shape.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include "Norlo/GUI/Kit/WholeSight.h"

namespace norlo {

namespace {

xcb_connection_t* frameConnection() {
    auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return app ? app->connection() : nullptr;
}

// Whether pixels of `depth` go to the server as 32-bit words in the host's order, as Qt's RGB32 holds them.
bool takesRgb32(xcb_connection_t* c, std::uint8_t depth) {
    if (depth != 24 && depth != 32) {
        return false;
    }
    const xcb_setup_t* setup = xcb_get_setup(c);
    if (Q_BYTE_ORDER != Q_LITTLE_ENDIAN || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) {
        return false;
    }
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem > 0; xcb_format_next(&it)) {
        if (it.data->depth == depth) {
            return it.data->bits_per_pixel == 32 && it.data->scanline_pad == 32;
        }
    }
    return false;
}

// Whether the server sent an event of sequence `event` before it handled the request `request` (sequence
// numbers of the same connection, which wrap around).
bool before(std::uint32_t event, std::uint32_t request) {
    return static_cast<std::int32_t>(event - request) < 0;
}

// A request whose error, if any (the window already gone with its parent), nobody needs to hear of.
void discard(xcb_connection_t* c, xcb_void_cookie_t cookie) {
    xcb_discard_reply(c, cookie.sequence);
}

} // namespace

// The frame windows' own connection, shared while any of them uses it: the air's frame and the wind lines'
// beside it, put in the same pass of the event loop, go to the server in one write (one system call, and
// one wake-up of the server) as the loop is about to wait, and the server's words on both come back in one
// read.
struct X11FrameWindow::Link {
    static Link* shared;

    xcb_connection_t* connection = nullptr;
    std::uint8_t shmEvents = 0; // the first event number of the shared-memory extension
    std::vector<X11FrameWindow*> windows;
    bool unflushed = false;
    QMetaObject::Connection beforeWait; // none: each put is flushed at once

    // The link, made for the first window; nullptr where the display shares no memory with the application.
    static Link* join(X11FrameWindow* window) {
        if (shared == nullptr) {
            // The display Qt opened (a window of another server is not found there, and the window declines).
            xcb_connection_t* c = xcb_connect(nullptr, nullptr);
            const xcb_query_extension_reply_t* shm =
                xcb_connection_has_error(c) == 0 ? xcb_get_extension_data(c, &xcb_shm_id) : nullptr;
            if (shm == nullptr || shm->present == 0) {
                xcb_disconnect(c);
                return nullptr;
            }
            shared = new Link;
            shared->connection = c;
            shared->shmEvents = shm->first_event;
            if (QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance()) {
                shared->beforeWait = QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, [] {
                    if (shared != nullptr && shared->unflushed) {
                        shared->flush();
                    }
                });
            }
        }
        shared->windows.push_back(window);
        return shared;
    }

    void leave(X11FrameWindow* window) {
        windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
        if (windows.empty()) {
            QObject::disconnect(beforeWait);
            xcb_disconnect(connection);
            shared = nullptr;
            delete this;
        }
    }

    // A put is sent as the event loop is about to wait (at once where there is no loop to hear of).
    void sent() {
        unflushed = true;
        if (!beforeWait) {
            flush();
        }
    }

    void flush() {
        unflushed = false;
        xcb_flush(connection);
    }
};

X11FrameWindow::Link* X11FrameWindow::Link::shared = nullptr;

struct X11FrameWindow::Mapping {
    void* bits = nullptr;
    // An image lent over it lives (on whichever thread): not to be drawn into or put by the window.
    std::atomic<bool> lent{false};

    explicit Mapping(void* b) : bits(b) {}
    ~Mapping() { shmdt(bits); }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
};

X11FrameWindow::X11FrameWindow(QWidget* owner, Transport transport, WhenHidden whenHidden)
    : QObject(owner), transport_(transport), whenHidden_(whenHidden), qt_(frameConnection()),
      sight_(new WholeSight(owner, this)), owner_(owner) {
    if (owner != nullptr) {
        owner->installEventFilter(this);
    }
}

X11FrameWindow::~X11FrameWindow() {
    destroyWindow();
    if (link_ != nullptr) {
        link_->leave(this);
    }
}

xcb_connection_t* X11FrameWindow::connection() {
    if (transport_ == Transport::put || qt_ == nullptr) {
        return qt_;
    }
    if (link_ == nullptr && !ownFailed_) {
        link_ = Link::join(this);
        own_ = link_ != nullptr ? link_->connection : nullptr;
        ownFailed_ = link_ == nullptr;
    }
    return !ownFailed_ && own_ != nullptr && xcb_connection_has_error(own_) == 0 ? own_ : nullptr;
}

bool X11FrameWindow::isAvailable() {
    return frameConnection() != nullptr;
}

void X11FrameWindow::sync() {
    for (xcb_connection_t* c :
         {Link::shared != nullptr ? Link::shared->connection : nullptr, frameConnection()}) {
        if (c != nullptr) {
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        }
    }
    if (Link::shared != nullptr) {
        Link::shared->unflushed = false;
    }
}

bool X11FrameWindow::showsWhole(const QWidget* widget, bool childrenClear, const QRect& part) {
    if (widget == nullptr || widget->isWindow() || !widget->isVisible()) {
        return false;
    }
    for (const QObject* child : childrenClear ? QObjectList() : widget->children()) {
        const auto* w = qobject_cast<const QWidget*>(child);
        if (w != nullptr && !w->isWindow() && !w->isHidden()) {
            return false; // drawn over it
        }
    }
    // The widget's area (or the part's) in its parent's coordinates, carried up to the window.
    QRect area = part.isNull() ? widget->geometry() : part.translated(widget->pos());
    if (!part.isNull() && !widget->rect().contains(part)) {
        return false;
    }
    for (const QWidget* w = widget; !w->isWindow(); w = w->parentWidget()) {
        const QWidget* parent = w->parentWidget();
        if (!parent->rect().contains(area)) {
            return false; // cut off
        }
        const QObjectList& siblings = parent->children();
        for (qsizetype i = siblings.indexOf(const_cast<QWidget*>(w)) + 1; i < siblings.size(); ++i) {
            const auto* above = qobject_cast<const QWidget*>(siblings[i]);
            if (above != nullptr && !above->isWindow() && !above->isHidden() &&
                above->geometry().intersects(area)) {
                return false; // stacked above it
            }
        }
        if (!parent->isWindow()) {
            area.translate(parent->pos());
        }
    }
    return true;
}

bool X11FrameWindow::show(const QImage& frame, QPoint at, bool childrenClear) {
    xcb_connection_t* c = connection();
    QWidget* top = owner_ ? owner_->window() : nullptr;
    QWindow* handle = top ? top->windowHandle() : nullptr;
    // Placed by the frame's own scale, the one it was drawn at.
    const double dpr = frame.devicePixelRatio();
    // The part of the owner it covers.
    const QRect part = QRectF(QPointF(at) / dpr, QSizeF(frame.size()) / dpr).toAlignedRect();
    if (c == nullptr || frame.isNull() || handle == nullptr || handle->handle() == nullptr ||
        !sight_->showsWhole(childrenClear, part)) {
        hide();
        return false;
    }
    const QPoint origin = sight_->origin();
    const QRect place(QPoint(static_cast<int>(std::lround(origin.x() * dpr)),
                             static_cast<int>(std::lround(origin.y() * dpr))) +
                          at,
                      frame.size());
    const std::size_t request =
        sizeof(xcb_put_image_request_t) + static_cast<std::size_t>(frame.sizeInBytes());
    if (frame.format() != QImage::Format_RGB32 || frame.bytesPerLine() != frame.width() * 4 ||
        (transport_ == Transport::put && request > std::size_t{xcb_get_maximum_request_length(c)} * 4) ||
        !ensureWindow(static_cast<std::uint32_t>(handle->winId()), place)) {
        hide();
        return false;
    }
    if (transport_ == Transport::put) {
        put(frame);
    } else if (!putShared(frame)) {
        hide();
        return false;
    }
    return true;
}

bool X11FrameWindow::ensureWindow(std::uint32_t parent, const QRect& place) {
    xcb_connection_t* c = connection();
    if (window_ != 0 && parent != parent_) {
        // The top-level was made anew (its old window went, and this one with it).
        destroyWindow();
    }
    if (window_ != 0) {
        if (place != place_) {
            const std::uint32_t values[] = {
                static_cast<std::uint32_t>(place.x()), static_cast<std::uint32_t>(place.y()),
                static_cast<std::uint32_t>(place.width()), static_cast<std::uint32_t>(place.height())};
            xcb_configure_window(c, window_,
                                 XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                     XCB_CONFIG_WINDOW_HEIGHT,
                                 values);
            place_ = place;
        }
        if (!mapped_) {
            // Mapped over what the screen shows there (no background): the frame put next covers it.
            mappedAt_ = xcb_map_window(c, window_).sequence;
            mapped_ = true;
            exposures_.reset();
        }
        return true;
    }
    // Without the shape extension the window would take the pointer from what lies beneath it.
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(c, &xcb_shape_id);
    if (shape == nullptr || shape->present == 0) {
        return false;
    }
    // The parent's depth, which the window takes: asked once per parent, as a window shown for a short
    // while (a rolling figure's) is made again each time.
    if (parent != depthOf_) {
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
            xcb_get_geometry_reply(c, xcb_get_geometry(c, parent), nullptr), &std::free);
        if (!geometry || !takesRgb32(c, geometry->depth)) {
            return false;
        }
        depth_ = geometry->depth;
        depthOf_ = parent;
    }
    parent_ = parent;
    place_ = place;
    window_ = xcb_generate_id(c);
    // No background: the server leaves the pixels alone until the frame is put, so nothing flashes. On a
    // connection of its own the exposures are asked for on Qt's connection too (below), which is polled:
    // the own connection's copies, read when one comes on Qt's, only say whether it came before a put.
    const std::uint32_t values[] = {XCB_BACK_PIXMAP_NONE, XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, parent, static_cast<std::int16_t>(place.x()),
                      static_cast<std::int16_t>(place.y()), static_cast<std::uint16_t>(place.width()),
                      static_cast<std::uint16_t>(place.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK, values);
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, window_, 0, 0,
                         0, nullptr);
    gc_ = xcb_generate_id(c);
    const std::uint32_t gcValues[] = {0};
    xcb_create_gc(c, gc_, window_, XCB_GC_GRAPHICS_EXPOSURES, gcValues);
    mappedAt_ = xcb_map_window(c, window_).sequence;
    mapped_ = true;
    exposures_.reset();
    if (transport_ == Transport::sharedMemory) {
        // Each client picks the events it hears of a window, so Qt's connection, which its event reader
        // polls anyway, hears the exposures: an uncovered part is shown again at once rather than at the
        // next frame, and the window's own connection is read only at frames and exposures. Once the server
        // has made the window (one round trip per window made), Qt's connection can name it.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        const std::uint32_t exposures[] = {XCB_EVENT_MASK_EXPOSURE};
        discard(qt_, xcb_change_window_attributes_checked(qt_, window_, XCB_CW_EVENT_MASK, exposures));
        xcb_flush(qt_);
    }
    if (!filtering_) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        filtering_ = true;
    }
    return true;
}

void X11FrameWindow::put(const QImage& frame) {
    xcb_connection_t* c = connection();
    lastPut_ =
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, static_cast<std::uint16_t>(frame.width()),
                      static_cast<std::uint16_t>(frame.height()), 0, 0, 0, depth_,
                      static_cast<std::uint32_t>(frame.sizeInBytes()), frame.constBits())
            .sequence;
    // Sent as the event loop is about to wait, with the frames the other windows put in the same pass (the
    // figures of a reading roll together): one write, where a write each cost a system call each.
    if (!beforeWait_) {
        if (QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance()) {
            beforeWait_ = connect(loop, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
                if (unflushed_) {
                    unflushed_ = false;
                    xcb_flush(qt_);
                }
            });
        }
    }
    if (beforeWait_) {
        unflushed_ = true;
    } else {
        xcb_flush(c);
    }
}

QImage X11FrameWindow::canvas(QSize pixels) {
    if (transport_ != Transport::sharedMemory || pixels.isEmpty() || connection() == nullptr) {
        return {};
    }
    const std::size_t bytesPerLine = static_cast<std::size_t>(pixels.width()) * 4;
    Segment* s = freeSegment(bytesPerLine * static_cast<std::size_t>(pixels.height()));
    if (s == nullptr) {
        return {};
    }
    return {static_cast<uchar*>(s->bits), pixels.width(), pixels.height(),
            static_cast<qsizetype>(bytesPerLine), QImage::Format_RGB32};
}

QImage X11FrameWindow::lend(QSize pixels) {
    if (transport_ != Transport::sharedMemory || pixels.isEmpty() || connection() == nullptr) {
        return {};
    }
    const std::size_t bytesPerLine = static_cast<std::size_t>(pixels.width()) * 4;
    Segment* s = freeSegment(bytesPerLine * static_cast<std::size_t>(pixels.height()), false);
    if (s == nullptr) {
        return {};
    }
    s->mapping->lent.store(true, std::memory_order_relaxed);
    // The image holds the mapping: the memory stays while it lives, and its end frees the segment.
    auto* hold = new std::shared_ptr<Mapping>(s->mapping);
    return {static_cast<uchar*>(s->bits),
            pixels.width(),
            pixels.height(),
            static_cast<qsizetype>(bytesPerLine),
            QImage::Format_RGB32,
            [](void* info) {
                auto* held = static_cast<std::shared_ptr<Mapping>*>(info);
                (*held)->lent.store(false, std::memory_order_release);
                delete held;
            },
            hold};
}

bool X11FrameWindow::isLent(const Segment& segment) {
    return segment.mapping != nullptr && segment.mapping->lent.load(std::memory_order_acquire);
}

X11FrameWindow::Segment* X11FrameWindow::freeSegment(std::size_t size, bool wait) {
    xcb_connection_t* c = connection();
    auto pick = [this, size] {
        Segment* found = nullptr;
        for (Segment& s : segments_) {
            if (!s.busy && !isLent(s) && (found == nullptr || (found->size < size && s.size >= size))) {
                found = &s;
            }
        }
        return found;
    };
    // The last flush (of the last pass's puts) read what the server had sent by then, the word on the frame
    // put before the last among it: that is enough, without reading the socket again at every frame.
    readEvents(false);
    Segment* free = pick();
    if (free == nullptr) {
        readEvents(true);
        free = pick();
    }
    if (free == nullptr && !wait) {
        return nullptr;
    }
    if (free == nullptr) {
        // All still being read (a frame comes every tens of milliseconds, so hardly ever): once the server
        // answers a request sent after them it has read them.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        readEvents();
        for (Segment& s : segments_) {
            s.busy = false;
        }
        free = &*std::find_if(std::begin(segments_), std::end(segments_) - 1,
                              [](const Segment& s) { return !isLent(s); });
    }
    if (free->size < size) {
        release(*free);
        if (!attach(*free, size)) {
            ownFailed_ = true; // no memory shared with this server: the owner paints from now on
            return nullptr;
        }
    }
    return free;
}

bool X11FrameWindow::putShared(const QImage& frame) {
    xcb_connection_t* c = connection();
    const auto size = static_cast<std::size_t>(frame.sizeInBytes());
    Segment* into = nullptr;
    for (Segment& s : segments_) {
        if (s.bits != nullptr && s.bits == frame.constBits() && !s.busy && s.size >= size) {
            into = &s; // drawn in place (canvas, or lent)
        }
    }
    if (into == nullptr) {
        into = freeSegment(size);
        if (into == nullptr) {
            return false;
        }
        std::memcpy(into->bits, frame.constBits(), size);
    }
    const auto w = static_cast<std::uint16_t>(frame.width());
    const auto h = static_cast<std::uint16_t>(frame.height());
    const xcb_void_cookie_t cookie = xcb_shm_put_image(c, window_, gc_, w, h, 0, 0, w, h, 0, 0, depth_,
                                                       XCB_IMAGE_FORMAT_Z_PIXMAP, 1, into->id, 0);
    into->busy = true;
    into->request = cookie.sequence;
    lastPut_ = cookie.sequence;
    link_->sent();
    return true;
}

void X11FrameWindow::readEvents(bool fromSocket) {
    xcb_connection_t* c = own_;
    if (c == nullptr) {
        return;
    }
    while (xcb_generic_event_t* event = fromSocket ? xcb_poll_for_event(c) : xcb_poll_for_queued_event(c)) {
        const int type = event->response_type & ~0x80;
        if (type == link_->shmEvents + XCB_SHM_COMPLETION) {
            const auto* done = reinterpret_cast<const xcb_shm_completion_event_t*>(event);
            for (X11FrameWindow* w : link_->windows) {
                w->segmentDone(done->shmseg, 0);
            }
        } else if (type == XCB_EXPOSE) {
            const auto* expose = reinterpret_cast<const xcb_expose_event_t*>(event);
            for (X11FrameWindow* w : link_->windows) {
                if (w->window_ == expose->window && expose->count == 0) {
                    w->exposedOwn(event->full_sequence);
                }
            }
        } else if (type == 0) {
            // A put that failed (the window went with its parent) reads nothing.
            const auto* error = reinterpret_cast<const xcb_generic_error_t*>(event);
            for (X11FrameWindow* w : link_->windows) {
                w->segmentDone(0, error->full_sequence);
            }
        }
        std::free(event);
    }
}

void X11FrameWindow::exposedOwn(std::uint32_t sequence) {
    if (!mapped_ || before(sequence, mappedAt_)) {
        return; // from before the window was last mapped: its twin on Qt's connection is not followed
    }
    exposures_.ownHeard(before(sequence, lastPut_));
}

bool X11FrameWindow::coveredSincePut(std::uint32_t qtSequence) {
    if (transport_ == Transport::put) {
        return before(qtSequence, lastPut_);
    }
    // The same exposure came to the window's own connection, numbered by its requests: read what the
    // server has sent there, where a twin of this one waits (both are sent together).
    readEvents();
    return exposures_.qtHeardCovered();
}

void X11FrameWindow::segmentDone(std::uint32_t shmseg, std::uint64_t failed) {
    for (Segment& s : segments_) {
        if ((shmseg != 0 && s.id == shmseg) || (failed != 0 && s.busy && s.request == failed)) {
            s.busy = false;
        }
    }
}

bool X11FrameWindow::attach(Segment& segment, std::size_t size) {
    xcb_connection_t* c = connection();
    const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id < 0) {
        return false;
    }
    void* bits = shmat(id, nullptr, 0);
    if (reinterpret_cast<std::intptr_t>(bits) == -1) { // shmat's failure
        shmctl(id, IPC_RMID, nullptr);
        return false;
    }
    const std::uint32_t name = xcb_generate_id(c);
    // Once per segment: the server's answer whether it could attach it (not from another machine).
    xcb_generic_error_t* error =
        xcb_request_check(c, xcb_shm_attach_checked(c, name, static_cast<std::uint32_t>(id), 1));
    shmctl(id, IPC_RMID, nullptr); // freed once both sides have let go of it
    if (error != nullptr) {
        std::free(error);
        shmdt(bits);
        return false;
    }
    segment = {name, bits, std::make_shared<Mapping>(bits), size, false, 0};
    return true;
}

void X11FrameWindow::release(Segment& segment) {
    if (segment.id != 0 && own_ != nullptr) {
        // The server detaches after a put still reading it.
        xcb_shm_detach(own_, segment.id);
    }
    segment = {}; // the memory goes with the last image lent over it
}

void X11FrameWindow::hide() {
    xcb_connection_t* c = transport_ == Transport::put ? qt_ : own_;
    if (whenHidden_ == WhenHidden::destroy || c == nullptr || window_ == 0) {
        destroyWindow();
        return;
    }
    if (mapped_) {
        // Off the screen at once: the owner paints the place from now on. (Its parent may have gone with
        // the top-level's window made anew, taking it along.)
        discard(c, xcb_unmap_window_checked(c, window_));
        xcb_flush(c);
        mapped_ = false;
    }
}

void X11FrameWindow::destroyWindow() {
    if (filtering_ && QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
    filtering_ = false;
    xcb_connection_t* c = transport_ == Transport::put ? qt_ : own_;
    if (c != nullptr && window_ != 0) {
        discard(c, xcb_free_gc_checked(c, gc_));
        discard(c, xcb_destroy_window_checked(c, window_));
    }
    // The segments' memory back while no frames come.
    for (Segment& s : segments_) {
        release(s);
    }
    if (c != nullptr && window_ != 0) {
        xcb_flush(c);
    }
    unflushed_ = false;
    QObject::disconnect(beforeWait_);
    beforeWait_ = {};
    if (own_ != nullptr) {
        readEvents(); // what the server said of the window's last frames
    }
    window_ = 0;
    mapped_ = false;
    exposures_.reset();
    gc_ = 0;
    parent_ = 0;
}

bool X11FrameWindow::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) {
    if (window_ == 0 || eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & ~0x80) == XCB_EXPOSE &&
        static_cast<const xcb_expose_event_t*>(message)->window == window_) {
        // One sent before the window was taken off the screen wants nothing, nor one the server sent
        // before it put the last frame (the map's, mostly): that frame covers the whole window.
        if (static_cast<const xcb_expose_event_t*>(message)->count == 0 && mapped_ &&
            !coveredSincePut(event->full_sequence)) {
            emit exposed();
        }
        return true; // the window is none of Qt's
    }
    return false;
}

bool X11FrameWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == owner_ && event->type() == QEvent::ScreenChangeInternal && window_ != 0) {
        // Another screen may mean another pixel ratio, or the top-level's window made anew (and this one
        // gone with it): made again at the next frame.
        destroyWindow();
        owner_->update();
    }
    if (watched == owner_ &&
        (event->type() == QEvent::Hide || event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        // Until the next frame the owner paints itself where it now is.
        if (isShown()) {
            hide();
            owner_->update();
        }
    }
    return QObject::eventFilter(watched, event);
}

QImage& fitFrameTo(QImage& frame, const QWidget& widget) {
    const double dpr = widget.devicePixelRatioF();
    const QSize pixels = (QSizeF(widget.size()) * dpr).toSize();
    if (frame.size() != pixels || frame.devicePixelRatio() != dpr) {
        frame = QImage(pixels, QImage::Format_RGB32);
        frame.setDevicePixelRatio(dpr);
    }
    return frame;
}

} // namespace norlo
