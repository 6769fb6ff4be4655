#pragma once
// A small X window of its own for a drawing that changes at every frame (the wind lines). Painting such a
// drawing through Qt's backing store costs, at each of its 30 frames a second, a posted repaint, the repaint
// manager's walk and, as the same pixels were just sent through shared memory, a round trip to the X server
// before Qt paints over them again (two more wake-ups a frame: the interface thread's wait and Qt's X event
// reader's). Here a frame is one request putting the pixels it covers into a child window placed over its
// widget, sent without waiting for anything.
//
// The window takes no input (its input shape is empty: the pointer acts on what lies beneath it, as the
// widget is transparent for the mouse) and sits exactly over its widget, which goes on painting itself
// beneath it (for grabs and for the frames the window does not show). It shows frames only while the widget
// can be seen whole, nothing of the window covering it or cutting it off; otherwise, and on every platform
// but X11 (the tests' offscreen platform among them), `show` declines and the widget paints as usual.

#include <cstdint>
#include <memory>

#include <QAbstractNativeEventFilter>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include "Norlo/GUI/Kit/ExposureTwins.h"

struct xcb_connection_t;

namespace norlo {

class WholeSight;

// The showing calls are virtual so that a test can keep the frames where no X server takes them.
class X11FrameWindow : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // How a frame goes to the X server. `put`: its pixels through the socket, for small frames (a frame of
    // a megabyte would wait on the socket several times). `sharedMemory`: drawn into one of three segments
    // of memory shared with the server and put from there, on a connection of the frame windows' own, so
    // that the server's word that it has read a segment waits in the socket, read at the next frame without
    // waking anyone (on Qt's connection its event reader would wake for it); the window's exposures are
    // still heard on Qt's connection (their copies on its own tell which came before the last frame's
    // put, which covers them), and frames are put only where the server shares memory with the
    // application. The windows share that connection, and what they put in one pass of the event loop (the
    // air's frame and the wind lines' beside it) goes to the server in one write as the loop is about to
    // wait.
    enum class Transport { put, sharedMemory };
    // What hide() does with the window. `destroy`: it goes, with its segments, for a window that may not
    // show again for a long while (the wind lines of a screen left). `unmap`: it is only taken off the
    // screen and shown again, with its segments, at the next frame, for a window shown in short spells
    // (a rolling figure's, at each reading): no window made, shaped and destroyed, and no segment
    // attached, at each spell.
    enum class WhenHidden { destroy, unmap };

    explicit X11FrameWindow(QWidget* owner, Transport transport = Transport::put,
                            WhenHidden whenHidden = WhenHidden::destroy);
    ~X11FrameWindow() override;
    X11FrameWindow(const X11FrameWindow&) = delete;
    X11FrameWindow& operator=(const X11FrameWindow&) = delete;

    // Whether the application runs on X11, where the window can be made.
    static bool isAvailable();
    // Sends what the frame windows have put and not yet sent, and waits until the server has handled it
    // (for a reader of the screen, such as a test, that does not wait for the event loop's pass).
    static void sync();
    // Whether `widget` can be seen whole within its window: it and its parents shown, no parent cutting
    // it off, no widget stacked above it (a later sibling of it or of a parent) overlapping it, and no
    // child of its own drawn over it unless `childrenClear` (the widget knows its children paint nothing
    // now). With `part` (the widget's coordinates), the same for that part of it alone.
    static bool showsWhole(const QWidget* widget, bool childrenClear = false, const QRect& part = {});
    // The same for the owner, kept between frames and checked again only after the widgets change: for
    // an owner that asks before drawing a frame (the window asks it again for the part the frame covers).
    WholeSight& ownerSight() { return *sight_; }

