// Every control the window draws itself shows its focus only when the keyboard brought the focus: focus
// given any other way (a click, a window handing it on) leaves its look as it was. The look is the kit's
// one ring wherever a control rings its own edge.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "Norlo/AppCore/Model/SensorsFeed.h"
#include "Norlo/GUI/Control/PresetEditor.h"
#include "Norlo/GUI/Control/PresetsScreen.h"
#include "Norlo/GUI/History/HistoryCardGrid.h"
#include "Norlo/GUI/History/HistoryScreen.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Window/AppWindowView.h"
#include "Norlo/GUI/Window/Sidebar.h"
#include "Norlo/GUI/Window/StatsRail.h"
#include "tests/Norlo/GUI/Window/WindowFixture.h"

using namespace norlo;
using WS = SheetModel::WindowScreen;

namespace {

// The application's own controls among the Tab stops shown inside `root` (Qt's stock widgets draw their
// own focus by the platform's rules).
std::vector<QWidget*> ownTabStops(QWidget* root) {
    std::vector<QWidget*> out;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        // The language menu is a stock tool button wearing the application's ring.
        const bool own = QByteArray(w->metaObject()->className()).startsWith("norlo::") ||
                         QByteArray(w->metaObject()->className()) == "QAbstractButton" ||
                         qobject_cast<QToolButton*>(w) != nullptr;
        if (own && (w->focusPolicy() & Qt::TabFocus) != 0 && w->isVisibleTo(root) && w->isEnabled()) {
            out.push_back(w);
        }
    }
    return out;
}

std::string nameOf(const QWidget* w) {
    return std::string(w->metaObject()->className()) + " '" + w->accessibleName().toStdString() + "'";
}

// The control and what its holder draws round it (a chip rings the whole capsule for its label).
QImage seen(QWidget* w) {
    constexpr int reach = 16;
    QWidget* holder = w->parentWidget();
    return holder->grab(w->geometry().adjusted(-reach, -reach, reach, reach)).toImage();
}

// How far a pixel went from `from` towards `to`: 0 not at all, 1 all the way; none where the two colours
// are too close to tell.
std::optional<double> towards(const QColor& from, const QColor& now, const QColor& to) {
    const double d[] = {double(to.red() - from.red()), double(to.green() - from.green()),
                        double(to.blue() - from.blue())};
    const double m[] = {double(now.red() - from.red()), double(now.green() - from.green()),
                        double(now.blue() - from.blue())};
    const double length2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    if (length2 < 40.0 * 40.0) {
        return std::nullopt;
    }
    return (m[0] * d[0] + m[1] * d[1] + m[2] * d[2]) / length2;
}

// Whether the keyboard drew the kit's ring along the control's edges: on every line across the middle half
// of each side, a run at least two pixels deep of pixels gone most of the way to the accent, within the
// outer few pixels. A dotted outline leaves gaps, a hairline one pixel.
std::string ringFault(const QImage& plain, const QImage& ringed, const QColor& accent) {
    constexpr int depth = 6;
    constexpr double strong = 0.6;
    const int w = plain.width();
    const int h = plain.height();
    struct Side {
        const char* name;
        bool rows; // lines across the side are rows (left, right) or columns (top, bottom)
        bool fromFar;
    };
    for (const Side side : {Side{"left", true, false}, Side{"right", true, true}, Side{"top", false, false},
                            Side{"bottom", false, true}}) {
        const int along = side.rows ? h : w;
        const int across = side.rows ? w : h;
        for (int line = along / 4; line < along - along / 4; ++line) {
            int run = 0;
            int best = 0;
            bool decidable = false;
            for (int k = 0; k < std::min(depth, across); ++k) {
                const int at = side.fromFar ? across - 1 - k : k;
                const QPoint p = side.rows ? QPoint(at, line) : QPoint(line, at);
                const auto moved = towards(plain.pixelColor(p), ringed.pixelColor(p), accent);
                decidable = decidable || moved.has_value();
                run = moved && *moved >= strong ? run + 1 : 0;
                best = std::max(best, run);
            }
            if (decidable && best < 2) {
                return std::string("no solid ring on the ") + side.name + " side at " + std::to_string(line);
            }
        }
    }
    return {};
}

// Controls whose keyboard look is not a ring along their own edge: a ring round one dot of a curve, a
// ring the holder draws round a chip, a glow.
bool ringsItsEdge(const QWidget* w) {
    static const std::set<std::string> others = {"norlo::V2CurvePlot", "norlo::CurvePlot",
                                                 "norlo::XrayFanTarget"};
    return others.count(w->metaObject()->className()) == 0;
}

