// Where the wind lines' own window may stand in for their widget, and that its frames are the widget's.
#include "Norlo/GUI/Kit/X11FrameWindow.h"

#include <array>
#include <functional>
#include <vector>

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "Norlo/GUI/Kit/FrameTimeline.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "Norlo/GUI/Kit/WindLines.h"
#include "tests/Norlo/GUI/Window/WindowFixture.h"

namespace norlo {
namespace {

// A window holding a panel at (10, 10) that holds the owner at (20, 10), 120 × 24.
struct Layout {
    QWidget window;
    QWidget* panel = new QWidget(&window);
    QWidget* owner = nullptr;
    Layout() {
        window.resize(300, 100);
        panel->setGeometry(10, 10, 200, 60);
        owner = new QWidget(panel);
        owner->setGeometry(20, 10, 120, 24);
    }
};

TEST(X11FrameWindowTest, TheWindowStandsInOnlyForAWidgetSeenWhole) {
    test::WindowFixture f;
    struct Case {
        const char* what;
        std::function<void(Layout&)> arrange;
        bool whole;
    };
    const Case cases[] = {
        {"alone", [](Layout&) {}, true},
        {"a sibling stacked above overlaps",
         [](Layout& l) { (new QWidget(l.panel))->setGeometry(100, 0, 50, 20); }, false},
        {"a hidden sibling above",
         [](Layout& l) {
             auto* above = new QWidget(l.panel);
             above->setGeometry(100, 0, 50, 20);
             above->hide();
         },
         true},
        {"a sibling above beside it", [](Layout& l) { (new QWidget(l.panel))->setGeometry(150, 0, 40, 40); },
         true},
        {"a sibling below it",
         [](Layout& l) {
             (new QWidget(l.panel))->setGeometry(0, 0, 200, 60);
             l.owner->raise();
         },
         true},
        {"a parent's sibling above overlaps",
         [](Layout& l) { (new QWidget(&l.window))->setGeometry(40, 25, 20, 20); }, false},
        {"a parent's sibling above clear of it",
         [](Layout& l) { (new QWidget(&l.window))->setGeometry(40, 60, 20, 20); }, true},
        {"its parent cuts it off", [](Layout& l) { l.panel->resize(100, 60); }, false},
        {"a child drawn over it", [](Layout& l) { (new QWidget(l.owner))->setGeometry(0, 0, 5, 5); }, false},
        {"hidden", [](Layout& l) { l.owner->hide(); }, false},
    };
    for (const Case& c : cases) {
        Layout l;
        c.arrange(l);
        l.window.show();
        test::WindowFixture::settle();
        EXPECT_EQ(X11FrameWindow::showsWhole(l.owner), c.whole) << c.what;
    }
    EXPECT_FALSE(X11FrameWindow::showsWhole(nullptr));

    // A child counts only unless the owner says its children paint nothing now.
    Layout l;
    (new QWidget(l.owner))->setGeometry(0, 0, 5, 5);
    l.window.show();
    test::WindowFixture::settle();
    EXPECT_FALSE(X11FrameWindow::showsWhole(l.owner));
    EXPECT_TRUE(X11FrameWindow::showsWhole(l.owner, true));

    // A part of the widget (a frame over it alone): only what stands over that part counts.
    Layout parts;
    (new QWidget(parts.panel))->setGeometry(100, 0, 50, 20); // over the owner's right end
    parts.window.show();
    test::WindowFixture::settle();
    EXPECT_FALSE(X11FrameWindow::showsWhole(parts.owner));
    EXPECT_TRUE(X11FrameWindow::showsWhole(parts.owner, false, QRect(0, 0, 60, 24))) << "beside it";
    EXPECT_FALSE(X11FrameWindow::showsWhole(parts.owner, false, QRect(70, 0, 40, 24))) << "beneath it";
    EXPECT_FALSE(X11FrameWindow::showsWhole(parts.owner, false, QRect(100, 10, 40, 24))) << "past the widget";
}

// Off X11 (the tests' offscreen platform) there is no window: the widget paints every frame itself.
TEST(X11FrameWindowTest, OffX11NothingIsShown) {
    test::WindowFixture f;
    Layout l;
    l.window.show();
    test::WindowFixture::settle();
    X11FrameWindow frames(l.owner);
    QImage frame(120, 24, QImage::Format_RGB32);
    frame.fill(Qt::red);
    EXPECT_FALSE(X11FrameWindow::isAvailable());
    EXPECT_FALSE(frames.show(frame));
    EXPECT_FALSE(frames.isShown());
}

// The frame the lines' own window shows is, pixel for pixel, what the widget paints at the same phase,
// in both schemes, at widths where the lines' bands fall on whole pixels and where they do not, over a
// run of frames at full speed (each line's pictures blended over the others and the background).
TEST(X11FrameWindowTest, TheWindowsFrameIsTheWidgetsOwnPaint) {
    test::WindowFixture f;
    ReduceMotionOverride motion(false);
    for (const Theme* theme : {&Theme::light(), &Theme::dark()}) {
        for (const int width : {120, 157}) {
            SCOPED_TRACE(width);
            QWidget window;
            window.resize(300, 60);
            WindLines wind(*theme, &window);
            wind.setGeometry(10, 10, width, 24);
            wind.setBackground(theme->card);
            wind.setInput({5400, 6000, 6000, true, true});
            window.show();
            test::WindowFixture::settle();
            ASSERT_TRUE(wind.timeline().isActive());
            for (int frame = 0; frame < 24; ++frame) {
                emit wind.timeline().tick(1000 + frame / 30.0);
                const QImage shown = wind.movingFrame();
                ASSERT_EQ(shown.size(), QSize(width, 24));
                EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32),
                          wind.grab().toImage().convertToFormat(QImage::Format_RGB32))
                    << "frame " << frame;
            }
            wind.setBackground(std::nullopt);
            EXPECT_TRUE(
                wind.movingFrame().isNull()); // over a see-through background only the widget can paint
        }
    }
}

