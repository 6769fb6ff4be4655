/*
 * Builds the ordered list of pictures from literals and a few enum lists. Small helpers fill in
 * the wrap, padding and frame that a group of rows has in common, and rows() appends their
 * results, or rows written out in braces where no helper fits. In each row the stem goes into a
 * file name, while area, view and variant are keys for choosing and setting up the view. Nothing
 * is cached: a call returns a new vector.
 */
#include "Norlo/GUI/Kit/Snapshots/SnapshotCatalogue.h"

#include <QString>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "NorloCore/ChassisFamily.h"

namespace norlo {

namespace {

using Area = SnapshotArea;
using Wrap = SnapshotWrap;

// The braces fill SnapshotRow by position, so these helpers depend on the order of its fields. The
// last pair of braces leaves the frame without a valid size, for wraps that need none, and
// reduceMotion keeps its default of false.
SnapshotRow card(std::string stem, Area area, std::string view, std::string variant, double padding) {
    return {std::move(stem), area, std::move(view), std::move(variant), Wrap::card, padding, {}};
}

SnapshotRow plain(std::string stem, Area area, std::string view, std::string variant = {}) {
    return {std::move(stem), area, std::move(view), std::move(variant), Wrap::schemeOnly, 0, {}};
}

SnapshotRow window(std::string stem, Area area, std::string view, std::string variant = {}) {
    return {std::move(stem), area, std::move(view), std::move(variant), Wrap::window, 0, {}};
}

// Only the 940 width of the frame counts for this wrap, so the height is a plain 0. The padding of
// 22 goes on before that frame.
SnapshotRow history(std::string stem, std::string view) {
    return {std::move(stem), Area::history, std::move(view), {}, Wrap::history, 22, QSizeF(940, 0)};
}

// QString does the lower-casing because a translated label can hold letters outside ASCII, which a
// byte-by-byte conversion would miss or damage. Only the case changes, so a space in a label
// reaches the file name.
std::string screenLabel(SheetModel::WindowScreen screen) {
    return QString::fromStdString(label(screen)).toLower().toStdString();
}

} // namespace

// The switch has no default, so a compiler can warn when an area is added without a name. identity
// leaves it for the last return, which gives every path a result.
std::string_view toString(SnapshotArea area) {
    switch (area) {
    case Area::window:
        return "window";
    case Area::control:
        return "control";
    case Area::panel:
        return "panel";
    case Area::history:
        return "history";
    case Area::xray:
        return "xray";
    case Area::settings:
        return "settings";
    case Area::welcome:
        return "welcome";
    case Area::identity:
        break;
    }
    return "identity";
}

std::vector<SnapshotRow> SnapshotCatalogue::rows() {
    std::vector<SnapshotRow> rows;
    auto add = [&rows](SnapshotRow row) { rows.push_back(std::move(row)); };

    // The fan-control card, one per mode. The card keeps 24 points of room around itself for its shadow,
    // which gives the picture its padding.
    for (const char* mode : {"auto", "constant", "sensor"}) {
        add(card(std::string("s2-") + mode + "-", Area::control, "fan-control-sheet", mode, 0));
    }

    // The main window on each screen, on one and no fan, and on each chassis.
    for (SheetModel::WindowScreen screen : allWindowScreens()) {
        // The stem carries the translated label, but the variant is the screen's enum number, so
        // that key does not depend on the language. Reordering WindowScreen changes the numbers.
        add(window("window-" + screenLabel(screen) + "-", Area::window, "window-screen",
                   std::to_string(int(screen))));
    }
    for (const char* fans : {"1", "0"}) {
        add(window(std::string("window-overview-") + fans + "fans-", Area::window, "window-fan-count", fans));
    }
    for (ChassisFamily family : ChassisFamilies::allCases) {
        std::string raw(toString(family));
        // The xray factory builds this view although the window writer saves it: area and wrap are
        // independent choices.
        add(window("window-chassis-" + raw + "-", Area::xray, "window-chassis", raw));
    }
    for (const char* mode : {"auto", "constant"}) {
        add(window(std::string("window-fans-") + mode + "-", Area::window, "window-fans-linked", mode));
    }

    // The welcome screen, waiting for the helper and ready.
    for (auto [state, availability] : {std::pair{"needs-helper", "needsHelper"}, {"ready", "available"}}) {
        add({std::string("welcome-") + state + "-", Area::welcome, "welcome", availability, Wrap::framed, 0,
             QSizeF(620, 470)});
    }

    // The fans screen while fan control is unavailable, and with a failed fan.
    for (auto [state, availability] : {std::pair{"needs-helper", "needsHelper"},
                                       {"helper-silent", "helperSilent"},
                                       {"helper-stale", "helperStale"},
                                       {"refused", "refused"}}) {
        // These stems share the "window-fans-" prefix with the linked, failed and waking rows, so
        // each state needs an ending of its own, or two rows would have the same file name.
        add(window(std::string("window-fans-") + state + "-", Area::window, "window-fans-availability",
                   availability));
    }
    add(window("window-fans-failed-", Area::window, "window-fans-failed"));

    // The notch panel over two, one and no fans.
    for (const char* fans : {"2", "1", "0"}) {
        add(plain(std::string("notch-panel-") + fans + "fans-", Area::panel, "notch-panel", fans));
    }

    // Many sensors.
    add({"window-sensors-many-",
         Area::window,
         "window-sensors-many",
         {},
         Wrap::framed,
         0,
         QSizeF(1200, 2500)});
    add(plain("notch-tab-sensors-many-", Area::panel, "notch-tab-sensors-many"));

    // Presets, their editors and the sensor chooser.
    add(card("preset-editor-full-", Area::control, "preset-editor", "Dust purge", 22));
    // The variants of the editor rows are spelled exactly like names that
    // SnapshotFixtures::demoPreset tests for. Given a name it does not know, that function returns
    // a preset with no rules and no curve.
    add(card("preset-editor-", Area::control, "preset-editor", "Xcode builds", 22));
    add(card("preset-editor-release-band-", Area::control, "preset-editor", "Night silence", 22));
    add(card("sensor-chooser-", Area::control, "sensor-chooser", {}, 22));

    // Panel states with a running lease, the dropdown and the notch band.
    add(plain("notch-panel-boosting-", Area::panel, "notch-panel-boosting"));
    add(plain("notch-panel-waking-", Area::panel, "notch-panel-waking"));
    add(window("window-fans-waking-", Area::window, "window-fans-waking"));
    add({"panel-dropdown-", Area::panel, "panel-dropdown", {}, Wrap::sky, 0, {}});
    add({"panel-dropdown-inwindow-",
         Area::panel,
         "panel-dropdown-inwindow",
         {},
         Wrap::framedSky,
         0,
         QSizeF(424, 640)});
    add(plain("settings-nonotch-", Area::settings, "settings-nonotch"));
    add({"notch-band-empty-", Area::panel, "notch-band-empty", {}, Wrap::paddedSky, 24, {}});

    // The status item, the panel's tabs and cards.
    for (const char* style : {"blades", "ring", "dot"}) {
        add(card(std::string("menubar-") + style + "-", Area::panel, "menubar-style", style, 12));
    }
    for (const char* tab : {"fans", "sensors", "overview"}) {
        add(plain(std::string("notch-tab-") + tab + "-", Area::panel, "notch-tab", tab));
    }
    add(card("heatflow-", Area::history, "heatflow", {}, 24));
    // This stem is a prefix of "menubar-ring-" and its siblings, yet the files stay distinct:
    // "menubar-dark.png" beside "menubar-ring-dark.png".
    add(card("menubar-", Area::panel, "menubar", {}, 12));
    add(card("header-pills-", Area::panel, "header-pills", {}, 24));
    add(card("revert-banner-", Area::panel, "revert-banner", {}, 24));
    add(card("discovery-", Area::panel, "discovery", {}, 24));

    // The settings screen.
    add(plain("settings-", Area::settings, "settings", "2"));
    add(plain("settings-helper-failed-", Area::settings, "settings-helper-failed", "2"));
    // The same view key as "settings-" with variant "1" in place of "2"; only the stem tells the
    // two files apart.
    add(plain("settings-1fan-", Area::settings, "settings", "1"));

    // History and the chart editor.
    add(history("history-24h-collecting-", "history-24h-collecting"));
    add(history("history-custom-charts-", "history-custom-charts"));
    add(history("history-collecting-", "history-collecting"));
    add(plain("chart-editor-", Area::history, "chart-editor", "first"));
    add(plain("chart-editor-one-", Area::history, "chart-editor", "single"));
    add(plain("chart-editor-edit-", Area::history, "chart-editor", "build-heat"));

    // The helper sheet in each helper state, and the notch widget.
    for (const char* status : {"notInstalled", "silent", "stale", "current"}) {
        add(card(std::string("enable-control-") + status + "-", Area::control, "enable-control-sheet", status,
                 24));
    }
    add({"notch-widget-", Area::panel, "notch-widget", {}, Wrap::paddedSky, 24, {}});
    return rows;
}

} // namespace norlo
