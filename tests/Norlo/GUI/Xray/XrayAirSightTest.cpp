// The X-ray's moving air, in both airViews that draw it (the chassis host and the laptop), stops while its
// window cannot be seen and goes on at once when it is seen again: its frames reach the screen again, never
// left frozen on the last one.
#include <functional>
#include <memory>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Xray/ChassisXrayView.h"
#include "Norlo/GUI/Xray/InsideMacXray.h"
#include "Norlo/GUI/Xray/NeutralXray.h"
#include "support/PaintRegions.h"
#include "support/ShownWindow.h"
#include "support/WaysOutOfSight.h"
#include "tests/Norlo/GUI/Xray/XrayFixture.h"

namespace norlo {
namespace {

// A guard against a hang, not a timing check.
constexpr int airSightBoundMs = 60000;

// One of the airViews, shown in Simple with two fans.
struct AirView {
    const char* name;
    std::function<std::unique_ptr<XraySchematic>(test::XrayFixture&)> make;
    std::function<bool(const XraySchematic&)> running;
};

const AirView airViews[] = {
    {"chassis host",
     [](test::XrayFixture& fx) {
         return std::make_unique<ChassisXrayView>(*fx.model, fx.settings(), NeutralXray::shared(), false);
     },
     [](const XraySchematic& v) { return static_cast<const ChassisXrayView&>(v).isAirRunning(); }},
    {"laptop",
     [](test::XrayFixture& fx) { return std::make_unique<InsideMacXray>(*fx.model, fx.settings(), false); },
     [](const XraySchematic& v) { return static_cast<const InsideMacXray&>(v).isAirRunning(); }},
};

struct ShownAir {
    const ReduceMotionOverride motion{false};
    test::XrayFixture fx{2};
    std::unique_ptr<XraySchematic> view;
    const AirView& kind;

    explicit ShownAir(const AirView& v) : kind(v) {
        fx.model->setAirflowMode(SheetModel::AirflowMode::simple);
        view = v.make(fx);
        view->resize(1000, 600);
        view->move(20, 20);
    }
    bool running() const { return kind.running(*view); }
    // The air's frames are painted again: a few new ones reach the view.
    bool framesArrive() {
        test::PaintRegions paints(*view);
        int frames = 0;
        return QTest::qWaitFor(
            [&] {
                frames += paints.take().isEmpty() ? 0 : 1;
                return frames >= 3;
            },
            airSightBoundMs);
    }
};

TEST(XrayAirSightTest, TheAirStopsOutOfSightAndItsFramesComeBackAtOnce) {
    const auto ways = test::waysOutOfSight();
    for (const AirView& kind : airViews) {
        for (const test::WayOutOfSight& way : ways) {
            SCOPED_TRACE(std::string(kind.name) + ", " + way.what);
            ShownAir s(kind);
            ASSERT_TRUE(test::showPainted(*s.view));
            ASSERT_TRUE(s.running());
            ASSERT_TRUE(s.framesArrive());
            way.away(*s.view);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !s.running(); }, airSightBoundMs)) << "the air stops";
            way.back(*s.view);
            EXPECT_TRUE(QTest::qWaitFor([&] { return s.running(); }, airSightBoundMs)) << "the air goes on";
            EXPECT_TRUE(s.framesArrive()) << "its frames reach the view again";
        }
    }
}

// On X11 the window unmapped (minimised by a window manager, on another desktop) and mapped again.
TEST(XrayAirSightTest, OnX11TheAirStopsWhileUnmappedAndGoesOnMappedAgain) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) {
        GTEST_SKIP() << "needs an X server";
    }
    for (const AirView& kind : airViews) {
        SCOPED_TRACE(kind.name);
        ShownAir s(kind);
        ASSERT_TRUE(test::showPainted(*s.view));
        ASSERT_TRUE(s.framesArrive());
        xcb_connection_t* c = x11->connection();
        const auto id = static_cast<xcb_window_t>(s.view->winId());
        xcb_unmap_window(c, id);
        xcb_flush(c);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !s.running(); }, airSightBoundMs)) << "the air stops";
        xcb_map_window(c, id);
        xcb_flush(c);
        EXPECT_TRUE(QTest::qWaitFor([&] { return s.running(); }, airSightBoundMs)) << "the air goes on";
        EXPECT_TRUE(s.framesArrive()) << "its frames reach the screen again";
    }
}

} // namespace
} // namespace norlo
