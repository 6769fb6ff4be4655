// The least a moving window can cost: a Qt window of the main window's size whose event loop wakes a
// number of times a second and, with --repaint, repaints a patch of the wind lines' size each time (through
// the backing store and out to the X server, as a frame of a moving view goes). bench/measure/window-cases
// measures it beside the application's cases: what a case costs above it is its own drawing.
//
// usage: norlo_loop_floor HZ [--repaint] [--size WxH]
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include <QApplication>
#include <QColor>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {

// A patch that shows a different grey at each tick, so that each repaint changes pixels.
class Patch : public QWidget {
public:
    static constexpr int widthPoints = 120;
    static constexpr int heightPoints = 24;
    static constexpr int greys = 16;

    explicit Patch(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        resize(widthPoints, heightPoints);
    }
    void step() {
        shade_ = (shade_ + 1) % greys;
        update();
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter p(this);
        constexpr int base = 200;
        constexpr int stride = 3;
        const int grey = base + (stride * shade_);
        p.fillRect(rect(), QColor(grey, grey, grey));
    }

private:
    int shade_ = 0;
};

bool parseInt(std::string_view text, int& out) {
    const auto* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, out);
    return error == std::errc() && at == end;
}

constexpr const char* usage = "usage: norlo_loop_floor HZ [--repaint] [--size WxH]\n";

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    constexpr int maxHz = 1000;
    int hz = -1;
    bool repaint = false;
    int width = 1200;
    int height = 820;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg == "--repaint") {
            repaint = true;
        } else if (arg == "--size" && i + 1 < argc) {
            const std::string_view size(argv[++i]);
            const auto x = size.find('x');
            if (x == std::string_view::npos || !parseInt(size.substr(0, x), width) ||
                !parseInt(size.substr(x + 1), height) || width < 1 || height < 1) {
                std::fprintf(stderr, "norlo_loop_floor: --size wants WxH, not %s\n", argv[i]);
                return 2;
            }
        } else {
            int rate = -1;
            if (hz >= 0 || !parseInt(arg, rate) || rate < 0 || rate > maxHz) {
                std::fputs(usage, stderr);
                return 2;
            }
            hz = rate;
        }
    }
    if (hz < 0) {
        std::fputs(usage, stderr);
        return 2;
    }
    QWidget window;
    window.setWindowTitle("norlo_loop_floor");
    window.resize(width, height);
    Patch patch(&window);
    constexpr int patchMargin = 40;
    patch.move(window.width() - Patch::widthPoints - patchMargin, patchMargin);
    window.show();
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &patch, [&patch, repaint] {
        if (repaint) {
            patch.step();
        }
    });
    if (hz > 0) {
        constexpr int millisecondsPerSecond = 1000;
        timer.start(millisecondsPerSecond / hz);
    }
    return QApplication::exec();
}
