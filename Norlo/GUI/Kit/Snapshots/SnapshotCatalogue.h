#pragma once
// The gallery of the application: every still image the snapshot tool renders in each colour scheme, in
// order. A row names the area whose factory builds its view, the view's key within that area, the row's
// variant, and how the tool wraps and writes the view.

#include <string>
#include <vector>

#include <QSizeF>

namespace norlo {

// Whose factory (Norlo/GUI/<Area>/<Area>Snapshots.cpp) builds a row's view.
enum class SnapshotArea { window, control, panel, history, xray, settings, welcome, identity };

enum class SnapshotWrap {
    // Padding on every edge, the scheme background behind it, the shot's colour scheme.
    card,
    // Only the colour scheme.
    schemeOnly,
    // The view framed to the row's size (centred), only the colour scheme.
    framed,
    // The sky backdrop behind the view, no padding.
    sky,
    // The view framed to the row's size (centred) on the sky backdrop.
    framedSky,
    // Padding on every edge on the sky backdrop.
    paddedSky,
    // Padding on every edge, then a frame of the row's width with the view at the top, on the scheme
    // background.
    history,
    // The main-window writer: the window's root view at the window size (taller on the settings screen).
    window,
};

struct SnapshotRow {
    // The file name less the scheme name and ".png"; always ends with "-".
    std::string stem;
    SnapshotArea area;
    // The view and set-up within the area ("fan-control-sheet", "window", "notch-panel", …).
    std::string view;
    // The row's variant within its group ("auto", "2", "needsHelper", …); empty when the row has none.
    std::string variant;
    SnapshotWrap wrap = SnapshotWrap::schemeOnly;
    double padding = 0;
    // For framed wraps the frame's size; for the history wrap only its width.
    QSizeF frame;
    // Whether the row is drawn with reduce motion on; off, the views draw what moves (the boost pill's
    // ring and countdown, the spin-up arc) as they do with motion.
    bool reduceMotion = false;

    std::string fileName(const std::string& schemeName) const { return stem + schemeName + ".png"; }
};

struct SnapshotCatalogue {
    static constexpr double windowWidth = 1200;
    static constexpr double windowHeight = 820;
    static constexpr double settingsWindowHeight = 1290;

    // Every row in catalogue order. The six window-screen stems use the screens' labels in the interface
    // language, lower-cased.
    static std::vector<SnapshotRow> rows();
};

std::string_view toString(SnapshotArea area);

} // namespace norlo
