// The GPU airflow layer's pixels against the C++ mirror of its program. These need a real OpenGL 3.3
// context (an X server; under Xvfb, Mesa's software renderer): ctest runs them on an Xvfb of their own with
// the label "gl". Without one they skip.

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include "Norlo/GUI/Kit/MemoryRelease.h"
#include "Norlo/GUI/Xray/AirflowContext.h"
#include "Norlo/GUI/Xray/AirflowShading.h"
#include "Norlo/GUI/Xray/AnimatedAirflow.h"
#include "Norlo/GUI/Xray/LaptopLanes.h"

namespace norlo {
namespace {

constexpr int viewWidth = 400;
constexpr int viewHeight = 252;

using Pixel = std::array<float, 4>; // premultiplied red, green, blue, alpha in 0…1

// The mirror's frame, rasterised on the CPU the way GL does it: triangles in submission order, sampled
// at pixel centres (shifted by `offset`), varyings interpolated linearly (w is 1), blended with
// (source alpha, one minus source alpha) for colour and (one, one minus source alpha) for alpha.
class MirrorRaster {
public:
    MirrorRaster(int width, int height)
        : width_(width), height_(height),
          pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {}

    void triangle(const std::array<AirVertex, 3>& v, float light, std::array<float, 2> offset) {
        std::array<std::array<float, 2>, 3> p{};
        for (std::size_t i = 0; i < 3; ++i) {
            p[i] = {v[i].position[0] * static_cast<float>(width_),
                    v[i].position[1] * static_cast<float>(height_)};
        }
        const float area = edge(p[0], p[1], p[2]);
        if (area == 0 || !std::isfinite(area)) {
            return;
        }
        const float minX = std::min({p[0][0], p[1][0], p[2][0]});
        const float maxX = std::max({p[0][0], p[1][0], p[2][0]});
        const float minY = std::min({p[0][1], p[1][1], p[2][1]});
        const float maxY = std::max({p[0][1], p[1][1], p[2][1]});
        const int x0 = std::max(0, static_cast<int>(std::floor(minX)));
        const int x1 = std::min(width_ - 1, static_cast<int>(std::ceil(maxX)));
        const int y0 = std::max(0, static_cast<int>(std::floor(minY)));
        const int y1 = std::min(height_ - 1, static_cast<int>(std::ceil(maxY)));
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const std::array<float, 2> c{static_cast<float>(x) + 0.5F + offset[0],
                                             static_cast<float>(y) + 0.5F + offset[1]};
                const float w0 = edge(p[1], p[2], c) / area;
                const float w1 = edge(p[2], p[0], c) / area;
                const float w2 = edge(p[0], p[1], c) / area;
                if (w0 < 0 || w1 < 0 || w2 < 0) {
                    continue;
                }
                AirVertex f;
                f.uv = {w0 * v[0].uv[0] + w1 * v[1].uv[0] + w2 * v[2].uv[0],
                        w0 * v[0].uv[1] + w1 * v[1].uv[1] + w2 * v[2].uv[1]};
                f.progress = w0 * v[0].progress + w1 * v[1].progress + w2 * v[2].progress;
                f.alpha = w0 * v[0].alpha + w1 * v[1].alpha + w2 * v[2].alpha;
                f.kind = v[0].kind;
                blend(at(x, y), AirflowShading::fragment(f, light));
            }
        }
    }

    Pixel& at(int x, int y) {
        return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                       static_cast<std::size_t>(x)];
    }

private:
    static float edge(std::array<float, 2> a, std::array<float, 2> b, std::array<float, 2> c) {
        return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
    }
    static void blend(Pixel& d, std::array<float, 4> s) {
        for (float& channel : s) {
            channel = std::clamp(channel, 0.0F, 1.0F);
        }
        const float a = s[3];
        for (std::size_t i = 0; i < 3; ++i) {
            d[i] = s[i] * a + d[i] * (1 - a);
        }
        d[3] = a + d[3] * (1 - a);
    }

    int width_;
    int height_;
    std::vector<Pixel> pixels_;
};