    // Shows `frame` (RGB32) over the owner with its top left corner at `at` (the owner's device pixels),
    // making or moving the window as needed. False when it cannot now (not X11, the part of the owner the
    // frame covers not seen whole, a pixel format or size the window cannot take): the window is then
    // taken away and the owner must paint the frame itself. `childrenClear` as for showsWhole: the owner
    // composes what its children show into the frame, or keeps the window away while they show anything.
    virtual bool show(const QImage& frame, QPoint at = {}, bool childrenClear = false);
    // With shared memory, an image over the memory the next frame can be drawn into (RGB32, `pixels`),
    // to be passed to show() without a copy; a null image where there is none (the owner then draws into
    // an image of its own). It is valid until the next call of either.
    virtual QImage canvas(QSize pixels);
    // With shared memory, an image over memory the window leaves alone while the image or a copy of it
    // lives, for a frame drawn on another thread and then passed to show() without a copy; a null image
    // where none is free now (nothing waits for the server). The memory stays valid while the image lives,
    // even if the window goes meanwhile.
    virtual QImage lend(QSize pixels);
    // Takes the window away (the owner paints again).
    virtual void hide();
    virtual bool isShown() const { return window_ != 0 && mapped_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    // The X server lost the window's pixels (it was uncovered or mapped again): the owner shows its frame
    // again.
    void exposed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The application's side of a segment: detached once the window and every image lent over it let go.
    struct Mapping;
    struct Segment {
        std::uint32_t id = 0; // the server's name for it; 0: none
        void* bits = nullptr;
        std::shared_ptr<Mapping> mapping;
        std::size_t size = 0;
        bool busy = false;         // put, and the server has not said it has read it
        std::uint64_t request = 0; // the put's sequence number, to match an error to it
    };

    struct Link;

    // The connection the window lives on (Qt's, or the frame windows' own for shared memory), or nullptr.
    xcb_connection_t* connection();
    bool ensureWindow(std::uint32_t parent, const QRect& place);
    void put(const QImage& frame);
    bool putShared(const QImage& frame);
    // A segment the server is done with, of at least `size` bytes; nullptr if none can be had. `wait`: a
    // round trip to the server when all are still being read.
    Segment* freeSegment(std::size_t size, bool wait = true);
    // Reads what the server has sent the frame windows' own connection: segments it has read, failed puts
    // (of every window on it); from the socket, or only what the connection has already read from it.
    void readEvents(bool fromSocket = true);
    // Marks this window's segments by the server's word: `shmseg` read (a completion), or the put of
    // sequence `failed` read nothing.
    void segmentDone(std::uint32_t shmseg, std::uint64_t failed);
    // An exposure of the window (the last of a series) heard on its own connection, of that sequence.
    void exposedOwn(std::uint32_t sequence);
    // Whether an exposure heard on Qt's connection (of Qt's sequence `qtSequence`) came before the last
    // frame was put, which then covers it.
    bool coveredSincePut(std::uint32_t qtSequence);
    static bool isLent(const Segment& segment);
    bool attach(Segment& segment, std::size_t size);
    void release(Segment& segment);
    void destroyWindow();

    Transport transport_;
    WhenHidden whenHidden_;
    // Qt's connection, looked up once: the application's native interface costs a search each time.
    xcb_connection_t* qt_ = nullptr;
    Link* link_ = nullptr;            // the frame windows' own connection, while this window uses it
    xcb_connection_t* own_ = nullptr; // its connection
    bool ownFailed_ = false;          // no connection of its own, or no shared memory with the server
    // Three: the frame last put, the frame being drawn, and the one before, whose word the last flush read
    // (with two, a frame would wait for the word on the frame just put, and read the socket for it).
    Segment segments_[3];

    // Whether the owner is seen whole, and where: checked again only after the widgets change.
    WholeSight* sight_;
    QPointer<QWidget> owner_;
    std::uint32_t parent_ = 0; // the top-level's X window the window was made in
    std::uint32_t window_ = 0;
    bool mapped_ = false; // unmapped: kept, off the screen, between spells
    // Sequence numbers on the window's connection: its last map and its last frame's put. An exposure the
    // server sent before that put is covered by it (the map's own, which would otherwise put that frame
    // again). With shared memory the exposures heard on the window's own connection, since the last map,
    // tell those Qt hears: covered, or still open.
    std::uint32_t mappedAt_ = 0;
    std::uint32_t lastPut_ = 0;
    ExposureTwins exposures_;
    std::uint32_t gc_ = 0;
    std::uint8_t depth_ = 0;
    std::uint32_t depthOf_ = 0; // the parent `depth_` was read from
    QRect place_;               // in the parent, device pixels
    bool filtering_ = false;
    // With `put`, while the window shows: its frames are sent as the event loop is about to wait.
    QMetaObject::Connection beforeWait_;
    bool unflushed_ = false;
};

// Sizes `frame` to cover `widget` in device pixels at its pixel ratio, keeping the image (and its memory)
// while the size and ratio stay; a frame sent to the window is drawn whole into it each time.
QImage& fitFrameTo(QImage& frame, const QWidget& widget);

} // namespace norlo