// Focus from elsewhere draws nothing new; focus from the keyboard draws the control's focus look, the
// kit's ring where the control rings its edge.
void checkFocusLook(QWidget& view, const std::vector<QWidget*>& stops, const QColor& accent) {
    ASSERT_FALSE(stops.empty());
    for (QWidget* w : stops) {
        SCOPED_TRACE(nameOf(w));
        view.setFocus(Qt::OtherFocusReason);
        test::WindowFixture::settle();
        const QImage plain = seen(w);
        const QImage plainOwn = w->grab().toImage();
        w->setFocus(Qt::OtherFocusReason);
        test::WindowFixture::settle();
        ASSERT_TRUE(w->hasFocus());
        EXPECT_FALSE(hasKeyboardFocus(w));
        EXPECT_EQ(seen(w), plain) << "a focus look without the keyboard";
        view.setFocus(Qt::OtherFocusReason);
        w->setFocus(Qt::TabFocusReason);
        test::WindowFixture::settle();
        EXPECT_NE(seen(w), plain) << "no focus look for the keyboard";
        const QImage ringedOwn = w->grab().toImage();
        if (ringsItsEdge(w) && ringedOwn != plainOwn) {
            EXPECT_EQ(ringFault(plainOwn, ringedOwn, accent), "");
        }
    }
}

} // namespace

TEST(FocusLookTest, OwnControlsShowTheirFocusForTheKeyboardOnly) {
    test::WindowFixture f;
    // The fans under a curve, so that the fans screen shows its preset chips and its plot; two widget
    // slots, so that the presets screen's chosen chips carry their steppers.
    f.model->setGlobalMode(SheetModel::Mode::sensor);
    f.harness.settings->setWidgetSlots({"Silent", "Max"});
    AppWindowView view(*f.model, *f.harness.settings);
    ASSERT_TRUE(test::WindowFixture::showActive(view));
    const QColor accent = Theme::dark().accent;
    {
        SCOPED_TRACE("sidebar and rail");
        std::vector<QWidget*> stops = ownTabStops(view.sidebar());
        const std::vector<QWidget*> rail = ownTabStops(view.contentPane()->statsRail());
        stops.insert(stops.end(), rail.begin(), rail.end());
        checkFocusLook(view, stops, accent);
    }
    for (const WS screen : {WS::overview, WS::fans, WS::presets, WS::sensors, WS::history, WS::settings}) {
        SCOPED_TRACE(int(screen));
        f.model->setWindowNav(screen);
        test::WindowFixture::settle();
        // The sensors screen's cards: two sections, one with more readings than it shows at first.
        std::vector<SensorReading> readings;
        for (int i = 0; i < 10; ++i) {
            readings.push_back(
                {"CPU Core " + std::to_string(i + 1), "Tp" + std::to_string(i) + "a", 60.0 + i, i < 3});
        }
        readings.push_back({"GPU Cluster 1", "Tg0f", 88.1, true});
        f.model->sensorsFeed().update(readings, {});
        test::WindowFixture::settle();
        checkFocusLook(view, ownTabStops(view.contentPane()->screen()), accent);
    }
    f.model->setShowingWelcome(true);
    test::WindowFixture::settle();
    ASSERT_NE(view.welcome(), nullptr);
    SCOPED_TRACE("welcome");
    checkFocusLook(view, ownTabStops(view.welcome()), accent);
}

// The sheets over the window: the preset editor (with its own curve drawn) and the chart editor.
TEST(FocusLookTest, SheetControlsShowTheirFocusForTheKeyboardOnly) {
    test::WindowFixture f;
    AppWindowView view(*f.model, *f.harness.settings);
    ASSERT_TRUE(test::WindowFixture::showActive(view));
    const QColor accent = Theme::dark().accent;
    auto checkSheet = [&](QWidget* sheet) {
        ASSERT_NE(sheet, nullptr);
        QWidget* window = sheet->window();
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        test::WindowFixture::settle();
        checkFocusLook(*window, ownTabStops(window), accent);
    };
    {
        SCOPED_TRACE("preset editor");
        f.model->setWindowNav(WS::presets);
        test::WindowFixture::settle();
        auto* presets = view.findChild<PresetsScreen*>();
        ASSERT_NE(presets, nullptr);
        presets->newPresetTile()->click();
        test::WindowFixture::settle();
        PresetEditor* editor = presets->editor();
        ASSERT_NE(editor, nullptr);
        editor->modeButton()->click();
        test::WindowFixture::settle();
        checkSheet(editor);
        editor->cancelButton()->click();
        test::WindowFixture::settle();
    }
    {
        SCOPED_TRACE("chart editor");
        f.model->setWindowNav(WS::history);
        test::WindowFixture::settle();
        auto* history = view.findChild<HistoryScreen*>();
        ASSERT_NE(history, nullptr);
        history->grid()->tile()->click();
        test::WindowFixture::settle();
        checkSheet(history->editorSheet());
    }
}