MirrorRaster mirrorFrame(const AnimatedAirflow& layer, const XrayFlowField& field,
                         std::array<float, 2> offset) {
    const AirflowUniforms u = layer.uniforms(QSize(viewWidth, viewHeight));
    const auto motion = layer.motion().motionTable();
    const AirflowTables t{&field.points, &field.seats, &field.seatStyle, &motion, &field.laneLengths};
    MirrorRaster raster(viewWidth, viewHeight);
    // One instanced draw call: `instances` times `vertices` vertices, taken three at a time.
    using VertexOf = AirVertex (*)(int, int, const AirflowUniforms&, const AirflowTables&);
    auto drawInstanced = [&](VertexOf vertex, int vertices, int instances) {
        for (int instance = 0; instance < instances; ++instance) {
            for (int v = 0; v < vertices; v += 3) {
                raster.triangle(
                    {vertex(v, instance, u, t), vertex(v + 1, instance, u, t), vertex(v + 2, instance, u, t)},
                    u.light, offset);
            }
        }
    };
    drawInstanced(&AirflowShading::ribbonVertex, AirflowShading::ribbonVertices,
                  u.light > 0.5F ? AirflowShading::lightRibbons : AirflowShading::darkRibbons);
    drawInstanced(&AirflowShading::bladeVertex, AirflowShading::bladeVertices,
                  static_cast<int>(u.seatCount) * AirflowShading::bladesPerSeat);
    return raster;
}

Pixel gpuPixel(const QImage& image, int x, int y) {
    const QRgb c = image.pixel(x, y); // the premultiplied values as stored
    return {static_cast<float>(qRed(c)) / 255.0F, static_cast<float>(qGreen(c)) / 255.0F,
            static_cast<float>(qBlue(c)) / 255.0F, static_cast<float>(qAlpha(c)) / 255.0F};
}

float distance(const Pixel& a, const Pixel& b) {
    float d = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        d = std::max(d, std::abs(a[i] - b[i]));
    }
    return d;
}

double alphaSum(const QImage& image, const QRect& area) {
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            sum += qAlpha(image.pixel(x, y));
        }
    }
    return sum / 255.0;
}

// A window holding the layer over the whole of it, at a fixed clock so frames repeat exactly.
struct GlWindow {
    QWidget window;
    AnimatedAirflow* layer = nullptr;

    explicit GlWindow(const QString& vertex = {}, const QString& fragment = {}) {
        window.resize(viewWidth, viewHeight);
        layer = new AnimatedAirflow(&window);
        layer->setGeometry(0, 0, viewWidth, viewHeight);
        layer->setFixedClock(0.0);
        if (!vertex.isEmpty()) {
            layer->setShaderOverride(vertex, fragment);
        }
    }

    void set(bool light, double resolution = 1) {
        layer->setInputs(LaptopLanes::flowField(2), {0.7, 0.35}, true, 1, {0.5, 0.5}, resolution, light);
    }