// Stands in for the lines' window where there is no X server: hands out images over memory of its own as the
// server's segments, the two taken in turn and each kept at its address across size changes (as a segment
// large enough is reused), and keeps a copy of each frame it shows.
class KeptCanvasWindow : public X11FrameWindow {
public:
    explicit KeptCanvasWindow(QWidget* owner) : X11FrameWindow(owner, Transport::sharedMemory) {
        for (auto& memory : memory_) {
            memory.resize(std::size_t{4} * 400 * 100);
        }
    }
    QImage canvas(QSize pixels) override {
        std::vector<uchar>& memory = memory_[next_++ % memory_.size()];
        memory.assign(memory.size(), 0x5a); // what the server read last time is not the next frame
        return {memory.data(), pixels.width(), pixels.height(), pixels.width() * 4, QImage::Format_RGB32};
    }
    bool show(const QImage& frame, QPoint /*at*/, bool childrenClear) override {
        if (!showsWhole(static_cast<QWidget*>(parent()), childrenClear)) {
            hide();
            return false;
        }
        shown_ = true;
        last = frame.copy();
        return true;
    }
    void hide() override { shown_ = false; }
    bool isShown() const override { return shown_; }
    QImage last;

private:
    std::array<std::vector<uchar>, 2> memory_;
    std::size_t next_ = 0;
    bool shown_ = false;
};

