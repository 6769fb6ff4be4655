// Draws the overview's air frames from the stored pictures, as the chassis views draw them (on the shared
// pool, through one canvas pool, the last frame held while the next is drawn), and keeps them, so that
// two builds of the drawing can be compared frame by frame; and draws frames for a profiler to count.
//
//   norlo_air_frames write DIR        every case's frames into DIR (one file a frame)
//   norlo_air_frames compare A B      the largest difference per channel between two such directories
//   norlo_air_frames count FAMILY light|dark FRAMES
//                                     draws every dash place, then FRAMES frames inside timedFrames()
//                                     (`valgrind --tool=callgrind --instr-atstart=no
//                                     --toggle-collect=timedFrames`: those frames' instructions, all threads)
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include "Norlo/GUI/Xray/ChinXray.h"
#include "Norlo/GUI/Xray/MiniSectionXray.h"
#include "Norlo/GUI/Xray/NeutralXray.h"
#include "Norlo/GUI/Xray/StudioSectionXray.h"
#include "bench/StoredAir.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

namespace {

constexpr int viewWidth = 880;

struct Family {
    const char* name;
    const norlo::ChassisRenderer* renderer;
    int fans;
};

const std::array<Family, 5>& families() {
    static const std::array<Family, 5> all{{{"imacChin", &norlo::ChinXray::shared(), 2},
                                            {"miniSection", &norlo::MiniSectionXray::shared(), 1},
                                            {"studioSection", &norlo::StudioSectionXray::shared(), 2},
                                            {"neutral", &norlo::NeutralXray::shared(), 2},
                                            {"neutral4", &norlo::NeutralXray::shared(), 4}}};
    return all;
}

// One view's air drawn frame after frame with its pictures and canvases kept, as a view keeps them.
struct Air : norlo::bench::StoredAir {
    Air(const Family& f, bool light, double dpr)
        : StoredAir(*f.renderer, f.fans, viewSizeOf(f), dpr, light) {}

    static QSize viewSizeOf(const Family& f) {
        const norlo::ChassisLayout layout = f.renderer->layout(f.fans);
        return {viewWidth, static_cast<int>(viewWidth * layout.height / layout.width)};
    }
};

// The phases of a case's frames: on the pictures' steps and between them, over more than a period.
std::vector<double> phases() {
    std::vector<double> out;
    for (int k = 0; k < 24; ++k) {
        out.push_back(-7.37 * k - (k % 3 == 0 ? 0 : 0.25 * (k % 4)));
    }
    return out;
}

bool writeFrame(const QString& path, const QImage& image) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    const std::array<qint32, 2> size{image.width(), image.height()};
    file.write(reinterpret_cast<const char*>(size.data()), sizeof size);
    for (int y = 0; y < image.height(); ++y) {
        file.write(reinterpret_cast<const char*>(image.constScanLine(y)), qint64{image.width()} * 4);
    }
    return true;
}

QByteArray readFrame(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int write(const QString& dir) {
    QDir().mkpath(dir);
    int frames = 0;
    for (const Family& f : families()) {
        for (const bool light : {true, false}) {
            for (const double dpr : {1.0, 2.0}) {
                Air air(f, light, dpr);
                int k = 0;
                for (const double phase : phases()) {
                    const QImage& frame = air.draw(phase);
                    const QString name = QStringLiteral("%1-%2-%3x-%4.frame")
                                             .arg(QString::fromLatin1(f.name), light ? "light" : "dark")
                                             .arg(static_cast<int>(dpr))
                                             .arg(k++, 2, 10, QLatin1Char('0'));
                    if (!writeFrame(dir + '/' + name, frame)) {
                        std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
                        return 1;
                    }
                    ++frames;
                }
            }
        }
    }
    std::printf("%d frames\n", frames);
    return 0;
}

int compare(const QString& a, const QString& b) {
    const QStringList names = QDir(a).entryList({QStringLiteral("*.frame")}, QDir::Files, QDir::Name);
    int worst = 0;
    int identical = 0;
    long long overTwo = 0;
    for (const QString& name : names) {
        const QByteArray x = readFrame(a + '/' + name);
        const QByteArray y = readFrame(b + '/' + name);
        if (x.size() != y.size() || x.size() < 8 || std::memcmp(x.constData(), y.constData(), 8) != 0) {
            std::printf("%s: sizes differ\n", qPrintable(name));
            worst = 255;
            continue;
        }
        int largest = 0;
        long long differing = 0;
        long long far = 0;
        for (qsizetype i = 8; i + 4 <= x.size(); i += 4) {
            int pixel = 0;
            for (int c = 0; c < 4; ++c) {
                const int d = std::abs(static_cast<int>(static_cast<uchar>(x[i + c])) -
                                       static_cast<int>(static_cast<uchar>(y[i + c])));
                pixel = std::max(pixel, d);
            }
            largest = std::max(largest, pixel);
            differing += pixel > 0 ? 1 : 0;
            far += pixel > 2 ? 1 : 0;
        }
        if (largest == 0) {
            ++identical;
        } else {
            std::printf("%s: largest %d/255, %lld pixels differ, %lld by more than 2\n", qPrintable(name),
                        largest, differing, far);
        }
        worst = std::max(worst, largest);
        overTwo += far;
    }
    std::printf("%lld frames, %d identical, largest difference %d/255, %lld pixels more than 2 apart\n",
                static_cast<long long>(names.size()), identical, worst, overTwo);
    return names.isEmpty() || worst > 2 ? 1 : 0;
}

// The frames a profiler counts; not inlined, so that it can be named.
__attribute__((noinline)) void timedFrames(Air& air, int frames) {
    double phase = 0;
    for (int i = 0; i < frames; ++i) {
        air.draw(phase);
        phase -= 7;
    }
}

// The timed frames alone under callgrind started with --instr-atstart=no (the pictures' drawing before
// them runs uninstrumented, several times faster).
void countedFrames(Air& air, int frames) {
    CALLGRIND_START_INSTRUMENTATION;
    timedFrames(air, frames);
    CALLGRIND_STOP_INSTRUMENTATION;
}

int count(const char* family, bool light, int frames) {
    for (const Family& f : families()) {
        if (std::strcmp(f.name, family) != 0) {
            continue;
        }
        Air air(f, light, 1);
        // Every dash place of every lane first, as the stored-frame benchmark does.
        for (double phase = 0; phase > -400; phase -= 0.5) {
            air.draw(phase);
        }
        countedFrames(air, frames);
        std::printf("%s %s: %d frames, pictures %.1f MB\n", family, light ? "light" : "dark", frames,
                    static_cast<double>(air.in.sprites->bytes()) / (1 << 20));
        return 0;
    }
    std::fprintf(stderr, "no family %s\n", family);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "write" && argc == 3) {
        return write(QString::fromLocal8Bit(argv[2]));
    }
    if (mode == "compare" && argc == 4) {
        return compare(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    if (mode == "count" && argc == 5) {
        return count(argv[2], std::strcmp(argv[3], "light") == 0, std::atoi(argv[4]));
    }
    std::fprintf(stderr, "usage: %s write DIR | compare DIR DIR | count FAMILY light|dark FRAMES\n", argv[0]);
    return 2;
}