    QImage grab() {
        window.show();
        // A loaded machine's server can take seconds to map the window; the bound only stops a hang.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return window.windowHandle() && window.windowHandle()->isExposed(); }, 120'000));
        return layer->grabFramebuffer().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
};

bool onAnXServer() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

constexpr const char* skipText =
    "no OpenGL context on this platform; ctest runs these on an Xvfb of their own (label \"gl\")";

TEST(AirflowGlPixelsTest, TheLayersPixelsMatchTheMirror) {
    if (!onAnXServer()) {
        GTEST_SKIP() << skipText;
    }
    for (const bool light : {false, true}) {
        SCOPED_TRACE(light ? "light" : "dark");
        GlWindow gl;
        gl.set(light);
        const QImage gpu = gl.grab();
        if (!gl.layer->isReady()) {
            GTEST_SKIP() << "no OpenGL 3.3 core context could be made";
        }
        ASSERT_EQ(gpu.size(), QSize(viewWidth, viewHeight));
        const XrayFlowField& field = LaptopLanes::flowField(2);
        // Pixels away from every triangle edge: the reference does not change when the sample point
        // moves by a third of a pixel, so rasterisation rules cannot tell the two apart.
        MirrorRaster centre = mirrorFrame(*gl.layer, field, {0, 0});
        std::vector<MirrorRaster> shifted;
        for (const std::array<float, 2> o :
             {std::array<float, 2>{0.33F, 0.33F}, {-0.33F, 0.33F}, {0.33F, -0.33F}, {-0.33F, -0.33F}}) {
            shifted.push_back(mirrorFrame(*gl.layer, field, o));
        }
        int compared = 0;
        int lit = 0;
        int mismatched = 0;
        float worst = 0;
        constexpr float tolerance = 6.0F / 255.0F; // 8-bit blending of several overlapping ribbons
        for (int y = 0; y < viewHeight; ++y) {
            for (int x = 0; x < viewWidth; ++x) {
                const Pixel& want = centre.at(x, y);
                const bool stable = std::all_of(shifted.begin(), shifted.end(), [&](MirrorRaster& s) {
                    return distance(s.at(x, y), want) < 1.0F / 512.0F;
                });
                if (!stable) {
                    continue;
                }
                ++compared;
                lit += want[3] > 0.05F ? 1 : 0;
                const float d = distance(gpuPixel(gpu, x, y), want);
                worst = std::max(worst, d);
                mismatched += d > tolerance ? 1 : 0;
            }
        }
        EXPECT_GT(lit, 25) << "too little air in the frame to compare";
        EXPECT_GT(compared, viewWidth * viewHeight / 2);
        EXPECT_EQ(mismatched, 0) << "worst difference " << worst * 255 << "/255 over " << compared
                                 << " pixels";
    }
}

TEST(AirflowGlPixelsTest, AZoomedDrawableAndHolesKeepTheFrame) {
    if (!onAnXServer()) {
        GTEST_SKIP() << skipText;
    }
    GlWindow plain;
    plain.set(false);
    const QImage one = plain.grab();
    if (!plain.layer->isReady()) {
        GTEST_SKIP() << "no OpenGL 3.3 core context could be made";
    }
    // A denser drawable is scaled onto the same widget: the same air, a little sharper.
    GlWindow dense;
    dense.set(false, 2.2);
    EXPECT_DOUBLE_EQ(dense.layer->resolutionScale(), 2.2);
    const QImage two = dense.grab();
    const QRect all(0, 0, viewWidth, viewHeight);
    const double a1 = alphaSum(one, all);
    ASSERT_GT(a1, 100);
    EXPECT_NEAR(alphaSum(two, all) / a1, 1.0, 0.15);
    // A hole leaves its rectangle clear and the rest alone.
    dense.layer->setHoles({QRectF(0, 0, viewWidth / 2.0, viewHeight)});
    const QImage holed = dense.grab();
    EXPECT_EQ(alphaSum(holed, QRect(0, 0, viewWidth / 2, viewHeight)), 0);
    const QRect right(viewWidth / 2 + 1, 0, viewWidth / 2 - 1, viewHeight);
    EXPECT_NEAR(alphaSum(holed, right), alphaSum(two, right), 1e-9);
}

TEST(AirflowGlPixelsTest, AProgramThatDoesNotBuildLogsAndDrawsNothing) {
    if (!onAnXServer()) {
        GTEST_SKIP() << skipText;
    }
    GlWindow gl(QStringLiteral("#version 330 core\nvoid main() { this is not glsl }\n"),
                QStringLiteral("#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n"));
    gl.set(false);
    testing::internal::CaptureStdout();
    const QImage image = gl.grab();
    const std::string log = testing::internal::GetCapturedStdout();
    if (image.isNull()) {
        GTEST_SKIP() << "no OpenGL 3.3 core context could be made";
    }
    // One line on standard output, in these words.
    EXPECT_EQ(log.rfind("airflow shader failed to compile: ", 0), 0U) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_FALSE(gl.layer->isReady());
    EXPECT_EQ(alphaSum(image, QRect(0, 0, viewWidth, viewHeight)), 0);
}

// The driver's release reads the process's mappings and advises them on another thread, while layers
// come and go here, loading and unloading the driver. Advice read from mappings that changed since
// would reset pages written since (relocated pointers, a thread's stack) to the file's bytes: the driver
// then jumps to nowhere, or draws something else.
TEST(AirflowGlPixelsTest, TheDriverComesAndGoesBesideItsRelease) {
    if (!onAnXServer()) {
        GTEST_SKIP() << skipText;
    }
    constexpr int layers = 12;
    // A release starts as each layer is made and as it goes: one at a time, so that a release that waits
    // for the driver does not keep the driver waiting in turn. A negative turn ends the releases.
    std::atomic<int> turns{0};
    const auto turn = [&turns](int next) {
        turns = next;
        turns.notify_one();
    };
    std::thread releases([&turns] {
        for (int seen = 0;;) {
            turns.wait(seen);
            seen = turns.load();
            if (seen < 0) {
                return;
            }
            MemoryRelease::releaseNow(MemoryRelease::Scope::glDriver);
        }
    });
    const QRect all(0, 0, viewWidth, viewHeight);
    double first = -1;
    for (int i = 0; i < layers; ++i) {
        turn(2 * i + 1);
        GlWindow gl;
        gl.set(false);
        const QImage frame = gl.grab();
        if (!gl.layer->isReady()) {
            break; // no OpenGL 3.3 core context: nothing loads
        }
        const double alpha = alphaSum(frame, all);
        if (first < 0) {
            first = alpha;
        }
        EXPECT_DOUBLE_EQ(alpha, first) << "layer " << i;
        turn(2 * i + 2);
    }
    turn(-1);
    releases.join();
    if (first < 0) {
        GTEST_SKIP() << "no OpenGL 3.3 core context could be made";
    }
}

// The layer's context lives on a display of its own: once the layer is gone, the display is closed and
// the driver (its screen, its threads, its code) leaves the process.
TEST(AirflowGlPixelsTest, TheDriverLeavesTheProcessWithTheLayer) {
    if (!onAnXServer()) {
        GTEST_SKIP() << skipText;
    }
    const auto driverMapped = [] {
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/dri/");
    };
    {
        GlWindow gl;
        gl.set(false);
        gl.grab();
        if (!gl.layer->isReady()) {
            GTEST_SKIP() << "no OpenGL 3.3 core context could be made";
        }
        EXPECT_EQ(AirflowContext::openContexts(), 1);
        EXPECT_TRUE(driverMapped());
    }
    EXPECT_EQ(AirflowContext::openContexts(), 0);
    EXPECT_FALSE(driverMapped());
}

// The driver maps its libraries while its display starts, where releases are held off, and they are noted
// there to be released with it: none maps later, while a release may be reading the mappings.
TEST(AirflowGlPixelsTest, TheDriverMapsItsLibrariesWhileItsDisplayStarts) {
    if (!onAnXServer()) {
        GTEST_SKIP() << skipText;
    }
    const auto mapped = [] {
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) ? MemoryRelease::mappedFiles(maps.readAll().toStdString())
                                              : MemoryRelease::FileSet();
    };
    const MemoryRelease::FileSet before = mapped();
    GlWindow gl;
    gl.set(false);
    gl.grab();
    if (!gl.layer->isReady()) {
        GTEST_SKIP() << "no OpenGL 3.3 core context could be made";
    }
    const MemoryRelease::FileSet brought = MemoryRelease::librariesBroughtByDriver();
    const MemoryRelease::FileSet since = MemoryRelease::librariesMapped(before, mapped());
    EXPECT_FALSE(since.empty()) << "the driver was already loaded";
    for (const std::string& library : since) {
        EXPECT_TRUE(brought.contains(library)) << library << " was mapped after the driver's start";
    }
}