// Frames drawn straight into the window's memory, with the painter kept open on it from frame to frame,
// are the widget's own paint at the same phase: over a run of frames, across a change of scheme and of
// width (the memory then holds a frame of another size at the same address).
TEST(X11FrameWindowTest, FramesDrawnIntoTheWindowsMemoryAreTheWidgetsOwnPaint) {
    test::WindowFixture f;
    ReduceMotionOverride motion(false);
    struct Case {
        const Theme* first;
        const Theme* then;
        int width;
        int thenWidth;
    };
    const Case cases[] = {
        {&Theme::light(), &Theme::dark(), 120, 120},
        {&Theme::dark(), &Theme::light(), 157, 157},
        {&Theme::light(), &Theme::light(), 120, 157},
        {&Theme::dark(), &Theme::dark(), 157, 96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        QWidget window;
        window.resize(300, 60);
        WindLines wind(*c.first, &window);
        auto* frames = new KeptCanvasWindow(&wind);
        wind.useFrameWindow(frames);
        wind.setGeometry(10, 10, c.width, 24);
        wind.setBackground(c.first->card);
        wind.setInput({5400, 6000, 6000, true, true});
        window.show();
        test::WindowFixture::settle();
        ASSERT_TRUE(wind.timeline().isActive());
        // After the date the timeline started at: the lines' clock does not run back.
        const double start = FrameTimeline::systemDate() + 1;
        for (int frame = 0; frame < 24; ++frame) {
            if (frame == 12) {
                wind.setTheme(*c.then);
                wind.setBackground(c.then->card);
                wind.resize(c.thenWidth, 24);
            }
            emit wind.timeline().tick(start + frame / 30.0);
            ASSERT_TRUE(frames->isShown()) << "frame " << frame;
            ASSERT_EQ(frames->last.size(), wind.size()) << "frame " << frame;
            EXPECT_EQ(frames->last.convertToFormat(QImage::Format_RGB32),
                      wind.grab().toImage().convertToFormat(QImage::Format_RGB32))
                << "frame " << frame;
        }
    }
}

} // namespace
} // namespace norlo

namespace norlo {
namespace {

// On an X server (the test's own Xvfb; skipped elsewhere): the server's exposure of a window mapped again
// for its next spell is covered by the frame put right after the map and asks for nothing more, whichever
// way the frames go; an exposure after the last frame (another window over it taken away) has the frame
// shown again, and the screen shows it.
TEST(X11FrameWindowTest, OnX11OnlyAnExposureAfterTheLastFrameShowsItAgain) {
    if (!X11FrameWindow::isAvailable()) {
        GTEST_SKIP() << "needs an X server";
    }
    constexpr int boundMs = 20000; // a guard against a hang, not a timing check
    for (const auto transport : {X11FrameWindow::Transport::put, X11FrameWindow::Transport::sharedMemory}) {
        SCOPED_TRACE(transport == X11FrameWindow::Transport::put ? "put" : "shared memory");
        Layout l;
        ASSERT_TRUE(test::showPainted(l.window));
        X11FrameWindow frames(l.owner, transport, X11FrameWindow::WhenHidden::unmap);
        QImage frame(120, 24, QImage::Format_RGB32);
        frame.fill(QColor(200, 30, 40));
        int exposures = 0;
        QObject::connect(&frames, &X11FrameWindow::exposed, [&] {
            ++exposures;
            frames.show(frame);
        });
        for (int spell = 0; spell < 3; ++spell) {
            ASSERT_TRUE(frames.show(frame));
            X11FrameWindow::sync();
            test::deliverPending();
            frames.hide();
            test::deliverPending();
        }
        ASSERT_TRUE(frames.show(frame));
        X11FrameWindow::sync();
        test::deliverPending();

        // A window placed over part of the frame (no window manager moves it), then taken away.
        QWidget cover(nullptr, Qt::ToolTip);
        cover.setGeometry(QRect(l.owner->mapToGlobal(QPoint(0, 0)), QSize(60, 24)));
        ASSERT_TRUE(test::showPainted(cover));
        cover.hide();
        ASSERT_TRUE(QTest::qWaitFor([&] { return exposures > 0; }, boundMs));
        X11FrameWindow::sync();
        test::deliverPending();
        // Exposures come in the order the server sent them: the maps' came before the one counted. Through
        // shared memory a map's exposure is told apart by its twin on the window's own connection; when Qt
        // hears it first (a loaded machine), the frame is put again to be safe, so at most one more a map.
        if (transport == X11FrameWindow::Transport::put) {
            EXPECT_EQ(exposures, 1) << "the maps' exposures asked for nothing";
        } else {
            EXPECT_GE(exposures, 1);
            EXPECT_LE(exposures, 1 + 4) << "more than the maps' exposures asked for a frame";
        }
        const QImage shown = l.window.screen()
                                 ->grabWindow(l.window.winId())
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32)
                                 .copy(QRect(l.owner->mapTo(&l.window, QPoint(0, 0)), frame.size()));
        EXPECT_EQ(shown, frame);
    }
}

} // namespace
} // namespace norlo
