#pragma once
// A stand-in for the X-ray air's own window in tests.

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include <QImage>
#include <QTest>

#include "Norlo/GUI/Kit/WholeSight.h"
#include "Norlo/GUI/Kit/X11FrameWindow.h"

namespace norlo::test {

// Stands in for the air's own window where there is no X server: keeps a copy of each frame it shows, as the
// server would read it, and lends memory of its own for frames composed as they are drawn.
class KeptAirWindow : public X11FrameWindow {
    using Memory = std::shared_ptr<std::vector<uchar>>;

public:
    explicit KeptAirWindow(QWidget* owner) : X11FrameWindow(owner, Transport::sharedMemory) {}

    bool show(const QImage& frame, QPoint /*at*/, bool childrenClear) override {
        // Asked as the window asks: the owner's kept answer.
        if (!ownerSight().showsWhole(childrenClear)) {
            hide();
            return false;
        }
        shown = true;
        ++shownFrames;
        last = frame.copy();
        lastWasLent = std::any_of(memory_.begin(), memory_.end(), [&](const Memory& m) {
            return m != nullptr && !m->empty() && m->data() == frame.constBits();
        });
        lentShown += lastWasLent ? 1 : 0;
        return true;
    }
    QImage canvas(QSize /*pixels*/) override { return {}; }
    QImage lend(QSize pixels) override {
        // Memory of its own, as the server's, taken in turn: more than the two frames under way at a time.
        // As the window's own, the image holds what it lends: a frame still drawn when the window goes keeps
        // its memory, and memory still lent is not lent again.
        for (std::size_t tried = 0; tried < memory_.size(); ++tried) {
            Memory& m = memory_[next_++ % memory_.size()];
            if (m != nullptr && m.use_count() > 1) {
                continue;
            }
            if (m == nullptr) {
                m = std::make_shared<std::vector<uchar>>();
            }
            m->resize(static_cast<std::size_t>(pixels.width()) * 4 *
                      static_cast<std::size_t>(pixels.height()));
            return {m->data(),
                    pixels.width(),
                    pixels.height(),
                    pixels.width() * 4,
                    QImage::Format_RGB32,
                    [](void* held) { delete static_cast<Memory*>(held); },
                    new Memory(m)};
        }
        return {};
    }
    void hide() override { shown = false; }
    bool isShown() const override { return shown; }

    // Waits for `count` more frames composed as they were drawn. While the frame's thread is still busy at a
    // tick the view composes the frame itself, so a loaded machine may take a while to show one: a hang
    // guard.
    bool waitForLentFrames(int count) {
        const int until = lentShown + count;
        return QTest::qWaitFor([&] { return lentShown >= until; }, 20000);
    }

    bool shown = false;
    int shownFrames = 0;
    QImage last;
    bool lastWasLent = false;
    int lentShown = 0;

private:
    std::array<Memory, 4> memory_;
    std::size_t next_ = 0;
};

} // namespace norlo::test