// Whether the layer can draw is found out with a context; the layer asked for next draws with that same
// context, so the driver loads once, and a trial no layer asks for is closed again.
TEST(AirflowGlPixelsTest, TheTrialsContextGoesToTheNextLayerOrCloses) {
    if (!onAnXServer()) {
        GTEST_SKIP() << skipText;
    }
    const int starts = AirflowContext::displayStarts();
    if (!AirflowContext::tryContext()) {
        GTEST_SKIP() << "no OpenGL 3.3 core context could be made";
    }
    EXPECT_EQ(AirflowContext::openContexts(), 1);
    {
        GlWindow gl;
        gl.set(false);
        gl.grab();
        EXPECT_TRUE(gl.layer->isReady());
        EXPECT_EQ(AirflowContext::displayStarts(), starts + 1);
        EXPECT_EQ(AirflowContext::openContexts(), 1);
    }
    EXPECT_EQ(AirflowContext::openContexts(), 0);

    ASSERT_TRUE(AirflowContext::tryContext());
    EXPECT_EQ(AirflowContext::openContexts(), 1);
    EXPECT_TRUE(QTest::qWaitFor([] { return AirflowContext::openContexts() == 0; },
                                AirflowContext::heldMilliseconds * 5));
}

} // namespace
} // namespace norlo
